// Journey: the reader searches the full text for a word, narrows the search
// with a place joined by "بدون", searches inside the first result, saves that
// search under a name and, after a restart, opens and deletes it.
#include "journey.h"

#include "storage/db/database.h"
#include "tests/testutil/testdata.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace journey {
namespace {

// In eight texts of six chapters of both books; two of them name Medina.
const QString kWord = QStringLiteral("إبراهيم");
const QString kPlace = QStringLiteral("المدينة");
// In six texts, two of which hold the first word.
const QString kInsideWord = QStringLiteral("سفيان");
const QString kSavedName = QStringLiteral("إبراهيم وسفيان");
const QString kPlacesPanel = QStringLiteral("فهرس الأماكن والبلدان");

QString arabicDigits(int n)
{
    QString s = QString::number(n);
    for (QChar& c : s)
        c = QChar(0x0660 + c.digitValue());
    return s;
}

QString withoutHarakat(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("[\\x{064B}-\\x{0652}]")));
    return s;
}

// What the sample database says, read with plain SQL before the viewer first
// opens (and enciphers) it: no code of the window takes part.
struct Oracle {
    struct Text {
        QString book;
        int number = 0; // 0: unnumbered
        QString chapter;
        QSet<QString> words; // without harakat
    };
    QMap<int, Text> texts;
    QMap<QString, QSet<int>> places; // name -> texts that mention it

    bool load(const QString& file, QString* error)
    {
        const QString connection = QStringLiteral("journey-oracle");
        {
            QSqlDatabase db = testutil::addDatabase(connection, file);
            if (!db.open()) {
                *error = QStringLiteral("cannot open ") + file;
                return false;
            }
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT t.TextNumber, r.RefTitle, t.IsHadith, t.CachedHNUM, "
                                       "COALESCE(c.NodeTitle, ''), x.clearedText FROM dtText t "
                                       "JOIN dtReferences r ON r.REFID = t.REFID "
                                       "JOIN dtXmlText x ON x.TextNumber = t.TextNumber "
                                       "LEFT JOIN dtContentIndex c ON c.ID = t.ContentNodeID"))) {
                *error = q.lastError().text();
                return false;
            }
            while (q.next()) {
                Text t;
                t.book = q.value(1).toString();
                t.number = q.value(2).toInt() ? q.value(3).toInt() : 0;
                t.chapter = q.value(4).toString();
                for (const QString& w :
                     withoutHarakat(q.value(5).toString()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    t.words.insert(w);
                texts.insert(q.value(0).toInt(), t);
            }
            if (!q.exec(QStringLiteral("SELECT p.Name, r.TextNumber FROM dtRelations r "
                                       "JOIN dtIndices i ON i.IndexID = r.IndexID "
                                       "JOIN dtPlaces2 p ON p.PlaceID = r.EntityID WHERE i.IndexName = 'places'"))) {
                *error = q.lastError().text();
                return false;
            }
            while (q.next())
                places[q.value(0).toString()].insert(q.value(1).toInt());
        }
        QSqlDatabase::removeDatabase(connection);
        return !texts.isEmpty();
    }

    QSet<int> with(const QString& word) const
    {
        QSet<int> out;
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (it->words.contains(word))
                out.insert(it.key());
        return out;
    }

    // The text a result row names ("حديث ٥٠ - صحيح البخارى - ... - <chapter>",
    // an unnumbered text without the first part); 0 when none or several do.
    int textOfRow(const QString& row) const
    {
        int found = 0;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            const QString head =
                (it->number ? QStringLiteral("حديث ") + arabicDigits(it->number) + QStringLiteral(" - ") : QString())
                + it->book + QStringLiteral(" - ");
            if (row.startsWith(head) && !it->chapter.isEmpty() && row.endsWith(it->chapter)) {
                if (found)
                    return 0;
                found = it.key();
            }
        }
        return found;
    }
};

QList<int> sorted(const QSet<int>& set)
{
    QList<int> out = set.values();
    std::sort(out.begin(), out.end());
    return out;
}

std::string show(const QList<int>& list)
{
    QStringList parts;
    for (int n : list)
        parts << QString::number(n);
    return parts.join(QLatin1Char(' ')).toStdString();
}

bool resultItem(const UiEntry& e, const QString& path)
{
    return e.kind == QLatin1String("item") && e.objectName == QLatin1String("twSearchResults") && e.owner == path;
}

