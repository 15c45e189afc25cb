// zvn-updateserver: the local update server for trying the programs by hand.
//   zvn-updateserver [--port N] [--next-update TEXT]
// Prints its base address; point ZVN_UPDATE_BASE at it.
#include "updateserver.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption nextOption(QStringLiteral("next-update"),
                                  QStringLiteral("Text of the update check's next-update."),
                                  QStringLiteral("TEXT"), QStringLiteral("none"));
    parser.addOption(portOption);
    parser.addOption(nextOption);
    parser.process(app);

    UpdateServer server;
    UpdateServer::Response check;
    check.body = UpdateServer::updateCheckReply(parser.value(nextOption));
    check.contentType = "text/xml; charset=utf-8";
    server.setUpdateCheckResponse(check);
    if (!server.listen(quint16(parser.value(portOption).toUInt()))) {
        QTextStream(stderr) << "cannot listen on 127.0.0.1\n";
        return 1;
    }
    QTextStream(stdout) << server.baseAddress() << Qt::endl;
    return app.exec();
}
