// The full-text processor on the sample corpus's installed index files.
#include "textfakes.h"
#include "tests/testutil/testdata.h"

#include "search/processors/text/textcreators.h"
#include "search/processors/text/textprocessor.h"
#include "search/result/searchresult.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Removes the Arabic vowel signs U+064B to U+0652, so that vocalized words of the corpus can be
// compared with search words typed without them.
QString withoutHarakat(QString s)
{
    for (ushort c = 0x064B; c <= 0x0652; ++c)
        s.remove(QChar(c));
    return s;
}

// Sends file look-ups to a real folder and keeps the rest of the fake host. The folder must be set
// before a TextProcessor is made over it, because the constructor opens the dictionary there.
class SampleTextHost : public FakeTextHost {
public:
    QString folder;
    QString dataPath() const { return folder; }
    QString dataFile(const QString& name) const override { return dataPath() + QLatin1Char('/') + name; }
};

// Call open first, since it makes the processor that the other methods use, and loadTextData
// before markedWords. The processor is declared after the host and so is destroyed before it.
struct Sample {
    SampleTextHost host;
    QTemporaryDir dbDir;
    std::unique_ptr<TextProcessor> processor;

    bool open()
    {
        host.folder = testutil::sampleData();
        // Checked up front so that missing sample data becomes a plain false; constructing the
        // processor without a dictionary would raise a fatal stop.
        if (!QFile::exists(host.folder + QStringLiteral("/collections/text/dic.ind")))
            return false;
        // No engine is passed, so this processor works with the real one.
        processor.reset(new TextProcessor(&host, &host, QStringLiteral("text"), 1));
        // Texts and books as the index files know them.
        QVector<int> texts;
        for (int refId : host.getReferenceIds())
            for (qint32 id : processor->engine()->GetRecordIDs(refId)) {
                texts << id;
                host.addText(id, refId);
            }
        // The ids arrive book by book; the entity gets them as one ascending list.
        std::sort(texts.begin(), texts.end());
        // Replaces the fake's small "text" entity, because a hit that is not an element of the
        // entity is dropped from the answer. Doing it after the processor was made works, as the
        // processor asks the host for the indexer when it searches.
        host.indexer = Ref<Indexer>(new Indexer);
        host.indexer->addEntity(QStringLiteral("text"), Array<int>(texts));
        return !texts.isEmpty();
    }

