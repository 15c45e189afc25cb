/*
 * Turns a folder tree into the data of the archive's manifest chunk and back. Saving goes from
 * tree to XML text, to a length-prefixed string, to compressed data, which is handed to
 * writeChunk. Loading undoes those steps in reverse and rebuilds folders and stored entries
 * recursively. Both directions need the same element names, stream version, byte order and
 * wrapping element, so a change to one side must be matched on the other.
 */
#include "storage/archive/archivemanifest.h"

#include "core/bindatastream.h"
#include "storage/archive/archivefile.h"
#include "storage/archive/archivefolder.h"
#include "storage/archive/chunkwriter.h"

#include <QBuffer>
#include <QDomDocument>
#include <QXmlStreamWriter>
#include <QtEndian>

namespace {
// These names are part of the stored format: after renaming one, manifests written earlier no
// longer load fully.
const QString kRXZip = QStringLiteral("RXZip");
const QString kFolder = QStringLiteral("folder");
const QString kFile = QStringLiteral("file");
const QString kName = QStringLiteral("name");
const QString kStreamID = QStringLiteral("streamID");
const QString kFileSize = QStringLiteral("fileSize");
const QString kFirstChunk = QStringLiteral("firstChunk");

// The string form's count plus the largest text it can carry.
constexpr quint32 kMaxManifestBytes = 2 + 65535;

void writeFolder(QXmlStreamWriter& xml, IArchiveFolder* folder)
{
    xml.writeStartElement(kFolder);
    xml.writeAttribute(kName, folder->name());
    const Array<Ref<IArchiveFolder>> subs = folder->subFolders();
    for (int i = 0; i < subs.size(); ++i)
        writeFolder(xml, subs[i].get());
    const Array<Ref<IArchiveFile>> files = folder->files();
    for (int i = 0; i < files.size(); ++i) {
        auto* f = static_cast<ArchiveFile*>(files[i].get());
        xml.writeEmptyElement(kFile);
        xml.writeAttribute(kName, f->name());
        xml.writeAttribute(kStreamID, QString::number(f->streamID()));
        xml.writeAttribute(kFileSize, QString::number(f->size()));
        xml.writeAttribute(kFirstChunk, QString::number(qint32(f->firstChunk())));
    }
    xml.writeEndElement();
}

// A missing or malformed number counts as 0, so "12x" gives 0 and loading goes on.
qint64 numberAttribute(const QDomElement& e, const QString& name)
{
    bool ok = false;
    const qint64 v = e.attribute(name).toLongLong(&ok);
    return ok ? v : 0;
}

void readFolder(const QDomNode& node, ArchiveFolder* parent, Ref<IArchiveFolder>* out, QIODevice* device);

void readFile(const QDomElement& e, ArchiveFolder* folder, QIODevice* device)
{
    bool ok = false;
    const uint id = e.attribute(kStreamID).toUInt(&ok);
    ArchiveFile::makeStored(folder, e.attribute(kName), int(numberAttribute(e, kFileSize)), quint16(ok ? id : 0),
                            numberAttribute(e, kFirstChunk), device);
}

// Runs once per folder element and calls itself for nested ones. Siblings of the same name end up
// as one folder, because getOrCreateSubFolder returns the existing one. Without a parent it makes
// a detached folder, which only out can hand back.
void readFolder(const QDomNode& node, ArchiveFolder* parent, Ref<IArchiveFolder>* out, QIODevice* device)
{
    const QString name = node.toElement().attribute(kName);
    Ref<IArchiveFolder> folder =
        parent ? parent->getOrCreateSubFolder(name) : ArchiveFolder::create(name, Ref<IArchiveFolder>());
    auto* self = static_cast<ArchiveFolder*>(folder.get());
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == kFolder)
            readFolder(child, self, nullptr, device);
        else if (child.nodeName() == kFile)
            readFile(child.toElement(), self, device);
    }
    if (out)
        *out = folder;
}
} // namespace

QString archiveManifestText(const Ref<IArchiveFolder>& root)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(false);
    // No XML declaration is written: the text is later parsed inside another element, where a
    // declaration would be malformed.
    xml.writeStartElement(kRXZip);
    writeFolder(xml, root.get());
    xml.writeEndElement();
    return text;
}

int archiveManifestBytes(const Ref<IArchiveFolder>& root)
{
    // Counted in UTF-8 bytes, not characters: a name of one "é" uses two bytes of the limit.
    return archiveManifestText(root).toUtf8().size();
}

QByteArray buildArchiveManifest(const Ref<IArchiveFolder>& root)
{
    const QString text = archiveManifestText(root);
    if (text.toUtf8().size() > BinDataStream::maxStringBytes)
        return QByteArray();
    // Names the XML writer cannot express (control characters) would leave an
    // archive that does not open again: refuse them here, before anything is written.
    QDomDocument check;
    if (!check.setContent(QStringLiteral("<root>%1</root>").arg(text)))
        return QByteArray();
    QByteArray bytes;
    {
        BinDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out.setByteOrder(QDataStream::BigEndian);
        out.writeString(text);
    }
    // qCompress puts the uncompressed size in four big-endian bytes ahead of the zlib data, and
    // readArchiveManifest checks that size before inflating. Level -1 is zlib's default.
    return qCompress(bytes, -1);
}

qint64 writeArchiveManifest(const Ref<IArchiveFolder>& root, ChunkWriter& writer)
{
    const QByteArray data = buildArchiveManifest(root);
    if (data.isEmpty())
        return -1;
    return writeChunk(writer, rxzip::kManifestType, data);
}

Ref<Ref<IArchiveFolder>> readArchiveManifest(const QByteArray& chunkData, QIODevice* archiveFile)
{
    QByteArray raw;
    // Bound what the size prefix may make us allocate.
    if (chunkData.size() >= 4 && qFromBigEndian<quint32>(chunkData.constData()) <= kMaxManifestBytes)
        raw = qUncompress(chunkData);
    QString text;
    {
        BinDataStream in(raw);
        in.setVersion(QDataStream::Qt_4_6);
        in.setByteOrder(QDataStream::BigEndian);
        text = in.readString();
    }
    QDomDocument doc;
    if (!doc.setContent(QStringLiteral("<root>%1</root>").arg(text)))
        return Ref<Ref<IArchiveFolder>>();
    // When the RXZip element is absent or empty, first is a null node and readFolder returns an
    // empty, nameless folder. Only a parse failure gives a null outer Ref.
    const QDomNode first = doc.documentElement().firstChildElement(kRXZip).firstChild();
    Ref<IArchiveFolder> root;
    readFolder(first, nullptr, &root, archiveFile);
    return Ref<Ref<IArchiveFolder>>(new Ref<IArchiveFolder>(root));
}
