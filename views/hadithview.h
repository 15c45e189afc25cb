#pragma once
// The reading pane: one text in calligraphy with its header (book or result
// navigation, the text's place), the index bar of coloured mark sets, and the
// lower tabs (notes, chains, takhrij, one table per index kind). Every change
// of text loads in the background: one job on Qt's global pool gathers the
// records and lays the text out into tiles; the GUI thread fills the widgets.
#include "core/ref.h"
#include "shaper/tiles/tile.h"
#include "widgets/combobox.h"
#include "views/hadithwidget.h"
#include "views/lineedit.h"
#include "views/textprinter.h"

#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPrinter>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class BusyWidget;
class ContentBar;
class HadithApplication;
class QLabel;
class QTableWidget;
class QUrl;
class QWebView;
class SearchResult;
class TextData;
class TextRecord;
struct HitMarks;
struct MarksListInfo;
struct TextChains;
struct TextConnectionsTable;
struct TextMarginalia;

namespace Ui {
class HadithViewClass;
}

// What the notes page reaches of the pane: the note scrolling, nothing else.
class MarginaliaBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MarginaliaBridge() override;

signals:
    void marginWVGoto(QString anchor);
};

class HadithView : public QWidget {
    Q_OBJECT
public:
    HadithView(QWidget* parent, HadithApplication* app, qint32 textNumber, int compareEnabled);
    HadithView(QWidget* parent, HadithApplication* app, Ref<SearchResult> result, qint32 row, int compareEnabled);
    // Waits for a load still running: the job writes this pane's members.
    ~HadithView() override;

    void startInitialization();
    QString getTitle();

