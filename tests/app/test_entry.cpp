/*
 * Runs viewerMain from start to exit in a prepared program folder and checks what a user would see
 * and what stays on disk. A test puts down the files and the controller it needs, then gives run()
 * a RecordingWindows, which makes the real widgets and notes what became of them. SetUp replaces
 * the loading steps by succeeding ones, so a result depends on the sequence around them. The UI
 * closer dismisses the boxes and windows that would otherwise hold up the run, and closedBoxes()
 * tells afterwards which came up. Exit code, log, preferences, data files and recorded values are
 * looked at once viewerMain has returned.
 */
#include "app/hadithapplication.h"
#include "app/hadithapplication_init.h"
#include "app/viewerentry.h"
#include "core/preferencesfile.h"
#include "core/qttranslations.h"
#include "mainwindow/dialogs/gototemvodlg.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/splashscreen.h"
#include "platform/folderlock.h"
#include "platform/sharedsegment.h"
#include "tests/app/appfixture.h"
#include "tests/testutil/uicloser.h"

#include "storage/db/database.h"

#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QFile>
#include <QMessageBox>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real windows, with a record of what the sequence did with them.
struct RecordingWindows : ViewerWindows {
    // Counts createSplashScreen calls; 0 shows that a start ended before its first window.
    int splashes = 0;
    // Qt clears this pointer when the splash screen is destroyed, so createInvitationDialog can
    // test it before reading the progress.
    QPointer<SplashScreen> splash;
    // Both stay -1 unless an invitation is made while the splash object still exists, so a check
    // for 12 of 12 cannot pass on unset values.
    int lastValue = -1, lastMaximum = -1;
    QString lastText;
    int invitations = 0;
    // When true, dontShowAgain answers yes without looking at the dialog.
    bool invitationAnswer = false;
    bool mainShown = false;
    bool mainMaximized = false;
    QRect mainGeometry;
    QRect screenGeometry;

    // Takes its readings in closeEvent, while the window still has its final state, and copies
    // them to the owner because the tests look at them after viewerMain has returned.
    class RecordingMainView : public MainView {
    public:
        explicit RecordingMainView(RecordingWindows* owner) : owner(owner) {}
        void closeEvent(QCloseEvent* e) override
        {
            // Read ahead of the base handler, so nothing it does on closing can change what is
            // recorded.
            owner->mainShown = isVisible();
            owner->mainMaximized = isMaximized();
            // Position of the frame, size of the client area, as the placement stores them.
            owner->mainGeometry = QRect(frameGeometry().topLeft(), geometry().size());
            // A stored placement is in fractions of a screen; the test needs the size of the
            // screen the window was on to turn them into pixels.
            owner->screenGeometry = screen()->geometry();
            MainView::closeEvent(e);
        }
        // A plain back pointer: the recorder must outlive the window, so the tests keep it on
        // their stack across run().
        RecordingWindows* owner;
    };

    QWidget* createSplashScreen() override
    {
        ++splashes;
        splash = new SplashScreen(nullptr, false);
        return splash;
    }
    QDialog* createInvitationDialog() override
    {
        if (splash) { // the splash is closed by now; what it showed last
            lastValue = splash->progressValue();
            lastMaximum = splash->progressMaximum();
            lastText = splash->progressText();
        }
        ++invitations;
        return new GotoTEMVODlg(false, nullptr);
    }
    // Without the preset answer the cast must succeed, which holds because createInvitationDialog
    // returns a GotoTEMVODlg.
    bool dontShowAgain(QDialog* d) override
    {
        return invitationAnswer || qobject_cast<GotoTEMVODlg*>(d)->dontShowAgain;
    }
    QWidget* createMainWindow() override { return new RecordingMainView(this); }
};

// Adds the step hooks and the UI closer to the program folder of ProgramFolderTest. The closer is
// armed after the base set-up and disarmed before the base tear-down.
class Entry : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        testutil::armUiCloser();
        // These tests are about the sequence around the loading steps, not the steps.
        hooks.setAllSucceeding();
    }
    void TearDown() override
    {
        testutil::disarmUiCloser();
        ProgramFolderTest::TearDown();
    }

    // Args can be local because the application object, which refers to argc and argv as long as
    // it lives, is gone when viewerMain returns.
    int run(RecordingWindows& windows)
    {
        Args a;
        return viewerMain(a.argc, a.argv, windows, hooks);
    }

    // Puts down what a good start needs: version file, controller and database. The tests of
    // failing starts leave out at least one of them. No preference is written, so a start made
    // with this alone is a first one and shows the invitation.
    void prepareGoodStart()
    {
        writeVersion();
        startController();
        writeDatabase();
    }

    // Reads through a new PreferencesFile on each call, so a test sees what the finished run
    // stored.
    QString preference(const QString& key)
    {
        PreferencesFile p(".KVO-ZVN-2");
        return p.value(key);
    }

    static const QString errorText;
    LoadingStepHooks hooks;
};

