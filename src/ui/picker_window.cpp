/*
 * Builds and drives the picker dialog: a QListView in icon mode over PickerFilterModel, which
 * wraps the PickerModel of the page's files, with filter controls above and selection buttons
 * below. setFiles fills the model and the extension menu. FileFetched records what the preview
 * learnt and hands the file to ThumbnailLoader, whose Loaded results queue in arrived_ and are
 * applied by ShowArrivals once a screen frame. Every control change goes through ReadControls,
 * which rebuilds the PickerFilter, applies it and saves it. ShowFilter sets the controls from a
 * filter while showing_ keeps those changes from echoing back.
 */
#include "picker_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "byte_size.h"
#include "picker_model.h"
#include "picker_settings.h"
#include "thumbnail_loader.h"

namespace zamuro::ui {

namespace {

// Every cell the same size, the thumbnail's square and two lines of text
// under it, so that the grid is laid out without measuring any item.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width is the thumbnail plus 40 px. The height is the thumbnail, two text lines and 12
    // px: with a 17 px line spacing, that is 160 + 34 + 12 = 206, so the cell is 200 by 206.
    static QSize Cell(const QFontMetrics& metrics) {
        return {PickerModel::kThumbnailSize + 40,
                PickerModel::kThumbnailSize + 2 * metrics.lineSpacing() + 12};
    }

    // The index is ignored, so every row reports the same size, which agrees with
    // setUniformItemSizes in BuildView.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return Cell(option.fontMetrics);
    }
};

// A spin box for one filter bound, ranging from 0 to `maximum`. Its lowest value is displayed as
// the special text instead of a number. The box is parented but not put in any layout here.
QSpinBox* LimitBox(const QString& accessibleName, int maximum, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, maximum);
    box->setSpecialValueText(QStringLiteral("—"));  // 0: no limit
    box->setAccessibleName(accessibleName);
    box->setAccessibleDescription(QCoreApplication::translate("Picker", "0で制限なし"));
    return box;
}

}  // namespace

// The order matters here. shown_ needs model_ and the page host, the timers are wired before any
// file arrives, and ShowFilter needs the widgets that BuildControls creates.
PickerWindow::PickerWindow(const QString& address, QSettings* store, QWidget* parent)
    : QDialog(parent),
      store_(store),
      model_(new PickerModel(this)),
      thumbnails_(new ThumbnailLoader(PickerModel::kThumbnailSize, this)),
      refresh_(new QTimer(this)) {
    setObjectName(QStringLiteral("pickerWindow"));
    setWindowTitle(QCoreApplication::translate("Picker", "選んで取得 — %1").arg(address));
    setModal(false);
    setSizeGripEnabled(true);
    // This host, taken from the window's address, stands until setFiles replaces it with the host
    // of the page's address after redirects.
    pageHost_ = QUrl(address).host();
    shown_ = new PickerFilterModel(model_, pageHost_, this);

    // The timer is single-shot and restarted by each frame that has changes, so
    // PickerFilterModel::Refresh runs once, 100 ms after the last such frame, rather than once per
    // thumbnail.
    refresh_->setSingleShot(true);
    refresh_->setInterval(100);
    connect(refresh_, &QTimer::timeout, shown_, &PickerFilterModel::Refresh);
    // One frame of the screen (60 Hz where it does not say).
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A reported rate under 20 Hz is treated as unreported. For example, 144 Hz gives int(1000 /
    // 144) = 6 ms and the fallback of 60 Hz gives 16 ms.
    const qreal hz = screen != nullptr && screen->refreshRate() >= 20 ? screen->refreshRate() : 60;
    frame_ = new QTimer(this);
    frame_->setSingleShot(true);
    frame_->setInterval(int(1000 / hz));
    connect(frame_, &QTimer::timeout, this, &PickerWindow::ShowArrivals);
    // Loaded results are only queued here. Applying each one at once would emit a dataChanged per
    // thumbnail, whereas ShowArrivals batches them into runs.
    connect(thumbnails_, &ThumbnailLoader::Loaded, this,
            [this](int row, QSize size, const QString& format, const PackedThumbnail& thumbnail,
                   const QByteArray& digest) {
                arrived_.push_back(Thumbnail{row, size, format, thumbnail, digest});
                ScheduleFrame();
            });

    BuildControls();
    // Without a store, the controls start from a default PickerFilter. ReadControls then applies
    // what the controls show and, with a store, saves it.
    ShowFilter(store_ ? LoadPickerFilter(*store_) : PickerFilter());
    ReadControls();
    resize(900, 640);
}

PickerWindow::~PickerWindow() {
    thumbnails_->Clear();
}

// All widgets exist before any change signal is connected. Setting up the controls therefore
// cannot reach ReadControls while some of its widget pointers are still null.
void PickerWindow::BuildControls() {
    BuildView();
    QVBoxLayout* filters = BuildFilters();
    QHBoxLayout* bottom = BuildButtons();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);

    // Every change applies at once.
    for (QCheckBox* box :
         {pictures_, videos_, sounds_, others_, thisSite_, duplicates_, largest_}) {
        connect(box, &QCheckBox::toggled, this, &PickerWindow::ReadControls);
    }
    for (QSpinBox* box : {minWidth_, maxWidth_, minHeight_, maxHeight_, minKiB_, maxKiB_}) {
        connect(box, &QSpinBox::valueChanged, this, &PickerWindow::ReadControls);
    }
    connect(text_, &QLineEdit::textChanged, this, &PickerWindow::ReadControls);
    connect(sort_, &QComboBox::currentIndexChanged, this, &PickerWindow::ReadControls);
    view_->setFocus();
}

