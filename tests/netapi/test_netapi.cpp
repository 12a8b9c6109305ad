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

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace kalmora::test;

namespace {

// A login no other test (nor an earlier repeat of this one) uses.
QString freshLogin(const char *prefix) {
    // Qt's arg with field width 8, base 10 and fill '0' pads the drawn number, so prefix "acct"
    // and a draw of 42 give "acct_00000042". bounded(100000000) draws from 0 to 99999999, so the
    // number always fits the eight digits.
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(QRandomGenerator::global()->bounded(100000000), 8, 10,
                                                                  QLatin1Char('0'));
}

// Builds the level-2 record that the add and set-info calls take. Callers then change single
// fields (the password, comment or full name) to test what each one does. The full name and
// comment are fixed so that tests can read them back from displayName, description, sn and cn.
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

// status holds the last page's call only, and names gathers every page. buffer tells whether the
// last call handed out a buffer at all; the failure tests expect it to be false.
struct EnumResult {
    NET_API_STATUS status = 0;
    QStringList names;
    bool buffer = false;
};

// Pages through NetUserEnum at level 0 with one resume handle. Each call goes on where the
// previous one stopped and returns ERROR_MORE_DATA while more remain, so the loop ends on success
// or on any other status. The default prefmaxlen of 0x1000000 is 16777216 bytes. The small-buffer
// test passes 4000 instead, to force many pages.
EnumResult enumerate(DWORD filter = FILTER_NORMAL_ACCOUNT, DWORD prefmaxlen = 0x1000000) {
    EnumResult r;
    DWORD resume = 0;
    do {
        LPBYTE buf = nullptr;
        DWORD read = 0, total = 0;
        r.status = NetUserEnum(QString(), 0, filter, &buf, prefmaxlen, &read, &total, &resume);
        // This is overwritten on every page, so only the last call's buffer shows here.
        r.buffer = buf != nullptr;
        if (buf) {
            const auto *info = reinterpret_cast<USER_INFO_0 *>(buf);
            for (DWORD i = 0; i < read; ++i)
                r.names << info[i].usri0_name;
            // Each page is freed as soon as it is read. A failed free counts as a test failure,
            // but paging goes on.
            EXPECT_EQ(NetApiBufferFree(buf), NERR_Success);
        }
    } while (r.status == ERROR_MORE_DATA);
    return r;
}

// Each test runs once per schema kind. SetUp points the account functions at the fixture's
// directory for that kind. TearDown restores the default settings, so a test's changes do not
// reach the next test.
class NetApi : public ::testing::TestWithParam<TDirectoryKind> {
protected:
    void SetUp() override { SetNetApiSettings(directorySettings(GetParam())); }
    void TearDown() override { ResetNetApiSettings(); }
    TDirectoryKind kind() const { return GetParam(); }
    bool ad() const { return GetParam() == TDirectoryKind::ActiveDirectory; }
    // Gives the name of the i-th seeded account, padded to at least three digits. For example, i =
    // 7 gives "ad_user_007" in the domain style and "px_user_007" otherwise, and i = 1234 gives
    // "ad_user_1234".
    QString seeded(int i) const {
        return QStringLiteral("%1_user_%2").arg(ad() ? QLatin1String("ad") : QLatin1String("px")).arg(i, 3, 10, QLatin1Char('0'));
    }
};

TEST_P(NetApi, EnumerationPagesPastTheServerLimitAsAnOrdinaryBind) {
    const Directory &d = directory();
    // Requires more than 500 seeded accounts. The test name ties the test to the server's result
    // limit, and only paging can deliver a list that is longer than that limit.
    ASSERT_GT(d.accounts, 500);
    const EnumResult r = enumerate();
    ASSERT_EQ(r.status, NERR_Success) << NetApiLastError().toStdString();
    // The set is compared in size with the list further down, to show that no page repeated a
    // name.
    QSet<QString> names(r.names.begin(), r.names.end());
    for (int i = 1; i <= d.accounts; ++i)
        EXPECT_TRUE(names.contains(seeded(i))) << seeded(i).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("old_account")));
    // Machine accounts are not ordinary accounts; a disabled account still is one.
    EXPECT_FALSE(names.contains(QStringLiteral("PC01$")));
    EXPECT_FALSE(names.contains(QStringLiteral("pc01$")));
    EXPECT_TRUE(names.contains(seeded(10)));
    // If a page had repeated entries, the list would be longer than the set built from it.
    EXPECT_EQ(names.size(), r.names.size()) << "each account once";
    // Every user object, machines included, without the filter.
    const EnumResult all = enumerate(0);
    ASSERT_EQ(all.status, NERR_Success);
    EXPECT_TRUE(all.names.contains(ad() ? QStringLiteral("PC01$") : QStringLiteral("pc01$")));
    EXPECT_TRUE(all.names.contains(seeded(d.accounts)));
}

