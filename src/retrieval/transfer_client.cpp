#include "transfer_client.h"

#include <curl/curl.h>

#include <QFile>
#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "page_decoding.h"
#include "zamuro_version.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <unistd.h>
#endif

#if LIBCURL_VERSION_NUM < 0x075000
#error "libcurl 7.80 or later is needed (CURLOPT_PREREQFUNCTION)"
#endif

namespace zamuro {

namespace {

using Clock = std::chrono::steady_clock;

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

}  // namespace

QString ByteSizeText(qint64 bytes) {
    struct Unit {
        qint64 size;
        const char* name;
    };
    static constexpr Unit kUnits[] = {{qint64(1) << 30, "GiB"}, {1 << 20, "MiB"}, {1 << 10, "KiB"}};
    for (const Unit& unit : kUnits) {
        if (bytes >= unit.size) {
            const QString number = bytes % unit.size == 0
                                       ? QString::number(bytes / unit.size)
                                       : QString::number(double(bytes) / double(unit.size), 'f', 1);
            return number + u' ' + QLatin1StringView(unit.name);
        }
    }
    return QStringLiteral("%1 bytes").arg(bytes);
}

QByteArray EncodeAddress(const QString& address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = address.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.append(c);
        } else {
            out.append('%');
            out.append(kHex[byte >> 4]);
            out.append(kHex[byte & 0xF]);
        }
    }
    return out;
}

struct TransferClient::Impl {
    // Why a callback stopped the transfer, when it did.
    enum class Abort {
        None,
        Cancelled,
        Stalled,
        HeadersTooLarge,
        ErrorBodyTooLarge,
        PageTooLarge,
        Exception
    };

    // What one OpenURL call keeps while libcurl works.
    struct Fetch {
        const ByteSink* sink = nullptr;
        QByteArray* text = nullptr;
        // An error page is taken as the page instead of failing the fetch.
        bool keepErrorBody = false;
        Abort abort = Abort::None;
        std::exception_ptr exception;
        // States already reported for the connection being set up.
        bool resolving = false;
        bool connecting = false;
        bool requestSent = false;
        // The stall check runs from the request on, not while connecting.
        bool requestPhase = false;
        Clock::time_point lastByte = Clock::now();
        qint64 headerBytes = 0;
        long status = 0;
        bool bodyStarted = false;
        qint64 received = 0;
        qint64 total = -1;
        qint64 discarded = 0;
        qint64 reported = -1;
        Clock::time_point lastReport;
    };

    TransferSettings settings;
    CURLM* multi = nullptr;  // holds the connection cache
    CURL* easy = nullptr;
    StateHandler onState;
    ProgressHandler onProgress;
    std::atomic<bool> cancelled{false};
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Fetch* fetch = nullptr;
    // Sockets opened for the connection being set up, and those that became
    // connections: only closing one of these is a disconnection.
    std::vector<curl_socket_t> pendingSockets;
    std::vector<curl_socket_t> connectedSockets;

    // Calls the state handler; an exception from it fails the fetch afterwards
    // instead of crossing libcurl.
    void Report(qint16 state) {
        if (!onState) {
            return;
        }
        try {
            onState(state);
        } catch (...) {
            Stash(std::current_exception());
        }
    }

    void Stash(std::exception_ptr e) {
        if (fetch != nullptr && !fetch->exception) {
            fetch->exception = e;
            fetch->abort = Abort::Exception;
        }
    }

    void ReportProgress(bool final) {
        Fetch& f = *fetch;
        if (!onProgress || f.received == f.reported) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (!final && f.reported >= 0 && now - f.lastReport < kProgressInterval) {
            return;
        }
        f.reported = f.received;
        f.lastReport = now;
        onProgress(f.received, f.total);
    }

    static int OnResolverStart(void*, void*, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (d->fetch == nullptr) {
            return 0;
        }
        d->fetch->requestPhase = false;
        d->fetch->resolving = true;
        d->Report(icHostResolvingHost);
        return d->fetch->abort == Abort::None ? 0 : 1;
    }

