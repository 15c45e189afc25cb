#pragma once
// Condition on words of the marginal notes; no index kind offers it and no
// back end answers its term.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class MarginsQWClass;
}

class MarginsQW : public QueryWidget {
    Q_OBJECT
public:
    MarginsQW(QWidget* parent, IQueryWidgetHost* host);
    ~MarginsQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::MarginsQWClass* form() const { return ui; }

private:
    Ui::MarginsQWClass* ui;
    QString searchText;
};
