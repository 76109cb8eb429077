# Read by CMake after its platform settings for each language, in the zig toolchain files'
# builds: the compiler's verbose flag alone, without the linker's -Wl,-v.
foreach(lang C CXX)
  set(CMAKE_${lang}_VERBOSE_FLAG "-v")
endforeach()
