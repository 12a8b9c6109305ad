/*
 * Reads the server's user list through a service-manager attachment. attach builds a service
 * parameter block from the user_name and password lines, which the process-wide login hook may
 * edit, and attaches to the local or remote service manager. displayUser and displayUsers start
 * the display-user action on that handle. They then read its answer chunk by chunk into a list of
 * TUserInfo, which userInfo and userInfos serve until the next query replaces it. The handle lasts
 * until detach or destruction.
 */
#include "TpFIBSecurityService.h"

#include "TpFIBDatabase.h"
#include "internal/dbprivate.h"

using namespace fib::detail;

namespace fib::detail {

struct SecurityServicePrivate {
    QString serverName;
    TpFIBSecurityService::Protocol protocol = TpFIBSecurityService::Protocol::TCP;
    bool loginPrompt = false;
    // "name=value" lines; only user_name and password are read.
    QStringList params;
    ServiceHandle svc;  // detached when the object goes
    QList<TUserInfo> users;

    // The first line whose name before "=" matches, ignoring case and surrounding spaces:
    // "User_Name = sysdba" gives "sysdba". Lines with no "=" or starting with it are skipped;
    // empty if none matches.
    QString param(const QString &name) const {
        for (const QString &line : params) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1).trimmed();
        }
        return {};
    }
    // For example "srv" gives "srv:service_mgr"; Local, an empty name or a path gives
    // "service_mgr".
    QString serviceString() const {
        // A file path in place of a server (an embedded database) means the local service manager.
        if (protocol == TpFIBSecurityService::Protocol::Local || serverName.trimmed().isEmpty() ||
            serverName.trimmed().startsWith(QLatin1Char('/')))
            return QStringLiteral("service_mgr");
        return serverName.trimmed() + QStringLiteral(":service_mgr");
    }
    void query(const QString &userName);
};

namespace {

// Little-endian 16-bit value as the info buffers carry it: bytes 0x10, 0x01 give 272.
int readInt2(const unsigned char *p) {
    return p[0] | (p[1] << 8);
}

quint32 readInt4(const unsigned char *p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

} // namespace

// The list is cleared before the action starts, so a failure leaves it empty.
void SecurityServicePrivate::query(const QString &userName) {
    if (!svc)
        throw EDatabaseError(QStringLiteral("Служба безопасности сервера не подключена"));
    users.clear();
    Status st;
    IXpbBuilder *spb = util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    if (st.failed())
        throwStatus(st.get(), nullptr);
    spb->insertTag(&st, isc_action_svc_display_user);
    // An empty name asks for every user, otherwise only that one.
    if (!userName.isEmpty())
        spb->insertString(&st, isc_spb_sec_username, userName.toUtf8().constData());
    trace(TFIBTraceFlag::tfService, [&] { return QStringLiteral("[Service] display user ") + userName; });
    svc->start(&st, spb->getBufferLength(&st), spb->getBuffer(&st));
    // The builder is disposed before the status is checked, so it is freed whether start failed or
    // not.
    spb->dispose();
    if (st.failed())
        throwStatus(st.get(), nullptr);
    std::vector<unsigned char> buf(32000);  // the wire protocol carries the length in 16 bits
    const unsigned char item = isc_info_svc_get_users;
    TUserInfo cur;
    bool haveUser = false;
    bool more = true;
    // Each query returns the next chunk. more becomes true again only when the chunk carried user
    // data or said it was truncated, timed out or not ready.
    while (more) {
        svc->query(&st, 0, nullptr, 1, &item, unsigned(buf.size()), buf.data());
        if (st.failed())
            throwStatus(st.get(), nullptr);
        const unsigned char *p = buf.data();
        const unsigned char *end = p + buf.size();
        more = false;
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_get_users) {
                // Byte length of the user items in this chunk; parsing stops at it or at the
                // buffer's end, whichever comes first.
                const int total = readInt2(p);
                p += 2;
                const unsigned char *stop = p + total;
                while (p < stop && p < end) {
                    const unsigned char t = *p++;
                    switch (t) {
                    case isc_spb_sec_username:
                    case isc_spb_sec_firstname:
                    case isc_spb_sec_middlename:
                    case isc_spb_sec_lastname:
                    case isc_spb_sec_groupname: {
                        const int len = readInt2(p);
                        p += 2;
                        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(p), len);
                        p += len;
                        // A user name begins a new record, so the one being filled is stored
                        // first; the other items fill the record begun last. Group names are read
                        // past but not stored.
                        if (t == isc_spb_sec_username) {
                            if (haveUser)
                                users << cur;
                            cur = TUserInfo();
                            haveUser = true;
                            cur.userName = text;
                        } else if (t == isc_spb_sec_firstname) {
                            cur.firstName = text;
                        } else if (t == isc_spb_sec_middlename) {
                            cur.middleName = text;
                        } else if (t == isc_spb_sec_lastname) {
                            cur.lastName = text;
                        }
                        break;
                    }
                    case isc_spb_sec_userid:
                        cur.userId = int(readInt4(p));
                        p += 4;
                        break;
                    case isc_spb_sec_groupid:
                        cur.groupId = int(readInt4(p));
                        p += 4;
                        break;
                    case isc_spb_sec_admin:
                        cur.admin = readInt4(p) != 0;
                        p += 4;
                        break;
                    default:
                        p = stop;  // unknown item: skip the rest of this answer
                        break;
                    }
                }
                // An empty chunk (total 0) ends the loop unless an earlier tag in the buffer
                // already asked to go on.
                if (total > 0)
                    more = true;  // ask again until the service has nothing more
            } else if (tag == isc_info_truncated || tag == isc_info_svc_timeout) {
                more = true;
                break;
            } else if (tag == isc_info_data_not_ready) {
                more = true;
                break;
            } else {
                // Any other tag stops reading this buffer.
                break;
            }
        }
    }
    // The last record has no following user name to push it, so it is stored here.
    if (haveUser)
        users << cur;
}

} // namespace fib::detail

