// The full-text panel: its three coupled choices, the term, the refusal of a
// blank line, and the suggestions over the sample data's completion helper.
#include "tests/testutil/panelsapp.h"

#include "core/preferencesfile.h"
#include "search/completion/ftshelper.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/querywidgets/querywidgethost.h"

#include "ui_fulltextqw.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace panels;

namespace {

class FullTextPanel : public ::testing::Test {
protected:
    void SetUp() override { armSlowCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }
};

QStringList rowsOf(QAbstractItemModel* m)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r)
        rows << m->index(r, 0).data().toString();
    return rows;
}

// Delegates to the application's host but has no completion helper.
class NoHelperHost : public IQueryWidgetHost {
public:
    explicit NoHelperHost(IQueryWidgetHost* real) : real(real) {}
    Ref<IndexCache> getIndexCache(const QString& name) override { return real->getIndexCache(name); }
    PreferencesFile* preferences() override { return real->preferences(); }
    FTSHelper* ftsHelper() override { return nullptr; }
    IQueryWidgetHost* real;
};

// Types as the user does: each character as a key press, so textEdited fires.
void typeText(QLineEdit* line, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, ch == QLatin1Char(' ') ? Qt::Key_Space : 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(line, &press);
    }
}

} // namespace

TEST_F(FullTextPanel, ChoicesAndTypedLineGiveTheTerm)
{
    using Form = Ui::FullTextQWClass;
    struct Case {
        const char* name;
        std::function<void(Form*)> choose;
        QString typed;
        const char* allWords;
        const char* exactSequence;
        const char* completeWords;
        QString searchString;
    };
    const QList<Case> cases{
        {"new panel", [](Form*) {}, QStringLiteral("إنما الأعمال"), "true", "true", "true",
         QStringLiteral("إنما الأعمال")},
        {"apart, some, partial",
         [](Form* f) {
             f->rbDistFar->setChecked(true);
             f->rbAnyWord->setChecked(true);
             f->rbPartialWords->setChecked(true);
         },
         QStringLiteral("الأعمال النيات"), "false", "false", "false", QStringLiteral("الأعمال النيات")},
        {"apart, all words", [](Form* f) { f->rbDistFar->setChecked(true); }, QStringLiteral("الأعمال النيات"), "true",
         "false", "true", QStringLiteral("الأعمال النيات")},
        {"back to in sequence forces all words",
         [](Form* f) {
             f->rbDistFar->setChecked(true);
             f->rbAnyWord->setChecked(true);
             f->rbDistNear->setChecked(true);
         },
         QStringLiteral("بدء الوحى"), "true", "true", "true", QStringLiteral("بدء الوحى")},
        {"tatweel, double blank and final yeh", [](Form*) {}, QStringLiteral("النبـــي  صلـى"), "true", "true", "true",
         QStringLiteral("النبى صلى")},
        {"harakat are kept", [](Form*) {}, QStringLiteral("إِنَّمَا"), "true", "true", "true", QStringLiteral("إِنَّمَا")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FullTextQW w(nullptr, appHost());
        c.choose(w.form());
        EXPECT_EQ(w.form()->gbSearchOption2->isEnabled(), w.form()->rbDistFar->isChecked());
        w.form()->leInput->setText(c.typed);
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(term.value("_entityType"), "text");
        EXPECT_EQ(term.value("allWords"), c.allWords);
        EXPECT_EQ(term.value("exactSequence"), c.exactSequence);
        EXPECT_EQ(term.value("completeWords"), c.completeWords);
        EXPECT_EQ(term.value("searchString"), c.searchString);
        EXPECT_FALSE(term.contains("queryTitle"));
        EXPECT_EQ(w.form()->leInput->text(), c.searchString);
    }
}

TEST_F(FullTextPanel, NewPanelStartsInSequenceAllWordsWholeWords)
{
    FullTextQW w(nullptr, appHost());
    EXPECT_TRUE(w.form()->rbDistNear->isChecked());
    EXPECT_TRUE(w.form()->rbAllWords->isChecked());
    EXPECT_TRUE(w.form()->rbFullWords->isChecked());
    EXPECT_FALSE(w.form()->gbSearchOption2->isEnabled());
    EXPECT_EQ(w.objectName(), "FullTextQWClass");
}

TEST_F(FullTextPanel, BlankLineIsRefusedWithTheBox)
{
    // Marks without a letter are no words either: they would match almost every text.
    for (const QString& typed : {QString(), QStringLiteral("   "), QString::fromUtf16(u"\u064E"),
                                 QString::fromUtf16(u"\u0651\u064E \u0670")}) {
        armFastCloser();
        FullTextQW w(nullptr, appHost());
        w.form()->leInput->setText(typed);
        EXPECT_FALSE(w.resolveParams());
        const QList<testutil::ClosedBox> boxes = testutil::closedBoxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.at(0).title, QStringLiteral("النص"));
        EXPECT_EQ(boxes.at(0).text, QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى النص"));
        EXPECT_EQ(w.form()->leInput->text(), typed);
    }
}

TEST_F(FullTextPanel, LineTakesArabicLettersHarakatAndBlanksOnly)
{
    FullTextQW w(nullptr, appHost());
    const QValidator* v = w.form()->leInput->validator();
    ASSERT_NE(v, nullptr);
    const QList<QPair<QString, bool>> cases{
        {QStringLiteral("إِنَّمَا الأعمال"), true},  {QStringLiteral("النبـى"), true}, {QStringLiteral("حديث 12"), false},
        {QStringLiteral("حديث ١٢"), false},      {QStringLiteral("abc"), false},   {QStringLiteral("الأعمال،"), true},
        {QStringLiteral("مَٰلِكِ يَوۡمِ ٱلدِّينِ"), true}, // a verse pasted from the mushaf
    };
    for (const auto& c : cases) {
        QString text = c.first;
        int pos = text.size();
        EXPECT_EQ(v->validate(text, pos) != QValidator::Invalid, c.second) << c.first.toStdString();
    }
}

// A line copied from a text: its ornaments go and its thin spaces become blanks
// before the validator judges it; a madda written as a mark after alef and a
// typed tatweel find what the plain spelling finds.
TEST_F(FullTextPanel, PastedLinesAsTheTextsWriteThem)
{
    FullTextQW w(nullptr, appHost());
    QLineEdit* line = w.form()->leInput;
    line->setText(QStringLiteral("إنما الأعمال بالنيات"));
    const QList<qint32> plain = textsOf(termOf(w));
    ASSERT_TRUE(plain.contains(2));

    line->clear();
    line->insert(QStringLiteral("\u06DE إنما\u2009الأعمال بالنيات \u06E9")); // as a paste inserts it
    EXPECT_EQ(line->text(), QStringLiteral(" إنما الأعمال بالنيات "));
    EXPECT_EQ(textsOf(termOf(w)), plain);

    // The validator's own verdict on a line that holds them.
    QString pasted = QStringLiteral("قال\u2009۞ رسول الله ۩");
    int pos = pasted.size();
    EXPECT_NE(line->validator()->validate(pasted, pos), QValidator::Invalid);
    EXPECT_EQ(pasted, QStringLiteral("قال  رسول الله "));
    EXPECT_EQ(pos, pasted.size());

    const struct {
        QString typed, plainSpelling;
    } spellings[] = {
        {QStringLiteral("الا\u0653خر"), QStringLiteral("الآخر")},
        {QStringLiteral("بالـله"), QStringLiteral("بالله")},
    };
    for (const auto& c : spellings) {
        line->setText(c.plainSpelling);
        const QList<qint32> expected = textsOf(termOf(w));
        EXPECT_FALSE(expected.isEmpty()) << c.plainSpelling.toStdString();
        line->clear();
        line->insert(c.typed);
        EXPECT_EQ(line->text(), c.typed);
        EXPECT_EQ(textsOf(termOf(w)), expected) << c.typed.toStdString();
    }
}

// A line pasted with its punctuation finds what its words find: separators,
// quotes and question marks are blanks before the validator judges the line.
TEST_F(FullTextPanel, PastedPunctuationIsABlank)
{
    FullTextQW w(nullptr, appHost());
    QLineEdit* line = w.form()->leInput;
    const struct {
        QString pasted, words;
    } cases[] = {
        {QStringLiteral("«إنما الأعمال بالنيات»،"), QStringLiteral("إنما الأعمال بالنيات")},
        {QStringLiteral("\"إنما الأعمال\" (بالنيات)."), QStringLiteral("إنما الأعمال بالنيات")},
        {QStringLiteral("قال: رسول الله؟"), QStringLiteral("قال رسول الله")},
        {QStringLiteral("{رسول الله}?؛"), QStringLiteral("رسول الله")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        line->setText(c.words);
        const QList<qint32> expected = textsOf(termOf(w));
        EXPECT_FALSE(expected.isEmpty());
        line->clear();
        line->insert(c.pasted); // as a paste inserts it
        EXPECT_EQ(line->text().simplified(), c.words);
        EXPECT_EQ(textsOf(termOf(w)), expected);
    }
}

TEST_F(FullTextPanel, TermsFindTheSampleTexts)
{
    FullTextQW w(nullptr, appHost());
    w.form()->leInput->setText(QStringLiteral("إنما الأعمال بالنيات"));
    const QList<qint32> exact = textsOf(termOf(w));
    // Bukhari's first hadith has the words; Muslim's 1907 gives only its chain.
    EXPECT_TRUE(exact.contains(2)) << exact.size();
    EXPECT_FALSE(exact.contains(34));

    w.form()->rbDistFar->setChecked(true);
    w.form()->rbAnyWord->setChecked(true);
    w.form()->leInput->setText(QStringLiteral("بالنيات الوحى"));
    EXPECT_GT(hitsOf(termOf(w)), exact.size());
}

TEST_F(FullTextPanel, PastedVerseAndTypedWordsFindTheQuotingText)
{
    // Muslim 395 quotes the Fatiha as the mushaf writes it (text 40); the line
    // goes through the panel's normaliser as the reader's search does.
    FullTextQW w(nullptr, appHost());
    for (const QString& typed : {QStringLiteral("مَٰلِكِ يَوۡمِ ٱلدِّينِ"), QStringLiteral("مالك يوم الدين"),
                                 QStringLiteral("ملك يوم الدين"), QStringLiteral("رب العالمين")}) {
        w.form()->leInput->setText(typed);
        EXPECT_TRUE(textsOf(termOf(w)).contains(40)) << typed.toStdString();
    }
}

TEST_F(FullTextPanel, SuggestionsFollowTheTypedLine)
{
    ASSERT_NE(app()->getFtsHelper(), nullptr);
    FullTextQW w(nullptr, appHost());
    QLineEdit* line = w.form()->leInput;
    ASSERT_NE(line->completer(), nullptr);
    QAbstractItemModel* model = line->completer()->model();
    ASSERT_NE(qobject_cast<CompleterItemModel*>(model), nullptr);

    typeText(line, QStringLiteral("إن"));
    EXPECT_EQ(model->rowCount(), 0) << "two letters ask for nothing";
    typeText(line, QStringLiteral("م"));
    const QStringList first = rowsOf(model);
    ASSERT_FALSE(first.isEmpty());
    for (const QString& row : first)
        EXPECT_TRUE(row.startsWith(QStringLiteral("إنم"))) << row.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("إنما")));

    typeText(line, QStringLiteral("ا ا"));
    const QStringList beforeSecond = rowsOf(model);
    typeText(line, QStringLiteral("ل"));
    // one letter of a second word kept the rows; the second letter asked again
    const QStringList second = rowsOf(model);
    EXPECT_NE(second, beforeSecond);
    ASSERT_FALSE(second.isEmpty());
    for (const QString& row : second)
        EXPECT_TRUE(row.startsWith(QStringLiteral("إنما ال"))) << row.toStdString();

    // Only the user's edits recompute: a resolve writing the line back does not.
    EXPECT_TRUE(w.resolveParams());
    EXPECT_EQ(rowsOf(model), second);

    line->clear();
    typeText(line, QStringLiteral("   "));
    EXPECT_EQ(model->rowCount(), 0) << "blanks only clear the rows";

    // Partial words widen what a fragment finds.
    line->clear();
    typeText(line, QStringLiteral("عمال"));
    const QStringList whole = rowsOf(model);
    w.form()->rbPartialWords->setChecked(true);
    const QStringList partial = rowsOf(model);
    EXPECT_NE(partial, whole);
    EXPECT_FALSE(partial.isEmpty());

    // Return closes the popup before the search.
    w.show();
    line->completer()->complete();
    ASSERT_TRUE(line->completer()->popup()->isVisible());
    w.beforeSubmit();
    EXPECT_FALSE(line->completer()->popup()->isVisible());
}

