// The index review page over a scripted index: the states of its edit pane,
// saving, undoing, merging, the places of an entry and the text it opens; and
// the page over a copy of the sample data, as a reader sees it.
#include "tests/testutil/dialogsapp.h"
#include "mainwindow/review/indexfilteringdlg.h"
#include "query/editable/textindex.h"
#include "search/result/searchresult.h"
#include "tests/testutil/sampledb.h"
#include "tests/testutil/uicloser.h"
#include "ui_indexfilteringdlg.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Holds its entries in memory; fails on request.
class FakeIndex : public ITextIndex {
public:
    FakeIndex(QString name, QStringList titles, QList<IndexItem> entries)
        : name(std::move(name)), titles(std::move(titles)), entries(std::move(entries))
    {
    }
    QString indexName() override { return name; }
    QString pluralTitle() override { return QStringLiteral("فهرس ") + name; }
    QString itemLabel() override { return QStringLiteral("الاسم: "); }
    int displayColumn() override { return 0; }
    QStringList columnTitles() override { return titles; }
    QList<IndexItem> items() override
    {
        // Counts how often the page reads the list, which lets a test tell a reload from a table
        // that was merely left alone.
        ++listed;
        return entries;
    }
    // QMap::value() gives an empty list for an id without places and does not add the id to the
    // map.
    QList<IndexOccurrence> occurrences(int itemId) override { return places.value(itemId); }
    bool applyChange(const IndexItem& item) override
    {
        // Recorded before the refusal, so a test can tell a save that was tried and failed from
        // one the page never sent.
        changes << item;
        if (failSave)
            return false;
        for (IndexItem& e : entries)
            if (e.id == item.id)
                e.values = item.values;
        return true;
    }
    // Merging a single pair always fails here and is not recorded, so the merge tests pass only if
    // the page uses mergeItems().
    bool mergeItem(int&, int&) override { return false; }
    bool mergeItems(int& targetId, QList<int>& sourceIds) override
    {
        merges << qMakePair(targetId, sourceIds);
        if (failMerge)
            return false;
        for (int id : sourceIds)
            for (int i = 0; i < entries.size(); ++i)
                if (entries[i].id == id)
                    entries.removeAt(i--);
        return true;
    }

    QString name;
    QStringList titles;
    QList<IndexItem> entries;
    QMap<int, QList<IndexOccurrence>> places;
    QList<IndexItem> changes;
    QList<QPair<int, QList<int>>> merges;
    bool failSave = false;
    bool failMerge = false;
    int listed = 0;
};

class IndexReview : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureDialogsApp();
        // The ids 9, 3, 5 and 8 match neither the row numbers nor their order, so code that mixes
        // up rows and ids fails. Row 0 is id 9, row 1 is id 3, row 2 is id 5 and row 3 is id 8.
        places = new FakeIndex(QStringLiteral("places"), {QStringLiteral("المكان")},
                               {{9, {QStringLiteral("المدينة")}},
                                {3, {QStringLiteral("بدر")}},
                                {5, {QStringLiteral("مكة")}},
                                {8, {QStringLiteral("مكة المكرمة")}}});
        words = new FakeIndex(QStringLiteral("strange-words"),
                              {QStringLiteral("الجذر"), QStringLiteral("الكلمة"), QStringLiteral("المعنى")},
                              {{1, {QStringLiteral("جذر"), QStringLiteral("ب"), QStringLiteral("م")}}});
        dialog.reset(new IndexFilteringDlg({places, words}));
        // Notes each report of a change with the name of the index and a flag, which is false
        // after a saved text and true after a merge.
        dialog->indexChanged = [this](const QString& name, bool moved) { changed << qMakePair(name, moved); };
        dialog->show();
        ui = dialog->form();
        testutil::UiCloserOptions options;
        // Both limits are ten minutes, long enough that neither comes due in a normal run and the
        // page stays open while message boxes are dealt with.
        options.closeWindowsAfterMs = 600000;
        options.quitAfterMs = 600000;
        testutil::armUiCloser(options);
    }
    void TearDown() override { testutil::disarmUiCloser(); }

    // Selects the rows in the order given and makes the first one current. For 2, 0, 3 three rows
    // are selected and row 2 is current. An empty list only clears the selection and leaves the
    // current row alone.
    void select(const QList<int>& rows)
    {
        QItemSelectionModel* s = ui->lwItems->selectionModel();
        s->clearSelection();
        for (int row : rows)
            s->select(ui->lwItems->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty())
            s->setCurrentIndex(ui->lwItems->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }
    QStringList shownNames() const
    {
        QStringList out;
        for (int r = 0; r < ui->lwItems->model()->rowCount(); ++r)
            out << ui->lwItems->model()->index(r, 0).data().toString();
        return out;
    }
    void edit(QLineEdit* line, const QString& text)
    {
        // Selecting the old text first makes the typed text replace it instead of being added to
        // it.
        line->selectAll();
        typeText(line, text);
    }

    FakeIndex* places;
    FakeIndex* words;
    std::unique_ptr<IndexFilteringDlg> dialog;
    // Belongs to the dialog and is valid only as long as the dialog lives.
    Ui::IndexFilteringDlg* ui;
    QList<QPair<QString, bool>> changed;
};