TpFIBSecurityService::TpFIBSecurityService(QObject *parent)
    : QObject(parent), d(std::make_unique<SecurityServicePrivate>()) {}

TpFIBSecurityService::~TpFIBSecurityService() {
    detach();
}

QString TpFIBSecurityService::serverName() const {
    return d->serverName;
}
void TpFIBSecurityService::setServerName(const QString &name) {
    d->serverName = name;
}
TpFIBSecurityService::Protocol TpFIBSecurityService::protocol() const {
    return d->protocol;
}
void TpFIBSecurityService::setProtocol(Protocol p) {
    d->protocol = p;
}
bool TpFIBSecurityService::loginPrompt() const {
    return d->loginPrompt;
}
void TpFIBSecurityService::setLoginPrompt(bool on) {
    d->loginPrompt = on;
}
QStringList TpFIBSecurityService::params() const {
    return d->params;
}
void TpFIBSecurityService::setParams(const QStringList &params) {
    d->params = params;
}

// Already attached does nothing. With loginPrompt on and a hook installed, the hook may change
// user and password; a cancel returns without attaching and without error.
void TpFIBSecurityService::attach() {
    if (d->svc)
        return;
    QString user = d->param(QStringLiteral("user_name"));
    QString password = d->param(QStringLiteral("password"));
    if (d->loginPrompt && TpFIBDatabase::loginHook()) {
        TFIBLoginParams lp{d->serverName, user, password, QString(), QString()};
        if (!TpFIBDatabase::loginHook()(lp))
            return;
        user = lp.userName;
        password = lp.password;
    }
    Status st;
    IXpbBuilder *spb = util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    if (st.failed())
        throwStatus(st.get(), nullptr);
    // An empty user or password is left out of the block.
    if (!user.isEmpty())
        spb->insertString(&st, isc_spb_user_name, user.toUtf8().constData());
    if (!password.isEmpty())
        spb->insertString(&st, isc_spb_password, password.toUtf8().constData());
    const QByteArray service = d->serviceString().toUtf8();
    // The trace shows the service and user but never the password.
    trace(TFIBTraceFlag::tfService, [&] { return QStringLiteral("[Service] attach %1 user_name=%2").arg(QString::fromUtf8(service), user); });
    IService *svc = provider()->attachServiceManager(&st, service.constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
    // Disposed before the check, so the builder is freed even when the attach fails.
    spb->dispose();
    if (st.failed())
        throwStatus(st.get(), nullptr);
    // The handle takes the service only after a successful attach.
    d->svc = ServiceHandle(svc);
}

// The list read by the last query is kept.
void TpFIBSecurityService::detach() {
    d->svc.reset();
}

bool TpFIBSecurityService::active() const {
    return bool(d->svc);
}

void TpFIBSecurityService::displayUser(const QString &userName) {
    d->query(userName);
}

void TpFIBSecurityService::displayUsers() {
    d->query(QString());
}

int TpFIBSecurityService::userInfoCount() const {
    return int(d->users.size());
}

// Throws for an index outside the list read by the last query.
TUserInfo TpFIBSecurityService::userInfo(int index) const {
    if (index < 0 || index >= d->users.size())
        throw EDatabaseError(QStringLiteral("Нет сведений о пользователе номер %1").arg(index));
    return d->users[index];
}

QList<TUserInfo> TpFIBSecurityService::userInfos() const {
    return d->users;
}
