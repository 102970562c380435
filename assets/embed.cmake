# Turns a binary file into a C++ source that defines one byte array, so that
# the builds embed data without any host tool (the Windows tree is cross-built).
#
# As a function, included from a CMakeLists.txt:
#   qlbk_embed(OUTPUT <file.cpp> SYMBOL <name> INPUT <file> SIZE <bytes>
#              [MEMBER <name inside INPUT, a .tar.xz archive>])
# defines   extern const uint8_t <name>[<bytes>]   in <file.cpp>, and the
# build fails when the input does not hold exactly <bytes> bytes.
#
# As a script (cmake -P), with -DOUTPUT -DSYMBOL -DINPUT -DSIZE [-DMEMBER]:
# the step the function's rule runs.

if(CMAKE_SCRIPT_MODE_FILE)
  set(source "${INPUT}")
  if(MEMBER)
    set(unpack "${OUTPUT}.unpack")
    file(REMOVE_RECURSE "${unpack}")
    file(ARCHIVE_EXTRACT INPUT "${INPUT}" DESTINATION "${unpack}" PATTERNS "${MEMBER}")
    set(source "${unpack}/${MEMBER}")
  endif()
  file(SIZE "${source}" bytes)
  if(NOT bytes EQUAL SIZE)
    message(FATAL_ERROR "${source} holds ${bytes} bytes, ${SIZE} expected")
  endif()
  file(READ "${source}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" body "${body}")
  get_filename_component(name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${name} at build time; do not edit.\n"
    "#include <stdint.h>\n"
    "extern const uint8_t ${SYMBOL}[${SIZE}] = {\n${body}\n};\n")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  if(MEMBER)
    file(REMOVE_RECURSE "${unpack}")
  endif()
  return()
endif()

set(QLBK_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(qlbk_embed)
  cmake_parse_arguments(EMBED "" "OUTPUT;SYMBOL;INPUT;SIZE;MEMBER" "" ${ARGN})
  add_custom_command(
    OUTPUT "${EMBED_OUTPUT}"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${EMBED_OUTPUT}" "-DSYMBOL=${EMBED_SYMBOL}"
            "-DINPUT=${EMBED_INPUT}" "-DSIZE=${EMBED_SIZE}" "-DMEMBER=${EMBED_MEMBER}"
            -P "${QLBK_EMBED_SCRIPT}"
    DEPENDS "${EMBED_INPUT}" "${QLBK_EMBED_SCRIPT}"
    COMMENT "Embedding ${EMBED_SYMBOL}"
    VERBATIM)
endfunction()
