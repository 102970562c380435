# End-to-end runs of the setup program (and the game program) in folders
# that players and other programs fill: what is not the install's stays, and
# nothing in a folder can hang either program. Headless (SDL's dummy video
# and sound drivers). Run by CTest as
#   cmake -DSETUP=... -DCHECK=... -DQLBK=... -DCART=... -DEMULATOR="a|b"
#         -DWORK=... -DCASE=<name> -P safety_run.cmake
# EMULATOR is empty on Linux and the wine wrapper (| for ;) in the Windows
# tree. On Linux the known folders (XDG_*) point into the case's work
# folder; under wine they are those of the run's prefix (longpath makes one
# of its own). CASE is one of:
#   foreign     a download folder holding another program's files (CMOS.GRN,
#               grnnative.ini, a PDF, an install.log listing the PDF) and a
#               copy of the setup run with /uninstall, then Remove; and such a
#               folder holding a copy named like the uninstaller: every file
#               there stays, the copy too, well after it ended, and the real
#               install made before keeps every file and its entry
#   playerfiles the default install folder, made beforehand, holds what a
#               removal of it would delete, one set a run: the player's own
#               Quillbrook.nes, README.txt and qlbknative.ini; their own
#               install.log (naming their files); the sibling game's CMOS.GRN,
#               grnnative.ini or grnnative.log; a home folder (dot-files, a
#               folder of documents, a grnnative.ini) that happens to be the
#               install folder: each install ends on the failed page, writes
#               nothing (no file, no log, no entry, no shortcut) and leaves
#               the folder as it was; a folder holding only a qlbknative.ini
#               installs as usual
#   readonly    the installed README and image made read-only: the installed
#               uninstaller removes everything
#   links       the installed Quillbrook.nes replaced by a hard link (POSIX
#               also: a symbolic link) to the player's own image elsewhere: a
#               reinstall with another image installs that one, leaves the
#               player's image byte for byte, and the removal takes the
#               install and not the player's image
#   ownlog      a file is ours only when the folder's own log lists it: the
#               install folder deleted by hand and made again by the player
#               with their README.txt and Quillbrook.nes (the entry still
#               names it): the reinstall is refused and writes nothing; then,
#               as with install.log deleted from a whole install (the game's
#               settings beside it), Remove on the setup's page takes the
#               entry and both shortcuts, says that files were left and keeps
#               every file; a reinstall into that folder is refused
#   logtext     the log as editors save it again (UTF-8 with a byte order
#               mark; UTF-16 LE with one and CR LF): the installed
#               uninstaller removes everything; a folder of the player's in
#               the install, its path added to the log: Remove on the setup's
#               page takes all else and says "Removed", the folder stays, and
#               a second Remove finds nothing to remove
#   gonefolder  the install folder deleted by hand: the setup run with
#               /uninstall from a download folder clears the entry and both
#               shortcuts, says "Removed" and changes nothing in the download
#               folder; so does a copy of the installed uninstaller kept in
#               the download folder (no word of files left there), and
#               Remove on the setup's own page
#   shortcuts   the player's own Quillbrook shortcut on the desktop, starting
#               their emulator: the install keeps it byte for byte (making
#               the other one) and ends on the done page, and the removal
#               keeps it too; two installs in two folders (the default folder
#               moved between them: XDG_DATA_HOME, or the Local AppData shell
#               folder under wine): the first one's uninstaller leaves the
#               shortcuts, which start the second's game, and its entry; the
#               desktop moved after an install (XDG_DESKTOP_DIR, or the
#               Desktop shell folder redirected OneDrive-style under wine):
#               the removal deletes the shortcut where the log says it was.
#               Under wine the shell folders are put back afterwards
#   formernames names that were the install's once: the player's files at
#               the temporary names an install used (and moved over their
#               names), beside the desktop shortcut too, and the player's
#               own desktop shortcut to the installed game with arguments:
#               a reinstall keeps them all; with the log edited by hand to
#               leave the uninstaller out and a file of the player's under
#               its name, Remove on the setup's page takes the rest, keeps
#               those and says "Removed"
#   setupcopy   the setup program kept in the install folder under its
#               download name and run there with /uninstall: the install goes
#               (its files, log, entry, shortcuts), and well after the
#               program ended the copy and so the folder are still there
#   xdgpaths    (POSIX) an install made while XDG_DATA_HOME goes through a
#               symbolic link, and one with a HOME ending in "/": the
#               installed uninstaller removes everything, entry included
#   longxdg     (POSIX) an XDG_DATA_HOME of about 5,000 bytes: the install
#               ends on the failed page and writes nothing, at
#               /Programs/Quillbrook or anywhere else
#   longpath    (Windows) a local application data folder of 250 units, so
#               that the install folder is past 259: installed, then the
#               installed uninstaller removes everything
#   fifo        (POSIX) a FIFO qlbknative.ini beside the game program, a FIFO
#               in place of the installed game program and a FIFO install.log:
#               the game runs its frames, the setup reaches its frame limit
#               and its Remove ends; each run is stopped after a minute, so
#               that a program that waits on a FIFO fails the case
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

