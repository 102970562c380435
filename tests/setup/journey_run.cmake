# The player's whole journey, end to end, on a machine whose user profile is
# named outside ASCII. Run by CTest as
#   cmake -DSETUP=... -DCHECK=... -DEMULATOR="a|b" -DCART=... -DWORK=...
#         -P journey_run.cmake
# EMULATOR is empty on Linux and the wine wrapper (| for ;) in the Windows
# tree. Headless (SDL's dummy video and sound drivers).
#
# The machine. Windows tree: a fresh wine prefix of its own for the user
# "Zoë Ørsted 日本", whose profile is C:\users\Zoë Ørsted 日本; the prefix's
# User Shell Folders put the local application data, the desktop and the
# programs menu in that profile. Linux: a home folder of that name holding
# the XDG folders.
#
# 1. Our test cartridge, widened to the game's shape, lies in the profile's
#    Downloads under a name outside ASCII, and so does the setup program.
# 2. The setup, started from there, picks the image (SETUP_AUTOPICK), goes
#    Next, Install and Quit, with screenshots in a folder outside ASCII:
#    verdict, location and "All done!" pages; the default install folder
#    lies in the profile and holds the whole install (every file with its
#    contents, the log), both shortcuts start the installed game program in
#    it, and the uninstall entry names it.
# 3. The installed game program, started in its folder as the shortcuts
#    start it, finds the installed image there and runs 60 frames with the
#    statistics line; its settings file is made beside it.
# 4. The installed uninstaller removes it all ("Remove"), kept open about
#    five seconds afterwards; once it has ended no file, folder, shortcut or
#    uninstall entry of the install is left, in the profile or anywhere the
#    known folders point.
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" emulator "${EMULATOR}")
if(NOT EXISTS "${CART}")
  message(FATAL_ERROR "no test cartridge at ${CART} (build the testcart target)")
endif()
get_filename_component(setup_name "${SETUP}" NAME)

set(user "Zoë Ørsted 日本")
set(work "${WORK}")
# Wine turns the Unix names of the command line, the environment and the
# file system into Windows ones by the locale: a UTF-8 one, whatever the
# caller's.
set(env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QLBK_DIR SDL_VIDEODRIVER=dummy
        SDL_AUDIODRIVER=dummy LC_ALL=C.UTF-8)

