/*
 * Reads the backup tool's folder (its KEY=value state file and one manifest per copy) into a
 * FolderState, and judges from it whether the newest verified copy is too old. TkwBackupMonitor
 * runs ReadFolder on the global thread pool and hands the result back on the application's thread
 * through apply(), which emits stateRead(). Both the dialog TfrmBackups and the status-bar label
 * set up by InstallBackups redraw from that signal. The dialog can also start the external tool as
 * a QProcess. It turns the tool's "progress=" lines into the progress bar, logs the rest of its
 * output, and then asks the monitor to read the folder again.
 */
#include "kwBackup.h"

#include "Main.h"
#include "TpFIBDatabase.h"
#include "clock.h"
#include "data.h"
#include "demodatabase.h"
#include "messages.h"
#include "regini.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTableWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kw::backup {

namespace {

const QString kSection = QStringLiteral("Backup");
const QString kStateFile = QStringLiteral("kalmora-backup.state");
// The folder where Debian's Firebird server keeps backups, which its user (and so the scheduled
// backup's service) writes.
const QString kServerFolder = QStringLiteral("/var/lib/firebird/3.0/backup");
// Used both when the setting is missing and when it is zero or negative.
constexpr int kDefaultMaxAgeHours = 24;
// A manifest or state file larger than this is not one of the tool's.
constexpr qint64 kMaxFileSize = 1 << 20;

// The KEY=value lines of a file of the tool; false when it cannot be read.
bool readKeyValues(const QString &path, QHash<QString, QString> &values, QString *error = nullptr) {
    // QFile::size works without opening, so a huge file is refused before any of it is read; a
    // missing file has size 0 and then fails at open() with its error text.
    QFile file(path);
    if (file.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("файл %1 слишком велик").arg(path);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Values are trimmed, which also drops the '\r' of CRLF lines; keys are taken as they stand.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without '=' and lines with an empty key. The first occurrence of a
        // key wins: "next=a" followed by "next=b" keeps "a".
        if (eq > 0 && !values.contains(line.left(eq)))
            values.insert(line.left(eq), line.mid(eq + 1).trimmed());
    }
    return true;
}

QDateTime timeOf(const QString &text) {
    // Empty or malformed text gives an invalid QDateTime, which every caller reads as "none".
    return text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
}

QString timeText(const QDateTime &t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

QString sizeText(qint64 bytes) {
    return QLocale(QLocale::Russian).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString kindText(const CopyInfo &c) {
    // Only "physical" shows its level; any other kind, including an empty one, shows as logical.
    return c.kind == QLatin1String("physical") ? QStringLiteral("физическая, уровень %1").arg(c.level)
                                               : QStringLiteral("логическая");
}

} // namespace

// Each early return leaves every other field at its default, so callers look at error first, as
// StaleWarning does.
FolderState ReadFolder(const QString &folder) {
    FolderState s;
    s.folder = folder;
    const QFileInfo info(folder);
    if (folder.isEmpty()) {
        s.error = QStringLiteral("папка копий не задана");
        return s;
    }
    if (!info.exists()) {
        s.error = QStringLiteral("папки %1 нет").arg(folder);
        return s;
    }
    // Listing and opening files inside a folder needs both read and search (execute) permission on
    // it.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable()) {
        s.error = QStringLiteral("нет доступа к папке %1").arg(folder);
        return s;
    }
    const QDir dir(folder);
    QHash<QString, QString> state;
    // A missing state file is not an error: the fields below then stay empty or invalid and only
    // the manifests count.
    if (QFileInfo::exists(dir.filePath(kStateFile))) {
        QString error;
        if (!readKeyValues(dir.filePath(kStateFile), state, &error)) {
            s.error = QStringLiteral("не удалось прочитать %1: %2").arg(dir.filePath(kStateFile), error);
            return s;
        }
        s.hasStateFile = true;
    }
    s.lastBackup = state.value(QStringLiteral("last_backup"));
    s.lastBackupTime = timeOf(state.value(QStringLiteral("last_backup_time")));
    s.lastVerified = state.value(QStringLiteral("last_verified"));
    s.lastVerifiedTime = timeOf(state.value(QStringLiteral("last_verified_time")));
    s.lastVerifiedAt = timeOf(state.value(QStringLiteral("last_verified_at")));
    s.lastFailure = state.value(QStringLiteral("last_failure"));
    s.lastFailureTime = timeOf(state.value(QStringLiteral("last_failure_time")));
    s.next = timeOf(state.value(QStringLiteral("next")));
    // A missing value gives 0, which AllowedAgeHours reads as "no rule".
    s.maxAgeHours = state.value(QStringLiteral("max_age_hours")).toInt();

    const QStringList manifests = dir.entryList({QStringLiteral("*.manifest")}, QDir::Files | QDir::Readable);
    for (const QString &name : manifests) {
        QHash<QString, QString> m;
        // A manifest that cannot be read or has another format line is skipped without failing the
        // whole folder.
        if (!readKeyValues(dir.filePath(name), m) || m.value(QStringLiteral("format")) != QLatin1String("kalmora-backup 1"))
            continue;
        CopyInfo c;
        // Without a "file" key, the name is the manifest's name less ".manifest":
        // "db-1.fbk.manifest" gives "db-1.fbk".
        c.file = m.value(QStringLiteral("file"), name.chopped(int(qstrlen(".manifest"))));
        c.kind = m.value(QStringLiteral("kind"));
        c.level = m.value(QStringLiteral("level")).toInt();
        c.created = timeOf(m.value(QStringLiteral("created")));
        c.size = m.value(QStringLiteral("size")).toLongLong();
        c.verified = timeOf(m.value(QStringLiteral("verified")));
        c.verifyFailed = m.value(QStringLiteral("verify_failed"));
        s.copies.append(c);
        // A copy verified by hand in the folder counts as well as one the state names.
        if (c.verified.isValid() && c.verifyFailed.isEmpty()
            && (!s.lastVerifiedTime.isValid() || c.created > s.lastVerifiedTime)) {
            // The comparison is creation time against creation time, and only a strictly newer
            // copy replaces the pick; a copy whose check failed is never chosen.
            s.lastVerified = c.file;
            s.lastVerifiedTime = c.created;
            s.lastVerifiedAt = c.verified;
        }
    }
    // Newest first; equal times fall back to the file name, descending, so the order does not
    // depend on the directory listing.
    std::sort(s.copies.begin(), s.copies.end(), [](const CopyInfo &a, const CopyInfo &b) {
        return a.created != b.created ? a.created > b.created : a.file > b.file;
    });
    return s;
}

int AllowedAgeHours(const FolderState &state) {
    // The state file's rule overrides the setting.
    if (state.maxAgeHours > 0)
        return state.maxAgeHours;
    const int hours = programSettings().ReadInteger(kSection, QStringLiteral("MaxAgeHours"), kDefaultMaxAgeHours);
    return hours > 0 ? hours : kDefaultMaxAgeHours;
}

QString StaleWarning(const FolderState &state, const QDateTime &now) {
    // A folder error is reported before anything else, so an unreadable folder is not shown as
    // merely having no copy.
    if (!state.error.isEmpty())
        return QStringLiteral("Резервные копии: %1").arg(state.error);
    if (!state.lastVerifiedTime.isValid())
        return QStringLiteral("Нет проверенной резервной копии базы");
    // The age runs from the copy's creation, not its check. For a copy made 30 h ago with 24
    // allowed, 108000 > 86400, so the warning names "1 дн 6 ч".
    const qint64 age = state.lastVerifiedTime.secsTo(now);
    const int allowed = AllowedAgeHours(state);
    // Strictly greater, so exactly the allowed age still passes; the qint64 product keeps a large
    // setting from overflowing int.
    if (age > qint64(allowed) * 3600)
        return QStringLiteral("Последняя проверенная резервная копия сделана %1 назад (допустимо %2 ч)")
            .arg(AgeText(age))
            .arg(allowed);
    return {};
}

// Each step truncates: 8130 s gives 135 min, then 2 h with 15 left, so "2 ч 15 мин". A negative
// age falls into the first case.
QString AgeText(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("меньше минуты");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QStringLiteral("%1 мин").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return minutes % 60 ? QStringLiteral("%1 ч %2 мин").arg(hours).arg(minutes % 60) : QStringLiteral("%1 ч").arg(hours);
    // Days drop the minutes: 26 h 40 min shows as "1 дн 2 ч".
    return hours % 24 ? QStringLiteral("%1 дн %2 ч").arg(hours / 24).arg(hours % 24) : QStringLiteral("%1 дн").arg(hours / 24);
}

bool IsEmbeddedDatabase(const QString &databaseName) {
    static const QRegularExpression url(QStringLiteral("^inet[46]?://"));
    // "host:path" or "host/port:path", such as "srv/3050:/data/db.fdb"; a leading '/' cannot
    // match, so an absolute path counts as embedded.
    static const QRegularExpression server(QStringLiteral("^[^/:]+(/[0-9]+)?:.+$"));
    return !url.match(databaseName).hasMatch() && !server.match(databaseName).hasMatch();
}

QString DefaultBackupFolder(const QString &databaseName) {
    if (IsEmbeddedDatabase(databaseName))
        return QFileInfo(databaseName).absolutePath() + QStringLiteral("/backups");
    return kServerFolder;
}

QString BackupFolder(const QString &databaseName) {
    // A setting of only white space counts as unset.
    const QString folder = programSettings().ReadString(kSection, QStringLiteral("Folder"), QString()).trimmed();
    return folder.isEmpty() ? DefaultBackupFolder(databaseName) : folder;
}

void SetBackupFolder(const QString &folder) {
    programSettings().WriteString(kSection, QStringLiteral("Folder"), folder);
}

bool MaySeeBackups(TdmCommonData *data) {
    // A null or disconnected data module gives false before any role is asked for.
    return data && data->Connected() && (data->IsAdministrator() || data->CurrentRoleName() == QLatin1String("RECTOR"));
}

} // namespace kw::backup

