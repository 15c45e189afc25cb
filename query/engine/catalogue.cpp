/*
 * Names the fixed entities and relations, holds the SQL that reads them, and fills an indexer from
 * "5.bin" or from the database. loadIndexer takes a read-ahead result or reads for itself, and
 * calls buildIndexer only when no indexer came back. buildIndexer walks two local tables, entities
 * before relations, because a relation joins entities already registered. initQueries must have
 * run first, since those tables only point at the names and statements. IndexerReadAhead owns one
 * thread, whose result passes to the caller through a join and not a lock.
 */
#include "query/engine/catalogue.h"

#include <QFileInfo>
#include <QSqlError>
#include <QThread>
#include <QVector>

ICatalogueHost::~ICatalogueHost() = default;

// QSqlDatabase is a handle: closing the copy that database() returns closes the connection for its
// other copies too.
void ICatalogueHost::closeDatabase()
{
    database().close();
}

// Sets the names before the statements, because the last four statements are made from a template
// and a name. The order by clauses matter: Indexer::createEntity keeps ids in row order and
// elements are addressed by that position, so another order moves the positions.
void initQueries(CatalogueNames& n, CatalogueSql& s)
{
    n.references = QStringLiteral("references");
    n.text = QStringLiteral("text");
    n.chains = QStringLiteral("chains");
    n.persons = QStringLiteral("persons");
    n.strangeWords = QStringLiteral("strange-words");
    n.dates = QStringLiteral("dates");
    n.verses = QStringLiteral("verses");
    n.places = QStringLiteral("places");
    n.communities = QStringLiteral("communities");
    n.matenNames = QStringLiteral("matenNames");
    n.poet = QStringLiteral("poet");
    n.garh = QStringLiteral("garh");
    n.duals = QStringLiteral("duals");
    n.sacred = QStringLiteral("sacred");
    n.content = QStringLiteral("content");
    n.connections = QStringLiteral("connections");
    n.famous = QStringLiteral("famous");
    n.garhGrades = QStringLiteral("garhGrades");
    n.rowah = QStringLiteral("rowah");
    n.judgers = QStringLiteral("judgers");

    n.referencesText = QStringLiteral("references-text");
    n.chainsPersons = QStringLiteral("chains-persons");
    n.textChains = QStringLiteral("text-chains");
    n.textStrangeWords = QStringLiteral("text-strangeWords");
    n.textDates = QStringLiteral("text-dates");
    n.textVerses = QStringLiteral("text-verses");
    n.textPlaces = QStringLiteral("text-places");
    n.textCommunities = QStringLiteral("text-communities");
    n.textMatenNames = QStringLiteral("text-matenNames");
    n.textPoet = QStringLiteral("text-poet");
    n.souraVerse = QStringLiteral("soura-verse");
    n.chainsPersonsInverse = QStringLiteral("chains-persons-inverse");
    n.textChainsInverse = QStringLiteral("text-chains-inverse");
    n.textStrangeWordsInverse = QStringLiteral("text-strangeWords-inverse");
    n.textDatesInverse = QStringLiteral("text-dates-inverse");
    n.textVersesInverse = QStringLiteral("text-verses-inverse");
    n.textPlacesInverse = QStringLiteral("text-places-inverse");
    n.textCommunitiesInverse = QStringLiteral("text-communities-inverse");
    n.textMatenNamesInverse = QStringLiteral("text-matenNames-inverse");
    n.textPoetInverse = QStringLiteral("text-poet-inverse");
    n.souraVerseInverse = QStringLiteral("soura-verse-inverse");
    n.contentText = QStringLiteral("content-text");
    n.textConnections = QStringLiteral("text-connections");
    n.connectionsText = QString(); // registered under the empty name
    n.textFamous = QStringLiteral("text-famous");
    n.famousText = QStringLiteral("famous-text");

    s.referenceIds = QStringLiteral("select REFID from dtReferences order by OrderNumber");
    s.textIds = QStringLiteral(
        "select t1.TextNumber, t1.REFID, t1.IsHadith, t1.CachedHNUM, t2.StartSerial, t1.CNOrderNumber from dtText t1 "
        "inner join dtContentIndex t2 on t1.ContentNodeID=t2.ID  order by t1.REFID, StartSerial, CNOrderNumber");
    s.chainIds = QStringLiteral(
        "Select ChainID from dtSanadChains where ChainID in (Select ChainID from dtSanadChainRel where TextNumber in "
        "(Select TextNumber from dtText))");
    s.personIds = QStringLiteral(
        "select PersonID from dtPersons where personID in (select PersonID from dtSanadChainEntries where ChainID in  "
        "   (Select ChainID from dtSanadChainRel where TextNumber in         (Select TextNumber from dtText))) order "
        "by [name]");
    s.referenceText = QStringLiteral("select REFID, textNumber from dtText order by REFID");
    s.chainPerson = QStringLiteral(
        "Select ChainID, PersonID from dtSanadChainEntries where ChainID in (Select ChainID from dtSanadChainRel "
        "where TextNumber in     (Select TextNumber from dtText)) order by ChainID, OrderN");
    s.textChain = QStringLiteral(
        "select textnumber, chainID from dtSanadChainRel where textnumber in (Select textnumber from dtText) order by "
        "textnumber, OrderNumber");
    s.souraVerse = QStringLiteral("Select SouraNum, VerseID from dtVerses order by SouraNum");
    // textConnection and connectionText return the same rows from the same join in different
    // order: the first goes by the text's place, then ConnOrder, the second by ConnOrder first.
    // buildIndexer makes a relation of each instead of deriving an inverse.
    s.textConnection = QStringLiteral(
        "select ConnOrder, t1.TextNumber from dtConnections t1 inner join dtText t2 on t1.TextNumber=t2.TextNumber "
        "inner join dtContentIndex t3 on t2.ContentNodeID=t3.ID inner join dtReferences t4 on t2.REFID=t4.REFID "
        "order by t4.OrderNumber, t3.StartSerial, t2.CNOrderNumber, ConnOrder");
    s.connectionText = QStringLiteral(
        "select ConnOrder, t1.TextNumber from dtConnections t1 inner join dtText t2 on t1.TextNumber=t2.TextNumber "
        "inner join dtContentIndex t3 on t2.ContentNodeID=t3.ID inner join dtReferences t4 on t2.REFID=t4.REFID "
        "order by ConnOrder, t4.OrderNumber, t3.StartSerial, t2.CNOrderNumber");
    s.qudsiTextIds = QStringLiteral("Select TextNumber From dtText where isQodsi = 1");
    s.contentNodeIds = QStringLiteral("select [ID] from dtContentIndex order by REFID, StartSerial");
    s.connectionOrders = QStringLiteral("select distinct ConnOrder from dtConnections order by ConnOrder");
    s.famousTextIds = QStringLiteral(
        "select distinct TextNumber from dtFamous where TextNumber in (select TextNumber from dtText) order by "
        "TextNumber");
    // One statement serves both the entity and the relation. The relation asks for TextNumber as
    // both of its columns, which links a famous text to itself.
    s.textFamous = s.famousTextIds;
    s.contentText =
        QStringLiteral("select ContentNodeID, TextNumber from dtText order by ContentNodeID, CNOrderNumber");
    s.entityIds = QStringLiteral(
        "Select DISTINCT EntityID from dtRelations where IndexID = (Select IndexID from dtIndices where IndexName = "
        "'%1' and TextNumber in (Select TextNumber from dtText))  order by [EntityID], [RangeStart], [RangeEnd]");
    s.textEntityRanges = QStringLiteral(
        "Select DISTINCT TextNumber, EntityID, RangeStart, RangeEnd from dtRelations  where IndexID = (Select "
        "IndexID from dtIndices where IndexName = '%1')  and TextNumber in (Select TextNumber from dtText) order by "
        "TextNumber, RangeStart, RangeEnd");
    s.garhPairs = QStringLiteral(
        "Select DISTINCT GarhID, %1 from dtGarh where GarhID in(Select EntityID from dtRelations where IndexID = ( "
        "Select IndexID from dtIndices where IndexName = 'garh') ) order by GarhID");
    s.garhGradeIds = QStringLiteral(
        "Select DISTINCT GradeID from dtGarhGrade where GradeID in ( Select GradeID from dtGarh where GarhID in "
        "(Select EntityID from dtRelations where IndexID = ( Select IndexID from dtIndices where IndexName = 'garh') "
        ") )  order by GradeID");
    s.garhCritics = QStringLiteral(
        "Select DISTINCT PersonID, [Name] from dtPersons where PersonID in ( Select JudgerID from dtGarh where "
        "GarhID in (Select EntityID from dtRelations where IndexID = ( Select IndexID from dtIndices where IndexName "
        "= 'garh') ) )  order by [Name]");
    s.garhNarrators = QStringLiteral(
        "Select DISTINCT PersonID, [Name] from dtPersons where PersonID in ( Select RawyID from dtGarh where GarhID "
        "in (Select EntityID from dtRelations where IndexID = ( Select IndexID from dtIndices where IndexName = "
        "'garh') ) )  Order by [Name]");
    // arg() returns a filled copy, so the templates keep their %1 for other index names. With
    // n.verses set to "verses" the condition reads IndexName = 'verses'.
    s.verseIds = s.entityIds.arg(n.verses);
    s.poetryIds = s.entityIds.arg(n.poet);
    s.textVerse = s.textEntityRanges.arg(n.verses);
    s.textPoetry = s.textEntityRanges.arg(n.poet);
}

