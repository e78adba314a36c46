#include "app/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslation(QCoreApplication* app, const QString& folder) {
    const QString dir =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(app);
    // The interface is Japanese only, so the user's locale does not choose.
    if (!translator->load(QStringLiteral("qtbase_ja"), dir) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    return true;
}
