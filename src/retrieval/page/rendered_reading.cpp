#include "rendered_reading.h"

#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "address_resolution.h"
#include "local_names.h"
#include "process_group.h"
#include "renderer_stderr.h"
#include "retrieval_error.h"
#include "stream_plan.h"

namespace zamuro {
namespace {

constexpr char kProgramName[] = "zamuro-render";
// The renderer reports within its render time; this is for its start and end.
constexpr std::chrono::seconds kGrace{5};
constexpr int kPollMs = 50;

// Reads the renderer's report a line at a time, holding no more than the
// limit whatever the page makes it write.
class ReportReader {
public:
    explicit ReportReader(qint64 limit) : limit_(limit) {}

    // False when the report passed the limit.
    bool Feed(const QByteArray& bytes) {
        total_ += bytes.size();
        if (total_ > limit_) {
            return false;
        }
        pending_ += bytes;
        qsizetype start = 0;
        for (qsizetype end = pending_.indexOf('\n'); end >= 0;
             end = pending_.indexOf('\n', start)) {
            Line(QByteArrayView(pending_).sliced(start, end - start));
            start = end + 1;
        }
        pending_.remove(0, start);
        return true;
    }

    RenderedPage& page() { return page_; }
    bool done() const { return done_; }
    const QString& error() const { return error_; }

private:
    void Line(QByteArrayView line) {
        const QJsonObject o = QJsonDocument::fromJson(line.toByteArray()).object();
        const QString kind = o.value(QStringLiteral("kind")).toString();
        const QString url = o.value(QStringLiteral("url")).toString();
        if (kind == u"address") {
            page_.finalAddress = QUrl(url);
        } else if (kind == u"dom") {
            page_.dom = o.value(QStringLiteral("html")).toString();
        } else if (kind == u"resource") {
            page_.resources.append(url);
        } else if (kind == u"background") {
            page_.backgrounds.append(url);
        } else if (kind == u"picture") {
            page_.pictures.append(RenderedPicture{url, o.value(QStringLiteral("width")).toInt(),
                                                  o.value(QStringLiteral("height")).toInt()});
        } else if (kind == u"playlist") {
            Playlist(o, url);
        } else if (kind == u"done") {
            page_.timedOut = o.value(QStringLiteral("timedOut")).toBool();
            done_ = true;
        } else if (kind == u"error") {
            error_ = o.value(QStringLiteral("message")).toString();
        }
    }

    // Lines of one address add up to one playlist.
    void Playlist(const QJsonObject& o, const QString& url) {
        qsizetype& index = playlistIndex_[url];
        if (index == 0) {
            page_.playlists.append(RenderedPlaylist{url, false, {}});
            index = page_.playlists.size();
        }
        RenderedPlaylist& playlist = page_.playlists[index - 1];
        playlist.dash = o.value(QStringLiteral("format")).toString() == u"dash";
        for (const QJsonValue& name : o.value(QStringLiteral("names")).toArray()) {
            playlist.names.append(name.toString());
        }
    }

    const qint64 limit_;
    QHash<QString, qsizetype> playlistIndex_;  // 1-based; 0: not yet seen
    qint64 total_ = 0;
    QByteArray pending_;
    RenderedPage page_;
    bool done_ = false;
    QString error_;
};

// The renderer runs in a process group of its own, so that it and the
// engine's helper processes end together.
void KillGroup(QProcess& process, qint64 pid) {
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
    }
    process.kill();
    process.waitForFinished(1000);
}

// What the page's requests carry, as one JSON object for the renderer's
// standard input; empty when they carry nothing of their own. Cookie bytes
// travel as Latin-1 so that any byte comes through as it is.
QByteArray RequestText(const RenderOptions& options) {
    if (options.cookies.isEmpty() && options.userAgent.isEmpty() && options.headers.isEmpty()) {
        return {};
    }
    return QJsonDocument(
               QJsonObject{
                   {QStringLiteral("userAgent"), options.userAgent},
                   {QStringLiteral("headers"), QJsonArray::fromStringList(options.headers)},
                   {QStringLiteral("cookies"), QString::fromLatin1(options.cookies)},
               })
        .toJson(QJsonDocument::Compact);
}

// How often the renderer's processes are weighed, in polls.
constexpr int kMemoryPolls = 4;

// The running renderer: its report, its last words and its group.
class RendererRun {
public:
    RendererRun(const QUrl& address, const RenderOptions& options, const CancelToken& cancel)
        : address_(address.toString()),
          options_(options),
          cancel_(cancel),
          report_(options.maxReportBytes) {}

