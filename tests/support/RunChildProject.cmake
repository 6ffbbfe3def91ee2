# Included by the scripts (cmake -P) of tests that build a project of their own: what lunavel_child_project_args
# handed them, turned into commands.

# Stops the script when one of the variables named is not set.
function(require_variables)
    foreach(required IN LISTS ARGN)
        if(NOT DEFINED ${required})
            message(FATAL_ERROR "${required} is not set")
        endif()
    endforeach()
endfunction()

require_variables(GENERATOR)

# Runs a command and stops the script when it fails.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "failed (${result}): ${command}")
    endif()
endfunction()

# --config for the build and install steps of a multi-configuration generator.
set(config_args "")
if(CONFIG)
    set(config_args --config ${CONFIG})
endif()

# Configures SOURCE in BUILD as this build is configured, with the further arguments given.
function(configure_child source build)
    set(args -S ${source} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=${CONFIG}
        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" ${ARGN})
    if(TOOLCHAIN_FILE)
        list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
    else()
        list(APPEND args -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
    endif()
    run(${CMAKE_COMMAND} ${args})
endfunction()

# Runs a program the child project built (or installed), with the further arguments given (through EMULATOR,
# "|"-separated, when cross built).
function(run_child_program program)
    string(REPLACE "|" ";" emulator "${EMULATOR}")
    run(${emulator} ${program} ${ARGN})
endfunction()
