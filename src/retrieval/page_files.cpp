/*
 * Walks a page through a PageReader and gathers the addresses of the files it names, in document
 * order, each address once. The reader calls Collector::ElementStarted for each start tag, and
 * StyleText and StyleEnded for the text of <style> elements. KindOf classifies the element, and
 * TakeAttribute picks which of its attributes carry references and how to read them: as one value,
 * as a srcset, or as a comma list. CSS url(...) is pulled from style attributes and style text.
 * Every candidate passes through Collector::Add, which filters by type, applies the file limit,
 * resolves against the page address or the first <base href>, and drops repeats by fetch address.
 */
#include "page_files.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "address_resolution.h"
#include "css_urls.h"
#include "local_names.h"
#include "srcset.h"

namespace zamuro {
namespace {

// Compares case-insensitively in ASCII only: just A to Z are folded, so any other byte, including
// UTF-8 sequences, must match exactly. Strings of different lengths are unequal at once.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// A cheap test before the QString conversion and the CSS parsing: it looks for "url(" in any
// letter case, checking the first byte before calling EqualsNoCase. Text shorter than four
// characters has no position to try and gives false.
bool ContainsUrlCall(std::string_view text) {
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if ((text[i] == 'u' || text[i] == 'U') && EqualsNoCase(text.substr(i, 4), "url(")) {
            return true;
        }
    }
    return false;
}

// The space-separated tokens of a rel attribute that mark a picture.
bool RelNamesPicture(std::string_view rel) {
    // Splits on the HTML blanks (space, tab, LF, CR, FF) and tests each token, so rel="shortcut
    // icon" is true through its second token. A run of blanks at the end leaves an empty token,
    // which matches none of the names.
    size_t i = 0;
    while (i < rel.size()) {
        while (i < rel.size() && (rel[i] == ' ' || rel[i] == '\t' || rel[i] == '\n' ||
                                  rel[i] == '\r' || rel[i] == '\f')) {
            ++i;
        }
        size_t j = i;
        while (j < rel.size() && !(rel[j] == ' ' || rel[j] == '\t' || rel[j] == '\n' ||
                                   rel[j] == '\r' || rel[j] == '\f')) {
            ++j;
        }
        const std::string_view token = rel.substr(i, j - i);
        if (EqualsNoCase(token, "icon") || EqualsNoCase(token, "apple-touch-icon") ||
            EqualsNoCase(token, "apple-touch-icon-precomposed") ||
            EqualsNoCase(token, "image_src")) {
            return true;
        }
        i = j;
    }
    return false;
}

// Matches a meta property or name, in any letter case, against the Open Graph and Twitter keys
// whose content is a media address: "OG:IMAGE" matches, "og:title" does not.
bool MetaNamesMedia(std::string_view property) {
    static constexpr std::string_view kNames[] = {
        "og:image",      "og:image:url",      "og:image:secure_url",
        "og:video",      "og:video:url",      "og:video:secure_url",
        "og:audio",      "og:audio:url",      "og:audio:secure_url",
        "twitter:image", "twitter:image:src",
    };
    for (std::string_view name : kNames) {
        if (EqualsNoCase(property, name)) {
            return true;
        }
    }
    return false;
}

// Gives the value of the first attribute with exactly this name. The comparison is byte for byte,
// so names match only as written here, in lower case. A missing attribute gives nullopt, which
// differs from an attribute that is present but empty.
std::optional<std::string_view> Attribute(std::span<const PageAttribute> attributes,
                                          std::string_view name) {
    for (const PageAttribute& a : attributes) {
        if (a.name == name) {
            return a.value;
        }
    }
    return std::nullopt;
}

// True when the name a reference ends with has none of the kept types,
// whatever the reference resolves against: resolving keeps a last path segment
// that is written out (not empty, "." or "..", and nothing in it that the
// address parser would change). Most references name pages, not files; this
// spares them the costly resolution and, read on the parser's UTF-8 bytes, even
// the making of a QString. The value's character references are decoded
// already, so an "&" in it is a character like any other: the address parser
// keeps it as written ("a&b.php" names a page, "a.php?x=1&y=b.jpg" too).
// `extensions` as FileTypeSet compares them: upper case, with the dot.
template <typename Char>
bool PlainlyOtherType(std::basic_string_view<Char> value, const QStringList& extensions) {
    using Unsigned = std::make_unsigned_t<Char>;
    // The query or the fragment, whichever comes first, ends the path. With neither, min yields
    // npos and substr keeps the whole value. For example, "/img/photo.JPG#top" gives the segment
    // "photo.JPG".
    const size_t end = std::min(value.find(Char('?')), value.find(Char('#')));
    const std::basic_string_view<Char> path = value.substr(0, end);
    const size_t slash = path.rfind(Char('/'));
    const std::basic_string_view<Char> segment =
        slash == std::basic_string_view<Char>::npos ? path : path.substr(slash + 1);
    // An empty, "." or ".." segment can leave a different last segment after resolution, so
    // nothing is decided here: false sends the value on to full resolution.
    const bool dots = segment.size() <= 2 && std::all_of(segment.begin(), segment.end(),
                                                         [](Char c) { return c == Char('.'); });
    if (segment.empty() || dots) {
        return false;
    }
    // Blanks, controls, non-ASCII bytes, "%" and "\" may be altered by the address parser, so such
    // segments also go on to resolution rather than being judged on their text.
    for (const Char c : segment) {
        const auto u = static_cast<Unsigned>(c);
        if (u <= 0x20 || u >= 0x7F || c == Char('%') || c == Char('\\')) {
            return false;
        }
    }
    // The segment is ASCII now: an extension matches when its tail, upper-cased
    // letter for letter, is the extension (one with other letters never does).
    for (const QString& ext : extensions) {
        const size_t size = size_t(ext.size());
        if (segment.size() < size) {
            continue;
        }
        // Compares the last ext.size() characters of the segment, upper-cased, with the
        // extension's UTF-16 units. For "photo.jpg" and ".JPG", the tail ".jpg" upper-cases to
        // ".JPG" and matches, so the function returns false.
        const std::basic_string_view<Char> tail = segment.substr(segment.size() - size);
        bool same = true;
        for (size_t i = 0; i < size && same; ++i) {
            auto c = static_cast<char16_t>(static_cast<Unsigned>(tail[i]));
            if (c >= u'a' && c <= u'z') {
                c = char16_t(c - u'a' + u'A');
            }
            same = c == ext[qsizetype(i)].unicode();
        }
        if (same) {
            return false;
        }
    }
    // No extension matched the written-out segment, so the reference is skipped before any QString
    // or QUrl is made. An empty extension list also ends here, and then every plain segment is
    // skipped.
    return true;
}

// The QString overload views the UTF-16 units as char16_t, so the same template runs on 16-bit
// units.
bool PlainlyOtherType(QStringView value, const QStringList& extensions) {
    return PlainlyOtherType(std::u16string_view(value.utf16(), size_t(value.size())), extensions);
}

QUrl DocumentBase(const QUrl& pageAddress, const QString& baseHref);

// The PageReader listener for one page. base_, baseSeen_, seen_ and style_ carry state from one
// callback to the next, so the calls for a page have to arrive in document order.
class Collector final : public PageReader::Listener {
public:
    // The base starts as the page's address. types_ is held by reference, so the FileTypeSet must
    // outlive the collector.
    Collector(const QUrl& pageAddress, const FileTypeSet& types, qsizetype maxFiles)
        : pageAddress_(pageAddress), base_(pageAddress), types_(types), maxFiles_(maxFiles) {}

