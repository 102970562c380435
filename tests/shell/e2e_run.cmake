# End-to-end runs of the game program on our own test cartridge, headless
# (SDL's dummy video and sound drivers). Run by CTest as
#   cmake -DQLBK=... -DCHECK=... -DEMULATOR="a|b" -DCART=... -DWORK=...
#         -DCASE=<name> -P e2e_run.cmake
# EMULATOR is empty on Linux and the wine wrapper (| for ;) in the Windows
# tree. CASE is one of:
#   play      defaults, QLBK_QUIT=120, an empty QLBK_STATS, a key script pressing
#             buttons, QLBK_WINSHOT: exit 0, statistics line, settings file,
#             two screenshots showing the game picture at frames 35 and 70
#   windowed  a settings file asking for a 512 x 448 window with 4:3: the
#             screenshot has that size and the picture its letterboxed place
#   bigwindow saved window sizes above any window's limit, in every display
#             mode: exit 0, and the settings file then holds 960 x 720
#   timer     no sound device (timer pacing), and a negative frame limit
#   badfiles  rejected, empty, truncated, folder and oversized candidates
#             beside the image (which has a 1.5 GB tail), and (POSIX) a
#             FIFO: the image is found and runs, exit 0
#   nocart    a folder without an image: the fatal message and status 1
#   unicode   folders and files named outside ASCII: the program in its own
#             folder "Zoë Ørsted Ελλη 日本語/Quillbrook" without QLBK_DIR, shots in
#             another such folder; an image whose own name is outside ASCII
#             found by the listing; the per-user settings file in a
#             profile outside ASCII (under wine: a prefix of its own for
#             the user "Zoë Ørsted")
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/e2e_common.cmake)
file(MAKE_DIRECTORY "${work}/game" "${work}/shots" "${work}/user")

if(CASE STREQUAL "play")
  file(COPY "${cart}" DESTINATION "${work}/game")
  # Start tapped, Right (D) held for half a second, A (K) tapped, Select
  # (Backspace) and Down (S) tapped, then A held over frame 70.
  set(keys "10:40:1,14:40:0,20:7:1,50:7:0,55:14:1,58:14:0,60:42:1,61:42:0,62:22:1,64:22:0,66:14:1,90:14:0")
  # QLBK_STATS counts even when empty, on Windows too.
  run_qlbk("${work}" QLBK_QUIT=120 QLBK_STATS= "QLBK_KEYS=${keys}"
           QLBK_WINSHOT=${work}/shots)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc}, expected 0")
  endif()
  if(NOT err MATCHES "frames 120 native 0 interp [1-9][0-9]*\r?\n")
    message(FATAL_ERROR "no statistics line with 120 frames and native 0")
  endif()
  check(settings "${work}/game/qlbknative.ini")
  file(READ "${work}/game/qlbknative.ini" ini)
  # Borderless by default; the dummy driver's desktop is 1024 x 768.
  if(NOT ini MATCHES "^; Quillbrook native - settings \\(F12 in game\\)\r?\ndisplay=1\r?\nwindow=960x720\r?\nfullscreen_res=1024x768\r?\naspect=3\r?\nsmooth=0\r?\ninteger=0\r?\nvsync=0\r?\nvolume=100\r?\n$")
    message(FATAL_ERROR "unexpected settings:\n${ini}")
  endif()
  file(GLOB shots RELATIVE "${work}/shots" "${work}/shots/*")
  list(SORT shots)
  if(NOT shots STREQUAL "win_00035.ppm;win_00070.ppm;win_00105.ppm")
    message(FATAL_ERROR "screenshots: ${shots}")
  endif()
  # Fill screen: the picture covers the whole output, whatever size the
  # driver gave the borderless window.
  check(picture "${work}/shots/win_00035.ppm" "${cart}" 35 0 0 0 0 0 0 "${keys}")
  check(picture "${work}/shots/win_00070.ppm" "${cart}" 70 0 0 0 0 0 0 "${keys}")
  # The presses reached the game: without them frame 70 looks different.
  execute_process(COMMAND ${emulator} ${CHECK} picture "${work}/shots/win_00070.ppm" "${cart}"
                          70 0 0 0 0 0 0 RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
  if(code EQUAL 0)
    message(FATAL_ERROR "frame 70 shows no effect of the key script")
  endif()
elseif(CASE STREQUAL "windowed")
  file(COPY "${cart}" DESTINATION "${work}/game")
  file(WRITE "${work}/game/qlbknative.ini"
       "display=0\nwindow=512x448\nfullscreen_res=800x600\naspect=0\nvolume=150\n")
  run_qlbk("${work}" QLBK_QUIT=40 QLBK_WINSHOT=${work}/shots)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc}, expected 0")
  endif()
  # 4:3 in 512 x 448: 512 x 384, 32 rows of black above and below.
  check(picture "${work}/shots/win_00035.ppm" "${cart}" 35 512 448 0 32 512 384)
  file(READ "${work}/game/qlbknative.ini" ini)
  if(NOT ini MATCHES "display=0\r?\nwindow=512x448\r?\nfullscreen_res=800x600\r?\naspect=0\r?\nsmooth=0\r?\ninteger=0\r?\nvsync=0\r?\nvolume=150\r?\n$")
    message(FATAL_ERROR "unexpected settings:\n${ini}")
  endif()
