/*
 * Parses a robots.txt into the Allow and Disallow rules that apply to one product token, and
 * answers whether an address may be fetched. Parse walks the text line by line, tracking which
 * group the current User-agent lines open. It collects rules for our own group and for "*"
 * separately, then keeps one of the two sets. Allows matches each rule's percent-encoded pattern
 * against the address with Matches and lets the longest match decide.
 */
#include "robots_txt.h"

#include <QUrl>
#include <algorithm>

namespace zamuro {
namespace {

// Only blanks and tabs are cut, plus a trailing carriage return, so CRLF lines read like LF ones.
QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.chop(1);
    }
    return text;
}

// A rule's path written with characters beyond ASCII or blanks is compared
// with the address as it goes on the wire.
QByteArray EncodedPattern(QByteArrayView value) {
    // '%' is among the characters kept, so a pattern already written as %C3%A9 stays as it is,
    // while a raw UTF-8 'é' becomes the same %C3%A9.
    return QByteArray(value.data(), value.size()).toPercentEncoding("/?=&;:@$*%+,!~'()[]#-._");
}

}  // namespace

QString ProductToken(QStringView userAgent) {
    qsizetype end = 0;
    // Stops at the first '/' or white space, so an empty text, or one starting with '/', gives an
    // empty token.
    while (end < userAgent.size() && userAgent[end] != u'/' && !userAgent[end].isSpace()) {
        ++end;
    }
    return userAgent.first(end).toString();
}

RobotsTxt RobotsTxt::DisallowAll() {
    RobotsTxt robots;
    robots.disallowAll_ = true;
    return robots;
}

RobotsTxt RobotsTxt::Parse(QByteArrayView text, QStringView productToken) {
    text = text.first(std::min(text.size(), kMaxBytes));
    // Lower-cased once, and each User-agent value is lower-cased the same way, so names compare in
    // any letter case.
    const QByteArray ours = productToken.toString().toLower().toUtf8();
    std::vector<Rule> ownRules;
    std::vector<Rule> anyRules;
    bool ownGroupSeen = false;
    // The group being read: whether its User-agent lines name us or "*".
    bool groupOurs = false;
    bool groupAny = false;
    bool inRules = false;  // a rule line ended the group's User-agent lines
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            end = text.size();
        }
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        if (const qsizetype hash = line.indexOf('#'); hash >= 0) {
            line = line.first(hash);
        }
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray name = Trimmed(line.first(colon)).toByteArray().toLower();
        const QByteArrayView value = Trimmed(line.sliced(colon + 1));
        if (name == "user-agent") {
            // A User-agent line after a rule line opens a new group. Consecutive User-agent lines
            // share one group, so 'User-agent: a' followed by 'User-agent: *' both receive the
            // rules that follow.
            if (inRules) {
                groupOurs = groupAny = inRules = false;
            }
            // Only the value's product token counts, so 'ZAMURO/2.0' in the file names the same
            // program as 'zamuro'.
            const QByteArray agent = ProductToken(QString::fromUtf8(value)).toLower().toUtf8();
            if (agent == "*") {
                groupAny = true;
            } else if (!ours.isEmpty() && agent == ours) {
                groupOurs = true;
                ownGroupSeen = true;
            }
        } else if (name == "allow" || name == "disallow") {
            inRules = true;
            // An empty Disallow allows everything: it adds nothing.
            if (value.isEmpty()) {
                continue;
            }
            const Rule rule{EncodedPattern(value), name == "allow"};
            if (groupOurs) {
                ownRules.push_back(rule);
            }
            if (groupAny) {
                anyRules.push_back(rule);
            }
        } else if (name != "sitemap") {
            // Other lines (Crawl-delay, ...) belong to the group too.
            inRules = inRules || groupOurs || groupAny;
        }
    }
    RobotsTxt robots;
    // A group naming us replaces the '*' rules entirely, even when it holds no rules, in which
    // case everything is allowed.
    robots.rules_ = ownGroupSeen ? std::move(ownRules) : std::move(anyRules);
    return robots;
}

bool RobotsTxt::Matches(QByteArrayView pattern, QByteArrayView path) {
    // Greedy matching with backtracking to the last "*", as for file names.
    const bool anchored = pattern.endsWith('$');
    if (anchored) {
        pattern.chop(1);
    }
    qsizetype p = 0;
    qsizetype s = 0;
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (true) {
        // Example: '/a*c$' against '/abc'. '/' and 'a' match, and '*' records its place. 'c' then
        // fails on 'b', so the star takes one more character, 'c' matches the final 'c', and the
        // '$' is satisfied at the path's end.
        if (p == pattern.size() && (!anchored || s == path.size())) {
            return true;
        }
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starS = s;
            continue;
        }
        if (p < pattern.size() && s < path.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
            continue;
        }
        // With no star to widen, or with the star already covering the rest of the path, no match
        // remains.
        if (starP < 0 || starS >= path.size()) {
            return false;
        }
        p = starP + 1;
        s = ++starS;
    }
}

bool RobotsTxt::Allows(const QUrl& address) const {
    if (disallowAll_) {
        return false;
    }
    // The path as it goes on the wire, so it compares with the encoded patterns.
    QByteArray path = address.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty()) {
        path = "/";
    }
    if (address.hasQuery()) {
        path += '?' + address.query(QUrl::FullyEncoded).toUtf8();
    }
    // /robots.txt itself is always allowed.
    if (path == "/robots.txt") {
        return true;
    }
    qsizetype best = -1;
    bool allowed = true;
    for (const Rule& rule : rules_) {
        const qsizetype length = rule.path.size();
        // Rules shorter than the current best can no longer decide; best starts at -1, so the
        // first matching rule always counts.
        if (length < best || !Matches(rule.path, path)) {
            continue;
        }
        // An equal-length match changes the decision only when it allows. With 'Disallow: /a' and
        // 'Allow: /a', /a is allowed, while 'Disallow: /ab' outweighs 'Allow: /a' for /abc.
        if (length > best || rule.allow) {
            allowed = rule.allow;
            best = length;
        }
    }
    // With no matching rule, the default of allowed stands.
    return allowed;
}

}  // namespace zamuro
