#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

namespace zamuro {

// The value of a hexadecimal digit, any letter case; -1 for anything else.
int HexDigitValue(char16_t c);

// Decodes the character references of an attribute value as a browser does:
// numeric ones (&#38; &#x26;) and the common named ones (&amp; &lt; &nbsp;
// ...). Unknown names stay as written; so does a legacy name without its ";"
// when a letter, a digit or "=" follows (as in "?a=1&copy=2").
QString DecodeCharacterReferences(QStringView text);

// A reference as the page wrote it, made ready to fetch.
struct ResolvedReference {
    // Character references decoded, blanks around it and tabs and line
    // breaks inside it removed: what a browser resolves.
    QString reference;
    // The reference resolved against the page's address (RFC 3986, dot
    // segments removed); an absolute reference of any scheme stays itself.
    // Invalid when the reference cannot be read as an address.
    QUrl address;
    // Only http and https addresses with a host are fetched; anything else
    // (data:, javascript:, mailto:, ftp:, ...) is skipped, not failed.
    bool fetchable = false;
};

// Resolves `asWritten` against the page's final address (after redirects).
// An empty or relative page address resolves nothing: only absolute
// references then give an address.
ResolvedReference ResolveReference(const QUrl& pageAddress, QStringView asWritten);
// The same for a value whose character references a parser has decoded
// already (decoding twice would turn "&amp;amp;" into "&").
ResolvedReference ResolveDecodedReference(const QUrl& pageAddress, QStringView value);
ResolvedReference ResolveDecodedReference(const QUrl& pageAddress, const QString& value);

// The address as libcurl takes it: every character outside the URL syntax,
// control characters and DEL included, percent-encoded.
QString FetchAddressText(const QUrl& address);

// True for an http or https address with a host.
bool IsFetchable(const QUrl& address);

}  // namespace zamuro
