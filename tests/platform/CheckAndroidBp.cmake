# cmake -DANDROID_BP=... -DEXPECTED=... -P CheckAndroidBp.cmake: Android.bp must build the same shared object
# as CMake. EXPECTED (written at configure time) sets EXPECTED_SOURCES, EXPECTED_CFLAGS and
# EXPECTED_VERSION_SCRIPT.
cmake_minimum_required(VERSION 3.18...3.25)
include(${EXPECTED})
file(READ ${ANDROID_BP} bp)
# Comments may quote anything; only the module's text counts.
string(REGEX REPLACE "//[^\n]*" "" bp "${bp}")

set(failures "")

# The quoted strings of the list property NAME: [ ... ] (the first one in the file).
function(bp_list name out)
    string(REGEX MATCH "[ \t\n]${name}:[ \t\n]*\\[[^]]*\\]" block "${bp}")
    string(REGEX MATCHALL "\"[^\"]*\"" quoted "${block}")
    string(REPLACE "\"" "" quoted "${quoted}")
    set(${out} "${quoted}" PARENT_SCOPE)
endfunction()

bp_list(srcs bp_sources)
list(SORT bp_sources)
list(SORT EXPECTED_SOURCES)
if(NOT bp_sources STREQUAL EXPECTED_SOURCES)
    string(APPEND failures "srcs differ:\n  Android.bp: ${bp_sources}\n  CMake:      ${EXPECTED_SOURCES}\n")
endif()

bp_list(cflags bp_cflags)
foreach(flag IN LISTS EXPECTED_CFLAGS)
    if(NOT flag IN_LIST bp_cflags)
        string(APPEND failures "cflags lack ${flag}\n")
    endif()
endforeach()

bp_list(shared_libs bp_libs)
list(SORT bp_libs)
if(NOT bp_libs STREQUAL "liblog;libtinyxml2")
    string(APPEND failures "shared_libs should be liblog and libtinyxml2, not: ${bp_libs}\n")
endif()

foreach(property IN ITEMS "name: \"libcamera_Lunavel\"" "vendor: true"
                          "version_script: \"${EXPECTED_VERSION_SCRIPT}\"" "-Wl,-z,max-page-size=16384")
    string(FIND "${bp}" "${property}" at)
    if(at EQUAL -1)
        string(APPEND failures "missing: ${property}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "Android.bp is out of step with the CMake build:\n${failures}")
endif()
message(STATUS "Android.bp: ${bp_sources}")
