#pragma once

#include "dbaccess/StockGroup.h"

#include <QString>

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
class GroupMemory {
public:
    static constexpr const char* kFileName = "tesvira-durum.ini";

    explicit GroupMemory(QString filePath) : filePath_(std::move(filePath)) {}

    // The group remembered for the database; nothing when none is.
    std::optional<StockGroup> lastGroup(const std::string& databasePath, const std::string& creationTime) const;
    // Remembers the group for the database, replacing what was remembered.
    void remember(const std::string& databasePath, const std::string& creationTime, const StockGroup& group);

    const QString& filePath() const noexcept { return filePath_; }

private:
    QString filePath_;
};

} // namespace tesvira
