#pragma once

#include "dbaccess/Database.h"
#include "dbaccess/Transaction.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tesvira {

// How the holder of the import guard keeps its lease, and when another copy
// takes a lease for abandoned. The renewal interval must be shorter than the
// stale limit.
struct LeaseTiming {
    // How often the holder writes the server's time into its marker anew.
    std::chrono::milliseconds renewalInterval = std::chrono::seconds(5);
    // How long a lease may go without renewal before the next copy ends its
    // holder.
    std::chrono::milliseconds staleLimit = std::chrono::seconds(60);
};

// Keeps a second copy of the tool, on this PC or on any other that reaches the
// same database, from importing while one import runs: two imports at once add
// the cards that neither has committed yet twice, since a lookup and its insert
// are separate steps and nothing in the database keeps a barcode unique.
//
// The guard is a second attachment of the tool's own, made with the same
// client and connection settings, that carries a session marker holding a
// lease: the server's time and the id of the holder's data attachment (the
// connection that imports), e.g. '2026-12-15 14:03:07.1230;1234'. The server
// lists the session markers of every attachment (MON$CONTEXT_VARIABLES, all
// of them for SYSDBA), so a copy that finds another copy's marker there knows
// that an import is running and stays out; its refusal names the holder's
// computer and the start of its run, from the holder's guard attachment in
// MON$ATTACHMENTS. A marker lives exactly as long as its attachment: it ends
// with the run, and by itself when the process dies or the server notices
// that the connection broke.
//
// A connection whose other end is gone without a word (a PC that lost its
// network or went to sleep mid-run) stays open on the server until its
// keep-alive gives up, about two hours. So the holder renews its lease every
// few seconds from a thread of its own, on the guard's attachment, whatever
// the run does meanwhile (a message box may stay open for any time). A lease
// not renewed for the stale limit, by the server's clock (the marker's time
// against CURRENT_TIMESTAMP), is abandoned: the next copy reads it again in a
// fresh transaction (the monitoring tables are a snapshot per transaction),
// ends exactly the two attachments of that holder by id, the guard attachment
// that carries the marker and the data attachment the marker names (DELETE
// FROM MON$ATTACHMENTS), and holds the guard itself. Ending a connection rolls
// back its open transaction; the run commits each new product, its card and
// its price, as one unit, so no more than the product in progress is lost,
// and the new run adds it. A live holder is never ended: its lease is always
// fresh. A marker that is no lease (an older copy of the tool writes '1'), or
// whose time lies ahead of the server's clock, cannot be judged and counts as
// live.
//
// The guard writes no row and takes no lock (ending an abandoned holder
// deletes only from the monitoring tables), so it holds up neither the tool's
// own statements nor any user of the pharmacy program, and nothing it does
// waits for another copy. Each copy marks itself before it looks, so two
// copies never both hold the guard; two that claim it in the same instant may
// both find the other and both be refused. A refused claim detaches at once
// and leaves nothing behind.
class ImportGuard {
public:
    // The attachment's marker: a USER_SESSION context variable.
    static constexpr const char* kMarkerName = "TESVIRA_GUNCELLEME";

    // A reading of the server's clock (its local time), to a ten-thousandth
    // of a second.
    struct ServerTime {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int tenThousandths = 0;

        // Reads "YYYY-MM-DD HH:MM:SS.ffff" exactly, a date of the calendar
        // and a time of day; nothing for any other text.
        static std::optional<ServerTime> parse(std::string_view text) noexcept;
        // Ten-thousandths of a second since 1 January of the year 1.
        std::int64_t ticks() const noexcept;
        // "15.12.2026 14:03", as the messages show it.
        std::string shortText() const;
        bool operator==(const ServerTime&) const = default;
    };

    // What a marker holds: "YYYY-MM-DD HH:MM:SS.ffff;ID", the time of its
    // last renewal and the holder's data attachment id.
    struct Lease {
        ServerTime renewedAt;
        std::int64_t dataAttachmentId = 0;

