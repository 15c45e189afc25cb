/*
 * Shows a progress window that doubles as an about window without the bar; the progress overloads
 * all end in the one taking value and maximum.
 */
#include "mainwindow/splashscreen.h"

#include "ui_splashscreen.h"

#include <QCoreApplication>

SplashScreen::SplashScreen(QWidget* parent, bool aboutMode) : QWidget(parent), ui(new Ui::SplashScreenClass)
{
    ui->setupUi(this);
    ui->btnClose->hide();
    ui->progressBar->setVisible(!aboutMode);
    if (aboutMode)
        resize(width(), ui->label->height());
}

SplashScreen::~SplashScreen()
{
    delete ui;
}

int SplashScreen::progressValue() const
{
    return ui->progressBar->value();
}

int SplashScreen::progressMaximum() const
{
    return ui->progressBar->maximum();
}

QString SplashScreen::progressText() const
{
    return ui->progressBar->format();
}

void SplashScreen::progress(qint32 value)
{
    progress(value, 100);
}

void SplashScreen::progress(qint32 value, qint32 maximum)
{
    // The range goes first because QProgressBar ignores a value outside it: 150 of 200 would be
    // lost while the maximum is still 100.
    if (ui->progressBar->maximum() != maximum)
        ui->progressBar->setMaximum(maximum);
    ui->progressBar->setValue(value);
    // Keeps the window painted while a long step runs.
    QCoreApplication::processEvents();
}

void SplashScreen::progress(QString text, qint32 value, qint32 maximum)
{
    // Set before the call below, whose event processing can then paint the text together with the
    // new value.
    ui->progressBar->setFormat(text);
    progress(value, maximum);
}

void SplashScreen::on_btnClose_clicked()
{
    close();
}