void PickerWindow::BuildView() {
    view_ = new QListView(this);
    view_->setObjectName(QStringLiteral("pickerView"));
    view_->setAccessibleName(QCoreApplication::translate("Picker", "ファイル"));
    view_->setViewMode(QListView::IconMode);
    view_->setIconSize(QSize(PickerModel::kThumbnailSize, PickerModel::kThumbnailSize));
    view_->setItemDelegate(new CellDelegate(view_));
    // The grid is 8 px larger than the cell each way, which leaves a gap between thumbnails.
    view_->setGridSize(CellDelegate::Cell(view_->fontMetrics()) + QSize(8, 8));
    view_->setTextElideMode(Qt::ElideMiddle);
    view_->setResizeMode(QListView::Adjust);
    view_->setMovement(QListView::Static);
    view_->setUniformItemSizes(true);  // the layout needs no item measured
    // Together with uniform item sizes, batched layout lets a page with many files be laid out in
    // batches without measuring each item.
    view_->setLayoutMode(QListView::Batched);
    view_->setWordWrap(true);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setModel(shown_);
    view_->installEventFilter(this);
    // The selection line also counts the shown rows. It is therefore refreshed whenever the filter
    // model adds, removes, resets or reorders rows, not only when the selection changes.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PickerWindow::UpdateSelectionLine);
    connect(shown_, &QAbstractItemModel::rowsInserted, this, &PickerWindow::UpdateSelectionLine);
    connect(shown_, &QAbstractItemModel::rowsRemoved, this, &PickerWindow::UpdateSelectionLine);
    connect(shown_, &QAbstractItemModel::modelReset, this, &PickerWindow::UpdateSelectionLine);
    connect(shown_, &QAbstractItemModel::layoutChanged, this, &PickerWindow::UpdateSelectionLine);
}

