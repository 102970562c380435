# End-to-end runs of the setup program (and the game program) in folders
# that players and other programs fill: what is not the install's stays, and
# nothing in a folder can hang either program. Headless (SDL's dummy video
# and sound drivers). Run by CTest as
#   cmake -DSETUP=... -DCHECK=... -DQLBK=... -DCART=... -DEMULATOR="a|b"
#         -DWORK=... -DCASE=<name> -P safety_run.cmake
# EMULATOR is empty on Linux and the wine wrapper (| for ;) in the Windows
# tree. On Linux the known folders (XDG_*) point into the case's work
# folder; under wine they are those of the run's prefix (longpath makes one
# of its own). CASE names a case of one of the files included below, each
# of which describes its cases at its top:
#   safety_cases_theirs.cmake   folders holding what is not the install's:
#                               foreign, playerfiles, ownlog, gonefolder,
#                               formernames, setupcopy
#   safety_cases_changed.cmake  an install changed after it was made:
#                               readonly, links, logtext, shortcuts,
#                               theirlinks, moved
#   safety_cases_system.cmake   the system's own paths and files: xdgpaths,
#                               longxdg, longpath, fifo
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(work "${WORK}/${CASE}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/shots" "${work}/user" "${work}/config" "${work}/desktop")
set(base_env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QLBK_DIR SDL_VIDEODRIVER=dummy
             SDL_AUDIODRIVER=dummy)
set(xdg_env XDG_DATA_HOME=${work}/user XDG_CONFIG_HOME=${work}/config
            XDG_DESKTOP_DIR=${work}/desktop)
set(env ${base_env} ${xdg_env})
if(emulator)
  set(exe ".exe")
  set(sep "\\")
else()
  set(exe "")
  set(sep "/")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../support/checker.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/uninstaller_run.cmake)
# The screenshots' folder as the programs name it: the uninstaller's copy
# runs in the temporary folder, where a path from "/" would name another.
system_path(shots_sys "${work}/shots")

# Runs stop after two minutes unless they say otherwise (run_program.cmake).
set(run_timeout 120)
include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)

# As run(), and the program must end with status 0.
function(run_ok)
  run(${ARGN})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc}, expected 0")
  endif()
endfunction()

# The screenshots of the last run, sorted, then removed for the next one.
function(take_shots var)
  file(GLOB shots RELATIVE "${work}/shots" "${work}/shots/*.ppm")
  list(SORT shots)
  file(REMOVE_RECURSE "${work}/shots")
  file(MAKE_DIRECTORY "${work}/shots")
  set(${var} "${shots}" PARENT_SCOPE)
endfunction()

# The last run's last screenshot, its full path on the disk, into var
# ("" when there is none).
function(last_shot var)
  file(GLOB shots "${work}/shots/*.ppm")
  list(SORT shots)
  set(last "")
  if(shots)
    list(GET shots -1 last)
  endif()
  set(${var} "${last}" PARENT_SCOPE)
endfunction()

# The last run's last screenshot must show PAGE (5 "Install failed", 4 "All
# done!", 7 the removal's result) and, when a second argument is given, that
# badge (e2e_check badge: tick, warning or cross; on the removal's page
# "Removed", not completely or with files left, "Nothing removed").
function(expect_last_page page)
  file(GLOB shots RELATIVE "${work}/shots" "${work}/shots/*.ppm")
  list(SORT shots)
  list(LENGTH shots count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no screenshot; page ${page} expected")
  endif()
  list(GET shots -1 last)
  if(NOT last MATCHES "_s${page}\\.ppm$")
    message(FATAL_ERROR "the run ended on ${last}; page ${page} expected (shots: ${shots})")
  endif()
  if(ARGC GREATER 1)
    system_path(shot "${work}/shots/${last}")
    check(badge "${shot}")
    if(NOT out STREQUAL "${ARGV1}")
      message(FATAL_ERROR "${last} shows the ${out} badge; ${ARGV1} expected")
    endif()
  endif()
  take_shots(shots)
endfunction()


# The default install folder: folder_sys as the programs name it, folder on
# the disk. It is removed, and so are the entry and the shortcuts that an
# earlier failed run may have left, so that the case starts on a machine
# without an install.
macro(default_install_folder)
  check(clean)
  check(installdir)
  set(folder_sys "${out}")
  disk_path(folder "${folder_sys}")
  file(REMOVE_RECURSE "${folder}")
endmacro()

# The entry and shortcuts must be as EXPECTED (e2e_check state, lines
# joined by ";").
function(expect_state expected)
  check(state)
  string(REPLACE "\n" ";" state "${out}")
  if(NOT state STREQUAL "${expected}")
    message(FATAL_ERROR "entry and shortcuts: ${state}\nexpected: ${expected}")
  endif()
endfunction()

# Installs IMAGE (a system path) into the default folder with both
# shortcuts, or none when LINKS is 0, and checks the install.
function(install image links)
  if(links)
    set(script 4,6,0,11)
  else()
    set(script 4,7,8,6,11)
  endif()
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${image} SETUP_SCRIPT=${script} SETUP_FRAMES=100000
             SETUP_SHOT=${shots_sys})
  expect_last_page(4)
  check(installed "${image}" ${links})
endfunction()

# An install of IMAGE (a system path) that must be refused: it ends on the
# failed page, FOLDER (on the disk) holds what it held, and the entry and
# shortcuts are as STATE (expect_state) says. The first refusal of a case
# is kept; every later one must show the very same page, and so the same
# text.
function(expect_refused image folder state)
  folder_print(before "${folder}")
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${image} SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000
             SETUP_SHOT=${shots_sys})
  last_shot(last)
  if(EXISTS "${work}/refused.ppm")
    file(SHA256 "${work}/refused.ppm" first)
    file(SHA256 "${last}" this)
    if(NOT this STREQUAL first)
      message(FATAL_ERROR "the failed page differs from the first refusal's")
    endif()
  else()
    file(COPY_FILE "${last}" "${work}/refused.ppm")
  endif()
  expect_last_page(5 cross)
  folder_print(after "${folder}")
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "the refused install changed the folder:\n${after}\nit held\n${before}")
  endif()
  expect_state("${state}")
