#pragma once
// Start-up window with the progress of the loading steps (and the about box).
#include <QRect>
#include <QWidget>

#include <memory>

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

    // The two link areas on the picture and where they lead.
    static const QRect networkArea;
    static const QRect siteArea;
    static QString networkLink();
    static QString siteLink();

public slots:
    void progress(qint32 value);
    void progress(qint32 value, qint32 maximum);
    void progress(QString text, qint32 value, qint32 maximum);
    void openLink(QString link);

signals:
    // Emitted before the browser is asked, so tests can watch without one.
    void linkOpening(const QString& link);

private slots:
    void on_btnClose_clicked();
    void label_FreeAreaClicked();

private:
    // Behind a pointer so users need not see the generated form header.
    std::unique_ptr<Ui::SplashScreenClass> ui;
};
