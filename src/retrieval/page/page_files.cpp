#include "page_files.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
#include "stream_plan.h"

namespace zamuro {
namespace {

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

bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && EqualsNoCase(text.substr(text.size() - end.size()), end);
}

// Calls `f` with each space-separated token of an attribute value until it
// returns true; true when one did.
template <typename F>
bool AnyToken(std::string_view value, F f) {
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && IsAsciiSpace(value[i])) {
            ++i;
        }
        size_t j = i;
        while (j < value.size() && !IsAsciiSpace(value[j])) {
            ++j;
        }
        if (j > i && f(value.substr(i, j - i))) {
            return true;
        }
        i = j;
    }
    return false;
}

// The rel tokens that mark a picture: every kind of icon ("icon",
// "apple-touch-icon", "mask-icon", "android-icon"...), the share picture, and
// what the page asks to be loaded early (its type decides).
bool RelNamesPicture(std::string_view rel) {
    return AnyToken(rel, [](std::string_view token) {
        return EndsWithNoCase(token, "icon") ||
               EqualsNoCase(token, "apple-touch-icon-precomposed") ||
               EqualsNoCase(token, "image_src") || EqualsNoCase(token, "preload");
    });
}

// The attributes lazy-loading scripts keep the real address in, on any
// element, until the element comes into view.
// Backgrounds are not versions of the element's picture; data-full and the
// like name its larger version.
enum class Lazy { No, Value, Background, Full, Srcset };
Lazy LazyAttribute(std::string_view name) {
    if (!name.starts_with("data-")) {
        return Lazy::No;
    }
    if (name == "data-src" || name == "data-original" || name == "data-lazy-src") {
        return Lazy::Value;
    }
    if (name == "data-bg" || name == "data-background") {
        return Lazy::Background;
    }
    if (name == "data-full" || name == "data-large" || name == "data-hi-res") {
        return Lazy::Full;
    }
    return name == "data-srcset" ? Lazy::Srcset : Lazy::No;
}

// The playlist type a <video> or <source> declares (".M3U8", ".MPD"); empty
// for any other.
QString PlaylistTypeOf(std::optional<std::string_view> type) {
    if (!type) {
        return {};
    }
    std::string_view t = *type;
    while (!t.empty() && IsAsciiSpace(t.front())) {
        t.remove_prefix(1);
    }
    while (!t.empty() && IsAsciiSpace(t.back())) {
        t.remove_suffix(1);
    }
    t = t.substr(0, t.find(';'));
    if (EqualsNoCase(t, "application/x-mpegurl") ||
        EqualsNoCase(t, "application/vnd.apple.mpegurl") || EqualsNoCase(t, "audio/mpegurl")) {
        return QStringLiteral(".M3U8");
    }
    return EqualsNoCase(t, "application/dash+xml") ? QStringLiteral(".MPD") : QString();
}

// Whether an attribute's value is a playlist's address (by its name).
bool NamesPlaylist(std::string_view value) {
    const std::string_view path = value.substr(0, std::min(value.find('?'), value.find('#')));
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.find_first_of(" <>{}\"") != std::string_view::npos) {
        return false;
    }
    const std::string_view extension = path.substr(dot);
    return EqualsNoCase(extension, ".m3u8") || EqualsNoCase(extension, ".mpd");
}

// The picture types a version group is made of, judged on the name.
bool IsPictureName(const QString& name) {
    static const QStringList kPictures = {
        QStringLiteral(".jpg"),  QStringLiteral(".jpeg"), QStringLiteral(".png"),
        QStringLiteral(".gif"),  QStringLiteral(".webp"), QStringLiteral(".bmp"),
        QStringLiteral(".avif"), QStringLiteral(".ico"),  QStringLiteral(".svg")};
    return std::any_of(kPictures.begin(), kPictures.end(), [&name](const QString& extension) {
        return name.endsWith(extension, Qt::CaseInsensitive);
    });
}

