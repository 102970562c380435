# Shared by the end-to-end runners (e2e_run.cmake, menu_e2e_run.cmake):
# the emulator list, the test cartridge, the case's fresh work folder, the
# program's runs and the checker calls (tests/support/checker.cmake).
# Expects EMULATOR ("a|b" for a;b, empty on Linux), CART, WORK, CASE and
# CHECK.
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT EXISTS "${CART}")
  message(FATAL_ERROR "no test cartridge at ${CART} (build the testcart target)")
endif()
set(cart "${CART}")

set(work "${WORK}/${CASE}")
file(REMOVE_RECURSE "${work}")

# Runs the program in dir (with dir/game as QLBK_DIR and dir/user as the
# per-user data folder) under the given extra environment, and an optional
# wrapper command in the list WRAPPER; sets rc and err. PROGRAM, when set,
# names another copy of the program to run, and NO_QLBK_DIR leaves QLBK_DIR
# unset, so that the program searches its own folder.
function(run_qlbk dir)
  set(program "${QLBK}")
  if(PROGRAM)
    set(program "${PROGRAM}")
  endif()
  set(cartridge_dir "QLBK_DIR=${dir}/game")
  if(NO_QLBK_DIR)
    set(cartridge_dir --unset=QLBK_DIR)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
            SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            XDG_DATA_HOME=${dir}/user ${cartridge_dir}
            ${ARGN} ${WRAPPER} ${emulator} ${program}
    WORKING_DIRECTORY "${dir}"
    RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr
    TIMEOUT 300)
  message(STATUS "${dir}: exit status ${code}\nerror stream:\n${stderr}")
  set(rc "${code}" PARENT_SCOPE)
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/../support/checker.cmake)
