// The panels that resolve one name: duals, narrator criticism, famous,
// communities and dates, over the sample data's caches and famous table.
#include "tests/testutil/panelsapp.h"

#include "searchui/querywidgets/communitiesqw.h"
#include "searchui/querywidgets/datesqw.h"
#include "searchui/querywidgets/dualsqw.h"
#include "searchui/querywidgets/famousqw.h"
#include "searchui/querywidgets/garhqw.h"

#include "ui_communitiesqw.h"
#include "ui_datesqw.h"
#include "ui_dualsqw.h"
#include "ui_famousqw.h"
#include "ui_garhqw.h"

#include <QAbstractItemView>
#include <QCompleter>

#include <gtest/gtest.h>

using namespace panels;

namespace {

// The slow closer is the normal state in these tests. Calls that are expected to end in a message
// box go through boxesOf, which swaps the fast one in for their duration.
class NamedPanels : public ::testing::Test {
protected:
    void SetUp() override { armSlowCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }
};

// Runs a resolve that should open a box and returns the boxes closed meanwhile. The resolve's own
// answer goes out through the pointer, which must not be null, because the return value is taken
// by the list.
QList<testutil::ClosedBox> boxesOf(const std::function<bool()>& resolve, bool* result)
{
    armFastCloser();
    *result = resolve();
    // Read the list before the slow closer is armed again, so that the copy holds just what this
    // resolve opened.
    QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
    armSlowCloser();
    return boxes;
}

} // namespace

// A typed part of a name is resolved to one person, and the term carries the ID, the full name and
// both roles as "true" or "false" strings. The roles are written even when unticked: master alone
// gives isMaster "true" and isStudent "false".
TEST_F(NamedPanels, DualsTermAndItsSearch)
{
    struct Case {
        bool master;
        bool student;
        const char* isMaster;
        const char* isStudent;
    };
    for (const Case& c :
         {Case{true, false, "true", "false"}, Case{false, true, "false", "true"}, Case{true, true, "true", "true"}}) {
        DualsQW w(nullptr, appHost());
        w.form()->chkIsMaster->setChecked(c.master);
        w.form()->chkIsStudent->setChecked(c.student);
        w.form()->lePersonName->setText(QStringLiteral("علقمـة")); // tatweel dropped before the lookup
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(term.value("_entityType"), "duals");
        EXPECT_EQ(term.value("personID"), "5");
        EXPECT_EQ(term.value("name"), QStringLiteral("علقمة بن وقاص الليثى"));
        EXPECT_EQ(term.value("isMaster"), c.isMaster);
        EXPECT_EQ(term.value("isStudent"), c.isStudent);
        // Unlike the garh, communities and dates terms, this one has no title of its own.
        EXPECT_FALSE(term.contains("queryTitle"));
        // The line edit is rewritten with the full name that was found, so the user sees which
        // person is searched for.
        EXPECT_EQ(w.form()->lePersonName->text(), QStringLiteral("علقمة بن وقاص الليثى"));
        EXPECT_GT(hitsOf(term), 0) << c.isMaster << c.isStudent;
    }
}

TEST_F(NamedPanels, DualsRefusals)
{
    struct Case {
        bool checked;
        QString typed;
        QString text;
    };
    // The first row fails on both counts, no box ticked and no name, and must report the check
    // boxes; that fixes the order of the tests. Two spaces count as no text, while a word that
    // matches nobody gets its own message.
    const QList<Case> cases{
        // the check boxes are tested before the name
        {false, QString(),
         QStringLiteral("يجب اختيار نوع البحث: البحث عن الشخص ( شيخًا – تلميذًا – أو كليهما ) للاستمرار")},
        {false, QStringLiteral("علقمة"),
         QStringLiteral("يجب اختيار نوع البحث: البحث عن الشخص ( شيخًا – تلميذًا – أو كليهما ) للاستمرار")},
        {true, QStringLiteral("  "), QStringLiteral("لم يتم إدخال أى نص للبحث عنه")},
        {true, QStringLiteral("ززززز"), QStringLiteral("لم يتم العثور على اسم راوٍ يحتوى نص البحث المحدد.")},
    };
    for (const Case& c : cases) {
        DualsQW w(nullptr, appHost());
        // Only the master box is set here. The rows with false therefore also rely on the student
        // box being unticked in a new panel.
        w.form()->chkIsMaster->setChecked(c.checked);
        w.form()->lePersonName->setText(c.typed);
        // Starts as true so that the check below can pass only if the resolve really answered
        // false.
        bool ok = true;
        const QList<testutil::ClosedBox> boxes = boxesOf([&] { return w.resolveParams(); }, &ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.at(0).title, QStringLiteral("فهرس الثنائيات"));
        EXPECT_EQ(boxes.at(0).text, c.text);
    }
}

