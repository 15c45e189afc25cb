// The main window's searches and results: the scope of a search, the call of
// the search, the result tabs and the lists of shown and saved results, and
// saving, reopening and deleting saved searches.
#include "mainwindow/main/mainview.h"

#include "app/hadithapplication.h"
#include "core/digits.h"
#include "mainwindow/dialogs/inputbox.h"
#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/results/searchresultstore.h"
#include "mainwindow/results/searchresultview.h"
#include "mainwindow/results/searchscope.h"
#include "searchui/querydialogscontainer.h"
#include "mainwindow/main/customtabwidget.h"

#include "ui_mainview.h"

#include <QApplication>
#include <QDateTime>
#include <QProgressBar>
#include <QSet>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUuid>

namespace {

const QString kOk = QStringLiteral("حسنًا");

// The wait cursor while a search runs; restored on every way out.
struct BusyCursor {
    // Qt keeps override cursors on a stack, so one set needs exactly one restore. Tying the two to
    // a scope keeps them paired.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The id kept under Qt::UserRole is what the handlers read back from a row. Group rows carry none,
// and a null value there is how the handlers tell a group from a result.
QTreeWidgetItem* resultItem(const QString& name, const QString& id)
{
    auto* item = new QTreeWidgetItem(QStringList(name));
    item->setData(0, Qt::UserRole, id);
    return item;
}

// A null group ends the loop before its first step and gives null, so callers need test only the
// returned item.
QTreeWidgetItem* childWithId(QTreeWidgetItem* group, const QString& id)
{
    for (int i = 0; group && i < group->childCount(); ++i)
        if (group->child(i)->data(0, Qt::UserRole).toString() == id)
            return group->child(i);
    return nullptr;
}

} // namespace

// The store is created first, as both the check and the purge read it. The purge comes before the
// listing so that leftover rows are gone when the records are read. Top-level item 0 holds the
// results shown in tabs and item 1 the saved ones.
void MainView::listSavedResults()
{
    resultStore = Ref<SearchResultStore>(new SearchResultStore(app));
    setSavedResultCheck([this](const QString& id) { return resultStore->isVisible(id); });
    // Rows a run that ended without closing its tabs (a crash) left behind.
    purgeUnusedResults();
    QTreeWidgetItem* saved = ui->twSearchResults->topLevelItem(1);
    for (const SearchResultRecord& record : resultStore->getSearchResults()) {
        // Hidden records are results stored just to serve as the domain of another search; see
        // getResultScope. They are needed to follow a chain of searches but are not offered to the
        // user.
        if (!record.isVisible)
            continue;
        QString name = record.name;
        // Changes the string in place, hence the copy of the record's name.
        localizeDigits(name);
        saved->addChild(resultItem(name, record.id));
    }
    saved->setExpanded(true);
}

// Builds the set of ids that must survive, then lets the store drop the other hidden rows. If tab
// C was searched within B, and B within A, the walk from C keeps C, B and A, even when the tabs of
// B and A are closed.
void MainView::purgeUnusedResults()
{
    if (resultStore.isNull())
        return;
    // An open result, and every result its search ran inside, may still be
    // searched within or saved, and saving needs its domain row.
    QSet<QString> keep;
    for (auto it = resultViews.constBegin(); it != resultViews.constEnd(); ++it) {
        if (it.value().isNull())
            continue;
        QString id = it.key();
        // An id already kept ends the walk, since its own chain was followed before. This also
        // stops the loop should the domains ever form a ring.
        while (!id.isEmpty() && !keep.contains(id)) {
            keep.insert(id);
            SearchResultRecord record;
            const auto shown = shownResults.constFind(id);
            // The record in memory is tried first, because a result that was not saved may have no
            // row in the store. An id found in neither place is still kept; only the walk beyond
            // it ends.
            if (shown != shownResults.constEnd())
                record = shown.value();
            else if (!resultStore->getSearchResult(id, record))
                break;
            // A search over the content tree has no earlier result, so the empty id ends the walk.
            id = record.domain.domainType == SearchDomain::EarlierResult ? record.domain.domainId : QString();
        }
    }
    resultStore->purgeUnusedHidden(keep);
}

// Fixes the scope before deciding whether to wait. The delayed call captures terms and scope by
// value, so a selection changed during loading does not alter a search already asked for.
void MainView::on_Search(QList<QMap<QString, QString>> terms)
{
    QueryTerms parentTerms;
    const SearchDomain scope = getSearchScope(parentTerms);
    // The scope methods have already told the user why there is no scope, so nothing is shown
    // here.
    if (scope.isNull)
        return;
    if (app && app->searchMustWait(terms + parentTerms)) {
        waitForFullText(terms + parentTerms,
                        [this, terms, parentTerms, scope]() { runSearch(terms, parentTerms, scope); });
        return;
    }
    runSearch(terms, parentTerms, scope);
}

// Runs the search over the combined terms and wraps the result in a new record. The record is kept
// in memory by showSearchResult; nothing is written to the store here.
void MainView::runSearch(const QList<QMap<QString, QString>>& terms, const QueryTerms& parentTerms,
                         const SearchDomain& scope)
{
    Ref<SearchResult> result;
    {
        // The inner block ends the wait cursor before a result tab or message box is shown.
        BusyCursor busy;
        result = app->searchAside(terms + parentTerms, scope.scope);
    }
    if (result.isNull()) {
        showSearchResult(result, SearchResultRecord(), true);
        return;
    }
    QString name = QStringLiteral("نتيجة بحث %1").arg(result->getSerialId());
    localizeDigits(name);
    SearchResultRecord record;
    // This id ties together the tab, the row in the list, the entry in shownResults and any stored
    // row.
    record.id = QUuid::createUuid().toString();
    record.name = name;
    record.domain = scope;
    // Only this search's own terms are recorded. Those of earlier searches are collected again
    // through the domain when the result is reopened, and storing them here as well would apply
    // them twice.
    record.terms = terms;
    // Set although nothing is stored yet, so the flag in memory does not say that a result was
    // saved; saveSearchResult asks the store for that.
    record.isVisible = true;
    record.isNull = false;
    showSearchResult(result, record, true);
}

// Puts the search in a queue that runWaitingSearches empties. The terms are kept beside the call
// because the question whether the search must still wait is asked again with them.
void MainView::waitForFullText(const QueryTerms& terms, const std::function<void()>& search)
{
    waitingSearches.append(qMakePair(terms, search));
    statusBar()->showMessage(QStringLiteral("جارٍ تحميل فهارس النص، وسيبدأ البحث عند اكتماله…"));
    // Past a moment the loading's progress shows beside the message.
    QTimer::singleShot(300, this, [this]() {
        if (waitingSearches.isEmpty())
            return;
        if (!fullTextProgress) {
            fullTextProgress = new QProgressBar(this);
            fullTextProgress->setObjectName(QStringLiteral("fullTextProgress"));
            fullTextProgress->setMaximumWidth(200);
            fullTextProgress->setRange(0, 0); // busy until the first book is in
            statusBar()->addPermanentWidget(fullTextProgress);
        }
        fullTextProgress->show();
    });
}

void MainView::showFullTextLoading(qint32 done, qint32 total)
{
    // A total of 0 is ignored: it would put the bar back into its busy state. A report that
    // arrives before the bar exists is dropped as well.
    if (fullTextProgress && total > 0) {
        fullTextProgress->setRange(0, total);
        fullTextProgress->setValue(done);
    }
}

// Takes the ready searches out first and runs them afterwards. A search can open message boxes,
// whose event loop may add to the queue or call this method again, and that would upset a loop
// still walking the queue.
void MainView::runWaitingSearches()
{
    // A search whose data is still loading (another job) waits on.
    QVector<std::function<void()>> ready;
    // The index advances only past a search that stays. With A and C ready and B waiting, A is
    // taken at 0, B is passed at 0, C is taken at 1, and they run in the order A, C.
    for (int i = 0; i < waitingSearches.size();) {
        if (app && app->searchMustWait(waitingSearches[i].first)) {
            ++i;
            continue;
        }
        ready.append(waitingSearches.takeAt(i).second);
    }
    // While one search still waits, the message and the bar stay.
    if (waitingSearches.isEmpty()) {
        if (fullTextProgress)
            fullTextProgress->hide();
        statusBar()->clearMessage();
    }
    for (const std::function<void()>& search : ready)
        search();
}

// The page beside the tabs decides: page 0 searches the content tree, and the other searches
// inside the selected result. parentTerms is left untouched for the tree.
SearchDomain MainView::getSearchScope(QueryTerms& parentTerms)
{
    if (ui->tabWidget->currentIndex() == 0)
        return getContentTreeScope();
    return getResultScope(parentTerms);
}

SearchDomain MainView::getContentTreeScope()
{
    QList<int> unchecked;
    // Collects the nodes that are fully unchecked. A partly checked node is not in the list,
    // because its state differs from Qt::Unchecked.
    for (auto it = nodeItems.constBegin(); it != nodeItems.constEnd(); ++it)
        if (it.value()->data(0, Qt::CheckStateRole).toInt() == Qt::Unchecked)
            unchecked << it.key();
    const SearchDomain scope = searchscope::contentTreeScope(app, unchecked);
    if (scope.isNull)
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("بحث"),
                       QStringLiteral("مجال البحث فارغ أو أنك لم تختر مجالًا للبحث."), {kOk});
    return scope;
}

