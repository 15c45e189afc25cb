/*
 * Builds an ordered list of narrators and writes it into the search term as ids. The list widget
 * shows the names and personIds holds the ids; row n of one belongs to entry n of the other, so a
 * slot that adds, replaces, removes or moves a row makes the same change in both. Names become ids
 * through Resolve. fillParams checks nothing itself, so resolveParams has to succeed first.
 */
#include "searchui/querywidgets/chainsqw.h"

#include "ui_chainsqw.h"

#include "searchui/querywidgets/nameresolve.h"
#include "searchui/searchtextnormalizer.h"
#include "searchui/validators.h"

#include <QMessageBox>

namespace {

QString indexTitle()
{
    return QStringLiteral("فهرس السلاسل");
}

} // namespace

// The arrows of the move buttons live in this static library's resources,
// which the linker keeps only when something refers to them.
static void initQueryWidgetResources()
{
    // The function stands outside the unnamed namespace because Q_INIT_RESOURCE declares a
    // function that must be found at global scope.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(querywidgets);
        done = true;
    }
}

ChainsQW::ChainsQW(QWidget* parent, IQueryWidgetHost* host) : QueryWidget(parent, host), ui(new Ui::ChainsQWClass)
{
    // Has to come before setupUi, so that the arrows are registered when the form loads its icons.
    initQueryWidgetResources();
    ui->setupUi(this);
    ui->lePersonName->setValidator(new TextValidator(ui->lePersonName));
    // The list is still empty and has sent no signal, so the slot is called by hand to disable the
    // row buttons.
    on_lwPersons_currentRowChanged(-1);
}

ChainsQW::~ChainsQW()
{
    delete ui;
}

bool ChainsQW::Resolve(QString& text, int& id)
{
    NameResolveTexts texts;
    texts.cacheName = QStringLiteral("persons");
    texts.matchedForms = false;
    texts.missingLog = QStringLiteral("[ChainsQW:Resolve] could not get indexCache for persons.");
    texts.noMatchTitle = indexTitle();
    texts.noMatchText = QStringLiteral("لم يتم العثور على اسم راوٍ يحتوى النص المكتوب.");
    texts.pickTitle = indexTitle();
    texts.pickPrompt = QStringLiteral("اختر الاسم من القائمة");
    return resolveIndexName(this, host, texts, text, id);
}

// Shows the normalised text before the lookup and the resolved name after it. On failure the
// normalised text stays in the line and neither list changes. Nothing filters duplicates, so one
// narrator may stand in the chain more than once.
bool ChainsQW::addPerson()
{
    QString text = normalizeSearchText(ui->lePersonName->text());
    ui->lePersonName->setText(text);
    int id = 0;
    if (!Resolve(text, id))
        return false;
    ui->lePersonName->setText(text);
    personIds.append(id);
    ui->lwPersons->addItem(text);
    return true;
}

void ChainsQW::on_btnAdd_clicked()
{
    addPerson();
}

void ChainsQW::on_btnChange_clicked()
{
    // In a list widget a row can be current without being selected, so both are checked.
    if (ui->lwPersons->selectedItems().isEmpty())
        return;
    const int row = ui->lwPersons->currentRow();
    if (row < 0 || row >= personIds.size())
        return;
    // Looked up as typed: Change does not normalise first.
    QString text = ui->lePersonName->text();
    int id = 0;
    if (!Resolve(text, id))
        return;
    ui->lePersonName->setText(text);
    personIds[row] = id;
    ui->lwPersons->item(row)->setText(text);
}

void ChainsQW::on_btnRemove_clicked()
{
    if (ui->lwPersons->selectedItems().isEmpty())
        return;
    // The row is read before the removal, which can move the current row; asking again afterwards
    // could drop another narrator's id.
    const int row = ui->lwPersons->currentRow();
    if (row < 0)
        return;
    ui->lwPersons->model()->removeRows(row, 1);
    if (row < personIds.size())
        personIds.removeAt(row);
}

void ChainsQW::on_pbMoveUp_clicked()
{
    const int row = ui->lwPersons->currentRow();
    if (ui->lwPersons->count() < 2 || row <= 0 || row >= personIds.size())
        return;
    // Swaps the texts and leaves the items in place, then moves the id to match. With ids 5, 8, 9
    // and row 2, move(2, 1) gives 5, 9, 8, and row 1 becomes current so that the selection follows
    // the narrator.
    QListWidgetItem* here = ui->lwPersons->item(row);
    QListWidgetItem* above = ui->lwPersons->item(row - 1);
    const QString text = here->text();
    here->setText(above->text());
    above->setText(text);
    personIds.move(row, row - 1);
    ui->lwPersons->setCurrentRow(row - 1);
}

void ChainsQW::on_pbMoveDown_clicked()
{
    const int row = ui->lwPersons->currentRow();
    if (ui->lwPersons->count() < 2 || row < 0 || row >= ui->lwPersons->count() - 1 || row + 1 >= personIds.size())
        return;
    QListWidgetItem* here = ui->lwPersons->item(row);
    QListWidgetItem* below = ui->lwPersons->item(row + 1);
    const QString text = here->text();
    here->setText(below->text());
    below->setText(text);
    // Lifting the lower neighbour equals lowering this one: ids 5, 8, 9 with row 0 become 8, 5, 9.
    personIds.move(row + 1, row);
    ui->lwPersons->setCurrentRow(row + 1);
}

void ChainsQW::on_lwPersons_currentRowChanged(int row)
{
    // Both move buttons stay enabled on the first and last rows too; their slots do the range
    // checks.
    const bool on = row != -1;
    for (QWidget* w : {static_cast<QWidget*>(ui->btnChange), static_cast<QWidget*>(ui->btnRemove),
                       static_cast<QWidget*>(ui->pbMoveUp), static_cast<QWidget*>(ui->pbMoveDown)})
        w->setEnabled(on);
    ui->btnAdd->setEnabled(true);
}

bool ChainsQW::resolveParams()
{
    // Once the list has an entry, text still in the line is ignored. With an empty list that text
    // is added as the sole narrator, so a search for one name needs no press of the add button.
    if (!personIds.isEmpty())
        return true;
    // A failed lookup returns here, so the message below appears only for a blank line.
    if (!ui->lePersonName->text().trimmed().isEmpty() && !addPerson())
        return false;
    if (personIds.isEmpty()) {
        QMessageBox::information(this, indexTitle(), QStringLiteral("يجب تحديد اسم راوٍ أو أكثر للبحث فى فهرس السلاسل"));
        return false;
    }
    return true;
}

bool ChainsQW::fillParams(QMap<QString, QString>& map)
{
    QStringList ids;
    for (int id : personIds)
        ids << QString::number(id);
    map[QStringLiteral("_entityType")] = QStringLiteral("chains");
    // Ids 5, 8 and 9 in that order give "5,8,9".
    map[QStringLiteral("chain")] = ids.join(QLatin1Char(','));
    map[QStringLiteral("order")] = ui->rbAll->isChecked() ? QStringLiteral("all") : QStringLiteral("consequent");
    map[QStringLiteral("view-type")] =
        ui->rbTohfaNo->isChecked() ? QStringLiteral("connections") : QStringLiteral("hadith");
    return true;
}
