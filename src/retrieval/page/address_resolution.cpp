/*
 * Turns a reference as a page wrote it into an address to fetch, in the order a browser works.
 * DecodeCharacterReferences expands numeric and named character references, using DecodeNumeric
 * and DecodeNamed, which each report how many characters they consumed. ResolveDecodedReference
 * then strips surrounding blanks and inner tabs and line breaks, parses the text tolerantly,
 * resolves it against the page address and marks whether the result is fetchable. ResolveReference
 * chains decoding and resolving; the QStringView overload of ResolveDecodedReference only copies
 * into the QString overload.
 */
#include "address_resolution.h"

namespace zamuro {
namespace {

// One entry of the named-reference table; names are compared case-sensitively, so "Auml" and
// "auml" are separate entries.
struct NamedReference {
    const char16_t* name;
    char16_t value;
    bool legacy;  // decoded even without its ";" (browsers keep this for old pages)
};

// The references that pages actually put in addresses and file names.
constexpr NamedReference kNamed[] = {
    {u"amp", u'&', true},       {u"lt", u'<', true},       {u"gt", u'>', true},
    {u"quot", u'"', true},      {u"apos", u'\'', false},   {u"nbsp", 0x00A0, true},
    {u"copy", 0x00A9, true},    {u"reg", 0x00AE, true},    {u"trade", 0x2122, false},
    {u"shy", 0x00AD, true},     {u"deg", 0x00B0, true},    {u"middot", 0x00B7, true},
    {u"times", 0x00D7, true},   {u"divide", 0x00F7, true}, {u"sect", 0x00A7, true},
    {u"para", 0x00B6, true},    {u"laquo", 0x00AB, true},  {u"raquo", 0x00BB, true},
    {u"iexcl", 0x00A1, true},   {u"iquest", 0x00BF, true}, {u"cent", 0x00A2, true},
    {u"pound", 0x00A3, true},   {u"yen", 0x00A5, true},    {u"euro", 0x20AC, false},
    {u"ndash", 0x2013, false},  {u"mdash", 0x2014, false}, {u"lsquo", 0x2018, false},
    {u"rsquo", 0x2019, false},  {u"ldquo", 0x201C, false}, {u"rdquo", 0x201D, false},
    {u"hellip", 0x2026, false}, {u"bull", 0x2022, false},  {u"auml", 0x00E4, true},
    {u"ouml", 0x00F6, true},    {u"uuml", 0x00FC, true},   {u"Auml", 0x00C4, true},
    {u"Ouml", 0x00D6, true},    {u"Uuml", 0x00DC, true},   {u"szlig", 0x00DF, true},
    {u"eacute", 0x00E9, true},  {u"egrave", 0x00E8, true}, {u"aacute", 0x00E1, true},
    {u"agrave", 0x00E0, true},  {u"oacute", 0x00F3, true}, {u"iacute", 0x00ED, true},
    {u"uacute", 0x00FA, true},  {u"ntilde", 0x00F1, true}, {u"ccedil", 0x00E7, true},
    {u"Eacute", 0x00C9, true},
};

// Numeric references to 0x80-0x9F name the windows-1252 characters there.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// ASCII only, so any non-ASCII letter ends a reference name.
constexpr bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Decodes a numeric reference at text[i] == '&', text[i + 1] == '#'. Returns the
// number of characters it took (0 when it is not one) and appends its value.
qsizetype DecodeNumeric(QStringView text, qsizetype i, QString& out) {
    // Example: "&#x26;" sets hex, digits start at i + 3, value becomes 0x26, the ";" is taken too
    // and 6 is returned.
    qsizetype j = i + 2;
    const bool hex = j < text.size() && (text[j] == u'x' || text[j] == u'X');
    if (hex) {
        ++j;
    }
    const qsizetype digitsStart = j;
    char32_t value = 0;
    bool overflow = false;
    while (j < text.size()) {
        const int d = hex ? HexDigitValue(text[j].unicode())
                          : (text[j] >= u'0' && text[j] <= u'9' ? text[j].unicode() - u'0' : -1);
        if (d < 0) {
            break;
        }
        value = value * (hex ? 16 : 10) + char32_t(d);
        // Once the value is past U+10FFFF, further digits still advance j, so the whole digit run
        // is consumed even though the result is discarded.
        if (value > 0x10FFFF) {
            overflow = true;
            value = 0x110000;  // keeps the loop from wrapping
        }
        ++j;
    }
    // "&#;" or "&#x" with no digits consume nothing, so the caller copies the "&" as written.
    if (j == digitsStart) {
        return 0;
    }
    // The ";" is optional; without it the reference ends at the first non-digit.
    if (j < text.size() && text[j] == u';') {
        ++j;
    }
    // Zero, surrogate code points and anything beyond U+10FFFF all become U+FFFD.
    if (overflow || value == 0 || (value >= 0xD800 && value <= 0xDFFF)) {
        out += QChar(QChar::ReplacementCharacter);
    } else if (value >= 0x80 && value <= 0x9F) {
        out += QChar(kWindows1252[value - 0x80]);
    } else {
        const char32_t code[1] = {value};
        out += QString::fromUcs4(code, 1);
    }
    return j - i;
}

// Example: "&amp;" appends "&" and returns 5; "&copy " appends U+00A9 and returns 5, leaving the
// space to the caller.
qsizetype DecodeNamed(QStringView text, qsizetype i, QString& out) {
    qsizetype j = i + 1;
    // The name is cut after 8 characters, longer than every table entry, so longer runs never
    // match.
    while (j < text.size() && IsAsciiAlnum(text[j].unicode()) && j - i <= 8) {
        ++j;
    }
    const QStringView name = text.sliced(i + 1, j - i - 1);
    // "&" followed by a non-alphanumeric character is no reference.
    if (name.isEmpty()) {
        return 0;
    }
    const bool semicolon = j < text.size() && text[j] == u';';
    const char16_t next = j < text.size() ? text[j].unicode() : 0;
    for (const NamedReference& ref : kNamed) {
        if (name != QStringView(ref.name)) {
            continue;
        }
        if (semicolon) {
            out += QChar(ref.value);
            return j + 1 - i;
        }
        // Without ";" only the legacy names, and not where "=" or a letter
        // follows, so that "?a=1&copy=2" keeps its query.
        if (ref.legacy && next != u'=' && !IsAsciiAlnum(next)) {
            out += QChar(ref.value);
            return j - i;
        }
        // A known name that fails both the ";" and the legacy case stays as written.
        return 0;
    }
    return 0;
}

constexpr bool IsBlankOrControl(char16_t c) {
    return c <= 0x20;
}

}  // namespace

int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

QString DecodeCharacterReferences(QStringView text) {
    // Without any "&" nothing can change, so the text is returned without the per-character loop.
    const qsizetype first = text.indexOf(u'&');
    if (first < 0) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    out += text.first(first);
    for (qsizetype i = first; i < text.size();) {
        if (text[i] != u'&') {
            out += text[i++];
            continue;
        }
        qsizetype taken = 0;
        if (i + 1 < text.size() && text[i + 1] == u'#') {
            taken = DecodeNumeric(text, i, out);
        } else {
            taken = DecodeNamed(text, i, out);
        }
        // An unrecognised "&" is copied and the scan resumes at the next character, so "&&amp;"
        // becomes "&&".
        if (taken == 0) {
            out += text[i++];
        } else {
            i += taken;
        }
    }
    return out;
}

bool IsFetchable(const QUrl& address) {
    if (!address.isValid() || address.host().isEmpty()) {
        return false;
    }
    const QString scheme = address.scheme();
    return scheme == u"http" || scheme == u"https";
}

ResolvedReference ResolveReference(const QUrl& pageAddress, QStringView asWritten) {
    return ResolveDecodedReference(pageAddress, DecodeCharacterReferences(asWritten));
}

ResolvedReference ResolveDecodedReference(const QUrl& pageAddress, QStringView value) {
    return ResolveDecodedReference(pageAddress, value.toString());
}

// `resolved.reference` is filled even when no address results, so callers can still report what
// the page wrote.
ResolvedReference ResolveDecodedReference(const QUrl& pageAddress, const QString& value) {
    ResolvedReference resolved;
    // What a browser's address parser does first: drop leading and trailing
    // blanks and control characters, and every tab and line break inside.
    // The text is copied only when that changes it.
    QString text = value;
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && IsBlankOrControl(text[from].unicode())) {
        ++from;
    }
    while (to > from && IsBlankOrControl(text[to - 1].unicode())) {
        --to;
    }
    if (from > 0 || to < text.size()) {
        text = text.sliced(from, to - from);
    }
    if (text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r')) {
        text.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    }
    resolved.reference = text;

    // Tolerant mode accepts stray characters such as spaces that strict parsing would reject.
    const QUrl reference(text, QUrl::TolerantMode);
    if (!reference.isValid()) {
        // The address stays a default, invalid QUrl and fetchable stays false.
        return resolved;
    }
    // A relative page address cannot serve as a base, so it is treated like no page address.
    if (pageAddress.isValid() && !pageAddress.isRelative()) {
        resolved.address = pageAddress.resolved(reference);
    } else if (!reference.isRelative()) {
        // No page address: an absolute reference is itself, with its dot
        // segments removed as resolving removes them.
        resolved.address = reference.resolved(reference);
    } else {
        // A relative reference with no usable base gives no address.
        return resolved;
    }
    // A browser asks for "/" when an http address names only its host.
    if (resolved.address.path().isEmpty() && !resolved.address.host().isEmpty()) {
        resolved.address.setPath(QStringLiteral("/"));
    }
    resolved.fetchable = IsFetchable(resolved.address);
    return resolved;
}

// Fully encoded form, so the text holds only characters allowed in a URL.
QString FetchAddressText(const QUrl& address) {
    return address.toString(QUrl::FullyEncoded);
}

}  // namespace zamuro
