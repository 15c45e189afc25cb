// The update window in-process, in a program folder of its own (this test
// program's folder): a controller segment named by "zvnc-k", the version
// file, and the local test server as the update server.
#include "updater/app/updatewindow.h"

#include "platform/sharedsegment.h"
#include "tests/testutil/uicloser.h"
#include "tests/updater/protocol/protoutil.h"
#include "tests/testutil/updateserver/updateserver.h"
#include "updater/settings/updaterfiles.h"

#include "tests/testutil/testdata.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSharedMemory>
#include <QTextEdit>
#include <QTimer>

#include "client/controllermessage.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

QApplication* app()
{
    static int argc = 1;
    static char name[] = "updater_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        testutil::useArabicLocale();
        return new QApplication(argc, argv);
    }();
    return a;
}

bool waitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString folderFile(const QString& name)
{
    return QCoreApplication::applicationDirPath() + "/" + name;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class UpdateWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app();
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        ASSERT_TRUE(server.listen());
        server.setPingResponse({200, UpdateServer::pingOk(), "text/plain", false});
        server.setHandler("/update.aspx", [this](const UpdateServer::Request& r) { return answer(r); });
        qputenv("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());

        key = QString("ZVNC-TEST-%1").arg(QCoreApplication::applicationPid());
        controllerSegment.setKey(segmentKey(key));
        ASSERT_TRUE(createSegment(controllerSegment, 4));
        ASSERT_TRUE(putFile(folderFile("zvnc-k"), key.toUtf8()));
        // Spaces inside the element: a rewrite of the same version shows.
        ASSERT_TRUE(putFile(folderFile("zvn-ver.xml"), "<version> 1.0.5 </version>"));
        QFile::remove(folderFile("zvn-ru"));
        // Each test starts without the logs of earlier runs, which the report
        // would carry (the folder is the test program's own and outlives it).
        QFile::remove(folderFile("ZVNI.log"));
        QFile::remove(folderFile("ZVNC.log"));
    }
    void TearDown() override
    {
        window.reset();
        controllerSegment.detach();
        QFile::remove(folderFile("zvnc-k"));
        QFile::remove(folderFile("zvn-ver.xml"));
        qunsetenv("ZVN_UPDATE_BASE");
        testutil::disarmUiCloser();
    }

    UpdateServer::Response answer(const UpdateServer::Request& r)
    {
        UpdateServer::Response out;
        if (r.body.contains("error-report")) {
            reportBody = r.body;
            out.body = reply::status(reportRejected ? 0x1234 : 0x4321);
            return out;
        }
        if (hangList) {
            hangSeen = true;
            out.hang = true;
            return out;
        }
        if (listFails) {
            out.status = 500;
            return out;
        }
        out.body = reply::status() + reply::md5Frame(reply::listString("<update-list/>"));
        return out;
    }

    template <typename T>
    T* child(const char* name)
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The event loop until the window quits the application after its
    // message box; 7 when it never does.
    static int quitAfterTheBox()
    {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(10000);
        return QCoreApplication::exec();
    }

    bool runEnded()
    {
        return waitUntil([this] { return child<QPushButton>("btnClose")->text() == QStringLiteral("إنهاء"); });
    }

    UpdateServer server;
    QSharedMemory controllerSegment;
    QString key;
    bool listFails = false;
    bool hangList = false;
    bool reportRejected = false;
    bool hangSeen = false;
    QByteArray reportBody;
    std::unique_ptr<UpdateWindow> window;
};

TEST_F(UpdateWindowTest, NoUpdatesRewritesTheVersionAndSaysSo)
{
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(),
              QStringLiteral("انتهت عملية التحديث بنجاح\r\nأنت لديك بالفعل آخر إصدار من الموسوعة"));
    EXPECT_EQ(QString::fromUtf8(readAll(folderFile("zvn-ver.xml"))), versionFileText("1.0.5"));
    EXPECT_TRUE(child<QPushButton>("pbSendReport")->isHidden());
    EXPECT_TRUE(child<QPushButton>("btnClose")->isEnabled());
    EXPECT_TRUE(child<QProgressBar>("progressBar")->isHidden());
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().contains(QStringLiteral("لا توجد تحديثات جديدة.")));
}

TEST_F(UpdateWindowTest, FailedRunKeepsTheVersionAndSendsAReport)
{
    listFails = true;
    putFile(folderFile("ZVNC.log"), "controller <log>");
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), QStringLiteral("فشلت عملية التحديث"));
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().endsWith(
        QStringLiteral("فشل البرنامج فى إتمام عملية التحديث بشكل صحيح.")));
    EXPECT_EQ(readAll(folderFile("zvn-ver.xml")), QByteArray("<version> 1.0.5 </version>"));
    QPushButton* send = child<QPushButton>("pbSendReport");
    ASSERT_FALSE(send->isHidden());

    testutil::UiCloserOptions o;
    o.closeWindowsAfterMs = 60000;
    o.quitAfterMs = 60000;
    testutil::armUiCloser(o);
    send->click();
    EXPECT_FALSE(send->isEnabled());
    EXPECT_EQ(quitAfterTheBox(), 0);
    ASSERT_FALSE(testutil::closedBoxes().isEmpty());
    EXPECT_EQ(testutil::closedBoxes().first().text, QStringLiteral("تم إرسال تقرير الخطأ بنجاح"));
    EXPECT_TRUE(reportBody.contains("<error-report date=\""));
    EXPECT_TRUE(reportBody.contains("<zvncLog>controller &lt;log&gt;</zvncLog>"));
    QFile::remove(folderFile("ZVNC.log"));
}

