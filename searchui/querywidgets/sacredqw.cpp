#include "searchui/querywidgets/sacredqw.h"

#include "ui_sacredqw.h"

#include "storage/cache/textdata.h"
#include "search/tables/indexkindstable.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QMessageBox>

SacredQW::SacredQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::SacredQWClass)
{
    ui->setupUi(this);
    ui->leInput->setValidator(new TextValidator(ui->leInput));
}

SacredQW::~SacredQW()
{
    delete ui;
}

void SacredQW::on_rbDistFar_toggled(bool)
{
    // Consecutive words always mean all of the words.
    ui->gbSearchOption2->setEnabled(ui->rbDistFar->isChecked());
    if (!ui->rbDistFar->isChecked())
        ui->rbAllWords->setChecked(true);
}

bool SacredQW::resolveParams()
{
    const QString text = ui->leInput->text();
    // Tested before normalising: a line of tatweel alone passes.
    if (text.trimmed().isEmpty()) {
        QMessageBox::information(this, QStringLiteral("فهرس الأحاديث القدسية"),
                                 QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس"), QStringLiteral("حسنًا"));
        return false;
    }
    searchText = normalizeSearchText(text);
    ui->leInput->setText(searchText);
    return true;
}

bool SacredQW::fillParams(QMap<QString, QString>& map)
{
    const bool allWords = ui->rbAllWords->isChecked();
    const bool near = ui->rbDistNear->isChecked();
    const bool fullWords = ui->rbFullWords->isChecked();
    auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };

    map[QStringLiteral("_entityType")] = QStringLiteral("sacred");
    map[QStringLiteral("allWords")] = flag(allWords);
    map[QStringLiteral("exactSequence")] = flag(near);
    map[QStringLiteral("completeWords")] = flag(fullWords);
    map[QStringLiteral("searchString")] = searchText;
    map[QStringLiteral("queryTitle")] =
        QStringLiteral("فهرس %1 عن (%2) %3 ، %4 ، %5")
            .arg(IndexKindsTable::instance().titleAt(1), elideText(searchText),
                 allWords ? QStringLiteral("كل الكلمات") : QStringLiteral("بعض الكلمات"),
                 near ? QStringLiteral("متقارب") : QStringLiteral("متباعد"),
                 fullWords ? QStringLiteral("كلمات كاملة") : QStringLiteral("كلمات جزئية"));
    return true;
}
