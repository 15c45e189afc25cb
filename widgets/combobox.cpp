/*
 * Shows the current item as a label and, when the strip at its left is clicked, opens a list of
 * all items below it. The combo box owns the texts and values; ViewModel only reads them, and a
 * fresh ListView is built over that model each time the list opens. A click on a row goes through
 * a signal that can veto it before it becomes current. popupVisible and the hover state together
 * decide the size hint and whether the arrow is drawn, so changes to them are followed by a
 * repaint or a new layout.
 */
#include "widgets/combobox.h"

#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

void ListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    // Keep the row under the pointer highlighted, as a native combo list does.
    const QModelIndex index = indexAt(event->pos());
    // Changes the selection but not the view's current index. Over empty space the last row stays
    // selected.
    if (index.isValid() && selectionModel())
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

ViewModel::ViewModel(ComboBox* owner) : QAbstractListModel(owner), comboBox(owner) {}

// A flat list has rows only under the invalid root index; a valid parent gets none.
int ViewModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !comboBox)
        return 0;
    return comboBox->count();
}

int ViewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

// The text is read from the combo box at the time of the call, so there is no copy to keep in
// step.
QVariant ViewModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || index.row() < 0 || index.column() < 0 || !index.model())
        return QVariant();
    return QVariant(comboBox->itemText(index.row()));
}

ComboBox::ComboBox(QWidget* parent) : QLabel(parent)
{
    model = new ViewModel(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

ComboBox::~ComboBox()
{
    // The popup is a parentless window; it must not outlive its model.
    delete popup;
}

void ComboBox::addItem(const QString& text, const QVariant& value)
{
    items.append(text);
    itemValues.append(value);
    // The item must already be in the list, because index() gives an invalid index for a row that
    // rowCount() does not cover. After clear() a kept row is not -1, so the first new item does
    // not become current by itself.
    if (current.row() == -1) {
        current = model->index(0, 0);
        updateGeometry();
    }
    update();
}

void ComboBox::addItems(const QStringList& texts)
{
    for (const QString& t : texts)
        addItem(t, QVariant());
}

void ComboBox::setItemData(int row, const QVariant& value)
{
    if (row >= 0 && row < itemValues.size())
        itemValues[row] = value;
}

// If row 3 was current and two items are added afterwards, displayText() is empty until
// setCurrentIndex() picks 0 or 1.
void ComboBox::clear()
{
    // The current row is kept on purpose: callers refill and then set it.
    items.clear();
    itemValues.clear();
    update();
    updateGeometry();
}

// Emits no signal. A row out of range, -1 included, leaves the choice as it was.
void ComboBox::setCurrentIndex(int row)
{
    if (row < 0 || row >= items.size())
        return;
    current = model->index(row, 0);
    updateGeometry();
    update();
}

QString ComboBox::itemText(int row) const
{
    if (row < 0 || row >= items.size())
        return QString();
    return items.at(row);
}

QVariant ComboBox::itemData(int row) const
{
    if (row < 0 || row >= itemValues.size())
        return QVariant();
    return itemValues.at(row);
}

void ComboBox::setDimmed(bool d)
{
    dimmed = d;
    update();
}

// The label's own text shows while there are no items or no row is current.
QString ComboBox::displayText() const
{
    if (!items.isEmpty() && current.row() >= 0)
        return current.row() < items.size() ? items.at(current.row()) : QString();
    return text();
}

QSize ComboBox::sizeHint() const
{
    return minimumSizeHint();
}

QSize ComboBox::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    int w = fm.boundingRect(displayText()).width() + 4;
    // A text 60 pixels wide asks for 64 when idle and 81 with the arrow. The enter and leave
    // handlers call updateGeometry() so that the layout asks again.
    if ((state.hovered() || popupVisible) && !items.isEmpty())
        w += 17;
    return QSize(w, fm.height() + 4);
}

void ComboBox::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const bool active = state.hovered() || popupVisible;
    const bool arrow = active && !items.isEmpty();

    QPainter p(this);
    const QFontMetrics fm(font());
    const QString shown = fm.elidedText(displayText(), Qt::ElideLeft, arrow ? w - 15 : w);
    QTextOption option(Qt::AlignVCenter);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::RightToLeft);
    p.setPen(dimmed ? Qt::gray : Qt::black);

    if (!active) {
        p.drawText(QRectF(0, 0, w - 1, h), shown, option);
        return;
    }
    if (arrow)
        p.drawText(QRectF(15, 0, w - 16, h), shown, option);
    else
        p.drawText(QRectF(0, 0, w - 1, h), shown, option);

    QColor tint = palette().brush(QPalette::Current, QPalette::Window).color();
    // Less red and blue leaves a greenish tint: 240, 240, 240 becomes 190, 240, 190. The clamp
    // keeps dark palettes from going below 0.
    tint.setRed(std::max(0, tint.red() - 50));
    tint.setBlue(std::max(0, tint.blue() - 50));

    p.setPen(Qt::darkGray);
    p.drawRect(QRect(QPoint(0, 0), QPoint(w - 2, h - 2)));
    QColor veil = tint;
    veil.setAlpha(20);
    p.fillRect(QRect(QPoint(1, 1), QPoint(w - 2, h - 2)), veil);

    if (!items.isEmpty()) {
        const QRect box(QPoint(2, 2), QPoint(13, h - 4));
        p.setPen(Qt::lightGray);
        p.drawRect(box);
        QColor boxTint = tint;
        boxTint.setAlpha(28);
        p.fillRect(box, boxTint);
        const int a = h - 4;
        // For a height of 24, a is 20 and m is 20 - 9 = 11, so the triangle runs from 11 down to
        // 15, near the middle of a box from 2 to 20.
        const int m = a - (a - 1) / 2;
        const QPoint tri[3] = {QPoint(5, m), QPoint(12, m), QPoint(8, m + 4)};
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(tri, 3);
    }
}

