#pragma once
// Condition on the tribes and groups: one entry of the "communities" index, typed with
// completion over every name form.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class CommunitiesQWClass;
}

class CommunitiesQW : public QueryWidget {
    Q_OBJECT
public:
    CommunitiesQW(QWidget* parent, IQueryWidgetHost* host);
    ~CommunitiesQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    void beforeSubmit() override;
    bool Resolve(QString& text, int& id);

    Ui::CommunitiesQWClass* form() const { return ui; }

private:
    Ui::CommunitiesQWClass* ui;
    int commID = 0;
    QString comm;
};
