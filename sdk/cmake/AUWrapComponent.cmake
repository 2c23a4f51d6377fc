# auwrap_add_component(<target> SOURCES <files>...
#                      NAME <"Maker: Name"> TYPE <code> SUBTYPE <code> MANUFACTURER <code>
#                      VERSION <major[.minor[.patch]]> FACTORY <C identifier>)
#
# Builds <target>.component in the current binary folder, laid out as the platform loads
# bundles (GNUstep's layout here: the executable at the top, Resources/Info.plist), with an
# Info.plist made from the arguments, the factory as its one exported symbol, and the view
# bundle in its Resources, where AUWrap/Effect.h's plumbing names it to the host. The codes
# are four printable ASCII characters; VERSION becomes the component version
# major * 65536 + minor * 256 + patch.
#
# auwrap_add_view_checks(<target> [CHECKS <names>...] [NO_SCREENSHOT])
#
# Registers with ctest one test per check of auwrap-host --check (all, or those named),
# named <target>.check.<name>, and <target>.screenshot, which draws the view and fails on a
# picture of a single colour. A check that cannot tell (editor-contract, for a component
# without the SDK's plumbing) is reported as skipped, never as passed.
set(AUWRAP_COMPONENT_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")

function(_auwrap_check_code what value)
    string(LENGTH "${value}" length)
    if(NOT length EQUAL 4 OR NOT value MATCHES "^[ -~]+$")
        message(FATAL_ERROR "auwrap_add_component: ${what} \"${value}\" is not a four-character "
                            "code (four printable ASCII characters)")
    endif()
endfunction()

function(_auwrap_xml_text out value)
    string(REPLACE "&" "&amp;" value "${value}")
    string(REPLACE "<" "&lt;" value "${value}")
    string(REPLACE ">" "&gt;" value "${value}")
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(auwrap_add_component target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG ""
        "NAME;TYPE;SUBTYPE;MANUFACTURER;VERSION;FACTORY" "SOURCES")
    foreach(required IN ITEMS SOURCES NAME TYPE SUBTYPE MANUFACTURER VERSION FACTORY)
        if(NOT DEFINED ARG_${required} OR "${ARG_${required}}" STREQUAL "")
            message(FATAL_ERROR "auwrap_add_component(${target}): ${required} is missing")
        endif()
    endforeach()
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "auwrap_add_component(${target}): unknown arguments "
                            "${ARG_UNPARSED_ARGUMENTS}")
    endif()
    _auwrap_check_code(TYPE "${ARG_TYPE}")
    _auwrap_check_code(SUBTYPE "${ARG_SUBTYPE}")
    _auwrap_check_code(MANUFACTURER "${ARG_MANUFACTURER}")
    if(NOT ARG_FACTORY MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "auwrap_add_component(${target}): FACTORY \"${ARG_FACTORY}\" is not "
                            "a C identifier")
    endif()
    if(NOT ARG_VERSION MATCHES "^([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?$")
        message(FATAL_ERROR "auwrap_add_component(${target}): VERSION \"${ARG_VERSION}\" is not "
                            "major[.minor[.patch]]")
    endif()
    set(major ${CMAKE_MATCH_1})
    set(minor 0)
    set(patch 0)
    if(CMAKE_MATCH_3)
        set(minor ${CMAKE_MATCH_3})
    endif()
    if(CMAKE_MATCH_5)
        set(patch ${CMAKE_MATCH_5})
    endif()
    if(major GREATER 65535 OR minor GREATER 255 OR patch GREATER 255)
        message(FATAL_ERROR "auwrap_add_component(${target}): VERSION \"${ARG_VERSION}\" is out "
                            "of range (major up to 65535, minor and patch up to 255)")
    endif()
    math(EXPR AUWRAP_PLIST_VERSION_NUMBER "${major} * 65536 + ${minor} * 256 + ${patch}")

    set(folder ${CMAKE_CURRENT_BINARY_DIR}/${target}.component)
    set(AUWRAP_PLIST_EXECUTABLE ${target})
    set(AUWRAP_PLIST_VERSION ${ARG_VERSION})
    set(AUWRAP_PLIST_TYPE ${ARG_TYPE})
    set(AUWRAP_PLIST_SUBTYPE ${ARG_SUBTYPE})
    set(AUWRAP_PLIST_FACTORY ${ARG_FACTORY})
    _auwrap_xml_text(AUWRAP_PLIST_MANUFACTURER "${ARG_MANUFACTURER}")
    _auwrap_xml_text(AUWRAP_PLIST_NAME "${ARG_NAME}")
    string(MAKE_C_IDENTIFIER "${ARG_MANUFACTURER}" maker)
    set(AUWRAP_PLIST_IDENTIFIER "audiounit.${maker}.${target}")
    configure_file(${AUWRAP_COMPONENT_CMAKE_DIR}/Info.plist.in ${folder}/Resources/Info.plist @ONLY)
    set(exports ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.map)
    configure_file(${AUWRAP_COMPONENT_CMAKE_DIR}/ExportsOnly.map.in ${exports} @ONLY)

    add_library(${target} MODULE ${ARG_SOURCES})
    # The editor's views are AppKit's, from the process that loads the component.
    target_link_libraries(${target} PRIVATE AUWrap::component ${AUWRAP_GNUSTEP_GUI_LIBRARY})
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports})
    if(NOT AUWRAP_SANITIZED)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${folder}
        CXX_VISIBILITY_PRESET hidden
        OBJCXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${exports})
    # A shipped component carries its view bundle; the copy follows the bundle it is made from.
    file(GLOB_RECURSE bundle_files LIST_DIRECTORIES false ${AUWRAP_VIEW_BUNDLE}/*)
    set(copied ${folder}/Resources/AUWrapCocoaView.bundle/AUWrapCocoaView)
    set(bundle_dependency ${AUWRAP_VIEW_BUNDLE}/AUWrapCocoaView)
    if(TARGET AUWrapCocoaView)
        set(bundle_dependency AUWrapCocoaView)
    endif()
    add_custom_command(OUTPUT ${copied}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}/Resources/AUWrapCocoaView.bundle
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${AUWRAP_VIEW_BUNDLE}
                ${folder}/Resources/AUWrapCocoaView.bundle
        DEPENDS ${bundle_dependency} ${bundle_files}
        COMMENT "Copying the view bundle into ${target}.component" VERBATIM)
    add_custom_target(${target}_view_bundle DEPENDS ${copied})
    add_dependencies(${target} ${target}_view_bundle)
    set_property(TARGET ${target} PROPERTY AUWRAP_COMPONENT_FOLDER ${folder})
endfunction()

function(auwrap_add_view_checks target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "NO_SCREENSHOT" "" "CHECKS")
    get_target_property(folder ${target} AUWRAP_COMPONENT_FOLDER)
    if(NOT folder)
        message(FATAL_ERROR "auwrap_add_view_checks(${target}): not a target of "
                            "auwrap_add_component")
    endif()
    set(checks ${ARG_CHECKS})
    if(NOT checks)
        set(checks attach-release two-views outlives-unit late-pool tracking-mode
                   application-loop host-resize nested-run request-in-callout cycles
                   editor-contract)
    endif()
    foreach(check IN LISTS checks)
        add_test(NAME ${target}.check.${check}
                 COMMAND AUWrap::host --check ${check} --component ${folder})
        set_tests_properties(${target}.check.${check} PROPERTIES
            SKIP_REGULAR_EXPRESSION "[0-9]+ cannot tell")
    endforeach()
    if(NOT ARG_NO_SCREENSHOT)
        add_test(NAME ${target}.screenshot
                 COMMAND ${CMAKE_COMMAND} -D HOST=$<TARGET_FILE:AUWrap::host>
                         -D PICTURE_CHECK=$<TARGET_FILE:AUWrap::picture-check>
                         -D COMPONENT=${folder}
                         -D PICTURE=${CMAKE_CURRENT_BINARY_DIR}/${target}.screenshot.png
                         -P ${AUWRAP_COMPONENT_CMAKE_DIR}/ScreenshotTest.cmake)
    endif()
endfunction()
