// zvn-tool codes DATAFOLDER: the glyph records, code records, ligatures and
// aliases of the shaper's code file, and its name-filter rules.
#include "toolcommand.h"

#include "shaper/codes/glyphcodetable.h"
#include "storage/archive/iarchive.h"
#include "storage/archive/rxzip.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace RXZomelShaper;

namespace {

// The entry from the archive's first folder, or a loose file of that name.
bool readEntry(const QString& dataFolder, const QString& name, QBuffer& buffer)
{
    // An archive that opens settles the matter: if it has no folder, or its first folder lacks the
    // entry, the result is false and the loose file is not tried.
    RXZip archive;
    if (archive.open(QDir(dataFolder).filePath(QStringLiteral("1.bin")))) {
        const Array<Ref<IArchiveFolder>> folders = archive.folders();
        if (folders.size() == 0)
            return false;
        // The buffer must be open for writing before extract fills it, and the seek puts it back
        // at the start so that the caller reads from the first byte.
        const Ref<IArchiveFile> file = folders[0]->find(name);
        return !file.isNull() && buffer.open(QIODevice::ReadWrite)
               && file->extract(&buffer, QPointer<OperationProgress>()) && buffer.seek(0);
    }
    // The generator's loose set files (build/tools/shaperdata/glyphs) read as well.
    QFile file(QDir(dataFolder).filePath(name));
    if (file.open(QIODevice::ReadOnly)) {
        // QBuffer ignores setData while it is open, so the bytes go in first.
        buffer.setData(file.readAll());
        return buffer.open(QIODevice::ReadOnly);
    }
    return false;
}

// Returns 2 for a wrong argument count, 1 when the code file can't be read or loaded, and 0
// otherwise, even if the name-filter file is absent.
int listCodes(const QStringList& args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: zvn-tool codes DATAFOLDER\n";
        return 2;
    }
    QBuffer code, rules;
    if (!readEntry(args[0], QStringLiteral("z-code.2002"), code)) {
        err << "no z-code.2002 in " << args[0] << "\n";
        return 1;
    }
    GlyphCodeTable table(&code);
    // Checked before the name table is fetched, since all the listings below read from it.
    if (!table.isLoaded()) {
        err << "z-code.2002 is damaged\n";
        return 1;
    }
    const Ref<GlyphNameTable> t = table.nameTable();
    out << "glyph records: " << t->glyphCount << ", lam code " << t->lamCode << ", lam-alef base " << t->lamAlefBase
        << ", in-run codes " << t->switchCode1 << " " << t->switchCode2 << "\n";
    out << "  #     name                 code  props slots adv  dots (code x y)\n";
    // Records count from 1 to glyphCount inclusive; index 0 is not listed.
    for (int i = 1; i <= t->glyphCount; ++i) {
        QString dots;
        // The dot arrays are indexed by dot number (1 to 3) first and record second. A code of
        // zero or less means no dot there, so the column may stay empty.
        for (int j = 1; j <= 3; ++j)
            if (t->dotCode[j][i] > 0)
                dots +=
                    QStringLiteral(" %1:%2(%3,%4)").arg(j).arg(t->dotCode[j][i]).arg(t->dotX[j][i]).arg(t->dotY[j][i]);
        out << QStringLiteral("  %1 %2 %3 %4 %5 %6 %7\n")
                   .arg(i, 4)
                   .arg(t->glyphName[i], -20)
                   .arg(t->glyphCode[i], 5)
                   .arg(t->glyphProperties[i], 6)
                   .arg(t->glyphSlots[i], 3)
                   .arg(t->glyphWidth[i], 5)
                   .arg(dots);
    }
    // How many records carry each value of each property digit (d0 first).
    int digits[5][10] = {};
    int withProperties = 0;
    for (int i = 1; i <= t->glyphCount; ++i) {
        // Clamping at 0 keeps a negative number from giving a negative index into digits; the
        // remainder keeps the last five decimal digits.
        const int p = qMax(0, t->glyphProperties[i]) % 100000;
        withProperties += p > 0 ? 1 : 0;
        // Splits from the left: 12034 gives d0=1, d1=2, d2=0, d3=3, d4=4. Shorter numbers count as
        // having leading zeros, so each row of digits adds up to glyphCount.
        for (int d = 0, scale = 10000; d < 5; ++d, scale /= 10)
            ++digits[d][p / scale % 10];
    }
    out << "property numbers: " << withProperties << " of " << t->glyphCount << " records non-zero\n";
    for (int d = 0; d < 5; ++d) {
        out << "  d" << d << ":";
        for (int v = 0; v < 10; ++v)
            if (digits[d][v])
                out << " " << v << "=" << digits[d][v];
        out << "\n";
    }
    out << "code records:\n";
    // Codes without a name are skipped; the number prints as two hex digits, so 10 shows as 0x0a.
    for (int c = 1; c <= 255; ++c)
        if (!t->codeName[c].isEmpty())
            out << QStringLiteral("  0x%1 %2 glyph %3 kind %4 width %5\n")
                       .arg(c, 2, 16, QLatin1Char('0'))
                       .arg(t->codeName[c], -16)
                       .arg(t->codeGlyph[c], 4)
                       .arg(t->codeKind[c], 2)
                       .arg(t->codeWidth[c]);
    out << "ligatures:\n";
    // Pairs are listed ahead of the other ligatures. value() yields an empty name for a glyph
    // number outside the table, where indexing would not be valid.
    for (const LigatureEntry& e : t->pairs + t->ligatures)
        out << "  " << e.key << " -> glyph " << e.glyph << " (" << t->glyphName.value(e.glyph) << "), rule " << e.rule
            << "\n";
    out << "aliases:\n";
    for (auto it = t->aliases.constBegin(); it != t->aliases.constEnd(); ++it)
        out << "  " << it.key() << " = " << it.value() << "\n";
    if (readEntry(args[0], QStringLiteral("zomel_nam_filter.txt"), rules)) {
        // A false result still leaves rules to print: those held by the filter are listed, with
        // the early stop noted in the heading.
        const bool whole = table.loadNameFilter(&rules, nullptr);
        out << "name-filter rules" << (whole ? "" : " (loading stopped at a repeated rule)") << ":\n";
        for (const QString& r : table.filter()->rules())
            out << "  " << r << "\n";
    } else {
        out << "no zomel_nam_filter.txt\n";
    }
    return 0;
}

} // namespace

ZVN_TOOL_GUI_COMMAND("codes", "DATAFOLDER   list the shaper's code file and name-filter rules", listCodes);
