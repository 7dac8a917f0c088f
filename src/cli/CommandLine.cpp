#include "cli/CommandLine.h"

#include "cli/ConsoleHost.h"
#include "cli/GroupArgument.h"
#include "cli/PasswordInput.h"
#include "dbaccess/Session.h"
#include "import/FieldConversions.h"
#include "import/ImportRun.h"
#include "import/StockListFile.h"
#include "import/StopDeadline.h"
#include "import/StopRequest.h"
#include "ui/ErrorReport.h"
#include "ui/PasswordStore.h"
#include "ui/ProgramFolder.h"
#include "ui/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#ifndef TESVIRA_VERSION
#error "TESVIRA_VERSION must give the program's version"
#endif

namespace tesvira {
namespace {

using Options = CommandLineOptions;

// The options that take a value, and where it goes.
struct ValuedOption {
    const char* name;
    std::optional<std::string> Options::*target;
};
constexpr ValuedOption kValuedOptions[] = {
    {"--group", &Options::group},
    {"--list", &Options::listPath},
    {"--database", &Options::databasePath},
    {"--password-file", &Options::passwordFile},
};

void printError(const std::string& utf8Text) {
    std::fprintf(stderr, "tesvira: %s\n", utf8Text.c_str());
}

std::string summaryLine(const RunSummary& summary, const std::string& journalPath) {
    return "added=" + std::to_string(summary.added) + " known=" + std::to_string(summary.known) +
           " blank=" + std::to_string(summary.blank) + " card_failed=" + std::to_string(summary.cardFailed) +
           " price_failed=" + std::to_string(summary.priceFailed) +
           " without_price=" + std::to_string(summary.withoutPrice) + " lines=" + std::to_string(summary.lines) +
           " journal=" + journalPath;
}

// Where the password comes from: a file, standard input, or, as for the
// window, the credential store; from the store, loginHint says how that went,
// for the report of a login the server refuses. Nothing when a file or
// standard input gave none; the reason is printed.
std::optional<std::string> databasePassword(const Options& options, QString& loginHint) {
    if (!options.passwordFile && !options.passwordFromStandardInput) {
        PasswordRead read = PasswordStore::read(QString::fromLatin1(ConnectionSettings::kUserName));
        loginHint = loginRefusalHint(read);
        return std::move(read.password);
    }
    PasswordInput input =
        options.passwordFile ? passwordFromFile(*options.passwordFile) : passwordFromStandardInput();
    if (!input.password) printError(input.refusal);
    return std::move(input.password);
}

int listGroups(Session& session) {
    std::fputs(groupListing(session.groups()).c_str(), stdout);
    return exitStatus::kCompleted;
}

int import(const Options& options, const Settings& settings, const ProgramFolder& folder, Session& session,
           ConsoleHost& console, StopDeadline& stopDeadline) {
    const GroupMatch match = findGroup(session.groups(), *options.group);
    if (!std::holds_alternative<std::int32_t>(match)) {
        printError(std::holds_alternative<GroupAmbiguous>(match)
                       ? "bu adı taşıyan birden çok ürün grubu var, anahtarıyla seçin: " + *options.group
                       : "ürün grubu bulunamadı: " + *options.group);
        std::fprintf(stderr, "Ürün grupları (anahtar, ad):\n%s", groupListing(session.groups()).c_str());
        return exitStatus::kRefused;
    }

    RegionalSettings regional = RegionalSettings::fromSystemLocale();
    if (settings.listDateOrder) regional.dateOrder = *settings.listDateOrder;
    ImportRun importRun(session, console, console, regional, currentYear());
    if (options.listPath) {
        importRun.setListPath(*options.listPath);
    } else {
        importRun.setListPath(QFile::encodeName(folder.stockListPath()).toStdString());
        if (folder.installed()) importRun.setListFolderShown(QDir::toNativeSeparators(folder.path()).toStdString());
    }
    importRun.setDryRun(options.dryRun);
    console.followSummary(importRun.summary());

    ImportRun::Outcome outcome = ImportRun::Outcome::Refused;
    // Should the program end at the stop deadline: the journal's last row
    // and the summary of what was committed.
    const StopDeadline::ActionScope deadlineSummary(stopDeadline, [&importRun] {
        if (const std::optional<ImportRun::DeadlineEnd> end = importRun.endAtDeadline()) {
            std::printf("%s\n", summaryLine(end->summary, end->journalPath).c_str());
        }
    });
    const bool ended = runReported(console, [&] { outcome = importRun.run(std::get<std::int32_t>(match)); });
    console.endProgress();
    // The window shows this before its final message; a run that stopped has
    // none, so it comes last here.
    if (const std::optional<std::string> problem = importRun.journalProblem();
        problem && (!ended || outcome == ImportRun::Outcome::Stopped)) {
        console.show(*problem, "Dikkat");
    }
    std::printf("%s\n", summaryLine(importRun.summary(), importRun.journalPath()).c_str());
    std::fflush(stdout);

    if (!ended || outcome == ImportRun::Outcome::Refused) return exitStatus::kRefused;
    if (outcome == ImportRun::Outcome::Stopped) return stopSignal() ? 128 + stopSignal() : exitStatus::kRefused;
    const RunSummary& summary = importRun.summary();
    return summary.cardFailed > 0 || summary.priceFailed > 0 ? exitStatus::kSomeLinesFailed : exitStatus::kCompleted;
}

int run(const Options& options, int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ConsoleHost console(stderr, ::isatty(STDERR_FILENO) == 1);
    const ProgramFolder folder = ProgramFolder::ofThisProgram();
    if (const std::optional<QString> problem = folder.prepare()) console.report(*problem, QStringLiteral("Dikkat"));
    const Settings settings = Settings::load(folder.settingsPath());
    // With --database the settings' path is not used: a missing file, or one
    // without a usable path (the template of a new program folder), is
    // nothing to warn of.
    for (const QString& problem : settings.problems) {
        if (options.databasePath && problem == settings.pathProblem) continue;
        console.report(problem, QStringLiteral("Dikkat"));
    }
    if (!options.databasePath && !settings.databasePathUsable) return exitStatus::kRefused;
    std::unique_ptr<FbClient> client;
    if (!runReported(console, [&] { client = std::make_unique<FbClient>(settings.clientLibrary); })) {
        return exitStatus::kRefused;
    }
    // Installed after the library, whose own handlers call these in turn.
    installStopSignalHandlers();
    // A stop request that comes while a client call waits for a server that
    // does not answer ends the program at the deadline; it outlives the
    // session, whose end commits and detaches.
    StopDeadline stopDeadline;
    stopDeadline.armOnStopRequest();

    ConnectionSettings connection;
    connection.databasePath = options.databasePath.value_or(settings.databasePath);
    // Listing the groups and a dry run change nothing, not even the header.
    const bool looksOnly = options.mode == Options::Mode::ListGroups || options.dryRun;
    connection.access = looksOnly ? AccessMode::ReadOnly : AccessMode::ReadWrite;
    QString loginHint;
    std::optional<std::string> password = databasePassword(options, loginHint);
    if (!password) return exitStatus::kRefused;
    connection.password = std::move(*password);

    Session session(*client, std::move(connection));
    const bool opened = runReported(console, [&] {
        try {
            session.open();
        } catch (...) {
            // A refused login says first how the password was obtained.
            rethrowWithLoginRefusalHint(loginHint);
        }
    });
    if (!opened) return exitStatus::kRefused;
    if (options.mode == Options::Mode::ListGroups) return listGroups(session);
    return import(options, settings, folder, session, console, stopDeadline);
}

} // namespace

std::variant<CommandLineOptions, std::string> parseCommandLine(const std::vector<std::string>& arguments) {
    Options options;
    bool importMode = false;
    bool listGroupsMode = false;
    bool help = false;
    bool version = false;
    // Flags given twice are as wrong as values given twice.
    const struct {
        const char* name;
        bool* target;
    } flags[] = {
        {"--import", &importMode},           {"--list-groups", &listGroupsMode},
        {"--help", &help},                   {"--version", &version},
        {"--dry-run", &options.dryRun},      {"--password-stdin", &options.passwordFromStandardInput},
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0) {
            if (argument.rfind('-', 0) == 0) return "bilinmeyen seçenek: " + argument;
            return "beklenmeyen bağımsız değişken: " + argument;
        }
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name == "--set-password") return "--set-password tek başına kullanılır";

