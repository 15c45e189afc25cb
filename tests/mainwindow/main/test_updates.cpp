// The update notices against the local update server: the outcome of every
// check in dtProperties, what a silent and a user's check show, the failure
// dialog after a month, and the hand-over to the updater only once the window
// really closes.
#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "mainwindow/main/mainview.h"
#include "platform/sharedsegment.h"
#include "storage/db/database.h"
#include "widgets/clickablelabel.h"
#include "updateserver.h"

#include "ui_mainview.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QtConcurrent>
#include <QFile>
#include <QSharedMemory>
#include <QStatusBar>

#include <cstring>
#include <future>

using namespace mwtest;

namespace {

// Used both for writing and for reading stamps. They are in local time without a zone, to the
// second.
const char* const timeFormat = "yyyyMMddhhmmss";

QString daysAgo(int days)
{
    return QDateTime::currentDateTime().addDays(-days).toString(QLatin1String(timeFormat));
}

// Watches a check from three sides: the requests reaching the local server, the properties stored
// by the application, and the number in the shared segment that the hand-over writes.
class Updates : public MainWindowTest {
protected:
    void SetUp() override
    {
        // The first window's silent check fails (refused port): after a recent
        // success it shows nothing.
        if (app())
            setProperties(QStringLiteral("successfull"), daysAgo(1));
        MainWindowTest::SetUp();
        if (!window)
            return;
        // Must come before the address is put in the environment, which only makes sense once the
        // server listens. Windows made from then on run their checks against it.
        ASSERT_TRUE(server.listen());
        UpdateServer::Response ping;
        ping.body = UpdateServer::pingOk();
        server.setPingResponse(ping);
        qputenv("ZVN_UPDATE_BASE", server.baseAddress().toUtf8());
        QFile keyFile(panetest::programFile(QStringLiteral("zvnc-k")));
        ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
        // The key is derived from the content of the key file, trimmed so that a line break at its
        // end does not lead to another segment.
        controller = std::make_unique<QSharedMemory>(segmentKey(QString::fromUtf8(keyFile.readAll()).trimmed()));
        // Attaching does not create anything, so this fails unless the segment exists already.
        ASSERT_TRUE(controller->attach());
        setMessage(0);
    }
    void TearDown() override
    {
        // SetUp can return before the controller is made, hence the null check. The number is
        // cleared so that none is left in the segment for the next test.
        if (controller && controller->isAttached())
            setMessage(0);
        MainWindowTest::TearDown();
        controller.reset();
    }

    void reply(const QByteArray& body, int status = 200)
    {
        UpdateServer::Response r;
        r.body = body;
        r.status = status;
        server.setUpdateCheckResponse(r);
    }
    // The time of the last check is always set a day back, so a recent stamp found later must have
    // been written by the check under test.
    void setProperties(const QString& state, const QString& lastSuccess)
    {
        app()->setDbProperty(QStringLiteral("LUCState"), state);
        app()->setDbProperty(QStringLiteral("LUCTS"), daysAgo(1));
        app()->setDbProperty(QStringLiteral("LSUCTS"), lastSuccess);
    }
    QString property(const char* name) { return app()->getDbProperty(QLatin1String(name)); }
    static HadithApplication* app() { return panetest::app(); }

