# cmake -P RunHost.cmake: configures the host project at HOST_SOURCE in HOST_BUILD with this tree at
# LUNAVEL_SOURCE taken in as HOW (add_subdirectory or FetchContent), with GoogleTest and Google Benchmark
# made unfindable, builds it and runs its program (through EMULATOR, "|"-separated, when cross built).
cmake_minimum_required(VERSION 3.18...3.25)
foreach(required HOW LUNAVEL_SOURCE HOST_SOURCE HOST_MAIN HOST_BUILD GENERATOR)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "${required} is not set")
    endif()
endforeach()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

file(REMOVE_RECURSE ${HOST_BUILD})
if(CONFIG)
    set(config_args --config ${CONFIG})
endif()

set(configure_args -S ${HOST_SOURCE} -B ${HOST_BUILD} -G ${GENERATOR}
    -DHOW=${HOW} -DLUNAVEL_SOURCE=${LUNAVEL_SOURCE} -DHOST_MAIN=${HOST_MAIN}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
    -DCMAKE_BUILD_TYPE=${CONFIG}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(TOOLCHAIN_FILE)
    list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
else()
    list(APPEND configure_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${HOST_BUILD} ${config_args})

string(REPLACE "|" ";" emulator "${EMULATOR}")
run(${emulator} ${HOST_BUILD}/lunavel_host)
