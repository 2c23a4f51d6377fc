# Sanitized builds (the asan and tsan presets): every program of the project carries the
# sanitizers' settings, and under the address sanitizer the leak suppressions of
# cmake/lsan.supp, itself; see sanitizer-defaults.mm.in, which picks what applies to the
# sanitizer it is compiled for, and nib-load-fences.mm, which keeps the leak checker off what
# GNUstep's nib loaders lose when a document fails to load.
# Call auwrap_sanitize_programs() once every target is defined.
set(AUWRAP_SANITIZED OFF)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    set(AUWRAP_SANITIZED ON)
endif()

function(auwrap_add_sanitizer_defaults directory sources)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            target_sources(${target} PRIVATE ${sources})
            target_link_libraries(${target} PRIVATE auwrap_gnustep_base)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        auwrap_add_sanitizer_defaults(${subdirectory} "${sources}")
    endforeach()
endfunction()

function(auwrap_sanitize_programs)
    if(NOT AUWRAP_SANITIZED)
        return()
    endif()
    file(READ ${PROJECT_SOURCE_DIR}/cmake/lsan.supp AUWRAP_LSAN_SUPPRESSIONS)
    set(source ${PROJECT_BINARY_DIR}/sanitizer-defaults.mm)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/sanitizer-defaults.mm.in ${source} @ONLY)
    auwrap_add_sanitizer_defaults(${PROJECT_SOURCE_DIR}
                                  "${source};${PROJECT_SOURCE_DIR}/cmake/nib-load-fences.mm")
endfunction()
