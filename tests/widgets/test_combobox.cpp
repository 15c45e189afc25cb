/*
 * Exercises a combo box that behaves as a clickable label with a small arrow zone, through
 * simulated clicks, hover events and its popup list. A click in the zone opens the popup if there
 * are items; elsewhere it emits the clicked signals. A pick in the popup first asks the receivers
 * of currentIndexChanging, who may veto it, and only then changes the row and emits
 * currentIndexChanged. Changes made by code stay silent. Each opening creates a new list view, so
 * tests fetch popupView() again after showPopup().
 */
#include "widgets/combobox.h"
#include "tests/testutil/widgetapp.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

class ComboBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testutil::ensureWidgetApp(); }
};

void sendEnter(QWidget* w)
{
    QEvent e(QEvent::Enter);
    QCoreApplication::sendEvent(w, &e);
}

void fill(ComboBox& c, int n)
{
    // Data is ten times the row, so a test can't mistake one for the other: row 2 carries 20.
    for (int i = 0; i < n; ++i)
        c.addItem(QStringLiteral("باب %1").arg(i), i * 10);
}

// Opens the popup and clicks the given row in it.
void pick(ComboBox& c, int row)
{
    c.showPopup();
    ListView* view = c.popupView();
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(view, nullptr);
    // visualRect is in viewport coordinates, which is why the click goes to the viewport and not
    // to the view itself.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

TEST_F(ComboBoxTest, EmptyComboShowsLabelTextAndEveryClickEmitsBothSignals)
{
    ComboBox c;
    c.setText(QStringLiteral("الكتاب"));
    c.resize(120, 24);
    c.show();
    EXPECT_EQ(c.displayText(), QStringLiteral("الكتاب"));
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.cursor().shape(), Qt::PointingHandCursor);

    const QSize rest = c.sizeHint();
    sendEnter(&c);
    EXPECT_EQ(c.sizeHint(), rest) << "no arrow box without items";

    QStringList order;
    ComboBox* sender = nullptr;
    QObject::connect(&c, qOverload<>(&ComboBox::clicked), [&] { order << "plain"; });
    QObject::connect(&c, qOverload<ComboBox*>(&ComboBox::clicked), [&](ComboBox* s) {
        order << "self";
        sender = s;
    });
    // With items, x = 2 and x = 8 at this height would fall in the arrow zone and open the popup.
    // Without items the whole width counts as a click.
    for (int x : {2, 8, 60}) {
        order.clear();
        QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, QPoint(x, 12));
        EXPECT_EQ(order, QStringList({"plain", "self"})) << "x=" << x;
    }
    EXPECT_EQ(sender, &c);
    EXPECT_FALSE(c.isPopupVisible());

    // A release without a left press on the combo is not a click.
    order.clear();
    QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, QPoint(60, 12));
    EXPECT_TRUE(order.isEmpty());
}

TEST_F(ComboBoxTest, OnlyAReleaseStrictlyInsideTheArrowZoneOpensThePopup)
{
    struct Case {
        QPoint pos;
        bool opens;
    };
    // For a combo 24 pixels high the zone spans x 1 to 14 and y 1 to 22. The cases sit on both
    // sides of each edge: (14,22) opens, while (15,12) and (5,23) do not.
    const Case cases[] = {
        {{5, 12}, true}, {{1, 1}, true},   {{14, 22}, true},  {{0, 12}, false},  {{15, 12}, false},
        {{5, 0}, false}, {{5, 23}, false}, {{16, 12}, false}, {{80, 12}, false},
    };
    for (const Case& k : cases) {
        // A new combo for each case keeps an open popup or a pending press from reaching the next
        // one.
        ComboBox c;
        fill(c, 3);
        c.resize(120, 24);
        c.show();
        QSignalSpy clicks(&c, qOverload<>(&ComboBox::clicked));
        QTest::mouseClick(&c, Qt::LeftButton, Qt::NoModifier, k.pos);
        EXPECT_EQ(c.isPopupVisible(), k.opens) << k.pos.x() << "," << k.pos.y();
        // A release does one thing or the other: it opens the popup without a click signal, or
        // clicks without opening.
        EXPECT_EQ(clicks.count(), k.opens ? 0 : 1) << k.pos.x() << "," << k.pos.y();
        c.hidePopup();
    }
}

