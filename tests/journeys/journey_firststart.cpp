// Journey: the reader starts the encyclopedia for the first time, declines the
// invitation for good, and starts it again.
#include "journey.h"

#include <QFile>
#include <QThread>

namespace journey {
namespace {

// The timing lines of a successful start, in their order.
const QStringList kSteps = {
    QStringLiteral("Zomel processor initialization"),
    QStringLiteral("Hadith data cache initialization"),
    QStringLiteral("Relations cache initialization"),
    QStringLiteral("ContentIndex cache initialization"),
    QStringLiteral("Connections cache initialization"),
    QStringLiteral("Indices cache initialization"),
    QStringLiteral("Indexer initialization"),
    QStringLiteral("Text cache initialization"),
    QStringLiteral("Entity processors initialization"),
    QStringLiteral("Manuscripts information loading"),
    QStringLiteral("Full text search helper initialization."),
    QStringLiteral("Over all initialization"),
};

// The timing lines of `log`, in order, as their labels.
QStringList stepsLogged(const QString& log)
{
    QStringList out;
    const QString place = QStringLiteral("[bool HadithApplication::initialize(bool&)]::");
    for (const QString& line : log.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(place) && line.endsWith(QStringLiteral(" secs")))
            out << line.mid(place.size()).section(QStringLiteral(" took "), 0, 0);
    }
    return out;
}

bool plainDatabase(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

using FirstStart = Journey;

TEST_F(FirstStart, splashInvitationDeclinedForGoodMaximisedThenNothingRebuilt)
{
    ASSERT_TRUE(plainDatabase(folder.dataPath(QStringLiteral("6.bin"))))
        << "the sample data was opened before (its database is enciphered)";
    ASSERT_FALSE(QFile::exists(folder.dataPath(QStringLiteral("2.bin")))) << "the sample data holds derived files";
    const FolderState generated = folder.dataState();

    // First start: the splash is recorded while the steps run.
    x->startRecording(isSplash);
    ASSERT_TRUE(folder.startController(*x));
    XWindowInfo dialog;
    const bool invited = x->waitForWindowTitled(invitationTitle, kStartMs, &dialog);
    QList<QImage> splash;
    // A frame taken before the splash painted itself is blank.
    for (const QImage& frame : x->stopRecording())
        if (pixelsOffBackground(frame) > frame.width() * frame.height() / 10)
            splash << frame;
    ASSERT_TRUE(invited) << "no invitation after the first start; log:\n" << folder.viewerLog().toStdString();
    ASSERT_FALSE(splash.isEmpty()) << "the splash was never shown";
    // Its first picture, one from the middle of the steps and its last one.
    EXPECT_TRUE(saveScreen(splash.first(), QStringLiteral("01-first-start-splash-begin")));
    EXPECT_TRUE(saveScreen(splash.at(splash.size() / 2), QStringLiteral("01-first-start-splash-middle")));
    EXPECT_TRUE(saveScreen(splash.last(), QStringLiteral("01-first-start-splash-end")));
    EXPECT_GE(splash.size(), 2) << "the splash showed no progress";

    // The invitation is answered "لا" with "لا تظهر هذه الرسالة مرة أخرى" ticked.
    answerInvitationNo(true, QStringLiteral("01-first-start"));
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(folder.browserAsked()) << "declining opened the site";

    XWindowInfo main;
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStepMs, &main)) << "no main window";
    QThread::msleep(500); // the window manager settles the maximised frame
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStepMs, &main));
    EXPECT_TRUE(main.maximized);
    EXPECT_EQ(main.frame.width(), x->screenSize().width());
    EXPECT_GE(main.frame.height(), x->screenSize().height() - 2);
    EXPECT_TRUE(saveScreen(x->grabScreen(), QStringLiteral("01-first-start-main-window")));
    EXPECT_TRUE(folder.preferences().contains(QStringLiteral("SiteNotifyState=1")))
        << folder.preferences().toStdString();
    EXPECT_EQ(stepsLogged(folder.viewerLog()), kSteps);

    ASSERT_TRUE(folder.waitForBuilds(kStepMs)) << folder.viewerLog().toStdString();
    closeMainWindow(main);
    if (HasFatalFailure())
        return;
    const FolderState opened = folder.dataState();
    const QStringList derived = added(generated, opened);
    for (const char* name : {"2.bin", "4.bin", "5.bin", "fth.ng", "places.ng"})
        EXPECT_TRUE(derived.contains(QLatin1String(name))) << "the first start did not build " << name;
    EXPECT_EQ(changed(generated, opened), QStringList{QStringLiteral("6.bin")}) << "only the database is enciphered";

    // Second start: no invitation, the window as it was left, nothing written.
    const qint64 logFrom = folder.logSize();
    ASSERT_TRUE(folder.startController(*x));
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStartMs, &main)) << "no main window at the second start";
    EXPECT_FALSE(x->waitForWindowTitled(invitationTitle, 0, nullptr)) << "invited again";
    QThread::msleep(500);
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStepMs, &main));
    EXPECT_TRUE(main.maximized);
    EXPECT_TRUE(saveScreen(x->grabScreen(), QStringLiteral("01-second-start-main-window")));
    EXPECT_EQ(stepsLogged(folder.viewerLog(logFrom)), kSteps);
    closeMainWindow(main);
    if (HasFatalFailure())
        return;
    const FolderState again = folder.dataState();
    EXPECT_EQ(added(opened, again), QStringList()) << "the second start built files";
    // The database records each start's update check; every derived file stays as it was.
    QStringList rewritten = changed(opened, again);
    rewritten.removeAll(QStringLiteral("6.bin"));
    EXPECT_EQ(rewritten, QStringList()) << "the second start rewrote derived files";
}

} // namespace
} // namespace journey
