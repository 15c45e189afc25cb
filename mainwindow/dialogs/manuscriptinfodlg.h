#pragma once
// Everything the database holds on one manuscript, as a right-to-left table.
#include "storage/cache/manuscripts.h"

#include <QColor>
#include <QDialog>
#include <QStringList>

#include <functional>

class HadithApplication;
namespace Ui {
class ManuscriptInfoDlg;
}

extern const char* const manuscriptPageTemplate;

// renderTextHtml(text, point size, colour, perWord) of the application.
using ManuscriptRenderer = std::function<QStringList(const QString&, int, const QColor&, int)>;

// The last position whose name equals `name`; 0 when none does.
int manuscriptInitialIndex(const QList<ManuscriptInfo>& manuscripts, const QString& name);
// The page of the first manuscript named `name`.
QString manuscriptPageHtml(const QList<ManuscriptInfo>& manuscripts, const QString& name,
                           const ManuscriptRenderer& render);

class ManuscriptInfoDlg : public QDialog {
    Q_OBJECT
public:
    ManuscriptInfoDlg(const QString& name, HadithApplication& app, QWidget* parent = nullptr);
    ~ManuscriptInfoDlg() override;

protected:
    void changeEvent(QEvent* e) override;

private slots:
    void on_cbManuscripts_currentIndexChanged(int index);
    void on_pbClose_clicked();

private:
    Ui::ManuscriptInfoDlg* ui;
    HadithApplication* app;
};