QVBoxLayout* PickerWindow::BuildFilters() {
    pictures_ = new QCheckBox(QCoreApplication::translate("Picker", "画像"), this);
    videos_ = new QCheckBox(QCoreApplication::translate("Picker", "動画"), this);
    sounds_ = new QCheckBox(QCoreApplication::translate("Picker", "音声"), this);
    others_ = new QCheckBox(QCoreApplication::translate("Picker", "その他"), this);
    extensions_ = new QToolButton(this);
    extensions_->setText(QCoreApplication::translate("Picker", "拡張子"));
    extensions_->setPopupMode(QToolButton::InstantPopup);
    extensions_->setMenu(new QMenu(extensions_));
    // Dimension bounds stop at 100000 px. The KiB bounds use the whole int range, because the
    // filter keeps bytes as qint64 and the boxes show them in KiB.
    minWidth_ = LimitBox(QCoreApplication::translate("Picker", "最小の幅"), 100000, this);
    maxWidth_ = LimitBox(QCoreApplication::translate("Picker", "最大の幅"), 100000, this);
    minHeight_ = LimitBox(QCoreApplication::translate("Picker", "最小の高さ"), 100000, this);
    maxHeight_ = LimitBox(QCoreApplication::translate("Picker", "最大の高さ"), 100000, this);
    minKiB_ = LimitBox(QCoreApplication::translate("Picker", "最小のKiB"),
                       std::numeric_limits<int>::max(), this);
    maxKiB_ = LimitBox(QCoreApplication::translate("Picker", "最大のKiB"),
                       std::numeric_limits<int>::max(), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("pickerText"));
    text_->setPlaceholderText(
        QCoreApplication::translate("Picker", "アドレスに含む文字（/正規表現/）"));
    text_->setAccessibleName(QCoreApplication::translate("Picker", "アドレスに含む文字"));
    thisSite_ = new QCheckBox(QCoreApplication::translate("Picker", "このサイトだけ"), this);
    duplicates_ = new QCheckBox(QCoreApplication::translate("Picker", "同じ内容は隠す"), this);
    largest_ = new QCheckBox(QCoreApplication::translate("Picker", "いちばん大きい版だけ"), this);
    sort_ = new QComboBox(this);
    sort_->setAccessibleName(QCoreApplication::translate("Picker", "並べ方"));
    sort_->addItem(QCoreApplication::translate("Picker", "ページの順"),
                   int(PickerFilter::Sort::PageOrder));
    sort_->addItem(QCoreApplication::translate("Picker", "画素数"),
                   int(PickerFilter::Sort::Pixels));
    sort_->addItem(QCoreApplication::translate("Picker", "バイト数"),
                   int(PickerFilter::Sort::Bytes));
    sort_->addItem(QCoreApplication::translate("Picker", "名前"), int(PickerFilter::Sort::Name));

    auto* types = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{pictures_, videos_, sounds_, others_, extensions_}) {
        types->addWidget(w);
    }
    types->addStretch();
    // Builds one row of caption, low bound, 〜 and high bound. The caption is the low box's buddy,
    // so its mnemonic focuses that box.
    auto pair = [this](const QString& caption, QSpinBox* low, QSpinBox* high) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(caption, this);
        label->setBuddy(low);
        row->addWidget(label);
        row->addWidget(low);
        row->addWidget(new QLabel(QCoreApplication::translate("Picker", "〜"), this));
        row->addWidget(high);
        return row;
    };
    auto* limits = new QHBoxLayout;
    limits->addLayout(pair(QCoreApplication::translate("Picker", "幅"), minWidth_, maxWidth_));
    limits->addLayout(pair(QCoreApplication::translate("Picker", "高さ"), minHeight_, maxHeight_));
    limits->addLayout(pair(QStringLiteral("KiB"), minKiB_, maxKiB_));
    limits->addStretch();
    auto* more = new QHBoxLayout;
    auto* textLabel = new QLabel(QCoreApplication::translate("Picker", "アドレス"), this);
    textLabel->setBuddy(text_);
    more->addWidget(textLabel);
    more->addWidget(text_, 1);
    more->addWidget(thisSite_);
    more->addWidget(duplicates_);
    more->addWidget(largest_);
    auto* sortLabel = new QLabel(QCoreApplication::translate("Picker", "並べ方"), this);
    sortLabel->setBuddy(sort_);
    more->addWidget(sortLabel);
    more->addWidget(sort_);
    auto* rows = new QVBoxLayout;
    rows->addLayout(types);
    rows->addLayout(limits);
    rows->addLayout(more);
    return rows;
}

