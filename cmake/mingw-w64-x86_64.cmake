# Cross-compiles for 64-bit Windows with Debian's mingw-w64 g++, into one
# statically linked console executable that needs no DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ENHSIM_MINGW_TRIPLE x86_64-w64-mingw32)
# The posix threading variant, so std::thread works; the plain name is a fallback.
find_program(CMAKE_CXX_COMPILER NAMES ${ENHSIM_MINGW_TRIPLE}-g++-posix ${ENHSIM_MINGW_TRIPLE}-g++
             REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ENHSIM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
