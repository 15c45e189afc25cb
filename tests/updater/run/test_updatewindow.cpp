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
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QLabel>
#include <QLocale>
#include <QMovie>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSharedMemory>
#include <QTextEdit>
#include <QTimer>

#include "client/controllermessage.h"
#include "core/log.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

// The resources sit in a static library; this cannot be done inside a namespace.
static void loadUpdaterResources()
{
    // Refers to the resource by name, so the linker keeps it; otherwise the ":/new/zvnu/..." paths
    // below could open as null images.
    Q_INIT_RESOURCE(zvnu);
}

namespace {

// One QApplication serves the whole test program: Qt allows a single instance and widgets cannot
// exist without it. It is built on the first call and never deleted.
QApplication* app()
{
    // QApplication takes argc by reference and keeps using argv, so both must live as long as it
    // does.
    static int argc = 1;
    static char name[] = "updater_run_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        // The locale is in place before the application and any window exist; the expected text
        // with Arabic-Indic digits counts on it.
        testutil::useArabicLocale();
        return new QApplication(argc, argv);
    }();
    return a;
}

// Polls done() while turning this thread's event loop, since a plain sleep would stop the window
// from working. done() runs many times, so it must be cheap and free of side effects that matter.
// The last call after the loop means a condition met in the final pass still counts, even past the
// deadline.
bool waitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A path beside the test executable. The folder is shared by all tests here and outlives the run,
// so whatever a test puts there has to be removed again.
QString folderFile(const QString& name)
{
    return QCoreApplication::applicationDirPath() + "/" + name;
}

// A missing file and an empty one both give an empty array. That suits the "log before" readings
// below, where the log may not exist yet.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Prepares the server, segment and files but builds no window. Constructing the window starts the
// run, so each test first sets its flags (listFails, hangList and so on) and then creates the
// window itself.
class UpdateWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // A proxy from the caller's environment could divert requests meant for the local server.
        qunsetenv("http_proxy");
        qunsetenv("HTTP_PROXY");
        ASSERT_TRUE(server.listen());
        // The last value is the hang flag: false answers the ping, true leaves it open, as
        // NoCancelDuringTheProbe needs.
        server.setPingResponse({200, UpdateServer::pingOk(), "text/plain", false});
        // The handler reads the fixture's flags at the time of each request, so a test may still
        // change them after SetUp.
        server.setHandler("/update.aspx", [this](const UpdateServer::Request& r) { return answer(r); });
        // Set after listen() and before any window is built, so that the run finds the local
        // server.
        qputenv("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());

        // The process id keeps two runs of this program at the same time from sharing a segment.
        key = QString("ZVNC-TEST-%1").arg(QCoreApplication::applicationPid());
        controllerSegment.setKey(segmentKey(key));
        // Four bytes hold one qint32 message, which
        // InstallerRequestGoesToTheControllerAfterTheVersionFile reads back.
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
        // The window goes first, while the segment, the files and the server it may still be using
        // exist.
        window.reset();
        // Harmless when a test has already detached: the call then just returns false.
        controllerSegment.detach();
        QFile::remove(folderFile("zvnc-k"));
        QFile::remove(folderFile("zvn-ver.xml"));
        qunsetenv("ZVN_UPDATE_BASE");
        // The closer is armed with limits of 60 s, longer than a test takes, so it must not stay
        // armed for the next one.
        testutil::disarmUiCloser();
    }

    // Error reports and list requests arrive on the same path and are told apart by the body. The
    // report is checked first, so hangList and listFails never affect it: a run can fail at the
    // list and still send its report.
    UpdateServer::Response answer(const UpdateServer::Request& r)
    {
        UpdateServer::Response out;
        if (r.body.contains("error-report")) {
            reportBody = r.body;
            // With 0x4321 the tests below see the success box, with 0x1234 the failure box.
            out.body = reply::status(reportRejected ? 0x1234 : 0x4321);
            return out;
        }
        if (hangList) {
            // Noted before the reply is withheld, so a test can wait until the request has really
            // arrived and the run is stuck at the list.
            hangSeen = true;
            out.hang = true;
            return out;
        }
        if (listFails) {
            out.status = 500;
            return out;
        }
        // An empty list, so an ordinary run ends with nothing to install.
        out.body = reply::status() + reply::md5Frame(reply::listString("<update-list/>"));
        return out;
    }

    // Looks a widget up by its object name, so renaming one in the window shows up here at run
    // time, not at compile time. EXPECT is used because ASSERT cannot return from a function that
    // has a result.
    template <typename T> T* child(const char* name)
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // The event loop until the window quits the application after its
    // message box; 7 when it never does.
    static int quitAfterTheBox()
    {
        // The timer lives on the stack, so it is gone once exec() returns and cannot end a later
        // event loop. Code 7 sets a time-out apart from the window's own quit, which the tests
        // expect to give 0.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        guard.start(10000);
        return QCoreApplication::exec();
    }

    // The button's text changes from إلغاء to إنهاء when a run is over. Successful and failed runs
    // both end this way, so the caller still has to check the outcome.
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
    // Declared last, so it is destroyed before the server and the segment. Note that reset(new
    // UpdateWindow) builds the new window before it deletes the old one.
    std::unique_ptr<UpdateWindow> window;
};

