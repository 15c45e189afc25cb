#pragma once
// Stacks its items top to bottom at the full width of its rectangle, each at its
// size hint's height. Items with no height (hidden widgets) take no room and no
// spacing, so a closed query panel simply vanishes from the strip.
#include <QLayout>
#include <QList>

class VFlowLayout : public QLayout {
public:
    VFlowLayout(QWidget* parent, int margin, int spacing);
    explicit VFlowLayout(int spacing);
    ~VFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

private:
    // Places the items in rect (or only measures); the height used.
    int doLayout(const QRect& rect, bool testOnly) const;

    QList<QLayoutItem*> itemList;
};
