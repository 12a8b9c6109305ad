#pragma once
// Private parts of the connection and transaction objects.
#include "../TpFIBDatabase.h"
#include "../TpFIBTransaction.h"
#include "fbcore.h"

#include <QPointer>
#include <QHash>
#include <QTimer>

#include <optional>
#include <vector>

namespace fib::detail {

// Readers of a transaction: told before it ends so that they can fetch or close their cursors.
class TransactionUser {
public:
    virtual ~TransactionUser() = default;
    // commit: the transaction commits (hard); false: it rolls back.
    virtual void transactionEnding(bool commit) = 0;
};

struct TransactionPrivate;

struct DatabasePrivate {
    explicit DatabasePrivate(TpFIBDatabase *q) : q(q) {}

    TpFIBDatabase *q;
    QString databaseName;
    QString alias;
    QStringList params;
    bool loginPrompt = false;
    QPointer<TpFIBTransaction> defaultTransaction;
    QPointer<TpFIBTransaction> defaultUpdateTransaction;
    std::unique_ptr<Connection> conn;
    std::vector<ConnectionClient *> clients;
    // Active transactions by their handle: a write through a statement marks its transaction.
    QHash<ITransaction *, TransactionPrivate *> transactions;
    std::vector<ConnectionClient *> restoredOrder() const;

    // What the connection was made with (after the alias and the login prompt), kept in memory
    // for re-attaching after a lost connection.
    QString connectedName;
    QStringList connectedParams;

    bool lost = false;
    int restoreInterval = 2000;
    QTimer *restoreTimer = nullptr;
    // Transactions active and clients registered when the connection was lost.
    bool closing = false;

    // The field-label repository FIB$FIELDS_INFO, read once per connection.
    bool fieldsInfoLoaded = false;
    struct FieldInfo {
        QString label;
        QString displayFormat;
        QString editFormat;
    };
    QHash<QString, FieldInfo> fieldsInfoByTable;  // "TABLE.FIELD"
    QHash<QString, FieldInfo> fieldsInfoByField;  // "FIELD"
    void loadFieldsInfo();

    // The connection's privileges, read at the first question (TpFIBDatabase::privileges()).
    std::optional<TFIBPrivileges> privileges;

    IAttachment *attach(const QString &name, const QStringList &params, TCharset cs, bool traceIt);
    void noticeLostConnection(EFIBError &e);
    void dropLostConnection();
    bool tryRestore();
    void notifyClosing();

    QString paramValue(const QStringList &list, const QString &name) const;
};

struct TransactionPrivate : public ConnectionClient {
    explicit TransactionPrivate(TpFIBTransaction *q) : q(q) {}
    ~TransactionPrivate() override;

    TpFIBTransaction *q;
    QPointer<TpFIBDatabase> db;
    QStringList params;
    TransactionHandle handle;
    ITransaction *handleKey = nullptr;  // the handle as registered with the database
    Connection *conn = nullptr;  // the connection the handle belongs to
    std::vector<TransactionUser *> users;
    QTimer *timer = nullptr;
    int timeout = 0;
    TTransactionAction timeoutAction = TTransactionAction::taCommit;
    bool activeWhenLost = false;
    bool pending = false;   // written to since it last ended
    bool workLost = false;  // pending work went with a lost connection; reported by the next commit

    void addUser(TransactionUser *u);
    void removeUser(TransactionUser *u);
    QByteArray buildTpb() const;
    void restartTimer();
    void endUsers(bool commit);
    // The handle is gone (ended or dropped): forget it and say so.
    void forgetHandle(bool notify = true);
    void setPending(bool on);
    void setWorkLost(bool on);

    void connectionClosing() override;
    void connectionLost() override;
    void connectionRestored() override;
};

// A statement that writes ran in the transaction tr of conn: its work now waits for a commit.
void noteWrite(Connection *conn, ITransaction *tr);

// Registers a reader with a transaction (nullptr-safe).
void addTransactionUser(TpFIBTransaction *tr, TransactionUser *u);
void removeTransactionUser(TpFIBTransaction *tr, TransactionUser *u);

} // namespace fib::detail
