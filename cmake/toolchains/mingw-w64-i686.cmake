# Cross-compiles for 32-bit Windows with Debian's mingw-w64 (GCC, the posix thread model:
# the win32 one lacks std::thread), linked statically: one .exe without
# libstdc++/libgcc/libwinpthread DLLs beside it.
#   cmake -S . -B build-windows-i686 --toolchain cmake/toolchains/mingw-w64-i686.cmake
# (scripts/install-windows-deps.sh installs the compilers; scripts/windows-run.sh
# runs the result under Wine.)
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TESVIRA_MINGW_TRIPLE i686-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
