// A test-only fbclient.dll for Windows programs run under Wine on this
// machine: a Wine builtin DLL (an ELF library built with winegcc; its export
// list is fbclient.spec, the suffix Wine's tools require) whose exports call
// Debian's Linux client library, libfbclient.so.2 (the i386 one in a 32-bit
// DLL), so that a Windows build of the program reaches a real Firebird here,
// embedded or through a server. The shipped program loads the real
// fbclient.dll; this one exists for the tests.
//
// What it adds to a plain forward:
// - Database names: the Linux client would read "C:\..." as a host named C.
//   "X:\..." and "host[/port]:X:\..." become the Linux path of that Wine drive
//   path (through wine_get_unix_file_name and realpath, since the prefix's
//   dosdevices/c: has a colon Firebird would take for a host separator). Any
//   other name ("/tmp/x.fdb", "127.0.0.1/3050:/tmp/x.fdb", an alias) passes
//   as it is.
// - Text encodings: a Windows client takes the database name and the
//   parameter block's user name, password and role in the ANSI code page
//   (1254 on a Turkish Windows), or in UTF-8 when the block carries
//   isc_dpb_utf8_filename. Every Linux client call runs under a thread-local
//   "C.UTF-8" locale (under the process's tr_TR.UTF-8 locale the Linux client
//   misreads its own configuration), so these texts are given to it in UTF-8.
//   The client's message texts come back as the Linux client writes them.
// - struct tm: 36 bytes in msvcrt, 44 (i386) or 56 (x86_64) in glibc.
// - isc_start_transaction is variadic: its arguments are rebuilt into the
//   array isc_start_multiple takes.
// - fb_shutdown_callback: the Windows callback is called through a Linux one.
//   fb_shutdown calls it on the caller's thread; a shutdown on a signal would
//   call it from a thread of the Linux client, running Windows code outside a
//   Wine thread (untested, and likely to crash).
// Handles, status vectors, XSQLDA and ISC_QUAD have the same layout on both
// sides and pass unchanged.

// Wine's windows.h, built for ELF, needs va_list first.
#include <dlfcn.h>
#include <locale.h>
#include <string.h>

#include <limits.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

using Status = intptr_t; // ISC_STATUS
using Handle = void;     // FB_API_HANDLE, only ever passed by address

constexpr unsigned char kDpbVersion1 = 1;
constexpr unsigned char kDpbUserName = 28;
constexpr unsigned char kDpbPassword = 29;
constexpr unsigned char kDpbSqlRoleName = 60;
constexpr unsigned char kDpbUtf8Filename = 77;

[[noreturn]] void fail(const char* what, const char* detail) {
    fprintf(stderr, "fbclient bridge: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    fflush(stderr);
    abort();
}

// The Linux client, loaded on first use: FBCLIENT_BRIDGE_LIBRARY names another file.
void* client() {
    static void* const handle = [] {
        const char* path = getenv("FBCLIENT_BRIDGE_LIBRARY");
        void* loaded = dlopen(path && *path ? path : "libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!loaded) fail("cannot load the Linux Firebird client", dlerror());
        return loaded;
    }();
    return handle;
}

void* symbol(const char* name) {
    void* address = dlsym(client(), name);
    if (!address) fail("the Linux Firebird client lacks", name);
    return address;
}

// For the duration of one call into the Linux client: the thread's locale is C.UTF-8.
class ClientScope {
public:
    ClientScope() : previous_(uselocale(locale())) {}
    ~ClientScope() { uselocale(previous_); }
    ClientScope(const ClientScope&) = delete;
    ClientScope& operator=(const ClientScope&) = delete;

private:
    static locale_t locale() {
        static const locale_t utf8 = [] {
            const locale_t made = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
            if (!made) fail("cannot make the C.UTF-8 locale", nullptr);
            return made;
        }();
        return utf8;
    }
    locale_t previous_;
};

template <typename Fn>
Fn* bound(const char* name) {
    return reinterpret_cast<Fn*>(symbol(name));
}

// Declares a bridge_NAME export with the Windows calling convention that calls
// the Linux client's NAME with the same arguments.
#define FORWARD(ret, name, params, args)                 \
    extern "C" ret WINAPI bridge_##name params {         \
        static const auto fn = bound<ret params>(#name); \
        ClientScope scope;                               \
        return fn args;                                  \
    }

bool isAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// UTF-16 text ending in a zero. (No std::wstring: winegcc's wchar_t is 16 bits
// wide, libstdc++'s compiled wstring 32.)
using WideText = std::vector<WCHAR>;

WideText toWide(const char* text, size_t length, UINT codePage) {
    const int size = length ? MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0) : 0;
    WideText wide(static_cast<size_t>(size > 0 ? size : 0) + 1, 0);
    if (size > 0) MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), wide.data(), size);
    return wide;
}