    void ElementStarted(std::string_view name, std::span<const PageAttribute> attributes) override {
        // Only an applet's codebase is looked up. It is passed to every Add from this element, so
        // that the applet's code and archive resolve under that folder.
        const Kind kind = KindOf(name, attributes);
        std::optional<std::string_view> codebase;
        if (kind == Kind::Applet) {
            codebase = Attribute(attributes, "codebase");
        }
        for (const PageAttribute& a : attributes) {
            // A style attribute on any element is read for url(...), whatever the element's kind,
            // and is never also taken as an ordinary reference.
            if (a.name == "style") {
                if (ContainsUrlCall(a.value)) {
                    for (const QString& url : CssUrls(QString::fromUtf8(a.value))) {
                        Add(url);
                    }
                }
                continue;
            }
            switch (TakeAttribute(kind, a.name)) {
                case Take::No:
                    break;
                case Take::Value:
                    // The cheap test runs on the parser's UTF-8 bytes before any conversion. Add
                    // repeats it on the QString, which also covers the srcset, list and CSS paths.
                    if (!PlainlyOtherType(a.value, types_.extensions())) {
                        Add(QString::fromUtf8(a.value), codebase);
                    }
                    break;
                case Take::Srcset:
                    // Only the largest candidate of a srcset is taken. An empty result is dropped
                    // by Add.
                    Add(LargestSrcsetCandidate(QString::fromUtf8(a.value)));
                    break;
                case Take::List:
                    // An archive value lists several files separated by commas. Empty items are
                    // skipped and the items are not trimmed here. Each item resolves under the
                    // codebase, like the code attribute.
                    for (QStringView item :
                         QString::fromUtf8(a.value).tokenize(u',', Qt::SkipEmptyParts)) {
                        Add(item.toString(), codebase);
                    }
                    break;
            }
        }
        // The loop above also walks the base element's attributes, but TakeAttribute gives No for
        // Base, so its href is never collected as a file.
        if (kind == Kind::Base && !baseSeen_) {
            if (std::optional<std::string_view> href = Attribute(attributes, "href")) {
                // The first <base href> counts, for what follows it: a
                // browser has fetched what stands before it by then.
                baseSeen_ = true;
                base_ = DocumentBase(pageAddress_, QString::fromUtf8(*href));
            }
        }
    }

