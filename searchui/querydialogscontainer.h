#pragma once
// The search page's stack of query panels: one condition per panel, joined by
// "و" or "بدون", in a scrolling strip above "تحديد أكثر .." and "بحث". Only the
// last panel is editable; the ones above it are locked with their values.
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

class IQueryWidgetHost;
class QWContainer;
class QPushButton;
class ScrollingWidget;
namespace Ui {
class QueryDialogsContainerClass;
}

class QueryDialogsContainer : public QWidget {
    Q_OBJECT
public:
    // Panels over the running application.
    explicit QueryDialogsContainer(QWidget* parent = nullptr);
    // Panels over the given host, which outlives the page.
    explicit QueryDialogsContainer(IQueryWidgetHost* host, QWidget* parent = nullptr);
    ~QueryDialogsContainer() override;

    void setSearchEnabled(bool enabled);

    QList<QWContainer*> panels() const { return containers; }
    ScrollingWidget* strip() const;
    QPushButton* moreButton() const;
    QPushButton* searchButton() const;

signals:
    void SearchClicked(QList<QMap<QString, QString>> request);

public slots:
    void on_btnSearch_clicked();
    void on_btnMore_clicked();
    bool Container_Closing(QWContainer* container);
    void Container_Closed(QWContainer* container);
    void Container_Collapse(bool collapsed);
    void Container_SelectedIndexChanged(int index);
    void Container_SizeChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addContainer(bool closable, bool hasConnectionCombo);

    Ui::QueryDialogsContainerClass* ui;
    QList<QWContainer*> containers;
    // Over the running application; null under a plain one.
    std::unique_ptr<IQueryWidgetHost> ownHost;
    IQueryWidgetHost* host;
};