# Each folder twice: where it lies on the disk (X), and how the programs
# name it (X_sys): under wine a Windows path on drive C:, on Linux the same.
if(emulator)
  set(prefix "${work}/wineprefix")
  # A server left from an earlier run (a failed run's delete command, for
  # one) is ended before its prefix goes.
  find_program(wineserver NAMES wineserver64 wineserver PATHS /usr/lib/wine /usr/lib64/wine)
  if(wineserver AND EXISTS "${prefix}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} ${wineserver} -k
                    RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET TIMEOUT 60)
  endif()
  # The prefix's own links into the home folder (Desktop, Downloads, ...)
  # point into the work folder, never into the real home.
  list(APPEND env "WINEPREFIX=${prefix}" "HOME=${work}/home" "USER=${user}" "LOGNAME=${user}")
  set(profile "${prefix}/drive_c/users/${user}")
  set(profile_sys "C:\\users\\${user}")
  set(sep "\\")
  set(exe ".exe")
  set(link_suffix ".lnk")
  set(local "AppData/Local")
  set(programs "AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
else()
  set(profile "${work}/${user}")
  set(profile_sys "${profile}")
  set(sep "/")
  set(exe "")
  set(link_suffix ".desktop")
  set(local ".local/share")
  set(programs ".local/share/applications")
  list(APPEND env "HOME=${profile}" "XDG_DATA_HOME=${profile}/${local}"
       "XDG_CONFIG_HOME=${profile}/.config" "XDG_DESKTOP_DIR=${profile}/Desktop")
endif()
foreach(name local programs)
  string(REPLACE "/" "${sep}" ${name}_sys "${profile_sys}/${${name}}")
  set(${name} "${profile}/${${name}}")
endforeach()
set(desktop "${profile}/Desktop")
set(desktop_sys "${profile_sys}${sep}Desktop")
set(downloads "${profile}/Downloads")
set(downloads_sys "${profile_sys}${sep}Downloads")
set(folder "${local}/Programs/Quillbrook")
set(folder_sys "${local_sys}${sep}Programs${sep}Quillbrook")
set(links "${desktop}/Quillbrook${link_suffix}" "${programs}/Quillbrook${link_suffix}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/home")

# The checker, on the machine: check() and check_passes().
include(${CMAKE_CURRENT_LIST_DIR}/../support/checker.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/uninstaller_run.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/run_program.cmake)

# Sets var to what the profile holds of the install, sorted: the folder, its
# files, the game program's settings file, the shortcuts (and on POSIX the
# uninstall entry's file), relative to the profile.
function(install_items var)
  file(GLOB_RECURSE items LIST_DIRECTORIES true RELATIVE "${profile}" "${profile}/*")
  list(FILTER items INCLUDE REGEX
       "(^|/)(Quillbrook|QLBK(\\.exe)?|Uninstall(\\.exe)?|README\\.txt|Quillbrook\\.nes|install\\.log|qlbknative\\.ini|Quillbrook\\.(lnk|desktop)|QLBKNative(\\.reg)?)$")
  # The POSIX entry store keeps a folder per key of the entry's path; they
  # stay, as the registry's keys above the entry do.
  list(FILTER items EXCLUDE REGEX "^\\.local/share/qlbk-registry/.*/Uninstall$")
  list(SORT items)
  set(${var} "${items}" PARENT_SCOPE)
endfunction()

string(TIMESTAMP journey_start "%s")

# ---- the machine ----
if(emulator)
  run(PROGRAM wineboot ARGS -i)
  if(NOT IS_DIRECTORY "${profile}")
    message(FATAL_ERROR "the new prefix has no profile at ${profile}")
  endif()
  # Real folders in the profile, as on Windows (wine links Desktop and
  # Downloads to the home folder), named in the User Shell Folders.
  foreach(known "${desktop}" "${downloads}" "${local}" "${programs}")
    if(IS_SYMLINK "${known}")
      file(REMOVE "${known}")
    endif()
    file(MAKE_DIRECTORY "${known}")
  endforeach()
  set(shell_folders "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders")
  foreach(pair "Local AppData|${local_sys}" "Desktop|${desktop_sys}" "Programs|${programs_sys}")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 value)
    run(PROGRAM reg ARGS add "${shell_folders}" /v "${name}" /t REG_EXPAND_SZ /d "${value}" /f)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "cannot set the user shell folder ${name}")
    endif()
  endforeach()
else()
  file(MAKE_DIRECTORY "${desktop}" "${downloads}" "${programs}" "${profile}/.config")
endif()
# The setup and the install see these folders, in the profile.
check(folders)
string(REPLACE "\n" ";" seen "${out}")
if(NOT seen STREQUAL "${local_sys};${desktop_sys};${programs_sys}")
  message(FATAL_ERROR "known folders ${seen}; expected ${local_sys};${desktop_sys};${programs_sys}")
endif()
check(installdir)
if(NOT out STREQUAL "${folder_sys}")
  message(FATAL_ERROR "default install folder ${out}; expected ${folder_sys}")
endif()

# ---- 1. the player's download: the image and the setup ----
set(image_name "Quillbrook – ゲーム (Ærø).nes")
check(widen "${CART}" "${downloads}/${image_name}")
file(COPY "${SETUP}" DESTINATION "${downloads}")
set(shots "${work}/Schnappschüsse ñ 写真")
file(MAKE_DIRECTORY "${shots}")
string(TIMESTAMP machine_ready "%s")

# ---- 2. install ----
# Verdict page, Next at iteration 9, Install at 19; the empty step after
# Install is taken once the worker has been joined, so a screenshot of
# "All done!" always falls before Quit, however long the install took.
run(PROGRAM "${downloads}/${setup_name}"
    ENV SETUP_NOMUSIC=1 "SETUP_AUTOPICK=${downloads_sys}${sep}${image_name}"
        SETUP_SCRIPT=4,6,0,11 SETUP_FRAMES=100000 "SETUP_SHOT=${shots}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the setup ended with status ${rc}")
