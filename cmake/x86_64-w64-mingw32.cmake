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

include(${CMAKE_CURRENT_LIST_DIR}/cross_target_root.cmake)

# Debian installs Wine's 64-bit loader off the search path, in <prefix>/lib/wine of the same
# prefix as the cross compiler; DCT_WINE names another.
find_program(DCT_WINE NAMES wine64 wine HINTS "${compiler_dir}/../lib/wine")
if(DCT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${DCT_WINE}")
endif()