# What wine's winepath makes of PATH with FLAG (-u: where a system path lies
# on the disk; -w: how the programs name a path on the disk); PATH itself on
# POSIX.
function(winepath_of var flag path)
  if(NOT emulator)
    set(${var} "${path}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${emulator} winepath ${flag} "${path}"
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE ignored
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT code EQUAL 0 OR out STREQUAL "")
    message(FATAL_ERROR "winepath ${flag} cannot convert ${path}")
  endif()
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

function(disk_path var path)
  winepath_of(out -u "${path}")
  set(${var} "${out}" PARENT_SCOPE)
endfunction()

function(system_path var path)
  winepath_of(out -w "${path}")
  set(${var} "${out}" PARENT_SCOPE)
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
             SETUP_SHOT=${work}/shots)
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
             SETUP_SHOT=${work}/shots)
  file(GLOB shots "${work}/shots/*.ppm")
  list(SORT shots)
  list(GET shots -1 last)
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
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${work}/shots)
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

if(CASE STREQUAL "foreign")
  default_install_folder()
  check(makerom "${work}/game.nes")
  system_path(image "${work}/game.nes")
  install("${image}" 1)
  folder_print(install_before "${folder}")
  expect_state("entry ${folder_sys};desktop yes;programs yes")

  # Another program's folder, as the player downloaded it: its settings and
  # save file, a manual, and its own install log naming the manual.
  file(SHA256 "${SETUP}" setup_hash)
  foreach(variant "downloads;setup${exe};/uninstall" "othergame;Uninstall${exe};")
    list(GET variant 0 name)
    list(GET variant 1 program)
    list(GET variant 2 arguments)
    set(foreign "${work}/${name}")
    file(MAKE_DIRECTORY "${foreign}")
    file(WRITE "${foreign}/CMOS.GRN" "another game's save\n")
    file(WRITE "${foreign}/grnnative.ini" "volume=80\n")
    file(WRITE "${foreign}/Manual.pdf" "%PDF-1.4 another game's manual\n")
    system_path(manual "${foreign}/Manual.pdf")
    file(WRITE "${foreign}/install.log" "${manual}\n")
    file(COPY_FILE "${SETUP}" "${foreign}/${program}")
    folder_print(before "${foreign}")

    # Remove at iteration 9; about two seconds open afterwards.
    system_path(copy "${foreign}/${program}")
    run_ok(PROGRAM "${copy}" IN "${foreign}" ARGS ${arguments}
           ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${work}/shots)
    take_shots(shots)
    if(NOT shots STREQUAL "shot_0008_s6.ppm;shot_0018_s7.ppm")
      message(FATAL_ERROR "${program} in ${name}: shots ${shots}")
    endif()
    # Well after the program ended (a deleting command would have run by
    # now), the folder is as it was, the program included.
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 5)
    folder_print(after "${foreign}")
    if(NOT after STREQUAL before)
      message(FATAL_ERROR "${program} in ${name} changed its folder:\n${after}\nwas:\n${before}")
    endif()
    if(NOT before MATCHES "${program}=${setup_hash}")
      message(FATAL_ERROR "the copy of the setup is not the setup")
    endif()
    # The real install, untouched.
    folder_print(install_after "${folder}")
    if(NOT install_after STREQUAL install_before)
      message(FATAL_ERROR "${program} in ${name} changed the install:\n${install_after}")
    endif()
    check(installed "${image}" 1)
    expect_state("entry ${folder_sys};desktop yes;programs yes")
  endforeach()

  # The install's own removal still takes it all.
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${work}/shots)
  expect_last_page(7)
  check(removed)

