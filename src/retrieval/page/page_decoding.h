#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace zamuro {

// The charset named in a Content-Type value ("text/html; charset=Shift_JIS"),
// or empty when it names none.
QByteArray CharsetFromContentType(QByteArrayView contentType);

// The charset of fetched page bytes, taken in this order: the HTTP header's
// charset (when the caller has one and it is known), a byte-order mark, a
// <meta> declaration near the start of the page, a detector, and UTF-8.
QByteArray DetectPageCharset(QByteArrayView bytes, QByteArrayView headerCharset = {});

// Turns fetched page bytes into text with the charset DetectPageCharset picks.
// Invalid byte sequences become U+FFFD; this never fails.
QString DecodePageText(QByteArrayView bytes, QByteArrayView headerCharset = {});

// Decodes with the named charset, or nothing when no decoder knows the name.
std::optional<QString> DecodeTextAs(QByteArrayView bytes, QByteArrayView charset);

}  // namespace zamuro
