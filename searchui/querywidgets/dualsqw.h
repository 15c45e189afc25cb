#pragma once
// Condition on the master-student pairs: one narrator sought as master, as
// student or as either.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class DualsQWClass;
}

class DualsQW : public QueryWidget {
    Q_OBJECT
public:
    DualsQW(QWidget* parent, IQueryWidgetHost* host);
    ~DualsQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    bool Resolve(QString& text, int& id);

    Ui::DualsQWClass* form() const { return ui; }

private:
    Ui::DualsQWClass* ui;
    int personID = 0;
    QString name;
    bool isMaster = false;
    bool isStudent = false;
};
