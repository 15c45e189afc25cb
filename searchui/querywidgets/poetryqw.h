#pragma once
// Words of the poetry of the corpus, submitted as typed once normalised.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class PoetryQWClass;
}

class PoetryQW : public QueryWidget {
    Q_OBJECT
public:
    PoetryQW(QWidget* parent, IQueryWidgetHost* host);
    ~PoetryQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    Ui::PoetryQWClass* form() const { return ui; }

private:
    Ui::PoetryQWClass* ui;
    QString searchText;
};
