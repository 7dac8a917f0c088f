/*
 * Loads the first Firebird client library that opens from a list of candidates. Each failure adds
 * its file and reason to a text that is used only when no candidate loads; it is then thrown as a
 * SystemError that ends with clientLibraryInstallHint.
 */
#include "dbaccess/ClientLibrary.h"

#include "dbaccess/Error.h"
#include "platform/ClientLibrarySearch.h"
#include "platform/SystemKind.h"

namespace tesvira {

std::string clientLibraryInstallHint() {
    return platform::kIsWindows
               ? "Firebird 2.5 Ya Da Sonraki Bir Sürümün İstemcisini (fbclient.dll) Kurunuz Ya Da Dosyasını "
                 "tesvira.ini İçinde client_library= İle Belirtiniz"
               : "Kütüphaneyi Kurunuz (Debian: sudo apt-get install libfbclient2) Ya Da Dosyasını tesvira.ini İçinde "
                 "Belirtiniz";
}

LoadedClientLibrary loadClientLibrary(const std::vector<std::string>& candidates) {
    std::string tried;
    std::string otherWidthFiles;
    for (const std::string& candidate : candidates) {
        std::string why;
        bool otherWidth = false;
        const platform::LibraryHandle handle = platform::loadLibrary(candidate, why, otherWidth);
        if (handle) return {handle, candidate};
        // Files of the other bit width are also gathered separately, so that the error can say a
        // client was found but does not fit this program.
        if (otherWidth) otherWidthFiles += (otherWidthFiles.empty() ? "" : ", ") + candidate;
        // A single candidate is reported within the sentence; several get a line each under a
        // heading.
        if (candidates.size() == 1) {
            tried = " " + candidate + " Yüklenemedi" + (!why.empty() ? " (" + why + ")" : std::string());
        } else {
            tried += "\r\n  " + candidate + (!why.empty() ? " (" + why + ")" : std::string());
        }
    }
    std::string text = candidates.size() == 1 ? "Firebird İstemci Kütüphanesi" + tried
                                              : "Firebird İstemci Kütüphanesi Yüklenemedi; Denenenler:" + tried;
    if (!otherWidthFiles.empty()) {
        const std::string own = std::to_string(platform::programWidth());
        // The two widths, 32 and 64, add up to 96, so subtracting the program's own gives the
        // other: 96 - 64 = 32.
        const std::string other = std::to_string(96 - platform::programWidth());
        text += "\r\nBulunan İstemci Kütüphanesi " + other + " Bitlik (" + otherWidthFiles + "); Bu Program " + own +
                " Bitlik Bir İstemci Kütüphanesi İster";
        if (platform::programWidth() == 32) {
            text += " (64 Bitlik Firebird Kurulumunda WOW64 Klasöründeki fbclient.dll)";
        }
    }
    throw SystemError(text + "\r\n" + clientLibraryInstallHint());
}

} // namespace tesvira
