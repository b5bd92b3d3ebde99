#include <QFile>
#include <QUrl>
#include <functional>

#include "cli_common.h"
#include "command_line.h"
#include "commands.h"
#include "file_filters.h"
#include "file_types.h"
#include "harvest_options.h"
#include "harvest_plan.h"
#include "interrupts.h"
#include "json_lines.h"
#include "link_scanner.h"
#include "local_names.h"
#include "page_decoding.h"
#include "page_files.h"
#include "rendered_reading.h"
#include "retrieval_error.h"
#include "settings_schema.h"
#include "terminal_text.h"

namespace zamuro::cli {

namespace {

// One line for a file found: its address, or with --json its object.
QByteArray FoundLine(const PageFile& file, const QString& page, bool json) {
    return json ? JsonLine(FoundObject(file, page))
                : (EscapeForTerminal(file.address) + u'\n').toUtf8();
}

// With --json, the summary that ends the lines.
QByteArray ScanSummary(bool json) {
    return json ? JsonLine(SummaryObject(JsonTotals{1, 0, 0, 0, 0}, kExitOk)) : QByteArray();
}

// Prints the files zamuro-render finds on the page at `address`, as --page
// prints those of a saved page.
int ScanRendered(const QString& address, const FileTypeSet& types, bool noSandbox,
                 const std::function<bool(const QString&, const QString&)>& taken, bool json) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != u"http" && url.scheme() != u"https")) {
        return UsageError(QStringLiteral("scan: --render needs an http or https address, not "
                                         "\"%1\"")
                              .arg(EscapeForTerminal(address)));
    }
    RenderOptions options;
    options.program = FindRenderProgram();
    if (options.program.isEmpty()) {
        WriteLine(stderr, QStringLiteral("zamuro-cli: scan: the rendered reading (--render) is not "
                                         "installed: zamuro-render was not found"));
        return kExitUsage;
    }
    options.renderTime = std::chrono::seconds(setting::kRenderTimeSeconds.defaultValue);
    options.noSandbox = noSandbox;
    CancelToken cancel;
    const InterruptCancels interrupts(cancel);
    PageFiles found;
    try {
        found = RenderedPageFiles(RenderPage(url, options, cancel), types);
    } catch (const RetrievalError& e) {
        if (e.kind() == RetrievalError::Kind::Cancelled) {
            return StopStatus(kExitInterrupted);
        }
        WriteLine(stderr, QStringLiteral("zamuro-cli: scan: %1: %2")
                              .arg(EscapeForTerminal(address), EscapeForTerminal(e.cause())));
        return kExitUsage;
    }
    QByteArray out;
    for (const PageFile& file : found.files) {
        if (taken(file.localName, file.address)) {
            out += FoundLine(file, address, json);
        }
    }
    out += ScanSummary(json);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
}

// The scan's options as given.
struct ScanOptions {
    QString keyword;
    bool keywordGiven = false;
    QString encoding;
    QString base;
    QString types;
    bool typesGiven = false;
    bool wholePage = false;
    bool render = false;
    bool renderNoSandbox = false;
    bool largestOnly = false;
    bool json = false;
    FilterTexts filterTexts;
    QStringList positional;
};

// Reads and checks the options; the exit status when there is nothing more
// to do (help) or they are wrong.
std::optional<int> ReadScanOptions(const QStringList& args, ScanOptions& o) {
    const CommandLine line = CommandLine::Parse(args, kScanCommand, QStringLiteral("scan"));
    if (line.helpAsked()) {
        Write(stdout, CommandHelp(kScanCommand));
        return kExitOk;
    }
    if (!line.error().isEmpty()) {
        return UsageError(line.error());
    }
    HarvestSettings checked;
    if (const QString error = line.ApplyTo(checked); !error.isEmpty()) {
        return UsageError(error);
    }
    o.keywordGiven = line.given(QStringLiteral("keyword"));
    o.keyword = line.value(QStringLiteral("keyword"));
    o.encoding = line.value(QStringLiteral("encoding"));
    o.base = line.value(QStringLiteral("base"));
    o.typesGiven = line.given(QStringLiteral("types"));
    o.types = line.value(QStringLiteral("types"));
    o.wholePage = line.flag(QStringLiteral("page"));
    o.render = line.flag(QStringLiteral("render"));
    o.renderNoSandbox = checked.renderNoSandbox;
    o.largestOnly = checked.largestOnly;
    o.json = line.flag(QStringLiteral("json"));
    o.filterTexts = FilterTextsOf(line);
    o.positional = line.positional();
    if (o.positional.size() > 1) {
        return UsageError(QStringLiteral("scan: takes at most one file"));
    }
    // The rendered reading loads an address and reads what its scripts made
    // as the whole page.
    if (o.render && (o.keywordGiven || o.wholePage || !o.base.isEmpty() || !o.encoding.isEmpty())) {
        return UsageError(
            QStringLiteral("scan: --render takes an address and is not used with "
                           "--keyword, --page, --base or --encoding"));
    }
    if (!o.render && o.renderNoSandbox) {
        return UsageError(QStringLiteral("scan: --render-no-sandbox is used with --render"));
    }
    if (o.render && o.positional.size() != 1) {
        return UsageError(QStringLiteral("scan: --render needs the page's address"));
    }
    o.wholePage = o.wholePage || o.render;
    if (o.wholePage && o.keywordGiven) {
        return UsageError(QStringLiteral("scan: --keyword is not used with --page"));
    }
    if (!o.wholePage && !o.base.isEmpty()) {
        return UsageError(QStringLiteral("scan: --base is used only with --page"));
    }
    if (!o.wholePage && o.largestOnly) {
        return UsageError(QStringLiteral("scan: --largest-only is used only with --page"));
    }
    // Only an absent keyword is the default: the empty one takes the value
    // after every "=".
    if (!o.keywordGiven && !o.wholePage) {
        o.keyword = kDefaultKeyword.toString();
    }
    return std::nullopt;
}