// The seeded accounts of a list (other tests of the run may add accounts meanwhile).
QStringList seededOnly(const QStringList &names) {
    // The pattern is anchored at both ends. A fresh login from another test, such as
    // "acct_00000042", is dropped, while "px_user_501" and "old_account" stay. filter keeps the
    // list's order, and the comparison below relies on that order.
    static const QRegularExpression seed(QStringLiteral("^((ad|px)_user_[0-9]+|old_account)$"));
    return names.filter(seed);
}

TEST_P(NetApi, SmallBufferHandsTheListOutInPartsThatMakeTheWhole) {
    // The same list is fetched in one large page and in pages capped at 4000 bytes. Both must
    // agree on the seeded accounts, in content and in order.
    const EnumResult whole = enumerate();
    ASSERT_EQ(whole.status, NERR_Success);
    const EnumResult parts = enumerate(FILTER_NORMAL_ACCOUNT, 4000);
    ASSERT_EQ(parts.status, NERR_Success);
    EXPECT_EQ(seededOnly(parts.names), seededOnly(whole.names));
    // accounts + 1 counts every seeded account plus old_account.
    EXPECT_EQ(seededOnly(parts.names).size(), directory().accounts + 1);
}

TEST_P(NetApi, ResultCutShortByTheServerIsAFailureNotAShorterList) {
    TNetApiSettings s = directorySettings(kind());
    // limitedDn is an account whose results the server cuts short. The call must report
    // ERROR_NOT_ENOUGH_QUOTA and hand out neither a buffer nor a partial list.
    s.bindDn = directory().limitedDn;
    SetNetApiSettings(s);
    const EnumResult r = enumerate();
    EXPECT_EQ(r.status, ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(r.buffer);
    EXPECT_TRUE(r.names.isEmpty());
}

TEST_P(NetApi, UnreachableServerWrongPasswordAndBadCallsFail) {
    // what names the case in the trace, and change edits a fresh copy of the settings. expected
    // and why are the status and failure kind the enumeration must give; the add is checked for
    // the same kind. subject is what NetApiLastFailure names: a bind DN, a base, a setting's key,
    // or nothing.
    struct Case {
        const char *what;
        std::function<void(TNetApiSettings &)> change;
        NET_API_STATUS expected;
        TNetApiFailure why;
        QString subject;
    };
    // A container under the users base that the test data does not create, used by the "missing
    // base" case.
    const QString missing = QStringLiteral("ou=nowhere,") + directory().usersBase(kind());
    // Port 1 on loopback serves as the down server for both schemes. A base of two spaces is
    // expected to count as not set, the same as an empty one.
    const std::vector<Case> cases = {
        {"server down", [](TNetApiSettings &s) { s.server = QStringLiteral("ldap://127.0.0.1:1"); }, RPC_S_SERVER_UNAVAILABLE,
         TNetApiFailure::Unreachable, {}},
        {"server down, ldaps", [](TNetApiSettings &s) { s.server = QStringLiteral("ldaps://127.0.0.1:1"); },
         RPC_S_SERVER_UNAVAILABLE, TNetApiFailure::Unreachable, {}},
        {"no server set", [](TNetApiSettings &s) { s.server.clear(); }, RPC_S_SERVER_UNAVAILABLE, TNetApiFailure::NoServer, {}},
        {"wrong password", [](TNetApiSettings &) { qputenv("KALMORA_LDAP_PASSWORD", "wrong"); }, ERROR_LOGON_FAILURE,
         TNetApiFailure::BadCredentials, directory().appDn},
        {"no such bind DN", [](TNetApiSettings &s) { s.bindDn = QStringLiteral("cn=nobody,") + directory().base; },
         ERROR_LOGON_FAILURE, TNetApiFailure::BadCredentials, QStringLiteral("cn=nobody,") + directory().base},
        {"missing base", [&](TNetApiSettings &s) { s.usersBase = missing; }, NERR_InternalError, TNetApiFailure::BaseNotFound,
         missing},
        {"no base set", [](TNetApiSettings &s) { s.usersBase = QStringLiteral("  "); }, NERR_InternalError,
         TNetApiFailure::NoBase, QStringLiteral("UsersBase")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the fixture settings, so only its own change is in effect.
        TNetApiSettings s = directorySettings(kind());
        c.change(s);
        SetNetApiSettings(s);
        const EnumResult r = enumerate();
        EXPECT_EQ(r.status, c.expected) << NetApiLastError().toStdString();
        EXPECT_FALSE(r.buffer);
        EXPECT_EQ(NetApiLastFailure().kind, c.why) << NetApiLastError().toStdString();
        EXPECT_EQ(NetApiLastFailure().subject, c.subject);
        EXPECT_FALSE(NetApiLastError().isEmpty());
        // A fresh login each time, so an add that did get through could not clash with an earlier
        // case.
        USER_INFO_2 u = accountData(freshLogin("down"), QStringLiteral("Ab1cde"));
        // The add must fail, and for the same reason as the enumeration, checked on the next line.
        EXPECT_NE(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success);
        EXPECT_EQ(NetApiLastFailure().kind, c.why) << NetApiLastError().toStdString();
        if (c.why == TNetApiFailure::BaseNotFound) {
            // accountDn finding nothing shows that the add wrote no entry anywhere in the users
            // base.
            EXPECT_TRUE(accountDn(kind(), u.usri2_name).isEmpty()) << "nothing is added anywhere";
        }
    }
    // The groups base alone not set.
    TNetApiSettings noGroups = directorySettings(kind());
    // Everything else stays valid, so the group calls must name GroupsBase as the missing setting.
    noGroups.groupsBase.clear();
    SetNetApiSettings(noGroups);
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("stud"), QStringLiteral("old_account")), NERR_InternalError);
    EXPECT_EQ(NetApiLastFailure().kind, TNetApiFailure::NoBase);
    EXPECT_EQ(NetApiLastFailure().subject, QStringLiteral("GroupsBase"));
    EXPECT_EQ(NetUserSetGroups(QString(), QStringLiteral("old_account"), 0, nullptr, 0), NERR_InternalError);
    EXPECT_EQ(NetApiLastFailure().kind, TNetApiFailure::NoBase);
    // Back to working settings, so the failures that follow come from the arguments alone.
    SetNetApiSettings(directorySettings(kind()));
    LPBYTE buf = nullptr;
    DWORD read = 0, total = 0;
    // Level 1 is refused with ERROR_INVALID_LEVEL; the other tests enumerate at level 0.
    EXPECT_EQ(NetUserEnum(QString(), 1, FILTER_NORMAL_ACCOUNT, &buf, 0x1000000, &read, &total, nullptr), ERROR_INVALID_LEVEL);
    // &read is the address of a local variable, not a buffer handed out by NetUserEnum, and the
    // free must reject it.
    EXPECT_EQ(NetApiBufferFree(&read), ERROR_INVALID_PARAMETER);
    // An empty name, and names with a comma, an asterisk, an equals sign or "..", are each refused
    // with NERR_BadUsername. parm reports the name field as the faulty one.
    for (const QString &bad : {QString(), QStringLiteral("a,b"), QStringLiteral("*"), QStringLiteral("x=y"), QStringLiteral("..")}) {
        USER_INFO_2 u = accountData(bad, QStringLiteral("Ab1cde"));
        DWORD parm = 0;
        EXPECT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), &parm), NERR_BadUsername) << bad.toStdString();
        EXPECT_EQ(parm, USER_NAME_PARMNUM);
    }
    // Filter characters in a name reach the server as plain text: no account matches.
    USER_INFO_2 u = accountData(QStringLiteral("ad_user_00(1)"), QString());
    // Sent unescaped, the parentheses would change the search. Escaped, no account has this name,
    // so the call reports NERR_UserNotFound. The empty password plays no part, because no account
    // is found.
    EXPECT_EQ(NetUserSetInfo(QString(), u.usri2_name, 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_UserNotFound);
}

