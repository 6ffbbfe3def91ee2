# tinyxml2 and liblog, as imported targets Lunavel::tinyxml2 and Lunavel::liblog.

set(LUNAVEL_TINYXML2_ROOT "" CACHE PATH "Prefix holding include/tinyxml2.h and lib/libtinyxml2; when set, used instead of a CMake package")

if(NOT TARGET Lunavel::tinyxml2)
    if(NOT LUNAVEL_TINYXML2_ROOT)
        find_package(tinyxml2 CONFIG QUIET)
    endif()
    if(TARGET tinyxml2::tinyxml2)
        add_library(Lunavel::tinyxml2 INTERFACE IMPORTED)
        target_link_libraries(Lunavel::tinyxml2 INTERFACE tinyxml2::tinyxml2)
    elseif(LUNAVEL_TINYXML2_ROOT)
        # An explicit prefix is searched alone, also under a cross toolchain (the NDK's) that confines every
        # search to its sysroot.
        find_path(LUNAVEL_TINYXML2_INCLUDE_DIR tinyxml2.h PATHS ${LUNAVEL_TINYXML2_ROOT}/include
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        find_library(LUNAVEL_TINYXML2_LIBRARY NAMES tinyxml2 PATHS ${LUNAVEL_TINYXML2_ROOT}/lib
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    else()
        find_path(LUNAVEL_TINYXML2_INCLUDE_DIR tinyxml2.h)
        find_library(LUNAVEL_TINYXML2_LIBRARY NAMES tinyxml2)
    endif()
    if(NOT TARGET tinyxml2::tinyxml2)
        if(NOT LUNAVEL_TINYXML2_INCLUDE_DIR OR NOT LUNAVEL_TINYXML2_LIBRARY)
            message(FATAL_ERROR "tinyxml2 not found: install libtinyxml2-dev or set LUNAVEL_TINYXML2_ROOT")
        endif()
        add_library(Lunavel::tinyxml2 UNKNOWN IMPORTED)
        set_target_properties(Lunavel::tinyxml2 PROPERTIES
            IMPORTED_LOCATION "${LUNAVEL_TINYXML2_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${LUNAVEL_TINYXML2_INCLUDE_DIR}")
    endif()
endif()

if(NOT TARGET Lunavel::liblog)
    if(ANDROID)
        # The NDK's and the platform's liblog.
        add_library(Lunavel::liblog INTERFACE IMPORTED)
        target_link_libraries(Lunavel::liblog INTERFACE log)
    else()
        # Debian's android-liblog-dev: headers under include/android, library under the multiarch android/ folder.
        find_path(LUNAVEL_LIBLOG_INCLUDE_DIR android/log.h PATHS /usr/include/android NO_DEFAULT_PATH)
        find_library(LUNAVEL_LIBLOG_LIBRARY NAMES log liblog.so.0
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/android /usr/lib/android NO_DEFAULT_PATH)
        if(NOT LUNAVEL_LIBLOG_INCLUDE_DIR OR NOT LUNAVEL_LIBLOG_LIBRARY)
            message(FATAL_ERROR "liblog not found: install android-liblog-dev")
        endif()
        add_library(Lunavel::liblog UNKNOWN IMPORTED)
        set_target_properties(Lunavel::liblog PROPERTIES
            IMPORTED_LOCATION "${LUNAVEL_LIBLOG_LIBRARY}"
            INTERFACE_INCLUDE_DIRECTORIES "${LUNAVEL_LIBLOG_INCLUDE_DIR}")
    endif()
endif()
