/*
 * Converts byte counts between typed text and display text. ParseByteSize reads the K/M/G forms
 * that ByteSizeToText writes. ByteSizeText and SizeText format counts for messages and for
 * columns.
 */
#include "byte_size.h"

#include <QRegularExpression>
#include <array>
#include <limits>

namespace zamuro {

std::optional<qint64> ParseByteSize(QStringView text) {
    static const QRegularExpression kSize(QStringLiteral("^([0-9]{1,19})(?:([KMG])(?:iB)?)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The match is anchored and allows 1 to 19 digits, then an optional K, M or G, then an
    // optional "iB".
    const QRegularExpressionMatch match = kSize.match(text.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = match.capturedView(1).toLongLong(&ok);
    // A 19-digit number can still exceed qint64, and toLongLong then clears ok. A zero such as
    // "0K" is refused here as well.
    if (!ok || number <= 0) {
        return std::nullopt;
    }
    const QString unit = match.captured(2).toUpper();
    const int shift = unit == u"K" ? 10 : unit == u"M" ? 20 : unit == u"G" ? 30 : 0;
    // This refuses any size whose shift would overflow: "9000000000G" exceeds max >> 30 =
    // 8589934591.
    if (number > (std::numeric_limits<qint64>::max() >> shift)) {
        return std::nullopt;
    }
    return number << shift;
}

QString ByteSizeToText(qint64 bytes) {
    if (bytes <= 0) {
        return {};
    }
    // Units are tried from largest to smallest, so 1572864 is not a whole number of MiB and
    // becomes "1536K".
    for (const auto& [shift, unit] :
         {std::pair{30, u'G'}, std::pair{20, u'M'}, std::pair{10, u'K'}}) {
        if (bytes % (qint64(1) << shift) == 0) {
            return QString::number(bytes >> shift) + QChar(unit);
        }
    }
    return QString::number(bytes);
}

QString ByteSizeText(qint64 bytes) {
    struct Unit {
        qint64 size;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{qint64(1) << 30, "GiB"}, {1 << 20, "MiB"}, {1 << 10, "KiB"}};
    for (const Unit& unit : kUnits) {
        if (bytes >= unit.size) {
            // Exact multiples print with no decimal and others with one: 2097152 gives "2 MiB" and
            // 1536 gives "1.5 KiB".
            const QString number = bytes % unit.size == 0
                                       ? QString::number(bytes / unit.size)
                                       : QString::number(double(bytes) / double(unit.size), 'f', 1);
            return number + u' ' + QLatin1StringView(unit.name);
        }
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString SizeText(qint64 bytes) {
    if (bytes < 1024) {
        return QStringLiteral("%1 B").arg(bytes);
    }
    static constexpr std::array<const char*, 5> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = double(bytes) / 1024;
    size_t unit = 0;
    // 1023.95 and up would print as "1024.0": the next unit says it better.
    while (value >= 1023.95 && unit + 1 < kUnits.size()) {
        value /= 1024;
        ++unit;
    }
    // For example, 3000 bytes is 2.93 KiB and prints as "2.9 KiB".
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1StringView(kUnits[unit]));
}

}  // namespace zamuro
