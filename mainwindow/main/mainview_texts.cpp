// Text tabs: one per text number, found again when the text is asked for,
// switched to a result row's hits; comparisons side by side; the actions
// that need a text follow the current tab.
#include "mainwindow/main/mainview.h"

#include "app/hadithapplication.h"
#include "search/result/searchresult.h"
#include "mainwindow/dialogs/manuscriptinfodlg.h"
#include "mainwindow/main/customtabwidget.h"
#include "views/hadithcmp.h"
#include "views/hadithview.h"

#include "ui_mainview.h"

// Links a text view to the window. The string form selects overloads such as displayText by their
// parameters. The last link cleans openTexts when a view is destroyed by a path other than closing
// its tab.
void MainView::connectTextTab(HadithView* view)
{
    connect(view, SIGNAL(initiateCompareRequest(qint32)), this, SLOT(initiateCompareRequest(qint32)));
    connect(view, SIGNAL(showContentIndexItem(qint32)), this, SLOT(showContentIndexItem(qint32)));
    connect(view, SIGNAL(displayText(qint32)), this, SLOT(displayText(qint32)));
    connect(view, SIGNAL(closeText(qint32)), this, SLOT(closeText(qint32)));
    connect(view, SIGNAL(textChanged(qint32, qint32)), this, SLOT(on_hadithView_textChanged(qint32, qint32)));
    connect(view, SIGNAL(search(QList<QMap<QString, QString>>)), this, SLOT(on_Search(QList<QMap<QString, QString>>)));
    connect(view, SIGNAL(setFuncsEnabled(bool)), this, SLOT(setFuncsEnabled(bool)));
    connect(view, SIGNAL(manuscriptRequested(QString)), this, SLOT(showManuscript(QString)));
    connect(view, &QObject::destroyed, this, &MainView::forgetTextTab);
}

// Over the pane whose siglum link was clicked.
void MainView::showManuscript(QString siglum)
{
    if (!app)
        return;
    // The sender is the view that asked, so the dialog opens over it; the main window stands in
    // when there is no such widget.
    auto* pane = qobject_cast<QWidget*>(sender());
    ManuscriptInfoDlg dialog(siglum, *app, pane ? pane : this);
    dialog.exec();
}

// Registers the view, connects it and puts it in a tab, and only then starts its loading, so that
// signals sent during loading find the links and the tab in place.
void MainView::addTextTab(HadithView* view, qint32 textNumber)
{
    openTexts.insert(textNumber, view);
    connectTextTab(view);
    const QString title = view->getTitle();
    ui->twTabs->addTab(view, title);
    ui->twTabs->setCurrentIndex(ui->twTabs->count() - 1);
    view->setWindowTitle(title);
    view->startInitialization();
}

// Gives null both for a number that is not open and for a view already destroyed, because the map
// holds QPointers.
HadithView* MainView::textTab(qint32 textNumber) const
{
    return openTexts.value(textNumber).data();
}

void MainView::displayText(qint32 textNumber)
{
    if (HadithView* open = textTab(textNumber)) {
        ui->twTabs->setCurrentWidget(open);
        return;
    }
    addTextTab(new HadithView(nullptr, app, textNumber, 1), textNumber);
}

// Opens the text that a result row points to. An open tab of that text is reused and switched to
// the hits of this row; a null result, or a row without hits, does nothing.
void MainView::displayText(Ref<SearchResult> result, qint32 row)
{
    if (result.isNull())
        return;
    Ref<HitMarks> hit = result->getHitText(row);
    if (hit.isNull())
        return;
    const qint32 textNumber = hit->textNumber;
    if (HadithView* open = textTab(textNumber)) {
        ui->twTabs->setCurrentWidget(open);
        open->setSearchResult(result, row);
        return;
    }
    addTextTab(new HadithView(nullptr, app, result, row, 1), textNumber);
}

// The request comes from a signal of the view itself, so deletion waits for the event loop;
// deleting at once would destroy the sender while its own code is still running. The entry leaves
// the map first, so the number is free at once.
void MainView::closeText(qint32 textNumber)
{
    QPointer<HadithView> view = openTexts.take(textNumber);
    if (view)
        view->deleteLater();
}

