#pragma once
// A connection to a Firebird database (libfbclient, OO API).
//
//   TpFIBDatabase db;
//   db.setDatabaseName("localhost/3050:/var/lib/kalmora/kalmora.fdb");   // or "host:path", or a file path
//   db.setConnectParams({"user_name=sysdba", "password=...", "sql_role_name=rector", "lc_ctype=WIN1251"});
//   db.open();                                  // throws EFIBError (through the error handlers)
//
// Text is exchanged in the connection's character set ("lc_ctype", WIN1251 by default) and converted
// to and from QString at the boundary. SQL dialect 3. The password is never traced nor shown.
//
// Alias: setAliasName("kalmora") takes the database name and the parameters (user, role, lc_ctype)
// from the alias store (FIBAliasStore.h) at open(); parameters set on the connection win over those
// of the alias, and the password is never taken from the store.
//
// Login prompt: with useLoginPrompt() on, open() calls the login hook (loginHook(), installed
// process-wide, the standard dialog is TFIBLoginDialog::install()) before connecting; a cancelled
// prompt leaves the connection closed without an error.
//
// Lost connection: when a call fails because the server is gone, the connection calls OnLostConnect
// once (and the error handlers with kind keLostConnect); with laWaitRestore it tries to re-attach
// every restoreInterval() ms on the Qt event loop, and when it succeeds restarts the transactions
// that were active and re-opens the datasets that were open (on their current record).
#include "FIBErrors.h"
#include "FIBGlobal.h"
#include "TFIBPrivileges.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace fib::detail {
struct DatabasePrivate;
class Connection;
}

// What the login prompt edits. The hook returns false when the user cancelled.
struct TFIBLoginParams {
    QString databaseName;
    QString userName;
    QString password;
    QString roleName;
    // Why the prompt asks again (the previous attempt's failure), shown above the fields; empty
    // the first time.
    QString message;
};

class TpFIBDatabase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString databaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(bool connected READ connected WRITE setConnected NOTIFY connectedChanged)
    Q_PROPERTY(int tag READ tag WRITE setTag)

public:
    using TNotifyEvent = std::function<void(TpFIBDatabase &)>;
    using TLostConnectEvent = std::function<void(TpFIBDatabase &, EFIBError &, TOnLostConnectActions &)>;
    using TLoginHook = std::function<bool(TFIBLoginParams &)>;

    explicit TpFIBDatabase(QObject *parent = nullptr);
    ~TpFIBDatabase() override;

    // "host/port:path", "host:path" or a plain path (embedded engine).
    QString databaseName() const;
    void setDatabaseName(const QString &name);

    // Connection parameters as "name=value" lines: user_name, password, sql_role_name, lc_ctype.
    QStringList connectParams() const;
    void setConnectParams(const QStringList &params);
    QString connectParam(const QString &name) const;
    void setConnectParam(const QString &name, const QString &value);  // empty value removes the line
    // Shorthands for the four parameters.
    QString userName() const { return connectParam(QStringLiteral("user_name")); }
    QString password() const { return connectParam(QStringLiteral("password")); }
    QString roleName() const { return connectParam(QStringLiteral("sql_role_name")); }
    QString charSet() const;  // lc_ctype, WIN1251 when not set

    int sqlDialect() const { return 3; }

    QString aliasName() const;
    void setAliasName(const QString &alias);

    bool useLoginPrompt() const;
    void setUseLoginPrompt(bool on);
    static void setLoginHook(TLoginHook hook);
    static const TLoginHook &loginHook();

    // The transaction datasets and queries use when they are given none.
    TpFIBTransaction *defaultTransaction() const;
    void setDefaultTransaction(TpFIBTransaction *transaction);
    // The transaction datasets write in when they are given none (the default transaction if not set).
    TpFIBTransaction *defaultUpdateTransaction() const;
    void setDefaultUpdateTransaction(TpFIBTransaction *transaction);

    void open();
    void close();
    bool connected() const;
    void setConnected(bool on) { on ? open() : close(); }

    // The lost-connection state: the last call failed because the server is gone.
    bool connectionLost() const;
    int restoreInterval() const;
    void setRestoreInterval(int ms);  // 2000 by default
    // Tries once to re-attach after a lost connection; returns whether the connection is back.
    bool tryRestoreConnection();

    // Value of a generator: gen_id(name, step). The name must be a plain identifier.
    qint64 genId(const QString &generator, qint64 step = 1);
    // Runs one statement in the default transaction (started when needed) and returns the first
    // column of its first row (a null QVariant when there is none). Parameters by name.
    QVariant queryValue(const QString &sql, const QVariantMap &params = {});
    // Runs one statement (DDL or DML) in the default transaction and commits it (retaining).
    void execute(const QString &sql, const QVariantMap &params = {});

    // Server and database facts.
    QString serverVersion();
    int odsMajorVersion();

    // What the server lets this connection's user and role do (TFIBPrivileges.h): read at the
    // first call after the connection was made and kept until it closes. Without a connection,
    // or when the privileges cannot be read, a reader that allows everything (the server still
    // refuses what it refuses).
    const TFIBPrivileges &privileges() const;
    // Reads them again at the next call (after grants were changed meanwhile).
    void forgetPrivileges();

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Handlers, called on the GUI thread.
    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    TLostConnectEvent OnLostConnect;     // the data module's "pFIBDatabase1LostConnect(Database, E, var Actions)"
    TNotifyEvent AfterRestoreConnect;

    // The connection's handle for the client library's C interface (an isc_db_handle, valid in
    // this process until the connection closes), for code that talks to libfbclient itself, such
    // as plug-ins; 0 when not connected.
    quint32 clientHandle() const;

    // Orderly end of the database client, once per process, at the end of main: closes every
    // connection still open (event registrations cancelled, cursors and statements freed,
    // transactions ended as by close(), attachments detached) and then shuts the client library
    // down, so that none of its threads still runs while static destructors run and libraries
    // are unloaded. Objects of the layer destroyed later only free their memory; connecting
    // afterwards fails. Programs use TFIBClientShutdown below rather than calling it.
    static void shutdownClient();
    static bool clientShutDown();
    // Whether the client library was used in this process: it reads its configuration (FIREBIRD,
    // FIREBIRD_LOCK) at its first use, so what is to change that must come before.
    static bool clientStarted();

    // Internal: the live connection of the layer's own objects (nullptr when closed).
    fib::detail::Connection *connection() const;
    fib::detail::DatabasePrivate *d_func() const { return d.get(); }

signals:
    void connectedChanged(bool connected);
    void connectionLostDetected();
    void connectionRestored();

private:
    friend struct fib::detail::DatabasePrivate;
    std::unique_ptr<fib::detail::DatabasePrivate> d;
    int m_tag = 0;
};

// Shuts the database client down when it goes: one, declared in main right after the
// application object, so that it goes after every window and data module of main and before the
// application object, static destructors and the unloading of libraries.
//
//   int main(int argc, char **argv) {
//       QApplication app(argc, argv);
//       TFIBClientShutdown dbClient;
//       ...
//       return app.exec();
//   }
class TFIBClientShutdown {
public:
    TFIBClientShutdown() = default;
    ~TFIBClientShutdown() { TpFIBDatabase::shutdownClient(); }
    TFIBClientShutdown(const TFIBClientShutdown &) = delete;
    TFIBClientShutdown &operator=(const TFIBClientShutdown &) = delete;
};
