// zvn-tool fts DATAFOLDER KIND "words" [--all] [--complete] [--exact]
// Runs a full-text query over every collection of a kind and prints the hit
// count, the record ids, and each hit's text with its hit words in brackets.
#include "toolcommand.h"

#include "search/fts/crtsearch.h"
#include "search/processors/text/textprocessorhost.h"
#include "storage/db/database.h"
#include "storage/sql/sqlitedriver.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QTextStream>
#include <cstdlib>
#include <memory>

// Turns the arguments into search flags and three positional values, loads the kind's dictionary,
// then attaches each collection and queries them one by one. The dictionary and the record id
// check are set up before the first AddCollection, and the same params object carries the query's
// words through Search and GetHitMarks. Results are gathered first and printed last, so the count
// can lead the output. It returns 2 for bad usage, 1 when the dictionary, the collections or the
// query words are lacking, and 0 otherwise, even with no hits.
static int runFts(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setCodec("UTF-8");
    err.setCodec("UTF-8");
    QStringList positional;
    int flags = 0;
    for (const QString& a : args) {
        if (a == "--all")
            flags |= SearchAllWords;
        else if (a == "--complete")
            flags |= SearchCompleteWords;
        else if (a == "--exact")
            flags |= SearchAllWords | SearchExactSequence;
        else if (a.startsWith("--")) {
            err << "unknown option " << a << "\n";
            return 2;
        } else
            positional << a;
    }
    if (positional.size() != 3) {
        err << "usage: zvn-tool fts DATAFOLDER KIND \"words\" [--all] [--complete] [--exact]\n";
        return 2;
    }
    const QString folder = positional[0] + "/collections/" + positional[1];
    std::unique_ptr<IRTSearch> rts(crtSearchNew());
    if (!rts->Initialize(folder + "/dic")) {
        err << "cannot load the dictionary " << folder << "/dic\n";
        return 1;
    }
    // A ".rid" naming texts the database lacks is damage, refused as the
    // viewer refuses it; without a readable database nothing is checked.
    {
        const QString name = QStringLiteral("zvn-tool-fts");
        zvn::sql::registerSqliteDriver();
        {
            // The handle lives in this inner block so that it is destroyed before removeDatabase
            // runs; Qt warns about a connection still in use if a copy of it remains.
            QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(zvn::sql::sqliteDriverName()), name);
            const QString path = positional[0] + "/6.bin";
            db.setDatabaseName(path);
            // A plain sample file is read as it is; the tool never enciphers it.
            const QString key = zvn::Database::isPlainFile(path) ? QString() : zvn::Database::key();
            QSet<qint32> known;
            QString error;
            if (!QFileInfo::exists(path) || !db.open(QString(), key))
                err << "record ids not checked: "
                    << (QFileInfo::exists(path) ? db.lastError().text() : path + " is missing") << "\n";
            else if (readKnownRecordIds(db, positional[1], &known, &error))
                rts->SetRecordIdCheck([known](qint32 id) { return known.contains(id); });
            else if (!error.isEmpty())
                err << "record ids not checked: " << error << "\n";
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    // Collections are numbered in name order; the record ids are the system's own.
    const QStringList rids = QDir(folder).entryList({"*.rid"}, QDir::Files, QDir::Name);
    if (rids.isEmpty()) {
        err << folder << " holds a dictionary but no collection (no .rid file)\n";
        return 1;
    }
    // Numbers start at 1, and chopped(4) drops the extension, so "a.rid" as the first file becomes
    // collection 1 with the path ending in "/a". A collection that fails to load is reported but
    // keeps its number, so the later ones do not shift.
    for (int i = 0; i < rids.size(); ++i)
        if (!rts->AddCollection(i + 1, folder + "/" + rids[i].chopped(4)))
            err << "collection " << rids[i].chopped(4) << " did not load\n";
    SSearchParameters params{nullptr, nullptr, 0, flags};
    if (!rts->GetWordIDs(positional[2], &params)) {
        err << "the query has no words\n";
        return 1;
    }
    QList<qint32> ids;
    QStringList texts;
    for (int c = 1; c <= rids.size(); ++c) {
        quint32* hits = nullptr;
        int count = 0;
        if (!rts->Search(c, &params, &hits, &count))
            continue;
        for (int h = 0; h < count; ++h) {
            qint32 id = 0;
            rts->GetRecordID(c, qint32(hits[h]), &id);
            // The first call passes null arrays and only gives the number of words, which sizes
            // both vectors for the second call that fills them.
            const int n = rts->GetHitMarks(c, &params, hits[h], nullptr, nullptr);
            std::vector<int> words(static_cast<size_t>(n)), marks(static_cast<size_t>(n));
            rts->GetHitMarks(c, &params, hits[h], words.data(), marks.data());
            QStringList shown;
            for (int j = 0; j < n; ++j) {
                QString w;
                rts->GetWordString(&w, quint32(words[size_t(j)]));
                shown << (marks[size_t(j)] ? "[" + w + "]" : w);
            }
            ids << id;
            texts << QString::number(id) + "\t" + shown.join(' ');
        }
        // The hit array comes from Search and is released here with free, once its last entry has
        // been read.
        std::free(hits);
    }
    rtsFreeParameters(&params);
    // With no hits this prints 0 and then an empty id line.
    out << ids.size() << "\n";
    QStringList idText;
    for (qint32 id : ids)
        idText << QString::number(id);
    out << idText.join(' ') << "\n";
    for (const QString& t : texts)
        out << t << "\n";
    return 0;
}

ZVN_TOOL_COMMAND("fts", "DATAFOLDER KIND \"words\" [--all] [--complete] [--exact]", runFts);
