// zamuro-cli harvest: one harvest with the terminal as its host.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <vector>

#include "cli_common.h"
#include "commands.h"
#include "harvest_job.h"
#include "link_scanner.h"
#include "state_messages.h"
#include "transfer_client.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zamuro::cli {

namespace {

// What Ctrl-C (SIGINT), SIGTERM and SIGHUP cancel. Cancel() only stores
// lock-free atomics, which is all a signal handler may do.
std::atomic<TransferClient*> gClient{nullptr};
std::atomic<HarvestJob*> gJob{nullptr};
// Why the run was stopped from outside: the signal's number (SIGPIPE for an
// output that lost its reader), or 0.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<TransferClient*>::is_always_lock_free);
static_assert(std::atomic<HarvestJob*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef SIGPIPE
constexpr int kOutputClosedSignal = SIGPIPE;
#else
constexpr int kOutputClosedSignal = -1;
#endif

void StopRun(int signal) {
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signal);
    if (HarvestJob* job = gJob.load()) {
        job->Cancel();
    } else if (TransferClient* client = gClient.load()) {
        client->Cancel();
    }
}

extern "C" void OnInterrupt(int signal) {
    // A second signal ends the program at once.
    std::signal(signal, SIG_DFL);
    StopRun(signal);
}

// The exit status of a run stopped from outside, or `otherwise`.
int StopStatus(int otherwise) {
    const int signal = gStopSignal.load();
    if (signal == 0) {
        return otherwise;
    }
    if (signal == kOutputClosedSignal) {
        return kExitOutputClosed;
    }
#ifdef SIGHUP
    if (signal == SIGHUP) {
        return kExitHangUp;
    }
#endif
    return kExitInterrupted;
}

// Stops the run once standard output or standard error has lost its reader.
void StopIfOutputClosed() {
    if (gStopSignal.load() == 0 && OutputClosed()) {
        StopRun(kOutputClosedSignal);
    }
}

// Installs the handlers for its lifetime. SIGPIPE is ignored meanwhile, so
// that a closed output shows as a failed write and the run can end cleanly.
class InterruptCancels {
public:
    explicit InterruptCancels(TransferClient& client) {
        gClient.store(&client);
        for (const int signal : kSignals) {
            previous_.push_back(std::signal(signal, OnInterrupt));
        }
#ifdef SIGPIPE
        previousPipe_ = std::signal(SIGPIPE, SIG_IGN);
#endif
    }
    ~InterruptCancels() {
        for (size_t i = 0; i < previous_.size(); ++i) {
            std::signal(kSignals[i], previous_[i]);
        }
#ifdef SIGPIPE
        std::signal(SIGPIPE, previousPipe_);
#endif
        gJob.store(nullptr);
        gClient.store(nullptr);
    }
    InterruptCancels(const InterruptCancels&) = delete;
    InterruptCancels& operator=(const InterruptCancels&) = delete;

private:
#ifdef SIGHUP
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
#endif
    std::vector<void (*)(int)> previous_;
#ifdef SIGPIPE
    void (*previousPipe_)(int) = SIG_DFL;
#endif
};

bool StandardErrorIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// Reports on standard error: on a terminal one line rewritten in place, else
// plain lines (progress at most once a second); nothing but failures when quiet.
class Reporter {
public:
    Reporter(bool quiet, bool terminal) : quiet_(quiet), terminal_(terminal) {}

    void State(qint16 state) {
        StopIfOutputClosed();
        const std::optional<QString> text = StateText(state);
        if (quiet_ || !text || text->isEmpty()) {
            return;
        }
        state_ = *text;
        if (terminal_) {
            Redraw();
        } else {
            WriteLine(stderr, *text);
        }
    }

    void Started(qsizetype index, qsizetype total, const QString& fetchAddress) {
        file_ = QStringLiteral("[%1/%2] %3").arg(index + 1).arg(total).arg(fetchAddress);
        progress_.clear();
        sinceProgress_.invalidate();
        if (quiet_) {
            return;
        }
        if (terminal_) {
            Redraw();
        } else {
            WriteLine(stderr, file_);
        }
    }

    void Progress(qint64 received, qint64 total) {
        StopIfOutputClosed();
        if (quiet_) {
            return;
        }
        progress_ = total >= 0 ? QStringLiteral("%1/%2 bytes (%3%)")
                                     .arg(received)
                                     .arg(total)
                                     .arg(total > 0 ? received * 100 / total : 100)
                               : QStringLiteral("%1 bytes").arg(received);
        if (terminal_) {
            Redraw();
            return;
        }
        const bool complete = total >= 0 && received >= total;
        if (!complete && sinceProgress_.isValid() && sinceProgress_.elapsed() < 1000) {
            return;
        }
        sinceProgress_.start();
        WriteLine(stderr, QStringLiteral("  ") + progress_);
    }

    // A line of its own, also when quiet.
    void Message(const QString& text) {
        ClearLine();
        WriteLine(stderr, QStringLiteral("zamuro-cli: ") + text);
        if (terminal_ && !quiet_) {
            Redraw();
        }
        StopIfOutputClosed();
    }

    void Finish() { ClearLine(); }

private:
    void Redraw() {
        QString line = file_;
        for (const QString& part : {progress_, state_}) {
            if (!part.isEmpty()) {
                line += (line.isEmpty() ? QString() : QStringLiteral("  ")) + part;
            }
        }
        Write(stderr, QStringLiteral("\r") + line + QStringLiteral("\x1b[K"));
        Flush(stderr);
        drawn_ = true;
    }

    void ClearLine() {
        if (drawn_) {
            Write(stderr, QStringLiteral("\r\x1b[K"));
            drawn_ = false;
        }
    }

