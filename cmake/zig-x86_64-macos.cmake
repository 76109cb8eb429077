# macOS x86-64 (Intel Macs), built with zig's clang against its bundled macOS headers: the
# programs compile and link here, and run only on a Mac.
#   cmake -S . -B build-macos-x86_64 --toolchain cmake/zig-x86_64-macos.cmake
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DCT_ZIG_TARGET x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig_toolchain.cmake)
