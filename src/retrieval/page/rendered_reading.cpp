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

#include "address_resolution.h"
#include "local_names.h"
#include "retrieval_error.h"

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
        } else if (kind == u"done") {
            page_.timedOut = o.value(QStringLiteral("timedOut")).toBool();
            done_ = true;
        } else if (kind == u"error") {
            error_ = o.value(QStringLiteral("message")).toString();
        }
    }

    const qint64 limit_;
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
    const QString addressText = address.toString();
    if (options.program.isEmpty()) {
        throw RetrievalError(RetrievalError::Kind::Network, addressText,
                             QStringLiteral("the rendered reading is not installed "
                                            "(zamuro-render was not found)"));
    }
    QProcess process;
    process.setProgram(options.program);
    // Cookies, User-Agent and headers go through the renderer's standard
    // input: its arguments are there for any user of the machine to read.
    const QByteArray request = RequestText(options);
    QStringList arguments{QStringLiteral("--render-time"),
                          QString::number(options.renderTime.count())};
    if (!request.isEmpty()) {
        arguments << QStringLiteral("--request-stdin");
    }
    process.setArguments(arguments << addressText);
    // The engine's messages are not ours to show; the report says what failed.
    process.setStandardErrorFile(QProcess::nullDevice());
    if (request.isEmpty()) {
        process.setStandardInputFile(QProcess::nullDevice());
    }
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(request.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    if (!process.waitForStarted(10000)) {
        throw RetrievalError(
            RetrievalError::Kind::Network, addressText,
            QStringLiteral("the renderer could not be started: ") + process.errorString());
    }
    if (!request.isEmpty()) {
        process.write(request);
        process.closeWriteChannel();
    }
    const qint64 pid = process.processId();
    ReportReader report(options.maxReportBytes);
    QElapsedTimer clock;
    clock.start();
    const qint64 limitMs = std::chrono::milliseconds(options.renderTime + kGrace).count();
    for (;;) {
        const bool finished = process.waitForFinished(kPollMs);
        if (!report.Feed(process.readAllStandardOutput())) {
            KillGroup(process, pid);
            throw RetrievalError(RetrievalError::Kind::Network, RetrievalError::Reason::TooLarge,
                                 addressText,
                                 QStringLiteral("the rendered page's report is larger than %1 MiB")
                                     .arg(options.maxReportBytes / (1024 * 1024)));
        }
        if (finished) {
            break;
        }
        if (cancel.IsCancelled()) {
            KillGroup(process, pid);
            throw RetrievalError(RetrievalError::Kind::Cancelled, addressText,
                                 QStringLiteral("cancelled"));
        }
        if (clock.elapsed() > limitMs) {
            KillGroup(process, pid);
            throw RetrievalError(RetrievalError::Kind::Network, RetrievalError::Reason::TimedOut,
                                 addressText,
                                 QStringLiteral("the renderer did not answer in time"));
        }
    }
    // Whatever helper processes are left go with the group.
    if (pid > 0) {
        ::kill(-pid_t(pid), SIGKILL);
    }
    if (!report.error().isEmpty()) {
        const bool timedOut = process.exitCode() == 3;
        throw RetrievalError(
            RetrievalError::Kind::Network,
            timedOut ? RetrievalError::Reason::TimedOut : RetrievalError::Reason::CannotConnect,
            addressText, report.error());
    }
    if (process.exitStatus() != QProcess::NormalExit || !report.done()) {
        throw RetrievalError(RetrievalError::Kind::Network, addressText,
                             QStringLiteral("the renderer stopped before its report was whole"));
    }
    return std::move(report.page());
}

PageFiles RenderedPageFiles(const RenderedPage& page, const FileTypeSet& types,
                            qsizetype maxFiles) {
    PageFiles found = CollectPageFiles(page.dom, page.finalAddress, types, maxFiles);
    QSet<QString> seen;
    for (const PageFile& f : found.files) {
        seen.insert(f.address);
    }
    const auto add = [&](const QString& url) {
        const ResolvedReference resolved = ResolveDecodedReference(page.finalAddress, url);
        if (!resolved.fetchable) {
            return;  // data:, blob: and the like
        }
        const QUrl address = resolved.address.adjusted(QUrl::RemoveFragment);
        const QString text = FetchAddressText(address);
        const QString localName = LocalNameFromAddress(address);
        if (!types.Matches(localName) || seen.contains(text)) {
            return;
        }
        if (found.files.size() >= maxFiles) {
            ++found.leftOut;
            return;
        }
        seen.insert(text);
        found.files.append(PageFile{resolved.reference, text, localName});
    };
    for (const QString& url : page.resources) {
        add(url);
    }
    for (const QString& url : page.backgrounds) {
        add(url);
    }
    return found;
}

}  // namespace zamuro
