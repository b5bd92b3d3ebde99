/*
 * Collects the pages a page leads to: a LinkCollector listens to the start tags a PageReader
 * reports, follows the first <base href> for every reference read after it, and gathers <a href>
 * pages and the first rel="next" of an <a> or <link>. Each CollectPageLinks call runs one read
 * into a fresh collector and moves the result out; the form without a reader makes a libxml2
 * reader for that one call.
 */
#include "page_links.h"

#include <QSet>
#include <optional>
#include <span>

#include "address_resolution.h"
#include "local_names.h"

namespace zamuro {
namespace {

// The rel value is split on spaces and any token equal to "next" in any letter case counts, so
// rel="prev Next" says next.
bool RelSaysNext(std::string_view rel) {
    for (QStringView token : QString::fromUtf8(rel).tokenize(u' ', Qt::SkipEmptyParts)) {
        if (token.trimmed().compare(u"next", Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

class LinkCollector final : public PageReader::Listener {
public:
    LinkCollector(const QUrl& pageAddress, const FileTypeSet& types)
        : pageAddress_(pageAddress), base_(pageAddress), types_(types) {}

    void ElementStarted(std::string_view name, std::span<const PageAttribute> attributes) override {
        // Only the first <base> that has an href counts: one without href leaves baseSeen_ false,
        // so a later one may still count. An unfetchable href keeps the page address as base but
        // still ends the search. References read earlier stay resolved against the page address.
        if (name == "base" && !baseSeen_) {
            if (const std::optional<std::string_view> href = FindAttribute(attributes, "href")) {
                baseSeen_ = true;
                const ResolvedReference base =
                    ResolveDecodedReference(pageAddress_, QString::fromUtf8(*href));
                if (base.fetchable) {
                    base_ = base.address;
                }
            }
            return;
        }
        if (name != "a" && name != "link") {
            return;
        }
        const std::optional<std::string_view> href = FindAttribute(attributes, "href");
        if (!href) {
            return;
        }
        const std::optional<std::string_view> rel = FindAttribute(attributes, "rel");
        // An <a> may be both a page and the next link; a <link> matters only as the next link.
        const bool next = rel && RelSaysNext(*rel);
        if (name == "link" && !next) {
            return;
        }
        const std::optional<QUrl> page = PageAddress(*href);
        if (!page) {
            return;
        }
        const QString text = FetchAddressText(*page);
        // The next link is taken even from a <link>, and even after pages has reached
        // kMaxPageLinks.
        if (next && links_.next.isEmpty()) {
            links_.next = text;
        }
        // Duplicates are judged on the fetch address text, so hrefs differing only in fragment are
        // kept once; past kMaxPageLinks further links are dropped without being counted.
        if (name == "a" && links_.pages.size() < kMaxPageLinks && !seen_.contains(text)) {
            seen_.insert(text);
            links_.pages.append(text);
        }
    }

    void RawText(std::string_view, std::string_view) override {}
    void RawTextEnded(std::string_view) override {}

    // Moves the links out, so it is called once, after Read.
    PageLinks Take() { return std::move(links_); }

private:
    // The page a reference names: http or https, no fragment, and no name of
    // a file type (a link to a picture is a file, not a page to read).
    std::optional<QUrl> PageAddress(std::string_view href) const {
        const ResolvedReference resolved = ResolveDecodedReference(base_, QString::fromUtf8(href));
        if (!resolved.fetchable) {
            return std::nullopt;
        }
        const QUrl address = resolved.address.adjusted(QUrl::RemoveFragment);
        const QString name = LocalNameFromAddress(address);
        // Built on first use and shared; a name of the run's types or of a media type makes the
        // reference a file, not a page.
        static const FileTypeSet kMedia = FileTypeSet::Media();
        if (types_.Matches(name) || kMedia.Matches(name)) {
            return std::nullopt;
        }
        return address;
    }

    const QUrl pageAddress_;
    QUrl base_;
    bool baseSeen_ = false;
    // Held by reference: the caller's set must outlive the collector, as it does within
    // CollectPageLinks.
    const FileTypeSet& types_;
    PageLinks links_;
    QSet<QString> seen_;
};

}  // namespace

PageLinks CollectPageLinks(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           PageReader& reader) {
    LinkCollector collector(pageAddress, types);
    reader.Read(pageText, collector);
    return collector.Take();
}

PageLinks CollectPageLinks(QStringView pageText, const QUrl& pageAddress,
                           const FileTypeSet& types) {
    const std::unique_ptr<PageReader> reader = MakeLibxmlPageReader();
    return CollectPageLinks(pageText, pageAddress, types, *reader);
}

}  // namespace zamuro
