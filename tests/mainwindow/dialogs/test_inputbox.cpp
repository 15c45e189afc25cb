// The input box: when OK is possible, what the caller's check sees and
// changes, and that only an accepted OK sets the text.
#include "tests/testutil/dialogsapp.h"
#include "mainwindow/dialogs/inputbox.h"
#include "ui_inputbox.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Answers validateInput with a scripted rule and records every call.
class Checker : public QObject {
    Q_OBJECT
public:
    // Must be set before a check can arrive, since calling an empty std::function throws. The
    // cases without a checker leave it empty, and there the box gets no receiver to ask.
    std::function<bool(QString&)> rule;
    QStringList seen;
public slots:
    bool check(QString& text)
    {
        // Recorded before the rule runs, because the rule may change text through the reference;
        // seen keeps the text as it arrived.
        seen << text;
        return rule(text);
    }
};

// One run of the box. okEnabled is the expected state before the click; together with withChecker
// it decides whether the checker is expected to be asked.
struct VetoCase {
    const char* name;
    const char* initial;
    const char* typed; // replaces the text; null keeps the initial text
    bool withChecker;
    std::function<bool(QString&)> rule;
    bool okEnabled;
    int exitCode;         // after one OK: 1 accepted, -1 still open
    const char* accepted; // getInputText afterwards
};

TEST(InputBox, VetoFlows)
{
    ensureDialogsApp();
    auto trimAndAccept = [](QString& t) {
        // Writing back through the reference is what makes the trimmed text the accepted one: "
        // نتيجة ١ " goes in and "نتيجة ١" is what getInputText returns.
        t = t.trimmed();
        return true;
    };
    auto refuse = [](QString&) { return false; };
    // Spaces around a word are kept and leave OK enabled, but spaces alone disable it. So the
    // blanks-only case carries a refusing checker that must not be reached.
    const VetoCase cases[] = {
        {"no checker, text kept untrimmed", "", "  اسم  ", false, nullptr, true, 1, "  اسم  "},
        {"checker trims and accepts", "نتيجة", " نتيجة ١ ", true, trimAndAccept, true, 1, "نتيجة ١"},
        {"checker refuses", "نتيجة", nullptr, true, refuse, true, -1, ""},
        {"empty start", "", nullptr, false, nullptr, false, -1, ""},
        {"blanks only", "x", "   ", true, refuse, false, -1, ""},
    };
    for (const VetoCase& c : cases) {
        SCOPED_TRACE(c.name);
        Checker checker;
        checker.rule = c.rule;
        // SLOT turns the signature into a string that is matched at run time, so it must stay in
        // step with Checker::check. Without a checker, receiver and slot are both null.
        InputBox box(QStringLiteral("حفظ نتيجة البحث"), QStringLiteral("حفظ باسم:"), QString::fromUtf8(c.initial),
                     c.withChecker ? &checker : nullptr, c.withChecker ? SLOT(check(QString&)) : nullptr, nullptr);
        box.show();
        QLineEdit* edit = box.form()->lineEdit;
        if (c.typed) {
            edit->clear();
            typeText(edit, QString::fromUtf8(c.typed));
        }
        EXPECT_EQ(box.form()->pbOK->isEnabled(), c.okEnabled);
        // Qt ignores mouse clicks on a disabled button, so with okEnabled false this changes
        // nothing and the box stays open.
        QTest::mouseClick(box.form()->pbOK, Qt::LeftButton);
        EXPECT_EQ(box.isVisible(), c.exitCode == -1);
        if (c.exitCode == 1) {
            EXPECT_EQ(box.result(), QDialog::Accepted);
        }
        // For a box still open the expected text is empty although the line edit holds some:
        // "نتيجة" refused gives "".
        EXPECT_EQ(box.getInputText(), QString::fromUtf8(c.accepted));
        // A disabled OK means no question: "checker refuses" expects one call here, "blanks only"
        // expects none.
        const bool asked = c.withChecker && c.okEnabled;
        EXPECT_EQ(checker.seen.size(), asked ? 1 : 0);
        if (c.exitCode == -1 && asked) {
            // Refused: the whole text is selected, and a second OK asks again.
            EXPECT_EQ(edit->selectedText(), edit->text());
            QTest::mouseClick(box.form()->pbOK, Qt::LeftButton);
            EXPECT_EQ(checker.seen.size(), 2);
        }
    }
}

TEST(InputBox, ProposedTextIsSelectedAndReplacedByTyping)
{
    ensureDialogsApp();
    InputBox box(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("نتيجة بحث ١"), nullptr, nullptr, nullptr);
    box.show();
    QApplication::setActiveWindow(&box);
    QLineEdit* edit = box.form()->lineEdit;
    EXPECT_EQ(edit->selectedText(), QStringLiteral("نتيجة بحث ١"));
    typeText(edit, QStringLiteral("س"));
    EXPECT_EQ(edit->text(), QStringLiteral("س"));
    // Enter presses the default button.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_EQ(box.getInputText(), QStringLiteral("س"));
}

TEST(InputBox, DigitsShowArabicIndicAndTheValidatorJudges)
{
    ensureDialogsApp();
    // Set before the validator and the box exist, because a default-constructed QLocale takes the
    // default of that moment.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QIntValidator range(1, 500);
    InputBox box(QStringLiteral("عرض حديث ..."), QStringLiteral("فضلا أدخل رقم الحديث"), QStringLiteral("1"), nullptr,
                 nullptr, &range);
    box.show();
    QLineEdit* edit = box.form()->lineEdit;
    edit->clear();
    typeText(edit, QStringLiteral("27"));
    EXPECT_EQ(edit->text(), QString::fromUtf8("٢٧"));
    // The first 9 makes 279, inside 1 to 500, and stays; the second would make 2799.
    typeText(edit, QStringLiteral("99")); // 2799 is out of range: the last key is refused
    EXPECT_EQ(edit->text(), QString::fromUtf8("٢٧٩"));
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(QLocale::c());
}

TEST(InputBox, CancelEscapeAndCloseReject)
{
    ensureDialogsApp();
    const std::function<void(InputBox&)> ways[] = {
        [](InputBox& b) { QTest::mouseClick(b.form()->pbCancel, Qt::LeftButton); },
        [](InputBox& b) { QTest::keyClick(&b, Qt::Key_Escape); },
        [](InputBox& b) { b.close(); },
    };
    for (const auto& way : ways) {
        InputBox box(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("نص"), nullptr, nullptr, nullptr);
        box.show();
        way(box);
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.result(), QDialog::Rejected);
        // The proposed "نص" was in the edit the whole time, yet a rejected box must not hand it
        // out.
        EXPECT_TRUE(box.getInputText().isEmpty());
    }
}

} // namespace

#include "test_inputbox.moc"
