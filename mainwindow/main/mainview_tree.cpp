// The content tree of the search tab: books at the start, the children of a
// node made on its first expansion; check boxes choose where a search runs,
// the context menu and a double click open a node's texts.
#include "mainwindow/main/mainview.h"

#include "app/hadithapplication.h"
#include "core/digits.h"
#include "mainwindow/dialogs/inputbox.h"
#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/main/customtabwidget.h"
#include "searchui/validators.h"
#include "storage/cache/contentindexcache.h"

#include "ui_mainview.h"

#include <QAction>
#include <QMenu>
#include <QTreeWidgetItem>

namespace {
// A node's range holds its own serial and its descendants' (the end is the
// last serial covered), so a node with a single child spans one more than
// itself: only a node whose range is its own serial is a leaf.
bool isLeaf(const Ref<ContentIndexNode>& node)
{
    // A range of 5 to 5 gives 0, a leaf; 5 to 6 gives 1, a node with one child.
    return node->endSerial - node->startSerial < 1;
}
} // namespace

// The new item is registered in nodeItems, through which the check states are later read and
// inverted. The id must name a node of the index, as the node is used unchecked; loadChildren
// looks it up first.
QTreeWidgetItem* MainView::makeContentItem(int nodeId, Qt::CheckState state)
{
    Ref<ContentIndexNode> node = app->getContentIndexCache()->getNode(nodeId);
    auto* item = new QTreeWidgetItem();
    QString title = node->nodeTitle;
    localizeDigits(title);
    item->setText(0, title);
    item->setData(0, Qt::UserRole, node->id);
    // Auto-tristate ties an item to its children: checking or unchecking it sets them too, and
    // mixed children show it as partially checked.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsAutoTristate);
    item->setCheckState(0, state);
    // The children are not made yet, so the arrow has to be forced on; without it the user could
    // not expand the node and have them loaded.
    item->setChildIndicatorPolicy(isLeaf(node) ? QTreeWidgetItem::DontShowIndicator : QTreeWidgetItem::ShowIndicator);
    nodeItems.insert(node->id, item);
    return item;
}

void MainView::loadChildren(QTreeWidgetItem* item, int nodeId)
{
    if (!item || !app)
        return;
    Ref<ContentIndexCache> index = app->getContentIndexCache();
    Ref<ContentIndexNode> node = index.isNull() ? Ref<ContentIndexNode>() : index->getNode(nodeId);
    if (node.isNull() || isLeaf(node))
        return;
    // A second expansion, or one after showContentIndexItem has passed here, must not add the same
    // children again.
    if (expandedNodes.contains(nodeId))
        return;
    expandedNodes.insert(nodeId);
    // Read before any child exists, because an auto-tristate item with children reports a state
    // worked out from them. The new children take it over, so a node checked while closed opens
    // with checked children.
    const Qt::CheckState state = item->checkState(0);
    // A damaged sibling chain must not loop: every child is made once.
    QSet<int> seen;
    // Child 0 ends the list. If 7 leads to 8 and 8 back to 7, both are made once and the loop
    // stops.
    for (int child = node->firstChild; child != 0 && !seen.contains(child);) {
        seen.insert(child);
        Ref<ContentIndexNode> c = index->getNode(child);
        if (c.isNull())
            break;
        item->addChild(makeContentItem(child, state));
        child = c->nextSibling;
    }
}

void MainView::slotItemExpanded(QTreeWidgetItem* item)
{
    bool ok = false;
    const int id = item->data(0, Qt::UserRole).toInt(&ok);
    if (ok)
        loadChildren(item, id);
}

// Reaches a node whose branch was never expanded by making the path down to it first. A chain of
// 12, 5, 1 is walked backwards: loading 1 makes the item of 5, loading 5 makes that of 12.
void MainView::showContentIndexItem(qint32 nodeId)
{
    if (!app || app->getContentIndexCache().isNull())
        return;
    // climb() stops at a missing node and on a parent cycle.
    const QList<Ref<ContentIndexNode>> chain = app->getContentIndexCache()->climb(nodeId);
    if (chain.isEmpty() || chain.first()->id != nodeId)
        return;
    for (int i = chain.size() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = itemOfNode(chain.at(i)->id);
        if (!item)
            return; // the path does not reach down from a book
        loadChildren(item, chain.at(i)->id);
    }
    QTreeWidgetItem* target = itemOfNode(nodeId);
    if (!target)
        return;
    ui->tabWidget->setCurrentIndex(0);
    ui->treeWidget->setCurrentItem(target);
    ui->twTabs->setCurrentWidget(searchTab);
}

