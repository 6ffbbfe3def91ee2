# cmake -P RunConsumer.cmake: installs the build tree at LUNAVEL_BUILD_DIR into PREFIX, configures and builds
# the consumer project against PREFIX alone, and runs it (through EMULATOR, "|"-separated, when cross built).
cmake_minimum_required(VERSION 3.18...3.25)
foreach(required LUNAVEL_BUILD_DIR PREFIX CONSUMER_SOURCE CONSUMER_BUILD GENERATOR)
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

file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
if(CONFIG)
    set(config_args --config ${CONFIG})
endif()
run(${CMAKE_COMMAND} --install ${LUNAVEL_BUILD_DIR} --prefix ${PREFIX} ${config_args})

set(configure_args -S ${CONSUMER_SOURCE} -B ${CONSUMER_BUILD} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=${CONFIG}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(TOOLCHAIN_FILE)
    list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
else()
    list(APPEND configure_args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
endif()
run(${CMAKE_COMMAND} ${configure_args})

# The package must come from the installed tree, not from this build tree.
file(STRINGS ${CONSUMER_BUILD}/CMakeCache.txt found REGEX "^Lunavel_DIR:")
if(NOT found STREQUAL "Lunavel_DIR:PATH=${PREFIX}/lib/cmake/Lunavel")
    message(FATAL_ERROR "Lunavel found at the wrong place: ${found}")
endif()

run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD} ${config_args})

string(REPLACE "|" ";" emulator "${EMULATOR}")
run(${emulator} ${CONSUMER_BUILD}/lunavel_consumer)
