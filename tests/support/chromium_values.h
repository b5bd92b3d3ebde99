#pragma once

#include <openssl/evp.h>

#include <QByteArray>
#include <cstring>

namespace zamuro::testing {

// A cookie value as Chromium encrypts it on Linux without a keyring ("v10"):
// AES-128-CBC, the key PBKDF2-HMAC-SHA1 of `password`, salt "saltysalt",
// one iteration, an IV of 16 spaces. From database version 24 on, `plain`
// starts with the SHA-256 of the cookie's host.
inline QByteArray ChromiumV10(const QByteArray& plain, const char* password) {
    unsigned char key[16];
    PKCS5_PBKDF2_HMAC_SHA1(password, int(std::strlen(password)),
                           reinterpret_cast<const unsigned char*>("saltysalt"), 9, 1, 16, key);
    const unsigned char iv[17] = "                ";
    QByteArray out(plain.size() + 32, '\0');
    int n = 0;
    int last = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &n,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(out.data()) + n, &last);
    EVP_CIPHER_CTX_free(context);
    return "v10" + out.left(n + last);
}

}  // namespace zamuro::testing