    // The word data of the texts, from a copy of the sample database (other
    // tests may encipher the staged one meanwhile).
    bool loadTextData()
    {
        const QString copy = dbDir.filePath(QStringLiteral("6.bin"));
        // QFile::copy refuses to overwrite, so a second call on the same Sample returns false.
        if (!QFile::copy(host.folder + QStringLiteral("/6.bin"), copy))
            return false;
        // Qt keeps connections in one table for the whole program, so a unique name avoids
        // replacing another test's connection.
        const QString connection = QUuid::createUuid().toString();
        bool ok = false;
        {
            // The block ends the lives of db and q before removeDatabase runs; Qt requires that
            // nothing still uses a connection when it is removed.
            QSqlDatabase db = testutil::addDatabase(connection, copy);
            QSqlQuery q(db);
            ok = db.open()
                 && q.exec(QStringLiteral("select TextNumber, headWords, tokenizedWords, clearedText, "
                                          "ctHeadWords, subtokens from dtXmlText"));
            while (ok && q.next()) {
                const qint32 t = q.value(0).toInt();
                // The columns are passed in the order of the select. The fifth argument,
                // ctHeadWords, is the position list that row hits are mapped through.
                host.textData.insert(t, Ref<TextData>(new TextData(t, q.value(1).toString(), q.value(2).toString(),
                                                                   q.value(3).toString(), q.value(4).toString(),
                                                                   q.value(5).toString())));
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return ok && !host.textData.isEmpty();
    }

    // The displayed words that each hit of a row covers, without harakat.
    QStringList markedWords(const Ref<SearchResult>& result, int row)
    {
        QStringList out;
        const Ref<HitMarks> hits = processor->getHitText(result, row);
        const Ref<TextData> text = host.textData.value(result->data[0][row]);
        // An empty list stands for missing hits or a missing text; callers must check for it, or a
        // loop over the words would pass without testing anything.
        if (hits.isNull() || text.isNull())
            return out;
        for (int i = 0; i < hits->markValues.size(); ++i) {
            // markOffsets[i] is where the pair of hit i begins in markRanges. Both ends are
            // inclusive, so a pair 1, 3 takes three words, hence the + 1 below.
            const int start = hits->markRanges.value(hits->markOffsets[i]);
            const int end = hits->markRanges.value(hits->markOffsets[i] + 1);
            out << withoutHarakat(text->headWords.mid(start, end - start + 1).join(QLatin1Char(' ')));
        }
        return out;
    }

    // Searches without a restriction and does the caller's part of storing the answer in
    // queryValues, without which getViewText gives no snippets. A null result is passed through
    // unchanged.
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

// One switch drives two options: a phrase sets allWords and exactSequence together, a word search
// clears both. Complete words are asked for either way, so the flags come to 7 or 2.
QueryTerm fullText(const QString& words, bool phrase)
{
    const QString flag = phrase ? QStringLiteral("true") : QStringLiteral("false");
    return {{QStringLiteral("_entityType"), QStringLiteral("text")},
            {QStringLiteral("searchString"), words},
            {QStringLiteral("allWords"), flag},
            {QStringLiteral("exactSequence"), flag},
            {QStringLiteral("completeWords"), QStringLiteral("true")}};
}

// Snippet marks are pairs of start and length in characters, unlike the first and last word
// positions of HitMarks. The string must have at least one part, since marks[0] is read unchecked.
QStringList highlighted(const HighlightedString& s)
{
    QStringList out;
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
        // contains is used rather than equality, so a highlighted run may hold more than the
        // searched word.
        for (const QString& m : marked)
            EXPECT_TRUE(m.contains(QStringLiteral("بالنيات"))) << m.toStdString();
    }

    const Ref<SearchResult> phrase = s.search(fullText(QStringLiteral("إنما الأعمال بالنيات"), true));
    ASSERT_FALSE(phrase.isNull());
    ASSERT_GT(phrase->rowCount(), 0);
    // A text with the whole phrase also holds its last word, the one searched above, so the phrase
    // cannot match more texts.
    EXPECT_LE(phrase->rowCount(), word->rowCount());
    const HighlightedString snippet = s.processor->getViewText(phrase, 0, 0, 2);
    const QStringList marked = highlighted(snippet);
    ASSERT_FALSE(marked.isEmpty());
    // The neighbouring words have to be highlighted as one run, spaces included, not as separate
    // words.
    EXPECT_TRUE(marked.first().contains(QStringLiteral("الأعمال بالنيات"))) << marked.first().toStdString();

    const Ref<SearchResult> none = s.search(fullText(QStringLiteral("زززز"), false));
    // A word that is nowhere in the index still gives a result, one with zero rows. A null result
    // would mean that the search could not be answered at all.
    ASSERT_FALSE(none.isNull());
    EXPECT_EQ(none->rowCount(), 0);
}

TEST(TextProcessorSample, RowHitsMarkTheMatchedWordsOfTheDisplayedText)
{
    Sample s;
    ASSERT_TRUE(s.open()) << "sample data missing";
    // The hits are mapped to displayed words through each text's word data, which open does not
    // load.
    ASSERT_TRUE(s.loadTextData());

    const Ref<SearchResult> word = s.search(fullText(QStringLiteral("بالنيات"), false));
    ASSERT_GT(word->rowCount(), 0);
    for (int row = 0; row < word->rowCount(); ++row) {
        const QStringList marked = s.markedWords(word, row);
        ASSERT_FALSE(marked.isEmpty()) << row;
        for (const QString& m : marked)
            EXPECT_TRUE(m.contains(QStringLiteral("بالنيات"))) << m.toStdString();
    }

    const Ref<SearchResult> phrase = s.search(fullText(QStringLiteral("الأعمال بالنيات"), true));
    ASSERT_GT(phrase->rowCount(), 0);
    // One row is enough here: its first hit must cover both words of the phrase.
    const QStringList marked = s.markedWords(phrase, 0);
    ASSERT_FALSE(marked.isEmpty());
    EXPECT_TRUE(marked.first().contains(QStringLiteral("الأعمال"))) << marked.first().toStdString();
    EXPECT_TRUE(marked.first().contains(QStringLiteral("بالنيات"))) << marked.first().toStdString();
}

namespace {
// An application object as the viewer's offers its text services.
struct SampleApp {
    QString folder;
    QMap<qint32, Ref<ReferenceInfo>> references;
    QMap<qint32, Ref<TextRecord>> records;

    QString dataPath() const { return folder; }
    QList<int> getReferenceIds() const { return references.keys(); }
    ReferenceInfo* getReference(qint32 refId) const { return references.value(refId).get(); }
    TextRecord* getTextRecord(qint32 textNumber) { return records.value(textNumber).get(); }
    QString getTextTitle(qint32 textNumber) { return QStringLiteral("t%1").arg(textNumber); }
    Ref<TextData> getTextData(qint32) { return Ref<TextData>(); }
    bool waitForTextCache(const QString&) { return true; }
};

// Forwards the text services to the application, which it does not own and which must outlive it.
// It gives one kind title for any name, and the composed query title in the test below shows it.
struct SampleServices : ITextProcessorHost {
    explicit SampleServices(SampleApp* app) : app(app) {}
    QSqlDatabase database() override { return QSqlDatabase(); }
    QString dataFile(const QString& name) const override { return app->dataPath() + QLatin1Char('/') + name; }
    QList<int> getReferenceIds() const override { return app->getReferenceIds(); }
    ReferenceInfo* getReference(qint32 refId) const override { return app->getReference(refId); }
    TextRecord* getTextRecord(qint32 textNumber) override { return app->getTextRecord(textNumber); }
    QString getTextTitle(qint32 textNumber) override { return app->getTextTitle(textNumber); }
    Ref<TextData> getTextData(qint32 textNumber) override { return app->getTextData(textNumber); }
    bool waitForTextCache(const QString& where) override { return app->waitForTextCache(where); }
    void fatal(const QString& message) override { stopWithFatalMessage(*this, message); }
    QString indexKindTitle(const QString&) const override { return QStringLiteral("النص"); }
    SampleApp* app;
};

// The engine's side of the application, without the text services.
struct EngineOnly : IProcessorHost {
    Ref<EntityProcessor> entityProcessor(const QString&) const override { return {}; }
    Ref<Indexer> getIndexer() const override { return indexer; }
    // Neither a connection nor a data folder.
    QSqlDatabase database() override { return {}; }
    QString dataFile(const QString& name) const override { return name; }
    Ref<Indexer> indexer;
};
} // namespace

TEST(TextProcessorSample, CreatorBuildsOverTheApplicationsServicesItIsHanded)
{
    SampleApp app;
    app.folder = testutil::sampleData();
    ASSERT_TRUE(QFile::exists(app.folder + QStringLiteral("/collections/text/dic.ind")));
    for (int refId : {1, 2}) {
        Ref<ReferenceInfo> ref(new ReferenceInfo);
        ref->refId = refId;
        // The access name becomes the base name of the book's index files, so it has to match the
        // files in the sample folder.
        ref->accessName = refId == 1 ? QStringLiteral("bukhari") : QStringLiteral("muslim");
        app.references.insert(refId, ref);
    }
    // Two separate hosts are used on purpose: the services go to addTextCreators, while the inputs
    // carry the engine's side.
    SampleServices services(&app);
    EngineOnly engineSide;
    ProcessorCreators table;
    addTextCreators(table, &services);
    ProcessorInputs in;
    in.app = &engineSide;
    in.entityNumber = 2;
    const ProcessorRow row{"TextProcessor", QStringLiteral("text"), QStringLiteral("text"),
                           ProcessorMaker::Constructor};
    const Ref<EntityProcessor> made = table.value(QStringLiteral("TextProcessor"))(row, in);
    // The table deals in EntityProcessor; the cast proves the concrete class and gives access to
    // engine().
    auto* processor = dynamic_cast<TextProcessor*>(made.get());
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->entityNumber, 2);

    QVector<int> texts;
    // The records are taken from the loaded index, so each text the engine can find also has a
    // record naming its book.
    for (int refId : {1, 2})
        for (qint32 id : processor->engine()->GetRecordIDs(refId)) {
            texts << id;
            Ref<TextRecord> record(new TextRecord);
            record->textNumber = id;
            record->refId = refId;
            app.records.insert(id, record);
        }
    std::sort(texts.begin(), texts.end());
    // The indexer is supplied only after the processor exists, and the search below still has to
    // use it.
    engineSide.indexer = Ref<Indexer>(new Indexer);
    engineSide.indexer->addEntity(QStringLiteral("text"), Array<int>(texts));

    Ref<SearchResult> result;
    QString title;
    const QVariant answer =
        made->getSearchResult({fullText(QStringLiteral("بالنيات"), false)}, 0, Ref<QueryResult>(), result, title);
    ASSERT_FALSE(result.isNull());
    ASSERT_GT(result->rowCount(), 0);
    EXPECT_TRUE(title.startsWith(QStringLiteral("فهرس النص عن (بالنيات)")));
    result->queryValues = {answer};
    // The title "t" plus the number is made by SampleApp, so the cell proves that the call went
    // through the services.
    EXPECT_EQ(made->getViewText(result, 1, 0, 1).parts, QStringList{QStringLiteral("t%1").arg(result->data[1][0])});
    EXPECT_FALSE(highlighted(made->getViewText(result, 0, 0, 2)).isEmpty());

    // Without the services there is no processor.
    ProcessorCreators none;
    addTextCreators(none, nullptr);
    // FakeTextHost does offer the text services, yet the creator still answers null: what counts
    // is the pointer given to addTextCreators, not what in.app could provide.
    FakeTextHost stranger;
    in.app = &stranger;
    EXPECT_TRUE(none.value(QStringLiteral("TextProcessor"))(row, in).isNull());
}

namespace {

// A host whose database is a copy of the sample's, so the ids the ".rid"
// files may hold come from plain SQL over the same rows.
class DatabaseTextHost : public SampleTextHost {
public:
    QString connection = QUuid::createUuid().toString();
    QString file;
    ~DatabaseTextHost() override
    {
        {
            // The argument false keeps Qt from opening the connection just to close it. The
            // temporary handle is gone when the block ends, before the connection is removed.
            QSqlDatabase::database(connection, false).close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    QSqlDatabase database() override
    {
        // The connection is made at the first call and found by name afterwards, so file has to be
        // set before anything asks for the database.
        if (!QSqlDatabase::contains(connection))
            testutil::addDatabase(connection, file).open();
        return QSqlDatabase::database(connection);
    }
};

// Writes each id as four bytes, lowest first, whatever the byte order of the machine. 229 becomes
// e5 00 00 00 and 637534209, which is 0x26000001, becomes 01 00 00 26.
QByteArray littleEndianInts(const QList<qint32>& ids)
{
    QByteArray out;
    for (qint32 id : ids)
        for (int b = 0; b < 4; ++b)
            out.append(char((quint32(id) >> (8 * b)) & 0xff));
    return out;
}

// The inverse of littleEndianInts. One to three bytes left over at the end are ignored.
QList<qint32> readInts(const QByteArray& bytes)
{
    QList<qint32> ids;
    for (int i = 0; i + 4 <= bytes.size(); i += 4) {
        quint32 v = 0;
        for (int b = 0; b < 4; ++b)
            v |= quint32(uchar(bytes[i + b])) << (8 * b);
        ids << qint32(v);
    }
    return ids;
}

} // namespace

// A book's ".rid" that names texts the database does not hold is refused
// like other damage: its book finds nothing, the other books still load.
TEST(TextProcessorSample, RecordIdsTheDatabaseLacksRefuseTheirBook)
{
    QTemporaryDir dir;
    DatabaseTextHost host;
    host.folder = dir.path();
    host.file = dir.filePath("6.bin");
    // The test overwrites an index file, so it works on its own copy of the sample.
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    QSet<qint32> texts;
    {
        QSqlQuery q(host.database());
        ASSERT_TRUE(q.exec("select TextNumber from dtText"));
        while (q.next())
            texts.insert(q.value(0).toInt());
    }
    ASSERT_FALSE(texts.isEmpty());
    // Sorted by name, so the same book is changed on each run.
    const QStringList rids = QDir(dir.filePath("collections/text")).entryList({"*.rid"}, QDir::Files, QDir::Name);
    ASSERT_FALSE(rids.isEmpty());
    const QString damaged = dir.filePath("collections/text/" + rids.first());
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<qint32> original = readInts(f.readAll());
    f.close();
    ASSERT_GE(original.size(), 1);

    // Each round starts again from the original ids and changes only the first, so the file keeps
    // its length and one stranger is tested at a time.
    for (qint32 stranger : {637534209, 229, 165}) {
        SCOPED_TRACE(stranger);
        ASSERT_FALSE(texts.contains(stranger));
        QList<qint32> ids = original;
        ids[0] = stranger; // positive, once: only the database can tell
        ASSERT_TRUE(testutil::putFile(damaged, littleEndianInts(ids)));
        // Books are loaded once per processor, so a new one is needed to read the rewritten file.
        TextProcessor processor(&host, &host, QStringLiteral("text"), 1);
        QSet<qint32> found;
        int booksLoaded = 0;
        for (int refId : host.getReferenceIds()) {
            const QList<qint32> bookIds = processor.engine()->GetRecordIDs(refId);
            // A refused book answers with no ids, so counting the non-empty lists shows whether
            // another book still loaded.
            booksLoaded += bookIds.isEmpty() ? 0 : 1;
            for (qint32 id : bookIds)
                found.insert(id);
        }
        EXPECT_FALSE(found.contains(stranger));
        // subtract changes found itself and leaves just the ids that the database lacks, of which
        // there may be none.
        EXPECT_TRUE(found.subtract(texts).isEmpty());
        EXPECT_GE(booksLoaded, 1);
    }
}
