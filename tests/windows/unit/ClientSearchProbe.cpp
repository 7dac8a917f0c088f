// The other program of the client search test, run from a folder of the
// test's making: searches the client library as the program does without a
// setting and writes to OUTFILE (UTF-8) either "path=..." and "name=..." (the
// copy's tesvira_client_name) or "error=" and the Turkish message.
//
//   client_search_probe.exe OUTFILE search
//   client_search_probe.exe OUTFILE fbclient PATH     (FbClient on PATH)
#include "dbaccess/ClientLibrary.h"
#include "dbaccess/Error.h"
#include "dbaccess/FbClient.h"
#include "platform/ClientLibrarySearch.h"
#include "platform/SharedLibrary.h"
#include "platform/WindowsText.h"

#include <filesystem>
#include <fstream>
#include <string>

using namespace tesvira;

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    std::ofstream out(std::filesystem::path(argv[1]), std::ios::binary);
    const std::wstring mode = argv[2];
    try {
        if (mode == L"search") {
            const LoadedClientLibrary loaded = loadClientLibrary(platform::defaultClientLibraries());
            using NameFn = const char* (*)();
            const auto name = reinterpret_cast<NameFn>(platform::librarySymbol(loaded.handle, "tesvira_client_name"));
            out << "path=" << loaded.path << "\nname=" << (name ? name() : "?") << "\n";
        } else if (mode == L"fbclient" && argc >= 4) {
            FbClient client(platform::windows::utf8FromWide(argv[3]));
            out << "path=" << client.libraryPath() << "\n";
        } else {
            return 2;
        }
    } catch (const std::exception& error) {
        out << "error=" << error.what() << "\n";
        return 1;
    }
    return 0;
}
