#pragma once

#include "dbaccess/StockGroup.h"

#include <optional>
#include <string>

namespace tesvira {

// The group that the last completed run in the window used, per database, so
// that the next start presets the chooser to it instead of the first group
// by name (a pharmacist who presses "Güncelle" from habit files the new
// medicines where they went last time, not under whatever group sorts
// first).
//
// A database is known by its path together with its creation time
// (MON$DATABASE.MON$CREATION_DATE): a database made anew at the same path
// starts from the first group again. The memory lives in a small state file
// of the program's own, never in tesvira.ini, whose comments a rewrite would
// drop. A file that cannot be read or written only means nothing is
// remembered.
//
// The file, as earlier versions wrote it (Qt's INI form) and as this one
// writes it: one section per database, with
//   yol=<database path>
//   olusturma=<creation time>
//   anahtar=<group key>
//   ad=@ByteArray(<group name, its Windows-1254 bytes in hex>)
// A database's section is the one whose yol and olusturma are its own,
// whatever the section's name (earlier versions named it after a hash of
// both; new sections are numbered). Values are read with the escapes and
// quotes of Qt's INI form, and written in it; the other sections stay as
// they are.
class GroupMemory {
public:
    static constexpr const char* kFileName = "tesvira-durum.ini";

    explicit GroupMemory(std::string filePath) : filePath_(std::move(filePath)) {}

    // The group remembered for the database; nothing when none is.
    std::optional<StockGroup> lastGroup(const std::string& databasePath, const std::string& creationTime) const;
    // Remembers the group for the database, replacing what was remembered.
    void remember(const std::string& databasePath, const std::string& creationTime, const StockGroup& group);

    const std::string& filePath() const noexcept { return filePath_; }

private:
    std::string filePath_;
};

} // namespace tesvira
