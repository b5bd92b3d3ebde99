#pragma once

#include <QSet>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace zamuro {

// True for a control character (C0, DEL, C1) and a bidirectional formatting
// character (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069): what could
// hide a name's real extension or mislead a terminal.
bool NeedsSanitizing(char32_t c);

// Each character NeedsSanitizing names replaced by "_".
QString SanitizeLocalName(QStringView name);

// The local name of a file of the whole-page reading: the last segment of the
// address's path, percent-decoded as UTF-8 (bytes that are not valid UTF-8,
// and encoded "/" and "\", stay percent-encoded), then sanitised. Empty when
// the path ends with "/" or its last segment is "." or "..".
QString LocalNameFromAddress(const QUrl& address);

// "name (n).ext" for n >= 2: the number goes before the last dot part, or at
// the end of a name without a dot ("name (2)"). A name that starts with its
// only dot (".profile") counts as having no extension.
QString NumberedName(QStringView name, int number);

// The local names taken in one run, so that two different files never store
// under one name: the first keeps its name, later ones get "name (2).ext",
// "name (3).ext", ...
class RunLocalNames {
public:
    explicit RunLocalNames(Qt::CaseSensitivity fileSystemCase = Qt::CaseSensitive)
        : caseSensitivity_(fileSystemCase) {}

    // Claims `name` or the first free numbered form of it, and returns it.
    QString Claim(const QString& name);
    bool IsTaken(const QString& name) const;

private:
    QString Key(const QString& name) const;

    Qt::CaseSensitivity caseSensitivity_;
    QSet<QString> taken_;
};

// The text after the reference's last "/".
QString LocalName(const QString& reference);
// Why a local name must not be used as a file name in the download folder
// (empty, "." or "..", a separator of this platform, a NUL), or nothing when
// it may be used. Names the file system itself refuses are found when storing.
std::optional<QString> LocalNameRefusal(const QString& localName);
// The folder and the local name joined by the platform's separator, unless
// the folder already ends with one.
QString TargetPath(const QString& folder, const QString& localName);

}  // namespace zamuro
