// Where the journeys find what to click. Loaded into the viewer by the
// journeys' launcher (LD_PRELOAD); it changes nothing in the program: it only
// answers, on a local socket named by ZVN_JOURNEY_PROBE, with the visible
// widgets, items, tabs and menu actions and where they are on the screen. The
// journeys' input still goes through the X server, as a reader's does; only an
// action that no menu or key offers is triggered through the probe.
#include "search/processors/entityprocessor.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

namespace {

constexpr int kMaxItems = 2000;

QString clean(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// kind, class, objectName, text, x, y, w, h, flags, owner
QString line(const char* kind, const QObject* o, const QString& text, const QRect& r, const QString& flags,
             const QString& owner)
{
    return QStringList{QLatin1String(kind),
                       QLatin1String(o->metaObject()->className()),
                       clean(o->objectName()),
                       clean(text),
                       QString::number(r.x()),
                       QString::number(r.y()),
                       QString::number(r.width()),
                       QString::number(r.height()),
                       flags,
                       clean(owner)}
        .join(QLatin1Char('\t'));
}

// A cell's text; a result table's cells hold their lines with their marks.
QString cellText(const QModelIndex& cell)
{
    const QVariant v = cell.data(Qt::DisplayRole);
    // Known by its name: the probe registers no type of the program's.
    if (qstrcmp(v.typeName(), "HighlightedString") == 0)
        return static_cast<const HighlightedString*>(v.constData())->parts.join(QLatin1Char(' '));
    return v.toString();
}

QRect global(const QWidget* w, const QRect& local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

QString widgetText(const QWidget* w)
{
    if (w->isWindow())
        return w->windowTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    return QString();
}

QString widgetFlags(const QWidget* w)
{
    QString f;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        if (b->isChecked())
            f += QLatin1Char('c');
    if (w->isEnabled())
        f += QLatin1Char('e');
    if (w->hasFocus())
        f += QLatin1Char('f');
    if (w->isWindow() && w->isActiveWindow())
        f += QLatin1Char('a');
    return f;
}

void listItems(QStringList& out, const QAbstractItemView* view, const QModelIndex& parent, const QString& path,
               int& budget)
{
    const QAbstractItemModel* model = view->model();
    const QRect viewport = view->viewport()->rect();
    for (int row = 0; row < model->rowCount(parent) && budget > 0; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString text = cellText(index);
        const QString here = path.isEmpty() ? text : path + QStringLiteral(" / ") + text;
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex cell = model->index(row, column, parent);
            const QRect r = view->visualRect(cell);
            if (r.isValid() && r.intersects(viewport) && budget-- > 0) {
                QString flags;
                if (view->selectionModel() && view->selectionModel()->isSelected(cell))
                    flags += QLatin1Char('s');
                if (view->currentIndex() == cell)
                    flags += QLatin1Char('f');
                out << line("item", view, cellText(cell), global(view->viewport(), r), flags,
                            column == 0 ? here : here + QStringLiteral(" #") + QString::number(column));
            }
        }
        // Children of collapsed rows have no place on the screen.
        auto* tree = qobject_cast<const QTreeView*>(view);
        if (tree && tree->isExpanded(index))
            listItems(out, view, index, here, budget);
    }
}

QStringList snapshot()
{
    QStringList out;
    int budget = kMaxItems;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        const QString owner = w->window()->windowTitle();
        out << line(w->isWindow() ? "window" : "widget", w, widgetText(w), global(w, w->rect()), widgetFlags(w), owner);
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            if (view->model())
                listItems(out, view, view->rootIndex(), QString(), budget);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                out << line("tab", bar, bar->tabText(i), global(bar, bar->tabRect(i)),
                            i == bar->currentIndex() ? QStringLiteral("c") : QString(), owner);
        } else if (auto* menu = qobject_cast<QMenu*>(w)) {
            for (QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator())
                    out << line("action", menu, a->text(), global(menu, menu->actionGeometry(a)),
                                a->isEnabled() ? QStringLiteral("e") : QString(), owner);
        } else if (auto* menuBar = qobject_cast<QMenuBar*>(w)) {
            for (QAction* a : menuBar->actions())
                if (a->isVisible() && !a->isSeparator())
                    out << line("action", menuBar, a->text(), global(menuBar, menuBar->actionGeometry(a)),
                                a->isEnabled() ? QStringLiteral("e") : QString(), owner);
        }
    }
    return out;
}

void answer(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray request = socket->readLine().trimmed();
        QByteArray reply;
        if (request == "snapshot") {
            reply = snapshot().join(QLatin1Char('\n')).toUtf8() + '\n';
        } else if (request.startsWith("trigger ")) {
            // For an action no menu or key offers: the journeys use it only there.
            const QString name = QString::fromUtf8(request.mid(8));
            QAction* found = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!found)
                    found = w->findChild<QAction*>(name);
            if (found && found->isEnabled()) {
                QTimer::singleShot(0, found, &QAction::trigger); // it may open a modal dialog
                reply = "triggered\n";
            }
        }
        socket->write(reply + "\n"); // an empty line ends each answer
        socket->flush();
    }
}

void startProbe()
{
    const QString name = qEnvironmentVariable("ZVN_JOURNEY_PROBE");
    if (name.isEmpty())
        return;
    // Called while the application object is still being built: the server is
    // made once the event loop runs its first round, and only in a widget program.
    QTimer::singleShot(0, [name]() {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        auto* server = new QLocalServer(QCoreApplication::instance());
        QLocalServer::removeServer(name);
        if (!server->listen(name))
            return;
        QObject::connect(server, &QLocalServer::newConnection, server, [server]() {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket]() { answer(socket); });
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startProbe)
