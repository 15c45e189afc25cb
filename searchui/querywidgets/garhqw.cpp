/*
 * Turns the typed text into one entry of the garh index, looked up in one of three caches
 * according to the chosen radio button, and writes that entry out as query parameters.
 * resolveParams() has to succeed before fillParams(), which reads the id, name and mode kept by
 * the last success. Both sides take their strings from modeRow(), so the cache searched and the
 * parameter keys written agree for a given mode.
 */
#include "searchui/querywidgets/garhqw.h"

#include "ui_garhqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

namespace {

QString indexTitle()
{
    return QStringLiteral("فهرس الجرح والتعديل");
}

struct ModeRow {
    const char* cache;
    const char* idKey;
    const char* textKey;
    QString label;
};

// A mode outside the enum gets the same row as Grade. For Rawy the lookup runs on "rowah", and an
// entry with id 12 goes out as "search" = "1", "rawyID" = "12" and its name under "rawy".
ModeRow modeRow(int mode)
{
    switch (mode) {
    case Rawy:
        return {"rowah", "rawyID", "rawy", QStringLiteral("الراوى")};
    case Judger:
        return {"judgers", "judgerID", "judger", QStringLiteral("القائل")};
    default:
        return {"garhGrades", "gradeID", "gradeStatment", QStringLiteral("الحكم")};
    }
}

} // namespace

GarhQW::GarhQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::GarhQWClass)
{
    ui->setupUi(this);
    ui->leInput->setValidator(new TextValidator(ui->leInput));
}

GarhQW::~GarhQW()
{
    delete ui;
}

bool GarhQW::Resolve(QString& text, int& resolvedId, int mode)
{
    const ModeRow row = modeRow(mode);
    NameResolveTexts texts;
    texts.cacheName = QLatin1String(row.cache);
    // The struct starts with the field "name"; clearing it makes the lookup match and show field 0
    // of whichever cache the mode selects.
    texts.fieldName.clear(); // the grade statement or the person's name
    texts.matchedForms = false;
    texts.missingLog = QStringLiteral("[GarhQW:Resolve] could not get indexCache for an element of the garh index.");
    texts.noMatchTitle = indexTitle();
    texts.noMatchText = QStringLiteral("لم يتم العثور على عنصر يحتوى نص البحث المحدد.");
    texts.pickTitle = indexTitle();
    texts.pickPrompt = QStringLiteral("اختر %1 من القائمة:").arg(row.label);
    return resolveIndexName(this, host, texts, text, resolvedId);
}

bool GarhQW::resolveParams()
{
    if (ui->leInput->text().trimmed().isEmpty()) {
        informUser(this, indexTitle(), QStringLiteral("يجب تحديد كلمة بحث أو أكثر للبحث فى الفهرس."));
        return false;
    }
    QString text = normalizeSearchText(ui->leInput->text());
    ui->leInput->setText(text);
    const int mode = ui->rbJudgment->isChecked() ? Grade : ui->rbRawy->isChecked() ? Rawy : Judger;
    int found = 0;
    if (!Resolve(text, found, mode))
        return false;
    ui->leInput->setText(text);
    // The three are stored together and only after a success, so a cancelled pick list leaves the
    // previous id, name and mode consistent with one another.
    id = found;
    name = text;
    searchMode = mode;
    return true;
}

bool GarhQW::fillParams(QMap<QString, QString>& map)
{
    const ModeRow row = modeRow(searchMode);
    map[QStringLiteral("_entityType")] = QStringLiteral("garh");
    map[QStringLiteral("search")] = QString::number(searchMode);
    map[QLatin1String(row.idKey)] = QString::number(id);
    map[QLatin1String(row.textKey)] = name;
    map[QStringLiteral("queryTitle")] = QStringLiteral("فهرس الجرح والتعديل عن %1 (%2)").arg(row.label, name);
    return true;
}
