// The application's text access: the four cache steps and the manuscripts
// step, word data and relations of a text, its captions, the content
// navigation, the marginal notes and the reference tables. The logic lives in
// storage/cache; this file hands it the application's database, records and
// books.
#include "app/hadithapplication.h"

#include "app/applicationservices.h"

#include "core/log.h"
#include "storage/cache/textdata.h"
#include "query/engine/textrecords.h"
#include "storage/db/apphost.h"
#include "storage/cache/connectionscache.h"
#include "storage/cache/contentindexcache.h"
#include "storage/cache/contentnavigation.h"
#include "storage/cache/hadithdatacache.h"
#include "storage/cache/manuscripts.h"
#include "storage/cache/marginalia.h"
#include "storage/cache/relationscache.h"
#include "storage/cache/textlocation.h"
#include "storage/db/database.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <memory>

// Ends with hadithDataCache set to an object even when opening fails, so a non-null reference
// alone does not mean that the data can be read.
bool HadithApplication::initHadithDataCache()
{
    const QString path = dataFile(QStringLiteral("2.bin"));
    // A cache prepared ahead serves only if it was made for the very path that dataFile() gives
    // now; one made for another path is dropped and a new one is made.
    if (!hadithDataCacheAhead.isNull() && hadithDataCacheAhead->filePath() == path)
        hadithDataCache = hadithDataCacheAhead;
    else
        hadithDataCache = Ref<HadithDataCache>(new HadithDataCache(servicesObject, path));
    // Emptied in both cases, so that a second run of this step cannot take up the same object
    // again and an unsuitable one is not kept here.
    hadithDataCacheAhead = Ref<HadithDataCache>();
    // Connected before open(), since progress emitted during the opening would otherwise reach no
    // listener of the application's own signal.
    connect(hadithDataCache.get(), SIGNAL(progress(QString, qint32, qint32)), this,
            SIGNAL(progress(QString, qint32, qint32)));
    if (hadithDataCache->open())
        return true;
    writeLog(QStringLiteral("HadithApplication::initialize() failed to hadith data cache."));
    writeLog(QStringLiteral("start-up step initHadithDataCache failed: %1").arg(hadithDataCache->lastFailure()));
    return false;
}

// Logs every damaged file but emits the signal once: exchange() returns the earlier value, so with
// two damaged files the first call sees false and emits, and the second sees true and only logs.
void HadithApplication::noteRebuilding(const QString& path)
{
    writeLog(QStringLiteral("%1 is damaged and is being built again").arg(path));
    if (!rebuildingTold.exchange(true)) {
        // Set before the signal goes out, so that a slot called directly by it already finds the
        // notice waiting.
        rebuildingNotice = true;
        emit indexesRebuilding();
    }
}

// Reads and clears the notice in one step, so one rebuilding is told once: after a call that
// returned true, the next returns false. It serves a listener that connected too late for the
// signal.
bool HadithApplication::takeRebuildingNotice()
{
    return rebuildingNotice.exchange(false);
}

// Follows the same hand-over as initHadithDataCache(), without relaying progress. After a failure
// relationsCache still holds the unopened object, which is why getTextRelations() asks
// isReadable() as well as isNull().
bool HadithApplication::initRelationsCache()
{
    const QString path = dataFile(QStringLiteral("4.bin"));
    if (!relationsCacheAhead.isNull() && relationsCacheAhead->filePath() == path)
        relationsCache = relationsCacheAhead;
    else
        relationsCache = Ref<RelationsCache>(new RelationsCache(servicesObject, path));
    relationsCacheAhead = Ref<RelationsCache>();
    if (relationsCache->open())
        return true;
    writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize relations cache."));
    writeLog(QStringLiteral("start-up step initRelationsCache failed: %1").arg(relationsCache->lastFailure()));
    return false;
}

