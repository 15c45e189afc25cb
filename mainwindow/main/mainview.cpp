// The main window's frame: construction and wiring, placement, the close
// rule and the switching of functions while a text loads. The content tree,
// the text tabs, the update notices and the menu actions live beside it
// (mainview_*.cpp).
#include "mainwindow/main/mainview.h"

#include "app/hadithapplication.h"
#include "app/windowstate.h"
#include "core/digits.h"
#include "core/preferencesfile.h"
#include "mainwindow/dialogs/messagebox.h"
#include "mainwindow/results/searchresultstore.h"
#include "widgets/clickablelabel.h"
#include "mainwindow/main/customtabwidget.h"
#include "searchui/querydialogscontainer.h"
#include "searchui/querywidgets/querywidget.h"
#include "searchui/qwcontainer.h"
#include "storage/cache/contentindexcache.h"
#include "views/hadithview.h"

#include "ui_mainview.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidgetItem>

namespace {

// Two slots of the window have names of the form's connection by name though no
// object of the form sends them (one is connected to each reading pane, one is
// called by name); the form's set-up would warn of them at every start. Every
// other message, and these two from anything but this set-up, passes on.
QtMessageHandler passedOn = nullptr;

void withoutKnownUnconnectedSlots(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    static const QString unconnected[] = {QStringLiteral("on_action_View_log()"),
                                          QStringLiteral("on_hadithView_textChanged(int,int)")};
    if (message.startsWith(QLatin1String("QMetaObject::connectSlotsByName: No matching signal for ")))
        for (const QString& slot : unconnected)
            if (message.endsWith(slot))
                return;
    passedOn(type, context, message);
}

} // namespace

MainView::MainView(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), ui(new Ui::MainViewClass), app(HadithApplication::instance())
{
    passedOn = qInstallMessageHandler(withoutKnownUnconnectedSlots);
    ui->setupUi(this);
    qInstallMessageHandler(passedOn);
    indexReviewTab = nullptr;
    ui->actionUpdate->setEnabled(true);

    initialize();

    connect(ui->qdContainer, SIGNAL(SearchClicked(QList<QMap<QString, QString>>)), this,
            SLOT(on_Search(QList<QMap<QString, QString>>)));

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.width() / 2 - width() / 2, s.height() / 2 - height() / 2);
    }

    auto* closeTab = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Q")), ui->twTabs);
    closeTab->setContext(Qt::WindowShortcut);
    connect(closeTab, &QShortcut::activated, ui->twTabs, &CustomTabWidget::closeCurrentTab);

    // "Close all" of the tabs menu closes every tab that may close, texts and
    // results alike, as the tab widget has always done; the search tab stays
    // because it is fixed.
    ui->twTabs->setMovable(true);
    ui->twTabs->setTabsClosable(true);
    ui->twTabs->fixTab(ui->tabSearch);
    // The search tab never closes: it shows no close button at all.
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
        if (QWidget* button = ui->twTabs->tabBar()->tabButton(0, side)) {
            ui->twTabs->tabBar()->setTabButton(0, side, nullptr);
            button->deleteLater();
        }
    }
    searchTab = ui->twTabs->widget(0);
    ui->twTabs->setDocumentMode(false);
    ui->twTabs->setUsesScrollButtons(true);
    ui->tabWidget->setCurrentIndex(0);

    // The keyboard: the query text when the search tab is chosen, and
    // Ctrl+Tab / Ctrl+Shift+Tab through the main tabs from anywhere (a table
    // would take them for its cells).
    connect(ui->twTabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (ui->twTabs->widget(index) == searchTab)
            focusQueryText();
    });
    const QKeySequence next(Qt::CTRL | Qt::Key_Tab);
    const QKeySequence previous[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)};
    connect(new QShortcut(next, this), &QShortcut::activated, this, [this] { stepMainTab(1); });
    for (const QKeySequence& keys : previous)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { stepMainTab(-1); });
}

