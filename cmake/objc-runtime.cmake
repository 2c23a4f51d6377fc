# clang builds Objective-C on Linux against GCC's runtime. The runtime's headers live in
# gcc's private include folder; they are added with -idirafter so that clang's own
# builtin headers (stddef.h, intrinsics) keep precedence over gcc's copies there.
execute_process(COMMAND gcc -print-file-name=include
                OUTPUT_VARIABLE AUWRAP_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
find_path(AUWRAP_OBJC_INCLUDE_DIR objc/runtime.h HINTS "${AUWRAP_GCC_INCLUDE}" REQUIRED)
find_library(AUWRAP_OBJC_LIBRARY objc
             HINTS "${AUWRAP_OBJC_INCLUDE_DIR}/.." "${AUWRAP_GCC_INCLUDE}/.." REQUIRED)

set(AUWRAP_OBJC_COMPILE_FLAGS
    -fobjc-runtime=gcc -fconstant-string-class=NSConstantString -fobjc-exceptions
    -idirafter ${AUWRAP_OBJC_INCLUDE_DIR})

add_library(auwrap_objc_runtime INTERFACE)
target_compile_options(auwrap_objc_runtime INTERFACE
    "$<$<COMPILE_LANGUAGE:OBJCXX>:${AUWRAP_OBJC_COMPILE_FLAGS}>")
target_link_libraries(auwrap_objc_runtime INTERFACE ${AUWRAP_OBJC_LIBRARY})
