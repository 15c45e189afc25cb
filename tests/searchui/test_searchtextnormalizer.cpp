// normalizeSearchText: what the query panels do to a typed text before it is searched.
#include "searchui/searchtextnormalizer.h"

#include <gtest/gtest.h>

namespace {

// input, expected
struct NormaliseCase {
    // Read by fromUtf16 without a length, so the text ends at the first zero unit and a row cannot
    // hold U+0000 inside it.
    const char16_t* input;
    const char16_t* expected;
    // Names the row in a failure, since all rows run in one test.
    const char* what;
};

// The rows also fix the order of the steps. Tatweel goes first, so U+0641 U+064A U+0640 loses its
// last sign, the yeh becomes final and turns into U+0649, while a kasra after the yeh keeps it
// from being final. A tab or a no-break space does not end a word, so a yeh in front of one stays
// as typed.
TEST(NormalizeSearchText, Cases)
{
    const NormaliseCase cases[] = {
        {u"", u"", "empty"},
        {u"    ", u"", "blanks only"},
        {u"\u0640\u0627\u0644\u0639\u0644\u0645\u0640", u"\u0627\u0644\u0639\u0644\u0645", "tatweel around"},
        {u"\u0627\u0644\u0640\u0640\u0639\u0644\u0645", u"\u0627\u0644\u0639\u0644\u0645", "tatweel inside"},
        {u"  \u0641\u064A   \u0627\u0644\u0628\u064A\u062A  ", u"\u0641\u0649 \u0627\u0644\u0628\u064A\u062A",
         "final yeh, blanks shrink, ends trimmed"},
        {u"\u0628\u064A\u062A", u"\u0628\u064A\u062A", "inner yeh stays"},
        {u"\u064A", u"\u0649", "one-letter yeh"},
        {u"\u0641\u064A\u0640", u"\u0641\u0649", "tatweel removed before the final rule"},
        {u"\u0641\u064A\u0650", u"\u0641\u064A\u0650", "yeh followed by kasra"},
        {u"\u0634\u0627\u0637\u0626", u"\u0634\u0627\u0637\u0626", "yeh with hamza stays"},
        {u"\u0641\u064A\t\u0627\u0644\u0628\u064A\u062A", u"\u0641\u064A\t\u0627\u0644\u0628\u064A\u062A",
         "a tab does not split words"},
        {u"\u0641\u064A\u00A0\u0641\u064A", u"\u0641\u064A\u00A0\u0641\u0649", "no-break space stays inside"},
        {u"\u0641\u064A \u0639\u0644\u064A \u0625\u0644\u064A", u"\u0641\u0649 \u0639\u0644\u0649 \u0625\u0644\u0649",
         "every word's final yeh"},
        {u"\u0627\u0644\u0639\u0644\u0645\u064E", u"\u0627\u0644\u0639\u0644\u0645\u064E", "harakat untouched"},
        {u"\u0671\u0644\u0644\u0651\u064E\u0647\u0650", u"\u0627\u0644\u0644\u064E\u0651\u0647\u0650",
         "alef wasla as alef, harakat in canonical order"},
        {u"\u0628\u0650\u0633\u06E1\u0645\u0650", u"\u0628\u0650\u0633\u0652\u0645\u0650",
         "the Quranic sukun as sukun"},
        {u"\u0645\u064E\u0670\u0644\u0650\u0643\u0650", u"\u0645\u064E\u0670\u0644\u0650\u0643\u0650",
         "superscript alef stays for the full-text engine"},
        {u"\u0627\u0644\u0627\u0653\u062E\u0631", u"\u0627\u0644\u0622\u062E\u0631",
         "alef and a madda mark are alef with madda"},
        {u"\u0642\u064E\u0627\u0644\u064E\u06D6", u"\u0642\u064E\u0627\u0644\u064E", "a pause sign is left out"},
    };
    for (const NormaliseCase& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        // Compared with the input after the call, which pins that the caller's string keeps its
        // value.
        QString original = input;
        EXPECT_EQ(normalizeSearchText(input), QString::fromUtf16(c.expected)) << c.what;
        EXPECT_EQ(input, original) << c.what;
    }
}

} // namespace
