/*
 * Runs a tab widget through closing, fixing, colouring, wheel and menu behaviour, starting from
 * one fixed page at index 0 and four closable panes. The fixture connects to tabClosing, notes
 * every index it is asked about and answers with a flag, so a test can check the order of requests
 * and also refuse them. Closing is driven by direct calls, by emitted signals and by the close-all
 * entry of the corner menu. Deletion of a closed page is deferred, so a test that needs the page
 * gone must flush those events itself. The last test covers the tab bar's style wrapper, mostly
 * apart from the widget.
 */
#include "mainwindow/main/customtabwidget.h"
#include "mainwindow/main/opentabsbrowser.h"
#include "mainwindow/main/tabbar.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCommonStyle>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QWheelEvent>

namespace {

class TabWidget : public ::testing::Test {
protected:
    // Widgets need an application object before the first one is built, and the fixture holds one
    // as a member. The Arabic locale goes with the Arabic digits expected on the corner button.
    static void SetUpTestSuite() { testutil::ensureWidgetApp(testutil::kArabicLocale); }

    // The main window's arrangement: the search page fixed at 0, panes after it.
    void SetUp() override
    {
        tabs.setMovable(true);
        tabs.setTabsClosable(true);
        search = new QLabel(QStringLiteral("search"));
        tabs.addTab(search, QStringLiteral("البحث"));
        tabs.fixTab(search);
        for (int i = 1; i <= 4; ++i) {
            auto* pane = new QLabel(QString::number(i));
            panes << pane;
            tabs.addTab(pane, QStringLiteral("حديث %1").arg(i));
        }
        // The index is noted before the answer is returned, so asked also lists closes that were
        // refused.
        QObject::connect(&tabs, &CustomTabWidget::tabClosing, [this](int index) {
            asked << index;
            return consent;
        });
    }

    // The style decides on which side a close button sits, so both sides are tried. The list can
    // be empty, in which case a loop over it checks nothing; callers that depend on it assert
    // first.
    QList<QWidget*> closeButtons(int index)
    {
        QList<QWidget*> out;
        for (auto side : {QTabBar::LeftSide, QTabBar::RightSide})
            if (QWidget* b = tabs.tabBar()->tabButton(index, side))
                out << b;
        return out;
    }

    // Fetched anew on each call, because the menu is rebuilt when tabs go and action pointers from
    // an earlier call may then be stale.
    QList<QAction*> menuEntries()
    {
        QMenu* menu = tabs.getTabsBrowser()->tabsMenu();
        return menu ? menu->actions() : QList<QAction*>();
    }

    QAction* closeAllEntry() { return menuEntries().last(); }

    CustomTabWidget tabs;
    // Plain pointers: the tab widget owns the pages once they are added, so these must not be used
    // after their page has been deleted.
    QWidget* search = nullptr;
    QList<QWidget*> panes;
    QList<int> asked;
    bool consent = true;
};

TEST_F(TabWidget, FixedSearchPageSurvivesEveryWayOfClosing)
{
    const QList<QWidget*> buttons = closeButtons(0);
    ASSERT_FALSE(buttons.isEmpty());
    for (QWidget* b : buttons)
        EXPECT_FALSE(b->isEnabled());
    for (QWidget* b : closeButtons(1))
        EXPECT_TRUE(b->isEnabled());

    tabs.setCurrentIndex(0);
    tabs.closeCurrentTab();
    // Emitted by hand, since a disabled close button could not send it. The refusal must therefore
    // also hold behind the button.
    emit tabs.tabCloseRequested(0);
    tabs.closeTab(0);
    EXPECT_EQ(tabs.count(), 5);
    EXPECT_TRUE(asked.isEmpty()) << "a fixed tab's owner is not even asked";

    closeAllEntry()->trigger();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.widget(0), search);
}

TEST_F(TabWidget, CloseAllGoesFromTheLastTabToTheFirst)
{
    tabs.closeAllTabs();
    // Going from the end leaves the indexes still to be visited unchanged: removing 4 does not
    // move 3. Index 0 is missing because it is fixed.
    EXPECT_EQ(asked, (QList<int>{4, 3, 2, 1}));
    EXPECT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.widget(0), search);
}

TEST_F(TabWidget, CloseAllTakesAPaneDraggedInFrontOfTheSearchPage)
{
    // The order becomes pane 2, search, pane 1, pane 3, pane 4. Sparing index 0 would now keep the
    // wrong page, so closing has to go by the fixed page itself.
    tabs.tabBar()->moveTab(2, 0);
    ASSERT_EQ(tabs.widget(0), panes[1]);
    ASSERT_EQ(tabs.indexOf(search), 1);
    tabs.closeAllTabs();
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.widget(0), search);
}