namespace {

// Points at strings in CatalogueNames and CatalogueSql without owning them, so both must outlive
// the row. A progress of 0 makes no report; message takes the statement as %1 and the error text
// as %2.
struct EntityRow {
    int progress;
    const QString* name;
    const char* column;
    const QString* sql;
    const char* message;
};

// The ends are entity names, looked up when the row's turn comes, so both entities must exist by
// then. The inverse is derived from the finished relation and needs no statement.
struct RelationRow {
    int progress; // -1: no report of its own
    const QString* name;
    const QString* first;
    const QString* second;
    const char* firstColumn;
    const char* secondColumn;
    const QString* sql;
    const QString* inverse; // null: none
};

} // namespace

// A false return leaves the partly filled indexer in `indexer`, so the caller must go by the
// return value.
bool buildIndexer(ICatalogueHost& host, const CatalogueNames& n, const CatalogueSql& s, Ref<Indexer>& indexer)
{
    indexer = Ref<Indexer>(new Indexer());
    host.indexProgress(0);
    QSqlDatabase db = host.database();

    // Row order fixes the entity numbers, which count up from 1: references is 1, text is 2,
    // famous is 10, and Soura, added later, is 11. A row put in the middle renumbers those after
    // it. "connOrder" finds the column ConnOrder because Qt compares field names without regard to
    // case.
    const EntityRow entityRows[] = {
        {0, &n.references, "REFID", &s.referenceIds, "Reference Entity creation failed.\r\nsql: %1\r\n%2"},
        {5, &n.text, "TextNumber", &s.textIds, "Text Entity creation failed.\r\nsql: %1\r\n%2"},
        {10, &n.chains, "ChainID", &s.chainIds, "Chains Entity creation failed.\r\nsql: %1\r\n%2"},
        {15, &n.persons, "PersonID", &s.personIds, "Persons Entity creation failed.\r\nsql: %1\r\n%2"},
        {20, &n.verses, "EntityID", &s.verseIds, "Verses Entity creation failed.\r\nsql: %1\r\n%2"},
        {25, &n.poet, "EntityID", &s.poetryIds, "Poetry Entity creation failed.\r\nsql: %1\r\n%2"},
        {30, &n.sacred, "TextNumber", &s.qudsiTextIds, "Qudsi Entity creation failed.\r\nsql: %1\r\n%2"},
        {35, &n.content, "ID", &s.contentNodeIds, "Content Entity creation failed.\r\nsql: %1\r\n%2"},
        {40, &n.connections, "connOrder", &s.connectionOrders, "Connections Entity creation failed.\r\nsql: %1\r\n%2"},
        {45, &n.famous, "TextNumber", &s.famousTextIds, "Famous Entity creation failed.\r\nsql: %1\r\n%2"},
    };
    const QString soura = QStringLiteral("Soura");
    // Relations and inverses draw on one counter. When nothing fails, soura-verse is 1, its
    // inverse 2, text-verses 3, its inverse 4 and references-text 5.
    const RelationRow relationRows[] = {
        {-1, &n.souraVerse, &soura, &n.verses, "SouraNum", "VerseID", &s.souraVerse, &n.souraVerseInverse},
        {55, &n.textVerses, &n.text, &n.verses, "TextNumber", "EntityID", &s.textVerse, &n.textVersesInverse},
        {60, &n.referencesText, &n.references, &n.text, "REFID", "TextNumber", &s.referenceText, nullptr},
        {65, &n.chainsPersons, &n.chains, &n.persons, "ChainID", "PersonID", &s.chainPerson, &n.chainsPersonsInverse},
        {70, &n.textChains, &n.text, &n.chains, "TextNumber", "ChainID", &s.textChain, &n.textChainsInverse},
        {75, &n.textPoet, &n.text, &n.poet, "TextNumber", "EntityID", &s.textPoetry, &n.textPoetInverse},
        {80, &n.contentText, &n.content, &n.text, "ContentNodeID", "TextNumber", &s.contentText, nullptr},
        {85, &n.textConnections, &n.text, &n.connections, "TextNumber", "ConnOrder", &s.textConnection, nullptr},
        {90, &n.connectionsText, &n.connections, &n.text, "ConnOrder", "TextNumber", &s.connectionText, nullptr},
        {95, &n.textFamous, &n.text, &n.famous, "TextNumber", "TextNumber", &s.textFamous, &n.famousText},
    };

    // Every row's statement at once on all cores; the rows below then take
    // their results in their own order, so the numbering stays as it is.
    QList<IndexerStatement> statements;
    // SQL and column names together are the key under which a result is found again, so they must
    // be the same here as in the calls below. On a mismatch the call would just run its statement
    // itself.
    for (const EntityRow& row : entityRows)
        statements.append({*row.sql, {QLatin1String(row.column)}});
    for (const RelationRow& row : relationRows)
        statements.append({*row.sql, {QLatin1String(row.firstColumn), QLatin1String(row.secondColumn)}});
    // The lambda may be called on other threads, so the host must allow that. Without the prefetch
    // each create call runs its own statement on `db`.
    if (host.threadSafe())
        indexer->prefetch([&host]() { return host.database(); }, statements, !host.singlePass());

    for (const EntityRow& row : entityRows) {
        if (row.progress)
            host.indexProgress(row.progress);
        // An entity that cannot be made ends the build, because the relations below need it as an
        // end.
        if (indexer->createEntity(db, *row.sql, QLatin1String(row.column), *row.name).isNull()) {
            host.writeLog(QString::fromLatin1(row.message).arg(*row.sql, db.lastError().text()));
            return false;
        }
    }

    host.indexProgress(50);
    // Soura has no statement: its ids are 1 to 114, so position i holds id i + 1. As they run on
    // by one, IdLookup needs no table, and find(5) gives 5 - 1 = 4. The entity must exist before
    // the loop below, whose first row starts from it.
    Array<int> souraIds(114);
    for (int i = 0; i < 114; ++i)
        souraIds[i] = i + 1;
    if (indexer->addEntity(soura, souraIds).isNull()) {
        host.writeLog(QStringLiteral("Soura Entity creation failed.\r\nerror: %1").arg(db.lastError().text()));
        return false;
    }

    for (const RelationRow& row : relationRows) {
        if (row.progress >= 0)
            host.indexProgress(row.progress);
        // Null comes back when the statement fails, an end is missing or the name is taken.
        Ref<Relation> relation =
            indexer->createRelation(db, *row.sql, QLatin1String(row.firstColumn), QLatin1String(row.secondColumn),
                                    indexer->getEntity(*row.first), indexer->getEntity(*row.second), *row.name);
        if (relation.isNull()) {
            // The build goes on, but an indexer without this relation must not
            // be saved as if it were whole.
            host.writeLog(QStringLiteral("Relation creation failed: \"%1\".\r\nsql: %2\r\n%3")
                              .arg(*row.name, *row.sql, db.lastError().text()));
            indexer->setIncomplete();
            continue;
        }
        // The inverse looks its relation up by the name just registered, so it can only follow it.
        if (row.inverse && indexer->createInverse(*row.name, *row.inverse).isNull()) {
            host.writeLog(QStringLiteral("Inverse relation creation failed: \"%1\".").arg(*row.inverse));
            indexer->setIncomplete();
        }
    }

    // Results that were used have already left the store; this frees those that no call took.
    indexer->dropPrefetched();
    host.indexProgress(100);
    host.closeDatabase();
    return true;
}

