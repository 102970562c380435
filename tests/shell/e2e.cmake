# End-to-end tests of the game program (included from tests/CMakeLists.txt).
# They run QLBK (under wine in the Windows tree) on our own test cartridge
# and check what it leaves behind with e2e_check.

add_executable(shell_e2e_check ${CMAKE_CURRENT_LIST_DIR}/e2e_check.cpp)
target_compile_definitions(shell_e2e_check PRIVATE SDL_MAIN_HANDLED)
target_link_libraries(shell_e2e_check PRIVATE shell_lib test_support)
# Building the checker builds the program and the cartridge it runs.
add_dependencies(shell_e2e_check QLBK testcart)

set(QLBK_E2E_EMULATOR "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "|" QLBK_E2E_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

set(QLBK_E2E_CASES play windowed timer badfiles unicode bigwindow)
if(NOT WIN32)
  # The fatal message box needs no display only where SDL gives up on it
  # without one; under wine it would wait for a click.
  list(APPEND QLBK_E2E_CASES nocart)
endif()
foreach(case ${QLBK_E2E_CASES})
  add_test(NAME shell_e2e_${case}
           COMMAND ${CMAKE_COMMAND}
                   -DQLBK=$<TARGET_FILE:QLBK>
                   -DCHECK=$<TARGET_FILE:shell_e2e_check>
                   "-DEMULATOR=${QLBK_E2E_EMULATOR}"
                   -DCART=${QLBK_TESTCART}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/e2e
                   -DCASE=${case}
                   -P ${CMAKE_CURRENT_LIST_DIR}/e2e_run.cmake)
  set_tests_properties(shell_e2e_${case} PROPERTIES TIMEOUT 600 LABELS e2e)
endforeach()

# A real X server: windowed and borderless-fullscreen runs whose screenshots
# must place the picture where the presentation rules put it.
find_program(QLBK_XVFB Xvfb)
if(NOT WIN32 AND QLBK_XVFB)
  add_test(NAME shell_e2e_xvfb
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_xvfb.sh $<TARGET_FILE:QLBK>
                   $<TARGET_FILE:shell_e2e_check> ${QLBK_TESTCART}
                   ${CMAKE_CURRENT_BINARY_DIR}/e2e/xvfb)
  # The settings menu under real key presses with the pointer resting over
  # another row.
  add_test(NAME shell_e2e_xvfb_hover
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/e2e_xvfb.sh $<TARGET_FILE:QLBK>
                   $<TARGET_FILE:shell_e2e_check> ${QLBK_TESTCART}
                   ${CMAKE_CURRENT_BINARY_DIR}/e2e/xvfb_hover hover)
  foreach(test shell_e2e_xvfb shell_e2e_xvfb_hover)
    set_tests_properties(${test} PROPERTIES TIMEOUT 600 LABELS e2e SKIP_RETURN_CODE 77)
    if(QLBK_SANITIZE)
      # The X and D-Bus client libraries keep allocations to the end of the
      # process; their leaks are not ours (memory errors are still caught).
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endif()
  endforeach()
endif()

# The Windows resources of QLBK.exe, read back with windres.
if(WIN32 AND CMAKE_RC_COMPILER)
  add_test(NAME shell_resources
           COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER} -DEXE=$<TARGET_FILE:QLBK>
                   -P ${CMAKE_CURRENT_LIST_DIR}/resources_check.cmake)
endif()
