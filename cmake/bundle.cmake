# AUWrapCocoaView.bundle: the product, built into the plug-in folder beside the components
# that name it.
include(${CMAKE_CURRENT_LIST_DIR}/bundle-layout.cmake)

set(AUWRAP_BUNDLE_EXPORTS ${PROJECT_SOURCE_DIR}/cmake/AUWrapCocoaView.map)

add_library(AUWrapCocoaView MODULE)
target_link_libraries(AUWrapCocoaView PRIVATE
    auwrap_view auwrap_vstgui auwrap_globaltimer auwrap_platform auwrap_warnings)
# Hidden visibility plus a version script: exactly the names of the map leave the bundle.
target_link_options(AUWrapCocoaView PRIVATE -Wl,--version-script=${AUWRAP_BUNDLE_EXPORTS})
# Everything the bundle calls must come from the libraries it names. (A sanitized bundle
# leaves the sanitizer runtime to the host program, as sanitized libraries must.)
if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
    target_link_options(AUWrapCocoaView PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(AUWrapCocoaView PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    OBJCXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${AUWRAP_BUNDLE_EXPORTS})
auwrap_bundle_layout(AUWrapCocoaView ${AUWRAP_PLUGIN_DIR}/AUWrapCocoaView.bundle
    INFO_PLIST ${PROJECT_SOURCE_DIR}/resources/Info.plist
    RESOURCES ${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib)
