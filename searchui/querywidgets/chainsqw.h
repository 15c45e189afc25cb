#pragma once
// Condition on the chains of narrators: an ordered list of narrators, each a
// person of the persons index.
#include "searchui/querywidgets/querywidget.h"

#include <QList>

namespace Ui {
class ChainsQWClass;
}

class ChainsQW : public QueryWidget {
    Q_OBJECT
public:
    ChainsQW(QWidget* parent, IQueryWidgetHost* host);
    ~ChainsQW() override;

    bool resolveParams() override;
    bool fillParams(QMap<QString, QString>& map) override;

    bool Resolve(QString& text, int& id);
    bool addPerson();
    const QList<int>& persons() const { return personIds; }

    Ui::ChainsQWClass* form() const { return ui; }

private slots:
    void on_lwPersons_currentRowChanged(int row);
    void on_pbMoveDown_clicked();
    void on_pbMoveUp_clicked();
    void on_btnRemove_clicked();
    void on_btnChange_clicked();
    void on_btnAdd_clicked();

private:
    Ui::ChainsQWClass* ui;
    QList<int> personIds;
};
