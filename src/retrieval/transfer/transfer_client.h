#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "cancel_token.h"
#include "connection_pool.h"
#include "retrieval_error.h"
#include "transfer_settings.h"
#include "transfer_state.h"

namespace zamuro {

// What OpenURL gives: the page as text, or the body as bytes.
enum DataType : int { icString = 0, icByteArray = 1 };

// What FetchPage gives: the page as text and the final status it came with.
struct FetchedPage {
    QString text;
    long status = 0;
};

// The address as it goes on the wire: every character beyond ASCII, every
// control character and DEL percent-encoded (as UTF-8), everything else (an
// existing %XX included) as written.
QByteArray EncodeAddress(const QString& address);

// One transfer instance: one libcurl handle, kept between fetches, over the
// connections of a pool (so that a connection is reused, also by the files
// that follow a page). Fetches block the calling thread; the handlers are
// called on that thread. Raising the cancel token (from any thread, or a
// signal handler) makes the running fetch, and every later one until the
// token is reset, fail promptly with a cancelled error. Progress is
// reported at most every 100 ms and once at the end of a body.
class TransferClient {
public:
    using StateHandler = std::function<void(qint16 state)>;
    // Bytes of the current body so far, and its total (-1 when unknown).
    using ProgressHandler = std::function<void(qint64 received, qint64 total)>;
    // Receives the body as it arrives; may throw RetrievalError to stop the fetch.
    using ByteSink = std::function<void(QByteArrayView chunk)>;

    // `pool` and `cancel` must outlive the client.
    TransferClient(ConnectionPool& pool, CancelToken& cancel, TransferSettings settings = {});
    ~TransferClient();
    TransferClient(const TransferClient&) = delete;
    TransferClient& operator=(const TransferClient&) = delete;

    void setStateHandler(StateHandler handler);
    void setProgressHandler(ProgressHandler handler);
    const TransferSettings& settings() const;
    // Applies to the fetches that follow; not while one is under way.
    void setSettings(const TransferSettings& settings);

    // icString: fetches the page and returns it decoded as text. A page may
    // come compressed (it is decoded first) and may not be larger than
    // maxPageBytes once decoded; a final status other than 2xx fails the fetch.
    QString OpenURL(const QString& address);
    // icString as above; icByteArray: streams the body, exactly as the server
    // sent it, into `sink` and returns an empty text. Either way a failure
    // throws RetrievalError.
    QString OpenURL(const QString& address, DataType type, const ByteSink& sink = {});

    // Fetches a page as text like OpenURL, but an error page (any final
    // status) comes back like any other. Throws only when no page arrives:
    // no connection, a time-out, a page too large, a cancellation.
    FetchedPage FetchPage(const QString& address);

    // Where the last successful fetch ended up after redirects (libcurl's
    // effective address): references in a page are relative to it.
    QString EffectiveAddress() const;

    // What the client was handed: a run's file transfers share both.
    ConnectionPool& pool() const;
    CancelToken& cancelToken() const;

private:
    QString Open(const QString& address, DataType type, const ByteSink& sink, bool keepErrorPage,
                 long* status);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zamuro
