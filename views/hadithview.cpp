// The reading pane's construction, its load cycle and its navigation.
#include "views/hadithview.h"
#include "ui_hadithview.h"

#include "app/hadithapplication.h"
#include "core/digits.h"
#include "core/preferencesfile.h"
#include "storage/cache/textdata.h"
#include "query/engine/textrecords.h"
#include "search/processors/chains/chainsprocessor.h"
#include "search/processors/entityprocessor.h"
#include "search/processors/verses/connectionsprocessor.h"
#include "search/result/searchresult.h"
#include "search/tables/indexkindstable.h"
#include "searchui/validators.h"
#include "shaper/layout/hadithlayout.h"
#include "shaper/renderer/zomelprocessor.h"
#include "storage/cache/marginalia.h"
#include "storage/cache/relationscache.h"
#include "views/busywidget.h"
#include "widgets/combobox.h"
#include "views/contentbar.h"
#include "views/lineedit.h"
#include "views/readingmaps.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>

// Kept outside any namespace, because Q_INIT_RESOURCE does not work inside one.
static void initViewsResources()
{
    Q_INIT_RESOURCE(views);
}

namespace {

// Every pane's load job holds it for its whole run: one load at a time, so the
// accessors and the renderer are never entered by two loads at once.
QMutex initializeDataMutex;

void fillMarkColours(QMap<qint32, QColor>& colours)
{
    colours.insert(IndexKindsTable::Connections, QColor(128, 64, 64));
    colours.insert(IndexKindsTable::StrangeWords, QColor(55, 160, 15));
    colours.insert(IndexKindsTable::Places, QColor(30, 128, 95));
    colours.insert(IndexKindsTable::Dates, QColor(215, 128, 0));
    colours.insert(IndexKindsTable::Communities, QColor(20, 160, 240));
    colours.insert(IndexKindsTable::MatenNames, QColor(114, 71, 179));
    colours.insert(IndexKindsTable::Garh, QColor(236, 185, 0));
    colours.insert(IndexKindsTable::Poet, QColor(25, 80, 220));
    colours.insert(IndexKindsTable::Verses, QColor(190, 20, 10));
}

QString hadithCaption(TextRecord* record, bool labelOnly = false)
{
    // A missing record or a text that is no hadith gives the bare word, with a trailing blank
    // unless labelOnly is set. Otherwise the number follows in localized digits.
    if (!record || record->isHadith <= 0)
        return labelOnly ? QStringLiteral("حديث") : QStringLiteral("حديث ");
    QString n = QString::number(record->hadithNumber);
    localizeDigits(n);
    return QStringLiteral("حديث %1").arg(n);
}

} // namespace

// Shared by all panes and filled by the first one that is set up.
QMap<qint32, QColor> HadithView::markColours;

MarginaliaBridge::~MarginaliaBridge() = default;

// Only builds the pane; loading begins when the owner calls startInitialization, after it has
// connected the signals.
HadithView::HadithView(QWidget* parent, HadithApplication* app, qint32 textNumber, int compareEnabled)
    : QWidget(parent), ui(new Ui::HadithViewClass), app(app), textNumber(textNumber), compareEnabled(compareEnabled)
{
    setUp();
}

HadithView::HadithView(QWidget* parent, HadithApplication* app, Ref<SearchResult> result, qint32 row,
                       int compareEnabled)
    : QWidget(parent), ui(new Ui::HadithViewClass), app(app), searchResult(result), resultRow(row), textNumber(-1),
      compareEnabled(compareEnabled), showingSearchResult(true)
{
    setUp();
    // A row without a hit record leaves the text unknown: its load fails with the box.
    hitMarks = hitOfRow(resultRow);
    textNumber = hitMarks.isNull() ? -1 : hitMarks->textNumber;
}

