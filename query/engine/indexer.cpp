/*
 * Keeps entities and relations by name and by number, makes them from SQL results, and writes them
 * to or reads them from a binary form. Statements may be prefetched, in which case createEntity
 * and createRelation use up the stored columns instead of running the query. New items draw
 * numbers from two counters, while items read back keep theirs and push the counters past them.
 * Changes to the maps end in changed(), which drops the cached relation index. The read by path
 * gives the same records as the stream read, but spreads array reading and look-up building over
 * threads.
 */
#include "query/engine/indexer.h"

#include "query/ngram/tempstore.h"
#include "storage/db/textruns.h"

#include "core/checksumfile.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVector>

#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

// Numbers start at 1, and both readers refuse less; 0, -1 and -2 are left for the relation index
// and its two entities. A new indexer counts as modified until write() or a finished read clears
// the mark.
Indexer::Indexer() : nextRelationNumber(1), nextEntityNumber(1), modified(true) {}

Indexer::~Indexer()
{
    // Entities and their relations hold each other; without this cut neither
    // would ever be freed once the indexer is gone.
    for (const Ref<Entity>& entity : qAsConst(entities)) {
        if (!entity.isNull())
            entity->relations.clear();
    }
    // A removed entity is out of the map but its relations still hold it.
    for (const Ref<Relation>& relation : qAsConst(relations)) {
        if (relation.isNull())
            continue;
        for (const Ref<Entity>& end : {relation->first, relation->second}) {
            if (!end.isNull())
                end->relations.clear();
        }
    }
}

// The relation index is derived from `relations`, so it is dropped here and made again by the next
// getRelationIndex().
void Indexer::changed()
{
    relationIndex = Ref<Relation>();
    modified = true;
}

// A taken name gives null and uses up no number. The number itself is not checked, because
// registerEntity keeps the counter above the numbers it lets in.
Ref<Entity> Indexer::addEntity(const QString& name, const Array<int>& ids)
{
    if (entities.contains(name))
        return Ref<Entity>();
    const int number = nextEntityNumber++;
    Ref<Entity> entity(new Entity(number, name, ids));
    entityNames.insert(number, name);
    entities.insert(name, entity);
    changed();
    return entity;
}

namespace {

// The column names belong to the key, since one statement can serve two calls: the catalogue reads
// its famous texts once with TextNumber as the only column and once with TextNumber twice.
QString prefetchKey(const QString& sql, const QStringList& columns)
{
    return sql + QLatin1Char('\n') + columns.join(QLatin1Char('\n'));
}

// The statement's columns, by name; false when it fails or lacks one.
bool readColumns(QSqlDatabase& db, const IndexerStatement& statement, QVector<QVector<int>>* out)
{
    // Their IN lists and DISTINCT sets over every text spill to temporary
    // files at a large corpus otherwise.
    const zvn::MemoryTempStore temps(db);
    QSqlQuery query(db);
    // Rows are read once from front to back, so Qt need not keep them for going back.
    query.setForwardOnly(true);
    if (!query.exec(statement.sql))
        return false;
    QVector<int> at;
    for (const QString& c : statement.columns) {
        at.append(query.record().indexOf(c));
        if (at.last() < 0)
            return false;
    }
    // Sized by columns before the first row, so a statement without rows still leaves one or two
    // empty columns. The create calls tell "read, but empty" from "not read" by that count.
    out->resize(at.size());
    while (query.next())
        for (int i = 0; i < at.size(); ++i)
            (*out)[i].append(query.value(at.at(i)).toInt());
    // next() also returns false on an error, so the error is checked lest a result cut short pass
    // for a whole one.
    return query.lastError().type() == QSqlError::NoError;
}

} // namespace

// Runs the statements and stores the columns of those that succeed. The first lambda fills only
// its own Read, and `prefetched` is written in the second alone.
void Indexer::prefetch(const std::function<QSqlDatabase()>& connection, const QList<IndexerStatement>& wanted,
                       bool parallel)
{
    // What a read ahead already holds is not read again.
    QList<IndexerStatement> statements;
    for (const IndexerStatement& s : wanted)
        if (!prefetched.contains(prefetchKey(s.sql, s.columns)))
            statements.append(s);
    struct Read {
        bool ok = false;
        QVector<QVector<int>> columns;
    };
    textruns::inOrder<Read>(
        statements.size(),
        [&](int i, Read* read) {
            // Asked for inside the job, because a Qt connection may be used only on the thread
            // that made it. Without a connection function the database is invalid, isOpen() is
            // false and nothing is stored.
            QSqlDatabase db = connection ? connection() : QSqlDatabase();
            read->ok = db.isOpen() && readColumns(db, statements.at(i), &read->columns);
            return true; // a statement that fails here runs again in its own call
        },
        [&](int i, Read& read) {
            if (read.ok)
                prefetched.insert(prefetchKey(statements.at(i).sql, statements.at(i).columns), read.columns);
            return true;
        },
        parallel);
}