// Searches by pointer, not by number, since a view can move to another text. During destroyed()
// the QPointer is already null and the object is no longer a HadithView, so null entries are
// dropped too and the argument is only compared, not cast.
void MainView::forgetTextTab(QObject* view)
{
    for (auto it = openTexts.begin(); it != openTexts.end();) {
        if (it.value().isNull() || it.value().data() == view)
            it = openTexts.erase(it);
        else
            ++it;
    }
}

// Drops what the window remembers about the page and lets the closing go on by returning true. A
// comparison tab matches none of the cases, as it is not tracked.
bool MainView::on_tabClosing(int index)
{
    QWidget* w = ui->twTabs->widget(index);
    if (w && w == indexReviewTab) {
        indexReviewTab = nullptr;
    } else if (auto* view = qobject_cast<HadithView*>(w)) {
        forgetTextTab(view);
    } else {
        for (auto it = resultViews.begin(); it != resultViews.end(); ++it) {
            if (it.value() != w)
                continue;
            // Copied before the erase, which ends the life of the iterator and its key. The entry
            // must go before the purge, or the closed result would still count as open and be
            // kept. The break then leaves the loop before the dead iterator is advanced.
            const QString id = it.key();
            resultViews.erase(it);
            QTreeWidgetItem* shown = ui->twSearchResults->topLevelItem(0);
            for (int i = 0; shown && i < shown->childCount(); ++i) {
                if (shown->child(i)->data(0, Qt::UserRole).toString() == id) {
                    delete shown->takeChild(i);
                    break;
                }
            }
            purgeUnusedResults();
            break;
        }
    }
    return true;
}

void MainView::on_tabClosed(int) {}

void MainView::on_twTabs_currentChanged(int index)
{
    // Qt 5's tab widget reports the index only; the page is looked up here.
    QWidget* current = ui->twTabs->widget(index);
    if (!current)
        return;
    // Every text page of the tab widget was opened by displayText.
    const bool isText = qobject_cast<HadithView*>(current) != nullptr;
    ui->actionCopy->setEnabled(isText);
    ui->actionSelectAll->setEnabled(isText);
    ui->actionPrint->setEnabled(isText);
    ui->action_PDF->setEnabled(isText);
}

void MainView::on_hadithView_textChanged(qint32 previousText, qint32 newText)
{
    auto* view = qobject_cast<HadithView*>(sender());
    if (!view)
        return;
    // Only a tab of this window is re-keyed: a comparison's pane keeps its own
    // text and is never found by number.
    const int index = ui->twTabs->indexOf(view);
    if (index < 0)
        return;
    ui->twTabs->setTabText(index, view->getTitle());
    // The old number is removed only if it still leads to this view. After a move from text 5 to
    // 6, key 5 goes and key 6 is set, but a 5 that now belongs to another tab stays.
    if (openTexts.value(previousText).data() == view)
        openTexts.remove(previousText);
    openTexts.insert(newText, view);
}

Array<int> MainView::openTextNumbers() const
{
    QList<int> numbers;
    for (auto it = openTexts.constBegin(); it != openTexts.constEnd(); ++it)
        if (!it.value().isNull())
            numbers << it.key();
    return Array<int>(numbers); // QMap keys are ascending
}

void MainView::initiateCompareRequest(qint32 textNumber)
{
    HadithCmpChoiceDialog dialog(app, textNumber, openTextNumbers(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 0, second = 0;
    dialog.getSelection(first, second);
    displayComparedText(first, second);
}

// The comparison is not entered in openTexts, so displayText does not find it, and asking for the
// same pair again adds another tab.
void MainView::displayComparedText(qint32 first, qint32 second)
{
    auto* compare = new HadithCmpW(this, app, first, second, this);
    ui->twTabs->addTab(compare, QStringLiteral("مقارنة"));
    ui->twTabs->setCurrentIndex(ui->twTabs->count() - 1);
}

bool MainView::gotoHadith(int nodeId, int hadithNumber)
{
    // A text number of 0 means that the node has no such text; the caller gets false and no tab is
    // opened.
    const qint32 text = app->getTextNumberInNode(nodeId, hadithNumber);
    if (text == 0)
        return false;
    displayText(text);
    return true;
}
