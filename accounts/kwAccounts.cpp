/*
 * Keeps the list of accounts from the account server, writes their logins into the ADUSER table,
 * and creates or updates one person's account with a fresh password, then prints the handout that
 * carries it. Every server call first goes through accountServer, which installs the password
 * prompt and reads the server from the settings. After any failed call, AccountServerFailureText
 * turns the last NetApi failure into a message. newAccount runs in a fixed order: the account,
 * then its groups, then the caller's refresh, then the handout. Printing goes through one
 * replaceable printer, which tests swap with SetHandoutPrinter.
 */
#include "kwAccounts.h"

#include "kwAccountsPage.h"

#include "actions.h"
#include "data.h"
#include "frxclass.h"
#include "kwReportCatalogue.h"
#include "messages.h"
#include "tag.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBTransaction.h"

#include <QLoggingCategory>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcAccounts, "kalmora.accounts")

namespace kwAccounts {
const char *const listFailure = "Список учетных записей не получен.";
const char *const entryError = "Ошибка №";
const char *const createError = "Ошибка %d при создании %s";
const char *const updateError = "Ошибка %d при редактировании";
const char *const aduserStatement = "update or insert into aduser(login) values (:LOGIN)";
const char *const groupInet = "inet_users";
const char *const groupStud = "stud";
const char *const groupStudents = "Students";
const char *const groupStaff = "Sotrudniki";
} // namespace kwAccounts

using namespace kwAccounts;

namespace {

// Every call goes to the one account server of the settings; its bind password is asked when needed.
QString accountServer() {
    // The prompt is installed before each server read, so even the first call can ask for the bind
    // password. InstallAccountPasswordPrompt returns at once when a prompt is already set, so
    // repeating it here costs nothing.
    InstallAccountPasswordPrompt();
    return NetApiSettings().server;
}

QString fullName(const QString &f, const QString &i, const QString &o) {
    // Parts are joined with single spaces as they stand, so an empty patronymic leaves a trailing
    // space in the account's full name.
    return QStringLiteral("%1 %2 %3").arg(f, i, o);
}

THandoutPrinter &handoutPrinter() {
    // A single printer shared by every handout, created on first use. By default it calls the
    // report's own print; SetHandoutPrinter replaces it.
    static THandoutPrinter printer = [](TfrxReport *report) { return report->print(); };
    return printer;
}

// An entry of the account list: sorted ignoring letter case, as the list box of the domain tools.
class TAccountItem : public QListWidgetItem {
public:
    explicit TAccountItem(const QString &text) : QListWidgetItem(text) {}
    bool operator<(const QListWidgetItem &other) const override {
        // Names are compared ignoring case first, as the containsLogin lookup does.
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        // Names that differ only in case fall back to a case-sensitive compare, so the order stays
        // fixed. For example, "Ivanov" and "ivanov" give c == 0, and "Ivanov" sorts first because
        // 'I' is below 'i'.
        return c != 0 ? c < 0 : text() < other.text();
    }
};

} // namespace

// ---- the account list --------------------------------------------------------------------------

TkwAccountListBox::TkwAccountListBox(QWidget *parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("ListBox1"));
    setSortingEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void TkwAccountListBox::addName(const QString &name) {
    addItem(new TAccountItem(name));
    // m_folded holds only the names added here, and the "Ошибка №" placeholders never pass through
    // addName. containsLogin is therefore false for those placeholders, and GetStudentAccounts
    // relies on that to filter them out.
    m_folded.insert(name.toCaseFolded());
}

void TkwAccountListBox::clearNames() {
    clear();
    m_folded.clear();
    // Emitted even when the list was already empty, so every isUser mark is recomputed to -1.
    emit accountsChanged();
}

