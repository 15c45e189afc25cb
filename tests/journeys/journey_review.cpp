// Journey: the index review renames a place; the places panel of the search
// page then offers the new name and no longer the old one, also after a restart.
#include "journey.h"

#include <QThread>

namespace journey {
namespace {

const QString kOldName = QStringLiteral("غار حراء");
const QString kNewName = QStringLiteral("جبل حراء");
const QString kReview = QStringLiteral("مراجعة الفهارس");

bool completion(const UiEntry& e, const QString& text)
{
    return e.kind == QLatin1String("item") && e.className == QLatin1String("QListView") && e.text == text;
}

class Review : public Journey {
protected:
    // Chooses the kind of the search page's first panel.
    void choosePanel(const QString& kind)
    {
        ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "cbIndex"); }));
        ASSERT_TRUE(click([&](const UiEntry& e) {
            return e.kind == QLatin1String("item") && e.className == QLatin1String("QComboBoxListView")
                   && e.text == kind;
        }));
        ASSERT_TRUE(
            folder.probe().waitFor([&](const UiEntry& e) { return named(e, "cbIndex") && e.text == kind; }, kStepMs));
    }

    // Types `text` into a places panel of the search page; `fresh` chooses the
    // panel anew (a panel reads the names when it is made).
    void typePlace(const QString& text, bool fresh)
    {
        ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
        const Probe probe = folder.probe();
        const QString panel = QStringLiteral("فهرس الأماكن والبلدان");
        const bool shown = probe.waitFor([&](const UiEntry& e) { return named(e, "cbIndex") && e.text == panel; }, 0);
        if (shown && fresh)
            choosePanel(QStringLiteral("النص"));
        if (!shown || fresh)
            choosePanel(panel);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(typeInto("lePlace", text)) << "the places panel does not hold the typed name";
    }

    // True when the panel's completion offers `name` (waited for up to `ms`).
    bool offered(const QString& name, int ms)
    {
        return folder.probe().waitFor([&](const UiEntry& e) { return completion(e, name); }, ms);
    }
};

TEST_F(Review, renamedPlaceIsWhatThePlacesPanelResolves)
{
    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    const Probe probe = folder.probe();
    // Before: the old name is offered.
    typePlace(QStringLiteral("غار"), false);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(offered(kOldName, kStepMs)) << "the places panel does not know the place before the rename";
    ASSERT_TRUE(x->keys({QStringLiteral("Escape")}));

    // No menu or key offers the review: its action is triggered.
    ASSERT_TRUE(probe.trigger(QStringLiteral("actionFilterIndices"))) << "no index review action";
    ASSERT_TRUE(waitForCurrentTab(kReview)) << "the review did not open";
    EXPECT_TRUE(probe.waitFor(
        [](const UiEntry& e) {
            return e.className == QLatin1String("QComboBox") && e.text == QStringLiteral("الأماكن");
        },
        kStepMs))
        << "the review does not show the places";
    ASSERT_TRUE(click([](const UiEntry& e) {
        return e.kind == QLatin1String("item") && e.objectName == QLatin1String("lwItems") && e.text == kOldName;
    }));
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "leItemText") && e.text == kOldName; }, kStepMs));
    ASSERT_TRUE(typeInto("leItemText", kNewName));
    shoot(QStringLiteral("07-review-renaming"));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "pbSave") && e.has('e'); })) << "saving is off";
    ASSERT_TRUE(probe.waitFor(
        [](const UiEntry& e) {
            return e.kind == QLatin1String("item") && e.objectName == QLatin1String("lwItems") && e.text == kNewName;
        },
        kStepMs))
        << "the list does not show the new name";
    shoot(QStringLiteral("07-review-renamed"));

    // A places panel chosen now resolves the new name, and the old one no more.
    typePlace(kNewName.left(3), true);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(offered(kNewName, kStepMs)) << "the places panel does not offer the new name";
    shoot(QStringLiteral("07-places-panel-offers-new-name"));
    ASSERT_TRUE(x->keys({QStringLiteral("Escape")}));
    typePlace(QStringLiteral("غار"), false);
    if (HasFatalFailure())
        return;
    QThread::msleep(1000); // the completion had come within this before the rename
    EXPECT_FALSE(offered(kOldName, 0)) << "the old name is still offered";
    ASSERT_TRUE(x->keys({QStringLiteral("Escape")}));
    closeMainWindow(main);
    if (HasFatalFailure())
        return;

    // The name was stored: a new start knows it.
    ASSERT_TRUE(folder.startController(*x));
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStartMs, &main));
    typePlace(kNewName.left(3), false);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(offered(kNewName, kStepMs)) << "the new name was lost with the restart";
    ASSERT_TRUE(x->keys({QStringLiteral("Escape")}));
    closeMainWindow(main);
}

} // namespace
} // namespace journey
