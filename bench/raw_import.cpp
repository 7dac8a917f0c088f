// The import's statement sequence straight through the Firebird client API,
// with no list file and none of our own layers: the yardstick for
// import_bench. Product i has the barcode "869" followed by i in ten digits,
// as the generated lists have. Prints "lines=N added=M seconds=S maxrss_kb=K".
// DBPATH may name a server ("host/port:path"); the password then comes from
// the environment variable ISC_PASSWORD.
//
// By default each new product costs three commits (before it, after its
// card, after its price), the generator's statement is prepared for each
// product, as the import did before it committed in batches. With --batch N
// the card and the price of N new products are committed together in one
// commit (and the rest at the end), and the generator's statement is prepared
// once: what a bare client program that commits every N rows does.
//
// usage: raw_import [--batch N] DBPATH LINES
#include <ibase.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each client call below writes its outcome into this one vector, so check has to read it before
// the next call overwrites it.
ISC_STATUS_ARRAY status;

// Evaluated around a client call, it returns on zero. Otherwise fb_interpret moves cursor through
// the status vector, giving one message per call and 0 at the end, and the program exits with 1
// without committing what is pending.
void check(ISC_STATUS result, const char* what) {
    if (result == 0) return;
    char text[512];
    const ISC_STATUS* cursor = status;
    std::fprintf(stderr, "raw_import: %s failed\n", what);
    while (fb_interpret(text, sizeof text, &cursor) > 0) std::fprintf(stderr, "  %s\n", text);
    std::exit(1);
}

// An XSQLDA ends in a variable number of XSQLVAR entries, so it lives in a byte vector sized by
// XSQLDA_LENGTH. The version and sqln must be set before the client fills it, since sqln tells it
// how many entries there is room for.
struct Sqlda {
    explicit Sqlda(short n) : memory(XSQLDA_LENGTH(n), 0) {
        da()->version = SQLDA_VERSION1;
        da()->sqln = n;
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(memory.data()); }
    std::vector<char> memory;
};

// One statement with its parameter and column descriptors. After prepare, the entries of out point
// into buffers and indicators, so a copy would still fetch into the original's memory. The room is
// for eight parameters and eight columns; the longest list used below has six.
struct Prepared {
    isc_stmt_handle handle = 0;
    Sqlda in{8};
    Sqlda out{8};
    std::vector<std::vector<char>> buffers;
    std::vector<short> indicators = std::vector<short>(8, 0);
};

// Leaves s ready to execute: the prepare call describes the columns into out, describe_bind the
// parameters into in. Only the columns get memory here; parameters are pointed at the caller's
// variables before each execution. The length 0 says that sql ends at its null character.
void prepare(isc_db_handle* db, isc_tr_handle* tr, Prepared& s, const char* sql) {
    check(isc_dsql_allocate_statement(status, db, &s.handle), "allocate");
    check(isc_dsql_prepare(status, tr, &s.handle, 0, sql, 1, s.out.da()), "prepare");
    check(isc_dsql_describe_bind(status, &s.handle, 1, s.in.da()), "describe_bind");
    s.buffers.assign(8, std::vector<char>(64));
    for (short i = 0; i < s.out.da()->sqld; ++i) {
        XSQLVAR& v = s.out.da()->sqlvar[i];
        // The two extra bytes are for the length that a VARCHAR value carries in front of its
        // text: an sqllen of 40 gets 42 bytes.
        s.buffers[i].assign(static_cast<std::size_t>(v.sqllen) + 2, 0);
        v.sqldata = s.buffers[i].data();
        v.sqlind = &s.indicators[i];
        // The lowest bit of the type marks a value that may be null, which makes the client use
        // the indicator.
        v.sqltype |= 1;
    }
}

// Binds the string's own characters without copying them, so the string must outlive the
// execution. SQL_TEXT replaces the described type and takes the exact length, with no length
// prefix. sqlind is left null although the type is marked nullable, so the caller must set it
// before executing.
void setText(XSQLVAR& v, const std::string& text) {
    v.sqltype = SQL_TEXT | 1;
    v.sqllen = static_cast<ISC_SHORT>(text.size());
    v.sqldata = const_cast<char*>(text.data());
    v.sqlind = nullptr;
}

// Binds a variable of the caller's, which must stay alive until the execution. The described type
// and scale are replaced by those of the C++ variable, and the server converts to the column's
// type.
void setInput(XSQLVAR& v, short type, void* data, short length, short* nullFlag) {
    v.sqltype = static_cast<ISC_SHORT>(type | 1);
    v.sqlscale = 0;
    v.sqlsubtype = 0;
    v.sqllen = length;
    v.sqldata = static_cast<char*>(data);
    v.sqlind = nullFlag;
}

