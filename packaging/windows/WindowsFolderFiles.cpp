// Writes into FOLDER the files that the Windows program writes into its
// folder at its first start, as it writes them (app/ProgramFolder: UTF-8
// with a byte-order mark, CR LF): tesvira.ini, every key commented out, and
// OKUBENI.txt. scripts/package-windows.sh puts them into the portable .zip
// and the installer, so that both say what the program says.
//   tesvira_windows_folder_files FOLDER
#include "app/ProgramFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) std::fprintf(stderr, "tesvira_windows_folder_files: cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tesvira_windows_folder_files FOLDER\n");
        return 2;
    }
    using tesvira::ProgramFolder;
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const bool written =
        write(folder / "tesvira.ini", ProgramFolder::settingsTemplate(ProgramFolder::System::Windows)) &&
        write(folder / ProgramFolder::kReadMeName, ProgramFolder::readMe(ProgramFolder::System::Windows));
    return written ? 0 : 1;
}