// The same text serves a missing version file and a missing database. The spaces around the line
// break are part of the comparison.
const QString Entry::errorText =
    QString::fromUtf8("بعض ملفات الموسوعة غير موجودة أو تلفت \n برجاء إعادة تثبيت الموسوعة");

} // namespace

// All the rest is ready for a good start, so the 0 without splash, log or settings comes from the
// instance segment being taken.
TEST_F(Entry, SecondViewerReturnsZeroAndWritesNothing)
{
    // Must stay in scope over run(): QSharedMemory detaches in its destructor, and the last detach
    // removes the segment.
    QSharedMemory other(segmentKey(QString::fromLatin1(viewerInstanceKey)));
    ASSERT_TRUE(createSegment(other, 1));
    prepareGoodStart();
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);
    EXPECT_EQ(windows.splashes, 0);
    EXPECT_TRUE(testutil::closedBoxes().isEmpty());
    EXPECT_FALSE(QFile::exists(programFile("ZVNI.log")));
    EXPECT_FALSE(QFile::exists(programFile("settings.xml")));
}

// An updater of this folder, whatever its user or temporary folder, holds
// the folder's writer lock: the viewer does not start beside it.
TEST_F(Entry, ViewerDoesNotStartWhileTheFolderIsLockedByAWriter)
{
    FolderLock updater;
    // Without the lock in hand the checks below would be about an ordinary start, so a failure
    // ends the test here.
    ASSERT_EQ(updater.take(FolderLock::writerPath(programFolder())), FolderLock::Taken);
    prepareGoodStart();
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);
    EXPECT_EQ(windows.splashes, 0);
    EXPECT_TRUE(testutil::closedBoxes().isEmpty());
    EXPECT_FALSE(QFile::exists(programFile("ZVNI.log")));
    EXPECT_FALSE(QFile::exists(programFile("settings.xml")));
}

// The splash is made before the version is found missing, but initialize() has logged nothing by
// then.
TEST_F(Entry, MissingVersionFileShowsTheErrorBox)
{
    startController();
    RecordingWindows windows;
    EXPECT_EQ(run(windows), -1);
    const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
    // Stops the test on another count, since boxes[0] would be out of range on an empty list.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].className, QString("QMessageBox"));
    EXPECT_EQ(boxes[0].title, QString::fromUtf8("خطأ"));
    EXPECT_EQ(boxes[0].text, errorText);
    // Its button is Qt's own: Arabic like the text once Qt's catalogue is installed.
    if (QFile::exists(qtTranslationsFolder() + QStringLiteral("/qtbase_ar.qm"))) {
        EXPECT_EQ(boxes[0].buttons, QStringList{QStringLiteral("حسنًا")});
    }
    EXPECT_EQ(windows.splashes, 1);
    // mainShown is set when a main window gets its close event, so false also covers a window that
    // was never made.
    EXPECT_FALSE(windows.mainShown);
    EXPECT_FALSE(logBytes().contains("HadithApplication"));
}

// Both cases end with -1 and no box, but at different depths: without a key file the client logs
// nothing about a controller, while a key that names a segment nobody holds leads to the
// "Controller not exist" line.
TEST_F(Entry, NoControllerEndsWithoutBox)
{
    struct Case {
        const char* name;
        bool writeKey;
    } cases[] = {{"no key file", false}, {"no segment", true}};
    for (const Case& c : cases) {
        // Log and files of the first case would spoil the checks of the second, so each case
        // begins with a cleaned folder and an armed closer.
        cleanProgramFolder();
        testutil::armUiCloser();
        writeVersion();
        writeDatabase();
        if (c.writeKey)
            writeProgramFile("zvnc-k", "zvn-app-test-nobody-holds-this\n");
        RecordingWindows windows;
        EXPECT_EQ(run(windows), -1) << c.name;
        EXPECT_TRUE(testutil::closedBoxes().isEmpty()) << c.name;
        EXPECT_FALSE(logBytes().contains("bool HadithApplication::initialize(bool&)")) << c.name;
        EXPECT_FALSE(QFile::exists(programFile("settings.xml"))) << c.name << ": start stopped before the settings";
        // writeKey is also the expected answer: false for the case without a key file, true for
        // the one whose key leads nowhere.
        EXPECT_EQ(logBytes().contains("[ControllerClient::init()]::Controller not exist"), c.writeKey) << c.name;
    }
}

