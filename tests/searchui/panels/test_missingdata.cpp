// A broken data folder at the user's search: every panel that needs an index
// cache or the famous table refuses with a box and logs the cause, and the
// program goes on.
#include "tests/testutil/panelsapp.h"

#include "searchui/querywidgets/chainsqw.h"
#include "searchui/querywidgets/communitiesqw.h"
#include "searchui/querywidgets/datesqw.h"
#include "searchui/querywidgets/dualsqw.h"
#include "searchui/querywidgets/famousqw.h"
#include "searchui/querywidgets/garhqw.h"
#include "searchui/querywidgets/matennamesqw.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/strangewordsqw.h"

#include "ui_chainsqw.h"
#include "ui_communitiesqw.h"
#include "ui_datesqw.h"
#include "ui_dualsqw.h"
#include "ui_famousqw.h"
#include "ui_garhqw.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace panels;

namespace {

// No caches, and the famous table cannot be read.
class BrokenHost : public IQueryWidgetHost {
public:
    // Whatever index name is asked for, the answer is an empty reference, so one host serves every
    // panel in the test.
    Ref<IndexCache> getIndexCache(const QString&) override { return Ref<IndexCache>(); }
    QStringList famousSubjects(const QString&, bool& failed) override
    {
        // The flag tells a failed read from a table that simply holds no subjects; the empty list
        // alone would look the same in both cases.
        failed = true;
        return QStringList();
    }
};

// The broken host is a fixture member, so it outlives the panels, which the test body creates and
// destroys while they hold its address.
class MissingData : public ::testing::Test {
protected:
    void SetUp() override { armFastCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }
    BrokenHost broken;
};

} // namespace

// Runs getParams on each panel with input that would otherwise be looked up, so that the missing
// data is the reason for the refusal. Each case must give exactly one message box, an untouched
// term and one new log line.
TEST_F(MissingData, EveryLookupPanelRefusesWithABoxAndALogLine)
{
    struct Case {
        const char* name;
        // A factory and not a ready panel: each widget is built only when its turn comes, after
        // the closer is armed and the log lines are counted.
        std::function<QueryWidget*()> make;
        QString title;
        QString logLine;
    };
    // Fills the first line edit found under the panel, which spares a form accessor per class. The
    // panel must have at least one line edit, since first() may not be called on an empty list.
    // Returning the base pointer gives the factories their common type.
    const auto typed = [](QueryWidget* w, const QString& text) {
        w->findChildren<QLineEdit*>().first()->setText(text);
        return w;
    };
    const QList<Case> cases{
        {"chains", [&] { return typed(new ChainsQW(nullptr, &broken), QStringLiteral("سفيان")); },
         QStringLiteral("فهرس السلاسل"), "[ChainsQW:Resolve] could not get indexCache for persons."},
        {"duals",
         [&] {
             auto* w = new DualsQW(nullptr, &broken);
             // The duals panel tests its check boxes before the name, so without a ticked one it
             // would refuse with a different text and never reach the index cache.
             w->form()->chkIsMaster->setChecked(true);
             return typed(w, QStringLiteral("سفيان"));
         },
         QStringLiteral("فهرس الثنائيات"), "[DualsQW:Resolve] could not get indexCache for persons."},
        {"garh grades", [&] { return typed(new GarhQW(nullptr, &broken), QStringLiteral("ثقة")); },
         QStringLiteral("فهرس الجرح والتعديل"),
         "[GarhQW:Resolve] could not get indexCache for an element of the garh index."},
        {"garh critics",
         [&] {
             auto* w = new GarhQW(nullptr, &broken);
             // The critics mode expects the same title and log line as the default grades mode
             // above, so the two garh cases differ only in the button.
             w->form()->rbJudger->setChecked(true);
             return typed(w, QStringLiteral("معين"));
         },
         QStringLiteral("فهرس الجرح والتعديل"),
         "[GarhQW:Resolve] could not get indexCache for an element of the garh index."},
        {"famous", [&] { return typed(new FamousQW(nullptr, &broken), QStringLiteral("الأعمال")); },
         QStringLiteral("فهرس الأحاديث المسماه"), "[FamousQW:Resolve] could not get famous list from database."},
        {"communities", [&] { return typed(new CommunitiesQW(nullptr, &broken), QStringLiteral("الأنصار")); },
         QStringLiteral("فهرس القبائل والجماعات"), "[CommunitiesQW:Resolve] could not get indexCache for communities."},
        {"dates", [&] { return typed(new DatesQW(nullptr, &broken), QStringLiteral("عرفة")); },
         QStringLiteral("فهرس الأيام التاريخية"), "[DatesQW:Resolve] could not get indexCache for dates."},
        {"places", [&] { return typed(new PlacesQW(nullptr, &broken), QStringLiteral("مكة")); },
         QStringLiteral("فهرس الأماكن والبلدان"), "[QueryWidget] index cache 'places' doesn't exist"},
        {"maten names", [&] { return typed(new MatenNamesQW(nullptr, &broken), QStringLiteral("موسى")); },
         QStringLiteral("فهرس أعلام المتن"), "[QueryWidget] index cache 'matenNames' doesn't exist"},
        {"strange words", [&] { return typed(new StrangeWordsQW(nullptr, &broken), QStringLiteral("درع")); },
         QStringLiteral("فهرس الألفاظ الغريبة"), "[StrangeWordsQW:Resolve] could not get indexCache for strangewords."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Arming again for each case goes with the check for exactly one box below, which needs
        // the boxes of earlier cases out of the list.
        armFastCloser();
        // The log keeps growing through the test and the two garh cases share a line, so the check
        // compares counts: the second garh case starts one higher than the first did.
        const int logBefore = logText().count(c.logLine);
        // The panels have no parent, so this pointer is their sole owner. It also frees the panel
        // when an ASSERT leaves the test early.
        std::unique_ptr<QueryWidget> w(c.make());
        QMap<QString, QString> term;
        EXPECT_FALSE(w->getParams(term));
        // A refusal must not leave a half-filled term behind, such as an entity type without its
        // ID.
        EXPECT_TRUE(term.isEmpty());
        const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
        // ASSERT and not EXPECT, because the lines below read element 0.
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.at(0).className, "QMessageBox");
        EXPECT_EQ(boxes.at(0).title, c.title);
        EXPECT_TRUE(boxes.at(0).text.startsWith(QStringLiteral("تعذر البحث"))) << boxes.at(0).text.toStdString();
        EXPECT_EQ(logText().count(c.logLine), logBefore + 1);
    }
}
