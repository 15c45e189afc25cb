// The completers of the name panels over their index caches: a panel that is
// open while the index review renames an entry offers the new name as soon as
// the cache has been built again, in whichever mode the panel is.
#include "searchui/querywidgets/communitiesqw.h"
#include "searchui/querywidgets/datesqw.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/querywidgets/strangewordsqw.h"
#include "tests/searchui/querywidgets/indexfixture.h"

#include "ui_communitiesqw.h"
#include "ui_datesqw.h"
#include "ui_placesqw.h"
#include "ui_strangewordsqw.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the completer's source model rather than its popup, so the result is the full list
// whatever the field holds. An edit without a completer gives an empty list. The result is sorted
// by character code, so the expected lists must be written in that order: alef before ghain before
// yeh, as in المدينة, غار حراء, يثرب.
QStringList completions(QLineEdit* edit)
{
    QStringList out;
    QCompleter* c = edit->completer();
    for (int r = 0; c && r < c->model()->rowCount(); ++r)
        out << c->model()->index(r, 0).data().toString();
    out.sort();
    return out;
}

// The database and the caches are made once for the suite, so a rename made in one test stays for
// the tests that run after it.
class CompletersTest : public IndexPanelsTest {
protected:
    static void SetUpTestSuite()
    {
        // dtRelations ties an entry to its index: the row (1, 2) makes PlaceID 2 an entry of index
        // 1, 'places'. That place also has the form يثرب, so two places give three completions.
        // The names at the end must match what the caches call themselves, since openIndexes
        // compares the counts.
        openIndexes(QStringLiteral("completer-fixture"),
                    {
                        "create table dtIndices (IndexID integer, IndexName text)",
                        "insert into dtIndices values (1, 'places'), (2, 'communities'), (3, 'dates'),"
                        " (4, 'strange-words')",
                        "create table dtRelations (IndexID integer, EntityID integer)",
                        "insert into dtRelations values (1, 1), (1, 2), (2, 5), (2, 6), (3, 7), (4, 8), (4, 9)",
                        "create table dtPlaces2 (PlaceID integer, Name text)",
                        "insert into dtPlaces2 values (1, 'غار حراء'), (2, 'المدينة')",
                        "create table dtPlacesForms (PlaceID integer, PlaceForm text)",
                        "insert into dtPlacesForms values (2, 'يثرب')",
                        "create table dtCommunities2 (CommID integer, Name text)",
                        "insert into dtCommunities2 values (5, 'الأنصار'), (6, 'قريش')",
                        "create table dtCommunitiesForms (CommID integer, CommForm text)",
                        "create table dtDates2 (DateID integer, Name text)",
                        "insert into dtDates2 values (7, 'يوم عاشوراء')",
                        "create table dtDatesForms (DateID integer, DateForm text)",
                        "create table dtStrangeWords2 (WordID integer, WordText text, Root text)",
                        "insert into dtStrangeWords2 values (8, 'يأرز', 'أرز'), (9, 'الحداء', 'حدو')",
                    },
                    {QStringLiteral("places"), QStringLiteral("communities"), QStringLiteral("dates"),
                     QStringLiteral("strange-words")});
    }

    // A failed ASSERT leaves this helper and not the calling test, so the statements after a
    // refused one still run.
    static void exec(const char* sql)
    {
        QSqlQuery q(QSqlDatabase::database(connection));
        ASSERT_TRUE(q.exec(QString::fromUtf8(sql))) << sql;
    }
    // What the application does after the index review saved a change.
    static void rebuilt(const QString& cacheName)
    {
        // The order matters: tellChanged runs the panels' callbacks at once, so the cache must
        // hold the new names by then. When the rebuild fails, nobody is told.
        ASSERT_TRUE(host->caches.value(cacheName)->rebuild());
        host->tellChanged(cacheName);
    }
};

