#include <QFile>
#include <QUrl>
#include <functional>

#include "cli_common.h"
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

namespace zamuro::cli {

namespace {

// Prints the files zamuro-render finds on the page at `address`, as --page
// prints those of a saved page.
// One line for a file found: its address, or with --json its object.
QByteArray FoundLine(const PageFile& file, const QString& page, bool json) {
    return json ? JsonLine(FoundObject(file, page))
                : (EscapeForTerminal(file.address) + u'\n').toUtf8();
}

// With --json, the summary that ends the lines.
QByteArray ScanSummary(bool json) {
    return json ? JsonLine(SummaryObject(JsonTotals{1, 0, 0, 0, 0}, kExitOk)) : QByteArray();
}

int ScanRendered(const QString& address, const FileTypeSet& types,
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

}  // namespace

int RunScan(const QStringList& args) {
    QString keyword;
    bool keywordGiven = false;
    QString encoding;
    QString base;
    QString types;
    bool typesGiven = false;
    bool wholePage = false;
    bool render = false;
    bool largestOnly = false;
    bool json = false;
    FilterTexts filterTexts;
    const ParsedArguments parsed =
        ParseArguments(args, QStringLiteral("scan"),
                       {{QStringLiteral("--keyword"), &keyword, &keywordGiven},
                        {QStringLiteral("--encoding"), &encoding},
                        {QStringLiteral("--base"), &base},
                        {QStringLiteral("--types"), &types, &typesGiven},
                        {QStringLiteral("--accept"), &filterTexts.accept, &filterTexts.acceptGiven},
                        {QStringLiteral("--reject"), &filterTexts.reject, &filterTexts.rejectGiven},
                        {QStringLiteral("--accept-regex"), &filterTexts.acceptRegex,
                         &filterTexts.acceptRegexGiven},
                        {QStringLiteral("--reject-regex"), &filterTexts.rejectRegex,
                         &filterTexts.rejectRegexGiven}},
                       {{{QStringLiteral("--page")}, &wholePage},
                        {{QStringLiteral("--render")}, &render},
                        {{QStringLiteral("--largest-only")}, &largestOnly},
                        {{QStringLiteral("--json")}, &json}});
    if (!parsed.error.isEmpty()) {
        return UsageError(parsed.error);
    }
    if (parsed.positional.size() > 1) {
        return UsageError(QStringLiteral("scan: takes at most one file"));
    }
    // The rendered reading loads an address and reads what its scripts made
    // as the whole page.
    if (render && (keywordGiven || wholePage || !base.isEmpty() || !encoding.isEmpty())) {
        return UsageError(
            QStringLiteral("scan: --render takes an address and is not used with "
                           "--keyword, --page, --base or --encoding"));
    }
    if (render && parsed.positional.size() != 1) {
        return UsageError(QStringLiteral("scan: --render needs the page's address"));
    }
    wholePage = wholePage || render;
    const ReadingMode mode = wholePage ? ReadingMode::WholePage : ReadingMode::Keyword;
    if (wholePage && keywordGiven) {
        return UsageError(QStringLiteral("scan: --keyword is not used with --page"));
    }
    if (!wholePage && !base.isEmpty()) {
        return UsageError(QStringLiteral("scan: --base is used only with --page"));
    }
    if (!wholePage && largestOnly) {
        return UsageError(QStringLiteral("scan: --largest-only is used only with --page"));
    }
    // Only an absent keyword is the default: the empty one takes the value
    // after every "=".
    if (!keywordGiven && !wholePage) {
        keyword = kDefaultKeyword.toString();
    }
    const QUrl baseAddress(base, QUrl::StrictMode);
    if (!base.isEmpty() &&
        (!baseAddress.isValid() || baseAddress.host().isEmpty() ||
         (baseAddress.scheme() != u"http" && baseAddress.scheme() != u"https"))) {
        return UsageError(QStringLiteral("scan: --base needs an http or https address, not \"%1\"")
                              .arg(EscapeForTerminal(base)));
    }
    ParsedTypes typeChoice;
    if (typesGiven) {
        typeChoice = ParseTypeChoice(types);
        if (!typeChoice.error.isEmpty()) {
            return UsageError(QStringLiteral("scan: --types: ") + typeChoice.error);
        }
    }
    FileFilters filters;
    if (const QString error = ReadFilterOptions(filterTexts, QStringLiteral("scan"), filters);
        !error.isEmpty()) {
        return UsageError(error);
    }
    QString unused;
    const std::optional<FileFilter> filter = FileFilter::Make(filters, unused);
    // What the name and address filters take; the harvest leaves out the rest.
    const std::function<bool(const QString&, const QString&)> taken =
        [&filter](const QString& name, const QString& address) {
            return !filter || filter->Refusal(name, address).isEmpty();
        };
    const FileTypeSet typeSet =
        FileTypeSet::ForChoice(typeChoice.choice, mode, typeChoice.customTypes);

    if (render) {
        return ScanRendered(parsed.positional.value(0), typeSet, taken, json);
    }

    const QString path = parsed.positional.value(0);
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

    QString page;
    if (encoding.isEmpty()) {
        page = DecodePageText(bytes);
    } else if (std::optional<QString> text = DecodeTextAs(bytes, encoding.toLatin1())) {
        page = *std::move(text);
    } else {
        return UsageError(QStringLiteral("scan: unknown encoding ") + encoding);
    }

    QByteArray out;
    if (wholePage) {
        // Addresses are fully encoded; a reference printed as written may
        // still hold characters a terminal would act on.
        const PageFiles found = CollectPageFiles(page, baseAddress, typeSet);
        // Of each picture's versions, the one a harvest would take.
        const std::vector<qsizetype> larger =
            largestOnly ? LargerVersions(found.files, filters) : std::vector<qsizetype>();
        for (qsizetype i = 0; i < found.files.size(); ++i) {
            const PageFile& file = found.files[i];
            if (!taken(file.localName, file.address) ||
                (!larger.empty() && larger[size_t(i)] >= 0)) {
                continue;
            }
            out += FoundLine(file, base, json);
        }
        if (found.leftOut > 0) {
            WriteLine(stderr, QStringLiteral("zamuro-cli: scan: the page names more than %1 files; "
                                             "up to %2 more are left out")
                                  .arg(found.files.size())
                                  .arg(found.leftOut));
        }
    } else {
        const FileLinks links = !typesGiven ? CollectFileLinks(page, keyword)
                                            : CollectFileLinks(page, keyword, typeSet);
        // A value holds no C0 control, but DEL, C1 controls and
        // bidirectional overrides may be in it.
        for (const QString& link : links.list) {
            if (!taken(LocalName(link), link)) {
                continue;
            }
            PageFile found;
            found.reference = found.address = link;
            found.origin = FileOrigin::Keyword;
            out += FoundLine(found, {}, json);
        }
    }
    out += ScanSummary(json);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitUsage;
}

}  // namespace zamuro::cli