bool TkwAccountListBox::Fill() {
    // The list and the lookup set are emptied together, so a failed Fill leaves neither old names
    // nor old marks behind.
    clear();
    m_folded.clear();
    LPBYTE buffer = nullptr;
    DWORD read = 0, total = 0, resume = 0;
    const NET_API_STATUS status =
        NetUserEnum(accountServer(), 0, FILTER_NORMAL_ACCOUNT, &buffer, 0x1000000, &read, &total, &resume);
    // A list that did not fit into the buffer is not the whole list either.
    if (status != NERR_Success || !buffer) {
        if (buffer)
            NetApiBufferFree(buffer);
        emit accountsChanged();
        qCWarning(lcAccounts).noquote() << QStringLiteral("account list not fetched (%1): %2").arg(status).arg(NetApiLastError());
        // ERROR_MORE_DATA is a size problem, not a server failure, so the message gets no server
        // reason line.
        const QString reason = status == ERROR_MORE_DATA ? QString() : AccountServerFailureText();
        ShowMessage(QString::fromUtf8(listFailure) + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason), this);
        return false;
    }
    const auto *info = reinterpret_cast<const USER_INFO_0 *>(buffer);
    // Repainting is held off while up to `read` items are added one by one, then turned back on at
    // 109.
    setUpdatesEnabled(false);
    for (DWORD n = 0; n < read; ++n) {
        // `read` counts only the entries actually returned in the buffer, so indexing info stays
        // within it.
        const QString &name = info[n].usri0_name;
        if (name.isEmpty())
            addItem(new TAccountItem(QString::fromUtf8(entryError) + QString::number(n)));
        else
            addName(name);
    }
    setUpdatesEnabled(true);
    // The buffer is released only after every name has been copied into the list.
    NetApiBufferFree(buffer);
    emit accountsChanged();
    return true;
}

bool TkwAccountListBox::containsLogin(const QString &login) const { return m_folded.contains(login.toCaseFolded()); }

QStringList TkwAccountListBox::names() const {
    QStringList out;
    out.reserve(count());
    for (int n = 0; n < count(); ++n)
        out << item(n)->text();
    return out;
}

int isUser(const QString &login, const TkwAccountListBox *list) {
    // The order of checks means an empty login or a null list gives noImage without any lookup.
    return !login.isEmpty() && list && list->containsLogin(login) ? accountImage : noImage;
}

void StoreAccountLogins(const QStringList &logins, TpFIBDatabase *database, QWidget *parent) {
    QStringList skipped;
    // A hard commit of the common transaction would make every open dataset of every window fetch
    // all its rows: the list is written in a transaction of its own. Two clerks fetching the list
    // at once write the same rows: the second waits for the first (at most the lock time-out) and
    // stores its list again when the first committed.
    TpFIBTransaction::RunOwn(database, [&](TpFIBTransaction &own) {
        // RunOwn may run this body again after a lock conflict. Clearing keeps a retried run from
        // naming the same long login twice in the warning.
        skipped.clear();
        TpFIBQuery query;
        query.setDatabase(database);
        query.setTransaction(&own);
        // One statement is prepared and then run once per login with a new parameter value.
        query.setSQL(QString::fromUtf8(aduserStatement));
        for (const QString &login : logins) {
            // A login longer than the column is skipped, not cut short. With aduserLoginLength at
            // 30, a 31-character login lands in `skipped`.
            if (login.size() > aduserLoginLength) {
                skipped << login;
                continue;
            }
            query.setParamValue(QStringLiteral("LOGIN"), login);
            query.execQuery();
        }
        // The query is closed inside the body, before RunOwn ends its transaction.
        query.close();
    }, TpFIBTransaction::TRetry::OnConflict);
    if (!skipped.isEmpty())
        MessageDlg(QStringLiteral("Учетные записи длиннее %1 знаков не записаны в список ADUSER:\n%2")
                       .arg(aduserLoginLength)
                       .arg(skipped.join(QLatin1Char('\n'))),
                   TMsgDlgType::mtWarning, QMessageBox::Ok, QMessageBox::Ok, parent);
}

bool GetStudentAccounts(TkwAccountListBox *list, TpFIBDatabase *database, QWidget *parent) {
    // A failed Fill has already shown its message, and ADUSER is left untouched.
    if (!list->Fill())
        return false;
    QStringList logins;
    for (const QString &name : list->names())
        if (list->containsLogin(name))   // not the "Ошибка №" entries
            logins << name;
    // The logins are written only after a successful fill.
    StoreAccountLogins(logins, database, parent);
    return true;
}

