// The manifest's text form and its reader over hand-made manifests.
#include "archivetestutil.h"
#include "storage/archive/archivefile.h"
#include "storage/archive/archivefolder.h"
#include "storage/archive/archivemanifest.h"

#include <gtest/gtest.h>

using namespace archivetest;

namespace {

Ref<IArchiveFolder> readText(const QString& text)
{
    const Ref<Ref<IArchiveFolder>> r = readArchiveManifest(manifestData(text), nullptr);
    return r.isNull() ? Ref<IArchiveFolder>() : *r;
}

ArchiveFile* fileAt(const Ref<IArchiveFolder>& folder, int i)
{
    return static_cast<ArchiveFile*>(folder->files()[i].get());
}

// A tree as written by a created archive: root flag set, stored entries.
Ref<IArchiveFolder> sampleTree()
{
    Ref<IArchiveFolder> root = makeRootFolder();
    auto* r = static_cast<ArchiveFolder*>(root.get());
    Ref<IArchiveFolder> a = r->getOrCreateSubFolder("أحاديث");
    auto* fa = static_cast<ArchiveFolder*>(a.get());
    fa->getOrCreateSubFolder("b & <c>");
    ArchiveFile::makeStored(fa, "z-code.2002", 81920, 7, 1234, nullptr);
    ArchiveFile::makeStored(r, "index.xml", 0, 2, -1, nullptr);
    ArchiveFile::makeStored(r, "q\"uote", 5, 65535, 2147483000, nullptr);
    return root;
}

} // namespace

TEST(ArchiveManifest, TextFormHasNoDeclarationNoWhitespaceAndEmptyElements)
{
    Ref<IArchiveFolder> root = makeRootFolder();
    auto* r = static_cast<ArchiveFolder*>(root.get());
    r->getOrCreateSubFolder("a");
    ArchiveFile::makeStored(r, "x", 12, 3, 6, nullptr);
    EXPECT_EQ(archiveManifestText(root),
              "<RXZip><folder name=\"root\"><folder name=\"a\"/>"
              "<file name=\"x\" streamID=\"3\" fileSize=\"12\" firstChunk=\"6\"/></folder></RXZip>");
}

TEST(ArchiveManifest, WrittenTreeReadsBackTheSame)
{
    const Ref<IArchiveFolder> written = sampleTree();
    const Ref<Ref<IArchiveFolder>> back = readArchiveManifest(buildArchiveManifest(written), nullptr);
    ASSERT_FALSE(back.isNull());
    const Ref<IArchiveFolder> root = *back;
    EXPECT_EQ(root->name(), "root");
    EXPECT_FALSE(static_cast<ArchiveFolder*>(root.get())->isRoot()) << "the read root is an ordinary folder";
    EXPECT_EQ(archiveManifestText(root), archiveManifestText(written));

    ASSERT_EQ(root->subFolders().size(), 1);
    const Ref<IArchiveFolder> a = root->subFolders()[0];
    EXPECT_EQ(a->path(), "root/أحاديث");
    EXPECT_EQ(a->subFolders()[0]->name(), "b & <c>");
    ArchiveFile* z = fileAt(a, 0);
    EXPECT_EQ(z->name(), "z-code.2002");
    EXPECT_EQ(z->size(), 81920);
    EXPECT_EQ(z->streamID(), 7);
    EXPECT_EQ(z->firstChunk(), 1234);
    EXPECT_EQ(z->state(), ArchiveFile::Stored);
    EXPECT_EQ(z->path(), "root/أحاديث/z-code.2002");
    EXPECT_EQ(fileAt(root, 0)->firstChunk(), -1);
    EXPECT_EQ(fileAt(root, 1)->streamID(), 65535);
    EXPECT_EQ(fileAt(root, 1)->name(), "q\"uote");
}

TEST(ArchiveManifest, ReaderCases)
{
    // Missing RXZip element: one unnamed folder, no entries, and the archive still opens.
    Ref<IArchiveFolder> r = readText("<other/>");
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(r->name(), "");
    EXPECT_EQ(r->subFolders().size() + r->files().size(), 0);

    // Folders of one name under one folder merge; files of one name do not.
    r = readText("<RXZip><folder name=\"root\"><folder name=\"a\"><file name=\"x\" streamID=\"2\"/></folder>"
                 "<folder name=\"a\"><file name=\"y\" streamID=\"3\"/></folder>"
                 "<file name=\"d\" streamID=\"4\"/><file name=\"d\" streamID=\"5\"/></folder></RXZip>");
    ASSERT_FALSE(r.isNull());
    ASSERT_EQ(r->subFolders().size(), 1);
    EXPECT_EQ(r->subFolders()[0]->files().size(), 2);
    ASSERT_EQ(r->files().size(), 2);
    EXPECT_EQ(r->find("d").get(), r->files()[0].get()) << "find gives the first of two";
    EXPECT_TRUE(r->find("nope").isNull());

    // Missing or malformed numbers read as 0.
    r = readText("<RXZip><folder name=\"root\"><file name=\"x\" streamID=\"s\" fileSize=\"9\"/></folder></RXZip>");
    ASSERT_FALSE(r.isNull());
    EXPECT_EQ(fileAt(r, 0)->firstChunk(), 0);
    EXPECT_EQ(fileAt(r, 0)->streamID(), 0);
    EXPECT_EQ(fileAt(r, 0)->size(), 9);

    // Not XML: no tree.
    EXPECT_TRUE(readText("<RXZip><folder name=").isNull());

    // Data that does not decompress reads as an empty text: an empty tree.
    const Ref<Ref<IArchiveFolder>> junk = readArchiveManifest(QByteArray("\x00\x00\x00\x05garbage", 11), nullptr);
    ASSERT_FALSE(junk.isNull());
    EXPECT_EQ((*junk)->name(), "");
}

TEST(ArchiveManifest, TextThatCannotBeStoredIsRefused)
{
    // Over the 16-bit length of the string form.
    Ref<IArchiveFolder> big = makeRootFolder();
    auto* r = static_cast<ArchiveFolder*>(big.get());
    for (int i = 0; i < 1200; ++i)
        ArchiveFile::makeStored(r, QStringLiteral("file-with-a-long-name-%1").arg(i), 1, quint16(i + 2), 6, nullptr);
    EXPECT_GT(archiveManifestText(big).toUtf8().size(), 65535);
    EXPECT_TRUE(buildArchiveManifest(big).isEmpty());

    // Control characters cannot appear in XML: whatever the writer makes of them,
    // the manifest must still read back, or the saved archive would not open again.
    Ref<IArchiveFolder> ctl = makeRootFolder();
    ArchiveFile::makeStored(static_cast<ArchiveFolder*>(ctl.get()), QStringLiteral("bell\x07x"), 1, 2, 6, nullptr);
    const Ref<Ref<IArchiveFolder>> back = readArchiveManifest(buildArchiveManifest(ctl), nullptr);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ((*back)->files().size(), 1);
}
