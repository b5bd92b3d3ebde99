/*
 * Turns wget-style accept and reject options into a FileFilter and tests names and fetch addresses
 * against it. Make compiles the name patterns once and checks and optimizes the two address
 * expressions. Refusal then tries four rules in a fixed order and reports the first one that
 * leaves a file out.
 */
#include "file_filters.h"

namespace zamuro {

namespace {

// An opening bracket alone is enough to count as a wildcard, so such an entry is never taken as a
// plain suffix.
bool HasWildcard(QStringView pattern) {
    return pattern.contains(u'*') || pattern.contains(u'?') || pattern.contains(u'[');
}

// `what` says in words which expression it is: the library names no
// command-line option.
std::optional<QRegularExpression> Expression(const QString& text, const char* what,
                                             QString& error) {
    QRegularExpression expression(text);
    if (!expression.isValid()) {
        error = QStringLiteral("the %1 \"%2\" is not a regular expression: %3")
                    .arg(QLatin1StringView(what), text, expression.errorString());
        return std::nullopt;
    }
    // Compiles the pattern now rather than at its first match, since one filter tests many files.
    expression.optimize();
    return expression;
}

}  // namespace

std::optional<QStringList> ParsePatternList(QStringView text, QString& error) {
    QStringList patterns;
    // Empty parts are kept, so "jpg,,png" or a trailing comma reaches the empty-entry check below
    // instead of being skipped.
    for (QStringView entry : text.tokenize(u',')) {
        entry = entry.trimmed();
        if (entry.isEmpty()) {
            error = QStringLiteral("the list \"%1\" has an empty entry").arg(text.toString());
            return std::nullopt;
        }
        patterns.append(entry.toString());
    }
    return patterns;
}

std::vector<FileFilter::Pattern> FileFilter::Compile(const QStringList& patterns) {
    std::vector<Pattern> compiled;
    for (const QString& written : patterns) {
        // An entry without *, ? or [ stays a plain suffix: "jpg" takes "a.JPG" but also "ajpg".
        // Only wildcard entries get a case-insensitive expression.
        Pattern pattern{written, !HasWildcard(written), QRegularExpression()};
        if (!pattern.suffix) {
            pattern.wildcard = QRegularExpression::fromWildcard(written, Qt::CaseInsensitive);
        }
        compiled.push_back(std::move(pattern));
    }
    return compiled;
}

const FileFilter::Pattern* FileFilter::FirstMatch(const std::vector<Pattern>& patterns,
                                                  const QString& name) {
    for (const Pattern& pattern : patterns) {
        const bool matches = pattern.suffix ? name.endsWith(pattern.written, Qt::CaseInsensitive)
                                            : pattern.wildcard.match(name).hasMatch();
        if (matches) {
            return &pattern;
        }
    }
    return nullptr;
}

std::optional<FileFilter> FileFilter::Make(const FileFilters& filters, QString& error) {
    FileFilter filter;
    filter.accept_ = Compile(filters.accept);
    // Kept joined with commas because a name that is not accepted is blamed on the whole list, not
    // on one entry.
    filter.acceptWritten_ = filters.accept.join(u',');
    filter.reject_ = Compile(filters.reject);
    if (!filters.acceptRegex.isEmpty()) {
        const auto expression =
            Expression(filters.acceptRegex, "expression of addresses to accept", error);
        if (!expression) {
            return std::nullopt;
        }
        filter.acceptRegex_ = *expression;
    }
    if (!filters.rejectRegex.isEmpty()) {
        const auto expression =
            Expression(filters.rejectRegex, "expression of addresses to reject", error);
        if (!expression) {
            return std::nullopt;
        }
        filter.rejectRegex_ = *expression;
    }
    return filter;
}

std::optional<FilterRefusal> FileFilter::Refusal(const QString& name,
                                                 const QString& fetchAddress) const {
    using Rule = FilterRefusal::Rule;
    // The first rule that leaves the file out wins. For example, accept "jpg" with reject
    // "*thumb*" gives "x_thumb.jpg" the Rejected refusal with "*thumb*", and the address rules are
    // never reached.
    if (!accept_.empty() && FirstMatch(accept_, name) == nullptr) {
        return FilterRefusal{Rule::NotAccepted, acceptWritten_};
    }
    if (const Pattern* rejected = FirstMatch(reject_, name)) {
        return FilterRefusal{Rule::Rejected, rejected->written};
    }
    // An empty pattern means no expression was given, as Make sets one only from non-empty text.
    // match() finds the expression anywhere in the address.
    if (!acceptRegex_.pattern().isEmpty() && !acceptRegex_.match(fetchAddress).hasMatch()) {
        return FilterRefusal{Rule::AddressNotAccepted, acceptRegex_.pattern()};
    }
    if (!rejectRegex_.pattern().isEmpty() && rejectRegex_.match(fetchAddress).hasMatch()) {
        return FilterRefusal{Rule::AddressRejected, rejectRegex_.pattern()};
    }
    return std::nullopt;
}

}  // namespace zamuro