    // A <style> element's text may arrive in several pieces. They are joined until StyleEnded, so
    // a url( split across two pieces is still found.
    void StyleText(std::string_view css) override { style_.append(css); }

    void StyleEnded() override {
        if (ContainsUrlCall(style_)) {
            for (const QString& url : CssUrls(QString::fromUtf8(style_))) {
                Add(url);
            }
        }
        // Cleared so that the next <style> element starts empty.
        style_.clear();
    }

    // Moves the result out, so it is called once, after the reader is done.
    PageFiles TakeFiles() { return std::move(result_); }

private:
    // Groups the tags that read the same attributes. KindOf returns Link, Meta and ImageInput only
    // when rel, property or name, or type qualifies; otherwise the tag is Other.
    enum class Kind {
        Other,
        Img,
        Source,
        Video,
        Audio,
        SrcOnly,
        ImageInput,
        Object,
        Param,
        Applet,
        Background,
        Link,
        Meta,
        Anchor,
        Base,
    };
    enum class Take { No, Value, Srcset, List };

    // Tag names are compared exactly, in lower case. For meta, a property that names no media
    // falls back to the name attribute, so <meta name="twitter:image"> counts as well as <meta
    // property="og:image">.
    static Kind KindOf(std::string_view name, std::span<const PageAttribute> attributes) {
        if (name == "img") {
            return Kind::Img;
        }
        if (name == "a") {
            return Kind::Anchor;
        }
        if (name == "source") {
            return Kind::Source;
        }
        if (name == "video") {
            return Kind::Video;
        }
        if (name == "audio") {
            return Kind::Audio;
        }
        if (name == "track" || name == "embed" || name == "bgsound") {
            return Kind::SrcOnly;
        }
        if (name == "input") {
            const std::optional<std::string_view> type = Attribute(attributes, "type");
            return type && EqualsNoCase(*type, "image") ? Kind::ImageInput : Kind::Other;
        }
        if (name == "object") {
            return Kind::Object;
        }
        if (name == "param") {
            return Kind::Param;
        }
        if (name == "applet") {
            return Kind::Applet;
        }
        if (name == "body" || name == "table" || name == "td") {
            return Kind::Background;
        }
        if (name == "link") {
            const std::optional<std::string_view> rel = Attribute(attributes, "rel");
            return rel && RelNamesPicture(*rel) ? Kind::Link : Kind::Other;
        }
        if (name == "meta") {
            std::optional<std::string_view> property = Attribute(attributes, "property");
            if (!property || !MetaNamesMedia(*property)) {
                property = Attribute(attributes, "name");
            }
            return property && MetaNamesMedia(*property) ? Kind::Meta : Kind::Other;
        }
        if (name == "base") {
            return Kind::Base;
        }
        return Kind::Other;
    }

