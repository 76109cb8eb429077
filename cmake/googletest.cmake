# GoogleTest, for the tests: an installed package, or else built here from its source tree
# (Debian's googletest package). A cross build always takes the source, since the installed
# libraries are built for the host; so does DCT_GOOGLETEST_FROM_SOURCE, for a build whose C++
# library differs from the installed GoogleTest's (libc++). Sets DCT_HAVE_GTEST.

option(DCT_GOOGLETEST_FROM_SOURCE "Build GoogleTest from its source tree even when installed" OFF)
set(DCT_HAVE_GTEST OFF)
if(NOT CMAKE_CROSSCOMPILING AND NOT DCT_GOOGLETEST_FROM_SOURCE)
  find_package(GTest QUIET)
  set(DCT_HAVE_GTEST ${GTest_FOUND})
  set(DCT_GTEST_FROM "installed")
endif()

if(NOT DCT_HAVE_GTEST)
  # <prefix>/src/googletest under the usual prefixes and under the compiler's own.
  set(hints "")
  get_filename_component(compiler_prefix "${CMAKE_CXX_COMPILER}" DIRECTORY)
  get_filename_component(compiler_prefix "${compiler_prefix}" DIRECTORY)
  foreach(prefix ${CMAKE_SYSTEM_PREFIX_PATH} ${compiler_prefix})
    list(APPEND hints "${prefix}/src/googletest")
  endforeach()
  find_path(DCT_GOOGLETEST_SOURCE NAMES googletest/include/gtest/gtest.h
    HINTS ${hints} NO_CMAKE_FIND_ROOT_PATH
    DOC "GoogleTest's source tree, built here when no installed GoogleTest is found")
  if(DCT_GOOGLETEST_SOURCE AND EXISTS "${DCT_GOOGLETEST_SOURCE}/CMakeLists.txt")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    # The same runtime library as the rest of an MSVC build.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory("${DCT_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(DCT_HAVE_GTEST ON)
    set(DCT_GTEST_FROM "built from ${DCT_GOOGLETEST_SOURCE}")
  endif()
endif()
