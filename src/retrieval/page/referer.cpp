/*
 * Works out Referer values: PageReferer derives from the page, once, its origin text and its full
 * address text, and For picks one of them, or none, for each file; RefererFor does both for a
 * single file.
 */
#include "referer.h"

namespace zamuro {
namespace {

// A valid address with a host and scheme http or https; anything else gets no Referer.
bool IsHttp(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http" || url.scheme() == u"https");
}

int EffectivePort(const QUrl& url) {
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

// Browsers stop sending the full address past this length and send the origin.
constexpr qsizetype kMaxRefererLength = 4096;

}  // namespace

PageReferer::PageReferer(const QUrl& page) : http_(IsHttp(page)) {
    // For a page that is not http, every file gets an empty Referer.
    if (!http_) {
        return;
    }
    scheme_ = page.scheme();
    host_ = page.host();
    port_ = EffectivePort(page);
    const bool defaultPort = port_ == (scheme_ == u"https" ? 443 : 80);
    QUrl origin = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                QUrl::RemoveFragment);
    if (defaultPort) {
        origin.setPort(-1);
    }
    origin_ = origin.toString(QUrl::FullyEncoded) + u'/';
    QUrl full = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    if (defaultPort) {
        full.setPort(-1);
    }
    if (full.path().isEmpty()) {
        full.setPath(QStringLiteral("/"));
    }
    full_ = full.toString(QUrl::FullyEncoded);
    // A full address over 4096 characters is replaced by the origin, even for the same origin.
    if (full_.size() > kMaxRefererLength) {
        full_ = origin_;
    }
}

QString PageReferer::For(const QUrl& file) const {
    if (!http_ || !IsHttp(file)) {
        return {};
    }
    const QString scheme = file.scheme();
    // From https to http nothing is sent.
    if (scheme_ == u"https" && scheme == u"http") {
        return {};
    }
    // Same origin needs equal scheme, host and effective port; any difference sends only the
    // origin.
    const bool sameOrigin =
        scheme_ == scheme && host_ == file.host() && port_ == EffectivePort(file);
    return sameOrigin ? full_ : origin_;
}

QString RefererFor(const QUrl& page, const QUrl& file) {
    return PageReferer(page).For(file);
}

}  // namespace zamuro