// Each of the three modes has its own search number, ID key and text key. The test goes through
// them and makes sure that a term never mixes keys of two modes.
TEST_F(NamedPanels, GarhModesGiveTheirKeysAndFindTexts)
{
    using Form = Ui::GarhQWClass;
    struct Case {
        // A function from form to button, because the form belongs to a panel that is created only
        // later, inside the loop.
        std::function<QRadioButton*(Form*)> button;
        QString typed;
        QString pick; // the pick list's row to take, when several match
        const char* search;
        const char* idKey;
        const char* id;
        const char* textKey;
        QString text;
        QString label;
    };
    // The first row finds one entry from a part of its text, and the term gets the whole statement
    // with ID 5. The second types a complete entry and still has to choose from a list, so an
    // exact match does not end the lookup by itself. Its pick leads to ID 3.
    const QList<Case> cases{
        {[](Form* f) { return f->rbJudgment; }, QStringLiteral("صدوق"), QString(), "0", "gradeID", "5", "gradeStatment",
         QStringLiteral("صدوق ربما وهم"), QStringLiteral("الحكم")},
        {[](Form* f) { return f->rbJudgment; }, QStringLiteral("ثقة حافظ"), QStringLiteral("ثقة حافظ"), "0", "gradeID",
         "3", "gradeStatment", QStringLiteral("ثقة حافظ"), QStringLiteral("الحكم")},
        {[](Form* f) { return f->rbRawy; }, QStringLiteral("مالك بن أنس"), QString(), "1", "rawyID", "8", "rawy",
         QStringLiteral("مالك بن أنس"), QStringLiteral("الراوى")},
        {[](Form* f) { return f->rbJudger; }, QStringLiteral("معين"), QString(), "2", "judgerID", "131", "judger",
         QStringLiteral("يحيى بن معين"), QStringLiteral("القائل")},
    };
    const QStringList allIdKeys{"gradeID", "rawyID", "judgerID", "gradeStatment", "rawy", "judger"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        GarhQW w(nullptr, appHost());
        // Grades are the default mode of a new panel; the first two rows merely confirm the button
        // that is already set.
        EXPECT_TRUE(w.form()->rbJudgment->isChecked());
        c.button(w.form())->setChecked(true);
        w.form()->leInput->setText(c.typed);
        PickSeen seen;
        // The pick has to be prepared before termOf, because the list opens inside that call and
        // the test gets control back only once it is answered.
        if (!c.pick.isEmpty())
            pickOnNextList(&seen, c.pick);
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(seen.shown, !c.pick.isEmpty());
        if (seen.shown) {
            EXPECT_EQ(seen.prompt, QStringLiteral("اختر %1 من القائمة:").arg(c.label));
        }
        EXPECT_EQ(term.value("_entityType"), "garh");
        EXPECT_EQ(term.value("search"), c.search);
        EXPECT_EQ(term.value(c.idKey), c.id);
        EXPECT_EQ(term.value(c.textKey), c.text);
        // Of the six keys only the ID and text of the chosen mode may be present. For the rawy
        // mode these are rawyID and rawy, and the other four must be missing.
        for (const QString& other : allIdKeys) {
            if (other != QLatin1String(c.idKey) && other != QLatin1String(c.textKey)) {
                EXPECT_FALSE(term.contains(other)) << other.toStdString();
            }
        }
        // The two-argument form of arg() fills both places in one pass, so a percent sign inside
        // the found text could not be taken for a placeholder.
        EXPECT_EQ(term.value("queryTitle"), QStringLiteral("فهرس الجرح والتعديل عن %1 (%2)").arg(c.label, c.text));
        EXPECT_GT(hitsOf(term), 0);
    }
}

