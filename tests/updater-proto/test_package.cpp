// Package format: the scrambling, which blocks apply, and the reader of a
// package's backup exclusions over real archives.
#include "protoutil.h"

#include "updater/install/updateinstaller.h"
#include "updater/package/updatepackage.h"

#include <QDomDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PackageScrambling, RoundTripAndKeyRunsAcrossLines)
{
    const QByteArray key = "abcdef";
    // Seven line ends: the seventh takes the key's first byte again.
    QByteArray fixed = QByteArray("khinolk").toBase64();
    EXPECT_EQ(descrambleText(fixed, key.constData(), 6), QByteArray(7, '\n'));
    EXPECT_EQ(fixed, QByteArray(7, '\n'));

    QRandomGenerator random(7);
    for (int length = 0; length < 40; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        for (int i = 0; i < length; ++i)
            bytes[i] = char(random.bounded(256));
        QByteArray data = scramble(bytes, packageKey());
        EXPECT_EQ(descrambleText(data, packageKey().constData(), PackageKeyLength), bytes) << length;
    }
    const QByteArray builtIn = packageKey();
    ASSERT_EQ(builtIn.size(), 6);
    for (char c : builtIn)
        EXPECT_TRUE(c >= 'a' && c <= 'z');
}

TEST(PackageBlocks, WhichUpdateBlocksApply)
{
    Ref<UpdateSettings> settings(new UpdateSettings);
    settings->softwareID = "net.example.ZVN";
    Update update;
    update.version = Version(1, 2, 3);
    update.settings = settings;
    struct Case { const char* xml; bool applies; };
    const Case cases[] = {
        {"<update version='1.2.3' softwareID='net.example.zvn'/>", true},
        {"<update version='1.2.3' softwareID='NET.EXAMPLE.ZVN'/>", true},
        {"<update version='1.02.3' softwareID='net.example.zvn'/>", false},
        {"<update version='1.2.3' softwareID='other'/>", false},
        {"<update softwareID='net.example.zvn'/>", false},
    };
    for (const Case& c : cases) {
        QDomDocument d;
        ASSERT_TRUE(d.setContent(QByteArray(c.xml)));
        EXPECT_EQ(updateBlockApplies(d.documentElement(), update), c.applies) << c.xml;
    }
}

class PackageExclusions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log.reset(new LogFile(dir.filePath("ZVNU.log")));
        settings = Ref<UpdateSettings>(new UpdateSettings);
        settings->appDir = dir.filePath("app");
        settings->downloadsDir = "downloads";
        settings->tempDir = "temp";
        update = Ref<Update>(new Update);
        update->settings = settings;
        update->packageFileName = "pkg-2.rxz";
    }

    QString packagePath() const { return settings->appDir + "/downloads/" + update->packageFileName; }

    // A package with these archive entries; "index.xml" texts are scrambled.
    void makePackage(QMap<QString, QByteArray> files)
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it.key().endsWith("index.xml"))
                it.value() = scramble(it.value(), packageKey());
        ASSERT_TRUE(putFile(packagePath(), QByteArray()));
        ASSERT_TRUE(buildArchive(packagePath(), files));
        update->chunkTable = chunkTableOf(fileBytes(packagePath()));
    }

    QTemporaryDir dir;
    std::unique_ptr<LogFile> log;
    Ref<UpdateSettings> settings;
    Ref<Update> update;
};

TEST_F(PackageExclusions, ReadsTheFirstListOnly)
{
    struct Case { QByteArray index; bool ok; QStringList paths; const char* logged; };
    const Case cases[] = {
        {"<updateSet><befs><bf>data</bf><bf>a b/c.txt</bf><BF>x</BF><Bf>y</Bf><bf/><bf>   </bf></befs>"
         "<befs><bf>second</bf></befs></updateSet>",
         true, {"data", "a b/c.txt"}, "bfs.count=6"},
        {"<updateSet><update version='2.0.0'/></updateSet>", true, {}, nullptr},
        {"<?xml version='1.0' encoding='utf-8'?>\n<updateSet>\n  <befs>\n    <bf>بيانات</bf>\n  </befs>\n</updateSet>",
         true, {"بيانات"}, "bfs.count=1"},
        {"<other><befs><bf>data</bf></befs></other>", false, {}, nullptr},
        {"<updateSet><befs>", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        makePackage({{"pkg-2/index.xml", c.index}, {"pkg-2/data/a.txt", "payload"}});
        QStringList out{"kept"};
        EXPECT_EQ(UpdateInstaller::readPackageExclusions(update, out), c.ok) << c.index.constData();
        EXPECT_EQ(out, QStringList{"kept"} + c.paths) << c.index.constData();
        if (c.logged) {
            EXPECT_TRUE(log->text().contains(c.logged));
        }
    }
}

TEST_F(PackageExclusions, MissingOrMisplacedInstructions)
{
    QStringList out;
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out)); // no package file

    // Only in the second folder of the root: not found.
    makePackage({{"aaa/readme.txt", "x"}, {"pkg-2/index.xml", "<updateSet/>"}});
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));

    // No folder at all in the root.
    makePackage({{"index.xml", "<updateSet/>"}});
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));

    // Not an archive.
    ASSERT_TRUE(putFile(packagePath(), "not an archive"));
    update->chunkTable = chunkTableOf("not an archive");
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));
    EXPECT_TRUE(out.isEmpty());

    // A name that would put the extract folder outside the temp folder.
    makePackage({{"pkg-2/index.xml", "<updateSet/>"}});
    update->packageFileName = "../pkg-2.rxz";
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));
}

TEST_F(PackageExclusions, DamagedPackageIsCutToItsGoodChunks)
{
    makePackage({{"pkg-2/index.xml", "<updateSet><befs><bf>data</bf></befs></updateSet>"}});
    const QByteArray whole = fileBytes(packagePath());
    update->chunkTable = chunkTableOf(whole, 16);
    QByteArray damaged = whole;
    damaged[20] = char(damaged[20] ^ 0x55);
    ASSERT_TRUE(putFile(packagePath(), damaged));
    QStringList out;
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));
    EXPECT_EQ(fileBytes(packagePath()).size(), 16);
}

} // namespace
