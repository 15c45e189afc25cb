#pragma once
// Two open texts side by side: the dialog that picks them among the texts
// open in tabs, and the comparison page with one reading pane for each.
#include "core/array.h"

#include <QDialog>
#include <QWidget>

class HadithApplication;
class HadithView;
class QHBoxLayout;
namespace Ui {
class HadithCmpChoiceDialogClass;
}

class HadithCmpChoiceDialog : public QDialog {
    Q_OBJECT
public:
    // texts: the candidates in list order; currentText is preselected first.
    HadithCmpChoiceDialog(HadithApplication* app, qint32 currentText, Array<int> texts, QWidget* parent = nullptr);
    ~HadithCmpChoiceDialog() override;

    // The chosen pair; meaningful once the dialog was accepted.
    void getSelection(int& first, int& second) const;

    Ui::HadithCmpChoiceDialogClass* form() const { return ui; }

private slots:
    void on_btnOK_clicked();
    void on_btnCancel_clicked();

private:
    Ui::HadithCmpChoiceDialogClass* ui;
    HadithApplication* app;
    Array<int> texts;
    qint32 firstText;
    qint32 secondText = 0;
};

class HadithCmpW : public QWidget {
    Q_OBJECT
public:
    // The panes' requests go to receiver's slots of the same names (texts,
    // comparisons, searches, content items, closing, text changes and manuscripts).
    HadithCmpW(QWidget* parent, HadithApplication* app, qint32 firstText, qint32 secondText, QObject* receiver);
    ~HadithCmpW() override;

    HadithView* firstPane() const { return first; }
    HadithView* secondPane() const { return second; }

private slots:
    // While either pane loads, the page asks the receiver to keep its tab open.
    void paneLoading(bool finished);

private:
    void connectPane(HadithView* pane);

    QHBoxLayout* horizontalLayout;
    HadithApplication* app;
    QObject* receiver;
    HadithView* first = nullptr;
    HadithView* second = nullptr;
    int loading = 0;
};