// The object prepared ahead has no path to compare here, so it is taken whenever there is one.
// takeLoaded() is asked of either object and its answer decides the step.
bool HadithApplication::initContentIndexCache()
{
    contentIndexCache = contentIndexCacheAhead.isNull() ? Ref<ContentIndexCache>(new ContentIndexCache(servicesObject))
                                                        : contentIndexCacheAhead;
    contentIndexCacheAhead = Ref<ContentIndexCache>();
    if (contentIndexCache->takeLoaded())
        return true;
    writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize content index cache."));
    return false;
}

bool HadithApplication::initConnectionsCache()
{
    connectionsCache = Ref<ConnectionsCache>(new ConnectionsCache(servicesObject));
    if (connectionsCache->loadItems())
        return true;
    writeLog(QStringLiteral("HadithApplication::initialize() failed to initialize connections cache."));
    return false;
}

// Reads into a local record and replaces the shared one only after the whole read succeeded, so a
// failure leaves the earlier manuscripts as they were.
bool HadithApplication::loadManuscriptsInfo()
{
    QSqlDatabase db = getDatabase();
    if (!db.isOpen())
        return false;
    ManuscriptsInfo info;
    if (!reftables::loadManuscripts(db, info))
        return false;
    manuscripts = Ref<ManuscriptsInfo>(new ManuscriptsInfo(info));
    return true;
}

// Returns a copy, and an empty record as long as loadManuscriptsInfo() has not succeeded, so
// callers need no null check.
ManuscriptsInfo HadithApplication::getManuscriptsInfo() const
{
    return manuscripts.isNull() ? ManuscriptsInfo() : *manuscripts;
}

Ref<TextData> HadithApplication::getTextData(qint32 textNumber)
{
    return Ref<TextData>(TextData::create(hadithDataCache, textNumber));
}

// Has three outcomes: relations found, a known text without relations (failed is false, the list
// empty), and failure. Callers must look at failed, because an empty list alone does not tell the
// last two apart.
TextRelations HadithApplication::getTextRelations(qint32 textNumber)
{
    TextRelations record;
    record.textNumber = textNumber;
    if (!relationsCache.isNull() && relationsCache->getTextRelations(textNumber, record)) {
        record.failed = false;
        return record;
    }
    // The lookup was given this record to fill, so anything it left behind before failing is
    // removed.
    record.relations.clear();
    // "4.bin" holds slots only for texts with relations: a text of the corpus
    // that it lacks has none, and its pane must still open.
    if (!relationsCache.isNull() && relationsCache->isReadable() && !hadithDataCache.isNull()
        && hadithDataCache->hasText(textNumber)) {
        record.failed = false;
        return record;
    }
    // Reached when either cache is absent, the relations cannot be read, or the corpus does not
    // have this number.
    record.failed = true;
    return record;
}

QStringList HadithApplication::getTextContentPath(qint32 textNumber)
{
    return textContentPath(*servicesObject, contentIndexCache.get(), textNumber);
}

QString HadithApplication::getTextTitle(qint32 textNumber)
{
    return textTitle(*servicesObject, contentIndexCache.get(), textNumber);
}

QString HadithApplication::getTextLocation(qint32 textNumber, QStringList& parts, QList<int>& ids)
{
    return textLocation(*servicesObject, contentIndexCache.get(), textNumber, parts, ids);
}

// Number 0 is answered with 0 without asking the database.
qint32 HadithApplication::getTextNumberInNode(qint32 nodeId, qint32 hadithNumber)
{
    return hadithNumber == 0 ? 0 : contentnav::textNumberInNode(getDatabase(), nodeId, hadithNumber);
}

qint32 HadithApplication::getLastTextOfNode(qint32 nodeId)
{
    return contentnav::lastTextOfNode(getDatabase(), nodeId);
}

qint32 HadithApplication::getFirstTextOfNode(qint32 nodeId)
{
    return contentnav::firstTextOfNode(getDatabase(), nodeId);
}

qint32 HadithApplication::getNodeIntroText(qint32 nodeId)
{
    return contentnav::nodeIntroText(getDatabase(), nodeId);
}

