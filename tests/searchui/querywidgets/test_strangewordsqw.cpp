/*
 * Runs StrangeWordsQW against a small fixture index and checks how typed text is turned into one
 * stored entry. resolveParams() takes a single match at once, asks through a pick list when there
 * are several, and refuses with a message box when there is none. The pick list is answered by a
 * handler that onPickList() installs, so it must be called before resolveParams(). Afterwards
 * paramsOf() shows which entry the panel holds, which is how the tests tell a stored choice from a
 * refused one.
 */
#include "searchui/querywidgets/querywidgethost.h"
#include "tests/testutil/testdata.h"
#include "searchui/querywidgets/strangewordsqw.h"
#include "tests/searchui/querywidgets/indexfixture.h"

#include "ui_strangewordsqw.h"

#include "core/log.h"
#include "query/ngram/indexcaches.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Plain copies of what the dialog displayed, so that a test can compare them after resolveParams()
// has returned.
struct Offered {
    QString title;
    QString prompt;
    QStringList headers;
    QList<QStringList> rows;
};

// Records what the pick list shows, then picks the row whose cells equal `pick` (or cancels when empty).
void onPickList(Offered& seen, const QStringList& pick)
{
    // `seen` is captured by reference and must outlive the dialog, while `pick` is copied because
    // callers pass temporaries.
    onNextPickList([&seen, pick](ResolveDialog* d) {
        seen.title = d->windowTitle();
        seen.prompt = d->findChild<QLabel*>("lblTitle")->text();
        auto* view = d->findChild<QTableView*>("listWidget");
        QAbstractItemModel* m = view->model();
        // A hidden header leaves `headers` empty, which is how the tests tell the one-column list
        // from the two-column one.
        if (!view->horizontalHeader()->isHidden())
            for (int c = 0; c < m->columnCount(); ++c)
                seen.headers << m->headerData(c, Qt::Horizontal).toString();
        // Stays -1 when no row equals `pick`. An empty `pick` never matches, as a row has at least
        // one cell, and a wrong one ends in Cancel too, so the caller's ASSERT_TRUE on
        // resolveParams() fails.
        int chosen = -1;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c)
                row << m->index(r, c).data().toString();
            if (row == pick)
                chosen = r;
            seen.rows << row;
        }
        if (chosen < 0) {
            d->findChild<QPushButton*>("btnCancel")->click();
            return;
        }
        // The row has to be current before OK is clicked, since that click is what accepts the
        // selection.
        view->setCurrentIndex(m->index(chosen, 0));
        d->findChild<QPushButton*>("btnOK")->click();
    });
}

class StrangeWordsTest : public IndexPanelsTest {
protected:
    static void SetUpTestSuite()
    {
        // Words 1 and 2 share a root, which gives the tests a search with several matches; words 3
        // and 4 each have a root of their own and can be found as single matches.
        openIndexes(QStringLiteral("sw-fixture"),
                    {
                        "create table dtIndices (IndexID integer, IndexName text)",
                        "insert into dtIndices values (1, 'strange-words')",
                        "create table dtRelations (IndexID integer, EntityID integer)",
                        "insert into dtRelations values (1, 1), (1, 2), (1, 3), (1, 4)",
                        "create table dtStrangeWords2 (WordID integer, WordText text, Root text)",
                        // 9 is in no relation and must never be offered.
                        "insert into dtStrangeWords2 values (1, 'كاتب', 'كتب'), (2, 'مكتب', 'كتب'), (3, 'عسى', 'عسو'),"
                        " (4, 'درع', 'درع'), (9, 'كتاب', 'كتب')",
                    },
                    {QStringLiteral("strange-words")});
    }
    // Reads the completer's source model, not its filtered matches, so the result is the whole
    // list whatever prefix is set. A panel without a completer gives an empty list.
    static QStringList completions(StrangeWordsQW& w)
    {
        QStringList out;
        QCompleter* c = w.form()->leWord->completer();
        if (!c)
            return out;
        for (int r = 0; r < c->model()->rowCount(); ++r)
            out << c->model()->index(r, 0).data().toString();
        return out;
    }
};

