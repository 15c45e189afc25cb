// Writes the shaper's glyph sets, derived from the Amiri font, into a folder:
// zvn-shaperdata --font FILE --out FOLDER [--license FILE]
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/setwriter.h"
#include "tools/shaperdata/slotplan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

using namespace shaperdata;

static bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString fontPath, outDir, licensePath;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--font"))
            fontPath = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            outDir = args[i + 1];
        else if (args[i] == QLatin1String("--license"))
            licensePath = args[i + 1];
    }
    if (fontPath.isEmpty() || outDir.isEmpty()) {
        err << "usage: zvn-shaperdata --font FILE --out FOLDER [--license FILE]\n";
        return 2;
    }
    FontSource font;
    QString error;
    if (!font.open(fontPath, &error)) {
        err << error << "\n";
        return 1;
    }
    if (font.unitsPerEm() != 1000) {
        err << "the font must have 1000 units per em, not " << font.unitsPerEm() << "\n";
        return 1;
    }
    const GlyphPlan plan = buildGlyphPlan(font);
    for (const QString& p : plan.problems)
        err << "warning: " << p << "\n";
    if (plan.letters.isEmpty()) {
        err << "no letter forms could be made\n";
        return 1;
    }
    if (!QDir().mkpath(outDir)) {
        err << "cannot make " << outDir << "\n";
        return 1;
    }
    const QDir dir(outDir);
    for (int id : plan.setIds()) {
        const GlyphSetData data = plan.setData(id);
        if (!writeFile(dir.filePath(outlineFileName(id)), outlineFileBytes(data))
            || (data.withMap && !writeFile(dir.filePath(mapFileName(id)), mapFileBytes(data)))) {
            err << "cannot write set " << id << " into " << outDir << "\n";
            return 1;
        }
    }
    if (!licensePath.isEmpty()) {
        QFile license(licensePath);
        if (!license.open(QIODevice::ReadOnly) || !writeFile(dir.filePath(QStringLiteral("Amiri-OFL.txt")), license.readAll())) {
            err << "cannot copy the font licence " << licensePath << "\n";
            return 1;
        }
    }
    return 0;
}