QHBoxLayout* PickerWindow::BuildButtons() {
    selectionLine_ = new QLabel(this);
    selectionLine_->setObjectName(QStringLiteral("selectionLine"));
    auto* all = new QPushButton(QCoreApplication::translate("Picker", "すべて選択"), this);
    auto* none = new QPushButton(QCoreApplication::translate("Picker", "選択なし"), this);
    auto* invert = new QPushButton(QCoreApplication::translate("Picker", "選択を反転"), this);
    harvestButton_ = new QPushButton(QCoreApplication::translate("Picker", "取得"), this);
    harvestButton_->setObjectName(QStringLiteral("pickerHarvest"));
    // The other buttons are made non-auto-default below, so Return goes to 取得 rather than to
    // whichever of them had focus last.
    harvestButton_->setDefault(true);  // Return
    auto* close = new QPushButton(QCoreApplication::translate("Picker", "閉じる"), this);
    for (QPushButton* b : {all, none, invert, close}) {
        b->setAutoDefault(false);
    }
    connect(all, &QPushButton::clicked, this, &PickerWindow::SelectAll);
    connect(none, &QPushButton::clicked, this, &PickerWindow::SelectNone);
    connect(invert, &QPushButton::clicked, this, &PickerWindow::InvertSelection);
    connect(harvestButton_, &QPushButton::clicked, this, &PickerWindow::Harvest);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(selectionLine_, 1);
    for (QPushButton* b : {all, none, invert, harvestButton_, close}) {
        bottom->addWidget(b);
    }
    return bottom;
}

// Returns the filter last applied to shown_. While ShowFilter is running, this may differ from
// what the controls show.
const PickerFilter& PickerWindow::filter() const {
    return shown_->filter();
}

// ShowFilter suppresses the per-control updates, so the ReadControls that follows is what applies
// and saves the filter.
void PickerWindow::setFilter(const PickerFilter& filter) {
    ShowFilter(filter);
    ReadControls();
}

void PickerWindow::ShowFilter(const PickerFilter& f) {
    // Without this flag, each setChecked and setValue would run ReadControls and apply and save a
    // half-set filter many times over.
    showing_ = true;
    pictures_->setChecked(f.pictures);
    videos_->setChecked(f.videos);
    sounds_->setChecked(f.sounds);
    others_->setChecked(f.others);
    minWidth_->setValue(f.minWidth);
    maxWidth_->setValue(f.maxWidth);
    minHeight_->setValue(f.minHeight);
    maxHeight_->setValue(f.maxHeight);
    // Bytes are shown in whole KiB and clamped to int. For example, 1500000 bytes shows as 1464
    // KiB and reads back as 1499136, so a byte bound rounds down to a multiple of 1024 once the
    // controls are read.
    minKiB_->setValue(int(qMin<qint64>(f.minBytes / 1024, std::numeric_limits<int>::max())));
    maxKiB_->setValue(int(qMin<qint64>(f.maxBytes / 1024, std::numeric_limits<int>::max())));
    text_->setText(f.text);
    thisSite_->setChecked(f.thisSiteOnly);
    duplicates_->setChecked(f.hideDuplicates);
    largest_->setChecked(f.largestOnly);
    // findData returns -1 for a sort value that is not in the combo. In that case qMax picks the
    // first entry, page order.
    sort_->setCurrentIndex(qMax(0, sort_->findData(int(f.sort))));
    // Only this page's extensions have menu actions. A ticked action means the extension is shown.
    for (QAction* action : extensions_->menu()->actions()) {
        action->setChecked(!f.hiddenExtensions.contains(action->text()));
    }
    showing_ = false;
    // The extensions not on this page are kept as they were.
    hiddenBeyondPage_ = f.hiddenExtensions;
}

