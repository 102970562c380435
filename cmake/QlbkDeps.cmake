# Third-party libraries of the programs, as the same three targets in both
# trees:
#   qlbk::sdl2      SDL2 (headers and library; static in the Windows tree)
#   qlbk::sdl2main  SDL's main convention for GUI programs; links qlbk::sdl2,
#                   and in the Windows tree libmingw32, libSDL2main and
#                   -mwindows (a GUI subsystem program)
#   qlbk::zlib      zlib (static in the Windows tree)
# Linux: Debian's libsdl2-dev (its CMake package, else pkg-config) and
# zlib1g-dev. Windows: the static SDL2 that scripts/build-sdl2-mingw.sh builds
# into QLBK_SDL2_PREFIX, and libz.a of libz-mingw-w64-dev.

if(WIN32)
  set(QLBK_SDL2_PREFIX "${CMAKE_SOURCE_DIR}/build/sdl2-mingw" CACHE PATH
      "Prefix of the static SDL2 for Windows (scripts/build-sdl2-mingw.sh)")
  set(_qlbk_sdl2_lib "${QLBK_SDL2_PREFIX}/lib/libSDL2.a")
  set(_qlbk_sdl2main_lib "${QLBK_SDL2_PREFIX}/lib/libSDL2main.a")
  if(NOT EXISTS "${_qlbk_sdl2_lib}" OR NOT EXISTS "${_qlbk_sdl2main_lib}")
    message(FATAL_ERROR "No static SDL2 for Windows in ${QLBK_SDL2_PREFIX}: "
            "run scripts/build-sdl2-mingw.sh ${QLBK_SDL2_PREFIX} first")
  endif()

  # The Windows libraries that the static SDL2 needs, from its pkg-config
  # file (everything after -lSDL2 on its Libs line).
  set(_qlbk_sdl2_syslibs m user32 gdi32 winmm imm32 ole32 oleaut32 version
      uuid advapi32 setupapi shell32 dinput8)
  set(_qlbk_sdl2_pc "${QLBK_SDL2_PREFIX}/lib/pkgconfig/sdl2.pc")
  if(EXISTS "${_qlbk_sdl2_pc}")
    file(STRINGS "${_qlbk_sdl2_pc}" _qlbk_libs_line REGEX "^Libs:")
    string(REGEX REPLACE ".*-lSDL2[ \t]" "" _qlbk_libs_tail "${_qlbk_libs_line}")
    string(REGEX MATCHALL "-l[A-Za-z0-9_]+" _qlbk_libs_found "${_qlbk_libs_tail}")
    if(_qlbk_libs_found)
      list(TRANSFORM _qlbk_libs_found REPLACE "^-l" "")
      list(REMOVE_ITEM _qlbk_libs_found mingw32 SDL2main SDL2)
      list(REMOVE_DUPLICATES _qlbk_libs_found)
      set(_qlbk_sdl2_syslibs ${_qlbk_libs_found})
    endif()
  endif()

  add_library(qlbk::sdl2 STATIC IMPORTED GLOBAL)
  set_target_properties(qlbk::sdl2 PROPERTIES
    IMPORTED_LOCATION "${_qlbk_sdl2_lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${QLBK_SDL2_PREFIX}/include;${QLBK_SDL2_PREFIX}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${_qlbk_sdl2_syslibs}")

  # Order on the link line: -lmingw32 libSDL2main.a libSDL2.a ... -mwindows
  add_library(qlbk::sdl2main INTERFACE IMPORTED GLOBAL)
  set_target_properties(qlbk::sdl2main PROPERTIES
    INTERFACE_LINK_LIBRARIES "mingw32;${_qlbk_sdl2main_lib};qlbk::sdl2"
    INTERFACE_LINK_OPTIONS "-mwindows")

  find_library(QLBK_ZLIB_STATIC NAMES libz.a
               DOC "Static zlib for Windows (libz-mingw-w64-dev)")
  find_path(QLBK_ZLIB_INCLUDE NAMES zlib.h)
  if(NOT QLBK_ZLIB_STATIC OR NOT QLBK_ZLIB_INCLUDE)
    message(FATAL_ERROR "No static zlib for Windows: install libz-mingw-w64-dev")
  endif()
  add_library(qlbk::zlib STATIC IMPORTED GLOBAL)
  set_target_properties(qlbk::zlib PROPERTIES
    IMPORTED_LOCATION "${QLBK_ZLIB_STATIC}"
    INTERFACE_INCLUDE_DIRECTORIES "${QLBK_ZLIB_INCLUDE}")
else()
  add_library(qlbk::sdl2 INTERFACE IMPORTED GLOBAL)
  find_package(SDL2 CONFIG QUIET)
  if(TARGET SDL2::SDL2)
    set_target_properties(qlbk::sdl2 PROPERTIES INTERFACE_LINK_LIBRARIES SDL2::SDL2)
  else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QLBK_SDL2 REQUIRED IMPORTED_TARGET sdl2)
    set_target_properties(qlbk::sdl2 PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::QLBK_SDL2)
  endif()

  # SDL has no main-function wrapper on Linux.
  add_library(qlbk::sdl2main INTERFACE IMPORTED GLOBAL)
  set_target_properties(qlbk::sdl2main PROPERTIES INTERFACE_LINK_LIBRARIES qlbk::sdl2)

  find_package(ZLIB REQUIRED)
  add_library(qlbk::zlib INTERFACE IMPORTED GLOBAL)
  set_target_properties(qlbk::zlib PROPERTIES INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
endif()
