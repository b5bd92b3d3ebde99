#pragma once

// One libcurl transfer as both the single-transfer client and the parallel
// engine run it: the one place where a handle's options are set, the state
// reports, the stall clock, and the failure a finished transfer ends with.
// Internal to the retrieval library.
#include <curl/curl.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "cancel_token.h"
#include "cookie_jar.h"
#include "host_pacing.h"
#include "rate_limit.h"
#include "retrieval_error.h"
#include "transfer_settings.h"

namespace zamuro::detail {

// How often a wait for data wakes to look at the cancel token and the stall
// clocks: a cancellation takes at most about this long to be seen.
inline constexpr int kWakeIntervalMs = 50;

class CurlTransfer;

// The host and port of an address, lower case: what a connection goes to.
QString HostKey(const QString& address);

// A multi handle with its connection cache, and which transfer opened each
// cached connection (so that its later closing can be reported). Lives as
// long as its connections: the libcurl side of a ConnectionPool.
class CurlConnections {
public:
    using StateHandler = std::function<void(qint16 state)>;

    CurlConnections();
    ~CurlConnections();
    CurlConnections(const CurlConnections&) = delete;
    CurlConnections& operator=(const CurlConnections&) = delete;

    CURLM* multi() const { return multi_; }
    // The cookies every transfer of the pool sends and keeps: those of a
    // file, and those the answers set, so a cookie the page sets reaches
    // the files.
    CURLSH* share() const { return share_; }
    // When each host may be asked next (--wait), for every transfer of
    // the pool: the page is the first request of a run.
    HostPacing& pacing() { return pacing_; }
    // The download rate every transfer of the pool shares (--limit-rate).
    RateLimit& rateLimit() { return rateLimit_; }

    // The cookies start from the Netscape cookies file `settings.cookiesFile`
    // (none when empty), after the program's cookie jar (so the file wins),
    // with the user's browser's host by host (CookieJar::Use). Throws
    // RetrievalError when a file, or the browser's cookies, cannot be read.
    void UseCookies(const TransferSettings& settings) { cookies_->Use(settings); }
    // Adds the browser's cookies for the host of `address` if not yet added.
    void CookiesFor(const QString& address) { cookies_->CookiesFor(address); }
    // What reading the browser's cookies left out, in one sentence; empty:
    // nothing.
    const QString& browserCookiesNote() const { return cookies_->browserNote(); }
    // The cookies held for the host of `address`, as Netscape lines (the
    // browser's added first), for the rendered reading.
    QByteArray CookieLinesFor(const QString& address) { return cookies_->LinesFor(address); }
    // Writes every cookie held, as a Netscape cookies file, to `file` in one
    // step (a temporary file renamed), readable by its owner only. Throws
    // RetrievalError when it cannot be written.
    void SaveCookies(const QString& file) { cookies_->Save(file); }
    // Where the closing of a connection goes when the transfer that opened it
    // is gone.
    void setFallbackHandler(StateHandler handler) { fallback_ = std::move(handler); }

    // The connection on `socket` was opened by `transfer`.
    void Opened(curl_socket_t socket, CurlTransfer* transfer) { connected_[socket] = transfer; }
    // `transfer` is going: its connections stay, reported to the fallback.
    void Forget(const CurlTransfer* transfer) {
        for (auto& [socket, owner] : connected_) {
            if (owner == transfer) {
                owner = nullptr;
            }
        }
    }
    // Whether the last answer from `host` (a HostKey) came over a
    // multiplexed connection; false while nothing came yet.
    bool Multiplexes(const QString& host) const {
        const auto it = multiplexed_.find(host);
        return it != multiplexed_.end() && it->second;
    }
    bool AnyMultiplexes() const { return multiplexingHosts_ > 0; }
    void NoteProtocol(const QString& host, bool multiplexed) {
        bool& known = multiplexed_[host];
        multiplexingHosts_ += int(multiplexed) - int(known);
        known = multiplexed;
    }

    // libcurl's CURLOPT_CLOSESOCKETFUNCTION, with the pool as its data.
    static int OnSocketClose(void* self, curl_socket_t socket);

private:
    CURLM* multi_ = nullptr;
    CURLSH* share_ = nullptr;
    HostPacing pacing_;
    RateLimit rateLimit_;
    std::optional<CookieJar> cookies_;  // over share_
    std::map<curl_socket_t, CurlTransfer*> connected_;
    std::map<QString, bool> multiplexed_;
    int multiplexingHosts_ = 0;
    StateHandler fallback_;
};

// One easy handle, reused from fetch to fetch.
class CurlTransfer {
public:
    using StateHandler = std::function<void(qint16 state)>;
    using ProgressHandler = std::function<void(qint64 received, qint64 total)>;
    using ByteSink = std::function<void(QByteArrayView chunk)>;
    // The final answer's body begins: its status, and where its
    // Content-Range says it starts (-1 without one). May throw.
    using BodyStartHandler = std::function<void(long status, qint64 rangeStart)>;

