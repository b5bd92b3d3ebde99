#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "harvest_host.h"
#include "harvest_plan.h"
#include "page_files.h"

namespace zamuro::cli {

// JSON Lines for scripts (--json): one object per file, then one summary.
// The field names are documented in README.md and stay as they are.
inline constexpr int kJsonVersion = 1;

// What the summary counts.
struct JsonTotals {
    qint64 pages = 0;
    qint64 stored = 0;
    qint64 skipped = 0;
    qint64 failed = 0;
    qint64 bytes = 0;
};

// One object as one line of UTF-8: compact, ending in "\n", with DEL, C1
// controls and bidirectional formatting characters escaped as well as C0
// controls, so that no line holds a character a terminal would act on.
QByteArray JsonLine(const QJsonObject& object);

// A file of a harvest: "type", "reference", "address", "page", "origin"
// (when known) and "status".
QJsonObject FileObject(const PlannedFile& file, const QString& status);
// A file a scan found.
QJsonObject FoundObject(const PageFile& file, const QString& page);
// A stored, skipped or failed file, with what is known of it; the width
// and height of a stored picture are read from its header.
QJsonObject ResultObject(const FileResult& result);
// A file the filters left out before it was fetched.
QJsonObject LeftOutObject(const PlannedFile& file, const QString& reason);
QJsonObject SummaryObject(const JsonTotals& totals, int exitStatus);

}  // namespace zamuro::cli
