#pragma once

#include "dbaccess/Error.h"

#include <ibase.h>

#include <string>
#include <utility>

namespace tesvira {

// The Firebird client library, loaded at run time so that a machine without it
// gets a clear message instead of a loader error. Every call into the library
// goes through call(), which runs it under the thread-local "C" locale: Debian's
// client misreads its own configuration files under a Turkish process locale.
class FbClient {
public:
    // The usual soname on Linux; a settings file may name another file.
    static constexpr const char* kDefaultLibrary = "libfbclient.so.2";

    // Loads the library; throws Error naming the library and how to install it.
    explicit FbClient(const std::string& libraryPath = kDefaultLibrary);
    ~FbClient();
    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

    const std::string& libraryPath() const noexcept { return path_; }

    template <typename Fn, typename... Args>
    auto call(Fn fn, Args&&... args) const {
        LocaleScope scope(cLocale_);
        return fn(std::forward<Args>(args)...);
    }

    // Raises DbError with the client's interpretation of a failed status
    // vector, its text in the given encoding.
    [[noreturn]] void raise(const ISC_STATUS* status, TextEncoding encoding = TextEncoding::Windows1254) const;
    // The client's text for a status vector: its lines joined by CR LF, with one
    // period at the very end removed.
    std::string message(const ISC_STATUS* status) const;

    decltype(&::isc_attach_database) attach_database = nullptr;
    decltype(&::isc_detach_database) detach_database = nullptr;
    decltype(&::isc_start_multiple) start_multiple = nullptr;
    decltype(&::isc_commit_retaining) commit_retaining = nullptr;
    decltype(&::isc_rollback_retaining) rollback_retaining = nullptr;
    decltype(&::isc_commit_transaction) commit_transaction = nullptr;
    decltype(&::isc_rollback_transaction) rollback_transaction = nullptr;
    decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement = nullptr;
    decltype(&::isc_dsql_prepare) dsql_prepare = nullptr;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind = nullptr;
    decltype(&::isc_dsql_describe) dsql_describe = nullptr;
    decltype(&::isc_dsql_execute2) dsql_execute2 = nullptr;
    decltype(&::isc_dsql_fetch) dsql_fetch = nullptr;
    decltype(&::isc_dsql_free_statement) dsql_free_statement = nullptr;
    decltype(&::isc_dsql_sql_info) dsql_sql_info = nullptr;
    decltype(&::isc_sqlcode) sqlcode = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;

private:
    class LocaleScope {
    public:
        explicit LocaleScope(locale_t c);
        ~LocaleScope();
        LocaleScope(const LocaleScope&) = delete;
        LocaleScope& operator=(const LocaleScope&) = delete;

    private:
        locale_t previous_;
    };

    std::string path_;
    void* handle_ = nullptr;
    locale_t cLocale_ = nullptr;
};

} // namespace tesvira
