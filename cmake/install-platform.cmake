# Installs the platform layer so that code outside this repository can build against it,
# either with pkg-config or with find_package(AUWrapPlatform).
include(CMakePackageConfigHelpers)

set_target_properties(auwrap_corefoundation PROPERTIES EXPORT_NAME corefoundation)
set_target_properties(auwrap_platform PROPERTIES EXPORT_NAME platform)
set_target_properties(auwrap_gnustep_base PROPERTIES EXPORT_NAME gnustep_base)
install(TARGETS auwrap_corefoundation auwrap_platform auwrap_gnustep_base
        EXPORT AUWrapPlatformTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# auwrap_gnustep_base carries only flags and GNUstep's libraries; it is exported so the
# package target has them.
# Public headers only, by the frameworks' naming: the internal ones stay in the library.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/auwrap-platform
        FILES_MATCHING
        PATTERN "MacTypes.h" PATTERN "CoreFoundation.h" PATTERN "CF*.h"
        PATTERN "AudioUnit.h" PATTERN "Audio*.h" PATTERN "AU*.h"
        PATTERN "AUWrapPlatform/*.h"
        PATTERN "*Internal.h" EXCLUDE)
install(EXPORT AUWrapPlatformTargets
        NAMESPACE AUWrap::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/AUWrapPlatform)
configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/AUWrapPlatformConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/AUWrapPlatformConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/AUWrapPlatform)
write_basic_package_version_file(
    ${CMAKE_CURRENT_BINARY_DIR}/AUWrapPlatformConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/AUWrapPlatformConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/AUWrapPlatformConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/AUWrapPlatform)

# pkg-config: auwrap-corefoundation for CoreFoundation alone, plain C++; auwrap-platform for
# the AudioUnit calls as well. The Objective-C flags matter only to Objective-C++ sources, but clang
# ignores them for plain C++, so one Cflags line serves both. Foundation comes with the
# library, as it does with the real AudioUnit framework.
list(JOIN AUWRAP_OBJC_COMPILE_FLAGS " " AUWRAP_PC_OBJC_FLAGS)
get_filename_component(AUWRAP_PC_OBJC_LIBDIR ${AUWRAP_OBJC_LIBRARY} DIRECTORY)
get_filename_component(AUWRAP_PC_GNUSTEP_LIBDIR ${GNUSTEP_BASE_LIBRARY} DIRECTORY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/auwrap-platform.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/auwrap-platform.pc @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/auwrap-corefoundation.pc.in
               ${CMAKE_CURRENT_BINARY_DIR}/auwrap-corefoundation.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/auwrap-platform.pc
              ${CMAKE_CURRENT_BINARY_DIR}/auwrap-corefoundation.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