// Turns the selected result, shown or saved, into a scope. Each way out without a scope shows its
// own message and returns a default SearchDomain, which on_Search recognises by isNull.
SearchDomain MainView::getResultScope(QueryTerms& parentTerms)
{
    QTreeWidgetItem* item = ui->twSearchResults->currentItem();
    if (!item) {
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("بحث"),
                       QStringLiteral("اختر \"نتيجة بحث\" من القائمة لتتم عملية البحث داخلها."), {kOk});
        return SearchDomain();
    }
    const QVariant idValue = item->data(0, Qt::UserRole);
    // A group heading is selected, not a result.
    if (idValue.isNull()) {
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("بحث"),
                       QStringLiteral("اختر \"نتيجة بحث\" لتتم عملية البحث"), {kOk});
        return SearchDomain();
    }
    const QString id = idValue.toString();
    auto setupFailed = [this]() {
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("إعداد مجال البحث"),
                       QStringLiteral("خطأ أثناء عملية الإعداد"), {kOk});
        return SearchDomain();
    };
    auto* view = qobject_cast<SearchResultView*>(resultViews.value(id).data());
    // Applies to a result that is open in a tab but has no row in the store. The new search will
    // record this id as its domain, and a later session could not follow the chain without a
    // stored row.
    if (view && shownResults.contains(id) && !resultStore->exists(id)) {
        // Stored hidden, so that the new search can name it as its domain.
        SearchResultRecord& record = shownResults[id];
        record.name = getDefaultResultName(view->result->getSerialId());
        record.isVisible = false;
        if (!resultStore->storeSearchResult(record))
            return setupFailed();
    }
    // Besides the set to search in, this fills parentTerms, which on_Search joins to the new
    // terms.
    const Ref<QueryResult> set = resolveResultScope(id, parentTerms);
    if (set.isNull())
        return setupFailed();
    SearchDomain scope;
    // The id, not just the resolved set, is kept: purgeUnusedResults and a later reopening follow
    // the chain through it.
    scope.domainId = id;
    scope.dataKind = SearchDomain::EarlierResultData;
    scope.scope = set;
    scope.domainType = SearchDomain::EarlierResult;
    scope.isNull = false;
    return scope;
}