elseif(CASE STREQUAL "playerfiles")
  default_install_folder()
  check(makerom "${work}/game.nes")
  system_path(image "${work}/game.nes")
  expect_state("entry -;desktop no;programs no")

  # What the player keeps in the folder the install would use, one set a
  # run: files under the layout's names; a log of their own, naming their
  # files there; each of the sibling game's files that a removal deletes; a
  # home folder that happens to be named Quillbrook.
  foreach(set notes log CMOS.GRN grnnative.ini grnnative.log home)
    file(REMOVE_RECURSE "${folder}")
    file(MAKE_DIRECTORY "${folder}")
    if(set STREQUAL "notes")
      file(WRITE "${folder}/Quillbrook.nes" "the image the player picked, not ours\n")
      file(WRITE "${folder}/README.txt" "the player's own notes\n")
      file(WRITE "${folder}/qlbknative.ini" "display=0\nvolume=35\n")
    elseif(set STREQUAL "log")
      file(WRITE "${folder}/Tool.exe" "another program\n")
      file(WRITE "${folder}/Tool.ini" "colour=blue\n")
      file(WRITE "${folder}/install.log"
           "${folder_sys}${sep}Tool.exe\n${folder_sys}${sep}Tool.ini\n")
    elseif(set STREQUAL "home")
      file(WRITE "${folder}/.profile" "umask 022\n")
      file(WRITE "${folder}/.bash_history" "ls\n")
      file(WRITE "${folder}/Documents/letter.txt" "Dear Grandma,\n")
      file(WRITE "${folder}/grnnative.ini" "volume=80\n")
    else()
      file(WRITE "${folder}/${set}" "the player's own ${set}\n")
    endif()
    message(STATUS "---- ${set}")
    # Nothing beside them afterwards: no game program, no uninstaller, no
    # log; no entry and no shortcut.
    expect_refused("${image}" "${folder}" "entry -;desktop no;programs no")
  endforeach()

  # Only the settings file the game wrote: the install goes ahead.
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/qlbknative.ini" "display=0\nvolume=35\n")
  install("${image}" 1)
  file(READ "${folder}/qlbknative.ini" settings)
  if(NOT settings STREQUAL "display=0\nvolume=35\n")
    message(FATAL_ERROR "the install changed the settings file: ${settings}")
  endif()
  remove_on_page(tick)
  check(removed)

elseif(CASE STREQUAL "readonly")
  default_install_folder()
  check(makerom "${work}/game.nes")
  system_path(image "${work}/game.nes")
  install("${image}" 1)
  check(readonly "${folder_sys}${sep}README.txt" "${folder_sys}${sep}Quillbrook.nes")
  remove_with_uninstaller("${folder_sys}${sep}Uninstall${exe}" "${folder_sys}" 20 2)
  check(removed)
  if(EXISTS "${folder}")
    message(FATAL_ERROR "the install folder stayed: ${folder}")
  endif()

elseif(CASE STREQUAL "links")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  check(makerom "${work}/other.nes")
  system_path(image "${work}/game.nes")
  system_path(other "${work}/other.nes")
  # The player's own image, kept elsewhere: the one installed, copied.
  file(MAKE_DIRECTORY "${work}/mine")
  file(COPY_FILE "${work}/game.nes" "${work}/mine/Quillbrook.nes")
  file(SHA256 "${work}/mine/Quillbrook.nes" mine_hash)
  set(kinds hard)
  if(NOT emulator)
    list(APPEND kinds symbolic)
  endif()
  foreach(kind ${kinds})
    message(STATUS "---- ${kind} link")
    install("${image}" 1)
    file(REMOVE "${folder}/Quillbrook.nes")
    if(kind STREQUAL "hard")
      file(CREATE_LINK "${work}/mine/Quillbrook.nes" "${folder}/Quillbrook.nes")
    else()
      file(CREATE_LINK "${work}/mine/Quillbrook.nes" "${folder}/Quillbrook.nes" SYMBOLIC)
    endif()
    # The reinstall with another image replaces the link with that image.
    install("${other}" 1)
    file(SHA256 "${work}/mine/Quillbrook.nes" hash)
    if(NOT hash STREQUAL mine_hash)
      message(FATAL_ERROR "the reinstall through a ${kind} link wrote the player's image")
    endif()
    if(IS_SYMLINK "${folder}/Quillbrook.nes")
      message(FATAL_ERROR "the installed image is still a link")
    endif()
    remove_on_page(tick)
    check(removed)
    file(SHA256 "${work}/mine/Quillbrook.nes" hash)
    if(NOT hash STREQUAL mine_hash)
      message(FATAL_ERROR "the removal changed the player's image")
    endif()
  endforeach()

