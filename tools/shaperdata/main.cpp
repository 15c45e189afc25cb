// Writes the shaper's glyph sets, derived from the Amiri font, into a folder and
// stores that folder as the first folder of the resource archive:
// zvn-shaperdata --font FILE --out FOLDER [--license FILE] [--colors FILE] [--archive FILE]
//                [--widths FILE]   (the engine's width tables as a C++ include)
#include "tools/shaperdata/codefile.h"
#include "tools/shaperdata/fontsource.h"
#include "tools/shaperdata/properties.h"
#include "tools/shaperdata/set201.h"
#include "tools/shaperdata/setwriter.h"
#include "tools/shaperdata/slotplan.h"

#include "storage/archive/iarchive.h"
#include "storage/archive/rxzip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

using namespace shaperdata;

// QSaveFile replaces the target only in commit, which also returns false after a failed write.
// That is why the result of write is not tested by itself.
static bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// Every file of the folder into the archive's first folder; written beside the
// target and renamed into place, so a failed run leaves no half archive.
static bool writeArchive(const QDir& dir, const QString& archivePath, QTextStream& err)
{
    const QString temporary = archivePath + QStringLiteral(".tmp");
    {
        // The inner block ends this object's life before the rename, so the temporary file is no
        // longer in its hands by then.
        RXZip archive;
        if (!archive.create(temporary, true)) {
            err << "cannot create " << temporary << "\n";
            return false;
        }
        const Ref<IArchiveFolder> folder = archive.getFolder(QStringLiteral("shaper"));
        // Takes whatever files lie directly in the folder, in name order, including ones this run
        // did not write. Subfolders are not entered.
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            if (archive.addFile(dir.filePath(name), folder).isNull()) {
                err << "cannot add " << name << " to the archive\n";
                return false;
            }
        }
        if (!archive.save()) {
            err << "cannot save " << temporary << "\n";
            return false;
        }
        archive.close();
    }
    // QFile::rename does not overwrite an existing file, so the old archive has to go first. The
    // result is ignored because there may be none; if an old one cannot be removed, the rename
    // fails and reports it.
    QFile::remove(archivePath);
    if (!QFile::rename(temporary, archivePath)) {
        err << "cannot move the archive to " << archivePath << "\n";
        return false;
    }
    return true;
}

// Returns 2 when a required option is missing, 1 when a step fails and 0 on success. Problems
// listed by the plan or the code table are only printed as warnings and do not change the result.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QString fontPath, outDir, licensePath, colorsPath, archivePath, widthsPath;
    const QStringList args = app.arguments();
    // Options are read in pairs. An unknown option is skipped with its value, a last option
    // without a value is ignored, and a repeated option takes its later value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--font"))
            fontPath = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            outDir = args[i + 1];
        else if (args[i] == QLatin1String("--license"))
            licensePath = args[i + 1];
        else if (args[i] == QLatin1String("--colors"))
            colorsPath = args[i + 1];
        else if (args[i] == QLatin1String("--archive"))
            archivePath = args[i + 1];
        else if (args[i] == QLatin1String("--widths"))
            widthsPath = args[i + 1];
    }
    if (fontPath.isEmpty() || outDir.isEmpty()) {
        err << "usage: zvn-shaperdata --font FILE --out FOLDER [--license FILE] [--colors FILE] [--archive FILE]\n";
        return 2;
    }
    FontSource font;
    QString error;
    if (!font.open(fontPath, &error)) {
        err << error << "\n";
        return 1;
    }
    // Coordinates are taken from the font unscaled, and the outline types count 1000 units to the
    // em, so a font on another grid is refused.
    if (font.unitsPerEm() != 1000) {
        err << "the font must have 1000 units per em, not " << font.unitsPerEm() << "\n";
        return 1;
    }
    GlyphPlan plan = buildGlyphPlan(font);
    // Runs before the warnings are printed and the letters are checked, so both see the extended
    // plan.
    addSet201(plan, font);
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
    CodeTableData codes = buildCodeTable(plan, font);
    for (const QString& p : codes.problems)
        err << "warning: " << p << "\n";
    // Has to run before the set files, the code file and the width tables are made, or they would
    // lack the added records.
    applyFontProperties(codes, plan, font); // adds records and their outlines to the plan
    const QDir dir(outDir);
    for (int id : plan.setIds()) {
        const GlyphSetData data = plan.setData(id);
        // The map file is written only for sets that ask for one; for the others the test stops at
        // withMap.
        if (!writeFile(dir.filePath(outlineFileName(id)), outlineFileBytes(data))
            || (data.withMap && !writeFile(dir.filePath(mapFileName(id)), mapFileBytes(data)))) {
            err << "cannot write set " << id << " into " << outDir << "\n";
            return 1;
        }
    }
    if (!writeFile(dir.filePath(QStringLiteral("z-code.2002")), codeFileBytes(codes))
        || !writeFile(dir.filePath(QStringLiteral("zomel_nam_filter.txt")), nameFilterBytes())) {
        err << "cannot write the code file into " << outDir << "\n";
        return 1;
    }
    // This path is used as given rather than placed under the output folder, so the include
    // normally stays out of the archive.
    if (!widthsPath.isEmpty() && !writeFile(widthsPath, widthsInclude(buildWidthTables(plan)))) {
        err << "cannot write " << widthsPath << "\n";
        return 1;
    }
    // The copies get fixed names whatever the source files are called, and an option that was not
    // given is skipped.
    const QPair<QString, QString> copies[] = {{licensePath, QStringLiteral("Amiri-OFL.txt")},
                                              {colorsPath, QStringLiteral("colortable.txt")}};
    for (const auto& copy : copies) {
        if (copy.first.isEmpty())
            continue;
        QFile source(copy.first);
        if (!source.open(QIODevice::ReadOnly) || !writeFile(dir.filePath(copy.second), source.readAll())) {
            err << "cannot copy " << copy.first << "\n";
            return 1;
        }
    }
    // Comes last because the archive is filled from the folder's contents, so all the files above
    // must already be in place.
    if (!archivePath.isEmpty() && !writeArchive(dir, archivePath, err))
        return 1;
    return 0;
}
