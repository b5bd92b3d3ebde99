#pragma once

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QSize>

namespace zamuro::ui {

// A thumbnail kept compressed (JPEG, or PNG where it is transparent): a
// page of ten thousand pictures keeps its thumbnails in tens of MB rather
// than the half GB their pixels take. Packed where it is read, off the
// window's thread; unpacked for the few cells on the screen.
class PackedThumbnail {
public:
    PackedThumbnail() = default;
    // Packs `image` (a null image packs to a null thumbnail).
    PackedThumbnail(const QImage& image);  // NOLINT: a thumbnail is its image

    bool isNull() const { return bytes_.isEmpty(); }
    QSize size() const { return size_; }
    qsizetype packedBytes() const { return bytes_.size(); }
    QImage Unpack() const;

private:
    QByteArray bytes_;
    QSize size_;
};

}  // namespace zamuro::ui

Q_DECLARE_METATYPE(zamuro::ui::PackedThumbnail)
