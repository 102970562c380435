# End-to-end tests of the setup program (included from tests/CMakeLists.txt).
# They run `setup` (under wine in the Windows tree) with its automation
# variables and check what it leaves behind with setup_e2e_check.

add_executable(setup_e2e_check ${CMAKE_CURRENT_LIST_DIR}/e2e_check.cpp
               ${CMAKE_CURRENT_LIST_DIR}/e2e_check_pages.cpp
               ${CMAKE_CURRENT_LIST_DIR}/shortcut_util.cpp)
target_compile_definitions(setup_e2e_check PRIVATE SDL_MAIN_HANDLED)
target_link_libraries(setup_e2e_check PRIVATE setup_lib test_support)
add_dependencies(setup_e2e_check setup)
if(TARGET testcart)
  add_dependencies(setup_e2e_check testcart)
endif()

set(SETUP_E2E_EMULATOR "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "|" SETUP_E2E_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

foreach(case flow shots modes wav selfremove)
  add_test(NAME setup_e2e_${case}
           COMMAND ${CMAKE_COMMAND}
                   -DSETUP=$<TARGET_FILE:setup>
                   -DCHECK=$<TARGET_FILE:setup_e2e_check>
                   "-DEMULATOR=${SETUP_E2E_EMULATOR}"
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/setup_e2e
                   -DCASE=${case}
                   -P ${CMAKE_CURRENT_LIST_DIR}/e2e_run.cmake)
  set_tests_properties(setup_e2e_${case} PROPERTIES TIMEOUT 600 LABELS e2e)
endforeach()
# The install flows write the per-user uninstall entry, which the install
# tests also write.
set_tests_properties(setup_e2e_flow setup_e2e_selfremove PROPERTIES
                     RESOURCE_LOCK qlbk_uninstall_entry)

# The player's journey on a machine whose user profile is named outside
# ASCII: install, play the installed game, remove it all. Under wine it makes
# a prefix of its own, so it shares no uninstall entry with the tests above.
add_test(NAME setup_e2e_journey
         COMMAND ${CMAKE_COMMAND}
                 -DSETUP=$<TARGET_FILE:setup>
                 -DCHECK=$<TARGET_FILE:setup_e2e_check>
                 "-DEMULATOR=${SETUP_E2E_EMULATOR}"
                 -DCART=${QLBK_TESTCART}
                 -DWORK=${CMAKE_CURRENT_BINARY_DIR}/setup_e2e/journey
                 -P ${CMAKE_CURRENT_LIST_DIR}/journey_run.cmake)
set_tests_properties(setup_e2e_journey PROPERTIES TIMEOUT 600 LABELS e2e)

# Folders that players and other programs fill (safety_run.cmake), and runs
# in which a program runs meanwhile or under limits (safety_running.sh).
# Under wine the cases that install into the default folder write the
# prefix's uninstall entry, and shortcuts moves its shell folders for a
# while.
set(safety_cases foreign playerfiles readonly links ownlog logtext gonefolder shortcuts formernames
                 setupcopy theirlinks moved)
set(safety_running_cases reinstall selfremoval killedpage heldlock lockfile lastpage)
if(WIN32)
  list(APPEND safety_cases longpath)
  list(APPEND safety_running_cases running heldlog nocopy)
else()
  list(APPEND safety_cases xdgpaths longxdg fifo)
  list(APPEND safety_running_cases writelimit pickedself unreadable noentry together diskfull
                                   gamequits)
endif()
foreach(case ${safety_cases})
  add_test(NAME setup_safety_${case}
           COMMAND ${CMAKE_COMMAND}
                   -DSETUP=$<TARGET_FILE:setup>
                   -DCHECK=$<TARGET_FILE:setup_e2e_check>
                   -DQLBK=$<TARGET_FILE:QLBK>
                   -DCART=${QLBK_TESTCART}
                   "-DEMULATOR=${SETUP_E2E_EMULATOR}"
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/setup_safety
                   -DCASE=${case}
                   -P ${CMAKE_CURRENT_LIST_DIR}/safety_run.cmake)
endforeach()
foreach(case ${safety_running_cases})
  add_test(NAME setup_safety_${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/safety_running.sh ${case} $<TARGET_FILE:setup>
                   $<TARGET_FILE:setup_e2e_check> ${QLBK_TESTCART}
                   ${CMAKE_CURRENT_BINARY_DIR}/setup_safety/${case} "${SETUP_E2E_EMULATOR}"
                   $<TARGET_FILE:setup_kill_child>)
endforeach()
foreach(case ${safety_cases} ${safety_running_cases})
  set_tests_properties(setup_safety_${case} PROPERTIES TIMEOUT 300 LABELS e2e SKIP_RETURN_CODE 77)
  if(WIN32 AND NOT case STREQUAL "longpath")
    set_tests_properties(setup_safety_${case} PROPERTIES RESOURCE_LOCK qlbk_uninstall_entry)
  endif()
endforeach()
# Under wine the case that puts another object under the setup lock's name
# keeps every test of the prefix from the lock while it runs: it runs alone.
if(WIN32)
  set_tests_properties(setup_safety_lockfile PROPERTIES RUN_SERIAL TRUE)
endif()

# POSIX: SIGTERM ends a running setup (Windows has no such signal); the
# output that the user names, of both programs, may be a pipe or a device
# (/dev/stdout, /dev/full).
if(NOT WIN32)
  add_test(NAME setup_e2e_sigterm
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_sigterm.sh $<TARGET_FILE:setup>
                   ${CMAKE_CURRENT_BINARY_DIR}/setup_e2e/sigterm)
  set_tests_properties(setup_e2e_sigterm PROPERTIES TIMEOUT 120 LABELS e2e)
  add_test(NAME setup_e2e_removing
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_removing.sh $<TARGET_FILE:setup>
                   $<TARGET_FILE:setup_e2e_check> $<TARGET_FILE:setup_kill_child> ${QLBK_TESTCART}
                   ${CMAKE_CURRENT_BINARY_DIR}/setup_e2e/removing)
  set_tests_properties(setup_e2e_removing PROPERTIES TIMEOUT 300 LABELS e2e SKIP_RETURN_CODE 77)
  add_test(NAME setup_e2e_output
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e_output.sh $<TARGET_FILE:setup>
                   $<TARGET_FILE:QLBK> ${QLBK_TESTCART}
                   ${CMAKE_CURRENT_BINARY_DIR}/setup_e2e/output)
  set_tests_properties(setup_e2e_output PROPERTIES TIMEOUT 300 LABELS e2e)
endif()

if(WIN32 AND CMAKE_RC_COMPILER)
  add_test(NAME setup_resources
           COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER} -DEXE=$<TARGET_FILE:setup>
                   "-DDESCRIPTION=Quillbrook - native PC edition setup"
                   "-DPRODUCT=Quillbrook native" -DMANIFEST=Native.GameSetup
                   -P ${CMAKE_SOURCE_DIR}/tests/shell/resources_check.cmake)
endif()
