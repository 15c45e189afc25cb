#pragma once
// Condition on words of the hadith texts, with optional whole-line suggestions.
#include "searchui/querywidgets/querywidget.h"

#include <QStandardItemModel>
#include <QStringList>

class QAbstractButton;
class QLineEdit;

namespace Ui {
class FullTextQWClass;
}

// The suggestion rows of the full-text line, recomputed on each user edit and
// when the whole-words choice changes.
class CompleterItemModel : public QStandardItemModel {
    Q_OBJECT
public:
    // The suggestions come from the host's completion helper.
    CompleterItemModel(QLineEdit* sourceText, QAbstractButton* fullWordsBR, IQueryWidgetHost* host, QObject* parent);

    void updateSuggestions();
    const QStringList& currentSuggestions() const { return suggestions; }

private slots:
    void sourceText_textEdited(const QString&);
    void fullWordsBR_toggled(bool);

private:
    void clearSuggestions();

    QLineEdit* sourceText;
    QAbstractButton* fullWordsBR;
    IQueryWidgetHost* host;
    QString lastText;
    bool lastFullWords = true;
    QStringList suggestions;
};

// Whether the user's preference "FTSHSettings" turns suggestions on.
bool suggestionsEnabled(IQueryWidgetHost* host);

class FullTextQW : public QueryWidget {
    Q_OBJECT
public:
    FullTextQW(QWidget* parent, IQueryWidgetHost* host);
    ~FullTextQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    void beforeSubmit() override;

    Ui::FullTextQWClass* form() const { return ui; }

private slots:
    void on_rbDistFar_toggled(bool);

private:
    Ui::FullTextQWClass* ui;
};
