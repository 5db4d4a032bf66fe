# Cross-building the Windows host with MinGW-w64. The 32-bit program is the
# default; the 64-bit one is built with -DKAVRO_MINGW_PREFIX=x86_64-w64-mingw32:
#   cmake -S . -B build-win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#   cmake -S . -B build-win64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKAVRO_MINGW_PREFIX=x86_64-w64-mingw32
set(CMAKE_SYSTEM_NAME Windows)
set(KAVRO_MINGW_PREFIX i686-w64-mingw32 CACHE STRING "Prefix of the MinGW-w64 tools: i686-w64-mingw32 or x86_64-w64-mingw32")
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR "${KAVRO_MINGW_PREFIX}")
set(CMAKE_C_COMPILER ${KAVRO_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${KAVRO_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${KAVRO_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KAVRO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
