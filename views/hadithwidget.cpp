/*
 * Lays out right-to-left text made of image tiles inside a scroll area, paints it, and turns mouse
 * input into selections and signals. setContent stores the tiles and paragraphs, resolves each
 * mark to a range of tiles, then has relayout break the paragraphs into lines and give the tiles
 * their placements. Painting, hit testing and scrolling read those results, so a change of tiles,
 * mark sets or width has to go through relayout again. Mouse positions are mapped to the inner
 * client widget's coordinates and fed to the Dragger, which tells clicks from drags. Its signals
 * come back to change the selection, a pair of tile indices that are both -1 when nothing is
 * selected.
 */
#include "views/hadithwidget.h"

#include <QDebug>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

bool isSpace(const Tile& t)
{
    return t.kind == Tile::Spacer;
}

bool isDrawnWord(const Tile& t)
{
    return t.isDrawn();
}

// A mark's box runs over every drawn tile of its words, signs included: a
// blessing sign that stands for the mark's last words belongs inside it. Only
// the spaces at its ends are left out.
bool anchorsMark(const Tile& t)
{
    return t.isDrawn();
}

int tileHeight(const Tile& t)
{
    return t.pixmap.isNull() ? 0 : t.pixmap.height();
}

} // namespace

ClientWidget::~ClientWidget() = default;

void ClientWidget::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMove(event);
    // The scroll area's handler ignores the event; handled here, it must not
    // travel on to the viewport and be counted a second time.
    event->accept();
}

// The painter lives on the stack and may be active only during this paint event, so whatever is
// connected to customPainting has to draw directly within the emit and must not keep the pointer.
void ClientWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    emit customPainting(&painter);
}

Dragger::~Dragger() = default;

// pressPos stays fixed for the whole gesture: the move threshold is measured from it, and the drag
// signals report it as the anchor of the selection.
void Dragger::mouseDown(Qt::MouseButton button, const QPoint& point)
{
    if (!enabled)
        return;
    if (button == Qt::LeftButton) {
        leftDown = true;
        pressPos = point;
        lastPos = point;
    } else if (button == Qt::RightButton) {
        rightDown = true;
    }
}

// A drag begins once the pointer is 4 or more pixels from the press, counted as horizontal plus
// vertical distance: an offset of (2, 2) starts one, (3, 0) does not. The move that crosses the
// threshold emits only mouseStartDrag; mouseDragging follows from the next move on.
void Dragger::mouseMove(const QPoint& point)
{
    if (!enabled || !leftDown)
        return;
    if (dragging) {
        emit mouseDragging(pressPos, point);
    } else if ((point - pressPos).manhattanLength() >= 4) {
        dragging = true;
        emit mouseStartDrag(pressPos);
    }
    lastPos = point;
}

void Dragger::mouseRelease(Qt::MouseButton button, const QPoint& point)
{
    if (!enabled)
        return;
    // A release clicks whether or not its press was seen (as after a double click).
    if (button == Qt::LeftButton) {
        // A left release ends either a drag or a click, not both, so finishing a selection does
        // not also run the click handler, which would clear it.
        if (dragging) {
            emit mouseEndDrag(pressPos, point);
            dragging = false;
        } else {
            emit mouseButtonClick(Qt::LeftButton, point);
        }
        leftDown = false;
    } else if (button == Qt::RightButton) {
        emit mouseButtonClick(Qt::RightButton, point);
        rightDown = false;
    }
}

HadithWidget::HadithWidget(QWidget* parent) : QScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Kept always on because relayout takes the bar's width off the line width unconditionally. A
    // bar that came and went would change the visible width without the lines being aware of it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_client = new ClientWidget(this);
    m_client->setVisible(true);
    m_client->setMouseTracking(true);
    m_client->resize(size());
    m_client->setCursor(Qt::IBeamCursor);
    // The scroll area takes ownership of the client here. Widget resizing is left off, so the
    // client keeps the size that relayout gives it, which may be wider or taller than the
    // viewport.
    setWidget(m_client);
    // Tracking is needed on the viewport as well as on the client, since without it moves arrive
    // only while a button is held and hovering would go unnoticed.
    viewport()->setMouseTracking(true);
    connect(m_client, &ClientWidget::customPainting, this, &HadithWidget::customPainting);
    connect(m_client, &ClientWidget::mouseMove, this, &HadithWidget::mouseMoveEvent);
    m_dragger = new Dragger(this);
    connect(m_dragger, &Dragger::mouseStartDrag, this, &HadithWidget::mouseStartDrag);
    connect(m_dragger, &Dragger::mouseDragging, this, &HadithWidget::mouseDragging);
    connect(m_dragger, &Dragger::mouseEndDrag, this, &HadithWidget::mouseEndDrag);
    connect(m_dragger, &Dragger::mouseButtonClick, this, &HadithWidget::mouseButtonClick);
}

