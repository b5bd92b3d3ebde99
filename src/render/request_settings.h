#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QPair>
#include <QString>
#include <QUrl>

namespace zamuro::render {

// What the page's requests carry, as the program that starts the renderer
// gives it on standard input (never in the arguments, which any user can
// read): {"userAgent":..., "headers":["Name: value"...], "cookies":
// "Netscape lines, Latin-1"}.
struct RequestSettings {
    QString userAgent;
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QNetworkCookie> cookies;
};

// The settings read from the JSON text; what cannot be read is left out.
RequestSettings ReadRequestSettings(const QByteArray& json);

// The cookies of a Netscape cookies file's text; comments and lines that
// are no cookie are passed over.
QList<QNetworkCookie> ParseCookieLines(const QByteArray& text);
// The cookies as a Netscape cookies file, with its first line.
QByteArray CookieFileText(const QList<QNetworkCookie>& cookies);

// The address a cookie store takes `cookie` for: its host (or domain),
// https when it is secure.
QUrl CookieOrigin(const QNetworkCookie& cookie);

}  // namespace zamuro::render
