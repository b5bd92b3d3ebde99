#include "thumbnail_loader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>

namespace zamuro::ui {

ThumbnailLoader::ThumbnailLoader(int edge, QObject* parent) : QObject(parent), edge_(edge) {
    qRegisterMetaType<PackedThumbnail>();
    // Decoding is work for the spare cores, not a race with the window: on a
    // busy machine the window's thread takes the processor first whenever it
    // has something to do (the scheduler's idle class on Linux), else a
    // decoding thread holds it off for tens of milliseconds.
    pool_.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
    pool_.setThreadPriority(QThread::IdlePriority);
}

ThumbnailLoader::~ThumbnailLoader() {
    pool_.clear();
    pool_.waitForDone();
}

void ThumbnailLoader::Clear() {
    pool_.clear();
}

void ThumbnailLoader::Load(int row, const QString& path, bool complete) {
    const int edge = edge_;
    pool_.start([this, row, path, complete, edge] {
        QByteArray digest;
        if (complete) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly) && hash.addData(&file)) {
                digest = hash.result();
            }
        }
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        const QString format = QString::fromLatin1(reader.format());
        PackedThumbnail thumbnail;
        if (complete && size.isValid()) {
            reader.setScaledSize(size.width() <= edge && size.height() <= edge
                                     ? size
                                     : size.scaled(edge, edge, Qt::KeepAspectRatio));
            // Decoded at the size shown (a JPEG is scaled as it is decoded)
            // and packed here, off the window's thread.
            thumbnail = PackedThumbnail(reader.read());
        }
        emit Loaded(row, size, format, thumbnail, digest);
    });
}

}  // namespace zamuro::ui
