#pragma once
// One condition of the search page: a header with the close cross, the
// connection combo ("و" / "بدون") and the index combo, over the query widget of
// the chosen index kind, which the panel makes and replaces itself.
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class IQueryWidgetHost;
class QComboBox;
class QueryWidget;
class XPushButton;
namespace Ui {
class QWContainerClass;
}

class QWContainer : public QWidget {
    Q_OBJECT
public:
    QWContainer(QWidget* parent, bool closable, bool hasConnectionCombo, IQueryWidgetHost* host, int connectionType,
                bool connectionLocked);
    ~QWContainer() override;

    QueryWidget* queryWidget() const;
    bool resolveValues();
    // 1 "and", 2 "without".
    int connectionType() const;
    // The query widget's term followed by "_connectionType".
    bool getParams(QMap<QString, QString>& map);

    XPushButton* closeButton() const { return btnClose; }
    QComboBox* indexCombo() const;
    QComboBox* connectionCombo() const;
    QWidget* widgetArea() const;
    // The index-kinds position of each item of the index combo.
    QList<int> comboKinds() const { return indexKinds; }

signals:
    bool CloseClicked(QWContainer* container);
    void Closed(QWContainer* container);
    void Collapse(bool collapsed);
    void SelectedIndexChanged(int index);
    void SizeChanged();
    void parametersValuesSubmitted();

public slots:
    void on_cbIndex_currentIndexChanged(int index);

public:
    // Connected to the close cross when it is made (not by name: the form has no such button).
    void on_btnCloseButton_clicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QueryWidget* createQueryWidget(int comboIndex);
    void initialize();

    Ui::QWContainerClass* ui;
    XPushButton* btnClose;
    IQueryWidgetHost* host;
    bool closable;
    bool hasConnectionCombo;
    int presetConnectionType;
    bool connectionLocked;
    QueryWidget* currentWidget;
    QList<int> indexKinds;
};
