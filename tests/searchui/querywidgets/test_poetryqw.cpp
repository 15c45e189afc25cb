/*
 * Drives the poetry panel without a host: typed words are normalised by resolveParams, stored, and
 * handed out by fillParams with no lookup and no box, even when empty.
 */
#include "searchui/querywidgets/poetryqw.h"
#include "tests/searchui/querywidgets/uihelpers.h"

#include "ui_poetryqw.h"

#include <QValidator>

#include <gtest/gtest.h>

namespace {

TEST(PoetryQWTest, SubmitsTheNormalisedWordsAndNothingElse)
{
    testutil::ensureWidgetApp(testutil::kArabicLocale);
    testutil::armUiCloser(); // no box may show
    struct Case {
        QString typed;
        QString submitted;
    };
    const QList<Case> cases{
        {QStringLiteral("  قفا   نبكي\u0640 من  "), QStringLiteral("قفا نبكى من")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
    };
    // One panel serves all cases. The last one stores an empty text, which the check after the
    // loop relies on.
    PoetryQW w(nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        w.form()->lePoet->setText(c.typed);
        ASSERT_TRUE(w.resolveParams());
        EXPECT_EQ(w.form()->lePoet->text(), c.submitted);
        // The stale value shows that fillParams overwrites the key even when the stored text is
        // empty.
        QMap<QString, QString> map{{"poetText", "stale"}};
        ASSERT_TRUE(w.fillParams(map));
        EXPECT_EQ(map, (QMap<QString, QString>{{"_entityType", "poet"}, {"poetText", c.submitted}}));
    }
    EXPECT_TRUE(testutil::closedBoxes().isEmpty());
    testutil::disarmUiCloser();

    // The stored text, not the line edit, is what a locked panel repeats.
    w.form()->lePoet->setText(QStringLiteral("جديد"));
    QMap<QString, QString> map;
    w.fillParams(map);
    EXPECT_EQ(map["poetText"], QString());

    QString digits = QStringLiteral("بيت 12");
    // The validator takes text and position by reference, so both need variables.
    int pos = digits.size();
    EXPECT_NE(w.form()->lePoet->validator()->validate(digits, pos), QValidator::Acceptable);
}

} // namespace
