# macOS arm64 (Apple silicon), built with zig's clang against its bundled macOS headers: the
# programs compile and link here, and run only on a Mac.
#   cmake -S . -B build-macos-arm64 --toolchain cmake/zig-aarch64-macos.cmake
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(DCT_ZIG_TARGET aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig_toolchain.cmake)
