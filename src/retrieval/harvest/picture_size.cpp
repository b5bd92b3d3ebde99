/*
 * Reads a picture's width and height through two functions resolved from the zamuro-picture.so
 * module. The module is loaded once, on first use, and both public functions share the one loaded
 * Module. A missing module makes ReadPictureHead throw, while ReadPictureFileSize answers nothing.
 */
#include "picture_size.h"

#include <memory>

#include "picture_module.h"
#include "private_module.h"
#include "retrieval_error.h"

namespace zamuro {

namespace {

struct Module {
    ZamuroPictureSizeFn size = nullptr;
    ZamuroPictureFileSizeFn fileSize = nullptr;
    QString problem;
    // Kept for the process: a QLibrary going does not unload what it loaded.
    std::shared_ptr<QLibrary> library;
};

// A function-local static: the module is loaded and its symbols resolved on the first call only,
// and the language runs that initialisation once even when threads call together. A failed load is
// remembered too, so it is not tried again.
const Module& LoadModule() {
    static const Module module = [] {
        Module loaded;
        QFunctionPointer size = nullptr;
        QFunctionPointer fileSize = nullptr;
        loaded.library = LoadPrivateModule(
            QStringLiteral("zamuro-picture.so"),
            {{ZAMURO_PICTURE_SIZE, &size}, {ZAMURO_PICTURE_FILE_SIZE, &fileSize}}, &loaded.problem);
        loaded.size = reinterpret_cast<ZamuroPictureSizeFn>(size);
        loaded.fileSize = reinterpret_cast<ZamuroPictureFileSizeFn>(fileSize);
        return loaded;
    }();
    return module;
}

}  // namespace

PictureHead ReadPictureHead(QByteArrayView bytes) {
    const Module& module = LoadModule();
    if (module.size == nullptr) {
        throw RetrievalError(
            RetrievalError::Kind::Storage, QString(),
            QStringLiteral("picture sizes cannot be read here: ") + module.problem);
    }
    int width = 0;
    int height = 0;
    int picture = 0;
    PictureHead head;
    // A non-zero return means the header gave a size. Whether the bytes are a picture comes back
    // separately, so a picture whose size was not read still has picture true and no size.
    if (module.size(bytes.data(), size_t(bytes.size()), &width, &height, &picture) != 0) {
        head.size = QSize(width, height);
    }
    head.picture = picture != 0;
    return head;
}

std::optional<QSize> ReadPictureFileSize(const QString& path) {
    const Module& module = LoadModule();
    int width = 0;
    int height = 0;
    if (module.fileSize == nullptr ||
        module.fileSize(path.toUtf8().constData(), &width, &height) == 0) {
        return std::nullopt;
    }
    return QSize(width, height);
}

}  // namespace zamuro
