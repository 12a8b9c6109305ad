/*
 * Runs the update window. The "Обновить" button makes a private temporary folder and streams the
 * installer from the job's address into a new file there, with status texts and byte counts shown
 * in the labels and bar. When the reply finishes with no network, write or HTTP error, the file's
 * SHA-256 digest is compared with the job's, the installer is started detached from that folder,
 * and OnCloseProgram is called. Every failure goes through discardDownload, which deletes the file
 * and the folder. cancelDownload also aborts a running reply, and closing, rejecting or destroying
 * the window runs it.
 */
#include "UpdateDlg.h"

#include "messages.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

// A code picks texts[code - 1], so code 5 (StatusDownloadingData) gives "Загрузка". Codes 0,
// negative or above 52 give an empty string, and the info label then shows only ": " and the
// detail.
QString DownloadStatusText(int code) {
    static const char *const texts[] = {
        "Поиск ресурса",
        "Соединение",
        "Перенаправление",
        "Начало загрузки",
        "Загрузка",
        "Завершение загрузки",
        "Начало загрузки компонентов",
        "INSTALLINGCOMPONENTS",
        "ENDDOWNLOADCOMPONENTS",
        "USINGCACHEDCOPY",
        "Отправка запроса",
        "CLASSIDAVAILABLE",
        "Тип доступен",
        "CACHEFILENAMEAVAILABLE",
        "BEGINSYNCOPERATION",
        "ENDSYNCOPERATION",
        "BEGINUPLOADDATA",
        "UPLOADINGDATA",
        "ENDUPLOADDATA",
        "PROTOCOLCLASSID",
        "ENCODING",
        "VERIFIEDMIMETYPEAVAILABLE",
        "CLASSINSTALLLOCATION",
        "DECODING",
        "LOADINGMIMEHANDLER",
        "CONTENTDISPOSITIONATTACH",
        "FILTERREPORTMIMETYPE",
        "CLSIDCANINSTANTIATE",
        "IUNKNOWNAVAILABLE",
        "DIRECTBIND",
        "RAWMIMETYPE",
        "PROXYDETECTING",
        "ACCEPTRANGES",
        "COOKIE_SENT",
        "COMPACT_POLICY_RECEIVED",
        "COOKIE_SUPPRESSED",
        "COOKIE_STATE_UNKNOWN",
        "COOKIE_STATE_ACCEPT",
        "COOKIE_STATE_REJECT",
        "COOKIE_STATE_PROMPT",
        "COOKIE_STATE_LEASH",
        "COOKIE_STATE_DOWNGRADE",
        "POLICY_HREF",
        "P3P_HEADER",
        "SESSION_COOKIE_RECEIVED",
        "PERSISTENT_COOKIE_RECEIVED",
        "SESSION_COOKIES_ALLOWED",
        "CACHECONTROL",
        "CONTENTDISPOSITIONFILENAME",
        "MIMETEXTPLAINMISMATCH",
        "PUBLISHERAVAILABLE",
        "DISPLAYNAMEAVAILABLE",
    };
    // Keeps the table at exactly 52 entries, the upper bound checked below, so texts[code - 1]
    // cannot run past its end.
    static_assert(std::size(texts) == 52);
    if (code < 1 || code > 52)
        return QString();
    return QString::fromUtf8(texts[code - 1]);
}

