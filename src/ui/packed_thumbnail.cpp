#include "packed_thumbnail.h"

#include <QBuffer>

namespace zamuro::ui {

PackedThumbnail::PackedThumbnail(const QImage& image) {
    if (image.isNull()) {
        return;
    }
    QBuffer buffer(&bytes_);
    buffer.open(QIODevice::WriteOnly);
    // At a thumbnail's size JPEG's losses do not show; transparency needs PNG.
    if (image.hasAlphaChannel() ? image.save(&buffer, "PNG") : image.save(&buffer, "JPEG", 85)) {
        size_ = image.size();
    } else {
        bytes_.clear();
    }
}

QImage PackedThumbnail::Unpack() const {
    return isNull() ? QImage() : QImage::fromData(bytes_);
}

}  // namespace zamuro::ui