void PickerWindow::ReadControls() {
    if (showing_) {
        return;
    }
    PickerFilter f;
    f.pictures = pictures_->isChecked();
    f.videos = videos_->isChecked();
    f.sounds = sounds_->isChecked();
    f.others = others_->isChecked();
    f.minWidth = minWidth_->value();
    f.maxWidth = maxWidth_->value();
    f.minHeight = minHeight_->value();
    f.maxHeight = maxHeight_->value();
    f.minBytes = qint64(minKiB_->value()) * 1024;
    f.maxBytes = qint64(maxKiB_->value()) * 1024;
    f.text = text_->text();
    f.thisSiteOnly = thisSite_->isChecked();
    f.hideDuplicates = duplicates_->isChecked();
    f.largestOnly = largest_->isChecked();
    f.sort = PickerFilter::Sort(sort_->currentData().toInt());
    // The list starts from every extension hidden so far. Each extension on this page is removed
    // and added back only if it is unticked. For example, hidden {gif, svg} with gif ticked and
    // png unticked gives {svg, png}.
    QStringList hidden = hiddenBeyondPage_;
    for (const QAction* action : extensions_->menu()->actions()) {
        hidden.removeAll(action->text());
        if (!action->isChecked()) {
            hidden << action->text();
        }
    }
    f.hiddenExtensions = hidden;
    // Kept so that the next ReadControls, and the menu built for the next page, start from the
    // same list.
    hiddenBeyondPage_ = hidden;
    // The filter is applied first, then saved, so the settings follow every change of a control.
    shown_->setFilter(f);
    if (store_) {
        SavePickerFilter(*store_, f);
    }
    UpdateSelectionLine();
}

// Lists this page's distinct non-empty extensions in sorted order, one checkable action each,
// ticked unless hidden. Each action is ticked before its toggled signal is connected, so building
// the menu does not run ReadControls.
void PickerWindow::UpdateExtensions() {
    QStringList present;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QString& extension = model_->item(row).extension;
        if (!extension.isEmpty() && !present.contains(extension)) {
            present << extension;
        }
    }
    std::sort(present.begin(), present.end());
    QMenu* menu = extensions_->menu();
    menu->clear();
    for (const QString& extension : present) {
        QAction* action = menu->addAction(extension);
        action->setCheckable(true);
        action->setChecked(!hiddenBeyondPage_.contains(extension));
        connect(action, &QAction::toggled, this, &PickerWindow::ReadControls);
    }
}

// Each item's order is its index in `files`, and that index is also its row in model_. FileFetched
// and PairPosters rely on this.
void PickerWindow::setFiles(const QString& pageAddress, const QList<PlannedFile>& files) {
    pageHost_ = QUrl(pageAddress).host();
    std::vector<PickerItem> items;
    items.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const PlannedFile& file = files[i];
        PickerItem item;
        item.order = i;
        item.name = file.localName;
        item.address = file.fetchAddress;
        item.reference = file.reference;
        item.extension = QFileInfo(file.localName).suffix().toLower();
        item.group = PickerItem::GroupOf(item.extension);
        item.format = item.extension;
        item.origin = file.origin;
        item.versionGroup = file.versionGroup;
        item.versionRank = file.versionRank;
        // A stream counts as video. Its format is DASH when the fetch path ends in .mpd in any
        // case, else HLS, until FileFetched takes the format from the playlists.
        if (file.stream) {
            item.stream = true;
            item.group = PickerItem::Group::Video;
            item.format = QUrl(file.fetchAddress).path().endsWith(u".mpd", Qt::CaseInsensitive)
                              ? QStringLiteral("DASH")
                              : QStringLiteral("HLS");
        }
        items.push_back(std::move(item));
    }
    // Posters are paired before the model is filled, so thumbnails that arrive later can be copied
    // to their streams.
    PairPosters(files);
    // The host first: the files are filtered and sorted once, as they come.
    shown_->setPageHost(pageHost_);
    model_->setItems(std::move(items));
    UpdateExtensions();
    ReadControls();
}

