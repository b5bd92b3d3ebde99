#include "page_files.h"

#include <QSet>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "address_resolution.h"
#include "local_names.h"

namespace zamuro {
namespace {

constexpr bool IsHtmlSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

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

std::optional<std::string_view> Attribute(std::span<const PageAttribute> attributes,
                                          std::string_view name) {
    for (const PageAttribute& a : attributes) {
        if (a.name == name) {
            return a.value;
        }
    }
    return std::nullopt;
}

// The kept extensions as ASCII bytes in upper case, for judging a reference
// before it is even turned into text; empty when some extension is not ASCII.
std::vector<std::string> AsciiExtensions(const FileTypeSet& types) {
    std::vector<std::string> list;
    for (const QString& ext : types.extensions()) {
        for (const QChar c : ext) {
            if (c.unicode() >= 0x80) {
                return {};
            }
        }
        list.push_back(ext.toStdString());
    }
    return list;
}

// PlainlyOtherType on the parser's UTF-8 bytes, for the many references that
// name pages: true only when the name is plain ASCII and has another type.
bool PlainlyOtherTypeUtf8(std::string_view value, const std::vector<std::string>& extensions) {
    if (extensions.empty()) {
        return false;
    }
    const size_t end = std::min(value.find('?'), value.find('#'));
    const std::string_view path = value.substr(0, end);
    const size_t slash = path.rfind('/');
    const std::string_view segment =
        slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (segment.empty() || segment == "." || segment == "..") {
        return false;
    }
    for (const char c : segment) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '%' || c == '\\' || c == '&') {
            return false;
        }
    }
    for (const std::string& ext : extensions) {
        if (segment.size() < ext.size()) {
            continue;
        }
        const std::string_view tail = segment.substr(segment.size() - ext.size());
        bool same = true;
        for (size_t i = 0; i < ext.size() && same; ++i) {
            char c = tail[i];
            if (c >= 'a' && c <= 'z') {
                c = char(c - 'a' + 'A');
            }
            same = c == ext[i];
        }
        if (same) {
            return false;
        }
    }
    return true;
}

QUrl DocumentBase(const QUrl& pageAddress, const QString& baseHref);

class Collector final : public PageReader::Listener {
public:
    Collector(const QUrl& pageAddress, const FileTypeSet& types, qsizetype maxFiles)
        : pageAddress_(pageAddress),
          base_(pageAddress),
          types_(types),
          asciiExtensions_(AsciiExtensions(types)),
          maxFiles_(maxFiles) {}

    void ElementStarted(std::string_view name, std::span<const PageAttribute> attributes) override {
        const Kind kind = KindOf(name, attributes);
        std::optional<std::string_view> codebase;
        if (kind == Kind::Applet) {
            codebase = Attribute(attributes, "codebase");
        }
        for (const PageAttribute& a : attributes) {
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
                    if (!PlainlyOtherTypeUtf8(a.value, asciiExtensions_)) {
                        Add(QString::fromUtf8(a.value), codebase);
                    }
                    break;
                case Take::Srcset:
                    Add(LargestSrcsetCandidate(QString::fromUtf8(a.value)));
                    break;
                case Take::List:
                    for (QStringView item :
                         QString::fromUtf8(a.value).tokenize(u',', Qt::SkipEmptyParts)) {
                        Add(item.toString(), codebase);
                    }
                    break;
            }
        }
        if (kind == Kind::Base && !baseSeen_) {
            if (std::optional<std::string_view> href = Attribute(attributes, "href")) {
                // The first <base href> counts, for what follows it: a
                // browser has fetched what stands before it by then.
                baseSeen_ = true;
                base_ = DocumentBase(pageAddress_, QString::fromUtf8(*href));
            }
        }
    }

    void StyleText(std::string_view css) override { style_.append(css); }

    void StyleEnded() override {
        if (ContainsUrlCall(style_)) {
            for (const QString& url : CssUrls(QString::fromUtf8(style_))) {
                Add(url);
            }
        }
        style_.clear();
    }

    PageFiles TakeFiles() { return std::move(result_); }

private:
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
    const std::vector<std::string> asciiExtensions_;
    const qsizetype maxFiles_;
    PageFiles result_;
    QSet<QString> seen_;
    std::string style_;
};

