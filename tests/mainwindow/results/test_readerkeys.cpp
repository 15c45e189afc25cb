// What a reader meets first, tried as a reader would: the keyboard from the
// first window (typing a word and Return runs a search, the new result's table
// takes the keys, Tab leaves it, Ctrl+Tab walks the main tabs), and numbers in
// Arabic-Indic digits in every header, label and table cell the windows show.
#include "tests/testutil/mainwindowtest.h"

#include "app/hadithapplication.h"
#include "mainwindow/main/mainview.h"
#include "mainwindow/results/searchresultview.h"
#include "searchui/querydialogscontainer.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/qwcontainer.h"
#include "views/hadithview.h"

#include "ui_fulltextqw.h"
#include "ui_mainview.h"
#include "ui_searchresultview.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>

using namespace mwtest;

namespace {

const QString kWord = QStringLiteral("الإيمان");

// Lets the window run for a while, so a focus that something takes later is seen.
void settle(int ms = 500)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Where the keyboard's keys go: an open popup (the query text's word list)
// first, as on a desktop, else the focus widget, which must exist.
QWidget* keyboard()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    QWidget* w = QApplication::focusWidget();
    EXPECT_NE(w, nullptr) << "typing goes nowhere";
    return w;
}

// Types text key by key, as a keyboard with the Arabic layout does (QTest's
// keyClicks takes Latin-1 only).
void typeText(const QString& text)
{
    for (QChar ch : text)
        if (QWidget* w = keyboard())
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.unicode()), QString(ch), Qt::NoModifier);
}

bool inside(QWidget* w, QWidget* container)
{
    return w && (w == container || container->isAncestorOf(w));
}

// Every shown header section, label and table cell under root that holds an
// ASCII digit, as "kind: text".
QStringList asciiDigitTexts(QWidget* root)
{
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    QStringList found;
    auto check = [&found](const QString& kind, const QString& text) {
        if (text.contains(digit))
            found << kind + QStringLiteral(": ") + text;
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = Qt::mightBeRichText(label->text())
                                     ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                     : label->text();
            check(QStringLiteral("label ") + label->objectName(), text);
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            QAbstractItemModel* model = header->model();
            if (!model)
                continue;
            const int count = header->orientation() == Qt::Vertical ? model->rowCount() : model->columnCount();
            for (int s = 0; s < count && s < 500; ++s)
                if (!header->isSectionHidden(s))
                    check(QStringLiteral("header"), model->headerData(s, header->orientation()).toString());
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            QAbstractItemModel* model = table->model();
            if (!model)
                continue;
            for (int r = 0; r < model->rowCount() && r < 500; ++r)
                for (int c = 0; c < model->columnCount(); ++c)
                    if (!table->isRowHidden(r) && !table->isColumnHidden(c))
                        check(QStringLiteral("cell"), model->index(r, c).data().toString());
        }
    }
    return found;
}

class ReaderKeys : public MainWindowTest {
protected:
    Ui::MainViewClass* form() { return window->form(); }
    QLineEdit* queryText()
    {
        auto* text = qobject_cast<FullTextQW*>(form()->qdContainer->panels().last()->queryWidget());
        return text ? text->form()->leInput : nullptr;
    }
};

TEST_F(ReaderKeys, AWordAndReturnFromTheFirstWindowSearchesAndTheTableTakesTheKeys)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    ASSERT_NE(queryText(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), queryText()) << "the query text has the keyboard at start";

    typeText(kWord);
    EXPECT_EQ(queryText()->text(), kWord);
    settle(300); // as a reader types: the word list opens under the query text
    QTest::keyClick(keyboard(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([this] { return form()->twTabs->count() == 2; }, 30000)) << "Return ran no search";
    auto* view = qobject_cast<SearchResultView*>(form()->twTabs->currentWidget());
    ASSERT_NE(view, nullptr);
    EXPECT_GT(view->result->rowCount(), 0);
    settle(); // the view's timer sizes its columns, and nothing takes the focus back
    QTableView* table = view->form()->tvResult;
    EXPECT_EQ(QApplication::focusWidget(), table) << "the new result's table has the keyboard";

    // Down moves in the table; Tab leaves it (also after a row was chosen).
    QTest::keyClick(keyboard(), Qt::Key_Down);
    settle(300);
    ASSERT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(keyboard(), Qt::Key_Tab);
    settle(300);
    EXPECT_FALSE(inside(QApplication::focusWidget(), table)) << "Tab leaves the table";
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    settle(300);
    EXPECT_EQ(QApplication::focusWidget(), table) << "Shift+Tab comes back";
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ShiftModifier);
    settle(300);
    EXPECT_FALSE(inside(QApplication::focusWidget(), table)) << "Shift+Tab leaves the table";

    // Ctrl+Tab and Ctrl+Shift+Tab walk the main tabs, from the table too.
    table->setFocus();
    settle(100);
    QTest::keyClick(keyboard(), Qt::Key_Tab, Qt::ControlModifier);
    settle(300);
    EXPECT_EQ(form()->twTabs->currentIndex(), 0) << "past the last tab comes the first";
    EXPECT_EQ(QApplication::focusWidget(), queryText()) << "the search tab gives the query text the keyboard";
    QTest::keyClick(keyboard(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    settle(300);
    EXPECT_EQ(form()->twTabs->currentIndex(), 1);
    QTest::keyClick(keyboard(), Qt::Key_Tab, Qt::ControlModifier);
    settle(300);
    EXPECT_EQ(form()->twTabs->currentIndex(), 0);
}

// The windows the reader sees, with their reading panes' lower tables each
// shown in turn: no ASCII digit in a header, label or cell.
TEST_F(ReaderKeys, EveryNumberShownIsInArabicIndicDigits)
{
    settle(200);
    EXPECT_EQ(asciiDigitTexts(window.get()), QStringList()) << "the first window";

    auto* text = qobject_cast<FullTextQW*>(form()->qdContainer->panels().last()->queryWidget());
    ASSERT_NE(text, nullptr);
    text->form()->leInput->setText(kWord);
    form()->qdContainer->searchButton()->click();
    ASSERT_EQ(form()->twTabs->count(), 2);
    settle(500);
    EXPECT_EQ(asciiDigitTexts(window.get()), QStringList()) << "a result tab";

    // Texts with notes, chains, takhrij, judgements, verses and the other indexes.
    int tables = 0;
    for (int textNumber : {1, 2, 5, 6, 9, 14, 20, 25}) {
        SCOPED_TRACE(textNumber);
        window->displayText(textNumber);
        ASSERT_TRUE(waitLoaded());
        auto* pane = qobject_cast<HadithView*>(form()->twTabs->currentWidget());
        ASSERT_NE(pane, nullptr);
        auto* lower = pane->findChild<QTabWidget*>(QStringLiteral("tbwIndices"));
        ASSERT_NE(lower, nullptr);
        for (int t = 0; t < lower->count(); ++t) {
            lower->setCurrentIndex(t);
            settle(50);
            tables += qobject_cast<QTableView*>(lower->currentWidget()) != nullptr;
            EXPECT_EQ(asciiDigitTexts(window.get()), QStringList()) << lower->tabText(t).toStdString();
        }
    }
    EXPECT_GE(tables, 8) << "the lower tables were shown";
}

} // namespace
