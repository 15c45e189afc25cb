#pragma once
// Captions of a text from its book and its place in the content index: the
// title line, the location bar's parts with one id each, and the content path
// of the print header. The text facts come through a small interface so that
// the application (text-record cache, book records) or a test can supply them.
#include "storage/db/apphost.h"

#include <QList>
#include <QString>
#include <QStringList>

class ContentIndexCache;

struct TextPlace {
    qint32 refId = 0;
    qint32 isHadith = 0;
    qint32 contentNodeId = 0;
    qint32 hadithNumber = 0;
};

class ITextPlaces : public virtual IAppHost {
public:
    ~ITextPlaces() override;
    // False for a text the records lack (or a closed record).
    virtual bool textPlace(qint32 textNumber, TextPlace& place) = 0;
    // Empty for a book without a record.
    virtual QString bookTitle(qint32 refId) = 0;
};

// Section titles innermost first, the book's title last; empty when the text
// is unknown.
QStringList textContentPath(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber);

// "حديث N - book - section - subsection" in the locale's digits; null when the
// text is unknown.
QString textTitle(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber);

// The same caption joined with " * "; `parts` is replaced by its pieces and
// `ids` gets the text number (hadiths only), the top node and each section node.
QString textLocation(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber, QStringList& parts,
                     QList<int>& ids);
