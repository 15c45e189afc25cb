#include "searchui/querywidgets/querywidget.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>

QueryWidget::QueryWidget(QWidget* parent, IQueryWidgetHost* host) : QWidget(parent), host(host), resolved(false)
{
    // Return on the main keyboard and Enter on the number pad both submit.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &QueryWidget::submitResolvedValues);
    }
    // Runs after the subclass has built its form and the frame has placed us.
    QTimer::singleShot(1, this, &QueryWidget::updateLayoutDirection);
}

void QueryWidget::beforeSubmit() {}

bool QueryWidget::ResolveParamsValues()
{
    if (resolved)
        return true;
    return resolveParams();
}

bool QueryWidget::getParams(QMap<QString, QString>& map)
{
    if (!ResolveParamsValues())
        return false;
    return fillParams(map);
}

void QueryWidget::submitResolvedValues()
{
    beforeSubmit();
    emit submitValues();
}

void QueryWidget::updateLayoutDirection()
{
    // Toggling forces the children to lay out again right to left.
    setLayoutDirection(Qt::LeftToRight);
    setLayoutDirection(Qt::RightToLeft);
}