// Only the ".deb" suffix is tested, in any letter case. "Setup.DEB" goes to pkexec with apt-get
// and the full path, and any other file, including one without a suffix, is run itself.
TInstallerCommand InstallerCommand(const QString &path) {
    if (path.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        return {QStringLiteral("pkexec"), {QStringLiteral("apt-get"), QStringLiteral("install"), QStringLiteral("--yes"),
                                           path}};
    return {path, {QStringLiteral("/silent"), QStringLiteral("/NOCANCEL")}};
}

namespace {
const QString kDownloadFailed = QStringLiteral("Не удалось скачать файл обновлений.");
}

TdlgUpgrade::TdlgUpgrade(const TUpgradeJob &job, QNetworkAccessManager *network, int timeoutSeconds, QWidget *parent)
    : QDialog(parent), m_job(job), m_network(network), m_timeout(timeoutSeconds) {
    setObjectName(QStringLiteral("dlgUpgrade"));
    setWindowTitle(QStringLiteral("Обновление программы"));
    // The window deletes itself after it closes, so no one may use its pointer once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    InfoLabel = new QLabel(QStringLiteral("InfoLabel"), this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setFixedHeight(49);
    InfoLabel->setAlignment(Qt::AlignCenter);
    InfoLabel->setWordWrap(true);
    InfoLabel->setTextFormat(Qt::PlainText);

    Label1 = new QLabel(QStringLiteral("0/0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Button1 = new QPushButton(QStringLiteral("Обновить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TdlgUpgrade::StartDownloading);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TdlgUpgrade::reject);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(InfoLabel);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    // The width is fixed at 428. The height is at least 123, or taller when the layout's size hint
    // needs more.
    setFixedSize(428, std::max(123, sizeHint().height()));
}

TdlgUpgrade::~TdlgUpgrade() { cancelDownload(); }

void TdlgUpgrade::progress(int status, qint64 done, qint64 total, const QString &detail) {
    m_done = done;
    m_total = total;
    // An unknown length (-1) is clamped to 0, and a 0..0 range makes the bar a busy indicator. A
    // length above INT_MAX is capped there, and the value is capped at the maximum.
    ProgressBar1->setMaximum(int(std::min<qint64>(std::max<qint64>(total, 0), INT_MAX)));
    ProgressBar1->setValue(int(std::min<qint64>(done, ProgressBar1->maximum())));
    Label1->setText(QStringLiteral("%1 / %2").arg(done).arg(total));
    InfoLabel->setText(DownloadStatusText(status) + QStringLiteral(": \n") + detail);
}

void TdlgUpgrade::StartDownloading() {
    Button1->setEnabled(false);
    // Ends any earlier attempt first, so two replies never write into m_file.
    cancelDownload();

    // A folder of our own, made afresh (mode 0700) in the download folder, so that nobody
    // else can put or change a file where the installer is written.
    const QString base = m_job.folder.isEmpty() ? QDir::tempPath() : m_job.folder;
    // QTemporaryDir fills in the Xs itself. The folder and its contents vanish when m_folder is
    // reset, unless auto-removal has been turned off.
    m_folder = std::make_unique<QTemporaryDir>(QDir(base).filePath(QStringLiteral("kalmora-update-XXXXXX")));
    m_targetFile.clear();
    // Without a file name there is nothing to write, so the folder just made is dropped again.
    if (!m_folder->isValid() || m_job.fileName.isEmpty()) {
        m_folder.reset();
        MessageDlg(kDownloadFailed, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    m_targetFile = m_folder->filePath(m_job.fileName);
    m_file.setFileName(m_targetFile);
    // NewOnly makes the open fail when a file of that name already exists, so an existing file is
    // never written into.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        discardDownload();
        MessageDlg(kDownloadFailed, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    // Cleared here because a failed earlier attempt would otherwise make readyRead drop every
    // chunk.
    m_writeFailed = false;

    const QString address = m_job.url.toDisplayString();
    progress(StatusFindingResource, 0, 0, m_job.url.host());
    QNetworkRequest request(m_job.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QCoreApplication::applicationName());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The setting is in milliseconds, so 30 seconds becomes 30000. The reply is aborted when no
    // data moves for that long.
    request.setTransferTimeout(m_timeout * 1000);
    m_reply = m_network->get(request);
    // The lambdas capture this plain pointer because m_reply is cleared by cancelDownload and
    // downloadFinished.
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::socketStartedConnecting, this,
            [this] { progress(StatusConnecting, 0, 0, m_job.url.host()); });
    connect(reply, &QNetworkReply::requestSent, this,
            [this, address] { progress(StatusSendingRequest, 0, 0, address); });
    connect(reply, &QNetworkReply::redirected, this,
            [this](const QUrl &url) { progress(StatusRedirecting, 0, 0, url.toDisplayString()); });
    // May fire again after a redirect. A missing Content-Length reads as 0.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        if (!type.isEmpty())
            progress(StatusMimeTypeAvailable, m_done, m_total, type);
        progress(StatusBeginDownloadData, m_done, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
                 reply->url().toDisplayString());
    });
    // Chunks go straight to disk. After the first short write the reply is aborted and later
    // chunks are ignored, and downloadFinished then fails on m_writeFailed.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        const QByteArray chunk = reply->readAll();
        if (!m_writeFailed && m_file.write(chunk) != chunk.size()) {
            m_writeFailed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        progress(StatusDownloadingData, received, total, reply->url().toDisplayString());
    });
    // An abort from readyRead still arrives here. cancelDownload disconnects first, so a user's
    // cancel does not.
    connect(reply, &QNetworkReply::finished, this, &TdlgUpgrade::downloadFinished);
}

