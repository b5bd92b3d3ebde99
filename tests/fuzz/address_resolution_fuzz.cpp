// libFuzzer harness for address resolution. The input is read two ways: as a
// page address and a reference separated by the first line feed, resolved
// directly; and as a page for the keyword scan with the empty keyword, whose
// entries are resolved as the harvest resolves them. What must always hold:
// no crash; every scan entry ends in a kept extension and is the end of the
// reference as written; a fetchable address is http or https and fully
// encoded (no blank, control character or non-ASCII character); every local
// name derived is a single name.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "address_resolution.h"
#include "file_types.h"
#include "link_scanner.h"
#include "local_names.h"
#include "terminal_text.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckResolved(const zamuro::ResolvedReference& resolved) {
    if (!resolved.fetchable) {
        return;
    }
    const QString text = zamuro::FetchAddressText(resolved.address);
    Check(text.startsWith(u"http://") || text.startsWith(u"https://"));
    for (const QChar c : text) {
        Check(c.unicode() > 0x20 && c.unicode() < 0x7F);
    }
    const QString name = zamuro::LocalNameFromAddress(resolved.address);
    Check(name != u"." && name != u".." && !name.contains(u'/') && !name.contains(u'\\'));
    Check(zamuro::SanitizeLocalName(name) == name);
    Check(!zamuro::cli::EscapeForTerminal(name).contains(QChar(0x202E)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const qsizetype split = input.indexOf(u'\n');
    const QUrl page(split < 0 ? QStringLiteral("http://host.example/dir/page.html")
                              : input.first(split));
    const QString reference = split < 0 ? input : input.sliced(split + 1);
    CheckResolved(zamuro::ResolveReference(page, reference));

    const zamuro::FileTypeSet classic = zamuro::FileTypeSet::Classic();
    const QUrl base(QStringLiteral("http://host.example/dir/page.html"));
    const QList<zamuro::ScannedLink> links = zamuro::ScanFileLinks(input, u"");
    Check(links.size() == zamuro::CollectFileLinks(input, u"").count);
    for (const zamuro::ScannedLink& link : links) {
        Check(classic.Matches(link.value));
        Check(link.asWritten.endsWith(link.value));
        Check(input.sliced(link.position, link.value.size()) == link.value);
        CheckResolved(zamuro::ResolveReference(base, link.asWritten));
    }
    return 0;
}
