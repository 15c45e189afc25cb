// The chains panel: the ordered narrator list and its buttons, the resolve
// through the sample data's persons index, the term and its search.
#include "tests/testutil/panelsapp.h"

#include "searchui/querywidgets/chainsqw.h"
#include "searchui/querywidgets/tinylistwidget.h"

#include "ui_chainsqw.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace panels;

namespace {

// Each test starts with the slow closer armed and ends with it disarmed. Tests that expect a
// message box call armFastCloser() themselves, just before the step that raises it, and then read
// closedBoxes().
class ChainsPanel : public ::testing::Test {
protected:
    void SetUp() override { armSlowCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }

    // Reads the names the list shows. Tests compare them with persons(), which holds the ids,
    // because an edit could change one and not the other.
    static QStringList rows(ChainsQW& w)
    {
        QStringList out;
        for (int r = 0; r < w.form()->lwPersons->count(); ++r)
            out << w.form()->lwPersons->item(r)->text();
        return out;
    }
    // Goes through the line and the button as a user would, so the panel's own lookup runs. A
    // blank or ambiguous name brings up the pick list during the click, so pickOnNextList() has to
    // be called before this.
    static void add(ChainsQW& w, const QString& typed)
    {
        w.form()->lePersonName->setText(typed);
        w.form()->btnAdd->click();
    }
};

// The number after each name is its id in the sample data. persons() returns these ids and the
// "chain" value joins them with commas, so the expectations below depend on them.
const QString kYahya = QStringLiteral("يحيى بن سعيد الأنصارى");     // 3
const QString kMuhammad = QStringLiteral("محمد بن إبراهيم التيمى"); // 4
const QString kSufyan = QStringLiteral("سفيان بن عيينة");           // 2

} // namespace

TEST_F(ChainsPanel, NewPanelState)
{
    ChainsQW w(nullptr, appHost());
    EXPECT_TRUE(w.form()->rbHadithNo->isChecked());
    EXPECT_TRUE(w.form()->rbSuccessive->isChecked());
    EXPECT_TRUE(w.form()->btnAdd->isDefault());
    EXPECT_EQ(w.form()->lwPersons->count(), 0);
    EXPECT_EQ(w.form()->lwPersons->sizeHint(), QSize(0, 100));
    // These four act on a selected row, and a new panel has none.
    for (QWidget* b : {(QWidget*)w.form()->btnChange, (QWidget*)w.form()->btnRemove, (QWidget*)w.form()->pbMoveUp,
                       (QWidget*)w.form()->pbMoveDown})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(w.form()->pbMoveUp->icon().isNull());
    EXPECT_FALSE(w.form()->pbMoveDown->icon().isNull());
    EXPECT_EQ(w.form()->pbMoveUp->toolTip(), QStringLiteral("تحريك لأعلى"));
}

TEST_F(ChainsPanel, TwoNarratorsInOrderGiveTheKeysAndFindTheirTexts)
{
    ChainsQW w(nullptr, appHost());
    // A fragment that matches a single narrator is added at once, and both the list and the line
    // then show the full name.
    add(w, QStringLiteral("سعيد الأنصارى"));
    add(w, QStringLiteral("محمد بن إبراهـيم")); // tatweel removed before the lookup
    EXPECT_EQ(rows(w), (QStringList{kYahya, kMuhammad}));
    EXPECT_EQ(w.form()->lePersonName->text(), kMuhammad);

    const QMap<QString, QString> term = termOf(w);
    EXPECT_EQ(term.value("_entityType"), "chains");
    EXPECT_EQ(term.value("chain"), "3,4");
    EXPECT_EQ(term.value("order"), "consequent");
    EXPECT_EQ(term.value("view-type"), "hadith");
    EXPECT_FALSE(term.contains("queryTitle"));

    // Only Bukhari 1 and Muslim 1907 carry the two in their chains.
    QList<qint32> texts = textsOf(term);
    // std::unique drops only adjacent duplicates, so the ids are sorted first; a text found more
    // than once then counts once.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_EQ(texts, (QList<qint32>{2, 34}));
}

