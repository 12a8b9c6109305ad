#include "data.h"

#include "FIBAliasStore.h"
#include "FIBErrors.h"
#include "FIBUserMessages.h"
#include "TFIBField.h"
#include "TSIBfibEventAlerter.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBSecurityService.h"
#include "TpFIBStoredProc.h"
#include "TpFIBTransaction.h"
#include "TpFibErrorHandler.h"
#include "actions.h"
#include "demodatabase.h"
#include "embeddedengine.h"
#include "keyboardlayout.h"
#include "messages.h"
#include "programdirs.h"
#include "regini.h"
#include "shell.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <ibase.h>
#include <iberror.h>

#include <stdexcept>

TdmCommonData *dmCommonData = nullptr;

namespace {

const QString kProgramTitle = QStringLiteral("Velmont Kalmora");
const QString kUsLayout = QStringLiteral("00000409");
const QString kRuLayout = QStringLiteral("00000419");

// The plain application error raised in place of a server validation error: the program's own
// text naming the field, with the server's text as its detail.
class EValidationError : public EDetailedError {
public:
    using EDetailedError::EDetailedError;
};

} // namespace

TdmCommonData::TdmCommonData(const QStringList &arguments, QObject *parent)
    : QObject(parent), m_arguments(arguments) {
    setObjectName(QStringLiteral("dmCommonData"));
    dmCommonData = this;

    pFIBDatabase1 = new TpFIBDatabase(this);
    pFIBDatabase1->setObjectName(QStringLiteral("pFIBDatabase1"));
    pFIBDatabase1->setAliasName(FIBAliasStore::defaultAliasName());
    // User and role come from the alias (or the login dialog); no password is built in.
    pFIBDatabase1->setConnectParams({QStringLiteral("lc_ctype=WIN1251")});

    pFIBTransaction1 = new TpFIBTransaction(this);
    pFIBTransaction1->setObjectName(QStringLiteral("pFIBTransaction1"));
    // A clerk's save waits for a record another user holds at most the lock time-out, then says so.
    pFIBTransaction1->setTRParams(TpFIBTransaction::WriteParams());
    pFIBTransaction1->setTimeoutAction(TTransactionAction::taCommit);
    pFIBTransaction1->setDefaultDatabase(pFIBDatabase1);
    pFIBDatabase1->setDefaultTransaction(pFIBTransaction1);

    SIBfibEventAlerter = new TSIBfibEventAlerter(this);
    SIBfibEventAlerter->setObjectName(QStringLiteral("SIBfibEventAlerter"));
    SIBfibEventAlerter->setDatabase(pFIBDatabase1);
    SIBfibEventAlerter->setEvents({QStringLiteral("chat"), QStringLiteral("login_out"), QStringLiteral("new_version"),
                                   QStringLiteral("test")});
    SIBfibEventAlerter->setAutoRegister(true);
    SIBfibEventAlerter->OnEventAlert = [this](TSIBfibEventAlerter &, const QString &name, int count) {
        SIBfibEventAlerterEventAlert(name, count);
    };

    pFIBSecurityService2 = new TpFIBSecurityService(this);
    pFIBSecurityService2->setObjectName(QStringLiteral("pFIBSecurityService2"));
    pFIBSecurityService2->setProtocol(TpFIBSecurityService::Protocol::TCP);
    pFIBSecurityService2->setLoginPrompt(false);

    pFibErrorHandler1 = new TpFibErrorHandler(this);
    pFibErrorHandler1->setObjectName(QStringLiteral("pFibErrorHandler1"));
    pFibErrorHandler1->setOptions({TKindIBError::keOther, TKindIBError::keForeignKey, TKindIBError::keLostConnect,
                                   TKindIBError::keCheck, TKindIBError::keUniqueViolation,
                                   TKindIBError::keValidation});
    pFibErrorHandler1->OnFIBErrorEvent = [](TpFibErrorHandler &, EFIBError &e, TKindIBError kind, bool &) {
        // A value refused by NOT NULL or a domain's check ("validation error for column ...").
        if (kind == TKindIBError::keValidation) {
            QString text;
            if (!fib::UserMessage(e, text))
                text = e.message();
            throw EValidationError(text, e.message());
        }
    };

    // A detail that cannot follow its master is shown where the clerk works.
    fib::setErrorReporter([](const std::exception &e) { ShowException(e, QApplication::activeWindow()); });

    pFIBDatabase1->OnLostConnect = [](TpFIBDatabase &, EFIBError &, TOnLostConnectActions &actions) {
        MessageDlg(QStringLiteral("Связь с базой данных прервана!"), TMsgDlgType::mtWarning, QMessageBox::Ok);
        actions = TOnLostConnectActions::laWaitRestore;
    };

    auto dataset = [this](const char *name, const QString &sql) {
        auto *ds = new TpFIBDataSet(this);
        ds->setObjectName(QString::fromLatin1(name));
        ds->setDatabase(pFIBDatabase1);
        ds->setTransaction(pFIBTransaction1);
        ds->setSelectSQL(sql);
        return ds;
    };
    fdsRoleInterface1 = dataset("fdsRoleInterface1",
                                QStringLiteral("select * from role_interface\nwhere role_name=current_role\nor role_name=current_user"));
    fbGetUserName = dataset("fbGetUserName", QStringLiteral("select current_user from rdb$database"));
    dsOKIN = dataset("dsOKIN", QStringLiteral("SELECT\n    VAL,\n    NAME\nFROM\n    OK$IN \nwhere FASET=:FASET\norder by val"));
    TempDataSet = dataset("TempDataSet", QString());

    GetCurrentYear = new TpFIBQuery(this);
    GetCurrentYear->setObjectName(QStringLiteral("GetCurrentYear"));
    GetCurrentYear->setDatabase(pFIBDatabase1);
    GetCurrentYear->setTransaction(pFIBTransaction1);
    GetCurrentYear->setSQL(QStringLiteral("select ACADEMIC_YEAR() cy from rdb$database"));

    pFIBStoredProc1 = new TpFIBStoredProc(this);
    pFIBStoredProc1->setObjectName(QStringLiteral("pFIBStoredProc1"));
    pFIBStoredProc1->setDatabase(pFIBDatabase1);
    pFIBStoredProc1->setTransaction(pFIBTransaction1);
    pFIBStoredProc1->setSQL(QStringLiteral("EXECUTE PROCEDURE NEW_VERSION "));
    pFIBStoredProc1->setAutoCommit(true);

    DataModuleCreate();
}