// How large a version the page presents a file as, within its group: the
// tier first, then (for srcset candidates) the width or density.
enum class VersionTier { Src = 0, LazySrc, SrcsetDensity, SrcsetWidth, Full, Linked };
double VersionRank(VersionTier tier, double measure = 0) {
    constexpr double kStep = 1e9;
    return double(int(tier)) * kStep + std::clamp(measure, 0.0, kStep - 1);
}
double SrcsetRank(const SrcsetCandidate& candidate) {
    return candidate.width > 0 ? VersionRank(VersionTier::SrcsetWidth, candidate.width)
                               : VersionRank(VersionTier::SrcsetDensity, candidate.density);
}

// The microdata properties whose value names a picture or a media file.
bool ItemPropNamesMedia(std::string_view itemprop) {
    return AnyToken(itemprop, [](std::string_view token) {
        return token == "image" || token == "contentUrl" || token == "thumbnailUrl";
    });
}

// The attribute that holds a microdata property's address on this element;
// empty for elements whose value is their text.
std::string_view MicrodataUrlAttribute(std::string_view element) {
    if (element == "meta") {
        return "content";
    }
    if (element == "a" || element == "area" || element == "link") {
        return "href";
    }
    if (element == "object") {
        return "data";
    }
    if (element == "img" || element == "audio" || element == "video" || element == "source" ||
        element == "embed" || element == "iframe" || element == "track") {
        return "src";
    }
    return {};
}

bool IsJsonLd(std::string_view type) {
    while (!type.empty() && IsAsciiSpace(type.front())) {
        type.remove_prefix(1);
    }
    while (!type.empty() && IsAsciiSpace(type.back())) {
        type.remove_suffix(1);
    }
    return EqualsNoCase(type, "application/ld+json");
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
    const size_t end = std::min(value.find(Char('?')), value.find(Char('#')));
    const std::basic_string_view<Char> path = value.substr(0, end);
    const size_t slash = path.rfind(Char('/'));
    const std::basic_string_view<Char> segment =
        slash == std::basic_string_view<Char>::npos ? path : path.substr(slash + 1);
    const bool dots = segment.size() <= 2 && std::all_of(segment.begin(), segment.end(),
                                                         [](Char c) { return c == Char('.'); });
    if (segment.empty() || dots) {
        return false;
    }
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
    return true;
}

bool PlainlyOtherType(QStringView value, const QStringList& extensions) {
    return PlainlyOtherType(std::u16string_view(value.utf16(), size_t(value.size())), extensions);
}

// Which attribute of which element names a file, how its value is read,
// and what place it is: the one table of the whole-page reading.
enum class Take { No, Value, Srcset, List, Css };
// An element some of whose kind name no file: an <input> that is not an
// image button, a <link> that does not name a picture, a <meta> that does
// not name media.
enum class Only { Always, ImageInput, PictureLink, MediaMeta };
struct AttributeRule {
    std::string_view element;
    std::string_view attribute;
    Take take;
    FileOrigin origin;
    Only only = Only::Always;
};
constexpr AttributeRule kAttributeRules[] = {
    {"img", "src", Take::Value, FileOrigin::ImgSrc},
    {"img", "srcset", Take::Srcset, FileOrigin::ImgSrcset},
    {"source", "src", Take::Value, FileOrigin::SourceSrc},
    {"source", "srcset", Take::Srcset, FileOrigin::SourceSrcset},
    {"video", "src", Take::Value, FileOrigin::Video},
    {"video", "poster", Take::Value, FileOrigin::Poster},
    {"audio", "src", Take::Value, FileOrigin::Audio},
    {"track", "src", Take::Value, FileOrigin::Track},
    {"embed", "src", Take::Value, FileOrigin::Embed},
    {"bgsound", "src", Take::Value, FileOrigin::Embed},
    {"iframe", "src", Take::Value, FileOrigin::Frame},
    {"frame", "src", Take::Value, FileOrigin::Frame},
    {"input", "src", Take::Value, FileOrigin::ImageInput, Only::ImageInput},
    {"object", "data", Take::Value, FileOrigin::Embed},
    {"param", "value", Take::Value, FileOrigin::Embed},
    {"applet", "code", Take::Value, FileOrigin::Embed},
    {"applet", "archive", Take::List, FileOrigin::Embed},
    {"body", "background", Take::Value, FileOrigin::Background},
    {"table", "background", Take::Value, FileOrigin::Background},
    {"td", "background", Take::Value, FileOrigin::Background},
    {"link", "href", Take::Value, FileOrigin::IconLink, Only::PictureLink},
    {"meta", "content", Take::Value, FileOrigin::Meta, Only::MediaMeta},
    {"a", "href", Take::Value, FileOrigin::Link},
};

