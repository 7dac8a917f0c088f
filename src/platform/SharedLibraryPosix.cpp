#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace tesvira::platform {
namespace {

// Whether the file is an ELF file of the other class (32-bit in a 64-bit
// program or the other way round). Read from its header: the loader's text
// for it follows the locale.
bool isElfOfOtherClass(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char header[5] = {};
    const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    const unsigned char ownClass = sizeof(void*) == 8 ? 2 : 1; // ELFCLASS64, ELFCLASS32
    return read && header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' && header[3] == 'F' &&
           (header[4] == 1 || header[4] == 2) && header[4] != ownClass;
}

} // namespace

LibraryHandle loadLibrary(const std::string& path, std::string& why) {
    bool otherWidth = false;
    return loadLibrary(path, why, otherWidth);
}

LibraryHandle loadLibrary(const std::string& path, std::string& why, bool& otherWidth) {
    LibraryHandle library{::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)};
    why.clear();
    otherWidth = false;
    if (!library) {
        if (const char* text = ::dlerror()) why = text;
        otherWidth = isElfOfOtherClass(path);
    }
    return library;
}

void* librarySymbol(LibraryHandle library, const char* name) noexcept { return ::dlsym(library.opaque, name); }

void unloadLibrary(LibraryHandle library) noexcept { ::dlclose(library.opaque); }

} // namespace tesvira::platform
