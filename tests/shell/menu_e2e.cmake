# End-to-end runs of the game program through the pad and the settings menu
# (included from tests/CMakeLists.txt, after e2e.cmake). They run QLBK (under
# wine in the Windows tree) on our own test cartridge and look at its window
# screenshots with menu_e2e_check.

add_executable(menu_e2e_check ${CMAKE_CURRENT_LIST_DIR}/menu_e2e_check.cpp)
# Building the checker builds the program and the cartridge it runs.
add_dependencies(menu_e2e_check QLBK testcart)

set(QLBK_MENU_E2E_EMULATOR "")
if(CMAKE_CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "|" QLBK_MENU_E2E_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()

# cursor: both trees. menu: ended by SIGTERM, which needs a POSIX host
# running the program directly (coreutils' timeout sends it).
set(QLBK_MENU_E2E_CASES cursor)
find_program(QLBK_TIMEOUT timeout)
if(NOT WIN32 AND QLBK_TIMEOUT)
  list(APPEND QLBK_MENU_E2E_CASES menu)
endif()
foreach(case ${QLBK_MENU_E2E_CASES})
  add_test(NAME shell_menu_e2e_${case}
           COMMAND ${CMAKE_COMMAND}
                   -DQLBK=$<TARGET_FILE:QLBK>
                   -DCHECK=$<TARGET_FILE:menu_e2e_check>
                   "-DEMULATOR=${QLBK_MENU_E2E_EMULATOR}"
                   -DTIMEOUT=${QLBK_TIMEOUT}
                   -DCART=${QLBK_TESTCART}
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/menu_e2e
                   -DCASE=${case}
                   -P ${CMAKE_CURRENT_LIST_DIR}/menu_e2e_run.cmake)
  set_tests_properties(shell_menu_e2e_${case} PROPERTIES TIMEOUT 600 LABELS e2e)
endforeach()
