// The controller client: the viewer's start-up check against a real segment,
// message 1 and the update check against the local update server; the
// updater's start and hand-over.
#include "netfixture.h"

#include "client/controllerclient.h"
#include "platform/sharedsegment.h"
#include "updateserver.h"
#include "tests/testutil/testdata.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QUuid>

#include <cstring>
#include <memory>

namespace {

// Stands in for the viewer: files come from the test's folder, the version is fixed, and the list
// of pending replies is handed out by reference, so a test can see what the client leaves in it.
class FakeApplication : public ControllerClientHost {
public:
    explicit FakeApplication(const QString& folder) : folder(folder) {}
    bool readAppFile(const QString& name, QString& text) override
    {
        QFile f(folder + QLatin1Char('/') + name);
        // A file that cannot be opened leaves the caller's text untouched.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        text = QString::fromUtf8(f.readAll());
        return true;
    }
    QString versionId() const override { return QStringLiteral("ZVN-Windows-2.0.0"); }
    QList<QNetworkReply*>& pendingReplies() override { return pending; }

    QString folder;
    QList<QNetworkReply*> pending;
};

class ControllerClientTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        app = std::make_unique<FakeApplication>(dir.path());
        // A fresh key for each test keeps its segment apart from those of other tests and of runs
        // at the same time.
        key = QStringLiteral("zvnc-client-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void writeKey(const QByteArray& text)
    {
        QFile f(dir.path() + QStringLiteral("/zvnc-k"));
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }

    // The controller's side: the 100-byte segment under the key.
    QSharedMemory* startController()
    {
        // The line end goes into the file but not into the segment's name, so init() finds the
        // segment only if it trims the key.
        writeKey(key.toUtf8() + "\r\n");
        controller = std::make_unique<QSharedMemory>(segmentKey(key));
        // Through the helper: a stale segment of a reused key file must not fail the set-up.
        EXPECT_TRUE(createSegment(*controller, 100)) << controller->errorString().toStdString();
        // The first four bytes are the message word, 0 while there is no message. The other 96
        // keep a pattern that shows up a write past the word.
        std::memset(controller->data(), 0x5a, 100);
        std::memset(controller->data(), 0, 4);
        return controller.get();
    }

    qint32 message() const
    {
        // Copied out as bytes because the segment is untyped memory; the value is in the machine's
        // own byte order. A controller must have been started.
        qint32 v;
        std::memcpy(&v, controller->constData(), 4);
        return v;
    }

    std::unique_ptr<FakeApplication> app;
    std::unique_ptr<QSharedMemory> controller;
    QString key;
};

// ---- start-up check and single instance ------------------------------------

TEST_F(ControllerClientTest, refusesToRunWithoutTheControllersFiles)
{
    ControllerClient missing(app.get());
    EXPECT_FALSE(missing.init());
    EXPECT_TRUE(logText().isEmpty()) << "a missing key file logs nothing";

    // Now the key can be read but no segment exists under it; unlike the missing file, this is
    // logged.
    writeKey(key.toUtf8());
    ControllerClient absent(app.get());
    EXPECT_FALSE(absent.init());
    EXPECT_TRUE(logText().endsWith("\r\n[ControllerClient::init()]::Controller not exist\r\n"))
        << logText().toStdString();
    // A refused start must not leave the single-instance segment behind, or the next start would
    // be turned away.
    EXPECT_FALSE(segmentHeld(segmentKey(QStringLiteral("ZVN-SI-2010"))));
}

TEST_F(ControllerClientTest, passesWithARunningControllerAndHoldsTheInstance)
{
    startController();
    {
        ControllerClient client(app.get());
        ASSERT_TRUE(client.init());
        EXPECT_TRUE(segmentHeld(segmentKey(QStringLiteral("ZVN-SI-2010"))));
        // As long as the client lives, nobody else can create the instance segment.
        QSharedMemory other(segmentKey(QStringLiteral("ZVN-SI-2010")));
        EXPECT_FALSE(createSegment(other, 1));

        // Called again it touches nothing, even with the controller gone.
        controller.reset();
        // The first success is remembered, so a repeated call does not look for the controller
        // again.
        EXPECT_TRUE(client.init());

        // With a controller back in place, the second client passes that check and is refused
        // because of the instance segment alone.
        startController();
        ControllerClient second(app.get());
        EXPECT_FALSE(second.init());
        EXPECT_TRUE(logText().endsWith("[ControllerClient::init()]::Process already running\r\n"));
    }
    // Destroying the client frees the instance segment, so the viewer can be started again.
    EXPECT_FALSE(segmentHeld(segmentKey(QStringLiteral("ZVN-SI-2010"))));
}

TEST_F(ControllerClientTest, segmentOfACrashedControllerDoesNotCount)
{
    writeKey(key.toUtf8());
    // The child program is copied under a name of its own with its plan file beside it. It takes
    // the segment and then crashes, so no destructor detaches it; on Unix such a segment can
    // outlive its process. init() has to treat it like an absent controller.
    QFile::copy(QStringLiteral(FAKECHILD_PATH), dir.path() + QStringLiteral("/holder"));
    QFile plan(dir.path() + QStringLiteral("/holder.plan"));
    plan.open(QIODevice::WriteOnly);
    plan.write("hold " + key.toUtf8() + " crash");
    plan.close();
    QProcess holder;
    holder.start(dir.path() + QStringLiteral("/holder"), QStringList());
    ASSERT_TRUE(holder.waitForFinished(5000));
    ASSERT_EQ(holder.exitStatus(), QProcess::CrashExit);

    ControllerClient client(app.get());
    EXPECT_FALSE(client.init());
    EXPECT_TRUE(logText().contains("Controller not exist"));
}

// ---- message 1 -------------------------------------------------------------

TEST_F(ControllerClientTest, updateLeavesMessageOneAndClosesTheViewer)
{
    startController();
    ControllerClient client(app.get());
    ASSERT_TRUE(client.init());
    // The spies are set up after init(), so they record just what update() emits.
    QSignalSpy quit(&client, &ControllerClient::quitEncyclopedia);
    QSignalSpy failed(&client, &ControllerClient::updaterRunFailed);

    client.update();
    EXPECT_EQ(quit.size(), 1);
    EXPECT_TRUE(failed.isEmpty());
    const QByteArray bytes(static_cast<const char*>(controller->constData()), 100);
    // The number 1 as a little-endian 32-bit word. The length is given because the array would
    // otherwise end at the first zero byte; the 96 bytes after it make up the rest of the 100.
    EXPECT_EQ(bytes.left(4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(bytes.mid(4), QByteArray(96, 0x5a)) << "only the first word is written";
}

TEST_F(ControllerClientTest, updateWithTheControllerGoneReportsFailureAndStays)
{
    startController();
    ControllerClient client(app.get());
    ASSERT_TRUE(client.init());
    // The controller goes after a successful init(), so update() itself has to notice that there
    // is nobody to take the message. It reports the failure and does not ask the viewer to close.
    controller.reset();
    QSignalSpy quit(&client, &ControllerClient::quitEncyclopedia);
    QSignalSpy failed(&client, &ControllerClient::updaterRunFailed);

    client.update();
    EXPECT_TRUE(quit.isEmpty());
    EXPECT_EQ(failed.size(), 1);
}

// ---- update check ----------------------------------------------------------

class UpdateCheckTest : public ControllerClientTest {
protected:
    void SetUp() override
    {
        ControllerClientTest::SetUp();
        // The server must be listening before its address goes into the environment, and both
        // variables are set before the client is made. With http_proxy unset, no proxy from the
        // surrounding environment comes between client and server.
        ASSERT_TRUE(server.listen());
        base = std::make_unique<ScopedEnv>("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());
        proxyVar = std::make_unique<ScopedEnv>("http_proxy", QByteArray());
        startController();
        client = std::make_unique<ControllerClient>(app.get());
        // Short, so that the tests with a hanging server end quickly.
        client->setTransferTimeout(400);
        ASSERT_TRUE(client->init());
    }
    void TearDown() override
    {
        // The client goes first, while the host it points to, the server and the changed
        // environment still exist.
        client.reset();
        ControllerClientTest::TearDown();
    }

    void reply(const QByteArray& body, int status = 200)
    {
        UpdateServer::Response r;
        r.body = body;
        r.status = status;
        server.setUpdateCheckResponse(r);
    }

    // Runs one check; the outcome's name, or "none" when no signal came.
    QString check(bool silent, bool agree, QString* nextUpdate = nullptr, bool* modeSeen = nullptr)
    {
        // Stays "none" if the guard timer ends the loop, so a missing signal shows up as a wrong
        // outcome and not as a hang.
        QString outcome = QStringLiteral("none");
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The braces make an initializer list of the three connections, which the loop below walks
        // through to disconnect them.
        auto conns = {
            QObject::connect(client.get(), &ControllerClient::updateCheckFailed, &loop,
                             [&](bool m) {
                                 outcome = QStringLiteral("failed");
                                 if (modeSeen)
                                     *modeSeen = m;
                                 loop.quit();
                             }),
            QObject::connect(client.get(), &ControllerClient::updateCheckNoUpdates, &loop,
                             [&](bool m) {
                                 outcome = QStringLiteral("noUpdates");
                                 if (modeSeen)
                                     *modeSeen = m;
                                 loop.quit();
                             }),
            QObject::connect(client.get(), &ControllerClient::updateCheckUpdatesExist, &loop,
                             [&](bool m, const QString& text) {
                                 outcome = QStringLiteral("updates");
                                 if (modeSeen)
                                     *modeSeen = m;
                                 if (nextUpdate)
                                     *nextUpdate = text;
                                 loop.quit();
                                 // The signal is emitted in this thread, so the connection is
                                 // direct and this value goes back to the emitting client as the
                                 // user's answer.
                                 return agree;
                             }),
        };
        guard.start(10000);
        client->updateCheck(silent);
        loop.exec();
        // The handlers refer to locals of this call, so they must not be reached by a later check.
        for (const auto& c : conns)
            QObject::disconnect(c);
        return outcome;
    }

    UpdateServer server;
    std::unique_ptr<ScopedEnv> base;
    std::unique_ptr<ScopedEnv> proxyVar;
    std::unique_ptr<ControllerClient> client;
};

// One server answer and what check() must make of it; nextUpdate is the text passed with the
// signal and stays empty for the other outcomes.
struct ReplyCase {
    const char* name;
    QByteArray body;
    int status;
    const char* outcome;
    const char* nextUpdate;
};

// Found by GoogleTest through the argument's type, so a failure shows the case's name.
void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// The root must be exactly "update" and its first child node "next-update"; even a comment in
// front makes the check fail. The text is lower-cased but not trimmed, so "NONE" means no update
// while " none " counts as one. In textUpToZeroByte the explicit length keeps what follows the 48
// characters of XML, a zero byte and "<junk", and the client must stop reading at the zero.
const ReplyCase replyCases[] = {
    {"none", "<update><next-update>none</next-update></update>", 200, "noUpdates", ""},
    {"noneInCapitals", "<update><next-update>NONE</next-update></update>", 200, "noUpdates", ""},
    {"noneCapitalised", "<?xml version=\"1.0\"?><update><next-update>None</next-update></update>", 200, "noUpdates",
     ""},
    {"textUpToZeroByte", QByteArray("<update><next-update>none</next-update></update>\0<junk", 55), 200, "noUpdates",
     ""},
    {"blanksAroundNoneMeanAnUpdate", "<update><next-update> none </next-update></update>", 200, "updates", " none "},
    {"versionLowerCased", "<update><next-update>2.0.5-Beta</next-update></update>", 200, "updates", "2.0.5-beta"},
    {"laterChildrenIgnored", "<update><next-update>2.1</next-update><x/></update>", 200, "updates", "2.1"},
    {"rootInOtherCase", "<Update><next-update>none</next-update></Update>", 200, "failed", ""},
    {"commentBeforeNextUpdate", "<update><!-- hi --><next-update>none</next-update></update>", 200, "failed", ""},
    {"otherFirstChild", "<update><next><next-update>none</next-update></next></update>", 200, "failed", ""},
    {"emptyRoot", "<update/>", 200, "failed", ""},
    {"notXml", "next-update: none", 200, "failed", ""},
    {"emptyBody", "", 200, "failed", ""},
    {"serverError", "<update><next-update>none</next-update></update>", 500, "failed", ""},
};

class UpdateCheckReply : public UpdateCheckTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(UpdateCheckReply, decidesFromTheFirstChild)
{
    const ReplyCase& c = GetParam();
    reply(c.body, c.status);
    QString next;
    // Starts false, so a true afterwards can only have come with the signal.
    bool mode = false;
    EXPECT_EQ(check(true, false, &next, &mode), QString::fromLatin1(c.outcome));
    EXPECT_TRUE(mode) << "the check's silent mode travels with its outcome";
    EXPECT_EQ(next, QString::fromUtf8(c.nextUpdate));
    EXPECT_EQ(message(), 0) << "declined: nothing for the controller";
    // Just the case with status 500 writes this entry; a body that cannot be used also fails the
    // check, but without it.
    EXPECT_EQ(logText().contains("[void ControllerClient::updateCheckResponseRecieved()]::update check failed. "),
              c.status != 200);

    // A new client first sends a ping without a query and then the check itself to the same path.
    // The check names the version with ".xml" added, so the fake host's id becomes
    // "ZVN-Windows-2.0.0.xml".
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests().at(0).query.isEmpty()) << "the probe's ping first";
    EXPECT_EQ(server.requests().at(1).path, QStringLiteral("/ping.aspx"));
    EXPECT_EQ(server.requests().at(1).query.queryItemValue(QStringLiteral("ZVNUC")),
              QStringLiteral("ZVN-Windows-2.0.0.xml"));
}

// The case names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Replies, UpdateCheckReply, ::testing::ValuesIn(replyCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(UpdateCheckTest, agreeingLeavesMessageOneAndQuits)
{
    reply(UpdateServer::updateCheckReply(QStringLiteral("2.0.5")));
    QSignalSpy quit(client.get(), &ControllerClient::quitEncyclopedia);
    // The opposite of the mode passed to check(), so the signal has to change it.
    bool mode = true;
    EXPECT_EQ(check(false, true, nullptr, &mode), QStringLiteral("updates"));
    EXPECT_FALSE(mode);
    EXPECT_EQ(message(), 1);
    EXPECT_EQ(quit.size(), 1);
}

TEST_F(UpdateCheckTest, agreeingWithTheControllerGoneReportsFailure)
{
    reply(UpdateServer::updateCheckReply(QStringLiteral("2.0.5")));
    // The answer is still judged first, so the outcome is "updates"; the failure comes only when
    // the client tries to leave its message after the user has agreed.
    controller.reset();
    QSignalSpy failed(client.get(), &ControllerClient::updaterRunFailed);
    QSignalSpy quit(client.get(), &ControllerClient::quitEncyclopedia);
    EXPECT_EQ(check(false, true), QStringLiteral("updates"));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_TRUE(quit.isEmpty());
}

TEST_F(UpdateCheckTest, laterChecksSkipTheProbeOnceItSucceeded)
{
    EXPECT_EQ(check(true, false), QStringLiteral("noUpdates"));
    EXPECT_EQ(check(false, false), QStringLiteral("noUpdates"));
    // Two requests for the first check, ping and query, and one for the second; the last one
    // therefore already carries the query.
    ASSERT_EQ(server.requests().size(), 3);
    EXPECT_TRUE(server.requests().at(2).query.hasQueryItem(QStringLiteral("ZVNUC")));
}

// One flag for all checks: the first reply takes the latest mode and resets it.
TEST_F(UpdateCheckTest, overlappingChecksShareOneSilentFlag)
{
    EXPECT_EQ(check(false, false), QStringLiteral("noUpdates")); // the probe is done
    QList<bool> modes;
    QObject::connect(client.get(), &ControllerClient::updateCheckNoUpdates, [&](bool m) { modes << m; });
    // The calls set the flag to false and then to true before any reply is handled. The first
    // reply reads true and resets it, the second reads false, so the modes come out in the reverse
    // order of the calls.
    client->updateCheck(false);
    client->updateCheck(true);
    QElapsedTimer clock;
    clock.start();
    while (modes.size() < 2 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(modes, QList<bool>({true, false}));
}

TEST_F(UpdateCheckTest, failedProbeIsRetriedByTheNextCheck)
{
    UpdateServer::Response wrong;
    // Not the body the probe expects, so the probe fails although the server answered.
    wrong.body = "OK";
    server.setPingResponse(wrong);
    EXPECT_EQ(check(false, false), QStringLiteral("noUpdates")) << "the check goes out after a failed probe";
    server.setPingResponse(UpdateServer::Response{200, UpdateServer::pingOk()});
    EXPECT_EQ(check(false, false), QStringLiteral("noUpdates"));
    int pings = 0;
    for (const auto& r : server.requests())
        pings += r.query.isEmpty() ? 1 : 0;
    // One ping failed and one was sent again by the second check. Pings are told from checks by
    // their empty query.
    EXPECT_EQ(pings, 2);
}

TEST_F(UpdateCheckTest, hungCheckEndsWithItsFailureSignal)
{
    UpdateServer::Response hang;
    hang.hang = true;
    server.setUpdateCheckResponse(hang);
    QElapsedTimer clock;
    clock.start();
    bool mode = false;
    EXPECT_EQ(check(true, false, nullptr, &mode), QStringLiteral("failed"));
    EXPECT_TRUE(mode);
    // Well below the 10 seconds of the guard in check(), so it was the client's own timeout that
    // ended the request.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(logText().contains("update check failed. "));
}

TEST_F(UpdateCheckTest, serverThatNeverAnswersAtAllStillEndsTheCheck)
{
    UpdateServer::Response hang;
    hang.hang = true;
    server.setPingResponse(hang);
    server.setUpdateCheckResponse(hang);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(check(false, false), QStringLiteral("failed"));
    // Probe and check wait one after the other; at 400 ms each that is about 800 ms.
    EXPECT_LT(clock.elapsed(), 6000);
    // Replies must leave the host's list even when they end by timeout.
    EXPECT_TRUE(app->pending.isEmpty());
}

// ---- the updater's side ---------------------------------------------------

// The updater's side: no host, the key file in the program folder, runExe.
class UpdaterControllerClient : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        key = QStringLiteral("zvnu-test-%1").arg(QCoreApplication::applicationPid());
        controller.setKey(segmentKey(key)); // as the client names it
        ASSERT_TRUE(createSegment(controller, 100));
        // Unlike in the viewer's tests the message word is filled too, so it does not start at
        // zero.
        std::memset(controller.data(), 0xAB, 100);
    }

    QString key;
    QSharedMemory controller;
};

TEST_F(UpdaterControllerClient, InitNeedsTheControllerAndASingleUpdater)
{
    {
        // Made from a folder instead of a host; the folder is where the key file is looked for.
        ControllerClient noKeyFile(dir.path());
        EXPECT_FALSE(noKeyFile.init());
    }
    ASSERT_TRUE(testutil::putFile(dir.filePath("zvnc-k"), (key + "-other").toUtf8()));
    {
        // The file can be read but names a segment that nobody has created.
        ControllerClient wrongKey(dir.path());
        EXPECT_FALSE(wrongKey.init());
    }
    // The controller trims its key file; so does the updater.
    ASSERT_TRUE(testutil::putFile(dir.filePath("zvnc-k"), (key + "\r\n").toUtf8()));
    {
        ControllerClient first(dir.path());
        ASSERT_TRUE(first.init());
        // The first client is still alive and holds the updater's instance segment, so the second
        // is refused although the controller is there.
        ControllerClient second(dir.path());
        EXPECT_FALSE(second.init());
    }
    // The first one's segment went with it.
    ControllerClient again(dir.path());
    EXPECT_TRUE(again.init());
}

TEST_F(UpdaterControllerClient, RunExeWritesOnlyTheFirstWord)
{
    ASSERT_TRUE(testutil::putFile(dir.filePath("zvnc-k"), key.toUtf8()));
    ControllerClient client(dir.path());
    ASSERT_TRUE(client.init());
    int closing = 0;
    QObject::connect(&client, &ControllerClient::closeUpdater, [&] { ++closing; });
    // Leaves message 2, where the viewer's update() leaves 1, and asks the updater to close once.
    ASSERT_TRUE(client.runExe());
    EXPECT_EQ(closing, 1);
    qint32 word = 0;
    std::memcpy(&word, controller.constData(), 4);
    EXPECT_EQ(word, 2);
    const char* rest = static_cast<const char*>(controller.constData()) + 4;
    // Bytes 4 to 99 must still hold the pattern. The cast is needed because 0xAB is negative where
    // plain char is signed.
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(static_cast<unsigned char>(rest[i]), 0xAB) << i;

    // The controller has gone: nothing to write to.
    controller.detach();
    EXPECT_FALSE(client.runExe());
    // The failed call must not emit closeUpdater again, so the count stays where the first call
    // left it.
    EXPECT_EQ(closing, 1);
}

} // namespace
