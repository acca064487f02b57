# Cross-compiling for 64-bit Windows with Debian's mingw-w64. The -posix compilers are named
# explicitly: the win32-threads variant has no std::mutex and cannot build GoogleTest.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANI_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANI_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANI_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANI_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KORVANI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs built here run under Wine (tests, try_run).
find_program(KORVANI_WINE_PROGRAM NAMES wine)
if(KORVANI_WINE_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVANI_WINE_PROGRAM})
endif()

# DLLs keep their plain names (engine.dll, not libengine.dll); the mingw run-time is linked in
# statically so nothing beyond the system DLLs has to sit beside the program.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
