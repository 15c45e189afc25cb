/*
 * Builds a small database with a places index and a maten-names index, and offers calls that
 * operate a panel as a user would. choose comes before fill, because changing the combo replaces
 * the panel's query widget and fill writes into the widget it finds at that moment. A
 * PickListWatch has to exist before the call that may raise a pick list, since it answers the list
 * while that call is still running.
 */
#pragma once
// A small index fixture for the name panels (places and maten names) and
// helpers to drive the panels of the search page.
#include "query/ngram/indexcaches.h"
#include "search/tables/indexkindstable.h"
#include "searchui/querywidgets/matennamesqw.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/querywidgets/poetryqw.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/resolvedialog.h"
#include "searchui/querywidgets/sacredqw.h"
#include "searchui/qwcontainer.h"
#include "tests/searchui/querywidgets/indexfixture.h"
#include "tests/testutil/widgetapp.h"

#include "ui_matennamesqw.h"
#include "ui_placesqw.h"
#include "ui_poetryqw.h"
#include "ui_sacredqw.h"

#include <QComboBox>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class StackFixture : public IndexPanelsTest {
protected:
    static void SetUpTestSuite()
    {
        qRegisterMetaType<QList<QMap<QString, QString>>>();
        // The first place is stored with vowel marks and typed without them by the tests, "مد" is
        // meant to match two places, and name 12 is also reachable through its form. The two
        // indexes use separate entity numbers, so an ID taken from the wrong one is noticed.
        openIndexes(QStringLiteral("stack-fixture"),
                    {
                        "create table dtIndices (IndexID integer, IndexName text)",
                        "insert into dtIndices values (1, 'places'), (2, 'matenNames')",
                        "create table dtRelations (IndexID integer, EntityID integer)",
                        "insert into dtRelations values (1, 1), (1, 2), (1, 3), (2, 10), (2, 11), (2, 12)",
                        "create table dtPlaces2 (PlaceID integer, Name text)",
                        "insert into dtPlaces2 values (1, 'مَكَّة'), (2, 'المدينة'), (3, 'مدين')",
                        "create table dtPlacesForms (PlaceID integer, PlaceForm text)",
                        "insert into dtPlacesForms values (2, 'يثرب')",
                        "create table dtMatenNames (MatenNameID integer, Name text)",
                        "insert into dtMatenNames values (10, 'عيسى'), (11, 'موسى'), (12, 'عبد الله بن عمر')",
                        "create table dtMatenNamesForms (MatenNameID integer, MatenNameForm text)",
                        "insert into dtMatenNamesForms values (12, 'ابن عمر')",
                    },
                    {QStringLiteral("places"), QStringLiteral("matenNames")});
    }
};

// The index combo's item of an index-kinds position.
inline int comboOf(int position)
{
    // The combo has no margins item, so later kinds sit one lower: position 5 becomes item 4.
    // Margins itself must not be passed, as it would yield the item before it.
    return position < IndexKindsTable::Margins ? position : position - 1;
}

inline void choose(QWContainer* panel, int position)
{
    // QComboBox signals a changed index only, so choosing the kind already shown keeps the old
    // widget and its text.
    panel->indexCombo()->setCurrentIndex(comboOf(position));
}

// Types the text into the panel's main field, by kind.
inline void fill(QWContainer* panel, const QString& text)
{
    // Any other kind, or no widget at all, falls through untouched; the verses steps of the stack
    // scenarios rely on this.
    QueryWidget* w = panel->queryWidget();
    if (auto* p = qobject_cast<PlacesQW*>(w))
        p->form()->lePlace->setText(text);
    else if (auto* m = qobject_cast<MatenNamesQW*>(w))
        m->form()->leMatenName->setText(text);
    else if (auto* p = qobject_cast<PoetryQW*>(w))
        p->form()->lePoet->setText(text);
    else if (auto* s = qobject_cast<SacredQW*>(w))
        s->form()->leInput->setText(text);
}

// While it lives, runs `act` on each pick list that shows (first row chosen by default).
class PickListWatch {
public:
    explicit PickListWatch(std::function<void(ResolveDialog*)> act) : watch(std::move(act), false) {}

    static void pickFirst(ResolveDialog* d)
    {
        // The row must be current before OK is clicked, because the click is handled at once.
        auto* view = d->findChild<QTableView*>("listWidget");
        view->setCurrentIndex(view->model()->index(0, 0));
        d->findChild<QPushButton*>("btnOK")->click();
    }
    static void cancel(ResolveDialog* d) { d->findChild<QPushButton*>("btnCancel")->click(); }

private:
    testutil::ShownWatch<ResolveDialog> watch;
};
