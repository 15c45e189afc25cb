/*
 * Checks TohfaQW, which searches the takhrij books either by connection number with an optional
 * supplement or by hadith number, and the validator for connection numbers. The suite builds one
 * database, loads a ConnectionsCache from it and hands that to each panel through BooksHost. Tests
 * fill the form, call resolveParams() to accept or refuse it, and read the result with paramsOf().
 * Numbers are stored on success, while the chosen book is picked up when the map is made.
 */
#include "tests/testutil/testdata.h"
#include "searchui/querywidgets/querywidgethost.h"
#include "searchui/querywidgets/tohfaqw.h"
#include "tests/searchui/querywidgets/indexfixture.h"

#include "ui_tohfaqw.h"

#include "storage/db/apphost.h"
#include "storage/cache/connectionscache.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The books come from the fixture's dtConnectionIndex; the background job gets no
// connection (the panel never reads connections).
class FixtureHost : public virtual IAppHost {
public:
    QSqlDatabase database() override
    {
        bool open = false;
        QSqlDatabase db = cacheDatabase(&open);
        return open ? db : QSqlDatabase();
    }
    QSqlDatabase cacheDatabase(bool* opened)
    {
        // A Qt SQL connection may be used only from the thread that created it, and the suite
        // creates this one on the GUI thread. Other threads get an invalid database and `opened`
        // set to false. qApp must exist by now.
        const bool gui = QThread::currentThread() == qApp->thread();
        // Callers may pass null when they do not need the flag.
        if (opened)
            *opened = gui;
        return gui ? QSqlDatabase::database(QStringLiteral("tohfa-fixture")) : QSqlDatabase();
    }
    QString dataFile(const QString& name) const override { return name; } // the panel reads no files
    void addBackgroundTask(const QString&, const QFuture<bool>&) override {}
};

// The panel's host: the takhrij books alone.
class BooksHost : public IQueryWidgetHost {
public:
    Ref<IndexCache> getIndexCache(const QString&) override { return Ref<IndexCache>(); }
    ConnectionsCache* takhrijBooks() override { return cache; }
    // Not owned: TohfaTest creates the cache and deletes it.
    ConnectionsCache* cache = nullptr;
};

// The database, host and cache are static and shared by all tests of the suite, while each test
// builds its own panel.
class TohfaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testutil::ensureWidgetApp(testutil::kArabicLocale);
        dir = new QTemporaryDir;
        // Book 5 is inserted before book 2, so a combo box in id order cannot be mistaken for one
        // in insertion order. dtConnections exists but has no rows.
        makeFixtureDatabase(
            QStringLiteral("tohfa-fixture"), *dir,
            {
                "create table dtConnectionIndex (IndexID integer, Title text, IndexName text)",
                "insert into dtConnectionIndex values (5, 'تحفة الأشراف', 'التحفة'), (2, 'إتحاف المهرة', 'الإتحاف')",
                "create table dtConnections (connOrder integer, IndexID integer, ConnID text, isAttached integer,"
                " attachmentNumber integer)",
            });
        // The cache is built on this host, so the host comes first, and the items are loaded
        // before a panel reads them.
        host = new FixtureHost;
        books.cache = new ConnectionsCache(host);
        ASSERT_TRUE(books.cache->loadItems());
    }
    static void TearDownTestSuite()
    {
        // Teardown runs backwards: the cache goes before the host it was given, and the connection
        // is dropped before the directory that was passed for its database is removed.
        delete books.cache;
        books.cache = nullptr;
        delete host;
        dropFixtureDatabase(QStringLiteral("tohfa-fixture"));
        delete dir;
    }
    void SetUp() override { armSlowCloser(); }
    void TearDown() override { testutil::disarmUiCloser(); }

    static QTemporaryDir* dir;
    static FixtureHost* host;
    static BooksHost books;
};

QTemporaryDir* TohfaTest::dir = nullptr;
FixtureHost* TohfaTest::host = nullptr;
BooksHost TohfaTest::books;

