#pragma once
// Full-text condition restricted to the sacred (qudsi) texts.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class SacredQWClass;
}

class SacredQW : public QueryWidget {
    Q_OBJECT
public:
    SacredQW(QWidget* parent, IQueryWidgetHost* host);
    ~SacredQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::SacredQWClass* form() const { return ui; }

private slots:
    void on_rbDistFar_toggled(bool);

private:
    Ui::SacredQWClass* ui;
    QString searchText;
};
