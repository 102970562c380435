# Checks the Windows resources of a built program: the icon group of
# seven PNG-compressed images, the version block and the application
# manifest. Run by CTest as
#   cmake -DWINDRES=<windres> -DEXE=<QLBK.exe> [-DDESCRIPTION=<text>]
#         [-DPRODUCT=<text>] [-DMANIFEST=<identity name>] -P resources_check.cmake
# The defaults are the game program's: its description and product name,
# and no manifest. The setup program's check passes its own texts and the
# name of its manifest's identity, which must then be there in full.
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED DESCRIPTION)
  set(DESCRIPTION "Quillbrook - native recompilation")
endif()
if(NOT DEFINED PRODUCT)
  set(PRODUCT "QLBK Native")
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
    "VALUE \"ProductName\", \"${PRODUCT}\""
    "VALUE \"Translation\", 0x409, 1200")
  string(FIND "${rc}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "missing in the version block: ${line}")
  endif()
endforeach()
# The manifest: resource 1 of type 24 (RT_MANIFEST), which windres prints
# as quoted lines with doubled quote marks.
set(manifest "")
if(rc MATCHES "\n1 24 [^\n]*\nBEGIN\n(([ \t]*\"[^\n]*\"\n)*)END")
  string(REGEX MATCHALL "\"[^\n]*\"" pieces "${CMAKE_MATCH_1}")
  foreach(piece ${pieces})
    string(REGEX REPLACE "^\"(.*)\"$" "\\1" piece "${piece}")
    string(APPEND manifest "${piece}")
  endforeach()
  string(REPLACE "\"\"" "\"" manifest "${manifest}")
  string(REPLACE "\\n" " " manifest "${manifest}")
endif()
if(NOT MANIFEST)
  if(rc MATCHES "RT_MANIFEST" OR manifest)
    message(FATAL_ERROR "${EXE} carries an application manifest; it should have none")
  endif()
  message(STATUS "resources ok: 7 PNG icon images, version block, no manifest")
  return()
endif()
if(NOT manifest)
  message(FATAL_ERROR "no application manifest (resource 1 of type 24)")
endif()

# Every element of one kind, and whether one of them holds all the given
# attribute values (in any order).
function(require_element tag)
  string(REGEX MATCHALL "<${tag}[ \t][^>]*>" elements "${manifest}")
  foreach(element ${elements})
    set(all TRUE)
    foreach(attribute ${ARGN})
      string(FIND "${element}" " ${attribute}" at)
      if(at EQUAL -1)
        set(all FALSE)
      endif()
    endforeach()
    if(all)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "manifest: no <${tag}> with ${ARGN}\n${manifest}")
endfunction()

require_element(assemblyIdentity "name=\"${MANIFEST}\"" "version=\"1.0.0.0\"")
require_element(requestedExecutionLevel "level=\"asInvoker\"" "uiAccess=\"false\"")
# The dependency on the common controls, version 6, inside <dependency>.
if(NOT manifest MATCHES "<dependency>[ \t]*<dependentAssembly>[ \t]*<assemblyIdentity[^>]*name=\"Microsoft.Windows.Common-Controls\"[^>]*>")
  message(FATAL_ERROR "manifest: no dependency on the common controls\n${manifest}")
endif()
require_element(assemblyIdentity "name=\"Microsoft.Windows.Common-Controls\"" "version=\"6.0.0.0\""
                "publicKeyToken=\"6595b64144ccf1df\"")
message(STATUS "resources ok: 7 PNG icon images, version block, manifest of ${MANIFEST}")
