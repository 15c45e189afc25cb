#pragma once
// The viewer's main window: the fixed search tab (content tree, result lists,
// the stack of query panels) and the tabs of texts, comparisons, results and
// the index review; the menus, the update notices and the print actions.
#include "core/array.h"
#include "core/ref.h"
#include "search/result/searchresult.h"

#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ClickableLabel;
class HadithApplication;
class HadithView;
class QTreeWidgetItem;
class SearchResult;
class SearchResultStore;
class SearchResultView;

namespace Ui {
class MainViewClass;
}

class MainView : public QMainWindow {
    Q_OBJECT
public:
    explicit MainView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~MainView() override;

    Ui::MainViewClass* form() const { return ui; }

    // Text numbers of the open text tabs, ascending.
    Array<int> openTextNumbers() const;
    // The tab that displayText finds for a text number; null when none.
    HadithView* textTab(qint32 textNumber) const;

    // A result tab listed under its id; the close rule asks about those not saved.
    void addResultTab(const QString& id, QWidget* tab, const QString& title);
    // Whether a result id is saved under a name; without a check none is.
    void setSavedResultCheck(std::function<bool(const QString&)> check) { savedResultCheck = std::move(check); }
    // Ids of the open result tabs that are not saved, in id order.
    QStringList unsavedResultIds() const;

    QTreeWidgetItem* itemOfNode(int nodeId) const { return nodeItems.value(nodeId); }

    // Where a search runs: the current page of the search tab decides.
    SearchDomain getSearchScope(QueryTerms& parentTerms);
    SearchDomain getContentTreeScope();
    SearchDomain getResultScope(QueryTerms& parentTerms);
    // Appends the terms of a result and of its chain of earlier searches;
    // the content-tree texts of the chain's first search, null when a record is missing.
    Ref<QueryResult> resolveResultScope(const QString& id, QueryTerms& terms);
    QString getDefaultResultName(qint32 serialId);
    int loadedNodeCount() const { return expandedNodes.size(); }
    ClickableLabel* updateLinkLabel() const { return updateLink; }

public slots:
    void displayText(qint32 textNumber);
    void displayText(Ref<SearchResult> result, qint32 row);
    void closeText(qint32 textNumber);
    void initiateCompareRequest(qint32 textNumber);
    void displayComparedText(qint32 first, qint32 second);
    void showContentIndexItem(qint32 nodeId);
    bool gotoHadith(int nodeId, int hadithNumber);
    // The manuscript dialog of a siglum that a reading pane's notes link to.
    void showManuscript(QString siglum);

    void setFuncsEnabled(bool on);
    void enableTabClose(QWidget* w);
    void disableTabClose(QWidget* w);
    void on_showErrorMessage(const QString& title, const QString& text);

    // Every search: the request of the query panels or of a text view.
    void on_Search(QList<QMap<QString, QString>> terms);
    void showSearchResult(Ref<SearchResult> result, SearchResultRecord record, bool enableSave);
    void saveSearchResult(SearchResultView* view, Ref<SearchResult> result);
    bool validateSearchResultName(QString& name);

    // The update notices.
    void startupUpdateCheck();
    bool on_updateCheckUpdateExist(bool silent, QString nextUpdate);
    void on_updateCheckNoUpdates(bool silent);
    void on_updateCheckFailed(bool silent);
    void on_updateLinkClicked();
    void on_updaterRunFailed();

    // Reached only through the meta-object system.
    void on_action_View_log();

private slots:
    void initialize();

    // Tabs.
    bool on_tabClosing(int index);
    void on_tabClosed(int index);
    void on_twTabs_currentChanged(int index);
    void on_tabWidget_currentChanged(int index);

    // Results page.
    void on_twSearchResults_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_twSearchResults_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void on_twSearchResults_itemClicked(QTreeWidgetItem* item, int column);
    void on_btnDeleteSR_clicked();
    void on_hadithView_textChanged(qint32 previousText, qint32 newText);
    void forgetTextTab(QObject* view);

