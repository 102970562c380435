# Cases of safety_run.cmake: folders that hold what is not the install's,
# the player's or another program's, and names that were the install's
# once: none of it is written or taken. Each case is a function
# safety_case_<name>, which the driver calls with its helpers and
# variables at hand. CASE is one of:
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
#   ownlog      a file is ours only when the folder's own log lists it: the
#               install folder deleted by hand and made again by the player
#               with their README.txt and Quillbrook.nes (the entry still
#               names it): the reinstall is refused and writes nothing; then,
#               as with install.log deleted from a whole install (the game's
#               settings beside it), Remove on the setup's page takes the
#               entry and both shortcuts, says that files were left and keeps
#               every file; a reinstall into that folder is refused
#   gonefolder  the install folder deleted by hand: the setup run with
#               /uninstall from a download folder clears the entry and both
#               shortcuts, says "Removed" and changes nothing in the download
#               folder; so does a copy of the installed uninstaller kept in
#               the download folder (no word of files left there), and
#               Remove on the setup's own page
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

function(safety_case_foreign)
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
           ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${shots_sys})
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
  run_ok(ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${shots_sys})
  expect_last_page(7)
  check(removed)
endfunction()

function(safety_case_playerfiles)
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
endfunction()

function(safety_case_ownlog)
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
endfunction()

function(safety_case_gonefolder)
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
             ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${shots_sys})
      expect_last_page(7 tick)
    elseif(way STREQUAL "uninstaller")
      # The download folder holds no install of ours: "Removed", not that
      # files of one were left there.
      system_path(kept "${downloads}/Uninstall${exe}")
      run_ok(PROGRAM "${kept}" IN "${downloads}"
             ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${shots_sys})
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
endfunction()

function(safety_case_formernames)
  shortcut_case()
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
             SETUP_SHOT=${shots_sys})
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
endfunction()

function(safety_case_setupcopy)
  default_install_folder()
  check(widen "${CART}" "${work}/game.nes")
  system_path(image "${work}/game.nes")
  install("${image}" 1)
  # The setup, as the player downloaded it, kept in the install folder and
  # run from there with /uninstall.
  file(COPY_FILE "${SETUP}" "${folder}/setup${exe}")
  file(SHA256 "${SETUP}" setup_hash)
  run_ok(PROGRAM "${folder_sys}${sep}setup${exe}" IN "${folder}" ARGS /uninstall
         ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20 SETUP_SHOT=${shots_sys})
  expect_last_page(7 tick)
  expect_state("entry -;desktop no;programs no")
  # Well after it ended (a deleting command would have run by now), the
  # copy is all the folder holds.
  execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 5)
  folder_print(left "${folder}")
  if(NOT left STREQUAL "setup${exe}=${setup_hash}")
    message(FATAL_ERROR "the install folder holds: ${left}")
  endif()
endfunction()
