/*
 * Takes the place and maten name panels from typed text to submitted parameters. The text goes
 * into the line edit, resolveParams looks it up in the index cache the host hands out, and
 * paramsOf reads back the entry that was stored. No match gives a box, one entry is taken
 * silently, and several open a pick list that the test answers through onNextPickList. The suite
 * shares one database and its caches, which the tests only read; odd answers come from small fake
 * caches in a host of their own. A box or pick list blocks resolveParams, so its closer or driver
 * must be set up before the call.
 */
#include "searchui/querywidgets/matennamesqw.h"
#include "tests/testutil/testdata.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "tests/searchui/querywidgets/indexfixture.h"

#include "ui_matennamesqw.h"
#include "ui_placesqw.h"

#include "core/log.h"
#include "query/ngram/indexcaches.h"

#include <QFile>

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QCompleter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Several matches that all name one entry: the real caches list an entry once,
// so only a cache of this kind shows the case.
class SameIdCache : public IndexCache {
public:
    // The base gets a minimal description of a place index. The lookups below answer from
    // constants, so no table is needed and the tests put the cache into a host without calling
    // init.
    explicit SameIdCache(std::shared_ptr<IAppHost> host)
        : IndexCache(host, "places", "PlaceID", QStringList{"name"}, QString(), QList<FormsSource>(), nullptr)
    {
    }
    QList<int> getIDs(const QString&, const QString&) override { return {7, 7}; }
    // The two lists run in parallel, ids[i] belonging to values[i], and the returned count must
    // equal their length. Field and text are ignored, so any lookup gives the same two matches.
    int getIDs(const QString&, const QString&, QList<int>& ids, QStringList& values) override
    {
        ids = {7, 7};
        values = QStringList{QStringLiteral("بدر"), QStringLiteral("بدر الكبرى")};
        return 2;
    }
    // There is nothing to load or build, so both report success and leave the database alone.
    bool load(bool) override { return true; }
    bool build() override { return true; }
};

class NamePanelsTest : public IndexPanelsTest {
protected:
    static void SetUpTestSuite()
    {
        // The data is chosen for the lookups below. مكة is stored with harakat, مدين is also a
        // part of المدينة, and the maten name 12 has a form that its main name does not contain.
        // Changing a name can change how many matches a test gets.
        openIndexes(QStringLiteral("qw-fixture"),
                    {
                        "create table dtIndices (IndexID integer, IndexName text)",
                        "insert into dtIndices values (1, 'places'), (2, 'matenNames')",
                        "create table dtRelations (IndexID integer, EntityID integer)",
                        "insert into dtRelations values (1, 1), (1, 2), (1, 3), (2, 10), (2, 11), (2, 12)",
                        "create table dtPlaces2 (PlaceID integer, Name text)",
                        // 9 is in no relation and must not be offered.
                        "insert into dtPlaces2 values (1, 'مَكَّة'), (2, 'المدينة'), (3, 'مدين'), (9, 'مدائن')",
                        "create table dtPlacesForms (PlaceID integer, PlaceForm text)",
                        "insert into dtPlacesForms values (2, 'يثرب'), (1, 'بكة')",
                        "create table dtMatenNames (MatenNameID integer, Name text)",
                        "insert into dtMatenNames values (10, 'عيسى'), (11, 'موسى'), (12, 'عبد الله بن عمر')",
                        "create table dtMatenNamesForms (MatenNameID integer, MatenNameForm text)",
                        "insert into dtMatenNamesForms values (12, 'ابن عمر')",
                    },
                    {QStringLiteral("places"), QStringLiteral("matenNames")});
    }
};

TEST_F(NamePanelsTest, SingleMatchSubmitsTheMatchedFormWithAsciiId)
{
    struct Case {
        QString typed;
        QString name;
        QString id;
    };
    // The ID is that of the entry but the name is the text that matched: يثر finds the form يثرب
    // of place 2, so the panel submits يثرب with ID 2 and not المدينة.
    const QList<Case> cases{
        {QStringLiteral("مَكة"), QStringLiteral("مكة"), "1"},  // harakat ignored
        {QStringLiteral("يثر"), QStringLiteral("يثرب"), "2"}, // part of a form
        {QStringLiteral("  المدينة "), QStringLiteral("المدينة"), "2"},
    };
    for (const Case& c : cases) {
        // A new panel for each case, so no entry stored by an earlier case can stand in for a
        // failed lookup.
        PlacesQW w(nullptr, host);
        w.form()->lePlace->setText(c.typed);
        ASSERT_TRUE(w.resolveParams()) << c.typed.toStdString();
        EXPECT_EQ(w.form()->lePlace->text(), c.name);
        const QMap<QString, QString> expected{
            {"_entityType", "places"},
            {"placeID", c.id},
            {"place", c.name},
            {"queryTitle", QStringLiteral("فهرس الأماكن والبلدان عن (%1)").arg(c.name)},
        };
        // The whole map is compared, so an extra key fails the test as well as a wrong value.
        EXPECT_EQ(paramsOf(w), expected);
    }
}