// The box is the one of a missing version file, but this start gets further: settings.xml is
// written and initialize() names the failed connection in the log.
TEST_F(Entry, MissingDatabaseShowsTheErrorBox)
{
    writeVersion();
    startController();
    RecordingWindows windows;
    EXPECT_EQ(run(windows), -1);
    ASSERT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(testutil::closedBoxes()[0].text, errorText);
    EXPECT_TRUE(logBytes().contains("HadithApplication::initialize() failed to get database connection"));
    EXPECT_TRUE(QFile::exists(programFile("settings.xml")));
}

namespace {

// Makes a folder and its files refuse writes while it lives: the mode bits,
// and for root, who passes them, the immutable flag where the file system has one.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path(path)
    {
        // Mode 0444 still lets the viewer read its data; writing alone is to fail.
        for (const QString& file : files())
            lock(file, 0444);
        // Mode 0555 keeps the execute bits, without which the files inside could not be reached by
        // name.
        lock(path, 0555);
    }
    // Also runs when GTEST_SKIP returns out of the enclosing block, so the folder can be cleaned
    // afterwards. The modes set are fixed ones, not those found by the constructor.
    ~ReadOnlyFolder()
    {
        unlock(path, 0755);
        for (const QString& file : files())
            unlock(file, 0644);
    }
    // Whether the folder really refuses a new entry and its files a write.
    bool refusesWrites() const
    {
        // Tries real writes instead of looking at the modes, because root passes mode bits and a
        // file system may lack the flag.
        QFile probe(path + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        for (const QString& file : files()) {
            // Opened without O_CREAT or O_TRUNC, so a file that does open keeps its bytes.
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND);
            if (fd >= 0) {
                ::close(fd);
                return false;
            }
        }
        return true;
    }
    // Every file's bytes by name.
    QMap<QString, QByteArray> contents() const
    {
        QMap<QString, QByteArray> out;
        // Hidden entries and subfolders are listed too, so a leftover temporary file or a new
        // folder shows up in the comparison.
        for (const QString& file : QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            out.insert(file, fileBytes(path + QLatin1Char('/') + file));
        return out;
    }

private:
    static QByteArray fileBytes(const QString& file)
    {
        QFile f(file);
        // The mark keeps an entry that cannot be opened apart from an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    // Files of the top level; those inside subfolders are not locked.
    QStringList files() const
    {
        QStringList out;
        for (const QString& name : QDir(path).entryList(QDir::Files | QDir::Hidden))
            out << path + QLatin1Char('/') + name;
        return out;
    }
    // Best effort: where the open or the ioctl fails the file is left as it is, and
    // refusesWrites() then decides whether the test can go on.
    static void setImmutable(const QString& file, bool on)
    {
        // Reading access is enough for the flag ioctls and works on folders and on 0444 files.
        // O_NONBLOCK keeps the open from waiting on a FIFO.
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        // The present flags are read first and one bit is changed, so the other attributes of the
        // file survive.
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd);
    }
    static void lock(const QString& file, mode_t mode)
    {
        ::chmod(QFile::encodeName(file).constData(), mode);
        // Set after the mode, because an immutable file refuses chmod.
        setImmutable(file, true);
    }
    static void unlock(const QString& file, mode_t mode)
    {
        // Cleared before the mode for the same reason: chmod would fail while the flag is on.
        setImmutable(file, false);
        ::chmod(QFile::encodeName(file).constData(), mode);
    }
    // The constructor's parameter hides this member, but files() reads the member, which the
    // initializer list has set by then.
    QString path;
};

} // namespace

