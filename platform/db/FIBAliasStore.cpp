/*
 * Keeps database aliases in a per-user INI file, one upper-case section per alias. It supplies a
 * built-in default alias for the name "kalmora" when no section holds it. Every call opens the
 * file afresh through store(), and writes sync at once, so the methods share no state but the
 * file.
 */
#include "FIBAliasStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ferrand"), QStringLiteral("aliases"));
}

bool isPassword(const QString &key) {
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0;
}

// The only parameters stored() reads back; save() also writes any other key except a password, but
// it is not returned.
const char *const kParams[] = {"user_name", "sql_role_name", "lc_ctype"};

} // namespace

QString FIBAliasStore::fileName() {
    return store().fileName();
}

// The name is trimmed and upper-cased, so " kalmora " and "KALMORA" find one section. A missing
// section or an empty DatabaseName gives nothing, and empty parameters are left out.
std::optional<TFIBAlias> FIBAliasStore::stored(const QString &alias) {
    if (alias.trimmed().isEmpty())
        return std::nullopt;
    QSettings s = store();
    const QString group = alias.trimmed().toUpper();
    if (!s.childGroups().contains(group))
        return std::nullopt;
    s.beginGroup(group);
    TFIBAlias a;
    a.databaseName = s.value(QStringLiteral("DatabaseName")).toString();
    for (const char *p : kParams) {
        const QString v = s.value(QLatin1String(p)).toString();
        if (!v.isEmpty())
            a.params << QLatin1String(p) + QLatin1Char('=') + v;
    }
    s.endGroup();
    if (a.databaseName.isEmpty())
        return std::nullopt;
    return a;
}

std::optional<TFIBAlias> FIBAliasStore::find(const QString &alias) {
    // A stored section named "KALMORA" takes precedence over the built-in default.
    if (auto a = stored(alias))
        return a;
    if (alias.trimmed().compare(defaultAliasName(), Qt::CaseInsensitive) == 0)
        return defaultAlias();
    return std::nullopt;
}

void FIBAliasStore::save(const QString &alias, const TFIBAlias &entry) {
    QSettings s = store();
    s.beginGroup(alias.trimmed().toUpper());
    // Clears the section first, so keys from an earlier save that the new entry lacks do not
    // remain.
    s.remove(QString());
    s.setValue(QStringLiteral("DatabaseName"), entry.databaseName);
    for (const QString &line : entry.params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with no "=", or one starting with it, has no key: "=x" gives eq 0 and is skipped,
        // while "User_Name = SYSDBA" is saved as user_name=SYSDBA.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        if (isPassword(key))
            continue;
        s.setValue(key, line.mid(eq + 1).trimmed());
    }
    s.endGroup();
    s.sync();
}

bool FIBAliasStore::remove(const QString &alias) {
    QSettings s = store();
    const QString group = alias.trimmed().toUpper();
    if (!s.childGroups().contains(group))
        return false;
    s.remove(group);
    s.sync();
    return true;
}

QStringList FIBAliasStore::aliases() {
    return store().childGroups();
}

QString FIBAliasStore::defaultDatabasePath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(base).filePath(QStringLiteral("Ferrand/kalmora/kalmora.fdb"));
}

TFIBAlias FIBAliasStore::defaultAlias() {
    TFIBAlias a;
    a.databaseName = defaultDatabasePath();
    a.params = {QStringLiteral("user_name=SYSDBA"), QStringLiteral("sql_role_name=RECTOR"),
                QStringLiteral("lc_ctype=WIN1251")};
    return a;
}
