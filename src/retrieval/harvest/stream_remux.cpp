/*
 * Loads a private remux module once per process and wraps its two C functions. StreamContainer
 * asks which container the joined tracks fit, and RemuxStream has the module write them into a
 * PartFile through write and seek callbacks. Errors from the module and storage errors raised
 * inside the callbacks both come back as RetrievalError.
 */
#include "stream_remux.h"

#include <QLibrary>
#include <memory>
#include <optional>

#include "private_module.h"
#include "remux_module.h"

namespace zamuro {

namespace {

using Reason = RetrievalError::Reason;

// The module's two functions, resolved once; null when it is not there.
struct Module {
    ZamuroStreamContainerFn container = nullptr;
    ZamuroRemuxStreamFn remux = nullptr;
    QString problem;  // why it could not be loaded
    // Kept for the process: a QLibrary going does not unload what it loaded.
    std::shared_ptr<QLibrary> library;
};

const Module& LoadModule() {
    // A function-local static: the module is loaded on the first call only and a failed load is
    // not retried, so every later call throws the same problem.
    static const Module module = [] {
        Module loaded;
        QFunctionPointer container = nullptr;
        QFunctionPointer remux = nullptr;
        loaded.library = LoadPrivateModule(
            QStringLiteral("zamuro-remux.so"),
            {{ZAMURO_STREAM_CONTAINER, &container}, {ZAMURO_REMUX_STREAM, &remux}},
            &loaded.problem);
        loaded.container = reinterpret_cast<ZamuroStreamContainerFn>(container);
        loaded.remux = reinterpret_cast<ZamuroRemuxStreamFn>(remux);
        return loaded;
    }();
    if (module.remux == nullptr) {
        throw RetrievalError(RetrievalError::Kind::Storage, Reason::Other, QString(),
                             QStringLiteral("streams cannot be joined here: ") + module.problem);
    }
    return module;
}

// The inputs as the module takes them.
struct Paths {
    // All paths are converted first, then their pointers are taken; the pointers are valid only
    // while this object's `bytes` live, which covers the module call.
    explicit Paths(const std::vector<QString>& inputs) {
        for (const QString& each : inputs) {
            bytes.push_back(each.toUtf8());
        }
        for (const QByteArray& each : bytes) {
            pointers.push_back(each.constData());
        }
    }
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
};

// The joined file is written into the partial through this.
struct Sink {
    PartFile& file;
    std::optional<RetrievalError> failure;

    // An error is caught and turned into a false return because the callback runs inside the
    // module's C interface, which an exception must not cross; the caller rethrows the kept
    // failure.
    static bool Write(void* context, const uint8_t* data, int size) {
        auto* self = static_cast<Sink*>(context);
        try {
            self->file.Write(QByteArrayView(reinterpret_cast<const char*>(data), size));
            return true;
        } catch (const RetrievalError& e) {
            self->failure = e;
            return false;
        }
    }
    static bool Seek(void* context, int64_t to) {
        auto* self = static_cast<Sink*>(context);
        try {
            self->file.Seek(to);
            return true;
        } catch (const RetrievalError& e) {
            self->failure = e;
            return false;
        }
    }
};

// Size of the buffer the module writes its message into.
constexpr int kMessageBytes = 512;

// The module's failure as this program's error.
[[noreturn]] void Fail(int status, const char* message, const QString& what) {
    const QString text = QString::fromUtf8(message);
    // Example: "seg3.ts: no streams" gives the target "seg3.ts" and the cause "the segments are
    // not media: no streams"; with no ": " after the first character, `what` and the whole text
    // are used. BadPlaylist makes Fetch discard the kept tracks.
    if (status == kZamuroRemuxNotMedia) {
        // "PATH: why"
        const qsizetype colon = text.lastIndexOf(QStringLiteral(": "));
        throw RetrievalError(RetrievalError::Kind::Network, Reason::BadPlaylist,
                             colon > 0 ? text.left(colon) : what,
                             QStringLiteral("the segments are not media: ") +
                                 (colon > 0 ? text.mid(colon + 2) : text));
    }
    throw RetrievalError(RetrievalError::Kind::Storage, Reason::Other, what,
                         QStringLiteral("cannot join the stream: ") + text);
}

}  // namespace

QString StreamContainer(const std::vector<QString>& inputs) {
    const Module& module = LoadModule();
    const Paths paths(inputs);
    // Room for three characters and a terminator, zeroed so the text ends even when the module
    // writes fewer.
    char container[4] = {};
    char message[kMessageBytes] = {};
    const int status = module.container(paths.pointers.data(), int(paths.pointers.size()),
                                        container, message, kMessageBytes);
    if (status != kZamuroRemuxOk) {
        Fail(status, message, QString());
    }
    return QString::fromLatin1(container);
}

void RemuxStream(const std::vector<QString>& inputs, const QString& container, PartFile& out) {
    const Module& module = LoadModule();
    const Paths paths(inputs);
    Sink sink{out, std::nullopt};
    const ZamuroRemuxSink bridge{&sink, &Sink::Write, &Sink::Seek};
    int64_t end = 0;
    char message[kMessageBytes] = {};
    const QByteArray format = container.toLatin1();
    const int status = module.remux(paths.pointers.data(), int(paths.pointers.size()),
                                    format.constData(), &bridge, &end, message, kMessageBytes);
    // A storage failure in the sink is thrown ahead of the module's status, which then only
    // reports the refused write.
    if (sink.failure) {
        throw *sink.failure;
    }
    if (status != kZamuroRemuxOk) {
        Fail(status, message, container);
    }
    // Leaves the partial at the end the module reports, since the module's last seek may have gone
    // back into the file.
    out.Seek(end);
}

}  // namespace zamuro