TEST_F(NamePanelsTest, MatenNameWithFinalYehAndAsciiIdInArabicLocale)
{
    // Without this precondition the test would prove nothing: an ID written by the locale would
    // look the same as a plain one.
    ASSERT_NE(QLocale().toString(12), "12"); // the default locale writes other digits
    MatenNamesQW w(nullptr, host);
    // Typed with a final yeh, stored with alef maksura. The lookup treats them alike and the field
    // then shows the stored spelling.
    w.form()->leMatenName->setText(QStringLiteral("عيسي"));
    ASSERT_TRUE(w.resolveParams());
    EXPECT_EQ(w.form()->leMatenName->text(), QStringLiteral("عيسى"));

    // The doubled blank is folded to one before the lookup. The text then matches the form of
    // entry 12, whose main name is عبد الله بن عمر, and the form is what gets submitted.
    w.form()->leMatenName->setText(QStringLiteral("ابن  عمر"));
    ASSERT_TRUE(w.resolveParams());
    const QMap<QString, QString> expected{
        {"_entityType", "matenNames"},
        {"matenNameID", "12"},
        {"matenName", QStringLiteral("ابن عمر")},
        {"queryTitle", QStringLiteral("فهرس أعلام المتن عن (ابن عمر)")},
    };
    EXPECT_EQ(paramsOf(w), expected);
}

TEST_F(NamePanelsTest, NoMatchShowsTheKindsBoxAndKeepsTheStoredEntry)
{
    struct Case {
        bool places;
        QString title;
        QString text;
    };
    const QList<Case> cases{
        {true, QStringLiteral("فهرس الأماكن والبلدان"),
         QStringLiteral("لم يتم العثور على اسم مكان/بلد يحوى النص المحدد.")},
        {false, QStringLiteral("فهرس أعلام المتن"),
         QStringLiteral("لم يتم العثور على اسم علم المتن الذي يحتوى نص البحث المحدد.")},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QueryWidget> w;
        // The edit belongs to the panel, so the pointer is good only as long as w holds that
        // panel.
        QLineEdit* edit;
        if (c.places) {
            auto* p = new PlacesQW(nullptr, host);
            edit = p->form()->lePlace;
            w.reset(p);
            edit->setText(QStringLiteral("مكة"));
        } else {
            auto* m = new MatenNamesQW(nullptr, host);
            edit = m->form()->leMatenName;
            w.reset(m);
            edit->setText(QStringLiteral("موسى"));
        }
        // A successful lookup comes first so that there is a stored entry for the failed one to
        // leave alone.
        ASSERT_TRUE(w->resolveParams());
        const QMap<QString, QString> before = paramsOf(*w);

        // The box is modal and would hold resolveParams until someone closes it. Each round
        // expects exactly one recorded box, so the closer is armed anew right before the failing
        // lookup.
        testutil::armUiCloser();
        edit->setText(QStringLiteral("  بغداد  "));
        EXPECT_FALSE(w->resolveParams());
        ASSERT_EQ(testutil::closedBoxes().size(), 1);
        EXPECT_EQ(testutil::closedBoxes().first().title, c.title);
        EXPECT_EQ(testutil::closedBoxes().first().text, c.text);
        // The field is tidied even though the lookup failed, while the parameters still describe
        // the earlier entry.
        EXPECT_EQ(edit->text(), QStringLiteral("بغداد"));
        EXPECT_EQ(paramsOf(*w), before);
        armSlowCloser();
    }
}