void ComboBox::enterEvent(QEvent* event)
{
    QLabel::enterEvent(event);
    state.enter();
    updateGeometry();
}

void ComboBox::leaveEvent(QEvent* event)
{
    QLabel::leaveEvent(event);
    state.leave();
    updateGeometry();
}

void ComboBox::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    state.press(event);
}

void ComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (!state.release(event))
        return;
    const QRect arrowZone(QPoint(0, 0), QPoint(15, height() - 1));
    // The true argument leaves out the edges, so the arrow takes x from 1 to 14. A click elsewhere
    // emits clicked() instead of opening the list.
    if (!items.isEmpty() && arrowZone.contains(event->pos(), true)) {
        showPopup();
        return;
    }
    emit clicked();
    emit clicked(this);
}

void ComboBox::buildPopup()
{
    // The old view is cut off from signals and from the event filter before it goes, so nothing it
    // still sends reaches this object. deleteLater() lets an event it is handling finish first.
    if (popup) {
        popup->disconnect();
        disconnect(popup, nullptr, this, nullptr);
        popup->removeEventFilter(this);
        popup->deleteLater();
        popup = nullptr;
    }
    popup = new ListView();
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup->setAttribute(Qt::WA_MouseTracking);
    popup->setEditTriggers(QAbstractItemView::NoEditTriggers);
    popup->setSelectionBehavior(QAbstractItemView::SelectRows);
    popup->setSelectionMode(QAbstractItemView::SingleSelection);
    popup->setModel(model);

    // QWidget hands a focus policy on to the focus proxy, which is this combo box. Without the
    // restore below, the popup's NoFocus would stick to the combo box as well.
    const Qt::FocusPolicy saved = focusPolicy();
    popup->setWindowFlags(Qt::Popup);
    popup->setWindowModality(Qt::NonModal);
    popup->hide();
    popup->setFocusProxy(this);
    popup->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(saved);

    connect(popup, &QAbstractItemView::clicked, this, &ComboBox::on_viewItemClicked);
    popup->installEventFilter(this);
    // From the first opening on, the layout may no longer shrink the box below its hint, as the
    // Preferred policy of the constructor allowed.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
}

