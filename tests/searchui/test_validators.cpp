/*
 * Checks which texts the query fields' validators admit, and which of them rewrite the text. Most
 * tests call validate directly and compare both the returned state and the text left behind, since
 * validate takes the text by reference. One test goes through a line edit to show the effect on
 * typing. The suite needs the Arabic default locale, because the expected digits are Arabic-Indic.
 */
#include "searchui/validators.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QKeyEvent>

namespace {

class Validators : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(testutil::kArabicLocale); }
};

// Takes the text by value, so literals can be passed and a rewrite by the validator is not seen
// here; tests that care about the text call validate themselves. The cursor is put at the end, as
// after typing.
QValidator::State check(const QValidator& v, QString text)
{
    int pos = text.size();
    return v.validate(text, pos);
}

TEST_F(Validators, TextValidatorAdmitsArabicLettersHarakatAndBlanks)
{
    // With the flags at their defaults, digits of both kinds, the Arabic comma, a tab, Latin
    // letters and the letter U+067E are refused. Empty and blank texts are Acceptable, so an
    // unfilled field does not count as unfinished.
    TextValidator v;
    struct Case {
        const char16_t* text;
        QValidator::State expected;
    };
    const Case cases[] = {
        {u"", QValidator::Acceptable},
        {u"   ", QValidator::Acceptable},
        {u"\u0645\u062D\u0645\u062F \u0628\u0646 \u0639\u0644\u064A", QValidator::Acceptable},
        {u"\u0639\u0628\u062F\u064F \u0627\u0644\u0644\u0647", QValidator::Acceptable},
        {u" \u0627\u0644\u0640\u0639\u0644\u0645 ", QValidator::Acceptable},
        {u"\u0645\u062D\u0645\u062F1", QValidator::Invalid},
        {u"\u0645\u062D\u0645\u062F\u0661", QValidator::Invalid},
        {u"\u0645\u062D\u0645\u062F\u060C \u0639\u0644\u064A", QValidator::Invalid},
        {u"abc", QValidator::Invalid},
        // a verse as the mushaf writes it: alef wasla, superscript alef, small high dotless head
        {u"\u0671\u0644\u0644\u0651\u064E\u0647\u0650", QValidator::Acceptable},
        {u"\u0645\u064E\u0670\u0644\u0650\u0643\u0650 \u064A\u064E\u0648\u06E1\u0645\u0650", QValidator::Acceptable},
        {u"\u06DD", QValidator::Invalid}, // the end-of-verse sign is no letter
        {u"\u067E", QValidator::Invalid},
        {u"\u0639\u0644\u064A\t\u0639\u0644\u064A", QValidator::Invalid},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf16(c.text);
        const QString before = text;
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), c.expected) << before.toStdString();
        EXPECT_EQ(text, before) << "the input is never changed";
    }
}

TEST_F(Validators, TextValidatorFlags)
{
    TextValidator v;
    // Admits Arabic-Indic digits only; ASCII "12" stays Invalid.
    v.allowDigits = true;
    EXPECT_EQ(check(v, QString::fromUtf16(u"\u062D\u062F\u064A\u062B \u0661\u0662")), QValidator::Acceptable);
    EXPECT_EQ(check(v, QStringLiteral("12")), QValidator::Invalid);
    v.allowSeparators = true;
    EXPECT_EQ(check(v, QString::fromUtf16(u"\u0639\u0644\u064A\u060C \u0639\u0645\u0631 (\u0661/\u0662)")),
              QValidator::Acceptable);
    EXPECT_EQ(check(v, QStringLiteral("a")), QValidator::Invalid);
    // Switching letters off leaves the other two flags in force: digits, blanks and the hyphen
    // still pass.
    v.allowLetters = false;
    EXPECT_EQ(check(v, QString::fromUtf16(u"\u0639")), QValidator::Invalid);
    EXPECT_EQ(check(v, QString::fromUtf16(u"\u0661 - \u0662")), QValidator::Acceptable);
}

TEST_F(Validators, LineEditRefusesAKeystrokeOutsideArabic)
{
    QLineEdit edit;
    edit.setValidator(new TextValidator(&edit));
    for (QChar c : QString::fromUtf16(u"\u0639\u0644x\u064A1")) {
        // The line edit inserts the event's text, not its key code, so one key serves for each
        // character. It asks the validator about the text as it would become and drops the
        // keystroke on Invalid: of five characters, x and 1 are lost.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), QString::fromUtf16(u"\u0639\u0644\u064A"));
}

TEST_F(Validators, NumbersCorrectorLocalizesThenAsksTheWrapped)
{
    // Declared before the corrector that points to it, so it is destroyed after it.
    QIntValidator range(1, 99999);
    NumbersCorrector corrector(nullptr, &range);
    QString text = QStringLiteral("7");
    int pos = 1;
    EXPECT_EQ(corrector.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QString::fromUtf16(u"\u0667"));
    text = QStringLiteral("0");
    // Zero is below the range, yet the state is Intermediate, so it can be typed; the digit is
    // rewritten all the same.
    EXPECT_EQ(corrector.validate(text, pos), QValidator::Intermediate);
    EXPECT_EQ(text, QString::fromUtf16(u"\u0660"));
    text = QStringLiteral("123456");
    pos = 6;
    EXPECT_EQ(corrector.validate(text, pos), QValidator::Invalid);

    // With no wrapped validator any text passes, here even one with a letter, and just its digits
    // change.
    NumbersCorrector bare(nullptr, nullptr);
    text = QStringLiteral("x 12");
    EXPECT_EQ(bare.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QString::fromUtf16(u"x \u0661\u0662"));

    text = QStringLiteral("45");
    corrector.fixup(text);
    EXPECT_EQ(text, QString::fromUtf16(u"\u0664\u0665"));
}

TEST_F(Validators, IntValidatorIgnoresSurroundingBlanks)
{
    IntValidator v(1, 99999);
    QString text = QStringLiteral(" 12 ");
    int pos = 4;
    EXPECT_EQ(v.validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QStringLiteral(" 12 ")) << "the input keeps its blanks";
    // An empty field is unfinished, not wrong, while 100000 is one past the top and refused at
    // once.
    EXPECT_EQ(check(v, QString()), QValidator::Intermediate);
    EXPECT_EQ(check(v, QStringLiteral("100000")), QValidator::Invalid);
}

} // namespace