    ~RendererRun() {
        // Whatever helper processes are left go with the group.
        if (pid_ > 0) {
            ::kill(-pid_t(pid_), SIGKILL);
        }
    }

    RenderedPage Run() {
        Start();
        Wait();
        if (pid_ > 0) {
            ::kill(-pid_t(pid_), SIGKILL);
        }
        return Outcome();
    }

private:
    [[noreturn]] void Fail(RetrievalError::Reason reason, const QString& cause) {
        throw RetrievalError(RetrievalError::Kind::Network, reason, address_, cause);
    }

    void Start() {
        QStringList arguments{QStringLiteral("--render-time"),
                              QString::number(options_.renderTime.count())};
        if (options_.noSandbox) {
            arguments << QStringLiteral("--no-sandbox");
        }
        // Cookies, User-Agent and headers go through the renderer's standard
        // input: its arguments are there for any user of the machine to read.
        const QByteArray request = RequestText(options_);
        if (!request.isEmpty()) {
            arguments << QStringLiteral("--request-stdin");
        }
        arguments << address_;
        process_.setProgram(options_.program);
        process_.setArguments(arguments);
        if (request.isEmpty()) {
            process_.setStandardInputFile(QProcess::nullDevice());
        }
        // Without a runtime folder Qt makes one in the temporary folder and
        // leaves it: the renderer gets one of ours, gone when it is.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime_.isValid()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
            process_.setProcessEnvironment(environment);
        }
        process_.setChildProcessModifier([] { ::setpgid(0, 0); });
        process_.start(request.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
        if (!process_.waitForStarted(10000)) {
            Fail(RetrievalError::Reason::Other,
                 QStringLiteral("the renderer could not be started: ") + process_.errorString());
        }
        if (!request.isEmpty()) {
            process_.write(request);
            process_.closeWriteChannel();
        }
        pid_ = process_.processId();
    }

    void Wait() {
        QElapsedTimer clock;
        clock.start();
        const qint64 limitMs = std::chrono::milliseconds(options_.renderTime + kGrace).count();
        int secondsTold = 0;
        for (int poll = 0;; ++poll) {
            const bool finished = process_.waitForFinished(kPollMs);
            stderr_.Feed(process_.readAllStandardError());
            if (!report_.Feed(process_.readAllStandardOutput())) {
                KillGroup(process_, pid_);
                Fail(RetrievalError::Reason::TooLarge,
                     QStringLiteral("the rendered page's report is larger than %1 MiB")
                         .arg(options_.maxReportBytes / (1024 * 1024)));
            }
            if (finished) {
                return;
            }
            if (cancel_.IsCancelled()) {
                KillGroup(process_, pid_);
                throw RetrievalError(RetrievalError::Kind::Cancelled, address_,
                                     QStringLiteral("cancelled"));
            }
            if (clock.elapsed() > limitMs) {
                KillGroup(process_, pid_);
                Fail(RetrievalError::Reason::TimedOut,
                     QStringLiteral("the renderer did not answer in time"));
            }
            if (poll % kMemoryPolls == 0 &&
                ProcessGroupResidentBytes(pid_) > options_.maxGroupMemory) {
                KillGroup(process_, pid_);
                Fail(RetrievalError::Reason::TooLarge,
                     QStringLiteral("the page took more than %1 MiB of memory")
                         .arg(options_.maxGroupMemory / (1024 * 1024)));
            }
            const int seconds = int(clock.elapsed() / 1000);
            if (options_.onSecond && seconds > secondsTold) {
                secondsTold = seconds;
                options_.onSecond(seconds);
            }
        }
    }

    RenderedPage Outcome() {
        stderr_.Feed(process_.readAllStandardError());
        if (!report_.done() && report_.error().isEmpty()) {
            // Chromium could not set up its sandbox: say so in its words.
            if (const std::optional<SandboxFailure> sandbox = FindSandboxFailure(stderr_.Lines())) {
                if (sandbox->asRoot) {
                    Fail(RetrievalError::Reason::SandboxAsRoot,
                         QStringLiteral("running as root (administrator), the rendered reading "
                                        "does not work without turning its sandbox off "
                                        "(--render-no-sandbox)"));
                }
                Fail(RetrievalError::Reason::Sandbox,
                     QStringLiteral("the renderer's sandbox could not start: ") + sandbox->message);
            }
        }
        if (!report_.error().isEmpty()) {
            const bool timedOut = process_.exitCode() == 3;
            Fail(
                timedOut ? RetrievalError::Reason::TimedOut : RetrievalError::Reason::CannotConnect,
                report_.error());
        }
        if (process_.exitStatus() != QProcess::NormalExit || !report_.done()) {
            Fail(RetrievalError::Reason::Other,
                 QStringLiteral("the renderer stopped before its report was whole"));
        }
        return std::move(report_.page());
    }