TEST_F(StrangeWordsTest, SingleMatchIsTakenWithoutAsking)
{
    struct Case {
        bool byRoot;
        QString typed;
        QString shown;
        QString id;
    };
    const QList<Case> cases{
        {false, QStringLiteral("دَرْع"), QStringLiteral("درع"), "4"},   // harakat ignored
        {false, QStringLiteral("عسي"), QStringLiteral("عسى"), "3"},   // final yeh read as alef maksura
        {false, QStringLiteral("  سى "), QStringLiteral("عسى"), "3"}, // part of a word gives the full word
        {true, QStringLiteral("عس"), QStringLiteral("عسو"), "3"},     // the root replaces the typed text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        testutil::armUiCloser(); // any pick list or box would be closed and recorded
        StrangeWordsQW w(nullptr, host);
        (c.byRoot ? w.form()->rbRoot : w.form()->rbWord)->setChecked(true);
        w.form()->leWord->setText(c.typed);
        ASSERT_TRUE(w.resolveParams());
        EXPECT_TRUE(testutil::closedBoxes().isEmpty());
        EXPECT_EQ(w.form()->leWord->text(), c.shown);
        const QMap<QString, QString> map = paramsOf(w);
        EXPECT_EQ(map["_entityType"], "strange-words");
        // The id is the word's in both modes: searching by root still submits the id of the one
        // word that has the root.
        EXPECT_EQ(map["wordID"], c.id);
        // "search" tells the modes apart, "1" for a word and "0" for a root, and only the text key
        // of the current mode is present.
        EXPECT_EQ(map["search"], c.byRoot ? "0" : "1");
        EXPECT_EQ(map.contains("word"), !c.byRoot);
        EXPECT_EQ(map.contains("root"), c.byRoot);
        EXPECT_EQ(map[c.byRoot ? "root" : "word"], c.shown);
        EXPECT_EQ(map["queryTitle"], (c.byRoot ? QStringLiteral("فهرس الألفاظ الغريبة عن الجذر (%1)")
                                               : QStringLiteral("فهرس الألفاظ الغريبة عن الكلمة (%1)"))
                                         .arg(c.shown));
        armSlowCloser();
    }
}

TEST_F(StrangeWordsTest, SeveralWordsAskWithOneColumnOrderedByRootThenWord)
{
    StrangeWordsQW w(nullptr, host);
    // This letter occurs in words 1, 2 and 9, but 9 has no relation, so two rows are expected.
    w.form()->leWord->setText(QStringLiteral("ت"));
    Offered seen;
    onPickList(seen, {QStringLiteral("مكتب")});
    ASSERT_TRUE(w.resolveParams());
    EXPECT_EQ(seen.title, QStringLiteral("فهرس الألفاظ الغريبة"));
    EXPECT_EQ(seen.prompt, QStringLiteral("اختر الكلمة من القائمة :"));
    EXPECT_TRUE(seen.headers.isEmpty());
    EXPECT_EQ(seen.rows, (QList<QStringList>{{QStringLiteral("كاتب")}, {QStringLiteral("مكتب")}}));
    EXPECT_EQ(paramsOf(w)["wordID"], "2");
    EXPECT_EQ(paramsOf(w)["word"], QStringLiteral("مكتب"));
}

