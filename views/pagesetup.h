#pragma once
// Print setup dialog: paper, print font and the full-text suggestion box. The
// caller supplies the current values and stores what the user accepted.
#include <QDialog>
#include <QString>

class Ui_PageSetup;

class PageSetup : public QDialog {
    Q_OBJECT
public:
    explicit PageSetup(QWidget* parent = nullptr);
    ~PageSetup() override;

    void setPaperSize(int size);
    void setFontSize(const QString& size);
    void setFTSHSettings(bool enabled, int words);
    int getPaperSize();
    QString getFontSize();
    bool isFTSSuggestionsEnabled() const;
    int getFTSHWords() const;

    Ui_PageSetup* form() const { return ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool paperSizeSet = false;
    bool fontSizeSet = false;
    int paperSize = 0;
    QString fontSize;
    bool formFilled = false;
    bool ftsSuggestionsEnabled = true;
    int ftsWords = 3;
    Ui_PageSetup* ui;
};
