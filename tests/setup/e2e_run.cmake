# End-to-end runs of the setup program, headless (SDL's dummy video and sound
# drivers). Run by CTest as
#   cmake -DSETUP=... -DCHECK=... -DEMULATOR="a|b" -DWORK=... -DCASE=<name>
#         -P e2e_run.cmake
# EMULATOR is empty on Linux and the wine wrapper (| for ;) in the Windows
# tree. On Linux the known folders (XDG_*) point into the case's work folder;
# under wine they are those of the run's throwaway prefix. CASE is one of:
#   flow   picks an image through SETUP_AUTOPICK, Next, Install, an empty
#          step and Quit (held back until the install is over): the install
#          is complete and listed; a second run removes it from the
#          setup's page; a third installs again and the installed
#          uninstaller removes everything, itself and its folder included
#   shots  the script 4,,3 and screenshots: one every ten iterations with
#          the page of that moment in its name
#   modes  /uninstall starts on the remove page; SETUP_AUTOPICK wins over it;
#          SETUP_FRAMES=0 runs one iteration; an empty SETUP_FRAMES too, and
#          an empty SETUP_NOMUSIC opens no sound device
#   wav    SETUP_WAV writes one minute of the tune and starts no window;
#          an empty SETUP_WAV starts none either; the null device takes
#          it without a word, and a file that cannot be made is told on
#          the error stream
#   selfremove
#          installs; a copy of the uninstaller run from another folder
#          finds no install there and deletes nothing, itself included,
#          and the install and its entry stay; the installed uninstaller run
#          with its screenshots' folder named relative to where it starts
#          writes them there, and Cancel removes nothing; the installed
#          uninstaller,
#          kept open about eight seconds after "Remove", then removes
#          everything, itself and its folder included. Then the setup run
#          with a copy's arguments: under a copy's name elsewhere and under
#          another name in the temporary folder it removes the install it
#          is given and keeps its own file; under a copy's name in the
#          temporary folder (the honest copy) it removes it and its file is
#          gone once it has ended
cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(work "${WORK}/${CASE}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/shots" "${work}/user" "${work}/config" "${work}/desktop")
set(env --unset=DISPLAY --unset=WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
        XDG_DATA_HOME=${work}/user XDG_CONFIG_HOME=${work}/config
        XDG_DESKTOP_DIR=${work}/desktop)

include(${CMAKE_CURRENT_LIST_DIR}/../support/checker.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/uninstaller_run.cmake)
# The screenshots' folder as the programs name it: the uninstaller's copy
# runs in the temporary folder, where a path from "/" would name another.
system_path(shots_sys "${work}/shots")
set(run_to_end "${CMAKE_CURRENT_LIST_DIR}/run_to_end.sh")

