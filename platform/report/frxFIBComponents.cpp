/*
 * Runs report SQL against the database set as default and copies every fetched row into an
 * in-memory data source, so the result outlives the query and its transaction. query uses the
 * database's default transaction. checkQuery runs the same code in a private transaction that is
 * rolled back on every exit. Database-layer errors are rethrown as EfrxError.
 */
#include "frxFIBComponents.h"

#include "FIBErrors.h"
#include "FIBUserMessages.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"

std::unique_ptr<TfrxDataSource> TfrxFIBComponents::query(const QString &sql, const QVariantMap &params) {
    return run(sql, params, nullptr);
}

std::unique_ptr<TfrxDataSource> TfrxFIBComponents::checkQuery(const QString &sql, const QVariantMap &params) {
    if (!m_database)
        return run(sql, params, nullptr);  // says that there is no database
    TpFIBTransaction tr;
    tr.setObjectName(QStringLiteral("frxCheckTransaction"));
    tr.setDefaultDatabase(m_database);
    // With no-wait and read-committed settings, a lock conflict fails at once instead of blocking.
    // The write mode is never committed, because both exits below roll back.
    tr.setTRParams({QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                    QStringLiteral("read_committed")});
    std::unique_ptr<TfrxDataSource> rows;
    // The error path also rolls back before rethrowing. On success the rows are already copied
    // into memory, so the rollback loses nothing.
    try {
        rows = run(sql, params, &tr);
    } catch (...) {
        if (tr.inTransaction())
            tr.rollback();
        throw;
    }
    if (tr.inTransaction())
        tr.rollback();
    return rows;
}

std::unique_ptr<TfrxDataSource> TfrxFIBComponents::run(const QString &sql, const QVariantMap &params, TpFIBTransaction *tr) {
    if (!m_database)
        throw EfrxError(QStringLiteral("Для наборов данных отчета не задана база данных"));
    try {
        TpFIBQuery q;
        q.setDatabase(m_database);
        if (tr)
            q.setTransaction(tr);
        q.setSQL(sql);
        q.prepare();
        const QStringList names = q.paramNames();
        // Every parameter the prepared statement declares needs a value. Names match map keys
        // case-insensitively through a linear scan, and extra keys in the map are ignored.
        for (const QString &name : names) {
            auto it = params.constBegin();
            for (; it != params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
            if (it == params.constEnd())
                throw EfrxError(QStringLiteral("Параметру \"%1\" запроса отчета не задано значение").arg(name));
            q.setParamValue(name, it.value());
        }
        q.execQuery();
        QStringList fields;
        for (int i = 0; i < q.fieldCount(); ++i)
            fields.append(q.columnInfo(i).name);
        auto rows = std::make_unique<TfrxMemoryDataSource>(fields);
        // open() is checked on each pass, so a statement that leaves no open cursor yields an
        // empty data source that still carries the column names.
        while (q.open() && !q.eof()) {
            QVariantList row;
            row.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                row.append(q.field(i).value());
            rows->addRow(row);
            q.next();
        }
        q.close();
        rows->open();
        return rows;
    } catch (const EFIBError &e) {
        // A query the server does not let the user run says so, in the user's words.
        const QString refused = fib::RefusedObject(e);
        if (!refused.isEmpty())
            throw EfrxError(QStringLiteral("Нет прав на чтение данных отчёта: %1. Обратитесь к администратору базы данных.")
                                .arg(refused));
        // Any other server error keeps only its message text.
        throw EfrxError(e.message());
    } catch (const EDatabaseError &e) {
        throw EfrxError(e.message());
    }
}
