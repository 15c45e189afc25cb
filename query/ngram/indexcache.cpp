/*
 * Resolves typed text to element ids, and ids back to field texts, over maps that a derived class
 * fills from a checksummed file. init() settles the path and makes sure the file is there; the
 * maps are filled at the first look-up through loadOnDemand(), which builds the file again if it
 * cannot be read. Both go through the derived load(), for which readFile() is the frame. init()
 * has to run first, since the path is empty until then.
 */
#include "query/ngram/indexcache.h"

#include "core/checksumfile.h"
#include "query/ngram/streamcheck.h"
#include "storage/cache/cachefile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QMutexLocker>

namespace {
QStringList lowerCased(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out.append(n.toLower());
    return out;
}
} // namespace

IndexCache::IndexCache(std::shared_ptr<IAppHost> host, const QString& name, const QString& idColumn,
                       const QStringList& fieldNames, const QString& mainSql, const QList<FormsSource>& formSources,
                       Normaliser normaliser)
    : host(std::move(host)), name(name), idColumn(idColumn), fieldNames(lowerCased(fieldNames)), mainSql(mainSql),
      formSources(formSources), normaliser(normaliser), lazy(true), loaded(false)
{
}

IndexCache::~IndexCache() = default;

// On a lazy cache load(false) only tells whether the file exists, so the second call confirms that
// build() left one. A damaged file passes here and is caught by the first forced load.
bool IndexCache::init()
{
    fieldNames = lowerCased(fieldNames);
    path = host->dataFile(QStringLiteral("%1.ng").arg(name));
    if (load(false))
        return true;
    if (!build())
        return false;
    return load(false);
}

int IndexCache::getIDs(const QString&, const QString&, QList<int>&, QStringList&)
{
    qFatal("Not implemented");
    return 0;
}

bool IndexCache::loadOnDemand()
{
    // Held for the whole load, so a second thread waits here and then finds the loaded flag set
    // instead of filling the same maps again.
    QMutexLocker lock(&loadLock);
    if (!lazy || loaded)
        return true;
    if (load(true))
        return true;
    if (build() && load(true))
        return true;
    // Logged, and every look-up then answers empty, rather than stopping the
    // program: the panel that asked tells the user, the open texts stay.
    host->writeLog(QStringLiteral("[IndexCache:loadOnDemand] data load/build failed ") + name);
    return false;
}

bool IndexCache::rebuild()
{
    QMutexLocker lock(&loadLock);
    if (path.isEmpty())
        return false;
    if (build()) {
        // readFile() answers true at once while this flag is set, which would keep the old
        // contents; clearing it makes the new file be read.
        loaded = false;
        if (load(true))
            return true;
    }
    QFile::remove(path);
    loaded = false;
    host->writeLog(QStringLiteral("[IndexCache:rebuild] rebuild failed ") + name);
    return false;
}

void IndexCache::requireField(const QString& lowerName) const
{
    if (!fieldNames.contains(lowerName))
        qFatal("[IndexCache:getIDs] field name: '%s' doesn't exist ", lowerName.toLatin1().constData());
}

bool IndexCache::writeFile(const std::function<void(QDataStream&)>& writer)
{
    return cachefile::writeStreamed(path, writer);
}

bool IndexCache::readFile(bool force, const std::function<bool(QDataStream&)>& reader)
{
    if (loaded)
        return true;
    if (!QFile::exists(path)) {
        loaded = false;
        return false;
    }
    // True here means only that the file exists. The loaded flag stays false, so a later forced
    // load still reads it.
    if (lazy && !force)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        loaded = false;
        return false;
    }
    const QByteArray bytes = file.readAll();
    // The size test catches a short read, and the checksum covers the whole file before the reader
    // sees any of it. A damaged file is refused here, and loadOnDemand() goes on to build it
    // again.
    if (bytes.size() != file.size() || !checksum::wholeMatches(path, bytes)) {
        host->writeLog(QStringLiteral("[IndexCache:readFile] %1 does not match its checksum").arg(path));
        loaded = false;
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    zvn::setCacheStreamFormat(in);
    loaded = reader(in);
    return loaded;
}

