// ZVNC as a whole program, with fake children in a throw-away program folder.
#include "controllerfixture.h"
#include "platform/sharedsegment.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSharedMemory>
#include <QThread>

#include <gtest/gtest.h>

namespace {

struct FlowCase {
    const char* name;
    QStringList viewerPlan;
    QStringList updaterPlan;
    bool marker;
    QByteArray viewerFile; // content of "zvnc-zvn"; empty keeps the default
    bool noUpdaterFile;
    QStringList log; // "%D" stands for the program folder
    QStringList runs;
    bool journal = false; // an install journal lies in the folder at start
};

void PrintTo(const FlowCase& c, std::ostream* os)
{
    *os << c.name;
}

QStringList expand(const QStringList& lines, const QString& folder)
{
    QStringList out;
    for (QString l : lines)
        out << l.replace(QStringLiteral("%D"), folder);
    return out;
}

const QString tryViewer = QStringLiteral("trying to start process: %D/fakeviewer");
const QString tryUpdater = QStringLiteral("trying to start process: %D/fakeupdater");

const FlowCase flowCases[] = {
    {"viewerClosesWithoutRequest",
     {""},
     {},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded", "No message received from ZVN"},
     {"fakeviewer start args=0", "fakeviewer end"}},
    {"updateThenViewerAgain",
     {"write 1", ""},
     {""},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded", "Start Update message received", tryUpdater, "Starting updater succeeded",
      "updater not running and trying to start ZVN", tryViewer, "Starting ZVN succeeded",
      "No message received from ZVN"},
     {"fakeviewer start args=0", "fakeviewer wrote 1", "fakeviewer end", "fakeupdater start args=0", "fakeupdater end",
      "fakeviewer start args=0", "fakeviewer end"}},
    {"crashAfterRequestEndsWithoutUpdate",
     {"write 1 crash"},
     {},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded"},
     {"fakeviewer start args=0", "fakeviewer wrote 1", "fakeviewer crash"}},
    {"viewerLeavesUnknownValue",
     {"write 7"},
     {},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded", "State_ZVNRunning and MeeNothing not received, quiting"},
     {"fakeviewer start args=0", "fakeviewer wrote 7", "fakeviewer end"}},
    {"viewerLeavesRunExe",
     {"write 2"},
     {},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded", "State_ZVNRunning and MeeNothing not received, quiting"},
     {"fakeviewer start args=0", "fakeviewer wrote 2", "fakeviewer end"}},
    {"updaterLeavingOneEndsSilently",
     {"write 1"},
     {"write 1"},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded", "Start Update message received", tryUpdater, "Starting updater succeeded"},
     {"fakeviewer start args=0", "fakeviewer wrote 1", "fakeviewer end", "fakeupdater start args=0",
      "fakeupdater wrote 1", "fakeupdater end"}},
    {"updaterCrashEnds",
     {"write 1"},
     {"crash"},
     false,
     {},
     false,
     {tryViewer, "Starting ZVN Succeeded", "Start Update message received", tryUpdater, "Starting updater succeeded"},
     {"fakeviewer start args=0", "fakeviewer wrote 1", "fakeviewer end", "fakeupdater start args=0",
      "fakeupdater crash"}},
    {"markerStartsUpdaterFirst",
     {""},
     {""},
     true,
     {},
     false,
     {"Start Update message received", tryUpdater, "Starting updater succeeded",
      "updater not running and trying to start ZVN", tryViewer, "Starting ZVN succeeded",
      "No message received from ZVN"},
     {"fakeupdater start args=0", "fakeupdater end", "fakeviewer start args=0", "fakeviewer end"}},
    // The updater gets a folder with an install journal before the viewer may.
    {"journalStartsUpdaterFirst",
     {""},
     {"restore"},
     false,
     {},
     false,
     {"Install journal found, starting updater to restore", tryUpdater, "Starting updater succeeded",
      "updater not running and trying to start ZVN", tryViewer, "Starting ZVN succeeded",
      "No message received from ZVN"},
     {"fakeupdater start args=0", "fakeupdater restored", "fakeupdater end", "fakeviewer start args=0",
      "fakeviewer end"},
     true},
    {"journalLeftByTheUpdaterKeepsTheViewerOut",
     {""},
     {""},
     false,
     {},
     false,
     {"Install journal found, starting updater to restore", tryUpdater, "Starting updater succeeded",
      "Install journal still present, not starting ZVN"},
     {"fakeupdater start args=0", "fakeupdater end"},
     true},
    {"viewerThatCannotStart",
     {},
     {},
     false,
     "nothere",
     false,
     {"trying to start process: %D/nothere", "Starting ZVN Failed"},
     {}},
    {"missingUpdaterFile",
     {"write 1"},
     {},
     false,
     {},
     true,
     {tryViewer, "Starting ZVN Succeeded", "Start Update message received", "trying to start process: %D/",
      "failed to start updater"},
     {"fakeviewer start args=0", "fakeviewer wrote 1", "fakeviewer end"}},
};

