// The account functions against the run's directory on the local slapd, for both schema kinds.
#include "ldaptext.h"
#include "netapi.h"
#include "testldap.h"
#include "testsupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>
#include <ldap.h>
#include <lber.h>

#include <unistd.h>

#include <vector>

using namespace kalmora::test;

namespace {

// A login no other test (nor an earlier repeat of this one) uses.
QString freshLogin(const char *prefix) {
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->bounded(100000000), 8, 10,
                                                                  QLatin1Char('0'));
}

USER_INFO_2 accountData(const QString &login, const QString &password) {
    USER_INFO_2 u;
    u.usri2_name = login;
    u.usri2_password = password;
    u.usri2_priv = USER_PRIV_USER;
    u.usri2_flags = UF_SCRIPT | UF_DONT_EXPIRE_PASSWD;
    u.usri2_full_name = QStringLiteral("Петрова Анна Сергеевна");
    u.usri2_comment = QStringLiteral("ИС-21 №1234");
    u.usri2_acct_expires = TIMEQ_FOREVER;
    return u;
}

struct EnumResult {
    NET_API_STATUS status = 0;
    QStringList names;
    bool buffer = false;
};

EnumResult enumerate(DWORD filter = FILTER_NORMAL_ACCOUNT, DWORD prefmaxlen = 0x1000000) {
    EnumResult r;
    DWORD resume = 0;
    do {
        LPBYTE buf = nullptr;
        DWORD read = 0, total = 0;
        r.status = NetUserEnum(QString(), 0, filter, &buf, prefmaxlen, &read, &total, &resume);
        r.buffer = buf != nullptr;
        if (buf) {
            const auto *info = reinterpret_cast<USER_INFO_0 *>(buf);
            for (DWORD i = 0; i < read; ++i)
                r.names << info[i].usri0_name;
            EXPECT_EQ(NetApiBufferFree(buf), NERR_Success);
        }
    } while (r.status == ERROR_MORE_DATA);
    return r;
}

class NetApi : public ::testing::TestWithParam<TDirectoryKind> {
protected:
    void SetUp() override { SetNetApiSettings(directorySettings(GetParam())); }
    void TearDown() override { ResetNetApiSettings(); }
    TDirectoryKind kind() const { return GetParam(); }
    bool ad() const { return GetParam() == TDirectoryKind::ActiveDirectory; }
    QString seeded(int i) const {
        return QStringLiteral("%1_user_%2").arg(ad() ? QLatin1String("ad") : QLatin1String("px")).arg(i, 3, 10, QLatin1Char('0'));
    }
};

TEST_P(NetApi, EnumerationPagesPastTheServerLimitAsAnOrdinaryBind) {
    const Directory &d = directory();
    ASSERT_GT(d.accounts, 500);
    const EnumResult r = enumerate();
    ASSERT_EQ(r.status, NERR_Success) << NetApiLastError().toStdString();
    QSet<QString> names(r.names.begin(), r.names.end());
    for (int i = 1; i <= d.accounts; ++i)
        EXPECT_TRUE(names.contains(seeded(i))) << seeded(i).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("old_account")));
    // Machine accounts are not ordinary accounts; a disabled account still is one.
    EXPECT_FALSE(names.contains(QStringLiteral("PC01$")));
    EXPECT_FALSE(names.contains(QStringLiteral("pc01$")));
    EXPECT_TRUE(names.contains(seeded(10)));
    EXPECT_EQ(names.size(), r.names.size()) << "each account once";
    // Every user object, machines included, without the filter.
    const EnumResult all = enumerate(0);
    ASSERT_EQ(all.status, NERR_Success);
    EXPECT_TRUE(all.names.contains(ad() ? QStringLiteral("PC01$") : QStringLiteral("pc01$")));
    EXPECT_TRUE(all.names.contains(seeded(d.accounts)));
}

// The seeded accounts of a list (other tests of the run may add accounts meanwhile).
QStringList seededOnly(const QStringList &names) {
    static const QRegularExpression seed(QStringLiteral("^((ad|px)_user_[0-9]+|old_account)$"));
    return names.filter(seed);
}

TEST_P(NetApi, SmallBufferHandsTheListOutInPartsThatMakeTheWhole) {
    const EnumResult whole = enumerate();
    ASSERT_EQ(whole.status, NERR_Success);
    const EnumResult parts = enumerate(FILTER_NORMAL_ACCOUNT, 4000);
    ASSERT_EQ(parts.status, NERR_Success);
    EXPECT_EQ(seededOnly(parts.names), seededOnly(whole.names));
    EXPECT_EQ(seededOnly(parts.names).size(), directory().accounts + 1);
}

