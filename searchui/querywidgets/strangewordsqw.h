#pragma once
// Condition on one rare word of the corpus, chosen by the word or by its root.
#include "searchui/querywidgets/querywidget.h"

class QCompleter;

namespace Ui {
class StrangeWordsQWClass;
}

class StrangeWordsQW : public QueryWidget {
    Q_OBJECT
public:
    StrangeWordsQW(QWidget* parent, IQueryWidgetHost* host);
    ~StrangeWordsQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    void beforeSubmit() override;
    bool Resolve(QString& text, qint32& id, bool byRoot);

    Ui::StrangeWordsQWClass* form() const { return ui; }

private slots:
    void on_rbRoot_toggled(bool);

private:
    Ui::StrangeWordsQWClass* ui;
    QString resolvedText;
    qint32 resolvedId = 0;
    qint32 searchMode = 1;
    QString completionField() const;
    // A child of the panel; null without the cache.
    QCompleter* completer = nullptr;
};
