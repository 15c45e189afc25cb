// Marginal notes: sigla links, colour words, structured notes through a
// recording renderer, plain text for print; manuscripts, famous subjects and
// index names.
#include "cachefixture.h"

#include "storage/cache/manuscripts.h"
#include "storage/cache/marginalia.h"

#include <QtConcurrent>

#include <gtest/gtest.h>

namespace {

// Pins the exact strings that note conversion gives, from sigla turned into links to XML notes
// rendered piece by piece, and then the loading of the manuscript, subject and index tables. A
// recording renderer returns marker text and logs its calls, so a test can check both the result
// and what was asked for. The table tests fill a CacheFixture database with SQL and read it back
// through the functions under test. They drop a table near the end to see how a failed read is
// reported, so checks that need its rows must come before the drop.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// One arg call fills both the target and the link text, because QString::arg replaces every
// occurrence of %1. The target is not escaped, so this suits only sigla without markup characters.
QString a(const char* target)
{
    return QStringLiteral("<a href=\"%1\">%1</a>").arg(u(target));
}

TEST(Sigla, LinkTable)
{
    struct Case {
        const char* note;
        QString html;
    };
    // The expected link holds the siglum without the blanks and stretching characters written
    // inside it, so "كـو 29" links to "كو29". The blank also goes where no link is made: "@ظ 1"
    // becomes "@ظ1".
    const Case cases[] = {
        {"ب", a("ب")},
        {"ف 1", a("ف1")},              // the longer alternative wins
        {"ظ10 و", a("ظ10") + u(" و")}, // not ظ1 followed by 0
        {"ظ 1", a("ظ1")},
        {"كـو 29", a("كو29")},
        {"صـــل", a("صل")},
        {"عـس", a("عس")},
        {"الميمنية", a("الميمنية")},
        {"بالكتاب", u("بالكتاب")}, // a letter after the siglum
        {"ب2", u("ب2")},           // a digit the table does not list for it
        {"بَ", u("بَ")},             // a vowel mark after it
        {"فى", u("فى")},
        {"/ب", u("/ب")}, // after "/" or "@": text
        {"@ظ 1", u("@ظ1")},
        {"--ب", u("--ب")},       // two hyphens: text with both
        {"-ب", u("-") + a("ب")}, // one hyphen stays outside the link
        {"كذا فى ب وص", u("كذا فى ") + a("ب") + u(" وص")},
        {"كذا فى ب و ظ 1 وفى ص بالنية",
         u("كذا فى ") + a("ب") + u(" و ") + a("ظ1") + u(" وفى ") + a("ص") + u(" بالنية")},
        // Markup passes as it is; a note without sigla comes back unchanged.
        {"a <b>ب</b> &amp;", u("a <b>") + a("ب") + u("</b> &amp;")},
        {"no sigla <here>", u("no sigla <here>")},
        {"", u("")},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the streamed note tells which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(linkSigla(u(c.note)), c.html) << c.note;
}

// Four jobs convert the same note 300 times each while the others run. Every job counts the
// results that differ and hands the count back, so the checks themselves are made on the test's
// own thread.
TEST(Sigla, SafeFromSeveralThreadsAtOnce)
{
    const QString note = u("كذا فى ب و ظ 1 وفى كـو 29 بالنية");
    const QString expected = linkSigla(note);
    QList<QFuture<int>> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.append(QtConcurrent::run([&] {
            int bad = 0;
            for (int i = 0; i < 300; ++i)
                bad += linkSigla(note) != expected;
            return bad;
        }));
    // result() waits for its job, so note and expected, which the jobs hold by reference, outlive
    // them. An ASSERT here could leave the test while a later job still reads them.
    for (auto& j : jobs)
        EXPECT_EQ(j.result(), 0);
}

TEST(Notes, ColourWords)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Each mark counts as a blank and every run of blanks shrinks to one, but the ends are not
    // trimmed. That is why two marks side by side give " " and not an empty string. Marks in lower
    // case are ordinary text.
    const Case cases[] = {
        {"PUSHTEXTCOLOR قوله POPCOLOR كذا", " قوله كذا"},
        {"aPUSHTEXTCOLORb", "a b"},
        {"  a   b  ", " a b "},
        {"pushtextcolor", "pushtextcolor"},
        {"POPCOLORPOPCOLOR", " "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(removeColorMarks(u(c.in)), u(c.out)) << c.in;
}

// Text standing directly under the root, such as "tail", is left out, while text nested deeper
// inside a child is kept. Input that does not parse comes back as it is.
TEST(Notes, PlainTextOfXml)
{
    EXPECT_EQ(xmlToPlainText("<n><a>x</a>tail<b>y<c>z</c></b></n>"), "xyz");
    EXPECT_EQ(xmlToPlainText("not <xml"), "not <xml");
    EXPECT_EQ(xmlToPlainText("<n/>"), "");
}

// Records its calls and returns marker fragments.
struct RecordingRenderer {
    QStringList calls;
    // The returned function captures this, so the recorder must outlive whatever holds the
    // function, such as a memo.
    NoteRenderer fn()
    {
        return [this](const QString& text, int size, NoteInk ink, int perWord) {
            const QString inkName = ink == NoteInk::Blue ? "blue" : "black";
            calls.append(QStringLiteral("%1|%2|%3|%4").arg(text).arg(size).arg(inkName).arg(perWord));
            // Without perWord the whole text gives one fragment, blanks included; otherwise there
            // is one fragment for each word.
            if (!perWord)
                return QStringList(QStringLiteral("[%1:%2]").arg(inkName, text));
            QStringList out;
            for (const QString& w : text.split(' ', Qt::SkipEmptyParts))
                out.append(QStringLiteral("[%1:%2]").arg(inkName, w));
            return out;
        };
    }
};

TEST(Notes, StructuredNoteToHtml)
{
    RecordingRenderer r;
    const QString note = u("<n><t type=\"plain\">كذا PUSHTEXTCOLOR فى</t><!-- c -->tail<t type=\"man\">ب</t>"
                           "<t type=\"other\">x</t><t type=\"PLAIN\">y z</t><t>none</t>"
                           "<t type=\"man\">a\"&lt;b</t></n>");
    // Plain words are each followed by a blank, links are not. Text outside the t elements, the
    // XML comment, and elements with an unknown or absent type add nothing, while "PLAIN" matches
    // despite its case. The link target is escaped, but the fragment is inserted just as the
    // renderer returned it.
    EXPECT_EQ(noteXmlToHtml(note, r.fn()), u("[black:كذا] [black:فى] <a href=\"ب\">[blue:ب]</a>[black:y] [black:z] "
                                             "<a href=\"a&quot;&lt;b\">[blue:a\"<b]</a>"));
    // The renderer gets decoded text with the colour words already removed, word by word in black
    // for plain parts and whole in blue for sigla.
    EXPECT_EQ(r.calls, QStringList({u("كذا فى|10|black|1"), u("ب|10|blue|0"), "y z|10|black|1", "a\"<b|10|blue|0"}));
    r.calls.clear();
    // A note that is not XML passes unchanged: its siglum gets no link here and the renderer is
    // not called.
    EXPECT_EQ(noteXmlToHtml(u("كذا فى ب"), r.fn()), u("كذا فى ب"));
    EXPECT_TRUE(r.calls.isEmpty());
}

TEST(Notes, RenderMemoAnswersRepeatsWithoutRendering)
{
    RecordingRenderer r;
    NoteRenderMemo memo(r.fn());
    EXPECT_EQ(memo.render("a b", 10, NoteInk::Black, 1), QStringList({"[black:a]", "[black:b]"}));
    EXPECT_EQ(memo.render("a b", 10, NoteInk::Black, 1), QStringList({"[black:a]", "[black:b]"}));
    EXPECT_EQ(memo.render("a b", 10, NoteInk::Blue, 1), QStringList({"[blue:a]", "[blue:b]"}));
    EXPECT_EQ(memo.render("a b", 10, NoteInk::Black, 0), QStringList({"[black:a b]"}));
    // Four requests but three renderings: only the second repeats an earlier one. A change of ink
    // or of perWord alone needs a new rendering.
    EXPECT_EQ(r.calls.size(), 3);
}

TEST(Notes, NotesOfATextForTheReadingPaneAndForPrint)
{
    CacheFixture db("create table dtMarginalia (TextNumber integer, MarginaliaText text, OrderNumber integer)");
    db.exec(u("insert into dtMarginalia values (1, 'PUSHTEXTCOLOR قوله POPCOLOR كذا فى ظ 1', 2)"));
    db.exec(u("insert into dtMarginalia values (1, '<n><t type=\"plain\">فى </t><t type=\"man\">ص</t></n>', 1)"));
    db.exec(u("insert into dtMarginalia values (2, 'x', 1)"));
    db.exec(u("insert into dtMarginalia values (4, 'a < b & \"ب\"', 1)"));
    db.exec(u("insert into dtMarginalia values (4, 'كذا <i>', 2)"));
    RecordingRenderer r;
    QSqlDatabase c = db.cacheDatabase(nullptr);
    const Ref<TextMarginalia> html = readTextMarginalia(c, 1, false, r.fn());
    ASSERT_FALSE(html.isNull());
    EXPECT_EQ(html->textNumber, 1);
    // Notes come by OrderNumber, not in the order of insertion, so the structured note is first.
    // The plain one loses its colour words and gains a link.
    EXPECT_EQ(html->notes, QStringList({u("[black:فى] <a href=\"ص\">[blue:ص]</a>"), u(" قوله كذا فى ") + a("ظ1")}));
    const Ref<TextMarginalia> print = readTextMarginalia(c, 1, true, r.fn());
    ASSERT_FALSE(print.isNull());
    // For print the structured note is reduced to its text, while the plain note keeps its colour
    // words and the blank in "ظ 1".
    EXPECT_EQ(print->notes, QStringList({u("فى ص"), u("PUSHTEXTCOLOR قوله POPCOLOR كذا فى ظ 1")}));

    // A plain note's characters are escaped exactly once, with or without sigla.
    const Ref<TextMarginalia> escaped = readTextMarginalia(c, 4, false, r.fn());
    ASSERT_FALSE(escaped.isNull());
    EXPECT_EQ(escaped->notes, QStringList({u("a &lt; b &amp; &quot;") + a("ب") + u("&quot;"), u("كذا &lt;i&gt;")}));

    // A text without notes gives an object with an empty list. A null result is kept for a failed
    // read, as after the drop below.
    const Ref<TextMarginalia> none = readTextMarginalia(c, 3, false, r.fn());
    ASSERT_FALSE(none.isNull());
    EXPECT_TRUE(none->notes.isEmpty());
    db.exec("drop table dtMarginalia");
    EXPECT_TRUE(readTextMarginalia(c, 1, false, r.fn()).isNull());
}

TEST(Manuscripts, LoadSkipsBrokenRowsAndKeepsOrder)
{
    CacheFixture db("create table dtManuscriptsInfo (RefID integer, OrderNumber integer, Name text, Title text, "
                    "Info text)");
    db.exec(
        u("insert into dtManuscriptsInfo values (2, 1, 'عس', 'T3', '<Manuscript><f name=\"a\">1</f></Manuscript>')"));
    db.exec(u("insert into dtManuscriptsInfo values (1, 2, 'ص', 'T2', '<Manuscript><f name=\"x\">X</f><!-- c -->"
              "<f name=\"y\">Y<b>b</b></f><f>Z</f></Manuscript>')"));
    db.exec(u("insert into dtManuscriptsInfo values (1, 1, 'ب', 'T1', '<Manuscript/>')"));
    db.exec(u("insert into dtManuscriptsInfo values (1, 3, 'ق', 'bad', 'not xml <f')"));
    db.exec(u("insert into dtManuscriptsInfo values (2, 0, 'م', 'foreign', '<Description><f "
              "name=\"a\">1</f></Description>')"));
    ManuscriptsInfo info;
    ASSERT_TRUE(reftables::loadManuscripts(db.cacheDatabase(nullptr), info));
    // Five rows give three entries: "bad" does not parse and "foreign" has another root element.
    // The rest are sorted by RefID, then OrderNumber. ASSERT guards the indexing that follows.
    ASSERT_EQ(info.manuscripts.size(), 3);
    EXPECT_EQ(info.manuscripts[0].name, u("ب"));
    EXPECT_EQ(info.manuscripts[1].name, u("ص"));
    EXPECT_EQ(info.manuscripts[2].name, u("عس"));
    EXPECT_EQ(info.manuscripts[2].referenceId, 2);
    EXPECT_EQ(info.manuscripts[1].title, "T2");
    EXPECT_FALSE(info.manuscripts[1].isNull);
    using Props = QList<QPair<QString, QString>>;
    // Each child node of the root gives one pair, even the XML comment, whose pair is empty.
    // Nested text is joined, so Y and b give "Yb", and a missing name attribute gives an empty
    // name.
    EXPECT_EQ(info.manuscripts[1].properties, Props({{"x", "X"}, {"", ""}, {"y", "Yb"}, {"", "Z"}}));
    EXPECT_TRUE(info.manuscripts[0].properties.isEmpty());
    // An index outside the list gives an entry marked isNull instead of failing.
    EXPECT_TRUE(info.at(3).isNull);
    EXPECT_TRUE(info.at(-1).isNull);
    EXPECT_TRUE(info.none.isNull);

    db.exec("drop table dtManuscriptsInfo");
    EXPECT_FALSE(reftables::loadManuscripts(db.cacheDatabase(nullptr), info));
    EXPECT_EQ(info.manuscripts.size(), 3); // unchanged
    EXPECT_FALSE(reftables::loadManuscripts(QSqlDatabase(), info));
}

TEST(ReferenceTables, FamousSubjectsAndIndexNames)
{
    CacheFixture db("create table dtFamous (TextNumber integer, Subject text);"
                    "insert into dtFamous values (1, 'the intention'), (2, 'the intention'), (3, 'o''clock'), "
                    "(4, 'a_b'), (5, 'axb');"
                    "create table dtIndices (IndexID integer, IndexName text);"
                    "insert into dtIndices values (3, 'verses'), (7, 'poet')");
    QSqlDatabase c = db.cacheDatabase(nullptr);
    // Starts as true, so the check below shows that a successful query really clears it.
    bool failed = true;
    // The search matches inside the subject, and a subject shared by two texts is listed once.
    EXPECT_EQ(reftables::famousList(c, "intent", &failed), QStringList({"the intention"}));
    EXPECT_FALSE(failed);
    EXPECT_EQ(reftables::famousList(c, "o'c"), QStringList({"o'clock"}));
    EXPECT_EQ(reftables::famousList(c, "a_b"), QStringList({"a_b", "axb"})); // "_" keeps its LIKE meaning
    // Quotes and SQL words in the search text are matched as plain characters, so no row is found.
    EXPECT_EQ(reftables::famousList(c, "') or 1=1 --"), QStringList());
    EXPECT_EQ(reftables::famousList(c, "zzz", &failed), QStringList());
    EXPECT_FALSE(failed);

    EXPECT_EQ(reftables::famousSubject(c, 3), "o'clock");
    const QString none = reftables::famousSubject(c, 9);
    EXPECT_TRUE(none.isEmpty());
    // An unknown text number gives an empty string that is not null, whereas indexName gives a
    // null one for an unknown ID.
    EXPECT_FALSE(none.isNull());

    EXPECT_EQ(reftables::indexId(c, "poet", "connections"), 7);
    EXPECT_EQ(reftables::indexId(c, "places", "connections"), -1);
    // A name equal to the last argument is answered with the fixed ID 1000 before any query, so
    // even an invalid connection will do. The reverse look-up of 1000 works the same way.
    EXPECT_EQ(reftables::indexId(QSqlDatabase(), "connections", "connections"), 1000); // no database needed
    EXPECT_EQ(reftables::indexName(c, 3, "connections"), "verses");
    EXPECT_EQ(reftables::indexName(QSqlDatabase(), 1000, "connections"), "connections");
    EXPECT_TRUE(reftables::indexName(c, 5, "connections").isNull());

    db.exec("drop table dtFamous");
    EXPECT_EQ(reftables::famousList(c, "x", &failed), QStringList());
    // The list is empty both for no match and for a failed query; only the flag tells them apart.
    EXPECT_TRUE(failed);
    EXPECT_TRUE(reftables::famousSubject(c, 1).isEmpty());
}

} // namespace
