// Each panel as the reader sees it: right to left, filled with sample input,
// written to build/screens/panel-<kind>.png.
#include "tests/testutil/panelsapp.h"

#include "searchui/querywidgets/chainsqw.h"
#include "searchui/querywidgets/communitiesqw.h"
#include "searchui/querywidgets/contentsqw.h"
#include "searchui/querywidgets/datesqw.h"
#include "searchui/querywidgets/dualsqw.h"
#include "searchui/querywidgets/famousqw.h"
#include "searchui/querywidgets/fulltextqw.h"
#include "searchui/querywidgets/garhqw.h"
#include "searchui/querywidgets/marginsqw.h"

#include "ui_chainsqw.h"
#include "ui_commentsqw.h"
#include "ui_communitiesqw.h"
#include "ui_contentsqw.h"
#include "ui_datesqw.h"
#include "ui_dualsqw.h"
#include "ui_famousqw.h"
#include "ui_fulltextqw.h"
#include "ui_garhqw.h"
#include "ui_marginsqw.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace panels;

// Builds every listed panel with sample text, renders it to a picture and checks that the layout
// is mirrored. Nothing is searched; the picture is for the eye, while the checks cover direction,
// saving and the place of the first label. There is no fixture, so the test arms and disarms the
// closer itself.
TEST(PanelScreens, EachPanelRightToLeft)
{
    armSlowCloser();
    // Without the environment variable the pictures go to a "screens" folder under the current
    // directory.
    const QString dir = qEnvironmentVariable("ZVN_BINARY_DIR", QStringLiteral(".")) + QStringLiteral("/screens");
    // mkpath creates missing parent folders too and succeeds if the folder already exists, so
    // repeated runs simply write over the pictures.
    ASSERT_TRUE(QDir().mkpath(dir));
    // The kind is both the trace label and part of the file name, so it has to be unique; a second
    // panel of the same kind would replace the first one's picture.
    struct Shot {
        const char* kind;
        std::function<QueryWidget*()> make;
    };
    const QList<Shot> shots{
        {"text",
         [] {
             auto* w = new FullTextQW(nullptr, appHost());
             w->form()->rbDistFar->setChecked(true);
             w->form()->leInput->setText(QStringLiteral("إنما الأعمال بالنيات"));
             return w;
         }},
        {"contents",
         [] {
             auto* w = new ContentsQW(nullptr, appHost());
             w->form()->leContent->setText(QStringLiteral("بدء الوحى"));
             return w;
         }},
        {"chains",
         [] {
             auto* w = new ChainsQW(nullptr, appHost());
             // addPerson takes no argument, so each name is put into the line edit before the
             // call. Two persons are added to show a filled list.
             for (const QString& name : {QStringLiteral("سعيد الأنصارى"), QStringLiteral("محمد بن إبراهيم")}) {
                 w->form()->lePersonName->setText(name);
                 w->addPerson();
             }
             // Rows count from zero, so this marks the second person and the picture shows a
             // selected row.
             w->form()->lwPersons->setCurrentRow(1);
             return w;
         }},
        {"duals",
         [] {
             auto* w = new DualsQW(nullptr, appHost());
             w->form()->chkIsMaster->setChecked(true);
             w->form()->lePersonName->setText(QStringLiteral("علقمة بن وقاص الليثى"));
             return w;
         }},
        {"garh",
         [] {
             // No radio button is touched, so the picture shows the default mode, for which this
             // text is a grade.
             auto* w = new GarhQW(nullptr, appHost());
             w->form()->leInput->setText(QStringLiteral("صدوق ربما وهم"));
             return w;
         }},
        {"famous",
         [] {
             auto* w = new FamousQW(nullptr, appHost());
             w->form()->leName->setText(QStringLiteral("إنما الأعمال بالنيات"));
             return w;
         }},
        {"communities",
         [] {
             auto* w = new CommunitiesQW(nullptr, appHost());
             w->form()->leCommunity->setText(QStringLiteral("الأنصار"));
             return w;
         }},
        {"dates",
         [] {
             auto* w = new DatesQW(nullptr, appHost());
             w->form()->leDate->setText(QStringLiteral("يوم عاشوراء"));
             return w;
         }},
        {"margins",
         [] {
             auto* w = new MarginsQW(nullptr, appHost());
             w->form()->leMarginText->setText(QStringLiteral("حدثنا"));
             return w;
         }},
        {"comments",
         [] {
             auto* w = new CommentsQW(nullptr, appHost());
             w->form()->leInput->setText(QStringLiteral("النبى"));
             return w;
         }},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.kind);
        std::unique_ptr<QueryWidget> w(s.make());
        // Keeps the panel's width and sets the height to what its layout asks for, so the picture
        // has neither cut-off rows nor a large empty area.
        w->resize(w->size().width(), w->sizeHint().height());
        w->show();
        QTest::qWait(20); // the base turns the panel right to left after construction
        EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
        // grab() renders the widget itself into a pixmap, so other windows on the screen do not
        // get into the picture.
        const QImage image = w->grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + QStringLiteral("/panel-%1.png").arg(QLatin1String(s.kind))));
        // The labels stand at the right of their line edits.
        QList<QLineEdit*> lines = w->findChildren<QLineEdit*>();
        QList<QLabel*> labels = w->findChildren<QLabel*>();
        // Both lists have to be filled before first() is called on them below.
        ASSERT_FALSE(lines.isEmpty());
        ASSERT_FALSE(labels.isEmpty());
        // A larger x means further right. The positions are relative to each widget's parent, so
        // the comparison relies on the first label and the first line edit sharing one.
        EXPECT_GT(labels.first()->geometry().center().x(), lines.first()->geometry().center().x());
    }
    testutil::disarmUiCloser();
}