TdmCommonData::~TdmCommonData() {
    // DataModuleDestroy: the settings store goes last.
    SIBfibEventAlerter->unRegisterEvents();
    destroyProgramSettings();
    fib::setErrorReporter({});
    if (dmCommonData == this)
        dmCommonData = nullptr;
}

bool TdmCommonData::Connected() const { return pFIBDatabase1->connected(); }

void TdmCommonData::DataModuleCreate() {
    ActivateKeyboardLayout(kUsLayout);
    const QString first = m_arguments.value(0);
    // A switch ("/silent", "/a", "H") is not a database alias: the alias stays the default.
    if (!first.isEmpty() && !IsProgramSwitch(first))
        pFIBDatabase1->setAliasName(first.toUpper());
    m_alias = pFIBDatabase1->aliasName();
    m_title = kProgramTitle + QStringLiteral(" (") + m_alias + QStringLiteral(")");
    if (!connectDatabase())
        return;
    try {
        afterConnect();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

bool TdmCommonData::OpensDemoDatabase() const {
    // The default alias without an entry of its own names the embedded demo database.
    return m_alias.compare(FIBAliasStore::defaultAliasName(), Qt::CaseSensitive) == 0
           && !FIBAliasStore::stored(m_alias).has_value();
}

bool TdmCommonData::connectDatabase() {
    if (OpensDemoDatabase()) {
        // Before the database client's first use: it reads the engine's settings then.
        const kalmora::EmbeddedEngine engine = kalmora::PrepareEmbeddedEngine();
        if (!engine.problem.isEmpty())
            qWarning("embedded engine: the system's settings are kept: %s", qPrintable(engine.problem));
    }
    try {
        ensureEmbeddedDemoDatabase();
    } catch (const std::exception &e) {
        MessageDlg(QString::fromUtf8(e.what()) + QStringLiteral("\nПрограмма будет закрыта."), TMsgDlgType::mtError,
                   QMessageBox::Ok);
        m_terminate = true;
        return false;
    }
    return ConnectDatabase(pFIBDatabase1, &m_terminate);
}

void TdmCommonData::ensureEmbeddedDemoDatabase() {
    // The demo database is created from the database files on first start.
    if (!OpensDemoDatabase())
        return;
    const QString path = FIBAliasStore::defaultDatabasePath();
    if (QFileInfo::exists(path))
        return;
    QProgressDialog progress(QStringLiteral("Создание демонстрационной базы данных…"), QString(), 0, 0);
    progress.setWindowTitle(kProgramTitle);
    progress.setMinimumDuration(0);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    QApplication::processEvents();
    QString error;
    if (!kalmora::ensureDemoDatabase(path, &error, [] { QApplication::processEvents(); }))
        throw std::runtime_error(
            QStringLiteral("Не удалось создать демонстрационную базу данных %1: %2").arg(path, error).toStdString());
}

namespace {

QString errorText(const std::exception &error) {
    if (const auto *db = dynamic_cast<const EDatabaseError *>(&error))
        return db->message();
    return QString::fromUtf8(error.what());
}

} // namespace

QString ConnectFailureText(const std::exception &error) {
    const auto *fb = dynamic_cast<const EFIBError *>(&error);
    // The embedded engine of another process holds the database file for itself alone.
    if (fb && fb->hasCode(isc_already_opened))
        return QStringLiteral("База данных уже открыта в другой копии программы или в другой программе, которая "
                              "работает с ней одна. Закройте её там и запустите программу снова.");
    QString text;
    if (fb && fib::UserMessage(*fb, text))
        return text;
    return errorText(error);
}

namespace {

// The error box that ends the start-up: the program's words, the server's text as the detail.
void showConnectFailure(const std::exception &error) {
    const QString detail = errorText(error);
    if (detail.isEmpty())
        return;
    MessageDlgDetail(ConnectFailureText(error) + QStringLiteral("\nПрограмма будет закрыта."), detail,
                     TMsgDlgType::mtError, QMessageBox::Ok);
}

bool loginRefused(const std::exception &error) {
    const auto *fb = dynamic_cast<const EFIBError *>(&error);
    return fb && fb->hasCode(isc_login);
}

} // namespace

bool ConnectDatabase(TpFIBDatabase *database, bool *terminate) {
    auto fail = [terminate] {
        if (terminate)
            *terminate = true;
        return false;
    };
    // The silent attempt, with the user and password of the alias or the environment.
    database->setUseLoginPrompt(false);
    try {
        database->open();
    } catch (const std::exception &e) {
        // Only a user name or password the server refused is asked for; any other failure (a
        // database in use, an unknown alias, no server) is said at once.
        if (!loginRefused(e) || !TpFIBDatabase::loginHook()) {
            showConnectFailure(e);
            return fail();
        }
    }
    if (!database->connected()) {
        // The login dialog until the server lets the user in or the user cancels. Every attempt
        // goes to the server, which keeps its own limits on failed logins; the password stays
        // in the connection's parameters only while it is open.
        ActivateKeyboardLayout(kUsLayout);
        const TpFIBDatabase::TLoginHook &prompt = TpFIBDatabase::loginHook();
        TFIBLoginParams login{database->databaseName(), database->userName(), {}, database->roleName(), {}};
        for (;;) {
            if (!prompt(login)) {
                database->setConnectParam(QStringLiteral("password"), QString());
                return fail();
            }
            database->setDatabaseName(login.databaseName);
            database->setConnectParam(QStringLiteral("user_name"), login.userName);
            database->setConnectParam(QStringLiteral("password"), login.password);
            database->setConnectParam(QStringLiteral("sql_role_name"), login.roleName);
            login.password.clear();
            try {
                database->open();
                break;
            } catch (const std::exception &e) {
                database->setConnectParam(QStringLiteral("password"), QString());
                if (!loginRefused(e)) {
                    showConnectFailure(e);
                    return fail();
                }
                login.message = ConnectFailureText(e);
            }
        }
        // The dialog was needed: the security service then takes its user and password.
        database->setUseLoginPrompt(true);
    }
    if (!database->connected())
        return fail();
    if (TpFIBTransaction *tr = database->defaultTransaction(); tr && !tr->inTransaction())
        tr->startTransaction();
    ActivateKeyboardLayout(kRuLayout);
    return true;
}

void TdmCommonData::afterConnect() {
    // The role the server granted, not the one asked for: a role the user is not a member of
    // (and any role asked for by SYSDBA, who passes every check anyway) leaves the connection
    // with none.
    QString role = pFIBDatabase1->roleName();
    try {
        role = pFIBDatabase1->queryValue(QStringLiteral("select current_role from rdb$database")).toString().trimmed();
    } catch (const std::exception &) {
    }
    m_title += QStringLiteral(": ") + pFIBDatabase1->userName()
               + (role.isEmpty() || role == QLatin1String("NONE") ? QStringLiteral(" без роли")
                                                                    : QStringLiteral(" в роли ") + role);

    // The security service of the server: an embedded database has no server to ask (and
    // the local security database belongs to a running server, if there is one), so the
    // current user display string then stays empty.
    const QString dbName = pFIBDatabase1->databaseName();
    const qsizetype colon = dbName.indexOf(u':');
    if (colon > 0) {
        // Credentials: the environment's, unless the login dialog was needed.
        QString user = qEnvironmentVariable("ISC_USER");
        QString password = qEnvironmentVariable("ISC_PASSWORD");
        if (user.isEmpty() || password.isEmpty() || pFIBDatabase1->useLoginPrompt()) {
            user = pFIBDatabase1->userName();
            password = pFIBDatabase1->password();
        }
        pFIBSecurityService2->setParams({QStringLiteral("user_name=") + user, QStringLiteral("password=") + password});
        pFIBSecurityService2->setServerName(dbName.left(colon));
        pFIBSecurityService2->setActive(true);
        pFIBSecurityService2->displayUser(user);
        if (pFIBSecurityService2->userInfoCount() == 0)
            throw std::runtime_error(QStringLiteral("Пользователь %1 не найден на сервере").arg(user).toStdString());
        const TUserInfo info = pFIBSecurityService2->userInfo(0);
        m_userDisplay = UserDisplayString(info.lastName, info.firstName, info.middleName);
        pFIBSecurityService2->setActive(false);
    }

    // The computer's name for the change history that the server keeps (the server itself knows
    // only the client's address).
    try {
        pFIBDatabase1->queryValue(QStringLiteral("select rdb$set_context('USER_SESSION', 'KW_HOST', cast(:H as varchar(100)))"
                                                 " from rdb$database"),
                                  {{QStringLiteral("H"), ComputerName().left(100)}});
    } catch (const std::exception &) {
        // The history then names the client's host as the server sees it.
    }

    if (m_arguments.value(0).toUpper() == QLatin1String("H"))
        OpenHistoryFile();

    fdsRoleInterface1->open();
    fdsRoleInterface1->fetchAll();
    m_rolesOpen = true;
}

int TdmCommonData::CurrentYear() {
    GetCurrentYear->execQuery();
    const int year = GetCurrentYear->value(QStringLiteral("CY")).toInt();
    GetCurrentYear->close();
    return year;
}

QString TdmCommonData::CurrentDbUser() {
    if (!m_dbUserRead) {
        if (!fbGetUserName->active())
            fbGetUserName->open();
        m_dbUser = fbGetUserName->fieldByName(QStringLiteral("USER")).asString();
        m_dbUserRead = true;
    }
    return m_dbUser;
}

bool TdmCommonData::IsAdministrator() {
    try {
        return Connected() && CurrentDbUser() == QLatin1String("SYSDBA");
    } catch (const std::exception &) {
        return false;
    }
}

QString TdmCommonData::CurrentRoleName() const { return pFIBDatabase1->roleName().toUpper(); }

void TdmCommonData::CheckModuleAction(TAction *action) {
    if (!action || action->Tag() == 0)
        return;
    try {
        bool allowed = IsAdministrator();
        if (!allowed) {
            if (!m_rolesOpen || !fdsRoleInterface1->active())
                throw EDatabaseError(QStringLiteral("role_interface is not open"));
            allowed = fdsRoleInterface1->findRow(QStringLiteral("ACTION_TAG"), {action->Tag()}) >= 0;
        }
        action->setEnabled(allowed);
        action->setVisible(allowed);
    } catch (const std::exception &) {
        action->setEnabled(false);
    }
}

bool TdmCommonData::ModuleAllowed(int tag) {
    try {
        if (IsAdministrator())
            return true;
        return m_rolesOpen && fdsRoleInterface1->active()
               && fdsRoleInterface1->findRow(QStringLiteral("ACTION_TAG"), {tag}) >= 0;
    } catch (const std::exception &) {
        return false;
    }
}

void TdmCommonData::CheckItemAction(TAction *moduleAction, TAction *itemAction) {
    if (!moduleAction || !itemAction || moduleAction->Tag() == 0 || itemAction->Tag() == 0)
        return;
    try {
        bool allowed = IsAdministrator();
        if (!allowed) {
            if (!m_rolesOpen || !fdsRoleInterface1->active())
                throw EDatabaseError(QStringLiteral("role_interface is not open"));
            allowed = fdsRoleInterface1->findRow(QStringLiteral("ACTION_TAG;ITEM_TAG"),
                                                 {moduleAction->Tag(), itemAction->Tag()})
                      >= 0;
        }
        itemAction->setVisible(allowed);
    } catch (const std::exception &) {
        itemAction->setVisible(false);
    }
}

void TdmCommonData::ExecuteNewVersion() {
    pFIBStoredProc1->execQuery();
    pFIBTransaction1->commitRetaining();
}

void TdmCommonData::SIBfibEventAlerterEventAlert(const QString &eventName, int eventCount) {
    emit eventReceived(eventName, eventCount);
    if (eventName == QLatin1String("test")) {
        ShowMessage(QStringLiteral("Test passed!"));
    } else if (eventName == QLatin1String("chat")) {
        if (ShowChatForm)
            ShowChatForm();
    } else if (eventName == QLatin1String("login_out")) {
        if (RefreshChatUsers)
            RefreshChatUsers();
    } else if (eventName == QLatin1String("new_version")) {
        if (!Confirm(QStringLiteral("Разработчик сообщает о выходе новой версии. Обновить программу?")))
            return;
        if (CheckUpdate && (!UpdaterConfigured || UpdaterConfigured()))
            CheckUpdate(false);
        else
            ShowMessage(QStringLiteral("Обновление программы на этом компьютере не настроено: программа не знает, откуда "
                                       "его взять. Обратитесь к администратору."));
    }
}

QString UserDisplayString(const QString &lastName, const QString &firstName, const QString &middleName) {
    const QString last = lastName.trimmed();
    const QString first = firstName.trimmed();
    const QString middle = middleName.trimmed();
    QStringList words;
    if (!last.isEmpty()) {
        words << last;
        for (const QString &name : {first, middle})
            if (!name.isEmpty())
                words << name.left(1) + QLatin1Char('.');
    } else {
        // Without a last name initials would say nothing: the names as they are.
        for (const QString &name : {first, middle})
            if (!name.isEmpty())
                words << name;
    }
    if (words.isEmpty())
        return {};
    return QLatin1Char('(') + words.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool IsProgramSwitch(const QString &argument) {
    return argument.startsWith(QLatin1Char('/')) || argument.compare(QLatin1String("H"), Qt::CaseInsensitive) == 0;
}

QString HistoryFilePath() {
    const QDir dir(QApplication::applicationDirPath());
    const QString beside = dir.filePath(QStringLiteral("history.txt"));
    if (QFileInfo::exists(beside))
        return beside;
    // Installed: the program's shared files hold it.
    if (const QString shared = installedDataDir(); !shared.isEmpty()) {
        const QString installed = QDir(shared).filePath(QStringLiteral("history.txt"));
        if (QFileInfo::exists(installed))
            return installed;
    }
    return beside;
}

bool OpenHistoryFile() {
    const QString path = HistoryFilePath();
    if (!QFileInfo::exists(path)) {
        MessageDlg(QStringLiteral("Файл истории версий не найден: %1").arg(QDir::toNativeSeparators(path)),
                   TMsgDlgType::mtWarning, QMessageBox::Ok);
        return false;
    }
    if (!OpenTextFile(path)) {
        MessageDlg(QStringLiteral("Не удалось открыть файл истории версий: %1").arg(QDir::toNativeSeparators(path)),
                   TMsgDlgType::mtWarning, QMessageBox::Ok);
        return false;
    }
    return true;
}

QString CurrentDbUser() { return dmCommonData ? dmCommonData->CurrentDbUser() : QString(); }
bool IsAdministrator() { return dmCommonData && dmCommonData->IsAdministrator(); }
QString CurrentRoleName() { return dmCommonData ? dmCommonData->CurrentRoleName() : QString(); }
void CheckModuleAction(TAction *action) {
    if (dmCommonData)
        dmCommonData->CheckModuleAction(action);
}
void CheckItemAction(TAction *moduleAction, TAction *itemAction) {
    if (dmCommonData)
        dmCommonData->CheckItemAction(moduleAction, itemAction);
}