// Maps each poster row to the stream rows it belongs to, from the origins and order of the planned
// files alone.
void PickerWindow::PairPosters(const QList<PlannedFile>& files) {
    streamsOfPoster_.clear();
    const auto isPoster = [&files](qsizetype i) {
        return i >= 0 && i < files.size() && files[i].origin == FileOrigin::Poster;
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!files[i].stream) {
            continue;
        }
        // <video src=… poster=…> names the stream first; <video poster=…>
        // <source src=…> names the poster first, nothing between but the
        // element's other sources.
        qsizetype poster = -1;
        // A stream that came from the video element takes a poster only if the poster is the very
        // next file.
        if (files[i].origin == FileOrigin::Video) {
            poster = isPoster(i + 1) ? i + 1 : -1;
        } else if (files[i].origin == FileOrigin::SourceSrc) {
            // The search walks back over the element's other sources to the nearest poster. For
            // example, files [Poster, SourceSrc, SourceSrc stream] give streamsOfPoster_[0] = {2}.
            // Any file of another origin ends the search.
            for (qsizetype j = i - 1; j >= 0 && poster < 0; --j) {
                if (isPoster(j)) {
                    poster = j;
                } else if (files[j].origin != FileOrigin::SourceSrc) {
                    break;
                }
            }
        }
        if (poster >= 0) {
            streamsOfPoster_[int(poster)].append(int(i));
        }
    }
}

// `file.index` is a row of model_ in page order. An index outside the current rows is ignored.
void PickerWindow::FileFetched(const PreviewedFile& file) {
    const int row = int(file.index);
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    model_->update(row, [&](PickerItem& item) {
        item.fetched = true;
        item.failure = file.failure;
        if (file.bytes >= 0) {
            item.bytes = file.bytes;
        }
        if (const std::optional<StreamFacts>& facts = file.stream) {
            if (facts->width > 0 && facts->height > 0) {
                item.size = QSize(facts->width, facts->height);
            }
            // A live stream gets 0 seconds and a non-positive length gets -1. A size of zero from
            // the playlists leaves any size already known in place.
            item.seconds = facts->live ? 0 : (facts->seconds > 0 ? facts->seconds : -1);
            item.bitsPerSecond = facts->bitsPerSecond > 0 ? facts->bitsPerSecond : -1;
            item.format = facts->format;
        }
    });
    // Only a file with a local path goes to the loader. Its `complete` flag is passed on
    // unchanged.
    if (!file.path.isEmpty()) {
        thumbnails_->Load(row, file.path, file.complete);
    }
    // The line is marked stale because the bytes may have changed even when no thumbnail follows.
    // The next frame then refreshes it and restarts refresh_.
    lineStale_ = true;
    ScheduleFrame();
}

// Starting a running single-shot timer would push its timeout back. The timer is therefore started
// only when idle, so a steady stream of arrivals still gets a frame every interval.
void PickerWindow::ScheduleFrame() {
    if (!frame_->isActive()) {
        frame_->start();
    }
}