TEST_P(NetApi, ResultCutShortByTheServerIsAFailureNotAShorterList) {
    TNetApiSettings s = directorySettings(kind());
    s.bindDn = directory().limitedDn;
    SetNetApiSettings(s);
    const EnumResult r = enumerate();
    EXPECT_EQ(r.status, ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(r.buffer);
    EXPECT_TRUE(r.names.isEmpty());
}

TEST_P(NetApi, UnreachableServerWrongPasswordAndBadCallsFail) {
    struct Case {
        const char *what;
        std::function<void(TNetApiSettings &)> change;
        NET_API_STATUS expected;
    };
    const std::vector<Case> cases = {
        {"server down", [](TNetApiSettings &s) { s.server = QStringLiteral("ldap://127.0.0.1:1"); }, RPC_S_SERVER_UNAVAILABLE},
        {"no server set", [](TNetApiSettings &s) { s.server.clear(); }, RPC_S_SERVER_UNAVAILABLE},
        {"wrong password", [](TNetApiSettings &) { qputenv("KALMORA_LDAP_PASSWORD", "wrong"); }, ERROR_LOGON_FAILURE},
        {"missing base", [](TNetApiSettings &s) { s.usersBase = QStringLiteral("ou=nowhere,") + s.usersBase; }, NERR_InternalError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TNetApiSettings s = directorySettings(kind());
        c.change(s);
        SetNetApiSettings(s);
        const EnumResult r = enumerate();
        EXPECT_EQ(r.status, c.expected) << NetApiLastError().toStdString();
        EXPECT_FALSE(r.buffer);
        USER_INFO_2 u = accountData(freshLogin("down"), QStringLiteral("Ab1cde"));
        EXPECT_NE(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success);
    }
    SetNetApiSettings(directorySettings(kind()));
    LPBYTE buf = nullptr;
    DWORD read = 0, total = 0;
    EXPECT_EQ(NetUserEnum(QString(), 1, FILTER_NORMAL_ACCOUNT, &buf, 0x1000000, &read, &total, nullptr), ERROR_INVALID_LEVEL);
    EXPECT_EQ(NetApiBufferFree(&read), ERROR_INVALID_PARAMETER);
    for (const QString &bad : {QString(), QStringLiteral("a,b"), QStringLiteral("*"), QStringLiteral("x=y"), QStringLiteral("..")}) {
        USER_INFO_2 u = accountData(bad, QStringLiteral("Ab1cde"));
        DWORD parm = 0;
        EXPECT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), &parm), NERR_BadUsername) << bad.toStdString();
        EXPECT_EQ(parm, USER_NAME_PARMNUM);
    }
    // Filter characters in a name reach the server as plain text: no account matches.
    USER_INFO_2 u = accountData(QStringLiteral("ad_user_00(1)"), QString());
    EXPECT_EQ(NetUserSetInfo(QString(), u.usri2_name, 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_UserNotFound);
}