elseif(CASE STREQUAL "badfiles")
  string(ASCII 78 69 83 26 16 16 64 header)  # "NES", 0x1A, sizes, mapper 4
  file(WRITE "${work}/game/Quillbrook.nes" "${header}")  # shorter than it says
  file(WRITE "${work}/game/qlbk.nes" "")             # empty
  file(MAKE_DIRECTORY "${work}/game/Quillbrook (USA).nes")  # a folder
  file(MAKE_DIRECTORY "${work}/game/x.nes")  # a folder the listing finds
  file(WRITE "${work}/game/b.nes" "not an image at all")
  # 1.5 GB (sparse) behind a good header for 16 KB + 8 KB of mapper 1: the
  # core refuses it after reading only the 24 KB its header names (it used to
  # be read whole). Under a candidate name, so that it is tried before the
  # image on every system.
  string(ASCII 78 69 83 26 1 1 16 small_header)
  set(large "${work}/game/Quillbrook (USA) (Rev 1).nes")
  file(WRITE "${large}" "${small_header}")
  execute_process(COMMAND truncate -s 1536M "${large}" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "could not make the large file")
  endif()
  # The image itself carries a 1.5 GB tail (sparse): trailing bytes of any
  # length are allowed, and only the image's own bytes are read.
  file(COPY "${cart}" DESTINATION "${work}/game")
  get_filename_component(cart_name "${cart}" NAME)
  file(RENAME "${work}/game/${cart_name}" "${work}/game/z-image.NES")
  execute_process(COMMAND truncate -s 1536M "${work}/game/z-image.NES" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "could not give the image its tail")
  endif()
  run_qlbk("${work}" QLBK_QUIT=35 QLBK_STATS=1 QLBK_WINSHOT=${work}/shots)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 35 native 0 interp [1-9]")
    message(FATAL_ERROR "exit status ${rc} or no statistics line of 35 frames")
  endif()
  # The picture is the image's own.
  check(picture "${work}/shots/win_00035.ppm" "${cart}" 35 0 0 0 0 0 0)
  if(NOT emulator)
    # A FIFO named like an image, listed before it: opening it for reading
    # used to wait for a writer for ever, with no window and no message.
    file(REMOVE "${large}")
    execute_process(COMMAND mkfifo "${work}/game/a.nes" RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "could not make the FIFO")
    endif()
    run_qlbk("${work}" QLBK_QUIT=3 QLBK_STATS=1)
    if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 3 native 0 interp [1-9]")
      message(FATAL_ERROR "beside a FIFO: exit status ${rc} or no statistics line of 3 frames")
    endif()
  endif()
elseif(CASE STREQUAL "bigwindow")
  # Saved window sizes that no window can have (SDL's limit is 16384), in
  # each display mode: the game starts at 960 x 720 and saves that size.
  # 2147483648 lies outside int32 and reads as a bad size on both systems.
  file(COPY "${cart}" DESTINATION "${work}/game")
  foreach(saved "0;99999x99999" "1;2147483648x720" "2;99999x99999" "1;2147483647x720")
    list(GET saved 0 display)
    list(GET saved 1 size)
    file(WRITE "${work}/game/qlbknative.ini" "display=${display}\nwindow=${size}\nvolume=35\n")
    run_qlbk("${work}" QLBK_QUIT=3 QLBK_STATS=1)
    if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 3 native 0 interp [1-9]")
      message(FATAL_ERROR "window=${size}, display ${display}: exit status ${rc} or no statistics line")
    endif()
    file(READ "${work}/game/qlbknative.ini" ini)
    if(NOT ini MATCHES "display=${display}\r?\nwindow=960x720\r?\n.*volume=35\r?\n$")
      message(FATAL_ERROR "window=${size}, display ${display}: saved settings\n${ini}")
    endif()
  endforeach()
elseif(CASE STREQUAL "timer")
  file(COPY "${cart}" DESTINATION "${work}/game")
  # No sound device (an unknown driver): paced by the frame timer.
  run_qlbk("${work}" QLBK_QUIT=45 QLBK_STATS=1 SDL_AUDIODRIVER=no-such-driver)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 45 native 0 interp [1-9]")
    message(FATAL_ERROR "timer pacing: exit status ${rc} or no statistics line of 45 frames")
  endif()
  # A negative frame limit ends the run after the first frame.
  run_qlbk("${work}" QLBK_QUIT=-5 QLBK_STATS=1)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 1 native 0 interp [1-9]")
    message(FATAL_ERROR "QLBK_QUIT=-5: exit status ${rc} or no statistics line of 1 frame")
  endif()
elseif(CASE STREQUAL "nocart")
  file(WRITE "${work}/game/readme.txt" "no image here")
  file(WRITE "${work}/game/qlbk.nes" "")
  run_qlbk("${work}" QLBK_QUIT=3)
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "exit status ${rc}, expected 1")
  endif()
  if(NOT err MATCHES "Could not find the Quillbrook ROM\\.\r?\n\r?\nPut your own copy of the game's \\.nes file in the same folder as this program\\.")
    message(FATAL_ERROR "fatal message missing")
  endif()
  if(EXISTS "${work}/game/qlbknative.ini")
    message(FATAL_ERROR "a fatal start wrote a settings file")
  endif()
