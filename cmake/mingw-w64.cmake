# Cross-building the Windows program on Linux with mingw-w64 (Debian package
# g++-mingw-w64-x86-64). The posix-threads variant of the compiler, because
# the win32 one has no std::thread for the tests.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(tavrin_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${tavrin_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${tavrin_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${tavrin_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${tavrin_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 for mingw-w64 takes the inlined joins of std::string (text + "x",
# "x" + text) for overlapping copies (-Wrestrict), falsely: a known fault of
# that compiler's libstdc++ inlining, which the native GCC 12 does not show.
# It arises wherever strings are joined (the number texts, the size notice,
# the tests), so it is silenced here, for this compiler only.
set(CMAKE_CXX_FLAGS_INIT -Wno-restrict)

# One exe that runs on its own: the C++ runtime and the threads library are
# linked in, so no DLL has to lie beside it. The game starts no thread, but
# this compiler's runtime is built on winpthreads, and three parts of it that
# every C++ program here uses pull it in (the link map of tavrin.exe shows
# them): the exceptions' emergency pool locks a pthread mutex (libstdc++'s
# eh_alloc.o), the per-thread exception state lives in emulated thread-local
# storage set up with pthread_once and pthread keys (libgcc's emutls.o), and
# steady_clock::now is clock_gettime (libstdc++'s chrono.o). pthread_once
# brings winpthreads' thread code, and with it the imports SuspendThread and
# SetThreadContext, which that code uses only for a thread the game never has.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
