#include "curl_transfer.h"

#include <QUrl>
#include <algorithm>
#include <mutex>
#include <string_view>

#include "byte_size.h"
#include "coarse_clock.h"
#include "response_headers.h"
#include "transfer_state.h"
#include "zamuro_version.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif

#if LIBCURL_VERSION_NUM < 0x075000
#error "libcurl 7.80 or later is needed (CURLOPT_PREREQFUNCTION)"
#endif

namespace zamuro::detail {

namespace {

// An error page is read to its end (so that the connection can be reused)
// only while it stays this small; a larger one ends the transfer.
constexpr qint64 kMaxDiscardedErrorBody = 64 * 1024;
// Progress is reported at most this often, and once more at the end.
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void CloseSocket(curl_socket_t socket) {
#ifdef _WIN32
    closesocket(socket);
#else
    ::close(socket);
#endif
}

// The first reservation for a page's bytes takes the whole limit up to this.
constexpr qint64 kFirstPageReserve = qint64(64) << 20;

// Makes room for `more` bytes of page text, never beyond the limit. The first
// reservation is the whole limit (up to kFirstPageReserve): what the page
// never fills is never touched, while growing by copying would leave the
// smaller copies behind, twice the limit at the peak.
void ReserveForPage(QByteArray& text, qint64 more, qint64 limit) {
    const qint64 needed = std::min(text.size() + more, limit);
    if (needed <= text.capacity()) {
        return;
    }
    const qint64 grown =
        std::max({needed, qint64(text.capacity()) * 2, std::min(limit, kFirstPageReserve)});
    text.reserve(qsizetype(std::min(grown, limit)));
}

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

RetrievalError::Reason NetworkReason(CURLcode code) {
    using Reason = RetrievalError::Reason;
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return Reason::CannotConnect;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return Reason::ConnectionLost;
        case CURLE_COULDNT_RESOLVE_HOST:
            return Reason::HostNotFound;
        case CURLE_OPERATION_TIMEDOUT:
            return Reason::TimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_ISSUER_ERROR:
            return Reason::Tls;
        case CURLE_FILESIZE_EXCEEDED:
            return Reason::TooLarge;
        case CURLE_WRITE_ERROR:
        default:
            return Reason::Other;
    }
}

}  // namespace

QString HostKey(const QString& address) {
    // The key depends on the scheme and authority alone, and a run asks the
    // same host again and again: parsing every address cost more than its
    // transfer's own bookkeeping. The last one is remembered per thread.
    thread_local QString lastPrefix;
    thread_local QString lastKey;
    const qsizetype scheme = address.indexOf(u"://");
    qsizetype end = -1;
    if (scheme > 0) {
        end = scheme + 3;
        while (end < address.size() && address[end] != u'/' && address[end] != u'?' &&
               address[end] != u'#') {
            ++end;
        }
        if (!lastPrefix.isEmpty() && QStringView(address).left(end) == lastPrefix) {
            return lastKey;
        }
    }
    const QUrl url(address);
    QString key = url.host().toLower() + u':' + QString::number(url.port(-1));
    if (end > 0) {
        lastPrefix = address.left(end);
        lastKey = key;
    }
    return key;
}

// ---------------------------------------------------------- CurlConnections

CurlConnections::CurlConnections() {
    GlobalInitOnce();
    multi_ = curl_multi_init();
    share_ = curl_share_init();
    if (multi_ == nullptr || share_ == nullptr) {
        curl_multi_cleanup(multi_);
        curl_share_cleanup(share_);
        throw RetrievalError(RetrievalError::Kind::Network, QString(),
                             QStringLiteral("libcurl could not be initialised"));
    }
    // The pool is used from one thread at a time, as its multi handle is:
    // the share needs no locks.
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    cookies_.emplace(share_);
}

CurlConnections::~CurlConnections() {
    // Closing the cached connections now must not call back into an owner
    // that may already be half gone.
    fallback_ = nullptr;
    for (auto& [socket, owner] : connected_) {
        owner = nullptr;
    }
    curl_multi_cleanup(multi_);
    curl_share_cleanup(share_);
}

