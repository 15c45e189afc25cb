/*
 * Picks an Arabic layout from those installed and makes it current. The Windows build goes through
 * the system's layout list. The other build opens a short-lived X connection per call, finds the
 * Arabic group in the keymap, locks it and notes the group it replaced in earlierGroup, which the
 * restore call uses up. That variable has no guard, so both calls belong on one thread.
 */
#include "platform/keyboard.h"

#ifdef _WIN32

#include <windows.h>

#include <vector>

bool activateArabicKeyboardLayout()
{
    const int n = GetKeyboardLayoutList(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<HKL> layouts(n);
    // The list can change between the two calls, so the loop runs to the count the second one
    // filled in, not to n.
    const int got = GetKeyboardLayoutList(n, layouts.data());
    for (int i = 0; i < got; ++i) {
        // The high word is the layout's language: 0x0401 is Arabic (Saudi Arabia).
        if (HIWORD(reinterpret_cast<quintptr>(layouts[i])) != 0x0401)
            continue;
        if (!layouts[i])
            return false;
        return ActivateKeyboardLayout(layouts[i], 0) != nullptr;
    }
    return false;
}

void restoreKeyboardLayout() {}

#else

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QString>

#include <X11/XKBlib.h>
#include <X11/extensions/XKBstr.h>

namespace {

// The group locked before the switch, or -1 when nothing was switched.
int earlierGroup = -1;

Display* openKeyboardDisplay()
{
    // Only a program shown on X11 has an X keyboard to switch.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    int event = 0, error = 0, reason = 0;
    int major = XkbMajorVersion, minor = XkbMinorVersion;
    return XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason);
}

QString atomName(Display* dpy, Atom atom)
{
    // None names no atom; asking the server for it would raise an X error, which by default ends
    // the program.
    if (atom == None)
        return QString();
    char* name = XGetAtomName(dpy, atom);
    const QString text = QString::fromUtf8(name ? name : "");
    if (name)
        XFree(name);
    return text;
}

// The layout of each group as the keymap's symbols name gives it
// ("pc+us+ara:2+inet(evdev)": "us" for group 1, "ara" for group 2).
QList<QString> groupLayouts(const QString& symbols, int groups)
{
    QList<QString> layouts;
    for (int g = 0; g < groups; ++g)
        layouts << QString();
    const QStringList parts = symbols.split(QLatin1Char('+'));
    for (const QString& part : parts) {
        QString name = part;
        // A part without a colon belongs to group 1: "us(intl)" gives "us" for group 1, "ara:2"
        // gives "ara" for group 2. A suffix that is no number becomes 0 and fails the range test
        // below.
        int group = 1;
        const int colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            group = name.mid(colon + 1).toInt();
            name = name.left(colon);
        }
        const QString layout = name.section(QLatin1Char('('), 0, 0);
        // The keymap's own parts are no layouts of a group.
        if (layout == QLatin1String("pc") || layout == QLatin1String("inet") || layout.isEmpty())
            continue;
        // The first layout of a group stays, so later parts without a number, such as options, do
        // not replace it.
        if (group >= 1 && group <= groups && layouts[group - 1].isEmpty())
            layouts[group - 1] = layout;
    }
    return layouts;
}

// The first group whose layout is "ara" or whose name says Arabic, or -1.
int firstArabicGroup(Display* dpy)
{
    XkbDescPtr keyboard = XkbAllocKeyboard();
    if (!keyboard)
        return -1;
    int found = -1;
    if (XkbGetControls(dpy, XkbGroupsWrapMask, keyboard) == Success
        && XkbGetNames(dpy, XkbSymbolsNameMask | XkbGroupNamesMask, keyboard) == Success && keyboard->ctrls
        && keyboard->names) {
        // names->groups has XkbNumKbdGroups entries, so the count is capped before it indexes
        // them.
        const int groups = qBound(0, int(keyboard->ctrls->num_groups), XkbNumKbdGroups);
        const QList<QString> layouts = groupLayouts(atomName(dpy, keyboard->names->symbols), groups);
        for (int g = 0; g < groups && found < 0; ++g) {
            const QString name = atomName(dpy, keyboard->names->groups[g]);
            if (layouts.at(g) == QLatin1String("ara") || name.contains(QLatin1String("Arabic"), Qt::CaseInsensitive))
                found = g;
        }
    }
    XkbFreeKeyboard(keyboard, XkbAllComponentsMask, True);
    return found;
}

} // namespace

bool activateArabicKeyboardLayout()
{
    Display* dpy = openKeyboardDisplay();
    if (!dpy)
        return false;
    bool switched = false;
    const int arabic = firstArabicGroup(dpy);
    XkbStateRec state;
    if (arabic >= 0 && XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
        if (XkbLockGroup(dpy, XkbUseCoreKbd, unsigned(arabic))) {
            XSync(dpy, False);
            // Only the first real switch is remembered: going from group 0 to Arabic group 1
            // stores 0, and later calls leave it until the restore. With Arabic already locked
            // nothing is stored, yet the result is true.
            if (earlierGroup < 0 && int(state.locked_group) != arabic)
                earlierGroup = state.locked_group;
            switched = true;
        }
    }
    XCloseDisplay(dpy);
    return switched;
}

void restoreKeyboardLayout()
{
    if (earlierGroup < 0)
        return;
    if (Display* dpy = openKeyboardDisplay()) {
        XkbLockGroup(dpy, XkbUseCoreKbd, unsigned(earlierGroup));
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }
    // Forgotten even when no display opened, so a second call does nothing.
    earlierGroup = -1;
}

#endif