bool Holds(Only only, std::span<const PageAttribute> attributes) {
    switch (only) {
        case Only::Always:
            return true;
        case Only::ImageInput: {
            const std::optional<std::string_view> type = FindAttribute(attributes, "type");
            return type && EqualsNoCase(*type, "image");
        }
        case Only::PictureLink: {
            const std::optional<std::string_view> rel = FindAttribute(attributes, "rel");
            return rel && RelNamesPicture(*rel);
        }
        case Only::MediaMeta: {
            std::optional<std::string_view> property = FindAttribute(attributes, "property");
            if (!property || !MetaNamesMedia(*property)) {
                property = FindAttribute(attributes, "name");
            }
            return property && MetaNamesMedia(*property);
        }
    }
    return false;
}

// The rules of one element, empty for an element that names no file.
std::span<const AttributeRule> RulesOf(std::string_view element,
                                       std::span<const PageAttribute> attributes) {
    const AttributeRule* first =
        std::find_if(std::begin(kAttributeRules), std::end(kAttributeRules),
                     [&](const AttributeRule& rule) { return rule.element == element; });
    const AttributeRule* last =
        std::find_if(first, std::end(kAttributeRules),
                     [&](const AttributeRule& rule) { return rule.element != element; });
    if (first == last || !Holds(first->only, attributes)) {
        return {};
    }
    return {first, last};
}

QUrl DocumentBase(const QUrl& pageAddress, const QString& baseHref);

class Collector final : public PageReader::Listener {
public:
    Collector(const QUrl& pageAddress, const FileTypeSet& types, qsizetype maxFiles)
        : pageAddress_(pageAddress), base_(pageAddress), types_(types), maxFiles_(maxFiles) {}

    void ElementStarted(std::string_view name, std::span<const PageAttribute> attributes) override {
        EnterElement(name);
        Element element;
        element.rules = RulesOf(name, attributes);
        element.picture = name == "img" || (name == "source" && pictureGroup_ >= 0);
        element.anchor = name == "a";
        if (name == "applet") {
            element.codebase = FindAttribute(attributes, "codebase");
        }
        if (const std::optional<std::string_view> itemprop = FindAttribute(attributes, "itemprop");
            itemprop && ItemPropNamesMedia(*itemprop)) {
            element.itemAttribute = MicrodataUrlAttribute(name);
        }
        // <video src> and <source src> typed as a playlist are streams, named so or not.
        QString playlistType;
        if (name == "video" || name == "source") {
            playlistType = PlaylistTypeOf(FindAttribute(attributes, "type"));
        }
        for (const PageAttribute& a : attributes) {
            if (a.name == "src" && !playlistType.isEmpty()) {
                Add(QString::fromUtf8(a.value), Taking(element, a).origin, element.codebase,
                    playlistType);
                continue;
            }
            if (a.name == "style") {
                AddCssUrls(a.value, FileOrigin::CssUrl);
                continue;
            }
            TakeAttribute(element, a, Taking(element, a));
        }
        if (name == "base" && !baseSeen_) {
            if (std::optional<std::string_view> href = FindAttribute(attributes, "href")) {
                // The first <base href> counts, for what follows it: a
                // browser has fetched what stands before it by then.
                baseSeen_ = true;
                base_ = DocumentBase(pageAddress_, QString::fromUtf8(*href));
            }
        }
        if (name == "style") {
            raw_ = Raw::Style;
        } else if (name == "script") {
            const std::optional<std::string_view> type = FindAttribute(attributes, "type");
            raw_ = type && IsJsonLd(*type) ? Raw::JsonLd : Raw::Ignored;
        }
    }

    void ElementEnded(std::string_view name) override {
        if (name == "noscript") {
            noscriptDepth_ = std::max(0, noscriptDepth_ - 1);
        } else if (name == "a") {
            anchor_ = {};
        } else if (name == "picture") {
            pictureGroup_ = -1;
        }
    }

