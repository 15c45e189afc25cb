#include "searchui/qwcontainer.h"

#include "ui_qwcontainer.h"

#include "search/tables/indexkindstable.h"
#include "searchui/querywidgets/chainsqw.h"
#include "searchui/querywidgets/communitiesqw.h"
#include "searchui/querywidgets/contentsqw.h"
#include "searchui/querywidgets/datesqw.h"
#include "searchui/querywidgets/dualsqw.h"
#include "searchui/querywidgets/famousqw.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/querywidgets/garhqw.h"
#include "searchui/querywidgets/matennamesqw.h"
#include "searchui/querywidgets/placesqw.h"
#include "searchui/querywidgets/poetryqw.h"
#include "searchui/querywidgets/sacredqw.h"
#include "searchui/querywidgets/strangewordsqw.h"
#include "searchui/querywidgets/tohfaqw.h"
#include "searchui/querywidgets/versesqw.h"
#include "searchui/xpushbutton.h"

#include <QPainter>
#include <QVBoxLayout>

QWContainer::QWContainer(QWidget* parent, bool closable, bool hasConnectionCombo, IQueryWidgetHost* host,
                         int connectionType, bool connectionLocked)
    : QWidget(parent), ui(new Ui::QWContainerClass), btnClose(nullptr), host(host), closable(closable),
      hasConnectionCombo(hasConnectionCombo), presetConnectionType(connectionType), connectionLocked(connectionLocked),
      currentWidget(nullptr)
{
    ui->setupUi(this);
    initialize();
}

QWContainer::~QWContainer()
{
    delete ui;
}

void QWContainer::initialize()
{
    if (!ui->widget->layout())
        new QVBoxLayout(ui->widget);

    if (closable) {
        btnClose = new XPushButton(this);
        btnClose->setObjectName(QStringLiteral("btnClose"));
        btnClose->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        btnClose->setMaximumSize(17, 17);
        ui->headerLayout->insertWidget(0, btnClose);
        connect(btnClose, &QPushButton::clicked, this, &QWContainer::on_btnCloseButton_clicked);
    }

    ui->cbConnType->setVisible(hasConnectionCombo);
    if (hasConnectionCombo) {
        ui->cbConnType->addItem(QStringLiteral("و"));
        ui->cbConnType->addItem(QStringLiteral("بدون"));
        ui->cbConnType->setCurrentIndex(presetConnectionType == 1 ? 0 : 1);
        if (connectionLocked)
            ui->cbConnType->setEnabled(false);
    }

    IndexKindsTable& kinds = IndexKindsTable::instance();
    for (int position = 0; position < IndexKindsTable::KindCount; ++position) {
        if (position == IndexKindsTable::Margins)
            continue;
        kinds.fill();
        const QString title = kinds.titleAt(position);
        ui->cbIndex->addItem(position == IndexKindsTable::Text ? title : QStringLiteral("فهرس ") + title);
        indexKinds.append(position);
    }
    ui->cbIndex->setCurrentIndex(0);
    on_cbIndex_currentIndexChanged(0);
}

QueryWidget* QWContainer::createQueryWidget(int comboIndex)
{
    if (comboIndex < 0 || comboIndex >= indexKinds.size())
        return nullptr;
    switch (indexKinds.at(comboIndex)) {
    case IndexKindsTable::Text:
        return new FullTextQW(nullptr, host);
    case IndexKindsTable::Sacred:
        return new SacredQW(nullptr, host);
    case IndexKindsTable::Contents:
        return new ContentsQW(nullptr, host);
    case IndexKindsTable::Famous:
        return new FamousQW(nullptr, host);
    case IndexKindsTable::Chains:
        return new ChainsQW(nullptr, host);
    case IndexKindsTable::Duals:
        return new DualsQW(nullptr, host);
    case IndexKindsTable::Connections:
        return new TohfaQW(nullptr, host);
    case IndexKindsTable::StrangeWords:
        return new StrangeWordsQW(nullptr, host);
    case IndexKindsTable::Places:
        return new PlacesQW(nullptr, host);
    case IndexKindsTable::Dates:
        return new DatesQW(nullptr, host);
    case IndexKindsTable::Communities:
        return new CommunitiesQW(nullptr, host);
    case IndexKindsTable::MatenNames:
        return new MatenNamesQW(nullptr, host);
    case IndexKindsTable::Garh:
        return new GarhQW(nullptr, host);
    case IndexKindsTable::Poet:
        return new PoetryQW(nullptr, host);
    case IndexKindsTable::Verses:
        return new VersesQW(nullptr, host);
    default:
        // The margins kind has no panel.
        return nullptr;
    }
}

QComboBox* QWContainer::indexCombo() const
{
    return ui->cbIndex;
}

QComboBox* QWContainer::connectionCombo() const
{
    return ui->cbConnType;
}

QWidget* QWContainer::widgetArea() const
{
    return ui->widget;
}

QueryWidget* QWContainer::queryWidget() const
{
    QLayout* layout = ui->widget->layout();
    if (!layout || layout->count() == 0)
        return nullptr;
    QLayoutItem* item = layout->itemAt(0);
    return item ? qobject_cast<QueryWidget*>(item->widget()) : nullptr;
}

bool QWContainer::resolveValues()
{
    QueryWidget* w = queryWidget();
    return w && w->ResolveParamsValues();
}

int QWContainer::connectionType() const
{
    if (hasConnectionCombo)
        return ui->cbConnType->currentIndex() + 1;
    return presetConnectionType;
}

bool QWContainer::getParams(QMap<QString, QString>& map)
{
    QueryWidget* w = queryWidget();
    if (!w || !w->getParams(map))
        return false;
    switch (connectionType()) {
    case 1:
        map.insert(QStringLiteral("_connectionType"), QStringLiteral("and"));
        break;
    case 2:
        map.insert(QStringLiteral("_connectionType"), QStringLiteral("without"));
        break;
    default:
        map.insert(QStringLiteral("_connectionType"), QStringLiteral("none"));
        break;
    }
    return true;
}

void QWContainer::on_cbIndex_currentIndexChanged(int index)
{
    if (QueryWidget* old = queryWidget()) {
        old->hide();
        ui->widget->layout()->removeWidget(old);
        old->setParent(nullptr);
        old->deleteLater();
        if (currentWidget == old)
            currentWidget = nullptr;
    }
    emit SelectedIndexChanged(index);
    if (index == -1)
        return;
    currentWidget = createQueryWidget(index);
    if (currentWidget) {
        connect(currentWidget, &QueryWidget::submitValues, this, &QWContainer::parametersValuesSubmitted);
        ui->widget->layout()->addWidget(currentWidget);
    }
}

void QWContainer::on_btnCloseButton_clicked()
{
    if (emit CloseClicked(this)) {
        close();
        emit Closed(this);
    }
}

void QWContainer::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
}

void QWContainer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const int y0 = mapFromGlobal(ui->cbIndex->mapToGlobal(QPoint(0, 0))).y();
    const int comboHeight = ui->cbIndex->height();

    painter.setPen(QColor(QStringLiteral("black")));
    painter.drawRects(QVector<QRect>{QRect(QPoint(4, y0 + comboHeight / 2), QPoint(w - 5, h - 6))});
    const QRect band(4, y0 - 4, w - 8, y0 + comboHeight - 2);
    painter.fillRect(band, QBrush(QColor(204, 199, 186, 255), Qt::SolidPattern));
    painter.drawRect(band);
}

void QWContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit SizeChanged();
}

void QWContainer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}
