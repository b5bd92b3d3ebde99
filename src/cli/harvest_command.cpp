// zamuro-cli harvest: one harvest with the terminal as its host.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include "address_resolution.h"
#include "cli_common.h"
#include "commands.h"
#include "file_types.h"
#include "harvest_job.h"
#include "link_scanner.h"
#include "local_names.h"
#include "page_files.h"
#include "settings_store.h"
#include "state_messages.h"
#include "transfer_client.h"

#ifdef _WIN32
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace zamuro::cli {

namespace {

// What Ctrl-C (SIGINT), SIGTERM and SIGHUP cancel. Cancel() only stores a
// lock-free atomic, which is all a signal handler may do.
std::atomic<CancelToken*> gCancel{nullptr};
// Why the run was stopped from outside: the signal's number (SIGPIPE for an
// output that lost its reader), or 0.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<CancelToken*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef SIGPIPE
constexpr int kOutputClosedSignal = SIGPIPE;
#else
constexpr int kOutputClosedSignal = -1;
#endif

void StopRun(int signal) {
    int none = 0;
    gStopSignal.compare_exchange_strong(none, signal);
    if (CancelToken* cancel = gCancel.load()) {
        cancel->Cancel();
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
    explicit InterruptCancels(CancelToken& cancel) {
        gCancel.store(&cancel);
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
        gCancel.store(nullptr);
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

// Columns of the terminal on standard error; 80 when it cannot tell.
int TerminalColumns() {
#ifndef _WIN32
    winsize size{};
    if (ioctl(fileno(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
#endif
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

// Columns a character takes on a terminal: East Asian wide and full-width
// forms take two (the state texts are written in them).
int CharColumns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// The text cut to at most `columns` terminal columns.
QString FitColumns(const QString& text, int columns) {
    int used = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const qsizetype units = c > 0xFFFF ? 2 : 1;
        const int width = CharColumns(c);
        if (used + width > columns) {
            break;
        }
        used += width;
        i += units;
        end = i;
    }
    return text.left(end);
}

QString Amount(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// Reports on standard error: on a terminal one line rewritten in place, at
// most five times a second, never wider than the terminal; else plain lines,
// one per event (progress at most once a second); nothing but failures when
// quiet. With several transfers at once, each line names its file.
class Reporter {
public:
    Reporter(bool quiet, bool terminal, int parallel)
        : quiet_(quiet), terminal_(terminal), parallel_(parallel) {
        clock_.start();
    }

    // Looks whether the output lost its reader, at most every 50 ms: a look
    // is two system calls, and a fast harvest has thousands of events.
    void WatchOutput() {
        const qint64 now = clock_.elapsed();
        if (outputLookedAt_ >= 0 && now - outputLookedAt_ < 50) {
            return;
        }
        outputLookedAt_ = now;
        StopIfOutputClosed();
    }

    // A state of the page (index -1) or of a file.
    void State(qsizetype index, qint16 state) {
        WatchOutput();
        const std::optional<QString> text = StateText(state);
        if (quiet_ || !text || text->isEmpty()) {
            return;
        }
        state_ = *text;
        if (terminal_) {
            Redraw(false);
        } else {
            WriteLine(stderr, FilePrefix(index) + *text);
        }
    }

    // One page of several begins: its own line, so that what follows is
    // known to belong to it.
    void PageBegins(qsizetype index, qsizetype count, const QString& address) {
        names_.clear();
        lastLine_.clear();
        total_ = 0;
        overall_ = HarvestProgress();
        file_.clear();
        progress_.clear();
        state_.clear();
        if (quiet_) {
            return;
        }
        ClearLine();
        WriteLine(stderr, QStringLiteral("zamuro-cli: [%1/%2] %3")
                              .arg(index + 1)
                              .arg(count)
                              .arg(EscapeForTerminal(address)));
        StopIfOutputClosed();
    }

    void Started(qsizetype index, qsizetype total, const PlannedFile& file) {
        // Only the lines a quiet run leaves out use these.
        if (quiet_) {
            return;
        }
        // The name the file is stored under, as the run planned it.
        names_[index] = EscapeForTerminal(file.localName);
        total_ = total;
        file_ = QStringLiteral("[%1/%2] %3")
                    .arg(index + 1)
                    .arg(total)
                    .arg(EscapeForTerminal(file.fetchAddress));
        progress_.clear();
        if (terminal_) {
            Redraw(false);
        } else {
            WriteLine(stderr, file_);
        }
    }

    void Progress(qsizetype index, qint64 received, qint64 total) {
        WatchOutput();
        if (quiet_) {
            return;
        }
        progress_ = total >= 0 ? QStringLiteral("%1/%2 bytes (%3%)")
                                     .arg(received)
                                     .arg(total)
                                     .arg(total > 0 ? received * 100 / total : 100)
                               : QStringLiteral("%1 bytes").arg(received);
        if (terminal_) {
            Redraw(false);
            return;
        }
        const bool complete = total >= 0 && received >= total;
        if (!complete && lastLine_.contains(index) && clock_.elapsed() - lastLine_[index] < 1000) {
            return;
        }
        lastLine_[index] = clock_.elapsed();
        WriteLine(stderr, QStringLiteral("  ") + FilePrefix(index) + progress_);
    }

    void Overall(const HarvestProgress& progress) {
        overall_ = progress;
        if (terminal_ && !quiet_) {
            Redraw(false);
        }
    }

    // A line of its own, also when quiet. Text from a page or a server in it
    // must have been escaped by the caller.
    void Message(const QString& text) {
        ClearLine();
        WriteLine(stderr, QStringLiteral("zamuro-cli: ") + text);
        if (terminal_ && !quiet_) {
            Redraw(true);
        }
        StopIfOutputClosed();
    }

    // A line of its own unless quiet.
    void Note(const QString& text) {
        if (quiet_) {
            return;
        }
        Message(text);
    }

    void Finish() { ClearLine(); }

private:
    // "[3/200] name: " when several files are in flight at once.
    QString FilePrefix(qsizetype index) const {
        if (parallel_ <= 1 || index < 0) {
            return QString();
        }
        return QStringLiteral("[%1/%2] %3: ").arg(index + 1).arg(total_).arg(names_.value(index));
    }

    // One line: with one transfer at a time as before (file, bytes, state);
    // with several, files over of all, bytes, rate and the latest state.
    void Redraw(bool now) {
        const qint64 elapsed = clock_.elapsed();
        if (!now && drawn_ && elapsed - lastDraw_ < 200) {
            return;
        }
        lastDraw_ = elapsed;
        QStringList parts;
        if (parallel_ <= 1 || overall_.fileCount == 0) {
            parts << file_ << progress_ << state_;
        } else {
            const qint64 bytes = overall_.bytesDone + overall_.bytesInFlight;
            const qint64 rate = elapsed > 0 ? bytes * 1000 / elapsed : 0;
            parts << QStringLiteral("[%1/%2]").arg(overall_.filesDone).arg(overall_.fileCount)
                  << Amount(bytes) << Amount(rate) + QStringLiteral("/s") << state_;
        }
        parts.removeAll(QString());
        // One column short of the width: a full last column makes some
        // terminals wrap at once.
        const QString line = FitColumns(parts.join(QStringLiteral("  ")), TerminalColumns() - 1);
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
    int parallel_;
    QHash<qsizetype, QString> names_;
    qsizetype total_ = 0;
    bool drawn_ = false;
    QString file_;
    QString progress_;
    QString state_;
    HarvestProgress overall_;
    QElapsedTimer clock_;
    qint64 outputLookedAt_ = -1;
    qint64 lastDraw_ = 0;
    QHash<qsizetype, qint64> lastLine_;
};

// A failed file as one line of the failures file: REFERENCE, FETCH_ADDRESS
// and CAUSE separated by tabs. Control characters (tabs and line breaks
// among them) and bidirectional formatting characters are written as
// escapes, so that every record stays one line and shows as it is.
QByteArray FailureRecord(const FileFailure& failure) {
    return (EscapeForTerminal(failure.reference) + u'\t' + EscapeForTerminal(failure.fetchAddress) +
            u'\t' + EscapeForTerminal(failure.cause) + u'\n')
        .toUtf8();
}

class CliHost : public HarvestHost, public HarvestObserver {
public:
    CliHost(QString keyword, QString folder, Reporter& reporter, QSaveFile* failures)
        : keyword_(std::move(keyword)),
          folder_(std::move(folder)),
          reporter_(reporter),
          failures_(failures) {}

    // The page of the next run.
    void setAddress(const QString& address) {
        address_ = address;
        status_.clear();
    }

    QString AddressText() override { return address_; }
    QString KeywordText() override { return keyword_; }
    QString DownloadFolder() override { return folder_; }
    void SetStatusText(const QString& text) override { status_ = text; }
    // Nothing shows the folder here.
    void RefreshFileList() override {}

    void PageStateChanged(qint16 state) override { reporter_.State(-1, state); }
    void FileStarted(qsizetype index, qsizetype total, const PlannedFile& file) override {
        reporter_.Started(index, total, file);
    }
    void FileStateChanged(qsizetype index, qint16 state) override { reporter_.State(index, state); }
    void ProgressChanged(const HarvestProgress& progress) override {
        if (progress.fileMoved) {
            reporter_.Progress(progress.file, progress.fileReceived, progress.fileTotal);
        }
        reporter_.Overall(progress);
    }
    void FileFailed(const FileFailure& failure) override {
        reporter_.Message(QStringLiteral("%1 (%2): %3")
                              .arg(EscapeForTerminal(failure.reference),
                                   EscapeForTerminal(failure.fetchAddress),
                                   EscapeForTerminal(failure.cause)));
        if (failures_ != nullptr) {
            failures_->write(FailureRecord(failure));
        }
    }
    void FileSkipped(const QString& reference, const QString& targetPath) override {
        reporter_.Note(QStringLiteral("%1: skipped, %2 is already there")
                           .arg(EscapeForTerminal(reference), EscapeForTerminal(targetPath)));
    }
    void PageFailed(const QString& address, const RetrievalError& error) override {
        reporter_.Message(QStringLiteral("%1: %2").arg(EscapeForTerminal(address),
                                                       EscapeForTerminal(error.cause())));
    }

    const QString& status() const { return status_; }

private:
    QString address_;
    QString keyword_;
    QString folder_;
    Reporter& reporter_;
    QSaveFile* failures_;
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

// The more serious of two exit statuses of runs: a cancellation (130, 129,
// 141) before a page that failed (2), before files that failed (1), before
// success (0).
int WorseStatus(int a, int b) {
    const auto rank = [](int status) {
        switch (status) {
            case kExitOk:
                return 0;
            case kExitSomeFailed:
                return 1;
            case kExitUsage:
                return 2;
            default:
                return 3;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

// What a run is told besides its settings.
struct RunOptions {
    QString keyword;
    QString folder;
};

// Where each file of a page would come from and go, in page order, as the
// harvest resolves it: against the page's address after redirects, with the
// local names of the reading mode.
QByteArray DryRunLines(const QString& page, const QUrl& pageAddress, const RunOptions& options,
                       const HarvestSettings& settings, Reporter& reporter) {
    // The same plan a run would follow, so the two never disagree.
    const HarvestPlan plan = PlanHarvest(page, pageAddress.toString(), options.keyword, settings);
    QByteArray out;
    for (const PlannedFile& file : plan.files) {
        const QString target =
            file.localName.isEmpty() ? QString() : TargetPath(options.folder, file.localName);
        out += (EscapeForTerminal(file.fetchAddress) + u'\t' + EscapeForTerminal(target) + u'\n')
                   .toUtf8();
    }
    if (plan.leftOut > 0) {
        reporter.Message(QStringLiteral("the page names more than %1 files; up to %2 more are "
                                        "left out")
                             .arg(plan.files.size())
                             .arg(plan.leftOut));
    }
    return out;
}

// Fetches and scans the page and prints where each file would come from and go.
int DryRun(TransferClient& client, const QString& address, const RunOptions& options,
           const HarvestSettings& settings, Reporter& reporter) {
    QString page;
    client.setStateHandler([&reporter](qint16 state) { reporter.State(-1, state); });
    try {
        page = client.OpenURL(address, icString);
        client.setStateHandler(nullptr);
    } catch (const RetrievalError& e) {
        client.setStateHandler(nullptr);
        reporter.Finish();
        if (e.kind() == RetrievalError::Kind::Cancelled) {
            return StopStatus(kExitInterrupted);
        }
        reporter.Message(
            QStringLiteral("%1: %2").arg(EscapeForTerminal(address), EscapeForTerminal(e.cause())));
        return kExitUsage;
    }
    reporter.Finish();
    const QString effective = client.EffectiveAddress();
    const QByteArray out = DryRunLines(page, QUrl(effective.isEmpty() ? address : effective),
                                       options, settings, reporter);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    if (!Flush(stdout)) {
        return OutputClosed() ? kExitOutputClosed : kExitUsage;
    }
    return kExitOk;
}

// The addresses of an input file: one per line, blanks around it ignored,
// and so are empty lines and lines that begin with "#".
std::optional<QStringList> ReadAddressList(const QString& path, QString& error) {
    QFile file;
    bool opened = false;
    if (path == u'-') {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    if (!opened || file.error() != QFileDevice::NoError) {
        error =
            QStringLiteral("harvest: cannot read %1: %2")
                .arg(path == u'-' ? QStringLiteral("standard input") : path, file.errorString());
        return std::nullopt;
    }
    QStringList addresses;
    for (const QString& line : QString::fromUtf8(bytes).split(u'\n')) {
        const QString address = line.trimmed();
        if (!address.isEmpty() && !address.startsWith(u'#')) {
            addresses.append(address);
        }
    }
    return addresses;
}

}  // namespace

// A whole number in [low, high] from an option's text, or nothing.
std::optional<int> IntegerOption(const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

int RunHarvest(const QStringList& args) {
    QString keyword;
    bool keywordGiven = false;
    QString folder;
    QString maxPageSize;
    QString caFile;
    QString jobs;
    QString retries;
    QString maxTime;
    QString types;
    bool typesGiven = false;
    QString existing;
    QString inputFile;
    bool inputGiven = false;
    QString failuresFile;
    bool failuresGiven = false;
    bool dryRun = false;
    bool quiet = false;
    bool wholePage = false;
    bool noReferer = false;
    bool useSettings = false;
    const ParsedArguments parsed =
        ParseArguments(args, QStringLiteral("harvest"),
                       {{QStringLiteral("--keyword"), &keyword, &keywordGiven},
                        {QStringLiteral("--dir"), &folder},
                        {QStringLiteral("--max-page-size"), &maxPageSize},
                        {QStringLiteral("--ca-file"), &caFile},
                        {QStringLiteral("--jobs"), &jobs},
                        {QStringLiteral("-j"), &jobs},
                        {QStringLiteral("--retries"), &retries},
                        {QStringLiteral("--max-time"), &maxTime},
                        {QStringLiteral("--types"), &types, &typesGiven},
                        {QStringLiteral("--existing"), &existing},
                        {QStringLiteral("--input-file"), &inputFile, &inputGiven},
                        {QStringLiteral("-i"), &inputFile, &inputGiven},
                        {QStringLiteral("--failures"), &failuresFile, &failuresGiven}},
                       {{{QStringLiteral("--dry-run")}, &dryRun},
                        {{QStringLiteral("--quiet"), QStringLiteral("-q")}, &quiet},
                        {{QStringLiteral("--page")}, &wholePage},
                        {{QStringLiteral("--no-referer")}, &noReferer},
                        {{QStringLiteral("--use-settings")}, &useSettings}});
    if (!parsed.error.isEmpty()) {
        return UsageError(parsed.error);
    }
    // The window's settings only when asked for, so that a script's run does
    // not depend on what someone last chose in the window.
    HarvestSettings settings;
    if (useSettings) {
        const std::unique_ptr<QSettings> stored = OpenUserSettings();
        settings = SettingsStore(*stored).LoadHarvestSettings();
    }
    if (wholePage && keywordGiven) {
        return UsageError(QStringLiteral("harvest: --keyword is not used with --page"));
    }
    if (wholePage) {
        settings.mode = ReadingMode::WholePage;
    } else if (keywordGiven) {
        settings.mode = ReadingMode::Keyword;
    }
    if (keywordGiven && keyword.isEmpty()) {
        return UsageError(QStringLiteral("harvest: --keyword needs a keyword"));
    }
    if (!keywordGiven) {
        keyword = QStringLiteral("EMBED");
    }
    if (typesGiven) {
        const ParsedTypes choice = ParseTypeChoice(types);
        if (!choice.error.isEmpty()) {
            return UsageError(QStringLiteral("harvest: --types: ") +
                              EscapeForTerminal(choice.error));
        }
        settings.types = choice.choice;
        settings.customTypes = choice.customTypes;
    }
    if (!existing.isNull()) {
        if (existing == u"replace") {
            settings.existingFiles = ExistingFiles::Replace;
        } else if (existing == u"skip") {
            settings.existingFiles = ExistingFiles::Skip;
        } else if (existing == u"keep") {
            settings.existingFiles = ExistingFiles::KeepBoth;
        } else {
            return UsageError(
                QStringLiteral("harvest: --existing takes replace, skip or keep, not '%1'")
                    .arg(EscapeForTerminal(existing)));
        }
    }
    if (noReferer) {
        settings.sendReferer = false;
    }
    if (!maxPageSize.isNull()) {
        const std::optional<qint64> bytes = ParseByteSize(maxPageSize);
        if (!bytes) {
            return UsageError(
                QStringLiteral("harvest: --max-page-size takes a size such as 32M, 512K or "
                               "1048576, not '%1'")
                    .arg(EscapeForTerminal(maxPageSize)));
        }
        settings.transfer.maxPageBytes = *bytes;
    }
    if (!caFile.isNull()) {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly)) {
            return UsageError(QStringLiteral("harvest: cannot read the certificate file %1: %2")
                                  .arg(caFile, file.errorString()));
        }
        settings.transfer.caFile = QFileInfo(caFile).absoluteFilePath();
    }
    if (!jobs.isNull()) {
        const std::optional<int> n = IntegerOption(jobs, HarvestSettings::kMinParallelTransfers,
                                                   HarvestSettings::kMaxParallelTransfers);
        if (!n) {
            return UsageError(QStringLiteral("harvest: --jobs takes a number from %1 to %2")
                                  .arg(HarvestSettings::kMinParallelTransfers)
                                  .arg(HarvestSettings::kMaxParallelTransfers));
        }
        settings.parallelTransfers = *n;
    }
    if (!retries.isNull()) {
        const std::optional<int> n =
            IntegerOption(retries, HarvestSettings::kMinRetries, HarvestSettings::kMaxRetries);
        if (!n) {
            return UsageError(QStringLiteral("harvest: --retries takes a number from %1 to %2")
                                  .arg(HarvestSettings::kMinRetries)
                                  .arg(HarvestSettings::kMaxRetries));
        }
        settings.retries = *n;
    }
    if (!maxTime.isNull()) {
        // A day at most: any single file that takes longer is surely stuck.
        const std::optional<int> n = IntegerOption(maxTime, 0, 86400);
        if (!n) {
            return UsageError(
                QStringLiteral("harvest: --max-time takes seconds from 0 (no limit) to 86400"));
        }
        settings.transfer.maxTransferTime = std::chrono::seconds(*n);
    }

    QStringList addresses;
    if (inputGiven) {
        if (!parsed.positional.isEmpty()) {
            return UsageError(
                QStringLiteral("harvest: give the addresses either with -i or as an "
                               "argument, not both"));
        }
        if (inputFile.isEmpty()) {
            return UsageError(QStringLiteral("harvest: -i needs a file (or - for standard input)"));
        }
        QString error;
        const std::optional<QStringList> list = ReadAddressList(inputFile, error);
        if (!list) {
            return UsageError(error);
        }
        if (list->isEmpty()) {
            return UsageError(
                QStringLiteral("harvest: %1 holds no address")
                    .arg(inputFile == u'-' ? QStringLiteral("standard input") : inputFile));
        }
        addresses = *list;
    } else if (parsed.positional.isEmpty()) {
        return UsageError(QStringLiteral("harvest: no address given"));
    } else if (parsed.positional.size() > 1) {
        return UsageError(QStringLiteral("harvest: takes one address"));
    } else {
        addresses = parsed.positional;
    }

    // Opened now, so that a failures file that cannot be written is known
    // before anything is fetched; it takes its name only when complete.
    std::unique_ptr<QSaveFile> failures;
    if (failuresGiven) {
        if (failuresFile.isEmpty()) {
            return UsageError(QStringLiteral("harvest: --failures needs a file"));
        }
        failures = std::make_unique<QSaveFile>(failuresFile);
        if (!failures->open(QIODevice::WriteOnly)) {
            return UsageError(QStringLiteral("harvest: cannot write the failures file %1: %2")
                                  .arg(failuresFile, failures->errorString()));
        }
    }

    RunOptions options;
    options.keyword = keyword;
    options.folder = folder.isEmpty() ? QDir::currentPath() : folder;
    options.folder = QDir::toNativeSeparators(QFileInfo(options.folder).absoluteFilePath());

    Reporter reporter(quiet, StandardErrorIsTerminal(), settings.parallelTransfers);
    ConnectionPool pool;
    CancelToken cancel;
    TransferClient client(pool, cancel, settings.transfer);
    const InterruptCancels interrupts(cancel);
    CliHost host(options.keyword, options.folder, reporter, failures.get());
    HarvestJob job(client, host, host, settings);

    const bool several = inputGiven;
    int status = kExitOk;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (gStopSignal.load() != 0) {
            status = WorseStatus(status, StopStatus(kExitInterrupted));
            break;
        }
        const QString& address = addresses[i];
        if (several) {
            reporter.PageBegins(i, addresses.size(), address);
        }
        if (dryRun) {
            status = WorseStatus(status, DryRun(client, address, options, settings, reporter));
            if (gStopSignal.load() != 0) {
                status = WorseStatus(status, StopStatus(kExitInterrupted));
                break;
            }
            continue;
        }
        host.setAddress(address);
        HarvestOutcome outcome = HarvestOutcome::PageFailed;
        try {
            outcome = job.Run();
        } catch (const std::exception& e) {
            // The job reports the failures of the page and its files; what
            // still leaves it (libcurl itself failing) ends this run only.
            reporter.Finish();
            reporter.Message(QStringLiteral("%1: the harvest broke off: %2")
                                 .arg(EscapeForTerminal(address),
                                      EscapeForTerminal(QString::fromLocal8Bit(e.what()))));
            status = WorseStatus(status, kExitUsage);
            continue;
        }
        reporter.Finish();
        WriteLine(stdout,
                  several ? EscapeForTerminal(address) + u'\t' + host.status() : host.status());
        status = WorseStatus(status, ExitStatus(outcome));
        if (!Flush(stdout) && OutputClosed()) {
            status = WorseStatus(status, kExitOutputClosed);
            break;
        }
        if (outcome == HarvestOutcome::Cancelled) {
            break;
        }
    }

    // Also after a cancellation: the files that failed so far can be tried again.
    if (failures && !failures->commit()) {
        WriteLine(stderr, QStringLiteral("zamuro-cli: harvest: cannot write the failures file "
                                         "%1: %2")
                              .arg(failuresFile, failures->errorString()));
        status = WorseStatus(status, kExitUsage);
    }
    return status;
}

}  // namespace zamuro::cli
