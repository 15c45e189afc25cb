/*
 * Finds Quran verses and the texts that quote them, by surah, verse number and quoted words.
 * backgroundLoad builds verses.ng from the verse relations when needed, numbering each quotation
 * as a part related to its text and its verse, then loads the file in a job. Queries wait for that
 * job and narrow verses and texts by the fields of the term; getSearchResult pairs the two into
 * rows. Verse ids are surah x 1000 + verse, and the display methods split them again.
 */
#include "search/processors/verses/versesprocessor.h"

#include "search/fts/ftsfold.h"
#include "storage/db/textruns.h"

#include <QRegExp>

#include "core/checksumfile.h"
#include "core/digits.h"
#include "core/mappedfile.h"
#include "storage/cache/textdata.h"
#include "query/engine/catalogue.h"
#include "query/ngram/bufferedreader.h"
#include "query/ngram/ngrambuilder.h"
#include "query/ngram/normalise.h"
#include "query/ngram/streamcheck.h"
#include "search/processors/processorhost.h"
#include "search/processors/rangemarks.h"
#include "search/processors/relationpairs.h"
#include "search/processors/verses/verseshost.h"
#include "search/result/searchresult.h"
#include "search/tables/cataloguenames.h"
#include "search/tables/indexkindstable.h"
#include "search/tables/surahnamestable.h"
#include "storage/cache/cachefile.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSqlQuery>
#include <QtConcurrent>

