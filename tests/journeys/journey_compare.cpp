// Journey: the reader compares two open hadiths side by side, closes the
// comparison, and closes a second one the moment it opens, while its sides load.
#include "journey.h"

#include <QThread>

namespace journey {
namespace {

const QString kBook = QStringLiteral("صحيح البخارى");
const QString kChapter = QStringLiteral("كتاب بدء الوحى");
const QString kChoiceTitle = QStringLiteral("اختيار الأحاديث");
const QString kComparison = QStringLiteral("مقارنة");

bool textTab(const UiEntry& e, const QString& caption)
{
    return e.kind == QLatin1String("tab") && e.objectName.isEmpty() && e.text.startsWith(caption);
}

class Compare : public Journey {
protected:
    // The choice dialog of the open text's button, the second side set to hadith 1.
    void chooseSides(const QString& shot)
    {
        ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnCompareTo") && e.has('e'); }));
        XWindowInfo dialog;
        ASSERT_TRUE(x->waitForWindowTitled(kChoiceTitle, kStepMs, &dialog)) << "no choice dialog";
        const Probe probe = folder.probe();
        ASSERT_TRUE(probe.waitFor(
            [](const UiEntry& e) { return named(e, "cbFirst") && e.text.startsWith(QStringLiteral("حديث ٢ ")); },
            kStepMs))
            << "the first side is not the open text";
        ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "cbSecond"); }));
        ASSERT_TRUE(click([](const UiEntry& e) {
            return e.kind == QLatin1String("item") && e.className == QLatin1String("QComboBoxListView")
                   && e.text.startsWith(QStringLiteral("حديث ١ "));
        }));
        ASSERT_TRUE(probe.waitFor(
            [](const UiEntry& e) { return named(e, "cbSecond") && e.text.startsWith(QStringLiteral("حديث ١ ")); },
            kStepMs));
        if (!shot.isEmpty()) {
            EXPECT_TRUE(saveScreen(x->grab(dialog.frame), shot));
        }
    }

    // The close button on the comparison's tab.
    bool comparisonCloseButton(UiEntry* button)
    {
        const QList<UiEntry> all = folder.probe().snapshot();
        for (const UiEntry& tab : all) {
            if (!textTab(tab, kComparison))
                continue;
            for (const UiEntry& e : all)
                if (e.className == QLatin1String("CloseButton") && tab.rect.contains(e.rect.center())) {
                    *button = e;
                    return true;
                }
        }
        return false;
    }

    bool comparisonOpen()
    {
        for (const UiEntry& e : folder.probe().snapshot())
            if (textTab(e, kComparison))
                return true;
        return false;
    }
};

TEST_F(Compare, sideBySideThenClosedAndClosedWhileLoading)
{
    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    openHadith(kBook, kChapter, QStringLiteral("١"));
    if (HasFatalFailure())
        return;
    openHadith(kBook, kChapter, QStringLiteral("٢"));
    if (HasFatalFailure())
        return;

    chooseSides(QStringLiteral("05-compare-choice"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("موافق")));
    ASSERT_TRUE(waitForCurrentTab(kComparison)) << "no comparison tab";
    // Both sides loaded: two reading panes, each with its text and its source line.
    const Probe probe = folder.probe();
    ASSERT_TRUE(probe.waitFor(
        [&](const UiEntry&) {
            int panes = 0;
            for (const UiEntry& e : probe.snapshot())
                panes += named(e, "HadithViewClass") ? 1 : 0;
            return panes == 2;
        },
        kStepMs))
        << "the comparison does not show two reading panes";
    shoot(QStringLiteral("05-compare-side-by-side"));

    UiEntry close;
    ASSERT_TRUE(comparisonCloseButton(&close)) << "the comparison's tab has no close button";
    ASSERT_TRUE(x->click(close.centre()));
    ASSERT_TRUE(probe.waitFor([&](const UiEntry&) { return !comparisonOpen(); }, kStepMs)) << "the comparison stayed";

    // Again, and its tab's close button is pressed right after "موافق", before
    // the two loads have come back: one burst of input, no wait between.
    chooseSides(QString());
    if (HasFatalFailure())
        return;
    UiEntry ok;
    ASSERT_TRUE(probe.waitFor(QStringLiteral("widget"), QStringLiteral("موافق"), kStepMs, &ok));
    ASSERT_TRUE(x->xdo({QStringLiteral("mousemove"), QString::number(ok.centre().x()), QString::number(ok.centre().y()),
                        QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
                        QString::number(close.centre().x()), QString::number(close.centre().y()),
                        QStringLiteral("click"), QStringLiteral("1")}));
    // The tab is fixed while its sides load, so a press that lands before
    // they are back is refused (a slow build shows it); once they are, it closes.
    if (!probe.waitFor([&](const UiEntry&) { return !comparisonOpen(); }, kStepMs)) {
        UiEntry again;
        ASSERT_TRUE(
            probe.waitFor([&](const UiEntry&) { return comparisonCloseButton(&again) && again.has('e'); }, kStepMs))
            << "the comparison's close button stayed disabled";
        ASSERT_TRUE(x->click(again.centre()));
    }
    ASSERT_TRUE(probe.waitFor([&](const UiEntry&) { return !comparisonOpen(); }, kStepMs))
        << "the comparison closed while loading stayed open";
    shoot(QStringLiteral("05-compare-closed-while-loading"));
    // The window goes on: the two texts are still open and the first can be read.
    ASSERT_TRUE(click([](const UiEntry& e) { return textTab(e, QStringLiteral("حديث ١ ")); }));
    EXPECT_TRUE(waitForCurrentTab(QStringLiteral("حديث ١ ")));
    EXPECT_TRUE(waitForTextShown());

    closeMainWindow(main);
}

} // namespace
} // namespace journey