        bool known = false;
        for (const auto& flag : flags) {
            if (name != flag.name) continue;
            if (equals != std::string::npos) return name + " seçeneği değer almaz";
            if (*flag.target) return name + " seçeneği birden çok kez verildi";
            *flag.target = true;
            known = true;
        }
        for (const ValuedOption& valued : kValuedOptions) {
            if (name != valued.name) continue;
            std::optional<std::string>& target = options.*valued.target;
            if (target) return name + " seçeneği birden çok kez verildi";
            if (equals != std::string::npos) {
                target = argument.substr(equals + 1);
            } else if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) {
                target = arguments[++i];
            } else {
                return name + " seçeneğinin değeri eksik";
            }
            if (target->empty()) return name + " seçeneğinin değeri boş";
            known = true;
        }
        if (!known) return "bilinmeyen seçenek: " + name;
    }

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
    if (options.passwordFile && options.passwordFromStandardInput) {
        return "--password-file ile --password-stdin birlikte kullanılamaz";
    }
    if (importMode) {
        options.mode = Options::Mode::Import;
        if (!options.group) return "--import için --group gerekli (ürün grubunun anahtarı ya da adı)";
        return options;
    }
    options.mode = Options::Mode::ListGroups;
    for (const auto& [option, given] : {std::pair{"--group", options.group.has_value()},
                                        std::pair{"--list", options.listPath.has_value()},
                                        std::pair{"--dry-run", options.dryRun}}) {
        if (given) return std::string(option) + " seçeneği yalnızca --import ile kullanılır";
    }
    return options;
}

