#pragma once
// Condition on one rare word of the corpus, chosen by the word or by its root.
#include "searchui/querywidgets/querywidget.h"

#include <QList>

#include <memory>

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
    // The line edit does not own its completer; the panel keeps every one it made.
    QList<std::shared_ptr<QCompleter>> completers;
};
