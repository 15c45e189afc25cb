#include "updater/package/packagesignature.h"

#include "storage/archive/rxzip.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QVector>

#include <sodium.h>

#include <algorithm>

namespace {

// The release key. Its seed is kept by whoever signs releases, never here.
const char* const ReleasePublicKey = "5e89f050bb8a6739552586103f08a1c1dd9e68973a6eed502cf82bcdc80fed65";

// Ties a signature to this use, so it cannot pass for one over other data.
const char* const DigestDomain = "ZVN update package signature 1\n";

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Hashes what an archive entry extracts to, without a file on disk.
class HashingDevice : public QIODevice {
public:
    HashingDevice()
    {
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
        open(QIODevice::WriteOnly);
    }
    QByteArray finish()
    {
        QByteArray out(crypto_generichash_BYTES, Qt::Uninitialized);
        crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()));
        return out;
    }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override
    {
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(data),
                                  static_cast<unsigned long long>(length));
        written += length;
        return length;
    }

private:
    crypto_generichash_state state;
};

struct Entry {
    QByteArray path; // UTF-8; folders end with "/"
    bool isFolder = false;
    Ref<IArchiveFile> file;
};

void collect(const Ref<IArchiveFolder>& folder, const QByteArray& prefix, bool skipSignature, QVector<Entry>& out)
{
    const Array<Ref<IArchiveFile>> files = folder->files();
    for (int i = 0; i < files.size(); ++i) {
        if (skipSignature && files[i]->name() == PackageSignature::entryName())
            continue;
        Entry e;
        e.path = prefix + files[i]->name().toUtf8();
        e.file = files[i];
        out.append(e);
    }
    const Array<Ref<IArchiveFolder>> folders = folder->subFolders();
    for (int i = 0; i < folders.size(); ++i) {
        Entry e;
        e.path = prefix + folders[i]->name().toUtf8() + '/';
        e.isFolder = true;
        out.append(e);
        collect(folders[i], e.path, false, out);
    }
}

void feed(crypto_generichash_state& state, const QByteArray& bytes)
{
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(bytes.constData()),
                              static_cast<unsigned long long>(bytes.size()));
}

QByteArray littleEndian(quint64 value, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char((value >> (8 * i)) & 0xff);
    return out;
}

// The signature entry, when the first root folder has one.
Ref<IArchiveFile> signatureEntry(RXZip& archive)
{
    const Array<Ref<IArchiveFolder>> folders = archive.folders();
    if (folders.size() == 0)
        return Ref<IArchiveFile>();
    const Array<Ref<IArchiveFile>> files = folders[0]->files();
    for (int i = 0; i < files.size(); ++i) {
        if (files[i]->name() == PackageSignature::entryName())
            return files[i];
    }
    return Ref<IArchiveFile>();
}

} // namespace

QString PackageSignature::entryName()
{
    return QStringLiteral("package.sig");
}

QByteArray PackageSignature::fromHex(const QByteArray& text, int length)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.size() != 2 * length)
        return QByteArray();
    for (char c : trimmed) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(trimmed);
}

QByteArray PackageSignature::readHexKey(const QString& path, int length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return fromHex(file.readLine(), length);
}

QByteArray PackageSignature::publicKey()
{
    const QByteArray fromEnvironment = qgetenv("ZVN_UPDATE_PUBLIC_KEY");
    if (!fromEnvironment.isEmpty())
        return fromHex(fromEnvironment, PublicKeyLength);
    return fromHex(ReleasePublicKey, PublicKeyLength);
}

