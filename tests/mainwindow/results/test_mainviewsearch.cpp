// Searching from the main window on the sample data: the panel's request, the
// content-tree scope, the result tab and its rows, a search inside a result,
// saving, a restart, reopening and deleting.
#include "tests/testutil/mainwindowtest.h"
#include "tests/testutil/widgetapp.h"

#include "app/hadithapplication.h"
#include "mainwindow/dialogs/inputbox.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/results/searchresultview.h"
#include "search/processors/entityprocessor.h"
#include "search/tables/indexkindstable.h"
#include "searchui/querydialogscontainer.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/qwcontainer.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "views/hadithview.h"
#include "widgets/coloredpushbutton.h"
#include "mainwindow/main/customtabwidget.h"

#include "ui_fulltextqw.h"
#include "ui_inputbox.h"
#include "ui_mainview.h"
#include "ui_placesqw.h"
#include "ui_searchresultview.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QStatusBar>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSqlQuery>
#include <QTreeWidget>

#include <algorithm>

using panetest::app;

namespace {

const QString kWord = QStringLiteral("الإيمان");

QList<int> sorted(QList<int> v)
{
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The texts whose harakat-free text holds the word.
QList<int> textsWithWord(const QString& word)
{
    QSqlQuery q(app()->getDatabase());
    q.prepare(
        QStringLiteral("SELECT TextNumber FROM dtXmlText WHERE (' ' || clearedText || ' ') LIKE ('% ' || ? || ' %')"));
    q.addBindValue(word);
    QList<int> out;
    if (q.exec())
        while (q.next())
            out << q.value(0).toInt();
    return sorted(out);
}

// The texts of the place that has this form among its names.
QList<int> textsOfPlace(const QString& form)
{
    QSqlQuery q(app()->getDatabase());
    q.prepare(QStringLiteral("SELECT r.TextNumber FROM dtRelations r JOIN dtIndices i ON i.IndexID = r.IndexID "
                             "JOIN dtPlacesForms f ON f.PlaceID = r.EntityID WHERE i.IndexName = 'places' "
                             "AND f.PlaceForm = ?"));
    q.addBindValue(form);
    QList<int> out;
    if (q.exec())
        while (q.next())
            out << q.value(0).toInt();
    return sorted(out);
}

QList<int> rowTexts(const Ref<SearchResult>& result)
{
    QList<int> out;
    for (int r = 0; r < result->rowCount(); ++r)
        out << result->getHitText(r)->textNumber;
    return sorted(out);
}

QPair<int, int> storedRow(const QString& id)
{
    QSqlQuery q(app()->getDatabase());
    q.prepare(QStringLiteral("SELECT IsVisible, RefCount FROM dtSearchResults WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec() || !q.next())
        return {-1, -1};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

int storedRows()
{
    QSqlQuery q(app()->getDatabase());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM dtSearchResults")) && q.next() ? q.value(0).toInt() : -1;
}

int comboOf(int position)
{
    return position < IndexKindsTable::Margins ? position : position - 1;
}

QStringList childTexts(QTreeWidgetItem* group)
{
    QStringList out;
    for (int i = 0; group && i < group->childCount(); ++i)
        out << group->child(i)->text(0);
    return out;
}

class SearchFromWindow : public mwtest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QSqlQuery q(app()->getDatabase());
        q.exec(QStringLiteral("DELETE FROM dtSearchResults"));
    }

    Ui::MainViewClass* form() { return window->form(); }
    QueryDialogsContainer* stack() { return form()->qdContainer; }

    // One full-text panel with the word; the search button pressed.
    SearchResultView* searchWord(const QString& word)
    {
        auto* text = qobject_cast<FullTextQW*>(stack()->panels().first()->queryWidget());
        if (!text)
            return nullptr;
        text->form()->leInput->setText(word);
        return pressSearch();
    }

    SearchResultView* pressSearch()
    {
        const int tabs = form()->twTabs->count();
        stack()->searchButton()->click();
        // The first full-text search waits for the collections' loading job,
        // with the window's event loop running and a note in the status bar.
        waited = form()->twTabs->count() == tabs;
        waitNote = window->statusBar()->currentMessage();
        if (waited)
            window->grab().save(testutil::screenPath(QStringLiteral("mainview-first-search-waits.png")));
        QElapsedTimer t;
        t.start();
        while (form()->twTabs->count() == tabs && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (form()->twTabs->count() != tabs + 1)
            return nullptr;
        return qobject_cast<SearchResultView*>(form()->twTabs->currentWidget());
    }

    // The first shown result chosen on the results page and a places panel
    // set to `place`: the search runs inside that result.
    SearchResultView* searchInsideFirstShown(const QString& place)
    {
        form()->tabWidget->setCurrentIndex(1);
        form()->twSearchResults->setCurrentItem(shownGroup()->child(0));
        QWContainer* panel = stack()->panels().first();
        panel->indexCombo()->setCurrentIndex(comboOf(IndexKindsTable::Places));
        auto* places = qobject_cast<PlacesQW*>(panel->queryWidget());
        if (!places)
            return nullptr;
        places->form()->lePlace->setText(place);
        return pressSearch();
    }

    QTreeWidgetItem* shownGroup() { return form()->twSearchResults->topLevelItem(0); }
    bool waited = false; // the last search did not run at once
    QString waitNote;    // the status bar's message just after pressing
    QTreeWidgetItem* savedGroup() { return form()->twSearchResults->topLevelItem(1); }
};

} // namespace

TEST_F(SearchFromWindow, PanelSearchOpensANamedTabOfTheTextsTheDatabaseGives)
{
    const QList<int> expected = textsWithWord(kWord);
    ASSERT_GE(expected.size(), 2);
    EXPECT_TRUE(stack()->searchButton()->isEnabled());

    // Before the collections are in (the program's first full-text search) it waits.
    const bool loading = !app()->getEntityProcessor(QStringLiteral("text"))->readyToSearch();
    SearchResultView* view = searchWord(kWord);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(waited, loading);
    if (loading) {
        EXPECT_EQ(waitNote, QStringLiteral("جارٍ تحميل فهارس النص، وسيبدأ البحث عند اكتماله…"));
    }
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the busy cursor is gone again
    EXPECT_EQ(form()->twTabs->tabText(form()->twTabs->currentIndex()), QStringLiteral("نتيجة بحث ١"));
    EXPECT_EQ(childTexts(shownGroup()), QStringList{QStringLiteral("نتيجة بحث ١")});
    EXPECT_EQ(rowTexts(view->result), expected);
    EXPECT_TRUE(view->form()->btnSaveSearchResult->isEnabled());

    // A row opens its text, with the row's hits marked.
    const int row = 1;
    const int textNumber = view->result->getHitText(row)->textNumber;
    emit view->form()->tvResult->doubleClicked(view->form()->tvResult->model()->index(row, 0));
    auto* text = qobject_cast<HadithView*>(form()->twTabs->currentWidget());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(waitLoaded());
    EXPECT_EQ(text->currentTextNumber(), textNumber);
    EXPECT_TRUE(text->isShowingSearchResult());
    EXPECT_EQ(text->currentResultRow(), row);
    EXPECT_FALSE(view->result->getHitText(row)->markRanges.isEmpty());
    bool hitButton = false;
    for (ColoredPushButton* b : text->findChildren<ColoredPushButton*>())
        hitButton = hitButton || b->text() == QStringLiteral("نتيجة البحث");
    EXPECT_TRUE(hitButton);

    // Unchecking the chapter of one hit takes exactly that chapter's hits out of the next search.
    QSqlQuery q(app()->getDatabase());
    q.prepare(QStringLiteral("SELECT c.ParentID, c.ID FROM dtText t JOIN dtContentIndex c ON c.ID = t.ContentNodeID "
                             "WHERE t.TextNumber = ?"));
    q.addBindValue(expected.last());
    ASSERT_TRUE(q.exec() && q.next());
    const int chapter = q.value(0).toInt();
    QList<int> inChapter;
    QSqlQuery c(app()->getDatabase());
    c.prepare(QStringLiteral("SELECT t.TextNumber FROM dtText t JOIN dtContentIndex n ON n.ID = t.ContentNodeID "
                             "WHERE n.ID = ? OR n.ParentID = ?"));
    c.addBindValue(chapter);
    c.addBindValue(chapter);
    ASSERT_TRUE(c.exec());
    while (c.next())
        inChapter << c.value(0).toInt();
    form()->twTabs->setCurrentIndex(0);
    QTreeWidgetItem* root = form()->treeWidget->topLevelItem(0);
    root->setExpanded(true);
    QTreeWidgetItem* chapterItem = window->itemOfNode(chapter);
    ASSERT_NE(chapterItem, nullptr);
    chapterItem->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(root->checkState(0), Qt::PartiallyChecked);

    SearchResultView* narrower = pressSearch();
    ASSERT_NE(narrower, nullptr);
    QList<int> rest;
    for (int t : expected)
        if (!inChapter.contains(t))
            rest << t;
    ASSERT_LT(rest.size(), expected.size());
    ASSERT_FALSE(rest.isEmpty());
    EXPECT_EQ(rowTexts(narrower->result), rest);
    EXPECT_EQ(form()->twTabs->tabText(form()->twTabs->currentIndex()), QStringLiteral("نتيجة بحث ٢"));

    // Nothing left to search: the warning, no tab.
    for (int i = 0; i < form()->treeWidget->topLevelItemCount(); ++i)
        form()->treeWidget->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    const int tabs = form()->twTabs->count();
    asked.clear();
    stack()->searchButton()->click();
    EXPECT_EQ(form()->twTabs->count(), tabs);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("مجال البحث فارغ أو أنك لم تختر مجالًا للبحث."));
    answerBoxes({0}); // leave without the unsaved-results question holding the test
}

TEST_F(SearchFromWindow, SearchInsideAResultThenSaveRestartReopenAndDelete)
{
    SearchResultView* first = searchWord(kWord);
    ASSERT_NE(first, nullptr);
    const QString firstId = first->result->recordId;

    // The results page, result 1 chosen, a places panel (Medina by one of its
    // names, which no other entry holds): result 2 lies inside result 1.
    form()->tabWidget->setCurrentIndex(1);
    form()->twSearchResults->setCurrentItem(shownGroup()->child(0));
    EXPECT_FALSE(form()->btnDeleteSR->isEnabled()); // a shown result cannot be deleted
    SearchResultView* second = searchInsideFirstShown(QStringLiteral("يثرب"));
    ASSERT_NE(second, nullptr);
    QList<int> expected;
    for (int t : textsOfPlace(QStringLiteral("يثرب")))
        if (rowTexts(first->result).contains(t))
            expected << t;
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_LT(expected.size(), textsOfPlace(QStringLiteral("يثرب")).size());
    EXPECT_EQ(rowTexts(second->result), expected);
    const QString secondId = second->result->recordId;
    EXPECT_EQ(storedRow(firstId), qMakePair(0, 0)); // stored hidden, used by nothing stored yet
    EXPECT_EQ(storedRow(secondId), qMakePair(-1, -1));

    // Saving result 2: a name in use is refused, then a new one taken.
    {
        QSqlQuery q(app()->getDatabase());
        q.exec(QStringLiteral("INSERT INTO dtSearchResults VALUES ('{taken}', 'محفوظ', 1, '', NULL, "
                              "'<Parameters></Parameters>', 0, 0)"));
    }
    asked.clear();
    bool boxSeen = false;
    mwtest::onNextDialog("InputBox", [&](QWidget* w) {
        auto* box = static_cast<InputBox*>(w);
        boxSeen = true;
        box->form()->lineEdit->setText(QStringLiteral("محفوظ"));
        box->form()->pbOK->click(); // refused: the box stays
        box->form()->lineEdit->setText(QStringLiteral("الإيمان فى المدينة"));
        box->form()->pbOK->click();
    });
    second->form()->btnSaveSearchResult->click();
    EXPECT_TRUE(boxSeen);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text,
              QStringLiteral("اسم نتيجة البحث موجود من قبل\r\nمن فضلك أدخل اسم نتيجة للبحث لاتمام الحفظ"));
    EXPECT_EQ(storedRow(secondId), qMakePair(1, 0));
    EXPECT_EQ(storedRow(firstId), qMakePair(0, 1)); // result 2 counts a reference on row 1
    EXPECT_EQ(childTexts(savedGroup()), QStringList{QStringLiteral("الإيمان فى المدينة")});
    EXPECT_EQ(form()->twTabs->tabText(form()->twTabs->indexOf(second)), QStringLiteral("الإيمان فى المدينة"));
    EXPECT_FALSE(second->form()->btnSaveSearchResult->isEnabled());
    {
        QSqlQuery q(app()->getDatabase());
        q.exec(QStringLiteral("DELETE FROM dtSearchResults WHERE ID = '{taken}'"));
    }
    // The results page as the reader sees it: both lists, the saved name under "النتائج المسجلة".
    form()->twTabs->setCurrentIndex(0);
    form()->twSearchResults->expandAll();
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(screensFolder() + QStringLiteral("/results-page.png")));