QSize ComboBox::popupSize() const
{
    const QFontMetrics fm(font());
    int pw = width();
    for (const QString& item : items)
        pw = std::max(pw, fm.boundingRect(item).width() + 16);
    // With a font height of 20, five items give 104 pixels; twenty would give 404 and are held to
    // 250, so the list scrolls.
    const int ph = std::min(fm.height() * items.size() + 4, 250);
    return QSize(pw, ph);
}

void ComboBox::showPopup()
{
    if (items.isEmpty()) {
        hidePopup();
        return;
    }
    buildPopup();
    const QSize size = popupSize();
    const QPoint g = mapToGlobal(QPoint(0, 0));
    // The right edges are lined up: a box at 500 with width 100 and a list 160 wide puts the list
    // from 440 to 600.
    popup->setGeometry(g.x() + width() - size.width(), g.y() + height(), size.width(), size.height());

    // Updates stay off until the row is set and scrolled into view, so the list does not flicker
    // through another position.
    popup->setUpdatesEnabled(false);
    popup->setCurrentIndex(current);
    popup->setFont(font());
    popup->setVisible(true);
    popup->scrollTo(current, QAbstractItemView::EnsureVisible);
    popup->setUpdatesEnabled(true);
    popup->repaint();

    popupVisible = true;
    update();
}

void ComboBox::hidePopup()
{
    if (!popup || !popup->isVisible())
        return;
    popup->hide();
    // hide() delivers the Hide event before it returns, so eventFilter() still finds the flag set
    // at that moment.
    popupVisible = false;
    update();
}

void ComboBox::moveEvent(QMoveEvent* event)
{
    QLabel::moveEvent(event);
    if (popupVisible && popup && popup->isVisible()) {
        const QPoint g = mapToGlobal(QPoint(0, 0));
        popup->move(g.x() + width() - popup->width(), g.y() + height());
    }
}

void ComboBox::on_viewItemClicked(const QModelIndex& index)
{
    bool veto = false;
    // The receiver writes its veto through a pointer to a local variable, so it must be connected
    // directly, not queued. The list closes either way; with a veto the old row stays current and
    // no changed signal follows.
    emit currentIndexChanging(index.row(), &veto);
    updateGeometry();
    hidePopup();
    if (!veto) {
        current = model->index(index.row(), 0);
        emit currentIndexChanged(index.row());
    }
}

void ComboBox::on_labelTextChanged(const QString&)
{
    qDebug() << "on_labelTextChanged";
    updateGeometry();
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the view itself, while mouse events over the rows go to its viewport
    // first.
    if (popup && watched == popup) {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::FocusOut:
            if (popupVisible) {
                hidePopup();
                updateGeometry();
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                hidePopup();
                updateGeometry();
            }
            break;
        case QEvent::Hide:
            qDebug().noquote() << QStringLiteral(" QEvent::Hide, isPopupVisible=%1, Obj:%2")
                                      .arg(popupVisible ? 1 : 0)
                                      .arg(popup->objectName());
            if (popupVisible) {
                // Qt closed the popup itself, e.g. on a click outside it.
                hidePopup();
                // During its Hide event the popup no longer counts as visible, so hidePopup()
                // returns early and leaves the flag set. It has to be cleared here.
                popupVisible = false;
                // The pointer may have left the label while the list was open, so the hover state
                // is ended by hand when the cursor is outside.
                if (!QRect(0, 0, width(), height()).contains(mapFromGlobal(QCursor::pos())))
                    state.leave();
                updateGeometry();
                update();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}
