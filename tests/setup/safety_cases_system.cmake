# Cases of safety_run.cmake: the system's own paths and files: known
# folders through a link or too long for any path buffer, an install
# folder past MAX_PATH, FIFOs in the place of files. Each case is a
# function safety_case_<name>, which the driver calls with its helpers and
# variables at hand. CASE is one of:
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

function(safety_case_xdgpaths)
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
               SETUP_FRAMES=100000 SETUP_SHOT=${shots_sys})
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
endfunction()

function(safety_case_longxdg)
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
          SETUP_FRAMES=100000 SETUP_SHOT=${shots_sys})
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
endfunction()

function(safety_case_longpath)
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
             SETUP_FRAMES=100000 SETUP_SHOT=${shots_sys})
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
endfunction()

function(safety_case_fifo)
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
  run(TIMEOUT 60 ENV SETUP_NOMUSIC=1 SETUP_FRAMES=10 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(NOT rc EQUAL 0 OR NOT shots STREQUAL "shot_0008_s0.ppm")
    message(FATAL_ERROR "with a FIFO QLBK in the install: ${rc}, shots ${shots}")
  endif()
  file(REMOVE "${folder}/QLBK")
  file(RENAME "${work}/QLBK.installed" "${folder}/QLBK")
  # A FIFO install.log: Remove from the setup's page ends on its result page.
  file(REMOVE "${folder}/install.log")
  make_fifo("${folder}/install.log")
  run(TIMEOUT 60 ENV SETUP_NOMUSIC=1 SETUP_SCRIPT=15,13 SETUP_FRAMES=30 SETUP_SHOT=${shots_sys})
  take_shots(shots)
  if(NOT rc EQUAL 0 OR NOT shots STREQUAL "shot_0008_s0.ppm;shot_0018_s6.ppm;shot_0028_s7.ppm")
    message(FATAL_ERROR "with a FIFO install.log: ${rc}, shots ${shots}")
  endif()
endfunction()