// Needs neither the fixture nor a panel, so it is a plain TEST.
TEST(ConnectionIDValidatorTest, AcceptsDigitsWithUpToTwoMarks)
{
    ConnectionIDValidator v;
    // Empty text is Intermediate, so the field can be cleared while typing. A slash counts as a
    // mark like the letters do and may have spaces around it, and digits may follow a mark.
    const QList<QPair<QString, QValidator::State>> cases{
        {QString(), QValidator::Intermediate},
        {QStringLiteral("١٢"), QValidator::Acceptable},
        {QStringLiteral("١٢ب٣"), QValidator::Acceptable},
        {QStringLiteral("١٢ / ٤"), QValidator::Acceptable},
        {QStringLiteral("١٢بج"), QValidator::Acceptable},
        {QStringLiteral("١٢بجد"), QValidator::Invalid}, // a third mark
        {QStringLiteral("ب١٢"), QValidator::Invalid},   // must start with a digit
        {QStringLiteral(" ١٢"), QValidator::Invalid},
        {QStringLiteral("/"), QValidator::Invalid},
        {QStringLiteral("١٢س"), QValidator::Invalid}, // not a mark
        {QStringLiteral("12"), QValidator::Invalid},  // ASCII digits only through the corrector
    };
    for (const auto& c : cases) {
        QString text = c.first;
        int pos = text.size();
        EXPECT_EQ(v.validate(text, pos), c.second) << c.first.toStdString();
        // The validator never rewrites its input; turning ASCII digits into Arabic-Indic ones is
        // left to the validator installed on the panel's line edits.
        EXPECT_EQ(text, c.first);
    }
}

TEST_F(TohfaTest, StartsByConnectionNumberWithTheBooksInIdOrder)
{
    TohfaQW w(nullptr, &books);
    QComboBox* cb = w.form()->cbConnection;
    ASSERT_EQ(cb->count(), 3);
    EXPECT_EQ(cb->itemText(0), QStringLiteral("الكل"));
    // The "all" row carries no id, which sets it apart from the rows of real books.
    EXPECT_FALSE(cb->itemData(0).isValid());
    EXPECT_EQ(cb->itemText(1), QStringLiteral("الإتحاف"));
    EXPECT_EQ(cb->itemData(1).toInt(), 2);
    EXPECT_EQ(cb->itemText(2), QStringLiteral("التحفة"));
    EXPECT_EQ(cb->itemData(2).toInt(), 5);
    EXPECT_EQ(cb->currentIndex(), 0);
    EXPECT_TRUE(w.form()->gbByConnID->isEnabled());
    EXPECT_FALSE(w.form()->gbByHadithNo->isEnabled());
    EXPECT_FALSE(w.form()->leSupplement->isEnabled());

    // Switching back and forth keeps what was typed and enables the chosen box only.
    w.form()->leConnID->setText(QStringLiteral("١٢"));
    w.form()->rbHadithNo->setChecked(true);
    EXPECT_FALSE(w.form()->gbByConnID->isEnabled());
    EXPECT_TRUE(w.form()->gbByHadithNo->isEnabled());
    w.form()->leHadithNumber->setText(QStringLiteral("٧"));
    w.form()->rbTohfaNo->setChecked(true);
    EXPECT_TRUE(w.form()->gbByConnID->isEnabled());
    EXPECT_EQ(w.form()->leConnID->text(), QStringLiteral("١٢"));
    EXPECT_EQ(w.form()->leHadithNumber->text(), QStringLiteral("٧"));

    w.form()->ckhSupplement->setChecked(true);
    EXPECT_TRUE(w.form()->leSupplement->isEnabled());
    w.form()->ckhSupplement->setChecked(false);
    EXPECT_FALSE(w.form()->leSupplement->isEnabled());
}

TEST_F(TohfaTest, TypedAsciiDigitsShowAsArabicIndic)
{
    TohfaQW w(nullptr, &books);
    QString text = QStringLiteral("12");
    int pos = text.size();
    // validate() edits the text in place: "12" is Invalid for the bare ConnectionIDValidator but
    // is converted and accepted here.
    EXPECT_EQ(w.form()->leConnID->validator()->validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QStringLiteral("١٢"));
    text = QStringLiteral("7");
    pos = 1;
    EXPECT_EQ(w.form()->leHadithNumber->validator()->validate(text, pos), QValidator::Acceptable);
    EXPECT_EQ(text, QStringLiteral("٧"));
}

