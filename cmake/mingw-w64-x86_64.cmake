# Cross-compiles for 64-bit Windows with Debian's mingw-w64 GCC. The -posix
# compilers are the ones whose C++ library has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QM_MINGW_PREFIX}-windres)
# Libraries are looked for in the cross compiler's own tree and in the
# folder of the ones built for it (QM_WINDOWS_DEPS, given by build-windows.sh).
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QM_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${QM_MINGW_PREFIX} ${QM_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The C and C++ runtimes (and winpthreads) are linked in, so that programs
# and the library need only the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
