# qlbk_add_program(<name> LIBRARY <lib> RC <file.rc> ICON <file.ico>
#                  [FILES <file>...])
# One of the two shipped programs: main.cpp of the calling folder linked with
# <lib> through SDL's main convention. On Windows it is a GUI program
# (WinMain from SDL2main, -mwindows), static and stripped, with the
# resources of <file.rc>; windres finds the icon through the include path,
# and the further FILES it names (a manifest) beside <file.rc>.
function(qlbk_add_program name)
  cmake_parse_arguments(PROG "" "LIBRARY;RC;ICON" "FILES" ${ARGN})
  set(sources main.cpp)
  if(WIN32)
    list(APPEND sources ${PROG_RC})
    get_filename_component(icon_dir ${PROG_ICON} DIRECTORY)
    set_source_files_properties(${PROG_RC} PROPERTIES
      OBJECT_DEPENDS "${PROG_ICON};${PROG_FILES}"
      INCLUDE_DIRECTORIES "${icon_dir};${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_executable(${name} WIN32 ${sources})
  target_link_libraries(${name} PRIVATE ${PROG_LIBRARY} qlbk::sdl2main)
  if(WIN32)
    # The shipped program carries no symbol table (about a third smaller).
    target_link_options(${name} PRIVATE -s)
  endif()
endfunction()
