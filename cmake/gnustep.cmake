# Foundation and AppKit come from GNUstep Base and GUI, on GCC's Objective-C runtime.
# clang builds Objective-C++ against that runtime; the flags come from gnustep-config,
# less what is a build choice of theirs (optimisation, debug info, warnings, dependency
# files). GNUstep's headers are system headers, so our warnings stay on our own code. The
# runtime's objc/*.h live in gcc's private include folder, added with -idirafter so that
# clang's own builtin headers keep precedence over gcc's copies there.
find_program(GNUSTEP_CONFIG gnustep-config REQUIRED)
execute_process(COMMAND ${GNUSTEP_CONFIG} --objc-flags
                OUTPUT_VARIABLE gnustep_objc_flags OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${GNUSTEP_CONFIG} --variable=GNUSTEP_SYSTEM_HEADERS
                OUTPUT_VARIABLE GNUSTEP_HEADERS OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND gcc -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
find_path(AUWRAP_OBJC_INCLUDE_DIR objc/runtime.h HINTS "${gcc_include}" REQUIRED)
find_library(AUWRAP_OBJC_LIBRARY objc HINTS "${AUWRAP_OBJC_INCLUDE_DIR}/.." REQUIRED)
find_library(GNUSTEP_BASE_LIBRARY gnustep-base REQUIRED)
find_library(GNUSTEP_GUI_LIBRARY gnustep-gui REQUIRED)

separate_arguments(gnustep_objc_flags UNIX_COMMAND "${gnustep_objc_flags}")
set(AUWRAP_OBJC_COMPILE_FLAGS -fobjc-runtime=gcc)
foreach(flag IN LISTS gnustep_objc_flags)
    if(flag MATCHES "^-(D|f)")
        list(APPEND AUWRAP_OBJC_COMPILE_FLAGS ${flag})
    endif()
endforeach()
list(APPEND AUWRAP_OBJC_COMPILE_FLAGS
     -isystem ${GNUSTEP_HEADERS} -idirafter ${AUWRAP_OBJC_INCLUDE_DIR})
list(REMOVE_DUPLICATES AUWRAP_OBJC_COMPILE_FLAGS)

# Foundation only: the platform library and whatever needs no views.
add_library(auwrap_gnustep_base INTERFACE)
target_compile_options(auwrap_gnustep_base INTERFACE
    "$<$<COMPILE_LANGUAGE:OBJCXX>:${AUWRAP_OBJC_COMPILE_FLAGS}>")
target_link_libraries(auwrap_gnustep_base INTERFACE ${GNUSTEP_BASE_LIBRARY} ${AUWRAP_OBJC_LIBRARY})

# Foundation and AppKit: the bundle, the host and everything with views.
add_library(auwrap_gnustep_gui INTERFACE)
target_link_libraries(auwrap_gnustep_gui INTERFACE auwrap_gnustep_base ${GNUSTEP_GUI_LIBRARY})
