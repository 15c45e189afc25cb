// The full-text processor on the sample corpus's installed index files.
#include "textfakes.h"

#include "search/processors/text/textprocessor.h"
#include "search/result/searchresult.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Removes the code points U+064B to U+0652, the Arabic short vowel marks and their kin, so voweled
// text can be compared with bare words. The argument is a copy, and the caller's string keeps its
// marks.
QString withoutHarakat(QString s)
{
    for (ushort c = 0x064B; c <= 0x0652; ++c)
        s.remove(QChar(c));
    return s;
}

class SampleTextHost : public FakeTextHost {
public:
    QString folder;
    QString dataPath() const override { return folder; }
};

struct Sample {
    SampleTextHost host;
    // Declared after host, so it is destroyed first and the host pointers it was given outlive it.
    std::unique_ptr<TextProcessor> processor;

    // Loads the processor, then feeds the fake host from the processor's own index. An unset
    // variable leaves folder empty, the dictionary file is not found, and the answer is false.
    bool open()
    {
        host.folder = QString::fromLocal8Bit(qgetenv("ZVN_SAMPLE_DATA"));
        if (!QFile::exists(host.folder + QStringLiteral("/collections/text/dic.ind")))
            return false;
        processor.reset(new TextProcessor(&host, &host, QStringLiteral("text"), 1));
        // Texts and books as the index files know them.
        QVector<int> texts;
        for (int refId : host.getReferenceIds())
            for (qint32 id : processor->rts->GetRecordIDs(refId)) {
                texts << id;
                host.addText(id, refId);
            }
        // Ids were gathered one reference after another; the sort makes the order ascending across
        // all of them.
        std::sort(texts.begin(), texts.end());
        host.indexer = Ref<Indexer>(new Indexer);
        host.indexer->addEntity(QStringLiteral("text"), Array<int>(texts));
        return !texts.isEmpty();
    }

    // The processor hands the result back through a reference and the query's value as its return.
    // The value is stored as the only entry of queryValues, since one term is searched; a null
    // result is passed on as it is.
    Ref<SearchResult> search(const QueryTerm& term, QVariant* answer = nullptr)
    {
        Ref<SearchResult> result;
        QString title;
        const QVariant a = processor->getSearchResult({term}, 0, Ref<QueryResult>(), result, title);
        if (!result.isNull())
            result->queryValues = {a};
        if (answer)
            *answer = a;
        return result;
    }
};

QueryTerm fullText(const QString& words, bool phrase)
{
    const QString flag = phrase ? QStringLiteral("true") : QStringLiteral("false");
    return {{QStringLiteral("_entityType"), QStringLiteral("text")},
            {QStringLiteral("searchString"), words},
            {QStringLiteral("allWords"), flag},
            {QStringLiteral("exactSequence"), flag},
            {QStringLiteral("completeWords"), QStringLiteral("true")}};
}

QStringList highlighted(const HighlightedString& s)
{
    QStringList out;
    // Marks come in pairs of start and length: {3, 5, 10, 4} gives mid(3, 5) and mid(10, 4). The
    // bound i + 1 skips an unpaired last number.
    for (int i = 0; i + 1 < s.marks[0].size(); i += 2)
        out << withoutHarakat(s.parts[0].mid(s.marks[0][i], s.marks[0][i + 1]));
    return out;
}

} // namespace

TEST(TextProcessorSample, WordAndPhraseSearchesFindAndHighlightTheirWords)
{
    Sample s;
    ASSERT_TRUE(s.open()) << "sample data missing";

    const Ref<SearchResult> word = s.search(fullText(QStringLiteral("بالنيات"), false));
    ASSERT_FALSE(word.isNull());
    ASSERT_GT(word->rowCount(), 0);
    for (int row = 0; row < word->rowCount(); ++row) {
        const HighlightedString snippet = s.processor->getViewText(word, 0, row, 2);
        ASSERT_EQ(snippet.parts.size(), 1);
        const QStringList marked = highlighted(snippet);
        ASSERT_FALSE(marked.isEmpty()) << row;
        for (const QString& m : marked)
            EXPECT_TRUE(m.contains(QStringLiteral("بالنيات"))) << m.toStdString();
    }

    const Ref<SearchResult> phrase = s.search(fullText(QStringLiteral("إنما الأعمال بالنيات"), true));
    ASSERT_FALSE(phrase.isNull());
    ASSERT_GT(phrase->rowCount(), 0);
    // A text with the phrase also has its last word, so the phrase cannot find more rows than the
    // word alone.
    EXPECT_LE(phrase->rowCount(), word->rowCount());
    const HighlightedString snippet = s.processor->getViewText(phrase, 0, 0, 2);
    const QStringList marked = highlighted(snippet);
    ASSERT_FALSE(marked.isEmpty());
    // Both words are looked for inside one mark, so marking the phrase word by word would fail
    // here.
    EXPECT_TRUE(marked.first().contains(QStringLiteral("الأعمال بالنيات"))) << marked.first().toStdString();

    // A word without matches gives a result with no rows, not a null one.
    const Ref<SearchResult> none = s.search(fullText(QStringLiteral("زززز"), false));
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none->rowCount(), 0);
}
