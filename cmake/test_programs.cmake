# dct_test, which declares a test program of tests/ and its ctest tests, and the two
# functions that register its GoogleTest cases and their labels. Included by tests/CMakeLists.txt
# once its libraries (test_support, run_program) and settings are made.

# The labels, which the CI configurations choose tests by: those dct_test gives (LABELS below
# says what each marks), then those fuzz/CMakeLists.txt gives its replays and
# tests/scripts/CMakeLists.txt its tests. The one list of them: labels_test checks the tests'
# labels, the comment below, docs/development.md's table and .ci/platforms' configurations
# against it, as the build writes it out.
set(dct_test_labels program bits long longest emulated valgrind)
set(dct_labels ${dct_test_labels} fuzz scripts)
# The project's own programs: a test program that starts one is labelled program.
set(dct_programs dct_benchmark dct_scaling)

# value as a JSON string, for the file the build writes of its test programs.
function(dct_json_string out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# items as a JSON array of strings.
function(dct_json_strings out)
  set(quoted "")
  foreach(item IN LISTS ARGN)
    dct_json_string(item "${item}")
    list(APPEND quoted "${item}")
  endforeach()
  list(JOIN quoted ", " quoted)
  set(${out} "[${quoted}]" PARENT_SCOPE)
endfunction()

# Adds program to the target LABEL_tests of each label, made on first use, which builds the
# programs of the tests the label marks.
function(dct_label_targets program)
  foreach(label IN LISTS ARGN)
    if(NOT TARGET ${label}_tests)
      add_custom_target(${label}_tests)
      set_property(GLOBAL APPEND PROPERTY dct_label_targets ${label})
    endif()
    add_dependencies(${label}_tests ${program})
  endforeach()
endfunction()

# Writes test_declarations.json into the build directory once every directory is read: the
# labels and programs above, each dct_test call's arguments as it was given them, and each
# LABEL_tests target with the programs it builds, as CMake holds them. labels_test reads it
# beside ctest's listing of the tests these made.
dct_json_strings(json_labels ${dct_test_labels})
dct_json_strings(json_all_labels ${dct_labels})
dct_json_strings(json_programs ${dct_programs})
string(CONCAT json_declared "  \"dct_test_labels\": ${json_labels},\n"
       "  \"labels\": ${json_all_labels},\n  \"programs\": ${json_programs},\n")
set_property(GLOBAL PROPERTY dct_declared "${json_declared}")
function(dct_write_declarations)
  get_property(declared GLOBAL PROPERTY dct_declared)
  get_property(tests GLOBAL PROPERTY dct_test_calls)
  get_property(labels GLOBAL PROPERTY dct_label_targets)
  set(targets "")
  foreach(label IN LISTS labels)
    get_target_property(programs ${label}_tests MANUALLY_ADDED_DEPENDENCIES)
    if(NOT programs)
      set(programs "")
    endif()
    dct_json_strings(programs ${programs})
    list(APPEND targets "    \"${label}\": ${programs}")
  endforeach()
  list(JOIN targets ",\n" targets)
  list(JOIN tests ",\n" tests)
  file(WRITE ${CMAKE_BINARY_DIR}/test_declarations.json
       "{\n${declared}  \"tests\": [\n${tests}\n  ],\n"
       "  \"targets\": {\n${targets}\n  }\n}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL dct_write_declarations)

# Sets the labels of the ctest tests whose names the ctest script's variable NAMES holds, once
# gtest_discover_tests has filled it (at build or test time): its own PROPERTIES cannot carry
# a list of labels.
function(dct_label_discovered names)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${names}_labels.cmake)
  file(WRITE ${script} "foreach(test IN LISTS ${names})\n"
                       "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${ARGN}\")\n"
                       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Registers the GoogleTest cases of target with ctest: each case found by running the program
# (at test time in a cross build, where the build machine may not run it), or the whole program
# as one test. The cases the filter LONG names become tests of their own, labelled long too.
# PROPERTIES are the ctest properties of every test it makes.
# Arguments: PREFIX LONG LONG_LABEL PROPERTIES LABELS...
function(dct_register_cases target prefix long long_label properties)
  set(labels ${ARGN})
  set(long_labels ${labels} ${long_label} long)
  list(REMOVE_DUPLICATES long_labels)
  if(DCT_TEST_EACH_CASE)
    set(mode POST_BUILD)
    if(CMAKE_CROSSCOMPILING)
      set(mode PRE_TEST)
    endif()
    set(discover TEST_PREFIX "${prefix}" DISCOVERY_MODE ${mode} DISCOVERY_TIMEOUT 60)
    if(properties)
      list(APPEND discover PROPERTIES ${properties})
    endif()
    set(names ${prefix}${target}_TESTS)
    if(long)
      gtest_discover_tests(${target} ${discover} TEST_FILTER "-${long}" TEST_LIST ${names})
      gtest_discover_tests(${target} ${discover} TEST_FILTER "${long}" TEST_LIST ${names}_LONG)
      dct_label_discovered(${names}_LONG ${long_labels})
    else()
      gtest_discover_tests(${target} ${discover} TEST_LIST ${names})
    endif()
    if(labels)
      dct_label_discovered(${names} ${labels})
    endif()
  else()
    set(test ${target})
    if(long)
      add_test(NAME ${test} COMMAND ${target} --gtest_filter=-${long})
      add_test(NAME ${test}_long COMMAND ${target} --gtest_filter=${long})
      set_tests_properties(${test}_long PROPERTIES LABELS "${long_labels}" ${properties})
    else()
      add_test(NAME ${test} COMMAND ${target})
    endif()
    if(labels OR properties)
      set_tests_properties(${test} PROPERTIES LABELS "${labels}" ${properties})
    endif()
  endif()
endfunction()

# Records one dct_test call for test_declarations.json: its name, its source from the tree's
# root, and its arguments as given (its labels before dct_test adds any).
function(dct_record_call name source starts labels long_cases longest prefix timeout)
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  dct_json_string(source "${source}")
  dct_json_strings(starts ${starts})
  dct_json_strings(labels ${labels})
  dct_json_string(long_cases "${long_cases}")
  dct_json_string(prefix "${prefix}")
  if(longest)
    set(longest true)
  else()
    set(longest false)
  endif()
  if(NOT timeout)
    set(timeout null)
  endif()
  string(CONCAT call "    {\"name\": \"${name}\", \"source\": ${source}, \"starts\": ${starts}, "
         "\"labels\": ${labels}, \"long_cases\": ${long_cases}, \"longest\": ${longest}, "
         "\"test_prefix\": ${prefix}, \"timeout\": ${timeout}}")
  set_property(GLOBAL APPEND PROPERTY dct_test_calls "${call}")
endfunction()

# Declares one test program and its ctest tests:
#   dct_test(NAME [SOURCE FILE] [SOURCES FILE...] [LINKS LIBRARY...] [STARTS TARGET...]
#            [LABELS LABEL...] [LONG_CASES FILTER [LONGEST]] [TEST_PREFIX PREFIX]
#            [TIMEOUT SECONDS])
# SOURCE   its own source, NAME.cpp by default; program/NAME.cpp when it starts the program
# SOURCES  more sources of its own
# LINKS    what it tests: the dialogue library (with the transforms) by default; every test
#          program links the helpers of support/ and GoogleTest's main besides
# STARTS   the programs it runs as child processes, each one built: it links the process
#          runner, is built after each, and finds each at DCT_<NAME>_PATH, NAME the target's
#          without dct_ (DCT_BENCHMARK_PATH for dct_benchmark). One that starts one of
#          dct_programs, the project's own, is labelled program
# LABELS   its ctest labels, which the CI configurations choose tests by:
#            program   starts the real program or dct_scaling (dct_programs, by STARTS)
#            bits      pins the transforms' exact bits: run again in a Debug build
#            long      takes a minute or more under qemu's 32-bit x86, 32-bit ARM or RISC-V
#            longest   takes minutes under qemu's ARM64 too (and is labelled long)
#            emulated  runs as an older x86-64 processor under qemu-x86_64
#            valgrind  runs the program under valgrind's memcheck
#          Each label also names a target, LABEL_tests, that builds the programs it labels.
# LONG_CASES  a GoogleTest filter naming its cases that are long, the rest not; with LONGEST,
#          labelled longest too
# TEST_PREFIX the prefix of its cases' ctest names, for a second build of another program's
#          source, whose cases have the same names
# TIMEOUT  ctest's timeout for each of its tests (a case, or the whole program where cases
#          are not registered one by one), which the program knows as DCT_TEST_TIMEOUT_S: one
#          that waits on a child can then give up, and tell what it waited for, first
# Adding a test program is one call; every configuration then runs it unless its labels say
# otherwise.
function(dct_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LONGEST" "SOURCE;LONG_CASES;TEST_PREFIX;TIMEOUT"
                        "SOURCES;LINKS;STARTS;LABELS")
  foreach(label IN LISTS arg_LABELS)
    if(NOT label IN_LIST dct_test_labels)
      message(FATAL_ERROR "dct_test(${name}): no label ${label}: the labels dct_test gives are "
                          "dct_test_labels in cmake/test_programs.cmake (${dct_test_labels})")
    endif()
  endforeach()
  set(labels ${arg_LABELS})
  set(folder "")
  foreach(program IN LISTS dct_programs)
    if(program IN_LIST arg_STARTS AND NOT folder)
      list(APPEND labels program)
      set(folder program/)
    endif()
  endforeach()
  if(longest IN_LIST labels)
    list(APPEND labels long)
  endif()
  if(NOT arg_SOURCE)
    set(arg_SOURCE ${folder}${name}.cpp)
  endif()
  dct_record_call(${name} "${arg_SOURCE}" "${arg_STARTS}" "${arg_LABELS}" "${arg_LONG_CASES}"
                  "${arg_LONGEST}" "${arg_TEST_PREFIX}" "${arg_TIMEOUT}")
  if(NOT DEFINED arg_LINKS AND NOT LINKS IN_LIST arg_KEYWORDS_MISSING_VALUES)
    set(arg_LINKS dialogue)
  endif()
  add_executable(${name} ${arg_SOURCE} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} test_support GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${dct_test_code_options})
  if(arg_STARTS)
    target_link_libraries(${name} PRIVATE run_program)
  endif()
  foreach(program ${arg_STARTS})
    if(TARGET ${program})
      add_dependencies(${name} ${program})
      string(REGEX REPLACE "^dct_" "" short ${program})
      string(TOUPPER ${short} upper)
      target_compile_definitions(${name} PRIVATE DCT_${upper}_PATH="$<TARGET_FILE:${program}>")
    endif()
  endforeach()
  set(long_label long)
  if(arg_LONGEST)
    set(long_label longest)
  endif()
  # Its long cases' labels name targets that build it too.
  set(target_labels ${labels})
  if(arg_LONG_CASES)
    list(APPEND target_labels long ${long_label})
    list(REMOVE_DUPLICATES target_labels)
  endif()
  dct_label_targets(${name} ${target_labels})
  set(properties ${dct_test_properties})
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
    target_compile_definitions(${name} PRIVATE DCT_TEST_TIMEOUT_S=${arg_TIMEOUT})
  endif()
  dct_register_cases(${name} "${arg_TEST_PREFIX}" "${arg_LONG_CASES}" ${long_label}
                     "${properties}" ${labels})
endfunction()
