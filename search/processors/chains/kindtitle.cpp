/*
 * Looks up a caption title in one fixed table that all calls share.
 */
#include "search/processors/chains/kindtitle.h"

#include <QHash>

QString indexKindTitle(const QString& key)
{
    // Built on the first call, which C++ guards against concurrent entry, and only read
    // afterwards. Keys match by exact case: "matenNames" is found, "matennames" is not.
    static const QHash<QString, QString> titles = {
        {QStringLiteral("text"), QStringLiteral("النص")},
        {QStringLiteral("chains"), QStringLiteral("السلاسل")},
        {QStringLiteral("duals"), QStringLiteral("الثنائيات")},
        {QStringLiteral("famous"), QStringLiteral("الأحاديث المسماة")},
        {QStringLiteral("places"), QStringLiteral("الأماكن والبلدان")},
        {QStringLiteral("dates"), QStringLiteral("الأيام التاريخية")},
        {QStringLiteral("communities"), QStringLiteral("القبائل والجماعات")},
        {QStringLiteral("matenNames"), QStringLiteral("أعلام المتن")},
        {QStringLiteral("strange-words"), QStringLiteral("الألفاظ الغريبة")},
        {QStringLiteral("poet"), QStringLiteral("الشعر والرجز ونحوهما")},
        {QStringLiteral("verses"), QStringLiteral("الآيات")},
    };
    return titles.value(key);
}
