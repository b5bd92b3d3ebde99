#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zamuro {

// AES-128-CBC with PKCS#7 padding (HLS METHOD=AES-128), with OpenSSL's
// libcrypto, a piece at a time so that a segment need not be held whole.
class SegmentDecryption {
public:
    // `key` and `iv` are 16 bytes each.
    SegmentDecryption(const QByteArray& key, const QByteArray& iv);
    ~SegmentDecryption();
    SegmentDecryption(const SegmentDecryption&) = delete;
    SegmentDecryption& operator=(const SegmentDecryption&) = delete;

    // The plain bytes so far; the last block waits for Final. Both throw
    // RetrievalError (BadPlaylist) when the bytes do not decrypt with the
    // key (the padding is wrong), naming `address`.
    QByteArray Update(QByteArrayView encrypted, const QString& address);
    QByteArray Final(const QString& address);

    // The IV HLS takes when the key names none: the media sequence number
    // as a 16-byte big-endian number.
    static QByteArray SequenceIv(qint64 sequence);

private:
    void* context_;
};

}  // namespace zamuro