// Checks that the mode is read at each resolve and that a failed resolve leaves the stored result
// alone. The text stays the same while the mode changes from narrators, where it is found, to
// grades, where it is not.
TEST_F(NamedPanels, GarhLooksTheSameTextUpInTheChosenMode)
{
    GarhQW w(nullptr, appHost());
    w.form()->rbRawy->setChecked(true);
    w.form()->leInput->setText(QStringLiteral("مالك بن أنس"));
    // ASSERT, since the later check for a kept "8" means nothing unless this first resolve
    // succeeded.
    ASSERT_EQ(termOf(w).value("rawyID"), "8");
    w.form()->rbJudgment->setChecked(true);
    bool ok = true;
    const QList<testutil::ClosedBox> boxes = boxesOf([&] { return w.resolveParams(); }, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("لم يتم العثور على عنصر يحتوى نص البحث المحدد."));
    // the earlier resolve still fills the term
    QMap<QString, QString> term;
    // fillParams does not look anything up again; it writes what the last successful resolve
    // stored, here still the narrator and not the grade now selected. Callers therefore have to
    // look at the answer of resolveParams first.
    w.fillParams(term);
    EXPECT_EQ(term.value("rawyID"), "8");

    // A single space is a blank line and not a failed lookup, so the message differs from the one
    // above.
    w.form()->leInput->setText(QStringLiteral(" "));
    const QList<testutil::ClosedBox> blank = boxesOf([&] { return w.resolveParams(); }, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(blank.size(), 1);
    EXPECT_EQ(blank.at(0).text, QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس."));
}

// Follows one panel through four states: a single match, the list for an empty line, a cancelled
// choice and a text without a match. The steps build on each other, as the cancel is checked
// against the subject resolved first.
TEST_F(NamedPanels, FamousSubjectResolvedFromTheTable)
{
    FamousQW w(nullptr, appHost());
    w.form()->leName->setText(QStringLiteral("الأعمال"));
    const QMap<QString, QString> term = termOf(w);
    EXPECT_EQ(term.value("_entityType"), "famous");
    EXPECT_EQ(term.value("subject"), QStringLiteral("إنما الأعمال بالنيات"));
    EXPECT_EQ(w.form()->leName->text(), QStringLiteral("إنما الأعمال بالنيات"));
    QList<qint32> texts = textsOf(term);
    // Sorted first, because the test fixes which texts are found and not the order in which the
    // search returns them.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (QList<qint32>{2, 34}));

    // An empty line offers every subject, ascending; a cancel keeps the last one.
    w.form()->leName->clear();
    PickSeen seen;
    // The empty pick stands for cancelling the list, so the resolve below has to answer false
    // although subjects were on offer.
    pickOnNextList(&seen, QString());
    EXPECT_FALSE(w.resolveParams());
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("فهرس الأحاديث المسماه"));
    EXPECT_EQ(seen.prompt, QStringLiteral("اختر مسمى حديث من القائمة:"));
    EXPECT_EQ(seen.offered.size(), 6);
    QStringList sorted = seen.offered;
    // Sorts with QString's own comparison, which goes by character code and not by the rules of a
    // locale. The panel's list must be in that same order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(seen.offered, sorted);
    QMap<QString, QString> kept;
    // The cancelled resolve did not clear the stored subject, even though the line edit had been
    // emptied.
    w.fillParams(kept);
    EXPECT_EQ(kept.value("subject"), QStringLiteral("إنما الأعمال بالنيات"));

    w.form()->leName->setText(QStringLiteral("ززززز"));
    bool ok = true;
    const QList<testutil::ClosedBox> boxes = boxesOf([&] { return w.resolveParams(); }, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("لم يتم العثور على مسمى حديث يحتوى نص البحث المحدد."));
}

// An entry can be found through any of its forms, and the term and title then carry the form that
// matched and not the entry's main name. "عاشوراء" and "العاشر" both lead to date 1, but with two
// different texts.
TEST_F(NamedPanels, CommunitiesAndDatesResolveOverEveryNameForm)
{
    struct Case {
        const char* kind;
        QString typed;
        const char* id;
        QString text; // the form in which the text was found
    };
    // Several rows also test the normalising of the typed text: tatweel is dropped, a double space
    // becomes one, a final yeh matches its undotted form and harakat do not count.
    const QList<Case> cases{
        {"communities", QStringLiteral("للأنصار"), "1", QStringLiteral("للأنصار")},
        {"communities", QStringLiteral("مهاجر"), "2", QStringLiteral("المهاجرون")},
        {"communities", QStringLiteral("بنـى  اسرائيل"), "4", QStringLiteral("بنى اسرائيل")},
        {"dates", QStringLiteral("عاشوراء"), "1", QStringLiteral("يوم عاشوراء")},
        {"dates", QStringLiteral("العاشر"), "1", QStringLiteral("العاشر من المحرم")},
        {"dates", QStringLiteral("رمضـان"), "4", QStringLiteral("شهر رمضان")},
        {"dates", QStringLiteral("ذي الحجة"), "2", QStringLiteral("التاسع من ذى الحجة")}, // final yeh
        {"dates", QStringLiteral("رَمَضَان"), "4", QStringLiteral("شهر رمضان")},             // harakat ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const bool comm = QLatin1String(c.kind) == QLatin1String("communities");
        // The form accessor belongs to the concrete class, so each branch takes its line edit
        // before the panel goes into the base pointer, which then owns it.
        std::unique_ptr<QueryWidget> w;
        QLineEdit* line = nullptr;
        if (comm) {
            auto* p = new CommunitiesQW(nullptr, appHost());
            line = p->form()->leCommunity;
            w.reset(p);
        } else {
            auto* p = new DatesQW(nullptr, appHost());
            line = p->form()->leDate;
            w.reset(p);
        }
        line->setText(c.typed);
        const QMap<QString, QString> term = termOf(*w);
        EXPECT_EQ(term.value("_entityType"), c.kind);
        // The two panels behave alike and differ in their key names: commID and comm against
        // dateID and date.
        EXPECT_EQ(term.value(comm ? "commID" : "dateID"), c.id);
        EXPECT_EQ(term.value(comm ? "comm" : "date"), c.text);
        EXPECT_EQ(term.value("queryTitle"), comm ? QStringLiteral("فهرس القبائل والجماعات عن (%1)").arg(c.text)
                                                 : QStringLiteral("فهرس الأيام التاريخية عن (%1)").arg(c.text));
        EXPECT_EQ(line->text(), c.text);
        EXPECT_GT(hitsOf(term), 0);
    }
}

// The pick list and the completer draw on the same entries at different depth: the list has one
// row per entry, the completer one per name form.
TEST_F(NamedPanels, CommunitiesBlankOffersEveryEntryAndCompleterEveryForm)
{
    CommunitiesQW w(nullptr, appHost());
    PickSeen seen;
    // The line edit is left as constructed, so the resolve in termOf finds it empty and offers the
    // full list.
    pickOnNextList(&seen, QStringLiteral("العرب"));
    const QMap<QString, QString> term = termOf(w);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("فهرس القبائل والجماعات"));
    EXPECT_EQ(seen.prompt, QStringLiteral("اختر اسم قبيلة/جماعة من القائمة:"));
    // Compares the whole list, so a missing entry, an extra form or a changed order would all
    // fail. "للأنصار", which the completer knows, must not appear here.
    EXPECT_EQ(seen.offered,
              (QStringList{QStringLiteral("الأنصار"), QStringLiteral("العرب"), QStringLiteral("المهاجرون"),
                           QStringLiteral("اليهود"), QStringLiteral("بنو إسرائيل")}));
    EXPECT_EQ(term.value("commID"), "5");

    QCompleter* completer = w.form()->leCommunity->completer();
    ASSERT_NE(completer, nullptr);
    QStringList listed;
    // Collects column 0 in its display role, which is the text the user sees in the proposals.
    for (int r = 0; r < completer->model()->rowCount(); ++r)
        listed << completer->model()->index(r, 0).data().toString();
    for (const char* form : {"الأنصار", "للأنصار", "المهاجره", "بنى اسرائيل", "عرب"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(form))) << form;
    // Five main names and nine further forms make 14 rows. New sample entries change this number
    // as well as the list above.
    EXPECT_EQ(listed.size(), 5 + 9);

    // Return closes the proposals first.
    w.show();
    // The prefix is set by hand because no key is pressed here. Names such as "العرب" begin with
    // it, so complete() has something to show.
    completer->setCompletionPrefix(QStringLiteral("ال"));
    completer->complete();
    ASSERT_TRUE(completer->popup()->isVisible());
    // The popup was visible just before, so this call is what closes it. Without it the proposals
    // could stay open over whatever the submit shows next.
    w.beforeSubmit();
    EXPECT_FALSE(completer->popup()->isVisible());

    DatesQW dates(nullptr, appHost());
    ASSERT_NE(dates.form()->leDate->completer(), nullptr);
    bool ok = true;
    dates.form()->leDate->setText(QStringLiteral("ززززز"));
    const QList<testutil::ClosedBox> boxes = boxesOf([&] { return dates.resolveParams(); }, &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.at(0).title, QStringLiteral("فهرس الأيام التاريخية"));
    EXPECT_EQ(boxes.at(0).text, QStringLiteral("لم يتم العثور على يوم تاريخى يحوى النص المحدد."));
}