const std::string& usageText() {
    static const std::string text =
        "Kullanım:\n"
        "  tesvira\n"
        "  tesvira --import --group GRUP [--list DOSYA] [--database YOL]\n"
        "          [--password-file DOSYA | --password-stdin] [--dry-run]\n"
        "  tesvira --list-groups [--database YOL] [--password-file DOSYA | --password-stdin]\n"
        "  tesvira --set-password\n"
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
        "  --password-file DOSYA    SYSDBA parolası bu dosyanın ilk satırıdır; dosya size\n"
        "                           ait olmalı ve izinleri 0600 ya da 0400 olmalıdır.\n"
        "  --password-stdin         SYSDBA parolası standart girdinin ilk satırıdır.\n"
        "                           İkisi de verilmezse parola, pencerede olduğu gibi\n"
        "                           sistemin parola deposundan alınır.\n"
        "  --dry-run                Hiçbir şeyi değiştirmeden (salt okunur) listeyi okur,\n"
        "                           barkodları arar ve gerçek çalışmanın sonucunu sayar;\n"
        "                           rapor yazmaz.\n"
        "  --list-groups            Ürün gruplarını veritabanındaki sırayla ANAHTAR<TAB>AD\n"
        "                           satırları olarak yazar.\n"
        "  --set-password           SYSDBA parolasını standart girdiden okuyup sistemin\n"
        "                           parola deposuna kaydeder.\n"
        "  --help                   Bu yardımı yazar.\n"
        "  --version                Sürümü yazar.\n"
        "\n"
        "Pencerenin ileti kutuları standart hataya \"Başlık: metin\" satırı olarak yazılır.\n"
        "Standart çıktının son satırı çalışmanın özetidir:\n"
        "  added=N known=K blank=B card_failed=C price_failed=P without_price=W lines=L journal=YOL\n"
        "\n"
        "Çıkış durumu: 0 tamamlandı, her satır işlendi; 3 tamamlandı ama bazı kart ya da\n"
        "fiyatlar kaydedilemedi; 1 reddedildi ya da bir hatayla durdu; 2 kullanım hatası;\n"
        "130 ya da 143 SIGINT ya da SIGTERM ile durduruldu (o anki satır bitirilir).\n";
    return text;
}

bool commandLineRequested(int argc, char** argv) { return argc >= 2 && std::strncmp(argv[1], "--", 2) == 0; }

int runCommandLine(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const std::variant<Options, std::string> parsed = parseCommandLine(arguments);
    if (const std::string* error = std::get_if<std::string>(&parsed)) {
        printError(*error);
        std::fputs("Kullanımı görmek için: tesvira --help\n", stderr);
        return exitStatus::kUsageError;
    }
    const Options& options = std::get<Options>(parsed);
    switch (options.mode) {
    case Options::Mode::Help:
        std::fputs(usageText().c_str(), stdout);
        return exitStatus::kCompleted;
    case Options::Mode::Version:
        std::printf("tesvira %s\n", TESVIRA_VERSION);
        return exitStatus::kCompleted;
    case Options::Mode::Import:
    case Options::Mode::ListGroups:
        break;
    }
    return run(options, argc, argv);
}

} // namespace tesvira
