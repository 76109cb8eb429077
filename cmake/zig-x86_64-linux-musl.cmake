# Linux x86-64 against musl (as in Alpine), built with zig's clang and linked statically, so
# the programs and tests run here as they are.
#   cmake -S . -B build-musl --toolchain cmake/zig-x86_64-linux-musl.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DCT_ZIG_TARGET x86_64-linux-musl)
include(${CMAKE_CURRENT_LIST_DIR}/zig_toolchain.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
