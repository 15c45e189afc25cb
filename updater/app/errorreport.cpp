#include "updater/app/errorreport.h"

#include "updater/settings/updaterfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <QXmlStreamWriter>

namespace zvnu {

QString listDirectoryXml(const QString& path)
{
    QString out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(false);

    // Without recursion: a directory stays pending below its subdirectories
    // and is closed when it comes back to the top, equal to the open top.
    QStringList pending{path};
    QStringList open{QString()};
    while (!pending.isEmpty()) {
        if (pending.last() == open.last()) {
            xml.writeEndElement();
            pending.removeLast();
            open.removeLast();
            if (pending.isEmpty() || open.isEmpty())
                break;
            continue;
        }
        const QString current = pending.last();
        const QDir dir(current);
        xml.writeStartElement(QStringLiteral("Directory"));
        xml.writeAttribute(QStringLiteral("Name"), QFileInfo(current).fileName());
        open.append(current);
        const QStringList subdirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : subdirs)
            pending.append(current + QLatin1Char('/') + name);
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            xml.writeEmptyElement(QStringLiteral("File"));
            xml.writeAttribute(QStringLiteral("Name"), f.fileName());
            xml.writeAttribute(QStringLiteral("Size"), QString::number(f.size()));
        }
    }
    return out;
}

QString buildErrorReport(const QString& logText, const QString& programFolder, const QDateTime& at)
{
    const UpdaterFolder folder(programFolder);
    auto log = [&](const char* name) {
        QString text;
        folder.readFile(QString::fromLatin1(name), text);
        return text;
    };

    QString out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(false);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("error-report"));
    xml.writeAttribute(QStringLiteral("date"), QLocale::c().toString(at, QStringLiteral("yyyyMMddHHmmss")));
    xml.writeTextElement(QStringLiteral("log"), logText);
    xml.writeTextElement(QStringLiteral("baseDirContent"), listDirectoryXml(programFolder));
    xml.writeTextElement(QStringLiteral("zvnLog"), log("ZVNI.log"));
    xml.writeTextElement(QStringLiteral("zvncLog"), log("ZVNC.log"));
    xml.writeTextElement(QStringLiteral("zvnuLog"), log("ZVNU.log"));
    xml.writeEndElement();
    xml.writeEndDocument();
    // The writer ends the document with a line break; the report has none.
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace zvnu
