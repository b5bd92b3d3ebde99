// zamuro-cli harvest: one harvest with the terminal as its host.
#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "cli_common.h"
#include "command_line.h"
#include "commands.h"
#include "harvest_job.h"
#include "harvest_limits.h"
#include "harvest_options.h"
#include "interrupts.h"
#include "json_lines.h"
#include "local_names.h"
#include "rendered_reading.h"
#include "run_cookies.h"
#include "terminal_reporter.h"
#include "terminal_text.h"
#include "transfer_client.h"

namespace zamuro::cli {

namespace {

// A failed file as one line of the failures file: REFERENCE, FETCH_ADDRESS
// and CAUSE separated by tabs. Control characters (tabs and line breaks
// among them) and bidirectional formatting characters are written as
// escapes, so that every record stays one line and shows as it is.
QByteArray FailureRecord(const FileFailure& failure) {
    return (EscapeForTerminal(failure.reference) + u'\t' + EscapeForTerminal(failure.fetchAddress) +
            u'\t' + EscapeForTerminal(failure.cause) + u'\n')
        .toUtf8();
}

// The --json output: each line goes out, flushed, as soon as its file's
// outcome is known, and the totals are counted for the summary.
class JsonOutput {
public:
    void Write(const QJsonObject& object) {
        const QByteArray line = JsonLine(object);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        Flush(stdout);
    }
    JsonTotals totals;
};

class CliHost : public HarvestHost, public HarvestObserver {
public:
    CliHost(QString keyword, QString folder, Reporter& reporter, QSaveFile* failures,
            JsonOutput* json)
        : keyword_(std::move(keyword)),
          folder_(std::move(folder)),
          reporter_(reporter),
          failures_(failures),
          json_(json) {}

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
    void FileLeftOut(const PlannedFile& file, const QString& reason) override {
        reporter_.Note(QStringLiteral("%1: skipped, %2")
                           .arg(EscapeForTerminal(file.reference), EscapeForTerminal(reason)));
        if (json_ != nullptr) {
            ++json_->totals.skipped;
            json_->Write(LeftOutObject(file, reason));
        }
    }
    bool WantsDigests() const override { return json_ != nullptr; }
    void FileEnded(const FileResult& result) override {
        if (json_ == nullptr) {
            return;
        }
        switch (result.status) {
            case FileResult::Status::Stored:
                ++json_->totals.stored;
                json_->totals.bytes += std::max<qint64>(result.bytes, 0);
                break;
            case FileResult::Status::Skipped:
                ++json_->totals.skipped;
                break;
            case FileResult::Status::Failed:
                ++json_->totals.failed;
                break;
        }
        json_->Write(ResultObject(result));
    }
    void FileFilteredOut(const PlannedFile& file, const FilterRefusal& refusal) override {
        FileLeftOut(file, FilterRefusalText(refusal));
    }
    void LinkedPageFailed(const QString& address, const RetrievalError& error) override {
        reporter_.Message(QStringLiteral("%1: not read: %2")
                              .arg(EscapeForTerminal(address), EscapeForTerminal(error.cause())));
    }
    void PageLeftOut(const QString& address, const QString& reason) override {
        reporter_.Note(QStringLiteral("%1: not read, %2")
                           .arg(EscapeForTerminal(address), EscapeForTerminal(reason)));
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
    JsonOutput* json_;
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

// Prints where each file would come from and go, in page order, as the
// harvest resolves it: against the page's address after redirects, with the
// local names of the reading mode.
// With --json, objects of status "planned" (and "skipped" for those the
// filters leave out); with -g, the addresses alone.
void PrintPlan(const HarvestPlan& plan, const HarvestOptions& options, Reporter& reporter,
               JsonOutput* json) {
    QByteArray out;
    for (const PlannedFile& file : plan.files) {
        const QString target =
            file.localName.isEmpty() ? QString() : TargetPath(options.folder, file.localName);
        if (json != nullptr) {
            QJsonObject object = FileObject(file, QStringLiteral("planned"));
            if (!target.isEmpty()) {
                object.insert(QStringLiteral("path"), target);
            }
            out += JsonLine(object);
        } else if (options.printAddresses) {
            out += (EscapeForTerminal(file.fetchAddress) + u'\n').toUtf8();
        } else {
            out +=
                (EscapeForTerminal(file.fetchAddress) + u'\t' + EscapeForTerminal(target) + u'\n')
                    .toUtf8();
        }
    }
    if (json != nullptr) {
        for (const HarvestPlan::FilteredOut& left : plan.filteredOut) {
            ++json->totals.skipped;
            out += JsonLine(LeftOutObject(left.file, left.reason));
        }
    }
    if (plan.leftOut > 0) {
        reporter.Message(QStringLiteral("the page names more than %1 files; up to %2 more are "
                                        "left out")
                             .arg(plan.files.size())
                             .arg(plan.leftOut));
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

// The rendered page read as a harvest reads it, for the dry run.
HarvestPlan RenderedPlan(TransferClient& client, const QString& address,
                         const HarvestOptions& options) {
    const HarvestSettings& settings = options.settings;
    const RenderedPage page =
        RenderPage(QUrl(address), RenderOptionsForPage(settings, client.pool(), address),
                   client.cancelToken());
    const FileTypeSet types =
        FileTypeSet::ForChoice(settings.types, ReadingMode::WholePage, settings.customTypes);
    const PageFiles found = RenderedPageFiles(page, types);
    return PlanPageFiles(found, page.finalAddress.toString(), settings, nullptr,
                         StreamsTitle(found, page.dom));
}

// Fetches and scans the page and prints where each file would come from and go.
int DryRun(TransferClient& client, const QString& address, const HarvestOptions& options,
           Reporter& reporter, JsonOutput* json) {
    QString page;
    client.setStateHandler([&reporter](qint16 state) { reporter.State(-1, state); });
    try {
        if (options.settings.render) {
            const HarvestPlan plan = RenderedPlan(client, address, options);
            client.setStateHandler(nullptr);
            reporter.Finish();
            if (json != nullptr) {
                ++json->totals.pages;
            }
            PrintPlan(plan, options, reporter, json);
            return Flush(stdout) ? kExitOk : (OutputClosed() ? kExitOutputClosed : kExitUsage);
        }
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
    if (json != nullptr) {
        ++json->totals.pages;
    }
    const QString effective = client.EffectiveAddress();
    // The same plan a run would follow, so the two never disagree.
    PrintPlan(PlanHarvest(page, QUrl(effective.isEmpty() ? address : effective).toString(),
                          options.keyword, options.settings),
              options, reporter, json);
    if (!Flush(stdout)) {
        return OutputClosed() ? kExitOutputClosed : kExitUsage;
    }
    return kExitOk;
}

// Reads the run's cookies now: a source that cannot be read is told before
// anything is fetched, and what the browser's left out is said once. False
// once it said why not.
bool LoadCookies(ConnectionPool& pool, const TransferSettings& transfer) {
    try {
        if (const QString note = LoadRunCookies(pool, transfer); !note.isEmpty()) {
            WriteLine(stderr, QStringLiteral("zamuro-cli: harvest: ") + note);
        }
    } catch (const RetrievalError& e) {
        UsageError(QStringLiteral("harvest: %1: %2")
                       .arg(EscapeForTerminal(e.address()), EscapeForTerminal(e.cause())));
        return false;
    }
    return true;
}

}  // namespace

int RunHarvest(const QStringList& args) {
    const ParsedHarvestOptions parsed = ParseHarvestOptions(args);
    if (parsed.helpAsked) {
        Write(stdout, CommandHelp(kHarvestCommand));
        return kExitOk;
    }
    if (!parsed.error.isEmpty()) {
        return UsageError(parsed.error);
    }
    const HarvestOptions& options = parsed.options;
    const HarvestSettings& settings = options.settings;

    // Opened now, so that a failures file that cannot be written is known
    // before anything is fetched; it takes its name only when complete.
    std::unique_ptr<QSaveFile> failures;
    if (!options.failuresFile.isEmpty()) {
        failures = std::make_unique<QSaveFile>(options.failuresFile);
        if (!failures->open(QIODevice::WriteOnly)) {
            return UsageError(QStringLiteral("harvest: cannot write the failures file %1: %2")
                                  .arg(options.failuresFile, failures->errorString()));
        }
    }

    if (settings.render && FindRenderProgram().isEmpty()) {
        WriteLine(stderr, QStringLiteral("zamuro-cli: harvest: the rendered reading (--render) is "
                                         "not installed: zamuro-render was not found"));
        return kExitUsage;
    }

    Reporter reporter(options.quiet, StandardErrorIsTerminal(), settings.parallelTransfers);
    ConnectionPool pool;
    if (!LoadCookies(pool, settings.transfer)) {
        return kExitUsage;
    }
    CancelToken cancel;
    TransferClient client(pool, cancel, settings.transfer);
    const InterruptCancels interrupts(cancel);
    std::unique_ptr<JsonOutput> json = options.json ? std::make_unique<JsonOutput>() : nullptr;
    CliHost host(options.keyword, options.folder, reporter, failures.get(), json.get());
    HarvestJob job(client, host, host, settings);

    const QStringList& addresses = options.addresses;
    const bool several = options.fromInputFile;
    int status = kExitOk;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        if (StopRequested()) {
            status = WorseStatus(status, StopStatus(kExitInterrupted));
            break;
        }
        const QString& address = addresses[i];
        if (several) {
            reporter.PageBegins(i, addresses.size(), address);
        }
        if (options.dryRun) {
            status = WorseStatus(status, DryRun(client, address, options, reporter, json.get()));
            if (StopRequested()) {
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
        // The hint goes to standard error, in the command line's words; the
        // closing status stays the one a script reads.
        const QString closing = job.suggestedRendering()
                                    ? QString(host.status()).remove(kHintTryRendered)
                                    : host.status();
        const QString closingLine =
            several ? EscapeForTerminal(address) + u'\t' + closing : closing;
        if (json) {
            // Standard output holds the JSON lines alone.
            json->totals.pages += job.pagesRead();
            if (!options.quiet) {
                WriteLine(stderr, closingLine);
            }
        } else {
            WriteLine(stdout, closingLine);
        }
        if (job.suggestedRendering()) {
            WriteLine(stderr, QStringLiteral("zamuro-cli: %1: no files, and the page runs "
                                             "scripts: --render may find what they make")
                                  .arg(EscapeForTerminal(address)));
        }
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
                              .arg(options.failuresFile, failures->errorString()));
        status = WorseStatus(status, kExitUsage);
    }
    if (json) {
        json->Write(SummaryObject(json->totals, status));
    }
    return status;
}

}  // namespace zamuro::cli
