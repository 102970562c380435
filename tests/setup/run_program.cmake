# Running a program of the machine for the setup's end-to-end runners
# (journey_run.cmake, safety_run.cmake). Expects env, emulator and work as
# the runners set them; SETUP is the program run when none is named, and
# run_timeout (default 300) the seconds after which a run is stopped when it
# names none.

set(run_to_end "${CMAKE_CURRENT_LIST_DIR}/run_to_end.sh")

# Runs PROGRAM (default: SETUP) with extra environment in ENV and arguments
# in ARGS, in the folder IN (default: the work folder), for at most TIMEOUT
# seconds, and waits for the uninstaller's copy that it may have started to
# end too (run_to_end.sh); sets rc and err.
function(run)
  cmake_parse_arguments(RUN "" "PROGRAM;IN;TIMEOUT" "ENV;ARGS" ${ARGN})
  if(NOT RUN_PROGRAM)
    set(RUN_PROGRAM "${SETUP}")
  endif()
  if(NOT RUN_IN)
    set(RUN_IN "${work}")
  endif()
  if(NOT RUN_TIMEOUT)
    if(run_timeout)
      set(RUN_TIMEOUT ${run_timeout})
    else()
      set(RUN_TIMEOUT 300)
    endif()
  endif()
  execute_process(
    COMMAND bash ${run_to_end} ${CMAKE_COMMAND} -E env ${env} ${RUN_ENV} ${emulator} ${RUN_PROGRAM}
            ${RUN_ARGS}
    WORKING_DIRECTORY "${RUN_IN}"
    RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr
    TIMEOUT ${RUN_TIMEOUT})
  message(STATUS "${RUN_PROGRAM} ${RUN_ARGS} ${RUN_ENV}: exit status ${code}\n${stdout}${stderr}")
  set(rc "${code}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()
