# What both mingw-w64 toolchain files share, once they have named the target's
# processor and TESVIRA_MINGW_TRIPLE: the posix-thread compilers (the win32
# thread model lacks std::thread), the cross root, and static linking (one
# .exe without libstdc++/libgcc/libwinpthread DLLs beside it).
set(CMAKE_SYSTEM_NAME Windows)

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
