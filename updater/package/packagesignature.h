#pragma once
// Release signatures of update packages. A package carries one more entry,
// "package.sig" in its package folder: a detached Ed25519 signature over a
// BLAKE2b digest of every other entry (folders, file names and contents).
// The updater checks it with the release public key before it reads or runs
// anything from the package.
#include <QByteArray>
#include <QString>

class RXZip;

class PackageSignature {
public:
    static constexpr int PublicKeyLength = 32;
    static constexpr int SeedLength = 32;
    static constexpr int SignatureLength = 64;

    enum Check { Valid, Unsigned, BadSignature, Unreadable };

    // Name of the signature entry inside the archive's first root folder.
    static QString entryName();

    // ZVN_UPDATE_PUBLIC_KEY (64 hex digits) when it is set, else the
    // release key built into the updater.
    static QByteArray publicKey();

    // The digest of every entry but the signature; false when the archive
    // cannot be read whole or names one path twice.
    static bool digest(RXZip& archive, QByteArray* out);

    static Check verify(const QString& packagePath, const QByteArray& publicKey);
    static Check verify(RXZip& archive, const QByteArray& publicKey);

    // Signs in place, replacing an earlier signature. The key is the
    // 32-byte seed of an Ed25519 key pair.
    static bool sign(const QString& packagePath, const QByteArray& seed, QString* error);

    // A new key pair; false only when the random source fails.
    static bool generateSeed(QByteArray* seed);
    static QByteArray publicKeyOf(const QByteArray& seed);

    // Key files hold hex digits on their first line.
    static QByteArray readHexKey(const QString& path, int length);
    static QByteArray fromHex(const QByteArray& text, int length);
};
