# AUWrapCocoaView.bundle: the product, built into the plug-in folder beside the components
# that name it.
include(${CMAKE_CURRENT_LIST_DIR}/bundle-layout.cmake)

set(bundle_folder ${AUWRAP_PLUGIN_DIR}/AUWrapCocoaView.bundle)
set(source_xib ${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib)

# The nib ships compiled, as GNUstep's archived interface, which its loader reads without
# parsing XML and keeps nothing of; the document stays the one source.
set(compiled_nib ${bundle_folder}/Resources/AUWrapCocoaView.gorm)
add_custom_command(OUTPUT ${compiled_nib}/objects.gorm
    COMMAND auwrap-nib-compiler ${source_xib} ${compiled_nib}
    DEPENDS ${source_xib} auwrap-nib-compiler
    VERBATIM)

# The document as GNUstep's XML loader can load it headless, for the tests and benchmarks
# that compare the compiled nib with it; the bundle does not carry it.
set(headless_xib ${CMAKE_CURRENT_BINARY_DIR}/nib/AUWrapCocoaView.xib)
add_custom_command(OUTPUT ${headless_xib}
    COMMAND ${CMAKE_COMMAND} -D INPUT=${source_xib}
            -D OUTPUT=${headless_xib} -P ${CMAKE_CURRENT_LIST_DIR}/headless-xib.cmake
    DEPENDS ${source_xib} ${CMAKE_CURRENT_LIST_DIR}/headless-xib.cmake
    VERBATIM)
add_custom_target(AUWrapCocoaView_nib DEPENDS ${compiled_nib}/objects.gorm ${headless_xib})

add_library(AUWrapCocoaView MODULE)
target_link_libraries(AUWrapCocoaView PRIVATE
    auwrap_view auwrap_vstgui auwrap_globaltimer auwrap_platform auwrap_gnustep_gui
    auwrap_warnings)
auwrap_bundle_exports(AUWrapCocoaView ${PROJECT_SOURCE_DIR}/cmake/AUWrapCocoaView.map)
auwrap_bundle_layout(AUWrapCocoaView ${bundle_folder}
    INFO_PLIST ${PROJECT_SOURCE_DIR}/resources/Info.plist)
add_dependencies(AUWrapCocoaView AUWrapCocoaView_nib)
