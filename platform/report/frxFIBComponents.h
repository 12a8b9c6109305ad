#pragma once
// The report side of the program's database: template datasets (TfrxFIBQuery) run their SQL
// through TpFIBQuery on DefaultDatabase and its default transaction. The data module's
// `frxFIBComponents1` is one of these, set as the default connection of `frxReport1`.
#include "frxdata.h"

#include "TpFIBDatabase.h"
#include "TpFIBTransaction.h"

#include <QPointer>

class TfrxFIBComponents : public QObject, public TfrxDatabaseConnection {
    Q_OBJECT
public:
    explicit TfrxFIBComponents(QObject *parent = nullptr) : QObject(parent) {}
    TpFIBDatabase *defaultDatabase() const { return m_database; }
    void setDefaultDatabase(TpFIBDatabase *db) { m_database = db; }
    // Runs the select with its parameters and fetches every row. Database errors pass through
    // the database layer's error handlers and arrive here as EfrxError with their text.
    std::unique_ptr<TfrxDataSource> query(const QString &sql, const QVariantMap &params) override;
    // The same in a write transaction of its own (no wait on locks), always rolled back.
    std::unique_ptr<TfrxDataSource> checkQuery(const QString &sql, const QVariantMap &params) override;

private:
    std::unique_ptr<TfrxDataSource> run(const QString &sql, const QVariantMap &params, TpFIBTransaction *tr);
    QPointer<TpFIBDatabase> m_database;
};