TEST_P(NetApi, AddSetsTheDataAndPasswordAndAnExistingNameGives2224) {
    const QString login = freshLogin("acct");
    USER_INFO_2 u = accountData(login, QStringLiteral("Qw3rty"));
    // Starts at 99 so that the check below shows the successful add writes 0 into it.
    DWORD parm = 99;
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), &parm), NERR_Success) << NetApiLastError().toStdString();
    EXPECT_EQ(parm, 0u);
    const QString dn = accountDn(kind(), login);
    ASSERT_FALSE(dn.isEmpty());
    // canBind tries a bind as the new entry. The rejected password differs only in its last
    // letter.
    EXPECT_TRUE(canBind(dn, QStringLiteral("Qw3rty")));
    EXPECT_FALSE(canBind(dn, QStringLiteral("Qw3rtz")));
    const QString users = directory().usersBase(kind());
    // The attribute that holds the login depends on the schema: sAMAccountName in the domain
    // style, uid in RFC 2307.
    const QString filter = QStringLiteral("(%1=%2)").arg(ad() ? QStringLiteral("sAMAccountName") : QStringLiteral("uid"), login);
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("displayName")), QStringList{u.usri2_full_name});
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("description")), QStringList{u.usri2_comment});
    // sn is expected to be the first word of the full name set in accountData.
    EXPECT_EQ(ldapValues(users, filter, QStringLiteral("sn")), QStringList{QStringLiteral("Петрова")});
    if (ad()) {
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("userAccountControl")), QStringList{QStringLiteral("66049")});
        // accountData sets TIMEQ_FOREVER, which the directory is expected to store as the largest
        // signed 64-bit number.
        EXPECT_EQ(ldapValues(users, filter, QStringLiteral("accountExpires")), QStringList{QStringLiteral("9223372036854775807")});
        EXPECT_TRUE(dn.startsWith(QStringLiteral("cn=") + login + QLatin1Char(','), Qt::CaseInsensitive));
    } else {
        const QStringList uid = ldapValues(users, filter, QStringLiteral("uidNumber"));
        ASSERT_EQ(uid.size(), 1);
        // The new uidNumber must be greater than 20000 plus the number of seeded accounts.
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
    // An empty comment must remove description rather than store an empty value, as checked
    // further down.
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
    // Set-info with an empty password must leave the previous password working.
    ASSERT_EQ(NetUserSetInfo(QString(), login, 2, reinterpret_cast<LPBYTE>(&w), nullptr), NERR_Success);
    EXPECT_TRUE(canBind(dn, QStringLiteral("N3wpas")));
    // A seeded account with a password of its own.
    USER_INFO_2 old = accountData(QStringLiteral("old_account"), QStringLiteral("Fr3sh1"));
    // old_account comes from the seed data with directory().knownPassword. After set-info, only
    // the new password binds.
    ASSERT_EQ(NetUserSetInfo(QString(), old.usri2_name, 2, reinterpret_cast<LPBYTE>(&old), nullptr), NERR_Success);
    const QString oldDn = accountDn(kind(), QStringLiteral("old_account"));
    EXPECT_TRUE(canBind(oldDn, QStringLiteral("Fr3sh1")));
    EXPECT_FALSE(canBind(oldDn, directory().knownPassword));
    USER_INFO_2 nobody = accountData(freshLogin("nobody"), QStringLiteral("Ab1cde"));
    // Set-info on a login that was never added reports NERR_UserNotFound.
    EXPECT_EQ(NetUserSetInfo(QString(), nobody.usri2_name, 2, reinterpret_cast<LPBYTE>(&nobody), nullptr), NERR_UserNotFound);
}

