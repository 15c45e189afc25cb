#include "updater/package/updatepackage.h"

#include <QDomElement>
#include <QFile>
#include <QFileInfo>

namespace {
// Keeps the package format; it protects nothing.
const char* const BuiltInPackageKey = "qzvnpk";
} // namespace

QByteArray packageKey()
{
    const QByteArray fromEnvironment = qgetenv("ZVN_PACKAGE_KEY");
    if (fromEnvironment.size() == PackageKeyLength)
        return fromEnvironment;
    return QByteArray(BuiltInPackageKey);
}

QByteArray descrambleText(QByteArray& data, const char* key, int keyLength)
{
    data = QByteArray::fromBase64(data);
    if (keyLength <= 0 || !key)
        return data;
    char* bytes = data.data();
    for (int i = 0; i < data.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % keyLength]);
    return data;
}

bool readScrambledXml(const QString& path, QDomDocument& document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    file.close();
    const QByteArray key = packageKey();
    descrambleText(data, key.constData(), key.size());
    return document.setContent(data, false);
}

PackagePaths::PackagePaths(const Update& update)
{
    const UpdateSettings* s = update.settings.get();
    const QString appDir = s ? s->appDir : QString();
    packageFile =
        appDir + QLatin1Char('/') + (s ? s->downloadsDir : QString()) + QLatin1Char('/') + update.packageFileName;
    tempFolder = appDir + QLatin1Char('/') + (s ? s->tempDir : QString());
    const QString name = QFileInfo(update.packageFileName).completeBaseName();
    const bool plain = !update.packageFileName.contains(QLatin1Char('/'))
                       && !update.packageFileName.contains(QLatin1Char('\\')) && !name.isEmpty()
                       && name != QLatin1String(".") && name != QLatin1String("..");
    if (s && plain) {
        folderName = name;
        extractFolder = tempFolder + QLatin1Char('/') + folderName;
        instructionFile = extractFolder + QStringLiteral("/index.xml");
    }
}

bool updateBlockApplies(const QDomElement& block, const Update& update)
{
    if (update.settings.isNull())
        return false;
    return block.attribute(QStringLiteral("version")) == update.version.versionString()
           && block.attribute(QStringLiteral("softwareID")).toLower() == update.settings->softwareID.toLower();
}
