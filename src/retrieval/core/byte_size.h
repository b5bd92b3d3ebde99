#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// Byte counts as people type and read them, in one place.
namespace zamuro {

// A size in bytes as typed: a whole number, optionally followed by K, M or G
// (also KiB, MiB, GiB; any letter case), each 1024 times the one before.
// Nothing when the text is not such a size or is 0.
std::optional<qint64> ParseByteSize(QStringView text);

// A size as ParseByteSize reads it, in the largest unit that is exact
// ("500K", "2M", "1000"); empty for 0 (no limit) or less.
QString ByteSizeToText(qint64 bytes);

// A byte count for messages: "32 MiB", "1.5 KiB", "200 bytes".
QString ByteSizeText(qint64 bytes);

// A byte count for columns of figures: "2.9 KiB", "12.0 MiB", "1.5 GiB". One
// decimal from KiB on, so the text keeps its width as figures change.
QString SizeText(qint64 bytes);

}  // namespace zamuro