namespace {

const char kQueryPlace[] =
    "virtual QVariant VersesProcessor::query(QMap<QString, QString>, Ref<QueryResult>&, Ref<QueryResult>&, QString&)";
const char kSearchResultPlace[] = "virtual QVariant VersesProcessor::getSearchResult(QList<QMap<QString, QString> >, "
                                  "qint32, Ref<QueryResult>, Ref<SearchResult>&, QString&)";
const char kViewTextPlace[] =
    "virtual HighlightedString VersesProcessor::getViewText(Ref<SearchResult>, qint32, qint32, qint32)";

// Must select the same rows as kPartRowsSql: buildVersesIndex sizes its arrays by this count and
// gives up when the rows read differ from it.
const char kPartCountSql[] = "select count(*) from dtRelations where IndexID=(select IndexID from dtIndices where "
                             "IndexName='verses') order by EntityID, RangeStart, RangeEnd";
// The row order fixes the part numbers: the first row is part 1, and the index and both relations
// take their numbers from the same pass.
const char kPartRowsSql[] = "select [EntityID], [TextNumber], [RangeStart], [RangeEnd] from dtRelations where "
                            "IndexID=(select IndexID from dtIndices where IndexName='verses') order by EntityID, "
                            "RangeStart, RangeEnd";

// Words of a quote or a typed part, in the Quranic script folded as the full-text
// index folds it and without harakat, madda or superscript alef, so that a verse quoted
// as the mushaf writes it is found by what a reader types.
QStringList words(const QString& text)
{
    // The indexed quotes and the typed part both pass through here, so that they meet in the same
    // form. A change does not reach a verses.ng already written, since backgroundLoad keeps an
    // existing file while the parts are registered.
    QString plain = fts::foldScript(text);
    plain.remove(QRegExp(QStringLiteral("[\\x064B-\\x0653\\x0670]")));
    return plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The surah of a verse id; none for a quotient that names no surah (0 is the
// table's "all surahs" entry, not a surah).
QString surahNameOf(int verseId)
{
    // Id 2255 gives 2255 / 1000 = 2, the second surah; id 255 gives 0 and so an empty name.
    const int surah = verseId / 1000;
    return surah >= 1 && surah <= 114 ? SurahNamesTable::instance().nameAt(surah) : QString();
}

bool cellInRange(const Ref<SearchResult>& result, qint32 column, qint32 row)
{
    return !result.isNull() && column >= 0 && column < result->data.size() && row >= 0
           && row < result->data[column].size();
}

} // namespace

VersesProcessor::VersesProcessor(IProcessorHost* app, IVersesHost* host, const QString& name, qint32 entityNumber)
    : EntityProcessor(app, name, entityNumber), host(host)
{
}

VersesProcessor::~VersesProcessor()
{
    // The job fills versesIndex; it must not outlive it.
    loadFuture.waitForFinished();
}

QString VersesProcessor::getResultEntityType()
{
    return fixedCatalogueNames().text;
}

// Codes which fields the term gives. Surah alone is 1, with verse and part 2, with part 3, with
// verse 4; without a surah, verse alone is 5, part alone 6, verse and part 7, and nothing 0. Surah
// 2 with verse 255 and no part is therefore 4. A surah of 0 counts as not given, because it stands
// for all surahs, but a verse number of 0 counts as given.
int VersesProcessor::queryMode(const QueryTerm& term)
{
    bool surahOk = false, verseOk = false;
    const int surah = parseNumber(term.value(QStringLiteral("souraNum")).trimmed(), &surahOk);
    parseNumber(term.value(QStringLiteral("ayaNumber")).trimmed(), &verseOk);
    const bool s = surahOk && surah != 0;
    const bool v = verseOk;
    const bool p = !term.value(QStringLiteral("ayaPart")).trimmed().isEmpty();
    if (s)
        return v ? (p ? 2 : 4) : (p ? 3 : 1);
    return v ? (p ? 7 : 5) : (p ? 6 : 0);
}

bool VersesProcessor::backgroundLoad()
{
    // Set before any build or query, because buildVersesIndex registers the parts under these
    // names and query looks the relations up by them.
    partsEntityName = QStringLiteral("verseParts");
    partsTextRelationName = QStringLiteral("verseParts-text");
    partsVersesRelationName = QStringLiteral("verseParts-verses");
    const QString path = host->dataFile(QStringLiteral("verses.ng"));
    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return false;
    // The file maps words to part numbers, and the indexer holds the relations from those numbers
    // to texts and verses. One is of no use without the other, so either one missing leads to a
    // build. The build runs in the calling thread; only the load goes to a job.
    if (!QFile::exists(path) || indexer->getEntity(partsEntityName).isNull()) {
        if (!buildVersesIndex(host->database(), path))
            return false;
    }
    loadFuture = QtConcurrent::run([this, path] { return load(path); });
    host->addBackgroundTask(QStringLiteral("VersesProcessor::backgroundLoad"), loadFuture);
    return true;
}

// Reads the rows into parallel arrays, indexes the words of each part, writes the file and
// registers the entity and relations last. With that order, a failed read or write returns before
// this build has registered anything.
bool VersesProcessor::buildVersesIndex(QSqlDatabase db, const QString& path)
{
    QSqlQuery count(db);
    if (!count.exec(QLatin1String(kPartCountSql)) || !count.next())
        return false;
    const int n = count.value(0).toInt();
    count.finish();
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    if (!rows.exec(QLatin1String(kPartRowsSql)))
        return false;

    Array<int> partNumbers(n), textNumbers(n), verseIds(n), offsets(n);
    QVector<int> starts(n), ends(n);
    int k = 0;
    while (rows.next()) {
        // A row count that disagrees with the rows read would misnumber the parts.
        if (k >= n)
            return false;
        partNumbers[k] = k + 1;
        verseIds[k] = rows.value(0).toInt();
        textNumbers[k] = rows.value(1).toInt();
        starts[k] = rows.value(2).toInt();
        ends[k] = rows.value(3).toInt();
        offsets[k] = k;
        ++k;
    }
    if (k != n)
        return false;
    rows.finish();

    // The words of the parts, worked in runs on all cores (a quoting text is
    // parsed once in a run although its rows revisit it); indexed in part order.
    const int runLength = textruns::runLength(host, 500, n);
    // Rounded up so that a short last run is counted: 1200 rows in runs of 500 give (1200 + 499) /
    // 500 = 3 runs, the last of 200 rows. No rows give 0 runs and an empty index.
    const int runCount = (n + runLength - 1) / runLength;
    NGramBuilder<QString> index;
    const bool indexed = textruns::inOrder<QVector<QStringList>>(
        runCount,
        [&](int run, QVector<QStringList>* out) {
            // Local to one run, so runs working at the same time share no map. A failed lookup is
            // kept as well, so a text without word data is asked for once in a run.
            QHash<int, QPair<bool, QStringList>> texts; // head words
            const int from = run * runLength, to = qMin(n, from + runLength);
            out->resize(to - from);
            for (int i = from; i < to; ++i) {
                const int text = textNumbers[i];
                auto it = texts.find(text);
                if (it == texts.end()) {
                    QStringList head;
                    const bool found = host->getHeadWordList(text, head);
                    it = texts.insert(text, qMakePair(found, head));
                }
                // A text without word data keeps its part number, with no words.
                if (it.value().first && ends[i] >= starts[i]) {
                    // The range includes both ends: start 3 and end 5 take 5 - 3 + 1 = 3 head
                    // words.
                    const QStringList head = it.value().second.mid(starts[i], ends[i] - starts[i] + 1);
                    (*out)[i - from] = words(zvn::removeDiacritics(head.join(QLatin1Char(' '))));
                }
            }
            return true;
        },
        [&](int run, QVector<QStringList>& parts) {
            // Arrives at the number stored in partNumbers: in runs of 500, the first part of run 2
            // is 2 x 500 + 0 + 1 = 1001, which is partNumbers[1000].
            for (int i = 0; i < parts.size(); ++i)
                index.add(run * runLength + i + 1, parts.at(i));
            return true;
        },
        textruns::parallel(host));
    if (!indexed)
        return false;

    // The local index goes to the file only; versesIndex is filled from that file afterwards by
    // load.
    if (!cachefile::writeStreamed(path, [&index](QDataStream& out) { index.save(out); }))
        return false;

    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return false;
    if (!indexer->getEntity(partsEntityName).isNull())
        return true; // an earlier build's registrations stay
    // The entity comes first because both relations have it as their source.
    const Ref<Entity> parts = indexer->addEntity(partsEntityName, partNumbers);
    if (parts.isNull())
        return false;
    const Ref<Entity> textEntity = indexer->getEntity(fixedCatalogueNames().text);
    if (textEntity.isNull()
        || indexer->addRelation(partsTextRelationName, parts, textEntity, partNumbers, textNumbers, offsets).isNull())
        return false;
    const Ref<Entity> verses = indexer->getEntity(fixedCatalogueNames().verses);
    if (verses.isNull()
        || indexer->addRelation(partsVersesRelationName, parts, verses, partNumbers, verseIds, offsets).isNull())
        return false;
    return true;
}

bool VersesProcessor::load(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    // Parsed as it is read with its running sum, never held whole, and taken
    // only when the sum matches at its end; the postings stay in the file's pages.
    checksum::SummingReader reader;
    const bool opened = reader.open(path);
    const std::shared_ptr<const MappedFile> mapped = opened ? MappedFile::mapWhole(path) : nullptr;
    zvn::BufferedReader buffered(&reader);
    QDataStream in(&buffered);
    zvn::setCacheStreamFormat(in);
    // The order of the tests matters: the running sum covers the whole file only once the stream
    // has been read to its end, so matches() comes last. Bytes left over after the index count as
    // damage too.
    if (!opened || !versesIndex.load(in, mapped) || !in.atEnd() || !reader.matches()) {
        // Drops whatever a load that failed midway, or whose sum did not match, has put into the
        // index.
        versesIndex.clear();
        // Refused rather than trusted; the next start builds it again.
        host->logMessage(QStringLiteral("bool VersesProcessor::load(QString)"),
                         QStringLiteral("%1 is damaged; it is built again at the next start").arg(path));
        QFile::remove(path);
        return false;
    }
    return true;
}

bool VersesProcessor::waitLoaded(const QString& where)
{
    loadFuture.waitForFinished();
    // A future that was never started is finished but cancelled, so a call before backgroundLoad
    // gives false at once. result() is read only after resultCount() shows that there is one.
    const bool ok =
        loadFuture.isFinished() && !loadFuture.isCanceled() && loadFuture.resultCount() > 0 && loadFuture.result();
    if (!ok)
        host->logMessage(where, QStringLiteral("VersesProcessor not loaded"));
    return ok;
}

QVariant VersesProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, QString& title)
{
    Ref<QueryResult> verses;
    return query(term, texts, verses, title);
}

QVariant VersesProcessor::query(const QueryTerm& term, Ref<QueryResult>& texts, Ref<QueryResult>& verses,
                                QString& title)
{
    if (!waitLoaded(QLatin1String(kQueryPlace)))
        return QVariant();
    const QString s = term.value(QStringLiteral("souraNum")).trimmed();
    const QString n = term.value(QStringLiteral("ayaNumber")).trimmed();
    const QString p = term.value(QStringLiteral("ayaPart")).trimmed();
    bool verseGiven = false;
    const int surah = parseNumber(s, nullptr);
    const int verseNumber = parseNumber(n, &verseGiven);
    const int mode = queryMode(term);
    // These ranges repeat the numbering of queryMode and must change together with it.
    const bool surahGiven = mode >= 1 && mode <= 4;
    const bool partGiven = mode == 2 || mode == 3 || mode == 6 || mode == 7;

    if (term.contains(QStringLiteral("queryTitle"))) {
        title = term.value(QStringLiteral("queryTitle"));
    } else {
        const SurahNamesTable& surahs = SurahNamesTable::instance();
        const QString wordsPiece = p.isEmpty() ? QString() : QStringLiteral("(%1) في ").arg(elideText(p));
        const QString versePiece = verseGiven ? QStringLiteral("الآية رقم (%1) ").arg(n) : QString();
        // Surah 0 takes the table's entry for all surahs, so the title names a scope even when no
        // single surah is searched.
        const QString surahPiece = surah != 0 ? QStringLiteral("سورة (%1)").arg(surahs.nameAt(surah))
                                              : QStringLiteral("(%1)").arg(surahs.nameAt(0));
        // One pass, so typed words holding "%2" are not filled in again.
        const QString kind = IndexKindsTable::instance().titleAt(IndexKindsTable::Verses);
        title = QStringLiteral("فهرس %1 عن %2%3%4").arg(kind, wordsPiece, versePiece, surahPiece);
    }

    const Ref<Indexer> indexer = app->getIndexer();
    if (indexer.isNull())
        return QVariant();
    const Ref<Relation> surahVerses = indexer->getRelation(fixedCatalogueNames().souraVerse);
    const Ref<Relation> verseTexts = indexer->getRelation(fixedCatalogueNames().textVersesInverse);
    if (surahVerses.isNull() || verseTexts.isNull())
        return QVariant();

    // Starts with every verse, so that each given field only narrows the set. In mode 0 nothing
    // narrows it, and the texts are those that quote any verse.
    Ref<QueryResult> selected = indexer->createFullResult(fixedCatalogueNames().verses);
    if (selected.isNull())
        return QVariant();
    if (surahGiven) {
        Array<int> one(1);
        one[0] = surah;
        selected = surahVerses->Query(one);
    }
    if (verseGiven) {
        Ref<QueryResult> numbered = indexer->createEmptyResult(fixedCatalogueNames().verses);
        // Ids are surah x 1000 + verse: a number outside 0 .. 999 would name
        // a verse of another surah.
        if (verseNumber >= 0 && verseNumber < 1000) {
            // Verse 5 tries the ids 1005, 2005 and so on up to 114005. With surah 2 given, the And
            // below can leave only 2005.
            for (int j = 1; j <= 114; ++j) {
                const int id = j * 1000 + verseNumber;
                if (numbered->isElement(id))
                    numbered->add(id);
            }
        }
        selected = numbered->And(selected);
    }
    // Uses the verses chosen by surah and number, before a typed part cuts them down; the part
    // then narrows verses and texts separately.
    Ref<QueryResult> quoting = verseTexts->Query(selected->toArray());
    if (partGiven) {
        // The index answers with part numbers, which are the source ids of both part relations.
        const Array<int> ids(versesIndex.find(words(p)));
        const Ref<Relation> partVerses = indexer->getRelation(partsVersesRelationName);
        const Ref<Relation> partTexts = indexer->getRelation(partsTextRelationName);
        if (partVerses.isNull() || partTexts.isNull()) {
            // Parts without their relations lead nowhere.
            selected = indexer->createEmptyResult(fixedCatalogueNames().verses);
            quoting = indexer->createEmptyResult(fixedCatalogueNames().text);
        } else {
            selected = partVerses->Query(ids)->And(selected);
            quoting = partTexts->Query(ids)->And(quoting);
        }
    }
    // Assigned only here, so an early return leaves both as the caller passed them, and
    // getSearchResult takes a null as failure. The title may have been set by then.
    verses = selected;
    texts = quoting;
    return QVariant(mode);
}

QVariant VersesProcessor::getSearchResult(const QueryTerms& terms, qint32 termIndex,
                                          const Ref<QueryResult>& restriction, Ref<SearchResult>& result,
                                          QString& title)
{
    if (!waitLoaded(QLatin1String(kSearchResultPlace)))
        return QVariant();
    if (termIndex < 0 || termIndex >= terms.size())
        return QVariant();
    Ref<QueryResult> texts, verses;
    const QVariant value = query(terms.at(termIndex), texts, verses, title);
    if (texts.isNull() || verses.isNull())
        return QVariant();
    // Only the texts are restricted. The pairing starts from the texts, so a verse whose texts
    // have all dropped out gets no row.
    if (!restriction.isNull())
        texts = texts->And(restriction);
    const Ref<Relation> textVerses = app->getIndexer()->getRelation(fixedCatalogueNames().textVerses);
    if (textVerses.isNull()) {
        host->logMessage(QLatin1String(kSearchResultPlace),
                         QStringLiteral("the indexer has no relation \"%1\"").arg(fixedCatalogueNames().textVerses));
        return QVariant();
    }

    Array<Ref<ColumnDefinition>> columns(3);
    columns[0] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("السورة"), name, 1));
    columns[1] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الآية"), name, 2));
    columns[2] = Ref<ColumnDefinition>(new ColumnDefinition(QStringLiteral("الموطن"), fixedCatalogueNames().text, 1));
    result = Ref<SearchResult>(new SearchResult(app, name, columns, Array<int>(0)));

    Array<int> verseColumn, textColumn;
    // A text repeats for each selected verse it quotes: text 7 quoting 1005 and 2255 gives
    // verseColumn 1005, 2255 and textColumn 7, 7.
    pairTargetsWithIds(*textVerses, texts->toArray(), verses, verseColumn, textColumn);
    Array<Array<int>> data(3);
    // Surah and verse columns share the full verse id; getViewText picks the part of it to show by
    // kind.
    data[0] = verseColumn;
    data[1] = verseColumn;
    data[2] = textColumn;
    result->setData(data, terms, termIndex);
    return value;
}