TEST_F(CompletersTest, OpenPanelsOfferTheNewNamesOnceTheCacheIsRebuilt)
{
    // The panels are made before the renames so that their watches are registered with the host.
    // Two of them use the strange words, one in each mode, because both lists come from the same
    // cache.
    PlacesQW places(nullptr, host);
    CommunitiesQW communities(nullptr, host);
    DatesQW dates(nullptr, host);
    StrangeWordsQW words(nullptr, host);
    StrangeWordsQW roots(nullptr, host);
    roots.form()->rbRoot->setChecked(true);
    ASSERT_EQ(completions(places.form()->lePlace), (QStringList{"المدينة", "غار حراء", "يثرب"}));
    ASSERT_EQ(completions(roots.form()->leWord), (QStringList{"أرز", "حدو"}));

    // The IDs stay and the names change. The form يثرب is not touched, which is why it is still in
    // the list expected after the rebuild.
    exec("update dtPlaces2 set Name = 'غار الوحي' where PlaceID = 1");
    exec("update dtCommunities2 set Name = 'بنو قريش' where CommID = 6");
    exec("update dtDates2 set Name = 'العاشر من المحرم' where DateID = 7");
    exec("update dtStrangeWords2 set WordText = 'ينضم', Root = 'ضمم' where WordID = 8");
    // Until the cache is built again the panels rightly show what it holds.
    EXPECT_EQ(completions(places.form()->lePlace), (QStringList{"المدينة", "غار حراء", "يثرب"}));

    struct Case {
        const char* cache;
        QLineEdit* edit;
        QStringList expected;
    };
    // The cache of strange words is rebuilt twice. The first round already tells both of its
    // panels, so the second also shows that a rebuild without new data leaves the list right.
    const QList<Case> cases{
        {"places", places.form()->lePlace, {"المدينة", "غار الوحي", "يثرب"}},
        {"communities", communities.form()->leCommunity, {"الأنصار", "بنو قريش"}},
        {"dates", dates.form()->leDate, {"العاشر من المحرم"}},
        {"strange-words", words.form()->leWord, {"الحداء", "ينضم"}},
        {"strange-words", roots.form()->leWord, {"حدو", "ضمم"}},
    };
    for (const Case& c : cases) {
        rebuilt(QString::fromLatin1(c.cache));
        EXPECT_EQ(completions(c.edit), c.expected) << c.cache;
    }
    // The mode still switches the list, now over the new names.
    roots.form()->rbWord->setChecked(true);
    EXPECT_EQ(completions(roots.form()->leWord), (QStringList{"الحداء", "ينضم"}));

    // What the reader sees typing the start of the name into the open panel.
    places.setLayoutDirection(Qt::RightToLeft);
    places.resize(360, 90);
    places.show();
    places.activateWindow();
    // A widget gets the keyboard focus only in an active window, so the wait must come before
    // setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&places));
    places.form()->lePlace->setFocus();
    // Typed as the keyboard does (QTest's clicks know ASCII keys only).
    for (const QChar ch : QStringLiteral("غار")) {
        // The events carry the letter as text with key code 0. Calling setText instead would not
        // count as typing and would not open the popup.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(places.form()->lePlace, &press);
    }
    QAbstractItemView* popup = places.form()->lePlace->completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000));
    // The popup holds the filtered rows. The old name also starts with غار, so a list that kept it
    // beside the new one would give two rows here.
    ASSERT_EQ(popup->model()->rowCount(), 1);
    EXPECT_EQ(popup->model()->index(0, 0).data().toString(), QStringLiteral("غار الوحي"));
    const QPixmap panel = places.grab();
    const QPixmap list = popup->grab();
    // The picture puts the list below the panel, shifted sideways by the distance between the two
    // on the screen. It is as wide as the wider one and as high as both together.
    QPixmap shot(qMax(panel.width(), list.width()), panel.height() + list.height());
    shot.fill(Qt::white);
    {
        // The painter must be gone before the pixmap is saved, hence the block of its own.
        QPainter p(&shot);
        p.drawPixmap(0, 0, panel);
        p.drawPixmap(popup->mapToGlobal(QPoint()).x() - places.mapToGlobal(QPoint()).x(), panel.height(), list);
    }
    EXPECT_TRUE(shot.save(testutil::screenPath(QStringLiteral("places-panel-completer-after-rename.png"))));
    places.form()->lePlace->completer()->popup()->close();

    // A panel made after the change lists the new names too; one that is gone is not told.
    auto late = std::make_unique<PlacesQW>(nullptr, host);
    EXPECT_EQ(completions(late->form()->lePlace), (QStringList{"المدينة", "غار الوحي", "يثرب"}));
    late.reset();
    // The host never removes a watch from its list. It skips one whose receiver is gone, which the
    // QPointer shows by turning null.
    rebuilt(QStringLiteral("places"));
}

} // namespace