endfunction()

# Remove on the setup's own page (Uninstall at iteration 9, Remove at 19):
# the result page must show BADGE.
function(remove_on_page badge)
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${shots_sys})
  expect_last_page(7 ${badge})
endfunction()

# A known folder as the programs name it, by its place in what e2e_check
# folders prints: 0 local application data, 1 desktop, 2 programs menu.
function(known_folder var index)
  check(folders)
  string(REPLACE "\n" ";" known "${out}")
  list(GET known ${index} place)
  set(${var} "${place}" PARENT_SCOPE)
endfunction()

# The path of the shortcut named after the title in a known folder (INDEX
# as for known_folder), as the programs name it.
function(shortcut_path var index)
  known_folder(place ${index})
  if(emulator)
    set(${var} "${place}\\Quillbrook.lnk" PARENT_SCOPE)
  else()
    set(${var} "${place}/Quillbrook.desktop" PARENT_SCOPE)
  endif()
endfunction()

# A case about the shortcuts: a machine without an install, our cartridge
# widened to the game's shape as image (a system path), the shortcuts'
# places as the programs name them (desktop_link, programs_link) and the
# desktop one on the disk (desktop_file), and the installed game program
# (game_sys).
macro(shortcut_case)
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  shortcut_path(desktop_link 1)
  shortcut_path(programs_link 2)
  disk_path(desktop_file "${desktop_link}")
  set(game_sys "${folder_sys}${sep}QLBK${exe}")
endmacro()

# The program the shortcut LINK starts must be EXPECTED.
function(expect_target link expected)
  check(target "${link}")
  if(NOT out STREQUAL "${expected}")
    message(FATAL_ERROR "${link} starts ${out}; ${expected} expected")
  endif()
endfunction()

# The prefix's User Shell Folders (wine), where the known folders are named.
set(shell_folders "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders")

# The value NAME of the shell folders, as written (unexpanded), into var.
function(shell_folder var name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${emulator} reg query "${shell_folders}"
                          /v "${name}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE text ERROR_VARIABLE ignored)
  if(NOT code EQUAL 0 OR NOT text MATCHES "REG_EXPAND_SZ +([^\n]*[^\n ])")
    message(FATAL_ERROR "cannot read the shell folder ${name}: ${text}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(set_shell_folder name value)
  run(PROGRAM reg ARGS add "${shell_folders}" /v "${name}" /t REG_EXPAND_SZ /d "${value}" /f)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot set the shell folder ${name} to ${value}")
  endif()
endfunction()

# Every file of FOLDER (on the disk) with its SHA-256, "name=hash;...".
function(folder_print var folder)
  file(GLOB names RELATIVE "${folder}" "${folder}/*")
  list(SORT names)
  set(print "")
  foreach(name ${names})
    if(IS_DIRECTORY "${folder}/${name}")
      list(APPEND print "${name}=folder")
    else()
      file(SHA256 "${folder}/${name}" hash)
      list(APPEND print "${name}=${hash}")
    endif()
  endforeach()
  set(${var} "${print}" PARENT_SCOPE)
endfunction()

# The state of PATH on POSIX: "fifo", "file", "folder" or "none".
function(kind var path)
  execute_process(COMMAND stat -c %F "${path}" RESULT_VARIABLE code OUTPUT_VARIABLE type
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT code EQUAL 0)
    set(type "none")
  endif()
  set(${var} "${type}" PARENT_SCOPE)
endfunction()

function(make_fifo path)
  execute_process(COMMAND mkfifo "${path}" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "could not make the FIFO ${path}")
  endif()
endfunction()

# The case runs in a child, so that what it leaves in the shared wine
# prefix when it fails (an install, its entry, shortcuts) is taken away
# before the next test that shares the machine starts.
if(NOT INNER)
  # The shortcuts case moves known folders of the shared prefix: they are
  # put back however it ends.
  set(moved_folders "")
  if(emulator AND CASE STREQUAL "shortcuts")
    foreach(name "Desktop" "Local AppData")
      shell_folder(value "${name}")
      list(APPEND moved_folders "${name}|${value}")
    endforeach()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSETUP=${SETUP} -DCHECK=${CHECK} -DQLBK=${QLBK}
                          -DCART=${CART} "-DEMULATOR=${EMULATOR}" -DWORK=${WORK} -DCASE=${CASE}
                          -DINNER=1 -P ${CMAKE_CURRENT_LIST_FILE}
                  RESULT_VARIABLE case_rc)
  foreach(moved ${moved_folders})
    string(REPLACE "|" ";" moved "${moved}")
    list(GET moved 0 name)
    list(GET moved 1 value)
    set_shell_folder("${name}" "${value}")
  endforeach()
  if(emulator AND NOT CASE STREQUAL "longpath")
    check(clean)
    check(installdir)
    disk_path(left "${out}")
    file(REMOVE_RECURSE "${left}")
  endif()
  if(NOT case_rc EQUAL 0)
    message(FATAL_ERROR "case ${CASE} failed")
  endif()
  return()
endif()

# The case itself: the function safety_case_<CASE> of the file that holds it.
include(${CMAKE_CURRENT_LIST_DIR}/safety_cases_theirs.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/safety_cases_changed.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/safety_cases_system.cmake)
if(NOT COMMAND safety_case_${CASE})
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
cmake_language(CALL safety_case_${CASE})
