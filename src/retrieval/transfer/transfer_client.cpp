#include "transfer_client.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "curl_transfer.h"
#include "page_decoding.h"

namespace zamuro {

QByteArray EncodeAddress(const QString& address) {
    // Every printable ASCII byte stays as written (the address is already
    // one); controls, DEL and UTF-8 bytes are encoded, as browsers do:
    // libcurl refuses them raw.
    static const QByteArray kPrintable = [] {
        QByteArray bytes;
        for (char c = 0x20; c < 0x7F; ++c) {
            bytes.append(c);
        }
        return bytes;
    }();
    // Mostly the address is printable ASCII already and needs nothing.
    const bool printable = std::all_of(address.cbegin(), address.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    if (printable) {
        return address.toLatin1();
    }
    // Qt encodes "%" whatever it is told, and the address's own escapes
    // must stay: each stretch between them is encoded on its own.
    QByteArrayList stretches = address.toUtf8().split('%');
    for (QByteArray& stretch : stretches) {
        stretch = stretch.toPercentEncoding(kPrintable);
    }
    return stretches.join('%');
}

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

struct TransferClient::Impl {
    Impl(ConnectionPool& p, CancelToken& c, const TransferSettings& settings)
        : pool(p), cancel(c), transfer(p.curl(), settings) {
        transfer.setCancelToken(&cancel);
    }

    ConnectionPool& pool;
    CancelToken& cancel;
    detail::CurlTransfer transfer;
    QString effectiveAddress;

    // Waits until the host of `address` may be asked (--wait), and notes
    // the request; throws when cancelled meanwhile.
    void WaitForTurn(const QString& address) {
        const TransferSettings& settings = transfer.settings();
        if (settings.wait.count() <= 0) {
            return;
        }
        HostPacing& pacing = pool.curl().pacing();
        const QString host = detail::HostKey(address);
        while (true) {
            const Clock::time_point now = Clock::now();
            const Clock::time_point next = pacing.NextStart(host);
            if (next <= now) {
                break;
            }
            if (cancel.IsCancelled()) {
                transfer.Report(icError);
                throw RetrievalError(RetrievalError::Kind::Cancelled, address,
                                     QStringLiteral("cancelled"));
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(
                next - now, std::chrono::milliseconds(detail::kWakeIntervalMs)));
        }
        pacing.Started(host, Clock::now(), settings.wait, settings.randomWait);
    }

    // Runs the transfer. The multi interface lets the wait for data wake every
    // kWakeIntervalMs to look at the cancel token and the stall clock, where
    // curl_easy_perform would look only about once a second.
    CURLcode Perform() {
        using detail::kWakeIntervalMs;
        CURLM* multi = pool.curl().multi();
        CURL* easy = transfer.handle();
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
            if (transfer.MustStop()) {
                result = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            int timeout = kWakeIntervalMs;
            if (transfer.paused() && !transfer.ResumeIfAllowed()) {
                const auto delay = pool.curl().rateLimit().Delay(Clock::now()).count();
                timeout = int(std::clamp<qint64>(delay, 1, kWakeIntervalMs));
            }
            if (curl_multi_poll(multi, nullptr, 0, timeout, nullptr) != CURLM_OK) {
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
};

TransferClient::TransferClient(ConnectionPool& pool, CancelToken& cancel, TransferSettings settings)
    : impl_(std::make_unique<Impl>(pool, cancel, settings)) {}

TransferClient::~TransferClient() {
    // Closing the cached connections now must not call back into an owner
    // that may already be half gone.
    impl_->transfer.setStateHandler(nullptr);
    impl_->transfer.setProgressHandler(nullptr);
    impl_->pool.curl().setFallbackHandler(nullptr);
}

void TransferClient::setStateHandler(StateHandler handler) {
    impl_->transfer.setStateHandler(handler);
    // A connection whose opener is gone reports its closing here too.
    impl_->pool.curl().setFallbackHandler(std::move(handler));
}

void TransferClient::setProgressHandler(ProgressHandler handler) {
    impl_->transfer.setProgressHandler(std::move(handler));
}

const TransferSettings& TransferClient::settings() const {
    return impl_->transfer.settings();
}

void TransferClient::setSettings(const TransferSettings& settings) {
    impl_->transfer.setSettings(settings);
}

ConnectionPool& TransferClient::pool() const {
    return impl_->pool;
}

CancelToken& TransferClient::cancelToken() const {
    return impl_->cancel;
}

QString TransferClient::EffectiveAddress() const {
    return impl_->effectiveAddress;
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
    d.effectiveAddress.clear();
    if (d.cancel.IsCancelled()) {
        d.transfer.Report(icError);
        throw RetrievalError(RetrievalError::Kind::Cancelled, address, QStringLiteral("cancelled"));
    }
    // A cookies file that cannot be read fails the fetch before it starts.
    try {
        d.pool.curl().UseCookies(d.transfer.settings());
    } catch (const RetrievalError&) {
        d.transfer.Report(icError);
        throw;
    }
    d.WaitForTurn(address);
    QByteArray text;
    if (type == icString) {
        d.transfer.BeginPage(EncodeAddress(address), &text, keepErrorPage);
    } else {
        d.transfer.Begin(EncodeAddress(address), nullptr, sink);
    }
    const CURLcode code = d.Perform();
    if (std::optional<RetrievalError> failure = d.transfer.End(address, code)) {
        throw *failure;
    }
    d.effectiveAddress = d.transfer.effectiveAddress();
    if (status != nullptr) {
        *status = d.transfer.status();
    }
    if (type != icString) {
        return QString();
    }
    return DecodePageText(text, CharsetFromContentType(d.transfer.contentType()));
}

}  // namespace zamuro
