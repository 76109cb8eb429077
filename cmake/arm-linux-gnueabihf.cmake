# Linux 32-bit ARM cross build (ARMv7 with hardware floating point, as Raspberry Pi OS's 32-bit
# release) with Debian's g++-arm-linux-gnueabihf; the tests run under qemu-arm.
#   cmake -S . -B build-armhf --toolchain cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(triple arm-linux-gnueabihf)
set(qemu arm)
include("${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake")