// Resolves a chain of results by id. The lookup prefers the record in memory, which covers results
// that were not saved, and falls back to the store; false tells the resolver that the id is
// unknown.
Ref<QueryResult> MainView::resolveResultScope(const QString& id, QueryTerms& terms)
{
    return searchscope::resolveResultChain(id, terms, [this](const QString& key, SearchResultRecord& out) {
        const auto shown = shownResults.constFind(key);
        if (shown != shownResults.constEnd()) {
            out = shown.value();
            return true;
        }
        return resultStore->getSearchResult(key, out);
    });
}

// The stamp runs to the second, so the same serial number named at two different seconds gives two
// names. Both parts go through one arg() call, which keeps the text put in for %1 from being
// searched for markers.
QString MainView::getDefaultResultName(qint32 serialId)
{
    QString number = QString::number(serialId);
    QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    localizeDigits(number);
    localizeDigits(stamp);
    return QStringLiteral("نتيجة بحث %1 - %2").arg(number, stamp);
}

// Opens a tab for a new or a reopened result. A null result is reported as an error and one
// without rows as a plain notice; neither leaves a tab, a list row or a record behind.
void MainView::showSearchResult(Ref<SearchResult> result, SearchResultRecord record, bool enableSave)
{
    if (result.isNull()) {
        showMessageBox(this, QMessageBox::Critical, QStringLiteral("خطأ"),
                       QStringLiteral("لا يوجد نتيجة بحث لإظهارها."), {kOk});
        return;
    }
    if (result->rowCount() == 0) {
        showMessageBox(this, QMessageBox::Information, QStringLiteral("نتيجة البحث"),
                       QStringLiteral("لم يسفر البحث عن نتائج"), {kOk});
        return;
    }
    auto* view = new SearchResultView(result, nullptr);
    if (app)
        view->shapeFirstScreen(app->asideThreads(), size());
    connect(view, SIGNAL(saveSearchResult(SearchResultView*, Ref<SearchResult>)), this,
            SLOT(saveSearchResult(SearchResultView*, Ref<SearchResult>)));
    QString title = record.name;
    localizeDigits(title);
    addResultTab(record.id, view, title);
    QTreeWidgetItem* shown = ui->twSearchResults->topLevelItem(0);
    shown->addChild(resultItem(record.name, record.id));
    if (!shown->isExpanded())
        shown->setExpanded(true);
    connect(view, SIGNAL(viewHadith(Ref<SearchResult>, qint32)), this, SLOT(displayText(Ref<SearchResult>, qint32)));
    // Reopened saved results arrive with enableSave false, as they are in the store already.
    if (!enableSave)
        view->disableSaveSearchResult();
    // The result carries its record's id from here on; saveSearchResult receives only the result
    // and finds the record through it.
    result->recordId = record.id;
    shownResults.insert(record.id, record);
}

