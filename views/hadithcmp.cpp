/*
 * Lets the user pick two texts and shows them in two reading panes side by side. The dialog keeps
 * combo indexes and the list of texts in step, so a choice is a plain index into that list. The
 * page wires each pane to the receiver before it starts loading, and counts the loads in progress
 * so that the receiver can block closing the tab until both panes are done.
 */
#include "views/hadithcmp.h"
#include "ui_hadithcmpchoicedialog.h"

#include "app/hadithapplication.h"
#include "views/hadithview.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>

HadithCmpChoiceDialog::HadithCmpChoiceDialog(HadithApplication* app, qint32 currentText, Array<int> texts,
                                             QWidget* parent)
    : QDialog(parent), ui(new Ui::HadithCmpChoiceDialogClass), app(app), texts(texts), firstText(currentText)
{
    ui->setupUi(this);
    QStringList titles;
    int current = 0;
    for (int i = 0; i < texts.size(); ++i) {
        // Without an application the number itself serves as title. Each text adds one title,
        // duplicates included, so the combo index stays an index into texts.
        titles << (app ? app->getTextTitle(texts[i]) : QString::number(texts[i]));
        if (texts[i] == currentText)
            current = i; // the last occurrence
    }
    ui->cbFirst->addItems(titles);
    ui->cbSecond->addItems(titles);
    if (!titles.isEmpty()) {
        ui->cbFirst->setCurrentIndex(current);
        // The second box starts on another entry where there is one: current 0 of 3 gives 1,
        // current 2 gives 0. With a single text both boxes show it.
        ui->cbSecond->setCurrentIndex(current == 0 && titles.size() >= 2 ? 1 : 0);
    }
}

HadithCmpChoiceDialog::~HadithCmpChoiceDialog()
{
    delete ui;
}

void HadithCmpChoiceDialog::getSelection(int& first, int& second) const
{
    // Before OK this gives the text passed to the constructor and 0.
    first = firstText;
    second = secondText;
}

// setupUi connects this slot through its name, so renaming it or the button cuts the connection.
void HadithCmpChoiceDialog::on_btnOK_clicked()
{
    const int a = ui->cbFirst->currentIndex();
    const int b = ui->cbSecond->currentIndex();
    // An empty box has index -1; the dialog then stays open. Picking the same text in both boxes
    // is accepted.
    if (a < 0 || b < 0 || a >= texts.size() || b >= texts.size())
        return;
    firstText = texts[a];
    secondText = texts[b];
    accept();
}

void HadithCmpChoiceDialog::on_btnCancel_clicked()
{
    reject();
}

HadithCmpW::HadithCmpW(QWidget* parent, HadithApplication* app, qint32 firstText, qint32 secondText, QObject* receiver)
    : QWidget(parent), app(app), receiver(receiver)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HadithCmpWClass"));
    resize(658, 436);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(11, 11, 11, 11);
    horizontalLayout->setObjectName(QStringLiteral("hboxLayout"));
    setWindowTitle(QStringLiteral("HadithCmpW"));

    // The second text first: in the right-to-left page it stands on the right.
    second = new HadithView(this, app, secondText, 0);
    first = new HadithView(this, app, firstText, 0);
    horizontalLayout->addWidget(second);
    horizontalLayout->addWidget(first);
    // Connected before loading starts, because startInitialization emits setFuncsEnabled(false)
    // right away and the count would miss it.
    connectPane(first);
    connectPane(second);
    first->startInitialization();
    second->startInitialization();
}

HadithCmpW::~HadithCmpW() = default;

void HadithCmpW::connectPane(HadithView* pane)
{
    // These connections are matched by text at run time: a changed signature in the pane or the
    // receiver still compiles but no longer connects. Without a receiver only the loading count is
    // wired.
    if (receiver) {
        connect(pane, SIGNAL(initiateCompareRequest(qint32)), receiver, SLOT(initiateCompareRequest(qint32)));
        connect(pane, SIGNAL(showContentIndexItem(qint32)), receiver, SLOT(showContentIndexItem(qint32)));
        connect(pane, SIGNAL(displayText(qint32)), receiver, SLOT(displayText(qint32)));
        connect(pane, SIGNAL(closeText(qint32)), receiver, SLOT(closeText(qint32)));
        connect(pane, SIGNAL(textChanged(qint32, qint32)), receiver, SLOT(on_hadithView_textChanged(qint32, qint32)));
        connect(pane, SIGNAL(search(QList<QMap<QString, QString>>)), receiver,
                SLOT(on_Search(QList<QMap<QString, QString>>)));
        connect(pane, SIGNAL(manuscriptRequested(QString)), receiver, SLOT(showManuscript(QString)));
    }
    connect(pane, &HadithView::setFuncsEnabled, this, &HadithCmpW::paneLoading);
}

void HadithCmpW::paneLoading(bool finished)
{
    // Two loading panes count 1, 2, then 1, 0 as they finish, so the tab can be closed again only
    // after the second. A surplus "finished" is cut to 0 below.
    loading += finished ? -1 : 1;
    if (loading < 0)
        loading = 0;
    if (!receiver)
        return;
    // Later: the page joins its tab widget only after construction.
    const char* slot = loading > 0 ? "disableTabClose" : "enableTabClose";
    // The page may be deleted before the timer fires, and the guarded pointer is then null. The
    // receiver is the timer's context, so its deletion cancels the call.
    QPointer<HadithCmpW> page(this);
    QTimer::singleShot(0, receiver, [page, slot, target = receiver]() {
        if (page)
            QMetaObject::invokeMethod(target, slot, Qt::DirectConnection, Q_ARG(QWidget*, page.data()));
    });
}
