/*
 * Builds the captions of a text from its record facts and the climb from its content node towards
 * the top of the index. textTitle() and textLocation() share caption() and differ in the separator
 * and in whether ids are gathered. textContentPath() uses the climb directly and keeps its
 * innermost-first order, which caption() reverses. Without an index the captions have no sections.
 */
#include "storage/cache/textlocation.h"

#include "core/digits.h"
#include "storage/cache/contentindexcache.h"

ITextPlaces::~ITextPlaces() = default;

namespace {

struct Climb {
    QStringList titles; // innermost first, the book's own node left out
    QList<int> ids;     // the same nodes
    int topId = 0;      // where the climb stopped
};

// A missing node ends the climb where it stands: what was gathered is kept
// and the missing ID stands for the top.
Climb climbFrom(const ContentIndexCache* index, qint32 nodeId)
{
    Climb c;
    c.topId = nodeId;
    if (!index)
        return c;
    const auto path = index->climb(nodeId);
    for (const auto& n : path) {
        // Parent 0 marks the book's own node; its title is skipped because the callers take the
        // book's title from bookTitle().
        if (n->parentId == 0) {
            c.topId = n->id;
            return c;
        }
        c.titles.append(n->nodeTitle);
        c.ids.append(n->id);
    }
    // Reached when the path ends below a top node. If it holds just node 9 with parent 5, ids is
    // {9} and topId 5; an empty path leaves topId at nodeId.
    if (!path.isEmpty())
        c.topId = path.last()->parentId;
    return c;
}

// Drops everything up to the first dash: "3-a.b" becomes "a b".
QString sectionTitle(QString title)
{
    title.replace(QLatin1Char('.'), QLatin1Char(' '));
    const int dash = title.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        title = title.mid(dash + 1);
    return title.trimmed();
}

QString caption(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber, const QString& sep,
                QList<int>* ids, bool* found)
{
    TextPlace place;
    *found = texts.textPlace(textNumber, place);
    if (!*found)
        return QString();
    QString text;
    if (place.isHadith) {
        text = QStringLiteral("حديث ") + QString::number(place.hadithNumber) + sep;
        if (ids)
            ids->append(textNumber);
    }
    text += texts.bookTitle(place.refId);
    const Climb c = climbFrom(index, place.contentNodeId);
    QString sections;
    // The climb runs from the inside out, so prepending puts the outermost section first.
    for (const QString& t : c.titles)
        sections.prepend(sep + sectionTitle(t));
    text += sections;
    // One id for each piece of the caption, in the same order: a hadith in node 9, under node 5,
    // under the top node 2, adds its text number, 2, 5, 9.
    if (ids) {
        ids->append(c.topId);
        for (int i = c.ids.size() - 1; i >= 0; --i)
            ids->append(c.ids.at(i));
    }
    localizeDigits(text);
    return text;
}

} // namespace

QStringList textContentPath(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber)
{
    TextPlace place;
    if (!texts.textPlace(textNumber, place))
        return QStringList();
    QStringList path;
    for (QString t : climbFrom(index, place.contentNodeId).titles)
        path.append(t.replace(QLatin1Char('.'), QLatin1Char(' ')));
    path.append(texts.bookTitle(place.refId));
    return path;
}

QString textTitle(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber)
{
    bool found = false;
    return caption(texts, index, textNumber, QStringLiteral(" - "), nullptr, &found);
}

QString textLocation(ITextPlaces& texts, const ContentIndexCache* index, qint32 textNumber, QStringList& parts,
                     QList<int>& ids)
{
    bool found = false;
    // Gathered apart so that an unknown text leaves both `ids` and `parts` untouched. `ids` is
    // appended to, so a caller that reuses the list has to clear it first.
    QList<int> gathered;
    const QString text = caption(texts, index, textNumber, QStringLiteral(" * "), &gathered, &found);
    if (!found)
        return QString();
    ids.append(gathered);
    parts = text.split(QLatin1Char('*'), Qt::KeepEmptyParts);
    return text;
}
