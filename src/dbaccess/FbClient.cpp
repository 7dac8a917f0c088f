#include "dbaccess/FbClient.h"

#include "dbaccess/Error.h"

#include <dlfcn.h>
#include <locale.h>
#include <pthread.h>

#include <cerrno>

namespace tesvira {
namespace {

template <typename Fn>
void bind(void* handle, const std::string& path, Fn& target, const char* symbol) {
    void* address = ::dlsym(handle, symbol);
    if (!address) {
        throw SystemError("The Firebird client library " + path + " lacks the function " + symbol +
                    "; install Firebird's client library 3.0 or later (Debian: apt-get install libfbclient2)");
    }
    target = reinterpret_cast<Fn>(address);
}

// The signals a program ends on when asked to (session end, Ctrl-C, closed
// terminal), which it may handle itself.
const sigset_t& heldBackSignals() {
    static const sigset_t set = [] {
        sigset_t signals;
        sigemptyset(&signals);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
        return signals;
    }();
    return set;
}

// Asked by the library before it shuts down; a signal never shuts it down.
extern "C" int refuseShutdownOnSignal(const int reason, const int /*mask*/, void* /*arg*/) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

FbClient::CallScope::CallScope(locale_t locale) noexcept {
    ::pthread_sigmask(SIG_BLOCK, &heldBackSignals(), &previousMask_);
    previousLocale_ = ::uselocale(locale);
    errno = 0;
}

FbClient::CallScope::~CallScope() {
    ::uselocale(previousLocale_);
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

FbClient::FbClient(const std::string& libraryPath) : path_(libraryPath) {
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        throw SystemError("The Firebird client library " + path_ + " could not be loaded" +
                    (why ? std::string(" (") + why + ")" : std::string()) +
                    ". Install it (Debian: apt-get install libfbclient2) or name its file in tesvira.ini");
    }
    clientLocale_ = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (!clientLocale_) {
        ::dlclose(handle_);
        throw Error("The C.UTF-8 locale could not be created for the Firebird client library");
    }
    try {
        bind(handle_, path_, attach_database, "isc_attach_database");
        bind(handle_, path_, detach_database, "isc_detach_database");
        bind(handle_, path_, start_multiple, "isc_start_multiple");
        bind(handle_, path_, commit_retaining, "isc_commit_retaining");
        bind(handle_, path_, rollback_retaining, "isc_rollback_retaining");
        bind(handle_, path_, commit_transaction, "isc_commit_transaction");
        bind(handle_, path_, rollback_transaction, "isc_rollback_transaction");
        bind(handle_, path_, dsql_allocate_statement, "isc_dsql_allocate_statement");
        bind(handle_, path_, dsql_prepare, "isc_dsql_prepare");
        bind(handle_, path_, dsql_describe_bind, "isc_dsql_describe_bind");
        bind(handle_, path_, dsql_describe, "isc_dsql_describe");
        bind(handle_, path_, dsql_execute2, "isc_dsql_execute2");
        bind(handle_, path_, dsql_fetch, "isc_dsql_fetch");
        bind(handle_, path_, dsql_free_statement, "isc_dsql_free_statement");
        bind(handle_, path_, dsql_sql_info, "isc_dsql_sql_info");
        bind(handle_, path_, sqlcode, "isc_sqlcode");
        bind(handle_, path_, interpret, "fb_interpret");
        bind(handle_, path_, shutdown_callback, "fb_shutdown_callback");
        ISC_STATUS_ARRAY status{};
        if (call(shutdown_callback, status, refuseShutdownOnSignal, fb_shut_confirmation, nullptr)) raise(status);
    } catch (...) {
        ::freelocale(clientLocale_);
        ::dlclose(handle_);
        throw;
    }
}

FbClient::~FbClient() {
    // The library stays mapped: its own exit handlers still run at process end
    // and must find their code there.
    ::freelocale(clientLocale_);
}

std::string FbClient::message(const ISC_STATUS* status) const {
    std::string text;
    const ISC_STATUS* cursor = status;
    char line[1024];
    while (call(interpret, line, static_cast<unsigned>(sizeof line), &cursor) > 0) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void FbClient::raise(const ISC_STATUS* status, TextEncoding encoding) const {
    const long sqlCode = call(sqlcode, status);
    const long gdsCode = (status[0] == 1 && status[1] != 0) ? static_cast<long>(status[1]) : 0;
    throw DbError(message(status), sqlCode, gdsCode, encoding);
}

} // namespace tesvira
