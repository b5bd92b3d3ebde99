/*
 * Reads an answer's headers through libcurl's header API: one value, a parsed Content-Range, and
 * the validator for resuming a file.
 */
#include "response_headers.h"

namespace zamuro::detail {

QByteArray HeaderValue(CURL* easy, const char* name) {
    curl_header* header = nullptr;
    // Index 0 with request -1 takes the first instance of the header in the last request's answer.
    if (curl_easy_header(easy, name, 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
        header == nullptr) {
        return QByteArray();
    }
    return QByteArray(header->value).trimmed();
}

ContentRange ReadContentRange(QByteArrayView value) {
    ContentRange range;
    bool ok = false;
    if (value.startsWith("bytes ")) {
        const qsizetype dash = value.indexOf('-');
        // For "bytes 100-199/1000", the text from offset 6 up to the dash gives 100, and the text
        // after the last slash gives 1000; a "*" fails toLongLong, so total stays -1.
        const qint64 first = value.sliced(6, dash - 6).trimmed().toLongLong(&ok);
        range.first = ok ? first : -1;
    }
    const qsizetype slash = value.lastIndexOf('/');
    const qint64 total = slash >= 0 ? value.sliced(slash + 1).trimmed().toLongLong(&ok) : -1;
    range.total = slash >= 0 && ok && total >= 0 ? total : -1;
    return range;
}

QByteArray ResumeValidator(CURL* easy) {
    const QByteArray etag = HeaderValue(easy, "ETag");
    // A weak ETag may not ask for a part (RFC 9110, 13.1.5).
    if (!etag.isEmpty() && !etag.startsWith("W/")) {
        return etag;
    }
    return HeaderValue(easy, "Last-Modified");
}

}  // namespace zamuro::detail