    // Result 1 is still unsaved: closing asks, and "no" keeps the window.
    asked.clear();
    answerBoxes({1});
    window->close();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("تحذير"));
    EXPECT_TRUE(window->isVisible());

    // A restart: a new window lists the saved name, and reopening runs the search again.
    answerBoxes({0});
    window.reset();
    window = newMainView();
    window->show();
    ASSERT_TRUE(waitFor([this]() { return window->form()->actionUpdate->isEnabled(); }, 10000));
    ASSERT_EQ(childTexts(savedGroup()), QStringList{QStringLiteral("الإيمان فى المدينة")});
    const int tabs = form()->twTabs->count();
    emit form()->twSearchResults->itemDoubleClicked(savedGroup()->child(0), 0);
    ASSERT_EQ(form()->twTabs->count(), tabs + 1);
    auto* reopened = qobject_cast<SearchResultView*>(form()->twTabs->currentWidget());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(rowTexts(reopened->result), expected);
    EXPECT_EQ(form()->twTabs->tabText(form()->twTabs->currentIndex()), QStringLiteral("الإيمان فى المدينة"));
    EXPECT_FALSE(reopened->form()->btnSaveSearchResult->isEnabled());
    EXPECT_EQ(childTexts(shownGroup()), QStringList{QStringLiteral("الإيمان فى المدينة")});
    // Open already: only its tab comes to the front.
    form()->twTabs->setCurrentIndex(0);
    emit form()->twSearchResults->itemDoubleClicked(savedGroup()->child(0), 0);
    EXPECT_EQ(form()->twTabs->count(), tabs + 1);
    EXPECT_EQ(form()->twTabs->currentWidget(), reopened);

    // Deleting the saved result removes both rows; its open tab may be saved again.
    form()->tabWidget->setCurrentIndex(1);
    form()->twSearchResults->setCurrentItem(savedGroup()->child(0));
    EXPECT_TRUE(form()->btnDeleteSR->isEnabled());
    asked.clear();
    answerBoxes({0});
    form()->btnDeleteSR->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("هل أنت متأكد أنك تريد حذف نتيجة البحث المحددة؟"));
    EXPECT_EQ(storedRows(), 0);
    EXPECT_EQ(savedGroup()->childCount(), 0);
    EXPECT_TRUE(reopened->form()->btnSaveSearchResult->isEnabled());
    answerBoxes({0});
}

