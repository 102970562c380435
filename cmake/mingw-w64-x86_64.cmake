# Toolchain for the Windows tree: 64-bit Windows with Debian's mingw-w64.
#   cmake -S . -B build/windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The posix thread flavour of the compilers is used where it is installed
# (std::thread and friends then work); winpthreads is linked statically with
# everything else, so a built .exe needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QLBK_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(QLBK_MINGW_CC NAMES ${QLBK_MINGW_TRIPLE}-gcc-posix ${QLBK_MINGW_TRIPLE}-gcc REQUIRED)
find_program(QLBK_MINGW_CXX NAMES ${QLBK_MINGW_TRIPLE}-g++-posix ${QLBK_MINGW_TRIPLE}-g++ REQUIRED)
find_program(QLBK_MINGW_RC NAMES ${QLBK_MINGW_TRIPLE}-windres REQUIRED)
set(CMAKE_C_COMPILER ${QLBK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${QLBK_MINGW_CXX})
set(CMAKE_RC_COMPILER ${QLBK_MINGW_RC})

set(CMAKE_FIND_ROOT_PATH /usr/${QLBK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Fully static executables: libgcc, libstdc++ and winpthreads included.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test binaries run under wine (see cmake/wine-run.sh). The argument after
# the script is the wine prefix used when WINEPREFIX is not set.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
