# Linux RISC-V 64 (RV64GC) cross build with Debian's g++-riscv64-linux-gnu; the tests run under
# qemu-riscv64.
#   cmake -S . -B build-riscv64 --toolchain cmake/riscv64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(triple riscv64-linux-gnu)
set(qemu riscv64)
include("${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake")