TEST_F(NamePanelsTest, SeveralMatchesAskAndTheChoiceIsSubmitted)
{
    PlacesQW w(nullptr, host);
    w.form()->lePlace->setText(QStringLiteral("مدين"));
    QStringList offered;
    QString title, prompt;
    // Set before resolveParams, because the dialog runs inside that call and the lines after it
    // wait for the dialog to close.
    onNextPickList([&](ResolveDialog* d) {
        title = d->windowTitle();
        prompt = d->findChild<QLabel*>("lblTitle")->text();
        auto* view = d->findChild<QTableView*>("listWidget");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            offered << view->model()->index(r, 0).data().toString();
        // The row is found by its text, so the test does not depend on the order of the list.
        // indexOf compares whole strings and does not stop at المدينة.
        view->setCurrentIndex(view->model()->index(offered.indexOf(QStringLiteral("مدين")), 0));
        d->findChild<QPushButton*>("btnOK")->click();
    });
    ASSERT_TRUE(w.resolveParams());
    EXPECT_EQ(title, QStringLiteral("فهرس الأماكن والبلدان"));
    EXPECT_EQ(prompt, QStringLiteral("اختر اسم مكان من القائمة:"));
    // مدين is the full name of place 3 and a part of المدينة, place 2. An exact match does not win
    // by itself: the user is still asked.
    EXPECT_EQ(offered.size(), 2);
    EXPECT_TRUE(offered.contains(QStringLiteral("المدينة")));
    EXPECT_EQ(paramsOf(w)["placeID"], "3");
    EXPECT_EQ(w.form()->lePlace->text(), QStringLiteral("مدين"));
}

TEST_F(NamePanelsTest, EmptyTextOffersTheWholeIndex)
{
    MatenNamesQW w(nullptr, host);
    // A tatweel between two blanks normalises to nothing, so the field counts as empty although it
    // holds three characters.
    w.form()->leMatenName->setText(QStringLiteral(" \u0640 "));
    QStringList offered;
    QString prompt;
    onNextPickList([&](ResolveDialog* d) {
        prompt = d->findChild<QLabel*>("lblTitle")->text();
        auto* view = d->findChild<QTableView*>("listWidget");
        for (int r = 0; r < view->model()->rowCount(); ++r)
            offered << view->model()->index(r, 0).data().toString();
        view->setCurrentIndex(view->model()->index(offered.indexOf(QStringLiteral("موسى")), 0));
        d->findChild<QPushButton*>("btnOK")->click();
    });
    ASSERT_TRUE(w.resolveParams());
    EXPECT_EQ(prompt, QStringLiteral("اختر علم متن من القائمة:"));
    // One row for each entry and not for each text: entry 12 has a name and a form, yet the list
    // has three rows and not four.
    EXPECT_EQ(offered.size(), 3);
    EXPECT_EQ(paramsOf(w)["matenNameID"], "11");
}

TEST_F(NamePanelsTest, CancelledPickListKeepsThePreviousEntry)
{
    PlacesQW w(nullptr, host);
    // بكة is a form of place 1 and matches nothing else, so this stores an entry without asking.
    w.form()->lePlace->setText(QStringLiteral("بكة"));
    ASSERT_TRUE(w.resolveParams());
    const QMap<QString, QString> before = paramsOf(w);
    EXPECT_EQ(before["place"], QStringLiteral("بكة"));

    // مد is in both المدينة and مدين, so the pick list must open for the cancel to happen.
    w.form()->lePlace->setText(QStringLiteral("مد"));
    bool asked = false;
    onNextPickList([&](ResolveDialog* d) {
        asked = true;
        d->findChild<QPushButton*>("btnCancel")->click();
    });
    EXPECT_FALSE(w.resolveParams());
    EXPECT_TRUE(asked);
    EXPECT_EQ(paramsOf(w), before);
    // After a cancel the field and the stored entry differ on purpose: the typed text stays for
    // the user to correct, and the parameters still name بكة.
    EXPECT_EQ(w.form()->lePlace->text(), QStringLiteral("مد"));
}

// A cache that answers with blank values only (a field it lacks, damage).
class BlankValuesCache : public SameIdCache {
public:
    using SameIdCache::SameIdCache;
    // Two different IDs, unlike the base class, so the panel cannot settle the lookup by seeing
    // one entry listed twice.
    QList<int> getIDs(const QString&, const QString&) override { return {7, 8}; }
    int getIDs(const QString&, const QString&, QList<int>& ids, QStringList& values) override
    {
        ids = {7, 8};
        // One value is null and one is a blank, so a check for empty strings alone would let the
        // second through as a row.
        values = QStringList{QString(), QStringLiteral(" ")};
        return 2;
    }
};

