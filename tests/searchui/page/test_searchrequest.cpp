// The search page's request, built by a stack of three filled panels, run
// through the application's search on the sample data and compared with the
// same conditions asked of the database directly.
#include "tests/testutil/panelsapp.h"

#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "searchui/querydialogscontainer.h"
#include "searchui/querywidgets/chainsqw.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/qwcontainer.h"

#include "ui_chainsqw.h"
#include "ui_fulltextqw.h"
#include "ui_placesqw.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace panels;

namespace {

using Request = QList<QMap<QString, QString>>;

// Positions past the margins kind move down by one because the combo leaves that kind out; with
// Margins at 4, position 5 is combo item 4.
int comboOf(int position)
{
    return position < IndexKindsTable::Margins ? position : position - 1;
}

// Binds the values to the question marks in their order and returns the first column as sorted,
// distinct numbers. A query that fails is reported as a test failure and yields an empty list, as
// next() then finds no row.
QList<int> sqlTexts(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(app()->getDatabase());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << qPrintable(sql);
    // The joins can return one text several times, once per matching relation or chain entry, so
    // the set folds the repeats.
    QSet<int> out;
    while (q.next())
        out.insert(q.value(0).toInt());
    QList<int> sorted = out.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<int> minus(QList<int> a, const QList<int>& b)
{
    // Works on its own copy of a and keeps the order of what remains, so a sorted list stays
    // sorted: {1, 2, 3, 4} minus {2} is {1, 3, 4}.
    a.erase(std::remove_if(a.begin(), a.end(), [&b](int t) { return b.contains(t); }), a.end());
    return a;
}

QList<int> distinctTexts(const Ref<SearchResult>& result)
{
    QSet<int> out;
    for (int row = 0; row < result->rowCount(); ++row) {
        Ref<HitMarks> hit = result->getHitText(row);
        // A row without a hit enters the set as -1, so it shows up in the comparison instead of
        // being skipped.
        out.insert(hit.isNull() ? -1 : hit->textNumber);
    }
    QList<int> sorted = out.values();
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

class SearchPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        qRegisterMetaType<Request>();
        // Armed for the whole test, so that a modal box nobody expects cannot block it for good;
        // TearDown disarms it again.
        armSlowCloser();
    }
    void TearDown() override { testutil::disarmUiCloser(); }
};

} // namespace

