#pragma once
// Condition on the historical days: one entry of the "dates" index, typed with
// completion over every name form.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class DatesQWClass;
}

class DatesQW : public QueryWidget {
    Q_OBJECT
public:
    DatesQW(QWidget* parent, IQueryWidgetHost* host);
    ~DatesQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    void beforeSubmit() override;
    bool Resolve(QString& text, int& id);

    Ui::DatesQWClass* form() const { return ui; }

private:
    Ui::DatesQWClass* ui;
    int dateID = 0;
    QString date;
};
