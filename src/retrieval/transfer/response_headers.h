#pragma once

// What the transfers read from an answer's headers, each header read in one
// place. Internal to the retrieval library.
#include <curl/curl.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace zamuro::detail {

// The value of header `name` in the last answer of `easy`, trimmed, or
// nothing.
QByteArray HeaderValue(CURL* easy, const char* name);

// A Content-Range, "bytes FIRST-LAST/LENGTH": where the part starts and the
// whole file's length, each -1 when not given ("*" for a length the server
// does not know).
struct ContentRange {
    qint64 first = -1;
    qint64 total = -1;
};
ContentRange ReadContentRange(QByteArrayView value);

// What asks for the rest of the last answer's file and no other version of
// it: its strong ETag, else its Last-Modified; empty without either.
QByteArray ResumeValidator(CURL* easy);

}  // namespace zamuro::detail
