#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace zamuro {

// Which files a run takes by their name and address, as wget's --accept,
// --reject, --accept-regex and --reject-regex say it. Empty parts take
// every file.
struct FileFilters {
    // Shell patterns ("*", "?", "[...]") on the file's name, any letter
    // case; an entry without a wildcard is a suffix ("jpg" takes "a.JPG").
    QStringList accept;
    QStringList reject;
    // Regular expressions found anywhere in the fetch address.
    QString acceptRegex;
    QString rejectRegex;

    bool isEmpty() const {
        return accept.isEmpty() && reject.isEmpty() && acceptRegex.isEmpty() &&
               rejectRegex.isEmpty();
    }
};

// A comma-separated list of patterns as typed: blanks around each entry are
// dropped; nothing (and `error` set) when an entry is empty.
std::optional<QStringList> ParsePatternList(QStringView text, QString& error);

// Why the filters leave a file out: the rule and the pattern (or the list
// of patterns, for a name not accepted) that decided it. The caller words
// it in its own terms.
struct FilterRefusal {
    enum class Rule {
        NotAccepted,         // the name matches none of `accept` (all of them, comma-joined)
        Rejected,            // the name matches this entry of `reject`
        AddressNotAccepted,  // the address does not match acceptRegex
        AddressRejected,     // the address matches rejectRegex
    };
    Rule rule;
    QString pattern;

    bool operator==(const FilterRefusal&) const = default;
};

// The filters made ready to test many files.
class FileFilter {
public:
    // Nothing, and `error` set, when a regular expression is not valid.
    static std::optional<FileFilter> Make(const FileFilters& filters, QString& error);

    // Why a file is left out; nothing when it is taken.
    std::optional<FilterRefusal> Refusal(const QString& name, const QString& fetchAddress) const;

private:
    struct Pattern {
        QString written;
        bool suffix = true;  // no wildcard: the name ends with it
        QRegularExpression wildcard;
    };
    static std::vector<Pattern> Compile(const QStringList& patterns);
    static const Pattern* FirstMatch(const std::vector<Pattern>& patterns, const QString& name);

    std::vector<Pattern> accept_;
    QString acceptWritten_;
    std::vector<Pattern> reject_;
    QRegularExpression acceptRegex_;
    QRegularExpression rejectRegex_;
};

}  // namespace zamuro