    // A new window, whose silent check runs against the server; waits for its end.
    bool newWindowChecked()
    {
        window.reset();
        // Counted before the new window exists, so that the request of its own check is what
        // raises the number.
        const int before = server.requests().size();
        window = newMainView();
        window->show();
        // The order of the two waits matters: the action might still be enabled before the check
        // begins, so the request is awaited first and the enabled action then marks the end.
        return waitFor([&]() { return server.requests().size() > before; }, 10000)
               && waitFor([&]() { return window->form()->actionUpdate->isEnabled(); }, 10000);
    }
    // The user's check from the file menu.
    bool userCheck()
    {
        const int before = server.requests().size();
        window->form()->actionUpdate->trigger();
        EXPECT_FALSE(window->form()->actionUpdate->isEnabled()) << "no overlapping checks";
        // The outcome is either a message box or the window closing. The wait ends at once if
        // asked still holds boxes from before, so callers clear it ahead of a second check.
        return waitFor([&]() { return server.requests().size() > before; }, 10000)
               && waitFor([&]() { return !asked.isEmpty() || !window->isVisible(); }, 10000);
    }
    qint32 message() const
    {
        // Copies the number out as bytes, since the segment is raw memory with no type of its own.
        qint32 v = 0;
        std::memcpy(&v, controller->constData(), sizeof v);
        return v;
    }
    void setMessage(qint32 v) { std::memcpy(controller->data(), &v, sizeof v); }
    bool isRecent(const QString& stamp) const
    {
        const QDateTime t = QDateTime::fromString(stamp, QLatin1String(timeFormat));
        // Accepts a minute either way, and a stamp that cannot be parsed is not recent.
        return t.isValid() && qAbs(t.secsTo(QDateTime::currentDateTime())) < 60;
    }

    UpdateServer server;
    std::unique_ptr<QSharedMemory> controller;
};

const QByteArray noUpdates = UpdateServer::updateCheckReply(QStringLiteral("none"));
const QByteArray updates = UpdateServer::updateCheckReply(QStringLiteral("2.0.5"));

} // namespace

TEST_F(Updates, SilentCheckWithoutUpdatesRecordsSuccessQuietly)
{
    // With this state and age a failing check would bring up the month dialog, so the silence
    // below is really due to the success.
    setProperties(QStringLiteral("failed"), daysAgo(40));
    reply(noUpdates);
    ASSERT_TRUE(newWindowChecked());
    EXPECT_EQ(property("LUCState"), QStringLiteral("successfull"));
    EXPECT_TRUE(isRecent(property("LUCTS")));
    // One stamp serves for both properties after a success.
    EXPECT_EQ(property("LSUCTS"), property("LUCTS"));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(window->updateLinkLabel(), nullptr);
}

// A loading job reading the database holds its shared lock; the check's
// outcome must not hold the window's thread until the job's statement ends,
// and is in the file once the job is done.
TEST_F(Updates, TheOutcomeIsRecordedWhileAJobReadsTheDatabase)
{
    setProperties(QStringLiteral("failed"), daysAgo(40));
    reply(noUpdates);
    // The first promise tells the test that the reader holds its lock, the second tells the reader
    // to let go. This makes the overlap certain instead of a matter of timing.
    std::promise<void> reading, release;
    std::shared_future<void> released = release.get_future().share();
    app()->addBackgroundTask(QStringLiteral("reader"), QtConcurrent::run([&reading, released]() {
                                 // Fetched inside the job, because a Qt SQL connection may only be
                                 // used in the thread that opened it.
                                 QSqlDatabase db = app()->database()->get();
                                 QSqlQuery hold(db);
                                 hold.exec(QStringLiteral("begin"));
                                 QSqlQuery rows(db);
                                 rows.exec(QStringLiteral("select name from dtProperties"));
                                 rows.next();
                                 // Signalled only after a row has been read, since it is the
                                 // reading that takes the lock; the unfinished select and the
                                 // transaction keep it.
                                 reading.set_value();
                                 released.wait();
                                 // The select is ended first, so that the commit really gives up
                                 // the lock.
                                 rows.finish();
                                 hold.exec(QStringLiteral("commit"));
                                 return true;
                             }));
    reading.get_future().wait();
    // Kept and asserted only later, so that the reader is released before a failure can end the
    // test.
    const bool checked = newWindowChecked(); // before the reader lets go
    EXPECT_EQ(property("LUCState"), QStringLiteral("successfull"));
    release.set_value();
    ASSERT_TRUE(checked);
    ASSERT_TRUE(waitFor([]() { return app()->backgroundJobCount() == 0; }, 10000));

    // Reads the table by SQL and not through getDbProperty, which already gave the new value while
    // the reader was active. This shows the value has reached the database.
    QSqlQuery stored(app()->getDatabase());
    ASSERT_TRUE(stored.exec(QStringLiteral("select value from dtProperties where name = 'LUCState'")));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toString(), QStringLiteral("successfull"));
}

