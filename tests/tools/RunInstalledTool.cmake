# cmake -P RunInstalledTool.cmake: installs the component "tools" of the build tree at LUNAVEL_BUILD_DIR into a
# fresh PREFIX and runs the installed program (through EMULATOR, "|"-separated, when cross built) on the CSV
# TRAJECTORY with the installed example tuning file, and, when VIDEO_MAKER is set, on a small video that it makes,
# checking that the module it loads is the installed one. Outputs go to WORK.
cmake_minimum_required(VERSION 3.18...3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChildProject.cmake)
require_variables(LUNAVEL_BUILD_DIR PREFIX WORK TRAJECTORY)

function(expect_files)
    foreach(file IN LISTS ARGN)
        if(NOT EXISTS ${file})
            message(FATAL_ERROR "missing: ${file}")
        endif()
    endforeach()
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${WORK})
file(MAKE_DIRECTORY ${WORK})
run(${CMAKE_COMMAND} --install ${LUNAVEL_BUILD_DIR} --prefix ${PREFIX} --component tools ${config_args})

# The program and the example tuning files; nothing of the library's component.
file(GLOB_RECURSE installed ${PREFIX}/*)
function(installed_matching var regex)
    set(found ${installed})
    list(FILTER found INCLUDE REGEX "${regex}")
    set(${var} ${found} PARENT_SCOPE)
endfunction()
installed_matching(program "/bin/lunavel-replay$")
installed_matching(tuning "/tuning/hold-and-clean-start\\.xml$")
installed_matching(library "SmoothAlgo\\.h$|libcamera_Lunavel|LunavelConfig")
if(NOT program OR NOT tuning OR library)
    message(FATAL_ERROR "component tools installed the wrong files: ${installed}")
endif()

run_child_program(${program} --input ${TRAJECTORY} --tuning ${tuning} --out ${WORK}/csv)
expect_files(${WORK}/csv/results.csv ${WORK}/csv/report.html)
file(READ ${WORK}/csv/report.html report)
if(NOT report MATCHES "holdRadius")
    message(FATAL_ERROR "the report does not show the installed tuning file's keys")
endif()

if(NOT VIDEO_MAKER)
    return()
endif()
execute_process(COMMAND ${VIDEO_MAKER} make ${WORK}/square.avi 30 OUTPUT_VARIABLE box OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE made)
if(made EQUAL 77)
    message(STATUS "no video in this build: the video run is left out")
    return()
elseif(NOT made EQUAL 0)
    message(FATAL_ERROR "cannot make the test video (${made})")
endif()
# The loader names every object it loads: the module must come from the prefix, not from the build tree.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files
        ${program} --video ${WORK}/square.avi --track ${box} --out ${WORK}/video
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE loads)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed program failed on the video (${result}): ${output}")
endif()
expect_files(${WORK}/video/preview.mp4 ${WORK}/video/report.html)
string(REGEX MATCHALL "file=[^ \t\n]*lunavel-replay-video\\.so" modules "${loads}")
list(REMOVE_DUPLICATES modules)
if(NOT modules MATCHES "^file=${PREFIX}/[^;]*$")
    message(FATAL_ERROR "the installed program loaded its video module from elsewhere: '${modules}'")
endif()
