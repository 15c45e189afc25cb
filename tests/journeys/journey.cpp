/*
 * Drives the programs as a user would, on an X session started for each test. The XSession sends
 * clicks and keys and takes pictures, while the Probe reports the interface elements with their
 * text and place, which tell where to click and whether a step worked. SetUp starts the session
 * before it lays out the program folder. Void helpers record failures themselves; those that
 * answer a bool leave the verdict to the caller.
 */
#include "journey.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace journey {

// Compared with whole window titles, so it must match the program's text exactly.
const QString invitationTitle = QStringLiteral("الذهاب إلى موقع تيمفو");
const QString errorTitle = QStringLiteral("خطأ");

namespace {
// The pictures of an earlier run would pass for this run's.
class FreshScreens : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Runs once before the first test. Without ZVN_BINARY_DIR the pictures are looked for
        // under the current folder.
        QDir(qEnvironmentVariable("ZVN_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/screens/journeys"))
            .removeRecursively();
    }
};
// Initialising this variable registers the environment before the tests run. The test framework
// owns the object and deletes it.
const auto* const freshScreens = ::testing::AddGlobalTestEnvironment(new FreshScreens);
} // namespace

void Journey::SetUp()
{
    ASSERT_TRUE(scratch.isValid());
    x.reset(new XSession(scratch.filePath(QStringLiteral("x"))));
    QString error;
    ASSERT_TRUE(x->start(&error)) << error.toStdString();
    ASSERT_TRUE(folder.layOut(&error)) << error.toStdString();
}

void Journey::TearDown()
{
    // Whatever a failed journey left running ends here.
    folder.stop();
    // Null if SetUp failed before creating the session. The programs are stopped first, as they
    // are clients of this display.
    if (x)
        x->stop();
}

// Turns down the invitation shown at the start, after ticking its box if asked. A non-empty shot
// names the pictures, saved before and after the tick.
void Journey::answerInvitationNo(bool dontShowAgain, const QString& shot)
{
    XWindowInfo dialog;
    ASSERT_TRUE(x->waitForWindowTitled(invitationTitle, kStartMs, &dialog))
        << "no invitation; windows: " << windowTitles().toStdString() << "\noutput:\n"
        << folder.output().toStdString() << "\nlog:\n"
        << folder.viewerLog().right(3000).toStdString();
    const Probe probe = folder.probe();
    const auto inDialog = [](const QString& text) {
        // The text is captured by copy because the returned function outlives this call. The owner
        // check keeps an equal label in another window from matching.
        return [text](const UiEntry& e) {
            return e.kind == QLatin1String("widget") && e.text == text && e.owner == invitationTitle;
        };
    };
    UiEntry box, no;
    ASSERT_TRUE(probe.waitFor(inDialog(QStringLiteral("لا تظهر هذه الرسالة مرة أخرى")), kStepMs, &box))
        << "the invitation has no don't-show-again box";
    ASSERT_TRUE(probe.waitFor(inDialog(QStringLiteral("لا")), kStepMs, &no)) << "the invitation has no \"لا\"";
    EXPECT_FALSE(box.has('c')) << "the box starts ticked";
    if (!shot.isEmpty()) {
        EXPECT_TRUE(saveScreen(x->grab(dialog.frame), shot + QStringLiteral("-invitation")));
    }
    if (dontShowAgain) {
        ASSERT_TRUE(x->click(box.centre()));
        UiEntry ticked;
        // Waits for the state to change, since the click returns before the program has
        // necessarily handled it.
        EXPECT_TRUE(
            probe.waitFor([&](const UiEntry& e) { return inDialog(box.text)(e) && e.has('c'); }, kStepMs, &ticked))
            << "the click did not tick the box";
        if (!shot.isEmpty()) {
            EXPECT_TRUE(saveScreen(x->grab(dialog.frame), shot + QStringLiteral("-invitation-ticked")));
        }
    }
    ASSERT_TRUE(x->click(no.centre()));
    // The dialog must be gone before the journey goes on, or the next click could land on it.
    EXPECT_TRUE(x->waitForNoWindow([](const XWindowInfo& w) { return w.title == invitationTitle; }, kStepMs))
        << "the invitation stayed open";
}

QString Journey::windowTitles()
{
    QStringList titles;
    for (const XWindowInfo& w : x->windows())
        titles << w.title + (w.viewable ? QString() : QStringLiteral(" (hidden)"));
    return titles.join(QStringLiteral(", "));
}

// Failures are only recorded here, since ASSERT cannot be used in a function that returns a value;
// without a main window the answer is a default XWindowInfo.
XWindowInfo Journey::startToMainWindow()
{
    XWindowInfo main;
    EXPECT_TRUE(folder.startController(*x));
    answerInvitationNo(true, QString());
    EXPECT_TRUE(x->waitForWindow(isMainWindow, kStepMs, &main)) << "no main window";
    return main;
}

bool Journey::click(const std::function<bool(const UiEntry&)>& match, int button)
{
    UiEntry e;
    // The element is looked up anew for each click, so its place is current even if the layout has
    // changed.
    return folder.probe().waitFor(match, kStepMs, &e) && x->click(e.centre(), button);
}

bool Journey::clickText(const QString& kind, const QString& text, int button)
{
    return click([&](const UiEntry& e) { return e.kind == kind && e.text == text; }, button);
}

