/*
 * Works out the Referer header value for a file fetched from a page. Both addresses must be http
 * or https with a host, and https to http sends nothing. Another origin gets only the page's
 * origin with a trailing slash. The same origin gets the full address, unless that is longer than
 * kMaxRefererLength.
 */
#include "referer.h"

namespace zamuro {
namespace {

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

QString RefererFor(const QUrl& page, const QUrl& file) {
    if (!IsHttp(page) || !IsHttp(file)) {
        return {};
    }
    if (page.scheme() == u"https" && file.scheme() == u"http") {
        return {};
    }
    QUrl origin = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                QUrl::RemoveFragment);
    if (EffectivePort(page) == (page.scheme() == u"https" ? 443 : 80)) {
        origin.setPort(-1);
    }
    const QString originText = origin.toString(QUrl::FullyEncoded) + u'/';
    const bool sameOrigin = page.scheme() == file.scheme() && page.host() == file.host() &&
                            EffectivePort(page) == EffectivePort(file);
    if (!sameOrigin) {
        return originText;
    }
    QUrl full = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    if (EffectivePort(page) == (page.scheme() == u"https" ? 443 : 80)) {
        full.setPort(-1);
    }
    if (full.path().isEmpty()) {
        full.setPath(QStringLiteral("/"));
    }
    const QString fullText = full.toString(QUrl::FullyEncoded);
    return fullText.size() > kMaxRefererLength ? originText : fullText;
}

}  // namespace zamuro
