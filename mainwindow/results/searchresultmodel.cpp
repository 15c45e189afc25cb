#include "mainwindow/results/searchresultmodel.h"

#include "app/hadithapplication.h"
#include "core/aside.h"
#include "core/digits.h"
#include "shaper/renderer/zomelprocessor.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

void registerHighlightedString()
{
    static const int id = qRegisterMetaType<HighlightedString>("HighlightedString");
    Q_UNUSED(id);
}

} // namespace

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

SearchResultModel::~SearchResultModel()
{
    result = Ref<SearchResult>();
}

int SearchResultModel::rowCount(const QModelIndex&) const
{
    return result.isNull() ? 0 : result->rowCount();
}

int SearchResultModel::columnCount(const QModelIndex&) const
{
    return result.isNull() ? 0 : result->columnCount();
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.column() < 0 || result.isNull())
        return QVariant();
    registerHighlightedString();
    return QVariant::fromValue(result->getViewText(index.row(), index.column()));
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal) {
        if (result.isNull() || section < 0 || section >= result->columnCount())
            return QString();
        return result->columns[section]->title;
    }
    if (role == Qt::DisplayRole && orientation == Qt::Vertical) {
        QString number = QString::number(section + 1);
        localizeDigits(number);
        return number;
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

namespace resultcells {

HighlightedString cellText(const QModelIndex& index)
{
    if (!index.model())
        return HighlightedString();
    const QVariant v = index.model()->data(index, Qt::DisplayRole);
    return v.canConvert<HighlightedString>() ? v.value<HighlightedString>() : HighlightedString();
}

} // namespace resultcells

namespace {

// A mark that starts or ends inside a word takes the whole word: a word split
// into pieces would be shaped as separate words, with a gap and broken joins.
// Blanks at a mark's ends (an index's word ranges end with one) are not part of
// it, so it never reaches into the next word.
Array<int> wholeWordMarks(const QString& text, const Array<int>& marks)
{
    QVector<int> out;
    for (int j = 0; j < marks.size(); j += 2) {
        if (j + 1 >= marks.size() || marks[j] < 0 || marks[j + 1] <= 0 || marks[j] + marks[j + 1] > text.size()) {
            // Not a range inside the text: handed on as it is.
            for (int k = j; k < marks.size() && k < j + 2; ++k)
                out << marks[k];
            continue;
        }
        int start = marks[j];
        int end = start + marks[j + 1];
        while (end > start && text.at(end - 1).isSpace())
            --end;
        while (start < end && text.at(start).isSpace())
            ++start;
        if (start == end)
            continue; // blanks only: nothing to mark
        while (start > 0 && !text.at(start - 1).isSpace())
            --start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        // Two marks in one word make one piece.
        const int n = out.size();
        if (n >= 2 && out[n - 2] >= 0 && start >= out[n - 2] && start <= out[n - 2] + out[n - 1]) {
            out[n - 1] = std::max(out[n - 1], end - out[n - 2]);
            continue;
        }
        out << start << end - start;
    }
    return Array<int>(out);
}

// The part a cell's width is measured from.
QString longestPart(const HighlightedString& cell)
{
    QString longest;
    for (const QString& part : cell.parts)
        if (part.size() > longest.size())
            longest = part;
    return longest;
}

} // namespace

const RXZomelShaper::CmykColor SearchResultDelegate::black(0, 0, 0, 1);
const RXZomelShaper::CmykColor SearchResultDelegate::red(0, 1, 1, 0);

SearchResultDelegate::SearchResultDelegate(QAbstractItemView* view, QObject* parent, ResultTextDrawer drawer)
    : QAbstractItemDelegate(parent), view(view), drawer(std::move(drawer))
{
    sizedRows.resize(view->model() ? view->model()->rowCount(QModelIndex()) : 0);
    const int h = QFontMetrics(view->font()).height();
    // Single-precision factors, as the row heights have always been computed.
    lineSpacing = 2.8f;
    lineHeight = int(double(h) * double(lineSpacing));
    glyphSize = int(double(lineHeight) * double(0.425f));
    // A line is tall enough for the marks above and below the letters.
    lineHeight = std::max(lineHeight, ZomelProcessor::wordBoxHeight(glyphSize));
}

SearchResultDelegate::~SearchResultDelegate()
{
    sizedRows.clear();
}

int SearchResultDelegate::draw(QPainter* painter, const QString& text, float x, float y,
                               const RXZomelShaper::CmykColor& colour) const
{
    if (drawer)
        return drawer(painter, text, glyphSize, x, y, colour);
    HadithApplication* app = HadithApplication::instance();
    const Ref<ZomelProcessor> shaper = app ? app->getZomelProcessor() : Ref<ZomelProcessor>();
    if (shaper.isNull())
        return 0;
    return shaper->drawText(painter, text, glyphSize, x, y, colour);
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const HighlightedString cell = resultcells::cellText(index);
    const QString longest = longestPart(cell);
    if (widthsSize != glyphSize || widths.size() >= 4096) {
        widths.clear();
        widthsSize = glyphSize;
    }
    auto known = widths.constFind(longest);
    if (known == widths.constEnd())
        known = widths.insert(longest, draw(nullptr, longest, 0, 0, black));
    int width = known.value() + 10;
    if (index.model() && index.column() < index.model()->columnCount(QModelIndex()) - 1)
        width = std::min(width, int(double(0.4f) * double(view->width())));
    return QSize(width, lineHeight * cell.parts.size());
}

void SearchResultDelegate::adjustRowHeight(int row, int height) const
{
    if (row < 0 || row >= sizedRows.size() || sizedRows.testBit(row))
        return;
    if (auto* table = qobject_cast<QTableView*>(view)) {
        // A header that paints finds the section's position after each resize, a walk over every row;
        // with its updates held it only records the size, and repaints whole once they are back.
        QHeaderView* header = table->verticalHeader();
        const bool updates = header->updatesEnabled();
        header->setUpdatesEnabled(false);
        table->setRowHeight(row, height);
        header->setUpdatesEnabled(updates);
    }
    sizedRows.setBit(row);
}

void SearchResultDelegate::adjustRowLines(int row, int lines) const
{
    adjustRowHeight(row, lines * lineHeight);
}

void SearchResultDelegate::drawCell(QPainter* painter, const HighlightedString& cell, const QRect& rect) const
{
    float y = rect.top();
    for (int p = 0; p < cell.parts.size(); ++p, y += lineHeight) {
        const QString& text = cell.parts.at(p);
        float x = rect.right();
        if (p >= cell.marks.size()) {
            draw(painter, text, x, y, black);
            continue;
        }
        const Array<int> marks = wholeWordMarks(text, cell.marks[p]);
        int c = 0;
        int j = 0;
        while (c < text.size()) {
            if (j >= marks.size()) {
                draw(painter, text.mid(c), x, y, black);
                break;
            }
            const int start = marks[j];
            QString piece;
            const RXZomelShaper::CmykColor* colour = &black;
            if (start == c) {
                const int length = j + 1 < marks.size() ? marks[j + 1] : text.size() - c;
                piece = text.mid(c, std::max(0, length));
                colour = &red;
                j += 2;
            } else if (start > c) {
                piece = text.mid(c, start - c);
            } else {
                // Marks out of order: the rest in black ends the line.
                draw(painter, text.mid(c), x, y, black);
                break;
            }
            if (piece.isEmpty())
                continue;
            x -= draw(painter, piece, x, y, *colour);
            if (x < rect.left())
                break;
            c += piece.size();
        }
    }
}

void SearchResultDelegate::shapeAhead(QThreadPool* pool, int rows, int width) const
{
    const QAbstractItemModel* model = view->model();
    if (!model || rows <= 0 || width <= 0)
        return;
    // The texts are read here: their processors belong to this thread.
    QVector<HighlightedString> cells;
    const int columns = model->columnCount(QModelIndex());
    rows = std::min(rows, model->rowCount(QModelIndex()));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells << resultcells::cellText(model->index(r, c));
    // Measured in the pieces paint draws and as the width is measured (the
    // hits in black), so each is in the shaper's cache.
    const QRect rect(0, 0, width, lineHeight);
    aside::run(pool, [&]() {
        for (const HighlightedString& cell : cells) {
            drawCell(nullptr, cell, rect);
            draw(nullptr, longestPart(cell), 0, 0, black);
        }
    });
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const HighlightedString cell = resultcells::cellText(index);

    const int row = index.row();
    if (index.model() && row >= 0 && row < sizedRows.size() && !sizedRows.testBit(row)) {
        const int rows = index.model()->rowCount(QModelIndex());
        for (int r = row; r < row + 5 && r < rows; ++r)
            adjustRowLines(r, resultcells::cellText(index.model()->index(r, 0)).parts.size());
    }

    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.brush(QPalette::Current, QPalette::Highlight));
    painter->setClipRect(option.rect, Qt::ReplaceClip);
    painter->setRenderHint(QPainter::Antialiasing, true);

    drawCell(painter, cell, option.rect);
    painter->restore();
}