TEST_F(ChainsPanel, OptionsGiveOrderAndViewType)
{
    // The two flags are independent: all decides only "order" and byConnection only "view-type",
    // so the four rows cover every combination.
    struct Case {
        bool all;
        bool byConnection;
        const char* order;
        const char* viewType;
    };
    for (const Case& c : {Case{false, false, "consequent", "hadith"}, Case{true, false, "all", "hadith"},
                          Case{false, true, "consequent", "connections"}, Case{true, true, "all", "connections"}}) {
        // A new panel for each case keeps the previous case's radio buttons and narrators out of
        // this one.
        ChainsQW w(nullptr, appHost());
        add(w, kSufyan);
        (c.all ? w.form()->rbAll : w.form()->rbSuccessive)->setChecked(true);
        (c.byConnection ? w.form()->rbTohfaNo : w.form()->rbHadithNo)->setChecked(true);
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(term.value("order"), c.order);
        EXPECT_EQ(term.value("view-type"), c.viewType);
        EXPECT_GT(hitsOf(term), 0) << c.order << " " << c.viewType;
    }
}

TEST_F(ChainsPanel, ListEditingKeepsIdsAndRowsTogether)
{
    ChainsQW w(nullptr, appHost());
    add(w, kSufyan);
    add(w, kYahya);
    add(w, kSufyan); // twice is allowed
    EXPECT_EQ(w.persons(), (QList<int>{2, 3, 2}));
    auto* list = w.form()->lwPersons;

    list->setCurrentRow(1);
    EXPECT_TRUE(w.form()->btnRemove->isEnabled());
    w.form()->pbMoveUp->click();
    // Moving row 1 up swaps it with row 0, so 2,3,2 becomes 3,2,2. The ids and the shown names are
    // both checked, since a swap made in only one of them would search for a different chain than
    // the one displayed.
    EXPECT_EQ(w.persons(), (QList<int>{3, 2, 2}));
    EXPECT_EQ(rows(w), (QStringList{kYahya, kSufyan, kSufyan}));
    // The selection follows the moved narrator, which is why the later pbMoveDown click takes the
    // same one back to row 1.
    EXPECT_EQ(list->currentRow(), 0);
    w.form()->pbMoveUp->click(); // first row: nothing
    EXPECT_EQ(w.persons(), (QList<int>{3, 2, 2}));
    w.form()->pbMoveDown->click();
    EXPECT_EQ(w.persons(), (QList<int>{2, 3, 2}));
    EXPECT_EQ(list->currentRow(), 1);
    list->setCurrentRow(2);
    w.form()->pbMoveDown->click(); // last row: nothing
    EXPECT_EQ(w.persons(), (QList<int>{2, 3, 2}));

    // Change replaces the current row's narrator.
    list->setCurrentRow(0);
    w.form()->lePersonName->setText(kMuhammad);
    w.form()->btnChange->click();
    EXPECT_EQ(w.persons(), (QList<int>{4, 3, 2}));
    EXPECT_EQ(rows(w).first(), kMuhammad);

    // Row 0 is still current after the change, so narrator 4 goes and 4,3,2 becomes 3,2.
    w.form()->btnRemove->click();
    EXPECT_EQ(w.persons(), (QList<int>{3, 2}));
    EXPECT_EQ(rows(w), (QStringList{kYahya, kSufyan}));
    QMap<QString, QString> term;
    ASSERT_TRUE(w.fillParams(term));
    EXPECT_EQ(term.value("chain"), "3,2");

    // Without a selected row Remove and Change do nothing.
    list->clearSelection();
    // In Qt clearSelection() leaves the current row as it was, so a panel that went by
    // currentRow() alone would still remove or change a narrator here.
    w.form()->btnRemove->click();
    w.form()->lePersonName->setText(kMuhammad);
    w.form()->btnChange->click();
    EXPECT_EQ(w.persons(), (QList<int>{3, 2}));
}

