/*
 * Turns one typed name into an index entry and reports it as a search term. resolveParams
 * normalises the line, lets Resolve settle it and then stores id and name; fillParams writes those
 * stored values and not the line, so it has to follow a successful resolveParams. The completer
 * set in the constructor only helps with typing, and Resolve does not depend on it.
 */
#include "searchui/querywidgets/communitiesqw.h"

#include "ui_communitiesqw.h"

#include "searchui/querywidgets/indexcompleter.h"
#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QAbstractItemView>
#include <QCompleter>

CommunitiesQW::CommunitiesQW(QWidget* parent, IQueryWidgetHost* host)
    : QueryWidget(parent, host), ui(new Ui::CommunitiesQWClass)
{
    ui->setupUi(this);
    ui->leCommunity->setValidator(new TextValidator(ui->leCommunity));
    // Without the cache the line simply gets no completion; a search then
    // says what is missing.
    setIndexCompleter(this, ui->leCommunity, host, QStringLiteral("communities"),
                      [] { return QStringLiteral("name"); });
}

CommunitiesQW::~CommunitiesQW()
{
    delete ui;
}

void CommunitiesQW::beforeSubmit()
{
    // The line may have no completer, so the pointer is checked before its popup is used.
    if (QCompleter* completer = ui->leCommunity->completer())
        completer->popup()->close();
}

// text goes in as the typed name and comes back as the resolved one; callers use text and id only
// after true.
bool CommunitiesQW::Resolve(QString& text, int& id)
{
    NameResolveTexts texts;
    texts.cacheName = QStringLiteral("communities");
    texts.missingLog = QStringLiteral("[CommunitiesQW:Resolve] could not get indexCache for communities.");
    texts.noMatchTitle = QStringLiteral("فهرس القبائل والجماعات");
    texts.noMatchText = QStringLiteral("لم يتم العثور على اسم قبيلة/جماعة يحوى النص المحدد.");
    texts.pickTitle = QStringLiteral("فهرس القبائل والجماعات");
    texts.pickPrompt = QStringLiteral("اختر اسم قبيلة/جماعة من القائمة:");
    return resolveIndexName(this, host, texts, text, id);
}

bool CommunitiesQW::resolveParams()
{
    // The normalised text is shown before the lookup, so it is what the user finds in the line
    // when the lookup fails.
    QString text = normalizeSearchText(ui->leCommunity->text().trimmed());
    ui->leCommunity->setText(text);
    int id = 0;
    if (!Resolve(text, id))
        return false;
    // Stored only on success, so id and name belong together and a failed lookup leaves the
    // previous pair.
    commID = id;
    comm = text;
    ui->leCommunity->setText(text);
    return true;
}

bool CommunitiesQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("communities");
    map[QStringLiteral("commID")] = QString::number(commID);
    map[QStringLiteral("comm")] = comm;
    map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس القبائل والجماعات عن (%1)").arg(comm);
    return true;
}
