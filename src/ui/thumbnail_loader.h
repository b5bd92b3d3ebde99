#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include "packed_thumbnail.h"

namespace zamuro::ui {

// Reads pictures off the window's thread: the size, the format, a thumbnail
// of at most `edge` pixels a side, and (for a whole file) its SHA-256, so
// that files with the same bytes can be told.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit ThumbnailLoader(int edge, QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // `complete`: the file is the whole answer, not its beginning only.
    void Load(int row, const QString& path, bool complete);
    // Forgets the pictures not read yet.
    void Clear();

signals:
    // On the loader's thread. An empty `thumbnail` when it is no picture it
    // can read; an invalid `size` when even the size is not known.
    void Loaded(int row, QSize size, QString format, zamuro::ui::PackedThumbnail thumbnail,
                QByteArray digest);

private:
    int edge_;
    QThreadPool pool_;
};

}  // namespace zamuro::ui
