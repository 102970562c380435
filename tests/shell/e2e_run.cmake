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
#   timer     no sound device (timer pacing), and a negative frame limit
#   badfiles  rejected, empty, truncated and folder candidates beside the
#             image: the image is found, exit 0
#   nocart    a folder without an image: the fatal message and status 1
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
  file(WRITE "${work}/game/a.nes" "not an image at all")
  file(COPY "${cart}" DESTINATION "${work}/game")
  get_filename_component(cart_name "${cart}" NAME)
  file(RENAME "${work}/game/${cart_name}" "${work}/game/z-image.NES")
  run_qlbk("${work}" QLBK_QUIT=3 QLBK_STATS=1)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "frames 3 native 0 interp [1-9]")
    message(FATAL_ERROR "exit status ${rc} or no statistics line of 3 frames")
  endif()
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
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