TEST_F(ChainsPanel, OneRowListMovesNowhere)
{
    ChainsQW w(nullptr, appHost());
    add(w, kSufyan);
    w.form()->lwPersons->setCurrentRow(0);
    // The only row is both first and last, so both clicks meet the end of the list.
    w.form()->pbMoveUp->click();
    w.form()->pbMoveDown->click();
    EXPECT_EQ(w.persons(), (QList<int>{2}));
}

TEST_F(ChainsPanel, BlankAddOffersEveryNarratorInIdOrder)
{
    ChainsQW w(nullptr, appHost());
    PickSeen seen;
    // Set up before the click because the list is shown and answered while add() runs; seen
    // records what it offered.
    pickOnNextList(&seen, kSufyan);
    add(w, QString());
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("فهرس السلاسل"));
    EXPECT_EQ(seen.prompt, QStringLiteral("اختر الاسم من القائمة"));
    ASSERT_GT(seen.offered.size(), 100);
    EXPECT_EQ(seen.offered.mid(0, 3), (QStringList{QStringLiteral("عبد الله بن الزبير الحميدى"), kSufyan, kYahya}));
    EXPECT_EQ(w.persons(), (QList<int>{2}));

    // Several matches go to the pick list; a cancelled one adds nothing.
    PickSeen again;
    pickOnNextList(&again, QString());
    add(w, QStringLiteral("يحيى بن سعيد"));
    // This shorter fragment fits three narrators, whereas "سعيد الأنصارى" in the earlier test fits
    // one and skips the list.
    EXPECT_EQ(again.offered.size(), 3);
    EXPECT_EQ(w.persons(), (QList<int>{2}));
}

TEST_F(ChainsPanel, SearchStartAddsTheTypedNameOrRefuses)
{
    {
        ChainsQW w(nullptr, appHost());
        w.form()->lePersonName->setText(kYahya);
        // Starting a search with an empty list adds the typed name first, so the term already
        // holds id 3 without a click on btnAdd.
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(term.value("chain"), "3");
        EXPECT_EQ(w.form()->lwPersons->count(), 1);
        // With a list, other text in the line is ignored.
        w.form()->lePersonName->setText(kSufyan);
        // Had the second name been added too, the chain would read "3,2".
        EXPECT_EQ(termOf(w).value("chain"), "3");
    }
    struct Case {
        QString typed;
        QString text;
    };
    for (const Case& c :
         {Case{QString(), QStringLiteral("يجب تحديد اسم راوٍ أو أكثر للبحث فى فهرس السلاسل")},
          Case{QStringLiteral("ززززز"), QStringLiteral("لم يتم العثور على اسم راوٍ يحتوى النص المكتوب.")}}) {
        // Armed again for each case: exactly one box is expected every time, so the count must not
        // carry over from the case before.
        armFastCloser();
        ChainsQW w(nullptr, appHost());
        w.form()->lePersonName->setText(c.typed);
        EXPECT_FALSE(w.resolveParams());
        const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
        // Stops the test here if no box came, since at(0) on an empty list is out of range.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.at(0).title, QStringLiteral("فهرس السلاسل"));
        EXPECT_EQ(boxes.at(0).text, c.text);
        EXPECT_TRUE(w.persons().isEmpty());
    }
}

TEST_F(ChainsPanel, ChangeLooksTheTextUpAsTyped)
{
    ChainsQW w(nullptr, appHost());
    const QString withTatweel = QStringLiteral("سفيـان بن عيينة");
    // Add strips the tatweel before its lookup, so this spelling resolves to id 2. Change looks up
    // the same text unaltered, finds no one and raises a box instead.
    add(w, withTatweel);
    EXPECT_EQ(w.persons(), (QList<int>{2}));
    armFastCloser();
    w.form()->lwPersons->setCurrentRow(0);
    w.form()->lePersonName->setText(withTatweel);
    w.form()->btnChange->click();
    EXPECT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(w.persons(), (QList<int>{2}));
    // A failed lookup leaves both the narrator and the typed text alone, so the reader can correct
    // the spelling; a successful add replaces the line with the full name.
    EXPECT_EQ(w.form()->lePersonName->text(), withTatweel);
}