        // Reads a marker's value exactly (an id of decimal digits, without
        // sign or leading zero, greater than 0); nothing for any other value.
        static std::optional<Lease> parse(std::string_view markerValue) noexcept;
        bool operator==(const Lease&) const = default;
    };

    // Another copy's guard as the server lists it. Texts are UTF-8, like the
    // messages that name it (the server gives them through the WIN1254
    // connection).
    struct Holder {
        std::int64_t guardAttachmentId = 0;
        std::string markerValue;
        // Nothing when the marker holds no lease.
        std::optional<Lease> lease;
        // MON$REMOTE_HOST and MON$REMOTE_ADDRESS (without its port); empty
        // when the server does not know them (the embedded engine).
        std::string host;
        std::string address;
        // The file name of MON$REMOTE_PROCESS, and MON$REMOTE_PID, when the
        // server knows them.
        std::string process;
        std::optional<std::int32_t> processId;
        // MON$TIMESTAMP of the guard attachment: the start of the holder's run.
        std::optional<ServerTime> since;

        // "eczane-pc (192.168.1.20)"; on the embedded engine "Bu Bilgisayar",
        // with the process and its id when the server knows them.
        std::string name() const;
        // "Güncelleyen: eczane-pc (192.168.1.20), Başlangıç: 15.12.2026 14:03"
        std::string refusalLine() const;
        // "Güncelleyen: eczane-pc (192.168.1.20), Son Yanıt: 15.12.2026 14:03",
        // the time of its lease's last renewal.
        std::string endedLine() const;
    };

    // Attaches with the connection's client and settings, marks the attachment
    // with a lease naming dataAttachmentId (the id of the connection that will
    // import: Catalogue::attachmentId()) and looks for other copies' markers.
    // When every one of them is abandoned, it ends their holders and holds
    // the guard; when one is live, the guard is not held, holder() names it,
    // and the guard's attachment is already gone again. Raises DbError when the
    // attach, one of the queries or ending a holder fails; UsageError for an
    // id not greater than 0, or a timing whose renewal interval is not
    // shorter than its stale limit.
    ImportGuard(const Database& connection, std::int64_t dataAttachmentId, LeaseTiming timing = {});
    ~ImportGuard();
    ImportGuard(const ImportGuard&) = delete;
    ImportGuard& operator=(const ImportGuard&) = delete;

    // True when no other copy holds the guard: this copy may import.
    bool held() const noexcept { return held_; }
    // The live copy that refused this claim; nothing when the claim was not
    // refused.
    const std::optional<Holder>& holder() const noexcept { return holder_; }
    // The abandoned holders this claim ended (one at most in practice), as
    // they were listed just before.
    const std::vector<Holder>& endedHolders() const noexcept { return endedHolders_; }
    // Stops the renewals and detaches, which ends the marker; harmless twice.
    // Never raises.
    void release() noexcept;

private:
    // A marker as one look saw it, with the server's time of that look.
    struct Sighting {
        Holder holder;
        std::optional<ServerTime> now;
    };

    // The other attachments' markers, or only that of the guard attachment
    // given, in one snapshot of the monitoring tables.
    std::vector<Sighting> look(Transaction& transaction, std::optional<std::int64_t> onlyGuard);
    bool isStale(const Sighting& sighting) const noexcept;
    // Ends an abandoned holder unless a fresh look finds it renewed; false
    // when it was, holder_ then naming it.
    bool endAbandoned(const Holder& holder);
    void renewUntilReleased() noexcept;

    Database attachment_;
    Transaction transaction_;
    std::int64_t dataAttachmentId_;
    LeaseTiming timing_;
    bool held_ = false;
    std::optional<Holder> holder_;
    std::vector<Holder> endedHolders_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread renewal_;
};

} // namespace tesvira
