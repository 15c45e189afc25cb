// Journey: the reader selects words of the open hadith with the mouse, asks
// its menu to search for them, and gets a result that holds this hadith, with
// the words marked when the row is opened.
#include "journey.h"

#include <QThread>

namespace journey {
namespace {

const QString kBook = QStringLiteral("صحيح البخارى");

using SearchFromText = Journey;

TEST_F(SearchFromText, selectedWordsFindTheirHadith)
{
    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    openHadith(kBook, QStringLiteral("كتاب بدء الوحى"), QStringLiteral("١"));
    if (HasFatalFailure())
        return;
    const Probe probe = folder.probe();
    UiEntry text;
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "teText"); }, kStepMs, &text));

    // A drag along the first line from its start, on the right: its first words.
    const int y = text.rect.top() + 50;
    const int from = text.rect.right() - 22;
    const int to = text.rect.right() - 380;
    ASSERT_TRUE(
        x->xdo({QStringLiteral("mousemove"), QString::number(from), QString::number(y), QStringLiteral("mousedown"),
                QStringLiteral("1"), QStringLiteral("mousemove"), QString::number((from + to) / 2), QString::number(y),
                QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousemove"), QString::number(to),
                QString::number(y), QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mouseup"),
                QStringLiteral("1")}));
    ASSERT_TRUE(x->click(QPoint((from + to) / 2, y), 3));
    UiEntry action;
    ASSERT_TRUE(probe.waitFor(QStringLiteral("action"), QStringLiteral("بحث فى النص"), kStepMs, &action))
        << "the selection has no search in its menu";
    shoot(QStringLiteral("04-search-from-text-selection"));
    ASSERT_TRUE(x->click(action.centre()));

    // A result tab whose query is the selected words, holding this hadith.
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("نتيجة بحث"))) << "no result tab";
    UiEntry information;
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "lblInformation"); }, kStepMs, &information));
    EXPECT_TRUE(information.text.contains(QStringLiteral("فهرس النص عن (حدثنا الحميدى")))
        << "the query is not the selected words: " << information.text.toStdString();
    UiEntry row;
    ASSERT_TRUE(probe.waitFor(
        [](const UiEntry& e) { return e.kind == QLatin1String("item") && e.objectName == QLatin1String("tvResult"); },
        kStepMs, &row))
        << "the result has no row";
    shoot(QStringLiteral("04-search-from-text-result"));

    ASSERT_TRUE(x->xdo({QStringLiteral("mousemove"), QString::number(row.centre().x()),
                        QString::number(row.centre().y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                        QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}));
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("حديث ١ ") + kBook)) << "the row did not open its hadith";
    ASSERT_TRUE(waitForTextShown());
    // Opened from the result, the pane marks the hits under its result button.
    EXPECT_TRUE(probe.waitFor(
        [](const UiEntry& e) {
            return e.className == QLatin1String("ColoredPushButton") && e.text == QStringLiteral("نتيجة البحث")
                   && e.has('c');
        },
        kStepMs))
        << "the hits are not marked";
    shoot(QStringLiteral("04-search-from-text-hit-marked"));

    // The result is not saved: closing asks, and "نعم ( خروج بلا حفظ)" leaves.
    ASSERT_TRUE(x->activate(main.id));
    ASSERT_TRUE(x->keys({QStringLiteral("alt+F4")}));
    XWindowInfo warning;
    ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("تحذير"), kStepMs, &warning)) << "no unsaved-result question";
    EXPECT_TRUE(saveScreen(x->grab(warning.frame), QStringLiteral("04-search-from-text-unsaved-question")));
    ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("نعم ( خروج بلا حفظ)")));
    ASSERT_TRUE(folder.controller().waitForExit(kStepMs)) << "the viewer did not close";
    EXPECT_EQ(folder.viewerExitCode(), 0);
    // Every connection was used and closed on the thread that opened it.
    EXPECT_FALSE(folder.output().contains(QStringLiteral("does not belong to the calling thread")))
        << folder.output().toStdString();
}

} // namespace
} // namespace journey
