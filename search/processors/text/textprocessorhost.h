#pragma once
// What the full-text processors reach of the application beyond the indexer
// and the processor map. The object behind the IProcessorHost that the
// processors receive implements it too; the creators look it up from there.
#include "core/ref.h"
#include "storage/db/apphost.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

class ReferenceInfo;
class TextData;
class TextRecord;

// The full-text collections are under the data folder's "collections/".
class ITextProcessorHost : public virtual IAppHost {
public:
    virtual ~ITextProcessorHost();

    // Every book id, ascending, and the book of an id (null when absent).
    virtual QList<int> getReferenceIds() const = 0;
    virtual ReferenceInfo* getReference(qint32 refId) const = 0;
    // Waits for the text-record job first; null when the text has no record.
    virtual TextRecord* getTextRecord(qint32 textNumber) = 0;
    virtual QString getTextTitle(qint32 textNumber) = 0;
    virtual Ref<TextData> getTextData(qint32 textNumber) = 0;
    // The Arabic title of an index kind; empty for a kind the table lacks.
    virtual QString indexKindTitle(const QString& kind) const = 0;
    // Waits for the text-record job; false (logged under `where`) when it failed.
    virtual bool waitForTextCache(const QString& where) = 0;
    // Broken installation data or call order: logs and ends the program.
    virtual void fatal(const QString& message) = 0;
    // The record ids a collection folder's ".rid" files may hold: the texts
    // of the database for "text", the content index's nodes for "content".
    // False (no check) for another folder or when the database cannot say.
    virtual bool knownRecordIds(const QString& collection, QSet<qint32>* ids);
    // True when the dictionary at `base` is loaded with the collections, by a
    // loading job after start-up, rather than when the processor is made.
    virtual bool dictionaryWithCollections(const QString& base) const
    {
        Q_UNUSED(base);
        return false;
    }
};

// The record ids that a collection folder's ".rid" files may hold, read from
// the database (see ITextProcessorHost::knownRecordIds); false, with *error
// set when the query failed, for no check.
bool readKnownRecordIds(QSqlDatabase db, const QString& collection, QSet<qint32>* ids, QString* error = nullptr);

// Logs the message through the host, then ends the program.
[[noreturn]] void stopWithFatalMessage(IAppHost& host, const QString& message);