    void RawText(std::string_view, std::string_view text) override {
        if (raw_ != Raw::Ignored) {
            rawText_.append(text);
        }
    }

    void RawTextEnded(std::string_view) override {
        if (raw_ == Raw::Style) {
            AddCssUrls(rawText_, FileOrigin::CssUrl);
        } else if (raw_ == Raw::JsonLd) {
            const QJsonDocument json = QJsonDocument::fromJson(
                QByteArray::fromRawData(rawText_.data(), qsizetype(rawText_.size())));
            AddJsonLdFiles(json.isArray() ? QJsonValue(json.array()) : QJsonValue(json.object()),
                           0);
        }
        rawText_.clear();
        raw_ = Raw::Ignored;
    }

    PageFiles TakeFiles() {
        // A group of one is no choice: the file stands alone. The others are
        // numbered from 0 in page order.
        QHash<qsizetype, qsizetype> members;
        for (const PageFile& file : result_.files) {
            if (file.versionGroup >= 0) {
                ++members[file.versionGroup];
            }
        }
        QHash<qsizetype, qsizetype> numbers;
        for (PageFile& file : result_.files) {
            if (file.versionGroup < 0) {
                continue;
            }
            if (members.value(file.versionGroup) < 2) {
                file.versionGroup = -1;
                file.versionRank = 0;
                continue;
            }
            const auto it = numbers.constFind(file.versionGroup);
            file.versionGroup = it != numbers.constEnd()
                                    ? *it
                                    : *numbers.insert(file.versionGroup, qsizetype(numbers.size()));
        }
        return std::move(result_);
    }

private:
    // What the text of the <style> or <script> being read is.
    enum class Raw { Ignored, Style, JsonLd };

    // The element whose attributes are being read.
    struct Element {
        std::span<const AttributeRule> rules;
        bool picture = false;  // an <img>, or a <source> of a <picture>
        bool anchor = false;
        std::optional<std::string_view> codebase;  // an applet's
        std::string_view itemAttribute;            // the microdata attribute naming media
        qsizetype group = -1;                      // of the versions it names, once one is
    };
    // How one attribute is taken, and what version of the element's picture
    // it is, if one.
    struct Taken {
        Take take = Take::No;
        FileOrigin origin = FileOrigin::Unknown;
        std::optional<VersionTier> tier;
    };

    void EnterElement(std::string_view name) {
        if (name == "noscript") {
            ++noscriptDepth_;
        } else if (name == "a") {
            anchor_ = {};  // links do not nest: a new one ends the last
        } else if (name == "picture") {
            // Its sources and img are one picture, with the link around it.
            pictureGroup_ = LinkedGroup();
            if (pictureGroup_ < 0) {
                pictureGroup_ = nextGroup_++;
            }
        }
    }

    // A background kept for later is often written as CSS.
    static Take LazyTake(std::string_view value) {
        return ContainsUrlCall(value) ? Take::Css : Take::Value;
    }

    static Taken Taking(const Element& element, const PageAttribute& a) {
        const std::string_view attribute = a.name;
        Taken taken;
        for (const AttributeRule& rule : element.rules) {
            if (rule.attribute == attribute) {
                taken.take = rule.take;
                taken.origin = rule.origin;
            }
        }
        if ((element.picture && attribute == "src") || (element.anchor && attribute == "href")) {
            taken.tier = element.anchor ? VersionTier::Linked : VersionTier::Src;
        }
        if (taken.take == Take::No) {
            const Lazy lazy = LazyAttribute(attribute);
            if (lazy == Lazy::Srcset) {
                taken.take = Take::Srcset;
                taken.origin = FileOrigin::LazySrcset;
            } else if (lazy == Lazy::Full) {
                taken.take = LazyTake(a.value);
                taken.origin = FileOrigin::FullVersion;
                taken.tier = VersionTier::Full;
            } else if (lazy != Lazy::No) {
                taken.take = LazyTake(a.value);
                taken.origin = FileOrigin::LazySrc;
                if (lazy == Lazy::Value) {
                    taken.tier = VersionTier::LazySrc;
                }
            }
        }
        // A player's own attribute (data-hls, data-stream-url...) naming a playlist.
        if (taken.take == Take::No && attribute.starts_with("data-") && NamesPlaylist(a.value)) {
            taken.take = Take::Value;
            taken.origin = FileOrigin::LazySrc;
        }
        if (taken.take == Take::No && !element.itemAttribute.empty() &&
            attribute == element.itemAttribute) {
            taken.take = Take::Value;
            taken.origin = FileOrigin::Microdata;
        }
        return taken;
    }

