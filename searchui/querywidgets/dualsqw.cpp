/*
 * Looks up one narrator and records the roles in which to seek him. resolveParams first checks
 * that a role is ticked and that the name is not blank, each with its own message, and only then
 * runs the lookup. Id, name and both roles are stored together at the end, so fillParams reports
 * one consistent state even if the form has changed since.
 */
#include "searchui/querywidgets/dualsqw.h"

#include "ui_dualsqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QMessageBox>

namespace {

QString indexTitle()
{
    return QStringLiteral("فهرس الثنائيات");
}

} // namespace

DualsQW::DualsQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::DualsQWClass)
{
    ui->setupUi(this);
    ui->lePersonName->setValidator(new TextValidator(ui->lePersonName));
}

DualsQW::~DualsQW()
{
    delete ui;
}

bool DualsQW::Resolve(QString& text, int& id)
{
    NameResolveTexts texts;
    texts.cacheName = QStringLiteral("persons");
    texts.matchedForms = false;
    texts.missingLog = QStringLiteral("[DualsQW:Resolve] could not get indexCache for persons.");
    texts.noMatchTitle = indexTitle();
    texts.noMatchText = QStringLiteral("لم يتم العثور على اسم راوٍ يحتوى نص البحث المحدد.");
    texts.pickTitle = indexTitle();
    texts.pickPrompt = QStringLiteral("اختر اسم راوٍ من القائمة:");
    return resolveIndexName(this, host, texts, text, id);
}

bool DualsQW::resolveParams()
{
    // The boxes are read once, so the roles stored after the lookup are the very ones that passed
    // this test.
    const bool master = ui->chkIsMaster->isChecked();
    const bool student = ui->chkIsStudent->isChecked();
    if (!master && !student) {
        QMessageBox::information(
            this, indexTitle(),
            QStringLiteral("يجب اختيار نوع البحث: البحث عن الشخص ( شيخًا – تلميذًا – أو كليهما ) للاستمرار"));
        return false;
    }
    // A line of three blanks is refused here and never reaches the lookup.
    if (ui->lePersonName->text().trimmed().isEmpty()) {
        QMessageBox::information(this, indexTitle(), QStringLiteral("لم يتم إدخال أى نص للبحث عنه"));
        return false;
    }
    QString text = normalizeSearchText(ui->lePersonName->text());
    ui->lePersonName->setText(text);
    int id = 0;
    if (!Resolve(text, id))
        return false;
    // An early return above leaves the values of the last successful call untouched.
    personID = id;
    name = text;
    isMaster = master;
    isStudent = student;
    ui->lePersonName->setText(text);
    return true;
}

bool DualsQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("duals");
    // The roles are separate flags: master alone gives "true" and "false", and either role gives
    // "true" twice.
    map[QStringLiteral("isMaster")] = isMaster ? QStringLiteral("true") : QStringLiteral("false");
    map[QStringLiteral("isStudent")] = isStudent ? QStringLiteral("true") : QStringLiteral("false");
    map[QStringLiteral("name")] = name;
    map[QStringLiteral("personID")] = QString::number(personID);
    return true;
}
