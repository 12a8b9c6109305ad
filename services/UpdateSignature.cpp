/*
 * Builds the exact bytes that an update descriptor's signature covers, and checks Ed25519
 * signatures of them against a ring of public keys read from PEM files. Load() walks the key
 * folders and passes each file to AddPem(). AddPem() keeps only the raw key and drops duplicates.
 * Verify() rebuilds an OpenSSL key from each raw key in turn and accepts the first one that
 * verifies. UpdateSignedText() produces the message to pass to Verify().
 */
#include "UpdateSignature.h"

#include "programdirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// AddPem rejects any key whose raw form has another length, so every stored key has exactly this
// many bytes, which Verify relies on when it rebuilds keys.
constexpr size_t kKeySize = 32;
constexpr qsizetype kSignatureSize = 64;
// A key file is a few lines; anything much larger is not one.
constexpr qint64 kMaxKeyFileSize = 64 * 1024;

// Deleters for unique_ptr, so OpenSSL objects are freed on every return path, including the early
// failures.
struct PKeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

// Catches C0 controls and DEL; a line break inside a value would add a line to the signed text and
// change what its lines mean.
bool HasControlCharacter(const QString &text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

QByteArray UpdateSignedText(const QString &version, const QString &setup, const QString &sha256) {
    if (HasControlCharacter(version) || HasControlCharacter(setup) || HasControlCharacter(sha256))
        return {};
    // Only the digest is lowered, so an upper-case digest still matches; the version and setup are
    // compared case and all.
    return "kalmora update descriptor 1\nversion=" + version.toUtf8() + "\nsetup=" + setup.toUtf8()
           + "\nsha256=" + sha256.toLower().toUtf8() + "\n";
}

QStringList DefaultUpdateKeyFolders() {
    QStringList folders;
    if (const QString shared = installedDataDir(); !shared.isEmpty())
        folders << QDir(shared).filePath(QStringLiteral("update-keys"));
    folders << QStringLiteral("/etc/kalmora/update-keys");
    return folders;
}

TUpdateKeyRing TUpdateKeyRing::Load(const QStringList &folders) {
    TUpdateKeyRing ring;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        // An empty name would make QDir mean the current directory, so it is skipped instead.
        if (folder.isEmpty() || !dir.exists())
            continue;
        const QFileInfoList files =
            dir.entryInfoList({QStringLiteral("*.pub")}, QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
        for (const QFileInfo &info : files) {
            QFile file(info.filePath());
            // The size check comes first, so an oversized file is never opened; failing to open or
            // parse only records the file.
            const bool read = info.size() <= kMaxKeyFileSize && file.open(QIODevice::ReadOnly);
            if (!read || !ring.AddPem(file.readAll()))
                ring.m_skipped << info.filePath();
        }
    }
    return ring;
}

bool TUpdateKeyRing::AddPem(const QByteArray &pem) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    PKey key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Parse failures leave entries on OpenSSL's per-thread error queue; clearing it keeps later
    // OpenSSL calls from seeing them.
    ERR_clear_error();
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        return false;
    QByteArray raw(qsizetype(kKeySize), '\0');
    size_t size = kKeySize;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(raw.data()), &size) != 1
        || size != kKeySize) {
        ERR_clear_error();
        return false;
    }
    if (!m_keys.contains(raw))
        m_keys << raw;
    return true;
}

bool TUpdateKeyRing::Verify(const QByteArray &message, const QByteArray &signature) const {
    // An empty message is what UpdateSignedText gives for a refused value.
    if (signature.size() != kSignatureSize || message.isEmpty())
        return false;
    bool valid = false;
    for (const QByteArray &raw : m_keys) {
        PKey key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                             reinterpret_cast<const unsigned char *>(raw.constData()), kKeySize));
        std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
        if (key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
            && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                                size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                                size_t(message.size()))
                   == 1)
            valid = true;
        // Cleared for each key, because a failed try leaves errors behind even when a later key
        // succeeds.
        ERR_clear_error();
        if (valid)
            break;
    }
    return valid;
}