HadithWidget::~HadithWidget() = default;

// The old selection is dropped because its indices refer to the previous tiles. setMarkSets has to
// come after the other assignments: it reads the tiles and headword starts, and it runs the layout
// with the new paragraphs and space unit. It also hides every mark set until showMarkSet is
// called.
bool HadithWidget::setContent(QList<Tile> tiles, QList<TextParagraph> paragraphs, QList<int> headwordStarts,
                              QList<MarkSet> sets, int spaceUnit)
{
    m_tiles = tiles;
    m_paragraphs = paragraphs;
    m_headwordStarts = headwordStarts;
    m_spaceUnit = spaceUnit;
    m_selStart = -1;
    m_selEnd = -1;
    setMarkSets(sets);
    m_dragger->enabled = true;
    return true;
}

// Both ends are inclusive. When there is no selection the two outputs are left untouched, so the
// caller has to check the result before reading them.
bool HadithWidget::getSelection(int* first, int* last) const
{
    if (m_selStart == -1 || m_selEnd == -1)
        return false;
    *first = m_selStart;
    *last = m_selEnd;
    return true;
}

void HadithWidget::selectAll()
{
    if (m_tiles.isEmpty())
        return;
    m_selStart = 0;
    m_selEnd = m_tiles.size() - 1;
    m_client->update();
}

// m_visible has one entry per set because setMarkSets sizes both together, so the check against
// m_sets also guards the write. Visibility affects painting and mark lookup, not the layout, so a
// repaint is enough.
bool HadithWidget::showMarkSet(int set)
{
    if (set < 0 || set >= m_sets.size())
        return false;
    m_visible[set] = 1;
    m_client->update();
    return true;
}

bool HadithWidget::hideMarkSet(int set)
{
    if (set < 0 || set >= m_sets.size())
        return false;
    m_visible[set] = 0;
    m_client->update();
    return true;
}

// Goes from mark to headword to tile to line, adding up the heights of the lines above. The sum
// leaves out the top margin, so that much space stays visible above the line. The scroll bar
// itself limits the value near the end of the text.
bool HadithWidget::scrollToMark(int set, int mark)
{
    if (set < 0 || set >= m_sets.size() || mark < 0 || mark >= m_sets.at(set).marks.size())
        return false;
    const int h = m_sets.at(set).marks.at(mark).firstHeadword;
    if (h < 0 || h >= m_headwordStarts.size())
        return false;
    const int t = m_headwordStarts.at(h);
    int sum = 0;
    for (const TextLine& line : m_lines) {
        // The tile just after a line's end still counts for that line.
        if (line.firstTile <= t && t <= line.firstTile + line.tileCount)
            break;
        sum += line.pixelHeight();
    }
    verticalScrollBar()->setValue(sum);
    return true;
}

void HadithWidget::setContentCursor(const QCursor& cursor)
{
    m_client->setCursor(cursor);
}

// Asks for the full width of the virtual desktop and 55 percent of its height. With the 800 by 600
// fallback this gives 800 by 330.
QSize HadithWidget::sizeHint() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desk = screen ? screen->virtualSize() : QSize(800, 600);
    return QSize(desk.width(), int(0.55 * desk.height()));
}

int HadithWidget::tileWeight(int tile) const
{
    if (tile < 0 || tile >= m_tiles.size() || isSpace(m_tiles.at(tile)))
        return 0;
    return m_tiles.at(tile).gapPercent;
}

