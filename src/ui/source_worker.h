#pragma once

#include <QObject>
#include <QString>

#include "cancel_token.h"
#include "connection_pool.h"
#include "retrieval_error.h"
#include "transfer_client.h"

namespace zamuro::ui {

// Fetches page sources on a worker thread through its own transfer instance
// `Inet1`, whose states nobody shows. Whatever page the server sends is
// fetched, an error page too; only a fetch that brings no page fails.
class SourceWorker : public QObject {
    Q_OBJECT
public:
    explicit SourceWorker(TransferSettings settings);
    ~SourceWorker() override;

    // Stops the running fetch and every later one; for shutting down.
    // Callable from any thread.
    void Cancel();

public slots:
    void Fetch(const QString& address);
    // For the fetches that follow; called on the worker's thread.
    void setTransferSettings(const TransferSettings& settings);

signals:
    void Fetched(const QString& address, const QString& text);
    void Failed(const QString& address, const zamuro::RetrievalError& error);

private:
    ConnectionPool pool_;
    CancelToken cancel_;
    TransferClient Inet1;
};

}  // namespace zamuro::ui
