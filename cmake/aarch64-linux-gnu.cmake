# Linux ARM64 cross build with Debian's g++-aarch64-linux-gnu; the tests run under qemu-aarch64.
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(qemu aarch64)
include("${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake")
