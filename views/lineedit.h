#pragma once
// The reading pane's hadith-number editor: a line edit that also reports Escape.
#include <QLineEdit>

class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    ~LineEdit() override;

signals:
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