    bool quiet_;
    bool terminal_;
    bool drawn_ = false;
    QString file_;
    QString progress_;
    QString state_;
    QElapsedTimer sinceProgress_;
};

class CliHost : public HarvestHost {
public:
    CliHost(QString address, QString keyword, QString folder, Reporter& reporter)
        : address_(std::move(address)),
          keyword_(std::move(keyword)),
          folder_(std::move(folder)),
          reporter_(reporter) {}

    QString AddressText() override { return address_; }
    QString KeywordText() override { return keyword_; }
    QString DownloadFolder() override { return folder_; }
    void SetStatusText(const QString& text) override { status_ = text; }
    void RefreshFileList() override {}
    void FileStarted(qsizetype index, qsizetype total, const QString&,
                     const QString& fetchAddress) override {
        reporter_.Started(index, total, fetchAddress);
    }
    void FileProgress(qint64 received, qint64 total) override {
        reporter_.Progress(received, total);
    }
    void FileFailed(const FileFailure& failure) override {
        reporter_.Message(QStringLiteral("%1 (%2): %3")
                              .arg(failure.reference, failure.fetchAddress, failure.cause));
    }
    void PageFailed(const QString& address, const QString& cause) override {
        reporter_.Message(QStringLiteral("%1: %2").arg(address, cause));
    }

    const QString& status() const { return status_; }

private:
    QString address_;
    QString keyword_;
    QString folder_;
    Reporter& reporter_;
    QString status_;
};

int ExitStatus(HarvestOutcome outcome) {
    switch (outcome) {
        case HarvestOutcome::Finished:
        case HarvestOutcome::NoFiles:
            return kExitOk;
        case HarvestOutcome::SomeFailed:
            return kExitSomeFailed;
        case HarvestOutcome::PageFailed:
            return kExitUsage;
        case HarvestOutcome::Cancelled:
            return StopStatus(kExitInterrupted);
    }
    return kExitUsage;
}

// Fetches and scans the page and prints where each file would come from and go.
int DryRun(TransferClient& client, const QString& address, const QString& keyword,
           const QString& folder, Reporter& reporter) {
    QString page;
    try {
        page = client.OpenURL(address, icString);
    } catch (const RetrievalError& e) {
        reporter.Finish();
        if (e.kind() == RetrievalError::Kind::Cancelled) {
            return StopStatus(kExitInterrupted);
        }
        reporter.Message(QStringLiteral("%1: %2").arg(address, e.cause()));
        return kExitUsage;
    }
    reporter.Finish();
    const QString base = BaseAddress(address);
    QByteArray out;
    for (const QString& reference : CollectFileLinks(page, keyword).list) {
        out += FetchAddress(base, reference).toUtf8();
        out += '\t';
        out += TargetPath(folder, LocalName(reference)).toUtf8();
        out += '\n';
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    if (!Flush(stdout)) {
        return OutputClosed() ? kExitOutputClosed : kExitUsage;
    }
    return kExitOk;
}

}  // namespace

int RunHarvest(const QStringList& args) {
    QString keyword = QStringLiteral("EMBED");
    QString folder;
    QString maxPageSize;
    QString caFile;
    bool dryRun = false;
    bool quiet = false;
    const ParsedArguments parsed =
        ParseArguments(args, QStringLiteral("harvest"),
                       {{QStringLiteral("--keyword"), &keyword},
                        {QStringLiteral("--dir"), &folder},
                        {QStringLiteral("--max-page-size"), &maxPageSize},
                        {QStringLiteral("--ca-file"), &caFile}},
                       {{{QStringLiteral("--dry-run")}, &dryRun},
                        {{QStringLiteral("--quiet"), QStringLiteral("-q")}, &quiet}});
    if (!parsed.error.isEmpty()) {
        return UsageError(parsed.error);
    }
    TransferSettings settings;
    if (!maxPageSize.isNull()) {
        const std::optional<qint64> bytes = ParseByteSize(maxPageSize);
        if (!bytes) {
            return UsageError(
                QStringLiteral("harvest: --max-page-size takes a size such as 32M, 512K or "
                               "1048576, not '%1'")
                    .arg(maxPageSize));
        }
        settings.maxPageBytes = *bytes;
    }
    if (!caFile.isNull()) {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return UsageError(QStringLiteral("harvest: cannot read the certificate file %1: %2")
                                  .arg(caFile, file.errorString()));
        }
        settings.caFile = QFileInfo(caFile).absoluteFilePath();
    }
    if (parsed.positional.isEmpty()) {
        return UsageError(QStringLiteral("harvest: no address given"));
    }
    if (parsed.positional.size() > 1) {
        return UsageError(QStringLiteral("harvest: takes one address"));
    }
    const QString& address = parsed.positional.first();
    if (folder.isEmpty()) {
        folder = QDir::currentPath();
    }
    folder = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());

    Reporter reporter(quiet, StandardErrorIsTerminal());
    TransferClient client(settings);
    client.setStateHandler([&reporter](qint16 state) { reporter.State(state); });
    const InterruptCancels interrupts(client);
    if (dryRun) {
        return DryRun(client, address, keyword, folder, reporter);
    }

    CliHost host(address, keyword, folder, reporter);
    HarvestJob job(client, host);
    gJob.store(&job);
    // A signal that came before the job was known has cancelled the client.
    const HarvestOutcome outcome = job.Run();
    gJob.store(nullptr);
    reporter.Finish();
    WriteLine(stdout, host.status());
    if (!Flush(stdout) && OutputClosed()) {
        return kExitOutputClosed;
    }
    return ExitStatus(outcome);
}

}  // namespace zamuro::cli
