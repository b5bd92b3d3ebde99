#pragma once

#include <QString>
#include <QUrl>

namespace zamuro {

// The Referer a browser's default policy (strict-origin-when-cross-origin)
// sends when `page` loads `file`: the page's full address without fragment
// and user name to the same origin, only its origin ("https://host:8443/")
// to another, and nothing from https to http or from a page that is not
// http or https. Empty means no Referer header.
QString RefererFor(const QUrl& page, const QUrl& file);

}  // namespace zamuro
