#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>

#include "settings_schema.h"

namespace zamuro {

// How every transfer behaves: one value for the page client and the file
// transfers alike, so that each libcurl handle is set up from one place.
struct TransferSettings {
    std::chrono::milliseconds connectTimeout{
        std::chrono::seconds(setting::kConnectTimeoutSeconds.defaultValue)};
    // A fetch fails when this long passes without a byte arriving.
    std::chrono::milliseconds stallTimeout{
        std::chrono::seconds(setting::kStallTimeoutSeconds.defaultValue)};
    // Any single transfer that runs longer than this fails; zero: no limit.
    std::chrono::milliseconds maxTransferTime{
        std::chrono::seconds(setting::kMaxTransferSeconds.defaultValue)};
    long maxRedirects = 10;
    // Response headers beyond this end the fetch.
    qint64 maxHeaderBytes = 1 << 20;
    // A page (the text the harvest scans, or the source view shows) larger
    // than this, after decompression, fails the fetch.
    qint64 maxPageBytes = qint64(setting::kMaxPageMiB.defaultValue) << 20;
    // libcurl's receive buffer, taken afresh for every transfer: larger
    // means fewer calls per large file, smaller less fresh memory touched
    // per small file. At 64 KiB a 1 GiB file still comes faster than curl.
    long receiveBufferBytes = 64 * 1024;
    // A PEM bundle of certificates to trust instead of the system's; empty:
    // the system's.
    QString caFile;
    // Sent as User-Agent; empty: the program's name and version.
    QString userAgent;
    // More request headers ("Name: value", checked by whoever takes them
    // from a user), sent with the page and every file.
    QStringList headers;
    // A Netscape cookies file whose cookies go to their hosts; empty: none.
    QString cookiesFile;
    // Where the run's cookies are written at its end; empty: nowhere.
    QString saveCookiesFile;
    // The user's browser whose cookies go to the hosts the run asks,
    // "BROWSER[:PROFILE]" (see browser_cookies.h); empty: none.
    QString cookiesFromBrowser;
    // The program's own cookie jar (the login window's), a Netscape file
    // read before cookiesFile; empty: none.
    QString cookieJarFile;
    // The pause between two requests to one host; zero: none.
    std::chrono::milliseconds wait{setting::kWaitMilliseconds.defaultValue};
    // Each pause between 0.5x and 1.5x of `wait`.
    bool randomWait = setting::kRandomWait.defaultValue;
    // The whole run's download rate in bytes a second; zero: no limit.
    qint64 limitRate = setting::kLimitRate.defaultValue;
};

}  // namespace zamuro
