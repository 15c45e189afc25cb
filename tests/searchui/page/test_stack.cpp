// The panel frame and the panel stack of the search page on a small fixture of
// the places and maten-names indexes, with the poetry, sacred-texts and verses
// panels beside them.
#include "search/tables/indexkindstable.h"
#include "searchui/querydialogscontainer.h"
#include "searchui/qwcontainer.h"
#include "searchui/scrollingwidget.h"
#include "searchui/xpushbutton.h"
#include "tests/searchui/page/stackfixture.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Request = QList<QMap<QString, QString>>;

// Adds nothing to the fixture but a suite name of its own; the database is filled once and shared
// by the tests below, which therefore must not change it.
class StackTest : public StackFixture {};

// The one emitted request, or an empty list when none (or several) came.
Request requestOf(const QSignalSpy& spy)
{
    // Callers check the size or compare the whole request, so an unexpected number of signals
    // becomes an ordinary test failure and not an access past the end of the spy.
    if (spy.count() != 1)
        return {};
    return spy.at(0).at(0).value<Request>();
}

} // namespace

TEST_F(StackTest, IndexComboOffersFifteenKindsAndStartsWithTheText)
{
    // After the parent come: closable, connection combo shown, the host, the connection type and
    // whether that type is locked.
    QWContainer panel(nullptr, true, true, host, 1, false);
    QComboBox* combo = panel.indexCombo();
    ASSERT_EQ(combo->count(), 15);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("النص"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("فهرس الأحاديث القدسية"));
    EXPECT_EQ(combo->itemText(4), QStringLiteral("فهرس السلاسل")); // the margins kind is skipped
    EXPECT_EQ(combo->itemText(14), QStringLiteral("فهرس الآيات"));
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_NE(combo->itemText(i), QStringLiteral("فهرس الهوامش"));
    // Maps combo items to index-kinds positions. The jump from 3 to 5 is the margins kind, which
    // is why 16 positions give 15 items.
    EXPECT_EQ(panel.comboKinds(), (QList<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->focusPolicy(), Qt::WheelFocus);
    ASSERT_NE(panel.queryWidget(), nullptr);
    // queryWidget() returns the base type; the meta object tells the class that was really made.
    EXPECT_STREQ(panel.queryWidget()->metaObject()->className(), "FullTextQW");
}

TEST_F(StackTest, EachKindMakesItsOwnFreshWidget)
{
    struct Case {
        int position;
        const char* className;
    };
    const QList<Case> cases{
        {IndexKindsTable::Text, "FullTextQW"},
        {IndexKindsTable::Sacred, "SacredQW"},
        {IndexKindsTable::Contents, "ContentsQW"},
        {IndexKindsTable::Famous, "FamousQW"},
        {IndexKindsTable::Chains, "ChainsQW"},
        {IndexKindsTable::Duals, "DualsQW"},
        {IndexKindsTable::Connections, "TohfaQW"},
        {IndexKindsTable::StrangeWords, "StrangeWordsQW"},
        {IndexKindsTable::Places, "PlacesQW"},
        {IndexKindsTable::Dates, "DatesQW"},
        {IndexKindsTable::Communities, "CommunitiesQW"},
        {IndexKindsTable::MatenNames, "MatenNamesQW"},
        {IndexKindsTable::Garh, "GarhQW"},
        {IndexKindsTable::Poet, "PoetryQW"},
        {IndexKindsTable::Verses, "VersesQW"},
    };
    QWContainer panel(nullptr, true, true, host, 1, false);
    QSignalSpy selected(&panel, &QWContainer::SelectedIndexChanged);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Passing through another kind guarantees a real index change, even for the text kind the
        // panel starts with. Poet serves as the detour, except when Poet itself is being tested.
        const int other = c.position == IndexKindsTable::Poet ? IndexKindsTable::Places : IndexKindsTable::Poet;
        choose(&panel, other);
        choose(&panel, c.position);
        ASSERT_FALSE(selected.isEmpty());
        QueryWidget* first = panel.queryWidget();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->metaObject()->className(), c.className);
        EXPECT_EQ(first->parentWidget(), panel.widgetArea());
        // The signal carries the combo index and not the position, so the two differ by one for
        // each kind after the margins.
        EXPECT_EQ(selected.last().at(0).toInt(), comboOf(c.position));

        // Away and back: a new, empty widget; the old one is gone.
        QPointer<QueryWidget> old(first);
        choose(&panel, other);
        choose(&panel, c.position);
        // A widget dropped with deleteLater stays until its DeferredDelete event is handled. No
        // event loop is running here, so these events are delivered by hand before the QPointer is
        // checked.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(old.isNull());
        ASSERT_NE(panel.queryWidget(), nullptr);
        EXPECT_FALSE(panel.queryWidget()->isResolved());
        // The replaced widget must leave the layout as well; otherwise every change of kind would
        // add another item to the area.
        EXPECT_EQ(panel.widgetArea()->layout()->count(), 1);
    }
}

