/*
 * Turns the arguments after the program's name into a CommandLineOptions or a Turkish refusal
 * text, and holds the help text. Two tables pair option names with the places they set; one loop
 * over the arguments matches each against both and stops at the first that does not fit. Once the
 * loop is through, the gathered flags choose the mode, and combinations that make no sense are
 * refused. The help is written once, in its Linux wording, and two passages are exchanged for
 * Windows.
 */
#include "cli/CommandLineOptions.h"

#include "platform/SystemKind.h"

#include <cstring>
#include <utility>

namespace tesvira {
namespace {

using Options = CommandLineOptions;

// The options that take a value, and where it goes.
struct ValuedOption {
    const char* name;
    // A pointer to member, not to an object: the table is a constant shared by all calls, while
    // the options being filled are local to one call.
    std::optional<std::string> Options::*target;
};
constexpr ValuedOption kValuedOptions[] = {
    {"--group", &Options::group},
    {"--list", &Options::listPath},
    {"--database", &Options::databasePath},
    {"--password-file", &Options::passwordFile},
};

} // namespace

// Without arguments the loop does nothing and the refusal for a missing mode comes back, so
// front() must stay behind the empty() tests.
std::variant<CommandLineOptions, std::string> parseCommandLine(const std::vector<std::string>& arguments) {
    Options options;
    // The password modes stand alone: whatever follows is not read.
    if (!arguments.empty() && arguments.front() == "--set-password") {
        options.mode = Options::Mode::SetPassword;
        return options;
    }
    if (!arguments.empty() && arguments.front() == "--forget-password") {
        options.mode = Options::Mode::ForgetPassword;
        return options;
    }
    bool importMode = false;
    bool listGroupsMode = false;
    bool help = false;
    bool version = false;
    // Flags given twice are as wrong as values given twice.
    const struct {
        const char* name;
        // Points at a local or at a member of options. It must start out false, since a true value
        // is read below as "already given".
        bool* target;
    } flags[] = {
        {"--import", &importMode},
        {"--list-groups", &listGroupsMode},
        {"--help", &help},
        {"--version", &version},
        {"--dry-run", &options.dryRun},
        {"--password-stdin", &options.passwordFromStandardInput},
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // rfind with position 0 can match at the start alone, so this is a prefix test. "-h" is
        // refused as an unknown option, "list.txt" and an empty argument as unexpected ones.
        if (argument.rfind("--", 0) != 0) {
            if (argument.rfind('-', 0) == 0) return "bilinmeyen seçenek: " + argument;
            return "beklenmeyen bağımsız değişken: " + argument;
        }
        const std::size_t equals = argument.find('=');
        // Without "=", equals is npos and substr takes the whole argument. The first "=" divides:
        // "--list=a=b" gives the name "--list" and the value "a=b".
        const std::string name = argument.substr(0, equals);
        // Reached when a password mode is not the first argument, and also for "--set-password=x"
        // in first place, which the exact comparisons above let through.
        if (name == "--set-password" || name == "--forget-password") return name + " tek başına kullanılır";

        bool known = false;
        for (const auto& flag : flags) {
            if (name != flag.name) continue;
            // Even an empty value is refused: "--dry-run=" does not count as "--dry-run".
            if (equals != std::string::npos) return name + " seçeneği değer almaz";
            if (*flag.target) return name + " seçeneği birden çok kez verildi";
            *flag.target = true;
            known = true;
        }
        for (const ValuedOption& valued : kValuedOptions) {
            if (name != valued.name) continue;
            std::optional<std::string>& target = options.*valued.target;
            // A filled optional is the mark of an earlier use, so "--group 1 --group=1" is refused
            // though both values agree.
            if (target) return name + " seçeneği birden çok kez verildi";
            if (equals != std::string::npos) {
                // This form takes any text, so a value that itself starts with "--" has to be
                // given this way: "--group=--x".
                target = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
                // Advancing i consumes the value, so the loop does not meet it again as an
                // argument. A value with a single dash, such as "-5", is accepted here.
                target = arguments[++i];
            } else {
                return name + " seçeneğinin değeri eksik";
            }
            // Catches both "--group=" and an empty argument after "--group"; an optional that is
            // set in the returned options therefore never holds an empty text.
            if (target->empty()) return name + " seçeneğinin değeri boş";
            known = true;
        }
        if (!known) return "bilinmeyen seçenek: " + name;
    }

    // Decided after the loop but before the mode checks: "--import --help" prints the help though
    // the group is missing, while "--help --typo" is still refused. Help wins over version.
    if (help) {
        options.mode = Options::Mode::Help;
        return options;
    }
    if (version) {
        options.mode = Options::Mode::Version;
        return options;
    }
    if (importMode && listGroupsMode) return "--import ile --list-groups birlikte kullanılamaz";
    if (!importMode && !listGroupsMode) return "ne yapılacağı belirtilmedi: --import ya da --list-groups";
    // Giving neither is allowed; the password then comes from the credential store.
    if (options.passwordFile && options.passwordFromStandardInput) {
        return "--password-file ile --password-stdin birlikte kullanılamaz";
    }
    if (importMode) {
        options.mode = Options::Mode::Import;
        // The import dereferences options.group without testing it, so this check must stay ahead
        // of the return.
        if (!options.group) return "--import için --group gerekli (ürün grubunun anahtarı ya da adı)";
        return options;
    }
    options.mode = Options::Mode::ListGroups;
    // The first one given, in this order, is named in the refusal. The database and password
    // options are absent because a listing needs them too.
    for (const auto& [option, given] :
         {std::pair{"--group", options.group.has_value()}, std::pair{"--list", options.listPath.has_value()},
          std::pair{"--dry-run", options.dryRun}}) {
        if (given) return std::string(option) + " seçeneği yalnızca --import ile kullanılır";
    }
    return options;
}

namespace {

// On Windows: what the password's file must be there, and the stop events'
// exit statuses.
std::string forWindows(std::string text) {
    // Replaces the first occurrence and leaves the text unchanged when there is none. Each passage
    // searched for must match usageTextOfLinux byte for byte, line breaks and indentation
    // included; after a rewording on one side alone, Windows would silently show the Linux text.
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        if (at != std::string::npos) text.replace(at, from.size(), to);
    };
    replace("dosya size\n                           ait olmalı ve izinleri 0600 ya da 0400 olmalıdır.\n",
            "dosya düz bir\n                           dosya olmalı (kısayol ya da bağ olamaz).\n");
    replace("130 ya da 143 SIGINT ya da SIGTERM ile durduruldu (o anki satır bitirilir).\n",
            "130 Ctrl+C, 131 Ctrl+Break, 129 konsol penceresi kapatıldı, 143 oturum kapatıldı\n"
            "ya da Windows kapatıldı ile durduruldu (o anki satır bitirilir).\n");
    return text;
}

} // namespace

