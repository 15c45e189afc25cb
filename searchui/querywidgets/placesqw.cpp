/*
 * Resolves a typed place to one entry of the "places" cache, with completion from the same cache
 * while typing. On Return or Enter beforeSubmit() runs first and closes the completion popup;
 * resolveParams() then normalises and matches the text when the parameters are collected, and
 * fillParams() writes the stored result. The map therefore holds the last resolved place even if
 * the field was edited since.
 */
#include "searchui/querywidgets/placesqw.h"

#include "ui_placesqw.h"

#include "searchui/querywidgets/indexcompleter.h"
#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QAbstractItemView>
#include <QCompleter>

PlacesQW::PlacesQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::PlacesQWClass)
{
    ui->setupUi(this);
    ui->lePlace->setValidator(new TextValidator(ui->lePlace));
    // Without the cache the panel simply offers no completion.
    setIndexCompleter(this, ui->lePlace, host, QStringLiteral("places"), [] { return QStringLiteral("name"); });
}

PlacesQW::~PlacesQW()
{
    delete ui;
}

void PlacesQW::beforeSubmit()
{
    // The line edit has no completer when the cache was missing at construction, hence the check.
    if (QCompleter* completer = ui->lePlace->completer())
        completer->popup()->close();
}

bool PlacesQW::resolveParams()
{
    QString name = normalizeSearchText(ui->lePlace->text());
    ui->lePlace->setText(name);
    qint32 id = 0;
    if (!Resolve(name, id))
        return false;
    // Set only after a success, so the stored name and id stay a pair when a lookup fails or is
    // cancelled.
    resolvedName = name;
    resolvedId = id;
    ui->lePlace->setText(name);
    return true;
}

bool PlacesQW::Resolve(QString& name, qint32& id)
{
    NameResolveTexts texts;
    texts.cacheName = QStringLiteral("places");
    texts.noMatchTitle = QStringLiteral("فهرس الأماكن والبلدان");
    texts.noMatchText = QStringLiteral("لم يتم العثور على اسم مكان/بلد يحوى النص المحدد.");
    texts.pickTitle = QStringLiteral("فهرس الأماكن والبلدان");
    texts.pickPrompt = QStringLiteral("اختر اسم مكان من القائمة:");
    // Several matching forms that carry one id name the same place, so the first is taken and the
    // pick list is left for matches with differing ids.
    texts.takeSameIdWithoutAsking = true;
    return resolveIndexName(this, host, texts, name, id);
}

bool PlacesQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("places");
    map[QStringLiteral("placeID")] = QString::number(resolvedId);
    map[QStringLiteral("place")] = resolvedName;
    map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس الأماكن والبلدان عن (%1)").arg(resolvedName);
    return true;
}