TEST_F(StackTest, IndexOutsideTheComboLeavesAnEmptyAreaAndFailsItsTerm)
{
    QWContainer panel(nullptr, true, true, host, 1, false);
    // The valid items run from 0 to 14: -1 is a combo without a selection, 15 is the first index
    // past the end. The slot is called directly, so the combo keeps its own index meanwhile.
    for (int index : {-1, 15, 99}) {
        panel.on_cbIndex_currentIndexChanged(index);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(panel.queryWidget(), nullptr) << index;
        QMap<QString, QString> term;
        EXPECT_FALSE(panel.getParams(term));
        // A failing panel must leave the term untouched, so that no half-filled condition gets
        // into a request.
        EXPECT_TRUE(term.isEmpty());
        EXPECT_FALSE(panel.resolveValues());
    }
}

TEST_F(StackTest, FrameHeaderAndConnectionOfItsTerm)
{
    struct Case {
        bool closable, combo;
        // 1 starts the combo at "and", 2 at "without"; the last case shows the latter, as it picks
        // nothing and still ends with "without".
        int type;
        bool locked;
        int pick;               // -1: leave the combo
        const char* connection; // the term's "_connectionType"
        bool comboEnabled;
    };
    const QList<Case> cases{
        {false, false, 1, false, -1, "and", true}, // hidden, not disabled
        {true, true, 1, false, -1, "and", true},   {true, true, 1, false, 1, "without", true},
        {true, true, 2, false, 0, "and", true},    {true, true, 2, true, -1, "without", false},
    };
    for (const Case& c : cases) {
        QWContainer panel(nullptr, c.closable, c.combo, host, c.type, c.locked);
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(panel.closeButton() != nullptr, c.closable);
        if (panel.closeButton()) {
            EXPECT_EQ(panel.closeButton()->objectName(), QStringLiteral("btnClose"));
            EXPECT_EQ(panel.closeButton()->maximumSize(), QSize(17, 17));
        }
        // The panel is never shown, so isVisible() would be false in all cases; isVisibleTo tells
        // whether the combo would appear together with its panel.
        EXPECT_EQ(panel.connectionCombo()->isVisibleTo(&panel), c.combo);
        if (c.combo) {
            ASSERT_EQ(panel.connectionCombo()->count(), 2);
            EXPECT_EQ(panel.connectionCombo()->itemText(0), QStringLiteral("و"));
            EXPECT_EQ(panel.connectionCombo()->itemText(1), QStringLiteral("بدون"));
        }
        EXPECT_EQ(panel.connectionCombo()->isEnabled(), c.comboEnabled);
        if (c.pick >= 0)
            panel.connectionCombo()->setCurrentIndex(c.pick);
        choose(&panel, IndexKindsTable::Poet);
        auto* poetry = qobject_cast<PoetryQW*>(panel.queryWidget());
        ASSERT_NE(poetry, nullptr);
        // Two spaces stand between the first words; the term checked below must carry one.
        poetry->form()->lePoet->setText(QStringLiteral("ألا  كل شيء"));
        // The term starts with an old connection type to show that getParams overwrites the entry
        // and does not keep what it finds.
        QMap<QString, QString> term{{"_connectionType", "stale"}};
        ASSERT_TRUE(panel.getParams(term));
        EXPECT_EQ(term.value("_connectionType"), QLatin1String(c.connection));
        EXPECT_EQ(term.value("_entityType"), "poet");
        EXPECT_EQ(term.value("poetText"), QStringLiteral("ألا كل شيء"));
        // The poetry term has no title of its own, unlike the places and maten-names terms in the
        // test of the carried values.
        EXPECT_FALSE(term.contains("queryTitle"));
    }
}