// A user's viewer log grows past one 16 KiB upload block; the report still
// goes, with the whole log.
TEST_F(UpdateWindowTest, ReportWithALargeViewerLogIsSent)
{
    listFails = true;
    QByteArray viewerLog;
    for (int i = 0; viewerLog.size() < 17 * 1024; ++i)
        viewerLog += "line " + QByteArray::number(i) + " فتح الكتاب\n";
    viewerLog += "newest line\n";
    ASSERT_TRUE(putFile(folderFile("ZVNI.log"), viewerLog));
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    testutil::UiCloserOptions o;
    o.closeWindowsAfterMs = 60000;
    o.quitAfterMs = 60000;
    testutil::armUiCloser(o);
    child<QPushButton>("pbSendReport")->click();
    EXPECT_EQ(quitAfterTheBox(), 0);
    ASSERT_FALSE(testutil::closedBoxes().isEmpty());
    EXPECT_EQ(testutil::closedBoxes().first().text, QStringLiteral("تم إرسال تقرير الخطأ بنجاح"));
    EXPECT_TRUE(reportBody.contains("<zvnLog>line 0 "));
    EXPECT_TRUE(reportBody.contains("newest line\n"));
    EXPECT_TRUE(reportBody.contains("</zvnLog>"));
    QFile::remove(folderFile("ZVNI.log"));
}

TEST_F(UpdateWindowTest, RejectedReportEndsWithTheCriticalBox)
{
    listFails = true;
    reportRejected = true;
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    testutil::UiCloserOptions o;
    o.closeWindowsAfterMs = 60000;
    o.quitAfterMs = 60000;
    testutil::armUiCloser(o);
    child<QPushButton>("pbSendReport")->click();
    EXPECT_EQ(quitAfterTheBox(), 0);
    ASSERT_FALSE(testutil::closedBoxes().isEmpty());
    EXPECT_EQ(testutil::closedBoxes().first().text, QStringLiteral("فشلت عملية إرسال التقرير."));
    EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("إرسال تقرير الخطأ"));
}

TEST_F(UpdateWindowTest, FailedUpdatesAreListedInTheLocaleDigits)
{
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    UpdateResult r;
    r.newVersion = Version(1, 0, 7);
    r.installedUpdates = {Version(1, 0, 7)};
    r.failedUpdates = {Version(1, 0, 12)};
    child<QTextEdit>("teLog")->clear();
    window->updateFinished(r);
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), QStringLiteral("انتهت عملية التحديث بنجاح"));
    EXPECT_EQ(child<QTextEdit>("teLog")->toPlainText(),
              QStringLiteral("فشلت عملية تركيب التحديثات التالية:\nالإصدار ١.٠.١٢\n\n"
                             "فى حالة حدوث أى مشكلة عند تشغيل الموسوعة يرجى إعادة تركيب الموسوعة"));
    EXPECT_EQ(QString::fromUtf8(readAll(folderFile("zvn-ver.xml"))), versionFileText("1.0.7"));
}

TEST_F(UpdateWindowTest, InstallerRequestGoesToTheControllerAfterTheVersionFile)
{
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    const QString labelBefore = child<QLabel>("lblGeneralStatus")->text();
    const QString logBefore = child<QTextEdit>("teLog")->toPlainText();
    std::memset(controllerSegment.data(), 0, 4);
    UpdateResult r;
    r.newVersion = Version(1, 1, 0);
    r.installedUpdates = {Version(1, 1, 0)};
    r.runExe = true;
    window->updateFinished(r);
    qint32 message = 0;
    std::memcpy(&message, controllerSegment.constData(), sizeof message);
    EXPECT_EQ(message, MessageRunExe);
    EXPECT_EQ(QString::fromUtf8(readAll(folderFile("zvn-ver.xml"))), versionFileText("1.1.0"));
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), labelBefore);
    EXPECT_EQ(child<QTextEdit>("teLog")->toPlainText(), logBefore);
}

TEST_F(UpdateWindowTest, WithoutTheControllerNothingStarts)
{
    controllerSegment.detach();
    window.reset(new UpdateWindow(nullptr));
    QPushButton* close = child<QPushButton>("btnClose");
    close->click(); // no run: the cancel does nothing
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(readAll(folderFile("zvn-ver.xml")), QByteArray("<version> 1.0.5 </version>"));
}

TEST_F(UpdateWindowTest, NoCancelDuringTheProbe)
{
    // The ping never answers, so the run stays in the probe.
    server.setPingResponse({200, QByteArray(), "text/plain", true});
    window.reset(new UpdateWindow(nullptr));
    QPushButton* close = child<QPushButton>("btnClose");
    EXPECT_FALSE(close->isEnabled());
    close->click();
    EXPECT_FALSE(child<QTextEdit>("teLog")->toPlainText().contains(QStringLiteral("إلغاء التحديث ..")));
    EXPECT_EQ(close->text(), QStringLiteral("إلغاء"));
}

TEST_F(UpdateWindowTest, CancelWhileListingAddsTheLinesAndDisablesTheButton)
{
    hangList = true;
    window.reset(new UpdateWindow(nullptr));
    QPushButton* close = child<QPushButton>("btnClose");
    ASSERT_TRUE(waitUntil([&] { return close->isEnabled() && !server.requests().isEmpty() && hangSeen; }));
    close->click();
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().endsWith(QStringLiteral("\nإلغاء التحديث ..")));
    EXPECT_EQ(close->text(), QStringLiteral("إلغاء"));
}

} // namespace
