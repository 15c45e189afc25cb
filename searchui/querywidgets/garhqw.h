#pragma once
// Condition on the criticism and approval of narrators: a grade statement, a
// narrator or a critic.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class GarhQWClass;
}

enum GarhSearchMode { Grade = 0, Rawy = 1, Judger = 2 };

class GarhQW : public QueryWidget {
    Q_OBJECT
public:
    GarhQW(QWidget* parent, IQueryWidgetHost* host);
    ~GarhQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    bool Resolve(QString& text, int& id, int mode);

    Ui::GarhQWClass* form() const { return ui; }

private:
    Ui::GarhQWClass* ui;
    int id = 0;
    QString name;
    int searchMode = Grade;
};
