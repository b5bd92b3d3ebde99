#include "settings_schema.h"

#include <QRegularExpression>
#include <limits>

namespace zamuro {

std::optional<int> IntSetting::FromText(QStringView text) const {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || !Accepts(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<bool> BoolSetting::FromText(QStringView text) {
    if (text == u"true") {
        return true;
    }
    if (text == u"false") {
        return false;
    }
    return std::nullopt;
}

QString BoolSetting::ToText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

int ToSeconds(std::chrono::milliseconds duration, const IntSetting& limits) {
    return limits.Clamp((duration.count() + 500) / 1000);
}

int ToMiB(qint64 bytes, const IntSetting& limits) {
    return limits.Clamp(bytes >> 20);
}

std::optional<qint64> ParseByteSize(QStringView text) {
    static const QRegularExpression kSize(QStringLiteral("^([0-9]{1,19})(?:([KMG])(?:iB)?)?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kSize.match(text.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 number = match.capturedView(1).toLongLong(&ok);
    if (!ok || number <= 0) {
        return std::nullopt;
    }
    const QString unit = match.captured(2).toUpper();
    const int shift = unit == u"K" ? 10 : unit == u"M" ? 20 : unit == u"G" ? 30 : 0;
    if (number > (std::numeric_limits<qint64>::max() >> shift)) {
        return std::nullopt;
    }
    return number << shift;
}

}  // namespace zamuro
