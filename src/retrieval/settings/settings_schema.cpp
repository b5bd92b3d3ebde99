/*
 * Parses and prints setting values as text: an integer counts only if it parses and the setting
 * accepts it, and a boolean only as the exact lowercase words true or false.
 */
#include "settings_schema.h"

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

}  // namespace zamuro
