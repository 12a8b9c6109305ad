#pragma once
// The update window: downloads the installer named by the update descriptor into a private
// folder with progress, checks its SHA-256 digest against the descriptor's and starts it,
// then ends the program.
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTemporaryDir;

// What the window downloads: the installer's address and plain file name, the folder in
// which the private download folder is made, and the digest the file must have.
struct TUpgradeJob {
    QUrl url;
    QString fileName;
    QString folder;
    QString sha256;
};

// The text of a download status code 1 to 52; empty for any other code.
QString DownloadStatusText(int code);

// The command that starts a downloaded installer: a Debian package goes to the system's
// package tool (through pkexec, which asks for an administrator's consent), any other file is
// run itself with "/silent /NOCANCEL".
struct TInstallerCommand {
    QString program;
    QStringList arguments;
};
TInstallerCommand InstallerCommand(const QString &path);

class TdlgUpgrade : public QDialog {
    Q_OBJECT
public:
    enum TStatus {
        StatusFindingResource = 1,
        StatusConnecting = 2,
        StatusRedirecting = 3,
        StatusBeginDownloadData = 4,
        StatusDownloadingData = 5,
        StatusEndDownloadData = 6,
        StatusSendingRequest = 11,
        StatusMimeTypeAvailable = 13,
    };

    TdlgUpgrade(const TUpgradeJob &job, QNetworkAccessManager *network, int timeoutSeconds,
                QWidget *parent = nullptr);
    ~TdlgUpgrade() override;

    QLabel *InfoLabel;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QPushButton *Button1;    // "Обновить"
    QPushButton *btnCancel;  // "Отмена": stops the download

    // Downloads the installer, checks it and starts it; on success OnCloseProgram ends the
    // program.
    void StartDownloading();
    bool Downloading() const { return m_reply != nullptr; }
    // The file being downloaded (empty before the download starts).
    QString TargetFile() const { return m_targetFile; }

    std::function<void()> OnCloseProgram;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void progress(int status, qint64 done, qint64 total, const QString &detail);
    void downloadFinished();
    void installDownloaded();
    void cancelDownload();
    void discardDownload();

    TUpgradeJob m_job;
    QNetworkAccessManager *m_network;
    int m_timeout;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QTemporaryDir> m_folder;
    QFile m_file;
    QString m_targetFile;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_writeFailed = false;
};