void MainView::on_treeWidget_selectAll()
{
    // Setting the top items is enough: descendants already made follow through auto-tristate, and
    // later ones take the state in loadChildren.
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i)
        ui->treeWidget->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void MainView::on_treeWidget_unselectAll()
{
    for (int i = 0; i < ui->treeWidget->topLevelItemCount(); ++i)
        ui->treeWidget->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void MainView::collectCheckStates(QHash<int, int>& states) const
{
    for (auto it = nodeItems.constBegin(); it != nodeItems.constEnd(); ++it) {
        const Qt::CheckState s = it.value()->checkState(0);
        // A partially checked item only reflects its children, so it is left out; inverting it
        // would check its whole branch.
        if (s != Qt::PartiallyChecked)
            states.insert(it.key(), s);
    }
}

void MainView::on_treeWidget_invertSelection()
{
    // Each change also touches parents and children, so the inversion works from states taken
    // beforehand. Otherwise unchecking a checked parent would uncheck its child, and the child's
    // own turn would check it again.
    QHash<int, int> states;
    collectCheckStates(states);
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        QTreeWidgetItem* item = nodeItems.value(it.key());
        item->setCheckState(0, it.value() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void MainView::on_treeWidget_customContextMenuRequested(QPoint pos)
{
    // An empty spot or a top-level item ends up as null here, which only greys the first entry;
    // the open and go-to entries work on the current item.
    QTreeWidgetItem* under = ui->treeWidget->itemAt(pos);
    if (under && !under->parent())
        under = nullptr;

    auto* menu = new QMenu(ui->treeWidget);
    menu->setAttribute(Qt::WA_DeleteOnClose); // the menu and its actions go when it closes
    auto add = [this, menu](const QString& text, void (MainView::*slot)()) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("فتح"), &MainView::on_treeWidget_open)->setEnabled(under != nullptr);
    menu->addSeparator();
    add(QStringLiteral("عرض أول حديث"), &MainView::on_treeWidget_gotoFirstHadith);
    add(QStringLiteral("عرض حديث ..."), &MainView::on_treeWidget_gotoHadith);
    add(QStringLiteral("عرض آخر حديث"), &MainView::on_treeWidget_gotoLastHadith);
    menu->addSeparator();
    add(QStringLiteral("عكس التحديد"), &MainView::on_treeWidget_invertSelection);
    menu->addSeparator();
    add(QStringLiteral("تحديد الكل"), &MainView::on_treeWidget_selectAll);
    add(QStringLiteral("إلغاء تحديد الكل"), &MainView::on_treeWidget_unselectAll);
    // popup returns at once, so the menu has to live on the heap. The position arrives in viewport
    // coordinates.
    menu->popup(ui->treeWidget->viewport()->mapToGlobal(pos));
}

bool MainView::currentNodeId(int& id) const
{
    QTreeWidgetItem* item = ui->treeWidget->currentItem();
    if (!item)
        return false;
    bool ok = false;
    // A failed conversion sets id to 0, so callers must go by the result.
    id = item->data(0, Qt::UserRole).toInt(&ok);
    return ok;
}

void MainView::openContentItemFirstText(qint32 nodeId)
{
    // A chapter without an introduction of its own opens its first text
    // rather than nothing.
    if (const qint32 text = app->getNodeOpeningText(nodeId))
        displayText(text);
}

void MainView::openContentItemFirstHadith(qint32 nodeId)
{
    // 0 stands for no text, and then the display is left alone.
    if (const qint32 text = app->getFirstTextOfNode(nodeId))
        displayText(text);
}

void MainView::openContentItemLastHadith(qint32 nodeId)
{
    if (const qint32 text = app->getLastTextOfNode(nodeId))
        displayText(text);
}

void MainView::on_treeWidget_open()
{
    int id = 0;
    if (currentNodeId(id))
        openContentItemFirstText(id);
}

void MainView::on_treeWidget_gotoFirstHadith()
{
    int id = 0;
    if (currentNodeId(id))
        openContentItemFirstHadith(id);
}

void MainView::on_treeWidget_gotoLastHadith()
{
    int id = 0;
    if (currentNodeId(id))
        openContentItemLastHadith(id);
}

void MainView::on_treeWidget_itemClicked(QTreeWidgetItem*, int) {}

void MainView::on_treeWidget_itemDoubleClicked(QTreeWidgetItem* item, int)
{
    bool ok = false;
    const int id = item ? item->data(0, Qt::UserRole).toInt(&ok) : 0;
    if (ok)
        openContentItemFirstText(id);
}

// InputBox gets this slot by name from on_treeWidget_gotoHadith, so a new name or signature has to
// be carried over there; the compiler does not notice a mismatch.
bool MainView::on_checkHadithNumber(QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // Typed in either digit set.
    parseNumber(trimmed, &ok);
    return !trimmed.isEmpty() && ok;
}

void MainView::on_treeWidget_gotoHadith()
{
    int id = 0;
    if (!currentNodeId(id))
        return;
    // Declared before the box, so it is destroyed after it.
    IntValidator validator(1, 999999, this);
    InputBox box(QStringLiteral("عرض حديث ..."), QStringLiteral("فضلا أدخل رقم الحديث"), QStringLiteral("1"), this,
                 SLOT(on_checkHadithNumber(QString&)), &validator, this);
    if (box.exec() != QDialog::Accepted)
        return;
    bool ok = false;
    const int number = parseNumber(box.getInputText().trimmed(), &ok);
    // A number that does not parse and one that gotoHadith refuses end in the same message.
    if (ok && gotoHadith(id, number))
        return;
    showMessageBox(this, QMessageBox::Information, QStringLiteral("عرض الحديث"),
                   QStringLiteral("لا يمكن الذهاب للحديث المحدد"), {QStringLiteral("حسنًا")});
}
