// Reaches Firebird the way the Windows build of the program does: loads
// fbclient.dll with LoadLibraryW, binds the client functions with
// GetProcAddress, attaches (character set WIN1254), runs one query and prints
// its rows, then checks that a failing statement yields the client's message.
//
//   fbclient_probe [--write] DATABASE [SELECT [PARAMETER...]]
//
// DATABASE as a Windows program passes it (a Windows path, host[/port]:path),
// SELECT defaults to SELECT RDB$RELATION_ID FROM RDB$DATABASE; each PARAMETER
// fills one "?" as text. User and password come from ISC_USER and
// ISC_PASSWORD (the embedded engine needs neither), never from the command
// line. Prints UTF-8: "NAME=value" per column of each row, then "rows=N".
// With --write it then writes a row with a text blob (two segments) and a date
// made by isc_encode_timestamp into the table PROBE_NOTU (ID INTEGER, METIN
// BLOB SUB_TYPE TEXT, ZAMAN DATE), reads it back ("write_blob=", "write_time=")
// and deletes it again. Last it ends the library with fb_shutdown, whose
// callback it registered ("shutdown=0 callback_calls=1 reason=-3"). Exits 1
// with the client's message when a step fails.
#include <fcntl.h>
#include <ibase.h>

#include <cstdio>
#include <cstring>
#include <io.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Pointers to the client's functions, null until loadClient fills them. decltype takes each
// signature and calling convention from ibase.h without evaluating the name, so nothing here needs
// the import library at link time.
struct Api {
    decltype(&::isc_attach_database) attachDatabase = nullptr;
    decltype(&::isc_detach_database) detachDatabase = nullptr;
    decltype(&::isc_database_info) databaseInfo = nullptr;
    decltype(&::isc_start_transaction) startTransaction = nullptr;
    decltype(&::isc_start_multiple) startMultiple = nullptr;
    decltype(&::isc_commit_transaction) commitTransaction = nullptr;
    decltype(&::isc_rollback_transaction) rollbackTransaction = nullptr;
    decltype(&::isc_dsql_allocate_statement) allocateStatement = nullptr;
    decltype(&::isc_dsql_prepare) prepare = nullptr;
    decltype(&::isc_dsql_describe) describe = nullptr;
    decltype(&::isc_dsql_describe_bind) describeBind = nullptr;
    decltype(&::isc_dsql_execute) execute = nullptr;
    decltype(&::isc_dsql_fetch) fetch = nullptr;
    decltype(&::isc_dsql_free_statement) freeStatement = nullptr;
    decltype(&::isc_dsql_sql_info) sqlInfo = nullptr;
    decltype(&::isc_sqlcode) sqlCode = nullptr;
    decltype(&::fb_interpret) interpret = nullptr;
    // isc_interprete is deprecated in ibase.h (no buffer size), but still offered.
    ISC_LONG(ISC_EXPORT* legacyInterpret)(ISC_SCHAR*, ISC_STATUS**) = nullptr;
    decltype(&::isc_sql_interprete) sqlInterpret = nullptr;
    decltype(&::isc_vax_integer) vaxInteger = nullptr;
    decltype(&::isc_portable_integer) portableInteger = nullptr;
    decltype(&::isc_decode_timestamp) decodeTimestamp = nullptr;
    decltype(&::isc_decode_sql_date) decodeSqlDate = nullptr;
    decltype(&::isc_decode_sql_time) decodeSqlTime = nullptr;
    decltype(&::isc_get_client_version) clientVersion = nullptr;
    decltype(&::isc_dsql_execute2) execute2 = nullptr;
    decltype(&::isc_dsql_execute_immediate) executeImmediate = nullptr;
    decltype(&::isc_commit_retaining) commitRetaining = nullptr;
    decltype(&::isc_rollback_retaining) rollbackRetaining = nullptr;
    decltype(&::isc_create_blob2) createBlob2 = nullptr;
    decltype(&::isc_put_segment) putSegment = nullptr;
    decltype(&::isc_close_blob) closeBlob = nullptr;
    decltype(&::isc_cancel_blob) cancelBlob = nullptr;
    decltype(&::isc_open_blob2) openBlob2 = nullptr;
    decltype(&::isc_get_segment) getSegment = nullptr;
    decltype(&::isc_encode_timestamp) encodeTimestamp = nullptr;
    decltype(&::fb_shutdown_callback) shutdownCallback = nullptr;
    decltype(&::fb_shutdown) shutdown = nullptr;
};