elseif(CASE STREQUAL "ownlog")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  set(installed_state "entry ${folder_sys};desktop yes;programs yes")

  # The folder deleted by hand, and one of the player's made at its path:
  # the entry still names it, but nothing in it is ours.
  install("${image}" 1)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  file(WRITE "${folder}/README.txt" "the player's own notes\n")
  file(WRITE "${folder}/Quillbrook.nes" "the player's own image\n")
  expect_refused("${image}" "${folder}" "${installed_state}")
  folder_print(players "${folder}")
  remove_on_page(warning)
  expect_state("entry -;desktop no;programs no")
  folder_print(after "${folder}")
  if(NOT after STREQUAL players)
    message(FATAL_ERROR "the removal changed the player's folder:\n${after}")
  endif()

  # A whole install whose install.log the player deleted, the game's
  # settings beside it: its entry and shortcuts go, every file stays, and
  # the folder is then no install folder of ours.
  file(REMOVE_RECURSE "${folder}")
  install("${image}" 1)
  file(REMOVE "${folder}/install.log")
  file(WRITE "${folder}/qlbknative.ini" "display=0\nvolume=35\n")
  folder_print(before "${folder}")
  remove_on_page(warning)
  folder_print(after "${folder}")
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "the removal without a log took files:\n${after}\nthere were\n${before}")
  endif()
  expect_state("entry -;desktop no;programs no")
  expect_refused("${image}" "${folder}" "entry -;desktop no;programs no")

elseif(CASE STREQUAL "logtext")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")

  # The log saved again by an editor: the installed uninstaller still reads
  # every line.
  foreach(encoding utf8bom utf16le)
    message(STATUS "---- ${encoding}")
    install("${image}" 1)
    check(resave "${folder_sys}${sep}install.log" ${encoding})
    remove_with_uninstaller("${folder_sys}${sep}Uninstall${exe}" "${folder_sys}" 20 2)
    check(removed)
  endforeach()

  # A folder the player made in the install (their saves), named in the log.
  install("${image}" 1)
  file(WRITE "${folder}/saves/slot1.sav" "the player's save\n")
  file(APPEND "${folder}/install.log" "${folder_sys}${sep}saves\n")
  remove_on_page(tick)
  folder_print(left "${folder}")
  if(NOT left STREQUAL "saves=folder")
    message(FATAL_ERROR "the install folder holds: ${left}")
  endif()
  file(READ "${folder}/saves/slot1.sav" save)
  if(NOT save STREQUAL "the player's save\n")
    message(FATAL_ERROR "the save changed: ${save}")
  endif()
  expect_state("entry -;desktop no;programs no")
  # Nothing is left to remove.
  remove_on_page(cross)

elseif(CASE STREQUAL "gonefolder")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  # A download folder: the setup program and another game's files.
  set(downloads "${work}/downloads")
  file(MAKE_DIRECTORY "${downloads}")
  file(COPY_FILE "${SETUP}" "${downloads}/setup${exe}")
  file(WRITE "${downloads}/CMOS.GRN" "another game's save\n")
  file(WRITE "${downloads}/grnnative.ini" "volume=80\n")
  file(WRITE "${downloads}/qlbknative.ini" "display=0\n")
  folder_print(downloads_before "${downloads}")
  system_path(copy "${downloads}/setup${exe}")

  # The install folder deleted by hand, then the setup run with /uninstall
  # from the download folder, a copy of the installed uninstaller kept in
  # the download folder, and the setup's own page.
  foreach(way uninstall uninstaller page)
    message(STATUS "---- ${way}")
    install("${image}" 1)
    if(way STREQUAL "uninstaller")
      file(COPY_FILE "${folder}/Uninstall${exe}" "${downloads}/Uninstall${exe}")
      folder_print(downloads_before "${downloads}")
    endif()
    file(REMOVE_RECURSE "${folder}")
    if(way STREQUAL "uninstall")
      run_ok(PROGRAM "${copy}" IN "${downloads}" ARGS /uninstall
             ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${work}/shots)
      expect_last_page(7 tick)
    elseif(way STREQUAL "uninstaller")
      # The download folder holds no install of ours: "Removed", not that
      # files of one were left there.
      system_path(kept "${downloads}/Uninstall${exe}")
      run_ok(PROGRAM "${kept}" IN "${downloads}"
             ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${work}/shots)
      expect_last_page(7 tick)
      execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 3)
    else()
      remove_on_page(tick)
    endif()
    expect_state("entry -;desktop no;programs no")
    folder_print(downloads_after "${downloads}")
    if(NOT downloads_after STREQUAL downloads_before)
      message(FATAL_ERROR "the download folder now holds\n${downloads_after}")
    endif()
    if(way STREQUAL "uninstaller")
      file(REMOVE "${downloads}/Uninstall${exe}")
      folder_print(downloads_before "${downloads}")
    endif()
    if(EXISTS "${folder}")
      message(FATAL_ERROR "the install folder is back")
    endif()
  endforeach()

