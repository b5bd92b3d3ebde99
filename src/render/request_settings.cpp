/*
 * Reads the settings a page's requests carry from a JSON object: the user agent, "Name: value"
 * header lines and cookies given as Netscape cookie-file text. ReadRequestSettings hands the
 * cookie text to ParseCookieLines. CookieFileText writes cookies back in the line form
 * ParseCookieLines reads, marking http-only with a "#HttpOnly_" prefix and deriving the domain
 * flag from a leading dot. CookieOrigin turns a cookie into the address a store files it under.
 */
#include "request_settings.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zamuro::render {

RequestSettings ReadRequestSettings(const QByteArray& json) {
    // Text that is not a JSON object yields an empty object, so every field falls back to empty:
    // no user agent, no headers, no cookies.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    RequestSettings settings;
    settings.userAgent = o.value(QStringLiteral("userAgent")).toString();
    for (const QJsonValue& each : o.value(QStringLiteral("headers")).toArray()) {
        const QString header = each.toString();
        // indexOf gives -1 with no colon and 0 for an empty name, and both are skipped. The split
        // is at the first colon, so "Accept: a:b" gives name "Accept" and value "a:b".
        const qsizetype colon = header.indexOf(u':');
        // Checked by whoever took them from the user; a line break never passes.
        if (colon <= 0 || header.contains(u'\r') || header.contains(u'\n')) {
            continue;
        }
        // The name is kept as Latin-1 bytes and the value as UTF-8, each with its surrounding
        // spaces trimmed.
        settings.headers.append(
            {header.left(colon).trimmed().toLatin1(), header.mid(colon + 1).trimmed().toUtf8()});
    }
    settings.cookies = ParseCookieLines(o.value(QStringLiteral("cookies")).toString().toLatin1());
    return settings;
}

QList<QNetworkCookie> ParseCookieLines(const QByteArray& text) {
    // An http-only cookie line begins with '#', so the prefix is stripped before the comment check
    // below; otherwise such lines would be dropped as comments.
    constexpr QByteArrayView kHttpOnly = "#HttpOnly_";
    QList<QNetworkCookie> cookies;
    for (QByteArray line : text.split('\n')) {
        // Lines ending in CRLF lose the '\r', so that it does not end up in the value field.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const bool httpOnly = line.startsWith(kHttpOnly);
        if (httpOnly) {
            line.remove(0, kHttpOnly.size());
        }
        const QList<QByteArray> fields = line.split('\t');
        // A cookie line has exactly seven tab-separated fields: domain, subdomain flag, path,
        // secure flag, expiry, name and value. A blank line splits into one field and is skipped,
        // as is a line with an empty name.
        if (line.startsWith('#') || fields.size() != 7 || fields[5].isEmpty()) {
            continue;
        }
        QNetworkCookie cookie(fields[5], fields[6]);
        QString domain = QString::fromUtf8(fields[0]);
        // A domain cookie keeps its leading dot; a host's own has none.
        if (fields[1] == "TRUE" && !domain.startsWith(u'.')) {
            domain.prepend(u'.');
        }
        cookie.setDomain(domain);
        cookie.setPath(QString::fromUtf8(fields[2]));
        cookie.setSecure(fields[3] == "TRUE");
        cookie.setHttpOnly(httpOnly);
        // An expiry of 0, or one that does not parse (toLongLong gives 0), sets no date, so the
        // cookie stays a session cookie.
        if (const qint64 expiry = fields[4].toLongLong(); expiry > 0) {
            cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expiry, Qt::UTC));
        }
        cookies.append(cookie);
    }
    return cookies;
}

QByteArray CookieFileText(const QList<QNetworkCookie>& cookies) {
    QByteArray text = "# Netscape HTTP Cookie File\n";
    for (const QNetworkCookie& cookie : cookies) {
        const QByteArray domain = cookie.domain().toUtf8();
        // Session cookies are written with expiry 0, which ParseCookieLines reads back as no
        // expiry.
        const qint64 expiry =
            cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
        // The subdomain flag is TRUE exactly when the domain starts with a dot, and an empty path
        // is written as "/".
        text += (cookie.isHttpOnly() ? "#HttpOnly_" : "") + domain + '\t' +
                (domain.startsWith('.') ? "TRUE" : "FALSE") + '\t' +
                (cookie.path().isEmpty() ? QByteArray("/") : cookie.path().toUtf8()) + '\t' +
                (cookie.isSecure() ? "TRUE" : "FALSE") + '\t' + QByteArray::number(expiry) + '\t' +
                cookie.name() + '\t' + cookie.value() + '\n';
    }
    return text;
}

QUrl CookieOrigin(const QNetworkCookie& cookie) {
    QString host = cookie.domain();
    if (host.startsWith(u'.')) {
        host.remove(0, 1);
    }
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    origin.setPath(QStringLiteral("/"));
    return origin;
}

}  // namespace zamuro::render