HadithView::~HadithView()
{
    // The job runs on a pool thread and works with this pane's members, so they must not go before
    // it has ended.
    if (loadFuture.isRunning())
        loadFuture.waitForFinished();
    // A load that never reached its end still holds the flag: release it.
    loadMutex.tryLock();
    // The lock is held at this point either way, by the unfinished load or by the tryLock just
    // above, so the unlock is valid and the mutex is not destroyed while locked.
    loadMutex.unlock();
    delete ui;
}

void HadithView::setUp()
{
    initViewsResources();
    IndexKindsTable::instance().fill();
    if (markColours.isEmpty())
        fillMarkColours(markColours);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("HadithViewClass"));
    ui->setupUi(this);
    ui->label->fixedWidth = 35;
    ui->lblTextSubject->setText(QString());
    ui->lblQudsi->hide();
    // removeTab only takes a page out of the tab widget and does not delete it, hence the explicit
    // delete.
    while (ui->tbwIndices->count() > 0) {
        QWidget* page = ui->tbwIndices->widget(0);
        ui->tbwIndices->removeTab(0);
        delete page;
    }
    QFont subjectFont = ui->lblTextSubject->font();
    subjectFont.setPointSizeF(subjectFont.pointSizeF() + 1);
    ui->lblTextSubject->setFont(subjectFont);
    const int h = ui->btnNext->height();
    ui->tbInSearchResult->setIconSize(QSize(qMax(1, h - 15), qMax(1, h - 15)));
    ui->label->setMaximumHeight(h - 2);
    // Only the lowest bit counts: 1 and 3 enable comparing, 0 and 2 do not. The panes of a
    // comparison page pass 0.
    ui->btnCompareTo->setEnabled(compareEnabled & 1);
    ui->btnPrint->hide();
    const bool hasResult = !searchResult.isNull();
    ui->tbInSearchResult->setEnabled(hasResult);
    {
        // The mode slot only acts on a loaded pane; setting the start state runs nothing.
        QSignalBlocker block(ui->tbInSearchResult);
        ui->tbInSearchResult->setChecked(hasResult);
    }
    connect(ui->teText, SIGNAL(selectionRClicked(qint32, qint32, qint32, qint32)), this,
            SLOT(selectionRClicked(qint32, qint32, qint32, qint32)));
    connect(ui->teText, SIGNAL(tileMouseMove(qint32, qint32, qint32)), this,
            SLOT(on_tileMouseMove(qint32, qint32, qint32)));
    connect(ui->teText, SIGNAL(tileLClicked(qint32, qint32, qint32, qint32, qint32)), this,
            SLOT(on_tileLClicked(qint32, qint32, qint32, qint32, qint32)));
    auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")), this);
    // Two panes can stand in one window with the same keys. Limited to the pane that holds the
    // focus, the shortcut stays unambiguous.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, &HadithView::searchWithSelectedText);
    bridge = new MarginaliaBridge(this);
    connect(this, &HadithView::marginWVGoto, bridge, &MarginaliaBridge::marginWVGoto);
    pointSize = 20;
    restoreSplitter();
    buildPositionBar();
}

