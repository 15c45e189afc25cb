#pragma once
// The archive's table of contents: an XML tree of folders and files, stored as a
// length-prefixed UTF-8 string, compressed, in one chunk of type 1.
#include "storage/archive/iarchive.h"

#include <QByteArray>

class QIODevice;
struct ChunkWriter;

// The manifest text of the tree below root.
QString archiveManifestText(const Ref<IArchiveFolder>& root);
// The UTF-8 size of that text, which the manifest's string form limits.
int archiveManifestBytes(const Ref<IArchiveFolder>& root);
// The manifest chunk's data; empty when the text would not fit its 16-bit length
// or would not read back.
QByteArray buildArchiveManifest(const Ref<IArchiveFolder>& root);
// Writes the manifest chunk at the tail; its offset, or -1.
qint64 writeArchiveManifest(const Ref<IArchiveFolder>& root, ChunkWriter& writer);
// The tree of a manifest chunk's data, or null when its text is not well-formed XML.
// Stored entries read their content through archiveFile.
Ref<Ref<IArchiveFolder>> readArchiveManifest(const QByteArray& chunkData, QIODevice* archiveFile);
