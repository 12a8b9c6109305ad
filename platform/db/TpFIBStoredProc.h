#pragma once
// A stored procedure call.
//
//   TpFIBStoredProc sp;  sp.setDatabase(&db);
//   sp.setStoredProcName("UPDATE_LOAD2");
//   sp.paramByName("YEAR_").setValue(2024);
//   sp.execProc();                   // "execute procedure UPDATE_LOAD2(:YEAR_)", output in fieldByName()
//
// The statement is built from the procedure's input parameters as the database declares them
// (RDB$PROCEDURE_PARAMETERS); the name must be a plain identifier.
#include "TpFIBQuery.h"

class TpFIBStoredProc : public TpFIBQuery {
    Q_OBJECT

public:
    explicit TpFIBStoredProc(QObject *parent = nullptr);

    QString storedProcName() const { return m_procName; }
    void setStoredProcName(const QString &name);

    // Executes the procedure; commits (retaining) when autoCommit() is on (the default is off).
    void execProc();
    bool autoCommit() const { return m_autoCommit; }
    void setAutoCommit(bool on) { m_autoCommit = on; }

private:
    void buildStatement();
    QString m_procName;
    bool m_built = false;
    bool m_autoCommit = false;
};
