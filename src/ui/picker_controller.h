#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <memory>

#include "harvest_plan.h"
#include "harvest_settings.h"
#include "preview_cache.h"
#include "retrieval_error.h"

class QSettings;
class QWidget;

namespace zamuro::ui {

class PickerWindow;
class PreviewWorker;

// The picker of the main window: reads a page on a worker thread as a
// harvest would, shows its files in a picker window with their previews,
// and hands the chosen ones back for a harvest. Its preview's files go when
// the picker closes and no harvest needs them any more.
class PickerController : public QObject {
    Q_OBJECT
public:
    // `store` keeps the picker's filters; `window` is the picker's parent.
    PickerController(const TransferSettings& transfer, QSettings* store, QWidget* window,
                     QObject* parent = nullptr);
    ~PickerController() override;

    // Opens a picker on `address`, read with `keyword` and `settings`; it
    // replaces the one open.
    void Open(const QString& address, const QString& keyword, HarvestSettings settings);
    // Stops the preview's fetching (a harvest takes the site, or the window
    // closes).
    void Cancel();
    // Closes the open picker, if any.
    void Close();
    // Closes the picker and ends the worker's thread.
    void Shutdown();

signals:
    // The picker has opened on a page (its files are in it).
    void Opened();
    // The user asked for a harvest of `addresses` on the page at `address`;
    // `prefetched` holds what the preview fetched.
    void HarvestRequested(const QString& address, const QSet<QString>& addresses,
                          std::shared_ptr<const PrefetchedFiles> prefetched);
    // The page could not be read; the picker has gone.
    void PageFailed(const QString& address, const zamuro::RetrievalError& error);

private:
    void OnPageRead(const QString& address, const QString& pageAddress,
                    const QList<PlannedFile>& files);
    void OnPageFailed(const QString& address, const RetrievalError& error);

    QSettings* store_;
    QWidget* window_;
    QThread thread_;
    PreviewWorker* worker_ = nullptr;  // lives in thread_
    QPointer<PickerWindow> picker_;    // the open picker
    std::shared_ptr<PreviewCache> cache_;
};

}  // namespace zamuro::ui
