# Windows x86-64 cross build with MinGW-w64 (g++-mingw-w64-x86-64-posix); the tests run under
# Wine (wine64). The programs are linked statically, so each .exe runs on its own.
#   cmake -S . -B build-mingw --toolchain cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(triple x86_64-w64-mingw32)

# The posix-threads flavour: GoogleTest's std::thread needs it.
find_program(CMAKE_CXX_COMPILER NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${triple}-gcc-posix ${triple}-gcc)
find_program(CMAKE_RC_COMPILER ${triple}-windres)

get_filename_component(compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
get_filename_component(DCT_TARGET_ROOT "${compiler_dir}/../${triple}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH "${DCT_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${DCT_TARGET_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Debian installs Wine's 64-bit loader off the search path, in <prefix>/lib/wine of the same
# prefix as the cross compiler; DCT_WINE names another.
find_program(DCT_WINE NAMES wine64 wine HINTS "${compiler_dir}/../lib/wine")
if(DCT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DCT_WINE}")
endif()