class ControllerFlow : public ::testing::TestWithParam<FlowCase> {};

TEST_P(ControllerFlow, logsEachStepAndRunsTheRightChildren)
{
    const FlowCase& c = GetParam();
    ProgramFolder folder;
    folder.setUp();
    folder.plan(QStringLiteral("fakeviewer"), c.viewerPlan);
    folder.plan(QStringLiteral("fakeupdater"), c.updaterPlan);
    if (c.marker)
        folder.write(QStringLiteral("zvn-ru"), "");
    if (c.journal)
        folder.write(QStringLiteral("zvnu-journal"), "zvnu-journal 1\n");
    if (!c.viewerFile.isEmpty())
        folder.write(QStringLiteral("zvnc-zvn"), c.viewerFile);
    if (c.noUpdaterFile)
        QFile::remove(folder.file(QStringLiteral("zvnc-ufn")));

    const ControllerRun run = folder.runController();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(folder.logEntries(), expand(c.log, folder.path()));
    EXPECT_EQ(folder.runs(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(Messages, ControllerFlow, ::testing::ValuesIn(flowCases),
                         [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

TEST(ControllerProgram, startsInstallerDetachedAndEnds)
{
    ProgramFolder folder;
    folder.setUp();
    folder.addChild(QStringLiteral("my installer"));
    // Absolute, with a space: used unchanged and never split.
    folder.write(QStringLiteral("zvnc-efn"), folder.file(QStringLiteral("my installer")).toUtf8());
    folder.plan(QStringLiteral("fakeviewer"), {"write 1"});
    folder.plan(QStringLiteral("fakeupdater"), {"write 2"});
    // The installer runs until the test lets it end: the controller that
    // ends first did not wait for it, however slow the machine.
    folder.plan(QStringLiteral("my installer"), {"waitfor installer-may-end"});

    const ControllerRun run = folder.runController();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(folder.runs().contains(QStringLiteral("my installer end"))) << "the controller waited for it";

    EXPECT_EQ(folder.logEntries().mid(5),
              QStringList({"Updater not running and run exe received",
                           "trying to start process: " + folder.file("my installer"), "running exe succeeded"}));

    // The installer goes on after the controller is gone.
    folder.write(QStringLiteral("installer-may-end"), QByteArray());
    for (int i = 0; i < 400 && !folder.runs().contains(QStringLiteral("my installer end")); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(folder.runs().contains(QStringLiteral("my installer start args=0")));
    EXPECT_TRUE(folder.runs().contains(QStringLiteral("my installer end")));
}

TEST(ControllerProgram, endsWithoutStartingAnythingWhenTheKeyIsMissingOrEmpty)
{
    for (const bool empty : {false, true}) {
        ProgramFolder folder;
        folder.setUp();
        if (empty)
            folder.write(QStringLiteral("zvnc-k"), " \r\n");
        else
            QFile::remove(folder.file(QStringLiteral("zvnc-k")));
        const ControllerRun run = folder.runController();
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(folder.runs().isEmpty()) << "empty key: " << empty;
        EXPECT_TRUE(folder.logEntries().isEmpty()) << "empty key: " << empty;
    }
}

// A segment that cannot be created for a given key ends the start too, but
// says why: here a segment of another process holds the key. It is made as
// the programs make theirs, since a fresh key file's System V key can meet a
// live segment of some other name on a busy machine.
TEST(ControllerProgram, aMessageSegmentThatCannotBeCreatedIsLoggedAndNothingStarts)
{
    ProgramFolder folder;
    folder.setUp();
    QSharedMemory taken(segmentKey(folder.key()));
    ASSERT_TRUE(createSegment(taken, 100)) << taken.errorString().toStdString();
    const ControllerRun run = folder.runController();
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(folder.runs().isEmpty());
    const QStringList log = folder.logEntries();
    ASSERT_EQ(log.size(), 1) << log.join('|').toStdString();
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("Creating the message segment failed, quitting: ")));
    EXPECT_TRUE(taken.isAttached());
}

TEST(ControllerProgram, keyWithLineBreakIsTrimmedLikeTheViewerDoes)
{
    ProgramFolder folder;
    folder.setUp();
    folder.write(QStringLiteral("zvnc-k"), folder.key().toUtf8() + "\r\n");
    folder.plan(QStringLiteral("fakeviewer"), {"write 1", ""});
    folder.plan(QStringLiteral("fakeupdater"), {""});
    ASSERT_TRUE(folder.runController().finished);
    EXPECT_EQ(folder.runs().count(QStringLiteral("fakeupdater start args=0")), 1);
    EXPECT_EQ(folder.logEntries().last(), QStringLiteral("No message received from ZVN"));
}

TEST(ControllerProgram, childOutputReachesTheControllersOwnOutput)
{
    ProgramFolder folder;
    folder.setUp();
    folder.plan(QStringLiteral("fakeviewer"), {"say viewer-was-here"});
    const ControllerRun run = folder.runController();
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.standardOutput.contains("viewer-was-here")) << run.standardOutput.constData();
}

TEST(ControllerProgram, eachRunStartsItsLogWithAHeader)
{
    ProgramFolder folder;
    folder.setUp();
    folder.plan(QStringLiteral("fakeviewer"), {"", ""});
    ASSERT_TRUE(folder.runController().finished);
    ASSERT_TRUE(folder.runController().finished);

    const QString log = QString::fromUtf8(folder.read(QStringLiteral("ZVNC.log")));
    const QString run = QStringLiteral("\r\n\\d{14}\r\n"
                                       "trying to start process: [^\r\n]+\r\n"
                                       "Starting ZVN Succeeded\r\n"
                                       "No message received from ZVN\r\n");
    const QRegularExpression whole(QStringLiteral("^(%1){2}$").arg(run));
    EXPECT_TRUE(whole.match(log).hasMatch()) << log.toStdString();
}

TEST(ControllerProgram, secondControllerEndsAtOnceAndTheFirstGoesOn)
{
    ProgramFolder first;
    first.setUp();
    first.plan(QStringLiteral("fakeviewer"), {"sleep 3000"});
    const RunningProcess running = first.startController();
    for (int i = 0; i < 100 && first.runs().isEmpty(); ++i)
        QThread::msleep(20);
    ASSERT_FALSE(first.runs().isEmpty());

    ProgramFolder second;
    second.setUp();
    const ControllerRun run = second.runController({}, 5000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(second.runs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(second.file(QStringLiteral("ZVNC.log"))));

    ASSERT_TRUE(running->waitForFinished(10000));
    EXPECT_EQ(running->exitCode(), 0);
    EXPECT_EQ(first.logEntries().last(), QStringLiteral("No message received from ZVN"));
}

TEST(ControllerProgram, segmentsLeftByACrashedControllerDoNotBlockTheNextStart)
{
    ProgramFolder folder;
    folder.setUp();
    folder.addChild(QStringLiteral("holder"));
    // Takes both of the controller's segments (the child adds this run's
    // segment suffix, as the controller does) and dies holding them.
    folder.plan(QStringLiteral("holder"), {"hold ZVN-CONTROLLER-20100101 hold " + folder.key() + " crash"});
    QProcess holder;
    holder.start(folder.file(QStringLiteral("holder")), QStringList());
    ASSERT_TRUE(holder.waitForFinished(5000));
    ASSERT_EQ(holder.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(folder.runs(), QStringList({"holder start args=0", "holder crash"}));

    folder.plan(QStringLiteral("fakeviewer"), {"write 1"});
    folder.plan(QStringLiteral("fakeupdater"), {"write 1"});
    const ControllerRun run = folder.runController();
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(folder.runs().contains(QStringLiteral("fakeviewer wrote 1")));
    EXPECT_TRUE(folder.runs().contains(QStringLiteral("fakeupdater start args=0")));
}

} // namespace

namespace {

// The program-folder files laid out by the build name the staged programs.
TEST(StagedFiles, startTheViewerAndTheUpdaterOfTheStage)
{
    const QString stage = QStringLiteral(STAGE_DIR);
    ProgramFolder folder;
    for (const char* name : {"zvnc-k", "zvnc-zvn", "zvnc-ufn"})
        ASSERT_TRUE(QFile::copy(stage + "/" + name, folder.file(name))) << name;
    folder.addChild(QStringLiteral("ZVN"));
    folder.addChild(QStringLiteral("ZVNU"));
    folder.plan(QStringLiteral("ZVN"), {"write 1", ""});
    folder.plan(QStringLiteral("ZVNU"), {""});

    ASSERT_TRUE(folder.runController().finished);
    EXPECT_EQ(folder.runs(), QStringList({"ZVN start args=0", "ZVN wrote 1", "ZVN end", "ZVNU start args=0", "ZVNU end",
                                          "ZVN start args=0", "ZVN end"}));
}

} // namespace
