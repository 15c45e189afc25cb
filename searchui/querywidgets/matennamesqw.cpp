/*
 * Resolves the typed name to one entry of the "matenNames" cache and writes its id and text as
 * query parameters. resolveParams() normalises the field, has Resolve() match it and stores the
 * outcome; fillParams() then reports that last success, not what the field holds at the moment.
 */
#include "searchui/querywidgets/matennamesqw.h"

#include "ui_matennamesqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

MatenNamesQW::MatenNamesQW(QWidget* parent, IQueryWidgetHost* host)
    : QueryWidget(parent, host), ui(new Ui::MatenNamesQWClass)
{
    ui->setupUi(this);
    ui->leMatenName->setValidator(new TextValidator(ui->leMatenName));
}

MatenNamesQW::~MatenNamesQW()
{
    delete ui;
}

bool MatenNamesQW::resolveParams()
{
    QString name = normalizeSearchText(ui->leMatenName->text());
    ui->leMatenName->setText(name);
    qint32 id = 0;
    if (!Resolve(name, id))
        return false;
    // Reached only once an entry was taken: a failed or cancelled lookup keeps the earlier name
    // and id as a matching pair.
    resolvedName = name;
    resolvedId = id;
    ui->leMatenName->setText(name);
    return true;
}

bool MatenNamesQW::Resolve(QString& name, qint32& id)
{
    NameResolveTexts texts;
    texts.cacheName = QStringLiteral("matenNames");
    texts.noMatchTitle = QStringLiteral("فهرس أعلام المتن");
    texts.noMatchText = QStringLiteral("لم يتم العثور على اسم علم المتن الذي يحتوى نص البحث المحدد.");
    texts.pickTitle = QStringLiteral("فهرس أعلام المتن");
    texts.pickPrompt = QStringLiteral("اختر علم متن من القائمة:");
    // Runs of spaces shrink to one and the ends are cut, so "a  b " is looked up as "a b"; text
    // made of spaces alone becomes empty.
    name = name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    return resolveIndexName(this, host, texts, name, id);
}

bool MatenNamesQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("matenNames");
    // Ids go out in ASCII whatever the default locale writes.
    map[QStringLiteral("matenNameID")] = QString::number(resolvedId);
    map[QStringLiteral("matenName")] = resolvedName;
    map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس أعلام المتن عن (%1)").arg(resolvedName);
    return true;
}
