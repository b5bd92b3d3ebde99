// The cookies a pool's transfers share: the files', the servers', and the
// user's browser's, host by host.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "browser_cookies.h"
#include "cookie_jar.h"
#include "curl_transfer.h"
#include "retrieval_error.h"
#include "run_cookies.h"

namespace zamuro::detail {

namespace {

CURL* SharingHandle(CURLSH* share) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        throw RetrievalError(RetrievalError::Kind::Network, QString(),
                             QStringLiteral("libcurl could not be initialised"));
    }
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    return easy;
}

// Whether `file` is another file than the one read, or changed since.
bool Changed(const QString& file, const QString& read, qint64 stamp, qint64 size) {
    const QFileInfo info(file);
    return file != read ||
           (file.isEmpty() ? -1 : info.lastModified().toMSecsSinceEpoch()) != stamp ||
           (file.isEmpty() ? -1 : info.size()) != size;
}

// When the browser's database (or its log) last changed; -1: none.
qint64 DatabaseStamp(const QString& database) {
    if (database.isEmpty()) {
        return -1;
    }
    const QFileInfo log(database + QStringLiteral("-wal"));
    return std::max(QFileInfo(database).lastModified().toMSecsSinceEpoch(),
                    log.exists() ? log.lastModified().toMSecsSinceEpoch() : qint64(-1));
}

// What tells two cookies apart: domain, path and name.
using CookieKey = std::tuple<QString, QString, QByteArray>;
CookieKey KeyOf(const BrowserCookie& cookie) {
    return {cookie.domain.toLower(), cookie.path, cookie.name};
}

}  // namespace

void CookieJar::Use(const TransferSettings& settings) {
    const QString& browser = settings.cookiesFromBrowser;
    bool reload = false;
    if (browser != browser_) {
        // Another browser, or none: what the last one gave goes, with
        // everything else, and the files are read again.
        reload = !browser_.isEmpty();
        browserCookies_.reset();
        browserNote_.clear();
        browser_.clear();
        browserStamp_ = -1;
    }
    if (!browser.isEmpty()) {
        const qint64 stamp = DatabaseStamp(BrowserCookieDatabase(browser));
        if (!browserCookies_ || stamp != browserStamp_) {
            auto read = std::make_shared<BrowserCookies>(ReadBrowserCookies(browser));
            // The count and the reason only: never a value.
            browserNote_ = read->leftOut == 0
                               ? QString()
                               : QStringLiteral("%1 cookies of the browser were left out: %2")
                                     .arg(read->leftOut)
                                     .arg(read->leftOutWhy);
            browserCookies_ = std::move(read);
            browserStamp_ = stamp;
            // Each host asked gets the newer values.
            browserHosts_.clear();
        }
        browser_ = browser;
    }
    if (reload) {
        cookiesFile_ = jarFile_ = QStringLiteral("\n");  // no file's name: read again
    }
    // A jar not made yet (no login so far) holds nothing; a cookies file
    // that cannot be read is refused.
    const QString jar =
        QFileInfo(settings.cookieJarFile).isFile() ? settings.cookieJarFile : QString();
    const QString& file = settings.cookiesFile;
    if (!Changed(file, cookiesFile_, cookiesFileStamp_, cookiesFileSize_) &&
        !Changed(jar, jarFile_, jarFileStamp_, jarFileSize_)) {
        return;
    }
    // Checked here: libcurl passes over a file it cannot read in silence.
    for (const QString& each : {jar, file}) {
        const QFileInfo info(each);
        QFile probe(each);
        if (!each.isEmpty() && (info.isDir() || !probe.open(QIODevice::ReadOnly))) {
            throw RetrievalError(
                RetrievalError::Kind::Storage, each,
                QStringLiteral("cannot read the cookies file: ") +
                    (info.isDir() ? QStringLiteral("it is a folder") : probe.errorString()));
        }
    }
    Command(CURLOPT_COOKIELIST, "ALL");
    browserAdded_.clear();
    if (!jar.isEmpty() || !file.isEmpty()) {
        CURL* easy = SharingHandle(share_);
        // Read in this order, the file's cookie replacing the jar's of the
        // same name, domain and path.
        for (const QString& each : {jar, file}) {
            if (!each.isEmpty()) {
                curl_easy_setopt(easy, CURLOPT_COOKIEFILE, QFile::encodeName(each).constData());
            }
        }
        // Read now, into the shared cookies, not when a transfer starts.
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, "RELOAD");
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, nullptr);
        curl_easy_cleanup(easy);
    }
    // The browser's cookies join again, after the files'.
    browserHosts_.clear();
    const auto remember = [](const QString& each, QString& read, qint64& stamp, qint64& size) {
        const QFileInfo info(each);
        read = each;
        stamp = each.isEmpty() ? -1 : info.lastModified().toMSecsSinceEpoch();
        size = each.isEmpty() ? -1 : info.size();
    };
    remember(file, cookiesFile_, cookiesFileStamp_, cookiesFileSize_);
    remember(jar, jarFile_, jarFileStamp_, jarFileSize_);
}

