/*
 * Reads a picture's width and height with Qt's image readers, from bytes in memory or from a file,
 * behind two C functions. Each runs its work inside Guarded, and both share SizeFrom, which sets
 * the outputs only when the reader reports a valid size.
 */
#include "picture_module.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <exception>

namespace {

// What the readers throw (memory) ends here: nothing crosses the C interface.
template <typename Work>
int Guarded(Work work) noexcept {
    try {
        return work();
    } catch (...) {
        // Any exception gives 0, the same as a size not yet known.
        return 0;
    }
}

int SizeFrom(QImageReader& reader, int* width, int* height) {
    const QSize size = reader.size();
    if (!size.isValid()) {
        // Width and height are left untouched here.
        return 0;
    }
    *width = size.width();
    *height = size.height();
    return 1;
}

}  // namespace

extern "C" Q_DECL_EXPORT int zamuro_picture_size(const char* data, size_t size, int* width,
                                                 int* height, int* picture) {
    return Guarded([&] {
        // The buffer wraps the caller's bytes without copying them, so `data` must stay valid
        // until this returns.
        QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const int known = SizeFrom(reader, width, height);
        *picture = reader.canRead() ? 1 : 0;
        return known;
    });
}

extern "C" Q_DECL_EXPORT int zamuro_picture_file_size(const char* path, int* width, int* height) {
    return Guarded([&] {
        QImageReader reader(QString::fromUtf8(path));
        return SizeFrom(reader, width, height);
    });
}
