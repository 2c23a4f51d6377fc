# macOS: the same product sources against the system frameworks, as a real Mach-O bundle
# with the xib compiled to a nib. Nothing here is built or run on our Linux machines.
enable_language(OBJCXX)
set(CMAKE_OSX_ARCHITECTURES x86_64 CACHE STRING "" FORCE)

find_program(IBTOOL ibtool REQUIRED)
set(nib ${CMAKE_CURRENT_BINARY_DIR}/AUWrapCocoaView.nib)
add_custom_command(OUTPUT ${nib}
    COMMAND ${IBTOOL} --errors --warnings --output-format human-readable-text
            --compile ${nib} ${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib
    DEPENDS ${PROJECT_SOURCE_DIR}/resources/AUWrapCocoaView.xib VERBATIM)

add_library(AUWrapCocoaView MODULE
    view/AUWrapCocoaView.mm
    view/AUWrapCocoaViewFactory.mm
    vstgui/cvstguitimer.cpp
    globaltimer/GlobalTimer.cpp
    ${nib})
target_include_directories(AUWrapCocoaView PRIVATE include view vstgui globaltimer)
target_compile_options(AUWrapCocoaView PRIVATE -fno-objc-arc -Wall -Wextra)
set_source_files_properties(${nib} PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
set_target_properties(AUWrapCocoaView PROPERTIES
    BUNDLE TRUE
    BUNDLE_EXTENSION bundle
    MACOSX_BUNDLE_INFO_PLIST ${PROJECT_SOURCE_DIR}/resources/Info.plist
    CXX_VISIBILITY_PRESET hidden
    OBJCXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(AUWrapCocoaView PRIVATE
    "-framework Cocoa" "-framework AudioUnit" "-framework AudioToolbox"
    "-framework CoreFoundation")
install(TARGETS AUWrapCocoaView LIBRARY DESTINATION "Library/Audio/Plug-Ins/Components")