TEST_F(TabWidget, ClosingReportsTwiceAndDeletesThePageLater)
{
    QSignalSpy closed(&tabs, &CustomTabWidget::tabClosed);
    // A QPointer turns null when its object is destroyed, which tells a page taken out of the
    // widget from one really deleted. Pane index 2 is tab 3, as the search page comes first.
    QPointer<QWidget> page = panes[2];
    tabs.closeTab(3);
    EXPECT_EQ(asked, QList<int>{3});
    ASSERT_EQ(closed.count(), 2);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 3);
    EXPECT_EQ(closed.at(1).at(0).toInt(), 3);
    EXPECT_EQ(tabs.indexOf(page), -1);
    EXPECT_FALSE(page.isNull()) << "deleted only when control returns to the loop";
    // Deferred deletions are asked for by type, because there is no running event loop here to
    // carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
}

TEST_F(TabWidget, OwnerMayRefuseAndMinusOneIsIgnored)
{
    QSignalSpy closed(&tabs, &CustomTabWidget::tabClosed);
    consent = false;
    tabs.closeTab(2);
    tabs.closeAllTabs();
    EXPECT_EQ(tabs.count(), 5);
    EXPECT_EQ(closed.count(), 0);
    // The leading 2 comes from closeTab, the rest from closeAllTabs, which goes on to the next tab
    // after a refusal.
    EXPECT_EQ(asked, (QList<int>{2, 4, 3, 2, 1}));

    asked.clear();
    tabs.closeTab(-1);
    EXPECT_TRUE(asked.isEmpty());

    // Removals made by other code are reported too.
    tabs.removeTab(4);
    // One report for a plain removal, against two for a close through closeTab.
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 4);
}

TEST_F(TabWidget, NoTabsAndNoOwner)
{
    CustomTabWidget bare;
    QSignalSpy closed(&bare, &CustomTabWidget::tabClosed);
    // With no pages the current index is -1, so this close has nothing to act on and must report
    // nothing.
    bare.closeCurrentTab();
    EXPECT_EQ(closed.count(), 0);
    bare.addTab(new QLabel, QStringLiteral("a"));
    bare.closeCurrentTab();
    EXPECT_EQ(bare.count(), 0) << "nobody to ask: the tab closes";
}

TEST_F(TabWidget, FixAndUnfixAreIdempotent)
{
    tabs.fixTab(search);
    // SetUp had fixed the page already, so this single call has to undo two fixings; they are not
    // counted.
    tabs.unfixTab(search);
    EXPECT_FALSE(tabs.isFixed(search)) << "fixed twice is still listed once";
    for (QWidget* b : closeButtons(0))
        EXPECT_TRUE(b->isEnabled());
    tabs.closeTab(0);
    EXPECT_EQ(tabs.indexOf(search), -1);

    // Unfixing a page that is not fixed leaves its buttons alone.
    const QList<QWidget*> buttons = closeButtons(0);
    ASSERT_FALSE(buttons.isEmpty());
    // Disabled by hand, so that an unfixTab which enabled buttons without looking would be noticed
    // below.
    for (QWidget* b : buttons)
        b->setEnabled(false);
    tabs.unfixTab(tabs.widget(0));
    for (QWidget* b : buttons)
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(TabWidget, CurrentTabTextIsDarkRedOthersGrey)
{
    const QColor red = Qt::darkRed;
    const QColor grey(125, 125, 125);
    // Checks every tab, so a colour left on the previously current tab fails as well.
    auto expectCurrent = [&](int current) {
        for (int i = 0; i < tabs.count(); ++i)
            EXPECT_EQ(tabs.tabBar()->tabTextColor(i), i == current ? red : grey) << i;
    };
    // Sized and shown first so that the tab bar is laid out and tabRect gives the real place of a
    // tab.
    tabs.resize(800, 400);
    tabs.show();
    expectCurrent(tabs.currentIndex());

    // Right click on a tab makes it current.
    const QPoint onThird = tabs.tabBar()->tabRect(2).center();
    emit tabs.tabBar()->customContextMenuRequested(onThird);
    EXPECT_EQ(tabs.currentIndex(), 2);
    expectCurrent(2);

    // A point outside all tabs must leave the current tab alone.
    emit tabs.tabBar()->customContextMenuRequested(QPoint(-50, -50));
    EXPECT_EQ(tabs.currentIndex(), 2);

    // A tab added in the background stays grey.
    tabs.addTab(new QLabel, QStringLiteral("نتائج"));
    EXPECT_EQ(tabs.currentIndex(), 2);
    expectCurrent(2);
    tabs.hide();
}

TEST_F(TabWidget, OpenTabsMenuListsTabsAndCloseAll)
{
    OpenTabsBrowser* browser = tabs.getTabsBrowser();
    EXPECT_EQ(browser->parent(), &tabs);
    EXPECT_EQ(tabs.cornerWidget(Qt::TopRightCorner), browser);
    EXPECT_EQ(browser->text(), QStringLiteral("٥"));
    QList<QAction*> entries = menuEntries();
    // Five tabs, a separator and the close-all entry. The data of a tab's entry is its index, and
    // -1 marks close-all.
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("حديث 1"));
    EXPECT_EQ(entries[1]->data().toInt(), 1);
    EXPECT_TRUE(entries[5]->isSeparator());
    EXPECT_EQ(entries[6]->text(), QStringLiteral("إغلاق الكل"));
    EXPECT_EQ(entries[6]->data().toInt(), -1);
    EXPECT_TRUE(entries[6]->isEnabled());

    entries[3]->trigger();
    EXPECT_EQ(tabs.currentIndex(), 3);

    // A title changed while the menu is closed shows when it opens.
    tabs.setTabText(2, QStringLiteral("حديث جديد"));
    // Emitting the signal does the refresh that opening the menu would, without a popup on the
    // screen.
    emit browser->tabsMenu()->aboutToShow();
    EXPECT_EQ(menuEntries()[2]->text(), QStringLiteral("حديث جديد"));

    QSignalSpy closeAll(browser, &OpenTabsBrowser::closeAll);
    closeAllEntry()->trigger();
    EXPECT_EQ(closeAll.count(), 1);
    EXPECT_EQ(tabs.count(), 1);
    // The removals rebuilt the menu.
    entries = menuEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("البحث"));
    EXPECT_FALSE(entries[2]->isEnabled()) << "one tab: nothing to close all of";
    EXPECT_EQ(browser->text(), QStringLiteral("١"));
}

