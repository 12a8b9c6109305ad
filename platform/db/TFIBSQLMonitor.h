#pragma once
// SQL monitor: receives the text of what the layer does — statements prepared and executed (with
// their parameter values; values of parameters whose name contains "PASS" are hidden), fetches,
// connects and disconnects (the password is never shown), transaction starts and ends.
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
