/*
 * Holds the picker's files as a flat list model and turns each PickerItem into its cell's text,
 * picture and tooltip. setItems swaps the whole list in one reset and empties the cache of
 * unpacked thumbnails, which is keyed by row. data() unpacks thumbnails only when a cell asks and
 * keeps them in a cache limited by cost. Files without a thumbnail get a style icon cached per
 * style, or a drawn film icon for streams.
 */
#include "picker_model.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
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
    // The match is exact and case-sensitive, so the extension must be lower case without its dot;
    // "JPG" falls to Other.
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
    // A reset, because every row may change; the unpacked cache is cleared because its row keys
    // would name the new items.
    beginResetModel();
    items_ = std::move(items);
    unpacked_.clear();
    endResetModel();
}

int PickerModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children.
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

// A strip of film: what a stream shows until its page's poster, if any, is in.
QIcon FilmIcon() {
    // 96×72 and transparent outside the rounded frame. Sprocket holes every 14 px from x=10 (10,
    // 24 … 80) give six along each of the top and bottom edges, around two frames side by side.
    QImage image(96, 72, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    painter.drawRoundedRect(QRectF(4, 4, 88, 64), 6, 6);
    painter.setBrush(QColor(235, 235, 235));
    for (int x = 10; x < 88; x += 14) {
        painter.drawRect(QRectF(x, 9, 7, 6));
        painter.drawRect(QRectF(x, 57, 7, 6));
    }
    painter.setBrush(QColor(120, 160, 200));
    painter.drawRect(QRectF(12, 20, 33, 32));
    painter.drawRect(QRectF(51, 20, 33, 32));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

QString LengthText(double seconds) {
    // Rounded to the nearest second: 3725.4 gives "1:02:05", and 59.6 gives "1:00".
    const qint64 whole = qint64(seconds + 0.5);
    return whole >= 3600
               ? QStringLiteral("%1:%2:%3")
                     .arg(whole / 3600)
                     .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(whole % 60, 2, 10, QLatin1Char('0'))
               : QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString RateText(qint64 bitsPerSecond) {
    // For example, 2'500'000 gives "2.5 Mbps"; 128'400 rounds to "128 kbps".
    return bitsPerSecond >= 1'000'000
               ? QStringLiteral("%1 Mbps").arg(double(bitsPerSecond) / 1e6, 0, 'f', 1)
               : QStringLiteral("%1 kbps").arg((bitsPerSecond + 500) / 1000);
}

// The second line of a stream's cell: size, length, bit rate and kind.
QString StreamLine(const PickerItem& it, const QString& pixels) {
    // A positive length is formatted, exactly 0 is shown as live, and a negative one is unknown.
    const QString length = it.seconds > 0    ? LengthText(it.seconds)
                           : it.seconds == 0 ? QCoreApplication::translate("Picker", "ライブ")
                                             : QStringLiteral("?:??");
    const QString rate =
        it.bitsPerSecond > 0 ? RateText(it.bitsPerSecond) : QStringLiteral("? kbps");
    // Full-width spaces separate the fields, as in the other files' second line.
    return QStringLiteral("%1　%2　%3　%4").arg(pixels, length, rate, it.format);
}

}  // namespace

// Made once a style: a style's icon is read from its image files each time
// it is asked for, which for every cell shown held the window up.
const QIcon& PickerModel::TypeIcon(PickerItem::Group group) const {
    QStyle* style = QApplication::style();
    // Icons come from the style, so a change of application style drops the ones made from the old
    // one.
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

const QIcon& PickerModel::StreamIcon() const {
    // Drawn the first time it is asked for, then reused.
    if (filmIcon_.isNull()) {
        filmIcon_ = FilmIcon();
    }
    return filmIcon_;
}

QVariant PickerModel::data(const QModelIndex& index, int role) const {
    // Rows past the end get an empty value.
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
            // Streams show length and bit rate in place of the byte count.
            if (it.stream) {
                return it.name + u'\n' + StreamLine(it, pixels);
            }
            // A negative byte count is unknown.
            const QString bytes = it.bytes >= 0 ? SizeText(it.bytes) : QStringLiteral("? B");
            return QCoreApplication::translate("Picker", "%1\n%2　%3　%4")
                .arg(it.name, pixels, bytes, it.format.toUpper());
        }
        case Qt::DecorationRole:
            if (!it.thumbnail.isNull()) {
                // Cached by row, with a cost in KiB of at least 1; a 200×150 ARGB32 image costs
                // 117. The copy is taken before insert because QCache deletes an object at once if
                // its cost exceeds the cache's limit.
                if (const QImage* image = unpacked_.object(index.row())) {
                    return *image;
                }
                auto* image = new QImage(it.thumbnail.Unpack());
                const QImage shown = *image;
                unpacked_.insert(index.row(), image,
                                 qMax<qsizetype>(1, image->sizeInBytes() / 1024));
                return shown;
            }
            // With no thumbnail, streams show the film strip and other files show their group's
            // icon.
            return it.stream ? StreamIcon() : TypeIcon(it.group);
        case Qt::ToolTipRole: {
            QString tip = it.address;
            // The origin line appears only when FileOriginText gives text, and the failure line
            // only when a failure is recorded; the page's own description is always added.
            if (const QString origin = FileOriginText(it.origin); !origin.isEmpty()) {
                tip += QCoreApplication::translate("Picker", "\nページでの出現：") + origin;
            }
            tip += QCoreApplication::translate("Picker", "\nページでの記述：") + it.reference;
            if (!it.failure.isEmpty()) {
                tip +=
                    QCoreApplication::translate("Picker", "\n取得できませんでした：") + it.failure;
            }
            return tip;
        }
        case Qt::AccessibleTextRole:
            return it.name;
        // These roles give the raw address and byte count, not the display text.
        case AddressRole:
            return it.address;
        case BytesRole:
            return it.bytes;
        default:
            return {};
    }
}

}  // namespace zamuro::ui
