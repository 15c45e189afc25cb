/*
 * Checks the rewriting of digit runs inside a text and the parsing of whole numbers written in
 * ASCII or either set of Arabic digits. The rewriting tests run under an Arabic default locale
 * that their fixture installs and removes, while the parsing tests need no locale set up.
 */
#include "core/digits.h"

#include <gtest/gtest.h>

namespace {

struct ArabicDefaultLocale : ::testing::Test {
    void SetUp() override
    {
        QLocale ar(QLocale::Arabic, QLocale::Egypt);
        // Without this option Qt would put a group separator into 1000 and the four-digit row
        // below would fail.
        ar.setNumberOptions(QLocale::OmitGroupSeparator);
        QLocale::setDefault(ar);
    }
    // The default locale is shared by the whole process, so it must not stay Arabic for later
    // tests.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST_F(ArabicDefaultLocale, LocalizeDigitsTable)
{
    struct Case {
        const char* in;
        const char* out;
        bool found;
    } cases[] = {
        {"", "", false},
        {"no digits", "no digits", false},
        {"12", "١٢", true},
        {"1000", "١٠٠٠", true}, // no group separator
        {"007", "٧", true},     // a run is a number: leading zeros go
        {"-3.50", "-٣.٥٠", true},
        {"a1b22c", "a١b٢٢c", true},
        {"12/3/2010", "١٢/٣/٢٠١٠", true},
        {"٣ already", "٣ already", false},
        {"123456789012345678901234", "١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦٧٨٩٠١٢٣٤", true}, // beyond 64 bits
    };
    for (const Case& c : cases) {
        // The text is rewritten in place, so each row needs its own copy.
        QString text = u(c.in);
        EXPECT_EQ(localizeDigits(text), c.found) << c.in;
        EXPECT_EQ(text, u(c.out)) << c.in;
    }
}

TEST_F(ArabicDefaultLocale, ConvertDigitsBackToAscii)
{
    const QLocale ar(QLocale::Arabic, QLocale::Egypt);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The second run, ٠٤, is read as the number 4, so its leading zero is gone in the result.
    QString text = u("رقم ١٢٣ و٠٤");
    EXPECT_TRUE(convertDigits(text, ar, en));
    EXPECT_EQ(text, u("رقم 123 و4"));
    QString plain = u("بلا أرقام 5");
    // The 5 is ASCII and not a digit of the source locale, so nothing is found.
    EXPECT_FALSE(convertDigits(plain, ar, en));
    EXPECT_EQ(plain, u("بلا أرقام 5"));
}

TEST(ParseNumber, Table)
{
    struct Case {
        const char* text;
        bool ok;
        qint64 value;
    } cases[] = {
        {"42", true, 42},
        {"٤٢", true, 42},
        {"۴۲", true, 42},
        {" ١٠٠٠ ", true, 1000},
        {"-٧", true, -7},
        {"+5", true, 5},
        {"0", true, 0},
        {"", false, 0},
        {"-", false, 0},
        {"4٢", false, 0}, // mixed kinds
        {"12a", false, 0},
        {"1 2", false, 0},
        {"3.5", false, 0},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"-9223372036854775808", true, qint64(-9223372036854775807LL - 1)},
        {"9223372036854775808", false, 0},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value makes a parser that never writes the flag fail.
        bool ok = !c.ok;
        EXPECT_EQ(parseNumber64(u(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(ParseNumber, IntRangeAndNoOkPointer)
{
    bool ok = true;
    // One above the largest int gives 0 and a false flag, while the negative number below is
    // exactly the smallest int and passes.
    EXPECT_EQ(parseNumber(u("2147483648"), &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parseNumber(u("-٢١٤٧٤٨٣٦٤٨"), &ok), std::numeric_limits<int>::min());
    EXPECT_TRUE(ok);
    EXPECT_EQ(parseNumber(u("١٢")), 12);
    EXPECT_EQ(parseNumber(u("ff"), &ok, 16), 255);
    EXPECT_TRUE(ok);
}

TEST(DigitValue, Kinds)
{
    EXPECT_EQ(digitValue(QChar('7')), 7);
    EXPECT_EQ(digitValue(QChar(0x0667)), 7);
    EXPECT_EQ(digitValue(QChar(0x06F7)), 7);
    EXPECT_EQ(digitValue(QChar('a')), -1);
    EXPECT_EQ(digitValue(QChar(0x066B)), -1); // Arabic decimal separator
}
