/*
 * Reads the test directory's state file once into a static Directory and runs the OpenLDAP
 * command-line tools against it. ldapTool() is the single path to the server: it adds the URI,
 * simple auth and required StartTLS, passes any bind password through a temporary file, and has
 * the tool demand the run's certificate. ldapValues() parses the LDIF that ldapsearch prints.
 * accountDn() and groupsOf() build their filters on top of it. canBind() goes by ldapwhoami's exit
 * code, and directorySettings() gives the program's settings for the same server.
 */
#include "testldap.h"

#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalmora::test {

QString Directory::kindBase(TDirectoryKind kind) const {
    // For example, ActiveDirectory with base "ou=run-1,dc=kalmora,dc=test" gives
    // "ou=ad,ou=run-1,dc=kalmora,dc=test"; every other kind gets ou=posix.
    return (kind == TDirectoryKind::ActiveDirectory ? QStringLiteral("ou=ad,") : QStringLiteral("ou=posix,")) + base;
}

const Directory &directory() {
    // Filled on the first call only. A missing state file fails the test that made that call and
    // leaves an empty Directory that later calls get without a retry.
    static const Directory d = [] {
        Directory r;
        QFile f(qEnvironmentVariable("KALMORA_LDAP_STATE"));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no test directory: run the tests through CTest (the testldap_setup fixture makes it)";
            return r;
        }
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // This skips lines without '=' and lines that start with one. The value keeps
            // everything after the first '=', so DNs with their own '=' stay whole; unknown keys
            // are ignored.
            if (eq <= 0)
                continue;
            const QString key = line.left(eq), value = line.mid(eq + 1);
            if (key == QLatin1String("URI")) r.uri = value;
            else if (key == QLatin1String("LDAPS_URI")) r.ldapsUri = value;
            else if (key == QLatin1String("CA_FILE")) r.caFile = value;
            else if (key == QLatin1String("OTHER_CA_FILE")) r.otherCaFile = value;
            else if (key == QLatin1String("BASE")) r.base = value;
            else if (key == QLatin1String("APP_DN")) r.appDn = value;
            else if (key == QLatin1String("LIMITED_DN")) r.limitedDn = value;
            else if (key == QLatin1String("PASSWORD")) r.password = value;
            else if (key == QLatin1String("KNOWN_PASSWORD")) r.knownPassword = value;
            else if (key == QLatin1String("ACCOUNTS")) r.accounts = value.toInt();
        }
        return r;
    }();
    return d;
}

TNetApiSettings directorySettings(TDirectoryKind kind) {
    const Directory &d = directory();
    // Set on every call, since the settings name only the bind DN and the password is read from
    // this variable.
    qputenv("KALMORA_LDAP_PASSWORD", d.password.toUtf8());
    TNetApiSettings s;
    s.server = d.uri;
    s.kind = kind;
    s.usersBase = d.usersBase(kind);
    s.groupsBase = d.groupsBase(kind);
    s.bindDn = d.appDn;
    s.passwordMode = TPasswordMode::PasswordModify;
    s.startTls = true;
    s.caCertFile = d.caFile;
    s.timeoutSeconds = 20;
    return s;
}

int ldapTool(const QString &tool, const QStringList &arguments, QString *out, const QString &bindDn,
             const QString &password) {
    // -ZZ makes the tool stop unless StartTLS succeeds, so a run never falls back to plain text.
    QStringList args{QStringLiteral("-H"), directory().uri, QStringLiteral("-x"), QStringLiteral("-ZZ")};
    // Opened only when there is a bind DN; without one the tool binds anonymously. The file is
    // removed when `secret` goes out of scope, after the tool has finished.
    QTemporaryFile secret(privateDir() + QStringLiteral("/ldappw.XXXXXX"));
    if (!bindDn.isEmpty()) {
        if (!secret.open())
            return -1;
        secret.write(password.toUtf8());
        // Flushed so the file holds the whole password before the tool reads it through -y.
        secret.flush();
        args << QStringLiteral("-D") << bindDn << QStringLiteral("-y") << secret.fileName();
    }
    args += arguments;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LDAPTLS_CACERT"), directory().caFile);
    env.insert(QStringLiteral("LDAPTLS_REQCERT"), QStringLiteral("demand"));
    p.setProcessEnvironment(env);
    // stderr is merged, so *out also carries the tool's error text for the failure messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    // A timeout (above) or a crash gives -1, which no tool exit code can be mistaken for.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList ldapValues(const QString &base, const QString &filter, const QString &attribute) {
    QString out;
    const Directory &d = directory();
    // -LLL drops comments and the version line, ldif-wrap=no keeps each value on one line for the
    // line parser below, and 200-entry pages get past the bind's 500-entry limit.
    const int rc = ldapTool(QStringLiteral("ldapsearch"),
                            {QStringLiteral("-LLL"), QStringLiteral("-o"), QStringLiteral("ldif-wrap=no"),
                             QStringLiteral("-E"), QStringLiteral("pr=200/noprompt"), QStringLiteral("-b"), base, filter,
                             attribute},
                            &out, d.appDn, d.password);
    // A non-fatal check: a failed search still returns whatever lines were printed.
    EXPECT_EQ(rc, 0) << out.toStdString();
    QStringList values;
    const QString prefix = attribute + QLatin1Char(':');
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        // The attribute is matched case-insensitively, so "dn: uid=x,ou=people,…" gives
        // "uid=x,ou=people,…". A double colon marks a base64 value.
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            QString v = line.mid(prefix.size());
            if (v.startsWith(QLatin1Char(':')))   // base64
                v = QString::fromUtf8(QByteArray::fromBase64(v.mid(1).trimmed().toLatin1()));
            values << v.trimmed();
        }
    }
    return values;
}

QString accountDn(TDirectoryKind kind, const QString &login) {
    const Directory &d = directory();
    const QString filter = kind == TDirectoryKind::ActiveDirectory ? QStringLiteral("(sAMAccountName=%1)").arg(login)
                                                                    : QStringLiteral("(uid=%1)").arg(login);
    const QStringList dns = ldapValues(d.usersBase(kind), filter, QStringLiteral("dn"));
    // Only the first DN is returned when several entries match.
    return dns.isEmpty() ? QString() : dns.first();
}

bool canBind(const QString &dn, const QString &password) {
    return ldapTool(QStringLiteral("ldapwhoami"), {}, nullptr, dn, password) == 0;
}

QStringList groupsOf(TDirectoryKind kind, const QString &login) {
    const Directory &d = directory();
    QString filter;
    // Active Directory groups list members by DN, so the login's DN is looked up first; posix
    // groups hold the bare login in memberUid.
    if (kind == TDirectoryKind::ActiveDirectory)
        filter = QStringLiteral("(member=%1)").arg(accountDn(kind, login));
    else
        filter = QStringLiteral("(memberUid=%1)").arg(login);
    QStringList groups = ldapValues(d.groupsBase(kind), filter, QStringLiteral("cn"));
    // Sorted without case so tests can compare against a fixed list whatever order the server
    // returns.
    groups.sort(Qt::CaseInsensitive);
    return groups;
}

} // namespace kalmora::test
