#pragma once
// The main window. Its placement is stored on every move and resize.
#include <QMainWindow>

class MainView : public QMainWindow {
    Q_OBJECT
public:
    explicit MainView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void storePlacement();
};
