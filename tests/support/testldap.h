#pragma once
// The directory of one test run on the local slapd (tests/support/testldap.sh): its subtree with
// both kinds of account base, the binds of the program, and the LDAP tools run against it.
#include "netapi.h"

#include <QString>
#include <QStringList>

namespace kalmora::test {

struct Directory {
    QString uri;            // "ldap://127.0.0.1:3890", with StartTLS
    QString ldapsUri;       // "ldaps://127.0.0.1:6360"
    QString caFile;         // the authority that signed the server's certificate
    QString otherCaFile;    // an authority that signed nothing of the server
    QString base;           // "ou=run-…,dc=kalmora,dc=test"
    QString appDn;          // writes accounts; searches return at most 500 entries unless paged
    QString limitedDn;      // paged searches cut at 300 entries
    QString password;       // of both binds
    QString knownPassword;  // of the seeded account old_account
    int accounts = 0;       // ordinary seeded accounts of each kind, besides old_account

    // ou=ad or ou=posix of the run.
    QString kindBase(TDirectoryKind kind) const;
    QString usersBase(TDirectoryKind kind) const { return QStringLiteral("ou=people,") + kindBase(kind); }
    QString groupsBase(TDirectoryKind kind) const { return QStringLiteral("ou=groups,") + kindBase(kind); }
};

// The run's directory (from the state file that the testldap fixture wrote).
const Directory &directory();

// Settings of the account functions for one kind, bound as the program's account (the password
// in KALMORA_LDAP_PASSWORD, set here) over StartTLS, trusting the run's authority. The test
// server checks binds against userPassword, so the password is written with the Password Modify
// operation for both kinds.
TNetApiSettings directorySettings(TDirectoryKind kind);

// Runs an LDAP tool (ldapsearch, ldapwhoami, …) with the given arguments and "-H uri -x -ZZ"
// (StartTLS, required, with the run's authority); bindDn and password, when given, are passed
// with -D and a password file. Returns its exit code; its output goes to *out.
int ldapTool(const QString &tool, const QStringList &arguments, QString *out = nullptr,
             const QString &bindDn = QString(), const QString &password = QString());

// The values of one attribute of the entries that match, read as the program's account.
QStringList ldapValues(const QString &base, const QString &filter, const QString &attribute);
// The DN of the account of that login in one kind's users base (empty when none).
QString accountDn(TDirectoryKind kind, const QString &login);
// Whether a simple bind with this DN and password succeeds (ldapwhoami).
bool canBind(const QString &dn, const QString &password);
// The groups (their cn) of one kind's groups base that list the login as a member.
QStringList groupsOf(TDirectoryKind kind, const QString &login);

} // namespace kalmora::test
