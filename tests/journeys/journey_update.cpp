// Journey: the update server holds one package; the reader's update check
// offers it, agreeing closes the viewer, the updater installs the package in
// its window, and the viewer comes back as the new version.
#include "journey.h"

#include "packagetools.h"
#include "updater/package/updatepackage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace journey {
namespace {

const QString kUpdateTitle = QStringLiteral("تحديث الموسوعة");
const QString kUpdaterTitle = QStringLiteral("تحديث Sandrel");
const QString kNewVersion = QStringLiteral("2.0.1");
const QByteArray kNewsFile = "news.txt";
const QByteArray kNews = "ما الجديد فى الإصدار 2.0.1\n";

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

class Update : public Journey {
protected:
    void TearDown() override
    {
        Journey::TearDown();
        server.stopGroup();
    }

    // The project's update server, serving one package that adds a file;
    // false (with the reason) when it did not come up.
    bool startServer(QString* error)
    {
        const QString package = scratch.filePath(QStringLiteral("pkg-") + kNewVersion + QStringLiteral(".rxz"));
        const QByteArray root = "pkg-" + kNewVersion.toLatin1() + "/";
        const QByteArray index = "<updateSet><update version='" + kNewVersion.toLatin1()
                                 + "' softwareID='net.example.zvn.encyclopedia'><replace-file path='" + kNewsFile
                                 + "'/></update></updateSet>";
        // Unsigned: the server signs what it serves with its test key.
        if (!testpackage::build(
                package, {{root + "index.xml", testpackage::scramble(index, packageKey())}, {root + kNewsFile, kNews}},
                QByteArray())) {
            *error = QStringLiteral("could not build the package");
            return false;
        }
        const QString output = scratch.filePath(QStringLiteral("updateserver.txt"));
        if (!server.start(QStringLiteral(ZVN_UPDATESERVER),
                          {QStringLiteral("--next-update"), kNewVersion, QStringLiteral("--package"),
                           kNewVersion + QLatin1Char('=') + package},
                          scratch.path(),
                          {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("HOME=") + scratch.path()}, output)) {
            *error = QStringLiteral("the update server did not start");
            return false;
        }
        // It prints its address, then the key to check the packages with.
        QDeadlineTimer deadline(kStepMs);
        QStringList lines;
        while (lines.size() < 2 && !deadline.hasExpired() && server.running()) {
            QThread::msleep(20);
            lines = QString::fromUtf8(readAll(output)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        if (lines.size() < 2 || !lines.at(0).startsWith(QStringLiteral("http://127.0.0.1:"))
            || !lines.at(1).startsWith(QStringLiteral("ZVN_UPDATE_PUBLIC_KEY="))) {
            *error = QStringLiteral("the update server said: ") + lines.join(QLatin1Char('\n'));
            return false;
        }
        folder.setUpdateBase(lines.at(0).trimmed());
        folder.addEnvironment(lines.at(1).trimmed());
        return true;
    }

    // The version the viewer says it is: the source of the web network's
    // link, which the journeys' browser notes.
    QString versionSaid()
    {
        const QString browser = folder.path(QStringLiteral("../browser.txt"));
        QFile::remove(browser);
        if (!chooseMenu(QStringLiteral("تيمفو"), QStringLiteral("عن تيمفو")))
            return QStringLiteral("<no menu>");
        QDeadlineTimer deadline(kStepMs);
        while (!QFile::exists(browser) && !deadline.hasExpired())
            QThread::msleep(20);
        const QString url = QString::fromUtf8(readAll(browser)).trimmed();
        return url.section(QStringLiteral("source="), 1);
    }

    bool updateLinkShown()
    {
        return folder.probe().waitFor(
            [](const UiEntry& e) {
                return e.kind == QLatin1String("widget")
                       && e.text == QStringLiteral("يوجد تحديثات للموسوعة. لإجراء التحديث اضغط هنا.");
            },
            kStepMs);
    }

    ChildProcess server;
};

TEST_F(Update, offeredAcceptedInstalledInItsWindowViewerBackAsNewVersion)
{
    QString error;
    ASSERT_TRUE(startServer(&error)) << error.toStdString();
    // The updater gets the probe too, through a launcher of the same kind.
    ASSERT_TRUE(writeFile(folder.path(QStringLiteral("zvnu-run")),
                          "#!/bin/sh\nLD_PRELOAD=\"$ZVN_JOURNEY_PROBE_LIB\" \"$(dirname \"$0\")/ZVNU\"\n"
                          "echo $? > \"$(dirname \"$0\")/ZVNU.exit\"\n",
                          true));
    ASSERT_TRUE(writeFile(folder.path(QStringLiteral("zvnc-ufn")), "zvnu-run\n", false));
    const QByteArray oldVersionFile = readAll(folder.path(QStringLiteral("zvn-ver.xml")));
    ASSERT_TRUE(oldVersionFile.contains("<version>2.0.0</version>")) << oldVersionFile.toStdString();

    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    const Probe probe = folder.probe();
    // The silent check at the start found the package: a link in the status bar.
    EXPECT_TRUE(updateLinkShown()) << "the start-up check shows no update link";
    EXPECT_EQ(versionSaid(), QStringLiteral("ZVN-Windows-2.0.0"));

    // The reader's own check asks, and "نعم" closes the viewer.
    ASSERT_TRUE(chooseMenu(QStringLiteral("ملف"), kUpdateTitle));
    XWindowInfo question;
    ASSERT_TRUE(x->waitForWindowTitled(kUpdateTitle, kStepMs, &question)) << "the check offers no update";
    EXPECT_TRUE(probe.waitFor(
        [](const UiEntry& e) {
            // Its line break reads as blanks here.
            return e.kind == QLatin1String("widget")
                   && e.text.startsWith(QStringLiteral("تم العثور على تحديثات لSandrel "))
                   && e.text.endsWith(QStringLiteral(" هل تريد تحديث الموسوعة الآن؟"));
        },
        kStepMs))
        << "the question is not the update's";
    EXPECT_TRUE(saveScreen(x->grab(question.frame), QStringLiteral("08-update-offered")));
    const auto isUpdater = [](const XWindowInfo& w) { return w.title == kUpdaterTitle; };
    x->startRecording(isUpdater);
    ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("نعم ( الخروج وتحديث الموسوعة)")));
    EXPECT_TRUE(x->waitForNoWindow(isMainWindow, kStepMs)) << "the viewer stayed open";

