#pragma once
// Update packages for tests and local runs: an RXZip archive built from a
// map of archive paths, its scrambled instruction file, the chunk table the
// server sends, and the release signature made with a test key. Tests point
// ZVN_UPDATE_PUBLIC_KEY at the test key with useTestKey().
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace testpackage {

// Seeds of two Ed25519 key pairs that only tests know.
QByteArray testSeed();
QByteArray otherSeed();
// Sets ZVN_UPDATE_PUBLIC_KEY to the test key's public half.
void useTestKey();

// XOR with the package key, then Base64: how "index.xml" and SQL files are stored.
QByteArray scramble(const QByteArray& document, const QByteArray& key);

// Writes an archive holding the given files ("pkg/index.xml", "pkg/a/b.txt");
// signs it with seed unless seed is empty.
bool build(const QString& archivePath, const QMap<QString, QByteArray>& files, const QByteArray& seed = testSeed());

// Signs an archive in place.
bool sign(const QString& archivePath, const QByteArray& seed = testSeed());

// Records of index, length and MD5 for each `chunk` bytes.
QByteArray chunkTable(const QByteArray& bytes, int chunk = 1048576);

// A folder tree as path -> "kind mode bytes" (links: their target), hidden
// entries included, links not followed; paths in `skip` are left out with
// everything below them. Two equal listings are the same names, bytes and modes.
QMap<QString, QString> listing(const QString& root, const QStringList& skip = QStringList());

} // namespace testpackage