TEST_F(UpdateWindowTest, NoUpdatesRewritesTheVersionAndSaysSo)
{
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(),
              QStringLiteral("انتهت عملية التحديث بنجاح\r\nأنت لديك بالفعل آخر إصدار من الموسوعة"));
    EXPECT_EQ(QString::fromUtf8(readAll(folderFile("zvn-ver.xml"))), versionFileText("1.0.5"));
    // isHidden() rather than isVisible(): the window is never shown here, so isVisible() would be
    // false for every child, while isHidden() tells whether this widget itself was hidden.
    EXPECT_TRUE(child<QPushButton>("pbSendReport")->isHidden());
    EXPECT_TRUE(child<QPushButton>("btnClose")->isEnabled());
    EXPECT_TRUE(child<QProgressBar>("progressBar")->isHidden());
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().contains(QStringLiteral("لا توجد تحديثات جديدة.")));
}

TEST_F(UpdateWindowTest, FailedRunKeepsTheVersionAndSendsAReport)
{
    // Must be set before the window is built, because the run begins there.
    listFails = true;
    // The angle brackets test the escaping: they have to reach the server as &lt; and &gt;.
    putFile(folderFile("ZVNC.log"), "controller <log>");
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), QStringLiteral("فشلت عملية التحديث"));
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().endsWith(
        QStringLiteral("فشل البرنامج فى إتمام عملية التحديث بشكل صحيح.")));
    // The spaces are still there, so a failed run did not rewrite the file.
    EXPECT_EQ(readAll(folderFile("zvn-ver.xml")), QByteArray("<version> 1.0.5 </version>"));
    QPushButton* send = child<QPushButton>("pbSendReport");
    ASSERT_FALSE(send->isHidden());

    testutil::UiCloserOptions o;
    // Both limits lie far beyond the 10 s guard in quitAfterTheBox(). A result of 0 therefore
    // comes from the window quitting after its box, not from the closer's time limits.
    o.closeWindowsAfterMs = 60000;
    o.quitAfterMs = 60000;
    testutil::armUiCloser(o);
    send->click();
    // Disabled within the click itself, before any event is processed, so a second click cannot
    // start another report.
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
    // Runs until the log holds at least 17 × 1024 = 17408 bytes, more than one block of 16384. The
    // Arabic words take several bytes per letter, so the log is not plain ASCII.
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
    // A rejected report still ends the application with 0; only the text and title of the box tell
    // the difference.
    EXPECT_EQ(quitAfterTheBox(), 0);
    ASSERT_FALSE(testutil::closedBoxes().isEmpty());
    EXPECT_EQ(testutil::closedBoxes().first().text, QStringLiteral("فشلت عملية إرسال التقرير."));
    EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("إرسال تقرير الخطأ"));
}

TEST_F(UpdateWindowTest, FailedUpdatesAreListedInTheLocaleDigits)
{
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    // The result is made by hand and passed straight to updateFinished(), so no real download or
    // install is needed. The ordinary run has to end first, or its own finish would mix with this
    // one.
    UpdateResult r;
    r.newVersion = Version(1, 0, 7);
    r.installedUpdates = {Version(1, 0, 7)};
    // 1.0.12 must come out as ١.٠.١٢, which also covers a part with two digits.
    r.failedUpdates = {Version(1, 0, 12)};
    // Cleared so that the whole text can be compared, without the lines of the first run.
    child<QTextEdit>("teLog")->clear();
    window->updateFinished(r);
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), QStringLiteral("انتهت عملية التحديث بنجاح"));
    EXPECT_EQ(child<QTextEdit>("teLog")->toPlainText(),
              QStringLiteral("فشلت عملية تركيب التحديثات التالية:\nالإصدار ١.٠.١٢\n\n"
                             "فى حالة حدوث أى مشكلة عند تشغيل الموسوعة يرجى إعادة تركيب الموسوعة"));
    // The new version is written although one update failed: newVersion decides, not
    // failedUpdates.
    EXPECT_EQ(QString::fromUtf8(readAll(folderFile("zvn-ver.xml"))), versionFileText("1.0.7"));
}