// ---- why a call failed ----------------------------------------------------------------------------

QString AccountServerFailureText() {
    const TNetApiFailureInfo f = NetApiLastFailure();
    // The failure's own server is preferred; when none was recorded, the message names the server
    // from the settings.
    const QString server = f.server.isEmpty() ? NetApiSettings().server : f.server;
    switch (f.kind) {
    case TNetApiFailure::None:
        return QString();
    case TNetApiFailure::NoServer:
        return QStringLiteral("Сервер учетных записей не задан: укажите его адрес (Server) в разделе [NetApi] файла "
                              "настроек.");
    case TNetApiFailure::Unreachable:
        return QStringLiteral("Сервер учетных записей %1 недоступен.").arg(server);
    case TNetApiFailure::PlainRefused:
        return QStringLiteral("Соединение с сервером учетных записей %1 не было бы зашифровано, и пароль ушел бы по сети "
                              "открытым текстом. Укажите в разделе [NetApi] файла настроек адрес ldaps:// или "
                              "StartTLS=true; соединение без шифрования допускает только AllowPlainBind=true.")
            .arg(server);
    case TNetApiFailure::TlsRefused:
        return QStringLiteral("Сервер учетных записей %1 отказался включить шифрование (StartTLS).").arg(server);
    case TNetApiFailure::TlsFailed:
        return QStringLiteral("Защищенное соединение с сервером учетных записей %1 не установлено: сертификат сервера не "
                              "подтвержден %2.")
            .arg(server, f.subject.isEmpty() ? QStringLiteral("системными центрами сертификации")
                                             : QStringLiteral("центром сертификации из файла %1").arg(f.subject));
    case TNetApiFailure::BadCredentials:
        // When a SASL mechanism is configured, or no bind name is known, the message blames the
        // login without naming an account.
        if (f.subject.isEmpty() || !NetApiSettings().saslMech.isEmpty())
            return QStringLiteral("Сервер учетных записей %1 отклонил вход.").arg(server);
        return QStringLiteral("Сервер учетных записей %1 отклонил вход: неверное имя %2 или пароль.").arg(server, f.subject);
    case TNetApiFailure::NoPassword:
        return QStringLiteral("Пароль для входа на сервер учетных записей не введен.");
    case TNetApiFailure::NoBase:
        // The subject tells which base is missing. Anything other than "GroupsBase" is reported as
        // the missing UsersBase.
        return f.subject == QLatin1String("GroupsBase")
                   ? QStringLiteral("Не задан раздел каталога с группами (GroupsBase) в разделе [NetApi] файла настроек.")
                   : QStringLiteral("Не задан раздел каталога с учетными записями (UsersBase) в разделе [NetApi] файла "
                                    "настроек.");
    case TNetApiFailure::BaseNotFound:
        return QStringLiteral("На сервере учетных записей %1 нет раздела %2.").arg(server, f.subject);
    case TNetApiFailure::Refused:
        // Without a subject the server itself lacks rights; with one, the named account lacks
        // them.
        return f.subject.isEmpty() ? QStringLiteral("Серверу учетных записей %1 не хватает прав для этого.").arg(server)
                                   : QStringLiteral("У учетной записи %1 не хватает прав на сервере учетных записей.").arg(f.subject);
    case TNetApiFailure::Other:
        break;
    }
    // Reached for Other, and for any kind not handled above: the directory's own text is shown.
    return QStringLiteral("Сервер учетных записей сообщил об ошибке: %1").arg(NetApiLastError());
}

// ---- passwords and logins ------------------------------------------------------------------------

