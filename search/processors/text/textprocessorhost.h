#pragma once
// What the full-text processors reach of the application beyond the indexer
// and the processor map. The object behind the IProcessorHost that the
// processors receive implements it too; the creators look it up from there.
#include "core/ref.h"

#include <QList>
#include <QString>

class ReferenceInfo;
class TextData;
class TextRecord;

class ITextProcessorHost {
public:
    virtual ~ITextProcessorHost();

    // The data folder; the full-text collections are under "collections/".
    virtual QString dataPath() const = 0;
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
    virtual bool waitTextCache(const QString& where) = 0;
    // Broken installation data or call order: logs and ends the program.
    virtual void fatal(const QString& message) = 0;
};

// Logs the message, then ends the program.
[[noreturn]] void stopWithFatalMessage(const QString& message);

// The services as the application object offers them: anything with these
// members of the same names; the application gives indexKindTitle itself.
template <typename App>
class ApplicationTextServices : public ITextProcessorHost {
public:
    explicit ApplicationTextServices(App* app) : textApp(app) {}

    QString dataPath() const override { return textApp->dataPath(); }
    QList<int> getReferenceIds() const override { return textApp->getReferenceIds(); }
    ReferenceInfo* getReference(qint32 refId) const override { return textApp->getReference(refId); }
    TextRecord* getTextRecord(qint32 textNumber) override { return textApp->getTextRecord(textNumber); }
    QString getTextTitle(qint32 textNumber) override { return textApp->getTextTitle(textNumber); }
    Ref<TextData> getTextData(qint32 textNumber) override { return textApp->getTextData(textNumber); }
    bool waitTextCache(const QString& where) override { return textApp->waitTextCache(where); }
    void fatal(const QString& message) override { stopWithFatalMessage(message); }

private:
    App* textApp;
};
