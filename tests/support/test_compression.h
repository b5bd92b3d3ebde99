#pragma once

// Compressed bodies for servers that send pages gzip- or deflate-encoded.
#include <zlib.h>

#include <QByteArray>
#include <stdexcept>

namespace zamuro::testing {

enum class Encoding { Gzip, Deflate };

inline QByteArray Compress(const QByteArray& bytes, Encoding encoding) {
    z_stream stream{};
    // 15 bits of window; 16 more ask zlib for the gzip wrapper.
    const int windowBits = encoding == Encoding::Gzip ? 15 + 16 : 15;
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    QByteArray out(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    out.truncate(qsizetype(stream.total_out));
    return out;
}

}  // namespace zamuro::testing
