/*
 * Shows one search result as a page: a panel with the terms and the number of hits above a table
 * of the hits, with opening and saving passed on as signals. The constructor installs the model
 * before the delegate and starts a timer, whose ticks first fit the columns and then size the rows
 * in batches. The panel's height follows the splitter until the user moves the handle.
 */
#include "mainwindow/results/searchresultview.h"

#include "core/digits.h"
#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/results/searchresultmodel.h"
#include "ui_searchresultview.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {

// Together these set the pace of AdjustResultView: at most 100 rows are sized every 200 ms, which
// leaves the event loop free in between.
const int kAdjustIntervalMs = 200;
const int kRowsPerTick = 100;
// The message in on_btnShow_clicked has the number 10 written into its text, so the two must be
// changed together.
const int kMostTextsOpened = 10;

} // namespace

SearchResultView::SearchResultView(Ref<SearchResult> result, QWidget* parent)
    : QWidget(parent), result(result), ui(new Ui::SearchResultViewClass)
{
    // Registered by name so that signals carrying these types can also go through queued
    // connections.
    qRegisterMetaType<Ref<SearchResult>>("Ref<SearchResult>");
    qRegisterMetaType<SearchResultView*>("SearchResultView*");
    ui->setupUi(this);
    ui->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    lblInformation = new QLabel;
    lblInformation->setObjectName(QStringLiteral("lblInformation"));
    lblInformation->setFrameShape(QFrame::Panel);
    lblInformation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblInformation->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    lblInformation->setIndent(5);
    lblInformation->setMargin(5);
    ui->scrollArea->setWidget(lblInformation); // the form's empty contents go
    ui->scrollArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setStretchFactor(1, 4);
    // setSizes, which fitInformation calls, does not emit this signal, so the flag is set by a
    // move of the handle and not by the page's own fitting.
    connect(ui->splitter, &QSplitter::splitterMoved, this, [this] { informationSizedByUser = true; });
    // The splitter gets its height from the layout after the page's own resize.
    ui->splitter->installEventFilter(this);

    model = new SearchResultModel(this);
    model->result = result;
    ui->tvResult->setModel(model);
    delegate = new SearchResultDelegate(ui->tvResult, this);
    ui->tvResult->setItemDelegate(delegate);
    // Tab leaves the table; the arrows move between its cells.
    ui->tvResult->setTabKeyNavigation(false);
    // Focus given to the page goes on to the table, so the arrow keys work at once.
    setFocusProxy(ui->tvResult);

    if (!result.isNull())
        lblInformation->setText(informationText(*result));

    adjustTimer = new QTimer(this);
    connect(adjustTimer, SIGNAL(timeout()), this, SLOT(AdjustResultView()));
    adjustTimer->start(kAdjustIntervalMs);

    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // The shortcut acts only while the focus is in this page. With the default window-wide
    // context, two such pages in one window would make Return ambiguous, and neither would react.
    returnKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(returnKey, SIGNAL(activated()), this, SLOT(on_btnShow_clicked()));

    // The first row is current and chosen, so Return opens it and Down goes to the second.
    if (model->rowCount(QModelIndex()) > 0)
        ui->tvResult->selectionModel()->setCurrentIndex(model->index(0, 0), QItemSelectionModel::ClearAndSelect
                                                                                | QItemSelectionModel::Rows);

    // Connected after setModel, which gives the table a new selection model, and after the first
    // row is chosen, so that this first selection does not pull the focus here.
    connect(ui->tvResult->selectionModel(), SIGNAL(selectionChanged(QItemSelection, QItemSelection)), this,
            SLOT(refreshTableViewSelectionPainting()));
}

SearchResultView::~SearchResultView()
{
    // The table goes with the form; its model and delegate are children of this view.
    delete ui;
}

// Lists each title on its own line, with a minus for a term joined by "without" and a plus for the
// others, including titles that have no matching term. Both values go into one arg call, so a
// percent sign with a digit in a title is not taken for a place to fill.
QString SearchResultView::informationText(const SearchResult& result)
{
    QString list;
    for (int i = 0; i < result.termTitles.size(); ++i) {
        list += QLatin1String("\r\n");
        const QString connection =
            i < result.terms.size() ? result.terms.at(i).value(QStringLiteral("_connectionType")) : QString();
        list += connection == QLatin1String("without") ? QLatin1String("- ") : QLatin1String("+ ");
        list += result.termTitles.at(i);
    }
    QString text =
        QStringLiteral("عدد المواطن: %2 ، تم البحث فى :\r\n%1\r\n").arg(list, QLocale().toString(result.rowCount()));
    localizeDigits(text);
    return text;
}

