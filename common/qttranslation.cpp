#include "qttranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace zl {

bool installRussianQtTexts(QCoreApplication& app)
{
    // Owned by the application, so it outlives every window.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        std::fprintf(stderr,
                     "Qt's Russian translation (qtbase_ru.qm) was not found; "
                     "Qt's own texts stay in English.\n");
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace zl
