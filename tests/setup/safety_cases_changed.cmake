# Cases of safety_run.cmake: an install changed after it was made, by the
# player, an editor or the desktop: its files made read-only or links, its
# log saved again, shortcuts of the player's own and known folders moved.
# Each case is a function safety_case_<name>, which the driver calls with
# its helpers and variables at hand. CASE is one of:
#   readonly    the installed README and image made read-only: the installed
#               uninstaller removes everything
#   links       the installed Quillbrook.nes replaced by a hard link (POSIX
#               also: a symbolic link) to the player's own image elsewhere: a
#               reinstall with another image installs that one, leaves the
#               player's image byte for byte, and the removal takes the
#               install and not the player's image
#   logtext     the log as editors save it again (UTF-8 with a byte order
#               mark; UTF-16 LE with one and CR LF): the installed
#               uninstaller removes everything; a folder of the player's in
#               the install, its path added to the log: Remove on the setup's
#               page takes all else and says "Removed", the folder stays, and
#               a second Remove finds nothing to remove; a log that names
#               300 shortcut places besides the install's (none holding a
#               shortcut): a reinstall ends on the done page, and Remove on
#               the setup's page says "Removed"; five reinstalls leave
#               the log that the first install left, byte for byte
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
#   moved       the install folder moved by hand: its uninstaller there
#               deletes no file, clears the entry and the shortcuts of the
#               folder it came from, and its page (pixel for pixel) says the
#               files were moved there by hand and were left; moved back,
#               its uninstaller removes everything
#   theirlinks  whatever the player puts at the desktop shortcut's name after
#               an install that logged it, and that starts no game program
#               of ours (e2e_check theirkinds: on Linux a link entry to a
#               web page, notes, an empty file, another program's entry over
#               64 KB, one without Exec, one after a byte order mark; under
#               wine an internet shortcut's text, an empty file, a shell link
#               to a virtual folder): the reinstall ends on the done page
#               and keeps it byte for byte, the removal keeps it too. Beside
#               them, the install's own shortcut saved again by the player's
#               tools (POSIX: a byte order mark, CR LF) is replaced by the
#               reinstall and deleted by the removal

function(safety_case_readonly)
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
endfunction()

function(safety_case_links)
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
endfunction()

function(safety_case_logtext)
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

  # Each install leaves a log that lists what is ours now: five reinstalls
  # leave the first install's, byte for byte.
  install("${image}" 1)
  file(SHA256 "${folder}/install.log" first_log)
  foreach(run RANGE 1 5)
    install("${image}" 1)
    file(SHA256 "${folder}/install.log" log)
    if(NOT log STREQUAL first_log)
      file(READ "${folder}/install.log" text)
      message(FATAL_ERROR "reinstall ${run} left another log:\n${text}")
    endif()
  endforeach()
  remove_on_page(tick)
  check(removed)

  # A log that names 300 shortcut places of no shortcut: it is read whole,
  # by the install and by the removal.
  if(emulator)
    set(link_name "Quillbrook.lnk")
  else()
    set(link_name "Quillbrook.desktop")
  endif()
  set(places "")
  foreach(i RANGE 1 300)
    string(APPEND places "${folder_sys}${sep}links${i}${sep}${link_name}\n")
  endforeach()
  install("${image}" 1)
  file(APPEND "${folder}/install.log" "${places}")
  install("${image}" 1)
  file(APPEND "${folder}/install.log" "${places}")
  remove_on_page(tick)
  check(removed)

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
endfunction()

function(safety_case_shortcuts)
  shortcut_case()

  # The player's own Quillbrook shortcut on the desktop, to their emulator.
  file(WRITE "${work}/emulator/nesemu${exe}" "the player's emulator\n")
  system_path(emulator_sys "${work}/emulator/nesemu${exe}")
  check(shortcut "${desktop_link}" "${emulator_sys}")
  file(SHA256 "${desktop_file}" players_link)
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${image} SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000
             SETUP_SHOT=${shots_sys})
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
endfunction()

function(safety_case_theirlinks)
  shortcut_case()
  check(theirkinds)
  string(REPLACE "\n" ";" kinds "${out}")
  string(REPLACE "\r" "" kinds "${kinds}")
  foreach(kind IN LISTS kinds)
    message(STATUS "---- ${kind}")
    install("${image}" 1)
    file(REMOVE "${desktop_file}")
    check(theirs "${kind}" "${desktop_link}")
    file(SHA256 "${desktop_file}" theirs)
    run_ok(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${image} SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000
               SETUP_SHOT=${work}/shots)
    expect_last_page(4 tick)
    expect_target("${programs_link}" "${game_sys}")
    foreach(step reinstall removal)
      if(step STREQUAL "removal")
        remove_on_page(tick)
        expect_state("entry -;desktop yes;programs no")
      endif()
      file(SHA256 "${desktop_file}" now)
      if(NOT now STREQUAL theirs)
        message(FATAL_ERROR "the ${step} changed or deleted the player's ${kind}")
      endif()
    endforeach()
    file(REMOVE "${desktop_file}")
  endforeach()

  # The install's own shortcut, as the player's tools save it again.
  install("${image}" 1)
  check_passes(resaveshortcut "${desktop_link}")
  if(ok)
    install("${image}" 1)
    check(resaveshortcut "${desktop_link}")
    remove_on_page(tick)
    check(removed)
  endif()
endfunction()

function(safety_case_moved)
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  install("${image}" 1)
  set(moved "${folder} moved")
  set(moved_sys "${folder_sys} moved")
  file(REMOVE_RECURSE "${moved}")
  file(RENAME "${folder}" "${moved}")
  folder_print(before "${moved}")
  run_ok(PROGRAM "${moved_sys}${sep}Uninstall${exe}" IN "${work}"
         ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${shots_sys})
  last_shot(last)
  system_path(last_sys "${last}")
  check(removedpage uninstaller moved "${moved_sys}" "${last_sys}")
  expect_last_page(7 warning)
  folder_print(after "${moved}")
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "the moved install now holds\n${after}\nit held\n${before}")
  endif()
  expect_state("entry -;desktop no;programs no")
  # Moved back, it is its log's folder again.
  file(RENAME "${moved}" "${folder}")
  remove_with_uninstaller("${folder_sys}${sep}Uninstall${exe}" "${folder_sys}" 20 2)
  check(removed)
endfunction()