int CurlConnections::OnSocketClose(void* self, curl_socket_t socket) {
    auto* pool = static_cast<CurlConnections*>(self);
    CurlTransfer* owner = nullptr;
    bool wasConnection = false;
    if (const auto it = pool->connected_.find(socket); it != pool->connected_.end()) {
        wasConnection = true;
        owner = it->second;
        pool->connected_.erase(it);
    }
    const auto report = [pool, owner](qint16 state) {
        if (owner != nullptr) {
            owner->Report(state);
        } else if (pool->fallback_) {
            pool->fallback_(state);
        }
    };
    if (wasConnection) {
        report(icDisconnecting);
    }
    CloseSocket(socket);
    if (wasConnection) {
        report(icDisconnected);
    }
    return 0;
}

// ------------------------------------------------------------- CurlTransfer

CurlTransfer::CurlTransfer(CurlConnections& pool, const TransferSettings& settings)
    : pool_(pool), settings_(settings) {
    GlobalInitOnce();
    easy_ = curl_easy_init();
    if (easy_ == nullptr) {
        throw RetrievalError(RetrievalError::Kind::Network, QString(),
                             QStringLiteral("libcurl could not be initialised"));
    }
    Configure();
}

CurlTransfer::~CurlTransfer() {
    // Connections this handle opened may outlive it in the pool's cache.
    pool_.Forget(this);
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headers_);
}

void CurlTransfer::setSettings(const TransferSettings& settings) {
    settings_ = settings;
    // Back to libcurl's defaults first, so that an option no longer wanted
    // (a CA file, a time limit) goes too; the cached connections stay.
    // libcurl 7.88's reset forgets the list of cookie files without freeing
    // it (curl#10709, fixed in 8.0); clearing it first frees it. The pool's
    // cookies live in the share and stay.
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(easy_);
    Configure();
}

void CurlTransfer::Configure() {
    const auto set = [this](CURLoption option, auto value) {
        curl_easy_setopt(easy_, option, value);
    };
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeout.count()));
    if (settings_.maxTransferTime.count() > 0) {
        set(CURLOPT_TIMEOUT_MS, long(settings_.maxTransferTime.count()));
    }
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, settings_.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    set(CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    set(CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    // Cookies as the pool holds them, for every transfer of it. The empty
    // file name reads nothing but turns the handle's cookie engine on, which
    // a share alone does not: without it no cookie is sent or kept.
    set(CURLOPT_SHARE, pool_.share());
    set(CURLOPT_COOKIEFILE, "");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.isEmpty()) {
        const QByteArray caFile = settings_.caFile.toLocal8Bit();
        set(CURLOPT_CAINFO, caFile.constData());  // libcurl copies it
    }
    if (settings_.userAgent.isEmpty()) {
        set(CURLOPT_USERAGENT, kUserAgent);
    } else {
        const QByteArray agent = settings_.userAgent.toUtf8();
        set(CURLOPT_USERAGENT, agent.constData());  // libcurl copies it
    }
    // The bytes are kept exactly as the server sent them.
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    // Under a rate limit a transfer takes in at most one burst at a time.
    set(CURLOPT_BUFFERSIZE,
        RateLimit::ReceiveBufferFor(settings_.limitRate, settings_.receiveBufferBytes));
    // HTTP/2 is asked for over TLS only (libcurl 7.88 breaks on a reused
    // cleartext HTTP/2 connection): transfers to one host then share a
    // connection as streams (see Begin).
    set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));

    set(CURLOPT_RESOLVER_START_FUNCTION, &OnResolverStart);
    set(CURLOPT_RESOLVER_START_DATA, this);
    set(CURLOPT_SOCKOPTFUNCTION, &OnSocketOpened);
    set(CURLOPT_SOCKOPTDATA, this);
    // The pool outlives this handle; it knows which connection was whose.
    set(CURLOPT_CLOSESOCKETFUNCTION, &CurlConnections::OnSocketClose);
    set(CURLOPT_CLOSESOCKETDATA, &pool_);
    set(CURLOPT_PREREQFUNCTION, &OnRequestReady);
    set(CURLOPT_PREREQDATA, this);
    // The debug callback is the one place libcurl tells that the request
    // went out; it needs VERBOSE, and replaces libcurl's own output.
    set(CURLOPT_DEBUGFUNCTION, &OnDebug);
    set(CURLOPT_DEBUGDATA, this);
    set(CURLOPT_VERBOSE, 1L);
    set(CURLOPT_HEADERFUNCTION, &OnHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, this);
    set(CURLOPT_XFERINFOFUNCTION, &OnProgress);
    set(CURLOPT_XFERINFODATA, this);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_PRIVATE, this);
    // Last-Modified, read into CURLINFO_FILETIME.
    set(CURLOPT_FILETIME, 1L);
}