elseif(CASE STREQUAL "formernames")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  shortcut_path(desktop_link 1)
  shortcut_path(programs_link 2)
  disk_path(desktop_file "${desktop_link}")
  set(game_sys "${folder_sys}${sep}QLBK${exe}")
  install("${image}" 1)
  # The player's files at the temporary names that the install used and
  # moved over their names, and beside the desktop shortcut.
  set(temp_names "QLBK${exe}.new" "README.txt.new" "Quillbrook.nes.new" "Uninstall${exe}.new")
  foreach(name ${temp_names})
    file(WRITE "${folder}/${name}" "the player's ${name}\n")
  endforeach()
  file(WRITE "${desktop_file}.new" "the player's note\n")
  # The player's own desktop shortcut to the installed game, with arguments
  # and a name of their own.
  file(REMOVE "${desktop_file}")
  check(shortcut "${desktop_link}" "${game_sys}" "--fullscreen")
  file(SHA256 "${desktop_file}" players_link)

  # A reinstall keeps them all.
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${image} SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000
             SETUP_SHOT=${work}/shots)
  expect_last_page(4 tick)
  function(expect_theirs)
    foreach(name ${temp_names})
      file(READ "${folder}/${name}" text)
      if(NOT text STREQUAL "the player's ${name}\n")
        message(FATAL_ERROR "${name} holds: ${text}")
      endif()
    endforeach()
    file(READ "${desktop_file}.new" text)
    if(NOT text STREQUAL "the player's note\n")
      message(FATAL_ERROR "the note beside the shortcut holds: ${text}")
    endif()
    file(SHA256 "${desktop_file}" now)
    if(NOT now STREQUAL players_link)
      message(FATAL_ERROR "the player's shortcut was written over")
    endif()
  endfunction()
  expect_theirs()
  expect_target("${programs_link}" "${game_sys}")

  # The log edited by hand without the uninstaller, whose name then holds a
  # file of the player's: Remove on the setup's page takes the rest and
  # says "Removed".
  file(STRINGS "${folder}/install.log" lines)
  set(kept "")
  foreach(line ${lines})
    if(NOT line MATCHES "Uninstall")
      string(APPEND kept "${line}\n")
    endif()
  endforeach()
  file(WRITE "${folder}/install.log" "${kept}")
  file(WRITE "${folder}/Uninstall${exe}" "the player's own\n")
  remove_on_page(tick)
  expect_theirs()
  file(GLOB left RELATIVE "${folder}" "${folder}/*")
  list(SORT left)
  set(expected ${temp_names} "Uninstall${exe}")
  list(SORT expected)
  if(NOT left STREQUAL expected)
    message(FATAL_ERROR "the removal left ${left}; ${expected} expected")
  endif()
  expect_state("entry -;desktop yes;programs no")
  file(REMOVE_RECURSE "${folder}")
  file(REMOVE "${desktop_file}" "${desktop_file}.new")

