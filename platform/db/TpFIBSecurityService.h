#pragma once
// The server's security service (Services API): the names of a server user.
//
//   TpFIBSecurityService svc;
//   svc.setServerName("localhost/3050");           // empty: the local (embedded) service manager
//   svc.setParams({"user_name=SYSDBA", "password=..."});
//   svc.setActive(true);
//   svc.displayUser("IVANOV");
//   TUserInfo u = svc.userInfo(0);                  // names decoded from UTF-8
#include "FIBGlobal.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

namespace fib::detail {
struct SecurityServicePrivate;
}

struct TUserInfo {
    QString userName;
    QString firstName;
    QString middleName;
    QString lastName;
    int userId = 0;
    int groupId = 0;
    bool admin = false;
};

class TpFIBSecurityService : public QObject {
    Q_OBJECT

public:
    enum class Protocol { TCP, Local };

    explicit TpFIBSecurityService(QObject *parent = nullptr);
    ~TpFIBSecurityService() override;

    QString serverName() const;
    void setServerName(const QString &name);  // "host", "host/port"; empty or a file path: local
    Protocol protocol() const;
    void setProtocol(Protocol p);
    bool loginPrompt() const;
    void setLoginPrompt(bool on);  // asks the login hook of TpFIBDatabase for user and password
    QStringList params() const;    // "user_name=...", "password=..."
    void setParams(const QStringList &params);

    void attach();
    void detach();
    bool active() const;
    void setActive(bool on) { on ? attach() : detach(); }

    // Fetches the record of one user; userInfoCount() is 0 when the server has no such user.
    void displayUser(const QString &userName);
    // Fetches every user.
    void displayUsers();
    int userInfoCount() const;
    TUserInfo userInfo(int index) const;
    QList<TUserInfo> userInfos() const;

private:
    std::unique_ptr<fib::detail::SecurityServicePrivate> d;
};
