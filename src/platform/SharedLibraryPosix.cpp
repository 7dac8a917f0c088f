#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace tesvira::platform {

LibraryHandle loadLibrary(const std::string& path, std::string& why) {
    LibraryHandle library{::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)};
    why.clear();
    if (!library) {
        if (const char* text = ::dlerror()) why = text;
    }
    return library;
}

void* librarySymbol(LibraryHandle library, const char* name) noexcept { return ::dlsym(library.opaque, name); }

void unloadLibrary(LibraryHandle library) noexcept { ::dlclose(library.opaque); }

} // namespace tesvira::platform
