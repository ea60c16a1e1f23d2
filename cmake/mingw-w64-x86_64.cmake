# Cross-building VORNA for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, whose libstdc++ has std::thread and std::mutex), on Linux.
# The programs it makes run here under Wine: scripts/wine-run.sh is the
# emulator CMake puts in front of them in custom commands and tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VORNA_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VORNA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORNA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VORNA_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORNA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