void HadithView::buildPositionBar()
{
    // Mode 1 puts an arrow at each end of the strip.
    positionBar = new ContentBar(nullptr, 1);
    positionBar->setMinimumWidth(35);
    positionBar->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);

    textPositionCombo = new ComboBox();
    // Tag 0 marks the combo that opens the number box; with another value a click asks for that
    // content item instead.
    textPositionCombo->tag = 0;
    textPositionCombo->hide();
    connect(textPositionCombo.data(), QOverload<ComboBox*>::of(&ComboBox::clicked), this,
            &HadithView::on_textPositionCombo_clicked);
    positionBar->slideBar->addWidget(textPositionCombo);

    hadithNumberEdit = new LineEdit();
    hadithNumberEdit->hide();
    hadithNumberEdit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    hadithNumberEdit->setFixedWidth(56);
    hadithNumberEdit->setMaxLength(5);
    hadithNumberEdit->setValidator(new NumbersCorrector(this, new IntValidator(1, 99999, hadithNumberEdit)));
    hadithNumberEdit->setAlignment(Qt::AlignCenter);
    // The filter catches the loss of focus, which closes the box without a jump.
    hadithNumberEdit->installEventFilter(this);
    positionBar->slideBar->addWidget(hadithNumberEdit);
    // On Enter a line edit emits returnPressed before editingFinished, so the jump reads the typed
    // number before the second slot puts the current one back.
    connect(hadithNumberEdit.data(), &QLineEdit::returnPressed, this,
            &HadithView::on_hadithNumberLineEdit_editingFinished);
    connect(hadithNumberEdit.data(), &QLineEdit::editingFinished, this,
            &HadithView::on_hadithNumberLineEdit_escapePressed);
    connect(hadithNumberEdit.data(), &LineEdit::escapePressed, this,
            &HadithView::on_hadithNumberLineEdit_escapePressed);

    // Separator i stands directly before combo i; both lists grow together, and all start hidden.
    for (int i = 0; i < 5; ++i) {
        auto* separator = new QLabel(QStringLiteral("،"));
        separator->hide();
        pathSeparators.append(separator);
        positionBar->slideBar->addWidget(separator);
        auto* combo = new ComboBox();
        combo->hide();
        pathCombos.append(combo);
        positionBar->slideBar->addWidget(combo);
    }
    auto* end = new QLabel(QString());
    end->setFixedWidth(20);
    positionBar->slideBar->addWidget(end);

    // This removes only the layout's items; a widget among them would not be deleted.
    while (QLayoutItem* item = ui->hboxLayoutTextPos->takeAt(0))
        delete item;
    ui->hboxLayoutTextPos->addWidget(positionBar);
}

void HadithView::restoreSplitter()
{
    PreferencesFile* prefs = app ? app->getPreferences() : nullptr;
    if (!prefs)
        return;
    bool ok = false;
    const double v = prefs->value(QStringLiteral("HV_SPLITTER_POS")).toDouble(&ok);
    // A missing or unreadable entry fails the conversion; 0 is ignored as well, so the form's own
    // division stays.
    if (!ok || v == 0)
        return;
    const int H = height();
    // The stored value is the first part's share of the height: 0.25 in a pane 400 high gives 100
    // and 300.
    ui->splitter->setSizes({int(v * H), int((1.0 - v) * H)});
}

QList<ComboBox*> HadithView::contentPathCombos() const
{
    QList<ComboBox*> out;
    for (const QPointer<ComboBox>& c : pathCombos)
        out << c.data();
    return out;
}

HadithWidget* HadithView::textWidget() const
{
    return ui->teText;
}

ContentBar* HadithView::indexBar() const
{
    return ui->sbIndices;
}

Ref<HitMarks> HadithView::hitOfRow(int row) const
{
    // A null result also tells callers that there is no such row; step uses this to stop at both
    // ends.
    if (searchResult.isNull() || row < 0 || row >= searchResult->rowCount())
        return Ref<HitMarks>();
    return searchResult->getHitText(row);
}

int HadithView::resultRowCount() const
{
    return searchResult.isNull() ? 0 : searchResult->rowCount();
}

// ---- Load cycle -------------------------------------------------------------

