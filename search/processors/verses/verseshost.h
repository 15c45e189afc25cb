#pragma once
// What the verses and connections processors reach of the application beyond
// IProcessorHost. The application implements these and hands them to
// addVersesCreators; tests give fakes.
#include "core/ref.h"
#include "storage/db/apphost.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class ConnectionsCache;
class TextData;

class IVersesHost : public virtual IAppHost {
public:
    virtual ~IVersesHost();
    // Null when the text has no word data.
    virtual Ref<TextData> getTextData(qint32 textNumber) = 0;
    // The head words of the text's word data, read without the rest of it;
    // false when the text has none. Safe from any thread.
    virtual bool getHeadWordList(qint32 textNumber, QStringList& headWords);
    // -1 when dtIndices has no such index.
    virtual qint32 getIndexID(const QString& indexName) = 0;
    // The (RangeStart, RangeEnd) pairs of the entity in the text under the
    // index, in the relations cache's order; false when the cache cannot answer.
    virtual bool getRanges(qint32 textNumber, qint32 indexId, qint32 entityId,
                           QList<QPair<qint32, qint32>>& ranges) = 0;
};

class IConnectionsHost : public virtual IAppHost {
public:
    ~IConnectionsHost() override;
    // Null when the application has none.
    virtual Ref<ConnectionsCache> connectionsCache() = 0;
    // Every book's REFID, ascending.
    virtual QList<int> getReferenceIds() const = 0;
    // -1 when the book has no text of that hadith number.
    virtual qint32 getTextNumber(qint32 refId, qint32 hadithNumber) = 0;
    virtual QString getTextTitle(qint32 textNumber) = 0;
};
