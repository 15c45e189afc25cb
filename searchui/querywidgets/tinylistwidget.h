#pragma once
// A list that asks for little height, so the chains panel stays short.
#include <QListWidget>

class TinyListWidget : public QListWidget {
public:
    explicit TinyListWidget(QWidget* parent = nullptr) : QListWidget(parent) {}
    QSize sizeHint() const override { return QSize(0, 100); }
};
