/*
 * Runs a stored procedure as an ordinary query. setStoredProcName only marks the statement as
 * unbuilt. execProc builds "execute procedure" from the database's input parameters on first use,
 * runs it, and commits retaining when autoCommit is on.
 */
#include "TpFIBStoredProc.h"

#include "TpFIBTransaction.h"

TpFIBStoredProc::TpFIBStoredProc(QObject *parent) : TpFIBQuery(parent) {}

void TpFIBStoredProc::setStoredProcName(const QString &name) {
    if (name == m_procName)
        return;
    fib::checkIdentifier(name, "процедура");
    m_procName = name;
    // Clearing the flag makes the next execProc rebuild the statement for the new name.
    m_built = false;
}

void TpFIBStoredProc::buildStatement() {
    if (m_procName.isEmpty())
        throw EDatabaseError(QStringLiteral("Не задано имя хранимой процедуры"));
    TpFIBQuery q;
    q.setDatabase(database());
    q.setTransaction(transaction());
    q.setSQL(QStringLiteral("select rdb$parameter_name from rdb$procedure_parameters "
                            "where rdb$procedure_name = :NAME and rdb$parameter_type = 0 "
                            "order by rdb$parameter_number"));
    const QString upper = m_procName.toUpper();
    q.paramByName(QStringLiteral("NAME")).setValue(upper);
    q.execQuery();
    QStringList params;
    while (!q.eof()) {
        // Each catalogue name is trimmed and becomes a named placeholder, so YEAR_ gives :YEAR_.
        params << QLatin1Char(':') + q.field(0).asString().trimmed();
        q.next();
    }
    q.close();
    QString sql = QStringLiteral("execute procedure ") + upper;
    // A procedure without input parameters gets no parentheses: "execute procedure NAME".
    if (!params.isEmpty())
        sql += QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
    setSQL(sql);
    m_built = true;
}

void TpFIBStoredProc::execProc() {
    if (!m_built)
        buildStatement();
    execQuery();
    if (m_autoCommit && transaction())
        transaction()->commitRetaining();
}
