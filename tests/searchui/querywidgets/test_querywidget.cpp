/*
 * Checks what the QueryWidget base does around the methods a panel overrides, using a probe that
 * records each call. getParams resolves first and fills only when that succeeded, and a widget
 * marked as resolved skips straight to filling. Return or Enter in a child field runs beforeSubmit
 * and then emits submitValues, leaving the resolving to whoever receives the signal. The call
 * order in the probe's list is what most checks compare.
 */
#include "searchui/querywidgets/querywidget.h"
#include "tests/searchui/querywidgets/uihelpers.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Records the calls the base makes; resolves as told.
class ProbeQW : public QueryWidget {
public:
    explicit ProbeQW(bool answer = true) : QueryWidget(nullptr, nullptr), answer(answer)
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
    }
    bool resolveParams() override
    {
        calls << "resolve";
        return answer;
    }
    bool fillParams(QMap<QString, QString>& map) override
    {
        calls << "fill";
        map["_entityType"] = "probe";
        return true;
    }
    void beforeSubmit() override { calls << "before"; }

    bool answer;
    QLineEdit* edit;
    QStringList calls;
};

class QueryWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { testutil::ensureWidgetApp(testutil::kArabicLocale); }
};

TEST_F(QueryWidgetTest, ResolvedWidgetSkipsResolveAndFillsAtOnce)
{
    // The probe would answer false, so the success below can only come from skipping
    // resolveParams.
    ProbeQW w(false);
    w.setResolved(true);
    QMap<QString, QString> map;
    EXPECT_TRUE(w.ResolveParamsValues());
    EXPECT_TRUE(w.getParams(map));
    // Two calls on the widget and one entry: ResolveParamsValues touched neither hook, and
    // getParams only filled.
    EXPECT_EQ(w.calls, QStringList{"fill"});
    EXPECT_EQ(map.value("_entityType"), "probe");

    // Unlocked again, the next search resolves anew.
    w.setResolved(false);
    w.calls.clear();
    EXPECT_FALSE(w.ResolveParamsValues());
    EXPECT_EQ(w.calls, QStringList{"resolve"});
}

TEST_F(QueryWidgetTest, FailedResolveLeavesTheMapUntouched)
{
    ProbeQW w(false);
    QMap<QString, QString> map{{"keep", "1"}};
    EXPECT_FALSE(w.getParams(map));
    EXPECT_EQ(w.calls, QStringList{"resolve"});
    EXPECT_EQ(map, (QMap<QString, QString>{{"keep", "1"}}));
}

TEST_F(QueryWidgetTest, ReturnAndKeypadEnterSubmitAfterTheHookWithoutResolving)
{
    ProbeQW w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.edit->setFocus();
    QSignalSpy spy(&w, &QueryWidget::submitValues);
    // The hook must have run by the time the signal arrives.
    QStringList seenAtSignal;
    // A direct connection runs the lambda during the emit, so it copies the calls made up to that
    // moment.
    QObject::connect(&w, &QueryWidget::submitValues, [&]() { seenAtSignal = w.calls; });

    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(seenAtSignal, QStringList{"before"});

    QTest::keyClick(w.edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(w.calls.contains("resolve"));
}

TEST_F(QueryWidgetTest, DisabledWidgetIgnoresReturn)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The layout hands both probes to the window, which deletes them, so they are not freed here.
    auto* locked = new ProbeQW;
    auto* last = new ProbeQW;
    layout->addWidget(locked);
    layout->addWidget(last);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    locked->edit->setFocus();
    ASSERT_TRUE(locked->edit->hasFocus());
    locked->setEnabled(false); // the panel stack locks it: the focus must leave
    QSignalSpy lockedSpy(locked, &QueryWidget::submitValues);
    QSignalSpy lastSpy(last, &QueryWidget::submitValues);

    // A disabled widget does not take the focus, even when asked directly.
    locked->edit->setFocus();
    EXPECT_FALSE(locked->edit->hasFocus());
    // Keys go wherever the focus is; none of them reaches the locked widget.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Return);
    EXPECT_EQ(lockedSpy.count(), 0);
    // The Return above may have landed in the other probe, so its count is taken here and the next
    // check is relative: 1 before means 2 after.
    const int before = lastSpy.count();
    last->edit->setFocus();
    QTest::keyClick(last->edit, Qt::Key_Return);
    EXPECT_EQ(lockedSpy.count(), 0);
    EXPECT_EQ(lastSpy.count(), before + 1);
}

TEST_F(QueryWidgetTest, LayoutTurnsRightToLeftShortlyAfterConstruction)
{
    ProbeQW w;
    w.setLayoutDirection(Qt::LeftToRight); // as a form might leave it
    EXPECT_EQ(w.layoutDirection(), Qt::LeftToRight);
    // The base turns the layout later, from the event loop, so the test polls for up to 100 waits
    // of 10 ms, about a second, and stops as soon as it has turned.
    for (int i = 0; i < 100 && w.layoutDirection() != Qt::RightToLeft; ++i)
        QTest::qWait(10);
    EXPECT_EQ(w.layoutDirection(), Qt::RightToLeft);
    // The child never had a direction of its own and follows its parent.
    EXPECT_EQ(w.edit->layoutDirection(), Qt::RightToLeft);
}

} // namespace
