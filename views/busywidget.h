/*
 * Runs from construction to deletion on its own timer, with no call to start or stop it.
 */
#pragma once
// Circular spinner laid over a reading pane while its text loads.
#include <QWidget>

class QTimer;

class BusyWidget : public QWidget {
    Q_OBJECT
public:
    explicit BusyWidget(QWidget* parent);
    ~BusyWidget() override;

    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void AnimTimerTimeout();
    void updateWindow();

private:
    int m_step = 0;
    // Tied to m_angleStep: 360 / 30 is 12, and a higher step would leave paintEvent's wrapped
    // distance negative.
    int m_lastStep = 12;
    int m_angleStep = 30;
    int m_penWidth = 8;
    QTimer* m_timer = nullptr;
};
