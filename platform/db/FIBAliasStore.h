#pragma once
// The workstation's alias store: alias → database name and connection parameters.
//
// An INI file beside the program settings (QSettings, INI format, user scope, organisation
// "Ferrand", application "aliases"): one section per alias (upper case), with "DatabaseName" and the
// parameters "user_name", "sql_role_name", "lc_ctype". A password is never stored: save() drops it.
//
// The default alias "kalmora" without an entry names the embedded demo database in the user's data
// folder (~/.local/share/Ferrand/kalmora/kalmora.fdb) with user SYSDBA, role RECTOR and WIN1251;
// creating that file on first start is the program's business.
#include <QString>
#include <QStringList>

#include <optional>

struct TFIBAlias {
    QString databaseName;
    QStringList params;  // "name=value" lines, without a password
};

class FIBAliasStore {
public:
    static QString fileName();
    static std::optional<TFIBAlias> find(const QString &alias);  // stored entry, or the default one
    static std::optional<TFIBAlias> stored(const QString &alias);  // stored entry only
    static void save(const QString &alias, const TFIBAlias &entry);
    static bool remove(const QString &alias);
    static QStringList aliases();

    static QString defaultAliasName() { return QStringLiteral("kalmora"); }
    static TFIBAlias defaultAlias();
    static QString defaultDatabasePath();
};
