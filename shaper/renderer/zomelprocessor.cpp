/*
 * Opens a package, takes the resources from its first folder and builds the shaping objects and
 * glyph sets from them. The constructor does this once and marks the object as failed when
 * something it needs is absent; the conversion then has no converter and answers with empty names.
 * Entries travel from the folder through a device that is rewound for its reader. Word conversions
 * are kept in a cache whose mutex also covers the counters read here.
 */
#include "shaper/renderer/zomelprocessor.h"

#include "shaper/codes/glyphcodetable.h"
#include "shaper/engine/shaperengine.h"
#include "shaper/glyphs/glyphset.h"
#include "storage/archive/rxzip.h"

#include <QBuffer>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

namespace {

Ref<IArchiveFolder> firstFolder(RXZip* archive)
{
    if (!archive || !archive->isOpen())
        return Ref<IArchiveFolder>();
    const Array<Ref<IArchiveFolder>> folders = archive->folders();
    return folders.size() > 0 ? folders[0] : Ref<IArchiveFolder>();
}

} // namespace

// Strict ordering for the map keys, field by field. Two keys of which neither is less count as one
// cache entry, so a field left out here would mix up words that differ only in it. The same word
// in the same colour at sizes 12 and 18 gives two entries.
bool ShapedWordKey::operator<(const ShapedWordKey& other) const
{
    if (word != other.word)
        return word < other.word;
    if (colour.cyan != other.colour.cyan)
        return colour.cyan < other.colour.cyan;
    if (colour.magenta != other.colour.magenta)
        return colour.magenta < other.colour.magenta;
    if (colour.yellow != other.colour.yellow)
        return colour.yellow < other.colour.yellow;
    if (colour.black != other.colour.black)
        return colour.black < other.colour.black;
    return size < other.size;
}

ZomelProcessor::ZomelProcessor(const QString& path) : environment(new ColorTable)
{
    archive = new RXZip(nullptr);
    failed = false;
    if (!archive->open(path)) {
        failed = true;
        return;
    }
    // A package without any folder holds none of the resources: refused like a
    // missing one rather than indexing an empty folder list.
    const Ref<IArchiveFolder> folder = firstFolder(archive);
    if (folder.isNull()) {
        failed = true;
        return;
    }
    archivePath = path;
    codeEntryName = QStringLiteral("z-code.2002");
    filterEntryName = QStringLiteral("zomel_nam_filter.txt");
    colorEntryName = QStringLiteral("colortable.txt");

    // Needs the entry name set above. A package without this table is still accepted.
    loadColorTable();

    QBuffer codeBuffer, filterBuffer;
    if (!readArchiveEntry(codeEntryName, &codeBuffer) || !readArchiveEntry(filterEntryName, &filterBuffer)) {
        failed = true;
        return;
    }
    // One code table is shared by the engine and the converter, so its name filter is loaded
    // before either is built.
    codeTable = Ref<RXZomelShaper::GlyphCodeTable>(new RXZomelShaper::GlyphCodeTable(&codeBuffer));
    codeTable->loadNameFilter(&filterBuffer, nullptr);
    engine = Ref<RXZomelShaper::ShaperEngine>(new RXZomelShaper::ShaperEngine(codeTable));
    converter = Ref<RXZomelShaper::WordConverter>(new RXZomelShaper::WordConverter(codeTable));

    // Read when first drawn: the first windows draw no calligraphy.
    glyphSets = Ref<GlyphSetRegistry>(new GlyphSetRegistry(folder));
    for (int id : {201, 204, 205})
        glyphSets->registerGlyphSetOnUse(id, QString::number(id), false);
    for (int id : {302, 303, 390})
        glyphSets->registerGlyphSetOnUse(id, QString::number(id), true);

    buildNarrationWords();
    glyphSets->setGlyphTexts(glyphTexts());
}

ZomelProcessor::~ZomelProcessor()
{
    // The glyph sets are registered to be read on first use from the archive's folder, so they are
    // released before the archive is deleted.
    glyphSets = Ref<GlyphSetRegistry>();
    converter = Ref<RXZomelShaper::WordConverter>();
    codeTable = Ref<RXZomelShaper::GlyphCodeTable>();
    engine = Ref<RXZomelShaper::ShaperEngine>();
    delete archive;
}

bool ZomelProcessor::readArchiveEntry(const QString& entryName, QIODevice* out)
{
    // The reader starts where the data begins, not at its end: an entry written from position 0 is
    // rewound to 0. On failure the position is not restored.
    const qint64 start = out->pos();
    const Ref<IArchiveFolder> folder = firstFolder(archive);
    if (folder.isNull())
        return false;
    const Ref<IArchiveFile> file = folder->find(entryName);
    if (file.isNull())
        return false;
    if (!out->isOpen() && !out->open(QIODevice::ReadWrite))
        return false;
    if (!file->extract(out, QPointer<OperationProgress>()))
        return false;
    out->seek(start);
    return true;
}

bool ZomelProcessor::extractEntryToFile(const QString& entryName, const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const Ref<IArchiveFolder> folder = firstFolder(archive);
    const Ref<IArchiveFile> entry = folder.isNull() ? Ref<IArchiveFile>() : folder->find(entryName);
    if (entry.isNull() || !entry->extract(&file, QPointer<OperationProgress>()))
        return false;
    file.close();
    return true;
}

void ZomelProcessor::loadColorTable()
{
    if (failed)
        return;
    QBuffer buffer;
    if (!readArchiveEntry(colorEntryName, &buffer))
        return;
    QTextStream in(&buffer);
    environment.colorTable()->readLines(in);
}

QString ZomelProcessor::toGlyphNames(const QString& word)
{
    {
        // The lock ends with this block, so a slow conversion holds up no other thread. Two
        // threads may then convert the same new word; the later insert replaces the earlier one.
        QMutexLocker lock(&cacheMutex);
        auto it = glyphNameCache.constFind(word);
        if (it != glyphNameCache.constEnd())
            return it.value();
    }
    if (converter.isNull())
        return QString();
    const QString names = converter->glyphNames(word, true, false);
    QMutexLocker lock(&cacheMutex);
    glyphNameCache.insert(word, names);
    return names;
}

int ZomelProcessor::glyphNameCacheSize() const
{
    QMutexLocker lock(&cacheMutex);
    return glyphNameCache.size();
}

int ZomelProcessor::shapedWordCacheSize() const
{
    QMutexLocker lock(&cacheMutex);
    return shapedWordCache.size();
}

int ZomelProcessor::shapeCallCount() const
{
    QMutexLocker lock(&cacheMutex);
    return shapeCalls;
}

bool isArabicLetter(QChar c)
{
    // Both bounds are exclusive: U+0621 to U+0655 pass, while the Arabic digits from U+0660 on do
    // not.
    return c.unicode() > 0x0620 && c.unicode() < 0x0656;
}

QChar toLatinDigit(QChar c)
{
    // Handles both Arabic digit ranges by their distance from zero: U+0663 is 3 past U+0660 and
    // gives '3', U+06F7 gives '7'. Other characters come back unchanged.
    const ushort u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(ushort('0' + (u - 0x0660)));
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(ushort('0' + (u - 0x06F0)));
    return c;
}
