#include "dbaccess/FbClient.h"

#include "dbaccess/ClientLibrary.h"
#include "dbaccess/Cp1254.h"
#include "dbaccess/EngineLockFolder.h"
#include "dbaccess/Error.h"
#include "platform/SystemKind.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tesvira {
namespace {

template <typename Fn>
void bindEntry(platform::LibraryHandle library, const std::string& path, Fn& target, const char* symbol) {
    void* address = platform::librarySymbol(library, symbol);
    if (!address) {
        const char* minimum =
            platform::kIsWindows
                ? "Firebird 2.5 Ya Da Sonraki Bir İstemci Kütüphanesini (fbclient.dll) Kurunuz"
                : "Firebird 3.0 Ya Da Sonraki Bir İstemci Kütüphanesini Kurunuz (Debian: sudo apt-get install libfbclient2)";
        throw SystemError("Firebird İstemci Kütüphanesi " + path + " İçinde " + symbol + " İşlevi Yok\r\n" + minimum);
    }
    target = reinterpret_cast<Fn>(address);
}

// Asked by the library before it shuts down; a signal never shuts it down.
extern "C" int refuseShutdownOnSignal(const int reason, const int /*mask*/, void* /*arg*/) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

// The error codes of a status vector, in order; its warnings are left out.
std::vector<long> errorCodes(const ISC_STATUS* status) {
    std::vector<long> codes;
    for (const ISC_STATUS* item = status; *item != isc_arg_end && *item != isc_arg_warning;) {
        const ISC_STATUS kind = *item++;
        if (kind == isc_arg_gds) {
            if (*item != 0) codes.push_back(static_cast<long>(*item));
            ++item;
        } else if (kind == isc_arg_cstring) {
            item += 2; // length, then the text
        } else {
            ++item; // one value: a number, a text, a system's code
        }
    }
    return codes;
}

// Call scopes open on this thread; only the outermost one sets the locale
// and the signal mask.
thread_local int openCallScopes = 0;
// Untimed call scopes open on this thread; while there is one, no scope on
// the thread records its start.
thread_local int openUntimedScopes = 0;

} // namespace

FbClient::CallScope::CallScope(const platform::ClientCallConditions& conditions, std::atomic<std::int64_t>& startedAt,
                               bool untimed) noexcept
    : outermost_(openCallScopes++ == 0), untimed_(untimed), timed_(!untimed && openUntimedScopes == 0),
      startedAt_(startedAt) {
    if (untimed_) ++openUntimedScopes;
    if (timed_) {
        start_ = std::chrono::steady_clock::now().time_since_epoch().count();
        startedAt_.store(start_);
    }
    if (outermost_) conditions.enter();
    platform::ClientCallConditions::beforeEachCall();
}

FbClient::CallScope::~CallScope() {
    --openCallScopes;
    if (untimed_) --openUntimedScopes;
    if (timed_) {
        // Cleared only when no later call has recorded its own start meanwhile.
        std::int64_t mine = start_;
        startedAt_.compare_exchange_strong(mine, 0);
    }
    if (outermost_) platform::ClientCallConditions::leave();
}

std::chrono::steady_clock::duration FbClient::currentCallDuration() const noexcept {
    const std::int64_t started = callStartedAt_.load();
    if (started == 0) return std::chrono::steady_clock::duration::zero();
    const auto elapsed =
        std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(started);
    return std::max(elapsed, std::chrono::steady_clock::duration::zero());
}

FbClient::FbClient(const std::string& libraryPath) : FbClient(std::vector<std::string>{libraryPath}) {}

FbClient::FbClient(const std::vector<std::string>& candidates) {
    LoadedClientLibrary loaded = loadClientLibrary(candidates);
    library_ = loaded.handle;
    path_ = std::move(loaded.path);
    if (!conditions_.ready()) {
        platform::unloadLibrary(library_);
        throw Error("Firebird İstemci Kütüphanesi İçin C.UTF-8 Yerel Ayarı Oluşturulamadı");
    }
    // Before any call into the library, which fixes its lock folder.
    embeddedRefusal_ = EngineLockFolder::choose(library_, conditions_).refusal;
    try {
        bindEntry(library_, path_, api_.attachDatabase, "isc_attach_database");
        bindEntry(library_, path_, api_.databaseInfo, "isc_database_info");
        bindEntry(library_, path_, api_.detachDatabase, "isc_detach_database");
        bindEntry(library_, path_, api_.startMultiple, "isc_start_multiple");
        bindEntry(library_, path_, api_.commitRetaining, "isc_commit_retaining");
        bindEntry(library_, path_, api_.rollbackRetaining, "isc_rollback_retaining");
        bindEntry(library_, path_, api_.commitTransaction, "isc_commit_transaction");
        bindEntry(library_, path_, api_.rollbackTransaction, "isc_rollback_transaction");
        bindEntry(library_, path_, api_.dsqlAllocateStatement, "isc_dsql_allocate_statement");
        bindEntry(library_, path_, api_.dsqlPrepare, "isc_dsql_prepare");
        bindEntry(library_, path_, api_.dsqlDescribeBind, "isc_dsql_describe_bind");
        bindEntry(library_, path_, api_.dsqlDescribe, "isc_dsql_describe");
        bindEntry(library_, path_, api_.dsqlExecute2, "isc_dsql_execute2");
        bindEntry(library_, path_, api_.dsqlFetch, "isc_dsql_fetch");
        bindEntry(library_, path_, api_.dsqlFreeStatement, "isc_dsql_free_statement");
        bindEntry(library_, path_, api_.dsqlSqlInfo, "isc_dsql_sql_info");
        bindEntry(library_, path_, api_.sqlCode, "isc_sqlcode");
        bindEntry(library_, path_, api_.interpret, "fb_interpret");
        bindEntry(library_, path_, api_.shutdownCallback, "fb_shutdown_callback");
        ISC_STATUS_ARRAY status{};
        if (call(api_.shutdownCallback, status, refuseShutdownOnSignal, fb_shut_confirmation, nullptr)) raise(status);
    } catch (...) {
        platform::unloadLibrary(library_);
        throw;
    }
}

FbClient::~FbClient() {
    // The library stays mapped: its own exit handlers still run at process end
    // and must find their code there.
}

std::string FbClient::message(const ISC_STATUS* status) const {
    std::string text;
    const ISC_STATUS* cursor = status;
    char line[1024];
    while (call(api_.interpret, line, static_cast<unsigned>(sizeof line), &cursor) > 0) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void FbClient::raise(const ISC_STATUS* status, TextSource source) const {
    const long sqlCode = call(api_.sqlCode, status);
    const std::string text = message(status);
    throw DbError(source == TextSource::Attachment ? utf8FromCp1254(text) : text, sqlCode, errorCodes(status));
}

} // namespace tesvira
