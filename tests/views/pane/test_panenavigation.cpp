// Moving through a book and through a result, the number editor with
// Arabic-Indic digits, and the content-path combos.
#include "tests/testutil/panefixture.h"

#include "app/hadithapplication.h"
#include "query/engine/textrecords.h"
#include "search/result/searchresult.h"
#include "views/hadithview.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace panetest;

namespace {

// The name must equal the button's object name exactly. findChild searches all descendants of the
// pane and gives null when nothing matches.
QPushButton* button(HadithView& pane, const char* name)
{
    return pane.findChild<QPushButton*>(QLatin1String(name));
}

// Clicks and waits for the load that the click starts, if any.
void clickAndWait(HadithView& pane, QPushButton* b)
{
    // The spy has to exist before the click, because a load can finish inside click() itself.
    QSignalSpy finished(&pane, &HadithView::initializationFinished);
    b->click();
    // wait() counts only signals that arrive while it runs, so a load already reported must skip
    // it. A click that starts no load costs the full 2000 ms and is not an error here; callers
    // check the pane's state afterwards.
    if (finished.isEmpty())
        finished.wait(2000);
}

} // namespace

TEST(PaneNavigation, BookModeAtBothEndsOfABook)
{
    PANE_APP_OR_FAIL();
    HadithApplication* a = app();
    // The book of text 2, walked to its first and last texts.
    qint32 first = 2, last = 2;
    // A link of 0 or less ends the chain. The guard stops the walk after 10000 steps should the
    // links ever form a ring.
    for (int guard = 0; a->getTextRecord(first)->prevText > 0 && guard < 10000; ++guard)
        first = a->getTextRecord(first)->prevText;
    for (int guard = 0; a->getTextRecord(last)->nextText > 0 && guard < 10000; ++guard)
        last = a->getTextRecord(last)->nextText;
    // In a book of a single text both ends coincide, and the checks on the enabled buttons below
    // would contradict each other.
    ASSERT_NE(first, last);

    HadithView pane(nullptr, a, first, 1);
    ASSERT_TRUE(load(&pane));
    ASSERT_TRUE(pane.isLoaded());
    EXPECT_FALSE(button(pane, "btnPrevious")->isEnabled());
    EXPECT_TRUE(button(pane, "btnNext")->isEnabled());
    // Attached after the first load, so the single signal expected below belongs to the click. Its
    // arguments are the old text number, then the new one.
    QSignalSpy changed(&pane, &HadithView::textChanged);
    clickAndWait(pane, button(pane, "btnNext"));
    const qint32 second = a->getTextRecord(first)->nextText;
    EXPECT_EQ(pane.currentTextNumber(), second);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), first);
    EXPECT_EQ(changed.at(0).at(1).toInt(), second);
    EXPECT_TRUE(button(pane, "btnPrevious")->isEnabled());
    clickAndWait(pane, button(pane, "btnPrevious"));
    EXPECT_EQ(pane.currentTextNumber(), first);

    // A second pane opened directly on the last text checks the other end without stepping through
    // the whole book.
    HadithView end(nullptr, a, last, 1);
    ASSERT_TRUE(load(&end));
    EXPECT_FALSE(button(end, "btnNext")->isEnabled());
    EXPECT_TRUE(button(end, "btnPrevious")->isEnabled());
    clickAndWait(end, button(end, "btnPrevious"));
    EXPECT_EQ(end.currentTextNumber(), a->getTextRecord(last)->prevText);
}

