#pragma once
// One search result's page: how many places were found and which terms were
// searched, the table of highlighted rows, a save button and a show button.
// It opens and saves nothing itself: the main window answers its signals.
#include "core/ref.h"
#include "search/result/searchresult.h"

#include <QModelIndex>
#include <QWidget>

class QItemSelection;
class QLabel;
class QThreadPool;
class QTimer;
class SearchResultDelegate;
class SearchResultModel;

namespace Ui {
class SearchResultViewClass;
}

class SearchResultView : public QWidget {
    Q_OBJECT
public:
    SearchResultView(Ref<SearchResult> result, QWidget* parent = nullptr);
    ~SearchResultView() override;

    Ui::SearchResultViewClass* form() const { return ui; }
    QLabel* informationLabel() const { return lblInformation; }
    SearchResultDelegate* tableDelegate() const { return delegate; }
    QTimer* timer() const { return adjustTimer; }
    bool columnsSized() const { return columnsAdjusted; }
    int nextRowToSize() const { return nextRow; }

    // The label's text for a result.
    static QString informationText(const SearchResult& result);

    Ref<SearchResult> result;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void viewHadith(Ref<SearchResult> result, qint32 row);
    void saveSearchResult(SearchResultView* view, Ref<SearchResult> result);

public slots:
    void AdjustResultView();
    // Shapes the rows that a window of this size shows on a thread of pool
    // before the table first paints.
    void shapeFirstScreen(QThreadPool* pool, const QSize& window);
    void disableSaveSearchResult();
    void enableSaveSearchResult();

private slots:
    void on_btnSaveSearchResult_clicked();
    void on_tvResult_doubleClicked(const QModelIndex& index);
    void on_btnShow_clicked();
    void gotoHadithView(const QModelIndex& index);
    void refreshTableViewSelectionPainting();

private:
    Ui::SearchResultViewClass* ui;
    SearchResultModel* model = nullptr;
    SearchResultDelegate* delegate = nullptr;
    int nextRow = 0;
    QTimer* adjustTimer = nullptr;
    bool columnsAdjusted = false;
    QLabel* lblInformation = nullptr;
    bool informationSizedByUser = false;

    // The information box as tall as its lines, up to a third of the page.
    void fitInformation();
};

Q_DECLARE_METATYPE(Ref<SearchResult>)
Q_DECLARE_METATYPE(SearchResultView*)
