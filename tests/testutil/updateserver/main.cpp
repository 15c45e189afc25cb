// zvn-updateserver: the local update server for trying the programs by hand.
//   zvn-updateserver [--port N] [--next-update TEXT] [--package VERSION=FILE]...
// Prints its base address and the test key; point ZVN_UPDATE_BASE and
// ZVN_UPDATE_PUBLIC_KEY at them. Packages are served signed with the test key.
#include "packageservice.h"
#include "packagetools.h"
#include "updater/package/packagesignature.h"
#include "updateserver.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."), QStringLiteral("N"),
                                  QStringLiteral("0"));
    QCommandLineOption nextOption(QStringLiteral("next-update"),
                                  QStringLiteral("Text of the update check's next-update."), QStringLiteral("TEXT"),
                                  QStringLiteral("none"));
    QCommandLineOption packageOption(QStringLiteral("package"),
                                     QStringLiteral("An update to list and serve, signed with the test key."),
                                     QStringLiteral("VERSION=FILE"));
    parser.addOption(portOption);
    parser.addOption(nextOption);
    parser.addOption(packageOption);
    parser.process(app);

    UpdateServer server;
    UpdateServer::Response check;
    check.body = UpdateServer::updateCheckReply(parser.value(nextOption));
    check.contentType = "text/xml; charset=utf-8";
    server.setUpdateCheckResponse(check);

    PackageService service(server);
    QTemporaryDir staging;
    QList<PackageService::Package> packages;
    for (const QString& value : parser.values(packageOption)) {
        const int eq = value.indexOf(QLatin1Char('='));
        const QString file = value.mid(eq + 1);
        const QString copy = staging.filePath(QFileInfo(file).fileName());
        if (eq <= 0 || !QFile::copy(file, copy) || !testpackage::sign(copy)) {
            QTextStream(stderr) << "cannot sign " << file << "\n";
            return 1;
        }
        QFile signedCopy(copy);
        signedCopy.open(QIODevice::ReadOnly);
        PackageService::Package p;
        p.version = value.left(eq);
        p.name = QFileInfo(file).fileName().toUtf8();
        p.bytes = signedCopy.readAll();
        packages << p;
    }
    service.setPackages(packages);

    if (!server.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    QTextStream out(stdout);
    out << server.baseAddress() << Qt::endl;
    out << "ZVN_UPDATE_PUBLIC_KEY=" << PackageSignature::publicKeyOf(testpackage::testSeed()).toHex() << Qt::endl;
    return app.exec();
}
