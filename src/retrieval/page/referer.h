#pragma once

#include <QString>
#include <QUrl>

namespace zamuro {

// The Referer a browser's default policy (strict-origin-when-cross-origin)
// sends when `page` loads a file: the page's full address without fragment
// and user name to the same origin, only its origin ("https://host:8443/")
// to another, and nothing from https to http or from a page that is not
// http or https. Empty means no Referer header. What depends on the page
// alone is worked out once, for pages with thousands of files.
class PageReferer {
public:
    explicit PageReferer(const QUrl& page);

    QString For(const QUrl& file) const;

private:
    bool http_ = false;
    QString scheme_;
    QString host_;
    int port_ = 0;
    QString origin_;
    QString full_;
};

QString RefererFor(const QUrl& page, const QUrl& file);

}  // namespace zamuro