class Searching : public Journey {
protected:
    // The texts the current result tab lists, in its order (0 for a row that
    // names no text), after its information line counts `expected` rows.
    QList<int> listedTexts(int expected)
    {
        const Probe probe = folder.probe();
        const QString count = QStringLiteral("عدد المواطن: ") + arabicDigits(expected) + QStringLiteral(" ،");
        UiEntry information;
        if (!probe.waitFor([&](const UiEntry& e) { return named(e, "lblInformation") && e.text.startsWith(count); },
                           kStepMs, &information)) {
            probe.waitFor([](const UiEntry& e) { return named(e, "lblInformation"); }, 0, &information);
            ADD_FAILURE() << "the result does not count " << expected << " rows: " << information.text.toStdString();
        }
        QList<QPair<int, int>> rows; // y, text
        for (const UiEntry& e : probe.snapshot())
            if (e.kind == QLatin1String("item") && e.objectName == QLatin1String("tvResult")
                && e.owner.endsWith(QStringLiteral(" #1")))
                rows << qMakePair(e.rect.y(), oracle.textOfRow(e.text));
        std::sort(rows.begin(), rows.end());
        QList<int> out;
        for (const auto& r : rows)
            out << r.second;
        return out;
    }

    void expectListed(const QSet<int>& expected, const char* what)
    {
        QList<int> listed = listedTexts(expected.size());
        EXPECT_FALSE(listed.contains(0)) << what << ": a row names no text of the sample";
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, sorted(expected))
            << what << ": listed " << show(listed) << ", the database says " << show(sorted(expected));
    }

    // Long runs of the hit mark's colour (dark grey lines above and below each
    // hit) in the reading pane: glyph edges never make a run this long.
    int hitMarkRuns()
    {
        UiEntry text;
        if (!folder.probe().waitFor([](const UiEntry& e) { return named(e, "teText"); }, kStepMs, &text))
            return -1;
        const QImage area = x->grab(text.rect);
        const QRgb mark = qRgb(128, 128, 128);
        int runs = 0;
        for (int y = 0; y < area.height(); ++y) {
            int run = 0;
            for (int x = 0; x < area.width(); ++x) {
                run = area.pixel(x, y) == mark ? run + 1 : 0;
                if (run == 20)
                    ++runs;
            }
        }
        return runs;
    }

    // Waits until the reading pane shows hit marks (or shows none).
    bool waitForHitMarks(bool shown)
    {
        QDeadlineTimer deadline(kStepMs);
        for (;;) {
            const int runs = hitMarkRuns();
            if (runs >= 0 && (runs > 0) == shown)
                return true;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
    }

    // Chooses the kind of the panel whose index box is `box`.
    bool choosePanel(const UiEntry& box, const QString& kind)
    {
        return x->click(box.centre()) && click([&](const UiEntry& e) {
                   return e.kind == QLatin1String("item") && e.className == QLatin1String("QComboBoxListView")
                          && e.text == kind;
               })
               && folder.probe().waitFor(
                   [&](const UiEntry& e) { return named(e, "cbIndex") && e.rect == box.rect && e.text == kind; },
                   kStepMs);
    }

    // Double-clicks the entry `match` finds.
    bool doubleClick(const std::function<bool(const UiEntry&)>& match)
    {
        UiEntry e;
        return folder.probe().waitFor(match, kStepMs, &e)
               && x->xdo({QStringLiteral("mousemove"), QString::number(e.centre().x()), QString::number(e.centre().y()),
                          QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("click"),
                          QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                          QStringLiteral("80"), QStringLiteral("1")});
    }

    // Closes the window while unsaved results are open: the question, and
    // "نعم ( خروج بلا حفظ)".
    void closeLeavingUnsaved(const XWindowInfo& main)
    {
        ASSERT_TRUE(x->activate(main.id));
        ASSERT_TRUE(x->keys({QStringLiteral("alt+F4")}));
        ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("تحذير"), kStepMs, nullptr)) << "no unsaved-result question";
        ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("نعم ( خروج بلا حفظ)")));
        ASSERT_TRUE(folder.controller().waitForExit(kStepMs)) << "the viewer did not close";
        EXPECT_EQ(folder.viewerExitCode(), 0);
    }

    // The rows of the saved searches, read through the programs' own driver
    // while no program runs.
    QStringList savedRows()
    {
        QStringList out;
        {
            zvn::Database database(folder.dataPath(QStringLiteral("6.bin")));
            bool opened = false;
            QSqlDatabase db = database.get(&opened);
            if (!opened) {
                ADD_FAILURE() << "the database does not open with its key";
                return {QStringLiteral("<unreadable>")};
            }
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT Name, IsVisible, RefCount FROM dtSearchResults ORDER BY Name")))
                ADD_FAILURE() << q.lastError().text().toStdString();
            while (q.next())
                out << q.value(0).toString() + QStringLiteral(" visible=") + q.value(1).toString()
                           + QStringLiteral(" refs=") + q.value(2).toString();
        }
        return out;
    }

    Oracle oracle;
};

