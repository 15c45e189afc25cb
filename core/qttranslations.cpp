#include "core/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString qtTranslationsFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

bool installQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // "qt_ar" gathers the Arabic catalogues of the Qt modules (qtbase_ar and
    // the others) and loads them with it. The interface is Arabic whatever the
    // system's locale.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Arabic, QLocale::Egypt), QStringLiteral("qt"), QStringLiteral("_"),
                          qtTranslationsFolder())) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
