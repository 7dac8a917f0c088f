#pragma once

#include "dbaccess/Error.h"
#include "platform/ClientCallConditions.h"
#include "platform/SharedLibrary.h"

#include <ibase.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tesvira {

// The Firebird client library, loaded at run time so that a machine without it
// gets a clear message instead of a loader error. Every call into the library
// goes through call(), which runs it under a thread-local "C.UTF-8" locale:
// Debian's client misreads its own configuration files under a Turkish process
// locale, and it takes file names and the password as text of the thread's
// character set, which must be UTF-8 for Turkish letters to pass.
//
// The library would shut down every attachment on SIGINT or SIGTERM and leave
// the program running without its connection; it is told to refuse that, so
// the program handles these signals itself (see import/StopRequest.h). While
// the library works, SIGINT, SIGTERM and SIGHUP are held back, and errno is
// cleared before each call (platform/ClientCallConditions.h says why).
//
// A call into the library cannot be interrupted: one that waits for a server
// that does not answer waits until the server answers or the operating
// system gives up on the connection. The client records when the call in
// progress began, so that another thread can tell the user that it waits.
class FbClient {
public:
    // The usual soname on Linux; a settings file may name another file. What
    // the settings hold without client_library=: the program start then
    // searches platform::defaultClientLibraries() instead (on Windows the
    // DLLs beside the program, the registry's install, the system's search).
    static constexpr const char* kDefaultLibrary = "libfbclient.so.2";

    // Loads the library; throws SystemError naming the library and how to install it.
    explicit FbClient(const std::string& libraryPath = kDefaultLibrary);
    // Loads the first of the candidates that loads (dbaccess/ClientLibrary.h);
    // platform::defaultClientLibraries() is the search without a setting.
    explicit FbClient(const std::vector<std::string>& candidates);
    ~FbClient();
    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

    const std::string& libraryPath() const noexcept { return path_; }

    // Not empty: the embedded engine must not be used in this process, and
    // this Turkish text says why (see EngineLockFolder.h, chosen when the
    // first client is loaded).
    const std::string& embeddedEngineRefusal() const noexcept { return embeddedRefusal_; }

    // For as long as it lives on a thread: the library's thread locale, the
    // signals held back. Every call() sets these up and restores them; a
    // scope held around a run of calls (the rows of a long query) makes them
    // do so once for the whole run instead, which saves two system calls per
    // call. The code between the calls then runs under the same conditions.
    // errno is cleared and the call's start recorded (currentCallDuration)
    // before every call all the same.
    //
    // An untimed scope records no start, neither its own nor that of any call
    // made on its thread while it lives: for a thread of its own whose waits
    // are nobody's (the import guard renewing its lease), so that they never
    // pass for a wait of the thread the user is waiting for.
    struct Untimed {
        explicit Untimed() = default;
    };
    static constexpr Untimed untimed{};

    class CallScope {
    public:
        explicit CallScope(const FbClient& client) noexcept
            : CallScope(client.conditions_, client.callStartedAt_, false) {}
        CallScope(const FbClient& client, Untimed) noexcept
            : CallScope(client.conditions_, client.callStartedAt_, true) {}
        ~CallScope();
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        friend class FbClient;
        CallScope(const platform::ClientCallConditions& conditions, std::atomic<std::int64_t>& startedAt,
                  bool untimed) noexcept;

        bool outermost_;
        bool untimed_; // made untimed itself, not only through an outer scope
        bool timed_;   // records its start
        std::atomic<std::int64_t>& startedAt_;
        std::int64_t start_ = 0;
    };

    template <typename Fn, typename... Args>
    auto call(Fn fn, Args&&... args) const {
        CallScope scope(conditions_, callStartedAt_, false);
        return fn(std::forward<Args>(args)...);
    }

    // How long the call into the library now in progress has been running;
    // zero when none is. Any thread may ask. Meant for a program that calls
    // the library from one thread at a time (calls in untimed scopes aside):
    // of two calls at once, the later one is timed.
    std::chrono::steady_clock::duration currentCallDuration() const noexcept;

    // How the client's texts are encoded: through an attachment (WIN1254,
    // its character set), or in the locale's encoding (the C.UTF-8 thread
    // locale of the calls) before any attachment, when a failed attach names
    // the database file.
    enum class TextSource { Attachment, Locale };
    // Raises DbError with the client's interpretation of a failed status
    // vector, its text converted to UTF-8 from the source's encoding.
    [[noreturn]] void raise(const ISC_STATUS* status, TextSource source = TextSource::Attachment) const;
    // The client's text for a status vector: its lines joined by CR LF, with one
    // period at the very end removed.
    std::string message(const ISC_STATUS* status) const;

    // The library's entry points, bound once when it is loaded; call them
    // through call().
    struct Api {
        decltype(&::isc_attach_database) attachDatabase = nullptr;
        decltype(&::isc_detach_database) detachDatabase = nullptr;
        decltype(&::isc_database_info) databaseInfo = nullptr;
        decltype(&::isc_start_multiple) startMultiple = nullptr;
        decltype(&::isc_commit_retaining) commitRetaining = nullptr;
        decltype(&::isc_rollback_retaining) rollbackRetaining = nullptr;
        decltype(&::isc_commit_transaction) commitTransaction = nullptr;
        decltype(&::isc_rollback_transaction) rollbackTransaction = nullptr;
        decltype(&::isc_dsql_allocate_statement) dsqlAllocateStatement = nullptr;
        decltype(&::isc_dsql_prepare) dsqlPrepare = nullptr;
        decltype(&::isc_dsql_describe_bind) dsqlDescribeBind = nullptr;
        decltype(&::isc_dsql_describe) dsqlDescribe = nullptr;
        decltype(&::isc_dsql_execute2) dsqlExecute2 = nullptr;
        decltype(&::isc_dsql_fetch) dsqlFetch = nullptr;
        decltype(&::isc_dsql_free_statement) dsqlFreeStatement = nullptr;
        decltype(&::isc_dsql_sql_info) dsqlSqlInfo = nullptr;
        decltype(&::isc_sqlcode) sqlCode = nullptr;
        decltype(&::fb_interpret) interpret = nullptr;
        decltype(&::fb_shutdown_callback) shutdownCallback = nullptr;
    };
    const Api& api() const noexcept { return api_; }

private:
    std::string path_;
    std::string embeddedRefusal_;
    Api api_;
    platform::LibraryHandle library_;
    platform::ClientCallConditions conditions_;
    // steady_clock ticks at the start of the call in progress; 0: none.
    mutable std::atomic<std::int64_t> callStartedAt_{0};
};

} // namespace tesvira
