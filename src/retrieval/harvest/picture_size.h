#pragma once

#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <optional>

namespace zamuro {

// What the first bytes of a file tell of it as a picture.
struct PictureHead {
    std::optional<QSize> size;  // when its header gave it
    bool picture = false;       // a format Qt's image readers know
};

// Read by Qt's image readers, in the picture module (picture_module.h),
// without decoding the picture. Throws RetrievalError (Storage) when the
// module cannot be loaded: a size that cannot be asked is no size.
PictureHead ReadPictureHead(QByteArrayView bytes);
// The size of the picture in the file at `path`; none when it is no
// picture, its size cannot be read, or the module is missing.
std::optional<QSize> ReadPictureFileSize(const QString& path);

}  // namespace zamuro
