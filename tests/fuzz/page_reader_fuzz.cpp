// libFuzzer harness for the whole-page reading: any bytes, decoded as a
// fetched page is, read with and without a page address and with each kind
// of type set. What must always hold: no crash; every entry is of a kept
// type, names a single file inside the folder, and comes once; with a page
// address every entry is an http or https address.
#include <QByteArray>
#include <QSet>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

#include "file_types.h"
#include "local_names.h"
#include "page_decoding.h"
#include "page_files.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsSingleName(const QString& name) {
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
        name.contains(u'\\')) {
        return false;
    }
    // Sanitised: no control or bidirectional formatting character is left.
    return zamuro::SanitizeLocalName(name) == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the type set and whether the page has an address.
    const uint8_t choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString page = zamuro::DecodePageText(bytes);

    zamuro::FileTypeSet types = zamuro::FileTypeSet::Media();
    if ((choice & 3) == 1) {
        types = zamuro::FileTypeSet::Classic();
    } else if ((choice & 3) == 2) {
        types =
            zamuro::FileTypeSet::FromExtensions({QStringLiteral("pdf"), QStringLiteral(".X_1")});
    }
    const bool withAddress = (choice & 4) == 0;
    const QUrl address =
        withAddress ? QUrl(QStringLiteral("https://host.example/dir/page.html")) : QUrl();

    QSet<QString> seen;
    const zamuro::PageFiles found = zamuro::CollectPageFiles(page, address, types);
    Check(found.leftOut == 0 || found.files.size() == zamuro::kMaxPageFiles);
    for (const zamuro::PageFile& file : found.files) {
        Check(!file.address.isEmpty());
        Check(IsSingleName(file.localName));
        Check(types.Matches(file.localName));
        Check(!seen.contains(file.address));
        seen.insert(file.address);
        if (withAddress) {
            const QUrl url(file.address, QUrl::StrictMode);
            Check(url.isValid());
            Check(url.scheme() == u"http" || url.scheme() == u"https");
            Check(!url.host().isEmpty());
            Check(!file.address.contains(u'#'));
        }
    }
    return 0;
}
