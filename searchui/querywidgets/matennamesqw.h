#pragma once
// Condition on a person named in the body of the texts.
#include "searchui/querywidgets/querywidget.h"

namespace Ui {
class MatenNamesQWClass;
}

class MatenNamesQW : public QueryWidget {
    Q_OBJECT
public:
    MatenNamesQW(QWidget* parent, IQueryWidgetHost* host);
    ~MatenNamesQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;
    bool Resolve(QString& name, qint32& id);

    Ui::MatenNamesQWClass* form() const { return ui; }

private:
    Ui::MatenNamesQWClass* ui;
    QString resolvedName;
    qint32 resolvedId = 0;
};
