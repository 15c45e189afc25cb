/*
 * Checks the key=value preferences file: how lines are split, when the file is rewritten, and how
 * the typed values are packed into one string. Every test runs with HOME pointing at a fresh
 * temporary folder, so the store finds or creates its file there. Tests that need given content
 * write the file before they construct the store, and others change it behind a living store to
 * see whether a write happens. The last two tests take the home folder away to reach the fallback
 * folder and then the memory-only case.
 */
#include "core/preferencesfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// HOME belongs to the whole process, so it is saved before each test and put back afterwards. The
// temporary folder is a member and therefore outlives the test body.
struct Prefs : ::testing::Test {
    QTemporaryDir home;
    QByteArray savedHome;
    void SetUp() override
    {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("HOME", savedHome); }

    QString path() const { return home.filePath(".KVO-ZVN-2"); }
    // The QFile closes at the end of this function, so the bytes are on disk before a store or
    // readFile() looks at them.
    void writeFile(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readFile() const
    {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

} // namespace

TEST_F(Prefs, LinesSplitAtFirstEqualsKeepingBlanks)
{
    writeFile("  key =  value \n"
              "a=b=c\n"
              "\n"
              "# a comment without equals\n"
              "dup=1\n"
              "dup=2\n"
              "empty=\n"
              "=novalue-key\n");
    PreferencesFile p(".KVO-ZVN-2");
    ASSERT_TRUE(p.isLoaded());
    // The first line is trimmed to "key =  value" and cut at its first equals sign, which leaves a
    // blank at the end of the key and two before the value. Of two lines with the same key the
    // later one wins, and a line that begins with the equals sign has the empty key.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"key ", "  value"}, // the line is trimmed, the parts are not
        {"a", "b=c"},        {"dup", "2"}, {"empty", ""}, {"", "novalue-key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.value(c.key), QString(c.value)) << c.key;
    // QString compares null and empty as equal, so this holds whether the line was dropped or kept
    // as a key without a value.
    EXPECT_EQ(p.value("# a comment without equals"), QString(""));
    // An absent key gives a string that is not null.
    EXPECT_FALSE(p.value("never").isNull());
}

TEST_F(Prefs, SetValueRewritesSortedFileAtOnce)
{
    PreferencesFile p(".KVO-ZVN-2");
    EXPECT_TRUE(p.isLoaded()); // location() created the empty file
    EXPECT_TRUE(p.setValue("b", "2"));
    EXPECT_TRUE(p.setValue("a", "1"));
    EXPECT_TRUE(p.setValue("b", "3"));
    // The store is still alive here, so the file was written by setValue() and not by a
    // destructor. Keys come out sorted whatever the order of the calls.
    EXPECT_EQ(readFile(), QByteArray("a=1\nb=3\n"));
    PreferencesFile again(".KVO-ZVN-2");
    EXPECT_EQ(again.value("b"), QString("3"));
}

TEST_F(Prefs, AValueStoredAgainUnchangedWritesNothing)
{
    PreferencesFile p(".KVO-ZVN-2");
    ASSERT_TRUE(p.setValue("a", "1"));
    // The file changed behind the store: only a write would bring it back.
    writeFile("other=9\n");
    EXPECT_TRUE(p.setValue("a", "1"));
    EXPECT_EQ(readFile(), QByteArray("other=9\n"));
    // An absent key with an empty value is a change, as is a new value.
    EXPECT_TRUE(p.setValue("e", ""));
    // A write puts out the store's own entries and merges nothing, so the foreign line is gone.
    EXPECT_EQ(readFile(), QByteArray("a=1\ne=\n"));
    writeFile("other=9\n");
    EXPECT_TRUE(p.setValue("a", "2"));
    EXPECT_EQ(readFile(), QByteArray("a=2\ne=\n"));
}

TEST_F(Prefs, FlagCountForms)
{
    PreferencesFile p(".KVO-ZVN-2");
    // A stored value with exactly two parts is kept as it is: the flag is true only for "1", and a
    // count that is not a number reads as 0. With any other number of parts, such as "9" with one
    // or ";;" with three, the read stores the default "1;3" and returns that.
    struct Case {
        const char* stored;
        bool flag;
        int count;
        const char* after; // value stored after the read
    } cases[] = {
        {"0;7", false, 7, "0;7"}, {"1;5", true, 5, "1;5"}, {"1;٥", true, 5, "1;٥"}, {"x;4", false, 4, "x;4"},
        {"1;x", true, 0, "1;x"},  {"9", true, 3, "1;3"},   {";;", true, 3, "1;3"},
    };
    for (const Case& c : cases) {
        p.setValue("FTSHSettings", QString::fromUtf8(c.stored));
        bool flag = !c.flag;
        int count = -1;
        EXPECT_TRUE(p.getFlagCount("FTSHSettings", flag, count)) << c.stored;
        EXPECT_EQ(flag, c.flag) << c.stored;
        EXPECT_EQ(count, c.count) << c.stored;
        EXPECT_EQ(p.value("FTSHSettings"), QString::fromUtf8(c.after)) << c.stored;
    }
    bool flag = false;
    int count = 0;
    // Reading an absent key also stores the default, so this getter can change the file.
    EXPECT_TRUE(p.getFlagCount("Absent", flag, count));
    EXPECT_TRUE(flag);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(p.value("Absent"), QString("1;3"));
    EXPECT_TRUE(p.setFlagCount("F", false, 12));
    EXPECT_EQ(p.value("F"), QString("0;12"));
}

TEST_F(Prefs, IndexTextForms)
{
    PreferencesFile p(".KVO-ZVN-2");
    int index = -5;
    QString text = "untouched";
    // Unlike the flag and count getter, this one has no default: it fails and leaves both outputs
    // alone.
    EXPECT_FALSE(p.getIndexText("PrinterSettings", index, text));
    EXPECT_EQ(index, -5);

    EXPECT_TRUE(p.setIndexText("PrinterSettings", 2, "large"));
    EXPECT_EQ(p.value("PrinterSettings"), QString("2;large"));
    EXPECT_TRUE(p.getIndexText("PrinterSettings", index, text));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(text, QString("large"));

    p.setValue("PrinterSettings", "x;small");
    index = -5;
    EXPECT_FALSE(p.getIndexText("PrinterSettings", index, text));
    EXPECT_EQ(index, 0); // written even when not a number
    // Too few parts, too many parts and an empty value are all refused.
    for (const char* bad : {"1", "1;a;b", ""}) {
        p.setValue("PrinterSettings", bad);
        EXPECT_FALSE(p.getIndexText("PrinterSettings", index, text)) << bad;
    }
}

TEST_F(Prefs, WindowStateTextAndParse)
{
    // Position and size are stored as fractions of the screen: 96/1920 and 54/1080 are both 0.05,
    // and 960/1920 is 0.5.
    EXPECT_EQ(PreferencesFile::windowStateText(false, 96, 54, 960, 540, 1920, 1080), QString("S0.05,0.05,0.5,0.5"));
    EXPECT_EQ(PreferencesFile::windowStateText(true, 1, 2, 3, 4, 1920, 1080), QString("M"));
    // 640/1920 keeps six digits. Read back, 0.333333 * 1920 is 639.99936, which truncates to 639,
    // so a round trip can lose a pixel.
    EXPECT_EQ(PreferencesFile::windowStateText(false, 0, 0, 640, 360, 1920, 1080), QString("S0,0,0.333333,0.333333"));

    // In these rows a text that does not start with S succeeds as maximized, even when it is
    // empty. A text that does start with S needs four numbers. Otherwise the parse fails with
    // maximized set to false and leaves the four integers as the caller had them.
    struct Case {
        const char* text;
        bool result;
        bool maximized;
        int x, y, w, h;
    } cases[] = {
        {"S0.05,0.05,0.5,0.5", true, false, 96, 54, 960, 540},
        {"S0.333333,0,0.5,0.5", true, false, 639, 0, 960, 540}, // truncated toward zero
        {"M", true, true, -1, -1, -1, -1},
        {"", true, true, -1, -1, -1, -1},
        {"garbage", true, true, -1, -1, -1, -1},
        {"S0.1,0.1,0.5", false, false, -1, -1, -1, -1},
        {"S0.1,,0.5,0.5", false, false, -1, -1, -1, -1},
        {"S0.1,a,0.5,0.5", false, false, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        bool maximized = !c.maximized;
        int x = -1, y = -1, w = -1, h = -1;
        EXPECT_EQ(PreferencesFile::parseWindowState(c.text, 1920, 1080, maximized, x, y, w, h), c.result) << c.text;
        EXPECT_EQ(maximized, c.maximized) << c.text;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(w, c.w) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
    }
}

TEST_F(Prefs, FallsBackToCurrentFolderWhenHomeIsNotWritable)
{
    QTemporaryDir current;
    const QString savedCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    // This folder does not exist, so the file cannot be created there and the store turns to the
    // current folder.
    qputenv("HOME", home.filePath("missing-home").toLocal8Bit());
    {
        PreferencesFile p(".KVO-ZVN-2");
        // Compared with currentPath() because the system may spell the temporary folder's path
        // differently when it contains a symbolic link.
        EXPECT_EQ(QDir::fromNativeSeparators(p.location()), QDir::currentPath());
        EXPECT_TRUE(p.setValue("k", "v"));
    }
    QFile f(current.filePath(".KVO-ZVN-2"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("k=v\n"));
    // The current folder is process-wide, and it must be left before the temporary folder is
    // deleted at the end of the test.
    QDir::setCurrent(savedCwd);
}

TEST_F(Prefs, NoFolderAtAll)
{
    const QString savedCwd = QDir::currentPath();
    QTemporaryDir gone;
    const QString cwd = gone.path();
    ASSERT_TRUE(QDir::setCurrent(cwd));
    // Unix lets a process remove its own current folder. With HOME missing as well, there is no
    // place left for the file.
    gone.remove(); // the current folder no longer exists
    qputenv("HOME", home.filePath("missing-home").toLocal8Bit());
    PreferencesFile p(".KVO-ZVN-2");
    EXPECT_FALSE(p.isLoaded());
    // The write fails and is reported, but the value has already entered the store's memory.
    EXPECT_FALSE(p.setValue("k", "v"));
    EXPECT_TRUE(p.setFlagCount("f", true, 1)); // typed setters report success regardless
    EXPECT_EQ(p.value("k"), QString("v"));     // kept in memory
    QDir::setCurrent(savedCwd);
}