void TdlgUpgrade::downloadFinished() {
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Null when cancelDownload has already taken the reply.
    if (!reply)
        return;
    // Deleted later, so the reply can still be read for the rest of this method.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means the reply carried no HTTP status. 204 passes, while 304 or 404 fails
    // even without a network error.
    bool ok = reply->error() == QNetworkReply::NoError && !m_writeFailed && (status == 0 || (status >= 200 && status < 300));
    if (ok) {
        // Data still buffered in the reply, not yet delivered by readyRead, is written here.
        const QByteArray rest = reply->readAll();
        ok = m_file.write(rest) == rest.size() && m_file.flush();
    }
    // Closed before the file is hashed, since installDownloaded opens it again by name.
    m_file.close();
    if (!ok) {
        discardDownload();
        MessageDlg(kDownloadFailed, TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    progress(StatusEndDownloadData, m_done, m_total, reply->url().toDisplayString());
    installDownloaded();
}

void TdlgUpgrade::installDownloaded() {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QFile file(m_targetFile);
    // addData reads the whole file and returns false on a read error.
    const bool read = file.open(QIODevice::ReadOnly) && hash.addData(&file);
    file.close();
    // Only the job's digest is lowercased, so uppercase hex on the site still matches. An empty or
    // short digest never equals the 64 characters of the result.
    if (!read || QString::fromLatin1(hash.result().toHex()) != m_job.sha256.toLower()) {
        discardDownload();
        MessageDlg(QStringLiteral("Контрольная сумма загруженного файла %1 не совпадает с указанной на сайте. "
                                  "Файл удалён, установка отменена.")
                       .arg(m_job.fileName),
                   TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    // Execute permission for the owner is needed to run a non-package installer. Group and others
    // get no rights at all.
    QFile::setPermissions(m_targetFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const TInstallerCommand command = InstallerCommand(m_targetFile);
    // Detached, so the installer outlives the program. It starts with the private folder as its
    // working directory.
    if (!QProcess::startDetached(command.program, command.arguments, m_folder->path())) {
        discardDownload();
        MessageDlg(QStringLiteral("Не удалось запустить программу установки %1.").arg(m_job.fileName),
                   TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::NoButton, this);
        return;
    }
    // The installer runs from the folder: it stays.
    m_folder->setAutoRemove(false);
    // With m_folder null, discardDownload (run by close() below) keeps both the file and the
    // folder.
    m_folder.reset();
    hide();
    close();
    if (OnCloseProgram)
        OnCloseProgram();
}

void TdlgUpgrade::cancelDownload() {
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        // Disconnected before the abort, so finished does not reach downloadFinished and no
        // failure message follows a cancel.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    discardDownload();
}

void TdlgUpgrade::discardDownload() {
    if (m_file.isOpen())
        m_file.close();
    // The file is removed only while the private folder is still held. Once it has been handed to
    // the installer, the file stays.
    if (!m_targetFile.isEmpty() && m_folder)
        QFile::remove(m_targetFile);
    m_folder.reset();  // removes the private folder
}

void TdlgUpgrade::closeEvent(QCloseEvent *event) {
    // Also reached by the close() after the installer starts. By then there is no reply and no
    // folder left to remove.
    cancelDownload();
    QDialog::closeEvent(event);
}

void TdlgUpgrade::reject() {
    cancelDownload();
    QDialog::reject();
}