    void TakeAttribute(Element& element, const PageAttribute& a, const Taken& taken) {
        switch (taken.take) {
            case Take::No:
                break;
            case Take::Value:
                if (!PlainlyOtherType(a.value, types_.extensions())) {
                    const qsizetype added =
                        Add(QString::fromUtf8(a.value), taken.origin, element.codebase);
                    if (element.anchor && taken.tier) {
                        // A group only once a picture shows inside the link.
                        if (added >= 0 && IsPictureName(result_.files[added].localName)) {
                            anchor_.file = added;
                        }
                    } else if (taken.tier) {
                        Join(element, added, VersionRank(*taken.tier));
                    }
                }
                break;
            case Take::Srcset: {
                const SrcsetCandidate largest = LargestSrcset(QString::fromUtf8(a.value));
                const qsizetype added = Add(largest.url, taken.origin);
                if (element.picture || taken.origin == FileOrigin::LazySrcset) {
                    Join(element, added, SrcsetRank(largest));
                }
                break;
            }
            case Take::List:
                for (QStringView item :
                     QString::fromUtf8(a.value).tokenize(u',', Qt::SkipEmptyParts)) {
                    Add(item.toString(), taken.origin, element.codebase);
                }
                break;
            case Take::Css:
                AddCssUrls(a.value, taken.origin);
                break;
        }
    }

    // The versions one element names of one picture join one group.
    void Join(Element& element, qsizetype index, double rank) {
        if (index < 0 || !IsPictureName(result_.files[index].localName)) {
            return;
        }
        if (element.group < 0) {
            if (element.picture) {
                element.group = pictureGroup_ >= 0 ? pictureGroup_ : LinkedGroup();
            }
            if (element.group < 0) {
                element.group = nextGroup_++;
            }
        }
        result_.files[index].versionGroup = element.group;
        result_.files[index].versionRank = rank;
    }

    // The index of the file added, or -1 when none was (skipped, or named
    // before).
    // `forcedType` (".M3U8", ".MPD"): a playlist the element declares by its
    // type, whatever its name.
    qsizetype Add(const QString& value, FileOrigin origin,
                  std::optional<std::string_view> codebase = std::nullopt,
                  const QString& forcedType = QString());

    void AddCssUrls(std::string_view css, FileOrigin origin) {
        if (ContainsUrlCall(css)) {
            for (const QString& url : CssUrls(QString::fromUtf8(css))) {
                Add(url, origin);
            }
        }
    }

    // The group of the link to a picture being read, for a picture inside
    // it; -1 outside such a link.
    qsizetype LinkedGroup() {
        if (anchor_.file < 0) {
            return -1;
        }
        if (anchor_.group < 0) {
            anchor_.group = nextGroup_++;
            result_.files[anchor_.file].versionGroup = anchor_.group;
            result_.files[anchor_.file].versionRank = VersionRank(VersionTier::Linked);
        }
        return anchor_.group;
    }

    void AddJsonLdFiles(const QJsonValue& value, int depth);
    void AddJsonLdReference(const QJsonValue& value, int depth);

    const QUrl pageAddress_;
    QUrl base_;  // the page's address, or its first <base href> once seen
    bool baseSeen_ = false;
    const FileTypeSet& types_;
    const qsizetype maxFiles_;
    PageFiles result_;
    QSet<QString> seen_;
    Raw raw_ = Raw::Ignored;
    std::string rawText_;  // the <style> or JSON-LD text being read
    int noscriptDepth_ = 0;
    // The link being read, when it names a picture first: its file and,
    // once a picture shows inside, its group.
    struct Anchor {
        qsizetype file = -1;
        qsizetype group = -1;
    } anchor_;
    qsizetype pictureGroup_ = -1;  // of the <picture> being read
    qsizetype nextGroup_ = 0;
};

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