// Prefers the node's own intro text and otherwise takes the first text in the node's serial range.
// For a node with serials 10 to 20, nodes of the same REFID lying wholly within 10 to 20 count,
// the node itself included; the lowest StartSerial wins, then the lowest CNOrderNumber.
qint32 HadithApplication::getNodeOpeningText(qint32 nodeId)
{
    if (const qint32 intro = getNodeIntroText(nodeId))
        return intro;
    QSqlQuery q(getDatabase());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("select t.TextNumber from dtText t inner join dtContentIndex c on t.ContentNodeID = c.ID "
                             "inner join dtContentIndex n on n.ID = ? where c.REFID = n.REFID and c.StartSerial >= "
                             "n.StartSerial and c.EndSerial <= n.EndSerial order by c.StartSerial, t.CNOrderNumber "
                             "limit 1"));
    q.addBindValue(nodeId);
    // A failed query and a node without texts both give 0; only the failure is logged.
    if (!q.exec()) {
        logMessage(QStringLiteral("qint32 HadithApplication::getNodeOpeningText(qint32)"), q.lastError().text());
        return 0;
    }
    return q.next() ? q.value(0).toInt() : 0;
}

Ref<TextMarginalia> HadithApplication::getTextMarginalia(qint32 textNumber, bool plain)
{
    // The callback captures this pointer rather than the application object, and draws the note's
    // words through the services' render().
    ApplicationServices* s = servicesObject;
    return readTextMarginalia(
        getDatabase(), textNumber, plain,
        [s](const QString& text, int size, NoteInk ink, int perWord) { return s->render(text, size, ink, perWord); });
}

QString HadithApplication::noteXmlToHtml(const QString& note)
{
    ApplicationServices* s = servicesObject;
    return ::noteXmlToHtml(note, [s](const QString& text, int size, NoteInk ink, int perWord) {
        return s->render(text, size, ink, perWord);
    });
}

QString HadithApplication::removeColorMarks(QString text)
{
    // The leading colons are needed: without them the name would resolve to this member, which
    // would call itself without end. The wrappers below need them for the same reason.
    return ::removeColorMarks(text);
}

QString HadithApplication::linkSigla(const QString& note)
{
    return ::linkSigla(note);
}

QString HadithApplication::xmlToPlainText(const QString& xml)
{
    return ::xmlToPlainText(xml);
}

QString HadithApplication::elideText(const QString& text)
{
    return ::elideText(text);
}

// The caller may pass null for failedOut; otherwise it is written on success too, and is the way
// to tell a failed read from a text with no entries.
QStringList HadithApplication::getTextFamousList(QString text, bool* failedOut)
{
    bool failed = false;
    const QStringList list = reftables::famousList(getDatabase(), text, &failed);
    if (failedOut)
        *failedOut = failed;
    // Logged and answered empty rather than stopping: a broken table must not
    // close the reader's open texts; the famous panel tells the user.
    if (failed)
        logMessage(QStringLiteral("QStringList HadithApplication::getTextFamousList(QString)"),
                   QStringLiteral("could not get famous list from database."));
    return list;
}

QString HadithApplication::getTextFamousSubject(qint32 textNumber)
{
    return reftables::famousSubject(getDatabase(), textNumber);
}

qint32 HadithApplication::getIndexID(QString indexName)
{
    // The connections index has a fixed id, answered without the database; getIndexProcessor()
    // makes the same exception in the other direction, and the two must stay in step.
    if (indexName == names.connections)
        return kConnectionsIndexId;
    return reftables::indexId(getDatabase(), indexName, names.connections);
}

Ref<EntityProcessor> HadithApplication::getIndexProcessor(qint32 indexId)
{
    const QString name = indexId == kConnectionsIndexId
                             ? names.connections
                             : reftables::indexName(getDatabase(), indexId, names.connections);
    // A null name means that no index has this id, and the caller gets a null reference to check.
    if (name.isNull())
        return Ref<EntityProcessor>();
    return entityProcessors.value(name);
}
