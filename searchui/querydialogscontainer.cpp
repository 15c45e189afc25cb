/*
 * Grows and shrinks a list of condition panels and turns it into one search request. Each
 * constructor adds a first panel that refuses to close; the more button resolves and locks the
 * last panel before appending another, and closing a panel unlocks whichever is then last. A
 * search asks the panels in order for their terms and emits the list only when all of them
 * succeed.
 */
#include "searchui/querydialogscontainer.h"

#include "ui_querydialogscontainer.h"

#include "app/hadithapplication.h"
#include "searchui/qwcontainer.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/querywidget.h"
#include "searchui/scrollingwidget.h"

QueryDialogsContainer::QueryDialogsContainer(QWidget* parent)
    : QWidget(parent), ui(new Ui::QueryDialogsContainerClass), host(nullptr)
{
    // Without a running viewer (a plain application) the panels find no indexes.
    if (HadithApplication* app = HadithApplication::instance()) {
        // ownHost owns the adapter and host only borrows it, so panels get the same kind of
        // pointer from both constructors. It has to be set before addContainer hands it on.
        ownHost = std::make_unique<ApplicationQueryWidgetHost<HadithApplication>>(app);
        host = ownHost.get();
    }
    ui->setupUi(this);
    addContainer(false, false);
}

QueryDialogsContainer::QueryDialogsContainer(IQueryWidgetHost* host, QWidget* parent)
    : QWidget(parent), ui(new Ui::QueryDialogsContainerClass), host(host)
{
    ui->setupUi(this);
    addContainer(false, false);
}

QueryDialogsContainer::~QueryDialogsContainer()
{
    delete ui;
}

ScrollingWidget* QueryDialogsContainer::strip() const
{
    return ui->qwcHost;
}

QPushButton* QueryDialogsContainer::moreButton() const
{
    return ui->btnMore;
}

QPushButton* QueryDialogsContainer::searchButton() const
{
    return ui->btnSearch;
}

void QueryDialogsContainer::setSearchEnabled(bool enabled)
{
    ui->btnSearch->setEnabled(enabled);
}

void QueryDialogsContainer::addContainer(bool closable, bool hasConnectionCombo)
{
    // Once a panel below the first says "without", every panel after it does too.
    int type = 1;
    bool locked = false;
    // With two panels whose last has type 2, the third starts at 2 and locked. With a single panel
    // the test is skipped, so the second starts at 1 and unlocked.
    if (containers.size() >= 2 && containers.last()->connectionType() == 2) {
        type = 2;
        locked = true;
    }
    auto* panel = new QWContainer(this, closable, hasConnectionCombo, host, type, locked);
    containers.append(panel);
    ui->qwcHost->PushWidget(panel);
    ui->qwcHost->ScrollToEnd();

    connect(panel, &QWContainer::CloseClicked, this, &QueryDialogsContainer::Container_Closing);
    connect(panel, &QWContainer::Closed, ui->qwcHost, QOverload<>::of(&ScrollingWidget::ContentsSizeChanged));
    connect(panel, &QWContainer::Collapse, this, &QueryDialogsContainer::Container_Collapse);
    connect(panel, &QWContainer::SelectedIndexChanged, this, &QueryDialogsContainer::Container_SelectedIndexChanged);
    // Submitting from inside a panel takes the same path as the search button.
    connect(panel, &QWContainer::parametersValuesSubmitted, this, &QueryDialogsContainer::on_btnSearch_clicked);
}

void QueryDialogsContainer::on_btnMore_clicked()
{
    // Values are resolved before the panel is locked; when that fails, the panel stays editable
    // and none is added.
    QWContainer* last = containers.last();
    if (!last->resolveValues())
        return;
    last->queryWidget()->setResolved(true);
    last->setEnabled(false);
    addContainer(true, true);
}

void QueryDialogsContainer::on_btnSearch_clicked()
{
    // A panel's signal can arrive while the button is disabled, so the state is checked here too.
    if (!ui->btnSearch->isEnabled())
        return;
    QList<QMap<QString, QString>> request;
    for (QWContainer* panel : containers) {
        QMap<QString, QString> term;
        // The panel that failed has told the user why.
        if (!panel->getParams(term))
            return;
        request.append(term);
    }
    emit SearchClicked(request);
}

bool QueryDialogsContainer::Container_Closing(QWContainer* container)
{
    // Refusing the first panel keeps the list non-empty, which the calls to last() rely on.
    if (containers.first() == container)
        return false;
    containers.removeOne(container);
    // Read after the removal: closing the bottom panel makes the one above it editable again,
    // while closing a middle one leaves the same last panel.
    QWContainer* last = containers.last();
    if (QueryWidget* w = last->queryWidget())
        w->setResolved(false);
    last->setEnabled(true);
    return true;
}

void QueryDialogsContainer::Container_Closed(QWContainer*) {}
void QueryDialogsContainer::Container_Collapse(bool) {}
void QueryDialogsContainer::Container_SelectedIndexChanged(int) {}
void QueryDialogsContainer::Container_SizeChanged() {}

void QueryDialogsContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ui->qwcHost->adjustChildrenSizes();
}