TEST_F(UpdateWindowTest, InstallerRequestGoesToTheControllerAfterTheVersionFile)
{
    window.reset(new UpdateWindow(nullptr));
    ASSERT_TRUE(runEnded());
    const QString labelBefore = child<QLabel>("lblGeneralStatus")->text();
    const QString logBefore = child<QTextEdit>("teLog")->toPlainText();
    // Zeroed so that the value read below can only come from this call and not from the run before
    // it.
    std::memset(controllerSegment.data(), 0, 4);
    UpdateResult r;
    r.newVersion = Version(1, 1, 0);
    r.installedUpdates = {Version(1, 1, 0)};
    r.runExe = true;
    window->updateFinished(r);
    qint32 message = 0;
    // Copied bytewise, as the segment is raw memory with no typed object in it.
    std::memcpy(&message, controllerSegment.constData(), sizeof message);
    EXPECT_EQ(message, MessageRunExe);
    EXPECT_EQ(QString::fromUtf8(readAll(folderFile("zvn-ver.xml"))), versionFileText("1.1.0"));
    // Label and log stay as they were: with runExe set, the window hands over without announcing
    // an end of its own.
    EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), labelBefore);
    EXPECT_EQ(child<QTextEdit>("teLog")->toPlainText(), logBefore);
}

TEST_F(UpdateWindowTest, WithoutTheControllerNothingStarts)
{
    // The key file stays and only the segment goes, so finding the key alone must not be enough to
    // start a run.
    controllerSegment.detach();
    window.reset(new UpdateWindow(nullptr));
    QPushButton* close = child<QPushButton>("btnClose");
    close->click(); // no run: the cancel does nothing
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().isEmpty());
    // Gives a start that was merely queued the chance to happen before the server is asked about
    // requests.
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
    // Checked straight after construction, with no events processed, so the button is disabled
    // from the very start of the run.
    EXPECT_FALSE(close->isEnabled());
    // click() does nothing on a disabled button; the log and the caption prove that no cancel got
    // through.
    close->click();
    EXPECT_FALSE(child<QTextEdit>("teLog")->toPlainText().contains(QStringLiteral("إلغاء التحديث ..")));
    EXPECT_EQ(close->text(), QStringLiteral("إلغاء"));
}

TEST_F(UpdateWindowTest, CancelWhileListingAddsTheLinesAndDisablesTheButton)
{
    hangList = true;
    window.reset(new UpdateWindow(nullptr));
    QPushButton* close = child<QPushButton>("btnClose");
    // An enabled button shows the probe is over, and hangSeen that the list request has arrived.
    // Clicking earlier would test a different stage of the run.
    ASSERT_TRUE(waitUntil([&] { return close->isEnabled() && !server.requests().isEmpty() && hangSeen; }));
    close->click();
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(child<QTextEdit>("teLog")->toPlainText().endsWith(QStringLiteral("\nإلغاء التحديث ..")));
    // Still the caption of a running update: the cancel has been asked for, but the run has not
    // ended yet.
    EXPECT_EQ(close->text(), QStringLiteral("إلغاء"));
}

// The art the window shows: a real logo and a spinning busy indicator, not
// placeholders. The indicator's darkest spoke must step round clockwise.

// Clockwise from straight up, in degrees, of the darkest pixels' centre.
double darkestAngle(const QImage& frame)
{
    // 256 is above every grey value, so the first opaque pixel replaces it. Half-transparent edge
    // pixels are left out, since their colour is not the spoke's own.
    int darkest = 256;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) == 255)
                darkest = std::min(darkest, qGray(frame.pixel(x, y)));
    // The second pass adds up the offsets from the middle of the frame for pixels within 12 grey
    // levels of the darkest. The 0.5 measures from the centre of a pixel. One opaque pixel is
    // enough for n to be at least 1.
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) == 255 && qGray(frame.pixel(x, y)) <= darkest + 12) {
                sx += x + 0.5 - frame.width() / 2.0;
                sy += y + 0.5 - frame.height() / 2.0;
                ++n;
            }
    // The arguments are swapped and y is negated because image rows grow downwards: 0 is straight
    // up and angles grow clockwise. An offset of (3, 0) gives 90, and (-3, 0) gives -90, which
    // becomes 270.
    const double a = std::atan2(sx / n, -sy / n) * 180 / M_PI;
    return a < 0 ? a + 360 : a;
}

