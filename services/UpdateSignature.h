#pragma once
// Signatures of update descriptors. The administrator signs the meaning of a descriptor — the
// version, the installer's name and its SHA-256 digest — with an Ed25519 private key
// (packaging/make-descriptor.sh); the program checks the signature against the public keys
// installed with it before it believes anything the descriptor says.
//
// What is signed is the UTF-8 text (each line ends with "\n"; docs/updates.md shows it)
//   kalmora update descriptor 1
//   version=<version>
//   setup=<installer's file name>
//   sha256=<digest in lower case>
// built from the element texts as the program reads them (leading and trailing white space
// removed), so that re-indenting or re-ordering the XML keeps the signature and any change of
// one of the three values breaks it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The bytes signed for a descriptor's three values; empty when a value holds a line break or
// another control character (such a descriptor cannot be signed).
QByteArray UpdateSignedText(const QString &version, const QString &setup, const QString &sha256);

// The folders whose "*.pub" files are the installed update keys: the program's shared folder's
// "update-keys" (/usr/share/kalmora/update-keys for the package; none for a program run from
// its build tree) and the administrator's /etc/kalmora/update-keys.
QStringList DefaultUpdateKeyFolders();

// The Ed25519 public keys that updates may be signed with.
class TUpdateKeyRing {
public:
    // Reads every "*.pub" file of the folders in name order (a missing folder has no keys). Each
    // file holds one public key in PEM form ("-----BEGIN PUBLIC KEY-----", as
    // "openssl pkey -pubout" writes it); a file that does not is skipped and listed in
    // Skipped().
    static TUpdateKeyRing Load(const QStringList &folders);

    // Adds a key given in PEM form; false when the text is not an Ed25519 public key.
    bool AddPem(const QByteArray &pem);
    bool IsEmpty() const { return m_keys.isEmpty(); }
    qsizetype Count() const { return m_keys.size(); }
    // The files Load() skipped, with their full paths.
    QStringList Skipped() const { return m_skipped; }

    // True when one of the keys verifies the 64-byte Ed25519 signature of the message.
    bool Verify(const QByteArray &message, const QByteArray &signature) const;

private:
    QList<QByteArray> m_keys;  // raw 32-byte public keys
    QStringList m_skipped;
};