    static int OnSocketOpened(void* self, curl_socket_t socket, curlsocktype purpose) {
        auto* d = static_cast<Impl*>(self);
        if (purpose != CURLSOCKTYPE_IPCXN) {
            return CURL_SOCKOPT_OK;
        }
        d->pendingSockets.push_back(socket);
        if (d->fetch == nullptr) {
            return CURL_SOCKOPT_OK;
        }
        Fetch& f = *d->fetch;
        f.requestPhase = false;
        if (f.resolving) {
            f.resolving = false;
            d->Report(icHostResolved);
        }
        if (!f.connecting) {
            f.connecting = true;
            d->Report(icConnecting);
        }
        return f.abort == Abort::None ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
    }

    static int OnSocketClose(void* self, curl_socket_t socket) {
        auto* d = static_cast<Impl*>(self);
        std::erase(d->pendingSockets, socket);
        const bool wasConnection = std::erase(d->connectedSockets, socket) > 0;
        if (wasConnection) {
            d->Report(icDisconnecting);
        }
        CloseSocket(socket);
        if (wasConnection) {
            d->Report(icDisconnected);
        }
        return 0;
    }

    // Called once the connection for a request is ready, new or reused.
    static int OnRequestReady(void* self, char*, char*, int, int) {
        auto* d = static_cast<Impl*>(self);
        if (d->fetch == nullptr) {
            return CURL_PREREQFUNC_OK;
        }
        Fetch& f = *d->fetch;
        if (!d->pendingSockets.empty()) {
            d->connectedSockets.insert(d->connectedSockets.end(), d->pendingSockets.begin(),
                                       d->pendingSockets.end());
            d->pendingSockets.clear();
            d->Report(icConnected);
        }
        f.resolving = false;
        f.connecting = false;
        f.requestSent = false;
        d->Report(icRequesting);
        f.requestPhase = true;
        f.lastByte = Clock::now();
        if (d->cancelled.load(std::memory_order_relaxed)) {
            f.abort = Abort::Cancelled;
        }
        return f.abort == Abort::None ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
    }

    static int OnDebug(CURL*, curl_infotype type, char*, size_t, void* self) {
        auto* d = static_cast<Impl*>(self);
        if (type == CURLINFO_HEADER_OUT && d->fetch != nullptr && !d->fetch->requestSent) {
            d->fetch->requestSent = true;
            d->Report(icRequestSent);
        }
        return 0;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* d = static_cast<Impl*>(self);
        const size_t n = size * count;
        Fetch& f = *d->fetch;
        f.lastByte = Clock::now();
        f.headerBytes += qint64(n);
        if (f.headerBytes > d->settings.maxHeaderBytes) {
            f.abort = Abort::HeadersTooLarge;
            return 0;
        }
        const QByteArrayView line(data, qsizetype(n));
        if (line.startsWith("HTTP/")) {
            // A new response: a redirect's or the final one.
            f.status = 0;
            qsizetype i = line.indexOf(' ') + 1;
            for (const qsizetype end = std::min(i + 3, line.size());
                 i > 0 && i < end && line[i] >= '0' && line[i] <= '9'; ++i) {
                f.status = f.status * 10 + (line[i] - '0');
            }
            f.bodyStarted = false;
            d->Report(icReceivingResponse);
        } else if (line == "\r\n" || line == "\n") {
            d->Report(icResponseReceived);
        }
        return f.abort == Abort::None ? n : 0;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* d = static_cast<Impl*>(self);
        const size_t n = size * count;
        Fetch& f = *d->fetch;
        f.lastByte = Clock::now();
        if (d->cancelled.load(std::memory_order_relaxed)) {
            f.abort = Abort::Cancelled;
            return 0;
        }
        if (f.abort != Abort::None) {
            return 0;
        }
        if (f.status >= 400 && !f.keepErrorBody) {
            // The fetch fails; the error page is dropped, never delivered.
            f.discarded += qint64(n);
            if (f.discarded > kMaxDiscardedErrorBody) {
                f.abort = Abort::ErrorBodyTooLarge;
                return 0;
            }
            return n;
        }
        if (!f.bodyStarted) {
            f.bodyStarted = true;
            curl_off_t length = -1;
            curl_easy_getinfo(d->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            f.total = length >= 0 ? qint64(length) : -1;
            if (f.text != nullptr && f.total > 0) {
                // The length sent is that of the encoded body: a lower bound.
                ReserveForPage(*f.text, f.total, d->settings.maxPageBytes);
            }
        }
        try {
            const QByteArrayView chunk(data, qsizetype(n));
            if (f.text != nullptr) {
                // Counted after decompression, so a small compressed body
                // cannot unfold into a huge page.
                if (f.text->size() + qint64(n) > d->settings.maxPageBytes) {
                    f.abort = Abort::PageTooLarge;
                    return 0;
                }
                ReserveForPage(*f.text, qint64(n), d->settings.maxPageBytes);
                f.text->append(chunk);
            } else if (f.sink != nullptr && *f.sink) {
                (*f.sink)(chunk);
            }
            f.received += qint64(n);
            d->ReportProgress(false);
        } catch (...) {
            d->Stash(std::current_exception());
            return 0;
        }
        return n;
    }

    // Notes a cancellation or a stall; true when the transfer must stop.
    bool MustStop() {
        Fetch& f = *fetch;
        if (f.abort == Abort::None) {
            if (cancelled.load(std::memory_order_relaxed)) {
                f.abort = Abort::Cancelled;
            } else if (f.requestPhase && Clock::now() - f.lastByte > settings.stallTimeout) {
                f.abort = Abort::Stalled;
            }
        }
        return f.abort != Abort::None;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* d = static_cast<Impl*>(self);
        return d->fetch != nullptr && d->MustStop() ? 1 : 0;
    }

    // Runs the transfer. The multi interface lets the wait for data wake every
    // kWakeInterval to look at the cancel flag and the stall clock, where
    // curl_easy_perform would look only about once a second.
    CURLcode Perform() {
        constexpr int kWakeIntervalMs = 50;
        CURLcode result = CURLE_OK;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            return CURLE_FAILED_INIT;
        }
        int running = 1;
        while (running > 0) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (running == 0) {
                break;
            }
            if (MustStop()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            if (curl_multi_poll(multi, nullptr, 0, kWakeIntervalMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
        }
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                result = message->data.result;
            }
        }
        // Removing an unfinished transfer closes its connection.
        curl_multi_remove_handle(multi, easy);
        return result;
    }

