/*
 * Wraps an OpenSSL cipher context for streamed AES-128-CBC decryption. The constructor sets the
 * key and IV, Update takes consecutive pieces any number of times, and Final, called once at the
 * end, checks and strips the padding.
 */
#include "segment_decryption.h"

#include <openssl/evp.h>

#include "retrieval_error.h"

namespace zamuro {

namespace {

EVP_CIPHER_CTX* Context(void* p) {
    return static_cast<EVP_CIPHER_CTX*>(p);
}

[[noreturn]] void Fail(const QString& address) {
    throw RetrievalError(RetrievalError::Kind::Network, RetrievalError::Reason::BadPlaylist,
                         address, QStringLiteral("the segment does not decrypt with its key"));
}

}  // namespace

SegmentDecryption::SegmentDecryption(const QByteArray& key, const QByteArray& iv)
    : context_(EVP_CIPHER_CTX_new()) {
    EVP_DecryptInit_ex(Context(context_), EVP_aes_128_cbc(), nullptr,
                       reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
}

SegmentDecryption::~SegmentDecryption() {
    EVP_CIPHER_CTX_free(Context(context_));
}

QByteArray SegmentDecryption::Update(QByteArrayView encrypted, const QString& address) {
    // EVP_DecryptUpdate can hand out up to one block more than it was given, because it holds back
    // the last block between calls. The buffer is then cut to what it actually wrote.
    QByteArray plain(encrypted.size() + 16, Qt::Uninitialized);
    int length = 0;
    if (EVP_DecryptUpdate(Context(context_), reinterpret_cast<unsigned char*>(plain.data()),
                          &length, reinterpret_cast<const unsigned char*>(encrypted.data()),
                          int(encrypted.size())) != 1) {
        Fail(address);
    }
    plain.truncate(length);
    return plain;
}

QByteArray SegmentDecryption::Final(const QString& address) {
    // At most one block remains, less its padding.
    QByteArray plain(16, Qt::Uninitialized);
    int length = 0;
    if (EVP_DecryptFinal_ex(Context(context_), reinterpret_cast<unsigned char*>(plain.data()),
                            &length) != 1) {
        Fail(address);
    }
    plain.truncate(length);
    return plain;
}

QByteArray SegmentDecryption::SequenceIv(qint64 sequence) {
    QByteArray iv(16, '\0');
    // Bytes 8 to 15 take the sequence with the lowest byte last, and bytes 0 to 7 stay zero.
    // Sequence 258 gives 14 zero bytes followed by 0x01 0x02.
    for (int i = 0; i < 8; ++i) {
        iv[15 - i] = char((quint64(sequence) >> (8 * i)) & 0xff);
    }
    return iv;
}

}  // namespace zamuro
