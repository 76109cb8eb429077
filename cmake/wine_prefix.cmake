# Makes Wine's Windows installation in WINEPREFIX (or Wine's default place) and waits until
# Wine has settled, so the tests that follow all start in a finished prefix. Programs started
# side by side into a prefix that is still being made fail at random: the server's directory
# or the temporary folder is not there yet.
#   cmake -DWINE=wine64 -DWINESERVER=wineserver -P wine_prefix.cmake
execute_process(COMMAND "${WINE}" wineboot --init RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${status}): Wine cannot make its prefix")
endif()
# wineboot returns before the services it started have finished; the server ends with them.
execute_process(COMMAND "${WINESERVER}" -w RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineserver -w failed (${status})")
endif()
# Then a server for the tests, which waits a minute for the next program before it ends, and
# the services a program's start brings up, all with their descriptors on the null device.
# Started by a test's program instead, they would keep that test's output pipe open while they
# lived, and ctest, reading the pipe to its end, would count the test as running until every
# Wine program after it had ended (3.8 s for a program that ends at once, with no other).
execute_process(COMMAND "${WINESERVER}" -p60 INPUT_FILE /dev/null OUTPUT_FILE /dev/null
                ERROR_FILE /dev/null RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineserver -p60 failed (${status})")
endif()
execute_process(COMMAND "${WINE}" cmd /c exit INPUT_FILE /dev/null OUTPUT_FILE /dev/null
                ERROR_FILE /dev/null RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Wine's services did not start (${status})")
endif()