// Moves the listed results over from another indexer. A key already held here keeps its value, and
// the other indexer then keeps its own copy as well.
void Indexer::takePrefetched(Indexer& from, const QList<IndexerStatement>& statements)
{
    for (const IndexerStatement& s : statements) {
        const QString key = prefetchKey(s.sql, s.columns);
        const auto it = from.prefetched.find(key);
        if (it != from.prefetched.end() && !prefetched.contains(key)) {
            prefetched.insert(key, it.value());
            from.prefetched.erase(it);
        }
    }
}

// take() removes the stored result, so it serves one call; a second call with the same statement
// runs the query. A stored result has exactly one column here, and an absent one gives an empty
// vector and falls through to the query.
Ref<Entity> Indexer::createEntity(QSqlDatabase db, const QString& sql, const QString& idColumn, const QString& name)
{
    const QVector<QVector<int>> ready = prefetched.take(prefetchKey(sql, {idColumn}));
    if (ready.size() == 1) {
        modified = true;
        return addEntity(name, Array<int>(ready.at(0)));
    }
    QSqlQuery query(db);
    if (!query.exec(sql))
        return Ref<Entity>();
    const int column = query.record().indexOf(idColumn);
    QVector<int> ids;
    while (query.next())
        ids.append(query.value(column).toInt());
    modified = true;
    return addEntity(name, Array<int>(ids));
}

// Enters a relation whose name and number the caller has already found free. `built`, when given,
// must be the look-up of firstIds and is moved from. Both ends must still be live, because
// RegisterRelation stops the program on a deleted entity.
Ref<Relation> Indexer::storeRelation(int number, const QString& name, const Ref<Entity>& first,
                                     const Ref<Entity>& second, const Array<int>& firstIds, const Array<int>& targets,
                                     const Array<int>& offsets, IdLookup* built)
{
    Ref<Relation> relation(
        built ? new Relation(number, name, first, second, firstIds, targets, offsets, std::move(*built))
              : new Relation(number, name, first, second, firstIds, targets, offsets));
    relationNames.insert(number, name);
    relations.insert(name, relation);
    first->RegisterRelation(relation);
    second->RegisterRelation(relation);
    changed();
    return relation;
}

// The name is checked before the counter moves, so a refused relation leaves no gap in the
// numbers.
Ref<Relation> Indexer::addRelation(const QString& name, const Ref<Entity>& first, const Ref<Entity>& second,
                                   const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets)
{
    if (relations.contains(name))
        return Ref<Relation>();
    const int number = nextRelationNumber++;
    return storeRelation(number, name, first, second, firstIds, targets, offsets);
}

