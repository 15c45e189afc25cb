#pragma once
// What the editable indexes reach of the application; each index list is
// handed it when it is made.
#include "storage/db/apphost.h"

#include <QSqlDatabase>
#include <QString>

class IEditableIndexHost : public virtual IAppHost {
public:
    virtual ~IEditableIndexHost();
    // The caption of a text; empty when it has none.
    virtual QString getTextTitle(qint32 textNumber) = 0;
    // The text's words, each in "<w>" and "</w>"; empty when it has none.
    virtual QString getTextHeadWords(qint32 textNumber) = 0;
};
