/*
 * Makes text printable on a terminal and words filter refusals as the command-line options are
 * named.
 */
#include "terminal_text.h"

#include "local_names.h"

namespace zamuro::cli {

QString EscapeForTerminal(QStringView text) {
    QString out;
    out.reserve(text.size());
    // Walks UTF-16 units, so each half of a surrogate pair is tested on its own.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!NeedsSanitizing(u)) {
            out += c;
        } else if (u <= 0xFF) {
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        } else {
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

QString FilterRefusalText(const FilterRefusal& refusal) {
    switch (refusal.rule) {
        case FilterRefusal::Rule::NotAccepted:
            return QStringLiteral("not in --accept %1").arg(refusal.pattern);
        case FilterRefusal::Rule::Rejected:
            return QStringLiteral("matches --reject %1").arg(refusal.pattern);
        case FilterRefusal::Rule::AddressNotAccepted:
            return QStringLiteral("address does not match --accept-regex %1").arg(refusal.pattern);
        case FilterRefusal::Rule::AddressRejected:
            return QStringLiteral("address matches --reject-regex %1").arg(refusal.pattern);
    }
    // Reached only for a rule value outside the four cases.
    return {};
}

}  // namespace zamuro::cli
