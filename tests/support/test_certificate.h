#pragma once

// A self-signed certificate for 127.0.0.1, made in the test's own process,
// for TLS servers the tests start themselves.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <memory>
#include <stdexcept>
#include <utility>

namespace zamuro::testing {

class TestCertificate {
public:
    TestCertificate() : key_(EVP_EC_gen("P-256"), EVP_PKEY_free), cert_(X509_new(), X509_free) {
        if (!key_ || !cert_) {
            throw std::runtime_error("cannot make a key and a certificate");
        }
        X509* cert = cert_.get();
        // The field counts from zero, so 2 means version 3, which extensions need.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour before creation to an hour after, which covers small clock
        // differences and a test run.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key_.get());
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // An issuer equal to the subject makes the certificate self-signed.
        X509_set_issuer_name(cert, name);
        // Clients match an address against the subject's alternative names.
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // Both the issuer and the subject are this certificate, as extensions that refer to the
        // issuer expect.
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        // CA:TRUE lets the certificate serve as its own trust anchor when a client loads it as a
        // CA file.
        for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                         std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            if (extension == nullptr) {
                throw std::runtime_error("cannot make a certificate extension");
            }
            // X509_add_ext keeps its own copy, so the extension is freed here.
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
        if (X509_sign(cert, key_.get(), EVP_sha256()) <= 0) {
            throw std::runtime_error("cannot sign the certificate");
        }
    }

    X509* cert() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }

    // The certificate in PEM form, as a CA file holds it.
    QByteArray Pem() const {
        const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(out.get(), cert_.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(out.get(), &data);
        return QByteArray(data, qsizetype(size));
    }

private:
    // Declared before cert_, so it is made first and freed after it.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    std::unique_ptr<X509, decltype(&X509_free)> cert_;
};

}  // namespace zamuro::testing
