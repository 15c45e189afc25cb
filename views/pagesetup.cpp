/*
 * Keeps the caller's settings in members until the first show, then copies them into the form
 * once. From then on the paper and font getters read the controls, so the setters belong before
 * that first show.
 */
#include "views/pagesetup.h"

#include "ui_pagesetup.h"

#include <QEvent>

PageSetup::PageSetup(QWidget* parent) : QDialog(parent), ui(new Ui_PageSetup)
{
    ui->setupUi(this);
}

PageSetup::~PageSetup()
{
    delete ui;
}

void PageSetup::setPaperSize(int size)
{
    paperSize = size;
    paperSizeSet = true;
}

void PageSetup::setFontSize(const QString& size)
{
    fontSize = size;
    fontSizeSet = true;
}

void PageSetup::setFTSHSettings(bool enabled, int words)
{
    ftsSuggestionsEnabled = enabled;
    ftsWords = words;
}

// Index 0 reads back as 0 and any other index as 2.
int PageSetup::getPaperSize()
{
    // Until the first show the form holds nothing of ours: report what was set.
    if (formFilled)
        paperSize = ui->comboBox->currentIndex() == 0 ? 0 : 2;
    return paperSize;
}

QString PageSetup::getFontSize()
{
    if (formFilled)
        fontSize = ui->comboBox_2->currentIndex() == 0 ? QStringLiteral("small") : QStringLiteral("large");
    return fontSize;
}

bool PageSetup::isFTSSuggestionsEnabled() const
{
    return ui->chkEnableFTSSuggestions->isChecked();
}

int PageSetup::getFTSHWords() const
{
    return ui->sbFTSHWords->value();
}

void PageSetup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A later show skips the filling, so choices the user made before hiding the dialog survive.
    if (formFilled)
        return;
    // A paper size that was never set leaves the form's own initial choice alone.
    if (paperSizeSet)
        ui->comboBox->setCurrentIndex(paperSize != 0 ? 1 : 0);
    if (fontSizeSet)
        ui->comboBox_2->setCurrentIndex(fontSize == QLatin1String("small") ? 0 : 1);
    ui->chkEnableFTSSuggestions->setChecked(ftsSuggestionsEnabled);
    ui->sbFTSHWords->setEnabled(ftsSuggestionsEnabled);
    ui->sbFTSHWords->setValue(ftsWords);
    formFilled = true;
}

void PageSetup::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