TEST_F(Updates, SilentCheckWithUpdatesShowsTheLinkAndWaitsForTheClick)
{
    reply(updates);
    ASSERT_TRUE(newWindowChecked());
    EXPECT_EQ(property("LUCState"), QStringLiteral("successfull"));
    EXPECT_TRUE(isRecent(property("LSUCTS")));
    ClickableLabel* link = window->updateLinkLabel();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), QStringLiteral("يوجد تحديثات للموسوعة. لإجراء التحديث اضغط هنا."));
    EXPECT_EQ(link->parentWidget(), window->statusBar());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(message(), 0) << "no hand-over before the click";
    EXPECT_TRUE(window->isVisible());

    // With an unsaved result the click asks first; "no" writes nothing.
    window->addResultTab(QStringLiteral("1"), new QWidget, QStringLiteral("نتيجة"));
    // The answers are button positions, 0 being the first button: here 1 is "no" and 0 is "yes".
    answerBoxes({1});
    emit link->clicked();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(message(), 0);
    EXPECT_TRUE(window->isVisible());
    // "Yes": message 1, and the window closes without asking again.
    answerBoxes({0});
    emit link->clicked();
    // The list was not cleared between the clicks, so two boxes in all means one question for each
    // click.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(message(), 1);
    EXPECT_FALSE(window->isVisible());
}

// One row of the failure table. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct FailureCase {
    const char* name;
    const char* previousState;
    int daysSinceSuccess; // -1: never
    bool dialog;
};

class SilentFailure : public Updates, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SilentFailure, DialogOnlyAfterAMonthOfFailures)
{
    const FailureCase& c = GetParam();
    const QString lastSuccess = c.daysSinceSuccess < 0 ? QString() : daysAgo(c.daysSinceSuccess);
    setProperties(QString::fromLatin1(c.previousState), lastSuccess);
    // The status makes the check fail; the body is a valid reply without updates and must not be
    // taken for one.
    reply(noUpdates, 500);
    testutil::UiCloserOptions fast;
    // Looks for dialogs every 10 ms so that the month dialog is closed quickly. The two other
    // limits are about 12 days, which no test reaches.
    fast.intervalMs = 10;
    fast.closeWindowsAfterMs = 1 << 30;
    fast.quitAfterMs = 1 << 30;
    testutil::armUiCloser(fast);
    expectClosedBoxes = true;
    ASSERT_TRUE(newWindowChecked());
    EXPECT_EQ(property("LUCState"), QStringLiteral("failed"));
    EXPECT_TRUE(isRecent(property("LUCTS")));
    EXPECT_EQ(property("LSUCTS"), lastSuccess) << "the last success is kept";
    // The dialog is gone by the time the check has ended, so it is looked for by class name among
    // the boxes that were closed.
    bool shown = false;
    for (const testutil::ClosedBox& b : testutil::closedBoxes())
        shown = shown || b.className == QLatin1String("UpdateFailureDlg");
    EXPECT_EQ(shown, c.dialog);
    EXPECT_TRUE(asked.isEmpty()) << "a silent check asks nothing";
}

// The dialog needs two things: the check before must have failed too, and the last success must be
// at least 30 days old. So 40 days after a success shows nothing, 30 does and 29 does not, and
// without any success there is no date to count from.
const FailureCase failureCases[] = {
    {"firstFailureAfterASuccess", "successfull", 40, false},
    {"againAfter30Days", "failed", 30, true},
    {"againAfter29Days", "failed", 29, false},
    {"againNeverSucceeded", "failed", -1, false},
};

INSTANTIATE_TEST_SUITE_P(Outcomes, SilentFailure, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(Updates, UserCheckWithoutUpdatesSaysSo)
{
    reply(noUpdates);
    ASSERT_TRUE(newWindowChecked());
    ASSERT_TRUE(userCheck());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("تحديث الموسوعة"));
    EXPECT_EQ(asked[0].text, QStringLiteral("لا توجد تحديثات حاليا لSandrel"));
    EXPECT_TRUE(window->form()->actionUpdate->isEnabled());
}

