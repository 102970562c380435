# Checks the Windows resources of a built program: the icon group of
# seven PNG-compressed images and the version block. Run by CTest as
#   cmake -DWINDRES=<windres> -DEXE=<QLBK.exe> [-DDESCRIPTION=<text>] -P resources_check.cmake
# (the setup program's check passes its own file description).
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED DESCRIPTION)
  set(DESCRIPTION "Quillbrook - native recompilation")
endif()

execute_process(COMMAND ${WINDRES} -i ${EXE} -O rc OUTPUT_VARIABLE rc RESULT_VARIABLE code
                ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "windres could not read ${EXE}: ${err}")
endif()

string(REGEX MATCHALL "/\\* RT_ICON \\*/" icons "${rc}")
list(LENGTH icons icon_count)
if(NOT icon_count EQUAL 7)
  message(FATAL_ERROR "${icon_count} icon images, expected 7")
endif()
# Every image is PNG-compressed: its data starts with the PNG signature.
string(REGEX MATCHALL "RT_ICON \\*/[^B]*BEGIN[ \t\r\n]*0x[0-9a-fA-F]+" firsts "${rc}")
foreach(first ${firsts})
  if(NOT first MATCHES "0x474e5089$")
    message(FATAL_ERROR "an icon image is not PNG: ${first}")
  endif()
endforeach()
if(NOT rc MATCHES "RT_GROUP_ICON|group icon")
  message(FATAL_ERROR "no icon group")
endif()

foreach(line
    "FILEVERSION 1, 0, 0, 0"
    "BLOCK \"040904B0\""
    "VALUE \"FileVersion\", \"1.0\""
    "VALUE \"FileDescription\", \"${DESCRIPTION}\""
    "VALUE \"ProductName\", \"QLBK Native\""
    "VALUE \"Translation\", 0x409, 1200")
  string(FIND "${rc}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing in the version block: ${line}")
  endif()
endforeach()
message(STATUS "resources ok: 7 PNG icon images, version block")
