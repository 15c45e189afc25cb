// Files and folders the programs create are 0644 and 0755 under any umask,
// and a checksum file vouches for its file's bytes only.
#include "core/checksumfile.h"
#include "core/filemodes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(FileModes, OrdinaryModesUnderAPermissiveUmask)
{
    const mode_t before = ::umask(0);
    QTemporaryDir dir;
    filemodes::useOrdinaryModes();
    {
        QFile plain(dir.filePath("plain"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        QSaveFile saved(dir.filePath("saved"));
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
        saved.write("x");
        ASSERT_TRUE(saved.commit());
    }
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    EXPECT_EQ(modeOf(dir.filePath("plain")), mode_t(0644));
    EXPECT_EQ(modeOf(dir.filePath("saved")), mode_t(0644));
    EXPECT_EQ(modeOf(dir.filePath("a")), mode_t(0755));
    EXPECT_EQ(modeOf(dir.filePath("a/b")), mode_t(0755));

    // A file that replaced a world-writable one gets the ordinary mode back.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("saved")).constData(), 0666), 0);
    ASSERT_TRUE(filemodes::setFileMode(dir.filePath("saved")));
    EXPECT_EQ(modeOf(dir.filePath("saved")), mode_t(0644));
    ::umask(before);
}

TEST(ChecksumFile, VouchesForTheSealedBytesOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("small.ng");
    const QByteArray bytes("derived bytes");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    EXPECT_FALSE(checksum::wholeFileMatches(path)); // no checksum file yet
    ASSERT_TRUE(checksum::sealWholeFile(path));
    EXPECT_TRUE(checksum::wholeFileMatches(path));
    EXPECT_TRUE(checksum::wholeMatches(path, bytes));
    EXPECT_FALSE(checksum::wholeMatches(path, QByteArray("derived bytez")));
    EXPECT_FALSE(checksum::wholeMatches(path, bytes.left(5)));

    // The checksum file's own damage is caught: every byte flipped fails.
    QFile sums(checksum::sumsPath(path));
    ASSERT_TRUE(sums.open(QIODevice::ReadOnly));
    const QByteArray good = sums.readAll();
    sums.close();
    for (int i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x10);
        ASSERT_TRUE(sums.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sums.write(bad);
        sums.close();
        checksum::Sums read;
        EXPECT_FALSE(checksum::readSums(path, &read)) << i;
    }
    // Record sums and a head length travel as written.
    checksum::Sums s;
    s.headLength = (qint64(1) << 33) + 5;
    s.headCrc = 0xdeadbeef;
    s.records = {1, 2, 0xffffffffu};
    ASSERT_TRUE(checksum::writeSums(path, s));
    checksum::Sums back;
    ASSERT_TRUE(checksum::readSums(path, &back));
    EXPECT_EQ(back.headLength, s.headLength);
    EXPECT_EQ(back.headCrc, s.headCrc);
    EXPECT_EQ(back.records, s.records);
    EXPECT_EQ(checksum::crcOf(QByteArray("123456789")), 0xcbf43926u); // the standard check value
}

// Runs summed apart and combined give the one-pass crc of the same bytes,
// empty ones included.
TEST(ChecksumFile, CombinedRunsGiveTheOnePassCrc)
{
    QByteArray big(9 * (1 << 20) + 13, '\0');
    quint32 x = 12345;
    for (char& c : big) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    const quint32 whole = checksum::crcOf(big);
    for (int cut : {0, 1, 4096, 1 << 20, big.size() - 1, big.size()}) {
        SCOPED_TRACE(cut);
        const quint32 a = checksum::crcOf(big.constData(), cut);
        const quint32 b = checksum::crcOf(big.constData() + cut, big.size() - cut);
        EXPECT_EQ(checksum::combine(a, b, big.size() - cut), whole);
    }
    // "1234" then "56789": the standard check value.
    EXPECT_EQ(checksum::combine(checksum::crcOf("1234", 4), checksum::crcOf("56789", 5), 5), 0xcbf43926u);
}
