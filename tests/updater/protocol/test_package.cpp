// Package format: the scrambling, which blocks apply, and the reader of a
// package's backup exclusions over real archives.
#include "protoutil.h"

#include "packagetools.h"
#include "storage/archive/rxzip.h"
#include "updater/install/updateinstaller.h"
#include "updater/package/packagesignature.h"
#include "updater/package/updatepackage.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Scrambled text is base64 over bytes XORed with a repeating key. The first half pins this with a
// fixed vector, the second checks that scramble and descrambleText undo each other.
TEST(PackageScrambling, RoundTripAndKeyRunsAcrossLines)
{
    const QByteArray key = "abcdef";
    // Seven line ends: the seventh takes the key's first byte again.
    QByteArray fixed = QByteArray("khinolk").toBase64();
    // Each letter of "khinolk" is a key letter XOR 0x0a: 'k' ^ 'a', 'h' ^ 'b' and so on to 'l' ^
    // 'f', then 'k' ^ 'a' again. A key that restarted after a line end would give other bytes from
    // the second one on.
    EXPECT_EQ(descrambleText(fixed, key.constData(), 6), QByteArray(7, '\n'));
    // The text is decoded in place as well as returned, so a caller that still needs the scrambled
    // form must keep its own copy.
    EXPECT_EQ(fixed, QByteArray(7, '\n'));

    // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    QRandomGenerator random(7);
    // Lengths 0 to 39 take in the empty text, the three base64 padding cases and more than six
    // turns of the six-byte key.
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

// A block applies when its softwareID matches without regard to case and its version attribute is
// spelled like the update's version. "1.02.3" holds the same numbers as 1.2.3 and is still
// refused, and so is a block with no version.
TEST(PackageBlocks, WhichUpdateBlocksApply)
{
    Ref<UpdateSettings> settings(new UpdateSettings);
    settings->softwareID = "net.example.ZVN";
    Update update;
    update.version = Version(1, 2, 3);
    update.settings = settings;
    struct Case {
        const char* xml;
        bool applies;
    };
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

class PackageExclusions : public ::testing::Test {
protected:
    // Sets up an update whose package would lie in app/downloads under the temporary folder.
    // Nothing is written there yet, so a test can also start with no package at all.
    void SetUp() override
    {
        ensureApplication();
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

    // Built from packageFileName on each call, so a test that changes the name also changes this
    // path.
    QString packagePath() const { return settings->appDir + "/downloads/" + update->packageFileName; }

    // A package with these archive entries; "index.xml" texts are scrambled.
    void makePackage(QMap<QString, QByteArray> files)
    {
        // The map is taken by value, so scrambling changes this copy and the caller's texts stay
        // readable.
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it.key().endsWith("index.xml"))
                it.value() = scramble(it.value(), packageKey());
        ASSERT_TRUE(putFile(packagePath(), QByteArray()));
        ASSERT_TRUE(buildArchive(packagePath(), files));
        // The table has to come from the finished archive. If it described other bytes, the reader
        // would treat the package as damaged and cut it.
        update->chunkTable = chunkTableOf(fileBytes(packagePath()));
    }

    // Declared before the log, so it is destroyed after it: the log file is gone from use before
    // its folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<LogFile> log;
    Ref<UpdateSettings> settings;
    Ref<Update> update;
};

// The reader appends to the caller's list. A package without a list succeeds and adds nothing,
// while a wrong root element or unfinished XML fails.
TEST_F(PackageExclusions, ReadsTheFirstListOnly)
{
    struct Case {
        QByteArray index;
        bool ok;
        QStringList paths;
        const char* logged;
    };
    // The first list has six child elements and the logged count is 6, yet two paths come out:
    // "BF" and "Bf" do not match the lower-case name, and the empty and blank entries are dropped.
    // The path in the second list is not read.
    const Case cases[] = {
        {"<updateSet><befs><bf>data</bf><bf>a b/c.txt</bf><BF>x</BF><Bf>y</Bf><bf/><bf>   </bf></befs>"
         "<befs><bf>second</bf></befs></updateSet>",
         true,
         {"data", "a b/c.txt"},
         "bfs.count=6"},
        {"<updateSet><update version='2.0.0'/></updateSet>", true, {}, nullptr},
        {"<?xml version='1.0' encoding='utf-8'?>\n<updateSet>\n  <befs>\n    <bf>بيانات</bf>\n  </befs>\n</updateSet>",
         true,
         {"بيانات"},
         "bfs.count=1"},
        {"<other><befs><bf>data</bf></befs></other>", false, {}, nullptr},
        {"<updateSet><befs>", false, {}, nullptr},
    };
    for (const Case& c : cases) {
        makePackage({{"pkg-2/index.xml", c.index}, {"pkg-2/data/a.txt", "payload"}});
        // The entry already there must survive success and failure alike, which shows that the
        // reader neither clears nor replaces the list.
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
    // One list is shared by the steps below, so the check that it is empty covers the failures
    // before it together.
    QStringList out;
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out)); // no package file

    // Only in the second folder of the root: not found.
    makePackage({{"aaa/readme.txt", "x"}, {"pkg-2/index.xml", "<updateSet/>"}});
    // The map sorts "aaa" before "pkg-2", which makes "aaa" the first folder, and the reader looks
    // for the instructions there.
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));

    // No folder at all in the root (and so no place for a signature).
    ASSERT_TRUE(buildArchive(packagePath(), {{"index.xml", scramble("<updateSet/>", packageKey())}}, false));
    // The table is renewed with the file, so that a chunk mismatch is not what makes the read
    // fail.
    update->chunkTable = chunkTableOf(fileBytes(packagePath()));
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