using namespace kw::backup;

// ---- the monitor ---------------------------------------------------------------------------------

TkwBackupMonitor::TkwBackupMonitor(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("kwBackupMonitor"));
    // Reads every five minutes, so the status-bar warning follows the tool's scheduled runs
    // without the user asking.
    m_timer->setInterval(5 * 60 * 1000);
    connect(m_timer, &QTimer::timeout, this, &TkwBackupMonitor::Refresh);
    m_timer->start();
}

void TkwBackupMonitor::setFolder(const QString &folder) {
    m_folder = folder;
    Refresh();
}

void TkwBackupMonitor::Refresh() {
    // Only one read runs at a time; requests made during a read set m_again, so exactly one more
    // read follows however many came in.
    if (m_reading) {
        m_again = true;
        return;
    }
    m_reading = true;
    m_again = false;
    // Copied so the worker thread never touches the monitor's members.
    const QString folder = m_folder;
    const QPointer<TkwBackupMonitor> self(this);
    // The application waits for the pool's work before it ends, so it is there for the answer;
    // the monitor may be gone by then, which the pointer tells on the application's thread.
    QThreadPool::globalInstance()->start([self, folder] {
        const FolderState state = ReadFolder(folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, state] {
                if (self)
                    self->apply(state);
            },
            Qt::QueuedConnection);
    });
}