// Asks for a name, stores the record, then brings the saved list, the tab title and the row of the
// shown list into line. The screen is touched only after the store has accepted the record.
void MainView::saveSearchResult(SearchResultView* view, Ref<SearchResult> result)
{
    if (result.isNull() || !shownResults.contains(result->recordId))
        return;
    const QString id = result->recordId;
    SearchResultRecord& record = shownResults[id];
    // Asks the store and not record.isVisible, which is already true for a new result that was not
    // saved. A row stored hidden as a domain does not count as saved.
    if (resultStore->isVisible(id)) {
        showMessageBox(this, QMessageBox::Information, QStringLiteral("حفظ نتيجة البحث"),
                       QStringLiteral("نتيجة البحث مسجلة من قبل"), {kOk});
        return;
    }
    // The input box checks the name through the slot named here, so the string must match the
    // signature of validateSearchResultName.
    InputBox box(QStringLiteral("حفظ نتيجة البحث"), QStringLiteral("حفظ باسم:"),
                 getDefaultResultName(result->getSerialId()), this, SLOT(validateSearchResultName(QString&)), nullptr,
                 this);
    if (box.exec() != QDialog::Accepted)
        return;
    record.name = box.getInputText();
    // A result stored hidden as the domain of a later search is shown again under the new name.
    if (!resultStore->storeSearchResult(record)) {
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("حفظ نتيجة البحث"),
                       QStringLiteral("فشلت عملية تسجيل نتيجة البحث"), {kOk});
        return;
    }
    // A saved result that is open has two rows with the same id, one in each group; this adds the
    // second and leaves the shown one in place.
    ui->twSearchResults->topLevelItem(1)->addChild(resultItem(record.name, id));
    const int tab = ui->twTabs->indexOf(view);
    if (tab >= 0)
        ui->twTabs->setTabText(tab, record.name);
    if (QTreeWidgetItem* shown = childWithId(ui->twSearchResults->topLevelItem(0), id))
        shown->setText(0, record.name);
    if (view)
        view->disableSaveSearchResult();
}

// Turns down a blank name or one already in the store, telling the user why. The trimming serves
// the test only: surrounding spaces stay in an accepted name.
bool MainView::validateSearchResultName(QString& name)
{
    if (name.trimmed().isEmpty()) {
        showMessageBox(this, QMessageBox::Information, QStringLiteral("حفظ نتيجة البحث"),
                       QStringLiteral("من فضلك أدخل اسم نتيجة للبحث لاتمام الحفظ"), {kOk});
        return false;
    }
    if (!resultStore->searchResultbyName(name).isEmpty()) {
        showMessageBox(this, QMessageBox::Information, QStringLiteral("حفظ نتيجة البحث"),
                       QStringLiteral("اسم نتيجة البحث موجود من قبل\r\nمن فضلك أدخل اسم نتيجة للبحث لاتمام الحفظ"),
                       {kOk});
        return false;
    }
    return true;
}

