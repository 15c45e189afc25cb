// The derived files of a first start built the fast way (runs of texts on all
// cores, merged in order) are the very bytes of those built one step at a
// time (every build on the calling thread, in one pass).
#include "tests/app/sampleapp.h"
#include "app/hadithapplication.h"
#include "app/hadithapplication_init.h"
#include "core/log.h"
#include "query/engine/indexer.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace {

using sampleapp::programFile;

const QStringList derivedPatterns = {QStringLiteral("*.bin"), QStringLiteral("*.ng"), QStringLiteral("*.map")};

quint64 inode(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

bool isSource(const QString& name)
{
    return name == QLatin1String("1.bin") || name == QLatin1String("6.bin");
}

void removeDerived()
{
    QDir data(programFile("data"));
    for (const QString& name : data.entryList(derivedPatterns, QDir::Files))
        if (!isSource(name))
            QFile::remove(data.filePath(name));
}

std::map<QString, QByteArray> readDerived()
{
    std::map<QString, QByteArray> files;
    QDir data(programFile("data"));
    for (const QString& name : data.entryList(derivedPatterns, QDir::Files)) {
        if (isSource(name))
            continue;
        QFile f(data.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

class DerivedFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!sampleapp::copySampleData())
            return;
        removeDerived();
        app = sampleapp::makeApplication("app_derivedfiles_tests", &ready);
    }
    static void TearDownTestSuite()
    {
        delete app;
        app = nullptr;
    }
    void SetUp() override
    {
        if (!ready)
            GTEST_SKIP() << "no sample data folder or no database";
    }

    // A first start's loading steps from no derived file at all.
    static std::map<QString, QByteArray> firstStart(int runLength = 0, bool singlePass = false)
    {
        LoadingStepHooks split;
        split.runLength = runLength;
        split.singlePass = singlePass;
        app->setLoadingStepHooks(split);
        app->jobThreads()->waitForDone(); // jobs of the last start read the files
        removeDerived();
        EXPECT_TRUE(app->runLoadingSteps());
        app->jobThreads()->waitForDone();
        return readDerived();
    }

    static HadithApplication* app;
    static bool ready;
};

HadithApplication* DerivedFiles::app = nullptr;
bool DerivedFiles::ready = false;

TEST_F(DerivedFiles, FastBuildWritesTheBytesOfTheOneStepBuild)
{
    // Runs of three texts (and three verse parts), so the 39 texts of the
    // sample make many runs that share words, word runs and texts.
    const std::map<QString, QByteArray> fast = firstStart(3, false);
    const std::map<QString, QByteArray> single = firstStart(0, true);

    for (const char* name : {"2.bin", "4.bin", "5.bin", "fth.ng", "verses.ng"})
        EXPECT_TRUE(single.count(QString::fromLatin1(name))) << name << " was not built";
    std::vector<QString> fastNames, singleNames;
    for (const auto& f : fast)
        fastNames.push_back(f.first);
    for (const auto& f : single)
        singleNames.push_back(f.first);
    ASSERT_EQ(fastNames, singleNames);
    for (const auto& f : single) {
        const QByteArray& mine = fast.at(f.first);
        EXPECT_FALSE(f.second.isEmpty()) << qPrintable(f.first);
        if (mine == f.second)
            continue;
        int at = 0;
        while (at < mine.size() && at < f.second.size() && mine.at(at) == f.second.at(at))
            ++at;
        ADD_FAILURE() << qPrintable(f.first) << ": " << mine.size() << " bytes against " << f.second.size()
                      << ", first difference at byte " << at;
    }
}

TEST_F(DerivedFiles, ASecondStartReusesEveryFile)
{
    const std::map<QString, QByteArray> built = firstStart();
    std::map<QString, quint64> inodes;
    for (const auto& f : built)
        inodes[f.first] = inode(programFile("data/" + f.first));
    ASSERT_TRUE(app->runLoadingSteps());
    app->jobThreads()->waitForDone();
    EXPECT_EQ(readDerived(), built);
    // A file built again is renamed into place: another inode.
    for (const auto& f : inodes)
        EXPECT_EQ(inode(programFile("data/" + f.first)), f.second) << qPrintable(f.first) << " was built again";
    ASSERT_FALSE(app->getIndexer().isNull());
    EXPECT_FALSE(app->getIndexer()->isModified());
}

} // namespace
