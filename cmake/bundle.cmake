# AUWrapCocoaView.bundle: the product, built into the plug-in folder beside the components
# that name it.
include(${CMAKE_CURRENT_LIST_DIR}/bundle-layout.cmake)

add_library(AUWrapCocoaView MODULE)
target_link_libraries(AUWrapCocoaView PRIVATE
    auwrap_view auwrap_vstgui auwrap_globaltimer auwrap_platform auwrap_warnings)
auwrap_bundle_exports(AUWrapCocoaView ${PROJECT_SOURCE_DIR}/cmake/AUWrapCocoaView.map)
auwrap_bundle_layout(AUWrapCocoaView ${AUWRAP_PLUGIN_DIR}/AUWrapCocoaView.bundle
    INFO_PLIST ${PROJECT_SOURCE_DIR}/resources/Info.plist
    RESOURCES ${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib)
