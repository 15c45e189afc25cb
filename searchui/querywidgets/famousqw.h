#pragma once
// Condition on the named hadiths: one subject of the named-hadith table.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class FamousQWClass;
}

class FamousQW : public QueryWidget {
    Q_OBJECT
public:
    FamousQW(QWidget* parent, IQueryWidgetHost* host);
    ~FamousQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    bool Resolve(QString& text);

    Ui::FamousQWClass* form() const { return ui; }

private:
    Ui::FamousQWClass* ui;
    QString subject;
};
