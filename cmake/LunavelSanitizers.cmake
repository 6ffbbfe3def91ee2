# lunavel_apply_sanitizers(target): adds LUNAVEL_SANITIZE's compile and link flags to an interface target.
function(lunavel_apply_sanitizers target)
    if(LUNAVEL_SANITIZE STREQUAL "address")
        set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    elseif(LUNAVEL_SANITIZE STREQUAL "thread")
        set(flags -fsanitize=thread -fno-omit-frame-pointer)
    elseif(LUNAVEL_SANITIZE STREQUAL "")
        return()
    else()
        message(FATAL_ERROR "LUNAVEL_SANITIZE must be empty, address or thread")
    endif()
    # GCC's flow analysis sees the sanitizers' instrumentation and reports uninitialised values in
    # libstdc++ (std::function inside std::regex) that are not there.
    target_compile_options(${target} INTERFACE ${flags} $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
    target_link_options(${target} INTERFACE ${flags})
endfunction()