    // The updater's window runs the update and ends with its outcome.
    XWindowInfo updater;
    const bool shown = x->waitForWindow(isUpdater, kStartMs, &updater);
    const bool done =
        shown
        && probe.waitFor(
            [](const UiEntry& e) { return named(e, "btnClose") && e.text == QStringLiteral("إنهاء") && e.has('e'); },
            kStartMs);
    const QList<QImage> frames = x->stopRecording();
    ASSERT_TRUE(shown) << "no updater window; windows: " << windowTitles().toStdString() << "\noutput:\n"
                       << folder.output().toStdString();
    EXPECT_EQ(folder.viewerExitCode(), 0);
    ASSERT_TRUE(done) << "the update did not end";
    UiEntry status;
    EXPECT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "lblGeneralStatus"); }, kStepMs, &status));
    EXPECT_EQ(status.text, QStringLiteral("انتهت عملية التحديث بنجاح"));
    // Its progress, as the reader saw it: the first picture with the bar, and the end.
    ASSERT_GE(frames.size(), 2) << "the window showed no progress";
    EXPECT_TRUE(saveScreen(frames.at(frames.size() / 2), QStringLiteral("08-update-updater-running")));
    EXPECT_TRUE(saveScreen(x->grab(updater.frame), QStringLiteral("08-update-updater-finished")));
    EXPECT_EQ(readAll(folder.path(QString::fromLatin1(kNewsFile))), kNews) << "the package's file is not installed";
    EXPECT_TRUE(readAll(folder.path(QStringLiteral("zvn-ver.xml"))).contains("<version>2.0.1</version>"))
        << readAll(folder.path(QStringLiteral("zvn-ver.xml"))).toStdString();

    // "إنهاء": the controller starts the viewer again, now the new version.
    ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("إنهاء")));
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStartMs, &main)) << "the viewer did not come back";
    EXPECT_EQ(readAll(folder.path(QStringLiteral("ZVNU.exit"))).trimmed(), QByteArray("0"));
    EXPECT_EQ(versionSaid(), QStringLiteral("ZVN-Windows-2.0.1"));
    shoot(QStringLiteral("08-update-viewer-back"));
    const QString log = QString::fromLocal8Bit(readAll(folder.path(QStringLiteral("ZVNC.log"))));
    for (const char* line : {"Start Update message received", "Starting updater succeeded",
                             "updater not running and trying to start ZVN", "Starting ZVN succeeded"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << "the controller did not log \"" << line << "\":\n"
                                                       << log.toStdString();
    closeMainWindow(main);
}

} // namespace
} // namespace journey