    // Read access for the window's tests and for printing.
    qint32 currentTextNumber() const { return textNumber; }
    bool isLoaded() const { return loaded; }
    bool isShowingSearchResult() const { return showingSearchResult; }
    int currentResultRow() const { return resultRow; }
    const QList<Tile>& textTiles() const { return tiles; }
    const QList<TextParagraph>& textParagraphs() const { return paragraphs; }
    const QList<int>& textWordFirstTile() const { return wordFirstTile; }
    const QMap<qint32, qint32>& tabsOfKinds() const { return tabOfKind; }
    const QMap<qint32, qint32>& markSetPositions() const { return markSetOfKind; }
    QWebView* notesView() const { return marginaliaView; }
    ComboBox* positionCombo() const { return textPositionCombo; }
    LineEdit* numberEditor() const { return hadithNumberEdit; }
    QList<ComboBox*> contentPathCombos() const;
    HadithWidget* textWidget() const;
    TextPrinter& textPrinter() { return printer; }
    ContentBar* indexBar() const;
    static const QMap<qint32, QColor>& kindColours() { return markColours; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void setSearchResult(Ref<SearchResult> result, int row);
    void copySelectedText();
    void selectAll();
    // The loaded text with its notes on a printer, or into a PDF file (pdf true).
    void print(QPrinter::PaperSize paper, QString fontWord, bool pdf);

signals:
    void initiateCompareRequest(qint32 textNumber);
    void showContentIndexItem(qint32 nodeId);
    void displayText(qint32 textNumber);
    void closeText(qint32 textNumber);
    void textChanged(qint32 oldText, qint32 newText);
    void search(QList<QMap<QString, QString>> request);
    void marginWVGoto(QString anchor);
    void enableClose(QWidget* page);
    void disableClose(QWidget* page);
    void initializationFinished(bool loaded);
    void setFuncsEnabled(bool enabled);
    // A siglum link of the notes was clicked: whoever shows the pane opens
    // the manuscript's dialog over it.
    void manuscriptRequested(QString siglum);

private slots:
    bool initializeData();
    void finalizeInitialization();
    void on_splitter_splitterMoved(int pos, int index);
    void on_tbInSearchResult_toggled(bool checked);
    void on_btnPrevious_clicked();
    void on_btnNext_clicked();
    void on_btnCompareTo_clicked();
    void gotoText(qint32 newText);
    void selectionRClicked(qint32 x, qint32 y, qint32 first, qint32 last);
    void searchWithSelectedText();
    void searchWithSelectedTextNoDiac();
    void startFullTextSearch(QString text);
    void on_tileMouseMove(qint32 x, qint32 y, qint32 tile);
    void on_tileLClicked(qint32 x, qint32 y, qint32 tile, qint32 set, qint32 slot);
    void connectionsTable_cellDoubleClicked(int row, int column);
    void initializeTextMaps();
    void webView_linkClicked(const QUrl& url);
    void marginaliaPageLoadFinished(bool ok);
    void refreshTableViewSelectionPainting();
    void marginaliaWVJavascriptWindowObjectCleared();

private:
    // Connected where their senders are made; plain functions, so the form's
    // connection by name does not look for widgets of these names.
    void on_indexShowMarkButton_Toggled(bool checked);
    void on_textPositionCombo_clicked(ComboBox* combo);
    void on_hadithNumberLineEdit_editingFinished();
    void on_hadithNumberLineEdit_escapePressed();
    void on_textPositionCombo_currentIndexChanged(int index);

private:
    // What one load gathers; handed to the pane's members only when it succeeds.
    struct Loaded {
        Ref<TextData> textData;
        Ref<TextMarginalia> marginalia;
        Ref<TextChains> textChains;
        Ref<TextConnectionsTable> textConnections;
        QMap<qint32, Ref<MarksListInfo>> kindMarks;
        QList<Tile> tiles;
        QList<TextParagraph> paragraphs;
        QList<int> wordFirstTile;
    };

    void setUp();
    void buildPositionBar();
    void restoreSplitter();
    void refreshView(bool marksOnly);
    void rebuildLowerTabs();
    void refreshHeader(TextRecord* record);
    void refreshNavigationButtons(TextRecord* record);
    void refreshRowCounter();
    int addTableTab(const QString& title, int rows, int columns);
    void fillChainsTable(QTableWidget* table, const Ref<TextChains>& chains);
    void fillConnectionsTable(QTableWidget* table, const Ref<TextConnectionsTable>& connections);
    void fillKindTable(QTableWidget* table, const QStringList& columnTitles, const QList<QStringList>& rows);
    void loadMarginaliaPage(QWebView* view, const Ref<TextMarginalia>& notes);
    MarkSet searchMarkGroup();
    MarkSet kindMarkGroup(const Ref<MarksListInfo>& info);
    void rebuildIndexBar();
    QString selectedText();
    void setComboText(ComboBox* combo, const QString& text);
    QString positionText(TextRecord* record) const;
    Ref<HitMarks> hitOfRow(int row) const;
    // One step back (-1) or on (1), for the two navigation buttons.
    void step(int delta);
    int resultRowCount() const;

    Ui::HadithViewClass* ui;
    HadithApplication* app;
    Ref<SearchResult> searchResult;
    qint32 resultRow = 0;
    Ref<HitMarks> hitMarks;
    qint32 textNumber = -1;
    int compareEnabled = 0;
    Ref<TextData> textData;
    Ref<TextChains> textChains;
    Ref<TextMarginalia> marginalia;
    TextPrinter printer; // keeps the plain notes of the last printed text
    Ref<TextConnectionsTable> textConnections;
    QMap<qint32, qint32> tabOfKind;
    QMap<qint32, Ref<MarksListInfo>> kindMarks;
    QMap<qint32, MarkSet> markSets;
    QMap<qint32, qint32> markSetOfKind;
    QList<Tile> tiles;
    QList<TextParagraph> paragraphs;
    QList<int> wordFirstTile;
    int pointSize = 20;
    QVector<int> tileWord;
    QList<int> wordPlainWord;
    QStringList plainWords;
    bool showingSearchResult = false;
    bool showSearchMarks = false;
    bool loaded = false;
    QList<int> contentPath;
    ContentBar* positionBar = nullptr;
    QPointer<LineEdit> hadithNumberEdit;
    QPointer<ComboBox> textPositionCombo;
    QList<QPointer<ComboBox>> pathCombos;
    QList<QPointer<QLabel>> pathSeparators;
    QMutex loadMutex;
    QFutureWatcher<bool>* loadWatcher = nullptr;
    QFuture<bool> loadFuture;
    BusyWidget* busyWidget = nullptr;
    QWebView* marginaliaView = nullptr;
    MarginaliaBridge* bridge = nullptr;
    Loaded pending; // written by the job while loadMutex is held

    static QMap<qint32, QColor> markColours;
};