TEST_F(ComboBoxTest, HoverWidensTheHintForTheArrowBox)
{
    ComboBox c;
    fill(c, 2);
    c.show();
    const QSize rest = c.sizeHint();
    const QFontMetrics fm(c.font());
    // The hint follows the current text plus 4 pixels each way: a text 30 wide in a font 15 high
    // gives 34 by 19.
    EXPECT_EQ(rest, QSize(fm.boundingRect(c.displayText()).width() + 4, fm.height() + 4));
    EXPECT_EQ(c.minimumSizeHint(), rest);
    sendEnter(&c);
    EXPECT_TRUE(c.isHovered());
    EXPECT_EQ(c.sizeHint().width(), rest.width() + 17);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&c, &leave);
    EXPECT_EQ(c.sizeHint(), rest);
}

TEST_F(ComboBoxTest, PickingAsksFirstAndAVetoKeepsTheCurrentItem)
{
    ComboBox c;
    fill(c, 4);
    c.resize(120, 24);
    c.show();

    QList<int> changing;
    bool vetoNext = true;
    // The veto flag arrives as false and the receiver answers by writing through the pointer, so
    // the slot has to run directly, before the emit returns.
    QObject::connect(&c, &ComboBox::currentIndexChanging, [&](int row, bool* veto) {
        EXPECT_FALSE(*veto);
        EXPECT_EQ(c.currentIndex(), 0) << "nothing changes before the receivers are asked";
        changing << row;
        *veto = vetoNext;
    });
    QSignalSpy changed(&c, &ComboBox::currentIndexChanged);

    pick(c, 2);
    EXPECT_EQ(changing, QList<int>({2}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(c.currentIndex(), 0);
    EXPECT_FALSE(c.isPopupVisible()) << "a vetoed pick still closes the popup";

    vetoNext = false;
    // Drops the first receiver, whose check that the current row is 0 would fail on the third
    // pick, and which would record each row a second time. The spy listens to another signal and
    // stays connected.
    QObject::disconnect(&c, &ComboBox::currentIndexChanging, nullptr, nullptr);
    QObject::connect(&c, &ComboBox::currentIndexChanging, [&](int row, bool*) { changing << row; });
    pick(c, 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(c.currentIndex(), 2);
    EXPECT_EQ(c.displayText(), QStringLiteral("باب 2"));
    EXPECT_EQ(c.itemData(2).toInt(), 20);

    // The row that is already current is picked again: both signals again.
    pick(c, 2);
    // Three entries for the vetoed, the accepted and the repeated pick; the vetoed one is missing
    // from the changed count, which is therefore 2.
    EXPECT_EQ(changing, QList<int>({2, 2, 2}));
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ComboBoxTest, SetCurrentIndexAndAddItemNeverEmit)
{
    ComboBox c;
    // Connected before the first addItem, so a signal sent when that item becomes current would be
    // counted.
    QSignalSpy changed(&c, &ComboBox::currentIndexChanged);
    c.addItem(QStringLiteral("أ"), 1);
    EXPECT_EQ(c.currentIndex(), 0) << "the first item becomes current";
    c.addItem(QStringLiteral("ب"), 2);
    EXPECT_EQ(c.currentIndex(), 0);
    c.setCurrentIndex(1);
    EXPECT_EQ(c.currentIndex(), 1);
    // Valid rows are 0 and 1. Anything else is ignored, so -1 does not clear the selection.
    for (int bad : {-1, 2, 50}) {
        c.setCurrentIndex(bad);
        EXPECT_EQ(c.currentIndex(), 1) << bad;
    }
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(c.itemText(5), QString());
    EXPECT_FALSE(c.itemData(-1).isValid());
}

TEST_F(ComboBoxTest, ClearKeepsTheCurrentRowForTheRefill)
{
    ComboBox c;
    c.setText(QStringLiteral("نص"));
    fill(c, 4);
    c.setCurrentIndex(2);
    c.clear();
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.displayText(), QStringLiteral("نص")) << "no items: the label's own text";
    c.addItem(QStringLiteral("جديد"), 0);
    // After clear() the current row can lie beyond count(): row 2 with a single item. Code that
    // uses currentIndex() as a subscript must allow for that; the text accessors return an empty
    // string.
    EXPECT_EQ(c.currentIndex(), 2);
    EXPECT_EQ(c.displayText(), QString()) << "the kept row lies past the end";
    c.addItem(QStringLiteral("ثان"), 1);
    c.addItem(QStringLiteral("ثالث"), 2);
    EXPECT_EQ(c.displayText(), QStringLiteral("ثالث"));
}

TEST_F(ComboBoxTest, PopupHangsBelowAlignedToTheRightEdge)
{
    QWidget window;
    window.resize(400, 300);
    // The window is the parent and deletes the combo. Being a child at an offset, it also makes
    // the popup position depend on mapping to global coordinates.
    ComboBox* c = new ComboBox(&window);
    c->setGeometry(200, 40, 120, 24);
    fill(*c, 3);
    window.show();
    c->showPopup();
    ListView* view = c->popupView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isWindow());
    EXPECT_TRUE(view->windowFlags() & Qt::Popup);
    const QPoint g = c->mapToGlobal(QPoint(0, 0));
    const QRect geo = view->geometry();
    // Written as x plus width because QRect::right() is one less than that.
    EXPECT_EQ(geo.x() + geo.width(), g.x() + c->width());
    EXPECT_EQ(geo.y(), g.y() + c->height());
    const QFontMetrics fm(c->font());
    EXPECT_EQ(geo.height(), fm.height() * 3 + 4);
    EXPECT_EQ(view->currentIndex().row(), 0);

    // Each opening builds a new list.
    QPointer<ListView> first = view;
    c->hidePopup();
    c->showPopup();
    EXPECT_NE(c->popupView(), first.data());
    // No event loop runs in the test, so the old list's deferred deletion has to be flushed by
    // hand. The QPointer turns null once the object is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    // Escape closes it.
    QTest::keyClick(c->popupView(), Qt::Key_Escape);
    EXPECT_FALSE(c->isPopupVisible());
    // Closing only hides the list: popupView() still returns it.
    EXPECT_FALSE(c->popupView()->isVisible());
}

TEST_F(ComboBoxTest, LongListsScrollInAPopupOfAtMost250Pixels)
{
    ComboBox c;
    fill(c, 40);
    c.resize(300, 24);
    c.show();
    c.setCurrentIndex(35);
    c.showPopup();
    ListView* view = c.popupView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->height(), 250);
    EXPECT_GE(view->width(), 300);
    QCoreApplication::processEvents();
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
    // Intersecting is enough, so a partly visible row passes.
    EXPECT_TRUE(view->visualRect(view->model()->index(35, 0)).intersects(view->viewport()->rect()))
        << "the current row is scrolled into view";
    c.hidePopup();
}

TEST_F(ComboBoxTest, PopupIsAsWideAsItsWidestItem)
{
    ComboBox c;
    c.addItem(QStringLiteral("ق"), 0);
    const QString wide = QStringLiteral("كتاب الإيمان باب من الدين الفرار من الفتن");
    c.addItem(wide, 1);
    // Narrower than the long text, which is not the current item either, so the width must come
    // from measuring the items, not from the combo or its displayed text.
    c.resize(40, 24);
    c.show();
    c.showPopup();
    const QFontMetrics fm(c.font());
    EXPECT_EQ(c.popupView()->width(), fm.boundingRect(wide).width() + 16);
    c.hidePopup();
}

TEST_F(ComboBoxTest, ModelGivesItemTextsForTheDisplayRoleOnly)
{
    ComboBox c;
    fill(c, 2);
    c.showPopup();
    QAbstractItemModel* m = c.popupView()->model();
    EXPECT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->columnCount(), 1);
    EXPECT_EQ(m->data(m->index(1, 0)).toString(), QStringLiteral("باب 1"));
    EXPECT_FALSE(m->data(m->index(1, 0), Qt::EditRole).isValid());
    EXPECT_FALSE(m->data(QModelIndex()).isValid());
    c.hidePopup();
}

} // namespace
