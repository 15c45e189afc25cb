// zvn_ftsdata DATABASE DATAFOLDER: writes DATAFOLDER/collections/{text,content}.
#include "ftssource.h"

#include "search/fts/ftsindexwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: zvn_ftsdata DATABASE DATAFOLDER\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    for (const QString kind : {QStringLiteral("text"), QStringLiteral("content")}) {
        FtsIndexWriter writer;
        if (!writer.isValid()) {
            std::fprintf(stderr, "zvn_ftsdata: the windows-1256 text codec is not available\n");
            return 1;
        }
        FtsSourceCounts counts;
        QString error;
        if (!readFtsSource(args.at(1), kind, &writer, &counts, &error)
            || !writer.write(args.at(2) + "/collections/" + kind, &error)) {
            std::fprintf(stderr, "zvn_ftsdata: %s\n", qPrintable(error));
            return 1;
        }
        if (counts.misaligned)
            std::fprintf(stderr, "zvn_ftsdata: %d texts have fewer or more words than head-word positions\n",
                         counts.misaligned);
        if (writer.skippedWords())
            std::fprintf(stderr, "zvn_ftsdata: %d words longer than %d characters left out\n",
                         writer.skippedWords(), 1023);
        std::printf("zvn_ftsdata: %s: %d books, %d records, %d words\n", qPrintable(kind), counts.books,
                    counts.records, writer.wordCount());
    }
    std::printf("zvn_ftsdata: done in %lld ms\n", static_cast<long long>(timer.elapsed()));
    return 0;
}
