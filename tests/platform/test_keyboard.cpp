// The Arabic keyboard layout on X11: a display of its own with the layouts a
// case names, the viewer's switch run in a probe program, and the keymap's
// locked group read back through Xkb before, during and after.
#include <gtest/gtest.h>

#include "tests/journeys/xsession.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// Last: Xlib's macros (None, Success, Bool) would spoil the headers above.
#include <X11/XKBlib.h>

namespace {

// An X session of the test's own and an Xkb connection to it. start() must succeed before the
// other methods are called, as they use the environment and the connection that it sets up.
class KeyboardDisplay {
public:
    explicit KeyboardDisplay(const QString& folder) : session(folder) {}
    ~KeyboardDisplay()
    {
        // Runs before the members are destroyed, so the connection is closed while the session
        // still exists. After a failed start `dpy` may be null.
        if (dpy)
            XCloseDisplay(dpy);
    }

    bool start(QString* error)
    {
        if (!session.start(error))
            return false;
        // The test's own environment (the sanitizer's settings among it) on the new display.
        env = QProcessEnvironment::systemEnvironment();
        // Only the first '=' separates name and value: "A=b=c" gives the name A and the value
        // "b=c".
        for (const QString& v : session.environment())
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        int event = 0, xkbError = 0, reason = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        dpy = XkbOpenDisplay(env.value(QStringLiteral("DISPLAY")).toLocal8Bit().data(), &event, &xkbError, &major,
                             &minor, &reason);
        if (!dpy)
            *error = QStringLiteral("no Xkb on the display");
        return dpy != nullptr;
    }

    bool setLayouts(const QString& layouts)
    {
        QProcess p;
        // With this environment setxkbmap changes the test's display and not the one the tests
        // were started from.
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layouts});
        return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Groups count from 0, so with "us,ara" the Arabic one is 1; -1 means that the state could not
    // be read.
    int lockedGroup()
    {
        XkbStateRec state;
        XSync(dpy, False);
        if (XkbGetState(dpy, XkbUseCoreKbd, &state) != Success)
            return -1;
        return state.locked_group;
    }

    void lockGroup(int group)
    {
        XkbLockGroup(dpy, XkbUseCoreKbd, unsigned(group));
        // XSync waits until the server has handled the lock, so the probe, a client of its own,
        // finds it in place.
        XSync(dpy, False);
    }

    XSession session;
    QProcessEnvironment env;
    Display* dpy = nullptr;
};

TEST(KeyboardLayout, LocksTheFirstArabicGroupAndPutsTheEarlierOneBack)
{
    const struct {
        const char* layouts;
        int before; // the group locked when the program starts
        const char* platform;
        bool activated;
        int during; // the group locked while it runs
        const char* why;
    } cases[] = {
        {"us,ara", 0, "xcb", true, 1, "Arabic second"},
        {"us", 0, "xcb", false, 0, "no Arabic group: nothing changes"},
        {"us,fr,ara", 1, "xcb", true, 2, "the earlier group is the second, not the first"},
        {"ara,us,ara", 1, "xcb", true, 0, "the first Arabic group of two"},
        {"us,ara", 0, "offscreen", false, 0, "not shown on X11: nothing changes"},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    KeyboardDisplay display(folder.path());
    QString error;
    ASSERT_TRUE(display.start(&error)) << error.toStdString();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(display.setLayouts(QString::fromLatin1(c.layouts))) << c.layouts;
        // Locked after the layouts are set, so that the group belongs to the new keymap.
        display.lockGroup(c.before);
        ASSERT_EQ(display.lockedGroup(), c.before);

        QProcess probe;
        QProcessEnvironment env = display.env;
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(c.platform));
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(ZVN_KEYBOARD_PROBE), QStringList());
        ASSERT_TRUE(probe.waitForStarted(15000));
        QByteArray said;
        // Waits for a whole line, at most 300 times 100 ms, or 30 seconds, and stops early if the
        // probe ends. The probe prints only after its switch, so the group can be read once the
        // line is here.
        for (int i = 0; i < 300 && !said.contains('\n') && probe.state() == QProcess::Running; ++i) {
            probe.waitForReadyRead(100);
            said += probe.readAllStandardOutput();
        }
        EXPECT_EQ(said.trimmed(), QByteArray(c.activated ? "activated 1" : "activated 0"))
            << probe.readAllStandardError().toStdString();
        EXPECT_EQ(display.lockedGroup(), c.during);

        // The probe restores the layout and then exits, with 0 only for this word, so the group is
        // read back after it has finished.
        probe.write("quit\n");
        probe.closeWriteChannel();
        ASSERT_TRUE(probe.waitForFinished(15000));
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        EXPECT_EQ(display.lockedGroup(), c.before) << "after quitting";
    }
}

} // namespace
