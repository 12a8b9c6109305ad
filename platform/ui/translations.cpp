#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool g_loaded = false;

} // namespace

QString QtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool LoadRussianTranslations() {
    if (g_loaded)
        return true;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    bool base = false;
    // qtbase: dialogs, buttons, widgets; qtdeclarative and qtmultimedia for the few texts of theirs.
    for (const char *catalogue : {"qtbase", "qtmultimedia", "qtdeclarative"}) {
        auto *t = new QTranslator(app);
        if (t->load(russian, QString::fromLatin1(catalogue), QStringLiteral("_"), QtTranslationsFolder())) {
            QCoreApplication::installTranslator(t);
            if (qstrcmp(catalogue, "qtbase") == 0)
                base = true;
        } else {
            delete t;
        }
    }
    g_loaded = base;
    return base;
}
