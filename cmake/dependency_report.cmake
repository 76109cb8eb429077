# One status line for each optional dependency: found, switched off, or not found, and what is
# left out without it.
#   dct_report(name found what-it-gives what-is-left-out [SWITCH variable] [PACKAGE package])
# SWITCH names the cache variable a find_program or find_path fills, which -Dvariable=OFF sets
# beforehand to leave the dependency out (the search keeps any value but VARIABLE-NOTFOUND);
# PACKAGE the find_package name that CMAKE_DISABLE_FIND_PACKAGE_<package> switches off.
function(dct_report name found gives left_out)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "SWITCH;PACKAGE" "")
  set(switched_off "")
  if(arg_PACKAGE AND CMAKE_DISABLE_FIND_PACKAGE_${arg_PACKAGE})
    set(switched_off "CMAKE_DISABLE_FIND_PACKAGE_${arg_PACKAGE}")
  elseif(arg_SWITCH)
    set(value "${${arg_SWITCH}}")
    if(DEFINED ${arg_SWITCH} AND NOT value AND NOT value MATCHES "NOTFOUND$")
      set(switched_off "${arg_SWITCH}=${value}")
    endif()
  endif()
  if(switched_off)
    message(STATUS "${name}: off (${switched_off}), ${left_out}")
  elseif(found)
    message(STATUS "${name}: found, ${gives}")
  else()
    message(STATUS "${name}: not found, ${left_out}")
  endif()
endfunction()
