/*
 * Shows loading progress under a clickable label, or serves as an about box without the bar. The
 * progress overloads all end in the one taking a value and a maximum, which updates the bar and
 * lets Qt handle waiting events. Links from the label go through openLink, which emits linkOpening
 * before it asks the desktop to open the address.
 */
#include "mainwindow/main/splashscreen.h"

#include "mainwindow/main/webnetwork.h"
#include "ui_splashscreen.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

// QRect(QPoint, QPoint) keeps both corners inside the area.
const QRect SplashScreen::networkArea(QPoint(84, 284), QPoint(210, 294));
// Both corners count, so this area is 415 - 240 + 1 = 176 wide and 294 - 284 + 1 = 11 high.
const QRect SplashScreen::siteArea(QPoint(240, 284), QPoint(415, 294));

QString SplashScreen::networkLink()
{
    return QStringLiteral("http://%1/").arg(QString::fromLatin1(webNetworkRedirectHost));
}

QString SplashScreen::siteLink()
{
    return QStringLiteral("http://www.sandrel.net/");
}

SplashScreen::SplashScreen(QWidget* parent, bool aboutMode)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui(new Ui::SplashScreenClass)
{
    ui->setupUi(this);
    ui->btnClose->hide();
    ui->progressBar->setVisible(!aboutMode);
    if (aboutMode)
        resize(width(), ui->label->height());
    ui->label->addHotArea(networkArea, networkLink());
    ui->label->addHotArea(siteArea, siteLink());
    connect(ui->label, &QLabel::linkActivated, this, &SplashScreen::openLink);
    if (aboutMode)
        connect(ui->label, &HotAreaLabel::areaClicked, this, &SplashScreen::label_FreeAreaClicked);
    ui->progressBar->setTextVisible(false);
}

SplashScreen::~SplashScreen() = default;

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
    return ui->progressBar->getOverlayText();
}

void SplashScreen::progress(qint32 value)
{
    progress(value, 100);
}

// Waiting input is handled too before this returns, so slots may run in the middle of a caller's
// loading step.
void SplashScreen::progress(qint32 value, qint32 maximum)
{
    // The range first, so a value above the old maximum is not clipped.
    if (ui->progressBar->maximum() != maximum)
        ui->progressBar->setMaximum(maximum);
    ui->progressBar->setValue(value);
    // Keeps the window painted while a long step runs.
    QCoreApplication::processEvents();
}

void SplashScreen::progress(QString text, qint32 value, qint32 maximum)
{
    // Set first, so that the events handled in the call below can paint the text together with its
    // value.
    ui->progressBar->setOverlayText(text);
    progress(value, maximum);
}

void SplashScreen::openLink(QString link)
{
    emit linkOpening(link);
    QDesktopServices::openUrl(QUrl(link));
}

void SplashScreen::on_btnClose_clicked()
{
    close();
}

void SplashScreen::label_FreeAreaClicked()
{
    close();
}
