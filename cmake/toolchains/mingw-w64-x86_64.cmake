# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (GCC, the posix thread model:
# the win32 one lacks std::thread), linked statically: one .exe without
# libstdc++/libgcc/libwinpthread DLLs beside it.
#   cmake -S . -B build-windows-x86_64 --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
# (scripts/install-windows-deps.sh installs the compilers; scripts/windows-run.sh
# runs the result under Wine.)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TESVIRA_MINGW_TRIPLE x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