TEST_F(StrangeWordsTest, SharedRootAsksWithTwoColumnsAndSubmitsTheChosenWordsId)
{
    StrangeWordsQW w(nullptr, host);
    w.form()->rbRoot->setChecked(true);
    w.form()->leWord->setText(QStringLiteral("كتب"));
    Offered seen;
    // Both rows have the same root, so the second cell is needed to say which one is meant. The
    // root submitted would be the same for either; only wordID shows that the second row was
    // taken.
    onPickList(seen, {QStringLiteral("كتب"), QStringLiteral("مكتب")});
    ASSERT_TRUE(w.resolveParams());
    EXPECT_EQ(seen.prompt, QStringLiteral("اختر الجذر من القائمة :"));
    EXPECT_EQ(seen.headers, (QStringList{QStringLiteral("الجذر"), QStringLiteral("الكلمة")}));
    EXPECT_EQ(seen.rows, (QList<QStringList>{{QStringLiteral("كتب"), QStringLiteral("كاتب")},
                                             {QStringLiteral("كتب"), QStringLiteral("مكتب")}}));
    const QMap<QString, QString> map = paramsOf(w);
    EXPECT_EQ(map["wordID"], "2");
    EXPECT_EQ(map["search"], "0");
    EXPECT_EQ(map["root"], QStringLiteral("كتب"));
    EXPECT_FALSE(map.contains("word"));
}

TEST_F(StrangeWordsTest, EmptyTextOffersTheWholeIndexByAscendingId)
{
    StrangeWordsQW byWord(nullptr, host);
    Offered words;
    // Blank text is a valid search here, not an error. The expected rows follow ids 1, 2, 3, 4;
    // sorted by root and then word, the entry with id 4 would come first, so the two orders cannot
    // be confused.
    onPickList(words, {QStringLiteral("درع")});
    ASSERT_TRUE(byWord.resolveParams());
    EXPECT_EQ(
        words.rows,
        (QList<QStringList>{
            {QStringLiteral("كاتب")}, {QStringLiteral("مكتب")}, {QStringLiteral("عسى")}, {QStringLiteral("درع")}}));
    EXPECT_EQ(paramsOf(byWord)["wordID"], "4");

    StrangeWordsQW byRoot(nullptr, host);
    byRoot.form()->rbRoot->setChecked(true);
    // A tatweel between spaces normalises to nothing, so this counts as empty text as well.
    byRoot.form()->leWord->setText(QStringLiteral(" \u0640 "));
    Offered roots;
    onPickList(roots, {QStringLiteral("عسو"), QStringLiteral("عسى")});
    ASSERT_TRUE(byRoot.resolveParams());
    ASSERT_EQ(roots.rows.size(), 4);
    EXPECT_EQ(roots.rows.first(), (QStringList{QStringLiteral("كتب"), QStringLiteral("كاتب")}));
    EXPECT_EQ(roots.rows.last(), (QStringList{QStringLiteral("درع"), QStringLiteral("درع")}));
    EXPECT_EQ(paramsOf(byRoot)["wordID"], "3");
    EXPECT_EQ(paramsOf(byRoot)["root"], QStringLiteral("عسو"));
}

TEST_F(StrangeWordsTest, RefusalsKeepTheStoredEntry)
{
    StrangeWordsQW w(nullptr, host);
    w.form()->leWord->setText(QStringLiteral("درع"));
    ASSERT_TRUE(w.resolveParams());
    // Holds word 4 in word mode; each refusal below must leave exactly this map.
    const QMap<QString, QString> before = paramsOf(w);

    // Cancelled pick list, in the other mode: neither the entry nor the mode changes.
    w.form()->rbRoot->setChecked(true);
    w.form()->leWord->setText(QStringLiteral("كتب"));
    Offered seen;
    onPickList(seen, {});
    EXPECT_FALSE(w.resolveParams());
    // Two rows were offered, so the refusal comes from the Cancel click and not from a search
    // without matches.
    EXPECT_EQ(seen.rows.size(), 2);
    // The root button is still checked, yet the map has the word keys: the mode is stored together
    // with the entry on success and is not read from the button.
    EXPECT_EQ(paramsOf(w), before);

    // No match: the box, then the normalised text stays in the line edit.
    testutil::armUiCloser();
    w.form()->leWord->setText(QStringLiteral("  بحر  "));
    EXPECT_FALSE(w.resolveParams());
    ASSERT_EQ(testutil::closedBoxes().size(), 1);
    EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("فهرس الألفاظ الغريبة"));
    EXPECT_EQ(testutil::closedBoxes().first().text, QStringLiteral("لم يتم العثور على كلمة تحوى نص البحث المحدد."));
    EXPECT_EQ(w.form()->leWord->text(), QStringLiteral("بحر"));
    EXPECT_EQ(paramsOf(w), before);
}