TEST_P(NetApi, GroupMembershipAddsOnceAndSetsExactlyTheListedGroups) {
    const QString login = freshLogin("grp");
    USER_INFO_2 u = accountData(login, QStringLiteral("Gr0ups"));
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success);
    // A second add to the same group is no error, and the membership list below holds the group
    // once.
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("inet_users"), login), NERR_Success);
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("inet_users"), login), NERR_Success) << "already a member";
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("stud"), login), NERR_Success);
    EXPECT_EQ(groupsOf(kind(), login), (QStringList{QStringLiteral("inet_users"), QStringLiteral("stud")}));
    // An unknown group and an unknown user each give their own status.
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("no_such_group"), login), NERR_GroupNotFound);
    EXPECT_EQ(NetGroupAddUser(QString(), QStringLiteral("stud"), freshLogin("ghost")), NERR_UserNotFound);

    // NetUserSetGroups makes the listed groups the user's groups. Three groups become one in the
    // next call, and the other two are dropped.
    std::vector<GROUP_USERS_INFO_0> three{{QStringLiteral("inet_users")}, {QStringLiteral("stud")}, {QStringLiteral("Students")}};
    ASSERT_EQ(NetUserSetGroups(QString(), login, 0, reinterpret_cast<LPBYTE>(three.data()), 3), NERR_Success)
        << NetApiLastError().toStdString();
    EXPECT_EQ(groupsOf(kind(), login), (QStringList{QStringLiteral("inet_users"), QStringLiteral("stud"), QStringLiteral("Students")}));
    std::vector<GROUP_USERS_INFO_0> one{{QStringLiteral("Sotrudniki")}};
    ASSERT_EQ(NetUserSetGroups(QString(), login, 0, reinterpret_cast<LPBYTE>(one.data()), 1), NERR_Success);
    EXPECT_EQ(groupsOf(kind(), login), QStringList{QStringLiteral("Sotrudniki")});
    // A group that does not exist: nothing changes.
    std::vector<GROUP_USERS_INFO_0> bad{{QStringLiteral("stud")}, {QStringLiteral("no_such_group")}};
    // One unknown group fails the whole call, and the user keeps the single group set before.
    EXPECT_EQ(NetUserSetGroups(QString(), login, 0, reinterpret_cast<LPBYTE>(bad.data()), 2), NERR_GroupNotFound);
    EXPECT_EQ(groupsOf(kind(), login), QStringList{QStringLiteral("Sotrudniki")});
    // Other members of a group stay in it.
    const QString other = freshLogin("grp");
    USER_INFO_2 v = accountData(other, QStringLiteral("Gr0ups"));
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&v), nullptr), NERR_Success);
    ASSERT_EQ(NetGroupAddUser(QString(), QStringLiteral("Sotrudniki"), other), NERR_Success);
    // An empty list (a null buffer and a count of 0) takes the user out of every group. The other
    // member of Sotrudniki keeps that membership.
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
    // "\0001" is \000 followed by the digit 1, which keeps the 1 out of the octal escape. The ten
    // bytes are '"', 'A', 'b', '1' and '"', each followed by a zero byte. The explicit length 10
    // keeps the embedded zero bytes.
    EXPECT_EQ(unicodePwdValue(QStringLiteral("Ab1")), std::string("\"\0A\0b\0001\0\"\0", 10));
    TNetApiSettings s = directorySettings(TDirectoryKind::ActiveDirectory);
    // Only this test turns on the UnicodePwd mode, and it resets the settings at its end.
    s.passwordMode = TPasswordMode::UnicodePwd;
    SetNetApiSettings(s);
    const QString login = freshLogin("uni");
    USER_INFO_2 u = accountData(login, QStringLiteral("Un1cod"));
    ASSERT_EQ(NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr), NERR_Success) << NetApiLastError().toStdString();
    QString out;
    const Directory &d = directory();
    // ldapsearch runs as the application's DN. With -LLL it prints plain LDIF, where a value that
    // is not printable text appears as "attribute:: base64".
    ASSERT_EQ(ldapTool(QStringLiteral("ldapsearch"),
                       {QStringLiteral("-LLL"), QStringLiteral("-b"), d.usersBase(TDirectoryKind::ActiveDirectory),
                        QStringLiteral("(sAMAccountName=%1)").arg(login), QStringLiteral("unicodePwd")},
                       &out, d.appDn, d.password),
              0);
    // The expected value is the same UTF-16 byte string, base64-encoded the way ldapsearch shows
    // it.
    const QByteArray expected = QByteArray::fromStdString(unicodePwdValue(QStringLiteral("Un1cod"))).toBase64();
    EXPECT_TRUE(out.contains(QStringLiteral("unicodePwd:: ") + QString::fromLatin1(expected))) << out.toStdString();
    // A new password replaces it the same way.
    u.usri2_password = QStringLiteral("Tw0th3");
    // Set-info must write the new password as the same kind of quoted UTF-16 value.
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
    // With no password in the environment, the prompt below is the only source of the bind
    // password.
    qunsetenv("KALMORA_LDAP_PASSWORD");
    ResetNetApiSettings();
    SetNetApiSettings(s);
    int asked = 0;
    QString answer = directory().password;
    bool cancel = false;
    // The prompt counts its calls and checks the DN it is asked for. It answers or cancels
    // according to the captured answer and cancel, which the test changes between calls.
    SetNetApiPasswordPrompt([&](const QString &bindDn) -> std::optional<QString> {
        ++asked;
        EXPECT_EQ(bindDn, directory().appDn);
        if (cancel)
            return std::nullopt;
        return answer;
    });
    EXPECT_EQ(enumerate().status, NERR_Success);
    EXPECT_EQ(enumerate().status, NERR_Success);
    // Two calls and one prompt: the password is remembered for the session.
    EXPECT_EQ(asked, 1);
    NetApiForgetPassword();
    answer = QStringLiteral("wrong");
    // With the password forgotten, this call asks (asked becomes 2) and gets "wrong". The server's
    // rejection must drop it, so the next call asks again (3) and gets the right one.
    EXPECT_EQ(enumerate().status, ERROR_LOGON_FAILURE);
    answer = directory().password;
    EXPECT_EQ(enumerate().status, NERR_Success);
    EXPECT_EQ(asked, 3) << "a rejected password is asked again";
    NetApiForgetPassword();
    cancel = true;
    // A cancelled prompt ends the call with ERROR_CANCELLED.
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
    // Flushing before fd 2 is redirected keeps earlier buffered output out of the trace file. The
    // second flush, before the restore, pushes the trace lines into the file.
    fflush(stderr);
    // Keeps a copy of stderr so that fd 2 can be restored afterwards.
    const int saved = dup(2);
    FILE *trace = fopen(path.toLocal8Bit().constData(), "w");
    ASSERT_TRUE(trace);
    dup2(fileno(trace), 2);
    int all = -1;
    // -1 sets every bit of the debug mask in libldap and liblber, which gives the fullest trace.
    ldap_set_option(nullptr, LDAP_OPT_DEBUG_LEVEL, &all);
    ber_set_option(nullptr, LBER_OPT_DEBUG_LEVEL, &all);
    // The trace works: a connection made here writes to it.
    LDAP *probe = nullptr;
    // An anonymous simple bind (an empty berval) on a connection of its own. Its trace lines prove
    // that the trace reaches the file.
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
    // Restores stderr from the saved copy, then closes the copy.
    dup2(saved, 2);
    close(saved);
    fclose(trace);
    int none = 0;
    // Turns the library trace off again for the tests that follow.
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
    // Both calls send the login, so its absence from the file shows that nothing of those calls
    // was traced.
    EXPECT_FALSE(text.contains(login.toUtf8())) << "nothing of the account calls is traced";
    ResetNetApiSettings();
}