// Switches to the tab if the result is open; otherwise runs the saved search again from its stored
// terms and domain, since the record holds no list of hits.
void MainView::on_twSearchResults_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    if (!item || item->data(0, Qt::UserRole).isNull())
        return;
    const QString id = item->data(0, Qt::UserRole).toString();
    if (QWidget* open = resultViews.value(id).data()) {
        ui->twTabs->setCurrentWidget(open);
        return;
    }
    auto cannotOpen = [this]() {
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("الذهاب إلى نتيجة بحث"),
                       QStringLiteral("لم يتمكن التطبيق من فتح نتيجة البحث المطلوبة"), {kOk});
    };
    SearchResultRecord record;
    if (!resultStore->getSearchResult(id, record)) {
        cannotOpen();
        return;
    }
    // A copy, because resolving the domain adds the terms of the earlier searches. record.terms
    // must keep this search's own terms alone, as the record is shown and kept again.
    QueryTerms terms = record.terms;
    // A content tree search carries its scope in the record; a search within a result has to
    // rebuild it through the chain.
    Ref<QueryResult> set = record.domain.domainType == SearchDomain::ContentTree
                               ? record.domain.scope
                               : resolveResultScope(record.domain.domainId, terms);
    if (set.isNull()) {
        cannotOpen();
        return;
    }
    // Captured by value, as the call may run long after this handler has returned.
    auto reopen = [this, terms, set, record]() {
        Ref<SearchResult> result;
        {
            BusyCursor busy;
            result = app->searchAside(terms, set);
        }
        showSearchResult(result, record, false);
    };
    if (app && app->searchMustWait(terms)) {
        waitForFullText(terms, reopen);
        return;
    }
    reopen();
}

// Only a row that carries an id and lies outside the group of shown results can be deleted. A null
// current item switches the button off.
void MainView::on_twSearchResults_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    ui->btnDeleteSR->setEnabled(current && !current->data(0, Qt::UserRole).isNull()
                                && current->parent() != ui->twSearchResults->topLevelItem(0));
}

void MainView::on_twSearchResults_itemClicked(QTreeWidgetItem*, int) {}

void MainView::on_tabWidget_currentChanged(int index)
{
    if (index == 0) {
        ui->qdContainer->setSearchEnabled(true);
        return;
    }
    // The selection may not have changed while the other page was in front, so the button's state
    // is worked out again here.
    QTreeWidgetItem* current = ui->twSearchResults->currentItem();
    on_twSearchResults_currentItemChanged(current, current);
}

void MainView::on_btnDeleteSR_clicked()
{
    QTreeWidgetItem* item = ui->twSearchResults->currentItem();
    // The button follows the selection, but a group item or a shown entry is never deleted.
    if (!item || item->data(0, Qt::UserRole).isNull() || item->parent() != ui->twSearchResults->topLevelItem(1))
        return;
    if (showMessageBox(this, QMessageBox::Question, QStringLiteral("حذف نتيجة بحث"),
                       QStringLiteral("هل أنت متأكد أنك تريد حذف نتيجة البحث المحددة؟"),
                       {QStringLiteral("نعم"), QStringLiteral("لا")})
        != 0)
        return;
    // Read before the row is deleted below, since the id is still needed to find an open tab.
    const QString id = item->data(0, Qt::UserRole).toString();
    // The store goes first: if it fails, the row stays in the list and matches what is still
    // stored.
    if (!resultStore->deleteSearchResult(id)) {
        showMessageBox(this, QMessageBox::Warning, QStringLiteral("حذف نتيجة بحث"),
                       QStringLiteral("فشلت عملية حذف نتيجة البحث"), {kOk});
        return;
    }
    delete item->parent()->takeChild(item->parent()->indexOfChild(item));
    // The tab stays open without its stored row, so its result may be saved anew.
    if (auto* view = qobject_cast<SearchResultView*>(resultViews.value(id).data()))
        view->enableSaveSearchResult();
}