void CurlTransfer::Begin(const QByteArray& wireAddress, QByteArray* text, ByteSink sink,
                         const QByteArray& referer, qint64 resumeFrom, const QByteArray& ifRange,
                         qint64 firstBytes, qint64 rangeFrom) {
    pool_.CookiesFor(QString::fromLatin1(wireAddress));
    curl_easy_setopt(easy_, CURLOPT_URL, wireAddress.constData());
    curl_slist_free_all(std::exchange(headers_, nullptr));
    if (!referer.isEmpty()) {
        headers_ = curl_slist_append(headers_, ("Referer: " + referer).constData());
    }
    for (const QString& header : settings_.headers) {
        headers_ = curl_slist_append(headers_, header.toUtf8().constData());
    }
    // CURLOPT_RANGE rather than CURLOPT_RESUME_FROM: a server that sends
    // the whole file again is no failure, the file just starts over.
    if (resumeFrom > 0 && !ifRange.isEmpty()) {
        const QByteArray range = QByteArray::number(resumeFrom) + '-';
        curl_easy_setopt(easy_, CURLOPT_RANGE, range.constData());  // libcurl copies it
        headers_ = curl_slist_append(headers_, ("If-Range: " + ifRange).constData());
    } else if (firstBytes > 0) {
        const QByteArray range =
            QByteArray::number(rangeFrom) + '-' + QByteArray::number(rangeFrom + firstBytes - 1);
        curl_easy_setopt(easy_, CURLOPT_RANGE, range.constData());
    } else {
        curl_easy_setopt(easy_, CURLOPT_RANGE, nullptr);
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
    // Over TLS a transfer waits for a connection that may carry it as an
    // HTTP/2 stream rather than open another; plain HTTP/1.1 never could.
    const bool tls = wireAddress.size() >= 6 && wireAddress.first(6).toLower() == "https:";
    curl_easy_setopt(easy_, CURLOPT_PIPEWAIT, tls ? 1L : 0L);
    // A file is stored exactly as the server sent it: nothing is asked
    // compressed, and nothing is decoded.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, nullptr);
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    keepErrorBody_ = false;
    if (std::exchange(paused_, false)) {
        curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    pool_.rateLimit().setRate(settings_.limitRate);
    errorBuffer_[0] = '\0';
    active_ = true;
    text_ = text;
    sink_ = std::move(sink);
    abort_ = Abort::None;
    exception_ = nullptr;
    cancelled_ = false;
    resolving_ = connecting_ = requestSent_ = requestPhase_ = false;
    lastByte_ = windowStart_ = Clock::now();
    windowBytes_ = 0;
    headerBytes_ = 0;
    bodyStarted_ = false;
    received_ = 0;
    total_ = -1;
    discarded_ = 0;
    reported_ = -1;
}

void CurlTransfer::BeginPage(const QByteArray& wireAddress, QByteArray* text, bool keepErrorBody) {
    Begin(wireAddress, text, {});
    // A page may come compressed, asked for or not, and is read decoded.
    curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy_, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    keepErrorBody_ = keepErrorBody;
}

void CurlTransfer::Report(qint16 state) {
    if (!onState_) {
        return;
    }
    try {
        onState_(state);
    } catch (...) {
        Stash(std::current_exception());
    }
}

void CurlTransfer::Stash(std::exception_ptr e) {
    if (active_ && !exception_) {
        exception_ = e;
        abort_ = Abort::Exception;
    }
}

void CurlTransfer::ReportProgress(bool final) {
    if (!onProgress_ || received_ == reported_) {
        return;
    }
    const Clock::time_point now = CoarseNow();
    if (!final && reported_ >= 0 && now - lastReport_ < kProgressInterval) {
        return;
    }
    reported_ = received_;
    lastReport_ = now;
    onProgress_(received_, total_);
}

int CurlTransfer::OnResolverStart(void*, void*, void* self) {
    auto* d = static_cast<CurlTransfer*>(self);
    if (!d->active_) {
        return 0;
    }
    d->requestPhase_ = false;
    d->resolving_ = true;
    d->Report(icHostResolvingHost);
    return d->abort_ == Abort::None ? 0 : 1;
}

int CurlTransfer::OnSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose) {
    auto* d = static_cast<CurlTransfer*>(self);
    if (purpose != CURLSOCKTYPE_IPCXN) {
        return CURL_SOCKOPT_OK;
    }
    d->pendingSockets_.push_back(socket);
    if (!d->active_) {
        return CURL_SOCKOPT_OK;
    }
    d->requestPhase_ = false;
    if (d->resolving_) {
        d->resolving_ = false;
        d->Report(icHostResolved);
    }
    if (!d->connecting_) {
        d->connecting_ = true;
        d->Report(icConnecting);
    }
    return d->abort_ == Abort::None ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
}

// Called once the connection for a request is ready, new or reused.
int CurlTransfer::OnRequestReady(void* self, char*, char*, int, int) {
    auto* d = static_cast<CurlTransfer*>(self);
    if (!d->active_) {
        return CURL_PREREQFUNC_OK;
    }
    if (!d->pendingSockets_.empty()) {
        for (const curl_socket_t socket : d->pendingSockets_) {
            d->pool_.Opened(socket, d);
        }
        d->pendingSockets_.clear();
        d->Report(icConnected);
    }
    d->resolving_ = false;
    d->connecting_ = false;
    d->requestSent_ = false;
    d->Report(icRequesting);
    // The pause to the next request to this host counts from now, when
    // the request goes out, not from when the transfer was started (a
    // new connection takes a while).
    if (d->settings_.wait.count() > 0) {
        d->pool_.pacing().Started(HostKey(d->effectiveAddress()), Clock::now(), d->settings_.wait,
                                  d->settings_.randomWait);
    }
    d->requestPhase_ = true;
    d->lastByte_ = d->windowStart_ = Clock::now();
    d->windowBytes_ = 0;
    if (d->Cancelled()) {
        d->abort_ = Abort::Cancelled;
    }
    return d->abort_ == Abort::None ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

int CurlTransfer::OnDebug(CURL*, curl_infotype type, char*, size_t, void* self) {
    auto* d = static_cast<CurlTransfer*>(self);
    if (type == CURLINFO_HEADER_OUT && d->active_ && !d->requestSent_) {
        d->requestSent_ = true;
        d->Report(icRequestSent);
    }
    return 0;
}

size_t CurlTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<CurlTransfer*>(self);
    const size_t n = size * count;
    d->lastByte_ = CoarseNow();
    d->windowBytes_ += qint64(n);
    d->headerBytes_ += qint64(n);
    if (d->headerBytes_ > d->settings_.maxHeaderBytes) {
        d->abort_ = Abort::HeadersTooLarge;
        return 0;
    }
    const QByteArrayView line(data, qsizetype(n));
    // Only marks where a response begins and ends: the status itself is
    // libcurl's, never read from this line.
    if (line.startsWith("HTTP/")) {
        d->bodyStarted_ = false;
        d->Report(icReceivingResponse);
    } else if (line == "\r\n" || line == "\n") {
        d->Report(icResponseReceived);
    }
    return d->abort_ == Abort::None ? n : 0;
}

size_t CurlTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<CurlTransfer*>(self);
    const size_t n = size * count;
    d->lastByte_ = CoarseNow();
    d->windowBytes_ += qint64(n);
    if (d->Cancelled()) {
        d->abort_ = Abort::Cancelled;
        return 0;
    }
    if (d->abort_ != Abort::None) {
        return 0;
    }
    // The bytes are counted as they arrive; once the run's rate is used up
    // libcurl keeps them until ResumeIfAllowed, and hands them over again.
    if (d->settings_.limitRate > 0 && !d->pool_.rateLimit().Take(qint64(n), Clock::now())) {
        d->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (!d->keepErrorBody_ && !IsSuccess(d->status())) {
        // The fetch fails (an error, or a redirect that could not be
        // followed); that body is dropped, never delivered.
        d->discarded_ += qint64(n);
        if (d->discarded_ > kMaxDiscardedErrorBody) {
            d->abort_ = Abort::ErrorBodyTooLarge;
            return 0;
        }
        return n;
    }
    try {
        if (!d->bodyStarted_) {
            d->bodyStarted_ = true;
            curl_off_t length = -1;
            curl_easy_getinfo(d->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            d->total_ = length >= 0 ? qint64(length) : -1;
            if (d->text_ != nullptr && d->total_ > 0) {
                // The length sent is that of the encoded body: a lower bound.
                ReserveForPage(*d->text_, d->total_, d->settings_.maxPageBytes);
            }
            if (d->onBodyStart_) {
                d->onBodyStart_(d->status(), d->RangeStart());
            }
        }
        const QByteArrayView chunk(data, qsizetype(n));
        if (d->text_ != nullptr) {
            // Counted after decompression, so a small compressed body cannot
            // unfold into a huge page.
            if (d->text_->size() + qint64(n) > d->settings_.maxPageBytes) {
                d->abort_ = Abort::PageTooLarge;
                return 0;
            }
            ReserveForPage(*d->text_, qint64(n), d->settings_.maxPageBytes);
            d->text_->append(chunk);
        } else if (d->sink_) {
            d->sink_(chunk);
        }
        d->received_ += qint64(n);
        d->ReportProgress(false);
    } catch (...) {
        d->Stash(std::current_exception());
        return 0;
    }
    return n;
}

bool CurlTransfer::ResumeIfAllowed() {
    if (!paused_ || !pool_.rateLimit().Available(Clock::now())) {
        return false;
    }
    paused_ = false;
    // May hand the kept bytes over at once (and pause again).
    curl_easy_pause(easy_, CURLPAUSE_CONT);
    return true;
}

bool CurlTransfer::MustStop() {
    if (paused_) {
        // Held back by the rate, not by the server: no stall.
        lastByte_ = windowStart_ = Clock::now();
        windowBytes_ = 0;
    }
    if (abort_ == Abort::None) {
        if (Cancelled()) {
            abort_ = Abort::Cancelled;
        } else if (requestPhase_) {
            const Clock::time_point now = CoarseNow();
            const auto stall = settings_.stallTimeout;
            if (now - lastByte_ > stall) {
                abort_ = Abort::Stalled;
            } else if (now - windowStart_ >= stall) {
                const qint64 needed = std::max<qint64>(1, stall.count() / 1000);
                if (windowBytes_ < needed) {
                    abort_ = Abort::Stalled;
                } else {
                    windowStart_ = now;
                    windowBytes_ = 0;
                }
            }
        }
    }
    return abort_ != Abort::None;
}

int CurlTransfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* d = static_cast<CurlTransfer*>(self);
    return d->active_ && d->MustStop() ? 1 : 0;
}

long CurlTransfer::status() const {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::chrono::seconds CurlTransfer::retryAfter() const {
    curl_off_t seconds = 0;
#if LIBCURL_VERSION_NUM >= 0x074200
    curl_easy_getinfo(easy_, CURLINFO_RETRY_AFTER, &seconds);
#endif
    return std::chrono::seconds(std::max<curl_off_t>(0, seconds));
}

QByteArray CurlTransfer::contentDisposition() const {
    return HeaderValue(easy_, "Content-Disposition");
}

qint64 CurlTransfer::serverTime() const {
    curl_off_t time = -1;
    curl_easy_getinfo(easy_, CURLINFO_FILETIME_T, &time);
    return qint64(time);
}

QByteArray CurlTransfer::validator() const {
    return ResumeValidator(easy_);
}

qint64 CurlTransfer::RangeStart() const {
    return ReadContentRange(HeaderValue(easy_, "Content-Range")).first;
}

qint64 CurlTransfer::wholeSize() const {
    if (status() == 206) {
        return ReadContentRange(HeaderValue(easy_, "Content-Range")).total;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    return length >= 0 ? qint64(length) : -1;
}

QString CurlTransfer::effectiveAddress() const {
    const char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    return url != nullptr ? QString::fromUtf8(url) : QString();
}

QByteArray CurlTransfer::contentType() const {
    const char* type = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_TYPE, &type);
    return type != nullptr ? QByteArray(type) : QByteArray();
}

std::optional<RetrievalError> CurlTransfer::End(const QString& address, CURLcode code) {
    using Kind = RetrievalError::Kind;
    using Reason = RetrievalError::Reason;
    struct Deactivate {
        CurlTransfer& d;
        ~Deactivate() {
            d.active_ = false;
            d.sink_ = nullptr;
            d.text_ = nullptr;
        }
    } deactivate{*this};
    // What the host speaks, for the transfers to it that follow.
    long version = CURL_HTTP_VERSION_NONE;
    if (curl_easy_getinfo(easy_, CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
        version != CURL_HTTP_VERSION_NONE) {
        pool_.NoteProtocol(HostKey(effectiveAddress()), version >= CURL_HTTP_VERSION_2_0);
    }
    if (exception_) {
        Report(icError);
        std::rethrow_exception(exception_);
    }
    std::optional<RetrievalError> failure;
    const long httpStatus = status();
    switch (abort_) {
        case Abort::Cancelled:
            failure = RetrievalError(Kind::Cancelled, address, QStringLiteral("cancelled"));
            break;
        case Abort::Stalled:
            failure = RetrievalError(Kind::Network, Reason::Stalled, address,
                                     QStringLiteral("no data arrived for %1 ms (stalled)")
                                         .arg(settings_.stallTimeout.count()));
            break;
        case Abort::HeadersTooLarge:
            failure = RetrievalError(Kind::Network, Reason::TooLarge, address,
                                     QStringLiteral("response headers larger than %1 bytes")
                                         .arg(settings_.maxHeaderBytes));
            break;
        case Abort::PageTooLarge:
            failure = RetrievalError(
                Kind::Network, Reason::TooLarge, address,
                QStringLiteral("the page is larger than ") + ByteSizeText(settings_.maxPageBytes));
            break;
        case Abort::ErrorBodyTooLarge:
        case Abort::None:
        case Abort::Exception:
            break;
    }
    if (!failure && code == CURLE_OPERATION_TIMEDOUT && settings_.maxTransferTime.count() > 0 &&
        std::string_view(errorBuffer_).find("Operation timed out") != std::string_view::npos) {
        failure = RetrievalError(Kind::Network, Reason::TimedOut, address,
                                 QStringLiteral("the transfer took longer than %1 ms")
                                     .arg(settings_.maxTransferTime.count()));
    }
    // An error status fails the fetch whatever became of its body; a
    // redirect only when it was the final answer.
    if (!failure && !keepErrorBody_ &&
        (httpStatus >= 400 || (httpStatus != 0 && !IsSuccess(httpStatus) &&
                               (code == CURLE_OK || abort_ == Abort::ErrorBodyTooLarge)))) {
        failure = RetrievalError(Kind::Http, Reason::HttpStatus, address,
                                 QStringLiteral("HTTP %1").arg(httpStatus), httpStatus);
    }
    if (!failure && code != CURLE_OK) {
        const char* text = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code);
        failure = RetrievalError(Kind::Network, NetworkReason(code), address,
                                 QString::fromUtf8(text).trimmed());
    }
    if (failure) {
        Report(icError);
        return failure;
    }
    ReportProgress(true);
    Report(icResponseCompleted);
    if (exception_) {
        std::rethrow_exception(exception_);
    }
    return std::nullopt;
}

}  // namespace zamuro::detail