TEST(UpdaterArt, LogoIsADrawnEmblemOnAClearGround)
{
    app();
    loadUpdaterResources();
    // ARGB32 holds alpha unpremultiplied, so the colour and alpha checks below do not depend on
    // the format the PNG was read in.
    const QImage logo =
        QPixmap(QStringLiteral(":/new/zvnu/Resources/logo2.png")).toImage().convertToFormat(QImage::Format_ARGB32);
    // Stops here when the resource is missing: a null image has size 0 × 0 and its pixels must not
    // be read.
    ASSERT_EQ(logo.size(), QSize(48, 48));
    std::set<QRgb> colours;
    int partial = 0; // soft edges: pixels part covered
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            colours.insert(logo.pixel(x, y));
            // The condition counts as 0 or 1, so this adds one for each pixel that is neither
            // clear nor opaque.
            partial += qAlpha(logo.pixel(x, y)) > 0 && qAlpha(logo.pixel(x, y)) < 255;
        }
    EXPECT_GT(colours.size(), 20u) << "one flat colour or a few: not drawn";
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(47, 47)), 0);
    EXPECT_EQ(qAlpha(logo.pixel(24, 24)), 255);
    EXPECT_GT(partial, 40);
}

TEST(UpdaterArt, BusyIndicatorLoopsTwelveStepsClockwise)
{
    app();
    loadUpdaterResources();
    QMovie movie(QStringLiteral(":/new/zvnu/Resources/indicator.gif"));
    ASSERT_TRUE(movie.isValid());
    // -1 is Qt's value for a movie that repeats without end.
    EXPECT_EQ(movie.loopCount(), -1) << "must loop for ever";
    ASSERT_EQ(movie.frameCount(), 12);
    QList<QImage> frames;
    // Steps through the frames without timer or event loop. As the movie never ends by itself, the
    // size check is what stops after one round.
    while (frames.size() < movie.frameCount() && movie.jumpToNextFrame()) {
        frames << movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        // Twelve frames of 80 to 100 ms make one turn in 0.96 to 1.2 s.
        EXPECT_GE(movie.nextFrameDelay(), 80);
        EXPECT_LE(movie.nextFrameDelay(), 100);
    }
    ASSERT_EQ(frames.size(), 12);
    for (int i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].size(), QSize(16, 16));
        EXPECT_EQ(qAlpha(frames[i].pixel(0, 0)), 0) << "clear ground";
        EXPECT_EQ(qAlpha(frames[i].pixel(8, 8)), 0) << "clear hub";
        for (int j = 0; j < i; ++j)
            EXPECT_NE(frames[i], frames[j]) << "frames " << j << " and " << i << " are alike";
        // Adding 360 before fmod handles the step past the top: from 345 to 15 gives 15 - 345 +
        // 360 = 30. The index wraps too, so the jump from the last frame to the first is checked
        // as well.
        const double step = std::fmod(darkestAngle(frames[(i + 1) % 12]) - darkestAngle(frames[i]) + 360, 360);
        // Twelve steps in 360 degrees are 30 each. The margin allows 18 to 42 for coarse 16-pixel
        // frames; a backward step would come out near 330 and fail.
        EXPECT_NEAR(step, 30, 12);
    }

    // Looking copy: the logo and the frames as Qt reads them, 8 times, on the
    // window colour.
    const int k = 8;
    // 384 for the logo plus 6 × 136 for the frames makes a sheet 1200 wide and 384 high. The
    // frames stand in two rows of six: frame 7 lands at x = 384 + 8 + 136 = 528, y = 136.
    QImage sheet(48 * k + 6 * (16 * k + 8), 48 * k, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    sheet.fill(QApplication::palette().window().color());
    QPainter p(&sheet);
    p.drawImage(QRect(0, 0, 48 * k, 48 * k), QImage(":/new/zvnu/Resources/logo2.png"));
    for (int i = 0; i < 12; ++i)
        p.drawImage(QRect(48 * k + 8 + (i % 6) * (16 * k + 8), (i / 6) * (16 * k + 8), 16 * k, 16 * k), frames[i]);
    // The painter must let go of the image before it is saved.
    p.end();
    EXPECT_TRUE(sheet.save(testutil::screenPath("updater-art-x8.png")));
}

