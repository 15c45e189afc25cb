#pragma once
// The layout of an update package: an RXZip archive whose root holds one
// folder named after the package file, with the scrambled instruction file
// "index.xml", the payload and optional scrambled SQL files.
#include "updater/records/updaterecords.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class QDomElement;

// Length of the package key.
constexpr int PackageKeyLength = 6;

// The key that scrambles "index.xml" and the SQL files: ZVN_PACKAGE_KEY when
// it is set, else the built-in one. Six lower-case ASCII letters.
QByteArray packageKey();

// Base64-decodes data in place and XORs it with the key repeated, the key
// running on across the whole content. Returns the result (shared with data).
QByteArray descrambleText(QByteArray& data, const char* key, int keyLength);

// Descrambles with the package key and parses; false when it is no XML.
// White-space-only text nodes are dropped.
bool readScrambledXml(const QString& path, QDomDocument& document);

// Where one update's package lives. The folder name is the package file's
// name without its last suffix; empty when that could not serve as one
// folder (a separator in it, "." or ".."), so nothing is extracted or
// removed outside the temp folder.
struct PackagePaths {
    explicit PackagePaths(const Update& update);
    bool isValid() const { return !folderName.isEmpty(); }

    QString packageFile; // appDir/downloadsDir/packageFileName
    QString folderName;
    QString tempFolder;    // appDir/tempDir
    QString extractFolder; // appDir/tempDir/folderName
    QString instructionFile;
};

// An "update" block applies when its "version" equals the update's version
// text and its "softwareID" equals the settings' identifier, both lower-cased.
bool updateBlockApplies(const QDomElement& block, const Update& update);
