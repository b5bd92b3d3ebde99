// Page decoding on any bytes and any header charset. It never fails, the
// charset it picks is one a decoder knows, and the text it gives is
// well-formed UTF-16 (no unpaired surrogate), whatever the bytes claim to be.
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "page_decoding.h"

namespace {

bool WellFormed(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) {
                return false;
            }
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView input(data, qsizetype(size));
    // The first line is a Content-Type value, the rest the page's bytes.
    const qsizetype newline = input.indexOf('\n');
    const QByteArrayView contentType = newline < 0 ? QByteArrayView() : input.first(newline);
    const QByteArrayView body = newline < 0 ? input : input.sliced(newline + 1);

    const QByteArray headerCharset = zamuro::CharsetFromContentType(contentType);
    const QByteArray charset = zamuro::DetectPageCharset(body, headerCharset);
    FUZZ_CHECK(!charset.isEmpty());
    FUZZ_CHECK(QStringDecoder(charset.constData()).isValid());
    FUZZ_CHECK(zamuro::DecodeTextAs(body, charset).has_value());

    const QString text = zamuro::DecodePageText(body, headerCharset);
    FUZZ_CHECK(WellFormed(text));
    return 0;
}