// The stored columns are taken out before the ends are checked, so they are freed even when a
// missing end makes the call return null.
Ref<Relation> Indexer::createRelation(QSqlDatabase db, const QString& sql, const QString& firstColumn,
                                      const QString& secondColumn, const Ref<Entity>& first, const Ref<Entity>& second,
                                      const QString& name)
{
    const QVector<QVector<int>> ready = prefetched.take(prefetchKey(sql, {firstColumn, secondColumn}));
    if (first.isNull() || second.isNull())
        return Ref<Relation>();
    // Two columns mean the read ahead succeeded; its rows go through the pair form of the
    // adjacency builder, the query below through the query form.
    if (ready.size() == 2) {
        Array<int> firstIds, targets, offsets;
        Relation::buildAdjacencyFromPairs(Array<int>(ready.at(0)), Array<int>(ready.at(1)), firstIds, targets, offsets);
        return addRelation(name, first, second, firstIds, targets, offsets);
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        return Ref<Relation>();
    Array<int> firstIds, targets, offsets;
    Relation::buildAdjacencyFromQuery(query, firstColumn, secondColumn, firstIds, targets, offsets);
    return addRelation(name, first, second, firstIds, targets, offsets);
}

// The number is drawn before the insertion is tried, so a taken inverse name leaves a gap. Gaps do
// no harm, as items are found through the maps and not by counting.
Ref<Relation> Indexer::createInverse(const QString& relationName, const QString& inverseName)
{
    Ref<Relation> relation = relations.value(relationName);
    if (relation.isNull())
        return Ref<Relation>();
    const int number = nextRelationNumber++;
    Ref<Relation> inverse = relation->Inverse(number, inverseName);
    if (!insertRelation(inverse))
        return Ref<Relation>();
    return inverse;
}

// Takes in a relation that already carries its number and refuses it when name or number is in
// use. The counter moves only upwards: at 5, a relation numbered 9 makes it 10 and one numbered 3
// leaves it at 5.
bool Indexer::insertRelation(const Ref<Relation>& relation)
{
    if (relations.contains(relation->name) || relationNames.contains(relation->number))
        return false;
    nextRelationNumber = qMax(nextRelationNumber, relation->number + 1);
    relationNames.insert(relation->number, relation->name);
    relations.insert(relation->name, relation);
    relation->first->RegisterRelation(relation);
    relation->second->RegisterRelation(relation);
    changed();
    return true;
}

// The counterpart of addEntity for an entity whose number is given, as when reading back. `built`
// must come from the same ids; it is moved from only after name and number have passed, so a
// refusal leaves it whole.
Ref<Entity> Indexer::registerEntity(int number, const QString& name, const Array<int>& ids, IdLookup* built)
{
    if (entities.contains(name) || entityNames.contains(number))
        return Ref<Entity>();
    nextEntityNumber = qMax(nextEntityNumber, number + 1);
    Ref<Entity> entity(built ? new Entity(number, name, ids, std::move(*built)) : new Entity(number, name, ids));
    entityNames.insert(number, name);
    entities.insert(name, entity);
    changed();
    return entity;
}

Ref<Relation> Indexer::registerRelation(int number, const QString& name, const Ref<Entity>& first,
                                        const Ref<Entity>& second, const Array<int>& firstIds,
                                        const Array<int>& targets, const Array<int>& offsets, IdLookup* built)
{
    if (relations.contains(name) || relationNames.contains(number))
        return Ref<Relation>();
    nextRelationNumber = qMax(nextRelationNumber, number + 1);
    return storeRelation(number, name, first, second, firstIds, targets, offsets, built);
}

// The entity's relations are marked deleted with it but stay in `relations`, which is why the
// destructor walks them as well. The counter is not lowered, so the number is not given out again.
void Indexer::removeEntity(const Ref<Entity>& entity)
{
    entities.remove(entity->name);
    entityNames.remove(entity->number);
    entity->markDeleted();
    changed();
}

// Undoes what storeRelation entered: the relation leaves both ends and both maps, while its number
// stays used up.
void Indexer::removeRelation(const Ref<Relation>& relation)
{
    relation->markDeleted();
    relation->first->unregisterRelation(relation);
    relation->second->unregisterRelation(relation);
    relations.remove(relation->name);
    relationNames.remove(relation->number);
    changed();
}

Ref<Entity> Indexer::getEntityByNumber(int number) const
{
    const auto it = entityNames.constFind(number);
    return it == entityNames.constEnd() ? Ref<Entity>() : getEntity(it.value());
}

Ref<Relation> Indexer::getRelationByNumber(int number) const
{
    const auto it = relationNames.constFind(number);
    return it == relationNames.constEnd() ? Ref<Relation>() : getRelation(it.value());
}

// One bit stands for one element. This relies on the plain Array constructor zeroing its bytes;
// the Uninitialized form would not do here.
Ref<QueryResult> Indexer::createEmptyResult(const QString& entityName) const
{
    Ref<Entity> entity = getEntity(entityName);
    if (entity.isNull())
        return Ref<QueryResult>();
    Array<unsigned char> bits(QueryResult::byteCount(entity->elementCount()));
    return Ref<QueryResult>(new QueryResult(entity, bits));
}

Ref<QueryResult> Indexer::createFullResult(const QString& entityName) const
{
    Ref<Entity> entity = getEntity(entityName);
    if (entity.isNull())
        return Ref<QueryResult>();
    const int n = entity->elementCount();
    Array<unsigned char> bits(QueryResult::byteCount(n));
    if (bits.size()) {
        std::memset(bits.data(), 0xFF, size_t(bits.size()));
        // Clears the bits past the last element. With n = 13, 13 % 8 is 5 and 0xFF >> 3 is 0x1F,
        // so the last byte keeps its low five bits. A multiple of 8 must skip this, because a
        // shift by 8 would clear a full byte.
        if (n % 8)
            bits.data()[bits.size() - 1] &= (unsigned char)(0xFF >> (8 - n % 8));
    }
    return Ref<QueryResult>(new QueryResult(entity, bits));
}

// Built on first use and kept until changed() drops it. It and its two entities are not entered in
// the maps, so write() does not save them and their numbers cannot clash with real ones.
Ref<Relation> Indexer::getRelationIndex()
{
    if (!relationIndex.isNull())
        return relationIndex;
    // Pairs grouped by first-entity number (stable, so name order stays within a
    // group): every entity gets one row listing all relations that start at it.
    QVector<QPair<int, int>> pairs;
    for (const Ref<Relation>& r : qAsConst(relations))
        pairs.append(qMakePair(r->first->number, r->number));
    // Pairs (2,1), (1,3), (2,2) become (1,3), (2,1), (2,2): the two relations of entity 2 come
    // together and keep their order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const QPair<int, int>& a, const QPair<int, int>& b) { return a.first < b.first; });
    Array<int> firstNumbers(pairs.size());
    Array<int> relationNumbers(pairs.size());
    for (int i = 0; i < pairs.size(); ++i) {
        firstNumbers.data()[i] = pairs.at(i).first;
        relationNumbers.data()[i] = pairs.at(i).second;
    }
    Array<int> firstIds, targets, offsets;
    Relation::buildAdjacencyFromPairs(firstNumbers, relationNumbers, firstIds, targets, offsets);
    // These ids repeat when an entity starts several relations, and the look-up then answers with
    // the last position: for {1, 2, 2}, indexOf(2) is 2.
    Ref<Entity> firstEntities(new Entity(-1, QStringLiteral("FirstEntities"), firstNumbers));
    Ref<Entity> relationEntities(new Entity(-2, QStringLiteral("Relations"), relationNumbers));
    relationIndex = Ref<Relation>(new Relation(0, QStringLiteral("FirstEntity-to-Relation"), firstEntities,
                                               relationEntities, firstIds, targets, offsets));
    return relationIndex;
}

namespace {

// The length counts UTF-16 units, not bytes. Each unit goes out low byte first whatever the
// machine, so 0x0627 is stored as 27 06, while the length follows the stream's own byte order.
// Both readers depend on this mix.
void writeName(QDataStream& stream, const QString& name)
{
    stream << qint32(name.size());
    QByteArray raw(name.size() * 2, '\0');
    for (int i = 0; i < name.size(); ++i) {
        const ushort u = name.at(i).unicode();
        raw[2 * i] = char(u & 0xFF);
        raw[2 * i + 1] = char(u >> 8);
    }
    stream.writeRawData(raw.constData(), raw.size());
}

// Bytes still to read, or -1 when the device cannot tell.
qint64 bytesLeft(QDataStream& stream)
{
    QIODevice* d = stream.device();
    // A sequential device cannot tell what is still to come, so the size checks that use this are
    // skipped for it.
    if (!d || d->isSequential())
        return -1;
    return d->bytesAvailable();
}

// The length is compared with the bytes left before anything is allocated, so a damaged one cannot
// ask for a huge block. Zero is valid: the catalogue registers one relation under the empty name.
bool readName(QDataStream& stream, QString& name)
{
    qint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok || length < 0)
        return false;
    const qint64 left = bytesLeft(stream);
    if (left >= 0 && qint64(length) * 2 > left)
        return false;
    QByteArray raw(length * 2, '\0');
    if (length && stream.readRawData(raw.data(), raw.size()) != raw.size())
        return false;
    name.resize(length);
    for (int i = 0; i < length; ++i)
        name[i] = QChar(ushort(uchar(raw[2 * i]) | (uchar(raw[2 * i + 1]) << 8)));
    return true;
}

// Failure can show in the stream's status or as a null array, so both are looked at.
bool readArray(QDataStream& stream, Array<int>& out)
{
    out = readIntArray(stream);
    return stream.status() == QDataStream::Ok && !out.isNull();
}

// Offsets must be a non-decreasing index into targets, one per row.
bool adjacencyConsistent(const Array<int>& firstIds, const Array<int>& targets, const Array<int>& offsets)
{
    if (firstIds.size() != offsets.size())
        return false;
    int previous = 0;
    for (int i = 0; i < offsets.size(); ++i) {
        const int o = offsets.data()[i];
        // With three targets, offsets {0, 2, 3} pass, {0, 2, 1} fail because they go back, and {0,
        // 4} fail because they point past the end.
        if (o < previous || o > targets.size())
            return false;
        previous = o;
    }
    return true;
}

} // namespace

