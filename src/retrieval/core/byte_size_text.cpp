/*
 * Formats a byte count for messages in the largest unit it reaches (GiB, MiB or KiB), as a whole
 * number when exact and with one decimal otherwise: 1536 gives "1.5 KiB", and 1000 gives "1000
 * bytes".
 */
#include "byte_size_text.h"

#include <QLatin1StringView>

namespace zamuro {

QString ByteSizeText(qint64 bytes) {
    struct Unit {
        qint64 size;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{qint64(1) << 30, "GiB"}, {1 << 20, "MiB"}, {1 << 10, "KiB"}};
    for (const Unit& unit : kUnits) {
        if (bytes >= unit.size) {
            const QString number = bytes % unit.size == 0
                                       ? QString::number(bytes / unit.size)
                                       : QString::number(double(bytes) / double(unit.size), 'f', 1);
            return number + u' ' + QLatin1StringView(unit.name);
        }
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace zamuro
