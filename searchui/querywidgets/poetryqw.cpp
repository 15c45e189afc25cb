/*
 * Submits the typed words as a normalised search term, with no lookup and no pick list.
 * resolveParams() cannot fail, but it still has to run before fillParams(), which writes the text
 * stored there and not the field's content.
 */
#include "searchui/querywidgets/poetryqw.h"

#include "ui_poetryqw.h"

#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

PoetryQW::PoetryQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::PoetryQWClass)
{
    ui->setupUi(this);
    ui->lePoet->setValidator(new TextValidator(ui->lePoet));
}

PoetryQW::~PoetryQW()
{
    delete ui;
}

bool PoetryQW::resolveParams()
{
    // An empty text is a valid term: the back-end decides what it matches.
    searchText = normalizeSearchText(ui->lePoet->text());
    ui->lePoet->setText(searchText);
    return true;
}

bool PoetryQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("poet");
    map[QStringLiteral("poetText")] = searchText;
    return true;
}