// Writes four header numbers, then the entities, then the relations, which name their ends by
// entity number; a reader must therefore have the entities first. The counts come from the object
// maps and the loops from the name maps, so the two must hold the same items.
void Indexer::write(QDataStream& stream)
{
    stream << qint32(entities.size()) << qint32(relations.size()) << nextEntityNumber << nextRelationNumber;
    for (auto it = entityNames.constBegin(); it != entityNames.constEnd(); ++it) {
        const Ref<Entity> e = getEntity(it.value());
        stream << qint32(e->number);
        writeName(stream, e->name);
        writeIntArray(stream, e->ids);
    }
    for (auto it = relationNames.constBegin(); it != relationNames.constEnd(); ++it) {
        const Ref<Relation> r = getRelation(it.value());
        stream << qint32(r->number);
        writeName(stream, r->name);
        stream << qint32(r->first->number) << qint32(r->second->number);
        writeIntArray(stream, r->firstIds);
        writeIntArray(stream, r->targets);
        writeIntArray(stream, r->offsets);
    }
    modified = false;
}

// Rebuilds an indexer from what write() produced, or returns null at the first record that does
// not fit. Registering goes through the same checks as elsewhere, so a repeated name or number
// also refuses the whole stream.
Ref<Indexer> Indexer::read(QDataStream& stream)
{
    Ref<Indexer> indexer(new Indexer());
    // Entities and relations hold each other; a refused read unlinks them so they go with it.
    auto refuse = [&indexer]() {
        for (const Ref<Entity>& e : qAsConst(indexer->entities))
            e->relations.clear();
        return Ref<Indexer>();
    };
    qint32 entityCount = 0, relationCount = 0, nextEntity = 0, nextRelation = 0;
    stream >> entityCount >> relationCount >> nextEntity >> nextRelation;
    if (stream.status() != QDataStream::Ok)
        return refuse();
    entityCount = qMax(entityCount, 0);
    relationCount = qMax(relationCount, 0);
    // Smallest records: entity 12 bytes, relation 28.
    const qint64 left = bytesLeft(stream);
    // An entity needs at least its number, name length and id count, 3 x 4 = 12 bytes; a relation
    // needs number, name length, two ends and three counts, 7 x 4 = 28. Counts the remaining bytes
    // cannot hold are refused before the loops start.
    if (left >= 0 && qint64(entityCount) * 12 + qint64(relationCount) * 28 > left)
        return refuse();
    // Set before the records are registered, which raises a counter when a record carries a number
    // at or above it.
    indexer->nextEntityNumber = nextEntity;
    indexer->nextRelationNumber = nextRelation;

    for (qint32 i = 0; i < entityCount; ++i) {
        qint32 number = 0;
        QString name;
        Array<int> ids;
        stream >> number;
        if (stream.status() != QDataStream::Ok || number < 1 || !readName(stream, name) || !readArray(stream, ids))
            return refuse();
        if (indexer->registerEntity(number, name, ids).isNull())
            return refuse();
    }
    for (qint32 i = 0; i < relationCount; ++i) {
        qint32 number = 0, firstNumber = 0, secondNumber = 0;
        QString name;
        Array<int> firstIds, targets, offsets;
        stream >> number;
        if (stream.status() != QDataStream::Ok || number < 1 || !readName(stream, name))
            return refuse();
        stream >> firstNumber >> secondNumber;
        if (stream.status() != QDataStream::Ok || !readArray(stream, firstIds) || !readArray(stream, targets)
            || !readArray(stream, offsets))
            return refuse();
        if (!adjacencyConsistent(firstIds, targets, offsets))
            return refuse();
        const Ref<Entity> first = indexer->getEntityByNumber(firstNumber);
        const Ref<Entity> second = indexer->getEntityByNumber(secondNumber);
        if (first.isNull() || second.isNull())
            return refuse();
        if (indexer->registerRelation(number, name, first, second, firstIds, targets, offsets).isNull())
            return refuse();
    }
    // A file longer than its records is not one that write() produced.
    if (stream.device() && !stream.device()->isSequential() && !stream.atEnd())
        return refuse();
    // Must come last, because each registration above set the mark through changed().
    indexer->modified = false;
    return indexer;
}