std::string toUtf8(const WideText& wide) {
    const int length = static_cast<int>(wide.size()) - 1;
    const int size =
        length > 0 ? WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr) : 0;
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), size, nullptr, nullptr);
    return text;
}

// A Windows caller's text in UTF-8.
std::string callerTextToUtf8(const char* text, size_t length, bool utf8) {
    if (utf8 || isAscii(text, length)) return std::string(text, length);
    return toUtf8(toWide(text, length, CP_ACP));
}

bool isDrivePath(const std::string& name, size_t at) {
    return name.size() >= at + 3 && ((name[at] >= 'A' && name[at] <= 'Z') || (name[at] >= 'a' && name[at] <= 'z')) &&
           name[at + 1] == ':' && (name[at + 2] == '\\' || name[at + 2] == '/');
}

// The Linux path of a Wine drive path (UTF-8) that exists, with every link
// resolved; "" when there is none.
std::string resolvedLinuxPath(const std::string& drivePath) {
    const WideText wide = toWide(drivePath.data(), drivePath.size(), CP_UTF8);
    char* unixName = wine_get_unix_file_name(wide.data());
    if (!unixName) return std::string();
    char resolved[PATH_MAX];
    const bool found = realpath(unixName, resolved) != nullptr;
    HeapFree(GetProcessHeap(), 0, unixName);
    return found ? std::string(resolved) : std::string();
}

// The Linux path of a Wine drive path (UTF-8): its deepest folder that exists,
// with every link resolved, and the rest of the path below it, so that a file
// that does not exist yet (a database to create), or whose folders do not
// either, is named where Windows would look for it.
std::string linuxPathOf(const std::string& drivePath) {
    std::string folder = drivePath;
    std::string rest;
    for (;;) {
        const std::string resolved = resolvedLinuxPath(folder);
        if (!resolved.empty()) return resolved + rest;
        const size_t separator = folder.find_last_of("\\/");
        if (separator == std::string::npos || folder.size() <= 3) return drivePath; // no such drive
        std::string name = folder.substr(separator + 1);
        rest = (name.empty() ? std::string() : "/" + name) + rest;
        folder = folder.substr(0, separator > 2 ? separator : 3); // "C:\" stays a path
    }
}

// The name the Linux client gets for a Windows caller's database name.
std::string linuxDatabaseName(const char* name, size_t length, bool utf8) {
    const std::string text = callerTextToUtf8(name, length, utf8);
    if (isDrivePath(text, 0)) return linuxPathOf(text);
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 1 && isDrivePath(text, colon + 1))
        return text.substr(0, colon + 1) + linuxPathOf(text.substr(colon + 1));
    return text;
}

bool hasUtf8Filename(const unsigned char* dpb, size_t length) {
    if (length == 0 || dpb[0] != kDpbVersion1) return false;
    for (size_t at = 1; at + 1 < length;) {
        if (dpb[at] == kDpbUtf8Filename) return true;
        at += 2 + dpb[at + 1];
    }
    return false;
}

// The parameter block with its texts in UTF-8: unchanged when it is already
// (isc_dpb_utf8_filename), pure ASCII, or of a version other than 1.
std::string linuxDpb(const char* dpb, size_t length, bool utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(dpb);
    std::string block(dpb ? dpb : "", dpb ? length : 0);
    if (utf8 || !dpb || length == 0 || bytes[0] != kDpbVersion1 || isAscii(dpb, length)) return block;
    std::string converted(1, static_cast<char>(kDpbVersion1));
    for (size_t at = 1; at < length;) {
        const unsigned char tag = bytes[at];
        if (at + 1 >= length || at + 2 + bytes[at + 1] > length) return block; // malformed: the client says so
        const size_t itemLength = bytes[at + 1];
        std::string value(dpb + at + 2, itemLength);
        if (tag == kDpbUserName || tag == kDpbPassword || tag == kDpbSqlRoleName) {
            value = callerTextToUtf8(value.data(), value.size(), false);
            if (value.size() > 255) return block;
        }
        converted += static_cast<char>(tag);
        converted += static_cast<char>(value.size());
        converted += value;
        at += 2 + itemLength;
    }
    return converted;
}

size_t nameLength(const char* name, unsigned short length) { return length ? length : (name ? strlen(name) : 0); }

// msvcrt's struct tm and glibc's.
struct WindowsTm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
};
struct LinuxTm {
    int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
    long tm_gmtoff;
    const char* tm_zone;
};

