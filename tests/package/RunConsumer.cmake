# cmake -P RunConsumer.cmake: installs the build tree at LUNAVEL_BUILD_DIR into PREFIX, configures and builds
# the consumer project against PREFIX alone, and runs it (through EMULATOR, "|"-separated, when cross built).
cmake_minimum_required(VERSION 3.18...3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChildProject.cmake)
require_variables(LUNAVEL_BUILD_DIR PREFIX CONSUMER_SOURCE CONSUMER_BUILD)

file(REMOVE_RECURSE ${PREFIX} ${CONSUMER_BUILD})
run(${CMAKE_COMMAND} --install ${LUNAVEL_BUILD_DIR} --prefix ${PREFIX} ${config_args})
configure_child(${CONSUMER_SOURCE} ${CONSUMER_BUILD} -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)

# The package must come from the installed tree, not from this build tree.
file(STRINGS ${CONSUMER_BUILD}/CMakeCache.txt found REGEX "^Lunavel_DIR:")
if(NOT found STREQUAL "Lunavel_DIR:PATH=${PREFIX}/lib/cmake/Lunavel")
    message(FATAL_ERROR "Lunavel found at the wrong place: ${found}")
endif()

run(${CMAKE_COMMAND} --build ${CONSUMER_BUILD} ${config_args})
run_child_program(${CONSUMER_BUILD}/lunavel_consumer)