endif()
file(GLOB shot_files RELATIVE "${shots}" "${shots}/*.ppm")
list(SORT shot_files)
list(LENGTH shot_files shot_count)
if(shot_count LESS 3)
  message(FATAL_ERROR "install run shots: ${shot_files}")
endif()
list(GET shot_files 0 first)
list(GET shot_files 1 second)
list(GET shot_files -1 last)
if(NOT first STREQUAL "shot_0008_s1.ppm" OR NOT second STREQUAL "shot_0018_s2.ppm"
   OR NOT last MATCHES "^shot_[0-9]+8_s4\\.ppm$")
  message(FATAL_ERROR "install run shots: ${shot_files}")
endif()
foreach(shot ${first} ${second} ${last})
  check(shot "${shots}/${shot}")
endforeach()
# Files, contents, log, shortcuts and entry, as the system sees them...
check(installed "${downloads}/${image_name}" 1)
# ...and where they lie on the disk: in the profile.
foreach(file "${folder}/QLBK${exe}" "${folder}/Uninstall${exe}" "${folder}/Quillbrook.nes"
             "${folder}/README.txt" "${folder}/install.log")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not in the profile: ${file}")
  endif()
endforeach()
foreach(link ${links})
  if(NOT EXISTS "${link}")
    message(FATAL_ERROR "no shortcut at ${link}")
  endif()
endforeach()
string(TIMESTAMP installed "%s")

# ---- 3. play: the installed game program, from its folder ----
# About two seconds. A program that cannot start shows a message box, which
# may wait for a click: the run is stopped after two minutes.
run(PROGRAM "${folder_sys}${sep}QLBK${exe}" IN "${folder}" TIMEOUT 120
    ENV QLBK_QUIT=60 QLBK_STATS=1)
string(REGEX MATCH "frames [0-9]+ native [0-9]+ interp [0-9]+" stats "${err}")
message(STATUS "statistics line of the installed game program: ${stats}")
if(NOT rc EQUAL 0 OR NOT stats MATCHES "^frames 60 native 0 interp [1-9][0-9]*$")
  message(FATAL_ERROR "the installed game program: exit status ${rc}, statistics '${stats}'")
endif()
if(NOT EXISTS "${folder}/qlbknative.ini")
  message(FATAL_ERROR "no settings file beside the installed game program")
endif()
# Everything of the install, found in the profile by the sweep that must
# find nothing after the removal.
install_items(items)
file(RELATIVE_PATH folder_in_profile "${profile}" "${folder}")
set(expected "${folder_in_profile}")
foreach(name QLBK${exe} README.txt Quillbrook.nes Uninstall${exe} install.log qlbknative.ini)
  list(APPEND expected "${folder_in_profile}/${name}")
endforeach()
foreach(link ${links})
  file(RELATIVE_PATH link "${profile}" "${link}")
  list(APPEND expected "${link}")
endforeach()
if(NOT emulator)
  list(APPEND expected
       ".local/share/qlbk-registry/Software/Microsoft/Windows/CurrentVersion/Uninstall/QLBKNative.reg")
endif()
list(SORT expected)
if(NOT items STREQUAL expected)
  message(FATAL_ERROR "the install in the profile: ${items}\nexpected: ${expected}")
endif()
string(TIMESTAMP played "%s")

# ---- 4. remove: the installed uninstaller ----
# Kept open about five seconds after "Remove".
remove_with_uninstaller("${folder_sys}${sep}Uninstall${exe}" "${folder_sys}" 30 3)
# No folder, entry or shortcut, as the system sees it...
check(removed)
# ...and no file or folder of the install anywhere in the profile (the
# image and the setup the player downloaded stay).
install_items(left)
if(left)
  message(FATAL_ERROR "left in the profile: ${left}")
endif()
string(TIMESTAMP removed "%s")

math(EXPR t_machine "${machine_ready} - ${journey_start}")
math(EXPR t_install "${installed} - ${machine_ready}")
math(EXPR t_play "${played} - ${installed}")
math(EXPR t_remove "${removed} - ${played}")
math(EXPR t_all "${removed} - ${journey_start}")
message(STATUS "journey: machine ${t_machine} s, install ${t_install} s, play ${t_play} s, "
               "remove ${t_remove} s, all ${t_all} s")