// Runs on each tick. For 250 rows with known line counts the first tick fits the columns, the next
// three size 100, 100 and 50 rows, and the fifth stops the timer.
void SearchResultView::AdjustResultView()
{
    if (!columnsAdjusted) {
        // Widths from the rows a screen can show: each hint shapes its cell's text, and Qt's default of
        // a thousand rows a column cost more than the query on a large corpus. A row shows at least a
        // line tall (sized from its line count on the next tick, or when painted), so the screen holds
        // no more rows than lines.
        QTableView* table = ui->tvResult;
        // The 1 keeps the division below from failing while lineHeight is still 0. A viewport 600
        // high with rows of 40 gives 16 rows to measure.
        const int rowHeight = std::max({1, delegate->lineHeight, table->verticalHeader()->minimumSectionSize()});
        table->horizontalHeader()->setResizeContentsPrecision(std::max(1, table->viewport()->height() / rowHeight + 1));
        table->resizeColumnsToContents();
        columnsAdjusted = true;
        return;
    }
    const Array<int> lines = result.isNull() ? Array<int>() : result->rowCounts;
    if (lines.size() == 0) {
        adjustTimer->stop();
        return;
    }
    // Without a line height the rows cannot be sized yet; the timer keeps running and the next
    // tick tries again.
    if (delegate->lineHeight == 0)
        return;
    const int rows = result->rowCount();
    if (nextRow >= rows) {
        adjustTimer->stop();
        return;
    }
    const int n = std::min(rows - nextRow, kRowsPerTick);
    // A row without a line count is taken as one line. At a line height of 40, a row of three
    // lines becomes 120 high.
    for (int r = nextRow; r < nextRow + n; ++r)
        delegate->adjustRowHeight(r, (r < lines.size() ? lines[r] : 1) * delegate->lineHeight);
    nextRow += n;
}

// Only looks on: the event is passed to the base class and still reaches the splitter.
bool SearchResultView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->splitter && event->type() == QEvent::Resize)
        fitInformation();
    return QWidget::eventFilter(watched, event);
}

// Gives the panel the height its text needs, up to a third of the page, and the table the rest.
// With a page 650 high, 595 available in the splitter and 300 wanted, the panel gets 216 and the
// table 379.
void SearchResultView::fitInformation()
{
    if (informationSizedByUser)
        return;
    const int available = ui->splitter->height() - ui->splitter->handleWidth();
    if (available <= 0)
        return;
    QScrollArea* area = ui->scrollArea;
    int wanted = lblInformation->sizeHint().height() + 2 * area->frameWidth();
    // Text wider than the viewport brings up the horizontal scroll bar, which would otherwise take
    // its height from the last line.
    if (lblInformation->sizeHint().width() > area->viewport()->width())
        wanted += area->horizontalScrollBar()->sizeHint().height();
    // A third of the page (the splitter and the button row below it).
    const int box = std::min(wanted, height() / 3);
    ui->splitter->setSizes({box, available - box});
}

// Counts rows as if each had one line, the most that could fit: a window 700 high with lines of 40
// gives 18. The size comes from the caller, so the page need not be laid out yet.
void SearchResultView::shapeFirstScreen(QThreadPool* pool, const QSize& window)
{
    delegate->shapeAhead(pool, window.height() / std::max(1, delegate->lineHeight) + 1, window.width());
}

void SearchResultView::disableSaveSearchResult()
{
    ui->btnSaveSearchResult->setEnabled(false);
}

void SearchResultView::enableSaveSearchResult()
{
    ui->btnSaveSearchResult->setEnabled(true);
}

// Slots named after an object and its signal are connected by setupUi through their names, so
// renaming one, or its widget, cuts the connection without a build error.
void SearchResultView::on_btnSaveSearchResult_clicked()
{
    emit saveSearchResult(this, result);
}

void SearchResultView::on_tvResult_doubleClicked(const QModelIndex& index)
{
    gotoHadithView(index);
}

// Serves both the button and the Return key. With 12 rows chosen it shows the message and then
// opens the first 10 in the order selectedRows gives, which need not be the order of the table.
void SearchResultView::on_btnShow_clicked()
{
    const QModelIndexList rows = ui->tvResult->selectionModel()->selectedRows(0);
    if (rows.size() > kMostTextsOpened) {
        QString text = QStringLiteral("لقد اخترت أكثر من 10 نتائج بحث لعرضها\r\n"
                                      "وسيتم عرض أول 10 نتائج مختارة فقط.");
        localizeDigits(text);
        showMessageBox(this, QMessageBox::Information, QStringLiteral("عرض نتائج البحث"), text,
                       {QStringLiteral("حسنًا")});
    }
    for (int i = 0; i < rows.size() && i < kMostTextsOpened; ++i)
        gotoHadithView(rows.at(i));
}

void SearchResultView::gotoHadithView(const QModelIndex& index)
{
    // An invalid index has row -1 and opens nothing.
    if (index.row() != -1)
        emit viewHadith(result, index.row());
}

void SearchResultView::refreshTableViewSelectionPainting()
{
    setFocus(Qt::OtherFocusReason);
    ui->tvResult->setFocus(Qt::MouseFocusReason);
}