namespace {

// A stretch of the file in order: bytes the walk read itself (their crc
// known), or a piece of an array, read, summed and converted by a worker.
struct Segment {
    qint64 offset;
    qint64 length;
    int* to; // null: walked bytes
    quint32 crc;
};

// Big-endian fields read in order, each taken only when the bytes left hold
// it; arrays are skipped and left to the workers.
class Walk {
public:
    Walk(QFile& file, qint64 size) : left(size), file(file) {}

    qint64 left;

    bool int32(qint32& v)
    {
        uchar b[4];
        if (!take(b, 4))
            return false;
        // QDataStream writes integers big-endian by default, so the walk reads them the same way.
        v = qFromBigEndian<qint32>(b);
        return true;
    }
    bool name(QString& out)
    {
        qint32 n = 0;
        if (!int32(n) || n < 0 || qint64(n) * 2 > left)
            return false;
        QByteArray raw(n * 2, Qt::Uninitialized);
        if (n && !take(reinterpret_cast<uchar*>(raw.data()), raw.size()))
            return false;
        out.resize(n);
        QChar* c = out.data();
        const uchar* p = reinterpret_cast<const uchar*>(raw.constData());
        // Name units are stored low byte first, unlike the integers around them.
        for (qint32 i = 0; i < n; ++i)
            c[i] = QChar(ushort(p[2 * i] | (p[2 * i + 1] << 8)));
        return true;
    }
    // The count is checked against the bytes left; the block is allocated
    // now and its pieces are left to the workers.
    bool array(Array<int>& out)
    {
        qint32 n = 0;
        if (!int32(n) || n < 0 || qint64(n) * 4 > left)
            return false;
        // Left unfilled because the workers write every element; when one of them fails, the whole
        // read is given up.
        out = Array<int>(n, Array<int>::Uninitialized());
        if (n == 0)
            return true;
        // Ends the stretch of walked bytes first, so that the segments stay in file order.
        closeWalked();
        // A piece holds 2^20 integers, or 4 MiB. An array of 2,500,000 gives two full pieces and a
        // last one of 2,500,000 - 2,097,152 = 402,848 integers. The pieces point into the array,
        // which must keep its block until readPieces is done.
        const qint64 pieceInts = qint64(1) << 20;
        for (qint64 at = 0; at < n; at += pieceInts)
            segments.push_back({position + 4 * at, 4 * qMin(pieceInts, n - at), out.data() + at, 0});
        position += qint64(n) * 4;
        left -= qint64(n) * 4;
        // The skipped array must not count as walked bytes, so the next stretch starts behind it.
        walkedFrom = position;
        return file.seek(position);
    }
    // Adds the last walked stretch. After a complete walk the segments cover the bytes from the
    // start to the end without a gap, as joining their checksums requires.
    std::vector<Segment> finish()
    {
        closeWalked();
        return segments;
    }

private:
    bool take(uchar* to, qint64 n)
    {
        if (n > left || file.read(reinterpret_cast<char*>(to), n) != n)
            return false;
        // Continues the checksum of the current stretch, which may span several fields and empty
        // arrays.
        walkedCrc = checksum::crcOf(reinterpret_cast<const char*>(to), n, walkedCrc);
        position += n;
        left -= n;
        return true;
    }
    void closeWalked()
    {
        // Two arrays can follow each other with only a count between them, but a stretch without
        // any bytes gets no segment.
        if (position > walkedFrom)
            segments.push_back({walkedFrom, position - walkedFrom, nullptr, walkedCrc});
        walkedFrom = position;
        walkedCrc = 0;
    }