LinuxTm toLinux(const WindowsTm* from) {
    LinuxTm to{};
    memcpy(&to, from, sizeof(WindowsTm));
    return to;
}

void toWindows(const LinuxTm& from, WindowsTm* to) { memcpy(to, &from, sizeof(WindowsTm)); }

// Firebird's own transaction element: the layout isc_start_multiple reads.
struct TransactionElement {
    Handle* database;
    int tpbLength;
    const char* tpb;
};

struct ShutdownCallback {
    int(CDECL* windowsCallback)(int, int, void*);
    void* arg;
};

extern "C" int linuxShutdownCallback(int reason, int mask, void* arg) {
    const auto* callback = static_cast<const ShutdownCallback*>(arg);
    return callback->windowsCallback(reason, mask, callback->arg);
}

} // namespace

// Attachments
extern "C" Status WINAPI bridge_isc_attach_database(Status* status, short nameLength_, const char* name, Handle* db,
                                                    short dpbLength, const char* dpb) {
    const size_t dpbSize = dpbLength > 0 ? static_cast<size_t>(dpbLength) : 0;
    const bool utf8 = dpb && hasUtf8Filename(reinterpret_cast<const unsigned char*>(dpb), dpbSize);
    const std::string linuxName =
        linuxDatabaseName(name, nameLength(name, static_cast<unsigned short>(nameLength_)), utf8);
    const std::string block = linuxDpb(dpb, dpbSize, utf8);
    static const auto fn =
        bound<Status(Status*, short, const char*, Handle*, short, const char*)>("isc_attach_database");
    ClientScope scope;
    return fn(status, static_cast<short>(linuxName.size()), linuxName.c_str(), db, static_cast<short>(block.size()),
              dpb ? block.data() : nullptr);
}

extern "C" Status WINAPI bridge_isc_create_database(Status* status, unsigned short nameLength_, const char* name,
                                                    Handle* db, unsigned short dpbLength, const char* dpb,
                                                    unsigned short type) {
    const bool utf8 = dpb && hasUtf8Filename(reinterpret_cast<const unsigned char*>(dpb), dpbLength);
    const std::string linuxName = linuxDatabaseName(name, nameLength(name, nameLength_), utf8);
    const std::string block = linuxDpb(dpb, dpbLength, utf8);
    static const auto fn =
        bound<Status(Status*, unsigned short, const char*, Handle*, unsigned short, const char*, unsigned short)>(
            "isc_create_database");
    ClientScope scope;
    return fn(status, static_cast<unsigned short>(linuxName.size()), linuxName.c_str(), db,
              static_cast<unsigned short>(block.size()), dpb ? block.data() : nullptr, type);
}

FORWARD(Status, isc_detach_database, (Status * s, Handle* db), (s, db))
FORWARD(Status, isc_drop_database, (Status * s, Handle* db), (s, db))
// With FBCLIENT_BRIDGE_ENGINE_VERSION set, the engine's version line of an
// answer that asks only for it (isc_info_firebird_version, 103) is that text
// instead: the tests' way to meet an engine older than this machine's.
extern "C" Status WINAPI bridge_isc_database_info(Status* s, Handle* db, short itemsLength, const char* items,
                                                  short bufferLength, char* buffer) {
    static const auto fn = bound<Status(Status*, Handle*, short, const char*, short, char*)>("isc_database_info");
    Status result;
    {
        ClientScope scope;
        result = fn(s, db, itemsLength, items, bufferLength, buffer);
    }
    // The Windows side's environment, which the test program sets.
    char told[201];
    const DWORD length = GetEnvironmentVariableA("FBCLIENT_BRIDGE_ENGINE_VERSION", told, sizeof told);
    if (result != 0 || length == 0 || length >= sizeof told || itemsLength < 1 || items[0] != 103) return result;
    if (bufferLength < static_cast<short>(length + 6)) return result;
    const size_t item = length + 2; // the count of lines, one line's length and text
    buffer[0] = 103;
    buffer[1] = static_cast<char>(item & 0xff);
    buffer[2] = static_cast<char>(item >> 8);
    buffer[3] = 1;
    buffer[4] = static_cast<char>(length);
    memcpy(buffer + 5, told, length);
    buffer[5 + length] = 1; // isc_info_end
    return result;
}
FORWARD(Status, fb_cancel_operation, (Status * s, Handle* db, unsigned short option), (s, db, option))

// Transactions
FORWARD(Status, isc_start_multiple, (Status * s, Handle* tr, short count, void* elements), (s, tr, count, elements))