TEST_F(StrangeWordsTest, CompleterFollowsTheModeAndClosesOnSubmit)
{
    StrangeWordsQW w(nullptr, host);
    const QStringList words{QStringLiteral("كاتب"), QStringLiteral("مكتب"), QStringLiteral("عسى"),
                            QStringLiteral("درع")};
    EXPECT_EQ(completions(w), words);
    w.form()->rbRoot->setChecked(true);
    // The shared root is listed twice, once per word: root completions stay in id order and are
    // not merged.
    EXPECT_EQ(completions(w), (QStringList{QStringLiteral("كتب"), QStringLiteral("كتب"), QStringLiteral("عسو"),
                                           QStringLiteral("درع")}));
    w.form()->rbWord->setChecked(true);
    EXPECT_EQ(completions(w), words);

    w.show();
    w.activateWindow();
    // The popup belongs to the line edit, so the window is shown and active before focus is set
    // and completion starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.form()->leWord->setFocus();
    QCompleter* completer = w.form()->leWord->completer();
    // The first word begins with this letter, so there is at least one entry to pop up.
    completer->setCompletionPrefix(QStringLiteral("ك"));
    completer->complete();
    // Without this check the one after beforeSubmit() would also pass for a popup that had never
    // opened.
    ASSERT_TRUE(completer->popup()->isVisible());
    w.beforeSubmit();
    EXPECT_FALSE(completer->popup()->isVisible());

    // A panel without a host must still construct; it simply has no completer.
    StrangeWordsQW bare(nullptr, nullptr);
    EXPECT_EQ(bare.form()->leWord->completer(), nullptr);
}

TEST_F(StrangeWordsTest, LineEditTakesOnlyArabicLettersAndSpaces)
{
    StrangeWordsQW w(nullptr, host);
    const QValidator* v = w.form()->leWord->validator();
    ASSERT_NE(v, nullptr);
    // Being Arabic script is not enough: the Arabic-Indic digit and the Arabic comma are turned
    // down along with ASCII text.
    const QList<QPair<QString, bool>> cases{
        {QStringLiteral("عَسى درع"), true}, {QStringLiteral("عسى 12"), false}, {QStringLiteral("عسى٣"), false},
        {QStringLiteral("عسى،"), false},   {QStringLiteral("abc"), false},
    };
    for (const auto& c : cases) {
        QString text = c.first;
        int pos = text.size();
        // Only Acceptable counts as true, so a rejected case may be either Invalid or
        // Intermediate.
        EXPECT_EQ(v->validate(text, pos) == QValidator::Acceptable, c.second) << c.first.toStdString();
    }
}

TEST_F(StrangeWordsTest, MissingCacheRefusesTheSearchAndLogsWhy)
{
    QTemporaryDir logDir;
    // The path is set before the panel exists, so whatever it logs from construction onwards lands
    // in the temporary directory.
    setLogFilePath(logDir.filePath("ZVNI.log"));
    // A host that is present but has no caches, which differs from the null host used for the
    // completer.
    MapHost empty;
    testutil::armUiCloser();
    StrangeWordsQW w(nullptr, &empty);
    w.form()->leWord->setText(QStringLiteral("درع"));
    EXPECT_FALSE(w.resolveParams());
    const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).title, QStringLiteral("فهرس الألفاظ الغريبة"));
    QFile log(logDir.filePath("ZVNI.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The box has its title checked only; the reason for the refusal is looked for in the log, and
    // contains() allows other text around it.
    EXPECT_TRUE(log.readAll().contains("[StrangeWordsQW:Resolve] could not get indexCache for strangewords."));
}

} // namespace