// A TCP relay on loopback in front of the test server that keeps every byte the client sends:
// what an eavesdropper on the network would read.
class Eavesdropper {
public:
    // Relays to the port of the given address ("ldap://127.0.0.1:3890" or "ldaps://…").
    explicit Eavesdropper(const QString &target) {
        // Only the target's port is used; the relay always connects to 127.0.0.1.
        m_target = static_cast<quint16>(QUrl(target).port());
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays 0, so the system picks a free port, which getsockname reads back below.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listener, 16) != 0)
            ADD_FAILURE() << "no relay";
        socklen_t len = sizeof a;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The pipe's read end sits in the relay's poll set. The byte that stop writes into it
        // wakes the thread.
        if (::pipe(m_stop) != 0)
            ADD_FAILURE() << "no pipe";
        m_thread = std::thread([this] { run(); });
    }
    // After an explicit stop, the destructor's call returns at once.
    ~Eavesdropper() { stop(); }

    // The relay only copies bytes, so TLS on the ldaps scheme or after StartTLS passes through it
    // unchanged.
    QString uri(const char *scheme) const { return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(m_port); }

    // Ends the relay once every connection made so far has been read to its end (the client
    // closed them all when its call returned).
    void stop() {
        // Once the thread has been joined it is no longer joinable, so later calls return here.
        if (!m_thread.joinable())
            return;
        const char c = 0;
        (void)!::write(m_stop[1], &c, 1);
        // run leaves its loop only when every client side has closed and no connection waits.
        // Joining therefore waits until the client's connections have ended.
        m_thread.join();
        ::close(m_listener);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
    }
    QByteArray sent() const {
        // The relay thread appends under the same mutex, so the copy returned here is consistent.
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    int connections() const {
        std::lock_guard lock(m_mutex);
        return m_connections;
    }

private:
    // client is the accepted socket and server the connection to the real server. An open flag
    // turns false once reading that side reaches its end.
    struct Pair {
        int client, server;
        bool clientOpen = true, serverOpen = true;
    };

    void accept(std::vector<Pair> &pairs) {
        // Called only when poll reports the listener readable, so accept does not block.
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_target);
        // If the real server cannot be reached, the client is dropped and not counted.
        if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(server);
            ::close(client);
            return;
        }
        std::lock_guard lock(m_mutex);
        // Counted under the lock because connections() reads the counter from the test thread.
        ++m_connections;
        pairs.push_back({client, server});
    }

    // Copies what is waiting on one side to the other; false at its end.
    bool pass(int from, int to, bool keep) {
        char buf[16384];
        const ssize_t n = ::read(from, buf, sizeof buf);
        // n <= 0 means end of stream or an error, and either way that side is treated as closed.
        if (n <= 0)
            return false;
        // keep is true only in the client-to-server direction, so m_sent holds just what the
        // client sent.
        if (keep) {
            std::lock_guard lock(m_mutex);
            m_sent.append(buf, n);
        }
        (void)!::write(to, buf, static_cast<size_t>(n));
        return true;
    }

    void run() {
        // pairs belongs to this thread alone. Only m_sent and m_connections are shared, under
        // m_mutex.
        std::vector<Pair> pairs;
        bool stopping = false;
        for (;;) {
            // Index 0 is the listener and index 1 the stop pipe. For pair i, the client is at 2+2i
            // and the server at 3+2i; pair 1's client, for example, is fds[4]. A closed side gets
            // -1, which poll skips, so the indices stay aligned.
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            for (const Pair &p : pairs) {
                fds.push_back({p.clientOpen ? p.client : -1, POLLIN, 0});
                fds.push_back({p.serverOpen ? p.server : -1, POLLIN, 0});
            }
            // Stopping: nothing more waits to be accepted, and every client has closed.
            const bool busy = std::any_of(pairs.begin(), pairs.end(), [](const Pair &p) { return p.clientOpen; });
            // Once stopping, a poll with zero timeout checks the listener for a connection not yet
            // accepted. The loop ends only when there is none.
            if (stopping && !busy) {
                pollfd pending{m_listener, POLLIN, 0};
                if (::poll(&pending, 1, 0) <= 0)
                    break;
            }
            // Blocks until there is activity. The stop byte is never read, so after stop the pipe
            // stays readable and each round returns at once to recheck the exit condition.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                break;
            if (fds[1].revents)
                stopping = true;
            // A pair added by accept in this round has no entry in fds yet, so only the first
            // `polled` pairs are served.
            const std::size_t polled = pairs.size();
            if (fds[0].revents & POLLIN)
                accept(pairs);
            for (std::size_t i = 0; i < polled; ++i) {
                Pair &p = pairs[i];
                // When the client finishes, only the server's write side is shut. Replies still on
                // their way back can then reach the client.
                if (p.clientOpen && (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) && !pass(p.client, p.server, true)) {
                    p.clientOpen = false;
                    ::shutdown(p.server, SHUT_WR);
                }
                if (p.serverOpen && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) && !pass(p.server, p.client, false)) {
                    p.serverOpen = false;
                    ::shutdown(p.client, SHUT_WR);
                }
            }
        }
        // Sockets are closed only here. A side that has ended stays in pairs with its flag off
        // until the relay stops.
        for (const Pair &p : pairs) {
            ::close(p.client);
            ::close(p.server);
        }
    }

    quint16 m_target = 0;
    quint16 m_port = 0;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_sent;
    int m_connections = 0;
};

