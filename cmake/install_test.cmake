# Installs a build into a fresh PREFIX and checks what arrived: exactly the programs PROGRAMS
# (comma-separated, each with SUFFIX) under PREFIX/BINDIR and nothing else anywhere, and, when
# RUN is on, that the installed dct_benchmark runs and answers an N of 1 as it should.
#   cmake -DBUILD_DIR=... -DCONFIG=... -DPREFIX=... -DBINDIR=bin -DPROGRAMS=a,b -DSUFFIX=
#         -DRUN=ON -P install_test.cmake
# With SOURCE_DIR set, BUILD_DIR is first made afresh as the README's first command makes it:
# configured from SOURCE_DIR with its defaults (with the GENERATOR, PLATFORM and CXX_COMPILER
# of the build under test) and dct_benchmark alone built.
if(SOURCE_DIR)
  file(REMOVE_RECURSE "${BUILD_DIR}")
  set(platform)
  if(PLATFORM)
    set(platform -A "${PLATFORM}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}" ${platform}
            "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring ${BUILD_DIR} failed (${status}):\n${output}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target dct_benchmark --config "${CONFIG}"
            --parallel 2
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "building dct_benchmark in ${BUILD_DIR} failed (${status}):\n${output}")
  endif()
endif()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" --config "${CONFIG}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

string(REPLACE "," ";" programs "${PROGRAMS}")
set(expected)
foreach(program IN LISTS programs)
  list(APPEND expected "${BINDIR}/${program}${SUFFIX}")
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

if(RUN)
  # The first answer alone decides this path: no array, no timing, status 0.
  file(WRITE "${PREFIX}/answers.txt" "1\n\n")
  execute_process(COMMAND "${PREFIX}/${BINDIR}/dct_benchmark${SUFFIX}"
    INPUT_FILE "${PREFIX}/answers.txt"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(REPLACE "\r\n" "\n" output "${output}")
  set(answer "Length of Array:\n\nLength of Array not power of 2\n\nPush Enter for Exit\n")
  if(NOT status EQUAL 0 OR NOT output STREQUAL answer)
    message(FATAL_ERROR "the installed dct_benchmark gave status ${status}:\n${output}${errors}")
  endif()
endif()
message(STATUS "installed under ${PREFIX}: ${installed}")
