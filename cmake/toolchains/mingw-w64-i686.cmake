# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (GCC, the posix thread model:
# the win32 one lacks std::thread), linked statically: one .exe without
# libstdc++/libgcc/libwinpthread DLLs beside it.
#   cmake -S . -B build-windows-i686 --toolchain cmake/toolchains/mingw-w64-i686.cmake
# (scripts/install-windows-deps.sh installs the compilers; scripts/windows-run.sh
# runs the result under Wine.)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TESVIRA_MINGW_TRIPLE i686-w64-mingw32)

set(CMAKE_C_COMPILER ${TESVIRA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TESVIRA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TESVIRA_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TESVIRA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
