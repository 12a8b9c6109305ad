#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool g_loaded = false;

// Texts that Qt's Russian catalogue leaves in English: the standard OK button (the catalogue
// keeps the Latin "OK") and the file types of the file dialog's list.
class TRussianExtras : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        if (!context || !source)
            return {};
        const QByteArray c(context);
        const QByteArray s(source);
        if ((c == "QPlatformTheme" || c == "QDialogButtonBox" || c == "QMessageBox") && (s == "OK" || s == "&OK"))
            return QStringLiteral("ОК");
        if (c == "QAbstractFileIconProvider" || c == "QFileIconProvider" || c == "QFileSystemModel") {
            if (s == "Folder")
                return QStringLiteral("Папка");
            if (s == "File")
                return QStringLiteral("Файл");
            if (s == "%1 File")
                return QStringLiteral("Файл %1");
            if (s == "Drive")
                return QStringLiteral("Диск");
        }
        return {};
    }
};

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
    // Searched first: installed last.
    QCoreApplication::installTranslator(new TRussianExtras(app));
    g_loaded = base;
    return base;
}
