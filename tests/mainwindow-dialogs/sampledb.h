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
    QSqlDatabase getDatabase(bool* isOpen) override;
    QString getTextTitle(qint32 textNumber) override;
    QString getTextHeadWords(qint32 textNumber) override;

    QSqlDatabase db() { return getDatabase(nullptr); }
    bool copied = false;

private:
    QTemporaryDir dir;
};
