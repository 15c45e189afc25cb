#pragma once
// One started viewer application per test program, on its own copy of the
// sample data (database and full-text collections) in the program's folder,
// with a query panels' host over it; and drivers for the modal boxes.
#include "app/hadithapplication.h"
#include "searchui/querywidgets/querywidget.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/resolvedialog.h"
#include "tests/testutil/uicloser.h"
#include "tests/testutil/widgetapp.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace panels {

HadithApplication* app();
// The query panels' host over app().
IQueryWidgetHost* appHost();

using testutil::armSlowCloser;
// Arms the closer to close every box at once (and record it).
void armFastCloser();

// Runs `act` on the first pick list that shows.
inline void onNextPickList(std::function<void(ResolveDialog*)> act)
{
    testutil::onNextShown<ResolveDialog>(std::move(act));
}
// What the next pick list showed; it then chooses the row whose text is
// `choose`, or cancels when that is empty.
struct PickSeen {
    bool shown = false;
    QString title;
    QString prompt;
    QStringList offered;
};
void pickOnNextList(PickSeen* seen, const QString& choose);

// resolveParams then fillParams; an empty map when the resolve refused.
QMap<QString, QString> termOf(QueryWidget& w);

// The number of rows of the application's search for the one term.
int hitsOf(const QMap<QString, QString>& term);
// The text numbers of those rows.
QList<qint32> textsOf(const QMap<QString, QString>& term);

// The log written so far in this run.
QString logText();

} // namespace panels