# Runs PROGRAM (default: the setup program) with extra environment in ARGN
# (up to the word ARGS, after which come its arguments), to its end and that
# of the uninstaller's copy it may have started (run_to_end.sh); sets err to
# its error stream.
function(run_setup)
  cmake_parse_arguments(RUN "" "PROGRAM" "ENV;ARGS" ${ARGN})
  if(NOT RUN_PROGRAM)
    set(RUN_PROGRAM "${SETUP}")
  endif()
  execute_process(
    COMMAND bash ${run_to_end} ${CMAKE_COMMAND} -E env ${env} ${RUN_ENV} ${emulator} ${RUN_PROGRAM}
            ${RUN_ARGS}
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr
    TIMEOUT 300)
  message(STATUS "${RUN_PROGRAM} ${RUN_ENV}: exit status ${code}\n${stdout}${stderr}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "exit status ${code}, expected 0")
  endif()
  set(err "${stderr}" PARENT_SCOPE)
endfunction()

# The screenshots of the last run, sorted, then removed for the next one.
function(take_shots var)
  file(GLOB shots RELATIVE "${work}/shots" "${work}/shots/*.ppm")
  list(SORT shots)
  foreach(shot ${shots})
    check(shot "${work}/shots/${shot}")
  endforeach()
  file(REMOVE_RECURSE "${work}/shots")
  file(MAKE_DIRECTORY "${work}/shots")
  set(${var} "${shots}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "flow")
  check(makerom "${work}/game.nes")
  check(installdir)
  set(folder "${out}")
  file(REMOVE_RECURSE "${folder}")

  # Verdict page, Next at iteration 9, Install at 19; scripted steps wait
  # while the worker runs. The empty step after Install is taken once the
  # worker has been joined, so a screenshot of "All done!" always falls
  # between it and Quit, however long the install took.
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,6,0,11
                SETUP_FRAMES=100000 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  list(GET shots 0 first)
  list(GET shots 1 second)
  list(GET shots -1 last)
  if(NOT first STREQUAL "shot_0008_s1.ppm" OR NOT second STREQUAL "shot_0018_s2.ppm"
     OR NOT last MATCHES "^shot_[0-9]+8_s4\\.ppm$")
    message(FATAL_ERROR "install run shots: ${shots}")
  endif()
  check(installed "${work}/game.nes" 1)

  # Removal from the setup's own page: "Uninstall", then "Remove".
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(NOT shots STREQUAL "shot_0008_s0.ppm;shot_0018_s6.ppm;shot_0028_s7.ppm")
    message(FATAL_ERROR "removal run shots: ${shots}")
  endif()
  check(removed)

  # Install without shortcuts, then the installed uninstaller removes it all.
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,7,8,6,11)
  check(installed "${work}/game.nes" 0)
  if(WIN32 OR emulator)
    set(uninstaller "${folder}/Uninstall.exe")
  else()
    set(uninstaller "${folder}/Uninstall")
  endif()
  run_setup(PROGRAM "${uninstaller}" ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20
            SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(NOT shots STREQUAL "shot_0008_s6.ppm;shot_0018_s7.ppm")
    message(FATAL_ERROR "uninstaller run shots: ${shots}")
  endif()
  check(gone "${folder}")
  check(removed)

elseif(CASE STREQUAL "selfremove")
  check(makerom "${work}/game.nes")
  check(installdir)
  set(folder "${out}")
  file(REMOVE_RECURSE "${folder}")
  if(emulator)
    set(exe ".exe")
  else()
    set(exe "")
  endif()
  set(uninstaller_name "Uninstall${exe}")
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,7,8,6,11)
  check(installed "${work}/game.nes" 0)

  # A copy of the uninstaller, run from elsewhere, is not that install's
  # uninstaller and finds no install of ours there: it deletes nothing, not
  # even itself, and the install stays whole.
  set(elsewhere "${work}/elsewhere")
  check(copy "${folder}/${uninstaller_name}" "${elsewhere}/${uninstaller_name}")
  run_setup(PROGRAM "${elsewhere}/${uninstaller_name}" ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13
            SETUP_FRAMES=20)
  if(NOT EXISTS "${elsewhere}/${uninstaller_name}")
    message(FATAL_ERROR "the copy run from elsewhere deleted itself")
  endif()
  check(installed "${work}/game.nes" 0)

  # The screenshots' folder named from where the uninstaller starts, as a
  # script may: a copy that runs in the temporary folder writes them there
  # all the same. Cancel at iteration 9 ends it with nothing removed.
  run_setup(PROGRAM "${folder}/${uninstaller_name}" ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=14
            SETUP_FRAMES=20 SETUP_SHOT=shots)
  take_shots(shots)
  if(NOT shots STREQUAL "shot_0008_s6.ppm")
    message(FATAL_ERROR "the uninstaller's shots with a relative folder: ${shots}")
  endif()
  check(installed "${work}/game.nes" 0)

  # Kept open about eight seconds after "Remove": far longer than the
  # program takes to end.
  remove_with_uninstaller("${folder}/${uninstaller_name}" "${folder}" 42 6)
  check(removed)

  # The setup given a copy's arguments: from a folder that is not the
  # temporary one under a copy's name, and from the temporary folder under
  # another name. Each removes the folder it was given (the judge proves it
  # ours) and keeps its own file. Beside them the honest copy, a copy's
  # name in the temporary folder, removes it and is gone once it has ended.
  check(tempdir)
  set(temp_sys "${out}")
  disk_path(temp "${temp_sys}")
  string(RANDOM LENGTH 8 ALPHABET 0123456789 number)
  set(copy_name "Quillbrook-uninstall-${number}-0${exe}")
  foreach(way "${work}/elsewhere/${copy_name};kept"
              "${temp}/qlbk-e2e-${number}${exe};kept"
              "${temp}/${copy_name};gone")
    list(GET way 0 program)
    list(GET way 1 expected)
    message(STATUS "---- ${program}")
    run_setup(ENV SETUP_NOMUSIC=1 SETUP_AUTOPICK=${work}/game.nes SETUP_SCRIPT=4,7,8,6,11)
    check(installed "${work}/game.nes" 0)
    file(COPY_FILE "${SETUP}" "${program}")
    system_path(program_sys "${program}")
    run_setup(PROGRAM "${program_sys}" ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=13 SETUP_FRAMES=20
              SETUP_SHOT=${shots_sys} ARGS /uninstall /folder ${folder})
    take_shots(shots)
    if(NOT shots STREQUAL "shot_0008_s6.ppm;shot_0018_s7.ppm")
      message(FATAL_ERROR "${program}: shots ${shots}")
    endif()
    check(removed)
    if(expected STREQUAL "kept")
      execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 3)
      if(NOT EXISTS "${program}")
        message(FATAL_ERROR "${program} deleted itself")
      endif()
      file(REMOVE "${program}")
    else()
      check(gone "${program_sys}")
    endif()
  endforeach()