// The warnings of the account functions written to the program's log.
class NetApiLog {
public:
    NetApiLog() {
        lines().clear();
        // QtMessageHandler is a plain function pointer, so the handler cannot capture this; it
        // writes to the static list instead. While it is installed, other messages are not passed
        // on to the previous handler.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtWarningMsg && context.category && QByteArray(context.category) == "kalmora.netapi")
                lines().append(text);
        });
    }
    // Puts the handler that was in place before back.
    ~NetApiLog() { qInstallMessageHandler(m_previous); }
    // A function-local static shared by every instance; the constructor clears it.
    static QStringList &lines() {
        static QStringList all;
        return all;
    }

private:
    QtMessageHandler m_previous;
};

// The connection to the directory is encrypted unless the settings say otherwise: an eavesdropper
// in front of the server reads the bind password only where an open connection was allowed
// explicitly, and then the log says so every time; TLS with an authority that did not sign the
// server's certificate (or the system's, which did not either) stops before the bind.
TEST(NetApiTransport, EncryptedByDefaultAndOpenOnlyWhenAllowed) {
    const Directory &d = directory();
    ASSERT_FALSE(d.caFile.isEmpty()) << "the fixture's server speaks TLS";
    // ldaps picks the relay's scheme. passwordInClear says whether the bind password may appear in
    // what the relay saw. warnings is the number of log lines expected from the two calls.
    struct Case {
        const char *what;
        bool ldaps;
        std::function<void(TNetApiSettings &)> change;
        NET_API_STATUS expected;
        TNetApiFailure why;
        bool passwordInClear;
        int warnings;
    };
    // Only "StartTLS off, allowed" sends in clear, so it is the only case with the password
    // visible and with warnings, two of them for its two calls.
    const std::vector<Case> cases = {
        {"StartTLS (the default)", false, [](TNetApiSettings &) {}, NERR_Success, TNetApiFailure::None, false, 0},
        {"ldaps", true, [](TNetApiSettings &) {}, NERR_Success, TNetApiFailure::None, false, 0},
        {"StartTLS off, not allowed", false, [](TNetApiSettings &s) { s.startTls = false; }, ERROR_ACCESS_DENIED,
         TNetApiFailure::PlainRefused, false, 0},
        {"StartTLS off, allowed", false,
         [](TNetApiSettings &s) {
             s.startTls = false;
             s.allowPlainBind = true;
         },
         NERR_Success, TNetApiFailure::None, true, 2},
        {"allowed, but StartTLS on", false, [](TNetApiSettings &s) { s.allowPlainBind = true; }, NERR_Success,
         TNetApiFailure::None, false, 0},
        {"StartTLS, untrusted authority", false, [&](TNetApiSettings &s) { s.caCertFile = d.otherCaFile; },
         RPC_S_SERVER_UNAVAILABLE, TNetApiFailure::TlsFailed, false, 0},
        {"StartTLS, the system's authorities", false, [](TNetApiSettings &s) { s.caCertFile.clear(); },
         RPC_S_SERVER_UNAVAILABLE, TNetApiFailure::TlsFailed, false, 0},
        {"ldaps, untrusted authority", true, [&](TNetApiSettings &s) { s.caCertFile = d.otherCaFile; },
         RPC_S_SERVER_UNAVAILABLE, TNetApiFailure::TlsFailed, false, 0},
        {"authority file missing", false, [](TNetApiSettings &s) { s.caCertFile = QStringLiteral("/nonexistent/ca.crt"); },
         RPC_S_SERVER_UNAVAILABLE, TNetApiFailure::TlsFailed, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh relay in front of the fixture server's plain or ldaps port, and
        // the settings point at the relay instead.
        Eavesdropper relay(c.ldaps ? d.ldapsUri : d.uri);
        TNetApiSettings s = directorySettings(TDirectoryKind::Rfc2307);
        s.server = relay.uri(c.ldaps ? "ldaps" : "ldap");
        c.change(s);
        SetNetApiSettings(s);
        NetApiLog log;
        // Two calls: a warning each time.
        const EnumResult first = enumerate();
        // Saved before the add, which overwrites the last failure.
        const TNetApiFailure why = NetApiLastFailure().kind;
        const QString words = NetApiLastError();
        USER_INFO_2 u = accountData(freshLogin("tls"), QStringLiteral("Tr4nsit"));
        const NET_API_STATUS added = NetUserAdd(QString(), 2, reinterpret_cast<LPBYTE>(&u), nullptr);
        // The relay is stopped before sent() is read, so every byte of both calls' connections is
        // in.
        relay.stop();
        EXPECT_EQ(first.status, c.expected) << words.toStdString();
        EXPECT_EQ(why, c.why) << words.toStdString();
        EXPECT_EQ(NetApiLastFailure().kind, c.why) << NetApiLastError().toStdString();
        if (c.expected == NERR_Success) {
            EXPECT_EQ(added, NERR_Success) << NetApiLastError().toStdString();
            // Through the relay, the enumeration is still complete: every seeded account plus
            // old_account.
            EXPECT_EQ(seededOnly(first.names).size(), d.accounts + 1);
        } else {
            EXPECT_EQ(added, c.expected);
            EXPECT_FALSE(first.buffer);
            // The failed add wrote no entry.
            EXPECT_TRUE(accountDn(TDirectoryKind::Rfc2307, u.usri2_name).isEmpty());
        }
        const QByteArray seen = relay.sent();
        EXPECT_EQ(seen.contains(d.password.toUtf8()), c.passwordInClear);
        // The new account's password is visible only on an open connection that was allowed, and
        // only when the add actually went through.
        EXPECT_EQ(seen.contains("Tr4nsit"), c.passwordInClear && c.expected == NERR_Success) << "the new account's password";
        if (c.why == TNetApiFailure::PlainRefused) {
            // The plain bind is refused before any connection is made, so the relay counts none.
            EXPECT_EQ(relay.connections(), 0) << "refused before anything was sent";
        }
        if (c.why == TNetApiFailure::TlsFailed) {
            // TLS failed before the bind, so the application's DN never crossed the relay.
            EXPECT_FALSE(seen.contains(d.appDn.toUtf8())) << "no bind was sent";
        }
        EXPECT_EQ(NetApiLog::lines().size(), c.warnings) << NetApiLog::lines().join(QLatin1Char('\n')).toStdString();
        for (const QString &line : NetApiLog::lines()) {
            // Each warning must say the connection is unencrypted, and none may quote the bind
            // password.
            EXPECT_TRUE(line.contains(QStringLiteral("without encryption"))) << line.toStdString();
            EXPECT_FALSE(line.contains(d.password)) << line.toStdString();
        }
    }
    ResetNetApiSettings();
}

// SASL EXTERNAL over the server's local socket: no password at all.
TEST(NetApiSasl, ExternalBindOverTheLocalSocketNeedsNoPassword) {
    // The socket lives in KALMORA_SLAPD_DIR, or in /tmp/kalmora-slapd when that variable is unset.
    // Without the socket the test is skipped.
    const QString socket = qEnvironmentVariable("KALMORA_SLAPD_DIR", QStringLiteral("/tmp/kalmora-slapd")) + QStringLiteral("/ldapi");
    if (!QFile::exists(socket))
        GTEST_SKIP() << "the test server has no local socket";
    TNetApiSettings s = directorySettings(TDirectoryKind::Rfc2307);
    qunsetenv("KALMORA_LDAP_PASSWORD");
    // An ldapi URL carries the socket path percent-encoded in its host part, so the slashes become
    // %2F.
    s.server = QStringLiteral("ldapi://") + QString::fromLatin1(QUrl::toPercentEncoding(socket));
    s.saslMech = QStringLiteral("EXTERNAL");
    // An EXTERNAL bind takes its identity from the connection, so no bind DN is set.
    s.bindDn.clear();
    SetNetApiSettings(s);
    // This prompt fails the test if it is ever called.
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
