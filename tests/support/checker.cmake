# The checker calls of the end-to-end runners (tests/shell, tests/setup):
# the checker program runs on the same system as the program under test
# (under wine in the Windows tree). Expects emulator (a list, empty on
# Linux), CHECK (the checker program) and env (more environment for the
# checker, as `cmake -E env` takes it; may be unset).

# Runs the checker with the given arguments; fails the test when it fails,
# and sets out to what it printed (stripped).
function(check)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${emulator} ${CHECK} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  message(STATUS "check ${ARGN}: ${stdout}${stderr}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "check failed: ${ARGN}")
  endif()
  string(STRIP "${stdout}" stdout)
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

# Runs the checker; sets ok to whether it passed.
function(check_passes)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${emulator} ${CHECK} ${ARGN}
                  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  message(STATUS "check ${ARGN}: ${stdout}${stderr}")
  if(code EQUAL 0)
    set(ok TRUE PARENT_SCOPE)
  else()
    set(ok FALSE PARENT_SCOPE)
  endif()
endfunction()

# What wine's winepath makes of PATH with FLAG (-u: where a system path lies
# on the disk; -w: how the programs name a path on the disk); PATH itself on
# POSIX.
function(winepath_of var flag path)
  if(NOT emulator)
    set(${var} "${path}" PARENT_SCOPE)
    return()
  endif()
  # Now and then wine ends a start of winepath without an answer (as it
  # does other programs, cmake/wine-run.sh): it is asked up to three times.
  foreach(attempt 1 2 3)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${emulator} winepath ${flag} "${path}"
                    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE error
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(code EQUAL 0 AND NOT out STREQUAL "")
      set(${var} "${out}" PARENT_SCOPE)
      return()
    endif()
    message(STATUS "winepath ${flag} ${path}: status ${code} (attempt ${attempt} of 3)\n${error}")
  endforeach()
  message(FATAL_ERROR "winepath ${flag} cannot convert ${path}")
endfunction()

function(disk_path var path)
  winepath_of(out -u "${path}")
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

function(system_path var path)
  winepath_of(out -w "${path}")
  set(${var} "${out}" PARENT_SCOPE)
endfunction()