// While the run waits on the server: the logo beside the caption, the
// indicator turning beside the status line.
TEST_F(UpdateWindowTest, RunningWindowShowsTheLogoAndTheTurningIndicator)
{
    hangList = true;
    window.reset(new UpdateWindow(nullptr));
    // Needed here, unlike in most tests above: isVisible() is true only for a child of a window
    // that is shown.
    window->show();
    ASSERT_TRUE(waitUntil([&] { return hangSeen; }));
    QLabel* logo = child<QLabel>("lblLogo");
    QLabel* busy = child<QLabel>("lblBusyIndicator");
    EXPECT_EQ(logo->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
    ASSERT_NE(busy->movie(), nullptr);
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(busy->movie()->state(), QMovie::Running);
    const int first = busy->movie()->currentFrameNumber();
    // A frame lasts at most 100 ms, so 2 s is ample for an indicator that really turns.
    EXPECT_TRUE(waitUntil([&] { return busy->movie()->currentFrameNumber() != first; }, 2000));

    const QPixmap shot = window->grab();
    EXPECT_TRUE(shot.save(testutil::screenPath("updater-window-running.png")));
    EXPECT_TRUE(shot.scaled(shot.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                    .save(testutil::screenPath("updater-window-running-x2.png")));
}

// A journal left by a killed run: the window restores its snapshot before
// anything else, says so in its log and in the program's log, and the run
// then goes on as usual.
TEST_F(UpdateWindowTest, AJournalFoundAtStartIsRestoredFirstAndSaid)
{
    const QString dir = QCoreApplication::applicationDirPath();
    // The snapshot holds the tree in a folder with the program folder's own name, so the name is
    // taken from the real path.
    const QString name = QFileInfo(dir).fileName();
    const QString snapshot = "backup/20270101000000000/" + name;
    ASSERT_TRUE(putFile(folderFile("restored.txt"), "half updated"));
    ASSERT_TRUE(putFile(folderFile(".added-by-update"), "x"));
    ASSERT_TRUE(putFile(folderFile(snapshot + "/restored.txt"), "as before"));
    // 0664 has group write, which a usual umask of 022 takes away from new files. Finding it after
    // the restore shows the mode was carried over and did not arise by chance.
    ASSERT_EQ(::chmod(QFile::encodeName(folderFile(snapshot + "/restored.txt")).constData(), 0664), 0);
    // Everything else of this folder (the test program, its files) is left alone.
    QByteArray journal = "zvnu-journal 1\nsnapshot=" + snapshot.toUtf8() + "\n";
    // The restore works on the folder this very program runs from, so each entry except the two
    // test files is excluded. The backup folder is among them, as the snapshot was written before
    // this listing.
    for (const QString& e : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (e != "restored.txt" && e != ".added-by-update")
            journal += "exclude=" + e.toUtf8() + "\n";
    // The journal is not on disk yet and the log may not be either, so the listing can miss them;
    // both are named outright. The closing "end" marks a complete journal: without it, the test
    // further down gets "cannot be read".
    journal += "exclude=zvnu-journal\nexclude=" + QFileInfo(logFilePath()).fileName().toUtf8() + "\nend\n";
    ASSERT_TRUE(putFile(folderFile("zvnu-journal"), journal));
    // The log may hold lines of earlier tests; only what follows this length is searched below.
    const QByteArray logBefore = readAll(logFilePath());

    window.reset(new UpdateWindow(nullptr));
    window->show();
    ASSERT_TRUE(runEnded());
    const QString shown = child<QTextEdit>("teLog")->toPlainText();
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("لم يكتمل تحديث سابق: استعادة النسخة الإحتياطية للبيانات قبل البدء .. تم.")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("لا توجد تحديثات جديدة.")));
    EXPECT_TRUE(readAll(logFilePath())
                    .mid(logBefore.size())
                    .contains("[UpdateWindow] install journal found, restoring the snapshot first"));
    EXPECT_EQ(readAll(folderFile("restored.txt")), QByteArray("as before"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(folderFile("restored.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    // The snapshot lacks this file, so the restore has to delete it as well as copy the old ones
    // back.
    EXPECT_FALSE(QFileInfo::exists(folderFile(".added-by-update")));
    EXPECT_FALSE(QFileInfo::exists(folderFile("zvnu-journal")));
    EXPECT_FALSE(QFileInfo::exists(folderFile("backup/20270101000000000")));
    // The picture shows the log from its first line, the restore's.
    child<QTextEdit>("teLog")->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(window->grab().save(testutil::screenPath("updater-window-restored-at-start.png")));
    QFile::remove(folderFile("restored.txt"));
}

} // namespace

namespace {

// A journal no start could honour goes into the backup folder at once, with
// the reason in the log and a word to the reader; no run starts, and the
// folder is left as it is for the viewer's own checks.
TEST_F(UpdateWindowTest, AJournalThatCannotBeHonouredIsSetAsideAndSaid)
{
    // what labels the failing case, journal is the file's content and logged is the reason the log
    // must give.
    struct Case {
        const char* what;
        QByteArray journal;
        const char* logged;
    };
    const QString name = QFileInfo(QCoreApplication::applicationDirPath()).fileName();
    const Case cases[] = {
        {"snapshot missing", "zvnu-journal 1\nsnapshot=backup/20270101000000000/" + name.toUtf8() + "\nend\n",
         "the snapshot is missing: backup/20270101000000000/"},
        {"snapshot outside the folder", "zvnu-journal 1\nsnapshot=../elsewhere\nend\n",
         "the snapshot is missing: ../elsewhere"},
        {"journal unreadable", "zvnu-journal 1\nsnapshot=backup/x\n", "the install journal cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a backup folder, so the count of exactly one set-aside journal
        // holds for this pass alone.
        QDir(folderFile("backup")).removeRecursively();
        ASSERT_TRUE(putFile(folderFile("zvnu-journal"), c.journal));
        ASSERT_TRUE(putFile(folderFile("untouched.txt"), "as the update left it"));
        const QByteArray logBefore = readAll(logFilePath());

        window.reset(new UpdateWindow(nullptr));
        window->show();
        // Checked without turning the event loop: the journal must be gone by the time the
        // constructor and show() return.
        EXPECT_FALSE(QFileInfo::exists(folderFile("zvnu-journal")));
        // The end of the name is not fixed, so the file is found by its pattern.
        const QStringList aside = QDir(folderFile("backup")).entryList({"zvnu-journal-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        // Moved byte for byte, so the journal can still be examined later.
        EXPECT_EQ(readAll(folderFile("backup/" + aside.first())), c.journal);
        const QByteArray logged = readAll(logFilePath()).mid(logBefore.size());
        EXPECT_TRUE(logged.contains(c.logged)) << logged.toStdString();
        EXPECT_TRUE(logged.contains("[UpdateWindow] install journal set aside: ")) << logged.toStdString();

        const QString shown = child<QTextEdit>("teLog")->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("النسخة الاحتياطية التى يلزم استرجاعها مفقودة أو تالفة")))
            << shown.toStdString();
        // The text promising another try must be missing, because this journal will not be tried
        // again.
        EXPECT_FALSE(shown.contains(QStringLiteral("سيعاد المحاولة"))) << shown.toStdString();
        // This line belongs to the beginning of a run, so its absence shows that none was started.
        EXPECT_FALSE(shown.contains(QStringLiteral("التعرف على إعدادات الانترنت"))) << "a run started";
        EXPECT_EQ(child<QLabel>("lblGeneralStatus")->text(), QStringLiteral("تعذر استرجاع النسخة الاحتياطية"));
        EXPECT_EQ(child<QPushButton>("btnClose")->text(), QStringLiteral("إنهاء"));
        EXPECT_TRUE(child<QPushButton>("btnClose")->isEnabled());
        EXPECT_TRUE(child<QPushButton>("pbSendReport")->isHidden()) << "no run failed";
        EXPECT_EQ(readAll(folderFile("untouched.txt")), QByteArray("as the update left it"));
        if (QByteArray(c.what) == "snapshot missing")
            EXPECT_TRUE(window->grab().save(testutil::screenPath("updater-window-journal-set-aside.png")));
        // Destroyed before the next pass; otherwise reset(new ...) would build the next window
        // while this one is still alive.
        window.reset();
    }
    QDir(folderFile("backup")).removeRecursively();
    QFile::remove(folderFile("untouched.txt"));
}

} // namespace