TEST_F(TohfaTest, ConnectionNumberIsSubmittedInAsciiDigitsWithTheBook)
{
    TohfaQW w(nullptr, &books);
    w.form()->leConnID->setText(QStringLiteral(" ١٢ب "));
    ASSERT_TRUE(w.resolveParams());
    QMap<QString, QString> map = paramsOf(w);
    EXPECT_EQ(map["_entityType"], "connections");
    // The surrounding spaces are dropped and the digits become ASCII, while the mark is kept. The
    // title below still shows the Arabic-Indic digits.
    EXPECT_EQ(map["connID"], QStringLiteral("12ب"));
    EXPECT_FALSE(map.contains("supplement"));
    EXPECT_FALSE(map.contains("hadithNo"));
    EXPECT_EQ(map["connIndex"], "all");
    // The supplement wording goes between the number and the book, so without one the two spaces
    // around it meet.
    EXPECT_EQ(map["queryTitle"], QStringLiteral("فهرس كتب التخريج عن رقم الربط (١٢ب)  في (كل كتب التخريج)"));

    w.form()->cbConnection->setCurrentIndex(2);
    // resolveParams() is not called again, so the new book is taken from the combo box when the
    // map is filled.
    map = paramsOf(w);
    EXPECT_EQ(map["connIndex"], "5");
    EXPECT_EQ(map["queryTitle"], QStringLiteral("فهرس كتب التخريج عن رقم الربط (١٢ب)  في (التحفة)"));
}

TEST_F(TohfaTest, SupplementAloneIsEnough)
{
    TohfaQW w(nullptr, &books);
    w.form()->ckhSupplement->setChecked(true);
    w.form()->leSupplement->setText(QStringLiteral("٣"));
    ASSERT_TRUE(w.resolveParams());
    QMap<QString, QString> map = paramsOf(w);
    // The connection number is present but empty, as a ticked supplement is enough on its own.
    EXPECT_EQ(map["connID"], QString());
    // Unlike connID, the supplement is submitted in the digits it was typed in.
    EXPECT_EQ(map["supplement"], QStringLiteral("٣"));
    EXPECT_EQ(map["queryTitle"], QStringLiteral("فهرس كتب التخريج عن رقم الربط () بملحق ٣ في (كل كتب التخريج)"));

    // An empty supplement is allowed too.
    w.form()->leSupplement->clear();
    ASSERT_TRUE(w.resolveParams());
    map = paramsOf(w);
    // Checked before the lookup below, because operator[] on a non-const map would insert a
    // missing key and give the same empty string.
    ASSERT_TRUE(map.contains("supplement"));
    EXPECT_EQ(map["supplement"], QString());

    // By hadith number no supplement travels, even while it is ticked.
    w.form()->rbHadithNo->setChecked(true);
    w.form()->leHadithNumber->setText(QStringLiteral("٧"));
    ASSERT_TRUE(w.resolveParams());
    map = paramsOf(w);
    EXPECT_EQ(map["hadithNo"], QStringLiteral("٧"));
    EXPECT_FALSE(map.contains("supplement"));
    EXPECT_FALSE(map.contains("connID"));
    EXPECT_EQ(map["queryTitle"], QStringLiteral("فهرس كتب التخريج عن حديث رقم (٧)  في (كل كتب التخريج)"));
}

TEST_F(TohfaTest, MissingNumbersAreRefusedWithTheirMessage)
{
    TohfaQW w(nullptr, &books);
    w.form()->leConnID->setText(QStringLiteral("٤"));
    ASSERT_TRUE(w.resolveParams());
    // Holds connection number 4; the refusals below must not change it.
    const QMap<QString, QString> before = paramsOf(w);

    struct Case {
        bool byHadith;
        QString text;
        QString message;
    };
    const QString connMsg = QStringLiteral("لم يتم تحديد رقم الربط المراد البحث به فى الفهرس.");
    const QString hadithMsg = QStringLiteral("لم يتم تحديد رقم الحديث المراد البحث به فى الفهرس");
    // Blank, empty and zero are all treated as a missing number, each with the message of its own
    // mode.
    const QList<Case> cases{
        {false, QStringLiteral("  "), connMsg},
        {true, QString(), hadithMsg},
        {true, QStringLiteral("٠"), hadithMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        testutil::armUiCloser();
        (c.byHadith ? w.form()->rbHadithNo : w.form()->rbTohfaNo)->setChecked(true);
        (c.byHadith ? w.form()->leHadithNumber : w.form()->leConnID)->setText(c.text);
        EXPECT_FALSE(w.resolveParams());
        ASSERT_EQ(testutil::closedBoxes().size(), 1);
        EXPECT_EQ(testutil::closedBoxes().first().title, QStringLiteral("فهرس كتب التخريج"));
        EXPECT_EQ(testutil::closedBoxes().first().text, c.message);
        // Back to the mode in which `before` was taken. The line edit may hold only spaces by now,
        // so an equal map shows that the number comes from the last accepted search.
        w.form()->rbTohfaNo->setChecked(true);
        EXPECT_EQ(paramsOf(w), before);
        armSlowCloser();
    }
}

} // namespace
