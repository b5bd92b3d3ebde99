#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include "cancel_token.h"
#include "connection_pool.h"

#include "harvest_job.h"
#include "preview_cache.h"
#include "preview_fetch.h"
#include "transfer_client.h"

namespace zamuro::ui {

// Reads a page and fetches its candidates for the picker, on a worker
// thread with its own transfer instance. Results come back as signals.
class PreviewWorker : public QObject {
    Q_OBJECT
public:
    explicit PreviewWorker(TransferSettings settings);
    ~PreviewWorker() override;

    // Stops the preview under way, and any queued; callable from any thread.
    void Cancel();
    // Lets the next preview run; on the window's thread, before queuing it.
    void ClearCancel();

    // One preview, on the worker's thread: the page with the reading of
    // `settings` (and `keyword`), then its files into `cache`.
    void Preview(const QString& address, const QString& keyword, const HarvestSettings& settings,
                 std::shared_ptr<PreviewCache> cache);

signals:
    void PageRead(const QString& address, const QString& pageAddress,
                  const QList<zamuro::PlannedFile>& files);
    void PageFailed(const QString& address, const zamuro::RetrievalError& error);
    void FileFetched(const zamuro::PreviewedFile& file);
    void Finished();

private:
    ConnectionPool pool_;
    CancelToken cancel_;
    TransferClient Inet2;
};

}  // namespace zamuro::ui
