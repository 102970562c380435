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
