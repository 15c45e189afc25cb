// zvn-sampledata: writes the plain sample database from the corpus files.
//   zvn-sampledata [--corpus DIR] [--schema FILE] [--scale N] --out FILE

#include "corpus.h"
#include "sampledb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QStringList>

#include <cstdio>

#ifndef ZVN_SAMPLEDATA_DIR
// Must be a string literal, because it is joined with "/corpus" and "/schema.sql" at compile time.
// With this fallback the default paths are relative to the working directory.
#define ZVN_SAMPLEDATA_DIR "."
#endif

// Reads the options, the schema and the word list, then loads the corpus and writes the database.
// Exit code 2 means a bad command line, 1 a file that could not be read or a failed load or write,
// 0 success.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString corpusDir = QStringLiteral(ZVN_SAMPLEDATA_DIR "/corpus");
    QString schema = QStringLiteral(ZVN_SAMPLEDATA_DIR "/schema.sql");
    QString out;
    // The synthetic texts' words: Debian's Arabic hunspell dictionary expanded
    // with its affix rules, unless a word list is given ("none": none).
    QString lexicon = QStringLiteral("hunspell");
    sampledata::WriteOptions options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option given last without its value matches no branch below and ends in the usage
        // text.
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--corpus") && hasValue)
            corpusDir = args[++i];
        else if (a == QLatin1String("--schema") && hasValue)
            schema = args[++i];
        else if (a == QLatin1String("--out") && hasValue)
            out = args[++i];
        else if (a == QLatin1String("--lexicon") && hasValue)
            lexicon = args[++i];
        else if (a == QLatin1String("--scale") && hasValue) {
            bool ok = false;
            // The number is the total wanted, corpus texts included: 1000 with a corpus of 40
            // makes 960 synthetic texts.
            options.totalTexts = args[++i].toInt(&ok);
            if (!ok || options.totalTexts < 0) {
                std::fprintf(stderr, "--scale needs a number of texts\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: zvn-sampledata [--corpus DIR] [--schema FILE] [--scale N] [--lexicon "
                                 "FILE|hunspell|none] --out FILE\n");
            return 2;
        }
    }
    if (out.isEmpty()) {
        std::fprintf(stderr, "usage: zvn-sampledata [--corpus DIR] [--schema FILE] [--scale N] [--lexicon "
                             "FILE|hunspell|none] --out FILE\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    QFile f(schema);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(schema));
        return 1;
    }
    const QString schemaSql = QString::fromUtf8(f.readAll());
    // The word list only feeds synthetic texts, so a run without --scale does not start unmunch or
    // open a list.
    if (options.totalTexts > 0 && lexicon != QLatin1String("none")) {
        QByteArray words;
        if (lexicon == QLatin1String("hunspell")) {
            QProcess unmunch;
            unmunch.start(QStringLiteral("unmunch"),
                          {QStringLiteral("/usr/share/hunspell/ar.dic"), QStringLiteral("/usr/share/hunspell/ar.aff")});
            // If unmunch cannot be started or takes over two minutes, words stays empty and the
            // run goes on with a warning. A word list named by the user that cannot be opened ends
            // the run instead.
            if (unmunch.waitForFinished(120000) && unmunch.exitStatus() == QProcess::NormalExit)
                words = unmunch.readAllStandardOutput();
            if (words.isEmpty())
                std::fprintf(stderr, "zvn-sampledata: no lexicon (unmunch from hunspell-tools and hunspell-ar "
                                     "are missing); the synthetic texts use the corpus's words alone\n");
        } else {
            QFile lf(lexicon);
            if (!lf.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(lexicon));
                return 1;
            }
            words = lf.readAll();
        }
        options.lexicon = QString::fromUtf8(words).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The draw picks by position, so a form listed twice would come up more often than its
        // place gives it.
        options.lexicon.removeDuplicates();
    }
    sampledata::Corpus corpus;
    QString error;
    // The order matters: writeDatabase runs only if loadCorpus succeeded, and whichever fails
    // leaves its reason in error.
    if (!sampledata::loadCorpus(corpusDir, &corpus, &error)
        || !sampledata::writeDatabase(corpus, schemaSql, out, options, &error)) {
        std::fprintf(stderr, "zvn-sampledata: %s\n", error.toUtf8().constData());
        return 1;
    }
    // A scale below the size of the corpus drops no corpus text, so the larger number is the one
    // written.
    const int total = std::max(options.totalTexts, int(corpus.texts.size()));
    std::printf("zvn-sampledata: %d texts (%d from the corpus) written to %s in %lld ms\n", total,
                int(corpus.texts.size()), qPrintable(out), static_cast<long long>(timer.elapsed()));
    return 0;
}
