// An option's value as typed, as kept in the settings file, and the checks
// both go through.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <cmath>

#include "browser_choice.h"
#include "file_types.h"
#include "option_table.h"
#include "settings_schema.h"
#include "stream_plan.h"

namespace zamuro {

namespace {

// Refuses carriage return, line feed and NUL, since each would split or end a header value.
bool IsOneLine(const QString& text) {
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

bool IsHeaderLine(const QString& text) {
    // RFC 9110's token for the name; the value runs to the end of the line.
    static const QRegularExpression kHeader(
        QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+:[ \t]*[^\r\n\x00]*$"));
    // IsOneLine runs first because the pattern's $ can match just before a trailing newline, so
    // the pattern alone would let "Name: v\n" through.
    return IsOneLine(text) && kHeader.match(text).hasMatch();
}

bool IsFolderTemplate(const QString& text) {
    if (text.isEmpty()) {
        return true;
    }
    // A brace left after the known fields is a misspelt one ("{title}",
    // "{host"), which would otherwise name a folder literally.
    static const QRegularExpression kField(QStringLiteral("\\{(?:host|page|date)\\}"));
    QString rest = text;
    // With "{host}/{year}", removing the known fields leaves "/{year}", and its braces reject the
    // template.
    rest.remove(kField);
    if (rest.contains(u'{') || rest.contains(u'}')) {
        return false;
    }
    // At least one folder must hold visible text: "{host}/{page}" passes, while "/" or " / "
    // splits into blank parts only and fails.
    for (const QString& part : text.split(u'/')) {
        if (!part.trimmed().isEmpty()) {
            return true;
        }
    }
    return false;
}

// Rules about the text itself hold wherever it comes from; those about a
// file are asked only when someone gives the name.
bool ChecksTheFileSystem(TextRule rule) {
    return rule == TextRule::ReadableFile || rule == TextRule::OutputFile ||
           rule == TextRule::Folder;
}

QString Quoted(const QString& text) {
    return QStringLiteral("'") + text + QStringLiteral("'");
}

// A QSettings list of one entry reads back as a plain string in INI files.
QStringList StoredList(const QSettings& file, const QString& key) {
    // A list with two or more entries reads back as a QStringList; an empty string counts as no
    // list at all.
    const QVariant value = file.value(key);
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
        return {value.toString()};
    }
    return {};
}

std::optional<qint64> WholeNumber(const QString& text, qint64 minimum, qint64 maximum) {
    bool ok = false;
    // Empty, non-numeric or overflowing text makes toLongLong fail and gives nothing, as does a
    // value outside minimum to maximum inclusive.
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// ReadableFile opens the file to prove it can be read. OutputFile refuses only empty text or an
// existing folder, and Folder refuses only empty text.
QString CheckText(TextRule rule, const QString& text) {
    switch (rule) {
        case TextRule::Any:
            return {};
        case TextRule::OneLine:
            return IsOneLine(text) ? QString() : QStringLiteral("may not hold a line break");
        case TextRule::HeaderLine:
            return IsHeaderLine(text) ? QString() : QStringLiteral("takes \"Name: value\"");
        case TextRule::FolderTemplate:
            return IsFolderTemplate(text)
                       ? QString()
                       : QStringLiteral(
                             "takes folders of text and {host}, {page} or {date}, "
                             "separated by \"/\" ({host}/{page})");
        case TextRule::Pattern: {
            // Compiling the text is itself the check, and the library's error message becomes part
            // of the reason.
            const QRegularExpression expression(text);
            return expression.isValid()
                       ? QString()
                       : QStringLiteral("is not a regular expression: ") + expression.errorString();
        }
        case TextRule::ReadableFile: {
            QFile file(text);
            if (text.isEmpty()) {
                return QStringLiteral("needs a file");
            }
            // isDir is tested first, so a folder is refused without opening it and the reason says
            // "a folder" instead of giving a file error.
            if (QFileInfo(text).isDir() || !file.open(QIODevice::ReadOnly)) {
                return QStringLiteral("cannot read %1: %2")
                    .arg(Quoted(text),
                         QFileInfo(text).isDir() ? QStringLiteral("a folder") : file.errorString());
            }
            return {};
        }
        case TextRule::OutputFile:
            return text.isEmpty() || QFileInfo(text).isDir() ? QStringLiteral("needs a file")
                                                             : QString();
        case TextRule::Folder:
            return text.isEmpty() ? QStringLiteral("needs a folder") : QString();
        case TextRule::StreamQuality:
            return ParseStreamQuality(text)
                       ? QString()
                       : QStringLiteral("takes best, worst or a height such as 720");
        case TextRule::Browser:
            return ParseBrowserChoice(text) && IsOneLine(text)
                       ? QString()
                       : QStringLiteral(
                             "takes firefox, chromium or chrome, optionally with "
                             ":PROFILE");
    }
    return {};
}

// Turns typed text into the variant alternative that fits the kind and writes the reason into why
// when it refuses. For Text and Lines, CheckText also clears why on success; the other kinds leave
// it as it was.
std::optional<OptionValue> Option::FromText(const QString& text, QString& why) const {
    switch (kind) {
        case OptionKind::Flag:
            if (const std::optional<bool> value = BoolSetting::FromText(text)) {
                return *value;
            }
            why = QStringLiteral("takes true or false");
            return std::nullopt;
        case OptionKind::Number:
            if (const std::optional<qint64> value = WholeNumber(text, minimum, maximum)) {
                return *value;
            }
            why = QStringLiteral("takes a number from %1 to %2").arg(minimum).arg(maximum);
            return std::nullopt;
        case OptionKind::Seconds: {
            bool ok = false;
            const double seconds = text.toDouble(&ok);
            // The range is compared in milliseconds: with limits 0 to 60000, "0.5" gives 500 ms,
            // and llround rounds any finer fraction to the nearest millisecond.
            if (ok && seconds * 1000 >= double(minimum) && seconds * 1000 <= double(maximum)) {
                return qint64(std::llround(seconds * 1000));
            }
            // The limits are shown as whole seconds, truncated, so a maximum of 1500 ms is
            // reported as 1.
            why = QStringLiteral("takes seconds from %1 to %2 (such as 0.5)")
                      .arg(minimum / 1000)
                      .arg(maximum / 1000);
            return std::nullopt;
        }
        case OptionKind::Size:
            // Zero is accepted literally for Size, meaning no limit, before the size parser sees
            // it; PageSize has no such case.
            if (text == u"0") {
                return qint64(0);
            }
            if (const std::optional<qint64> bytes = ParseByteSize(text)) {
                return *bytes;
            }
            why = QStringLiteral("takes a size such as 200K, 5M or 1048576 (0: no limit)");
            return std::nullopt;
        case OptionKind::PageSize:
            if (const std::optional<qint64> bytes = ParseByteSize(text)) {
                return *bytes;
            }
            why = QStringLiteral("takes a size such as 32M, 512K or 1048576");
            return std::nullopt;
        case OptionKind::Text:
        case OptionKind::Lines: {
            // Length is checked before the rule, so an overlong text is refused without running
            // the rule.
            if (text.size() > maxLength) {
                why = QStringLiteral("takes at most %1 characters").arg(maxLength);
                return std::nullopt;
            }
            why = CheckText(rule, text);
            if (!why.isEmpty()) {
                return std::nullopt;
            }
            if (ChecksTheFileSystem(rule)) {
                // File and folder names are resolved against the current directory now and kept
                // absolute, so a later change of directory does not alter them.
                return QFileInfo(text).absoluteFilePath();
            }
            return text;
        }
        case OptionKind::Choice:
            if (choices.contains(text)) {
                // Names match exactly, including case, and the position of the name picks its
                // value from choiceValues.
                return choiceValues[size_t(choices.indexOf(text))];
            }
            // With the choices a, b and c, the reason reads "takes a, b or c".
            why = QStringLiteral("takes %1 or %2")
                      .arg(choices.mid(0, choices.size() - 1).join(QStringLiteral(", ")),
                           choices.last());
            return std::nullopt;
        case OptionKind::Types: {
            const ParsedTypes parsed = ParseTypeChoice(text);
            if (!parsed.error.isEmpty()) {
                why = parsed.error;
                return std::nullopt;
            }
            return text;
        }
    }
    return std::nullopt;
}

// When a single-valued option is repeated, only the last value counts: ["2", "5"] yields 5, and an
// empty list is checked as an empty string.
std::optional<OptionValue> Option::FromTexts(const QStringList& texts, QString& why) const {
    if (kind != OptionKind::Lines) {
        return FromText(texts.isEmpty() ? QString() : texts.last(), why);
    }
    if (maxCount > 0 && texts.size() > maxCount) {
        why = QStringLiteral("may be given at most %1 times").arg(maxCount);
        return std::nullopt;
    }
    QStringList lines;
    for (const QString& text : texts) {
        // The first bad line stops the whole list, and why has already been set by FromText.
        const std::optional<OptionValue> line = FromText(text, why);
        if (!line) {
            return std::nullopt;
        }
        lines.append(std::get<QString>(*line));
    }
    return lines;
}

QString Option::ToText(const OptionValue& value) const {
    switch (kind) {
        case OptionKind::Flag:
            return BoolSetting::ToText(std::get<bool>(value));
        case OptionKind::Number:
            return QString::number(std::get<qint64>(value));
        case OptionKind::Seconds:
            // Turns milliseconds back into seconds without fixed decimals: 500 gives "0.5" and
            // 2000 gives "2".
            return QString::number(double(std::get<qint64>(value)) / 1000.0);
        case OptionKind::Size:
        case OptionKind::PageSize:
            return ByteSizeToText(std::get<qint64>(value));
        case OptionKind::Text:
        case OptionKind::Types:
            return std::get<QString>(value);
        case OptionKind::Lines:
            return std::get<QStringList>(value).join(u'\n');
        case OptionKind::Choice: {
            // find returns the first name with the value, which is the name that gets written; a
            // value with no name gives an empty text.
            const auto at =
                std::find(choiceValues.begin(), choiceValues.end(), std::get<qint64>(value));
            return at == choiceValues.end() ? QString() : choices[at - choiceValues.begin()];
        }
    }
    return {};
}

QString Option::LimitsText() const {
    QStringList parts;
    if (kind == OptionKind::Number) {
        parts.append(QStringLiteral("%1 to %2").arg(minimum).arg(maximum));
    } else if (kind == OptionKind::Seconds) {
        parts.append(QStringLiteral("%1 to %2").arg(minimum / 1000).arg(maximum / 1000));
    }
    if (kind == OptionKind::Flag) {
        if (std::get<bool>(defaultValue)) {
            parts.append(QStringLiteral("on by default"));
        }
    } else if (kind != OptionKind::Types && !ToText(defaultValue).isEmpty()) {
        parts.append(QStringLiteral("default ") + ToText(defaultValue));
    }
    return parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(", ")) + u')';
}

// Reads the file more leniently than FromText reads typed text. A damaged Number, Seconds,
// PageSize, Size, Text or Types entry gives nothing, so the caller can fall back to another value,
// while a Lines entry only drops its bad lines.
std::optional<OptionValue> Option::Read(const QSettings& file) const {
    const QVariant stored = file.value(key);
    if (!stored.isValid()) {
        return std::nullopt;
    }
    // A list found where one text is expected becomes an empty string, which every number parser
    // then refuses.
    const QString text = stored.typeId() == QMetaType::QStringList ? QString() : stored.toString();
    switch (kind) {
        case OptionKind::Number:
        case OptionKind::Seconds:
            // Seconds are kept in the file as milliseconds, the same number as in memory, so they
            // pass through the same whole-number check as Number.
            if (const std::optional<qint64> value = WholeNumber(text, minimum, maximum)) {
                return *value;
            }
            return std::nullopt;
        case OptionKind::PageSize:
            if (const std::optional<qint64> mib = WholeNumber(text, minimum, maximum)) {
                // The file holds whole MiB and the limits apply to that count: 32 is read as 32 <<
                // 20 = 33554432 bytes.
                return *mib << 20;
            }
            return std::nullopt;
        case OptionKind::Size:
            return text.isEmpty() ? std::nullopt : std::optional<OptionValue>(ParseByteSize(text));
        case OptionKind::Lines: {
            QStringList lines;
            for (const QString& line : StoredList(file, key)) {
                // Each stored line is filtered on its own: empty, overlong or rule-failing lines
                // are dropped, and once maxCount lines are kept the rest are ignored.
                if (!line.isEmpty() && line.size() <= maxLength &&
                    CheckText(rule, line).isEmpty() && (maxCount == 0 || lines.size() < maxCount)) {
                    lines.append(line);
                }
            }
            return lines;
        }
        case OptionKind::Types: {
            const std::optional<TypeChoice> choice = setting::kTypes.FromText(text);
            // A named choice other than Custom comes back as the stored text, while Custom is
            // rebuilt from the separate custom-types entry.
            if (!choice || *choice != TypeChoice::Custom) {
                return choice ? std::optional<OptionValue>(text) : std::nullopt;
            }
            const std::optional<QStringList> types = ParseTypeList(
                StoredList(file, QLatin1StringView(setting::kCustomTypes.key)).join(u' '));
            if (!types) {
                return std::nullopt;
            }
            return types->join(u',').toLower();
        }
        case OptionKind::Text:
            if (stored.typeId() == QMetaType::QStringList || text.size() > maxLength ||
                (!ChecksTheFileSystem(rule) && !CheckText(rule, text).isEmpty())) {
                return std::nullopt;
            }
            return text;
        case OptionKind::Flag:
        case OptionKind::Choice: {
            QString why;
            return FromText(text, why);
        }
    }
    return std::nullopt;
}

void Option::Write(QSettings& file, const OptionValue& value) const {
    switch (kind) {
        case OptionKind::Flag:
            file.setValue(key, std::get<bool>(value));
            return;
        case OptionKind::Number:
        case OptionKind::Seconds:
            // Numbers outside the limits are clamped when written instead of being refused.
            file.setValue(key, std::clamp(std::get<qint64>(value), minimum, maximum));
            return;
        case OptionKind::PageSize:
            // Bytes become whole MiB, rounded down: 33554432 becomes 32, and anything under 1 MiB
            // becomes 0 before clamping.
            file.setValue(key, std::clamp(std::get<qint64>(value) >> 20, minimum, maximum));
            return;
        case OptionKind::Lines:
            file.setValue(key, std::get<QStringList>(value).mid(0, maxCount > 0 ? maxCount : -1));
            return;
        case OptionKind::Types: {
            // The value goes through set into a scratch HarvestSettings, which splits it into the
            // type choice and the custom list so each can be kept under its own key.
            HarvestSettings parsed;
            set(parsed, value);
            file.setValue(key, setting::kTypes.ToText(parsed.types));
            file.setValue(QLatin1StringView(setting::kCustomTypes.key), parsed.customTypes);
            return;
        }
        case OptionKind::Size:
        case OptionKind::Text:
        case OptionKind::Choice:
            // These kinds are kept as their typed text, so Size is written as ByteSizeToText gives
            // it and Choice as its first name.
            file.setValue(key, ToText(value));
            return;
    }
}

}  // namespace zamuro
