/*
 * Takes the typed text as a search term of its own, without matching it against an index cache.
 * resolveParams() refuses a blank field and stores the normalised text; fillParams() writes that
 * stored copy, so it has to follow a successful resolve.
 */
#include "searchui/querywidgets/marginsqw.h"

#include "ui_marginsqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

MarginsQW::MarginsQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::MarginsQWClass)
{
    ui->setupUi(this);
    ui->leMarginText->setValidator(new TextValidator(ui->leMarginText));
}

MarginsQW::~MarginsQW()
{
    delete ui;
}

bool MarginsQW::resolveParams()
{
    const QString text = ui->leMarginText->text();
    if (text.trimmed().isEmpty()) {
        informUser(this, QStringLiteral("فهرس الهوامش"), QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس"));
        return false;
    }
    searchText = normalizeSearchText(text);
    // The field is rewritten so that the reader sees the same text that goes into the query.
    ui->leMarginText->setText(searchText);
    return true;
}

bool MarginsQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("margins");
    map[QStringLiteral("text")] = searchText;
    return true;
}