// All five name lines are put through the same texts, so one panel cannot drift from the rule:
// Arabic letters with harakat or tatweel are accepted, digits of either kind and other letters are
// not.
TEST_F(NamedPanels, NameLinesRefuseDigitsAndOtherScripts)
{
    DatesQW dates(nullptr, appHost());
    CommunitiesQW comm(nullptr, appHost());
    FamousQW famous(nullptr, appHost());
    GarhQW garh(nullptr, appHost());
    DualsQW duals(nullptr, appHost());
    const QList<QLineEdit*> lines{dates.form()->leDate, comm.form()->leCommunity, famous.form()->leName,
                                  garh.form()->leInput, duals.form()->lePersonName};
    const QList<QPair<QString, bool>> cases{
        {QStringLiteral("يوم عَرَفَة"), true}, {QStringLiteral("عرفـة"), true},   {QStringLiteral("عرفة 9"), false},
        {QStringLiteral("عرفة ٩"), false},  {QStringLiteral("عرفة ی"), false}, // Farsi yeh
        {QStringLiteral("ٱلعرب"), true}, // alef wasla: a pasted verse; the normaliser folds it
        {QStringLiteral("abc"), false},
    };
    for (QLineEdit* line : lines) {
        const QValidator* v = line->validator();
        // A line without a validator must stop the test here, since the loop below calls through
        // the pointer.
        ASSERT_NE(v, nullptr) << line->objectName().toStdString();
        for (const auto& c : cases) {
            // validate() takes text and cursor by non-const reference and may change them, so
            // every call gets fresh copies with the cursor at the end.
            QString text = c.first;
            int pos = text.size();
            // Only Invalid keeps a text out of the line edit. Intermediate means that typing may
            // go on, so it counts as accepted here.
            EXPECT_EQ(v->validate(text, pos) != QValidator::Invalid, c.second)
                << line->objectName().toStdString() << " " << c.first.toStdString();
        }
    }
}
