#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace zamuro::testing {

// Bytes that look like a binary file: every value occurs, and the same
// `variant` always gives the same bytes, so a mix-up of two files shows.
inline QByteArray RandomBytes(qsizetype size, quint32 variant = 7) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(variant);
    for (char& c : bytes) {
        c = char(generator.bounded(256));
    }
    return bytes;
}

}  // namespace zamuro::testing
