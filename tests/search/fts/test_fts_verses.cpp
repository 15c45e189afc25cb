// The engine on fully vocalised text from outside the project: the 564 verses of
// chapters 78 to 114 in the Uthmani script (quran-78-114.tsv, from the npm package
// quran-json 3.1.2, data licence CC-BY-4.0, unchanged), one record a verse.
// Expected hits come from a plain scan of the file: every verse in which the
// queried string stands as it is typed or pasted.
#include "ftstestutil.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

struct Verse {
    QString ref;
    QString text;
};

QList<Verse> loadVerses()
{
    QList<Verse> out;
    QFile f(qEnvironmentVariable("ZVN_SOURCE_DIR") + "/tests/search/fts/quran-78-114.tsv");
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const int tab = line.indexOf('\t');
        if (tab > 0)
            out.append({line.left(tab), line.mid(tab + 1).trimmed()});
    }
    return out;
}

struct VersesIndex {
    QTemporaryDir dir;
    CRTSearch engine;
    QList<Verse> verses;

    VersesIndex() : verses(loadVerses())
    {
        FtsIndexWriter w;
        for (int i = 0; i < verses.size(); ++i)
            w.addText("quran", i + 1, verses[i].text);
        QString error;
        if (!w.write(dir.path(), &error))
            ADD_FAILURE() << qPrintable(error);
        if (!engine.Initialize(dir.path() + "/dic") || !engine.AddCollection(1, dir.path() + "/quran"))
            ADD_FAILURE() << "the verses' index did not load";
    }

    // Record ids (verse positions from 1) of a query.
    std::set<qint32> hits(const QString& query, int flags)
    {
        std::set<qint32> out;
        SSearchParameters p{nullptr, nullptr, 0, flags};
        if (!engine.GetWordIDs(query, &p))
            return out;
        quint32* h = nullptr;
        int n = 0;
        if (engine.Search(1, &p, &h, &n))
            for (int i = 0; i < n; ++i) {
                qint32 id = 0;
                engine.GetRecordID(1, qint32(h[i]), &id);
                out.insert(id);
            }
        free(h);
        rtsFreeParameters(&p);
        return out;
    }

    // Verses whose blank-separated words hold `words` in a row, as the file writes them.
    std::set<qint32> standsIn(const QStringList& words) const
    {
        std::set<qint32> out;
        for (int i = 0; i < verses.size(); ++i) {
            const QStringList v = verses[i].text.split(' ', Qt::SkipEmptyParts);
            for (int k = 0; k + words.size() <= v.size(); ++k)
                if (v.mid(k, words.size()) == words) {
                    out.insert(i + 1);
                    break;
                }
        }
        return out;
    }
};

const int kPhrase = SearchAllWords | SearchExactSequence | SearchCompleteWords;

std::vector<qint32> missing(const std::set<qint32>& expected, const std::set<qint32>& got)
{
    std::vector<qint32> out;
    std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(out));
    return out;
}

} // namespace

TEST(FtsVerses, EveryWordWithAlefAndMaddaFindsItsVerses)
{
    VersesIndex x;
    ASSERT_EQ(x.verses.size(), 564);
    const QString alefMadda = QString::fromUtf16(u"\u0627\u0653");
    std::set<QString> words;
    for (const Verse& v : x.verses)
        for (const QString& w : v.text.split(' ', Qt::SkipEmptyParts))
            if (w.contains(alefMadda))
                words.insert(w);
    ASSERT_GT(words.size(), 50u);
    // Typed as the verse writes it, with the one letter alef with madda, and
    // without the madda (an untyped mark is not asked for).
    const QString bareAlef = QString(QChar(0x0627));
    for (const QString& w : words) {
        const std::set<qint32> expected = x.standsIn({w});
        ASSERT_FALSE(expected.empty());
        QString composed = w, bare = w;
        composed.replace(alefMadda, QString(QChar(0x0622)));
        bare.replace(alefMadda, bareAlef);
        for (const QString& typed : {w, composed, bare})
            for (int flags : {int(SearchAllWords | SearchCompleteWords), int(SearchAllWords), kPhrase})
                EXPECT_TRUE(missing(expected, x.hits(typed, flags)).empty())
                    << qPrintable(typed) << " flags " << flags << ": " << missing(expected, x.hits(typed, flags)).size()
                    << " of " << expected.size() << " verses not found";
    }
    // The madda typed is asked for: a word written without it is not found by it.
    const QString withoutMadda = QString::fromUtf16(u"\u0642\u064E\u0627\u0644\u064E"); // قَالَ
    ASSERT_FALSE(x.standsIn({withoutMadda}).empty());
    EXPECT_TRUE(x.hits(QString::fromUtf16(u"\u0642\u0622\u0644"), SearchCompleteWords).empty());
}

// Any word or whole verse pasted from the file finds the verses it stands in,
// whatever Uthmani marks it holds. The search line takes out the ornaments that
// stand beside a word (the sign of a prostration, of a quarter), which are no
// part of it.
TEST(FtsVerses, PastedWordsAndVersesFindTheirVerses)
{
    VersesIndex x;
    ASSERT_EQ(x.verses.size(), 564);
    auto pasted = [](QString s) { return s.remove(QChar(0x06DE)).remove(QChar(0x06E9)); };
    std::set<QString> words;
    for (const Verse& v : x.verses)
        for (const QString& w : v.text.split(' ', Qt::SkipEmptyParts))
            words.insert(w);
    int notFound = 0;
    for (const QString& w : words) {
        const std::set<qint32> expected = x.standsIn({w});
        const std::vector<qint32> lost = missing(expected, x.hits(pasted(w), SearchAllWords | SearchCompleteWords));
        if (!lost.empty()) {
            ++notFound;
            ADD_FAILURE() << qPrintable(w) << ": " << lost.size() << " of " << expected.size() << " verses not found";
        }
    }
    EXPECT_EQ(notFound, 0);
    for (const Verse& v : x.verses) {
        const QStringList line = v.text.split(' ', Qt::SkipEmptyParts);
        EXPECT_TRUE(missing(x.standsIn(line), x.hits(pasted(v.text), kPhrase)).empty()) << qPrintable(v.ref);
    }
}
