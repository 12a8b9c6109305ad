#include "MonitorSQL.h"

#include "TFIBSQLMonitor.h"

#include <QApplication>
#include <QVBoxLayout>

TfrmMonitorSQL::TfrmMonitorSQL(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), Memo1(new QPlainTextEdit(this)),
      FIBSQLMonitor1(new TFIBSQLMonitor(this)) {
    setObjectName(QStringLiteral("frmMonitorSQL"));
    setWindowTitle(QStringLiteral("Мониторинг SQL"));
    setAttribute(Qt::WA_DeleteOnClose);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(640, 400);
    FIBSQLMonitor1->setObjectName(QStringLiteral("FIBSQLMonitor1"));
    FIBSQLMonitor1->setTraceFlags(TFIBTraceFlag::tfQPrepare | TFIBTraceFlag::tfQExecute | TFIBTraceFlag::tfQFetch
                                  | TFIBTraceFlag::tfConnect | TFIBTraceFlag::tfTransact);
    connect(FIBSQLMonitor1, &TFIBSQLMonitor::sqlEvent, this, [this](const QString &text, TFIBTraceFlag) {
        appendEvent(text);
    });
}

TfrmMonitorSQL::~TfrmMonitorSQL() = default;

void TfrmMonitorSQL::appendEvent(const QString &text) {
    Memo1->appendPlainText(text);
    // Show the line at once, also while a long run of statements keeps the program busy.
    // Only this window is repainted: running the whole event loop here could re-enter the
    // database layer in the middle of a statement.
    if (isVisible())
        Memo1->viewport()->repaint();
}