// True when the name a reference ends with has none of the kept types,
// whatever the reference resolves against: resolving keeps a last path segment
// that is written out (not empty, "." or "..", and nothing in it that the
// address parser would change). Most references name pages, not files; this
// spares them the costly resolution.
bool PlainlyOtherType(QStringView value, const FileTypeSet& types) {
    qsizetype end = value.size();
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'?' || value[i] == u'#') {
            end = i;
            break;
        }
    }
    const QStringView path = value.first(end);
    const QStringView segment = path.sliced(path.lastIndexOf(u'/') + 1);
    if (segment.isEmpty() || segment == u"." || segment == u"..") {
        return false;
    }
    for (const QChar c : segment) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == u'%' || c == u'\\') {
            return false;
        }
    }
    return !types.Matches(segment);
}

// Where relative references are resolved once a <base href> is read: the
// base resolved against the page's address when it is an http or https
// address, else still the page's address.
QUrl DocumentBase(const QUrl& pageAddress, const QString& baseHref) {
    const ResolvedReference base = ResolveDecodedReference(pageAddress, baseHref);
    return base.fetchable ? base.address : pageAddress;
}

// An applet's codebase names a folder, written with or without its final "/".
QUrl CodebaseFolder(const QUrl& base, const QString& codebase) {
    if (codebase.trimmed().isEmpty()) {
        return base;
    }
    ResolvedReference folder = ResolveDecodedReference(base, codebase);
    if (!folder.address.isValid() || folder.address.isRelative()) {
        return base;
    }
    QString path = folder.address.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/')) {
        folder.address.setPath(path + u'/', QUrl::StrictMode);
    }
    return folder.address;
}

void Collector::Add(const QString& value, std::optional<std::string_view> codebase) {
    if (value.isEmpty() || PlainlyOtherType(value, types_)) {
        return;
    }
    if (result_.files.size() >= maxFiles_) {
        // Past the limit nothing is resolved any more: a hostile page must
        // not cost time for files that are not taken either.
        ++result_.leftOut;
        return;
    }
    const QUrl from = codebase ? CodebaseFolder(base_, QString::fromUtf8(*codebase)) : base_;
    const ResolvedReference resolved = ResolveDecodedReference(from, value);
    QUrl address;
    QString addressText;
    if (resolved.address.isValid()) {
        if (!resolved.fetchable) {
            return;  // data:, javascript:, mailto: and the like
        }
        address = resolved.address.hasFragment() ? resolved.address.adjusted(QUrl::RemoveFragment)
                                                 : resolved.address;
        addressText = FetchAddressText(address);
    } else if (!base_.isValid() || base_.isRelative()) {
        // A saved page without an address: the reference as written.
        address = QUrl(resolved.reference, QUrl::TolerantMode);
        if (!address.isValid() || !address.isRelative()) {
            return;
        }
        addressText = resolved.reference;
        const qsizetype hash = addressText.indexOf(u'#');
        if (hash >= 0) {
            addressText.truncate(hash);
        }
    } else {
        return;
    }
    const QString localName = LocalNameFromAddress(address);
    if (!types_.Matches(localName) || seen_.contains(addressText)) {
        return;
    }
    seen_.insert(addressText);
    result_.files.append(PageFile{resolved.reference, addressText, localName});
}

// One srcset candidate and what its descriptor says.
struct Candidate {
    QStringView url;
    double width = -1;
    double density = 1;
};

}  // namespace

