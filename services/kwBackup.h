#pragma once
// Backups for the administration (SYSDBA and the role RECTOR): the window «Резервные копии» of
// the service menu and a warning in the main window's status bar when the last verified copy is
// older than the rule allows.
//
// The copies are made by the database tool (kalmora-db backup / verify / scheduled-backup, on a
// timer of the server or by the window's button), which keeps a folder of copies with a manifest
// beside each and the folder's state file kalmora-backup.state (docs/backups.md). The program only
// reads that folder, always on a worker thread (a network share may be slow or gone): the start-up
// never waits for it. The folder is the setting [Backup] Folder, by default the server's backup
// folder for a server database and "backups" beside the file of an embedded one.
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QProcess;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;
class TdmCommonData;
class TfrmMain;
class TpFIBDatabase;

namespace kw::backup {

// One copy of the folder as its manifest describes it.
struct CopyInfo {
    QString file;          // the copy's file name in the folder
    QString kind;          // "logical" (gbak) or "physical" (nbackup)
    int level = 0;
    QDateTime created;
    qint64 size = 0;
    QDateTime verified;    // invalid: not verified (yet)
    QString verifyFailed;  // when and why its check failed; empty when it did not
};

// The folder's state file and manifests.
struct FolderState {
    QString folder;
    QString error;  // why the folder could not be read; empty when it was
    bool hasStateFile = false;
    QString lastBackup;
    QDateTime lastBackupTime;
    QString lastVerified;          // the newest verified copy
    QDateTime lastVerifiedTime;    // when that copy was made
    QDateTime lastVerifiedAt;      // when it was verified
    QString lastFailure;
    QDateTime lastFailureTime;
    QDateTime next;                // the timer's next run; invalid when none is planned
    int maxAgeHours = 0;           // the rule of the scheduled backup; 0 when the state has none
    QList<CopyInfo> copies;        // newest first
};

// Reads the folder (its files only: safe on any thread).
FolderState ReadFolder(const QString &folder);

// The age in hours the last verified copy may reach: the scheduled backup's rule from the state
// file, else the setting [Backup] MaxAgeHours (24 by default).
int AllowedAgeHours(const FolderState &state);
// The warning of the status bar at `now`: no verified copy, or the last one older than allowed;
// empty when all is well.
QString StaleWarning(const FolderState &state, const QDateTime &now);
// An age in words: "5 мин", "2 ч 15 мин", "3 дн 4 ч".
QString AgeText(qint64 seconds);

// Whether the database name is a file of the embedded engine (no server in it).
bool IsEmbeddedDatabase(const QString &databaseName);
// The folder of copies of the database: the setting [Backup] Folder, else the default.
QString BackupFolder(const QString &databaseName);
QString DefaultBackupFolder(const QString &databaseName);
void SetBackupFolder(const QString &folder);

// Whether the connection's user sees backups: SYSDBA or the role RECTOR.
bool MaySeeBackups(TdmCommonData *data);

} // namespace kw::backup

// Keeps the last state read of a folder of copies and reads it again on a worker thread: on
// Refresh() and every five minutes; stateRead() follows each read.
class TkwBackupMonitor : public QObject {
    Q_OBJECT
public:
    explicit TkwBackupMonitor(const QString &folder, QObject *parent = nullptr);

    QString folder() const { return m_folder; }
    // Another folder: read at once.
    void setFolder(const QString &folder);

    // Starts a read unless one is under way (then another follows it).
    void Refresh();
    bool reading() const { return m_reading; }
    bool hasState() const { return m_hasState; }
    const kw::backup::FolderState &state() const { return m_state; }

signals:
    void stateRead();

private:
    void apply(const kw::backup::FolderState &state);

    QString m_folder;
    kw::backup::FolderState m_state;
    bool m_hasState = false;
    bool m_reading = false;
    bool m_again = false;
    QTimer *m_timer;
};

// «Резервные копии»: the folder, the last verified copy and its age, the next scheduled copy,
// the rule and the last failure, the copies of the folder, and «Сделать копию сейчас», which runs
// the database tool (a logical copy, checked at once) with its progress and its words below.
class TfrmBackups : public QDialog {
    Q_OBJECT
public:
    TfrmBackups(TpFIBDatabase *db, TkwBackupMonitor *monitor, QWidget *parent = nullptr);
    ~TfrmBackups() override;

    // Starts a copy now; false (with the reason in the log) when it cannot start.
    bool BackupNow();
    bool Running() const;

    QLabel *lblFolder = nullptr;
    QPushButton *btnFolder = nullptr;
    QLabel *lblLastVerified = nullptr;
    QLabel *lblAge = nullptr;
    QLabel *lblNext = nullptr;
    QLabel *lblRule = nullptr;
    QLabel *lblFailure = nullptr;
    QTableWidget *tblCopies = nullptr;
    QPushButton *btnBackupNow = nullptr;
    QPushButton *btnRefresh = nullptr;
    QProgressBar *pbProgress = nullptr;
    QLabel *lblEmbedded = nullptr;
    QPlainTextEdit *memLog = nullptr;
    QPushButton *btnClose = nullptr;

signals:
    // A copy started by the button ended: made and verified, or not.
    void backupFinished(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showState();
    void chooseFolder();
    void readOutput();
    void finished(int exitCode, bool crashed);

    TpFIBDatabase *m_db;
    TkwBackupMonitor *m_monitor;
    QProcess *m_process = nullptr;
    QString m_pending;  // output not yet ended by a new line
};

// Puts backups into the program for an administrator connected at start-up: the monitor of the
// folder (read at once, in the background), the status bar's warning and the window behind
// «Сервис» → «Резервные копии».
void InstallBackups(TdmCommonData *data, TfrmMain *main);
