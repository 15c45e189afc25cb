/*
 * Carries pre-built tiles from setContent to lines and placements, and turns mouse activity on
 * them into signals that name a tile and mark. ClientWidget re-emits its paint and move events as
 * signals, and their parameters match slots of HadithWidget. Dragger's four signals likewise match
 * the four drag and click slots. The layout helpers are const and return their results through
 * pointers, while relayout and layoutParagraph may change the stored lists. Selection, visible
 * sets and hover flags are state shared by the painting and mouse code.
 */
#pragma once
// Scrolling text area of the reading pane: breaks pre-rendered tiles into
// justified right-to-left lines and paints them with the selection and the
// coloured bands of the shown mark sets. It knows nothing of the text itself.
#include "shaper/tiles/tile.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QScrollArea>
#include <QVector>
#include <QWidget>

class QCursor;

struct TextMark {
    int firstHeadword = 0;
    int headwordCount = 0;
    QString text; // HTML fragment for the tooltip, may be empty
};

struct MarkSet {
    QList<TextMark> marks;
    QColor color;
    bool flag = false;
};

struct TextLine {
    int firstTile = 0;
    int tileCount = 0;
    float top = 0;
    float naturalWidth = 0;
    float stretchShare = 0;
    float height = 0;
    int weightTotal = 0;
    int spacingAbove = 0;
    int spacingBelow = 0;
    // The three parts are added before the fraction is cut, so spacings of 3 and 2 around a height
    // of 10.6 give 15.
    int pixelHeight() const { return int(spacingAbove + height + spacingBelow); }
};

struct TilePlacement {
    int x = 0;
    int y = 0;
    float width = 0;
    int cellX = 0;
    int cellWidth = 0;
};

class ClientWidget : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~ClientWidget() override;

signals:
    // The painter pointer is borrowed for the duration of the emission, so a receiver has to be
    // connected directly and finish drawing before it returns. The same holds for the event in
    // mouseMove.
    void customPainting(QPainter* painter);
    void mouseMove(QMouseEvent* event);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// Turns raw button and move events into clicks and drags.
class Dragger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Dragger() override;

    bool enabled = false;
    QPoint pressPos;
    QPoint lastPos;
    bool dragging = false;
    bool leftDown = false;
    bool rightDown = false;

public slots:
    void mouseDown(Qt::MouseButton button, const QPoint& point);
    void mouseMove(const QPoint& point);
    void mouseRelease(Qt::MouseButton button, const QPoint& point);

signals:
    // Each drag signal repeats the press position, so a receiver need not remember where the drag
    // began.
    void mouseStartDrag(QPoint press);
    void mouseDragging(QPoint press, QPoint point);
    void mouseEndDrag(QPoint press, QPoint point);
    void mouseButtonClick(Qt::MouseButton button, QPoint point);
};

class HadithWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit HadithWidget(QWidget* parent = nullptr);
    ~HadithWidget() override;

    // The lists are taken by value. Qt's lists share their data until one side writes, so changes
    // the widget makes to its tiles do not show in the caller's lists.
    bool setContent(QList<Tile> tiles, QList<TextParagraph> paragraphs, QList<int> headwordStarts, QList<MarkSet> sets,
                    int spaceUnit);
    bool getSelection(int* first, int* last) const;
    bool showMarkSet(int set);
    bool hideMarkSet(int set);
    bool scrollToMark(int set, int mark);
    void setContentCursor(const QCursor& cursor);
    QSize sizeHint() const override;

    // Helpers without a caller in the pane, kept for tools and tests.
    int tileWeight(int tile) const;
    bool isTileSelected(int tile) const;
    int tileNear(const QPoint& contentPoint) const;

    // Layout results, for the pane's tests and the print preview.
    const QList<TextLine>& lines() const { return m_lines; }
    // Like lines and paragraphs, this hands out a reference to the member itself, so its contents
    // follow later changes. Copy the list to compare two layouts.
    const QList<TilePlacement>& placements() const { return m_placements; }
    const QList<TextParagraph>& paragraphs() const { return m_paragraphs; }
    // Returned by value, unlike the lists above, so the result keeps its contents when the
    // widget's own ranges change.
    QVector<QVector<int>> markRanges() const { return m_markRanges; }
    QWidget* contentWidget() const { return m_client; }
    int margin() const { return m_margin; }
    int availableWidth() const { return m_available; }
    int tileAt(const QPoint& contentPoint) const;
    QList<QPair<int, int>> marksAt(int tile) const;
    void rangeBetween(const QPoint& a, const QPoint& b, int* first, int* last) const;

public slots:
    void selectAll();

signals:
    void tileLClicked(qint32 x, qint32 y, qint32 tile, qint32 set, qint32 slot);
    void tileLDoubleClicked(qint32 x, qint32 y, qint32 tile, qint32 set, qint32 slot);
    void tileRClicked(qint32 x, qint32 y, qint32 tile, qint32 set, qint32 slot);
    void tileRDoubleClicked(qint32 x, qint32 y, qint32 tile, qint32 set, qint32 slot);
    void selectionRClicked(qint32 x, qint32 y, qint32 first, qint32 last);
    void tileMouseMove(qint32 x, qint32 y, qint32 tile);
    void markPositionChanged(qint32 set, qint32 mark, qint32 first, qint32 last);

protected slots:
    // These are overrides of Qt's virtual handlers, so Qt calls them without a connection.
    // Standing among the slots only makes them connectable as well.
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The parameters from here to mouseButtonClick must stay in step with Dragger's signals of the
    // same names.
    void mouseStartDrag(QPoint press);
    void mouseDragging(QPoint press, QPoint point);
    void mouseEndDrag(QPoint press, QPoint point);
    void mouseButtonClick(Qt::MouseButton button, QPoint point);

private slots:
    void customPainting(QPainter* painter);

private:
    float advance(const Tile& t, float freeWidth) const;
    int fitLine(int wrapMode, int s, int n, int avail, float* w, int* weights, float* stretch, float* height,
                int* required) const;
    int layoutParagraph(const TextParagraph& p, int* avail);
    void setMarkSets(const QList<MarkSet>& sets);
    void relayout();
    int firstTileFrom(const QPoint& p) const;
    int lastTileUpTo(const QPoint& p) const;
    void firstMarkAt(int tile, int* set, int* slot) const;
    void showHover(const QPoint& globalPos);

    QList<Tile> m_tiles;
    QList<TextParagraph> m_paragraphs;
    QList<int> m_headwordStarts;
    QList<MarkSet> m_sets;
    QVector<int> m_visible;
    QList<TilePlacement> m_placements;
    QList<TextLine> m_lines;
    int m_margin = 12;
    int m_markSpacing = 4;
    int m_spaceUnit = 0;
    // Tile 0 is a real tile, so both ends start at -1 rather than 0.
    int m_selStart = -1;
    int m_selEnd = -1;
    QVector<QVector<int>> m_markRanges;
    bool m_dragFrame = false;
    Dragger* m_dragger = nullptr;
    // Mark editing (moving or resizing a mark by dragging) stays off: nothing
    // in the viewer turns it on.
    bool m_markEditing = false;
    bool m_overMarkEdge = false;
    bool m_overMarkBody = false;
    int m_available = 0;
    ClientWidget* m_client = nullptr;
};
