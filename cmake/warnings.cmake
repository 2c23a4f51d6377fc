# One warning set for every target of ours, C++ and Objective-C++ alike.
add_library(auwrap_warnings INTERFACE)
target_compile_options(auwrap_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-qual
    -Wimplicit-fallthrough -Wno-unused-parameter
    $<$<BOOL:${AUWRAP_WERROR}>:-Werror>)