extern "C" Status WINAPIV bridge_isc_start_transaction(Status* status, Handle* tr, short count, ...) {
    std::vector<TransactionElement> elements(count > 0 ? static_cast<size_t>(count) : 0);
    __ms_va_list args;
    __ms_va_start(args, count);
    for (auto& element : elements) {
        element.database = va_arg(args, Handle*);
        element.tpbLength = va_arg(args, int); // a long in ibase.h: 32 bits on Windows
        element.tpb = va_arg(args, const char*);
    }
    __ms_va_end(args);
    static const auto fn = bound<Status(Status*, Handle*, short, void*)>("isc_start_multiple");
    ClientScope scope;
    return fn(status, tr, count, static_cast<void*>(elements.data()));
}

FORWARD(Status, isc_commit_transaction, (Status * s, Handle* tr), (s, tr))
FORWARD(Status, isc_commit_retaining, (Status * s, Handle* tr), (s, tr))
FORWARD(Status, isc_rollback_transaction, (Status * s, Handle* tr), (s, tr))
FORWARD(Status, isc_rollback_retaining, (Status * s, Handle* tr), (s, tr))
FORWARD(Status, isc_prepare_transaction, (Status * s, Handle* tr), (s, tr))
FORWARD(Status, isc_prepare_transaction2, (Status * s, Handle* tr, short length, const unsigned char* message),
        (s, tr, length, message))
FORWARD(Status, isc_transaction_info,
        (Status * s, Handle* tr, short itemsLength, const char* items, short bufferLength, char* buffer),
        (s, tr, itemsLength, items, bufferLength, buffer))

// Dynamic SQL
FORWARD(Status, isc_dsql_allocate_statement, (Status * s, Handle* db, Handle* stmt), (s, db, stmt))
FORWARD(Status, isc_dsql_alloc_statement2, (Status * s, Handle* db, Handle* stmt), (s, db, stmt))
FORWARD(Status, isc_dsql_prepare,
        (Status * s, Handle* tr, Handle* stmt, unsigned short length, const char* sql, unsigned short dialect,
         void* sqlda),
        (s, tr, stmt, length, sql, dialect, sqlda))
FORWARD(Status, isc_dsql_describe, (Status * s, Handle* stmt, unsigned short version, void* sqlda),
        (s, stmt, version, sqlda))
FORWARD(Status, isc_dsql_describe_bind, (Status * s, Handle* stmt, unsigned short version, void* sqlda),
        (s, stmt, version, sqlda))
FORWARD(Status, isc_dsql_execute, (Status * s, Handle* tr, Handle* stmt, unsigned short version, const void* in),
        (s, tr, stmt, version, in))
FORWARD(Status, isc_dsql_execute2,
        (Status * s, Handle* tr, Handle* stmt, unsigned short version, const void* in, const void* out),
        (s, tr, stmt, version, in, out))
FORWARD(Status, isc_dsql_execute_immediate,
        (Status * s, Handle* db, Handle* tr, unsigned short length, const char* sql, unsigned short dialect,
         const void* in),
        (s, db, tr, length, sql, dialect, in))
FORWARD(Status, isc_dsql_exec_immed2,
        (Status * s, Handle* db, Handle* tr, unsigned short length, const char* sql, unsigned short dialect,
         const void* in, const void* out),
        (s, db, tr, length, sql, dialect, in, out))
FORWARD(Status, isc_dsql_fetch, (Status * s, Handle* stmt, unsigned short version, const void* out),
        (s, stmt, version, out))
FORWARD(Status, isc_dsql_free_statement, (Status * s, Handle* stmt, unsigned short option), (s, stmt, option))
FORWARD(Status, isc_dsql_set_cursor_name, (Status * s, Handle* stmt, const char* name, unsigned short type),
        (s, stmt, name, type))
FORWARD(Status, isc_dsql_sql_info,
        (Status * s, Handle* stmt, short itemsLength, const char* items, short bufferLength, char* buffer),
        (s, stmt, itemsLength, items, bufferLength, buffer))

// Blobs
FORWARD(Status, isc_create_blob, (Status * s, Handle* db, Handle* tr, Handle* blob, void* id), (s, db, tr, blob, id))
FORWARD(Status, isc_create_blob2,
        (Status * s, Handle* db, Handle* tr, Handle* blob, void* id, short bpbLength, const char* bpb),
        (s, db, tr, blob, id, bpbLength, bpb))