elseif(CASE STREQUAL "unicode")
  # Wine turns the Unix names of the command line, the environment and the
  # file system into Windows ones by the locale: a UTF-8 one, whatever the
  # caller's. The programs themselves never depend on it.
  set(utf8 LC_ALL=C.UTF-8)
  get_filename_component(program_name "${QLBK}" NAME)

  # 1. The program and the image in "<work>/Zoë Ørsted Ελλη 日本語/Quillbrook",
  #    no QLBK_DIR: its own folder (SDL's base path) is searched, and the
  #    settings file is made there.
  set(home "${work}/Zoë Ørsted Ελλη 日本語/Quillbrook")
  set(shots "${work}/Schnappschüsse ñ 写真")
  file(MAKE_DIRECTORY "${home}" "${shots}")
  file(COPY "${QLBK}" DESTINATION "${home}")
  configure_file("${cart}" "${home}/Quillbrook.nes" COPYONLY)
  set(PROGRAM "${home}/${program_name}")
  set(NO_QLBK_DIR 1)
  run_qlbk("${work}" ${utf8} QLBK_QUIT=120 QLBK_STATS= "QLBK_WINSHOT=${shots}")
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 120 native 0 interp [1-9][0-9]*\r?\n")
    message(FATAL_ERROR "own folder: exit status ${rc} or no statistics line of 120 frames")
  endif()
  file(READ "${home}/qlbknative.ini" ini)
  if(NOT ini MATCHES "^; Quillbrook native - settings \\(F12 in game\\)\r?\ndisplay=1\r?\nwindow=960x720\r?\n")
    message(FATAL_ERROR "no settings file in the program's folder:\n${ini}")
  endif()
  file(GLOB shot_files RELATIVE "${shots}" "${shots}/*")
  list(SORT shot_files)
  if(NOT shot_files STREQUAL "win_00035.ppm;win_00070.ppm;win_00105.ppm")
    message(FATAL_ERROR "screenshots in ${shots}: ${shot_files}")
  endif()
  file(READ "${shots}/win_00035.ppm" header LIMIT 3)
  if(NOT header STREQUAL "P6\n")
    message(FATAL_ERROR "win_00035.ppm is no picture")
  endif()
  unset(PROGRAM)
  unset(NO_QLBK_DIR)

  # 2. An image whose own name is outside ASCII, the only one in a QLBK_DIR
  #    outside ASCII: found by the listing.
  set(games "${work}/Jürgen Ærø/ゲーム")
  configure_file("${cart}" "${games}/Ærø ゲーム – Quillbrook.nes" COPYONLY)
  run_qlbk("${work}" ${utf8} "QLBK_DIR=${games}" QLBK_QUIT=3 QLBK_STATS=1)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 3 native 0 interp [1-9]")
    message(FATAL_ERROR "listed image: exit status ${rc} or no statistics line of 3 frames")
  endif()
  if(NOT EXISTS "${games}/qlbknative.ini")
    message(FATAL_ERROR "no settings file beside the listed image")
  endif()

  # 3. A cartridge directory where the settings file cannot be made (a
  #    folder has its name): it goes to the per-user folder, in a profile
  #    outside ASCII. Linux: XDG_DATA_HOME. Wine: a prefix made here for the
  #    user "Zoë Ørsted", whose profile is "C:\users\Zoë Ørsted".
  set(fallback "${work}/fallback")
  file(MAKE_DIRECTORY "${fallback}/qlbknative.ini")
  file(COPY "${cart}" DESTINATION "${fallback}")
  if(emulator)
    set(user "Zoë Ørsted")
    set(prefix "${work}/wineprefix")
    set(profile_env ${utf8} "WINEPREFIX=${prefix}" "USER=${user}" "LOGNAME=${user}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${profile_env} ${emulator} wineboot -i
                    RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
    set(per_user "${prefix}/drive_c/users/${user}/AppData/Roaming")
  else()
    set(per_user "${work}/Ünïcödé ユーザー/data")
    set(profile_env ${utf8} "XDG_DATA_HOME=${per_user}")
  endif()
  run_qlbk("${work}" ${profile_env} "QLBK_DIR=${fallback}" QLBK_QUIT=3 QLBK_STATS=1)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 3 native 0 interp [1-9]")
    message(FATAL_ERROR "per-user settings: exit status ${rc} or no statistics line")
  endif()
  set(per_user_file "${per_user}/QLBKNative/QLBKNative/qlbknative.ini")
  if(NOT EXISTS "${per_user_file}")
    message(FATAL_ERROR "no settings file at ${per_user_file}")
  endif()
  file(READ "${per_user_file}" ini)
  if(NOT ini MATCHES "display=1\r?\nwindow=960x720\r?\n")
    message(FATAL_ERROR "unexpected per-user settings:\n${ini}")
  endif()
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
