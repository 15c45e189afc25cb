#pragma once
// What every journey shares: its display, its program folder, and the steps a
// reader takes at each start.
#include "programfolder.h"
#include "xsession.h"

#include "tests/testutil/bounded.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace journey {

// Long enough for a start on a slow machine, short enough that a hang fails
// well inside CTest's limit.
constexpr int kStartMs = 60000 * testutil::kSlowdown;
constexpr int kStepMs = 15000 * testutil::kSlowdown;

extern const QString invitationTitle;
extern const QString errorTitle;

inline bool treeItem(const UiEntry& e, const QString& path)
{
    return e.kind == QLatin1String("item") && e.objectName == QLatin1String("treeWidget") && e.owner == path;
}
inline bool named(const UiEntry& e, const char* objectName)
{
    return e.kind == QLatin1String("widget") && e.objectName == QLatin1String(objectName);
}

inline bool isSplash(const XWindowInfo& w)
{
    return w.splash;
}
inline bool isMainWindow(const XWindowInfo& w)
{
    // "Sandrel", maybe with its version; the splash has the name too.
    return !w.splash && (w.title == QLatin1String("Sandrel") || w.title.startsWith(QStringLiteral("Sandrel ")));
}

// A display and a program folder, both ended on every path.
class Journey : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers the invitation "لا" (with the don't-show-again box ticked when
    // `dontShowAgain`), saving pictures named `shot`-invitation*.
    void answerInvitationNo(bool dontShowAgain, const QString& shot);
    // Starts the programs and answers the invitation: the main window, shown.
    XWindowInfo startToMainWindow();
    // Clicks the middle of what `match` finds (waited for); false when nothing matched.
    bool click(const std::function<bool(const UiEntry&)>& match, int button = 1);
    bool clickText(const QString& kind, const QString& text, int button = 1);
    // Waits for the current text tab of the main window to start with `caption`.
    bool waitForCurrentTab(const QString& caption);
    // Opens a book in the content tree and, from its chapter's menu, the hadith
    // of that number (typed as given, e.g. in Arabic-Indic digits); `shot` names
    // a picture of the filled box.
    void openHadith(const QString& book, const QString& chapter, const QString& number,
                    const QString& shot = QString());
    // Opens `parent` in the content tree by its arrow until `childPath` shows
    // (a click that lands while the window still settles is tried again);
    // false when it never shows.
    bool expandInTree(const QString& parent, const QString& childPath, UiEntry* child);
    // Types `text` into the line edit of that object name (clicked first, its
    // old text replaced). xdotool gives a letter the keyboard lacks a key of
    // its own first, and a client may read that key before it learns of it, so
    // a lost letter is typed again; false when the box never held `text`.
    bool typeInto(const char* objectName, const QString& text);
    // Waits until the current reading pane shows its text.
    bool waitForTextShown();
    // Chooses an item of the main window's menu `menu`.
    bool chooseMenu(const QString& menu, const QString& item);

    // The titles of the windows on the display, for failure messages.
    QString windowTitles();
    // A picture of the whole screen under build/screens/journeys/.
    void shoot(const QString& name);

    // Closes the main window as a reader does and waits for every program to end.
    void closeMainWindow(const XWindowInfo& main);

    QTemporaryDir scratch;
    std::unique_ptr<XSession> x;
    ProgramFolder folder;
};

} // namespace journey