FORWARD(Status, isc_open_blob, (Status * s, Handle* db, Handle* tr, Handle* blob, void* id), (s, db, tr, blob, id))
FORWARD(Status, isc_open_blob2,
        (Status * s, Handle* db, Handle* tr, Handle* blob, void* id, unsigned short bpbLength,
         const unsigned char* bpb),
        (s, db, tr, blob, id, bpbLength, bpb))
FORWARD(Status, isc_get_segment,
        (Status * s, Handle* blob, unsigned short* actual, unsigned short bufferLength, char* buffer),
        (s, blob, actual, bufferLength, buffer))
FORWARD(Status, isc_put_segment, (Status * s, Handle* blob, unsigned short length, const char* buffer),
        (s, blob, length, buffer))
FORWARD(Status, isc_close_blob, (Status * s, Handle* blob), (s, blob))
FORWARD(Status, isc_cancel_blob, (Status * s, Handle* blob), (s, blob))
FORWARD(Status, isc_blob_info,
        (Status * s, Handle* blob, short itemsLength, const char* items, short bufferLength, char* buffer),
        (s, blob, itemsLength, items, bufferLength, buffer))

// Status vectors and messages
FORWARD(int, isc_sqlcode, (const Status* s), (s))
FORWARD(void, isc_sql_interprete, (short sqlcode, char* buffer, short length), (sqlcode, buffer, length))
FORWARD(Status, fb_interpret, (char* buffer, unsigned int size, const Status** vector), (buffer, size, vector))
FORWARD(int, isc_interprete, (char* buffer, Status** vector), (buffer, vector))
FORWARD(void, fb_sqlstate, (char* state, const Status* s), (state, s))

// Numbers, dates and times
FORWARD(int, isc_vax_integer, (const char* bytes, short length), (bytes, length))
FORWARD(long long, isc_portable_integer, (const unsigned char* bytes, short length), (bytes, length))

#define DECODE(name, from)                                                     \
    extern "C" void WINAPI bridge_##name(const from* value, WindowsTm* time) { \
        static const auto fn = bound<void(const from*, LinuxTm*)>(#name);      \
        LinuxTm converted{};                                                   \
        {                                                                      \
            ClientScope scope;                                                 \
            fn(value, &converted);                                             \
        }                                                                      \
        toWindows(converted, time);                                            \
    }
#define ENCODE(name, to)                                                     \
    extern "C" void WINAPI bridge_##name(const WindowsTm* time, to* value) { \
        static const auto fn = bound<void(LinuxTm*, to*)>(#name);            \
        LinuxTm converted = toLinux(time);                                   \
        ClientScope scope;                                                   \
        fn(&converted, value);                                               \
    }
DECODE(isc_decode_timestamp, void)
ENCODE(isc_encode_timestamp, void)
DECODE(isc_decode_sql_date, void)
ENCODE(isc_encode_sql_date, void)
DECODE(isc_decode_sql_time, void)
ENCODE(isc_encode_sql_time, void)
DECODE(isc_decode_date, void)
ENCODE(isc_encode_date, void)

// The library itself
FORWARD(int, fb_shutdown, (unsigned int timeout, int reason), (timeout, reason))

extern "C" Status WINAPI bridge_fb_shutdown_callback(Status* status, int(CDECL* callback)(int, int, void*), int mask,
                                                     void* arg) {
    // Lives as long as the process: the client keeps it registered.
    auto* linuxArg = new ShutdownCallback{callback, arg};
    static const auto fn = bound<Status(Status*, int (*)(int, int, void*), int, void*)>("fb_shutdown_callback");
    ClientScope scope;
    return fn(status, callback ? &linuxShutdownCallback : nullptr, mask, static_cast<void*>(linuxArg));
}

FORWARD(void, isc_get_client_version, (char* buffer), (buffer))
FORWARD(int, isc_get_client_major_version, (), ())
FORWARD(int, isc_get_client_minor_version, (), ())

// Services
FORWARD(Status, isc_service_attach,
        (Status * s, unsigned short nameLength_, const char* name, Handle* svc, unsigned short spbLength,
         const char* spb),
        (s, nameLength_, name, svc, spbLength, spb))
FORWARD(Status, isc_service_detach, (Status * s, Handle* svc), (s, svc))
FORWARD(Status, isc_service_query,
        (Status * s, Handle* svc, Handle* reserved, unsigned short sendLength, const char* send,
         unsigned short requestLength, const char* request, unsigned short bufferLength, char* buffer),
        (s, svc, reserved, sendLength, send, requestLength, request, bufferLength, buffer))
FORWARD(Status, isc_service_start,
        (Status * s, Handle* svc, Handle* reserved, unsigned short spbLength, const char* spb),
        (s, svc, reserved, spbLength, spb))