// Masks off the nullable bit to choose the width, then copies the bytes out, because the character
// buffer promises no alignment. Any type but the three integers is read as an eight-byte double
// and truncated. The null indicator and sqlscale are not consulted.
long readInteger(const XSQLVAR& v) {
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, v.sqldata, 2);
        return x;
    }
    case SQL_LONG: {
        ISC_LONG x;
        std::memcpy(&x, v.sqldata, 4);
        return x;
    }
    case SQL_INT64: {
        ISC_INT64 x;
        std::memcpy(&x, v.sqldata, 8);
        return static_cast<long>(x);
    }
    default: {
        double x;
        std::memcpy(&x, v.sqldata, 8);
        return static_cast<long>(x);
    }
    }
}

} // namespace

int main(int argc, char** argv) {
    long batch = 0;
    // Dropping two arguments puts DBPATH at argv[1] and LINES at argv[2] in both forms. A batch of
    // 0 selects the three commits per product, so "--batch 0" equals the default.
    if (argc == 5 && std::strcmp(argv[1], "--batch") == 0) {
        batch = std::atol(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 || batch < 0) {
        std::fprintf(stderr, "usage: raw_import [--batch N] DBPATH LINES\n");
        return 2;
    }
    const long lines = std::atol(argv[2]);

    std::string dpb;
    dpb += static_cast<char>(isc_dpb_version1);
    // Each parameter is a code, one length byte and the value, which limits a value to 255 bytes.
    auto item = [&](char code, const std::string& value) {
        dpb += code;
        dpb += static_cast<char>(value.size());
        dpb += value;
    };
    item(isc_dpb_user_name, "SYSDBA");
    const char* password = std::getenv("ISC_PASSWORD");
    item(isc_dpb_password, password ? password : "");
    item(isc_dpb_lc_ctype, "WIN1254");
    // The integer goes in with its lowest byte first: 20 4E 00 00 is 0x4E20, or 20000. The
    // explicit length keeps the zero bytes in the string.
    item(isc_dpb_sweep_interval, std::string("\x20\x4e\x00\x00", 4));
    item(isc_dpb_force_write, std::string("\x01", 1));
    isc_db_handle db = 0;
    check(isc_attach_database(status, 0, argv[1], &db, static_cast<short>(dpb.size()), dpb.data()), "attach");

    // With nowait, a conflict with another transaction's lock fails at once instead of adding
    // waiting time to the measurement.
    const char tpb[] = {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
    isc_tr_handle tr = 0;
    check(isc_start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb), "start");

    Prepared groups;
    prepare(&db, &tr, groups, "SELECT KAYNO, ADI, KDVOR, KARORAN FROM STOKGRUP\nORDER BY ADI");
    check(isc_dsql_execute2(status, &tr, &groups.handle, 1, nullptr, nullptr), "groups");
    ISC_LONG group = 0;
    bool first = true;
    // Reads every group but keeps the key of the first by name; with no rows group stays 0.
    while (isc_dsql_fetch(status, &groups.handle, 1, groups.out.da()) == 0) {
        if (first) group = static_cast<ISC_LONG>(readInteger(groups.out.da()->sqlvar[0]));
        first = false;
    }
    check(isc_dsql_free_statement(status, &groups.handle, DSQL_close), "close groups");

    // These are prepared once, before the clock starts, and stay usable across the retaining
    // commits in the loop.
    Prepared lookup, insert, price;
    prepare(&db, &tr, lookup, "SELECT SKOD, STOKADI FROM STOK\nWHERE (BARKOD1 = ?) OR (BARKOD2 = ?)");
    prepare(&db, &tr, insert,
            "INSERT INTO STOK\n(SKOD, BARKOD1, STOKADI, STOKGRUP, RECTIP, HESTIP, MIADTAKIP, KDVOR, KAROR, SATIS)\n"
            "VALUES\n(?, ?, ?, ?, 0, 0, 1, ?, ?, 2)");
    prepare(&db, &tr, price, "EXECUTE PROCEDURE FIYATGUNCELLE\n(?, ?, ?, ?, ?)");
    Prepared batchGenerator;
    if (batch > 0) prepare(&db, &tr, batchGenerator, "SELECT GEN_ID(SKOD,1) FROM RDB$DATABASE");
    long uncommitted = 0;

    // Zero means "not null"; the bindings below share these flags and nothing sets them otherwise.
    short notNull[8] = {};
    long added = 0;
    // The default mode's generator prepares fall inside the measured time, while the single one of
    // batch mode, just above, does not.
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < lines; ++i) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "869%010ld", i);
        const std::string barcode = digits;
        const std::string name = "RAW PRODUCT " + std::to_string(i) + " 500 MG 20 TABLET";

        XSQLDA* in = lookup.in.da();
        setText(in->sqlvar[0], barcode);
        setText(in->sqlvar[1], barcode);
        in->sqlvar[0].sqlind = &notNull[0];
        in->sqlvar[1].sqlind = &notNull[1];
        check(isc_dsql_execute2(status, &tr, &lookup.handle, 1, in, nullptr), "lookup");
        // Stays 0 when no row matches, so only a positive code counts as a known product.
        long code = 0;
        if (isc_dsql_fetch(status, &lookup.handle, 1, lookup.out.da()) == 0)
            code = readInteger(lookup.out.da()->sqlvar[0]);
        // The cursor must be closed before the statement can be executed again in the next round.
        check(isc_dsql_free_statement(status, &lookup.handle, DSQL_close), "close lookup");
        // A known barcode costs just the lookup: no commit, and it counts in lines but not in
        // added.
        if (code > 0) continue;

        ISC_LONG newCode = 0;
        if (batch > 0) {
            check(isc_dsql_execute2(status, &tr, &batchGenerator.handle, 1, nullptr, nullptr), "generator");
            check(isc_dsql_fetch(status, &batchGenerator.handle, 1, batchGenerator.out.da()), "fetch generator");
            newCode = static_cast<ISC_LONG>(readInteger(batchGenerator.out.da()->sqlvar[0]));
            check(isc_dsql_free_statement(status, &batchGenerator.handle, DSQL_close), "close generator");
        } else {
            check(isc_commit_retaining(status, &tr), "commit");
            // Prepared frees its memory but not the server's statement, hence the DSQL_drop below
            // before it goes out of scope.
            Prepared generator;
            prepare(&db, &tr, generator, "SELECT GEN_ID(SKOD,1) FROM RDB$DATABASE");
            check(isc_dsql_execute2(status, &tr, &generator.handle, 1, nullptr, nullptr), "generator");
            check(isc_dsql_fetch(status, &generator.handle, 1, generator.out.da()), "fetch generator");
            newCode = static_cast<ISC_LONG>(readInteger(generator.out.da()->sqlvar[0]));
            check(isc_dsql_free_statement(status, &generator.handle, DSQL_drop), "drop generator");
        }

        double vat = 8, profit = 25;
        in = insert.in.da();
        setInput(in->sqlvar[0], SQL_LONG, &newCode, 4, &notNull[0]);
        setText(in->sqlvar[1], barcode);
        in->sqlvar[1].sqlind = &notNull[1];
        setText(in->sqlvar[2], name);
        in->sqlvar[2].sqlind = &notNull[2];
        setInput(in->sqlvar[3], SQL_LONG, &group, 4, &notNull[3]);
        setInput(in->sqlvar[4], SQL_DOUBLE, &vat, 8, &notNull[4]);
        setInput(in->sqlvar[5], SQL_DOUBLE, &profit, 8, &notNull[5]);
        check(isc_dsql_execute2(status, &tr, &insert.handle, 1, in, nullptr), "insert");
        ++added;
        if (batch == 0) check(isc_commit_retaining(status, &tr), "commit");

        // A fixed day with a zero time, so each run writes the same value.
        ISC_TIMESTAMP date{60000, 0};
        double zero = 0, newPrice = 12.5;
        in = price.in.da();
        setInput(in->sqlvar[0], SQL_LONG, &newCode, 4, &notNull[0]);
        setInput(in->sqlvar[1], SQL_TIMESTAMP, &date, 8, &notNull[1]);
        setInput(in->sqlvar[2], SQL_DOUBLE, &zero, 8, &notNull[2]);
        setInput(in->sqlvar[3], SQL_DOUBLE, &newPrice, 8, &notNull[3]);
        setInput(in->sqlvar[4], SQL_DOUBLE, &zero, 8, &notNull[4]);
        check(isc_dsql_execute2(status, &tr, &price.handle, 1, in, nullptr), "price");
        // The counter moves only in batch mode. With --batch 3 and seven new products, this
        // commits after the third and the sixth, and the commit after the loop takes the seventh.
        if (batch == 0 || ++uncommitted == batch) {
            check(isc_commit_retaining(status, &tr), "commit");
            uncommitted = 0;
        }
    }
    if (uncommitted > 0) check(isc_commit_retaining(status, &tr), "commit");
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("lines=%ld added=%ld seconds=%.6f maxrss_kb=%ld\n", lines, added, elapsed.count(), usage.ru_maxrss);

    for (Prepared* s : {&groups, &lookup, &insert, &price}) isc_dsql_free_statement(status, &s->handle, DSQL_drop);
    if (batch > 0) isc_dsql_free_statement(status, &batchGenerator.handle, DSQL_drop);
    // The retaining commits left the transaction open; it has to end here, as a database with an
    // active transaction refuses to detach.
    check(isc_commit_transaction(status, &tr), "final commit");
    isc_detach_database(status, &db);
    return 0;
}
