# One status line for each optional dependency: found, or what is left out without it.
#   dct_report(name found what-it-gives what-is-left-out)
function(dct_report name found gives left_out)
  if(found)
    message(STATUS "${name}: found, ${gives}")
  else()
    message(STATUS "${name}: not found, ${left_out}")
  endif()
endfunction()
