#pragma once
// The index of the edition's manuscripts: one table of sigla per book under
// a heading and the acknowledgements; a siglum opens its information dialog.
#include "mainwindow/dialogs/manuscriptinfodlg.h"

#include <QDialog>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace Ui {
class ManuscriptsIndexDlg;
}
class LocalNetworkAccess;

// Tags and the text runs between them, in order; text after the last tag
// (empty when the text ends with one) is the last piece. A "<" without a
// closing ">" starts a last piece that runs to the end.
QStringList splitTags(const QString& text);

// The whole page. bookTitle(refId) is the book's title, null when the book is unknown.
QString manuscriptsIndexHtml(const QList<ManuscriptInfo>& manuscripts, const QString& thanks,
                             const std::function<QString(qint32)>& bookTitle, const ManuscriptRenderer& render);

// The siglum a link of the page names: the last part of its path.
QString manuscriptOfLink(const QUrl& url);

class ManuscriptsIndexDlg : public QDialog {
    Q_OBJECT
public:
    // The page from the application's manuscripts, books and property
    // "manuscriptsThanks", drawn by its shaper.
    explicit ManuscriptsIndexDlg(QWidget* parent = nullptr);
    // The page from the given inputs.
    ManuscriptsIndexDlg(const QList<ManuscriptInfo>& manuscripts, const QString& thanks,
                        const std::function<QString(qint32)>& bookTitle, const ManuscriptRenderer& render,
                        QWidget* parent = nullptr);
    ~ManuscriptsIndexDlg() override;

    Ui::ManuscriptsIndexDlg* form() const { return ui; }
    LocalNetworkAccess* networkAccess() const { return network; }

    // Opens the information dialog of a siglum; replaced by tests.
    std::function<void(const QString& siglum)> showManuscript;

protected:
    void changeEvent(QEvent* e) override;

private slots:
    void on_pbClose_clicked();
    void webView_linkClicked(const QUrl& url);

private:
    void showPage(const QString& html);

    Ui::ManuscriptsIndexDlg* ui;
    LocalNetworkAccess* network;
};