    void Configure() {
        const auto set = [this](CURLoption option, auto value) {
            curl_easy_setopt(easy, option, value);
        };
        set(CURLOPT_ERRORBUFFER, errorBuffer);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count()));
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, settings.maxRedirects);
#if LIBCURL_VERSION_NUM >= 0x075500
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
        set(CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
        set(CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_USERAGENT, kUserAgent);
        // The bytes are kept exactly as the server sent them.
        set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
        set(CURLOPT_BUFFERSIZE, settings.receiveBufferBytes);
        if (!settings.caFile.isEmpty()) {
            set(CURLOPT_CAINFO, QFile::encodeName(settings.caFile).constData());
        }

        set(CURLOPT_RESOLVER_START_FUNCTION, &OnResolverStart);
        set(CURLOPT_RESOLVER_START_DATA, this);
        set(CURLOPT_SOCKOPTFUNCTION, &OnSocketOpened);
        set(CURLOPT_SOCKOPTDATA, this);
        set(CURLOPT_CLOSESOCKETFUNCTION, &OnSocketClose);
        set(CURLOPT_CLOSESOCKETDATA, this);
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
    }

    // The failure of a finished transfer, or nothing when it succeeded.
    std::optional<RetrievalError> Failure(const QString& address, CURLcode code) const {
        using Kind = RetrievalError::Kind;
        const Fetch& f = *fetch;
        switch (f.abort) {
            case Abort::Cancelled:
                return RetrievalError(Kind::Cancelled, address, QStringLiteral("cancelled"));
            case Abort::Stalled:
                return RetrievalError(
                    Kind::Network, address,
                    QStringLiteral("no data arrived for %1 ms").arg(settings.stallTimeout.count()));
            case Abort::HeadersTooLarge:
                return RetrievalError(Kind::Network, address,
                                      QStringLiteral("response headers larger than %1 bytes")
                                          .arg(settings.maxHeaderBytes));
            case Abort::PageTooLarge:
                return RetrievalError(Kind::Network, address,
                                      QStringLiteral("the page is larger than ") +
                                          ByteSizeText(settings.maxPageBytes));
            case Abort::ErrorBodyTooLarge:
            case Abort::None:
            case Abort::Exception:
                break;
        }
        if (f.status >= 400 && !f.keepErrorBody) {
            return RetrievalError(Kind::Http, address, QStringLiteral("HTTP %1").arg(f.status));
        }
        if (code == CURLE_OK) {
            return std::nullopt;
        }
        const char* text = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code);
        return RetrievalError(Kind::Network, address, QString::fromUtf8(text).trimmed());
    }
};

