#pragma once
// A signing key made for one test run (never stored anywhere but the test's temporary folders):
// Ed25519 by default, or another kind of key to show that only Ed25519 keys are taken.
#include <QByteArray>
#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace kalmora::test {

class SigningKey {
public:
    enum Kind { Ed25519, Rsa };
    explicit SigningKey(Kind kind = Ed25519)
        : m_key(kind == Ed25519 ? EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")
                                : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t(1024)),
                &EVP_PKEY_free) {
        if (!m_key)
            throw std::runtime_error("no test key could be made");
    }

    // The public key as "openssl pkey -pubout" writes it.
    QByteArray publicPem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        BUF_MEM *memory = nullptr;
        BIO_get_mem_ptr(bio.get(), &memory);
        return QByteArray(memory->data, qsizetype(memory->length));
    }
    // Writes the public key into the folder as NAME.
    bool install(const QString &folder, const QString &name) const {
        QFile file(QDir(folder).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(publicPem()) > 0;
    }
    // The Ed25519 signature of the message (64 bytes).
    QByteArray sign(const QByteArray &message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, '\0');
        size_t size = size_t(signature.size());
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                              reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()))
                   != 1)
            throw std::runtime_error("the test key could not sign");
        signature.resize(qsizetype(size));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

} // namespace kalmora::test
