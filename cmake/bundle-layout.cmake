# auwrap_bundle_exports(<target> <version script>)
#
# Builds a loadable module with hidden visibility and lets exactly the names of the version
# script leave it. Every other name it uses must resolve at link time, except in sanitized
# builds: there the sanitizer runtime comes with the program that loads the module.
function(auwrap_bundle_exports target script)
    target_link_options(${target} PRIVATE -Wl,--version-script=${script})
    if(NOT AUWRAP_SANITIZED)
        target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        OBJCXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${script})
endfunction()

# auwrap_bundle_layout(<target> <bundle folder> INFO_PLIST <file> [RESOURCES <files>...])
#
# Lays a MODULE library out as a bundle folder the way GNUstep's NSBundle loads bundles on
# Linux:
#   <folder>/<executable>
#   <folder>/Resources/Info.plist
#   <folder>/Resources/<files>
# and installs the folder into the plug-in directory. Bundle folders live in lib/auwrap/,
# one level below lib/, which is where the rpath finds the platform library.
function(auwrap_bundle_layout target folder)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "INFO_PLIST" "RESOURCES")
    set_target_properties(${target} PROPERTIES
        PREFIX "" SUFFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${folder}
        BUILD_RPATH "\$ORIGIN/../.."
        INSTALL_RPATH "\$ORIGIN/../..")

    set(copies ${folder}/Resources/Info.plist)
    add_custom_command(OUTPUT ${folder}/Resources/Info.plist
        COMMAND ${CMAKE_COMMAND} -E copy ${ARG_INFO_PLIST} ${folder}/Resources/Info.plist
        DEPENDS ${ARG_INFO_PLIST} VERBATIM)
    foreach(resource IN LISTS ARG_RESOURCES)
        get_filename_component(name ${resource} NAME)
        set(destination ${folder}/Resources/${name})
        add_custom_command(OUTPUT ${destination}
            COMMAND ${CMAKE_COMMAND} -E copy ${resource} ${destination}
            DEPENDS ${resource} VERBATIM)
        list(APPEND copies ${destination})
    endforeach()
    add_custom_target(${target}_bundle_files DEPENDS ${copies})
    add_dependencies(${target} ${target}_bundle_files)

    install(DIRECTORY ${folder} DESTINATION ${AUWRAP_INSTALL_PLUGIN_DIR} USE_SOURCE_PERMISSIONS)
endfunction()
