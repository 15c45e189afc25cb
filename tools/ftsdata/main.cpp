// zvn_ftsdata DATABASE DATAFOLDER: writes DATAFOLDER/collections/{text,content}.
// zvn_ftsdata --scale N DATAFOLDER: first has the sample data generator write a
// database of N synthetic texts to DATAFOLDER/6.bin, then indexes it.
#include "ftssource.h"

#include "search/fts/crtsearch.h"
#include "search/fts/ftsindexwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

static bool writeScaledDatabase(const QString& count, const QString& path)
{
#ifdef ZVN_SAMPLEDATA_PROGRAM
    // The data folder may not exist yet, so it is created before the generator is told to write
    // into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(ZVN_SAMPLEDATA_PROGRAM), {"--scale", count, "--out", path});
    // The -1 lifts QProcess's default limit of 30 seconds, which a large count could exceed. The
    // exit code means nothing after a crash, so the exit status is tested before it.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
#else
    Q_UNUSED(count);
    Q_UNUSED(path);
    std::fprintf(stderr, "zvn_ftsdata: built without the sample data generator\n");
    return false;
#endif
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == "--scale") {
        const QString db = args.at(3) + "/6.bin";
        if (!writeScaledDatabase(args.at(2), db)) {
            std::fprintf(stderr, "zvn_ftsdata: the scaled database was not written\n");
            return 1;
        }
        // Reduces the scaled form to the plain one, so the rest handles a single case: "--scale
        // 500 out" becomes "out/6.bin out".
        args = QStringList{args.at(0), db, args.at(3)};
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zvn_ftsdata DATABASE DATAFOLDER | zvn_ftsdata --scale N DATAFOLDER\n");
        return 2;
    }
    // Started after the generator has run, so the printed time covers indexing and reading back
    // only.
    QElapsedTimer timer;
    timer.start();
    // Each kind gets its own writer and counts. A failure ends the run at once, so a text index
    // already written stays when content fails.
    for (const QString& kind : {QStringLiteral("text"), QStringLiteral("content")}) {
        FtsIndexWriter writer;
        if (!writer.isValid()) {
            std::fprintf(stderr, "zvn_ftsdata: the windows-1256 text codec is not available\n");
            return 1;
        }
        FtsSourceCounts counts;
        QString error;
        // The index is written only after the whole source was read without an error; either step
        // leaves its reason in the same string.
        if (!readFtsSource(args.at(1), kind, &writer, &counts, &error)
            || !writer.write(args.at(2) + "/collections/" + kind, &error)) {
            std::fprintf(stderr, "zvn_ftsdata: %s\n", qPrintable(error));
            return 1;
        }
        // Read back what was written, as the viewer will.
        const QString folder = args.at(2) + "/collections/" + kind;
        CRTSearch check;
        bool readable = check.Initialize(folder + "/dic");
        const QStringList rids = QDir(folder).entryList({"*.rid"}, QDir::Files, QDir::Name);
        // The dictionary is loaded before the collections, and the first one that fails ends the
        // loop. Collections get ids from 1 in name order, and the path goes in without its
        // extension: "abc.rid" is added as "abc".
        for (int i = 0; readable && i < rids.size(); ++i)
            readable = check.AddCollection(i + 1, folder + "/" + rids[i].chopped(4));
        if (!readable) {
            std::fprintf(stderr, "zvn_ftsdata: the written %s index does not load\n", qPrintable(kind));
            return 1;
        }
        if (counts.misaligned)
            std::fprintf(stderr, "zvn_ftsdata: %d texts have fewer or more words than head-word positions\n",
                         counts.misaligned);
        // Left-out words are reported but do not make the run fail, and neither do misaligned
        // texts.
        if (writer.skippedWords())
            std::fprintf(stderr, "zvn_ftsdata: %d words longer than %d characters left out\n", writer.skippedWords(),
                         1023);
        std::printf("zvn_ftsdata: %s: %d books, %d records, %d words\n", qPrintable(kind), counts.books, counts.records,
                    writer.wordCount());
    }
    std::printf("zvn_ftsdata: done in %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
