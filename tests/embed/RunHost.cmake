# cmake -P RunHost.cmake: configures the host project at HOST_SOURCE in HOST_BUILD with this tree at
# LUNAVEL_SOURCE taken in as HOW (add_subdirectory or FetchContent), with GoogleTest and Google Benchmark
# made unfindable, builds it and runs its program (through EMULATOR, "|"-separated, when cross built).
cmake_minimum_required(VERSION 3.18...3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../support/RunChildProject.cmake)
require_variables(HOW LUNAVEL_SOURCE HOST_SOURCE HOST_MAIN HOST_BUILD)

file(REMOVE_RECURSE ${HOST_BUILD})
configure_child(${HOST_SOURCE} ${HOST_BUILD}
    -DHOW=${HOW} -DLUNAVEL_SOURCE=${LUNAVEL_SOURCE} -DHOST_MAIN=${HOST_MAIN}
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build ${HOST_BUILD} ${config_args})
run_child_program(${HOST_BUILD}/lunavel_host)