qsizetype Collector::Add(const QString& value, FileOrigin origin,
                         std::optional<std::string_view> codebase, const QString& forcedType) {
    const bool forced = !forcedType.isEmpty() && types_.extensions().contains(forcedType);
    if (value.isEmpty() || (!forced && PlainlyOtherType(QStringView(value), types_.extensions()))) {
        return -1;
    }
    if (result_.files.size() >= maxFiles_) {
        // Past the limit nothing is resolved any more: a hostile page must
        // not cost time for files that are not taken either.
        ++result_.leftOut;
        return -1;
    }
    const QUrl from = codebase ? CodebaseFolder(base_, QString::fromUtf8(*codebase)) : base_;
    const ResolvedReference resolved = ResolveDecodedReference(from, value);
    QUrl address;
    QString addressText;
    if (resolved.address.isValid()) {
        if (!resolved.fetchable) {
            return -1;  // data:, javascript:, mailto: and the like
        }
        address = resolved.address.hasFragment() ? resolved.address.adjusted(QUrl::RemoveFragment)
                                                 : resolved.address;
        addressText = FetchAddressText(address);
    } else if (!base_.isValid() || base_.isRelative()) {
        // A saved page without an address: the reference as written.
        address = QUrl(resolved.reference, QUrl::TolerantMode);
        if (!address.isValid() || !address.isRelative()) {
            return -1;
        }
        addressText = resolved.reference;
        const qsizetype hash = addressText.indexOf(u'#');
        if (hash >= 0) {
            addressText.truncate(hash);
        }
    } else {
        return -1;
    }
    const QString localName = LocalNameFromAddress(address);
    if ((!forced && !types_.Matches(localName)) || seen_.contains(addressText)) {
        return -1;
    }
    seen_.insert(addressText);
    result_.files.append(PageFile{resolved.reference, addressText, localName,
                                  noscriptDepth_ > 0 ? FileOrigin::Noscript : origin});
    result_.files.back().stream = forced || IsPlaylistName(localName);
    return result_.files.size() - 1;
}

// Linked data names a thing's pictures and media under "image", "contentUrl"
// and "thumbnailUrl", as an address, a list of them, or an object (an
// ImageObject...) with its own "url"; a media object's "url" is the file too.
// Everything is searched, nested objects and "@graph" lists included, each
// object in its keys' order.
constexpr int kMaxJsonDepth = 32;

bool IsMediaObjectType(const QJsonValue& type) {
    static const QStringList kTypes = {
        QStringLiteral("ImageObject"), QStringLiteral("VideoObject"), QStringLiteral("AudioObject"),
        QStringLiteral("MediaObject"), QStringLiteral("3DModel"),
    };
    if (type.isArray()) {
        const QJsonArray types = type.toArray();
        return std::any_of(types.begin(), types.end(),
                           [](const QJsonValue& t) { return kTypes.contains(t.toString()); });
    }
    return kTypes.contains(type.toString());
}

void Collector::AddJsonLdFiles(const QJsonValue& value, int depth) {
    if (depth > kMaxJsonDepth) {
        return;
    }
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            AddJsonLdFiles(item, depth + 1);
        }
        return;
    }
    if (!value.isObject()) {
        return;
    }
    const QJsonObject object = value.toObject();
    const bool mediaObject = IsMediaObjectType(object.value(QStringLiteral("@type")));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key == u"image" || key == u"contentUrl" || key == u"thumbnailUrl" ||
            (mediaObject && key == u"url")) {
            AddJsonLdReference(it.value(), depth + 1);
        } else {
            AddJsonLdFiles(it.value(), depth + 1);
        }
    }
}

void Collector::AddJsonLdReference(const QJsonValue& value, int depth) {
    if (depth > kMaxJsonDepth) {
        return;
    }
    if (value.isString()) {
        Add(value.toString(), FileOrigin::JsonLd);
    } else if (value.isArray()) {
        for (const QJsonValue& item : value.toArray()) {
            AddJsonLdReference(item, depth + 1);
        }
    } else if (value.isObject()) {
        const QJsonValue url = value.toObject().value(QStringLiteral("url"));
        if (url.isString()) {
            Add(url.toString(), FileOrigin::JsonLd);
        }
        AddJsonLdFiles(value, depth + 1);
    }
}

}  // namespace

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