    CurlTransfer(CurlConnections& pool, const TransferSettings& settings);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* handle() const { return easy_; }
    const TransferSettings& settings() const { return settings_; }
    // Sets the handle up afresh for `settings`; only between fetches.
    void setSettings(const TransferSettings& settings);
    void setStateHandler(StateHandler handler) { onState_ = std::move(handler); }
    void setProgressHandler(ProgressHandler handler) { onProgress_ = std::move(handler); }
    void setBodyStartHandler(BodyStartHandler handler) { onBodyStart_ = std::move(handler); }
    // What another thread may raise to stop the fetch under way.
    void setCancelToken(const CancelToken* token) { cancelToken_ = token; }

    // Prepares the next fetch: the body goes to `text` when given, else to
    // `sink`. `referer` (empty: none) is sent as the Referer header. From
    // `resumeFrom` on (when above 0), only the rest is asked for, and only
    // if the file is still the one `ifRange` (its validator) names: the
    // server then answers 206 with the rest, or 200 with the whole. Else,
    // with `firstBytes` above 0, only that many bytes are asked for, from
    // `rangeFrom` on.
    void Begin(const QByteArray& wireAddress, QByteArray* text, ByteSink sink,
               const QByteArray& referer = {}, qint64 resumeFrom = 0,
               const QByteArray& ifRange = {}, qint64 firstBytes = 0, qint64 rangeFrom = 0);
    // Prepares the fetch of a page as text: it may come compressed (it is
    // decoded) and may not pass settings().maxPageBytes once decoded. With
    // `keepErrorBody` a page with any final status is taken, not failed.
    void BeginPage(const QByteArray& wireAddress, QByteArray* text, bool keepErrorBody);
    // Notes a cancellation or a stall; true when the transfer must stop.
    bool MustStop();
    // Whether the transfer waits for the pool's rate to allow more bytes.
    bool paused() const { return paused_; }
    // Lets a paused transfer go on once the rate allows; true when it did.
    bool ResumeIfAllowed();
    // Ends the fetch libcurl finished with `code`: reports the last state and
    // returns the failure, if any (what a handler threw is rethrown).
    std::optional<RetrievalError> End(const QString& address, CURLcode code);

    // Of the fetch that ended last.
    long status() const;
    // What the server's Retry-After asked for (capped by the caller), or zero.
    std::chrono::seconds retryAfter() const;
    QString effectiveAddress() const;
    QByteArray contentType() const;
    // What names this version of the file, for asking for its rest: the
    // answer's strong ETag, else its Last-Modified; empty when neither.
    QByteArray validator() const;
    // The answer's Content-Disposition; empty when it has none.
    QByteArray contentDisposition() const;
    // The answer's Last-Modified in seconds since 1970, or -1.
    qint64 serverTime() const;
    // The whole file's size as the answer tells it: the total of its
    // Content-Range for a part (206), else its Content-Length; -1 when it
    // tells neither.
    qint64 wholeSize() const;

    void Report(qint16 state);

private:
    enum class Abort {
        None,
        Cancelled,
        Stalled,
        HeadersTooLarge,
        ErrorBodyTooLarge,
        PageTooLarge,
        Exception
    };
    using Clock = std::chrono::steady_clock;

    void Configure();
    void Stash(std::exception_ptr e);
    bool Cancelled() {
        cancelled_ = cancelled_ || (cancelToken_ != nullptr && cancelToken_->IsCancelled());
        return cancelled_;
    }
    void ReportProgress(bool final);
    qint64 RangeStart() const;

    static int OnResolverStart(void*, void*, void* self);
    static int OnSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose);
    static int OnRequestReady(void* self, char*, char*, int, int);
    static int OnDebug(CURL*, curl_infotype type, char*, size_t, void* self);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    CurlConnections& pool_;
    TransferSettings settings_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    StateHandler onState_;
    ProgressHandler onProgress_;
    BodyStartHandler onBodyStart_;
    const CancelToken* cancelToken_ = nullptr;
    bool cancelled_ = false;
    // Sockets opened for the connection being set up.
    std::vector<curl_socket_t> pendingSockets_;

    // The fetch under way.
    bool active_ = false;
    QByteArray* text_ = nullptr;
    bool keepErrorBody_ = false;
    // Held by the rate (CURL_WRITEFUNC_PAUSE) until the bucket refills.
    bool paused_ = false;
    ByteSink sink_;
    Abort abort_ = Abort::None;
    std::exception_ptr exception_;
    bool resolving_ = false;
    bool connecting_ = false;
    bool requestSent_ = false;
    // The stall check runs from the request on, not while connecting.
    bool requestPhase_ = false;
    Clock::time_point lastByte_;
    // The speed check: fewer bytes than one a second over a whole stall
    // time-out is a stall too, however they are spread.
    Clock::time_point windowStart_;
    qint64 windowBytes_ = 0;
    qint64 headerBytes_ = 0;
    bool bodyStarted_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
    qint64 discarded_ = 0;
    qint64 reported_ = -1;
    Clock::time_point lastReport_;
};

}  // namespace zamuro::detail
