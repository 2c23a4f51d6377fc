# AUWrapCocoaView.bundle: the product, built into the plug-in folder beside the components
# that name it.
include(${CMAKE_CURRENT_LIST_DIR}/bundle-layout.cmake)

set(headless_xib ${CMAKE_CURRENT_BINARY_DIR}/nib/AUWrapCocoaView.xib)
add_custom_command(OUTPUT ${headless_xib}
    COMMAND ${CMAKE_COMMAND} -D INPUT=${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib
            -D OUTPUT=${headless_xib} -P ${CMAKE_CURRENT_LIST_DIR}/headless-xib.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib
            ${CMAKE_CURRENT_LIST_DIR}/headless-xib.cmake
    VERBATIM)

add_library(AUWrapCocoaView MODULE)
target_link_libraries(AUWrapCocoaView PRIVATE
    auwrap_view auwrap_vstgui auwrap_globaltimer auwrap_platform auwrap_gnustep_gui
    auwrap_warnings)
auwrap_bundle_exports(AUWrapCocoaView ${PROJECT_SOURCE_DIR}/cmake/AUWrapCocoaView.map)
auwrap_bundle_layout(AUWrapCocoaView ${AUWRAP_PLUGIN_DIR}/AUWrapCocoaView.bundle
    INFO_PLIST ${PROJECT_SOURCE_DIR}/resources/Info.plist
    RESOURCES ${headless_xib})