void HadithView::startInitialization()
{
    ui->btnNext->setEnabled(false);
    ui->btnPrevious->setEnabled(false);
    // The mutex serves as the "load in progress" flag: taken here, released in
    // finalizeInitialization. A second call in between starts nothing and only reports false.
    if (!loadMutex.tryLock()) {
        emit initializationFinished(false);
        return;
    }
    setEnabled(false);
    emit setFuncsEnabled(false);
    // On the application's pool: its threads close their connections before the database goes.
    loadFuture =
        QtConcurrent::run(app ? app->jobThreads() : QThreadPool::globalInstance(), this, &HadithView::initializeData);
    if (app)
        app->addBackgroundTask(QStringLiteral("HadithView::initializeData ( %1 )").arg(windowTitle()), loadFuture);
    loadWatcher = new QFutureWatcher<bool>(this);
    // Connected before setFuture, so that even a job that has already ended is reported. The slot
    // runs in the pane's own thread, where widgets may be touched.
    connect(loadWatcher, &QFutureWatcher<bool>::finished, this, &HadithView::finalizeInitialization);
    loadWatcher->setFuture(loadFuture);
    busyWidget = new BusyWidget(this);
    // The spinner is built as a window of its own; this makes it a plain child of the pane.
    // Changing the flags hides a widget and changes what its position refers to, so moving and
    // showing come after.
    busyWidget->setWindowFlags(Qt::Widget);
    busyWidget->setWindowModality(Qt::ApplicationModal);
    busyWidget->move(width() / 2 - busyWidget->width() / 2, height() / 2 - busyWidget->height() / 2);
    busyWidget->show();
    busyWidget->raise();
}

void HadithView::print(QPrinter::PaperSize paper, QString fontWord, bool pdf)
{
    if (!loaded)
        return;
    // The renderer is shared with every pane's load: printing holds the same lock.
    ApplicationPrintSource source(app);
    printer.print(this, &source, textNumber, textData, int(paper), fontWord, pdf, &initializeDataMutex);
}

// Runs on a pool thread, so it touches no widget. It leaves its result in pending for
// finalizeInitialization and returns whether that is complete.
bool HadithView::initializeData()
{
    QMutexLocker hold(&initializeDataMutex);
    pending = Loaded();
    if (!app || (searchResult.isNull() && textNumber == -1) || textNumber == -1)
        return false;
    // Collected in a local record, so that a return halfway leaves pending empty rather than half
    // filled.
    Loaded got;
    got.textData = app->getTextData(textNumber);
    if (got.textData.isNull())
        return false;
    TextRecord* record = app->getTextRecord(textNumber);
    if (!record)
        return false;
    got.marginalia = app->getTextMarginalia(textNumber, false);
    got.textChains = app->getTextChains(textNumber);
    got.textConnections = app->getTextConnections(textNumber);
    const TextRelations relations = app->getTextRelations(textNumber);
    // Failed relations end the whole load, while a kind without a processor is only skipped
    // further down.
    if (relations.failed)
        return false;
    const IndexKindsTable& kinds = IndexKindsTable::instance();
    for (auto it = relations.relations.constBegin(); it != relations.relations.constEnd(); ++it) {
        Ref<EntityProcessor> processor = app->getIndexProcessor(it.key());
        if (processor.isNull())
            continue;
        Ref<MarksListInfo> marks(new MarksListInfo);
        marks->entityType = processor->name;
        marks->title = kinds.titleOf(processor->name);
        // Each relation adds one id and two range values, so id i belongs to ranges 2i and 2i + 1.
        // Ranges 5 to 7 and 12 to 12 give two ids and the list 5, 7, 12, 12.
        for (const RelationRange& range : it.value()) {
            marks->entityIds.append(range.entityId);
            marks->ranges.append(range.rangeStart);
            marks->ranges.append(range.rangeEnd);
        }
        // A kind is kept only when its processor could fill in the entity details.
        if (processor->getEntitiesInfo(textNumber, got.textData, marks))
            got.kindMarks.insert(kinds.indexOf(processor->name), marks);
    }
    Ref<ZomelProcessor> renderer = app->getZomelProcessor();
    if (renderer.isNull())
        return false;
    // The renderer is shared between panes; the mutex held since the start of this function keeps
    // other loads and printing away from it.
    layoutHadithText(record->isHadith > 0, &got.tiles, &got.paragraphs, &got.wordFirstTile, got.textData.get(),
                     renderer.get(), float(pointSize), true);
    pending = got;
    return true;
}