void PickerWindow::ShowArrivals() {
    // At most this long a frame: what is left waits for the next one.
    constexpr qint64 kFrameBudgetMs = 8;
    QElapsedTimer clock;
    clock.start();
    size_t done = 0;
    std::vector<int> rows;
    // The clock is checked before each thumbnail, so one slow item can overrun the 8 ms. Whatever
    // is left stays queued in arrival order.
    for (; done < arrived_.size() && clock.elapsed() < kFrameBudgetMs; ++done) {
        Thumbnail& t = arrived_[done];
        // Results for rows beyond the current model are skipped, and they are erased with the
        // processed entries.
        if (t.row >= model_->rowCount()) {
            continue;
        }
        // The poster of a stream on the page is the stream's thumbnail too.
        for (int stream : streamsOfPoster_.value(t.row)) {
            // Streams copy the poster's packed thumbnail before the poster's own is moved out
            // below. Swapping the two steps would give the streams an empty image.
            model_->updateQuietly(stream, [&t](PickerItem& item) { item.thumbnail = t.image; });
            rows.push_back(stream);
        }
        model_->updateQuietly(t.row, [&t](PickerItem& item) {
            if (t.size.isValid()) {
                item.size = t.size;
            }
            if (!t.format.isEmpty()) {
                item.format = t.format;
            }
            // After the move, t.image is empty. It is erased with the other done entries.
            item.thumbnail = std::move(t.image);
            item.digest = t.digest;
        });
        rows.push_back(t.row);
    }
    arrived_.erase(arrived_.begin(), arrived_.begin() + qsizetype(done));
    // One signal for each run of neighbouring rows.
    std::sort(rows.begin(), rows.end());
    // Runs merge rows that are equal or adjacent. For example, rows 3, 4, 4 and 7 give Announce(3,
    // 4) and Announce(7, 7).
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1) {
            ++j;
        }
        model_->Announce(rows[i], rows[j]);
        i = j + 1;
    }
    // Restarting refresh_ means duplicates and filtering are worked out again 100 ms after the
    // last frame with changes, not on every frame.
    if (!rows.empty() || lineStale_) {
        lineStale_ = false;
        refresh_->start();
        UpdateSelectionLine();
    }
    // Entries left over because the budget ran out carry on to the next frame.
    if (!arrived_.empty()) {
        ScheduleFrame();
    }
}

QStringList PickerWindow::SelectedAddresses() const {
    // selectedIndexes comes in no set order, so the indexes are sorted by their row in shown_,
    // which is the order on screen.
    QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList addresses;
    for (const QModelIndex& index : rows) {
        addresses << index.data(PickerModel::AddressRole).toString();
    }
    return addresses;
}

void PickerWindow::SelectAll() {
    view_->selectAll();
}

void PickerWindow::SelectNone() {
    view_->clearSelection();
}

// Toggles every shown row in one selection command. Rows the filter hides are not in shown_ and
// are left untouched.
void PickerWindow::InvertSelection() {
    const int rows = shown_->rowCount();
    if (rows == 0) {
        return;
    }
    const QItemSelection all(shown_->index(0, 0), shown_->index(rows - 1, 0));
    view_->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void PickerWindow::Harvest() {
    const QStringList addresses = SelectedAddresses();
    // An empty selection emits nothing.
    if (!addresses.isEmpty()) {
        emit HarvestRequested(addresses);
    }
}

void PickerWindow::UpdateSelectionLine() {
    const QModelIndexList rows = view_->selectionModel()->selectedIndexes();
    qint64 total = 0;
    for (const QModelIndex& index : rows) {
        // Negative byte values count as 0 in the total.
        total += qMax<qint64>(0, index.data(PickerModel::BytesRole).toLongLong());
    }
    selectionLine_->setText(QCoreApplication::translate("Picker", "%1件中%2件を選択（合計 %3）")
                                .arg(shown_->rowCount())
                                .arg(rows.size())
                                .arg(SizeText(total)));
    harvestButton_->setEnabled(!rows.isEmpty());
}

bool PickerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Space without modifiers is consumed. Space with any modifier falls through to the
        // view's own handling.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Space toggles the file under the cursor, leaving the others.
            const QModelIndex current = view_->currentIndex();
            if (current.isValid()) {
                view_->selectionModel()->select(current, QItemSelectionModel::Toggle);
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zamuro::ui