bool HadithWidget::isTileSelected(int tile) const
{
    return m_selStart <= tile && tile <= m_selEnd && m_selStart != -1;
}

// Returns the tile under the point, or else the one with the smallest horizontal plus vertical
// distance to the middle of its top edge. On a tie the earlier tile wins, and -1 comes back only
// when nothing is laid out.
int HadithWidget::tileNear(const QPoint& p) const
{
    const int hit = tileAt(p);
    if (hit >= 0 || m_placements.isEmpty())
        return hit;
    int best = -1;
    qint64 bestDistance = 0;
    for (int i = 0; i < m_placements.size(); ++i) {
        const TilePlacement& pl = m_placements.at(i);
        const QPoint centre(pl.x + int(pl.width / 2), pl.y);
        const qint64 d = (centre - p).manhattanLength();
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

float HadithWidget::advance(const Tile& t, float freeWidth) const
{
    if (isSpace(t))
        return t.widens() ? freeWidth * t.width : m_spaceUnit * t.width;
    if (isDrawnWord(t) && !t.pixmap.isNull())
        return float(t.pixmap.width());
    return t.width;
}

// Decides how many of the n tiles starting at s go on the next line. For n of at least 1 the count
// is at least 1, which lets the caller's loop advance. The totals describe just the chosen tiles,
// and *required is 0 when they fit or their truncated width when they do not. Wrap mode 1 never
// breaks, so the whole rest of the paragraph becomes one line however wide it is.
int HadithWidget::fitLine(int wrapMode, int s, int n, int avail, float* wOut, int* tOut, float* sOut, float* hOut,
                          int* required) const
{
    float W = 0;
    int T = 0;
    float S = 0;
    float H = 0;
    int count = n;
    // Adds a tile to the totals without asking whether it fits. It serves both the tiles that have
    // to go on regardless and the recount after backing up.
    auto addForced = [&](int j) {
        const Tile& t = m_tiles.at(j);
        W += advance(t, 0);
        if (!isSpace(t))
            T += t.gapPercent;
        if (t.widens())
            S += t.width;
        H = std::max(H, float(tileHeight(t)));
    };
    for (int i = s; i < s + n; ++i) {
        const Tile& t = m_tiles.at(i);
        const float a = advance(t, 0);
        // A tile without width, such as a widening space measured with no free width, can't be the
        // one that overflows the line, so it never causes a break.
        if (a == 0)
            continue;
        if (W + a <= avail || wrapMode == 1) {
            if (!isSpace(t))
                T += t.gapPercent;
            H = std::max(H, float(tileHeight(t)));
            W += a;
            continue;
        }
        // Tile i does not fit. A break is allowed only after a tile whose joinNext is false, so
        // what happens next depends on whether such a tile exists between s and i.
        bool allKeep = true;
        for (int j = s; j < i; ++j)
            if (!m_tiles.at(j).joinNext) {
                allKeep = false;
                break;
            }
        if (i == s || allKeep) {
            // Nothing breakable before this tile: it and its kept followers go on anyway.
            int last = i;
            addForced(i);
            while (last + 1 < s + n && m_tiles.at(last).joinNext) {
                ++last;
                addForced(last);
            }
            count = last - s + 1;
        } else if (!m_tiles.at(i - 1).joinNext) {
            count = i - s;
        } else {
            // The previous tile must stay with tile i, so the break moves back to the last tile
            // that allows one. With widths 40, 10, 40, 40, the third joined to the fourth and 100
            // available, the fourth would make 130. The line then ends after the second tile with
            // a count of 2 and a width of 50, and the joined pair moves down together. The search
            // can't run past s, because allKeep is false.
            int b = i - 1;
            while (b >= s && m_tiles.at(b).joinNext)
                --b;
            // The totals still include the tiles that are being sent to the next line, so they are
            // counted afresh up to b.
            W = 0;
            T = 0;
            S = 0;
            H = 0;
            for (int j = s; j <= b; ++j)
                addForced(j);
            count = b - s + 1;
        }
        break;
    }
    *wOut = W;
    *tOut = T;
    *sOut = S;
    *hOut = H;
    *required = W > avail ? int(W) : 0;
    return count;
}

// Appends the paragraph's lines to m_lines and returns how many. *avail goes in as the line width
// and comes out larger if an unbreakable run needs more, which is how the caller learns that the
// text has to widen.
int HadithWidget::layoutParagraph(const TextParagraph& p, int* avail)
{
    const int firstLine = m_lines.size();
    bool restart = true;
    while (restart) {
        restart = false;
        const int startWidth = *avail;
        int s = p.firstTile;
        int left = p.tileCount;
        while (left > 0) {
            float w, stretch, height;
            int weights, required;
            const int n = fitLine(p.wrapMode, s, left, *avail, &w, &weights, &stretch, &height, &required);
            // Takes back only this paragraph's lines and starts it over at the wider width. The
            // comparison uses whole pixels, so it settles: a run of 520.7 in a width of 500 asks
            // for 520, and on the second pass it asks for 520 again and is accepted.
            if (required > startWidth) {
                while (m_lines.size() > firstLine)
                    m_lines.removeLast();
                *avail = required;
                restart = true;
                break;
            }
            TextLine line;
            line.firstTile = s;
            line.tileCount = n;
            line.naturalWidth = w;
            line.stretchShare = stretch;
            line.height = height;
            const Tile& lastTile = m_tiles.at(s + n - 1);
            // The last tile of a line gets no gap after it, so its weight is taken out of the
            // total and the other words share all the spare width. Three words of weight 100 give
            // 200. A trailing space added no weight, so nothing is subtracted for it.
            line.weightTotal = weights - (isSpace(lastTile) ? 0 : lastTile.gapPercent);
            m_lines.append(line);
            s += n;
            left -= n;
        }
    }
    return m_lines.size() - firstLine;
}

// Works in two passes: first the line breaks at one width common to all paragraphs, then the
// position of each tile. It relies on m_tiles, m_paragraphs and m_sets being in place, and
// finishes by sizing the client.
void HadithWidget::relayout()
{
    m_lines.clear();
    int A = width() - verticalScrollBar()->width() - 4 - 2 * m_margin;
    QList<TextParagraph>& paras = m_paragraphs; // detaches the shared copy on write
    bool again = true;
    while (again) {
        again = false;
        m_lines.clear();
        for (int i = 0; i < paras.size(); ++i) {
            int a = A;
            const int first = m_lines.size();
            const int count = layoutParagraph(paras.at(i), &a);
            // Lines already made for earlier paragraphs used the narrower width, so they are
            // discarded too. The width only grows from one round to the next, so the loop comes to
            // an end.
            if (a != A) {
                // Over-wide content widens the whole text; start over at that width.
                A = a;
                again = true;
                break;
            }
            paras[i].firstLine = first;
            paras[i].lineCount = count;
        }
    }
    m_available = A;

    // Placements are indexed by tile number, in step with m_tiles, rather than by line. The other
    // methods look tiles up here directly.
    m_placements.clear();
    for (int i = 0; i < m_tiles.size(); ++i)
        m_placements.append(TilePlacement());
    float y = m_margin;
    for (const TextParagraph& p : paras) {
        for (int li = p.firstLine; li < p.firstLine + p.lineCount; ++li) {
            TextLine& line = m_lines[li];
            const bool lastLine = li == p.firstLine + p.lineCount - 1;
            line.top = y;
            // Leaves one extra pixel per mark set so that the nested frames stay clear of the
            // tiles. With a mark spacing of 8 and three sets, customPainting draws the top edges
            // 4, 5 and 6 pixels below the line's top and the tiles start at 7. This is why a
            // change of mark sets needs a new layout.
            line.spacingAbove = m_markSpacing / 2 + m_sets.size();
            line.spacingBelow = line.spacingAbove;
            const float F = A - line.naturalWidth;
            const float E = F - line.stretchShare;
            // The text runs from right to left: the cursor starts at the right edge and moves left
            // past each tile.
            float cursor = A + m_margin;
            for (int k = 0; k < line.tileCount; ++k) {
                const int ti = line.firstTile + k;
                const Tile& t = m_tiles.at(ti);
                const float a = advance(t, F);
                float D = 0;
                // Justifies the line by widening the gaps after words in proportion to their
                // weight. In a width of 500 with 440 used, no widening spaces and three words of
                // weight 100, the first two words get 100 / 200 * 60 = 30 pixels each and the last
                // none. A paragraph's last line keeps its natural spacing.
                if (!lastLine && k != line.tileCount - 1 && !isSpace(t) && line.weightTotal != 0) {
                    D = float(t.gapPercent) / line.weightTotal * E;
                    if (D < 0)
                        D = 0;
                }
                // Holds the tile and its gap inside the left margin when the widths add up to
                // slightly more than the line has, at the price of overlapping the tile before it.
                if (cursor - a - D < m_margin)
                    cursor = m_margin + a + D;
                TilePlacement pl;
                pl.x = int(cursor - a);
                pl.y = int(line.top + line.spacingAbove);
                pl.width = a;
                // The cell covers the tile and the gap to its left. Selections and marks are
                // painted by cell, so they run on between words, while hit testing uses the tile's
                // own width.
                pl.cellX = int(std::floor(pl.x - D));
                pl.cellWidth = int(std::ceil(a + D));
                // Rounding the left edge down and the width up can make this cell reach into its
                // right-hand neighbour. One pixel is taken off so that translucent fills are less
                // likely to overlap and show a darker seam.
                if (k > 0 && pl.cellX + pl.cellWidth > m_placements.at(ti - 1).cellX)
                    pl.cellWidth -= 1;
                m_placements[ti] = pl;
                cursor -= a + D;
            }
            y += line.spacingAbove + line.height + line.spacingBelow;
        }
    }
    // y already contains the top margin, so adding the margin once more leaves the same space at
    // the bottom.
    m_client->resize(A + 2 * m_margin, int(m_margin + y));
    m_client->update();
}

// Turns each mark's headword range into an inclusive range of tiles. A set's ranges are stored
// flat, first and last tile side by side, so mark 3 occupies slots 6 and 7. All sets become
// hidden, and the headword starts must already belong to the current tiles.
void HadithWidget::setMarkSets(const QList<MarkSet>& sets)
{
    m_sets = sets;
    m_visible = QVector<int>(sets.size(), 0);
    m_markRanges = QVector<QVector<int>>(sets.size());
    const int heads = m_headwordStarts.size();
    for (int g = 0; g < sets.size(); ++g) {
        QVector<int>& ranges = m_markRanges[g];
        for (const TextMark& m : sets.at(g).marks) {
            const int h = m.firstHeadword;
            const int c = m.headwordCount;
            int first = -1;
            int last = -1;
            if (h + c - 1 >= heads) {
                qDebug() << "Error: mark range exceeds headwords count";
            } else if (c >= 1 && h >= 0) {
                first = m_headwordStarts.at(h);
                // A mark ends just before the next headword's first tile, or at the last tile of
                // the text when no headword follows. With starts 0, 2, 5, a mark on headword 1
                // alone covers tiles 2 to 4; if tile 4 is a space, the trimming below ends it at
                // 3.
                last = h + c < heads ? m_headwordStarts.at(h + c) - 1 : m_tiles.size() - 1;
                while (first < last && !anchorsMark(m_tiles.at(first)))
                    ++first;
                while (last > first && !anchorsMark(m_tiles.at(last)))
                    --last;
                // The trimming stops when both ends meet, so a range with nothing drawn in it
                // shrinks to one undrawn tile and is rejected here.
                if (last < first || first < 0 || last >= m_tiles.size()
                    || (first == last && !anchorsMark(m_tiles.at(first)))) {
                    first = -1;
                    last = -1;
                }
            }
            // A mark that could not be placed still stores its pair of -1, because the slot
            // divided by 2 has to remain the mark's index in its set.
            ranges << first << last;
        }
    }
    relayout();
    m_client->update();
}

// Returns set and slot pairs for the visible marks covering the tile, in ascending set order. The
// slot is the even offset of the range's first tile, not the mark's index. A tile of -1 matches
// nothing, so callers may pass a failed hit test.
QList<QPair<int, int>> HadithWidget::marksAt(int tile) const
{
    QList<QPair<int, int>> out;
    for (int g = 0; g < m_markRanges.size(); ++g) {
        if (!m_visible.at(g))
            continue;
        const QVector<int>& r = m_markRanges.at(g);
        for (int slot = 0; slot + 1 < r.size(); slot += 2)
            if (r.at(slot) != -1 && r.at(slot) <= tile && tile <= r.at(slot + 1))
                out.append(qMakePair(g, slot));
    }
    return out;
}

void HadithWidget::firstMarkAt(int tile, int* set, int* slot) const
{
    const QList<QPair<int, int>> marks = marksAt(tile);
    *set = marks.isEmpty() ? -1 : marks.first().first;
    *slot = marks.isEmpty() ? -1 : marks.first().second;
}

// The full line height counts as a hit, but sideways only the tile's own width does, so the gap
// beside a justified word gives -1. On the border between two lines both are tried, the upper one
// first.
int HadithWidget::tileAt(const QPoint& p) const
{
    int top = m_margin;
    for (const TextLine& line : m_lines) {
        const int h = line.pixelHeight();
        if (top <= p.y() && p.y() <= top + h) {
            for (int ti = line.firstTile; ti < line.firstTile + line.tileCount; ++ti) {
                const TilePlacement& pl = m_placements.at(ti);
                if (pl.x <= p.x() && p.x() <= pl.x + pl.width)
                    return ti;
            }
        }
        top += h;
    }
    return -1;
}

// Finds the first tile in reading order at or after the point: on the point's line the first one
// whose left edge is not to the right of it, otherwise the first tile further down. Returns -1
// when the point is past the end.
int HadithWidget::firstTileFrom(const QPoint& p) const
{
    int bottom = 0;
    bool reached = false;
    for (const TextLine& line : m_lines) {
        const int h = line.pixelHeight();
        bottom += h;
        if (!reached && bottom < p.y())
            continue;
        reached = true;
        for (int ti = line.firstTile; ti < line.firstTile + line.tileCount; ++ti) {
            const TilePlacement& pl = m_placements.at(ti);
            if (pl.y > p.y() || (pl.x <= p.x() && p.y() <= pl.y + h))
                return ti;
        }
    }
    return -1;
}

// Counterpart of firstTileFrom: the last tile at or before the point in reading order. Each line
// wholly above the point makes its last tile the fallback, and -1 means that nothing precedes the
// point.
int HadithWidget::lastTileUpTo(const QPoint& p) const
{
    int candidate = -1;
    int bottom = 0;
    for (const TextLine& line : m_lines) {
        bottom += line.pixelHeight();
        if (bottom < p.y()) {
            if (line.tileCount > 0)
                candidate = line.firstTile + line.tileCount - 1;
            continue;
        }
        for (int ti = line.firstTile; ti < line.firstTile + line.tileCount; ++ti) {
            const TilePlacement& pl = m_placements.at(ti);
            if (pl.x + pl.width > p.x() && pl.y < p.y())
                candidate = ti;
        }
        if (bottom != p.y())
            break;
    }
    return candidate;
}

// Turns two points into an inclusive tile range, whichever way the drag went. If both hit tiles,
// their indices are enough. Otherwise the points are put in reading order and each end is moved to
// the nearest tile inside the range. Either both outputs are valid or both are -1.
void HadithWidget::rangeBetween(const QPoint& a, const QPoint& b, int* first, int* last) const
{
    const int ta = tileAt(a);
    const int tb = tileAt(b);
    if (ta >= 0 && tb >= 0) {
        *first = std::min(ta, tb);
        *last = std::max(ta, tb);
        return;
    }
    QPoint p1 = a;
    QPoint p2 = b;
    bool sameLine = false;
    for (const TextLine& line : m_lines) {
        const float lo = line.top;
        const float hi = line.top + line.pixelHeight();
        if (lo <= a.y() && a.y() <= hi && lo <= b.y() && b.y() <= hi) {
            sameLine = true;
            break;
        }
    }
    // Reading order: right before left on one line, else top before bottom.
    if (sameLine ? b.x() > a.x() : b.y() < a.y())
        std::swap(p1, p2);
    int s = firstTileFrom(p1);
    int e = lastTileUpTo(p2);
    // Two points in the same gap give the ends in reverse. Between tile 4 on the right and tile 5
    // on the left, the first tile from there is 5 and the last up to there is 4, so the range
    // becomes 4 to 5.
    if (e < s)
        std::swap(s, e);
    if (s == -1 || e == -1) {
        s = -1;
        e = -1;
    }
    *first = s;
    *last = e;
}

void HadithWidget::leaveEvent(QEvent* event)
{
    QScrollArea::leaveEvent(event);
    m_overMarkEdge = false;
}

void HadithWidget::mousePressEvent(QMouseEvent* event)
{
    QScrollArea::mousePressEvent(event);
    m_dragger->mouseDown(event->button(), m_client->mapFromGlobal(event->globalPos()));
}

void HadithWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QScrollArea::mouseReleaseEvent(event);
    m_dragger->mouseRelease(event->button(), m_client->mapFromGlobal(event->globalPos()));
}

void HadithWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    QScrollArea::mouseDoubleClickEvent(event);
    const QPoint p = m_client->mapFromGlobal(event->globalPos());
    const int tile = tileAt(p);
    if (tile < 0)
        return;
    int set, slot;
    firstMarkAt(tile, &set, &slot);
    const QPoint g = event->globalPos();
    if (event->button() == Qt::LeftButton)
        emit tileLDoubleClicked(g.x(), g.y(), tile, set, slot);
    else if (event->button() == Qt::RightButton)
        emit tileRDoubleClicked(g.x(), g.y(), tile, set, slot);
}

