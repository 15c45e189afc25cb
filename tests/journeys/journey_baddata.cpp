// Journey: the reader starts on a data folder that is damaged or incomplete.
// Each start ends as the start-up defines it, and leaves the data folder with
// nothing half-written.
#include "journey.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <iostream>

namespace journey {
namespace {

const QString kDatabaseLine = QStringLiteral("HadithApplication::initialize() failed to get database connection");
const QString kFullTextLine = QStringLiteral("[TextProcessor::ctor] Failed to initialize Full-Text search runtime");

// Overwrites `count` bytes from `offset` (negative: from the middle) with a
// pattern no page of the database holds.
bool damage(const QString& path, qint64 offset, qint64 count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < 4 * count)
        return false;
    f.seek(offset < 0 ? f.size() / 2 : offset);
    return f.write(QByteArray(int(count), '\xA5')) == count;
}

bool plainDatabase(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

// The files a start may add to the data folder: the derived files and the
// checksums written beside them.
bool derivedFile(const QString& name)
{
    if (name.endsWith(QLatin1String(".crc")))
        return derivedFile(name.left(name.size() - 4));
    return name == QLatin1String("2.bin") || name == QLatin1String("4.bin") || name == QLatin1String("5.bin")
           || name.endsWith(QLatin1String(".ng")) || name.endsWith(QLatin1String(".map"));
}

class BadData : public Journey {
protected:
    // Starts the programs and waits for them to end, the error box (if one
    // comes) closed with the Return key after its picture is taken.
    void startToFailure(const QString& shot, bool expectBox)
    {
        x->startRecording(isSplash);
        ASSERT_TRUE(folder.startController(*x));
        XWindowInfo box;
        bool boxShown = false;
        QDeadlineTimer deadline(kStartMs);
        // Whatever comes first: the box, the end of the programs, or the main window.
        while (!deadline.hasExpired()) {
            boxShown = x->waitForWindowTitled(errorTitle, 0, &box);
            if (boxShown || !folder.controller().running() || x->waitForWindow(isMainWindow, 0, nullptr))
                break;
            QThread::msleep(20);
        }
        QList<QImage> splash = x->stopRecording();
        EXPECT_FALSE(x->waitForWindow(isMainWindow, 0, nullptr)) << "the main window opened on bad data";
        EXPECT_FALSE(x->waitForWindowTitled(invitationTitle, 0, nullptr)) << "the invitation came on bad data";
        EXPECT_EQ(boxShown, expectBox);
        if (boxShown) {
            QThread::msleep(300); // let the box paint
            EXPECT_TRUE(saveScreen(x->grabScreen(), shot + QStringLiteral("-error-box")));
            EXPECT_TRUE(x->waitForWindow(isSplash, 0, nullptr)) << "the splash went before the box was closed";
            ASSERT_TRUE(x->activate(box.id));
            ASSERT_TRUE(x->keys({QStringLiteral("Return")}));
        } else if (!splash.isEmpty()) {
            EXPECT_TRUE(saveScreen(splash.last(), shot + QStringLiteral("-last-splash")));
        }
        ASSERT_TRUE(folder.controller().waitForExit(kStepMs)) << "the programs did not end";
        EXPECT_TRUE(folder.controller().exitedNormally());
        for (const XWindowInfo& w : x->windows())
            EXPECT_FALSE(w.viewable) << "left on the screen: " << w.title.toStdString();
        QDeadlineTimer gone(kStepMs);
        while (folder.controller().groupRunning() && !gone.hasExpired())
            QThread::msleep(20);
        EXPECT_FALSE(folder.controller().groupRunning()) << "the viewer outlived the controller";
    }
};

struct Damage {
    const char* shot;
    qint64 offset;
    qint64 count;
};

class DamagedDatabase : public BadData, public ::testing::WithParamInterface<Damage> {};

// Damage may stop the enciphering of the first start, or pass it and stop a
// later step that reads the damaged pages; either way the start fails with the
// box, and the database is left plain as it was or wholly enciphered.
TEST_P(DamagedDatabase, showsTheErrorBoxAndLeavesNothingHalfWritten)
{
    const QString database = folder.dataPath(QStringLiteral("6.bin"));
    ASSERT_TRUE(damage(database, GetParam().offset, GetParam().count));
    const FolderState before = folder.dataState();
    startToFailure(QLatin1String(GetParam().shot), true);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(folder.viewerExitCode(), 255); // -1
    const QString log = folder.viewerLog();
    const FolderState after = folder.dataState();
    for (const QString& name : added(before, after))
        EXPECT_TRUE(derivedFile(name)) << "left in the data folder: " << name.toStdString();
    const bool atEnciphering = log.contains(QStringLiteral("\r\nfailed to encrypt database.\r\n"));
    std::cout << GetParam().shot << ": the start ended " << (atEnciphering ? "at the enciphering" : "at a later step")
              << std::endl;
    if (atEnciphering) {
        EXPECT_TRUE(log.contains(QStringLiteral("\r\n") + kDatabaseLine + QStringLiteral("\r\n"))) << log.toStdString();
        EXPECT_EQ(after.value(QStringLiteral("6.bin")), before.value(QStringLiteral("6.bin")))
            << "a database that could not be enciphered was changed";
        EXPECT_EQ(added(before, after), QStringList());
    } else {
        // The damage passed the enciphering; the first step that read it failed.
        EXPECT_TRUE(log.contains(QStringLiteral("\r\nHadithApplication::initialize() failed to ")))
            << log.toStdString();
        EXPECT_FALSE(plainDatabase(database)) << "the database is left plain after it was opened";
        EXPECT_EQ(after.value(QStringLiteral("6.bin")).size, before.value(QStringLiteral("6.bin")).size);
    }
}

INSTANTIATE_TEST_SUITE_P(Journey, DamagedDatabase,
                         ::testing::Values(Damage{"09-damaged-database-schema", 100, 3900},
                                           Damage{"09-damaged-database-pages", -1, 16384}));

TEST_F(BadData, missingFullTextFilesEndTheStartWithTheFatalLineAndOnlyWholeFiles)
{
    // What a sound start writes into the data folder, to hold the failed start's files against.
    ProgramFolder sound;
    QString error;
    ASSERT_TRUE(sound.layOut(&error)) << error.toStdString();
    ASSERT_TRUE(sound.startController(*x));
    XWindowInfo dialog;
    ASSERT_TRUE(x->waitForWindowTitled(invitationTitle, kStartMs, &dialog)) << sound.viewerLog().toStdString();
    ASSERT_TRUE(x->activate(dialog.id));
    ASSERT_TRUE(x->keys({QStringLiteral("Escape")}));
    XWindowInfo main;
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStepMs, &main));
    ASSERT_TRUE(sound.waitForBuilds(kStepMs)) << sound.viewerLog().toStdString();
    ASSERT_TRUE(x->activate(main.id));
    ASSERT_TRUE(x->keys({QStringLiteral("alt+F4")}));
    ASSERT_TRUE(sound.controller().waitForExit(kStepMs));
    const FolderState built = sound.dataState();

    ASSERT_TRUE(QDir(folder.dataPath(QStringLiteral("collections/text"))).removeRecursively());
    const FolderState before = folder.dataState();
    startToFailure(QStringLiteral("09-missing-full-text"), false);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(folder.viewerExitCode(), 128 + SIGABRT) << "the viewer did not stop through the fatal message";
    const QString log = folder.viewerLog();
    EXPECT_TRUE(log.contains(QStringLiteral("\r\n") + kFullTextLine + QStringLiteral("\r\n"))) << log.toStdString();

    // Every file the failed start wrote is whole: the one a sound start writes.
    const FolderState after = folder.dataState();
    const QStringList written = added(before, after) + changed(before, after);
    EXPECT_FALSE(written.isEmpty()) << "the start failed before it wrote anything";
    for (const QString& name : written) {
        ASSERT_TRUE(built.contains(name)) << "a file a sound start does not write: " << name.toStdString();
        EXPECT_EQ(after.value(name).sha1, built.value(name).sha1) << name.toStdString() << " is not whole";
    }
}

} // namespace
} // namespace journey