int IndexCache::fieldIndex(const QString& fieldName) const
{
    // Case does not matter, as both sides are lower-cased. An unknown name gives -1, which the
    // index overloads of getIDs(), getValues() and getValue() answer by stopping the program.
    return fieldNames.indexOf(fieldName.toLower());
}

QList<int> IndexCache::getIDs(const QString& value, int index)
{
    if (index < 0 || index >= fieldNames.size())
        qFatal("[IndexCache:getIDs] field index %d out of range ", index);
    return getIDs(value, fieldNames.at(index));
}

QList<int> IndexCache::getAllIDs()
{
    if (!loadOnDemand())
        return QList<int>();
    return valuesById.keys();
}

// Example: for ids 7, 9 where 7 has two forms, the values are the main text of 7, its two forms
// and the text of 9, and ids becomes 7, 7, 7, 9.
QStringList IndexCache::getValues(QList<int>& ids, int index)
{
    if (index < 0 || index >= fieldNames.size())
        qFatal("[IndexCache:getIDs] field index %d out of range ", index);
    QStringList values;
    if (!loadOnDemand())
        return values;
    if (formsById.isEmpty()) {
        // An id the cache does not hold yields a null string rather than being skipped, so values
        // and ids stay equally long.
        for (int id : ids)
            values.append(valuesById.value(id).value(index));
        return values;
    }
    QList<int> owners;
    for (int id : ids) {
        values.append(valuesById.value(id).value(index));
        owners.append(id);
        for (const QStringList& form : formsById.value(id)) {
            values.append(form.value(index));
            owners.append(id);
        }
    }
    // Assigned only now because the loop above walks ids itself; growing it there would disturb
    // the iteration.
    ids = owners;
    return values;
}

QStringList IndexCache::getValues(QList<int>& ids, const QString& fieldName)
{
    return getValues(ids, fieldIndex(fieldName));
}

QList<QStringList> IndexCache::getValues(QList<int>& ids, const QStringList& names)
{
    QList<QStringList> rows;
    if (!loadOnDemand())
        return rows;
    QList<int> columns;
    // Unlike fieldIndex(), this compares the name as given with the lower-cased fields, so callers
    // pass lower case.
    for (const QString& n : names)
        columns.append(fieldNames.indexOf(n));
    // A name that is not a field gives a null column.
    auto pick = [&columns](const QStringList& row) {
        QStringList out;
        for (int c : columns)
            out.append(c < 0 ? QString() : row.value(c));
        return out;
    };
    if (formsById.isEmpty()) {
        for (int id : ids)
            rows.append(pick(valuesById.value(id)));
        return rows;
    }
    QList<int> owners;
    for (int id : ids) {
        rows.append(pick(valuesById.value(id)));
        owners.append(id);
        for (const QStringList& form : formsById.value(id)) {
            rows.append(pick(form));
            owners.append(id);
        }
    }
    ids = owners;
    return rows;
}

// Gives the main text and all forms of each matching element, not just the text that matched. The
// id list is local, so its rewriting by getValues() stays hidden from the caller.
QStringList IndexCache::findValues(const QString& value, int index)
{
    QList<int> ids = getIDs(value, index);
    return getValues(ids, index);
}

QStringList IndexCache::findValues(const QString& value, const QString& fieldName)
{
    QList<int> ids = getIDs(value, fieldName);
    return getValues(ids, fieldName);
}

QString IndexCache::getValue(int id, int index)
{
    if (index < 0 || index >= fieldNames.size())
        qFatal("[IndexCache:getValue] field index %d out of range ", index);
    // Loads too, so a first call before any look-up does not answer null.
    if (!loadOnDemand())
        return QString();
    return valuesById.value(id).value(index);
}

QString IndexCache::getValue(int id, const QString& fieldName)
{
    return getValue(id, fieldIndex(fieldName));
}