TEST_F(IndexReview, OpensOnTheFirstIndexWithEverythingDisabled)
{
    EXPECT_EQ(ui->dbIndices->count(), 2);
    EXPECT_EQ(ui->dbIndices->currentIndex(), 0);
    EXPECT_EQ(shownNames(), (QStringList{"المدينة", "بدر", "مكة", "مكة المكرمة"}));
    EXPECT_FALSE(ui->gbModify->isEnabled());
    EXPECT_FALSE(ui->twPositions->isEnabled());
    EXPECT_TRUE(ui->pbMoveUp->text().isEmpty());
    EXPECT_FALSE(ui->pbMoveUp->icon().isNull());
    EXPECT_FALSE(ui->pbMoveDown->icon().isNull());
    // The icons are compared as images, so the test fails if both buttons were given the same
    // picture.
    EXPECT_NE(ui->pbMoveUp->icon().pixmap(16).toImage(), ui->pbMoveDown->icon().pixmap(16).toImage());
    EXPECT_EQ(ui->pbMoveUp->toolTip(), QStringLiteral("تحريك لأعلى"));
    EXPECT_EQ(ui->lblItemLabel->text(), QStringLiteral("الاسم: "));
    // The index has a single column, so the further line edits are not needed. isHidden() tells
    // that the field itself was hidden, whatever the state of its parents.
    EXPECT_TRUE(ui->leItemText_2->isHidden());
    // Escape leaves the page as it is.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // A plain QDialog closes on Escape, so the page has to handle or ignore the key itself.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(IndexReview, SelectionDecidesWhatCanBeDone)
{
    struct Case {
        QList<int> rows;
        // Merging needs at least two rows and editing exactly one, so no selection allows both.
        bool merge, edits;
        // The text of the current row, which is the first one selected: for rows 2, 0 and 3 it is
        // the name in row 2, not the topmost.
        const char* shown;
    };
    const Case cases[] = {
        {{1}, false, true, "بدر"},
        {{2, 0, 3}, true, false, "مكة"},
        {{}, false, false, nullptr},
    };
    for (const Case& c : cases) {
        select(c.rows);
        EXPECT_EQ(ui->gbModify->isEnabled(), !c.rows.isEmpty());
        // Without a selection the whole group is disabled, so the states of the widgets inside it
        // are not looked at, and the null text is never read.
        if (c.rows.isEmpty())
            continue;
        EXPECT_EQ(ui->pbMerge->isEnabled(), c.merge);
        EXPECT_EQ(ui->leItemText->isEnabled(), c.edits);
        // Selecting fills the line edit from code, and that must not count as an edit: Save waits
        // for typing.
        EXPECT_FALSE(ui->pbSave->isEnabled());
        EXPECT_EQ(ui->leItemText->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(IndexReview, SaveStoresTrimmedTextsAndUndoRestores)
{
    select({1});
    edit(ui->leItemText, QStringLiteral("  غزوة بدر "));
    EXPECT_TRUE(ui->pbSave->isEnabled());
    EXPECT_TRUE(ui->pbCancel->isEnabled());
    // Undo comes before any save, so the text returns to the stored name and Save is disabled
    // again.
    QTest::mouseClick(ui->pbCancel, Qt::LeftButton);
    EXPECT_EQ(ui->leItemText->text(), QStringLiteral("بدر"));
    EXPECT_FALSE(ui->pbSave->isEnabled());

    edit(ui->leItemText, QStringLiteral("  غزوة بدر "));
    QTest::mouseClick(ui->pbSave, Qt::LeftButton);
    ASSERT_EQ(places->changes.size(), 1);
    EXPECT_EQ(places->changes[0].id, 3);
    // The spaces around the text are removed only in what is stored and shown in the table.
    EXPECT_EQ(places->changes[0].values, QStringList{QStringLiteral("غزوة بدر")});
    EXPECT_EQ(shownNames()[1], QStringLiteral("غزوة بدر"));
    // Save is disabled although the line edit still differs from the stored name by its spaces.
    EXPECT_FALSE(ui->pbSave->isEnabled());
    EXPECT_EQ(changed, (QList<QPair<QString, bool>>{{QStringLiteral("places"), false}}));
    // The line edit keeps what was typed.
    EXPECT_EQ(ui->leItemText->text(), QStringLiteral("  غزوة بدر "));
}

TEST_F(IndexReview, RefusedAndFailedSavesLeaveTheStoredValuesShown)
{
    // Blank main text: refused before any call.
    select({0});
    edit(ui->leItemText, QStringLiteral("   "));
    QTest::mouseClick(ui->pbSave, Qt::LeftButton);
    // The refusal happens in the page, as the index would have recorded even a failed call.
    EXPECT_TRUE(places->changes.isEmpty());
    ASSERT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(testutil::closedBoxes()[0].text, QStringLiteral("يجب إدخال نص صالح للاستمرار"));

    // The database refuses: the table shows what it holds, the edit stays to retry.
    places->failSave = true;
    edit(ui->leItemText, QStringLiteral("طيبة"));
    QTest::mouseClick(ui->pbSave, Qt::LeftButton);
    // One recorded change shows that this time the call reached the index and was refused there.
    ASSERT_EQ(places->changes.size(), 1);
    ASSERT_EQ(testutil::closedBoxes().size(), 2);
    EXPECT_EQ(testutil::closedBoxes()[1].text, QStringLiteral("فشلت عملية الحفظ"));
    EXPECT_EQ(shownNames()[0], QStringLiteral("المدينة"));
    // The dialog's own list is checked as well as the table, since either could keep the unsaved
    // text by itself.
    EXPECT_EQ(dialog->shownItems()[0].values, QStringList{QStringLiteral("المدينة")});
    EXPECT_TRUE(ui->pbSave->isEnabled());
    EXPECT_EQ(ui->leItemText->text(), QStringLiteral("طيبة"));
    // Neither the blank text nor the failed save may be reported as a change.
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(IndexReview, StrangeWordsNeedAllThreeTexts)
{
    ui->dbIndices->setCurrentIndex(1);
    select({0});
    EXPECT_FALSE(ui->leItemText_2->isHidden());
    // With several columns each label is its column title followed by a colon; an index with one
    // column uses itemLabel() instead.
    EXPECT_EQ(ui->lblItemLabel->text(), QStringLiteral("الجذر:"));
    EXPECT_EQ(ui->lblItemLabel_3->text(), QStringLiteral("المعنى:"));
    EXPECT_EQ(ui->leItemText_3->text(), QStringLiteral("م"));
    edit(ui->leItemText_3, QStringLiteral(" "));
    QTest::mouseClick(ui->pbSave, Qt::LeftButton);
    // One blank text out of three is enough to refuse the save.
    EXPECT_TRUE(words->changes.isEmpty());
    edit(ui->leItemText_3, QStringLiteral(" معنى "));
    QTest::mouseClick(ui->pbSave, Qt::LeftButton);
    ASSERT_EQ(words->changes.size(), 1);
    // All three values are sent, including the two that were not edited, and the typed one is
    // trimmed.
    EXPECT_EQ(words->changes[0].values, (QStringList{"جذر", "ب", "معنى"}));
}

TEST_F(IndexReview, MergeIntoTheChosenItemRemovesTheOthers)
{
    QList<IndexItem> offered;
    // Replaces the question put to the user. The number returned is a position in the offered
    // list, neither a row of the table nor an id.
    dialog->chooseMergeBase = [&](ITextIndex*, const QList<IndexItem>& list) {
        offered = list;
        return 1; // the second of the selection
    };
    select({0, 2, 3});
    QTest::mouseClick(ui->pbMerge, Qt::LeftButton);
    ASSERT_EQ(offered.size(), 3);
    ASSERT_EQ(places->merges.size(), 1);
    EXPECT_EQ(places->merges[0].first, 5);
    // Rows 0, 2 and 3 have the ids 9, 5 and 8. Position 1 makes 5 the target, and the other two
    // become the sources in their order.
    EXPECT_EQ(places->merges[0].second, (QList<int>{9, 8}));
    EXPECT_EQ(shownNames(), (QStringList{"بدر", "مكة"}));
    // The target moved from row 2 to row 1 because the entry in row 0 went away, and it stays
    // current and selected.
    EXPECT_EQ(ui->lwItems->selectionModel()->currentIndex().row(), 1);
    EXPECT_TRUE(ui->lwItems->selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_EQ(changed, (QList<QPair<QString, bool>>{{QStringLiteral("places"), true}}));

    // Cancelled: nothing is merged.
    dialog->chooseMergeBase = [](ITextIndex*, const QList<IndexItem>&) { return -1; };
    select({0, 1});
    QTest::mouseClick(ui->pbMerge, Qt::LeftButton);
    // Still the one merge from before, so -1 ended the action before the index was called.
    EXPECT_EQ(places->merges.size(), 1);
}

TEST_F(IndexReview, FailedMergeReportsAndReloadsTheList)
{
    dialog->chooseMergeBase = [](ITextIndex*, const QList<IndexItem>&) { return 0; };
    places->failMerge = true;
    // Opening the page has already read the list, so only the difference counts.
    const int listedBefore = places->listed;
    select({1, 2});
    QTest::mouseClick(ui->pbMerge, Qt::LeftButton);
    ASSERT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(testutil::closedBoxes()[0].title, QStringLiteral("دمج"));
    EXPECT_EQ(testutil::closedBoxes()[0].text, QStringLiteral("فشلت عملية الدمج"));
    // The list is read again after a failure, so the table shows what the index holds and not what
    // the page expected. The fake removes nothing when it fails, hence four names.
    EXPECT_EQ(places->listed, listedBefore + 1);
    EXPECT_EQ(shownNames().size(), 4);
    EXPECT_TRUE(changed.isEmpty());
}

TEST_F(IndexReview, PlacesOfAnEntryAndTheTextItOpens)
{
    // The key is the entry's id 5, which is row 2 of the table. In each text the found word stands
    // between $ and #.
    places->places[5] = {{31, QStringLiteral("البخارى ١"), QStringLiteral(" .. دخل $مكة# عام ")},
                         {32, QStringLiteral("البخارى ٢"), QStringLiteral(" $مكة# ")},
                         {40, QStringLiteral("مسلم ١"), QStringLiteral(" من $مكة# إلى ")}};
    select({2});
    // The view's signal stands for the user's double click.
    emit ui->lwItems->doubleClicked(ui->lwItems->model()->index(2, 0));
    ASSERT_TRUE(ui->twPositions->isEnabled());
    ASSERT_EQ(ui->twPositions->rowCount(), 3);
    EXPECT_EQ(ui->twPositions->horizontalHeaderItem(0)->text(), QStringLiteral("جزء من النص"));
    EXPECT_EQ(ui->twPositions->item(2, 1)->text(), QStringLiteral("مسلم ١"));
    // The cell carries the number of the text along with its title, which is what a later double
    // click needs to open it.
    EXPECT_EQ(ui->twPositions->item(2, 1)->data(Qt::UserRole).toInt(), 40);

    Ref<SearchResult> result;
    qint32 row = -1;
    QObject::connect(dialog.get(), QOverload<Ref<SearchResult>, qint32>::of(&IndexFilteringDlg::displayText),
                     [&](Ref<SearchResult> r, qint32 n) {
                         result = r;
                         row = n;
                     });
    ui->twPositions->setCurrentCell(2, 1);
    emit ui->twPositions->itemDoubleClicked(ui->twPositions->item(2, 1));
    ASSERT_FALSE(result.isNull());
    // The signal passes the row within the result, 2, and not the number of the text, 40.
    EXPECT_EQ(row, 2);
    EXPECT_EQ(result->entityType, QStringLiteral("places"));
    ASSERT_EQ(result->columnCount(), 2);
    EXPECT_EQ(result->columns[0]->entityType, QStringLiteral("places"));
    EXPECT_EQ(result->columns[1]->entityType, QStringLiteral("text"));
    EXPECT_EQ(result->columns[1]->title, QStringLiteral("الموطن"));
    ASSERT_EQ(result->rowCount(), 3);
    // The data is indexed by column first and row second, so data[1] holds the numbers of the
    // three texts. The whole list goes along, not just the row that was opened.
    EXPECT_EQ((QList<int>{result->data[1][0], result->data[1][1], result->data[1][2]}), (QList<int>{31, 32, 40}));
    ASSERT_EQ(result->queryValues.size(), 1);
    // The query value is the id of the entry whose places are shown.
    EXPECT_EQ(result->queryValues[0].toInt(), 5);

    // A new selection clears the places.
    select({0});
    // Places left in the table would belong to the former entry, so they go as soon as another one
    // is selected.
    EXPECT_FALSE(ui->twPositions->isEnabled());
    EXPECT_EQ(ui->twPositions->rowCount(), 0);
}

TEST_F(IndexReview, FontSizeStopsAtItsBounds)
{
    // The clicks outnumber the points to cover, 20 for the 10 up to 72 and 80 for the 64 down to
    // 8, so with steps of a point or more the last clicks find the size already at its bound.
    QFont f = dialog->font();
    f.setPointSizeF(62);
    dialog->setFont(f);
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(ui->pbMoveUp, Qt::LeftButton);
    EXPECT_EQ(dialog->font().pointSizeF(), 72.0);
    EXPECT_EQ(ui->lwItems->font().pointSizeF(), 72.0);
    for (int i = 0; i < 80; ++i)
        QTest::mouseClick(ui->pbMoveDown, Qt::LeftButton);
    EXPECT_EQ(dialog->font().pointSizeF(), 8.0);
}

} // namespace

// The places index of the sample data, as a reader sees it.
TEST(IndexReviewScreen, SamplePlacesWithThePlacesOfAnEntry)
{
    ensureDialogsApp();
    SampleDatabase sample;
    ASSERT_TRUE(sample.copied);
    {
        // The dialog lives in an inner block so that it is destroyed before the sample database it
        // was given.
        IndexFilteringDlg dialog(&sample);
        dialog.indexChanged = nullptr;
        Ui::IndexFilteringDlg* ui = dialog.form();
        ASSERT_EQ(ui->dbIndices->count(), 5);
        EXPECT_EQ(ui->dbIndices->itemText(0), QStringLiteral("الأماكن"));
        EXPECT_EQ(ui->dbIndices->itemText(4), QStringLiteral("أعلام المتن"));
        const int rows = ui->lwItems->model()->rowCount();
        ASSERT_GT(rows, 1);
        dialog.resize(900, 520);
        dialog.show();
        // The entry with the most places, so the table shows several.
        int best = 0;
        int most = 0;
        // A second index over the same database counts the places independently of the page, and
        // the table is later compared with that count.
        PlacesIndex places(&sample);
        for (int r = 0; r < rows; ++r) {
            // Row r of the table and item r of shownItems() are taken to be the same entry, so the
            // list must not be reordered in between.
            const int n = places.occurrences(dialog.shownItems()[r].id).size();
            // A strict comparison keeps the first of several entries with equally many places.
            if (n > most) {
                most = n;
                best = r;
            }
        }
        ASSERT_GT(most, 0);
        // Selects the row and makes it current in one step, as a user's click would.
        ui->lwItems->selectionModel()->setCurrentIndex(ui->lwItems->model()->index(best, 0),
                                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ASSERT_EQ(ui->lwItems->selectionModel()->selectedRows().size(), 1) << best;
        emit ui->lwItems->doubleClicked(ui->lwItems->model()->index(best, 0));
        ASSERT_EQ(ui->twPositions->rowCount(), most);
        // The marker in front of the found word is still in the cell's text.
        EXPECT_TRUE(ui->twPositions->item(0, 0)->text().contains(QLatin1Char('$')));
        EXPECT_TRUE(ui->gbModify->isEnabled());
        dialog.grab().save(screenPath(QStringLiteral("index-review.png")));
    }
}