    // Maps a kind and an attribute name to how the value is read: Value for one reference, Srcset
    // for a candidate list, List for comma-separated references, and No otherwise. For example,
    // (Img, "data-srcset") gives Srcset and (Applet, "archive") gives List.
    static Take TakeAttribute(Kind kind, std::string_view name) {
        switch (kind) {
            case Kind::Img:
            case Kind::Source:
                if (name == "src" || name == "data-src" || name == "data-lazy-src" ||
                    name == "data-original") {
                    return Take::Value;
                }
                return name == "srcset" || name == "data-srcset" ? Take::Srcset : Take::No;
            case Kind::Video:
                return name == "src" || name == "poster" ? Take::Value : Take::No;
            case Kind::Audio:
            case Kind::SrcOnly:
            case Kind::ImageInput:
                return name == "src" ? Take::Value : Take::No;
            case Kind::Object:
                return name == "data" ? Take::Value : Take::No;
            case Kind::Param:
                return name == "value" ? Take::Value : Take::No;
            case Kind::Applet:
                if (name == "code") {
                    return Take::Value;
                }
                return name == "archive" ? Take::List : Take::No;
            case Kind::Background:
                return name == "background" ? Take::Value : Take::No;
            case Kind::Link:
            case Kind::Anchor:
                return name == "href" ? Take::Value : Take::No;
            case Kind::Meta:
                return name == "content" ? Take::Value : Take::No;
            case Kind::Base:
            case Kind::Other:
                break;
        }
        return Take::No;
    }

    void Add(const QString& value, std::optional<std::string_view> codebase = std::nullopt);

