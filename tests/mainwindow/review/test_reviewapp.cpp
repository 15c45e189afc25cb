// The index review page in a started viewer on a copy of the sample data: a
// renamed place reaches the places panel at once, an open panel's completer
// included, and after a restart; merges move the relations in one
// transaction, and a failed one moves none.
#include "tests/testutil/controllersegment.h"
#include "app/applicationservices.h"
#include "app/hadithapplication.h"
#include "app/hadithapplication_init.h"
#include "platform/sharedsegment.h"
#include "tests/testutil/testdata.h"
#include "core/log.h"
#include "mainwindow/review/indexfilteringdlg.h"
#include "query/engine/indexer.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "storage/sql/sqlitedriver.h"
#include "tests/testutil/uicloser.h"
#include "ui_indexfilteringdlg.h"
#include "ui_placesqw.h"

#include <QCompleter>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSharedMemory>
#include <QSqlDriverCreator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using testutil::programFile;

// A failed ASSERT_TRUE only leaves this function: the case is marked as failed, but the caller
// goes on.
void writeFile(const QString& name, const QByteArray& bytes)
{
    QFile f(programFile(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// argv points into this object's own `name`, so a copy would still point at the original. It has
// to outlive the application made from it.
struct Args {
    int argc = 1;
    char name[40] = "mainwindow_review_tests";
    char* argv[2] = {name, nullptr};
};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Each case begins with a fresh program folder. Files written during one start() stay for the next
// start() of the same case, which is how a restart is played.
class ReviewApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever the viewer writes under the home folder goes into a temporary one that ends
        // with the fixture.
        qputenv("HOME", home.path().toLocal8Bit());
        for (const char* name : {"ZVNI.log", "zvn-ver.xml", "zvnc-k", "settings.xml"})
            QFile::remove(programFile(QLatin1String(name)));
        // The old folder has to go before the copying: QFile::copy never overwrites, so a file
        // left by an earlier case would fail the assertion in the loop.
        QDir(programFile("data")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(programFile("data")));
        // The whole data folder: the text processor reads the full-text files.
        const QDir data(testutil::sampleData());
        QDirIterator it(data.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            // The path relative to the sample folder is kept, so subfolders come out the same
            // under data/.
            const QString to = programFile(QStringLiteral("data/") + data.relativeFilePath(from));
            QDir().mkpath(QFileInfo(to).absolutePath());
            ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
            // QFile::copy takes the permissions over too; a read-only sample would otherwise give
            // a database that the renames and merges cannot write.
            QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        writeFile("zvn-ver.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>2.0.0</version>\n");
        QString key;
        // The fixture holds the segment until TearDown, across all starts of a case, and its key
        // goes into a file of the program folder.
        controller = testutil::makeControllerSegment(QStringLiteral("zvn-review-test-"), &key);
        ASSERT_TRUE(controller);
        writeFile("zvnc-k", key.toUtf8() + "\n");
        setLogFileName(QStringLiteral("ZVNI.log"));
        // The shaper and the completion index are not needed here.
        LoadingStepHooks& h = hooks;
        // The stubs return true, so these two steps count as done.
        h.initZomelProcessor = [](HadithApplication&) { return true; };
        h.initFullTextSearchHelper = [](HadithApplication&) { return true; };
    }
    void TearDown() override
    {
        hooks = LoadingStepHooks();
        controller.reset();
    }

    // One start of the viewer; `run` sees the started application.
    void start(const std::function<void(HadithApplication&)>& run)
    {
        // Declared before the application, and so destroyed after it.
        Args a;
        HadithApplication app(a.argc, a.argv);
        // The hooks have to be in place before initialize() below, which does the loading.
        app.setLoadingStepHooks(hooks);
        zvn::sql::registerSqliteDriver();
        // Checked first because a case may start the viewer twice in one process. QSqlDatabase
        // takes ownership of the creator.
        if (!QSqlDatabase::drivers().contains(QLatin1String(zvn::sql::sqliteDriverName())))
            QSqlDatabase::registerSqlDriver(QLatin1String(zvn::sql::sqliteDriverName()),
                                            new QSqlDriverCreator<zvn::sql::QSQLiteDriver>);
        QApplication::setLayoutDirection(Qt::RightToLeft);
        bool ok = true;
        ASSERT_TRUE(app.initialize(ok)) << programFile("ZVNI.log").toStdString();
        testutil::UiCloserOptions options;
        // 600000 ms is ten minutes, which leaves the windows a case opens under its own control
        // for that long.
        options.closeWindowsAfterMs = 600000;
        options.quitAfterMs = 600000;
        testutil::armUiCloser(options);
        run(app);
        // A failed ASSERT inside `run` only leaves the lambda, so this is still reached before the
        // application is destroyed.
        testutil::disarmUiCloser();
    }

    // What the places panel makes of a typed name: the entry's id, or 0.
    static qint32 resolvePlace(HadithApplication& app, const QString& typed)
    {
        // A new panel for each call, so the answer comes from the application's present data and
        // not from what an older panel remembers.
        ApplicationQueryWidgetHost<HadithApplication> host(&app);
        PlacesQW panel(nullptr, &host);
        QString name = typed;
        qint32 id = 0;
        return panel.Resolve(name, id) ? id : 0;
    }

    // What the panel's completer lists.
    static QStringList offered(PlacesQW& panel)
    {
        QStringList out;
        // This reads the completer's whole source model, not the matches for the text typed so
        // far. Without a completer the loop condition is false at once and the list is empty.
        QCompleter* c = panel.form()->lePlace->completer();
        for (int r = 0; c && r < c->model()->rowCount(); ++r)
            out << c->model()->index(r, 0).data().toString();
        return out;
    }

    // The position in shownItems() doubles as the row in the table view, which is how select()
    // uses it; -1 means the id is not shown.
    static int rowOf(IndexFilteringDlg& dialog, int id)
    {
        for (int i = 0; i < dialog.shownItems().size(); ++i)
            if (dialog.shownItems()[i].id == id)
                return i;
        return -1;
    }

    // `rows` must not be empty, since its first entry becomes the current row. The old selection
    // is cleared first because the Select flag only adds rows.
    static void select(IndexFilteringDlg& dialog, const QList<int>& rows)
    {
        QTableView* view = dialog.form()->lwItems;
        view->selectionModel()->clearSelection();
        for (int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current row without changing the selection that the loop has just
        // built.
        view->selectionModel()->setCurrentIndex(view->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
    }

    // Makes one string per row, so that whole tables can be compared: cells 12, 5 and 3 become
    // "12|5|3". A query that fails marks the case as failed and gives an empty list.
    static QStringList rowsOf(QSqlDatabase db, const QString& sql)
    {
        QStringList out;
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c)
                cells << q.value(c).toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QTemporaryDir home;
    std::unique_ptr<QSharedMemory> controller;
    LoadingStepHooks hooks;
};

// The merge case relies on this column order: it rewrites the second cell, EntityID.
const char* const kCommunityRows =
    "select r.TextNumber, r.EntityID, r.RangeStart from dtRelations r join dtIndices i on i.IndexID = r.IndexID "
    "where i.IndexName = 'communities' order by 1, 2, 3";

} // namespace

TEST_F(ReviewApp, RenamedPlaceResolvesAtOnceAndAfterARestart)
{
    const QString oldName = u("غار حراء");
    const QString newName = u("غار الوحي");
    qint32 id = 0;
    start([&](HadithApplication& app) {
        id = resolvePlace(app, oldName);
        ASSERT_GT(id, 0);
        // The new name must be unknown at first, or finding it later would prove nothing about the
        // rename.
        EXPECT_EQ(resolvePlace(app, newName), 0);
        // A places panel already open on the search page while the review renames.
        ApplicationQueryWidgetHost<HadithApplication> host(&app);
        PlacesQW open(nullptr, &host);
        ASSERT_TRUE(offered(open).contains(oldName));
        ASSERT_FALSE(offered(open).contains(newName));

        IndexFilteringDlg dialog(app.services());
        dialog.show();
        // No index is chosen here because the dialog opens on the places; the merge case has to
        // switch first.
        const int row = rowOf(dialog, id);
        ASSERT_GE(row, 0);
        select(dialog, {row});
        dialog.form()->leItemText->setText(newName);
        // QLineEdit emits textEdited only for typing, not for setText(), so the signal is sent by
        // hand to stand for the user's edit.
        emit dialog.form()->leItemText->textEdited(newName);
        // The panel's "not found" box so far; the save adds none.
        const int boxes = testutil::closedBoxes().size();
        QTest::mouseClick(dialog.form()->pbSave, Qt::LeftButton);
        EXPECT_EQ(testutil::closedBoxes().size(), boxes);

        // Looked up by id, so this shows that the same row was renamed and not replaced by a new
        // one.
        QSqlQuery q(app.getDatabase());
        q.prepare(QStringLiteral("select name from dtPlaces2 where placeID = ?"));
        q.addBindValue(id);
        ASSERT_TRUE(q.exec() && q.next());
        EXPECT_EQ(q.value(0).toString(), newName);
        EXPECT_EQ(resolvePlace(app, newName), id);
        EXPECT_EQ(resolvePlace(app, oldName), 0);
        EXPECT_TRUE(offered(open).contains(newName));
        EXPECT_FALSE(offered(open).contains(oldName));
    });
    // The next start reads the cache file.
    ASSERT_TRUE(QFile::exists(programFile("data/places.ng")));
    // A second application on the same data folder: it has to find the new name from the files
    // that the first one left.
    start([&](HadithApplication& app) {
        EXPECT_EQ(resolvePlace(app, newName), id);
        EXPECT_EQ(resolvePlace(app, oldName), 0);
    });
}

TEST_F(ReviewApp, MergeMovesCommunityRelationsInOneTransaction)
{
    start([&](HadithApplication& app) {
        QSqlDatabase db = app.getDatabase();
        IndexFilteringDlg dialog(app.services());
        dialog.form()->dbIndices->setCurrentIndex(1);
        // Guards the bare position 1 above: if the order of the indices changes, the case stops
        // here and does not merge entries of another index.
        ASSERT_EQ(dialog.form()->dbIndices->currentText(), u("القبائل"));
        const QList<IndexItem> before = dialog.shownItems();
        ASSERT_GE(before.size(), 4);
        const QStringList relationsBefore = rowsOf(db, QString::fromLatin1(kCommunityRows));
        const QStringList namesBefore = rowsOf(db, QStringLiteral("select * from dtCommunities2 order by 1"));

        // A trigger refuses the third of three entries: the second was moved first.
        const int target = before[0].id, moved = before[1].id, refused = before[2].id;
        // In SQLite, raise(abort) undoes only the failing statement and leaves the transaction
        // open. The second entry's move would therefore survive unless the merge rolls the whole
        // transaction back. The trigger fires only on an update of a relation row, so the third
        // entry needs at least one.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("create trigger refuse before update on dtRelations when "
                                                      "old.EntityID = %1 begin select raise(abort, 'no'); end")
                                           .arg(refused)));
        // Answers the question of which entry to keep without a dialog. The 0 is a position in the
        // list of chosen items, so before[0], the target, is kept.
        dialog.chooseMergeBase = [](ITextIndex*, const QList<IndexItem>&) { return 0; };
        select(dialog, {0, 1, 2});
        QTest::mouseClick(dialog.form()->pbMerge, Qt::LeftButton);
        ASSERT_EQ(testutil::closedBoxes().size(), 1);
        EXPECT_EQ(testutil::closedBoxes()[0].text, u("فشلت عملية الدمج"));
        // Both tables must equal their snapshots, so neither the relations nor the names keep a
        // trace of the failed merge.
        EXPECT_EQ(rowsOf(db, QString::fromLatin1(kCommunityRows)), relationsBefore);
        EXPECT_EQ(rowsOf(db, QStringLiteral("select * from dtCommunities2 order by 1")), namesBefore);
        EXPECT_EQ(dialog.shownItems().size(), before.size());

        // Without the trigger the two move to the target together.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("drop trigger refuse")));
        select(dialog, {0, 1, 2});
        QTest::mouseClick(dialog.form()->pbMerge, Qt::LeftButton);
        // closedBoxes() keeps the box of the failed try, so a count that is still 1 means that
        // this merge showed none.
        EXPECT_EQ(testutil::closedBoxes().size(), 1);
        QStringList expected;
        // Builds the expected table from the snapshot. With target 5 and moved 6, for example,
        // "12|6|3" becomes "12|5|3". No row is dropped, so relations that become equal must all
        // remain.
        for (QString row : relationsBefore) {
            QStringList cells = row.split(QLatin1Char('|'));
            if (cells[1].toInt() == moved || cells[1].toInt() == refused)
                cells[1] = QString::number(target);
            expected << cells.join(QLatin1Char('|'));
        }
        QStringList after = rowsOf(db, QString::fromLatin1(kCommunityRows));
        // The query sorts by number and the new ids change that order, so both lists are sorted
        // again as text to make them comparable.
        std::sort(expected.begin(), expected.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, expected);
        // Three entries became one, so the list is two shorter.
        EXPECT_EQ(dialog.shownItems().size(), before.size() - 2);
        EXPECT_EQ(dialog.shownItems()[dialog.form()->lwItems->currentIndex().row()].id, target);

        // Searches follow: the indexer's relation gives the target every text of the three.
        const Ref<Relation> relation = app.getIndexer()->getRelation(QStringLiteral("communities-text"));
        ASSERT_FALSE(relation.isNull());
        {
            Array<int> ids(1);
            ids[0] = target;
            QSqlQuery texts(db);
            ASSERT_TRUE(texts.exec(QStringLiteral("select count(distinct r.TextNumber) from dtRelations r join "
                                                  "dtIndices i on i.IndexID = r.IndexID where i.IndexName = "
                                                  "'communities' and r.EntityID = %1")
                                       .arg(target))
                        && texts.next());
            // The relation counts texts and not rows: a text that several of the merged entries
            // share counts once, hence the distinct in the query.
            EXPECT_EQ(relation->Query(ids)->count(), texts.value(0).toInt());
        }
    });
}