bool PackageSignature::digest(RXZip& archive, QByteArray* out)
{
    if (!sodiumReady() || !archive.isOpen())
        return false;
    QVector<Entry> entries;
    const Ref<IArchiveFolder> root = archive.rootFolder();
    if (root.isNull())
        return false;
    const Array<Ref<IArchiveFile>> rootFiles = root->files();
    for (int i = 0; i < rootFiles.size(); ++i) {
        Entry e;
        e.path = rootFiles[i]->name().toUtf8();
        e.file = rootFiles[i];
        entries.append(e);
    }
    const Array<Ref<IArchiveFolder>> folders = root->subFolders();
    for (int i = 0; i < folders.size(); ++i) {
        Entry e;
        e.path = folders[i]->name().toUtf8() + '/';
        e.isFolder = true;
        entries.append(e);
        collect(folders[i], e.path, i == 0, entries);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
    for (int i = 1; i < entries.size(); ++i) {
        // Two entries at one path: which of them lands on disk is not signed.
        if (entries[i].path == entries[i - 1].path)
            return false;
    }

    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    feed(state, QByteArray(DigestDomain));
    for (const Entry& e : entries) {
        feed(state, littleEndian(quint64(e.path.size()), 4));
        feed(state, e.path);
        if (e.isFolder) {
            feed(state, QByteArray("D", 1));
            continue;
        }
        HashingDevice device;
        if (!e.file->extract(&device, QPointer<OperationProgress>()))
            return false;
        feed(state, QByteArray("F", 1));
        feed(state, littleEndian(quint64(device.written), 8));
        feed(state, device.finish());
    }
    QByteArray result(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(result.data()), size_t(result.size()));
    *out = result;
    return true;
}

PackageSignature::Check PackageSignature::verify(RXZip& archive, const QByteArray& key)
{
    if (!sodiumReady() || !archive.isOpen())
        return Unreadable;
    const Ref<IArchiveFile> entry = signatureEntry(archive);
    if (entry.isNull())
        return Unsigned;
    if (entry->size() != SignatureLength)
        return BadSignature;
    QByteArray signature;
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!entry->extract(&buffer, QPointer<OperationProgress>()))
            return Unreadable;
        signature = bytes;
    }
    QByteArray hash;
    if (!digest(archive, &hash))
        return Unreadable;
    // No key (an unset or mistyped override) accepts nothing.
    if (key.size() != PublicKeyLength || signature.size() != SignatureLength)
        return BadSignature;
    const int rc = crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                               reinterpret_cast<const unsigned char*>(hash.constData()),
                                               static_cast<unsigned long long>(hash.size()),
                                               reinterpret_cast<const unsigned char*>(key.constData()));
    return rc == 0 ? Valid : BadSignature;
}

PackageSignature::Check PackageSignature::verify(const QString& packagePath, const QByteArray& key)
{
    RXZip archive(nullptr);
    if (!archive.open(packagePath))
        return Unreadable;
    const Check check = verify(archive, key);
    archive.close();
    return check;
}

QByteArray PackageSignature::publicKeyOf(const QByteArray& seed)
{
    if (!sodiumReady() || seed.size() != SeedLength)
        return QByteArray();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    sodium_memzero(sk, sizeof sk);
    return QByteArray(reinterpret_cast<const char*>(pk), int(sizeof pk));
}

bool PackageSignature::generateSeed(QByteArray* seed)
{
    if (!sodiumReady())
        return false;
    QByteArray out(SeedLength, Qt::Uninitialized);
    randombytes_buf(out.data(), size_t(out.size()));
    *seed = out;
    return true;
}

bool PackageSignature::sign(const QString& packagePath, const QByteArray& seed, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!sodiumReady())
        return fail(QStringLiteral("libsodium did not start"));
    if (seed.size() != SeedLength)
        return fail(QStringLiteral("the key is not a %1-byte seed").arg(SeedLength));
    RXZip archive(nullptr);
    if (!archive.open(packagePath, RXZip::ReadWrite))
        return fail(QStringLiteral("cannot open %1").arg(packagePath));
    const Array<Ref<IArchiveFolder>> folders = archive.folders();
    if (folders.size() == 0)
        return fail(QStringLiteral("the package has no package folder"));
    QByteArray hash;
    if (!digest(archive, &hash))
        return fail(QStringLiteral("cannot read every entry, or one path is there twice"));

    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.constData()));
    QByteArray signature(SignatureLength, Qt::Uninitialized);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(hash.constData()),
                         static_cast<unsigned long long>(hash.size()), sk);
    sodium_memzero(sk, sizeof sk);

    const Ref<IArchiveFile> old = signatureEntry(archive);
    if (!old.isNull()) {
        archive.removeFile(old);
        if (!archive.save())
            return fail(QStringLiteral("cannot remove the old signature"));
    }
    QTemporaryDir staging;
    QFile file(staging.filePath(entryName()));
    if (!staging.isValid() || !file.open(QIODevice::WriteOnly) || file.write(signature) != signature.size())
        return fail(QStringLiteral("cannot write the signature"));
    file.close();
    if (archive.addFile(file.fileName(), folders[0]).isNull() || !archive.save())
        return fail(QStringLiteral("cannot store the signature in %1").arg(packagePath));
    archive.close();
    return true;
}
