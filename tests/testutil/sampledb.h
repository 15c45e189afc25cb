#pragma once
// A private copy of the sample database, reached as the editable indexes'
// host and as a plain connection.
#include "query/editable/editableindexhost.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

class SampleDatabase : public IEditableIndexHost {
public:
    SampleDatabase();
    ~SampleDatabase() override;
    // The connection only while it is to be had.
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = getDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return dir.filePath(name); }
    QSqlDatabase getDatabase(bool* isOpen);
    QString getTextTitle(qint32 textNumber) override;
    QString getTextHeadWords(qint32 textNumber) override;

    QSqlDatabase db() { return getDatabase(nullptr); }
    bool copied = false;

private:
    QTemporaryDir dir;
};