TEST_F(FullTextPanel, PreferenceDecidesAtCreationWhetherThereIsACompleter)
{
    PreferencesFile* prefs = app()->getPreferences();
    ASSERT_NE(prefs, nullptr);
    FullTextQW before(nullptr, appHost());
    ASSERT_TRUE(prefs->setFlagCount(QStringLiteral("FTSHSettings"), false, 3));
    FullTextQW off(nullptr, appHost());
    EXPECT_EQ(off.form()->leInput->completer(), nullptr);
    EXPECT_NE(before.form()->leInput->completer(), nullptr);
    ASSERT_TRUE(prefs->setFlagCount(QStringLiteral("FTSHSettings"), true, 3));

    // A missing value reads as on, and the defaults are stored.
    ASSERT_TRUE(prefs->setValue(QStringLiteral("FTSHSettings"), QString()));
    FullTextQW defaulted(nullptr, appHost());
    EXPECT_NE(defaulted.form()->leInput->completer(), nullptr);
    EXPECT_EQ(prefs->value(QStringLiteral("FTSHSettings")), "1;3");
}

TEST_F(FullTextPanel, CompleterWithoutTheHelperOffersNothingAndKeepsWorking)
{
    NoHelperHost host(appHost());
    {
        FullTextQW w(nullptr, &host);
        ASSERT_NE(w.form()->leInput->completer(), nullptr);
        typeText(w.form()->leInput, QStringLiteral("إنما الأعمال"));
        EXPECT_EQ(w.form()->leInput->completer()->model()->rowCount(), 0);
        const QMap<QString, QString> term = termOf(w);
        EXPECT_EQ(term.value("searchString"), QStringLiteral("إنما الأعمال"));
    }
}
