# End-to-end runs of the game program on our own test cartridge, headless
# (SDL's dummy video and sound drivers), checked through its QLBK_WINSHOT
# screenshots. Run by CTest as
#   cmake -DQLBK=... -DCHECK=... -DEMULATOR="a|b" -DTIMEOUT=... -DCART=...
#         -DWORK=... -DCASE=<name> -P menu_e2e_run.cmake
# EMULATOR is empty on Linux and the wine wrapper (| for ;) in the Windows
# tree. CASE is one of:
#   cursor  a 512 x 448 window filled by the picture; one run holds player
#           1's Right (D) from frame 10 to 60, one presses nothing: in the
#           shots of frames 35 and 70 the quill (the cartridge's cursor)
#           stands at column 120 in the still run and further right, and
#           further at 70 than at 35, in the moved run
#   menu    a key script presses F12 (scancode 69) after frame 10: the
#           emulation stops there, the shots show the menu over the game;
#           the run waits in the menu until SIGTERM, sent once two shots
#           exist (however slowly a loaded machine presents), which ends it
#           normally: exit status 0, 10 frames in the statistics line, and
#           the settings file rewritten with every setting kept
cmake_minimum_required(VERSION 3.20)

include(${CMAKE_CURRENT_LIST_DIR}/e2e_common.cmake)

# Prepares <work>/<name> with the cartridge, an optional settings file and a
# shots folder.
function(prepare name settings_text)
  file(MAKE_DIRECTORY "${work}/${name}/game" "${work}/${name}/shots" "${work}/${name}/user")
  file(COPY "${cart}" DESTINATION "${work}/${name}/game")
  if(NOT settings_text STREQUAL "")
    file(WRITE "${work}/${name}/game/qlbknative.ini" "${settings_text}")
  endif()
endfunction()

if(CASE STREQUAL "cursor")
  set(ini "display=0\nwindow=512x448\naspect=3\n")
  prepare(moved "${ini}")
  prepare(still "${ini}")
  run_qlbk("${work}/moved" QLBK_WINSHOT=${work}/moved/shots QLBK_QUIT=70 "QLBK_KEYS=10:7:1,60:7:0")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "moved run: exit status ${rc}, expected 0")
  endif()
  run_qlbk("${work}/still" QLBK_WINSHOT=${work}/still/shots QLBK_QUIT=70)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "still run: exit status ${rc}, expected 0")
  endif()
  set(last 120)
  foreach(shot win_00035 win_00070)
    check(quill "${work}/moved/shots/${shot}.ppm" "${work}/still/shots/${shot}.ppm")
    if(NOT out MATCHES "^moved ([0-9]+) ([0-9]+)")
      message(FATAL_ERROR "no quill position from the checker: ${out}")
    endif()
    set(x "${CMAKE_MATCH_1}")
    if(NOT x GREATER last)
      message(FATAL_ERROR "${shot}: the quill is at column ${x}, not right of ${last}")
    endif()
    set(last "${x}")
  endforeach()
  # Right was held for 50 frames: the quill went about 50 columns.
  if(last LESS 160 OR last GREATER 175)
    message(FATAL_ERROR "the quill ended at column ${last}, expected about 170")
  endif()
elseif(CASE STREQUAL "menu")
  if(emulator OR NOT TIMEOUT)
    message(FATAL_ERROR "the menu case sends SIGTERM: POSIX host and coreutils' timeout only")
  endif()
  prepare(menu "display=1\nwindow=800x600\nfullscreen_res=1024x768\naspect=3\nvolume=55\n")
  # SIGTERM once the second shot (the 70th present) has appeared, or after
  # 120 s at the latest; the program finishes that present before it reads
  # the quit event. The wrapper hands on the program's own exit status. (No
  # ";" in the script: it would split the CMake list.)
  set(term_after_shots [=[
shots=$1
cap=$2
shift 2
"$@" &
pid=$!
tenths=0
while kill -0 "$pid" 2>/dev/null
do
  if [ "$(find "$shots" -name '*.ppm' | wc -l)" -ge 2 ] || [ "$tenths" -ge $((cap * 10)) ]
  then
    kill -TERM "$pid"
    break
  fi
  sleep 0.1
  tenths=$((tenths + 1))
done
wait "$pid"
]=])
  set(WRAPPER sh -c "${term_after_shots}" term_after_shots "${work}/menu/shots" 120)
  run_qlbk("${work}/menu" QLBK_WINSHOT=${work}/menu/shots QLBK_KEYS=10:69:1 QLBK_STATS=1)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "exit status ${rc}, expected 0 (SIGTERM is a normal quit)")
  endif()
  if(NOT err MATCHES "frames 10 native 0 interp [1-9][0-9]*\n")
    message(FATAL_ERROR "the emulation did not stop at frame 10 in the menu")
  endif()
  file(READ "${work}/menu/game/qlbknative.ini" ini)
  if(NOT ini STREQUAL "; Quillbrook native - settings (F12 in game)\ndisplay=1\nwindow=800x600\nfullscreen_res=1024x768\naspect=3\nsmooth=0\ninteger=0\nvsync=0\nvolume=55\n")
    message(FATAL_ERROR "unexpected settings after the run:\n${ini}")
  endif()
  # Presents go on every 15 ms or so while the menu is open.
  file(GLOB shots RELATIVE "${work}/menu/shots" "${work}/menu/shots/*.ppm")
  list(SORT shots)
  list(LENGTH shots shot_count)
  if(shot_count LESS 2)
    message(FATAL_ERROR "expected screenshots past frame 10, found: ${shots}")
  endif()
  check(menu "${work}/menu/shots/win_00035.ppm")
  list(GET shots -1 last_shot)
  check(menu "${work}/menu/shots/${last_shot}")
else()
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()
