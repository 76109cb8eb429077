# Writes the commit the sources stand at into a header for dct_scaling's report, with a note
# when tracked files differ from it; "unknown" outside a git work tree or without git. Run at
# every build; the header is rewritten only when its text changes, so nothing is rebuilt
# for nothing.
#   cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE -P bench/source_commit.cmake
#   cmake -DSOURCE_DIR=DIR -P bench/source_commit.cmake      (prints it instead)
set(commit "unknown")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=7 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND head)
    set(commit "${head}")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR changes)
      string(APPEND commit " with uncommitted changes")
    endif()
  endif()
endif()
if(NOT OUTPUT)
  # Asked for the commit alone, for a record of something else made from these sources.
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${commit}")
  return()
endif()
file(WRITE "${OUTPUT}.new" "// Made by bench/source_commit.cmake at build time.\n"
           "#define DCT_SOURCE_COMMIT \"${commit}\"\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
