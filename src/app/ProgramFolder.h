#pragma once

#include <optional>
#include <string>

namespace tesvira {

// The folder that holds the program's files: tesvira.ini, KAMUSTOK.TXT and the
// journals' folder Raporlar (which goes beside the list).
//
// Portable: when tesvira.ini lies beside the executable (a build tree, a copy
// unpacked anywhere), that folder is the program's folder, as it always was;
// on Windows also when KAMUSTOK.TXT lies there (the list beside the .exe, as
// pharmacies have always kept it).
// On Windows the installed folder is Tesvira in the user's Documents
// ("Belgeler\Tesvira"), and the files prepare() writes there have Windows
// examples, CR LF line ends and a UTF-8 byte-order mark (old Notepad reads
// them as UTF-8 then).
// Installed: otherwise (the executable in /usr/bin) the program's folder is
// ~/Tesvira, in the home that HOME names (the user database's without it);
// the current working directory never plays a part. In installed mode prepare() makes the folder with a commented
// tesvira.ini and an OKUBENI.txt that explain what goes there.
//
// The front ends decide once, at the start of anything that reads the
// settings or the list (the window, --import, --list-groups), and prepare the
// folder then; --help, --version and --set-password touch no folder.
class ProgramFolder {
public:
    enum class Mode { Portable, Installed };
    // Whose rules and templates: the system the program runs on, unless a
    // test asks for the other's.
    enum class System { Posix, Windows };
    static System thisSystem() noexcept;

    static constexpr const char* kHomeFolderName = "Tesvira";
    static constexpr const char* kReadMeName = "OKUBENI.txt";

    // Portable when executableFolder holds tesvira.ini, else installed in
    // homeFolder/Tesvira.
    static ProgramFolder decide(const std::string& executableFolder, const std::string& homeFolder,
                                System system = thisSystem());
    // The running program's: the executable's folder and homeFolder().
    static ProgramFolder ofThisProgram();
    // The user's home: the one HOME names, or, when HOME is unset or empty (a
    // service, "env -i"), the one the user database gives this user
    // (platform/ProgramPaths.h).
    static std::string homeFolder();

    Mode mode() const noexcept { return mode_; }
    bool installed() const noexcept { return mode_ == Mode::Installed; }
    // Absolute, without a trailing separator (UTF-8, as the file system
    // names it).
    const std::string& path() const noexcept { return path_; }
    std::string settingsPath() const; // tesvira.ini (Settings::kFileName)
    std::string readMePath() const;

    // Installed mode: makes the folder when missing and writes the settings
    // template and OKUBENI.txt where they are missing; an existing file is
    // never overwritten. Nothing when all is well (and always in portable
    // mode); otherwise what went wrong, a Turkish text naming the folder or
    // the file.
    std::optional<std::string> prepare() const;

    // The contents of the two files prepare() writes (UTF-8).
    static std::string settingsTemplate(System system = thisSystem());
    static std::string readMe(System system = thisSystem());

private:
    ProgramFolder(Mode mode, std::string path, System system) : mode_(mode), system_(system), path_(std::move(path)) {}

    Mode mode_;
    System system_;
    std::string path_;
};

} // namespace tesvira
