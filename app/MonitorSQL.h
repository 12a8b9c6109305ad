#pragma once
#include <QPlainTextEdit>
#include <QWidget>

class TFIBSQLMonitor;

// "Мониторинг SQL": every statement the program prepares and executes, fetches,
// connections and transactions, one line each, as they happen.
class TfrmMonitorSQL : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMonitorSQL(QWidget *owner = nullptr);
    ~TfrmMonitorSQL() override;

    QPlainTextEdit *Memo1;
    TFIBSQLMonitor *FIBSQLMonitor1;

public slots:
    void appendEvent(const QString &text);
};
