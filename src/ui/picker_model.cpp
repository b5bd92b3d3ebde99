#include "picker_model.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>

#include "byte_size.h"

namespace zamuro::ui {

PickerItem::Group PickerItem::GroupOf(const QString& extension) {
    static const QStringList kPictures = {
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("bmp"),
        QStringLiteral("avif"), QStringLiteral("ico"),  QStringLiteral("svg")};
    static const QStringList kVideos = {
        QStringLiteral("mp4"),  QStringLiteral("webm"), QStringLiteral("mkv"),
        QStringLiteral("avi"),  QStringLiteral("mov"),  QStringLiteral("m4v"),
        QStringLiteral("ogv"),  QStringLiteral("flv"),  QStringLiteral("mpg"),
        QStringLiteral("mpeg"), QStringLiteral("wmv"),  QStringLiteral("swf")};
    static const QStringList kSounds = {
        QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("mid"),
        QStringLiteral("midi"), QStringLiteral("rmi"),  QStringLiteral("au"),
        QStringLiteral("ogg"),  QStringLiteral("oga"),  QStringLiteral("m4a"),
        QStringLiteral("aac"),  QStringLiteral("flac"), QStringLiteral("opus"),
        QStringLiteral("weba")};
    if (kPictures.contains(extension)) {
        return Group::Picture;
    }
    if (kVideos.contains(extension)) {
        return Group::Video;
    }
    if (kSounds.contains(extension)) {
        return Group::Sound;
    }
    return Group::Other;
}

PickerModel::PickerModel(QObject* parent) : QAbstractListModel(parent) {}

void PickerModel::setItems(std::vector<PickerItem> items) {
    beginResetModel();
    items_ = std::move(items);
    unpacked_.clear();
    endResetModel();
}

int PickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

namespace {

QStyle::StandardPixmap TypePixmap(PickerItem::Group group) {
    switch (group) {
        case PickerItem::Group::Picture:
            return QStyle::SP_FileIcon;
        case PickerItem::Group::Video:
            return QStyle::SP_MediaPlay;
        case PickerItem::Group::Sound:
            return QStyle::SP_MediaVolume;
        case PickerItem::Group::Other:
            break;
    }
    return QStyle::SP_FileIcon;
}

}  // namespace

// Made once a style: a style's icon is read from its image files each time
// it is asked for, which for every cell shown held the window up.
const QIcon& PickerModel::TypeIcon(PickerItem::Group group) const {
    QStyle* style = QApplication::style();
    if (iconStyle_ != style) {
        iconStyle_ = style;
        typeIcons_.clear();
    }
    auto found = typeIcons_.find(int(group));
    if (found == typeIcons_.end()) {
        found = typeIcons_.insert(int(group), style->standardIcon(TypePixmap(group)));
    }
    return *found;
}

QVariant PickerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const PickerItem& it = items_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
            const QString pixels =
                it.size.isValid()
                    ? QStringLiteral("%1×%2").arg(it.size.width()).arg(it.size.height())
                    : QStringLiteral("?×?");
            const QString bytes = it.bytes >= 0 ? SizeText(it.bytes) : QStringLiteral("? B");
            return QStringLiteral("%1\n%2　%3　%4")
                .arg(it.name, pixels, bytes, it.format.toUpper());
        }
        case Qt::DecorationRole:
            if (!it.thumbnail.isNull()) {
                if (const QImage* image = unpacked_.object(index.row())) {
                    return *image;
                }
                auto* image = new QImage(it.thumbnail.Unpack());
                const QImage shown = *image;
                unpacked_.insert(index.row(), image,
                                 qMax<qsizetype>(1, image->sizeInBytes() / 1024));
                return shown;
            }
            return TypeIcon(it.group);
        case Qt::ToolTipRole: {
            QString tip = it.address;
            if (const QString origin = FileOriginText(it.origin); !origin.isEmpty()) {
                tip += QStringLiteral("\nページでの出現：") + origin;
            }
            tip += QStringLiteral("\nページでの記述：") + it.reference;
            if (!it.failure.isEmpty()) {
                tip += QStringLiteral("\n取得できませんでした：") + it.failure;
            }
            return tip;
        }
        case Qt::AccessibleTextRole:
            return it.name;
        case AddressRole:
            return it.address;
        case BytesRole:
            return it.bytes;
        default:
            return {};
    }
}

}  // namespace zamuro::ui