TEST_P(NetApi, AddSetsTheDataAndPasswordAndAnExistingNameGives2224) {
    const QString login = freshLogin("acct");
    USER_INFO_2 u = accountData(login, QStringLiteral("Qw3rty"));
    DWORD parm = 99;
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), &parm), NERR_Success) << NetApiLastError().toStdString();
    EXPECT_EQ(parm, 0u);
    const QString dn = accountDn(kind(), login);
    ASSERT_FALSE(dn.isEmpty());
    EXPECT_TRUE(canBind(dn, QStringLiteral("Qw3rty")));
    EXPECT_FALSE(canBind(dn, QStringLiteral("Qw3rtz")));
    const QString users = directory().usersBase(kind());
    const QString filter = QStringLiteral("(%1=%2)").arg(ad() ? QStringLiteral("sAMAccountName") : QStringLiteral("uid"), login);
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("displayName")), QStringList{u.usri2_full_name});
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("description")), QStringList{u.usri2_comment});
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("sn")), QStringList{QStringLiteral("Петрова")});
    if (ad()) {
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("userAccountControl")), QStringList{QStringLiteral("66049")});
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("accountExpires")), QStringList{QStringLiteral("9223372036854775807")});
        EXPECT_TRUE(dn.startsWith(QStringLiteral("cn=") + login + QLatin1Char(','), Qt::CaseInsensitive));
    } else {
        const QStringList uid = ldapValues(users, filter, QStringLiteral("uidNumber"));
        ASSERT_EQ(uid.size(), 1);
        EXPECT_GT(uid.first().toInt(), 20000 + directory().accounts);
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("gidNumber")), QStringList{QStringLiteral("100")});
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("homeDirectory")), QStringList{QStringLiteral("/home/") + login});
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("cn")), QStringList{u.usri2_full_name});
    }
    // The name exists, whatever the letter case: 2224, and the password stays.
    for (const QString &again : {login, login.toUpper()}) {
        USER_INFO_2 v = accountData(again, QStringLiteral("Zx9cvb"));
        EXPECT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&v), nullptr), NERR_UserExists);
    }
    EXPECT_TRUE(canBind(dn, QStringLiteral("Qw3rty")));
    // The existing account gets new data and a new password.
    USER_INFO_2 w = accountData(login, QStringLiteral("N3wpas"));
    w.usri2_comment.clear();
    w.usri2_full_name = QStringLiteral("Петрова-Иванова Анна");
    ASSERT_EQ(NetUserSetInfo(QString(), login, 2, reinterpret_cast<LPBYTE>(&w), nullptr), NERR_Success)
        << NetApiLastError().toStdString();
    EXPECT_TRUE(canBind(dn, QStringLiteral("N3wpas")));
    EXPECT_FALSE(canBind(dn, QStringLiteral("Qw3rty")));
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("displayName")), QStringList{w.usri2_full_name});
    EXPECT_TRUE(ldapValues(users, filter, QStringLiteral("description")).isEmpty());
    // An empty password leaves the password as it is.
    w.usri2_password.clear();
    ASSERT_EQ(NetUserSetInfo(QString(), login, 2, reinterpret_cast<LPBYTE>(&w), nullptr), NERR_Success);
    EXPECT_TRUE(canBind(dn, QStringLiteral("N3wpas")));
    // A seeded account with a password of its own.
    USER_INFO_2 old = accountData(QStringLiteral("old_account"), QStringLiteral("Fr3sh1"));
    ASSERT_EQ(NetUserSetInfo(QString(), old.usri2_name, 2, reinterpret_cast<LPBYTE>(&old), nullptr), NERR_Success);
    const QString oldDn = accountDn(kind(), QStringLiteral("old_account"));
    EXPECT_TRUE(canBind(oldDn, QStringLiteral("Fr3sh1")));
    EXPECT_FALSE(canBind(oldDn, directory().knownPassword));
    USER_INFO_2 nobody = accountData(freshLogin("nobody"), QStringLiteral("Ab1cde"));
    EXPECT_EQ(NetUserSetInfo(QString(), nobody.usri2_name, 2, reinterpret_cast<LPBYTE>(&nobody), nullptr), NERR_UserNotFound);
}

TEST_P(NetApi, GroupMembershipAddsOnceAndSetsExactlyTheListedGroups) {
    const QString login = freshLogin("grp");
    USER_INFO_2 u = accountData(login, QStringLiteral("Gr0ups"));
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success);
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("inet_users"), login), NERR_Success);
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("inet_users"), login), NERR_Success) << "already a member";
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("stud"), login), NERR_Success);
    EXPECT_EQ(groupsOf(kind(), login), (QStringList{QStringLiteral("inet_users"), QStringLiteral("stud")}));
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("no_such_group"), login), NERR_GroupNotFound);
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("stud"), freshLogin("ghost")), NERR_UserNotFound);

    std::vector<GROUP_USERS_INFO_0> three{{QStringLiteral("inet_users")}, {QStringLiteral("stud")}, {QStringLiteral("Students")}};
    ASSERT_EQ(NetUserSetGroups(QString(), login, 0, reinterpret_cast<LPBYTE>(three.data()), 3), NERR_Success)
        << NetApiLastError().toStdString();
    EXPECT_EQ(groupsOf(kind(), login), (QStringList{QStringLiteral("inet_users"), QStringLiteral("stud"), QStringLiteral("Students")}));
    std::vector<GROUP_USERS_INFO_0> one{{QStringLiteral("Sotrudniki")}};
    ASSERT_EQ(NetUserSetGroups(QString(), login, 0, reinterpret_cast<LPBYTE>(one.data()), 1), NERR_Success);
    EXPECT_EQ(groupsOf(kind(), login), QStringList{QStringLiteral("Sotrudniki")});
    // A group that does not exist: nothing changes.
    std::vector<GROUP_USERS_INFO_0> bad{{QStringLiteral("stud")}, {QStringLiteral("no_such_group")}};
    EXPECT_EQ(NetUserSetGroups(QString(), login, 0, reinterpret_cast<LPBYTE>(bad.data()), 2), NERR_GroupNotFound);
    EXPECT_EQ(groupsOf(kind(), login), QStringList{QStringLiteral("Sotrudniki")});
    // Other members of a group stay in it.
    const QString other = freshLogin("grp");
    USER_INFO_2 v = accountData(other, QStringLiteral("Gr0ups"));
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&v), nullptr), NERR_Success);
    ASSERT_EQ(NetGroupAddUser(QString(), QStringLiteral("Sotrudniki"), other), NERR_Success);
    ASSERT_EQ(NetUserSetGroups(QString(), login, 0, nullptr, 0), NERR_Success);
    EXPECT_TRUE(groupsOf(kind(), login).isEmpty());
    EXPECT_EQ(groupsOf(kind(), other), QStringList{QStringLiteral("Sotrudniki")});
}