QString GeneratePassword() {
    // Without the characters a reader takes for one another: I, l and 1; O and 0.
    static const QString kinds[3] = {QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ"),
                                     QStringLiteral("abcdefghijkmnopqrstuvwxyz"), QStringLiteral("23456789")};
    QRandomGenerator *random = QRandomGenerator::system();
    // Drafts that lack a kind are thrown away. With each kind chosen with probability 1/3, a
    // six-character draft has all three with probability 1 − 3·(2/3)^6 + 3·(1/3)^6 = 540/729,
    // about 0.74, so about one draft in four is redrawn.
    for (;;) {
        QString password;
        bool seen[3] = {false, false, false};
        for (int n = 0; n < 6; ++n) {
            // The kind is chosen first, then a character within it. A given digit therefore has
            // chance 1/3·1/8 = 1/24 per position, while a given capital letter has only 1/3·1/24 =
            // 1/72.
            const int kind = static_cast<int>(random->bounded(3));
            seen[kind] = true;
            password += kinds[kind].at(static_cast<qsizetype>(random->bounded(static_cast<quint32>(kinds[kind].size()))));
        }
        if (seen[0] && seen[1] && seen[2])
            return password;
    }
}

void ShowGeneratedPassword(QWidget *parent) { ShowMessage(GeneratePassword(), parent); }

// For example, 12345 becomes "st_12345". A negative number keeps its minus sign after the prefix.
QString StudentLogin(qint64 recordBook) { return QStringLiteral("st_") + QString::number(recordBook); }

USER_INFO_2 StudentAccountData(const QString &login, const QString &f, const QString &i, const QString &o,
                               const QString &groupCode, qint64 id, const QString &password) {
    USER_INFO_2 u;
    u.usri2_name = login;
    u.usri2_password = password;
    u.usri2_priv = USER_PRIV_USER;
    // This is a user-level account whose password never expires. Together with TIMEQ_FOREVER at
    // 249, it never lapses on its own.
    u.usri2_flags = UF_SCRIPT | UF_DONT_EXPIRE_PASSWD;
    u.usri2_full_name = fullName(f, i, o);
    // The comment is the group code, then "№" and the id. For example, group "G1" with id 17 gives
    // "G1 №17".
    u.usri2_comment = QStringLiteral("%1 №%2").arg(groupCode).arg(id);
    u.usri2_acct_expires = TIMEQ_FOREVER;
    return u;
}

USER_INFO_2 StaffAccountData(const QString &login, const QString &f, const QString &i, const QString &o,
                             const QString &password) {
    // The student builder is reused with no group and id 0. That would leave the comment " №0", so
    // 256 clears it.
    USER_INFO_2 u = StudentAccountData(login, f, i, o, QString(), 0, password);
    u.usri2_comment.clear();
    return u;
}

// ---- creating accounts ---------------------------------------------------------------------------