void TkwBackupMonitor::apply(const FolderState &state) {
    // Cleared before any Refresh() below, which would otherwise only set m_again.
    m_reading = false;
    // The stale result is neither stored nor emitted, so listeners never see the old folder's
    // state after setFolder().
    if (state.folder != m_folder) {
        // The folder was changed while the old one was read.
        Refresh();
        return;
    }
    m_state = state;
    m_hasState = true;
    emit stateRead();
    if (m_again)
        Refresh();
}

// ---- the window ----------------------------------------------------------------------------------

TfrmBackups::TfrmBackups(TpFIBDatabase *db, TkwBackupMonitor *monitor, QWidget *parent)
    : QDialog(parent), m_db(db), m_monitor(monitor) {
    setObjectName(QStringLiteral("frmBackups"));
    setWindowTitle(QStringLiteral("Резервные копии"));
    // With no database, the name is empty and matches neither server pattern, so it counts as
    // embedded and the backup button stays disabled.
    const QString dbName = m_db ? m_db->databaseName() : QString();
    if (!m_monitor)
        m_monitor = new TkwBackupMonitor(BackupFolder(dbName), this);

    // The generic lambda returns the same pointer type it got, so each typed member is assigned
    // directly.
    auto named = [this](auto *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    lblFolder = named(new QLabel(this), "lblFolder");
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btnFolder = named(new QPushButton(QStringLiteral("Другая папка…"), this), "btnFolder");
    lblLastVerified = named(new QLabel(this), "lblLastVerified");
    lblAge = named(new QLabel(this), "lblAge");
    lblNext = named(new QLabel(this), "lblNext");
    lblRule = named(new QLabel(this), "lblRule");
    lblFailure = named(new QLabel(this), "lblFailure");
    lblFailure->setWordWrap(true);
    lblFailure->setStyleSheet(QStringLiteral("color: #b00000"));

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(lblFolder, 1);
    folderRow->addWidget(btnFolder);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Папка копий:"), folderRow);
    form->addRow(QStringLiteral("Последняя проверенная копия:"), lblLastVerified);
    form->addRow(QStringLiteral("Её возраст:"), lblAge);
    form->addRow(QStringLiteral("Следующая по расписанию:"), lblNext);
    form->addRow(QStringLiteral("Допустимый возраст:"), lblRule);
    form->addRow(QStringLiteral("Последняя ошибка:"), lblFailure);

    tblCopies = named(new QTableWidget(0, 5, this), "tblCopies");
    tblCopies->setHorizontalHeaderLabels({QStringLiteral("Копия"), QStringLiteral("Вид"), QStringLiteral("Сделана"),
                                          QStringLiteral("Размер"), QStringLiteral("Проверена")});
    tblCopies->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblCopies->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblCopies->verticalHeader()->hide();
    tblCopies->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    btnBackupNow = named(new QPushButton(QStringLiteral("Сделать копию сейчас"), this), "btnBackupNow");
    btnRefresh = named(new QPushButton(QStringLiteral("Обновить"), this), "btnRefresh");
    pbProgress = named(new QProgressBar(this), "pbProgress");
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->hide();
    lblEmbedded = named(new QLabel(this), "lblEmbedded");
    lblEmbedded->setWordWrap(true);
    memLog = named(new QPlainTextEdit(this), "memLog");
    memLog->setReadOnly(true);
    // The log keeps only its last 2000 lines.
    memLog->setMaximumBlockCount(2000);
    btnClose = named(new QPushButton(QStringLiteral("Закрыть"), this), "btnClose");

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnBackupNow);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(pbProgress, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tblCopies, 2);
    layout->addLayout(buttons);
    layout->addWidget(lblEmbedded);
    layout->addWidget(memLog, 1);
    layout->addLayout(bottom);
    resize(820, 560);

    // The embedded engine lets one process open the file: the program holds it, so the tool
    // cannot read it meanwhile.
    const bool embedded = IsEmbeddedDatabase(dbName);
    lblEmbedded->setText(QStringLiteral("База %1 открыта программой во встроенном режиме: копию её файла делает "
                                        "«kalmora-db backup», когда программа закрыта.")
                             .arg(dbName));
    lblEmbedded->setVisible(embedded);
    // A copy needs both a server database and a database object.
    btnBackupNow->setEnabled(!embedded && m_db);

    connect(btnFolder, &QPushButton::clicked, this, &TfrmBackups::chooseFolder);
    // Goes straight to the monitor, which merges repeated clicks into at most one extra read.
    connect(btnRefresh, &QPushButton::clicked, m_monitor, &TkwBackupMonitor::Refresh);
    connect(btnBackupNow, &QPushButton::clicked, this, &TfrmBackups::BackupNow);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(m_monitor, &TkwBackupMonitor::stateRead, this, &TfrmBackups::showState);

    lblFolder->setText(m_monitor->folder());
    // A shared monitor may already hold a state; it is shown at once while a fresh read runs.
    if (m_monitor->hasState())
        showState();
    else
        lblLastVerified->setText(QStringLiteral("чтение…"));
    m_monitor->Refresh();
}

