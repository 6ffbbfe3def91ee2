# Tests that build a project of their own (a consumer of the installed package, a host that embeds this tree) build
# it the way this build is built. lunavel_child_project_args(VAR) sets VAR to the -D arguments that hand the test's
# script the generator, configuration, compiler or toolchain, emulator and sanitizer flags; the script reads them
# through tests/support/RunChildProject.cmake.
function(lunavel_child_project_args var)
    get_target_property(flags lunavel_build_flags INTERFACE_LINK_OPTIONS)
    if(NOT flags)
        set(flags "")
    endif()
    # A sanitized library needs a sanitized program: its runtime comes with the executable.
    list(JOIN flags " " flags)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" emulator)
    set(toolchain "")
    if(CMAKE_TOOLCHAIN_FILE)
        get_filename_component(toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE BASE_DIR ${PROJECT_BINARY_DIR})
    endif()
    set(${var}
        -DGENERATOR=${CMAKE_GENERATOR}
        -DCONFIG=$<CONFIG>
        -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
        -DTOOLCHAIN_FILE=${toolchain}
        -DEMULATOR=${emulator}
        -DCXX_FLAGS=${flags}
        -DLINKER_FLAGS=${flags}
        PARENT_SCOPE)
endfunction()