// A data folder the viewer cannot write: a start that would encipher the
// database or build its files says so and ends, and the folder is left
// exactly as it was; one whose files are all there starts as usual.
TEST_F(Entry, ReadOnlyDataFolderIsToldAndLeftUnchanged)
{
    prepareGoodStart();
    const QString data = programFile("data");
    {
        // Lives in a block of its own, so the folder is writable again before it is cleaned for
        // the second half.
        ReadOnlyFolder readOnly(data);
        if (!readOnly.refusesWrites())
            GTEST_SKIP() << "this user can write the folder whatever its modes (root on a file system without the "
                            "immutable flag), so a read-only folder cannot be made here";
        const QMap<QString, QByteArray> before = readOnly.contents();
        RecordingWindows windows;
        EXPECT_EQ(run(windows), -1);
        const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, QString::fromUtf8("خطأ"));
        EXPECT_EQ(boxes[0].text, QString::fromUtf8("لا يمكن الكتابة فى مجلد بيانات الموسوعة \n برجاء تشغيل "
                                                   "الموسوعة مرة من مكان يسمح بالكتابة"));
        EXPECT_FALSE(windows.mainShown);
        EXPECT_EQ(readOnly.contents(), before);
        EXPECT_TRUE(logBytes().contains("the data folder cannot be written"));
    }

    // Run once where it could write: enciphered, its files built.
    cleanProgramFolder();
    testutil::armUiCloser();
    prepareGoodStart();
    // Enciphered and complete beforehand, the folder gives the start nothing to write. The word
    // "built" will do as content, since the loading steps that would read these files are
    // replaced.
    ASSERT_TRUE(zvn::Database::encipherPlainFile(data + "/6.bin", zvn::Database::key()));
    for (const char* name : {"2.bin", "4.bin", "5.bin"})
        writeProgramFile(QStringLiteral("data/") + name, "built");
    {
        PreferencesFile p(".KVO-ZVN-2");
        // A stored 1 keeps the invitation from coming up.
        p.setValue("SiteNotifyState", "1");
    }
    ReadOnlyFolder readOnly(data);
    const QMap<QString, QByteArray> before = readOnly.contents();
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);
    EXPECT_TRUE(windows.mainShown);
    EXPECT_EQ(readOnly.contents(), before);
}

// A kill during a build leaves the writer's temporary file beside its
// target; the next start removes those and nothing else.
TEST_F(Entry, TemporaryFilesOfAKilledBuildGoAtTheNextStart)
{
    prepareGoodStart();
    // Names that go: a derived file's name, with .crc after it or not, then a dot and six letters
    // or digits.
    const QStringList left = {"garhGrades.ng.RkHwyR", "rowah.ng.MOutXy", "2.bin.a1B2c3", "5.bin.crc.Zz09Aa"};
    // Each name misses one condition: 6.bin and 1.bin are sources, notes.txt is no built file,
    // "short" has five letters where the others have six, and the last has no suffix.
    const QStringList kept = {"6.bin.RkHwyR", "1.bin.MOutXy", "notes.txt.RkHwyR", "rowah.ng.short", "rowah.ng"};
    for (const QString& name : left + kept)
        writeProgramFile("data/" + name, "partial");
    {
        PreferencesFile p(".KVO-ZVN-2");
        p.setValue("SiteNotifyState", "1");
    }
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);
    for (const QString& name : left)
        EXPECT_FALSE(QFile::exists(programFile("data/" + name))) << qPrintable(name);
    for (const QString& name : kept)
        EXPECT_TRUE(QFile::exists(programFile("data/" + name))) << qPrintable(name);
    EXPECT_TRUE(logBytes().contains("removed files left by an interrupted build"));
}

namespace {
// Global because a Qt message handler is a plain function with no place for user data.
QStringList g_warnings;
// While this is installed, warnings are collected instead of printed and messages of other types
// are dropped.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

// The loading jobs open connections of their own; each is closed on the
// thread that opened it, also at the end of a run.
TEST_F(Entry, EveryConnectionIsClosedOnItsOwnThread)
{
    prepareGoodStart();
    {
        PreferencesFile p(".KVO-ZVN-2");
        p.setValue("SiteNotifyState", "1");
    }
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    RecordingWindows windows;
    const int result = run(windows);
    // The old handler is back before the first check, so the result is held in a variable until
    // then.
    qInstallMessageHandler(previous);
    EXPECT_EQ(result, 0);
    // Both texts are Qt's own: one for a connection used on a thread other than its own, one for a
    // connection removed while something still uses it.
    for (const QString& w : qAsConst(g_warnings)) {
        EXPECT_FALSE(w.contains("does not belong to the calling thread")) << qPrintable(w);
        EXPECT_FALSE(w.contains("is still in use")) << qPrintable(w);
    }
}

TEST_F(Entry, FirstStartShowsInvitationThenMaximizedMainWindow)
{
    prepareGoodStart();
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);

    EXPECT_EQ(windows.invitations, 1);
    // Read when the invitation was created, so the splash had reached its end before that dialog.
    EXPECT_EQ(windows.lastValue, 12);
    EXPECT_EQ(windows.lastMaximum, 12);
    EXPECT_EQ(windows.lastText, HadithApplication::openingText());
    ASSERT_FALSE(testutil::closedBoxes().isEmpty());
    EXPECT_EQ(testutil::closedBoxes()[0].className, QString("GotoTEMVODlg"));
    EXPECT_EQ(preference("SiteNotifyState"), QString("0")); // closed, not answered
    EXPECT_TRUE(windows.mainShown);
    EXPECT_TRUE(windows.mainMaximized);
    EXPECT_EQ(preference("InitialMainWindowState"), QString("M"));

