#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <vector>

namespace zamuro {

// The rules of one host's robots.txt for one program, as the Robots
// Exclusion Protocol (RFC 9309) reads them: the groups whose User-agent
// names the program (its product token, any letter case), else those of
// "*", else none; of the Allow and Disallow lines of the groups taken, the
// one whose path matches most characters decides, Allow winning a tie; "*"
// in a path matches any characters and a final "$" the address's end.
class RobotsTxt {
public:
    // Everything allowed (no robots.txt, or one that says nothing to us).
    RobotsTxt() = default;
    static RobotsTxt DisallowAll();
    // Reads at most kMaxBytes of `text` (what follows is ignored, as the
    // major crawlers do); lines that are not "name: value" are skipped.
    static RobotsTxt Parse(QByteArrayView text, QStringView productToken);

    // Whether `address`'s path and query may be fetched.
    bool Allows(const QUrl& address) const;

    static constexpr qsizetype kMaxBytes = 500 * 1024;

private:
    struct Rule {
        QByteArray path;  // percent-encoded as an address's path is
        bool allow = false;
    };
    static bool Matches(QByteArrayView pattern, QByteArrayView path);

    std::vector<Rule> rules_;
    bool disallowAll_ = false;
};

// The product token of a User-Agent text: what stands before its first "/"
// or blank ("ZAMURO/1.0" -> "ZAMURO").
QString ProductToken(QStringView userAgent);

}  // namespace zamuro