// Moves come both from the client, by signal, and from the viewport, each with its own local
// coordinates. Starting from the global position makes the two equivalent.
void HadithWidget::mouseMoveEvent(QMouseEvent* event)
{
    QScrollArea::mouseMoveEvent(event);
    const QPoint g = event->globalPos();
    const QPoint p = m_client->mapFromGlobal(g);
    const int tile = tileAt(p);
    if (tile >= 0)
        emit tileMouseMove(g.x(), g.y(), tile);
    m_dragger->mouseMove(p);
    if (!m_markEditing)
        showHover(g);
}

// Builds the tooltip from the tile's extra text and the texts of the visible marks over it. With
// extra text, every mark text that isn't empty is appended to it; without it, only the first such
// mark text is shown. The closing tags are added once, after the pieces are joined.
void HadithWidget::showHover(const QPoint& globalPos)
{
    const int tile = tileAt(m_client->mapFromGlobal(globalPos));
    if (tile < 0)
        return;
    QString text = m_tiles.at(tile).extra;
    for (const QPair<int, int>& m : marksAt(tile)) {
        const QString& markText = m_sets.at(m.first).marks.at(m.second / 2).text;
        if (markText.isEmpty())
            continue;
        if (text.isEmpty()) {
            text = markText;
            break;
        }
        text += markText;
    }
    if (!text.isEmpty()) {
        text += QStringLiteral("</body></html>");
        QToolTip::showText(globalPos, text);
    } else {
        // Showing an empty text is Qt's way of hiding a tooltip that is still up.
        QToolTip::showText(QPoint(0, 0), QString());
    }
}