    const QUrl pageAddress_;
    QUrl base_;  // the page's address, or its first <base href> once seen
    bool baseSeen_ = false;
    const FileTypeSet& types_;
    // Once files holds this many entries, later candidates are only counted in leftOut.
    const qsizetype maxFiles_;
    PageFiles result_;
    // Fetch addresses already taken. A later reference to the same address, for example one that
    // differs only in its fragment, is dropped.
    QSet<QString> seen_;
    // Text of the current <style> element, built up by StyleText.
    std::string style_;
};

// Where relative references are resolved once a <base href> is read: the
// base resolved against the page's address when it is an http or https
// address, else still the page's address.
QUrl DocumentBase(const QUrl& pageAddress, const QString& baseHref) {
    // Resolves against the page's address, so a relative base such as "/static/" becomes absolute.
    // A base that is not fetchable leaves the page's address in force.
    const ResolvedReference base = ResolveDecodedReference(pageAddress, baseHref);
    return base.fetchable ? base.address : pageAddress;
}

// An applet's codebase names a folder, written with or without its final "/".
QUrl CodebaseFolder(const QUrl& base, const QString& codebase) {
    // A blank codebase means none, and the base is used unchanged.
    if (codebase.trimmed().isEmpty()) {
        return base;
    }
    ResolvedReference folder = ResolveDecodedReference(base, codebase);
    // An address that is invalid or still relative after resolution, as for a saved page with no
    // address, also falls back to the base.
    if (!folder.address.isValid() || folder.address.isRelative()) {
        return base;
    }
    QString path = folder.address.path(QUrl::FullyEncoded);
    // Without the final "/", resolving "Main.class" against ".../classes" would replace "classes".
    // With the "/" appended, the result is ".../classes/Main.class".
    if (!path.endsWith(u'/')) {
        folder.address.setPath(path + u'/', QUrl::StrictMode);
    }
    return folder.address;
}

void Collector::Add(const QString& value, std::optional<std::string_view> codebase) {
    // Empty values, such as an empty srcset result, and names plainly of another type stop here,
    // before the limit check. So leftOut counts only candidates that passed this first test.
    if (value.isEmpty() || PlainlyOtherType(QStringView(value), types_.extensions())) {
        return;
    }
    if (result_.files.size() >= maxFiles_) {
        // Past the limit nothing is resolved any more: a hostile page must
        // not cost time for files that are not taken either.
        ++result_.leftOut;
        return;
    }
    // The codebase folder is worked out from the current base each time, so it follows any <base
    // href> read earlier.
    const QUrl from = codebase ? CodebaseFolder(base_, QString::fromUtf8(*codebase)) : base_;
    const ResolvedReference resolved = ResolveDecodedReference(from, value);
    QUrl address;
    QString addressText;
    if (resolved.address.isValid()) {
        if (!resolved.fetchable) {
            return;  // data:, javascript:, mailto: and the like
        }
        // The fragment is dropped so that "a.jpg#x" and "a.jpg#y" share one fetch address and one
        // entry in seen_.
        address = resolved.address.hasFragment() ? resolved.address.adjusted(QUrl::RemoveFragment)
                                                 : resolved.address;
        addressText = FetchAddressText(address);
    } else if (!base_.isValid() || base_.isRelative()) {
        // A saved page without an address: the reference as written.
        address = QUrl(resolved.reference, QUrl::TolerantMode);
        // With no absolute base to resolve against, only a valid relative reference is kept. An
        // absolute reference that failed to resolve is dropped here.
        if (!address.isValid() || !address.isRelative()) {
            return;
        }
        addressText = resolved.reference;
        // The fragment is cut from the text by hand, because the reference is otherwise kept
        // exactly as written.
        const qsizetype hash = addressText.indexOf(u'#');
        if (hash >= 0) {
            addressText.truncate(hash);
        }
    } else {
        // With a valid absolute base, a reference that did not resolve is dropped.
        return;
    }
    // The type is judged on the local name taken from the resolved address, so a query cannot make
    // "page.php?f=a.jpg" match.
    const QString localName = LocalNameFromAddress(address);
    // The type filter comes before seen_, so an address that does not match is never recorded. Of
    // the matching ones, only the first reference to each fetch address is kept, in document
    // order.
    if (!types_.Matches(localName) || seen_.contains(addressText)) {
        return;
    }
    seen_.insert(addressText);
    result_.files.append(PageFile{resolved.reference, addressText, localName});
}

}  // namespace

// The reader serves one Read call for this page, and the collector lives only as long as this
// call.
PageFiles CollectPageFiles(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           PageReader& reader, qsizetype maxFiles) {
    Collector collector(pageAddress, types, maxFiles);
    reader.Read(pageText, collector);
    return collector.TakeFiles();
}

PageFiles CollectPageFiles(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           qsizetype maxFiles) {
    // A new libxml2 reader is made for each call and destroyed on return.
    const std::unique_ptr<PageReader> reader = MakeLibxmlPageReader();
    return CollectPageFiles(pageText, pageAddress, types, *reader, maxFiles);
}

}  // namespace zamuro