QList<QByteArray> CookieJar::Lines() {
    CURL* easy = SharingHandle(share_);
    curl_slist* cookies = nullptr;
    curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies);
    QList<QByteArray> lines;
    for (const curl_slist* line = cookies; line != nullptr; line = line->next) {
        lines.append(QByteArray(line->data));
    }
    curl_slist_free_all(cookies);
    curl_easy_cleanup(easy);
    return lines;
}

void CookieJar::CookiesFor(const QString& address) {
    if (!browserCookies_ || browserCookies_->cookies.empty()) {
        return;
    }
    const QString host = QUrl(address).host().toLower();
    if (host.isEmpty() || !browserHosts_.insert(host).second) {
        return;
    }
    std::vector<const BrowserCookie*> matching;
    for (const BrowserCookie& cookie : browserCookies_->cookies) {
        if (CookieMatchesHost(cookie, host)) {
            matching.push_back(&cookie);
        }
    }
    if (matching.empty()) {
        return;
    }
    std::map<CookieKey, QByteArray> held;
    for (const QByteArray& line : Lines()) {
        if (const std::optional<BrowserCookie> cookie = ParseNetscapeLine(line)) {
            held.emplace(KeyOf(*cookie), cookie->value);
        }
    }
    CURL* easy = SharingHandle(share_);
    for (const BrowserCookie* cookie : matching) {
        const CookieKey key = KeyOf(*cookie);
        const auto there = held.find(key);
        // A cookie of a file, or one a server set, stays; one the browser
        // gave before takes the browser's newer value.
        const auto added = browserAdded_.find(key);
        if (there != held.end() &&
            (added == browserAdded_.end() || added->second != there->second ||
             there->second == cookie->value)) {
            continue;
        }
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, NetscapeLine(*cookie).constData());
        browserAdded_[key] = cookie->value;
    }
    curl_easy_cleanup(easy);
}

QByteArray CookieJar::LinesFor(const QString& address) {
    CookiesFor(address);
    const QString host = QUrl(address).host();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QByteArray text;
    for (const QByteArray& line : Lines()) {
        const std::optional<BrowserCookie> cookie = ParseNetscapeLine(line);
        if (cookie && CookieMatchesHost(*cookie, host) &&
            (cookie->expiry == 0 || cookie->expiry > now)) {
            text += line + '\n';
        }
    }
    return text;
}

}  // namespace zamuro::detail

namespace zamuro {

QString LoadRunCookies(ConnectionPool& pool, const TransferSettings& settings) {
    pool.curl().UseCookies(settings);
    return pool.curl().browserCookiesNote();
}

QByteArray RunCookiesFor(ConnectionPool& pool, const QString& address) {
    return pool.curl().CookieLinesFor(address);
}

}  // namespace zamuro