// The empty seed builds an unsigned package and the other seed one signed with a key that is not
// accepted. Both must fail before anything is extracted.
TEST_F(PackageExclusions, OnlyASignedListCounts)
{
    // Scrambled by hand because this test calls the archive builder directly instead of going
    // through makePackage.
    const QByteArray index = scramble("<updateSet><befs><bf>data</bf></befs></updateSet>", packageKey());
    for (const QByteArray& seed : {QByteArray(), testpackage::otherSeed()}) {
        ASSERT_TRUE(testpackage::build(packagePath(), {{"pkg-2/index.xml", index}}, seed));
        update->chunkTable = chunkTableOf(fileBytes(packagePath()));
        QStringList out;
        EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));
        EXPECT_TRUE(out.isEmpty());
        // The extract folder is named after the package without its suffix. Its absence shows that
        // the signature is checked before the instructions are unpacked.
        EXPECT_FALSE(QFileInfo::exists(settings->appDir + "/temp/pkg-2/index.xml"));
    }
    // The log spans both rounds of the loop, so each of the two reasons is expected once the loop
    // is over.
    EXPECT_TRUE(log->text().contains("package refused, not signed"));
    EXPECT_TRUE(log->text().contains("package refused, signature does not match"));
}

// With 16-byte chunks, byte 20 lies in the second one (16 to 31). The first chunk is the last good
// one before the damage, so the file is cut to 16 bytes.
TEST_F(PackageExclusions, DamagedPackageIsCutToItsGoodChunks)
{
    makePackage({{"pkg-2/index.xml", "<updateSet><befs><bf>data</bf></befs></updateSet>"}});
    const QByteArray whole = fileBytes(packagePath());
    update->chunkTable = chunkTableOf(whole, 16);
    QByteArray damaged = whole;
    // XOR with a non-zero value is certain to change the byte, whatever it held.
    damaged[20] = char(damaged[20] ^ 0x55);
    ASSERT_TRUE(putFile(packagePath(), damaged));
    QStringList out;
    EXPECT_FALSE(UpdateInstaller::readPackageExclusions(update, out));
    EXPECT_EQ(fileBytes(packagePath()).size(), 16);
}