INSTANTIATE_TEST_SUITE_P(BothKinds, NetApi, ::testing::Values(TDirectoryKind::ActiveDirectory, TDirectoryKind::Rfc2307),
                         [](const auto &info) {
                             return info.param == TDirectoryKind::ActiveDirectory ? std::string("DomainStyle")
                                                                                  : std::string("Rfc2307");
                         });

TEST(NetApiDomain, UnicodePwdIsTheQuotedPasswordInUtf16) {
    EXPECT_EQ(unicodePwdValue(QStringLiteral("Ab1")), std::string("\"\0A\0b\0001\0\"\0", 10));
    TNetApiSettings s = directorySettings(TDirectoryKind::ActiveDirectory);
    s.passwordMode = TPasswordMode::UnicodePwd;
    SetNetApiSettings(s);
    const QString login = freshLogin("uni");
    USER_INFO_2 u = accountData(login, QStringLiteral("Un1cod"));
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success) << NetApiLastError().toStdString();
    QString out;
    const Directory &d = directory();
    ASSERT_EQ(ldapTool(QStringLiteral("ldapsearch"),
                       {QStringLiteral("-LLL"), QStringLiteral("-b"), d.usersBase(TDirectoryKind::ActiveDirectory),
                        QStringLiteral("(sAMAccountName=%1)").arg(login), QStringLiteral("unicodePwd")},
                       &out, d.appDn, d.password),
              0);
    const QByteArray expected = QByteArray::fromStdString(unicodePwdValue(QStringLiteral("Un1cod"))).toBase64();
    EXPECT_TRUE(out.contains(QStringLiteral("unicodePwd:: ") + QString::fromLatin1(expected))) << out.toStdString();
    // A new password replaces it the same way.
    u.usri2_password = QStringLiteral("Tw0th3");
    ASSERT_EQ(NetUserSetInfo(QString(), login, 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success);
    ASSERT_EQ(ldapTool(QStringLiteral("ldapsearch"),
                       {QStringLiteral("-LLL"), QStringLiteral("-b"), d.usersBase(TDirectoryKind::ActiveDirectory),
                        QStringLiteral("(sAMAccountName=%1)").arg(login), QStringLiteral("unicodePwd")},
                       &out, d.appDn, d.password),
              0);
    EXPECT_TRUE(out.contains(QString::fromLatin1(QByteArray::fromStdString(unicodePwdValue(QStringLiteral("Tw0th3"))).toBase64())));
    ResetNetApiSettings();
}

TEST(NetApiText, FilterAndDnValuesAreEscaped) {
    EXPECT_EQ(ldapFilterValue(QStringLiteral("a*b(c)\\d")), "a\\2ab\\28c\\29\\5cd");
    EXPECT_EQ(ldapFilterValue(QStringLiteral("Иванов")), QStringLiteral("Иванов").toStdString());
    EXPECT_EQ(ldapDnValue(QStringLiteral("a,b+c\"d\\e<f>g;h=i")), "a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h\\=i");
    EXPECT_EQ(ldapDnValue(QStringLiteral("#x ")), "\\#x\\ ");
    EXPECT_EQ(ldapDnValue(QStringLiteral(" x")), "\\ x");
}

