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
