#pragma once

#include <QByteArrayView>
#include <QString>

namespace zamuro {

// The file name a Content-Disposition header value gives (RFC 6266):
// `filename*` (RFC 8187: UTF-8 or ISO-8859-1, percent-encoded) when it can
// be read, else `filename` (a token or a quoted string). Empty when it gives
// none. As the server wrote it: see ServerLocalName before storing.
QString ContentDispositionName(QByteArrayView header);

// A name a server gave made safe as a local name: only what follows its
// last "/" or "\", control and bidirectional formatting characters
// replaced, no leading dot (so never hidden, "." or ".."), at most 255
// bytes (the extension kept). Empty when nothing usable is left.
QString ServerLocalName(const QString& name);

}  // namespace zamuro