elseif(CASE STREQUAL "shortcuts")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  shortcut_path(desktop_link 1)
  shortcut_path(programs_link 2)
  disk_path(desktop_file "${desktop_link}")
  set(game_sys "${folder_sys}${sep}QLBK${exe}")

  # The player's own Quillbrook shortcut on the desktop, to their emulator.
  file(WRITE "${work}/emulator/nesemu${exe}" "the player's emulator\n")
  system_path(emulator_sys "${work}/emulator/nesemu${exe}")
  check(shortcut "${desktop_link}" "${emulator_sys}")
  file(SHA256 "${desktop_file}" players_link)
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${image} SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000
             SETUP_SHOT=${work}/shots)
  expect_last_page(4 tick)
  expect_state("entry ${folder_sys};desktop yes;programs yes")
  expect_target("${programs_link}" "${game_sys}")
  foreach(step install removal)
    if(step STREQUAL "removal")
      remove_on_page(tick)
      expect_state("entry -;desktop yes;programs no")
      if(EXISTS "${folder}")
        message(FATAL_ERROR "the install folder stayed")
      endif()
    endif()
    if(NOT EXISTS "${desktop_file}")
      message(FATAL_ERROR "the ${step} deleted the player's shortcut")
    endif()
    file(SHA256 "${desktop_file}" link_now)
    if(NOT link_now STREQUAL players_link)
      message(FATAL_ERROR "the ${step} changed the player's shortcut")
    endif()
  endforeach()
  expect_target("${desktop_link}" "${emulator_sys}")
  file(REMOVE "${desktop_file}")

  # Two installs in two folders, the default folder moved between them: the
  # first one's uninstaller leaves the second's shortcuts and entry.
  install("${image}" 1)
  set(first_sys "${folder_sys}")
  if(emulator)
    shell_folder(first_local "Local AppData")
    system_path(second_local "${work}/second")
    set_shell_folder("Local AppData" "${second_local}")
  else()
    set(env ${base_env} ${xdg_env} XDG_DATA_HOME=${work}/second)
  endif()
  file(MAKE_DIRECTORY "${work}/second")
  check(installdir)
  set(second_sys "${out}")
  if(second_sys STREQUAL first_sys)
    message(FATAL_ERROR "the default folder did not move")
  endif()
  install("${image}" 1)
  shortcut_path(programs_link 2)
  remove_with_uninstaller("${first_sys}${sep}Uninstall${exe}" "${first_sys}" 20 2)
  expect_state("entry ${second_sys};desktop yes;programs yes")
  expect_target("${desktop_link}" "${second_sys}${sep}QLBK${exe}")
  expect_target("${programs_link}" "${second_sys}${sep}QLBK${exe}")
  remove_with_uninstaller("${second_sys}${sep}Uninstall${exe}" "${second_sys}" 20 2)
  check(removed)
  if(emulator)
    set_shell_folder("Local AppData" "${first_local}")
  else()
    set(env ${base_env} ${xdg_env})
  endif()
  check(installdir)
  if(NOT out STREQUAL first_sys)
    message(FATAL_ERROR "the default folder is not back: ${out}")
  endif()

  # The desktop moved after the install (a OneDrive-style redirect, a
  # renamed XDG desktop folder): the removal deletes the shortcut at its
  # logged place.
  install("${image}" 1)
  if(emulator)
    known_folder(desktop_sys 1)
    string(REGEX REPLACE "\\\\Desktop$" "\\\\OneDrive\\\\Desktop" moved_sys "${desktop_sys}")
    disk_path(moved "${moved_sys}")
    file(MAKE_DIRECTORY "${moved}")
    set_shell_folder("Desktop" "${moved_sys}")
  else()
    file(MAKE_DIRECTORY "${work}/desktop2")
    set(env ${base_env} ${xdg_env} XDG_DESKTOP_DIR=${work}/desktop2)
  endif()
  shortcut_path(moved_link 1)
  if(moved_link STREQUAL desktop_link)
    message(FATAL_ERROR "the desktop did not move")
  endif()
  remove_on_page(tick)
  check(removed)
  if(EXISTS "${desktop_file}")
    message(FATAL_ERROR "the shortcut on the earlier desktop stayed")
  endif()
  if(emulator)
    string(REGEX REPLACE "/Desktop$" "" onedrive "${moved}")
    file(REMOVE_RECURSE "${onedrive}")
  endif()

elseif(CASE STREQUAL "setupcopy")
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  install("${image}" 1)
  # The setup, as the player downloaded it, kept in the install folder and
  # run from there with /uninstall.
  file(COPY_FILE "${SETUP}" "${folder}/setup${exe}")
  file(SHA256 "${SETUP}" setup_hash)
  run_ok(PROGRAM "${folder_sys}${sep}setup${exe}" IN "${folder}" ARGS /uninstall
         ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${work}/shots)
  expect_last_page(7 tick)
  expect_state("entry -;desktop no;programs no")
  # Well after it ended (a deleting command would have run by now), the
  # copy is all the folder holds.
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 5)
  folder_print(left "${folder}")
  if(NOT left STREQUAL "setup${exe}=${setup_hash}")
    message(FATAL_ERROR "the install folder holds: ${left}")
  endif()

