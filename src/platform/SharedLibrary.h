#pragma once

#include <string>

namespace tesvira::platform {

// A shared library loaded at run time (dlopen on POSIX). The handle is the
// system's, opaque here; an empty one is no library.
struct LibraryHandle {
    void* opaque = nullptr;
    explicit operator bool() const noexcept { return opaque != nullptr; }
};

// Loads the library at path (UTF-8), its symbols bound at once and kept to
// itself. An empty handle when it cannot be loaded, and the loader's text in
// why (empty when it gives none). On Windows never from the current folder
// nor PATH: a full path loads that file, the DLLs it needs from its folder
// first; a bare name is searched beside the program and in system32
// (LoadLibraryExW's safe search flags; where Windows 7 lacks them, the
// current folder is taken out of the search).
LibraryHandle loadLibrary(const std::string& path, std::string& why);
// The same; otherWidth tells whether the file is a library of the other
// width (a 64-bit DLL in a 32-bit program: ERROR_BAD_EXE_FORMAT; on POSIX an
// ELF file of the other class).
LibraryHandle loadLibrary(const std::string& path, std::string& why, bool& otherWidth);

// The address of the library's symbol; nullptr when it has none.
void* librarySymbol(LibraryHandle library, const char* name) noexcept;

// Gives the library back; its handle is no longer valid.
void unloadLibrary(LibraryHandle library) noexcept;

} // namespace tesvira::platform
