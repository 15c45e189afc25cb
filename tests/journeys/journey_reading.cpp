// Journey: the reader opens a book from the content tree and reads in it:
// first hadith of a chapter, next and previous, a hadith by its number typed in
// Arabic-Indic digits, its notes, and the marks of the places it names.
#include "journey.h"

#include <QRegularExpression>
#include <QThread>

namespace journey {
namespace {

const QString kBook = QStringLiteral("صحيح البخارى");
const QString kChapter = QStringLiteral("كتاب بدء الوحى");

using Reading = Journey;

TEST_F(Reading, treeFirstHadithNextPreviousGoToNotesAndPlaceMarks)
{
    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    const Probe probe = folder.probe();

    // The book opens in the tree by its arrow (on the right, the tree reads right to left).
    const QString chapterPath = kBook + QStringLiteral(" / ") + kChapter;
    UiEntry chapter;
    ASSERT_TRUE(expandInTree(kBook, chapterPath, &chapter)) << "the book did not open in the tree";
    shoot(QStringLiteral("02-reading-tree-expanded"));

    // The chapter's menu opens its first hadith in a text tab.
    ASSERT_TRUE(x->click(chapter.centre(), 3));
    ASSERT_TRUE(clickText(QStringLiteral("action"), QStringLiteral("عرض أول حديث")));
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("حديث ١ ") + kBook)) << "the first hadith did not open";
    ASSERT_TRUE(waitForTextShown()) << "the text did not load";
    shoot(QStringLiteral("02-reading-first-hadith"));

    // Next twice, previous once.
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnNext"); }));
    EXPECT_TRUE(waitForCurrentTab(QStringLiteral("حديث ٢ ")));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnNext"); }));
    EXPECT_TRUE(waitForCurrentTab(QStringLiteral("حديث ٣ ")));
    shoot(QStringLiteral("02-reading-next-hadith-3"));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnPrevious"); }));
    EXPECT_TRUE(waitForCurrentTab(QStringLiteral("حديث ٢ ")));
    shoot(QStringLiteral("02-reading-previous-hadith-2"));

    // A hadith by its number, typed in Arabic-Indic digits in the chapter menu's box.
    openHadith(kBook, kChapter, QStringLiteral("٣"), QStringLiteral("02-reading-go-to-box"));
    if (HasFatalFailure())
        return;

    // Its notes: the sample marks no word of the text as a note's, so the tab is chosen.
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("الهوامش")));
    EXPECT_TRUE(probe.waitFor(
        [](const UiEntry& e) {
            return e.kind == QLatin1String("tab") && e.text == QStringLiteral("الهوامش") && e.has('c');
        },
        kStepMs));
    shoot(QStringLiteral("02-reading-notes-tab"));

    // The places' marks come and go with their button.
    UiEntry text;
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "teText"); }, kStepMs, &text));
    QThread::msleep(300);
    const QImage unmarked = x->grab(text.rect);
    const auto placesButton = [](const UiEntry& e) {
        return e.className == QLatin1String("ColoredPushButton") && e.text == QStringLiteral("الأماكن والبلدان");
    };
    ASSERT_TRUE(click(placesButton));
    EXPECT_TRUE(probe.waitFor([&](const UiEntry& e) { return placesButton(e) && e.has('c'); }, kStepMs))
        << "the places' button did not stay down";
    shoot(QStringLiteral("02-reading-places-marked"));
    const QImage marked = x->grab(text.rect);
    EXPECT_NE(marked, unmarked) << "no mark appeared on the text";
    ASSERT_TRUE(click(placesButton));
    EXPECT_TRUE(probe.waitFor([&](const UiEntry& e) { return placesButton(e) && !e.has('c'); }, kStepMs));
    QThread::msleep(300);
    EXPECT_EQ(x->grab(text.rect), unmarked) << "the marks did not go";

    closeMainWindow(main);

    // Standard error of the programs: the forms' connection by name finds a
    // signal for every slot it tries (the two the README lists are kept out),
    // and the X connection reports no error on the viewer's own windows. The
    // server's client bits (above 21 with its 256 clients) name the owner: Qt
    // asking the place of a window manager's frame that the manager has just
    // destroyed, as it lets a closed window go, meets a window of another
    // client, a race of the two that no program of ours can close.
    const QString output = folder.output();
    EXPECT_TRUE(output.contains(QStringLiteral("seconds elapsed"))) << "the viewer's standard error is not here";
    const QRegularExpression resource(QStringLiteral("resource id: (\\d+)"));
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.contains(QStringLiteral("connectSlotsByName"))) << line.toStdString();
        if (!line.contains(QStringLiteral("XCB error")))
            continue;
        const QRegularExpressionMatch id = resource.match(line);
        const bool othersWindow = line.contains(QStringLiteral("BadWindow")) && id.hasMatch()
                                  && (id.captured(1).toULong() >> 21) != (main.id >> 21);
        EXPECT_TRUE(othersWindow) << line.toStdString();
    }
}

} // namespace
} // namespace journey