    const QByteArray log = logBytes();
    EXPECT_TRUE(log.contains("[int qMain(int, char**)]::lastWindowClosed connection result: true\r\n"));
    // indexOf gives -1 for a missing line. With last known to be 0 or more, quit > last also
    // proves that the second line was found.
    const int last = log.indexOf("[void HadithApplication::applicationLastWindowClosed()]::\r\n");
    const int quit = log.indexOf("[void HadithApplication::applicationAboutToQuit()]::\r\n");
    EXPECT_GE(last, 0);
    EXPECT_GT(quit, last);
    EXPECT_EQ(HadithApplication::instance(), nullptr);
}

// The invitation is left out when the stored text is a number other than 0. An empty text, "0" and
// "abc" show it; "1", "2" and the Arabic digit one do not.
TEST_F(Entry, InvitationDependsOnStoredState)
{
    struct Case {
        const char* stored;
        bool shown;
    } cases[] = {{"", true}, {"0", true}, {"abc", true}, {"1", false}, {"2", false}, {"١", false}};
    for (const Case& c : cases) {
        cleanProgramFolder();
        testutil::armUiCloser();
        prepareGoodStart();
        {
            PreferencesFile p(".KVO-ZVN-2");
            p.setValue("SiteNotifyState", QString::fromUtf8(c.stored));
        }
        RecordingWindows windows;
        EXPECT_EQ(run(windows), 0) << c.stored;
        EXPECT_EQ(windows.invitations, c.shown ? 1 : 0) << c.stored;
        // A shown but unanswered invitation stores "0", so "abc" becomes "0". When it is not shown
        // the text stays as it was: "2" is not turned into "1".
        EXPECT_EQ(preference("SiteNotifyState"), c.shown ? QString("0") : QString::fromUtf8(c.stored)) << c.stored;
    }
}

// The closer closes the dialog as on any first start; the preset answer alone makes the stored
// value "1" instead of "0".
TEST_F(Entry, DontShowAgainIsStored)
{
    prepareGoodStart();
    RecordingWindows windows;
    windows.invitationAnswer = true;
    EXPECT_EQ(run(windows), 0);
    EXPECT_EQ(preference("SiteNotifyState"), QString("1"));
}

TEST_F(Entry, StoredPlacementIsRestored)
{
    prepareGoodStart();
    {
        PreferencesFile p(".KVO-ZVN-2");
        p.setValue("SiteNotifyState", "1");
        // Larger than the main window's smallest size (its search page needs room).
        p.setValue("InitialMainWindowState", "S0.1,0.1,0.8,0.8");
    }
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);
    EXPECT_FALSE(windows.mainMaximized);
    const QRect s = windows.screenGeometry;
    // The four numbers are left, top, width and height as fractions of the screen, cut to whole
    // pixels. On a screen of 1280 by 1024, 0.1,0.1,0.8,0.8 gives 128, 102, 1024 and 819.
    EXPECT_EQ(windows.mainGeometry,
              QRect(int(0.1 * s.width()), int(0.1 * s.height()), int(0.8 * s.width()), int(0.8 * s.height())));
    // Stored again on move and resize, in the same form.
    EXPECT_TRUE(preference("InitialMainWindowState").startsWith("S"));
}

TEST_F(Entry, UnreadablePlacementMaximizesAndStores)
{
    prepareGoodStart();
    {
        PreferencesFile p(".KVO-ZVN-2");
        p.setValue("SiteNotifyState", "1");
        // Two fractions where four are needed: the start falls back to a maximized window and
        // replaces the text by "M".
        p.setValue("InitialMainWindowState", "S0.1,0.1");
    }
    RecordingWindows windows;
    EXPECT_EQ(run(windows), 0);
    EXPECT_TRUE(windows.mainMaximized);
    EXPECT_EQ(preference("InitialMainWindowState"), QString("M"));
}

// Takes the early exit of a second viewer, so it also shows that the default locale is set before
// that exit.
TEST_F(Entry, DefaultLocaleWritesArabicDigitsWithoutGroups)
{
    QSharedMemory other(segmentKey(QString::fromLatin1(viewerInstanceKey)));
    ASSERT_TRUE(createSegment(other, 1));
    RecordingWindows windows;
    run(windows);
    EXPECT_EQ(QLocale().toString(1000), QString::fromUtf8("١٠٠٠"));
    // The default locale belongs to the whole process and outlasts the run, so it is set back for
    // the tests that follow.
    QLocale::setDefault(QLocale::c());
}