// Reads the page from the file, or standard input for none or "-", in its
// own or the given encoding; the exit status of a usage error when it
// cannot be read.
std::optional<int> ReadScannedPage(const QString& path, const QString& encoding, QString& page) {
    QFile file;
    bool opened = false;
    if (path.isEmpty() || path == u'-') {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        return UsageError(
            QStringLiteral("scan: cannot read %1: %2")
                .arg(path.isEmpty() ? QStringLiteral("standard input") : path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return UsageError(QStringLiteral("scan: cannot read %1: %2").arg(path, file.errorString()));
    }
    if (encoding.isEmpty()) {
        page = DecodePageText(bytes);
    } else if (std::optional<QString> text = DecodeTextAs(bytes, encoding.toLatin1())) {
        page = *std::move(text);
    } else {
        return UsageError(QStringLiteral("scan: unknown encoding ") + encoding);
    }
    return std::nullopt;
}

using Taken = std::function<bool(const QString&, const QString&)>;

// The whole-page reading's list, one address (or with --json one object) a
// line.
QByteArray ListPageFiles(const QString& page, const QUrl& baseAddress, const ScanOptions& o,
                         const FileTypeSet& typeSet, const FileFilters& filters,
                         const Taken& taken) {
    QByteArray out;
    // Addresses are fully encoded; a reference printed as written may
    // still hold characters a terminal would act on.
    const PageFiles found = CollectPageFiles(page, baseAddress, typeSet);
    // Of each picture's versions, the one a harvest would take.
    const std::vector<qsizetype> larger =
        o.largestOnly ? LargerVersions(found.files, filters) : std::vector<qsizetype>();
    for (qsizetype i = 0; i < found.files.size(); ++i) {
        const PageFile& file = found.files[i];
        if (!taken(file.localName, file.address) || (!larger.empty() && larger[size_t(i)] >= 0)) {
            continue;
        }
        out += FoundLine(file, o.base, o.json);
    }
    if (found.leftOut > 0) {
        WriteLine(stderr, QStringLiteral("zamuro-cli: scan: the page names more than %1 files; "
                                         "up to %2 more are left out")
                              .arg(found.files.size())
                              .arg(found.leftOut));
    }
    return out;
}

// The keyword scan's list, one value (or with --json one object) a line.
QByteArray ListKeywordLinks(const QString& page, const ScanOptions& o, const FileTypeSet& typeSet,
                            const Taken& taken) {
    QByteArray out;
    const FileLinks links = !o.typesGiven ? CollectFileLinks(page, o.keyword)
                                          : CollectFileLinks(page, o.keyword, typeSet);
    // A value holds no C0 control, but DEL, C1 controls and
    // bidirectional overrides may be in it.
    for (const QString& link : links.list) {
        if (!taken(LocalName(link), link)) {
            continue;
        }
        PageFile found;
        found.reference = found.address = link;
        found.origin = FileOrigin::Keyword;
        out += FoundLine(found, {}, o.json);
    }
    return out;
}

}  // namespace

int RunScan(const QStringList& args) {
    ScanOptions o;
    if (const std::optional<int> usage = ReadScanOptions(args, o)) {
        return *usage;
    }
    const ReadingMode mode = o.wholePage ? ReadingMode::WholePage : ReadingMode::Keyword;
    const QUrl baseAddress(o.base, QUrl::StrictMode);
    if (!o.base.isEmpty() &&
        (!baseAddress.isValid() || baseAddress.host().isEmpty() ||
         (baseAddress.scheme() != u"http" && baseAddress.scheme() != u"https"))) {
        return UsageError(QStringLiteral("scan: --base needs an http or https address, not \"%1\"")
                              .arg(EscapeForTerminal(o.base)));
    }
    ParsedTypes typeChoice;
    if (o.typesGiven) {
        typeChoice = ParseTypeChoice(o.types);
        if (!typeChoice.error.isEmpty()) {
            return UsageError(QStringLiteral("scan: --types: ") + typeChoice.error);
        }
    }
    FileFilters filters;
    if (const QString error = ReadFilterOptions(o.filterTexts, QStringLiteral("scan"), filters);
        !error.isEmpty()) {
        return UsageError(error);
    }
    QString unused;
    const std::optional<FileFilter> filter = FileFilter::Make(filters, unused);
    // What the name and address filters take; the harvest leaves out the rest.
    const Taken taken = [&filter](const QString& name, const QString& address) {
        return !filter || !filter->Refusal(name, address);
    };
    const FileTypeSet typeSet =
        FileTypeSet::ForChoice(typeChoice.choice, mode, typeChoice.customTypes);

    if (o.render) {
        return ScanRendered(o.positional.value(0), typeSet, o.renderNoSandbox, taken, o.json);
    }
    QString page;
    if (const std::optional<int> usage = ReadScannedPage(o.positional.value(0), o.encoding, page)) {
        return *usage;
    }
    QByteArray out = o.wholePage ? ListPageFiles(page, baseAddress, o, typeSet, filters, taken)
                                 : ListKeywordLinks(page, o, typeSet, taken);
    out += ScanSummary(o.json);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
}

}  // namespace zamuro::cli