    QFile& file;
    qint64 position = 0;
    qint64 walkedFrom = 0;
    quint32 walkedCrc = 0;
    std::vector<Segment> segments;
};

// Reads, sums and converts the array pieces; threads take them in turn,
// each through a handle of its own. False when a read came short.
bool readPieces(const QString& path, std::vector<Segment>& segments, int threads)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> ok{true};
    qint64 arrayBytes = 0;
    for (const Segment& s : segments)
        if (s.to)
            arrayBytes += s.length;
    auto work = [&]() {
        // Each thread opens its own handle, because seek and read share one position per QFile.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            ok = false;
            return;
        }
        // The atomic counter gives each segment to one thread. A failure anywhere clears `ok`, and
        // the others stop before their next segment.
        for (size_t i = next++; i < segments.size() && ok; i = next++) {
            Segment& s = segments[i];
            if (!s.to)
                continue;
            char* to = reinterpret_cast<char*>(s.to);
            if (!file.seek(s.offset) || file.read(to, s.length) != s.length) {
                ok = false;
                return;
            }
            // The checksum covers the bytes as stored, so it must be taken before the next line
            // turns them into host order in place.
            s.crc = checksum::crcOf(to, s.length);
            qFromBigEndian<qint32>(s.to, s.length / 4, s.to);
        }
    };
    // One helper for each full 4 MiB of array data, at most threads - 1, because the calling
    // thread works too. With 10 MiB and 8 threads that is 2 helpers, so three threads read; below
    // 4 MiB the caller reads alone.
    const int helpers = int(qBound<qint64>(0, arrayBytes / (qint64(4) << 20), qMax(1, threads) - 1));
    std::vector<std::thread> running;
    for (int i = 0; i < helpers; ++i)
        running.emplace_back(work);
    work();
    // Must finish before the return, because the helpers use the counters and segments of this
    // call.
    for (std::thread& t : running)
        t.join();
    return ok;
}

} // namespace