    // Content tree.
    void slotItemExpanded(QTreeWidgetItem* item);
    void on_treeWidget_itemClicked(QTreeWidgetItem* item, int column);
    void on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_treeWidget_customContextMenuRequested(QPoint pos);
    bool on_checkHadithNumber(QString& text);

    // Menu actions.
    void on_actionExit_triggered();
    void on_actionCopy_triggered();
    void on_actionSelectAll_triggered();
    void on_actionShowAbout_triggered();
    void on_actionHelp_triggered();
    void on_action_ManuscriptsIndex_triggered();
    void on_actionFilterIndices_triggered();
    void on_actionReportABug_triggered();
    void on_actionAboutTemvo_triggered();
    void on_actionRegisterInTemvo_triggered();
    void on_actionTemvoMain_triggered();
    void on_actionUpdate_triggered();
    void on_actionPrint_triggered();
    void on_action_PDF_triggered();
    void on_actionPrintSetup_triggered();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The content tree's context menu connects these itself; plain functions,
    // so the form's connection by name does not look for their signals.
    void on_treeWidget_open();
    void on_treeWidget_gotoFirstHadith();
    void on_treeWidget_gotoLastHadith();
    void on_treeWidget_gotoHadith();
    void on_treeWidget_invertSelection();
    void on_treeWidget_selectAll();
    void on_treeWidget_unselectAll();
    // Creates the store of saved searches and lists the visible ones.
    void listSavedResults();
    // Drops the rows stored hidden only so that a search could run inside an
    // unsaved result, once no open result tab leads back to them.
    void purgeUnusedResults();
    void storePlacement();
    // The search page's query text takes the keyboard.
    void focusQueryText();
    void stepMainTab(int step);
    void connectTextTab(HadithView* view);
    void addTextTab(HadithView* view, qint32 textNumber);
    void loadChildren(QTreeWidgetItem* item, int nodeId);
    QTreeWidgetItem* makeContentItem(int nodeId, Qt::CheckState state);
    void collectCheckStates(QHash<int, int>& states) const;
    bool currentNodeId(int& id) const;
    void openContentItemFirstText(qint32 nodeId);
    void openContentItemFirstHadith(qint32 nodeId);
    void openContentItemLastHadith(qint32 nodeId);
    void openRedirect(const QString& pathAndQuery);
    // Asks about unsaved results; true when the window may close.
    bool closeRuleAllows();
    // Hands over to the updater once the close rule allows it.
    void handOverToUpdater();
    void printCurrentText(bool pdf);
    // A search that needs the full-text collections before their loading job
    // is done waits here, off the window's thread, and runs when they are in.
    // `search` runs once no processor of `terms` is still loading.
    void waitForFullText(const QueryTerms& terms, const std::function<void()>& search);
    void runWaitingSearches();
    void showFullTextLoading(qint32 done, qint32 total);
    // The search itself, once its scope is known.
    void runSearch(const QList<QMap<QString, QString>>& terms, const QueryTerms& parentTerms,
                   const SearchDomain& scope);

    Ui::MainViewClass* ui;
    HadithApplication* app;
    QSet<int> expandedNodes;
    QHash<int, QTreeWidgetItem*> nodeItems;
    // Only the text tabs this window opened; a tab that goes takes its entry with it.
    QMap<qint32, QPointer<HadithView>> openTexts;
    QMap<QString, QPointer<QWidget>> resultViews;
    std::function<bool(const QString&)> savedResultCheck;
    Ref<SearchResultStore> resultStore;
    // Every result shown in this run, by id; entries stay for the run.
    QMap<QString, SearchResultRecord> shownResults;
    QWidget* searchTab = nullptr;
    QPointer<QWidget> indexReviewTab;
    ClickableLabel* updateLink = nullptr;
    bool closeApproved = false; // the close rule already answered (hand-over to the updater)
    QVector<QPair<QueryTerms, std::function<void()>>> waitingSearches;
    class QProgressBar* fullTextProgress = nullptr;
};