// The release signature: one entry over a digest of all the others.
class PackageSignatures : public ::testing::Test {
protected:
    // The key is derived from the test seed and handed to verify directly, so these tests depend
    // neither on the built-in key nor on the environment.
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("p.rxz");
        key = PackageSignature::publicKeyOf(testpackage::testSeed());
    }
    bool build(const QMap<QString, QByteArray>& files, bool signIt = true) { return buildArchive(path, files, signIt); }
    PackageSignature::Check check() const { return PackageSignature::verify(path, key); }

    // The set has nested folders, an entry of 70003 bytes and an empty one. The tests below change
    // these entries by name, so renaming one here means changing them too.
    const QMap<QString, QByteArray> files{{"pkg/index.xml", "instructions"},
                                          {"pkg/bin/ZVN", QByteArray(70000, 'x') + "end"},
                                          {"pkg/data/empty", QByteArray()}};
    QTemporaryDir dir;
    QString path;
    QByteArray key;
};

// Unsigned and BadSignature are separate results: the first means there is no signature entry, the
// second that there is one which does not hold for the given key.
TEST_F(PackageSignatures, SignedPackageVerifiesWithItsKeyOnly)
{
    ASSERT_TRUE(build(files));
    EXPECT_EQ(check(), PackageSignature::Valid);
    EXPECT_EQ(PackageSignature::verify(path, PackageSignature::publicKeyOf(testpackage::otherSeed())),
              PackageSignature::BadSignature);
    // An empty key must refuse the package, since publicKey() returns one when the override is
    // malformed.
    EXPECT_EQ(PackageSignature::verify(path, QByteArray()), PackageSignature::BadSignature);

    // Signing again replaces the signature rather than adding a second.
    ASSERT_TRUE(testpackage::sign(path, testpackage::otherSeed()));
    EXPECT_EQ(check(), PackageSignature::BadSignature);
    ASSERT_TRUE(testpackage::sign(path));
    EXPECT_EQ(check(), PackageSignature::Valid);
    RXZip archive;
    ASSERT_TRUE(archive.open(path));
    // The package has been signed three times by now, so a signer that added entries would leave
    // three here.
    int signatures = 0;
    const Array<Ref<IArchiveFile>> entries = archive.folders()[0]->files();
    for (int i = 0; i < entries.size(); ++i)
        signatures += entries[i]->name() == PackageSignature::entryName();
    EXPECT_EQ(signatures, 1);

    ASSERT_TRUE(build(files, false));
    EXPECT_EQ(check(), PackageSignature::Unsigned);
}

// A signature carried over to other contents: every kind of change shows.
TEST_F(PackageSignatures, SignatureMovedToChangedContentsFails)
{
    ASSERT_TRUE(build(files));
    QByteArray signature;
    {
        // The inner scope destroys the archive object before the builds below write to the same
        // path.
        RXZip archive;
        ASSERT_TRUE(archive.open(path));
        QBuffer buffer(&signature);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(archive.folders()[0]->find(PackageSignature::entryName())->extract(&buffer, nullptr));
    }
    ASSERT_EQ(signature.size(), PackageSignature::SignatureLength);

    struct Case {
        const char* name;
        QMap<QString, QByteArray> files;
    };
    // Each variant starts as a copy of the signed set and gets one kind of change.
    QMap<QString, QByteArray> changedByte = files, renamed = files, added = files, removed = files, moved = files,
                              emptyFolder = files, rootFile = files;
    changedByte["pkg/bin/ZVN"][100] = 'y';
    renamed.remove("pkg/bin/ZVN");
    renamed.insert("pkg/bin/ZVM", files.value("pkg/bin/ZVN"));
    added.insert("pkg/bin/extra.sh", "#!/bin/sh");
    // The removed file holds no bytes, so this case fails only if the digest covers the entries
    // themselves and not just their joined contents.
    removed.remove("pkg/data/empty");
    moved.remove("pkg/bin/ZVN");
    moved.insert("pkg/ZVN", files.value("pkg/bin/ZVN"));
    // This entry lies outside the folder that holds the signature and must still be covered by it.
    rootFile.insert("stray", "x");
    const Case cases[] = {{"changed byte", changedByte}, {"renamed", renamed}, {"added", added},
                          {"removed", removed},          {"moved", moved},     {"file in the root", rootFile}};
    for (const Case& c : cases) {
        QMap<QString, QByteArray> withOld = c.files;
        // The old signature goes in as an ordinary entry and the build does not sign, so it is the
        // one that verify finds.
        withOld.insert("pkg/" + PackageSignature::entryName(), signature);
        ASSERT_TRUE(build(withOld, false)) << c.name;
        EXPECT_EQ(check(), PackageSignature::BadSignature) << c.name;
    }
    // The same contents with the old signature still hold: it signs contents, not bytes on disk.
    QMap<QString, QByteArray> same = files;
    same.insert("pkg/" + PackageSignature::entryName(), signature);
    ASSERT_TRUE(build(same, false));
    EXPECT_EQ(check(), PackageSignature::Valid);
}

