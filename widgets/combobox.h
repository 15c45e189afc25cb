/*
 * Declares a selector built on a label whose entries live in the ComboBox itself, as a list of
 * texts beside a list of values. The list view and model serve the popup side, and the model keeps
 * no entries of its own, only a pointer back to the combo box. Hover and press tracking is left to
 * a HoverPress bound to the widget.
 */
#pragma once
// Flat selector of the reading pane's navigation line: looks like a label at
// rest, frames itself on hover and opens a popup list from its arrow box.
#include "widgets/hoverpress.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QModelIndex>
#include <QStringList>
#include <QVariant>
#include <QVector>

class ComboBox;

class ListView : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The owner pointer is stored at construction, so the combo box has to stay alive for as long as
// the model is asked for rows.
class ViewModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ViewModel(ComboBox* owner);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    ComboBox* comboBox;
};

class ComboBox : public QLabel {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    ~ComboBox() override;

    QVariant tag;

    void addItem(const QString& text, const QVariant& value);
    void addItems(const QStringList& texts);
    void setItemData(int row, const QVariant& value);
    // Hides QLabel::clear(), which is not virtual: a call through a QLabel pointer reaches the
    // label's version instead.
    void clear();
    void setCurrentIndex(int row);
    // Gives -1 while no entry is chosen, because a default QModelIndex has row -1.
    int currentIndex() const { return current.row(); }
    int count() const { return items.size(); }
    QString itemText(int row) const;
    QVariant itemData(int row) const;
    void setDimmed(bool dimmed);
    bool isDimmed() const { return dimmed; }
    QString displayText() const;
    bool isPopupVisible() const { return popupVisible; }
    bool isHovered() const { return state.hovered(); }
    // Null until the popup has been assigned, so test it before use.
    ListView* popupView() const { return popup; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    virtual void showPopup();
    virtual void hidePopup();

signals:
    void clicked(ComboBox* self);
    void clicked();
    void currentIndexChanged(int row);
    // A receiver answers by writing through the pointer, so it has to run during the emit, as a
    // direct connection does.
    void currentIndexChanging(int row, bool* veto);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private slots:
    void on_viewItemClicked(const QModelIndex& index);
    void on_labelTextChanged(const QString& text);

private:
    void buildPopup();
    QSize popupSize() const;

    HoverPress state{this};
    // Kept apart from the view's own visibility: isPopupVisible() reports this flag and does not
    // ask the popup.
    bool popupVisible = false;
    QStringList items;
    QVector<QVariant> itemValues;
    QModelIndex current;
    ListView* popup = nullptr;
    ViewModel* model = nullptr;
    bool dimmed = false;
};
