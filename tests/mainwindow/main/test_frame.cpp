// The frame: the form's menus, actions and tabs; the fixed search tab; the
// close rule; functions switched off while a text loads; the placement.
#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "core/preferencesfile.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/customtabwidget.h"
#include "searchui/querydialogscontainer.h"
#include "views/hadithview.h"

#include "ui_mainview.h"

#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace mwtest;

namespace {

// Gives a menu's entries by object name in menu order, with "-" for a separator, so that one list
// comparison checks membership, order and grouping together.
QStringList menuItems(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
}

// Adds nothing to MainWindowTest; it only gives these tests a suite name of their own.
class Frame : public MainWindowTest {};

} // namespace

TEST_F(Frame, FormHasTheMenusActionsAndFirstPages)
{
    Ui::MainViewClass* ui = window->form();
    QStringList titles;
    // A menu in the bar is held there as an action whose text is the menu's title, so the titles
    // are read from the bar's actions.
    for (QAction* a : window->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"ملف", "تحرير", "تيمفو", "مساعدة"}));
    EXPECT_EQ(menuItems(ui->menuFile), (QStringList{"action_ManuscriptsIndex", "-", "actionPrintSetup", "actionPrint",
                                                    "action_PDF", "-", "actionUpdate", "-", "actionExit"}));
    EXPECT_EQ(menuItems(ui->menuEdit), (QStringList{"actionCopy", "actionCut", "actionPaste", "-", "actionSelectAll"}));
    EXPECT_EQ(menuItems(ui->menu_2), (QStringList{"actionAboutTemvo", "actionRegisterInTemvo", "actionTemvoMain"}));
    EXPECT_EQ(menuItems(ui->menu), (QStringList{"actionHelp", "actionReportABug", "actionShowAbout"}));

    // One expected action. The strings are UTF-8 bytes, turned into QString only when compared.
    struct Row {
        QAction* action;
        const char* text;
        const char* shortcut;
        bool enabled;
        bool visible;
    };
    // The enabled column counts only in rows with visible set: for the hidden actionCut and
    // actionPaste the loop skips that comparison, so their true there is not checked.
    const Row rows[] = {
        {ui->actionExit, "خروج", "Ctrl+Shift+Q", true, true},
        {ui->actionCopy, "نسخ", "Ctrl+C", false, true},
        {ui->actionCut, "قص", "Ctrl+T", true, false},
        {ui->actionPaste, "لصق", "Ctrl+V", true, false},
        {ui->actionSelectAll, "تحديد الكل", "Ctrl+A", false, true},
        {ui->actionShowAbout, "حول Sandrel", "Alt+B", true, true},
        {ui->actionPrint, "طباعة", "Ctrl+P", false, true},
        {ui->action_PDF, "إخراج ملف للطباعة", "", false, true},
        {ui->actionPrintSetup, "الإعدادات", "", true, true},
        {ui->action_ManuscriptsIndex, "المخطوطات", "", true, true},
        {ui->actionFilterIndices, "مراجعة الفهارس", "", true, true},
        {ui->actionReportABug, "الإبلاغ عن الأخطاء والاقتراحات", "", true, true},
    };
    for (const Row& r : rows) {
        // Adds the action's object name to any failure in this pass; the expectations below read
        // the same for every row and would not tell which one failed.
        SCOPED_TRACE(r.action->objectName().toStdString());
        EXPECT_EQ(r.action->text(), QString::fromUtf8(r.text));
        // An empty shortcut string makes an empty key sequence, so those rows check that the
        // action has no shortcut at all.
        EXPECT_EQ(r.action->shortcut(), QKeySequence(QString::fromUtf8(r.shortcut)));
        if (r.visible) { // Qt reports a hidden action disabled
            EXPECT_EQ(r.action->isEnabled(), r.enabled);
        }
        EXPECT_EQ(r.action->isVisible(), r.visible);
    }
    // On macOS, Qt moves an action with this role to the application menu, so the role decides
    // where the reader finds it.
    EXPECT_EQ(ui->actionShowAbout->menuRole(), QAction::AboutRole);
    // Neither is in a menu.
    for (QMenu* m : {ui->menuFile, ui->menuEdit, ui->menu_2, ui->menu})
        EXPECT_FALSE(m->actions().contains(ui->actionFilterIndices));

    EXPECT_EQ(ui->twTabs->currentWidget(), ui->tabSearch);
    EXPECT_EQ(ui->twTabs->tabText(0), QStringLiteral("بحث"));
    EXPECT_EQ(ui->tabWidget->currentWidget(), ui->contentTabPage);
    EXPECT_EQ(ui->tabWidget->tabText(0), QStringLiteral("المحتوى"));
    EXPECT_EQ(ui->tabWidget->tabText(1), QStringLiteral("نتائج البحث"));
    EXPECT_FALSE(ui->btnDeleteSR->isEnabled());
    EXPECT_EQ(ui->twSearchResults->topLevelItemCount(), 2);
    EXPECT_EQ(ui->twSearchResults->topLevelItem(0)->text(0), QStringLiteral("النتائج المعروضة"));
    EXPECT_EQ(ui->twSearchResults->topLevelItem(1)->text(0), QStringLiteral("النتائج المسجلة"));
    EXPECT_EQ(ui->splitter->widget(1), ui->qdContainer);
    EXPECT_EQ(ui->qdContainer->panels().size(), 1) << "the search page's stack starts with one panel";
    EXPECT_EQ(window->layoutDirection(), Qt::RightToLeft);
}