elseif(CASE STREQUAL "shots")
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=4,,3 SETUP_FRAMES=40 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(NOT shots STREQUAL "shot_0008_s0.ppm;shot_0018_s2.ppm;shot_0028_s2.ppm;shot_0038_s1.ppm")
    message(FATAL_ERROR "shots: ${shots}")
  endif()

elseif(CASE STREQUAL "modes")
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_FRAMES=10 SETUP_SHOT=${shots_sys} ARGS /UNINSTALL)
  take_shots(shots)
  if(NOT shots STREQUAL "shot_0008_s6.ppm")
    message(FATAL_ERROR "uninstall mode shots: ${shots}")
  endif()
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_FRAMES=10 SETUP_SHOT=${shots_sys}
                SETUP_AUTOPICK=${work}/missing.nes ARGS --uninstall)
  take_shots(shots)
  if(NOT shots STREQUAL "shot_0008_s1.ppm")
    message(FATAL_ERROR "autopick in uninstall mode shots: ${shots}")
  endif()
  # One iteration: no shot (the first falls on iteration 8).
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_FRAMES=0 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(shots)
    message(FATAL_ERROR "SETUP_FRAMES=0 wrote shots: ${shots}")
  endif()
  # Set but empty counts as set, on Windows too (where SDL_getenv loses empty
  # values once SDL has started): an empty frame limit is no number and ends
  # the run after one iteration (the script would quit at iteration 29)...
  run_setup(ENV SETUP_NOMUSIC=1 SETUP_FRAMES= SETUP_SCRIPT=0,0,11 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(shots)
    message(FATAL_ERROR "an empty SETUP_FRAMES ran on: ${shots}")
  endif()
  # ...and an empty SETUP_NOMUSIC opens no sound device. SDL's disk driver
  # makes its file when a device is opened, as it is without the variable.
  set(sound SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=${work}/music.raw SETUP_FRAMES=3)
  run_setup(ENV ${sound})
  if(NOT EXISTS "${work}/music.raw")
    message(FATAL_ERROR "no sound device opened without SETUP_NOMUSIC")
  endif()
  file(REMOVE "${work}/music.raw")
  run_setup(ENV ${sound} SETUP_NOMUSIC=)
  if(EXISTS "${work}/music.raw")
    message(FATAL_ERROR "an empty SETUP_NOMUSIC opened the sound device")
  endif()

elseif(CASE STREQUAL "wav")
  # No display at all: the tune is written without SDL being started.
  run_setup(ENV SETUP_WAV=${work}/tune.raw SDL_VIDEODRIVER=none)
  file(SIZE "${work}/tune.raw" bytes)
  if(NOT bytes EQUAL 21168128)
    message(FATAL_ERROR "tune file of ${bytes} bytes, 21168128 expected")
  endif()
  file(REMOVE "${work}/tune.raw")
  # The null device takes the tune like a file; a file in a missing folder
  # cannot be made, which the error stream tells with its path.
  if(emulator)
    set(null_device NUL)
  else()
    set(null_device /dev/null)
  endif()
  run_setup(ENV SETUP_WAV=${null_device} SDL_VIDEODRIVER=none)
  if(err MATCHES "Could not write")
    message(FATAL_ERROR "the null device was told as a failure: ${err}")
  endif()
  run_setup(ENV SETUP_WAV=${work}/missing/tune.raw SDL_VIDEODRIVER=none)
  if(NOT err MATCHES "Could not write \"[^\n]*missing.tune\.raw\": ")
    message(FATAL_ERROR "a file that cannot be made was not told: ${err}")
  endif()
  # Set but empty, on Windows too: still no window (no shot), and a file
  # without a name is not written.
  run_setup(ENV SETUP_WAV= SETUP_NOMUSIC=1 SETUP_FRAMES=10 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(shots)
    message(FATAL_ERROR "an empty SETUP_WAV opened the window: ${shots}")
  endif()

else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()