TransferClient::TransferClient(TransferSettings settings) : impl_(std::make_unique<Impl>()) {
    GlobalInitOnce();
    impl_->settings = settings;
    impl_->multi = curl_multi_init();
    impl_->easy = curl_easy_init();
    if (impl_->multi == nullptr || impl_->easy == nullptr) {
        curl_easy_cleanup(impl_->easy);
        curl_multi_cleanup(impl_->multi);
        throw RetrievalError(RetrievalError::Kind::Network, QString(),
                             QStringLiteral("libcurl could not be initialised"));
    }
    impl_->Configure();
}

TransferClient::~TransferClient() {
    // Closing the cached connections now must not call back into an owner
    // that may already be half gone.
    impl_->onState = nullptr;
    impl_->onProgress = nullptr;
    curl_multi_cleanup(impl_->multi);
    curl_easy_cleanup(impl_->easy);
}

void TransferClient::setStateHandler(StateHandler handler) {
    impl_->onState = std::move(handler);
}

void TransferClient::setProgressHandler(ProgressHandler handler) {
    impl_->onProgress = std::move(handler);
}

const TransferClient::ProgressHandler& TransferClient::progressHandler() const {
    return impl_->onProgress;
}

QString TransferClient::OpenURL(const QString& address) {
    return OpenURL(address, icString);
}

QString TransferClient::OpenURL(const QString& address, DataType type, const ByteSink& sink) {
    return Open(address, type, sink, false, nullptr);
}

FetchedPage TransferClient::FetchPage(const QString& address) {
    FetchedPage page;
    page.text = Open(address, icString, {}, true, &page.status);
    return page;
}

QString TransferClient::Open(const QString& address, DataType type, const ByteSink& sink,
                             bool keepErrorPage, long* status) {
    Impl& d = *impl_;
    Impl::Fetch fetch;
    QByteArray text;
    if (type == icString) {
        fetch.text = &text;
        fetch.keepErrorBody = keepErrorPage;
    } else {
        fetch.sink = &sink;
    }
    if (d.cancelled.load()) {
        d.Report(icError);
        throw RetrievalError(RetrievalError::Kind::Cancelled, address, QStringLiteral("cancelled"));
    }

    const QByteArray url = EncodeAddress(address);
    curl_easy_setopt(d.easy, CURLOPT_URL, url.constData());
    // A page may come compressed, asked for or not, and is read decoded; a
    // file is stored exactly as the server sent it.
    curl_easy_setopt(d.easy, CURLOPT_ACCEPT_ENCODING, type == icString ? "" : nullptr);
    curl_easy_setopt(d.easy, CURLOPT_HTTP_CONTENT_DECODING, type == icString ? 1L : 0L);
    d.errorBuffer[0] = '\0';
    d.fetch = &fetch;
    const CURLcode code = d.Perform();
    // Connections closed after this point (at destruction) belong to no fetch.
    struct Detach {
        Impl& d;
        ~Detach() { d.fetch = nullptr; }
    } detach{d};

    if (fetch.exception) {
        d.Report(icError);
        std::rethrow_exception(fetch.exception);
    }
    if (std::optional<RetrievalError> failure = d.Failure(address, code)) {
        d.Report(icError);
        throw *failure;
    }
    d.ReportProgress(true);
    d.Report(icResponseCompleted);
    if (fetch.exception) {
        std::rethrow_exception(fetch.exception);
    }
    if (status != nullptr) {
        *status = fetch.status;
    }
    if (type != icString) {
        return QString();
    }
    const char* contentType = nullptr;
    curl_easy_getinfo(d.easy, CURLINFO_CONTENT_TYPE, &contentType);
    return DecodePageText(text, CharsetFromContentType(contentType ? contentType : ""));
}

void TransferClient::Cancel() {
    impl_->cancelled.store(true);
}

void TransferClient::ResetCancel() {
    impl_->cancelled.store(false);
}

bool TransferClient::IsCancelled() const {
    return impl_->cancelled.load();
}

static_assert(std::atomic<bool>::is_always_lock_free,
              "Cancel() must stay usable from a signal handler");

}  // namespace zamuro
