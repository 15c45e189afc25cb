/*
 * Supplies the default head-word lookup, which goes through getTextData and leaves headWords
 * untouched when that gives null.
 */
#include "search/processors/verses/verseshost.h"

#include "storage/cache/textdata.h"

IVersesHost::~IVersesHost() = default;

bool IVersesHost::getHeadWordList(qint32 textNumber, QStringList& headWords)
{
    const Ref<TextData> data = getTextData(textNumber);
    if (data.isNull())
        return false;
    headWords = data->headWords;
    return true;
}
IConnectionsHost::~IConnectionsHost() = default;
