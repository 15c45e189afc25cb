// The content tree on the sample data: books at the start, children on first
// expansion, the tristate checks and the selection commands, showing a node's
// path, the context menu, opening texts and going to a hadith number.
#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "mainwindow/dialogs/inputbox.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/main/customtabwidget.h"
#include "views/hadithview.h"

#include "ui_inputbox.h"
#include "ui_mainview.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace mwtest;

namespace {

// Sample content index: book 1 (Bukhari) with nine chapters, chapter 4 with
// nine sections; book 40 (Muslim).
constexpr int bukhari = 1;
constexpr int muslim = 40;
constexpr int faith = 4; // "كتاب الإيمان" of Bukhari

class ContentTree : public MainWindowTest {
protected:
    QTreeWidget* tree() const { return window->form()->treeWidget; }
    QTreeWidgetItem* item(int id) const { return window->itemOfNode(id); }
    void expand(int id) { tree()->expandItem(item(id)); }
    int textTabs() const
    {
        int n = 0;
        for (int i = 0; i < window->form()->twTabs->count(); ++i)
            n += qobject_cast<HadithView*>(window->form()->twTabs->widget(i)) != nullptr;
        return n;
    }
    int currentText() const
    {
        auto* v = qobject_cast<HadithView*>(window->form()->twTabs->currentWidget());
        return v ? v->currentTextNumber() : 0;
    }

    // Chooses an entry of the tree's context menu, shown over the current item
    // (or an empty place), as the reader does.
    void menuCommand(const QString& entry)
    {
        QTreeWidgetItem* current = tree()->currentItem();
        const QPoint pos =
            current ? tree()->visualItemRect(current).center() : QPoint(5, tree()->viewport()->height() - 5);
        QMetaObject::invokeMethod(window.get(), "on_treeWidget_customContextMenuRequested", Q_ARG(QPoint, pos));
        QMenu* menu = nullptr;
        for (QMenu* m : tree()->findChildren<QMenu*>())
            if (m->isVisible())
                menu = m;
        ASSERT_NE(menu, nullptr);
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == entry)
                chosen = a;
        ASSERT_NE(chosen, nullptr) << entry.toStdString();
        QPointer<QMenu> shown(menu);
        chosen->trigger();
        if (shown)
            shown->close();
    }

    // Goes to a hadith number through the box, typed as given; returns the box's title.
    // keys: typed on the keyboard rather than set; shown then holds what the box shows.
    QString goTo(int nodeId, const QString& typed, bool keys = false, QString* shown = nullptr)
    {
        tree()->setCurrentItem(item(nodeId));
        QString title;
        onNextDialog("InputBox", [&title, typed, keys, shown](QWidget* w) {
            auto* box = static_cast<InputBox*>(w);
            title = box->windowTitle() + QLatin1Char('|') + box->form()->lblPrompt->text() + QLatin1Char('|')
                    + box->form()->lineEdit->text();
            if (keys) {
                box->form()->lineEdit->selectAll();
                QTest::keyClicks(box->form()->lineEdit, typed);
            } else {
                box->form()->lineEdit->setText(typed);
            }
            if (shown)
                *shown = box->form()->lineEdit->text();
            box->form()->pbOK->click();
            if (box->isVisible()) // refused: the box stays; leave it
                box->form()->pbCancel->click();
        });
        menuCommand(QStringLiteral("عرض حديث ..."));
        return title;
    }
};

} // namespace