TEST(PaneNavigation, ResultModeAtBothEndsOfAResult)
{
    PANE_APP_OR_FAIL();
    HadithApplication* a = app();
    QMap<QString, QString> term;
    term.insert("_entityType", "text");
    term.insert("_connectionType", "none");
    term.insert("searchString", QStringLiteral("رسول الله"));
    term.insert("allWords", "true");
    term.insert("exactSequence", "true");
    term.insert("completeWords", "true");
    Ref<SearchResult> result = a->doSearch({term}, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    const int rows = result->rowCount();
    // With three rows, rows - 2 is at least 1, so the step back from the end lands on a row that
    // is not the first.
    ASSERT_GE(rows, 3);

    HadithView pane(nullptr, a, result, 0, 1);
    auto* mode = pane.findChild<QPushButton*>("tbInSearchResult");
    // Checked before load(): the constructor alone must put the pane in result mode and set its
    // text number from row 0.
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_TRUE(mode->isChecked());
    EXPECT_EQ(pane.currentTextNumber(), result->getHitText(0)->textNumber);
    ASSERT_TRUE(load(&pane));
    ASSERT_TRUE(pane.isLoaded());
    EXPECT_FALSE(button(pane, "btnPrevious")->isEnabled());
    EXPECT_TRUE(button(pane, "btnNext")->isEnabled());
    EXPECT_EQ(pane.markSetPositions().value(-1), 0);
    // Row 0 -> 1 -> ... -> last; the text follows each row's hit.
    for (int row = 1; row < rows; ++row) {
        clickAndWait(pane, button(pane, "btnNext"));
        EXPECT_EQ(pane.currentResultRow(), row);
        EXPECT_EQ(pane.currentTextNumber(), result->getHitText(row)->textNumber) << row;
    }
    EXPECT_FALSE(button(pane, "btnNext")->isEnabled());
    const qint32 atEnd = pane.currentTextNumber();
    // click() does nothing on a disabled button, so the slot is called by name to show that it
    // stops at the last row by itself.
    QMetaObject::invokeMethod(&pane, "on_btnNext_clicked");
    EXPECT_EQ(pane.currentResultRow(), rows - 1);
    EXPECT_EQ(pane.currentTextNumber(), atEnd);
    clickAndWait(pane, button(pane, "btnPrevious"));
    EXPECT_EQ(pane.currentResultRow(), rows - 2);

    // The same result and row again does nothing.
    QSignalSpy finished(&pane, &HadithView::initializationFinished);
    // The step back left the pane on rows - 2, so this call names exactly what is already shown.
    pane.setSearchResult(result, rows - 2);
    EXPECT_EQ(finished.count(), 0);
}

TEST(PaneNavigation, JumpByArabicIndicDigitsAndByThePathCombo)
{
    PANE_APP_OR_FAIL();
    HadithApplication* a = app();
    HadithView pane(nullptr, a, 2, 1);
    // isVisible() is true only when the parents are shown too. The checks on the editor and the
    // search for a visible path combo depend on this.
    pane.show();
    ASSERT_TRUE(load(&pane));
    TextRecord* record = a->getTextRecord(2);
    ASSERT_TRUE(record && record->isHadith > 0);
    const qint32 target = a->getTextNumber(record->refId, 3);
    ASSERT_GT(target, 0);

    ComboBox* combo = pane.positionCombo();
    // Adding the number to U+0660 yields one Arabic-Indic digit, for example 3 gives U+0663. This
    // holds only for 0 to 9, so text 2 must have a hadith number of one digit.
    EXPECT_TRUE(combo->text().startsWith(QStringLiteral("حديث ") + QString(QChar(0x0660 + record->hadithNumber))))
        << qPrintable(combo->text());
    emit combo->clicked(combo);
    LineEdit* editor = pane.numberEditor();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->maxLength(), 5);
    editor->setText(QString(QChar(0x0663))); // Arabic-Indic 3
    QSignalSpy finished(&pane, &HadithView::initializationFinished);
    emit editor->returnPressed();
    // The second operand accepts a load that finished inside the emit, which wait() would not
    // count.
    ASSERT_TRUE(finished.wait(60000) || !finished.isEmpty());
    EXPECT_EQ(pane.currentTextNumber(), target);
    EXPECT_FALSE(editor->isVisible());

    // A number the book does not have: the box, the pane stays.
    expectBoxes();
    emit combo->clicked(combo);
    // Five digits just fit the editor's maximum length; a longer number would be cut by setText()
    // and ask for something else.
    editor->setText(QStringLiteral("99999"));
    emit editor->returnPressed();
    EXPECT_EQ(closedBoxTexts(), QStringList({"لا يمكن الذهاب للحديث المحدد"}));
    EXPECT_EQ(pane.currentTextNumber(), target);

    // A path combo: another node of the same level opens that node's own text
    // (a node without one gives text 0, whose load fails with the box).
    ComboBox* path = nullptr;
    // -1 means that no entry is found yet. Both loops stop at the first entry that is not the
    // current one and carries a node id above 0.
    int other = -1;
    for (ComboBox* c : pane.contentPathCombos()) {
        if (!c->isVisible())
            continue;
        for (int i = 0; i < c->count() && other < 0; ++i)
            if (i != c->currentIndex() && c->itemData(i).toInt() > 0)
                other = i;
        if (other >= 0) {
            path = c;
            break;
        }
    }
    ASSERT_TRUE(path);
    // May be 0 for a node without a text of its own; the checks below cover both outcomes through
    // expected > 0.
    const qint32 expected = a->getNodeIntroText(path->itemData(other).toInt());
    expectBoxes();
    QSignalSpy again(&pane, &HadithView::initializationFinished);
    QSignalSpy changed(&pane, &HadithView::textChanged);
    emit path->currentIndexChanged(other); // as a pick in its popup reports it
    ASSERT_TRUE(again.wait(20000) || !again.isEmpty());
    EXPECT_EQ(pane.currentTextNumber(), expected);
    // The text change is reported once even when the load then fails.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), target);
    EXPECT_EQ(again.last().at(0).toBool(), expected > 0);
    // Counts only boxes since the second expectBoxes(); the one caused by 99999 must not appear
    // here.
    EXPECT_EQ(closedBoxTexts().size(), expected > 0 ? 0 : 1);
}