    const QString address_;
    const RenderOptions& options_;
    const CancelToken& cancel_;
    QTemporaryDir runtime_;
    QProcess process_;
    qint64 pid_ = 0;
    ReportReader report_;
    StderrTail stderr_;
};

}  // namespace

QString FindRenderProgram() {
    QStringList folders;
    if (QCoreApplication::instance() != nullptr) {
        const QString here = QCoreApplication::applicationDirPath();
        // Beside the program when installed; in the build tree the programs
        // sit in sibling folders (src/cli, src/ui, src/render).
        folders << here << QDir(here).filePath(QStringLiteral("../render"));
    }
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder).filePath(QLatin1String(kProgramName)));
        if (candidate.isFile() && candidate.isExecutable()) {
            return candidate.canonicalFilePath();
        }
    }
    return QStandardPaths::findExecutable(QLatin1String(kProgramName));
}

RenderedPage RenderPage(const QUrl& address, const RenderOptions& options,
                        const CancelToken& cancel) {
    if (options.program.isEmpty()) {
        throw RetrievalError(RetrievalError::Kind::Network, address.toString(),
                             QStringLiteral("the rendered reading is not installed "
                                            "(zamuro-render was not found)"));
    }
    RendererRun run(address, options, cancel);
    return run.Run();
}

namespace {

// The fetch address of a reference the renderer reported; empty when it is
// nothing to fetch (data:, blob: and the like).
QString FetchText(const QUrl& base, const QString& url, ResolvedReference* resolved = nullptr) {
    ResolvedReference r = ResolveDecodedReference(base, url);
    if (!r.fetchable) {
        return {};
    }
    const QString text = FetchAddressText(r.address.adjusted(QUrl::RemoveFragment));
    if (resolved != nullptr) {
        *resolved = std::move(r);
    }
    return text;
}

// Every address the page's playlists name but their own: the parts of its
// streams.
QSet<QString> StreamParts(const RenderedPage& page) {
    QSet<QString> parts;
    for (const RenderedPlaylist& playlist : page.playlists) {
        const QUrl base(playlist.address);
        const QString own = FetchText(page.finalAddress, playlist.address);
        for (const QString& name : playlist.names) {
            const QString text = FetchText(base, name);
            if (!text.isEmpty() && text != own) {
                parts.insert(text);
            }
        }
    }
    return parts;
}

}  // namespace

PageFiles RenderedPageFiles(const RenderedPage& page, const FileTypeSet& types,
                            qsizetype maxFiles) {
    PageFiles found = CollectPageFiles(page.dom, page.finalAddress, types, maxFiles);
    const QSet<QString> parts = StreamParts(page);
    if (!parts.isEmpty()) {
        // The document may name a variant the master it loaded names too.
        found.files.removeIf([&parts](const PageFile& f) { return parts.contains(f.address); });
    }
    QSet<QString> seen;
    for (const PageFile& f : found.files) {
        seen.insert(f.address);
    }
    const auto add = [&](const QString& url, bool stream, bool dash) {
        ResolvedReference resolved;
        const QString text = FetchText(page.finalAddress, url, &resolved);
        if (text.isEmpty() || seen.contains(text) || parts.contains(text)) {
            return;
        }
        const QString localName = LocalNameFromAddress(QUrl(text));
        stream = stream || IsPlaylistName(localName);
        // A playlist known by its answer's type may have any name.
        const QString typed = !stream || IsPlaylistName(localName) ? localName
                              : dash                               ? QStringLiteral("stream.mpd")
                                                                   : QStringLiteral("stream.m3u8");
        if (!types.Matches(typed)) {
            return;
        }
        if (found.files.size() >= maxFiles) {
            ++found.leftOut;
            return;
        }
        seen.insert(text);
        PageFile file{resolved.reference, text, localName};
        file.stream = stream;
        found.files.append(std::move(file));
    };
    for (const RenderedPlaylist& playlist : page.playlists) {
        add(playlist.address, true, playlist.dash);
    }
    for (const QString& url : page.resources) {
        add(url, false, false);
    }
    for (const QString& url : page.backgrounds) {
        add(url, false, false);
    }
    return found;
}

}  // namespace zamuro