TEST_F(ContentTree, ListsTheBooksCheckedWithLazyChildren)
{
    ASSERT_EQ(tree()->topLevelItemCount(), 2);
    EXPECT_TRUE(tree()->isHeaderHidden());
    EXPECT_EQ(tree()->topLevelItem(0)->text(0), QStringLiteral("صحيح البخارى"));
    EXPECT_EQ(tree()->topLevelItem(1)->text(0), QStringLiteral("صحيح مسلم"));
    for (int i = 0; i < 2; ++i) {
        QTreeWidgetItem* book = tree()->topLevelItem(i);
        EXPECT_EQ(book->checkState(0), Qt::Checked);
        EXPECT_EQ(book->childCount(), 0) << "children come on expansion";
        EXPECT_EQ(book->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        EXPECT_TRUE(book->flags() & Qt::ItemIsUserCheckable);
    }
    EXPECT_EQ(tree()->topLevelItem(0)->data(0, Qt::UserRole).toInt(), bukhari);
    EXPECT_EQ(tree()->topLevelItem(1)->data(0, Qt::UserRole).toInt(), muslim);

    expand(bukhari);
    QTreeWidgetItem* book = item(bukhari);
    ASSERT_EQ(book->childCount(), 9);
    EXPECT_EQ(book->child(0)->text(0), QStringLiteral("كتاب بدء الوحى"));
    EXPECT_EQ(book->child(1)->text(0), QStringLiteral("كتاب الإيمان"));
    EXPECT_EQ(book->child(1)->childCount(), 0);
    // A chapter with a single section (span 1) still shows it.
    expand(2);
    ASSERT_EQ(item(2)->childCount(), 1);
    EXPECT_EQ(item(3)->text(0), QStringLiteral("باب كيف كان بدء الوحى إلى رسول الله صلى الله عليه وسلم"));
    // A section (span 0) shows no indicator; a chapter does.
    expand(faith);
    EXPECT_EQ(item(faith)->childCount(), 9);
    EXPECT_EQ(item(5)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(item(faith)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    // Expanding again creates nothing.
    tree()->collapseItem(book);
    expand(bukhari);
    EXPECT_EQ(book->childCount(), 9);
    EXPECT_EQ(window->loadedNodeCount(), 3);
}

TEST_F(ContentTree, ChecksFollowTheTristateRule)
{
    expand(bukhari);
    item(faith)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(item(bukhari)->checkState(0), Qt::PartiallyChecked);
    // Children made under an unchecked chapter are unchecked.
    expand(faith);
    EXPECT_EQ(item(5)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(item(13)->checkState(0), Qt::Unchecked);

    menuCommand(QStringLiteral("تحديد الكل"));
    EXPECT_EQ(item(bukhari)->checkState(0), Qt::Checked);
    EXPECT_EQ(item(faith)->checkState(0), Qt::Checked);
    EXPECT_EQ(item(5)->checkState(0), Qt::Checked);

    menuCommand(QStringLiteral("إلغاء تحديد الكل"));
    for (int id : {bukhari, faith, 5, muslim})
        EXPECT_EQ(item(id)->checkState(0), Qt::Unchecked) << id;
}

TEST_F(ContentTree, InvertDecidesFromTheStatesBeforeTheChange)
{
    expand(bukhari);
    item(faith)->setCheckState(0, Qt::Unchecked);
    menuCommand(QStringLiteral("عكس التحديد"));
    EXPECT_EQ(item(faith)->checkState(0), Qt::Checked);
    EXPECT_EQ(item(2)->checkState(0), Qt::Unchecked) << "a sibling";
    EXPECT_EQ(item(28)->checkState(0), Qt::Unchecked) << "the last sibling";
    EXPECT_EQ(item(bukhari)->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(item(muslim)->checkState(0), Qt::Unchecked) << "an unexpanded book swaps";
}

TEST_F(ContentTree, ShowsANodeThroughItsPath)
{
    window->displayText(2);
    ASSERT_TRUE(waitLoaded());
    ASSERT_EQ(item(3), nullptr);
    window->showContentIndexItem(3);
    ASSERT_NE(item(3), nullptr);
    EXPECT_EQ(tree()->currentItem(), item(3));
    EXPECT_EQ(window->loadedNodeCount(), 2) << "the book and the chapter on the path only";
    EXPECT_EQ(item(faith)->childCount(), 0);
    EXPECT_EQ(window->form()->twTabs->currentWidget(), window->form()->tabSearch);
    EXPECT_EQ(window->form()->tabWidget->currentIndex(), 0);
    // Unknown node: nothing.
    window->showContentIndexItem(99999);
    EXPECT_EQ(tree()->currentItem(), item(3));
}

TEST_F(ContentTree, ContextMenuOffersOpenOnlyBelowTheBooks)
{
    auto menuOver = [this](QTreeWidgetItem* it) {
        const QPoint pos = it ? tree()->visualItemRect(it).center() : QPoint(5, tree()->viewport()->height() - 5);
        QMetaObject::invokeMethod(window.get(), "on_treeWidget_customContextMenuRequested", Q_ARG(QPoint, pos));
        QMenu* menu = nullptr;
        for (QMenu* m : tree()->findChildren<QMenu*>())
            if (m->isVisible())
                menu = m;
        return menu;
    };
    expand(bukhari);
    QMenu* menu = menuOver(item(bukhari));
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{"فتح", "-", "عرض أول حديث", "عرض حديث ...", "عرض آخر حديث", "-", "عكس التحديد", "-",
                                    "تحديد الكل", "إلغاء تحديد الكل"}));
    EXPECT_FALSE(menu->actions().at(0)->isEnabled()) << "on a book";
    menu->close();

    menu = menuOver(item(faith));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());
    // The last-hadith entry acts on the current item.
    tree()->setCurrentItem(item(faith));
    menu->actions().at(4)->trigger();
    menu->close();
    EXPECT_EQ(currentText(), 14) << "hadith 52, the last of the chapter";
    ASSERT_TRUE(waitLoaded());

    tree()->setCurrentItem(item(faith));
    menuCommand(QStringLiteral("عرض أول حديث"));
    EXPECT_EQ(currentText(), 6) << "hadith 8: text 5 of the first section has no number";
    ASSERT_TRUE(waitLoaded());
    // Chapter 4 has no introduction of its own: "فتح" opens its first text,
    // the introduction (no number) of its first section.
    tree()->setCurrentItem(item(faith));
    menuCommand(QStringLiteral("فتح"));
    EXPECT_EQ(currentText(), 5);
    EXPECT_EQ(textTabs(), 3);
    ASSERT_TRUE(waitLoaded());
}

TEST_F(ContentTree, OpenAndDoubleClickShowTheFirstTextOfANode)
{
    expand(bukhari);
    expand(faith);
    expand(muslim);
    constexpr int manners = 24; // "كتاب الأدب": its first section by serial is not its lowest id
    expand(manners);
    expand(2);
    struct Case {
        int node;
        int text;
        const char* why;
    };
    const QList<Case> cases{
        {3, 1, "a section's own introduction"},
        {faith, 5, "a chapter's texts all in its sections: the first section's introduction"},
        {6, 7, "a section with one numbered text and no introduction"},
        {manners, 20, "the first section in reading order, not in id order"},
        {bukhari, 1, "a book without texts of its own"},
        {muslim, 26, "a book's own introduction"},
    };
    for (const Case& c : cases) {
        QMetaObject::invokeMethod(window.get(), "on_treeWidget_itemDoubleClicked",
                                  Q_ARG(QTreeWidgetItem*, item(c.node)), Q_ARG(int, 0));
        EXPECT_EQ(currentText(), c.text) << c.why;
        ASSERT_TRUE(waitLoaded());
    }
    // "فتح" on the current item does the same.
    tree()->setCurrentItem(item(manners));
    menuCommand(QStringLiteral("فتح"));
    EXPECT_EQ(currentText(), 20);
    ASSERT_TRUE(waitLoaded());
    // The tree does not expand on double click.
    EXPECT_FALSE(item(muslim)->child(0)->isExpanded());

    // The reader's view: "كتاب الإيمان" opened from the tree shows its first text.
    window->resize(1366, 768);
    tree()->setCurrentItem(item(faith));
    menuCommand(QStringLiteral("فتح"));
    ASSERT_TRUE(waitLoaded());
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(screensFolder() + QStringLiteral("/content-tree-open-chapter.png")));
}

TEST_F(ContentTree, GoesToAHadithNumberTypedInEitherDigitSet)
{
    expand(bukhari);
    // An unchecked chapter still finds its book's hadiths.
    item(faith)->setCheckState(0, Qt::Unchecked);
    const QString box = goTo(faith, QStringLiteral("٥٠"));
    EXPECT_EQ(box, QStringLiteral("عرض حديث ...|فضلا أدخل رقم الحديث|١"));
    EXPECT_EQ(currentText(), 13);
    ASSERT_TRUE(waitLoaded());

    // Anywhere in the node's book, ASCII digits typed on the keyboard.
    QString shown;
    goTo(2, QStringLiteral("6114"), true, &shown);
    EXPECT_EQ(shown, QStringLiteral("٦١١٤"));
    EXPECT_EQ(currentText(), 21);
    ASSERT_TRUE(waitLoaded());
    EXPECT_TRUE(asked.isEmpty());

    // Not in the book: told so, nothing opens.
    const int before = textTabs();
    goTo(faith, QStringLiteral("854")); // a number of the other book
    ASSERT_EQ(asked.size(), 1) << asked.value(0).text.toStdString();
    EXPECT_EQ(asked[0].title, QStringLiteral("عرض الحديث"));
    EXPECT_EQ(asked[0].text, QStringLiteral("لا يمكن الذهاب للحديث المحدد"));
    EXPECT_EQ(textTabs(), before);
}

TEST_F(ContentTree, BlankNumberKeepsTheBoxOpen)
{
    expand(bukhari);
    tree()->setCurrentItem(item(faith));
    bool stayed = false;
    onNextDialog("InputBox", [&stayed](QWidget* w) {
        auto* box = static_cast<InputBox*>(w);
        box->form()->lineEdit->setText(QStringLiteral("  "));
        box->form()->pbOK->click();
        stayed = box->isVisible();
        box->form()->pbCancel->click();
    });
    menuCommand(QStringLiteral("عرض حديث ..."));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(asked.isEmpty()) << "cancel opens nothing and says nothing";
    EXPECT_EQ(textTabs(), 0);
}