TEST_F(Updates, UserCheckFailureOffersRetryAndNeverTheMonthDialog)
{
    reply(noUpdates);
    ASSERT_TRUE(newWindowChecked());
    // Written after the silent check, which would have overwritten it with its own success. Failed
    // and 45 days old is what brings up the dialog for a silent check.
    setProperties(QStringLiteral("failed"), daysAgo(45));
    reply(noUpdates, 500);
    testutil::UiCloserOptions fast;
    fast.intervalMs = 10;
    fast.closeWindowsAfterMs = 1 << 30;
    fast.quitAfterMs = 1 << 30;
    testutil::armUiCloser(fast);
    expectClosedBoxes = true;
    answerBoxes({0, 1}); // retry, then cancel
    const int before = server.requests().size();
    // Triggered directly, because userCheck returns at the first box and two are awaited here.
    window->form()->actionUpdate->trigger();
    ASSERT_TRUE(waitFor([&]() { return asked.size() == 2; }, 15000));
    // One request for the check and one for the retry; cancelling sends none.
    EXPECT_EQ(server.requests().size(), before + 2) << "the retry asked the server again";
    EXPECT_EQ(asked[0].text, QStringLiteral("لم يتمكن البرنامج من فحص التحديثات المتاحة"));
    EXPECT_EQ(asked[0].buttons, (QStringList{"إعادة المحاولة", "إلغاء الأمر"}));
    EXPECT_TRUE(window->form()->actionUpdate->isEnabled()) << "cancel enables the action again";
    EXPECT_EQ(property("LUCState"), QStringLiteral("failed"));
    EXPECT_TRUE(testutil::closedBoxes().isEmpty()) << "no month dialog for the user's check";
}

TEST_F(Updates, UserCheckWithUpdatesHandsOverOnlyWhenAgreed)
{
    reply(updates);
    ASSERT_TRUE(newWindowChecked());
    delete window->updateLinkLabel(); // the silent check's link is not under test here

    answerBoxes({1});
    ASSERT_TRUE(userCheck());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("تم العثور على تحديثات لSandrel\r\nهل تريد تحديث الموسوعة الآن؟"));
    EXPECT_EQ(asked[0].buttons, (QStringList{"نعم ( الخروج وتحديث الموسوعة)", "لا ( العودة إلى الموسوعة )"}));
    EXPECT_EQ(message(), 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->form()->actionUpdate->isEnabled());

    // Agreed, but the user keeps the window for an unsaved result: no message.
    window->addResultTab(QStringLiteral("3"), new QWidget, QStringLiteral("نتيجة"));
    // Needed before the next userCheck, whose wait ends as soon as the list is not empty.
    asked.clear();
    // The first answer agrees to the update, the second declines to leave the window with its
    // unsaved result.
    answerBoxes({0, 1});
    ASSERT_TRUE(userCheck());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.value(1).title, QStringLiteral("تحذير"));
    // The update was agreed to, yet the number stays 0: it must not be written before the question
    // about closing is settled.
    EXPECT_EQ(message(), 0);
    EXPECT_TRUE(window->isVisible());

    // Agreed and leaving: message 1, the window closes.
    asked.clear();
    answerBoxes({0, 0});
    ASSERT_TRUE(userCheck());
    // Needed because userCheck may return at the first box, before the window has closed.
    ASSERT_TRUE(waitFor([&]() { return !window->isVisible(); }, 5000));
    EXPECT_EQ(message(), 1);
    // The update question and the warning about the unsaved result, each once.
    EXPECT_EQ(asked.size(), 2) << "the close rule asked once";
}

TEST_F(Updates, FailedHandOverIsReported)
{
    // Emitted by hand on the application's client, so the notice can be checked without starting
    // an updater.
    emit panetest::app()->controllerClient()->updaterRunFailed();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("تحديث الموسوعة"));
    EXPECT_EQ(asked[0].text, QStringLiteral("فشلت عملية تحديث الموسوعة"));
    EXPECT_TRUE(window->isVisible());
}