void MainView::focusQueryText()
{
    const QList<QWContainer*> panels = ui->qdContainer->panels();
    QWidget* query = panels.isEmpty() ? nullptr : panels.last()->queryWidget();
    if (!query)
        return;
    // The panel's first text field; a panel without one takes the focus itself.
    for (QLineEdit* edit : query->findChildren<QLineEdit*>()) {
        if (edit->isVisibleTo(query) && edit->isEnabled()) {
            edit->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    query->setFocus(Qt::OtherFocusReason);
}

void MainView::stepMainTab(int step)
{
    const int count = ui->twTabs->count();
    if (count > 1)
        ui->twTabs->setCurrentIndex((ui->twTabs->currentIndex() + step + count) % count);
}

MainView::~MainView()
{
    // The children die after these members, and their signals (a text tab's
    // destroyed among them) must not reach a half-destroyed window.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    shownResults.clear();
    resultViews.clear();
    resultStore = Ref<SearchResultStore>();
    openTexts.clear();
    nodeItems.clear();
    expandedNodes.clear();
    delete ui;
}

void MainView::initialize()
{
    Ref<ContentIndexCache> index = app ? app->getContentIndexCache() : Ref<ContentIndexCache>();
    if (!index.isNull()) {
        for (int i = 0; i < index->count(); ++i) {
            Ref<ContentIndexNode> node = index->node(i);
            if (node.isNull())
                continue;
            ui->treeWidget->addTopLevelItem(makeContentItem(node->id, Qt::Checked));
        }
    }
    ui->treeWidget->setHeaderHidden(true);

    connect(ui->treeWidget, &QTreeWidget::itemExpanded, this, &MainView::slotItemExpanded);
    connect(ui->twTabs, &CustomTabWidget::tabClosing, this, &MainView::on_tabClosing, Qt::DirectConnection);
    connect(ui->twTabs, &CustomTabWidget::tabClosed, this, &MainView::on_tabClosed);

    ui->twSearchResults->insertTopLevelItem(0, new QTreeWidgetItem(QStringList(QStringLiteral("النتائج المعروضة"))));
    ui->twSearchResults->insertTopLevelItem(1, new QTreeWidgetItem(QStringList(QStringLiteral("النتائج المسجلة"))));
    listSavedResults();

    if (app) {
        ControllerClient* client = app->controllerClient();
        connect(client, &ControllerClient::quitEncyclopedia, app, &QApplication::closeAllWindows);
        connect(client, &ControllerClient::showError, this, &MainView::on_showErrorMessage);
        connect(client, &ControllerClient::updateCheckFailed, this, &MainView::on_updateCheckFailed);
        connect(client, &ControllerClient::updateCheckNoUpdates, this, &MainView::on_updateCheckNoUpdates);
        connect(client, &ControllerClient::updaterRunFailed, this, &MainView::on_updaterRunFailed);
        // Direct: the answer goes back to the client through the emitting call.
        connect(client, &ControllerClient::updateCheckUpdatesExist, this, &MainView::on_updateCheckUpdateExist,
                Qt::DirectConnection);
        // Emitted on a loading job's thread; the box comes on the window's.
        // A job may have noted the rebuild before this window was made: the
        // notice waits in the application until a window takes it.
        const auto tellRebuilding = [this]() {
            if (app->takeRebuildingNotice())
                showMessageBox(this, QMessageBox::Information, QStringLiteral("تنبيه"),
                               QStringLiteral("وُجد تلف في فهارس الموسوعة، وتجري إعادة بنائها الآن. "
                                              "ستظهر علامات الفهارس في النص عند اكتمالها."));
        };
        connect(app, &HadithApplication::indexesRebuilding, this, tellRebuilding, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, tellRebuilding, Qt::QueuedConnection);
        connect(app, &HadithApplication::fullTextLoading, this, &MainView::showFullTextLoading, Qt::QueuedConnection);
        connect(app, &HadithApplication::fullTextLoaded, this, &MainView::runWaitingSearches, Qt::QueuedConnection);
        connect(app, &HadithApplication::backgroundJobEnded, this, &MainView::runWaitingSearches, Qt::QueuedConnection);
    }
    QTimer::singleShot(1, this, &MainView::startupUpdateCheck);
}

void MainView::storePlacement()
{
    if (app && app->getPreferences())
        storeWindowState(*app->getPreferences(), QStringLiteral("InitialMainWindowState"), this);
}

void MainView::moveEvent(QMoveEvent*)
{
    storePlacement();
}

void MainView::resizeEvent(QResizeEvent*)
{
    storePlacement();
}

void MainView::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (ui->twTabs->currentWidget() == searchTab)
        focusQueryText();
    // Without a window manager nobody maximises the window: once a window
    // manager would have done it, a window still far from the screen's free
    // area takes that area itself.
    if (event->spontaneous() || !(windowState() & Qt::WindowMaximized))
        return;
    QTimer::singleShot(700, this, [this]() {
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!s || !(windowState() & Qt::WindowMaximized))
            return;
        const QRect free = s->availableGeometry();
        if (width() < free.width() * 9 / 10 || height() < free.height() * 3 / 4)
            setGeometry(free);
    });
}

void MainView::addResultTab(const QString& id, QWidget* tab, const QString& title)
{
    resultViews.insert(id, tab);
    ui->twTabs->addTab(tab, title);
    ui->twTabs->setCurrentIndex(ui->twTabs->count() - 1);
    // A result view hands the focus on to its table.
    tab->setFocus(Qt::OtherFocusReason);
}

QStringList MainView::unsavedResultIds() const
{
    QStringList ids;
    for (auto it = resultViews.constBegin(); it != resultViews.constEnd(); ++it) {
        if (it.value().isNull())
            continue;
        if (!savedResultCheck || !savedResultCheck(it.key()))
            ids << it.key();
    }
    return ids;
}

bool MainView::closeRuleAllows()
{
    if (closeApproved || unsavedResultIds().isEmpty())
        return true;
    return showMessageBox(this, QMessageBox::Question, QStringLiteral("تحذير"),
                          QStringLiteral("توجد نتائج بحث غير محفوظة\r\nهل تريد الخروج بدون الحفظ؟"),
                          {QStringLiteral("نعم ( خروج بلا حفظ)"), QStringLiteral("لا ( العودة للموسوعة)")})
           == 0;
}

void MainView::closeEvent(QCloseEvent* event)
{
    if (!closeRuleAllows()) {
        event->ignore();
        return;
    }
    event->accept();
    // The open results go with the window; what only they needed goes too.
    if (!resultStore.isNull())
        resultStore->purgeUnusedHidden(QSet<QString>());
}

void MainView::on_showErrorMessage(const QString& title, const QString& text)
{
    showMessageBox(this, QMessageBox::Warning, title, text);
}

void MainView::setFuncsEnabled(bool on)
{
    QWidget* from = qobject_cast<QWidget*>(sender());
    for (int i = 0; i < ui->twTabs->count(); ++i) {
        QWidget* page = ui->twTabs->widget(i);
        page->setEnabled(on);
        if (page == from) {
            if (on)
                ui->twTabs->unfixTab(page);
            else
                ui->twTabs->fixTab(page);
        }
    }
    ui->menuFile->setEnabled(on);
    ui->menuEdit->setEnabled(on);
}

void MainView::enableTabClose(QWidget* w)
{
    ui->twTabs->unfixTab(w);
}

void MainView::disableTabClose(QWidget* w)
{
    ui->twTabs->fixTab(w);
}