namespace {

// Adds the account, or on 2224 gives the existing one the data and password. False after a
// failure, which has been shown.
bool addOrUpdate(USER_INFO_2 &data, QWidget *parent) {
    const QString server = accountServer();
    DWORD parmErr = 0;
    // The add is tried first. Only the "user exists" status turns it into an update, at 278.
    NET_API_STATUS status = NetUserAdd(server, 2, reinterpret_cast<LPBYTE>(&data), &parmErr);
    // The program's message, then why.
    auto report = [parent](const QString &message) {
        qCWarning(lcAccounts).noquote() << message << NetApiLastError();
        const QString reason = AccountServerFailureText();
        MessageDlg(reason.isEmpty() ? message : message + QLatin1Char('\n') + reason, TMsgDlgType::mtError,
                   QMessageBox::Ok, QMessageBox::Ok, parent);
    };
    if (status == NERR_UserExists) {
        // The existing account gets the same level-2 data, including the new password, so the
        // printed handout stays valid for it.
        status = NetUserSetInfo(server, data.usri2_name, 2, reinterpret_cast<LPBYTE>(&data), &parmErr);
        if (status != NERR_Success) {
            report(QString::asprintf(updateError, static_cast<int>(status)));
            return false;
        }
        return true;
    }
    if (status != NERR_Success) {
        // The placeholders are replaced as text rather than formatted, so the QString name goes in
        // unchanged. For example, status 5 and name "st_1" give "Ошибка 5 при создании st_1".
        report(QString::fromUtf8(createError)
                   .replace(QLatin1String("%d"), QString::number(status))
                   .replace(QLatin1String("%s"), data.usri2_name));
        return false;
    }
    return true;
}

bool newAccount(USER_INFO_2 data, const QStringList &addTo, const QStringList &exactly, int handout,
                TfrxReport *report, TpFIBDatabase *database, const std::function<void()> &refresh, QWidget *parent) {
    // A copy is taken before the call so the handout can still show the password after 298 blanks
    // the field.
    const QString password = data.usri2_password;
    const bool done = addOrUpdate(data, parent);
    // The account data's password characters are overwritten as soon as the server has handled
    // them, whether or not the call succeeded.
    data.usri2_password.fill(QChar(0));
    if (!done)
        return false;
    const QString server = accountServer();
    // The groups the account could not be put in, each with the directory's reason.
    QStringList failed;
    // The reason is read right after each group call, because AccountServerFailureText reports
    // only the most recent failure.
    auto note = [&failed](NET_API_STATUS status, const QString &groups) {
        if (status == NERR_Success)
            return;
        const QString reason = AccountServerFailureText();
        qCWarning(lcAccounts).noquote() << "group membership failed:" << groups << status << NetApiLastError();
        failed << QStringLiteral("%1 (ошибка %2%3)").arg(groups).arg(status).arg(reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    };
    // Each group in addTo is joined by its own call, so a failure in one still lets the rest be
    // tried.
    for (const QString &group : addTo)
        note(NetGroupAddUser(server, group, data.usri2_name), group);
    if (!exactly.isEmpty()) {
        std::vector<GROUP_USERS_INFO_0> groups;
        for (const QString &g : exactly)
            groups.push_back({g});
        // NetUserSetGroups replaces the whole membership in a single call, so one failure entry
        // names all the groups in `exactly`.
        note(NetUserSetGroups(server, data.usri2_name, 0, reinterpret_cast<LPBYTE>(groups.data()),
                              static_cast<DWORD>(groups.size())),
             exactly.join(QStringLiteral(", ")));
    }
    // The window's list is refreshed before printing, so the new login is already marked when the
    // print dialog appears.
    if (refresh)
        refresh();
    // The account exists with its new password whatever its groups: the handout is its only copy.
    const bool printed = PrintAccountHandout(handout, data.usri2_name, password, report, database);
    if (!failed.isEmpty()) {
        MessageDlg(QStringLiteral("Учетная запись %1 создана, но не включена в группы:\n%2\n\n"
                                  "Без них она может не получить доступ к сети. Включите ее в группы вручную "
                                  "или повторите создание.%3")
                       .arg(data.usri2_name, failed.join(QLatin1Char('\n')),
                            printed ? QStringLiteral("\nПамятка с паролем напечатана.") : QString()),
                   TMsgDlgType::mtError, QMessageBox::Ok, QMessageBox::Ok, parent);
        // Group failures make the result false even when the handout was printed. The dialog says
        // whether it was.
        return false;
    }
    return printed;
}

} // namespace

bool NewStudentAccount(const TAccountPerson &s, TfrxReport *report, TpFIBDatabase *database,
                       const std::function<void()> &refresh, QWidget *parent) {
    const QStringList added{QString::fromUtf8(groupInet), QString::fromUtf8(groupStud)};
    // The student's global groups: Students, and the two just joined stay.
    const QStringList exactly{QString::fromUtf8(groupInet), QString::fromUtf8(groupStud), QString::fromUtf8(groupStudents)};
    return newAccount(StudentAccountData(s.login, s.f, s.i, s.o, s.groupCode, s.id, GeneratePassword()), added, exactly,
                      handoutStudent, report, database, refresh, parent);
}

bool NewStaffAccount(const TAccountPerson &p, TfrxReport *report, TpFIBDatabase *database,
                     const std::function<void()> &refresh, QWidget *parent) {
    // Staff get an empty `exactly`, so their existing groups are kept and only the two groups are
    // added.
    return newAccount(StaffAccountData(p.login, p.f, p.i, p.o, GeneratePassword()),
                      {QString::fromUtf8(groupStaff), QString::fromUtf8(groupInet)}, {}, handoutStaff, report, database,
                      refresh, parent);
}

bool NewStudentAccount(const TAccountPerson &student, const std::function<void()> &refresh, QWidget *parent) {
    // These wrappers use the shared report and database of the data module.
    return NewStudentAccount(student, dmCommonData->frxReport1, dmCommonData->pFIBDatabase1, refresh, parent);
}

bool NewStaffAccount(const TAccountPerson &person, const std::function<void()> &refresh, QWidget *parent) {
    return NewStaffAccount(person, dmCommonData->frxReport1, dmCommonData->pFIBDatabase1, refresh, parent);
}

// ---- the handout ----------------------------------------------------------------------------------

bool PrintAccountHandout(int reportId, const QString &login, const QString &password, TfrxReport *report,
                         TpFIBDatabase *database) {
    // A temporary QObject carries reportId as its tag, which is how LoadCatalogueReport is told
    // which catalogue report to load.
    QObject item;
    SetTag(&item, reportId);
    LoadCatalogueReport(&item, database, report, false);
    // An empty file name after loading means the catalogue had no such report.
    if (report->fileName().isEmpty())
        throw EfrxError(QStringLiteral("В каталоге отчетов нет памятки учетной записи (отчет %1)").arg(reportId));
    report->setVariable(QStringLiteral("user_name"), QVariant(login));
    report->setVariable(QStringLiteral("password"), QVariant(password));
    // The destructor overwrites the password variable on every way out, including the false return
    // at 382 and any exception from preparing or printing.
    struct Forget {
        TfrxReport *report;
        ~Forget() {
            report->setVariable(QStringLiteral("password"), QStringLiteral("''"));
        }
    } forget{report};
    const bool prepared = report->PrepareReport();
    if (!prepared)
        return false;
    // The report is printed through the replaceable printer, not by calling its print directly.
    return handoutPrinter()(report);
}

bool HandoutFromMenu(const QString &report, TAction *command, const TAccountPerson *person, const QString &choose,
                     const QString &noLogin, QWidget *parent) {
    // Every refusal shows the same warning form and makes the function return false.
    auto refuse = [&](const QString &why) {
        MessageDlg(QStringLiteral("Отчет «%1» не построен: %2.").arg(report, why), TMsgDlgType::mtWarning, QMessageBox::Ok,
                   QMessageBox::Ok, parent);
        return false;
    };
    // The role table decides whether the window shows the command; the menu does not bypass it.
    if (!command || !command->isVisible())
        return refuse(QStringLiteral("учетные записи этой роли не доступны"));
    if (!person)
        return refuse(QStringLiteral("выберите %1").arg(choose));
    // simplified() collapses the extra spaces left by an empty part. For example, "Ivanov", "Ivan"
    // and an empty patronymic give "Ivanov Ivan".
    const QString name = QStringLiteral("%1 %2 %3").arg(person->f, person->i, person->o).simplified();
    if (person->login.trimmed().isEmpty())
        return refuse(QStringLiteral("%1 — логин не задан, учетной записи нет (%2)").arg(name, noLogin));
    // Declining here returns false without any warning, since the user chose to stop.
    if (!Confirm(QStringLiteral("Памятка печатается с новым паролем: учетная запись %1 (%2) получит новый пароль, "
                                "прежний перестанет действовать. Продолжить?")
                     .arg(person->login.trimmed(), name),
                 parent))
        return false;
    if (command->Execute())
        return true;
    // The command's own refusal text is preferred. When it has none, the message names the command
    // as unavailable.
    return refuse(command->RefusalText().isEmpty()
                      ? QStringLiteral("команда «%1» сейчас недоступна").arg(command->text())
                      : command->RefusalText());
}

THandoutPrinter SetHandoutPrinter(THandoutPrinter printer) {
    THandoutPrinter previous = handoutPrinter();
    // A null printer puts back the default print, so the reporting path never holds an empty
    // std::function.
    handoutPrinter() = printer ? std::move(printer) : [](TfrxReport *report) { return report->print(); };
    // The previous printer is returned so a test can put it back when done.
    return previous;
}