QString LargestSrcsetCandidate(QStringView srcset) {
    std::optional<Candidate> best;
    bool bestByWidth = false;
    qsizetype i = 0;
    const qsizetype n = srcset.size();
    while (i < n) {
        while (i < n && (IsHtmlSpace(srcset[i]) || srcset[i] == u',')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        const qsizetype start = i;
        while (i < n && !IsHtmlSpace(srcset[i])) {
            ++i;
        }
        Candidate candidate;
        candidate.url = srcset.sliced(start, i - start);
        bool hasDescriptors = true;
        if (candidate.url.endsWith(u',')) {
            // "a.jpg, b.jpg 2x": the comma ends the candidate; it has none.
            while (candidate.url.endsWith(u',')) {
                candidate.url.chop(1);
            }
            hasDescriptors = false;
        }
        if (hasDescriptors) {
            // The descriptors run to the next comma outside parentheses.
            const qsizetype from = i;
            int depth = 0;
            while (i < n && (depth > 0 || srcset[i] != u',')) {
                if (srcset[i] == u'(') {
                    ++depth;
                } else if (srcset[i] == u')' && depth > 0) {
                    --depth;
                }
                ++i;
            }
            for (QStringView token :
                 srcset.sliced(from, i - from).tokenize(u' ', Qt::SkipEmptyParts)) {
                token = token.trimmed();
                if (token.size() < 2) {
                    continue;
                }
                bool ok = false;
                const double number = token.chopped(1).toDouble(&ok);
                if (!ok || number <= 0) {
                    continue;
                }
                if (token.endsWith(u'w')) {
                    candidate.width = number;
                } else if (token.endsWith(u'x')) {
                    candidate.density = number;
                }
            }
        }
        if (candidate.url.isEmpty()) {
            continue;
        }
        const bool byWidth = candidate.width > 0;
        bool better = !best.has_value();
        if (best) {
            if (byWidth != bestByWidth) {
                better = byWidth;  // widths say more than densities
            } else if (byWidth) {
                better = candidate.width > best->width;
            } else {
                better = candidate.density > best->density;
            }
        }
        if (better) {
            best = candidate;
            bestByWidth = byWidth;
        }
    }
    return best ? best->url.toString() : QString();
}

QStringList CssUrls(QStringView css) {
    QStringList urls;
    const qsizetype n = css.size();
    // Reads a CSS escape at css[i] == '\\'; appends what it stands for.
    const auto escape = [&](qsizetype& i, QString& out) {
        ++i;
        if (i >= n) {
            return;
        }
        qsizetype digits = 0;
        char32_t value = 0;
        while (i < n && digits < 6 && HexDigitValue(css[i].unicode()) >= 0) {
            value = value * 16 + char32_t(HexDigitValue(css[i].unicode()));
            ++i;
            ++digits;
        }
        if (digits == 0) {
            if (css[i] != u'\n') {
                out += css[i];
            }
            ++i;
            return;
        }
        if (i < n && IsHtmlSpace(css[i])) {
            ++i;
        }
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            value = QChar::ReplacementCharacter;
        }
        const char32_t code[1] = {value};
        out += QString::fromUcs4(code, 1);
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = css[i];
        if (c == u'/' && i + 1 < n && css[i + 1] == u'*') {
            const qsizetype end = css.indexOf(u"*/", i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // A string outside url(...) names nothing.
            for (++i; i < n && css[i] != c && css[i] != u'\n'; ++i) {
                if (css[i] == u'\\') {
                    ++i;
                }
            }
            ++i;
            continue;
        }
        const bool startsCall = (c == u'u' || c == u'U') && i + 4 <= n &&
                                css.sliced(i, 4).compare(u"url(", Qt::CaseInsensitive) == 0 &&
                                (i == 0 || !(css[i - 1].isLetterOrNumber() || css[i - 1] == u'-' ||
                                             css[i - 1] == u'_' || css[i - 1] == u'\\'));
        if (!startsCall) {
            ++i;
            continue;
        }
        i += 4;
        while (i < n && IsHtmlSpace(css[i])) {
            ++i;
        }
        QString url;
        if (i < n && (css[i] == u'"' || css[i] == u'\'')) {
            const QChar quote = css[i++];
            while (i < n && css[i] != quote && css[i] != u'\n') {
                if (css[i] == u'\\') {
                    escape(i, url);
                } else {
                    url += css[i++];
                }
            }
            ++i;
        } else {
            while (i < n && css[i] != u')' && !IsHtmlSpace(css[i])) {
                if (css[i] == u'\\') {
                    escape(i, url);
                } else {
                    url += css[i++];
                }
            }
        }
        while (i < n && css[i] != u')') {
            ++i;
        }
        if (!url.trimmed().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

PageFiles CollectPageFiles(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           PageReader& reader, qsizetype maxFiles) {
    Collector collector(pageAddress, types, maxFiles);
    reader.Read(pageText, collector);
    return collector.TakeFiles();
}

PageFiles CollectPageFiles(QStringView pageText, const QUrl& pageAddress, const FileTypeSet& types,
                           qsizetype maxFiles) {
    const std::unique_ptr<PageReader> reader = MakeLibxmlPageReader();
    return CollectPageFiles(pageText, pageAddress, types, *reader, maxFiles);
}

}  // namespace zamuro
