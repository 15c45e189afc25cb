/*
 * Builds the process's one table of kinds and looks up titles and keys by position or by key. Two
 * parallel lists carry the data, so a position found in one is valid in the other. instance fills
 * them under a lock before handing the table out, and nothing here changes them afterwards, so the
 * lookups take no lock.
 */
#include "search/tables/indexkindstable.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// Built empty before main runs; filled on first use.
IndexKindsTable theTable;
QMutex fillMutex;
} // namespace

IndexKindsTable& IndexKindsTable::instance()
{
    theTable.fill();
    return theTable;
}

void IndexKindsTable::fill()
{
    // Readers on the loading job may race the first fill on the GUI thread.
    QMutexLocker lock(&fillMutex);
    // Without this test each call to instance would append sixteen more entries to both lists.
    if (filled)
        return;
    text = QStringLiteral("النص");
    sacred = QStringLiteral("الأحاديث القدسية");
    contents = QStringLiteral("المحتوى");
    famous = QStringLiteral("الأحاديث المسماة");
    margins = QStringLiteral("الهوامش");
    chains = QStringLiteral("السلاسل");
    duals = QStringLiteral("الثنائيات");
    connections = QStringLiteral("كتب التخريج");
    strangeWords = QStringLiteral("الألفاظ الغريبة");
    places = QStringLiteral("الأماكن والبلدان");
    dates = QStringLiteral("الأيام التاريخية");
    communities = QStringLiteral("القبائل والجماعات");
    matenNames = QStringLiteral("أعلام المتن");
    garh = QStringLiteral("الجرح والتعديل");
    poet = QStringLiteral("الشعر والرجز ونحوهما");
    verses = QStringLiteral("الآيات");

    // Append order sets the position and must follow the Position enum: places is the tenth
    // appended, so it sits at 9 like Places.
    titles.append(text);
    titles.append(sacred);
    titles.append(contents);
    titles.append(famous);
    titles.append(margins);
    titles.append(chains);
    titles.append(duals);
    titles.append(connections);
    titles.append(strangeWords);
    titles.append(places);
    titles.append(dates);
    titles.append(communities);
    titles.append(matenNames);
    titles.append(garh);
    titles.append(poet);
    titles.append(verses);

    // Same order as the titles, or titleOf would pair a key with another kind's title.
    keys.append(QStringLiteral("text"));
    keys.append(QStringLiteral("sacred"));
    keys.append(QStringLiteral("contents"));
    keys.append(QStringLiteral("famous"));
    keys.append(QStringLiteral("margins"));
    keys.append(QStringLiteral("chains"));
    keys.append(QStringLiteral("duals"));
    keys.append(QStringLiteral("connections"));
    keys.append(QStringLiteral("strange-words"));
    keys.append(QStringLiteral("places"));
    keys.append(QStringLiteral("dates"));
    keys.append(QStringLiteral("communities"));
    // The one key with a capital letter; as indexOf is case-sensitive, "matennames" gives -1.
    keys.append(QStringLiteral("matenNames"));
    keys.append(QStringLiteral("garh"));
    keys.append(QStringLiteral("poet"));
    keys.append(QStringLiteral("verses"));
    filled = true;
}

int IndexKindsTable::count() const
{
    return titles.size();
}

QString IndexKindsTable::titleAt(int position) const
{
    if (position < 0 || position >= titles.size())
        return QString();
    return titles.at(position);
}

QString IndexKindsTable::keyAt(int position) const
{
    if (position < 0 || position >= titles.size() || position >= keys.size())
        return QString();
    return keys.at(position);
}

int IndexKindsTable::indexOf(const QString& key) const
{
    return keys.indexOf(key);
}

QString IndexKindsTable::titleOf(const QString& key) const
{
    // An unknown key becomes -1, which titleAt turns into an empty string; "poet" goes through 14.
    return titleAt(indexOf(key));
}