void HadithView::finalizeInitialization()
{
    // Removed first, so that the spinner does not lie over the pane while the failure box is open.
    if (busyWidget) {
        busyWidget->close();
        busyWidget->deleteLater();
        busyWidget = nullptr;
    }
    const bool outcome = loadFuture.result();
    if (outcome) {
        // Committed only now, as a whole: a failed load leaves what was shown.
        Loaded got = pending;
        pending = Loaded();
        textData = got.textData;
        marginalia = got.marginalia;
        textChains = got.textChains;
        textConnections = got.textConnections;
        kindMarks = got.kindMarks;
        tiles = got.tiles;
        paragraphs = got.paragraphs;
        wordFirstTile = got.wordFirstTile;
        // These maps were derived from the previous tiles and words and would point into the wrong
        // text. The mouse handlers call initializeTextMaps before they read them.
        tileWord.clear();
        wordPlainWord.clear();
        plainWords.clear();
        refreshView(false);
    } else {
        pending = Loaded();
        QMessageBox box(QMessageBox::Warning, QStringLiteral("تحميل النص"), QStringLiteral("فشلت عملية تحميل النص"),
                        QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
        // The box runs its own event loop while loadMutex is still held, so a load requested
        // meanwhile is refused.
        box.exec();
        // startInitialization disabled both arrows; if an earlier text is still shown, they are
        // set again from the record.
        if (!textData.isNull() && app && app->getTextRecord(textNumber))
            refreshNavigationButtons(app->getTextRecord(textNumber));
    }
    loaded = outcome;
    // Released before the signals below, so that a slot connected to them can start the next load
    // at once.
    loadMutex.unlock();
    setEnabled(true);
    emit setFuncsEnabled(true);
    emit initializationFinished(loaded);
}

// ---- Navigation -------------------------------------------------------------

void HadithView::gotoText(qint32 newText)
{
    const qint32 old = textNumber;
    // Set before the load starts, because the job reads it. The signal below goes out while the
    // load is still running, so it does not mean that the new text could be loaded.
    textNumber = newText;
    startInitialization();
    emit textChanged(old, newText);
}

void HadithView::setSearchResult(Ref<SearchResult> result, int row)
{
    if (result.isNull())
        return;
    // The same row of the same result is already set, so nothing is loaded again.
    if (!searchResult.isNull() && searchResult->getSerialId() == result->getSerialId() && resultRow == row)
        return;
    searchResult = result;
    resultRow = row;
    showingSearchResult = true;
    startInitialization();
    ui->tbInSearchResult->setEnabled(true);
    // Without the blocker, checking the button would run the toggle slot on top of the load just
    // started.
    QSignalBlocker block(ui->tbInSearchResult);
    ui->tbInSearchResult->setChecked(true);
}

void HadithView::on_btnPrevious_clicked()
{
    step(-1);
}

void HadithView::on_btnNext_clicked()
{
    step(1);
}

// In search-result mode a step moves to the neighbouring hit; otherwise to the
// text before or after this one in reading order.
void HadithView::step(int delta)
{
    if (ui->tbInSearchResult->isChecked()) {
        // No hit past either end of the result.
        Ref<HitMarks> hit = hitOfRow(resultRow + delta);
        if (hit.isNull())
            return;
        // The row moves only once a hit was found, so pressing on at the last row leaves it there.
        resultRow += delta;
        hitMarks = hit;
        // Neighbouring hits may lie in one text. Then only the view is refreshed for the new
        // marks; another text needs a full load.
        if (hit->textNumber == textNumber)
            refreshView(true);
        else
            gotoText(hit->textNumber);
        return;
    }
    TextRecord* record = app ? app->getTextRecord(textNumber) : nullptr;
    // The neighbour's number is not checked here; on_tbInSearchResult_toggled enables each arrow
    // only when its number is above 0.
    if (record)
        gotoText(delta < 0 ? record->prevText : record->nextText);
}

void HadithView::on_tbInSearchResult_toggled(bool checked)
{
    if (!loaded)
        return;
    if (checked) {
        Ref<HitMarks> hit = hitOfRow(resultRow);
        showingSearchResult = true;
        if (!hit.isNull()) {
            hitMarks = hit;
            // The reader may have left the hit's text meanwhile. Going back loads it, and the end
            // of that load refreshes the view, so the refresh below is not needed.
            if (hit->textNumber != textNumber) {
                gotoText(hit->textNumber);
                return;
            }
        }
    } else {
        showingSearchResult = false;
        if (TextRecord* record = app->getTextRecord(textNumber)) {
            // Outside the result the arrows follow reading order, so they depend on the record's
            // neighbours and no longer on the hits.
            ui->btnNext->setEnabled(record->nextText > 0);
            ui->btnPrevious->setEnabled(record->prevText > 0);
        }
    }
    refreshView(true);
}

void HadithView::on_btnCompareTo_clicked()
{
    emit initiateCompareRequest(textNumber);
}

void HadithView::setComboText(ComboBox* combo, const QString& text)
{
    if (!combo)
        return;
    combo->setText(text);
    combo->updateGeometry();
    combo->update();
}

QString HadithView::positionText(TextRecord* record) const
{
    return hadithCaption(record);
}

void HadithView::on_textPositionCombo_clicked(ComboBox* combo)
{
    if (!combo)
        return;
    const int tag = combo->tag.toInt();
    if (tag != 0) {
        emit showContentIndexItem(tag);
        return;
    }
    TextRecord* record = app ? app->getTextRecord(textNumber) : nullptr;
    // A second click closes the number box again and restores the caption.
    if (hadithNumberEdit->isVisible()) {
        setComboText(textPositionCombo, positionText(record));
        hadithNumberEdit->hide();
        return;
    }
    // The number now stands in the box, so the caption shrinks to the bare word.
    if (record && record->isHadith > 0)
        combo->setText(QStringLiteral("حديث"));
    hadithNumberEdit->setText(record ? QStringLiteral("%1").arg(record->hadithNumber) : QString());
    hadithNumberEdit->show();
    hadithNumberEdit->raise();
    hadithNumberEdit->setFocus(Qt::OtherFocusReason);
    hadithNumberEdit->selectAll();
}

void HadithView::on_hadithNumberLineEdit_editingFinished()
{
    // Copied before the box is hidden: hiding takes the focus away, which can run
    // on_hadithNumberLineEdit_escapePressed and overwrite the text.
    const QString typed = hadithNumberEdit->text();
    TextRecord* record = app ? app->getTextRecord(textNumber) : nullptr;
    setComboText(textPositionCombo, positionText(record));
    hadithNumberEdit->hide();
    auto refuse = [this] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("عرض الحديث"),
                        QStringLiteral("لا يمكن الذهاب للحديث المحدد"), QMessageBox::NoButton, this);
        box.addButton(QStringLiteral("حسنًا"), QMessageBox::AcceptRole);
        box.exec();
    };
    bool ok = false;
    const int number = parseNumber(typed, &ok);
    if (!ok) {
        refuse();
        return;
    }
    if (!record || number == record->hadithNumber)
        return;
    // The number is looked up under the current text's refId, so the jump stays within it; -1
    // means that there is no such number.
    const qint32 n = app->getTextNumber(record->refId, number);
    if (n == -1) {
        refuse();
        return;
    }
    // Leaves result mode first, otherwise the arrows would go on stepping through hits after the
    // jump. The button is enabled only when there is a result.
    if (ui->tbInSearchResult->isEnabled())
        ui->tbInSearchResult->setChecked(false);
    if (n != textNumber)
        gotoText(n);
}

