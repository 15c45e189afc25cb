// TextData::create lives with the cache it reads, so the base library keeps
// no dependency on storage.
#include "core/textdata.h"
#include "storage/cache/hadithdatacache.h"

TextData* TextData::create(const Ref<HadithDataCache>& cache, qint32 textNumber)
{
    if (cache.isNull())
        return nullptr;
    QString tokenized, head, cleared, ctHead, subtokens;
    if (!cache->getTextData(textNumber, &tokenized, &head, &cleared, &ctHead, &subtokens))
        return nullptr;
    return new TextData(textNumber, head, tokenized, cleared, ctHead, subtokens);
}