TEST_F(SearchPage, ThreePanelRequestGivesWhatTheDatabaseGives)
{
    const QString word = QStringLiteral("رسول");
    const QString place = QStringLiteral("الخندق");
    const QString narrator = QStringLiteral("أبو هريرة");

    QueryDialogsContainer stack;
    stack.resize(560, 760);
    stack.show();
    QApplication::processEvents();

    // 1: a word of the texts.
    QWContainer* first = stack.panels().last();
    auto* text = qobject_cast<FullTextQW*>(first->queryWidget());
    ASSERT_NE(text, nullptr);
    text->form()->leInput->setText(word);
    // More resolves the current last panel before it adds the next one, so the size check also
    // shows that the word was accepted.
    stack.on_btnMore_clicked();
    ASSERT_EQ(stack.panels().size(), 2);

    // 2: without a place.
    QWContainer* second = stack.panels().last();
    second->indexCombo()->setCurrentIndex(comboOf(IndexKindsTable::Places));
    // Item 1 is "without". It has to be set before the next More, because the new panel takes its
    // lock from the choice made here.
    second->connectionCombo()->setCurrentIndex(1);
    auto* places = qobject_cast<PlacesQW*>(second->queryWidget());
    ASSERT_NE(places, nullptr);
    places->form()->lePlace->setText(place);
    stack.on_btnMore_clicked();
    ASSERT_EQ(stack.panels().size(), 3);

    // 3: a narrator in the chains; after a "without" panel it is locked to "without".
    QWContainer* third = stack.panels().last();
    EXPECT_EQ(third->connectionCombo()->currentText(), QStringLiteral("بدون"));
    // isEnabledTo looks at the combo up to its panel and no further, so a disabled ancestor above
    // the panel could not produce this result.
    EXPECT_FALSE(third->connectionCombo()->isEnabledTo(third));
    third->indexCombo()->setCurrentIndex(comboOf(IndexKindsTable::Chains));
    auto* chains = qobject_cast<ChainsQW*>(third->queryWidget());
    ASSERT_NE(chains, nullptr);
    QApplication::processEvents();
    chains->form()->lePersonName->setText(narrator);
    // The click turns the typed name into a row of the person list; the count of one confirms it
    // before the search depends on it.
    chains->form()->btnAdd->click();
    ASSERT_EQ(chains->form()->lwPersons->count(), 1);

    // The page as the reader sees it.
    QApplication::processEvents();
    const QString screens = qEnvironmentVariable("ZVN_BINARY_DIR") + QStringLiteral("/screens");
    ASSERT_TRUE(QDir().mkpath(screens));
    EXPECT_TRUE(stack.grab().save(screens + QStringLiteral("/search-page.png")));

    // The spy must exist before the click, since it records only what is emitted after its
    // construction.
    QSignalSpy spy(&stack, &QueryDialogsContainer::SearchClicked);
    stack.searchButton()->click();
    ASSERT_EQ(spy.count(), 1);
    const Request request = spy.at(0).at(0).value<Request>();
    ASSERT_EQ(request.size(), 3);
    EXPECT_EQ(request[0].value("_entityType"), "text");
    EXPECT_EQ(request[0].value("searchString"), word);
    EXPECT_EQ(request[0].value("_connectionType"), "and");
    EXPECT_EQ(request[1].value("_entityType"), "places");
    EXPECT_EQ(request[1].value("_connectionType"), "without");
    EXPECT_EQ(request[2].value("_entityType"), "chains");
    EXPECT_EQ(request[2].value("_connectionType"), "without");
    // The brute force reuses the IDs the panels resolved. The queries below also demand the typed
    // name, so an ID of another entity gives an empty list and trips the "removes nothing" checks.
    const int placeId = request[1].value("placeID").toInt();
    const int personId = request[2].value("chain").toInt();

    // The same conditions, brute force: whole words of the cleared text, the
    // place's relation rows, the chains that name the narrator.
    const QList<int> withWord = sqlTexts(
        QStringLiteral("select TextNumber from dtXmlText where (' ' || clearedText || ' ') like ('% ' || ? || ' %')"),
        {word});
    const QList<int> withPlace = sqlTexts(
        QStringLiteral("select r.TextNumber from dtRelations r join dtIndices i on i.IndexID = r.IndexID "
                       "join dtPlaces2 p on p.PlaceID = r.EntityID where i.IndexName = 'places' and p.PlaceID = ? "
                       "and p.Name = ?"),
        {placeId, place});
    // A text may have several chains; one chain with the narrator in it is enough to put the text
    // on this list.
    const QList<int> withNarrator = sqlTexts(
        QStringLiteral("select c.TextNumber from dtSanadChainRel c join dtSanadChainEntries e on e.ChainID = c.ChainID "
                       "join dtPersons p on p.PersonID = e.PersonID where p.PersonID = ? and p.Name = ?"),
        {personId, narrator});
    // With texts {1, 2, 3, 4} for the word, {2} for the place and {3} for the narrator, {1, 4} is
    // expected.
    const QList<int> expected = minus(minus(withWord, withPlace), withNarrator);
    // A case that shows something: each "without" takes away texts of its own.
    ASSERT_FALSE(expected.isEmpty());
    // Leaves the texts that the place alone takes away. In the same example {1, 2, 4} minus {1, 4}
    // is {2}; an empty rest would mean that the search could ignore the place and still pass.
    EXPECT_FALSE(minus(minus(withWord, withNarrator), expected).isEmpty()) << "the place removes nothing";
    EXPECT_FALSE(minus(minus(withWord, withPlace), expected).isEmpty()) << "the narrator removes nothing";

    const Ref<SearchResult> result = app()->doSearch(request, Ref<QueryResult>());
    ASSERT_FALSE(result.isNull());
    // Both sides are sorted and free of repeats, so neither the order of the hits nor several hits
    // in one text matter here.
    EXPECT_EQ(distinctTexts(result), expected);
    EXPECT_EQ(result->termTitles.size(), 3);
}