// Serves both the escape key and the end of editing: the current number goes back into the box, an
// empty text if there is none, and the box closes.
void HadithView::on_hadithNumberLineEdit_escapePressed()
{
    TextRecord* record = app ? app->getTextRecord(textNumber) : nullptr;
    if (record && record->isHadith > 0) {
        QString n = QString::number(record->hadithNumber);
        localizeDigits(n);
        hadithNumberEdit->setText(n);
    } else {
        hadithNumberEdit->setText(QString());
    }
    setComboText(textPositionCombo, positionText(record));
    hadithNumberEdit->hide();
}

bool HadithView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hadithNumberEdit && event->type() == QEvent::FocusOut) {
        TextRecord* record = app ? app->getTextRecord(textNumber) : nullptr;
        setComboText(textPositionCombo, positionText(record));
        hadithNumberEdit->hide();
    }
    // The event is passed on, so the line edit still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void HadithView::on_textPositionCombo_currentIndexChanged(int index)
{
    // Works only when called through a combo's signal; a direct call has no sender and does
    // nothing.
    auto* combo = qobject_cast<ComboBox*>(sender());
    if (!combo)
        return;
    // The entry's data holds the node's id; an entry without a positive id is ignored.
    const int id = combo->itemData(index).toInt();
    if (id <= 0 || !app)
        return;
    const qint32 n = app->getNodeIntroText(id);
    if (n == textNumber)
        return;
    if (ui->tbInSearchResult->isEnabled())
        ui->tbInSearchResult->setChecked(false);
    gotoText(n);
}