// Destroying a std::thread that is still joinable ends the program, and this one writes to
// members, so a read nobody took is waited for here.
IndexerReadAhead::~IndexerReadAhead()
{
    if (worker.joinable())
        worker.join();
}

// One read at a time: a second call does nothing until take() has joined the first.
void IndexerReadAhead::start(const QString& file)
{
    if (worker.joinable() || !QFileInfo::exists(file))
        return;
    path = file;
    // Asked for outside the lambda, where currentThread() would give the worker instead.
    QThread* owner = QThread::currentThread();
    worker = std::thread([this, owner]() {
        result = readIndexerFile(path, &status);
        if (!result.isNull()) {
            // A QObject can be moved only from the thread it lives in, so the worker that made the
            // relations must hand them over before it ends.
            for (const Ref<Relation>& r : qAsConst(result->relations))
                r->moveToThread(owner);
        }
    });
}

// True means only that the read was made: *read may still be null, and *readStatus then tells why.
// A read of another file is left running for the destructor to join.
bool IndexerReadAhead::take(const QString& file, Ref<Indexer>* read, IndexerFileStatus* readStatus)
{
    if (!worker.joinable() || file != path)
        return false;
    // The join makes the worker's writes to result and status visible here. Afterwards joinable()
    // is false, so a second take() fails and start() may run again.
    worker.join();
    *read = result;
    *readStatus = status;
    result = Ref<Indexer>();
    path.clear();
    return true;
}

bool loadIndexer(ICatalogueHost& host, const CatalogueNames& n, const CatalogueSql& s, Ref<Indexer>& indexer,
                 IndexerReadAhead* ahead)
{
    const QString path = host.dataFile(QStringLiteral("5.bin"));
    IndexerFileStatus status = IndexerFileStatus::Missing;
    Ref<Indexer> read;
    // Once take() answers true its outcome stands, even a failed one, so a damaged file is not
    // read twice.
    if (!ahead || !ahead->take(path, &read, &status))
        read = readIndexerFile(path, &status);
    if (!read.isNull()) {
        indexer = read;
        return true;
    }
    // Damage is logged, while a missing file goes to the build without a word.
    if (status == IndexerFileStatus::Damaged)
        host.writeLog(QStringLiteral("Indexer file is damaged and is built again.\r\nfileName: %1").arg(path));
    host.progress(QStringLiteral("إعداد الفهرسة"), 0, 100);
    if (!buildIndexer(host, n, s, indexer)) {
        host.writeLog(QStringLiteral("HadithApplication::initialize() failed to create/load indexer data."));
        return false;
    }
    return true;
}
