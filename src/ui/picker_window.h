#pragma once

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>
#include <vector>

#include "harvest_job.h"
#include "packed_thumbnail.h"
#include "picker_filter.h"
#include "preview_fetch.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QListView;
class QVBoxLayout;
class QPushButton;
class QSettings;
class QSpinBox;
class QTimer;
class QToolButton;

namespace zamuro::ui {

class PickerModel;
class ThumbnailLoader;

// The picker: the files a page names as a grid of thumbnails with their real
// size, bytes and type, filtered and sorted at once; the user selects some and
// 取得 harvests them. Titled 「選んで取得 — 」 and the page's address.
class PickerWindow : public QDialog {
    Q_OBJECT
public:
    // `store` keeps the filter between sessions (may be null).
    PickerWindow(const QString& address, QSettings* store, QWidget* parent = nullptr);
    ~PickerWindow() override;

    // The page's files, in page order; `pageAddress` after redirects.
    void setFiles(const QString& pageAddress, const QList<PlannedFile>& files);
    // What the preview learnt of one file.
    void FileFetched(const PreviewedFile& file);

    const PickerFilter& filter() const;
    void setFilter(const PickerFilter& filter);

    QListView* view() const { return view_; }
    PickerFilterModel* shown() const { return shown_; }
    PickerModel* model() const { return model_; }
    QLabel* selectionLine() const { return selectionLine_; }
    QPushButton* harvestButton() const { return harvestButton_; }
    // The fetch addresses of the selected files, in the order shown.
    QStringList SelectedAddresses() const;

public slots:
    void SelectAll();
    void SelectNone();
    void InvertSelection();
    void Harvest();

signals:
    // 取得: these files, through the normal harvest.
    void HarvestRequested(const QStringList& addresses);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The thumbnails' view, the filter rows above it, and the buttons below.
    void BuildView();
    QVBoxLayout* BuildFilters();
    QHBoxLayout* BuildButtons();
    void ShowFilter(const PickerFilter& filter);
    void ReadControls();
    void UpdateExtensions();
    void UpdateSelectionLine();
    // What arrived since the last frame: thumbnails are put in the model,
    // the views told and the selection line counted once a frame, never
    // once a file.
    void ScheduleFrame();
    void ShowArrivals();
    // Which pictures are the posters of the page's streams.
    void PairPosters(const QList<PlannedFile>& files);

    QSettings* store_;
    QString pageHost_;
    PickerModel* model_;
    PickerFilterModel* shown_ = nullptr;
    ThumbnailLoader* thumbnails_;
    QTimer* refresh_;  // gathers arrivals before duplicates are worked out again
    QTimer* frame_;    // at the screen's pace
    struct Thumbnail {
        int row;
        QSize size;
        QString format;
        PackedThumbnail image;
        QByteArray digest;
    };
    std::vector<Thumbnail> arrived_;
    QHash<int, QList<int>> streamsOfPoster_;  // rows
    bool lineStale_ = false;

    QListView* view_ = nullptr;
    QCheckBox* pictures_ = nullptr;
    QCheckBox* videos_ = nullptr;
    QCheckBox* sounds_ = nullptr;
    QCheckBox* others_ = nullptr;
    QToolButton* extensions_ = nullptr;
    QSpinBox* minWidth_ = nullptr;
    QSpinBox* maxWidth_ = nullptr;
    QSpinBox* minHeight_ = nullptr;
    QSpinBox* maxHeight_ = nullptr;
    QSpinBox* minKiB_ = nullptr;
    QSpinBox* maxKiB_ = nullptr;
    QLineEdit* text_ = nullptr;
    QCheckBox* thisSite_ = nullptr;
    QCheckBox* duplicates_ = nullptr;
    QCheckBox* largest_ = nullptr;
    QComboBox* sort_ = nullptr;
    QLabel* selectionLine_ = nullptr;
    QPushButton* harvestButton_ = nullptr;
    bool showing_ = false;  // controls being set from a filter
    // Extensions unticked, also those of other pages, kept in the settings.
    QStringList hiddenBeyondPage_;
};

}  // namespace zamuro::ui
