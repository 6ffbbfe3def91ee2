# cmake --install: the shared object, the public header and a CMake package (component "library"), so that
# another project needs
#   find_package(Lunavel REQUIRED)
#   target_link_libraries(app PRIVATE Lunavel::camera_Lunavel)
# The tools add theirs (component "tools", tools/replay/CMakeLists.txt); --component installs one of them alone.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(LUNAVEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Lunavel)

if(NOT ANDROID)
    # Debian's liblog sits outside the loader's search path; the installed object keeps the folders it
    # was linked from, as the build tree's copy does.
    set_target_properties(camera_Lunavel PROPERTIES INSTALL_RPATH_USE_LINK_PATH ON)
endif()

install(TARGETS camera_Lunavel EXPORT LunavelTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/include/SmoothAlgo.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)

install(EXPORT LunavelTargets NAMESPACE Lunavel:: DESTINATION ${LUNAVEL_INSTALL_CMAKEDIR} COMPONENT library)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/LunavelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/LunavelConfig.cmake
    INSTALL_DESTINATION ${LUNAVEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/LunavelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/LunavelConfig.cmake ${PROJECT_BINARY_DIR}/LunavelConfigVersion.cmake
    DESTINATION ${LUNAVEL_INSTALL_CMAKEDIR} COMPONENT library)
