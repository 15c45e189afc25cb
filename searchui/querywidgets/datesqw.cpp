/*
 * Settles a typed day name on one index entry and hands its id, name and a title to the search.
 * The line is normalised and resolved in resolveParams, which fills dateID and date; fillParams
 * only copies these, so it gives useful values only after resolveParams has returned true.
 * Completion is attached separately and plays no part in the lookup.
 */
#include "searchui/querywidgets/datesqw.h"

#include "ui_datesqw.h"

#include "searchui/querywidgets/indexcompleter.h"
#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QAbstractItemView>
#include <QCompleter>

DatesQW::DatesQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::DatesQWClass)
{
    ui->setupUi(this);
    ui->leDate->setValidator(new TextValidator(ui->leDate));
    // Without the cache the line simply gets no completion; a search then
    // says what is missing.
    setIndexCompleter(this, ui->leDate, host, QStringLiteral("dates"), [] { return QStringLiteral("name"); });
}

DatesQW::~DatesQW()
{
    delete ui;
}

void DatesQW::beforeSubmit()
{
    // The completion list is a window of its own and is closed explicitly; a line without a
    // completer has nothing to close.
    if (QCompleter* completer = ui->leDate->completer())
        completer->popup()->close();
}

// Overwrites text with the resolved name, which is why the caller passes a local copy and shows it
// afterwards.
bool DatesQW::Resolve(QString& text, int& id)
{
    NameResolveTexts texts;
    texts.cacheName = QStringLiteral("dates");
    texts.missingLog = QStringLiteral("[DatesQW:Resolve] could not get indexCache for dates.");
    texts.noMatchTitle = QStringLiteral("فهرس الأيام التاريخية");
    texts.noMatchText = QStringLiteral("لم يتم العثور على يوم تاريخى يحوى النص المحدد.");
    texts.pickTitle = QStringLiteral("فهرس الأيام التاريخية");
    texts.pickPrompt = QStringLiteral("اختر اسم يوم تاريخى من القائمة:");
    return resolveIndexName(this, host, texts, text, id);
}

bool DatesQW::resolveParams()
{
    // Outer blanks go before normalising, and the line shows the result even if no entry is then
    // found.
    QString text = normalizeSearchText(ui->leDate->text().trimmed());
    ui->leDate->setText(text);
    int id = 0;
    if (!Resolve(text, id))
        return false;
    // A failed lookup never gets here, so the last resolved day stays whole.
    dateID = id;
    date = text;
    ui->leDate->setText(text);
    return true;
}

bool DatesQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("dates");
    map[QStringLiteral("dateID")] = QString::number(dateID);
    map[QStringLiteral("date")] = date;
    map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس الأيام التاريخية عن (%1)").arg(date);
    return true;
}