void HadithWidget::paintEvent(QPaintEvent* event)
{
    QScrollArea::paintEvent(event);
}

void HadithWidget::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    relayout();
}

void HadithWidget::mouseStartDrag(QPoint)
{
    // Only the mark-editing mode reacts to the start of a drag.
}

// The whole range is recomputed from the press point on every move, so the selection shrinks as
// well as grows when the pointer turns back.
void HadithWidget::mouseDragging(QPoint press, QPoint point)
{
    rangeBetween(press, point, &m_selStart, &m_selEnd);
    m_client->update();
}

void HadithWidget::mouseEndDrag(QPoint press, QPoint point)
{
    rangeBetween(press, point, &m_selStart, &m_selEnd);
    m_client->update();
}

// A left click clears the selection before its signal goes out, so receivers already find it
// empty. A right click leaves the selection alone and reports it as a whole when the tile lies
// inside it. The signals carry global coordinates, hence the mapping back from the client.
void HadithWidget::mouseButtonClick(Qt::MouseButton button, QPoint point)
{
    const int tile = tileAt(point);
    int set, slot;
    firstMarkAt(tile, &set, &slot);
    const QPoint g = m_client->mapToGlobal(point);
    if (button == Qt::LeftButton) {
        m_selStart = -1;
        m_selEnd = -1;
        m_client->update();
        if (tile >= 0)
            emit tileLClicked(g.x(), g.y(), tile, set, slot);
    } else if (button == Qt::RightButton && tile >= 0) {
        if (m_selStart != -1 && m_selStart <= tile && tile <= m_selEnd)
            emit selectionRClicked(g.x(), g.y(), m_selStart, m_selEnd);
        else
            emit tileRClicked(g.x(), g.y(), tile, set, slot);
    }
}