QString HadithView::getTitle()
{
    return app ? reading::paneTitle(app->getTextTitle(textNumber)) : QString();
}

void HadithView::on_splitter_splitterMoved(int, int)
{
    PreferencesFile* prefs = app ? app->getPreferences() : nullptr;
    // A pane without height would divide by zero below.
    if (!prefs || height() <= 0)
        return;
    // The counterpart of restoreSplitter: a first part of 100 in a height of 400 is stored as
    // 0.25, so the division survives a change of window size.
    const double v = double(ui->splitter->sizes().value(0)) / height();
    prefs->setValue(QStringLiteral("HV_SPLITTER_POS"), QString::number(v, 'g', 10));
}

void HadithView::on_tileMouseMove(qint32, qint32, qint32 tile)
{
    initializeTextMaps();
    if (tile < 0 || tile >= tileWord.size())
        return;
    const int word = tileWord.at(tile);
    // The word index is checked before the lookup. A "!" in the head word marks a word that gets
    // the hand cursor.
    if (tiles.at(tile).isWord() && !textData.isNull() && word < textData->headWords.size()
        && textData->headWords.at(word).contains(QLatin1Char('!'))) {
        ui->teText->setContentCursor(Qt::PointingHandCursor);
        return;
    }
    ui->teText->setContentCursor(Qt::IBeamCursor);
}

void HadithView::on_tileLClicked(qint32, qint32, qint32 tile, qint32, qint32)
{
    initializeTextMaps();
    if (tile < 0 || tile >= tileWord.size() || !tiles.at(tile).isWord() || textData.isNull())
        return;
    const int word = tileWord.at(tile);
    if (word >= textData->headWords.size())
        return;
    // A negative result means that the word has no note, and the click does nothing.
    const int note = reading::noteNumberOf(textData->headWords.at(word));
    if (note < 0)
        return;
    // The margins tab need not exist for a text; -1 stands for its absence.
    const int t = tabOfKind.value(IndexKindsTable::Margins, -1);
    if (t == -1) {
        qDebug() << "invalid tab index for marginalia.";
        return;
    }
    // The tab is brought forward before the signal, which the bridge passes on. Note 3 asks for
    // "#margin_3".
    ui->tbwIndices->setCurrentIndex(t);
    emit marginWVGoto(QStringLiteral("#margin_%1").arg(note));
}