// Tries the key, closing the current tab and closing all tabs in turn. The count is read once at
// the end, so the tab has to survive all three.
TEST_F(Frame, SearchTabCannotBeClosed)
{
    Ui::MainViewClass* ui = window->form();
    EXPECT_TRUE(ui->twTabs->isFixed(ui->tabSearch));
    // The style decides which side of a tab carries its close button, so both sides are checked.
    for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
        EXPECT_EQ(ui->twTabs->tabBar()->tabButton(0, side), nullptr) << "no close button";
    // A window's shortcuts fire only while it is active, so the activation has to come before the
    // key.
    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ui->twTabs->closeCurrentTab();
    ui->twTabs->closeAllTabs();
    EXPECT_EQ(ui->twTabs->count(), 1);
    EXPECT_EQ(ui->twTabs->widget(0), ui->tabSearch);
}

TEST_F(Frame, CloseRuleAsksOnceAboutUnsavedResults)
{
    // No result tab: closes without a question.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
    // A successful close() hides the window. It is shown again because the isVisible() check after
    // the refused close below would otherwise fail.
    window->show();

    window->addResultTab(QStringLiteral("2"), new QWidget, QStringLiteral("نتيجة بحث ٢"));
    window->addResultTab(QStringLiteral("1"), new QWidget, QStringLiteral("نتيجة بحث ١"));
    // The tabs were added as 2, then 1, but the ids must come back as 1, 2: the order of adding is
    // not kept.
    EXPECT_EQ(window->unsavedResultIds(), (QStringList{"1", "2"}));
    // The number is the index of the button to press in the next box: 1 is the second, "no", which
    // returns to the program, and 0 the first, "yes".
    answerBoxes({1});
    EXPECT_FALSE(window->close());
    // Two results are unsaved, yet there is a single question for both.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("تحذير"));
    EXPECT_EQ(asked[0].text, QStringLiteral("توجد نتائج بحث غير محفوظة\r\nهل تريد الخروج بدون الحفظ؟"));
    EXPECT_EQ(asked[0].buttons, (QStringList{"نعم ( خروج بلا حفظ)", "لا ( العودة للموسوعة)"}));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->form()->twTabs->count(), 3) << "every tab stays";

    // Once saved, no question.
    window->setSavedResultCheck([](const QString&) { return true; });
    // The box of the refused close is still recorded; without clearing it the isEmpty() check
    // below would fail even if nothing new was asked.
    asked.clear();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
    window->show();

    // "Yes" closes.
    window->setSavedResultCheck([](const QString& id) { return id == QLatin1String("1"); });
    // The check now calls only result 1 saved, so 2 alone is enough to bring the question back.
    // Answer 0 lets the close go through, and asked holds one box because it was cleared before
    // the silent close.
    answerBoxes({0});
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(Frame, ClosingAResultTabForgetsIt)
{
    window->addResultTab(QStringLiteral("5"), new QWidget, QStringLiteral("نتيجة بحث ٥"));
    // This relies on addResultTab() making the new tab current; with the search tab current,
    // nothing would close and the id would stay listed.
    window->form()->twTabs->closeCurrentTab();
    // No saved check is set in this test, so the close below can stay silent only because the id
    // has left the list.
    EXPECT_TRUE(window->unsavedResultIds().isEmpty());
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(Frame, LoadingTextSwitchesFunctionsOffAndKeepsItsTabOpen)
{
    Ui::MainViewClass* ui = window->form();
    // Nothing between this call and waitLoaded() may run the event loop, or the load could finish
    // and switch everything back on before the checks.
    window->displayText(2);
    HadithView* view = window->textTab(2);
    ASSERT_NE(view, nullptr);
    // The load is running (or its end is still queued): everything is off.
    EXPECT_FALSE(ui->menuFile->isEnabled());
    EXPECT_FALSE(ui->menuEdit->isEnabled());
    EXPECT_FALSE(ui->tabSearch->isEnabled());
    EXPECT_TRUE(ui->twTabs->isFixed(view));
    EXPECT_TRUE(ui->menu->isEnabled()) << "the other menus stay usable";
    ui->twTabs->closeCurrentTab();
    // Compares with the pointer taken earlier, so a view closed and made anew would not pass.
    EXPECT_EQ(window->textTab(2), view) << "a loading text cannot be closed";

    // The end of the load undoes each switch checked above: both menus and the search tab come
    // back, and the text's tab is no longer fixed.
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(ui->menuFile->isEnabled());
    EXPECT_TRUE(ui->menuEdit->isEnabled());
    EXPECT_TRUE(ui->tabSearch->isEnabled());
    EXPECT_TRUE(view->isEnabled());
    EXPECT_FALSE(ui->twTabs->isFixed(view));
    ui->twTabs->closeCurrentTab();
    // Polls for the tab's removal, which may therefore complete after closeCurrentTab() has
    // returned.
    EXPECT_TRUE(waitFor([&]() { return window->textTab(2) == nullptr; }, 5000));
}

TEST_F(Frame, PlacementIsStoredOnMoveAndResize)
{
    PreferencesFile* prefs = panetest::app()->getPreferences();
    // Empties the stored placement first, so that a value left from earlier cannot satisfy the
    // check after the resize.
    prefs->setValue(QStringLiteral("InitialMainWindowState"), QString());
    window->resize(900, 600);
    // Delivers events still queued from the resize before the value is read; the move below needs
    // the same.
    QApplication::processEvents();
    const QString afterResize = prefs->value(QStringLiteral("InitialMainWindowState"));
    EXPECT_TRUE(afterResize.startsWith(QLatin1Char('S'))) << qPrintable(afterResize);
    window->move(40, 30);
    QApplication::processEvents();
    // Only the position changed since afterResize was read, so a different value shows that a move
    // alone is stored too.
    EXPECT_NE(prefs->value(QStringLiteral("InitialMainWindowState")), afterResize);
    // The preferences file on disk holds it.
    PreferencesFile reread(QStringLiteral(".KVO-ZVN-2"));
    // A second object loads the file for itself, so the values can match only if the placement was
    // written out and not just kept in memory by prefs.
    ASSERT_TRUE(reread.load());
    EXPECT_EQ(reread.value(QStringLiteral("InitialMainWindowState")),
              prefs->value(QStringLiteral("InitialMainWindowState")));
}

TEST_F(Frame, SuggestionStepShowsItsProgressText)
{
    HadithApplication* app = panetest::app();
    // The spy must exist before the step runs, as it records only what is emitted afterwards. With
    // the string form a signature that doesn't match is found at run time: the spy then stays
    // empty and the isEmpty() check fails.
    QSignalSpy texts(app, SIGNAL(progress(QString, qint32, qint32)));
    ASSERT_TRUE(app->initFullTextSearchHelper());
    // Stops here on an empty list, because first() below needs an element. No event loop runs
    // after the call, so the signals have to come during it.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.first().at(0).toString(), QStringLiteral("تجهيز أداة البحث فى النص."));
    // The step has to announce itself before any work is counted: its first signal stands at 0 of
    // 100.
    EXPECT_EQ(texts.first().at(1).toInt(), 0);
    EXPECT_EQ(texts.first().at(2).toInt(), 100);
}