TEST_F(TabWidget, TwelveTabsAndTheFifthEntry)
{
    for (int i = 5; i < 12; ++i)
        tabs.addTab(new QLabel, QStringLiteral("t%1").arg(i));
    // The five pages from SetUp and seven more, for i from 5 to 11, give a number of two digits.
    EXPECT_EQ(tabs.getTabsBrowser()->text(), QStringLiteral("١٢"));
    menuEntries()[4]->trigger();
    EXPECT_EQ(tabs.currentIndex(), 4);
    tabs.resize(600, 300);
    tabs.show();
    EXPECT_GE(tabs.getTabsBrowser()->sizeHint().height(), tabs.tabBar()->height());
    tabs.hide();
}

TEST_F(TabWidget, WheelStepsWithoutWrapping)
{
    // The delta is in the units of angleDelta, where an ordinary notch is 120 and positive is away
    // from the user. Only its sign may count: -15 divided by 120 would be 0 steps, yet one is
    // expected.
    struct Case {
        int current;
        int delta;
        int expected;
    };
    const Case cases[] = {
        {0, 120, 0},                            // away from the user on the first tab
        {0, -120, 1}, {2, 120, 1}, {2, -15, 3}, // a fine-grained wheel still steps once
        {4, -120, 4},                           // towards the user on the last tab
        {3, 0, 3},
    };
    for (const Case& c : cases) {
        tabs.setCurrentIndex(c.current);
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, c.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tabs.tabBar(), &event);
        EXPECT_EQ(tabs.currentIndex(), c.expected) << c.current << " " << c.delta;
        // An ignored wheel event would go on to scroll the parent.
        EXPECT_TRUE(event.isAccepted()) << c.current << " " << c.delta;
    }
}

// Answers a fixed overlap so the override is seen whatever the platform style.
class OverlapStyle : public QCommonStyle {
public:
    int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override
    {
        // Not zero, so that a 0 seen through the wrapper can only come from its own override. The
        // 13 and 42 below show that other questions reach the wrapped style.
        if (m == PM_TabBar_ScrollButtonOverlap)
            return 7;
        if (m == PM_TabBarTabHSpace)
            return 13;
        return QCommonStyle::pixelMetric(m, o, w);
    }
    int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override
    {
        return h == SH_TabBar_Alignment ? 42 : QCommonStyle::styleHint(h, o, w, r);
    }
};

TEST_F(TabWidget, TabBarStyleZeroesOnlyTheScrollButtonOverlap)
{
    OverlapStyle base;
    {
        // The inner scope destroys the wrapper before base is used again below.
        MyTabBarStyle style(&base);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_TabBar_ScrollButtonOverlap), 0);
        EXPECT_EQ(style.pixelMetric(QStyle::PM_TabBarTabHSpace), 13);
        EXPECT_EQ(style.styleHint(QStyle::SH_TabBar_Alignment), 42);
    }
    // The wrapped style is not the proxy's to delete.
    EXPECT_EQ(base.pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, nullptr), 13);

    EXPECT_NE(dynamic_cast<TabBar*>(tabs.tabBar()), nullptr);
    EXPECT_EQ(tabs.tabBar()->style()->pixelMetric(QStyle::PM_TabBar_ScrollButtonOverlap), 0);
    EXPECT_EQ(tabs.tabBar()->contextMenuPolicy(), Qt::CustomContextMenu);
}

} // namespace
