#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds programs outside the repository
# against it, the three ways a user would: pkg-config for C++ and Objective-C++, and
# CMake's find_package; then the example plug-in project, through the SDK's package.
set -euo pipefail
build_dir="$1"
consumer="$(cd "$(dirname "$0")/consumer" && pwd)"
example="$(cd "$(dirname "$0")/../../examples/my-effect" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
cd "$scratch"

clang++ -std=c++20 "$consumer/timer.cpp" $(pkg-config --cflags --libs auwrap-platform) -o timer
./timer
# CoreFoundation alone brings neither Foundation nor the Objective-C runtime.
clang++ -std=c++20 "$consumer/timer.cpp" $(pkg-config --cflags --libs auwrap-corefoundation) -o cf-timer
./cf-timer
# AppKit is GNUstep's own library; the platform brings Foundation.
clang++ -std=c++20 "$consumer/view.mm" $(pkg-config --cflags --libs auwrap-platform) -lgnustep-gui -o view
./view
cmake -S "$consumer" -B cmake-build -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build cmake-build >/dev/null
./cmake-build/timer
./cmake-build/cf-timer
for program in cf-timer cmake-build/cf-timer; do
    if ldd "$program" | grep -E 'gnustep|objc'; then
        echo "$program, a CoreFoundation-only program, loads the libraries above" >&2
        exit 1
    fi
done

# The SDK: the example plug-in project, built against the prefix as a user builds their own,
# with its checks and screenshot under its own ctest.
CXX=clang++ OBJCXX=clang++ cmake -S "$example" -B my-effect -G Ninja \
    -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build my-effect >/dev/null
ctest --test-dir my-effect --output-on-failure