elseif(CASE STREQUAL "xdgpaths")
  check(makerom "${work}/game.nes")
  # The data folder through a symbolic link; a home folder ending in "/"
  # (its data folder then below it).
  file(MAKE_DIRECTORY "${work}/data" "${work}/home")
  file(CREATE_LINK "${work}/data" "${work}/datalink" SYMBOLIC)
  foreach(variant datalink homeslash)
    if(variant STREQUAL "datalink")
      set(env ${base_env} ${xdg_env} XDG_DATA_HOME=${work}/datalink)
      set(folder "${work}/datalink/Programs/Quillbrook")
    else()
      set(env ${base_env} ${xdg_env} --unset=XDG_DATA_HOME HOME=${work}/home/)
      set(folder "${work}/home/.local/share/Programs/Quillbrook")
    endif()
    message(STATUS "---- ${variant}")
    run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,6,0,11
               SETUP_FRAMES=100000 SETUP_SHOT=${work}/shots)
    expect_last_page(4)
    foreach(name QLBK README.txt Quillbrook.nes Uninstall install.log)
      if(NOT EXISTS "${folder}/${name}")
        message(FATAL_ERROR "not installed: ${folder}/${name}")
      endif()
    endforeach()
    check(state)
    if(NOT out MATCHES "^entry /[^\n]*Quillbrook\ndesktop yes\nprograms yes$")
      message(FATAL_ERROR "entry and shortcuts: ${out}")
    endif()
    remove_with_uninstaller("${folder}/Uninstall" "${folder}" 20 2)
    check(removed)
    file(GLOB_RECURSE left LIST_DIRECTORIES true "${work}/data/*" "${work}/home/*")
    list(FILTER left EXCLUDE REGEX "/qlbk-registry/.*/Uninstall$")
    list(FILTER left INCLUDE REGEX "(Quillbrook|QLBKNative)")
    if(left)
      message(FATAL_ERROR "left behind: ${left}")
    endif()
  endforeach()

elseif(CASE STREQUAL "longxdg")
  check(makerom "${work}/game.nes")
  # 25 names of 199 bytes: about 5,000 bytes, longer than any path buffer.
  string(REPEAT "x" 199 name)
  set(long "${work}")
  foreach(i RANGE 1 25)
    string(APPEND long "/${name}")
  endforeach()
  file(MAKE_DIRECTORY "${work}/home")
  set(env ${base_env} XDG_DATA_HOME=${long} XDG_CONFIG_HOME=${work}/config
          XDG_DESKTOP_DIR=${work}/desktop HOME=${work}/home)
  if(EXISTS "/Programs/Quillbrook")
    message(FATAL_ERROR "/Programs/Quillbrook is there before the run: the case cannot tell")
  endif()
  set(had_programs FALSE)
  if(EXISTS "/Programs")
    set(had_programs TRUE)
  endif()
  folder_print(work_before "${work}")
  run(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,6,0,11
          SETUP_FRAMES=100000 SETUP_SHOT=${work}/shots)
  if(EXISTS "/Programs/Quillbrook")
    # What the run wrote at the root goes again before the case fails.
    file(REMOVE_RECURSE "/Programs/Quillbrook")
    if(NOT had_programs)
      file(REMOVE_RECURSE "/Programs")
    endif()
    message(FATAL_ERROR "the install went to /Programs/Quillbrook")
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc}, expected 0")
  endif()
  expect_last_page(5)
  # Nothing anywhere else either: the work folder (home, desktop, config)
  # holds what it held.
  folder_print(work_after "${work}")
  file(GLOB_RECURSE written "${work}/home/*" "${work}/desktop/*" "${work}/config/*")
  if(NOT work_after STREQUAL work_before OR written)
    message(FATAL_ERROR "written: ${work_after} ${written}")
  endif()

