#pragma once
// Start-up window with the progress of the loading steps (and the about box).
#include <QWidget>

namespace Ui {
class SplashScreenClass;
}

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    SplashScreen(QWidget* parent = nullptr, bool aboutMode = false);
    ~SplashScreen() override;

    int progressValue() const;
    int progressMaximum() const;
    QString progressText() const;

public slots:
    void progress(qint32 value);
    void progress(qint32 value, qint32 maximum);
    void progress(QString text, qint32 value, qint32 maximum);

private slots:
    void on_btnClose_clicked();

private:
    Ui::SplashScreenClass* ui;
};