// The bind password: asked once, remembered for the session, forgotten when the server rejects it.
TEST(NetApiPassword, AskedOncePerSessionAndForgottenWhenRejected) {
    TNetApiSettings s = directorySettings(TDirectoryKind::Rfc2307);
    qunsetenv("KALMORA_LDAP_PASSWORD");
    ResetNetApiSettings();
    SetNetApiSettings(s);
    int asked = 0;
    QString answer = directory().password;
    bool cancel = false;
    SetNetApiPasswordPrompt([&](const QString &bindDn) -> std::optional<QString> {
        ++asked;
        EXPECT_EQ(bindDn, directory().appDn);
        if (cancel)
            return std::nullopt;
        return answer;
    });
    EXPECT_EQ(enumerate().status, NERR_Success);
    EXPECT_EQ(enumerate().status, NERR_Success);
    EXPECT_EQ(asked, 1);
    NetApiForgetPassword();
    answer = QStringLiteral("wrong");
    EXPECT_EQ(enumerate().status, ERROR_LOGON_FAILURE);
    answer = directory().password;
    EXPECT_EQ(enumerate().status, NERR_Success);
    EXPECT_EQ(asked, 3) << "a rejected password is asked again";
    NetApiForgetPassword();
    cancel = true;
    EXPECT_EQ(enumerate().status, ERROR_CANCELLED);
    SetNetApiPasswordPrompt({});
    NetApiForgetPassword();
    EXPECT_EQ(enumerate().status, ERROR_LOGON_FAILURE) << "no password and nobody to ask";
    ResetNetApiSettings();
}

// A trace switched on in the library shows nothing of what the account functions send.
TEST(NetApiPassword, NeverReachesTheLibraryTrace) {
    SetNetApiSettings(directorySettings(TDirectoryKind::ActiveDirectory));
    const QString path = privateDir() + QStringLiteral("/trace.txt");
    fflush(stderr);
    const int saved = dup(2);
    FILE *trace = fopen(path.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(trace);
    dup2(fileno(trace), 2);
    int all = -1;
    ldap_set_option(nullptr, LDAP_OPT_DEBUG_LEVEL, &all);
    ber_set_option(nullptr, LBER_OPT_DEBUG_LEVEL, &all);
    // The trace works: a connection made here writes to it.
    LDAP *probe = nullptr;
    ldap_initialize(&probe, directory().uri.toUtf8().constData());
    berval anon{0, nullptr};
    ldap_sasl_bind_s(probe, nullptr, LDAP_SASL_SIMPLE, &anon, nullptr, nullptr, nullptr);
    ldap_unbind_ext_s(probe, nullptr, nullptr);
    const QString login = freshLogin("trace");
    USER_INFO_2 u = accountData(login, QStringLiteral("S3cr3tXq"));
    const NET_API_STATUS added = NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr);
    u.usri2_password = QStringLiteral("S3cr3tYq");
    const NET_API_STATUS changed = NetUserSetInfo(QString(), login, 2, reinterpret_cast<LPBYTE>(&u), nullptr);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(trace);
    int none = 0;
    ldap_set_option(nullptr, LDAP_OPT_DEBUG_LEVEL, &none);
    ber_set_option(nullptr, LBER_OPT_DEBUG_LEVEL, &none);
    EXPECT_EQ(added, NERR_Success);
    EXPECT_EQ(changed, NERR_Success);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("ldap_sasl_bind")) << "the trace was on";
    EXPECT_FALSE(text.contains("S3cr3t"));
    EXPECT_FALSE(text.contains(directory().password.toUtf8()));
    EXPECT_FALSE(text.contains(login.toUtf8())) << "nothing of the account calls is traced";
    ResetNetApiSettings();
}

// SASL EXTERNAL over the server's local socket: no password at all.
TEST(NetApiSasl, ExternalBindOverTheLocalSocketNeedsNoPassword) {
    const QString socket = qEnvironmentVariable("KALMORA_SLAPD_DIR", QStringLiteral("/tmp/kalmora-slapd")) + QStringLiteral("/ldapi");
    if (!QFile::exists(socket))
        GTEST_SKIP() << "the test server has no local socket";
    TNetApiSettings s = directorySettings(TDirectoryKind::Rfc2307);
    qunsetenv("KALMORA_LDAP_PASSWORD");
    s.server = QStringLiteral("ldapi://") + QString::fromLatin1(QUrl::toPercentEncoding(socket));
    s.saslMech = QStringLiteral("EXTERNAL");
    s.bindDn.clear();
    SetNetApiSettings(s);
    SetNetApiPasswordPrompt([](const QString &) -> std::optional<QString> {
        ADD_FAILURE() << "no password is asked";
        return std::nullopt;
    });
    const EnumResult r = enumerate();
    EXPECT_EQ(r.status, NERR_Success) << NetApiLastError().toStdString();
    EXPECT_EQ(seededOnly(r.names).size(), directory().accounts + 1);
    SetNetApiPasswordPrompt({});
    ResetNetApiSettings();
}

} // namespace
