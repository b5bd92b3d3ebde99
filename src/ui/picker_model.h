#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

#include "file_origin.h"
#include "packed_thumbnail.h"

class QStyle;

namespace zamuro::ui {

// One file a page names, as the picker shows it.
struct PickerItem {
    enum class Group { Picture, Video, Sound, Other };

    qsizetype order = 0;  // place on the page
    QString name;         // the name it is stored under
    QString address;      // what is fetched
    QString reference;    // as the page wrote it
    QString extension;    // lower case, without the dot
    Group group = Group::Other;
    QSize size;                 // in pixels; invalid until read
    qint64 bytes = -1;          // -1 until known
    QString format;             // as the picture reader names it, else the extension
    PackedThumbnail thumbnail;  // at most kThumbnailSize on each side
    QByteArray digest;          // of the whole file, once fetched whole
    QString failure;            // why the preview could not fetch it
    bool fetched = false;
    // A stream (HLS, DASH): its playlists tell the size, the length and the
    // bit rate; `format` says which kind. -1 until known; 0 s when live.
    bool stream = false;
    double seconds = -1;
    qint64 bitsPerSecond = -1;
    // Where the page named it, and the versions of one picture it belongs
    // to (PlannedFile says how).
    FileOrigin origin = FileOrigin::Unknown;
    qsizetype versionGroup = -1;
    double versionRank = 0;

    static Group GroupOf(const QString& extension);
};

// The candidates of one page, in page order; views reach them through
// PickerFilterModel.
class PickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kThumbnailSize = 160;
    enum Role { AddressRole = Qt::UserRole + 1, BytesRole };

    explicit PickerModel(QObject* parent = nullptr);

    void setItems(std::vector<PickerItem> items);
    const PickerItem& item(int row) const { return items_[size_t(row)]; }
    // Changes item `row` in place and tells the views.
    template <typename Change>
    void update(int row, Change change) {
        change(items_[size_t(row)]);
        unpacked_.remove(row);
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    }

    // Changes item `row` in place without telling the views: Announce does,
    // once for many changes.
    template <typename Change>
    void updateQuietly(int row, Change change) {
        change(items_[size_t(row)]);
        unpacked_.remove(row);
    }
    // Tells the views that rows `first` to `last` changed.
    void Announce(int first, int last) { emit dataChanged(index(first), index(last)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const QIcon& TypeIcon(PickerItem::Group group) const;
    const QIcon& StreamIcon() const;

    std::vector<PickerItem> items_;
    mutable const QStyle* iconStyle_ = nullptr;
    mutable QHash<int, QIcon> typeIcons_;  // by group
    mutable QIcon filmIcon_;
    // The thumbnails unpacked lately (the cells on the screen and about),
    // by row; the cost is in KiB.
    mutable QCache<int, QImage> unpacked_{48 * 1024};
};

}  // namespace zamuro::ui