// Looks up one export and stores it in target. Fn is deduced from the member passed in, but
// nothing ties that member to the text in name: a mismatched pair still compiles and would then
// call the wrong function through the wrong signature.
template <typename Fn>
void bind(HMODULE library, Fn& target, const char* name) {
    const FARPROC address = GetProcAddress(library, name);
    if (!address) throw std::runtime_error(std::string("fbclient.dll has no ") + name);
    // The step through void* avoids a direct cast between unlike function pointer types, which
    // some compilers warn about.
    target = reinterpret_cast<Fn>(reinterpret_cast<void*>(address));
}

// Loads the DLL and binds everything or throws at the first export that is missing, so a returned
// Api has no null pointers. A new member of Api needs its own bind line here. The library is never
// freed, which keeps the copied pointers valid until the process ends.
Api loadClient() {
    const HMODULE library = LoadLibraryW(L"fbclient.dll");
    if (!library) throw std::runtime_error("LoadLibraryW(fbclient.dll) failed: " + std::to_string(GetLastError()));
    Api api;
    bind(library, api.attachDatabase, "isc_attach_database");
    bind(library, api.detachDatabase, "isc_detach_database");
    bind(library, api.databaseInfo, "isc_database_info");
    bind(library, api.startTransaction, "isc_start_transaction");
    bind(library, api.startMultiple, "isc_start_multiple");
    bind(library, api.commitTransaction, "isc_commit_transaction");
    bind(library, api.rollbackTransaction, "isc_rollback_transaction");
    bind(library, api.allocateStatement, "isc_dsql_allocate_statement");
    bind(library, api.prepare, "isc_dsql_prepare");
    bind(library, api.describe, "isc_dsql_describe");
    bind(library, api.describeBind, "isc_dsql_describe_bind");
    bind(library, api.execute, "isc_dsql_execute");
    bind(library, api.fetch, "isc_dsql_fetch");
    bind(library, api.freeStatement, "isc_dsql_free_statement");
    bind(library, api.sqlInfo, "isc_dsql_sql_info");
    bind(library, api.sqlCode, "isc_sqlcode");
    bind(library, api.interpret, "fb_interpret");
    bind(library, api.legacyInterpret, "isc_interprete");
    bind(library, api.sqlInterpret, "isc_sql_interprete");
    bind(library, api.vaxInteger, "isc_vax_integer");
    bind(library, api.portableInteger, "isc_portable_integer");
    bind(library, api.decodeTimestamp, "isc_decode_timestamp");
    bind(library, api.decodeSqlDate, "isc_decode_sql_date");
    bind(library, api.decodeSqlTime, "isc_decode_sql_time");
    bind(library, api.clientVersion, "isc_get_client_version");
    bind(library, api.execute2, "isc_dsql_execute2");
    bind(library, api.executeImmediate, "isc_dsql_execute_immediate");
    bind(library, api.commitRetaining, "isc_commit_retaining");
    bind(library, api.rollbackRetaining, "isc_rollback_retaining");
    bind(library, api.createBlob2, "isc_create_blob2");
    bind(library, api.putSegment, "isc_put_segment");
    bind(library, api.closeBlob, "isc_close_blob");
    bind(library, api.cancelBlob, "isc_cancel_blob");
    bind(library, api.openBlob2, "isc_open_blob2");
    bind(library, api.getSegment, "isc_get_segment");
    bind(library, api.encodeTimestamp, "isc_encode_timestamp");
    bind(library, api.shutdownCallback, "fb_shutdown_callback");
    bind(library, api.shutdown, "fb_shutdown");
    return api;
}

// Converts in two passes: the first asks only for the size, the second fills the string. The
// length is passed explicitly, so no terminator is counted or written. Empty text returns early
// because the Windows call treats a length of zero as an error. L"Ş" becomes one byte for code
// page 1254 and two for CP_UTF8.
std::string fromWide(const std::wstring& text, UINT codePage) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The reverse of fromWide, with the same two passes. The bytes need no terminating zero, which
// matters for column data that comes with a separate length.
std::wstring toWide(const char* bytes, size_t length, UINT codePage) {
    if (length == 0) return {};
    const int size = MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(codePage, 0, bytes, static_cast<int>(length), text.data(), size);
    return text;
}

// Goes through UTF-16, since the Windows calls convert only to or from wide text. The byte 0xDE
// becomes U+015E (Ş) and then the two bytes 0xC5 0x9E.
std::string win1254ToUtf8(const char* bytes, size_t length) { return fromWide(toWide(bytes, length, 1254), CP_UTF8); }