bool Journey::waitForCurrentTab(const QString& caption)
{
    return folder.probe().waitFor(
        [&](const UiEntry& e) {
            return e.kind == QLatin1String("tab") && e.has('c') && e.text.startsWith(caption)
                   && e.objectName.isEmpty(); // the main window's text tabs, not a tab widget's own bar
        },
        kStepMs);
}

// Opens one hadith by its number, from the context menu of a chapter in the search tree, and
// returns once its text is painted.
void Journey::openHadith(const QString& book, const QString& chapter, const QString& number, const QString& shot)
{
    const Probe probe = folder.probe();
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
    const QString chapterPath = book + QStringLiteral(" / ") + chapter;
    UiEntry item;
    // A wait of 0 looks without waiting. If the chapter already shows, the book is open, and a
    // click on its arrow would close it.
    if (!probe.waitFor([&](const UiEntry& e) { return treeItem(e, chapterPath); }, 0, &item)) {
        ASSERT_TRUE(expandInTree(book, chapterPath, &item)) << "the book did not open in the tree";
    }
    // Button 3 is the right button, which brings up the context menu.
    ASSERT_TRUE(x->click(item.centre(), 3));
    ASSERT_TRUE(clickText(QStringLiteral("action"), QStringLiteral("عرض حديث ...")));
    XWindowInfo box;
    ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("عرض حديث ..."), kStepMs, &box)) << "no number box";
    ASSERT_TRUE(typeInto("lineEdit", number)) << "the box does not hold the typed number";
    if (!shot.isEmpty())
        shoot(shot);
    ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("موافق")));
    // For number 5 the caption must start with the word for hadith, then "5", a space and the
    // book's name.
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("حديث ") + number + QLatin1Char(' ') + book))
        << "hadith " << number.toStdString() << " did not open";
    ASSERT_TRUE(waitForTextShown()) << "the text did not load";
}

bool Journey::expandInTree(const QString& parent, const QString& childPath, UiEntry* child)
{
    const Probe probe = folder.probe();
    const auto isChild = [&](const UiEntry& e) { return treeItem(e, childPath); };
    // A click may come to nothing, so it is tried up to three times, with the parent's place read
    // again each time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        UiEntry item;
        if (!probe.waitFor([&](const UiEntry& e) { return treeItem(e, parent); }, kStepMs, &item))
            return false;
        // The arrow is on the right: the tree reads right to left.
        if (!x->click(QPoint(item.rect.right() + 10, item.rect.center().y())))
            return false;
        if (probe.waitFor(isChild, kStepMs / 3, child))
            return true;
    }
    // One last look without waiting, for a child that appeared just after the third wait ended.
    return probe.waitFor(isChild, 0, child);
}

bool Journey::typeInto(const char* objectName, const QString& text)
{
    const Probe probe = folder.probe();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt empties the field first, so characters left by a failed one do not mix with
        // the new text.
        if (!click([&](const UiEntry& e) { return named(e, objectName); })
            || !x->keys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})
            || !x->xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}))
            return false;
        // Success is judged by the text the field really holds, as typed keys can get lost.
        if (probe.waitFor([&](const UiEntry& e) { return named(e, objectName) && e.text == text; },
                          3000 * testutil::kSlowdown))
            return true;
    }
    return false;
}

bool Journey::waitForTextShown()
{
    // Loaded when its words are painted: a blank text area is almost one colour.
    return folder.probe().waitFor(
        [&](const UiEntry& e) {
            if (!named(e, "teText"))
                return false;
            const QImage area = x->grab(e.rect);
            // More than one pixel in a hundred must differ from the background: an area of 800 by
            // 600 needs over 4800.
            return pixelsOffBackground(area) > area.width() * area.height() / 100;
        },
        kStepMs);
}

bool Journey::chooseMenu(const QString& menu, const QString& item)
{
    // The class name tells a menu bar entry from an entry of an open menu with the same text. The
    // first click opens the menu in which the second finds its item.
    return click([&](const UiEntry& e) {
               return e.kind == QLatin1String("action") && e.className == QLatin1String("QMenuBar") && e.text == menu;
           })
           && click([&](const UiEntry& e) {
                  return e.kind == QLatin1String("action") && e.className == QLatin1String("QMenu") && e.text == item;
              });
}

void Journey::shoot(const QString& name)
{
    QThread::msleep(300); // what the last event changed is painted
    EXPECT_TRUE(saveScreen(x->grabScreen(), name)) << name.toStdString();
}

void Journey::closeMainWindow(const XWindowInfo& main)
{
    // The key press goes to the active window, so this one must be active first.
    ASSERT_TRUE(x->activate(main.id));
    // The window manager's close key asks the window to close, as its close button does.
    ASSERT_TRUE(x->keys({QStringLiteral("alt+F4")}));
    ASSERT_TRUE(folder.controller().waitForExit(kStepMs)) << "the controller did not end after the viewer closed";
    // Known only after the wait above has collected the controller's exit status.
    EXPECT_TRUE(folder.controller().exitedNormally());
    EXPECT_EQ(folder.viewerExitCode(), 0);
    QDeadlineTimer deadline(kStepMs);
    // Other programs of the group may take a moment longer to end, so they get time before it
    // counts as a failure.
    while (folder.controller().groupRunning() && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_FALSE(folder.controller().groupRunning()) << "the viewer outlived the controller";
}

} // namespace journey
