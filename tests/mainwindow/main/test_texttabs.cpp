// Text tabs: one per text number, found again, switched to a result row's
// hits; the actions that need a text follow the current tab; comparisons
// side by side, whose panes the window never keeps.
#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "mainwindow/main/mainview.h"
#include "search/result/searchresult.h"
#include "mainwindow/main/customtabwidget.h"
#include "storage/cache/manuscripts.h"
#include "views/hadithcmp.h"
#include "views/hadithview.h"

#include "ui_hadithcmpchoicedialog.h"
#include "ui_mainview.h"

#include <QComboBox>
#include <QPushButton>

using namespace mwtest;

namespace {

// Looks at the tab widget's pages directly, so that the window's own lookup by text number can be
// checked against what is really open.
class TextTabs : public MainWindowTest {
protected:
    CustomTabWidget* tabs() const { return window->form()->twTabs; }
    // Only the tab pages themselves are cast, in tab order, so the panes inside a comparison are
    // not counted.
    QList<HadithView*> textPages() const
    {
        QList<HadithView*> out;
        for (int i = 0; i < tabs()->count(); ++i)
            if (auto* v = qobject_cast<HadithView*>(tabs()->widget(i)))
                out << v;
        return out;
    }
    QList<HadithCmpW*> comparisons() const
    {
        QList<HadithCmpW*> out;
        for (int i = 0; i < tabs()->count(); ++i)
            if (auto* c = qobject_cast<HadithCmpW*>(tabs()->widget(i)))
                out << c;
        return out;
    }
    // copy, select all, print, PDF
    QList<bool> textActions() const
    {
        // The order of the four values must stay the same as in the comment above, though allOn
        // and allOff do not depend on it.
        Ui::MainViewClass* ui = window->form();
        return {ui->actionCopy->isEnabled(), ui->actionSelectAll->isEnabled(), ui->actionPrint->isEnabled(),
                ui->action_PDF->isEnabled()};
    }
    // A closed page is deleted later, so the deletions are flushed here and whatever the window
    // does when a page dies has happened on return. The pointer passed in must not be used
    // afterwards. A fixed page is not closed, so a comparison must have finished loading first.
    void closeTabOf(QWidget* page)
    {
        tabs()->closeTab(tabs()->indexOf(page));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
};

const QList<bool> allOn{true, true, true, true};
const QList<bool> allOff{false, false, false, false};

} // namespace

TEST_F(TextTabs, OneTabPerTextNumber)
{
    window->displayText(2);
    window->displayText(3);
    ASSERT_TRUE(waitLoaded());
    // The second request for 2 must find the tab opened above instead of adding a third.
    window->displayText(2);
    ASSERT_EQ(textPages().size(), 2);
    EXPECT_EQ(tabs()->currentWidget(), window->textTab(2)) << "brought to the front";
    EXPECT_EQ(window->textTab(2)->currentTextNumber(), 2);
    EXPECT_EQ(window->textTab(3)->currentTextNumber(), 3);
    EXPECT_EQ(tabs()->tabText(tabs()->indexOf(window->textTab(3))), window->textTab(3)->getTitle());
    EXPECT_FALSE(window->textTab(3)->getTitle().isEmpty());
    const Array<int> open = window->openTextNumbers();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(open[0], 2);
    EXPECT_EQ(open[1], 3);

    // closeText takes the tab away; the number opens a new one afterwards.
    window->closeText(3);
    // Polled, so that the test does not depend on the tab going before closeText returns.
    ASSERT_TRUE(waitFor([&]() { return textPages().size() == 1; }, 5000));
    EXPECT_EQ(window->textTab(3), nullptr);
    window->displayText(3);
    EXPECT_EQ(textPages().size(), 2);
    ASSERT_TRUE(waitLoaded());
}

TEST_F(TextTabs, ActionsFollowTheCurrentTab)
{
    EXPECT_EQ(textActions(), allOff);
    window->displayText(4);
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(textActions(), allOn);
    tabs()->setCurrentWidget(window->form()->tabSearch);
    EXPECT_EQ(textActions(), allOff);
    tabs()->setCurrentWidget(window->textTab(4));
    EXPECT_EQ(textActions(), allOn);
    // The text tab was current and its actions were on, so finding them off shows that the new tab
    // has become the current one.
    window->addResultTab(QStringLiteral("1"), new QWidget, QStringLiteral("نتيجة"));
    EXPECT_EQ(textActions(), allOff) << "a result tab";
    window->displayComparedText(4, 4);
    EXPECT_EQ(textActions(), allOff) << "a comparison tab";
    ASSERT_TRUE(waitLoaded());
}

TEST_F(TextTabs, ResultRowSwitchesTheOpenTabToItsHits)
{
    QMap<QString, QString> term{{"_entityType", "text"}, {"searchString", "رسول"}, {"_connectionType", "none"}};
    Ref<SearchResult> result = panetest::app()->doSearch({term}, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    ASSERT_GE(result->rowCount(), 2);
    // Row 1 and not 0, so that a row number left at zero could not pass the currentResultRow check
    // below. This is why two rows are required.
    const qint32 text = result->getHitText(1)->textNumber;

    window->displayText(text);
    ASSERT_TRUE(waitLoaded());
    EXPECT_FALSE(window->textTab(text)->isShowingSearchResult());
    // Leaves the text tab, so that the check of currentWidget shows the call brought it back to
    // the front.
    tabs()->setCurrentWidget(window->form()->tabSearch);
    window->displayText(result, 1);
    ASSERT_EQ(textPages().size(), 1) << "the open tab is reused";
    EXPECT_EQ(tabs()->currentWidget(), window->textTab(text));
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(window->textTab(text)->isShowingSearchResult());
    EXPECT_EQ(window->textTab(text)->currentResultRow(), 1);

    // A row of another text opens its own tab; a row past the end opens nothing.
    int other = -1;
    // Several rows may belong to one text, so the search goes on to the first row with another
    // text number. If there is none, other stays -1 and the assertion stops the test.
    for (int row = 0; row < result->rowCount() && other < 0; ++row)
        if (result->getHitText(row)->textNumber != text)
            other = row;
    ASSERT_GE(other, 0);
    window->displayText(result, other);
    EXPECT_EQ(textPages().size(), 2);
    ASSERT_TRUE(waitLoaded());
    window->displayText(result, result->rowCount() + 5);
    EXPECT_EQ(textPages().size(), 2);
}

TEST_F(TextTabs, MovingTabIsFoundByItsNewNumber)
{
    window->displayText(5);
    window->displayText(7);
    ASSERT_TRUE(waitLoaded());
    // Both pointers are taken before the move, because afterwards the number 7 leads to only one
    // of these tabs.
    HadithView* five = window->textTab(5);
    HadithView* seven = window->textTab(7);
    // Tab 5 moves to text 7, which the other tab shows.
    QMetaObject::invokeMethod(five, "gotoText", Q_ARG(qint32, 7));
    ASSERT_TRUE(waitLoaded());
    // The tab that arrived last takes over the number, and its old number 5 must no longer lead
    // anywhere.
    EXPECT_EQ(window->textTab(7), five);
    EXPECT_EQ(window->textTab(5), nullptr);
    EXPECT_EQ(tabs()->tabText(tabs()->indexOf(five)), five->getTitle());
    EXPECT_TRUE(textPages().contains(seven)) << "the other tab stays open";
    window->displayText(5);
    // The moved tab, the other tab showing 7 and a new one for 5, which no open tab was found for.
    EXPECT_EQ(textPages().size(), 3);
    ASSERT_TRUE(waitLoaded());
    // Closing the tab no number finds leaves the others found.
    closeTabOf(seven);
    // Closing must forget the page and not its number: both tabs show 7, and dropping the entry
    // for 7 would lose the one still open.
    EXPECT_EQ(window->textTab(7), five);
}

TEST_F(TextTabs, ComparisonPanesAreNeverKeptByNumber)
{
    window->displayText(2);
    ASSERT_TRUE(waitLoaded());
    // Text 2 also has a tab of its own while 3 has none, so both mistakes would show: a pane
    // replacing a known tab and a pane being registered as a new one.
    window->displayComparedText(2, 3);
    ASSERT_EQ(comparisons().size(), 1);
    HadithCmpW* compare = comparisons().first();
    EXPECT_EQ(tabs()->tabText(tabs()->indexOf(compare)), QStringLiteral("مقارنة"));
    EXPECT_EQ(tabs()->currentWidget(), compare);
    EXPECT_EQ(compare->firstPane()->currentTextNumber(), 2);
    EXPECT_EQ(compare->secondPane()->currentTextNumber(), 3);
    EXPECT_EQ(window->textTab(3), nullptr);
    ASSERT_TRUE(waitLoaded());

    // A pane of the comparison moves to another text: the window does not
    // take it for a tab of that text.
    QMetaObject::invokeMethod(compare->firstPane(), "gotoText", Q_ARG(qint32, 4));
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(window->textTab(4), nullptr);
    EXPECT_NE(window->textTab(2), nullptr) << "the text tab of 2 is still found";

    // While the tab is fixed closeTab ignores it, so closing before this point would leave the
    // comparison open.
    ASSERT_TRUE(waitFor([&]() { return !tabs()->isFixed(compare); }, 10000)) << "loaded: it may close";
    closeTabOf(compare);
    EXPECT_TRUE(comparisons().isEmpty());
    // Opening the texts the comparison showed uses live tabs only.
    window->displayText(4);
    window->displayText(2);
    // The tab of 2 is reused and one is opened for 4, although a pane of the closed comparison had
    // shown 4.
    EXPECT_EQ(textPages().size(), 2);
    EXPECT_EQ(tabs()->currentWidget(), window->textTab(2));
    ASSERT_TRUE(waitLoaded());
    // No result is checked from here on; selecting and copying only have to run now that the
    // comparison's panes are destroyed.
    window->textTab(4)->selectAll();
    window->form()->actionCopy->trigger();
}

TEST_F(TextTabs, ComparisonTabIsKeptOpenWhileItsPanesLoad)
{
    window->displayComparedText(6, 7);
    // value gives a null pointer for an empty list, so a missing comparison fails the assertion
    // below instead of reading past the list.
    HadithCmpW* compare = comparisons().value(0);
    ASSERT_NE(compare, nullptr);
    QApplication::processEvents();
    // Loading may already have ended by now, so a loaded first pane is accepted in place of a
    // fixed tab.
    const bool fixedWhileLoading = tabs()->isFixed(compare) || compare->firstPane()->isLoaded();
    EXPECT_TRUE(fixedWhileLoading);
    ASSERT_TRUE(waitLoaded());
    ASSERT_TRUE(waitFor([&]() { return !tabs()->isFixed(compare); }, 5000));
    closeTabOf(compare);
    EXPECT_TRUE(comparisons().isEmpty());
}

// The pane asks; the window connected it when it made the tab, for a text tab
// and for each pane of a comparison alike.
TEST_F(TextTabs, SiglumLinkOpensItsManuscriptOverThePane)
{
    const QList<ManuscriptInfo> known = panetest::app()->getManuscriptsInfo().manuscripts;
    ASSERT_GE(known.size(), 2);
    // The last one is asked for because a combo box shows its first entry by default, which would
    // pass even if the request were ignored. Hence at least two must be known.
    const QString siglum = known.last().name;
    window->displayText(2);
    window->displayComparedText(3, 4);
    ASSERT_TRUE(waitLoaded());
    for (HadithView* pane : {window->textTab(2), comparisons().value(0)->secondPane()}) {
        ASSERT_NE(pane, nullptr);
        QWidget* over = nullptr;
        QString shown;
        // Set up before the signal is emitted: the checks straight after the emit need the dialog
        // to have been opened, read and rejected by then.
        onNextDialog("ManuscriptInfoDlg", [&](QWidget* w) {
            over = w->parentWidget();
            if (auto* names = w->findChild<QComboBox*>(QStringLiteral("cbManuscripts")))
                shown = names->currentText();
            static_cast<QDialog*>(w)->reject();
        });
        emit pane->manuscriptRequested(siglum);
        EXPECT_EQ(over, pane);
        EXPECT_EQ(shown, siglum);
    }
}

TEST_F(TextTabs, ChoiceDialogListsTheOpenTextsAscending)
{
    // Opened out of order, so that an ascending list cannot come from the order of opening.
    window->displayText(12);
    window->displayText(3);
    window->displayText(6);
    ASSERT_TRUE(waitLoaded());
    QStringList offered;
    int firstChoice = -1, secondChoice = -1;
    onNextDialog("HadithCmpChoiceDialog", [&](QWidget* w) {
        auto* d = static_cast<HadithCmpChoiceDialog*>(w);
        for (int i = 0; i < d->form()->cbFirst->count(); ++i)
            offered << d->form()->cbFirst->itemText(i);
        firstChoice = d->form()->cbFirst->currentIndex();
        secondChoice = d->form()->cbSecond->currentIndex();
        // In the list 3, 6, 12 index 2 is text 12, which the second pane is expected to show after
        // OK.
        d->form()->cbSecond->setCurrentIndex(2);
        d->form()->btnOK->click();
    });
    // The compare button of the tab of text 3.
    QMetaObject::invokeMethod(window->textTab(3), "on_btnCompareTo_clicked");
    const QStringList expected{panetest::app()->getTextTitle(3), panetest::app()->getTextTitle(6),
                               panetest::app()->getTextTitle(12)};
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(firstChoice, 0) << "the requesting text";
    EXPECT_EQ(secondChoice, 1) << "the next one when the first is at the top";
    ASSERT_EQ(comparisons().size(), 1);
    EXPECT_EQ(comparisons().first()->firstPane()->currentTextNumber(), 3);
    EXPECT_EQ(comparisons().first()->secondPane()->currentTextNumber(), 12);
    ASSERT_TRUE(waitLoaded());
}

TEST_F(TextTabs, ChoiceDialogWithoutTextsStaysOpenOnOk)
{
    HadithCmpChoiceDialog empty(panetest::app(), 3, Array<int>(QList<int>()), window.get());
    // Shown and not executed, so the test keeps control and can click the buttons itself.
    empty.show();
    empty.form()->btnOK->click();
    EXPECT_TRUE(empty.isVisible());
    empty.form()->btnCancel->click();
    EXPECT_EQ(empty.result(), QDialog::Rejected);

    // One text: both boxes show it.
    HadithCmpChoiceDialog one(panetest::app(), 3, Array<int>(QList<int>{3}), window.get());
    EXPECT_EQ(one.form()->cbFirst->currentIndex(), 0);
    // There is no next entry to propose, so the second box falls back to the only one.
    EXPECT_EQ(one.form()->cbSecond->currentIndex(), 0);
    one.show();
    one.form()->btnOK->click();
    int a = 0, b = 0;
    // Gives text numbers, not positions in the boxes: both indexes are 0 here, yet 3 is expected
    // twice.
    one.getSelection(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);

    // Current text later in the list: the second box takes the first entry.
    HadithCmpChoiceDialog later(panetest::app(), 6, Array<int>(QList<int>{3, 6, 9}), window.get());
    // Text 6 is at index 1 of 3, 6, 9. The second box moves to index 1 only when the requesting
    // text is itself at 0.
    EXPECT_EQ(later.form()->cbFirst->currentIndex(), 1);
    EXPECT_EQ(later.form()->cbSecond->currentIndex(), 0);
    EXPECT_EQ(later.windowTitle(), QStringLiteral("اختيار الأحاديث"));
}

TEST_F(TextTabs, PicturesOfTheWindowAndAComparison)
{
    Ui::MainViewClass* ui = window->form();
    // A set size keeps the pictures the same size from run to run. They are not compared with
    // anything; the test only requires that saving works.
    window->resize(1366, 768);
    ui->treeWidget->expandItem(window->itemOfNode(1));
    ui->treeWidget->expandItem(window->itemOfNode(4));
    window->itemOfNode(18)->setCheckState(0, Qt::Unchecked);
    // Lets pending layout and expansion take effect before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(screensFolder() + QStringLiteral("/main-window.png")));

    window->displayText(6);
    ASSERT_TRUE(waitLoaded());
    window->displayComparedText(6, 27);
    ASSERT_TRUE(waitLoaded());
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(screensFolder() + QStringLiteral("/compare.png")));
}
