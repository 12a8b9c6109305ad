#pragma once
// SQL monitor: receives the text of what the layer does — statements prepared and executed (with
// their parameter values), fetches, connects and disconnects, transaction starts and ends.
// Secrets are never shown: the password of a connection is not traced; the value of a parameter
// whose name contains PASS, PWD or PAROL (any letter case, also the Russian ПАРОЛ), or that
// follows such a name in the statement ("create user U password :P"), shows as ***; a string
// literal after such a name ("alter user U password 'x'", "set PWD = 'x'") shows as '***'.
//
// Every living, active monitor receives every traced event whose flag is in its traceFlags(), on the
// thread that caused it (the GUI thread), in order.
//
//   auto *m = new TFIBSQLMonitor(window);
//   connect(m, &TFIBSQLMonitor::sqlEvent, memo, &QPlainTextEdit::appendPlainText);
#include "FIBGlobal.h"

#include <QDateTime>
#include <QObject>

#include <functional>

class TFIBSQLMonitor : public QObject {
    Q_OBJECT

public:
    explicit TFIBSQLMonitor(QObject *parent = nullptr);
    ~TFIBSQLMonitor() override;

    TFIBTraceFlags traceFlags() const { return m_flags; }
    void setTraceFlags(TFIBTraceFlags flags) { m_flags = flags; }
    bool active() const { return m_active; }
    void setActive(bool on) { m_active = on; }

    std::function<void(TFIBSQLMonitor &, const QString &eventText, TFIBTraceFlag flag)> OnSQL;

    // Internal: true when some monitor is active (cheap; callers skip building texts otherwise).
    static bool anyActive();
    static void trace(TFIBTraceFlag flag, const QString &text);

signals:
    void sqlEvent(const QString &eventText, TFIBTraceFlag flag);

private:
    TFIBTraceFlags m_flags = allTraceFlags();
    bool m_active = true;
};