HighlightedString VersesProcessor::getViewText(const Ref<SearchResult>& result, qint32 column, qint32 row, qint32 kind)
{
    if (!waitLoaded(QLatin1String(kViewTextPlace)))
        return HighlightedString();
    if (!cellInRange(result, column, row))
        return HighlightedString();
    const int id = result->data[column][row];
    if (kind == 1)
        return HighlightedString({surahNameOf(id)}, Array<Array<int>>(0));
    // For id 2255 this shows 255, in the digits of the default locale. The remainder is below
    // 1000, so no group separator can appear.
    if (kind == 2)
        return HighlightedString({QLocale().toString(id % 1000)}, Array<Array<int>>(0));
    return HighlightedString();
}

Ref<HitMarks> VersesProcessor::getHitText(const Ref<SearchResult>& result, qint32 row)
{
    // Works from the ids in the result and the host's ranges and not from versesIndex, so it does
    // not wait for the load.
    if (!cellInRange(result, 0, row) || !cellInRange(result, 2, row))
        return Ref<HitMarks>();
    const int verse = result->data[0][row];
    const int text = result->data[2][row];
    Ref<HitMarks> marks(new HitMarks(name, text));
    const qint32 indexId = host->getIndexID(fixedCatalogueNames().verses);
    // Without the index the marks still name the text, only with no ranges in it.
    if (indexId == -1)
        return marks;
    // Every quotation of the row's verse in the text, not only the row's own.
    QList<QPair<qint32, qint32>> ranges;
    // A failed call may have left some pairs behind; they are dropped so that no partial set is
    // marked.
    if (!host->getRanges(text, indexId, verse, ranges))
        ranges.clear();
    setRangeMarks(*marks, verse, ranges);
    return marks;
}

bool VersesProcessor::getEntitiesInfo(qint32, const Ref<TextData>&, const Ref<MarksListInfo>& info)
{
    if (info.isNull())
        return false;
    info->columnTitles = QStringList{QStringLiteral("السورة"), QStringLiteral("رقم الآية")};
    info->columnValues.clear();
    // One row per id, in the order given: 2255 becomes the name of surah 2 and "255".
    for (int id : info->entityIds)
        info->columnValues.append(QStringList{surahNameOf(id), QString::number(id % 1000)});
    info->labelColumns.append(0);
    info->labelColumns.append(1);
    return true;
}