TEST_F(SearchFromWindow, ARowStoredForASearchInsideGoesOnceNoOpenResultNeedsIt)
{
    SearchResultView* first = searchWord(kWord);
    ASSERT_NE(first, nullptr);
    const QString firstId = first->result->recordId;
    SearchResultView* second = searchInsideFirstShown(QStringLiteral("يثرب"));
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(storedRow(firstId), qMakePair(0, 0)); // stored hidden so that the search could run inside it

    // The inner result is still open and may yet be saved inside the first: the row stays.
    form()->twTabs->closeTab(form()->twTabs->indexOf(first));
    EXPECT_EQ(storedRow(firstId), qMakePair(0, 0));
    // Nothing open leads to it any more: gone.
    form()->twTabs->closeTab(form()->twTabs->indexOf(second));
    EXPECT_EQ(storedRow(firstId), qMakePair(-1, -1));
    EXPECT_EQ(storedRows(), 0);

    // Rows a crash left behind go at the next start; saved searches and what they rely on stay.
    {
        QSqlQuery q(app()->getDatabase());
        const char* rows[] = {
            "('{saved}', 'محفوظ', 2, '{under-saved}', NULL, '<Parameters></Parameters>', 1, 0)",
            "('{under-saved}', 'نتيجة بحث ١ - ٢٠٢٦', 1, '', NULL, '<Parameters></Parameters>', 0, 1)",
            "('{left}', 'نتيجة بحث ٢ - ٢٠٢٦', 1, '', NULL, '<Parameters></Parameters>', 0, 1)",
            "('{left-inside}', 'نتيجة بحث ٣ - ٢٠٢٦', 2, '{left}', NULL, '<Parameters></Parameters>', 0, 0)",
        };
        for (const char* r : rows)
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO dtSearchResults VALUES ") + QString::fromUtf8(r))) << r;
    }
    answerBoxes({0});
    window.reset();
    window = newMainView();
    window->show();
    ASSERT_TRUE(waitFor([this]() { return window->form()->actionUpdate->isEnabled(); }, 10000));
    EXPECT_EQ(storedRow(QStringLiteral("{saved}")), qMakePair(1, 0));
    EXPECT_EQ(storedRow(QStringLiteral("{under-saved}")), qMakePair(0, 1));
    EXPECT_EQ(storedRow(QStringLiteral("{left}")), qMakePair(-1, -1));
    EXPECT_EQ(storedRow(QStringLiteral("{left-inside}")), qMakePair(-1, -1));
    EXPECT_EQ(childTexts(savedGroup()), QStringList{QStringLiteral("محفوظ")});

    // Closing the window takes what only its open results needed.
    SearchResultView* again = searchWord(kWord);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(searchInsideFirstShown(QStringLiteral("يثرب")), nullptr);
    EXPECT_EQ(storedRow(again->result->recordId), qMakePair(0, 0));
    answerBoxes({0}); // leave without saving
    window->close();
    EXPECT_EQ(storedRow(again->result->recordId), qMakePair(-1, -1));
    EXPECT_EQ(storedRows(), 2);
    QSqlQuery(app()->getDatabase()).exec(QStringLiteral("DELETE FROM dtSearchResults"));
}