TEST_F(Searching, fullTextThenWithoutAPlaceThenInsideSavedReopenedDeleted)
{
    QString error;
    ASSERT_TRUE(oracle.load(folder.dataPath(QStringLiteral("6.bin")), &error)) << error.toStdString();
    const QSet<int> withWord = oracle.with(kWord);
    const QSet<int> inPlace = oracle.places.value(kPlace);
    const QSet<int> withoutPlace = withWord - inPlace;
    const QSet<int> inside = withWord & oracle.with(kInsideWord);
    // The journey means something only if each step changes the list.
    ASSERT_GE(withWord.size(), 5);
    ASSERT_LT(withoutPlace.size(), withWord.size());
    ASSERT_FALSE(inside.isEmpty());
    ASSERT_LT(inside.size(), oracle.with(kInsideWord).size());

    XWindowInfo main = startToMainWindow();
    if (HasFatalFailure())
        return;
    const Probe probe = folder.probe();

    // The word, typed into the first panel (the full text), and Return.
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "cbIndex") && e.text == QStringLiteral("النص"); },
                              kStepMs))
        << "the first panel is not the full text's";
    ASSERT_TRUE(typeInto("leInput", kWord));
    shoot(QStringLiteral("03-search-word-typed"));
    ASSERT_TRUE(x->keys({QStringLiteral("Return")}));
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("نتيجة بحث ١"))) << "no result tab";
    expectListed(withWord, "the word");
    shoot(QStringLiteral("03-search-word-result"));

    // A row opens its text with the hits marked.
    ASSERT_TRUE(doubleClick([](const UiEntry& e) {
        return e.kind == QLatin1String("item") && e.objectName == QLatin1String("tvResult")
               && e.owner.endsWith(QStringLiteral(" #1")) && e.text.startsWith(QStringLiteral("حديث ١٥ "));
    }));
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("حديث ١٥ "))) << "the row did not open its text";
    ASSERT_TRUE(waitForTextShown());
    const auto hitsButton = [](const UiEntry& e) {
        return e.className == QLatin1String("ColoredPushButton") && e.text == QStringLiteral("نتيجة البحث");
    };
    EXPECT_TRUE(probe.waitFor([&](const UiEntry& e) { return hitsButton(e) && e.has('c'); }, kStepMs))
        << "the hits' button is not down";
    EXPECT_TRUE(waitForHitMarks(true)) << "no hit is marked in the reading pane";
    shoot(QStringLiteral("03-search-hit-marked"));
    // The marks are the hits': they go with their button.
    ASSERT_TRUE(click(hitsButton));
    EXPECT_TRUE(probe.waitFor([&](const UiEntry& e) { return hitsButton(e) && !e.has('c'); }, kStepMs));
    EXPECT_TRUE(waitForHitMarks(false)) << "marks stayed after the hits' button went up";

    // A places panel joined by "بدون", and the search again.
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnMore"); }));
    UiEntry connection;
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "cbConnType"); }, kStepMs, &connection))
        << "no second panel";
    if (connection.text != QStringLiteral("بدون")) {
        // Its list opens on a click; the keys choose in it.
        ASSERT_TRUE(x->click(connection.centre()));
        ASSERT_TRUE(probe.waitFor(
            [](const UiEntry& e) {
                return e.kind == QLatin1String("item") && e.className == QLatin1String("QComboBoxListView")
                       && e.text == QStringLiteral("بدون");
            },
            kStepMs));
        ASSERT_TRUE(x->keys({QStringLiteral("Down"), QStringLiteral("Return")}));
        ASSERT_TRUE(probe.waitFor(
            [](const UiEntry& e) { return named(e, "cbConnType") && e.text == QStringLiteral("بدون"); }, kStepMs));
    }
    // The new panel's kind box is the one beside its connection box.
    UiEntry secondKind;
    ASSERT_TRUE(probe.waitFor(
        [&](const UiEntry& e) {
            return named(e, "cbIndex") && qAbs(e.rect.center().y() - connection.rect.center().y()) < 10;
        },
        kStepMs, &secondKind));
    ASSERT_TRUE(choosePanel(secondKind, kPlacesPanel));
    ASSERT_TRUE(typeInto("lePlace", kPlace));
    ASSERT_TRUE(x->keys({QStringLiteral("Escape")})); // the completion's list
    shoot(QStringLiteral("03-search-without-place-panels"));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnSearch"); }));
    // The name is part of several places' forms: the reader picks the city.
    ASSERT_TRUE(x->waitForWindowTitled(kPlacesPanel, kStepMs, nullptr)) << "no pick list for the place";
    shoot(QStringLiteral("03-search-place-pick-list"));
    ASSERT_TRUE(doubleClick([](const UiEntry& e) {
        return e.kind == QLatin1String("item") && e.objectName == QLatin1String("listWidget") && e.text == kPlace;
    })) << "the pick list does not offer the city";
    EXPECT_TRUE(x->waitForNoWindow([](const XWindowInfo& w) { return w.title == kPlacesPanel; }, kStepMs));
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("نتيجة بحث ٢"))) << "no second result tab";
    expectListed(withoutPlace, "the word without the place");
    shoot(QStringLiteral("03-search-without-place-result"));

    // Inside the first result: the places panel closed (which frees the first
    // one), a new word, and on the results page the first result chosen.
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnClose"); })) << "the places panel has no close button";
    ASSERT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "leInput") && e.has('e'); }, kStepMs))
        << "the first panel stays locked";
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("نتائج البحث")));
    const QString shown = QStringLiteral("النتائج المعروضة");
    ASSERT_TRUE(click([&](const UiEntry& e) { return resultItem(e, shown + QStringLiteral(" / نتيجة بحث ١")); }))
        << "the first result is not listed among the shown ones";
    ASSERT_TRUE(typeInto("leInput", kInsideWord));
    ASSERT_TRUE(x->keys({QStringLiteral("Return")}));
    ASSERT_TRUE(waitForCurrentTab(QStringLiteral("نتيجة بحث ٣"))) << "no result of the search inside";
    expectListed(inside, "inside the first result");
    shoot(QStringLiteral("03-search-inside-result"));

    // Saved under a name.
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnSaveSearchResult") && e.has('e'); }));
    XWindowInfo box;
    ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("حفظ نتيجة البحث"), kStepMs, &box)) << "no name box";
    ASSERT_TRUE(typeInto("lineEdit", kSavedName));
    EXPECT_TRUE(saveScreen(x->grab(box.frame), QStringLiteral("03-search-save-name")));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "pbOK"); }));
    ASSERT_TRUE(waitForCurrentTab(kSavedName)) << "the tab does not take the saved name";
    const QString saved = QStringLiteral("النتائج المسجلة");
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
    EXPECT_TRUE(probe.waitFor(
        [&](const UiEntry& e) { return resultItem(e, saved + QStringLiteral(" / ") + kSavedName); }, kStepMs))
        << "the saved result is not listed";
    shoot(QStringLiteral("03-search-saved"));
    // The other two results are not saved.
    closeLeavingUnsaved(main);
    if (HasFatalFailure())
        return;
    // Stored: the saved search, and the first result it was made inside, hidden,
    // kept for it alone.
    const QStringList stored = savedRows();
    ASSERT_EQ(stored.size(), 2) << stored.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored.at(0), kSavedName + QStringLiteral(" visible=1 refs=0"));
    EXPECT_TRUE(stored.at(1).startsWith(QStringLiteral("نتيجة بحث ١ - "))
                && stored.at(1).endsWith(QStringLiteral(" visible=0 refs=1")))
        << stored.at(1).toStdString();

    // After a restart it is listed, and opening it runs its search again.
    ASSERT_TRUE(folder.startController(*x));
    ASSERT_TRUE(x->waitForWindow(isMainWindow, kStartMs, &main));
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("نتائج البحث")));
    const auto savedItem = [&](const UiEntry& e) { return resultItem(e, saved + QStringLiteral(" / ") + kSavedName); };
    ASSERT_TRUE(doubleClick(savedItem)) << "the saved result is not listed after the restart";
    ASSERT_TRUE(waitForCurrentTab(kSavedName)) << "the saved result did not open";
    expectListed(inside, "the saved result reopened");
    EXPECT_TRUE(probe.waitFor([](const UiEntry& e) { return named(e, "btnSaveSearchResult") && !e.has('e'); }, kStepMs))
        << "a reopened saved result offers to be saved";
    shoot(QStringLiteral("03-search-saved-reopened"));

    // Deleted: gone from the list, and from the database.
    ASSERT_TRUE(clickText(QStringLiteral("tab"), QStringLiteral("بحث")));
    ASSERT_TRUE(click(savedItem));
    ASSERT_TRUE(click([](const UiEntry& e) { return named(e, "btnDeleteSR") && e.has('e'); })) << "deleting is off";
    XWindowInfo question;
    ASSERT_TRUE(x->waitForWindowTitled(QStringLiteral("حذف نتيجة بحث"), kStepMs, &question)) << "no question";
    EXPECT_TRUE(saveScreen(x->grab(question.frame), QStringLiteral("03-search-delete-question")));
    ASSERT_TRUE(clickText(QStringLiteral("widget"), QStringLiteral("نعم")));
    EXPECT_TRUE(probe.waitFor([&](const UiEntry&) { return !probe.waitFor(savedItem, 0); }, kStepMs))
        << "the deleted result is still listed";
    shoot(QStringLiteral("03-search-deleted"));
    // Its tab is open still, and can be saved again.
    closeLeavingUnsaved(main);
    if (HasFatalFailure())
        return;
    // The saved search and the first result it was made inside (kept hidden
    // only for it) are both gone.
    EXPECT_EQ(savedRows(), QStringList());
}

} // namespace
} // namespace journey