// Works in phases: walk the small fields and note where the arrays lie, read the arrays on
// threads, build the look-ups on threads, then register on the calling thread. fileCrc and
// fileSize may be null; they are set once the arrays are read, even if a record is refused
// afterwards.
Ref<Indexer> Indexer::read(const QString& path, int threads, quint32* fileCrc, qint64* fileSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Ref<Indexer>();
    const qint64 size = file.size();
    Walk in(file, size);
    qint32 entityCount = 0, relationCount = 0, nextEntity = 0, nextRelation = 0;
    if (!in.int32(entityCount) || !in.int32(relationCount) || !in.int32(nextEntity) || !in.int32(nextRelation))
        return Ref<Indexer>();
    entityCount = qMax(entityCount, 0);
    relationCount = qMax(relationCount, 0);
    // Smallest records: entity 12 bytes, relation 28.
    if (qint64(entityCount) * 12 + qint64(relationCount) * 28 > in.left)
        return Ref<Indexer>();

    struct EntityRecord {
        qint32 number;
        QString name;
        Array<int> ids;
    };
    struct RelationRecord {
        qint32 number, first, second;
        QString name;
        Array<int> firstIds, targets, offsets;
    };
    // Sized once and not resized later, because `keyed` below holds pointers to the arrays inside
    // these records.
    std::vector<EntityRecord> entityRecords(static_cast<size_t>(entityCount));
    for (EntityRecord& e : entityRecords) {
        if (!in.int32(e.number) || e.number < 1 || !in.name(e.name) || !in.array(e.ids))
            return Ref<Indexer>();
    }
    std::vector<RelationRecord> relationRecords(static_cast<size_t>(relationCount));
    for (RelationRecord& r : relationRecords) {
        if (!in.int32(r.number) || r.number < 1 || !in.name(r.name) || !in.int32(r.first) || !in.int32(r.second)
            || !in.array(r.firstIds) || !in.array(r.targets) || !in.array(r.offsets))
            return Ref<Indexer>();
    }
    // A file longer than its records is not one that write() produced.
    if (in.left != 0)
        return Ref<Indexer>();
    std::vector<Segment> segments = in.finish();
    file.close();
    if (!readPieces(path, segments, threads))
        return Ref<Indexer>();
    quint32 crc = 0;
    // Joins the checksums into that of the whole file. This works only in file order, which the
    // segment list keeps whichever thread finished first.
    for (const Segment& s : segments)
        crc = checksum::combine(crc, s.crc, s.length);
    if (fileCrc)
        *fileCrc = crc;
    if (fileSize)
        *fileSize = size;

    Ref<Indexer> indexer(new Indexer());
    auto refuse = [&indexer]() {
        for (const Ref<Entity>& e : qAsConst(indexer->entities))
            e->relations.clear();
        return Ref<Indexer>();
    };
    indexer->nextEntityNumber = nextEntity;
    indexer->nextRelationNumber = nextRelation;
    // The look-ups of every entity and relation, built on the threads, the
    // largest first; registering them below is then quick.
    std::vector<const Array<int>*> keyed;
    for (EntityRecord& e : entityRecords)
        keyed.push_back(&e.ids);
    for (RelationRecord& r : relationRecords)
        keyed.push_back(&r.firstIds);
    // One look-up per array, entities first and then relations; the counter `k` below goes through
    // them in that same order.
    std::vector<IdLookup> lookups(keyed.size());
    std::vector<size_t> order(keyed.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Sorts indexes and not the arrays, so each look-up keeps its place. Starting with the largest
    // avoids one long build left over at the end while the other threads are idle.
    std::sort(order.begin(), order.end(), [&keyed](size_t a, size_t b) { return keyed[a]->size() > keyed[b]->size(); });
    {
        std::atomic<size_t> next{0};
        auto work = [&]() {
            // An index is claimed once, so no two threads write the same look-up and no lock is
            // needed.
            for (size_t i = next++; i < order.size(); i = next++)
                lookups[order[i]].build(*keyed[order[i]]);
        };
        std::vector<std::thread> running;
        // Starts at 1 because the calling thread does its share: 4 threads and 2 arrays give one
        // helper.
        for (int i = 1; i < qMin<int>(threads, int(order.size())); ++i)
            running.emplace_back(work);
        work();
        for (std::thread& t : running)
            t.join();
    }

    size_t k = 0;
    for (const EntityRecord& e : entityRecords) {
        if (indexer->registerEntity(e.number, e.name, e.ids, &lookups[k++]).isNull())
            return refuse();
    }
    for (const RelationRecord& r : relationRecords) {
        // The counter moves on before any check, so a relation and its look-up stay paired.
        IdLookup* built = &lookups[k++];
        if (!adjacencyConsistent(r.firstIds, r.targets, r.offsets))
            return refuse();
        const Ref<Entity> first = indexer->getEntityByNumber(r.first);
        const Ref<Entity> second = indexer->getEntityByNumber(r.second);
        if (first.isNull() || second.isNull())
            return refuse();
        if (indexer->registerRelation(r.number, r.name, first, second, r.firstIds, r.targets, r.offsets, built)
                .isNull())
            return refuse();
    }
    indexer->modified = false;
    return indexer;
}

// Two indexers match only if their counters match too, so the same content with a different
// history of removals can differ. The modified mark and prefetched results are left out.
bool Indexer::equals(const Ref<Indexer>& other) const
{
    if (other.isNull())
        return false;
    if (nextEntityNumber != other->nextEntityNumber || nextRelationNumber != other->nextRelationNumber)
        return false;
    if (entityNames != other->entityNames || relationNames != other->relationNames)
        return false;
    for (auto it = relations.constBegin(); it != relations.constEnd(); ++it) {
        if (!it.value()->equals(other->getRelation(it.key())))
            return false;
    }
    for (auto it = entities.constBegin(); it != entities.constEnd(); ++it) {
        if (!it.value()->equals(other->getEntity(it.key())))
            return false;
    }
    return relations.size() == other->relations.size() && entities.size() == other->entities.size();
}

// Checks a relation against expected ids, keyed by the id asked for. Each key is queried alone,
// and differences go to `log` as text.
bool Indexer::testRelation(const Ref<Relation>& relation, const QMap<int, QVector<int>>& expected,
                           QStringList& log) const
{
    const int before = log.size();
    log.append(QStringLiteral("Testing relation: %1").arg(relation->name));
    const QString firstName = relation->first->name;
    const QString secondName = relation->second->name;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        Array<int> one(1);
        one[0] = it.key();
        Array<int> produced = relation->Query(one)->toArray();
        const QVector<int>& want = it.value();
        // With different counts only the counts are reported, and the ids of this key are not
        // compared.
        if (produced.size() != want.size()) {
            log.append(QStringLiteral("Entity (%1:%2) produced %3 elements from query and has %4 from Data source")
                           .arg(firstName)
                           .arg(it.key())
                           .arg(produced.size())
                           .arg(want.size()));
            continue;
        }
        QMap<int, int> seen;
        for (int i = 0; i < produced.size(); ++i) {
            const int id = produced[i];
            // Testing for exactly 2 reports a repeated id once, even if it comes three times.
            if (++seen[id] == 2)
                log.append(QStringLiteral("Entity (%1:%2) produced redundant values for (%3:%4) from query")
                               .arg(firstName)
                               .arg(it.key())
                               .arg(secondName)
                               .arg(id));
        }
        // The counts are equal here, so with distinct expected ids any surplus goes with a missing
        // one. Produced {5, 5, 7} against {5, 6, 7} logs 5 as redundant and 6 as missing.
        for (int id : want) {
            if (!seen.contains(id))
                log.append(QStringLiteral("Entity (%1:%2) does not produce relation with (%3:%4) from query")
                               .arg(firstName)
                               .arg(it.key())
                               .arg(secondName)
                               .arg(id));
        }
    }
    // True when the heading is the one line added, so lines already in the log do not matter.
    return log.size() == before + 1;
}