void print(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// GetEnvironmentVariableW returns the length without the terminator on success, 0 when the
// variable is unset, and the needed size when the buffer is too small. Only 1 to 255 is therefore
// a usable value; every other result gives an empty string.
std::string environment(const wchar_t* name) {
    wchar_t value[256];
    const DWORD length = GetEnvironmentVariableW(name, value, 256);
    return length > 0 && length < 256 ? fromWide(std::wstring(value, length), CP_ACP) : std::string();
}

// Holds one connection and runs the steps on it. Call attach first, since the other steps use db_
// and dialect_, then the statements, then detach, and shutdown last. The client calls report
// through the one shared status_, so check must follow a call before the next one overwrites the
// result.
class Probe {
public:
    explicit Probe(Api api) : api_(api) {}

    // The client's message for the last failure, its lines joined by " / ".
    std::string message() {
        // fb_interpret writes one line per call and moves the pointer on, returning 0 when the
        // vector is used up. Walking a local pointer leaves status_ itself unchanged, so the same
        // failure can be read again.
        std::string text;
        const ISC_STATUS* vector = status_;
        char line[1024];
        while (api_.interpret(line, sizeof line, &vector) > 0) {
            if (!text.empty()) text += " / ";
            text += line;
        }
        return text;
    }

    // An error is a vector that starts with 1 followed by a nonzero code. After success the second
    // element is 0, so a vector that carries only warnings passes. The exception goes up to wmain,
    // which prints it and ends the process.
    void check(const char* step) {
        if (status_[0] == 1 && status_[1] != 0) {
            throw std::runtime_error(std::string(step) + " failed (sqlcode " + std::to_string(api_.sqlCode(status_)) +
                                     "): " + message());
        }
    }

    // Builds the parameter block, connects, then asks for the database's SQL dialect, which every
    // later prepare passes on.
    void attach(const std::string& database) {
        std::string dpb(1, static_cast<char>(isc_dpb_version1));
        // Each entry is a tag byte, one length byte and the value, so a value may have at most 255
        // bytes. "WIN1254" becomes the tag, 7 and seven characters; with the version byte in front
        // the block is then 10 bytes long.
        const auto add = [&dpb](char tag, const std::string& value) {
            dpb += tag;
            dpb += static_cast<char>(value.size());
            dpb += value;
        };
        // The connection character set decides the encoding in which text columns arrive. It must
        // agree with the 1254 used in win1254ToUtf8 and for the query text in wmain.
        add(isc_dpb_lc_ctype, "WIN1254");
        const std::string user = environment(L"ISC_USER"), password = environment(L"ISC_PASSWORD");
        if (!user.empty()) add(isc_dpb_user_name, user);
        if (!password.empty()) add(isc_dpb_password, password);
        api_.attachDatabase(status_, static_cast<short>(database.size()), database.c_str(), &db_,
                            static_cast<short>(dpb.size()), dpb.data());
        check("isc_attach_database");

        // The reply is the item byte, a two-byte little-endian length and the value. The bytes 01
        // 00 03 after the item would mean length 1 and dialect 3.
        const char items[] = {isc_info_db_sql_dialect, isc_info_end};
        char buffer[32] = {};
        api_.databaseInfo(status_, &db_, sizeof items, items, sizeof buffer, buffer);
        check("isc_database_info");
        // If the reply starts with another item, dialect_ keeps its initial value.
        if (buffer[0] == isc_info_db_sql_dialect) {
            const short length = static_cast<short>(api_.vaxInteger(buffer + 1, 2));
            dialect_ = static_cast<unsigned short>(api_.vaxInteger(buffer + 3, length));
        }
        char version[256] = {};
        api_.clientVersion(version);
        print(std::string("client=") + version);
        print("dialect=" + std::to_string(dialect_));
    }

    // The rows of the query, printed; through isc_start_transaction (variadic).
    void query(const std::string& sql, const std::vector<std::string>& parameters) {
        // A read-only transaction that sees committed rows. With rec_version it reads the last
        // committed version of a row that another transaction is changing, and with nowait a
        // conflict is reported at once instead of waiting.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        isc_tr_handle tr = 0;
        // After the count of 1 comes one group of database handle, block length and block. The
        // call is variadic, so the compiler does not check the types of this group.
        api_.startTransaction(status_, &tr, 1, &db_, static_cast<unsigned short>(sizeof tpb), tpb);
        check("isc_start_transaction");

        isc_stmt_handle stmt = 0;
        api_.allocateStatement(status_, &db_, &stmt);
        check("isc_dsql_allocate_statement");
        // XSQLDA is declared with a single sqlvar; XSQLDA_LENGTH gives the bytes for a structure
        // with 32 of them. sqln states that capacity to the library, which answers in sqld with
        // the number of columns.
        std::vector<char> outStorage(XSQLDA_LENGTH(32));
        auto* out = reinterpret_cast<XSQLDA*>(outStorage.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 32;
        // Passing out makes prepare describe the result columns in the same call, so no separate
        // describe is needed.
        api_.prepare(status_, &tr, &stmt, static_cast<unsigned short>(sql.size()), sql.c_str(), dialect_, out);
        check("isc_dsql_prepare");

        const char typeItem[] = {isc_info_sql_stmt_type};
        char info[16] = {};
        api_.sqlInfo(status_, &stmt, sizeof typeItem, typeItem, sizeof info, info);
        check("isc_dsql_sql_info");
        // The reply has the same layout as in attach: one item byte, two length bytes, then the
        // value from offset 3. Decoding it with both integer functions shows that they agree; a
        // plain select prints 1/1.
        const short length = static_cast<short>(api_.vaxInteger(info + 1, 2));
        print("statement_type=" + std::to_string(api_.vaxInteger(info + 3, length)) + "/" +
              std::to_string(api_.portableInteger(reinterpret_cast<const ISC_UCHAR*>(info + 3), length)));

        std::vector<char> inStorage(XSQLDA_LENGTH(16));
        auto* in = reinterpret_cast<XSQLDA*>(inStorage.data());
        in->version = SQLDA_VERSION1;
        in->sqln = 16;
        api_.describeBind(status_, &stmt, SQLDA_VERSION1, in);
        check("isc_dsql_describe_bind");
        // sqld is the number of "?" in the statement. The loop below indexes parameters with it,
        // so the two counts have to be equal first.
        if (in->sqld != static_cast<short>(parameters.size()))
            throw std::runtime_error("the query has " + std::to_string(in->sqld) + " parameters, " +
                                     std::to_string(parameters.size()) + " given");
        std::vector<short> inNulls(static_cast<size_t>(in->sqld), 0);
        // The described type is replaced by SQL_TEXT, which leaves the conversion to the engine:
        // "7" works for an integer column. sqldata points into the caller's strings, which must
        // stay unchanged until execute has run; const_cast is needed only because the same field
        // also serves output.
        for (short i = 0; i < in->sqld; ++i) {
            XSQLVAR& var = in->sqlvar[i];
            var.sqltype = SQL_TEXT;
            var.sqlsubtype = 0;
            var.sqllen = static_cast<short>(parameters[static_cast<size_t>(i)].size());
            var.sqldata = const_cast<char*>(parameters[static_cast<size_t>(i)].data());
            var.sqlind = &inNulls[static_cast<size_t>(i)];
        }

        // With too many columns sqld gives the number required, while only sqln entries exist.
        // This test must come before the loops that index sqlvar up to sqld.
        if (out->sqld > out->sqln) throw std::runtime_error("more than 32 columns");
        // The outer vectors get their final size here, because the addresses stored below must not
        // move. The extra 2 bytes hold the length prefix of SQL_VARYING, which sqllen leaves out:
        // a sqllen of 10 gives a buffer of 20 bytes.
        std::vector<std::vector<char>> buffers(static_cast<size_t>(out->sqld));
        std::vector<short> nulls(static_cast<size_t>(out->sqld), 0);
        for (short i = 0; i < out->sqld; ++i) {
            XSQLVAR& var = out->sqlvar[i];
            // 8-byte aligned storage for every type (doubles and 64-bit integers).
            buffers[static_cast<size_t>(i)].resize(static_cast<size_t>(var.sqllen) + 2 + 8);
            var.sqldata = buffers[static_cast<size_t>(i)].data();
            var.sqlind = &nulls[static_cast<size_t>(i)];
        }

        // Null stands for a statement without parameters.
        api_.execute(status_, &tr, &stmt, SQLDA_VERSION1, in->sqld ? in : nullptr);
        check("isc_dsql_execute");
        int rows = 0;
        while (true) {
            // 100 is the code for the end of the rows. Any other result is a row or an error, and
            // check tells these apart. Each fetch writes into the same buffers, so a row is
            // printed before the next one is fetched.
            const ISC_STATUS fetched = api_.fetch(status_, &stmt, SQLDA_VERSION1, out);
            if (fetched == 100) break;
            check("isc_dsql_fetch");
            ++rows;
            for (short i = 0; i < out->sqld; ++i) printColumn(out->sqlvar[i]);
        }
        print("rows=" + std::to_string(rows));
        // DSQL_drop closes the cursor and releases the statement handle, while DSQL_close would
        // keep the statement prepared.
        api_.freeStatement(status_, &stmt, DSQL_drop);
        check("isc_dsql_free_statement");
        api_.commitTransaction(status_, &tr);
        check("isc_commit_transaction");
    }

    // A statement on a table that does not exist fails with the client's
    // message; through isc_start_multiple, rolled back.
    void failingStatement() {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        // isc_start_multiple's element: Firebird's own layout (ibase.h has none).
        struct {
            // The library reads this structure through an untyped pointer, so the order and types
            // of the fields are the contract: handle address, length, block. The compiler would
            // accept a changed order without complaint.
            isc_db_handle* database;
            int tpbLength;
            const char* tpb;
        } element{&db_, static_cast<int>(sizeof tpb), tpb};
        isc_tr_handle tr = 0;
        api_.startMultiple(status_, &tr, 1, &element);
        check("isc_start_multiple");
        isc_stmt_handle stmt = 0;
        api_.allocateStatement(status_, &db_, &stmt);
        check("isc_dsql_allocate_statement");
        static const char sql[] = "SELECT 1 FROM YOK_BOYLE_BIR_TABLO";
        // A length of 0 means that the text ends at its terminating zero. The null descriptor asks
        // for no column description.
        api_.prepare(status_, &tr, &stmt, 0, sql, dialect_, nullptr);
        // The reverse of check: here a successful prepare is what ends the probe.
        if (status_[0] != 1 || status_[1] == 0) throw std::runtime_error("a statement on a missing table prepared");
        // The code and the three texts all have to be taken before freeStatement below, which
        // overwrites status_.
        const ISC_LONG sqlcode = api_.sqlCode(status_);
        char sqlText[512] = {};
        // Works from the number alone, so it gives the general text for the code (-204 for an
        // unknown table) without the name of the table.
        api_.sqlInterpret(static_cast<short>(sqlcode), sqlText, sizeof sqlText);
        char legacy[512] = {};
        // isc_interprete moves this pointer as fb_interpret does. It is called once, so only the
        // first line is printed here, while message() goes through all of them.
        ISC_STATUS* vector = status_;
        api_.legacyInterpret(legacy, &vector);
        print("error_sqlcode=" + std::to_string(sqlcode));
        print("error_message=" + message());
        print(std::string("error_isc_interprete=") + legacy);
        print(std::string("error_sql_interprete=") + sqlText);
        // The handle was allocated before the prepare failed, so it still has to be dropped.
        api_.freeStatement(status_, &stmt, DSQL_drop);
        check("isc_dsql_free_statement");
        api_.rollbackTransaction(status_, &tr);
        check("isc_rollback_transaction");
    }

    // A row with a blob and a date, written, read back and deleted again.
    void writeRoundTrip() {
        // As in query, but with isc_tpb_write, since this transaction changes the table.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                   isc_tpb_nowait};
        isc_tr_handle tr = 0;
        api_.startTransaction(status_, &tr, 1, &db_, static_cast<unsigned short>(sizeof tpb), tpb);
        check("isc_start_transaction (write)");
        // Runs a statement without parameters or result in one call, with no statement handle of
        // its own. tr is captured by reference because the client takes the handle's address.
        const auto immediate = [this, &tr](const char* sql, const char* step) {
            api_.executeImmediate(status_, &db_, &tr, 0, sql, dialect_, nullptr);
            check(step);
        };
        // Removes a row left by an earlier run that stopped after its commit, so that the select
        // below can find only the new one.
        immediate("DELETE FROM PROBE_NOTU WHERE ID = 7", "isc_dsql_execute_immediate");

        // A blob given up half way leaves nothing behind.
        isc_blob_handle dropped = 0;
        ISC_QUAD droppedId{};
        api_.createBlob2(status_, &db_, &tr, &dropped, &droppedId, 0, nullptr);
        check("isc_create_blob2");
        api_.cancelBlob(status_, &dropped);
        check("isc_cancel_blob");

        // The text has 20 characters, each of which takes one byte in code page 1254, so a segment
        // is 20 bytes. That is more than the 16-byte buffer used for reading.
        const std::string segment = fromWide(L"Çalışma notu: ŞşİıĞğ", 1254);
        isc_blob_handle blob = 0;
        ISC_QUAD blobId{};
        // Fills blobId, the value that goes into the row. The blob has to be closed before the
        // insert refers to it.
        api_.createBlob2(status_, &db_, &tr, &blob, &blobId, 0, nullptr);
        check("isc_create_blob2");
        for (int i = 0; i < 2; ++i) {
            api_.putSegment(status_, &blob, static_cast<unsigned short>(segment.size()), segment.data());
            check("isc_put_segment");
        }
        api_.closeBlob(status_, &blob);
        check("isc_close_blob");

        struct tm time {};
        // struct tm counts years from 1900 and months from 0, so these values mean 2024-02-29
        // 13:45:12, a leap day.
        time.tm_year = 124;
        time.tm_mon = 1;
        time.tm_mday = 29;
        time.tm_hour = 13;
        time.tm_min = 45;
        time.tm_sec = 12;
        ISC_TIMESTAMP stamp{};
        // Returns nothing and does not touch status_, so there is nothing to check.
        api_.encodeTimestamp(&time, &stamp);

        isc_stmt_handle insert = 0;
        api_.allocateStatement(status_, &db_, &insert);
        check("isc_dsql_allocate_statement");
        static const char insertSql[] = "INSERT INTO PROBE_NOTU (ID, METIN, ZAMAN) VALUES (?, ?, ?)";
        api_.prepare(status_, &tr, &insert, 0, insertSql, dialect_, nullptr);
        check("isc_dsql_prepare (insert)");
        std::vector<char> inStorage(XSQLDA_LENGTH(3));
        auto* in = reinterpret_cast<XSQLDA*>(inStorage.data());
        in->version = SQLDA_VERSION1;
        in->sqln = 3;
        api_.describeBind(status_, &insert, SQLDA_VERSION1, in);
        check("isc_dsql_describe_bind");
        // The descriptor keeps only addresses: id, notNull, blobId and stamp must all stay in
        // scope until execute2 has run.
        ISC_LONG id = 7;
        short notNull[3] = {};
        // The added 1 is the flag bit in sqltype that makes the library look at sqlind. The
        // indicators are all 0, which means "not null".
        in->sqlvar[0].sqltype = SQL_LONG + 1;
        in->sqlvar[0].sqlscale = 0;
        in->sqlvar[0].sqllen = sizeof id;
        in->sqlvar[0].sqldata = reinterpret_cast<char*>(&id);
        // A blob parameter carries the 8-byte id of the blob, not its contents.
        in->sqlvar[1].sqltype = SQL_BLOB + 1;
        in->sqlvar[1].sqllen = sizeof blobId;
        in->sqlvar[1].sqldata = reinterpret_cast<char*>(&blobId);
        // In dialect 1 a DATE column also holds the time of day, which is why the value is passed
        // as a timestamp.
        in->sqlvar[2].sqltype = SQL_TIMESTAMP + 1;
        in->sqlvar[2].sqllen = sizeof stamp;
        in->sqlvar[2].sqldata = reinterpret_cast<char*>(&stamp);
        for (int i = 0; i < 3; ++i) in->sqlvar[i].sqlind = &notNull[i];
        // The last argument would receive a result row returned by the statement itself; this
        // insert has none.
        api_.execute2(status_, &tr, &insert, SQLDA_VERSION1, in, nullptr);
        check("isc_dsql_execute2 (insert)");
        api_.freeStatement(status_, &insert, DSQL_drop);
        check("isc_dsql_free_statement");
        // Makes the row permanent but keeps tr usable, so the select and the deletes below go on
        // with the same handle. A failure after this point leaves the row in the table for the
        // first DELETE of the next run.
        api_.commitRetaining(status_, &tr);
        check("isc_commit_retaining");

        isc_stmt_handle select = 0;
        api_.allocateStatement(status_, &db_, &select);
        check("isc_dsql_allocate_statement");
        std::vector<char> outStorage(XSQLDA_LENGTH(2));
        auto* out = reinterpret_cast<XSQLDA*>(outStorage.data());
        out->version = SQLDA_VERSION1;
        out->sqln = 2;
        static const char selectSql[] = "SELECT METIN, ZAMAN FROM PROBE_NOTU WHERE ID = 7";
        api_.prepare(status_, &tr, &select, 0, selectSql, dialect_, out);
        check("isc_dsql_prepare (select)");
        ISC_QUAD readId{};
        ISC_TIMESTAMP readStamp{};
        short nulls[2] = {};
        // The types stay as prepare described them, so these variables must match the columns: a
        // blob id first, then a timestamp.
        out->sqlvar[0].sqldata = reinterpret_cast<char*>(&readId);
        out->sqlvar[0].sqlind = &nulls[0];
        out->sqlvar[1].sqldata = reinterpret_cast<char*>(&readStamp);
        out->sqlvar[1].sqlind = &nulls[1];
        api_.execute(status_, &tr, &select, SQLDA_VERSION1, nullptr);
        check("isc_dsql_execute (select)");
        // Nonzero is either an error, for which check throws, or 100 for no row, which check lets
        // pass and the next line reports.
        if (api_.fetch(status_, &select, SQLDA_VERSION1, out) != 0) {
            check("isc_dsql_fetch");
            throw std::runtime_error("the written row is not there");
        }
        isc_blob_handle reading = 0;
        api_.openBlob2(status_, &db_, &tr, &reading, &readId, 0, nullptr);
        check("isc_open_blob2");
        std::string text;
        // Each 20-byte segment takes two reads: 16 bytes with isc_segment, then the remaining 4
        // with 0. Two segments thus give four reads and 40 bytes, and the fifth call returns
        // isc_segstr_eof.
        while (true) {
            char buffer[16]; // smaller than a segment: isc_segment comes first
            unsigned short got = 0;
            const ISC_STATUS result = api_.getSegment(status_, &reading, &got, sizeof buffer, buffer);
            // The end of the blob and a partly read segment are both reported as codes in status_,
            // so check would throw on them. They have to be sorted out by the return value first.
            if (result == isc_segstr_eof) break;
            if (result != 0 && result != isc_segment) check("isc_get_segment");
            // Only the first got bytes are valid, and the buffer has no terminating zero.
            text.append(buffer, got);
        }
        api_.closeBlob(status_, &reading);
        check("isc_close_blob");
        api_.freeStatement(status_, &select, DSQL_drop);
        check("isc_dsql_free_statement");
        struct tm readTime {};
        api_.decodeTimestamp(&readStamp, &readTime);
        // The segments are joined without a separator, so the text appears twice in a row.
        print("write_blob=" + win1254ToUtf8(text.data(), text.size()));
        print("write_time=" + formatTime(readTime, true, true));

        // This delete is undone by the rollback below, which goes back to the last retained commit
        // and keeps tr alive. The row is therefore there again, and the second delete with the
        // final commit removes it for good.
        immediate("DELETE FROM PROBE_NOTU WHERE ID = 7", "isc_dsql_execute_immediate");
        api_.rollbackRetaining(status_, &tr);
        check("isc_rollback_retaining");
        immediate("DELETE FROM PROBE_NOTU WHERE ID = 7", "isc_dsql_execute_immediate");
        api_.commitTransaction(status_, &tr);
        check("isc_commit_transaction");
    }

    // The client refuses to detach while a transaction is open, so each method above ends its own
    // before it returns.
    void detach() {
        api_.detachDatabase(status_, &db_);
        check("isc_detach_database");
    }

    // The library ends cleanly, asking a callback of ours on the way.
    void shutdown() {
        // FB_SHUTDOWN_CALLBACK is a plain function pointer, so the lambda cannot capture anything.
        // It reaches calls through the argument registered with it and lastReason as a static.
        static int calls = 0;
        static int lastReason = 0;
        const FB_SHUTDOWN_CALLBACK callback = [](const int reason, const int, void* arg) {
            ++*static_cast<int*>(arg);
            lastReason = reason;
            // Zero lets the shutdown go on; a nonzero result would object to it.
            return 0;
        };
        // The mask selects the stage after the providers have shut down, so the callback is
        // expected once.
        api_.shutdownCallback(status_, callback, fb_shut_postproviders, &calls);
        check("fb_shutdown_callback");
        // fb_shutdown returns its result directly instead of through status_, so it is printed
        // rather than passed to check. No client function may be used afterwards.
        const int result = api_.shutdown(0, fb_shutrsn_app_stopped);
        print("shutdown=" + std::to_string(result) + " callback_calls=" + std::to_string(calls) +
              " reason=" + std::to_string(lastReason));
    }

private:
    // Prints one column of the current row by its type. Values are copied out with memcpy because
    // the buffer is plain char storage, and the decode calls need a properly typed object.
    void printColumn(const XSQLVAR& var) {
        // The alias has its own length field and is not treated as a terminated string.
        const std::string name = win1254ToUtf8(var.aliasname, static_cast<size_t>(var.aliasname_length)) + "=";
        // The lowest bit of sqltype marks a column that can be null, and only then does a negative
        // indicator mean NULL. The switch below removes that bit to get the bare type.
        if ((var.sqltype & 1) && *var.sqlind < 0) {
            print(name + "NULL");
            return;
        }
        const char* data = var.sqldata;
        switch (var.sqltype & ~1) {
        // A CHAR value fills its whole declared length, so the blanks that pad it are printed too.
        case SQL_TEXT:
            print(name + win1254ToUtf8(data, static_cast<size_t>(var.sqllen)));
            return;
        case SQL_VARYING: {
            // The data starts with a two-byte length, and the text follows at offset 2. sqllen is
            // only the maximum, so the printed length must come from the data.
            short length;
            std::memcpy(&length, data, sizeof length);
            print(name + win1254ToUtf8(data + 2, static_cast<size_t>(length)));
            return;
        }
        // NUMERIC and DECIMAL values also arrive as these integers, with the decimal places as a
        // negative sqlscale: 1234 with sqlscale -2 is printed as 12.34.
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            long long value = 0;
            if ((var.sqltype & ~1) == SQL_SHORT) {
                short v;
                std::memcpy(&v, data, sizeof v);
                value = v;
            } else if ((var.sqltype & ~1) == SQL_LONG) {
                ISC_LONG v;
                std::memcpy(&v, data, sizeof v);
                value = v;
            } else {
                std::memcpy(&value, data, sizeof value);
            }
            print(name + scaled(value, -var.sqlscale));
            return;
        }
        case SQL_DOUBLE:
        case SQL_FLOAT: {
            double value;
            if ((var.sqltype & ~1) == SQL_FLOAT) {
                float v;
                std::memcpy(&v, data, sizeof v);
                value = v;
            } else {
                std::memcpy(&value, data, sizeof value);
            }
            char text[64];
            // A negative sqlscale gives the number of decimals here as well; otherwise six are
            // printed.
            std::snprintf(text, sizeof text, "%.*f", var.sqlscale < 0 ? -var.sqlscale : 6, value);
            print(name + text);
            return;
        }
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP value;
            std::memcpy(&value, data, sizeof value);
            struct tm time {};
            api_.decodeTimestamp(&value, &time);
            print(name + formatTime(time, true, true));
            return;
        }
        case SQL_TYPE_DATE: {
            ISC_DATE value;
            std::memcpy(&value, data, sizeof value);
            struct tm time {};
            api_.decodeSqlDate(&value, &time);
            print(name + formatTime(time, true, false));
            return;
        }
        case SQL_TYPE_TIME: {
            ISC_TIME value;
            std::memcpy(&value, data, sizeof value);
            struct tm time {};
            api_.decodeSqlTime(&value, &time);
            print(name + formatTime(time, false, true));
            return;
        }
        // Other types, blobs among them, print their type number instead of ending the query.
        default:
            print(name + "(type " + std::to_string(var.sqltype & ~1) + ")");
        }
    }

    // Places the decimal point in the digits as text, so no rounding occurs. The sign is taken off
    // first so that the padding counts digits only. For -5 with 2 decimals, "5" is padded to
    // "005", becomes "0.05" and ends as "-0.05". With 0 or fewer decimals the number is left as it
    // is.
    static std::string scaled(long long value, int decimals) {
        const bool negative = value < 0;
        std::string digits = std::to_string(negative ? -value : value);
        if (decimals > 0) {
            if (digits.size() <= static_cast<size_t>(decimals))
                digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
            digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
        }
        return (negative ? "-" : "") + digits;
    }

    // Adds back the offsets of struct tm: 1900 for the year and 1 for the month. With date false,
    // the result is the clock alone.
    static std::string formatTime(const struct tm& time, bool date, bool clock) {
        char text[64] = {};
        if (date && clock)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900, time.tm_mon + 1,
                          time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
        else if (date)
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", time.tm_year + 1900, time.tm_mon + 1, time.tm_mday);
        else
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.tm_hour, time.tm_min, time.tm_sec);
        return text;
    }

    Api api_;
    // Overwritten by nearly every client call, so it describes only the latest one.
    ISC_STATUS_ARRAY status_{};
    // Must be 0 before attaching; the client sets it on attach and clears it on detach.
    isc_db_handle db_ = 0;
    // Used only until attach has read the dialect from the database.
    unsigned short dialect_ = SQL_DIALECT_V6;
};

} // namespace