const std::string& usageText() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string text = platform::kIsWindows ? forWindows(usageTextOfLinux()) : usageTextOfLinux();
    return text;
}

// The summary line and the exit statuses are written out here by hand: a change to summaryLine in
// cli/CommandLine.cpp or to the exitStatus constants has to be repeated in this text.
std::string usageTextOfLinux() {
    return "Kullanım:\n"
           "  tesvira\n"
           "  tesvira --import --group GRUP [--list DOSYA] [--database YOL]\n"
           "          [--password-file DOSYA | --password-stdin] [--dry-run]\n"
           "  tesvira --list-groups [--database YOL] [--password-file DOSYA | --password-stdin]\n"
           "  tesvira --set-password\n"
           "  tesvira --forget-password\n"
           "  tesvira --help\n"
           "  tesvira --version\n"
           "\n"
           "Seçeneksiz başlatılınca pencereyi açar. Seçeneklerle pencere açmadan çalışır:\n"
           "\n"
           "  --import                 Listedeki, veritabanında barkodu olmayan ürünlere stok\n"
           "                           kartı açar ve fiyatlarını kaydeder (pencerenin\n"
           "                           \"Güncelle\" düğmesi gibi). İşlem raporu listenin\n"
           "                           yanındaki Raporlar klasörüne yazılır.\n"
           "  --group GRUP             Yeni kartların ürün grubu: yalnızca rakamsa grubun\n"
           "                           anahtarı (KAYNO), değilse adı (büyük/küçük harf Türkçe\n"
           "                           kurallarıyla). Zorunludur.\n"
           "  --list DOSYA             Okunacak liste (varsayılan: programın klasöründeki\n"
           "                           KAMUSTOK.TXT).\n"
           "  --database YOL           Veritabanı; bu çalışma için tesvira.ini'deki path=\n"
           "                           yerine geçer (dosya yolu, sunucu:yol ya da\n"
           "                           sunucu/port:yol).\n"
           "  --password-file DOSYA    SYSDBA şifresi bu dosyanın ilk satırıdır; dosya size\n"
           "                           ait olmalı ve izinleri 0600 ya da 0400 olmalıdır.\n"
           "  --password-stdin         SYSDBA şifresi standart girdinin ilk satırıdır.\n"
           "                           İkisi de verilmezse şifre, pencerede olduğu gibi\n"
           "                           sistemin kimlik deposundan alınır (kimlik deposu\n"
           "                           olmayan bir SSH oturumunda bu ikisinden biri verilir).\n"
           "  --dry-run                Hiçbir şeyi değiştirmeden (salt okunur) listeyi okur,\n"
           "                           barkodları arar ve gerçek çalışmanın sonucunu sayar;\n"
           "                           rapor yazmaz; standart hataya hiçbir şeyin\n"
           "                           yazılmadığını söyleyen bir satır yazar.\n"
           "  --list-groups            Ürün gruplarını veritabanındaki sırayla ANAHTAR<TAB>AD\n"
           "                           satırları olarak yazar.\n"
           "  --set-password           SYSDBA şifresini standart girdiden okuyup sistemin\n"
           "                           kimlik deposuna kaydeder.\n"
           "  --forget-password        Kayıtlı SYSDBA şifresini kimlik deposundan siler\n"
           "                           (program kaldırılırken ya da bilgisayar devredilirken;\n"
           "                           apt remove şifreyi silmez).\n"
           "  --help                   Bu yardımı yazar.\n"
           "  --version                Sürümü yazar.\n"
           "\n"
           "Pencerenin ileti kutuları standart hataya \"Başlık: metin\" satırı olarak yazılır.\n"
           "Standart çıktının son satırı çalışmanın özetidir:\n"
           "  added=N known=K blank=B card_failed=C price_failed=P without_price=W barcode_too_long=T lines=L journal=YOL\n"
           "\n"
           "Çıkış durumu: 0 tamamlandı, her satır işlendi; 3 tamamlandı ama bazı kart ya da\n"
           "fiyatlar kaydedilemedi ya da barkodu 13 sütuna sığmayan satırlar yazılmadı;\n"
           "1 reddedildi ya da bir hatayla durdu; 2 kullanım hatası;\n"
           "130 ya da 143 SIGINT ya da SIGTERM ile durduruldu (o anki satır bitirilir).\n";
}

// argc is tested first, so argv[1] is read only when it exists. Later arguments do not count: "x
// --help" gives false. A bare "--" gives true, and parseCommandLine then refuses it as unknown.
bool commandLineRequested(int argc, char** argv) { return argc >= 2 && std::strncmp(argv[1], "--", 2) == 0; }

} // namespace tesvira