// Paints line by line from the top and stops after the first line that passes the visible bottom.
// For each tile the selection goes underneath, then the image, then the mark veils and frames on
// top.
void HadithWidget::customPainting(QPainter* painter)
{
    const int visibleBottom = height() + verticalScrollBar()->value();
    const int half = m_markSpacing / 2;
    int bottom = m_margin;
    for (const TextParagraph& p : m_paragraphs) {
        for (int li = p.firstLine; li < p.firstLine + p.lineCount && li < m_lines.size(); ++li) {
            const TextLine& line = m_lines.at(li);
            const int lh = line.pixelHeight();
            const int top = int(line.top);
            for (int ti = line.firstTile; ti < line.firstTile + line.tileCount; ++ti) {
                const TilePlacement& pl = m_placements.at(ti);
                const Tile& t = m_tiles.at(ti);
                if (m_selStart != -1 && m_selStart <= ti && ti <= m_selEnd) {
                    painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                    if (ti == m_selStart)
                        painter->drawLine(pl.cellX + pl.cellWidth, top, pl.cellX + pl.cellWidth, int(line.top + lh));
                    if (ti == m_selEnd)
                        painter->drawLine(pl.cellX, top, pl.cellX, int(line.top + lh));
                    // A QRect built from two points includes both corners, so 1 is subtracted to
                    // cover exactly the cell's width and the line's height.
                    painter->fillRect(QRect(QPoint(pl.cellX, top), QPoint(pl.cellX + pl.cellWidth - 1, top + lh - 1)),
                                      QColor(250, 195, 150));
                }
                if (!isSpace(t) && !t.pixmap.isNull())
                    painter->drawImage(pl.x, pl.y, t.pixmap);
                const int bandTop = int(line.top + half);
                const int bandBottom = int(line.top + lh - half);
                for (const QPair<int, int>& m : marksAt(ti)) {
                    const int g = m.first;
                    const QColor colour = m_sets.at(g).color;
                    QColor veil = colour;
                    veil.setAlpha(25);
                    // Each set is inset by its index, so overlapping marks of different sets show
                    // as nested frames. The low alpha of 25 out of 255 keeps the tile readable
                    // below several veils.
                    painter->fillRect(
                        QRect(QPoint(pl.cellX, bandTop + g), QPoint(pl.cellX + pl.cellWidth - 1, bandBottom - g - 1)),
                        veil);
                    painter->setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                    painter->drawLine(pl.cellX, bandTop + g, pl.cellX + pl.cellWidth, bandTop + g);
                    painter->drawLine(pl.cellX, bandBottom - g, pl.cellX + pl.cellWidth, bandBottom - g);
                    painter->setPen(colour);
                    const QVector<int>& r = m_markRanges.at(g);
                    // Since the text runs from right to left, the frame is closed on the right at
                    // the mark's first tile and on the left at its last. Tiles in between get only
                    // top and bottom edges, so a mark that wraps stays open at the line break.
                    if (ti == r.at(m.second))
                        painter->drawLine(pl.cellX + pl.cellWidth, bandTop + g, pl.cellX + pl.cellWidth,
                                          bandBottom - g);
                    if (ti == r.at(m.second + 1))
                        painter->drawLine(pl.cellX, bandTop + g, pl.cellX, bandBottom - g);
                }
            }
            bottom += lh;
            if (bottom > visibleBottom)
                return;
        }
    }
}