// Returns 0 when all steps pass, 1 when one throws and 2 for missing arguments. The wide entry
// point receives the arguments as UTF-16, so the conversions below start from the exact
// characters.
int wmain(int argc, wchar_t** argv) {
    // Binary mode keeps the C runtime from turning "\n" into "\r\n", so the output has the same
    // bytes as the strings printed.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // The option counts only as the first argument. Shifting argc and argv then puts DATABASE at
    // argv[1] in both cases.
    const bool write = argc > 1 && std::wstring(argv[1]) == L"--write";
    if (write) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fputs("usage: fbclient_probe [--write] DATABASE [SELECT [PARAMETER...]]\n", stderr);
        return 2;
    }
    try {
        // The database name in the ANSI code page, the query and its values in
        // the connection's character set, as a Windows client passes them.
        const std::string database = fromWide(argv[1], CP_ACP);
        const std::string sql = argc > 2 ? fromWide(argv[2], 1254) : "SELECT RDB$RELATION_ID FROM RDB$DATABASE";
        std::vector<std::string> parameters;
        for (int i = 3; i < argc; ++i) parameters.push_back(fromWide(argv[i], 1254));

        // Created inside the try block so that a missing DLL or export is reported like any other
        // failed step.
        Probe probe(loadClient());
        probe.attach(database);
        probe.query(sql, parameters);
        probe.failingStatement();
        if (write) probe.writeRoundTrip();
        probe.detach();
        probe.shutdown();
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& error) {
        // Writes out the buffered rows before the message, so that the two keep their order when
        // both streams go to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "fbclient_probe: %s\n", error.what());
        return 1;
    }
}
