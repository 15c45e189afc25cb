// The folding that the index writer and the query encoder share.
#include "search/fts/ftsfold.h"

#include <gtest/gtest.h>

TEST(FtsFold, Cases)
{
    // Both sides are spelled as escapes because the order of combining marks matters here and
    // can't be seen in rendered text.
    struct Case {
        const char16_t* in;
        const char16_t* out;
        const char* what;
    };
    // Steps combine in some cases. In the tatweel case, dropping U+0640 brings kasra and fatha
    // together on the beh, so they are put in order as U+064E U+0650, and the hamza, which has no
    // joined form with beh, disappears. In the case of alef, fatha, hamza, the hamza passes over
    // the fatha to turn U+0627 into U+0623, and the fatha stays behind it.
    const Case cases[] = {
        {u"\u0671\u0644\u0644\u0651\u064E\u0647\u0650", u"\u0627\u0644\u0644\u064E\u0651\u0647\u0650",
         "alef wasla as alef; fatha before shadda"},
        {u"\u0644\u0650\u0651", u"\u0644\u0650\u0651", "kasra before shadda stays"},
        {u"\u0644\u0651\u0650", u"\u0644\u0650\u0651", "shadda before kasra turns"},
        {u"\u0628\u0650\u0633\u06E1\u0645\u0650", u"\u0628\u0650\u0633\u0652\u0645\u0650", "U+06E1 as sukun"},
        {u"\u0645\u064E\u0670\u0644\u0650\u0643\u0650", u"\u0645\u064E\u0670\u0644\u0650\u0643\u0650",
         "superscript alef stays"},
        {u"\u0641\u0650\u064A", u"\u0641\u0650\u0649", "final yeh"},
        {u"\u0641\u064A\u0650 \u0641\u064A\u0647", u"\u0641\u0649\u0650 \u0641\u064A\u0647",
         "final yeh before its mark; a yeh inside stays"},
        {u"\u0639\u064E\u0644\u064E\u0649\u0670", u"\u0639\u064E\u0644\u064E\u0649\u0670", "alef maksura stays"},
        {u"\u0627\u064E\u0654", u"\u0623\u064E", "hamza above joins its alef over the mark"},
        {u"\u064A\u0654", u"\u0626", "hamza above on yeh"},
        {u"\u0627\u0655", u"\u0625", "hamza below"},
        {u"\u0628\u0650\u0640\u064E\u0654\u0627", u"\u0628\u064E\u0650\u0627",
         "the tatweel and a hamza on it left out, its mark on the letter before"},
        {u"\u0636\u064E\u0651\u0627\u0653\u0644\u0651\u0650", u"\u0636\u064E\u0651\u0627\u0653\u0644\u0650\u0651",
         "madda sign kept as a mark"},
        {u"\u0647\u064F\u06E5", u"\u0647\u064F", "small waw left out"},
        {u"\u0642\u064E\u0627\u0644\u064E\u06D6 \u06DD", u"\u0642\u064E\u0627\u0644\u064E \u06DD",
         "pause sign left out, end-of-verse sign kept"},
        {u"\u0643\u064E\u0644\u0650\u0645\u064E\u0629\u064D\u08F2",
         u"\u0643\u064E\u0644\u0650\u0645\u064E\u0629\u064D\u064D", "open kasratan as kasratan"},
        {u"\u0622\u0645\u0646", u"\u0627\u0653\u0645\u0646", "alef with madda as alef and the mark"},
        {u"\u0633\u064E\u0645\u064E\u0622\u0621\u0650", u"\u0633\u064E\u0645\u064E\u0627\u0653\u0621\u0650",
         "both spellings of the madda alike"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fts::foldText(QString::fromUtf16(c.in)), QString::fromUtf16(c.out)) << c.what;
    // Marks and a tatweel make no word by themselves, even when spaces split them into several
    // groups; a single letter, as in the next check, is enough.
    EXPECT_FALSE(fts::hasSearchWord(QString::fromUtf16(u"\u064E \u0651\u0670 \u0640")));
    EXPECT_TRUE(fts::hasSearchWord(QString::fromUtf16(u"\u064E \u0628")));
}
