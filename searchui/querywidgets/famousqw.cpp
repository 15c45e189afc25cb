/*
 * Settles a typed text on one named subject, which itself is the search value, with no id beside
 * it. Resolve gets the candidates from the host and lets pickOneValue settle on one; resolveParams
 * stores the result for fillParams to write.
 */
#include "searchui/querywidgets/famousqw.h"

#include "ui_famousqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

namespace {

QString indexTitle()
{
    return QStringLiteral("فهرس الأحاديث المسماه");
}

} // namespace

FamousQW::FamousQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::FamousQWClass)
{
    ui->setupUi(this);
    ui->leName->setValidator(new TextValidator(ui->leName));
}

FamousQW::~FamousQW()
{
    delete ui;
}

bool FamousQW::Resolve(QString& text)
{
    NameResolveTexts texts;
    texts.noMatchTitle = indexTitle();
    texts.noMatchText = QStringLiteral("لم يتم العثور على مسمى حديث يحتوى نص البحث المحدد.");
    texts.pickTitle = indexTitle();
    texts.pickPrompt = QStringLiteral("اختر مسمى حديث من القائمة:");

    // Starts as true because a null host never makes the call that could clear it, so that case
    // ends as missing data. An empty list with failed cleared is different and goes on to
    // pickOneValue.
    bool failed = true;
    const QStringList subjects = host ? host->famousSubjects(text, failed) : QStringList();
    if (failed) {
        refuseMissingData(this, indexTitle(),
                          QStringLiteral("[FamousQW:Resolve] could not get famous list from database."));
        return false;
    }
    // An index into subjects, read only once pickOneValue has returned true.
    int chosen = 0;
    if (!pickOneValue(this, subjects, texts, chosen))
        return false;
    text = subjects.at(chosen);
    return true;
}

bool FamousQW::resolveParams()
{
    QString text = normalizeSearchText(ui->leName->text());
    ui->leName->setText(text);
    if (!Resolve(text))
        return false;
    subject = text;
    ui->leName->setText(text);
    return true;
}

bool FamousQW::fillParams(QMap<QString, QString>& map)
{
    map[QStringLiteral("_entityType")] = QStringLiteral("famous");
    map[QStringLiteral("subject")] = subject;
    return true;
}