elseif(CASE STREQUAL "longpath")
  # A prefix of its own, whose local application data folder lies 250 units
  # deep.
  set(prefix "${work}/wineprefix")
  find_program(wineserver NAMES wineserver64 wineserver PATHS /usr/lib/wine /usr/lib64/wine)
  set(env ${base_env} "WINEPREFIX=${prefix}" "HOME=${work}/home")
  file(MAKE_DIRECTORY "${work}/home")
  run_ok(PROGRAM wineboot ARGS -i)
  string(REPEAT "a" 120 a)
  string(REPEAT "b" 124 b)
  set(local_sys "C:\\Q\\${a}\\${b}")
  string(LENGTH "${local_sys}" units)
  if(NOT units EQUAL 250)
    message(FATAL_ERROR "the local folder has ${units} units, 250 wanted")
  endif()
  set(local "${prefix}/drive_c/Q/${a}/${b}")
  file(MAKE_DIRECTORY "${local}")
  run_ok(PROGRAM reg ARGS add
         "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"
         /v "Local AppData" /t REG_EXPAND_SZ /d "${local_sys}" /f)
  check(installdir)
  set(folder_sys "${out}")
  if(NOT folder_sys STREQUAL "${local_sys}\\Programs\\Quillbrook")
    message(FATAL_ERROR "default install folder ${folder_sys}")
  endif()
  set(folder "${local}/Programs/Quillbrook")
  check(makerom "${work}/game.nes")
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,7,8,6,11
             SETUP_FRAMES=100000 SETUP_SHOT=${work}/shots)
  expect_last_page(4)
  folder_print(installed "${folder}")
  if(NOT installed MATCHES "^QLBK.exe=[0-9a-f]+;Quillbrook.nes=[0-9a-f]+;README.txt=[0-9a-f]+;Uninstall.exe=[0-9a-f]+;install.log=[0-9a-f]+$")
    message(FATAL_ERROR "the install: ${installed}")
  endif()
  expect_state("entry ${folder_sys};desktop no;programs no")
  remove_with_uninstaller("${folder_sys}\\Uninstall.exe" "${folder_sys}" 20 2)
  if(EXISTS "${folder}")
    folder_print(left "${folder}")
    message(FATAL_ERROR "the install folder stayed: ${left}")
  endif()
  expect_state("entry -;desktop no;programs no")
  if(wineserver)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wineserver} -k
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  endif()

elseif(CASE STREQUAL "fifo")
  # The game program in its own folder with its image, beside a FIFO
  # qlbknative.ini: it keeps its settings elsewhere and runs.
  file(MAKE_DIRECTORY "${work}/game")
  file(COPY "${QLBK}" DESTINATION "${work}/game")
  file(COPY_FILE "${CART}" "${work}/game/Quillbrook.nes")
  make_fifo("${work}/game/qlbknative.ini")
  get_filename_component(game_name "${QLBK}" NAME)
  run(PROGRAM "${work}/game/${game_name}" IN "${work}/game" TIMEOUT 60
      ENV QLBK_QUIT=3 QLBK_STATS=1)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 3 native 0 interp [1-9]")
    message(FATAL_ERROR "beside a FIFO qlbknative.ini: ${rc}, no statistics line of 3 frames")
  endif()
  kind(type "${work}/game/qlbknative.ini")
  if(NOT type STREQUAL "fifo")
    message(FATAL_ERROR "the FIFO qlbknative.ini is now a ${type}")
  endif()

  check(installdir)
  set(folder "${out}")
  check(makerom "${work}/game.nes")
  install("${work}/game.nes" 1)
  # A FIFO in place of the installed game program: the setup looks at it at
  # start and runs to its frame limit.
  file(RENAME "${folder}/QLBK" "${work}/QLBK.installed")
  make_fifo("${folder}/QLBK")
  run(TIMEOUT 60 ENV SETUP_NOMUSIC=1 SETUP_FRAMES=10 SETUP_SHOT=${work}/shots)
  take_shots(shots)
  if(NOT rc EQUAL 0 OR NOT shots STREQUAL "shot_0008_s0.ppm")
    message(FATAL_ERROR "with a FIFO QLBK in the install: ${rc}, shots ${shots}")
  endif()
  file(REMOVE "${folder}/QLBK")
  file(RENAME "${work}/QLBK.installed" "${folder}/QLBK")
  # A FIFO install.log: Remove from the setup's page ends on its result page.
  file(REMOVE "${folder}/install.log")
  make_fifo("${folder}/install.log")
  run(TIMEOUT 60 ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${work}/shots)
  take_shots(shots)
  if(NOT rc EQUAL 0 OR NOT shots STREQUAL "shot_0008_s0.ppm;shot_0018_s6.ppm;shot_0028_s7.ppm")
    message(FATAL_ERROR "with a FIFO install.log: ${rc}, shots ${shots}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
