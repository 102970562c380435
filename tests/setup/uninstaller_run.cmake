# The last step of the setup's install-and-remove runs (e2e_run.cmake,
# journey_run.cmake): the installed uninstaller removes the install, itself
# and its folder included, once it has ended. Expects env, emulator and work
# as the runners set them, and check_passes() (tests/support/checker.cmake).

set(run_to_end "${CMAKE_CURRENT_LIST_DIR}/run_to_end.sh")

# Runs the uninstaller PROGRAM (as the system names it) with "Remove" at
# iteration 9 and FRAMES iterations in all, to its end and that of the copy
# it may have handed its removal to (run_to_end.sh); from iteration 11 on
# the loop idles up to 250 ms an iteration, so it stays open about
# (FRAMES - 10) / 4 seconds after "Remove", at least MIN_SECONDS. Then
# FOLDER must be gone. Under wine a newly started program now and then ends
# before it has run at all; there the uninstaller, still in place, is run
# once more, so that only a removal that leaves something fails.
function(remove_with_uninstaller program folder frames min_seconds)
  math(EXPR about "(${frames} - 10) / 4")
  foreach(attempt 1 2)
    string(TIMESTAMP start "%s")
    execute_process(
      COMMAND bash ${run_to_end} ${CMAKE_COMMAND} -E env ${env} SETUP_NOMUSIC=1 SETUP_SCRIPT=13
              SETUP_FRAMES=${frames} ${emulator} ${program}
      WORKING_DIRECTORY "${work}"
      RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr
      TIMEOUT 300)
    string(TIMESTAMP stop "%s")
    message(STATUS "${program}: exit status ${code}\n${stdout}${stderr}")
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "the uninstaller ended with status ${code}")
    endif()
    math(EXPR open "${stop} - ${start}")
    message(STATUS "the uninstaller was open ${open} s")
    if(open LESS min_seconds)
      message(FATAL_ERROR "the uninstaller was open only ${open} s; about ${about} expected")
    endif()
    check_passes(gone "${folder}")
    if(ok)
      return()
    elseif(NOT emulator OR attempt EQUAL 2)
      message(FATAL_ERROR "the uninstaller or its folder stayed after it ended")
    endif()
    message(STATUS "the uninstaller's copy did not run under wine; running the uninstaller again")
  endforeach()
endfunction()
