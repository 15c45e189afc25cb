// zvn-tool genkey / signpackage: the release key pair and package signatures.
#include "toolcommand.h"

#include "updater/package/packagesignature.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << message << "\n";
    return 1;
}

bool writeNew(const QString& path, const QByteArray& text, mode_t mode)
{
    // Created with its mode, never over an existing key (that key may be the
    // only copy): a secret is not readable by others for a moment first.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    // O_EXCL makes the open fail if anything of that name exists, a symbolic link included, so the
    // old content stays untouched.
    if (fd < 0)
        return false;
    QFile file;
    // The umask can narrow the mode given to open: 0644 under a umask of 077 becomes 0600, and
    // fchmod sets it exactly. Once QFile has opened the descriptor it closes it itself, so the
    // manual close belongs to the failing branch only.
    if (::fchmod(fd, mode) != 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // The flush is part of the result, because buffered data might otherwise fail to reach the
    // disk only in the destructor, where nobody would see the error.
    return file.write(text) == text.size() && file.flush();
}

int genkey(const QStringList& args)
{
    if (args.size() > 1)
        return fail("usage: genkey [KEYFILE]");
    const QString keyFile = args.value(0, QStringLiteral("zvn-release.key"));
    QByteArray seed;
    if (!PackageSignature::generateSeed(&seed))
        return fail("genkey: no random source");
    // The public half is computed from the seed, so both files always belong together. Each holds
    // one line of hex, two digits a byte.
    const QByteArray publicHex = PackageSignature::publicKeyOf(seed).toHex();
    if (!writeNew(keyFile, seed.toHex() + '\n', 0600))
        return fail(QStringLiteral("genkey: cannot create %1 (it may exist already)").arg(keyFile));
    if (!writeNew(keyFile + QStringLiteral(".pub"), publicHex + '\n', 0644))
        return fail(QStringLiteral("genkey: cannot create %1.pub").arg(keyFile));
    QTextStream out(stdout);
    out << "secret key: " << keyFile << " (keep it off the repository)\n";
    out << "public key: " << publicHex << "\n";
    return 0;
}

int signpackage(const QStringList& args)
{
    if (args.size() != 2)
        return fail("usage: signpackage KEYFILE PACKAGE");
    const QByteArray seed = PackageSignature::readHexKey(args[0], PackageSignature::SeedLength);
    // An empty array is the sign that no key could be read, and signing must not start with it.
    if (seed.isEmpty())
        return fail(QStringLiteral("signpackage: %1 holds no key").arg(args[0]));
    QString error;
    if (!PackageSignature::sign(args[1], seed, &error))
        return fail(QStringLiteral("signpackage: %1").arg(error));
    const QByteArray publicKey = PackageSignature::publicKeyOf(seed);
    // Checks the package as it now lies on disk against the public key, so "signed" is printed
    // only for a signature that verifies.
    if (PackageSignature::verify(args[1], publicKey) != PackageSignature::Valid)
        return fail("signpackage: the signature does not verify");
    QTextStream(stdout) << "signed " << args[1] << " for " << publicKey.toHex() << "\n";
    return 0;
}

} // namespace

ZVN_TOOL_COMMAND("genkey", "[KEYFILE]  make a package signing key pair (KEYFILE and KEYFILE.pub)", genkey);
ZVN_TOOL_COMMAND("signpackage", "KEYFILE PACKAGE  sign an update package in place", signpackage);