// An empty field (nothing typed, or a paste refused whole) that finds only
// blanks gets a box saying so, never a pick list of blank rows; typed text
// that finds only blanks is not found.
TEST_F(NamePanelsTest, NothingToLookUpIsSaidNotOfferedAsBlankRows)
{
    MapHost blank;
    // The cache goes in under the name the panel asks for. The host is declared before the panels
    // that point to it and so outlives them.
    blank.caches.insert("places", Ref<IndexCache>(new BlankValuesCache(cacheHost)));
    struct Case {
        QString typed;
        QString text;
    };
    // The cache finds the same two blanks each time; what was typed decides the message. Nothing
    // or blanks alone give the empty text message, and بدر gives the usual one for no match.
    const QList<Case> cases{
        {QString(), emptyTextMessage()},
        {QStringLiteral("   "), emptyTextMessage()},
        {QStringLiteral("بدر"), QStringLiteral("لم يتم العثور على اسم مكان/بلد يحوى النص المحدد.")},
    };
    for (const Case& c : cases) {
        testutil::armUiCloser();
        PlacesQW w(nullptr, &blank);
        w.form()->lePlace->setText(c.typed);
        EXPECT_FALSE(w.resolveParams());
        // Exactly one box: a pick list opened before or instead of the message would show up in
        // the record.
        ASSERT_EQ(testutil::closedBoxes().size(), 1) << c.typed.toStdString();
        EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("فهرس الأماكن والبلدان"));
        EXPECT_EQ(testutil::closedBoxes().first().text, c.text);
        EXPECT_TRUE(testutil::closedBoxes().first().buttons.contains(QStringLiteral("حسنًا")));
    }
    armSlowCloser();
}

TEST_F(NamePanelsTest, PlacesTakeOneIdListedTwiceWithoutAsking)
{
    MapHost same;
    same.caches.insert("places", Ref<IndexCache>(new SameIdCache(cacheHost)));
    testutil::armUiCloser(); // any pick list would be closed and recorded
    PlacesQW w(nullptr, &same);
    w.form()->lePlace->setText(QStringLiteral("بدر"));
    // The two matches carry the IDs 7 and 7, so there is one entry and nothing to ask. The first
    // value, بدر, is submitted with it and not بدر الكبرى.
    ASSERT_TRUE(w.resolveParams());
    EXPECT_TRUE(testutil::closedBoxes().isEmpty());
    EXPECT_EQ(paramsOf(w)["placeID"], "7");
    EXPECT_EQ(paramsOf(w)["place"], QStringLiteral("بدر"));
}

TEST_F(NamePanelsTest, PlacesCompleterListsNamesAndFormsAndClosesOnSubmit)
{
    PlacesQW w(nullptr, host);
    QCompleter* completer = w.form()->lePlace->completer();
    ASSERT_NE(completer, nullptr);
    QStringList listed;
    for (int r = 0; r < completer->model()->rowCount(); ++r)
        listed << completer->model()->index(r, 0).data().toString();
    listed.sort();
    // Three names and two forms, without harakat. Place 9 is missing because no relation ties it
    // to the index.
    QStringList expected{QStringLiteral("مكة"), QStringLiteral("بكة"), QStringLiteral("المدينة"),
                         QStringLiteral("يثرب"), QStringLiteral("مدين")};
    expected.sort();
    EXPECT_EQ(listed, expected);

    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.form()->lePlace->setFocus();
    // Opens the popup directly, without typing. The letter must begin at least one entry, here مكة
    // and مدين, since a completer without matches shows no popup.
    completer->setCompletionPrefix(QStringLiteral("م"));
    completer->complete();
    ASSERT_TRUE(completer->popup()->isVisible());
    // beforeSubmit is the hook that runs ahead of the submit signal, so the list is gone before a
    // search starts.
    w.beforeSubmit();
    EXPECT_FALSE(completer->popup()->isVisible());

    // Without the cache there is no completer.
    PlacesQW bare(nullptr, nullptr);
    EXPECT_EQ(bare.form()->lePlace->completer(), nullptr);
}

TEST_F(NamePanelsTest, MissingCacheRefusesTheSearchAndLogsWhy)
{
    // A broken data folder must not end the program: a box, a log line, no term.
    QTemporaryDir logDir;
    // The log must be redirected before the first lookup, since the lines read below are written
    // during resolveParams.
    setLogFilePath(logDir.filePath("ZVNI.log"));
    MapHost empty;
    testutil::armUiCloser();
    MatenNamesQW maten(nullptr, &empty);
    maten.form()->leMatenName->setText(QStringLiteral("موسى"));
    EXPECT_FALSE(maten.resolveParams());
    PlacesQW places(nullptr, &empty);
    places.form()->lePlace->setText(QStringLiteral("مكة"));
    EXPECT_FALSE(places.resolveParams());
    const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
    // Both panels report into one record, in the order of the calls: maten names first, then
    // places. The ASSERT guards the two at() calls below.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(0).title, QStringLiteral("فهرس أعلام المتن"));
    EXPECT_EQ(boxes.at(1).title, QStringLiteral("فهرس الأماكن والبلدان"));
    QFile log(logDir.filePath("ZVNI.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("index cache 'matenNames' doesn't exist"));
    EXPECT_TRUE(logged.contains("index cache 'places' doesn't exist"));
}

} // namespace