TfrmBackups::~TfrmBackups() {
    // A copy under way is stopped so that the tool removes what it began (a signal it handles,
    // not the kill of QProcess's destructor).
    if (Running()) {
        m_process->terminate();
        // Waits up to a minute for the tool to clean up; if it takes longer, QProcess's destructor
        // kills it.
        m_process->waitForFinished(60000);
    }
}

void TfrmBackups::showState() {
    const FolderState &s = m_monitor->state();
    // One instant for every age in the view and for the warning, so they agree.
    const QDateTime now = kalmora::clock::now();
    lblFolder->setText(s.folder);
    if (!s.error.isEmpty()) {
        lblLastVerified->setText(s.error);
    } else if (s.lastVerifiedTime.isValid()) {
        lblLastVerified->setText(QStringLiteral("%1, сделана %2, проверена %3")
                                     .arg(s.lastVerified, timeText(s.lastVerifiedTime), timeText(s.lastVerifiedAt)));
    } else {
        lblLastVerified->setText(QStringLiteral("нет"));
    }
    const QString warning = StaleWarning(s, now);
    if (s.lastVerifiedTime.isValid())
        lblAge->setText(AgeText(s.lastVerifiedTime.secsTo(now)) + (warning.isEmpty() ? QString() : QStringLiteral(" — слишком стара")));
    else
        lblAge->setText(QStringLiteral("—"));
    lblAge->setStyleSheet(warning.isEmpty() ? QString() : QStringLiteral("color: #b00000"));
    // The next run counts as missed only when it is more than 15 minutes past: planned 10:00 with
    // now 10:20 gives 1200 s > 900.
    if (!s.next.isValid())
        lblNext->setText(QStringLiteral("не запланирована (таймер kalmora-backup.timer не включён)"));
    else if (s.next.secsTo(now) > 15 * 60)
        lblNext->setText(QStringLiteral("ожидалась %1, но не сделана (таймер остановлен?)").arg(timeText(s.next)));
    else
        lblNext->setText(timeText(s.next));
    lblRule->setText(QStringLiteral("%1 ч").arg(AllowedAgeHours(s)));
    lblFailure->setText(s.lastFailure.isEmpty() ? QStringLiteral("нет")
                                                : QStringLiteral("%1: %2").arg(timeText(s.lastFailureTime), s.lastFailure));
    lblFailure->setStyleSheet(s.lastFailure.isEmpty() ? QString() : QStringLiteral("color: #b00000"));

    // setItem replaces, and deletes, any item already in a cell, so rows are rewritten in place.
    tblCopies->setRowCount(int(s.copies.size()));
    for (int row = 0; row < s.copies.size(); ++row) {
        const CopyInfo &c = s.copies[row];
        // A failed check is shown in preference to a verification time.
        const QString verified = !c.verifyFailed.isEmpty() ? QStringLiteral("не прошла: ") + c.verifyFailed
                                 : c.verified.isValid()     ? timeText(c.verified)
                                                            : QStringLiteral("нет");
        const QStringList cells{c.file, kindText(c), timeText(c.created), sizeText(c.size), verified};
        for (int col = 0; col < cells.size(); ++col)
            tblCopies->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    tblCopies->resizeColumnsToContents();
}

void TfrmBackups::chooseFolder() {
    // Empty when the dialog is cancelled, which changes nothing.
    const QString folder = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка резервных копий"), m_monitor->folder());
    if (folder.isEmpty())
        return;
    // Saved to the settings first so the choice lasts beyond this session.
    SetBackupFolder(folder);
    lblFolder->setText(folder);
    m_monitor->setFolder(folder);
}

bool TfrmBackups::Running() const {
    // A QProcess that exists but has ended counts as not running.
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool TfrmBackups::BackupNow() {
    if (Running() || !m_db || IsEmbeddedDatabase(m_db->databaseName()))
        return false;
    // The tool works with the server's administrator: the connection's credentials when it is
    // SYSDBA (the environment's, unless the login dialog was used), else asked for now.
    QString user = qEnvironmentVariable("ISC_USER");
    QString password = qEnvironmentVariable("ISC_PASSWORD");
    // The environment's credentials are used only when both are set and no login prompt was used;
    // otherwise the connection's own are used.
    if (user.isEmpty() || password.isEmpty() || m_db->useLoginPrompt()) {
        user = m_db->userName();
        password = m_db->password();
    }
    QString current;
    try {
        // The server is asked who is connected; if the query throws, the name chosen above stands
        // instead.
        current = m_db->queryValue(QStringLiteral("select current_user from rdb$database")).toString().trimmed();
    } catch (const std::exception &) {
        current = user;
    }
    if (current.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) != 0 || password.isEmpty()) {
        // Only the database and the name SYSDBA are filled in; the hook supplies the password.
        TFIBLoginParams params{m_db->databaseName(), QStringLiteral("SYSDBA"), QString(), QString(), QString()};
        const TpFIBDatabase::TLoginHook &ask = TpFIBDatabase::loginHook();
        memLog->appendPlainText(QStringLiteral("Копию делает администратор сервера: нужны его имя и пароль."));
        // No hook, a cancel or an empty password all end the attempt here.
        if (!ask || !ask(params) || params.password.isEmpty()) {
            memLog->appendPlainText(QStringLiteral("Копия не сделана: имя и пароль администратора не введены."));
            return false;
        }
        user = params.userName;
        password = params.password;
    }

    const QString folder = m_monitor->folder();
    // The credentials reach the tool through its environment, not its command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), user);
    env.insert(QStringLiteral("ISC_PASSWORD"), password);
    m_process = new QProcess(this);
    m_process->setProcessEnvironment(env);
    // Merged so the tool's errors appear in the log in order with its other output.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &TfrmBackups::readOutput);
    // A crash counts as failure whatever code it leaves.
    connect(m_process, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { finished(code, status == QProcess::CrashExit); });
    // Drops any partial line left by an earlier run.
    m_pending.clear();
    memLog->appendPlainText(QStringLiteral("Копия базы %1 в папку %2…").arg(m_db->databaseName(), folder));
    pbProgress->setValue(0);
    pbProgress->show();
    btnBackupNow->setEnabled(false);
    m_process->start(kalmora::databaseFilesDir() + QStringLiteral("/kalmora-db"),
                     {QStringLiteral("backup"), m_db->databaseName(), QStringLiteral("--to"), folder,
                      QStringLiteral("--verify"), QStringLiteral("--progress")});
    // On failure the object is freed later rather than at once, since it may still be delivering
    // its error signal.
    if (!m_process->waitForStarted()) {
        memLog->appendPlainText(QStringLiteral("Не удалось запустить kalmora-db: %1").arg(m_process->errorString()));
        m_process->deleteLater();
        m_process = nullptr;
        pbProgress->hide();
        btnBackupNow->setEnabled(true);
        return false;
    }
    return true;
}

void TfrmBackups::readOutput() {
    // Output arrives in chunks that may split lines, so text accumulates until a '\n' ends a line.
    m_pending += QString::fromUtf8(m_process->readAllStandardOutput());
    qsizetype end;
    while ((end = m_pending.indexOf(QLatin1Char('\n'))) >= 0) {
        const QString line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // "progress=42" sets 42; text that is not a number gives 0.
        if (line.startsWith(QLatin1String("progress=")))
            pbProgress->setValue(line.mid(9).toInt());
        else if (!line.trimmed().isEmpty())
            memLog->appendPlainText(line);
    }
}

void TfrmBackups::finished(int exitCode, bool crashed) {
    // Drains output that came with the exit, then logs a last line that had no '\n'.
    readOutput();
    if (!m_pending.trimmed().isEmpty())
        memLog->appendPlainText(m_pending);
    m_pending.clear();
    const bool ok = !crashed && exitCode == 0;
    m_process->deleteLater();
    m_process = nullptr;
    btnBackupNow->setEnabled(true);
    // On failure the bar is hidden; on success it stays, set to 100.
    pbProgress->setVisible(ok);
    if (ok)
        pbProgress->setValue(100);
    memLog->appendPlainText(ok ? QStringLiteral("Копия сделана и проверена.") : QStringLiteral("Копия не сделана."));
    m_monitor->Refresh();
    emit backupFinished(ok);
    // Shows only the last 4000 characters of the log.
    if (!ok)
        MessageDlgDetail(QStringLiteral("Резервная копия не сделана."), memLog->toPlainText().right(4000),
                         TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::NoButton, this);
}

void TfrmBackups::closeEvent(QCloseEvent *event) {
    if (Running()) {
        // Declining leaves both the copy and the dialog running.
        if (!Confirm(QStringLiteral("Копия ещё делается. Прервать её?"), this)) {
            event->ignore();
            return;
        }
        m_process->terminate();
        m_process->waitForFinished(60000);
    }
    QDialog::closeEvent(event);
}

// ---- installation --------------------------------------------------------------------------------

void InstallBackups(TdmCommonData *data, TfrmMain *main) {
    if (!data || !main || !MaySeeBackups(data))
        return;
    // Parented to the main window, so it lives as long as that window.
    auto *monitor = new TkwBackupMonitor(BackupFolder(data->pFIBDatabase1->databaseName()), main);
    auto *warning = new QLabel(main->statusBar());
    warning->setObjectName(QStringLiteral("lblBackupWarning"));
    warning->setTextFormat(Qt::RichText);
    warning->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    warning->hide();
    main->statusBar()->addPermanentWidget(warning);
    // A shared QPointer lets every copy of the lambda see one slot, which WA_DeleteOnClose empties
    // on close, so the next call makes a fresh window.
    auto window = std::make_shared<QPointer<TfrmBackups>>();
    data->ShowBackups = [data, monitor, window](QWidget *parent) {
        if (!*window) {
            *window = new TfrmBackups(data->pFIBDatabase1, monitor, parent);
            (*window)->setAttribute(Qt::WA_DeleteOnClose);
            (*window)->show();
        }
        (*window)->raise();
        (*window)->activateWindow();
    };
    QObject::connect(warning, &QLabel::linkActivated, main, [data, main] {
        if (data->ShowBackups)
            data->ShowBackups(main);
    });
    QObject::connect(monitor, &TkwBackupMonitor::stateRead, warning, [monitor, warning] {
        const QString text = StaleWarning(monitor->state(), kalmora::clock::now());
        // Escaped so the warning's text is never read as markup; the link target is ignored, and
        // any click opens the window.
        warning->setText(QStringLiteral("<a href=\"backups\" style=\"color: #b00000\">%1</a>").arg(text.toHtmlEscaped()));
        warning->setToolTip(text);
        // Hidden when StaleWarning is empty, meaning all is well.
        warning->setVisible(!text.isEmpty());
    });
    monitor->Refresh();
}