// What the archive extracts to: relative path -> bytes.
QMap<QString, QByteArray> extracted(const QString& archivePath, const QString& into)
{
    // Returns an empty map when the archive does not open or extract, which then differs from any
    // tree that has entries.
    QMap<QString, QByteArray> out;
    RXZip archive;
    if (!archive.open(archivePath) || !archive.extractAll(into))
        return out;
    archive.close();
    // Hidden entries and folders are listed too, so that an extra dot file or an empty folder also
    // shows up as a difference.
    QDirIterator it(into, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        out.insert(QDir(into).relativeFilePath(info.filePath()), info.isDir() ? "dir" : fileBytes(info.filePath()));
    }
    return out;
}

// A flipped byte is refused, or it lies where the archive never reads (space
// an earlier manifest left): what extracts is then exactly what was signed.
TEST_F(PackageSignatures, EveryFlippedByteIsRefusedOrChangesNothingExtracted)
{
    ASSERT_TRUE(build(files));
    const QByteArray good = fileBytes(path);
    const QMap<QString, QByteArray> signedTree = extracted(path, dir.filePath("good"));
    // Without this check two failed extractions would compare as equal empty maps and the loop
    // below would prove nothing.
    ASSERT_EQ(signedTree.value("pkg/index.xml"), QByteArray("instructions"));
    int refused = 0;
    for (int at = 0; at < good.size(); ++at) {
        QByteArray bad = good;
        bad[at] = char(bad[at] ^ 0x01);
        ASSERT_TRUE(putFile(path, bad));
        if (check() != PackageSignature::Valid) {
            ++refused;
            continue;
        }
        // Each offset extracts into a folder of its own, so files left from one round cannot hide
        // a missing file in the next.
        const QString into = dir.filePath(QString("flip-%1").arg(at));
        EXPECT_EQ(extracted(path, into), signedTree) << "byte " << at;
        QDir(into).removeRecursively();
    }
    // Keeps the test from passing when verify accepts nearly everything: more than half of the
    // flips must be refused.
    EXPECT_GT(refused, good.size() / 2);
    ASSERT_TRUE(putFile(path, good));
    EXPECT_EQ(check(), PackageSignature::Valid);
}

// The override is read as 64 hex digits for a 32-byte key, so 64 times 'a' gives 32 bytes of 0xaa.
TEST(PackageSignatureKey, EnvironmentOverrideAndHexForms)
{
    // The environment belongs to the whole process, so the value is kept here and written back at
    // the end for the tests that follow.
    const QByteArray saved = qgetenv("ZVN_UPDATE_PUBLIC_KEY");
    qunsetenv("ZVN_UPDATE_PUBLIC_KEY");
    EXPECT_EQ(PackageSignature::publicKey().size(), PackageSignature::PublicKeyLength) << "built-in key";
    qputenv("ZVN_UPDATE_PUBLIC_KEY", QByteArray(64, 'a'));
    EXPECT_EQ(PackageSignature::publicKey(), QByteArray(32, char(0xaa)));
    // A mistyped override trusts nothing, rather than falling back.
    qputenv("ZVN_UPDATE_PUBLIC_KEY", "abc");
    EXPECT_TRUE(PackageSignature::publicKey().isEmpty());
    // The length is right here and the last character is no hex digit, so the digits are checked
    // as well as the count.
    qputenv("ZVN_UPDATE_PUBLIC_KEY", QByteArray(63, 'a') + "g");
    EXPECT_TRUE(PackageSignature::publicKey().isEmpty());
    qputenv("ZVN_UPDATE_PUBLIC_KEY", saved);
}

} // namespace