// The stack as a user drives it: the steps of each case, then what "بحث" emits.
TEST_F(StackTest, StackScenarios)
{
    enum Op { Fill, SetWithout, SetAnd, More, Close };
    struct Step {
        // The default arguments let the table write {More} or {Fill, kind} as plain braces; a step
        // that needs no kind or text simply leaves them out.
        Step(Op op, int position = -1, const QString& text = QString()) : op(op), position(position), text(text) {}
        Op op;
        int position; // Fill: the kind
        QString text; // Fill: what is typed
    };
    struct Expected {
        QString entity;
        QString connection;
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        QList<Expected> terms;    // empty: nothing is emitted
        // The length is also the expected number of panels. The first entry is a placeholder: the
        // first panel's combo is checked for being hidden, not for its lock.
        QList<bool> lockedCombos; // per panel below the first, its connection combo disabled
        int pickLists;            // pick lists shown over the whole case
    };
    const QString poem = QStringLiteral("قفا نبك");
    // Traced for the closing case: panel 2 says "without", so More adds a locked panel 3. Closing
    // it makes panel 2 the last again, SetAnd changes its type, and the next More adds an unlocked
    // panel 3. Three terms remain, each with "and". In the last case More fails on the empty text,
    // so the following Fill lands in the same first panel and one term comes out.
    const QList<Case> cases{
        {"one panel", {{Fill, IndexKindsTable::Poet, poem}}, {{"poet", "and"}}, {true}, 0},
        {"four kinds in order",
         {{Fill, IndexKindsTable::Places, QStringLiteral("مكة")},
          {More},
          {Fill, IndexKindsTable::MatenNames, QStringLiteral("موسى")},
          {More},
          {Fill, IndexKindsTable::Poet, poem},
          {SetWithout},
          {More},
          {Fill, IndexKindsTable::Sacred, QStringLiteral("الصلاة")}},
         {{"places", "and"}, {"matenNames", "and"}, {"poet", "without"}, {"sacred", "without"}},
         {true, false, false, true},
         0},
        {"the second says without: every later one is locked to it",
         {{Fill, IndexKindsTable::Poet, poem},
          {More},
          {Fill, IndexKindsTable::Poet, poem},
          {SetWithout},
          {More},
          {Fill, IndexKindsTable::Poet, poem},
          {More},
          {Fill, IndexKindsTable::Verses}},
         {{"poet", "and"}, {"poet", "without"}, {"poet", "without"}, {"verses", "without"}},
         {true, false, true, true},
         0},
        {"the first panel's own type never counts",
         {{Fill, IndexKindsTable::Poet, poem}, {More}, {Fill, IndexKindsTable::Poet, poem}},
         {{"poet", "and"}, {"poet", "and"}},
         {true, false},
         0},
        {"closing hands editing back; without changed to and unlocks the next",
         {{Fill, IndexKindsTable::Poet, poem},
          {More},
          {Fill, IndexKindsTable::Poet, poem},
          {SetWithout},
          {More},
          {Close},
          {SetAnd},
          {More},
          {Fill, IndexKindsTable::Verses}},
         {{"poet", "and"}, {"poet", "and"}, {"verses", "and"}},
         {true, false, false},
         0},
        {"a locked panel is not asked again",
         {{Fill, IndexKindsTable::Places, QStringLiteral("مد")}, {More}, {Fill, IndexKindsTable::Poet, poem}},
         {{"places", "and"}, {"poet", "and"}},
         {true, false},
         1},
        {"a failing last panel emits nothing",
         {{Fill, IndexKindsTable::Poet, poem}, {More}, {Fill, IndexKindsTable::Places, QStringLiteral("بغداد")}},
         {},
         {true, false},
         0},
        {"a failed resolve adds no panel",
         {{Fill, IndexKindsTable::Sacred, QString()},
          {More},
          {Fill, IndexKindsTable::Sacred, QStringLiteral("الصلاة")}},
         {{"sacred", "and"}},
         {true},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueryDialogsContainer stack(host);
        stack.resize(500, 500);
        stack.show();
        int pickLists = 0;
        for (const Step& s : c.steps) {
            // Fetched anew for each step, because More and Close change which panel is the last
            // one.
            QWContainer* last = stack.panels().last();
            switch (s.op) {
            case Fill:
                choose(last, s.position);
                fill(last, s.text);
                break;
            case SetWithout:
                last->connectionCombo()->setCurrentIndex(1);
                break;
            case SetAnd:
                last->connectionCombo()->setCurrentIndex(0);
                break;
            case More:
                // "مد" names two places: the pick list comes up once, here.
                {
                    // A modal list runs its own event loop inside the call below, and the watch
                    // answers it there. The block ends the watch right after the click, so a list
                    // that appears later is not counted as part of this step.
                    PickListWatch watch([&pickLists](ResolveDialog* d) {
                        ++pickLists;
                        PickListWatch::pickFirst(d);
                    });
                    stack.on_btnMore_clicked();
                    break;
                }
            case Close:
                last->closeButton()->click();
                // The panel is still read after its close button was clicked, so closing has to
                // hide it at once but may delete it only later.
                EXPECT_FALSE(last->isVisible());
                break;
            }
        }
        // Only the last panel is enabled and unresolved.
        const QList<QWContainer*> panels = stack.panels();
        // Stops here on a mismatch, because the loop uses the panel's number as an index into
        // lockedCombos.
        ASSERT_EQ(panels.size(), c.lockedCombos.size());
        for (int i = 0; i < panels.size(); ++i) {
            // More freezes the panel it has resolved, which leaves a single panel open for
            // editing: the last.
            EXPECT_EQ(panels[i]->isEnabled(), i == panels.size() - 1) << i;
            if (panels[i]->queryWidget()) {
                EXPECT_EQ(panels[i]->queryWidget()->isResolved(), i != panels.size() - 1) << i;
            }
            QComboBox* combo = panels[i]->connectionCombo();
            if (i == 0)
                EXPECT_FALSE(combo->isVisibleTo(panels[i]));
            else // disabled on its own, not only with its locked panel
                EXPECT_EQ(!combo->isEnabledTo(panels[i]), c.lockedCombos[i]) << i;
        }
        EXPECT_EQ(panels.first()->closeButton(), nullptr);

        QSignalSpy spy(&stack, &QueryDialogsContainer::SearchClicked);
        {
            // A list at this point is counted and cancelled. For "مد" the total must stay at 1,
            // the list answered during More; a second one would mean that the resolved first panel
            // was asked again.
            PickListWatch watch([&pickLists](ResolveDialog* d) {
                ++pickLists;
                PickListWatch::cancel(d);
            });
            stack.searchButton()->click();
        }
        EXPECT_EQ(pickLists, c.pickLists);
        // An expected failure must emit no signal at all, not even an empty request.
        if (c.terms.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
            continue;
        }
        const Request request = requestOf(spy);
        ASSERT_EQ(request.size(), c.terms.size());
        for (int i = 0; i < request.size(); ++i) {
            EXPECT_EQ(request[i].value("_entityType"), c.terms[i].entity) << i;
            EXPECT_EQ(request[i].value("_connectionType"), c.terms[i].connection) << i;
        }
    }
}

TEST_F(StackTest, TermsCarryThePanelsValuesInOrder)
{
    QueryDialogsContainer stack(host);
    stack.resize(500, 500);
    stack.show();
    choose(stack.panels().last(), IndexKindsTable::Places);
    fill(stack.panels().last(), QStringLiteral("مكة"));
    stack.on_btnMore_clicked();
    choose(stack.panels().last(), IndexKindsTable::MatenNames);
    // The typed text has two spaces and matches a form of entity 12, not its main name. The term
    // is expected to hold that entity's number together with the typed form, its spaces reduced to
    // one.
    fill(stack.panels().last(), QStringLiteral("ابن  عمر"));
    stack.panels().last()->connectionCombo()->setCurrentIndex(1);
    QSignalSpy spy(&stack, &QueryDialogsContainer::SearchClicked);
    stack.searchButton()->click();
    const Request request = requestOf(spy);
    // Whole maps are compared, so a surplus key fails the test just as a missing one does. The
    // place keeps the spelling that was typed, not the stored one with its vowel marks.
    const Request expected{
        {{"_entityType", "places"},
         {"placeID", "1"},
         {"place", QStringLiteral("مكة")},
         {"queryTitle", QStringLiteral("فهرس الأماكن والبلدان عن (مكة)")},
         {"_connectionType", "and"}},
        {{"_entityType", "matenNames"},
         {"matenNameID", "12"},
         {"matenName", QStringLiteral("ابن عمر")},
         {"queryTitle", QStringLiteral("فهرس أعلام المتن عن (ابن عمر)")},
         {"_connectionType", "without"}},
    };
    EXPECT_EQ(request, expected);
}

TEST_F(StackTest, FirstPanelNeverClosesAndTheButtonGuardsTheSearch)
{
    QueryDialogsContainer stack(host);
    stack.show();
    QWContainer* first = stack.panels().first();
    // False means that the close was refused; the panel has to stay both in the list and on the
    // screen.
    EXPECT_FALSE(stack.Container_Closing(first));
    EXPECT_EQ(stack.panels().size(), 1);
    EXPECT_TRUE(first->isVisible());

    choose(first, IndexKindsTable::Poet);
    fill(first, QStringLiteral("قفا"));
    QSignalSpy spy(&stack, &QueryDialogsContainer::SearchClicked);
    stack.setSearchEnabled(false);
    // Calling the slot directly goes past the disabled button, which would swallow a real click.
    // The slot therefore has to look at the button's state itself.
    stack.on_btnSearch_clicked();
    EXPECT_EQ(spy.count(), 0);
    stack.setSearchEnabled(true);
    stack.on_btnSearch_clicked();
    EXPECT_EQ(spy.count(), 1);
    // A disabled ancestor disables the button too.
    QWidget parent;
    stack.setParent(&parent);
    // Disabling a parent makes isEnabled() false for its descendants, although the search button
    // was never switched off itself.
    parent.setEnabled(false);
    stack.on_btnSearch_clicked();
    EXPECT_EQ(spy.count(), 1);
    // The parent is declared after the stack and so is destroyed first. Without this line it would
    // delete the stack as its child, and the stack is a local object that is destroyed again at
    // the end of the test.
    stack.setParent(nullptr);
}

TEST_F(StackTest, ReturnInTheLastPanelSubmitsTheSameSearch)
{
    QueryDialogsContainer stack(host);
    stack.resize(500, 500);
    stack.show();
    stack.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the focus check below would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    choose(stack.panels().last(), IndexKindsTable::Poet);
    fill(stack.panels().last(), QStringLiteral("قفا نبك"));
    stack.on_btnMore_clicked();
    choose(stack.panels().last(), IndexKindsTable::Places);
    QApplication::processEvents(); // the new widget is shown from the event loop, as for a user
    auto* places = qobject_cast<PlacesQW*>(stack.panels().last()->queryWidget());
    ASSERT_NE(places, nullptr);
    places->form()->lePlace->setText(QStringLiteral("مكة"));
    places->form()->lePlace->setFocus();
    ASSERT_TRUE(places->form()->lePlace->hasFocus());

    QSignalSpy spy(&stack, &QueryDialogsContainer::SearchClicked);
    QTest::keyClick(places->form()->lePlace, Qt::Key_Return);
    ASSERT_EQ(spy.count(), 1);
    Request request = requestOf(spy);
    // The first panel is disabled by now, yet its term still has to be part of the request.
    ASSERT_EQ(request.size(), 2);
    EXPECT_EQ(request[1].value("placeID"), "1");
    // The keypad's Enter is a different key code from Return and must do the same. It also shows
    // that a second search from an unchanged stack works.
    QTest::keyClick(places->form()->lePlace, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(spy.count(), 2);

    // With the search switched off Return does nothing either.
    stack.setSearchEnabled(false);
    QTest::keyClick(places->form()->lePlace, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(StackTest, TheLastOfTenPanelsIsInView)
{
    QueryDialogsContainer stack(host);
    stack.resize(500, 300);
    stack.show();
    QApplication::processEvents();
    // Nine rounds on top of the panel the stack starts with make ten.
    for (int i = 0; i < 9; ++i) {
        QWContainer* last = stack.panels().last();
        choose(last, IndexKindsTable::Poet);
        fill(last, QStringLiteral("قفا"));
        stack.on_btnMore_clicked();
    }
    ASSERT_EQ(stack.panels().size(), 10);
    HandScrollArea* area = stack.strip()->handScrollArea();
    QWidget* viewport = area->viewport();
    // The test proves something only if the panels are far taller than the view; otherwise the
    // last one would be visible without any scrolling.
    ASSERT_GT(stack.strip()->contents()->height(), 3 * viewport->height());
    QWContainer* last = stack.panels().last();
    // In viewport coordinates a panel scrolled out of view has a negative y or reaches past the
    // bottom edge, so contains() demands that it is visible in full. No events are processed after
    // the last More, so layout and scrolling must be complete when that call returns.
    const QRect shown(last->mapTo(viewport, QPoint(0, 0)), last->size());
    EXPECT_TRUE(last->isVisible());
    EXPECT_GT(last->height(), 50);
    EXPECT_TRUE(viewport->rect().contains(shown)) << shown.y() << "+" << shown.height() << " in " << viewport->height();
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());

    // Closing the last panel takes its height out of the strip.
    const int before = stack.strip()->contents()->height();
    last->closeButton()->click();
    // Checked right after the click, so the strip has to shrink within the closing itself. The
    // margin of 50 fits the panel height required above.
    EXPECT_LT(stack.strip()->contents()->height(), before - 50);
    EXPECT_EQ(stack.panels().size(), 9);
    EXPECT_TRUE(stack.panels().last()->isEnabled());
}
