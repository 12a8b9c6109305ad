/*
 * Implements Windows-style account calls (listing users, adding and changing accounts, setting
 * group membership) on top of an LDAP directory, which is either a domain directory or an RFC 2307
 * one. Each call builds a Session from the current settings, opens and binds it, finds entries by
 * paged subtree searches and writes with LDAP add and modify requests; the session unbinds when
 * the call returns. The settings, the password prompt and a remembered bind password are process
 * state behind one mutex, while the last error text and failure kind are kept per thread. Buffers
 * handed to callers are recorded so that NetApiBufferFree can release each one with the matching
 * delete.
 */
#include "netapi.h"

#include "ldaptext.h"
#include "regini.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <ldap.h>
#include <lber.h>
#include <sasl/sasl.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

Q_LOGGING_CATEGORY(lcNetApi, "kalmora.netapi")

namespace {

// The system's store of certificate authorities (the ca-certificates package), used when
// neither the settings nor the system's LDAP configuration name one.
constexpr const char *systemCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// ---- process state ---------------------------------------------------------------------------

std::mutex stateMutex;
// Settings are read from the program's stored settings on first use and kept until they are set or
// reset.
std::optional<TNetApiSettings> currentSettings;
TNetApiPasswordPrompt passwordPrompt;
// Holds a bind password given at the prompt, but only after it bound successfully. It is dropped
// when the server or bind DN changes, and on a bind rejected for bad credentials.
std::optional<QString> rememberedPassword;
// Every buffer handed out by allocateBuffer, keyed by its address, with the deleter that matches
// its element type.
std::unordered_map<void *, void (*)(void *)> buffers;
// These are per thread, so calls on different threads each read their own error through
// NetApiLastError and NetApiLastFailure.
thread_local QString lastError;
thread_local TNetApiFailureInfo lastFailure;

// A failure the call itself found (no connection involved).
void setLastError(const QString &text) {
    // Server and subject stay empty, since these failures concern no connection.
    lastFailure = {TNetApiFailure::Other, QString(), QString()};
    lastError = text;
}

// Every failure path ends here or in setLastError, so the error text and its kind always change
// together.
void setFailure(TNetApiFailure kind, const QString &server, const QString &subject, const QString &text) {
    lastFailure = {kind, server, subject};
    lastError = text;
}

// Overwrites a text that held a secret before its memory is released.
void wipe(std::string &s) {
    // Writes go through a volatile pointer so they are kept even though the text is cleared right
    // after.
    volatile char *p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

void wipe(QString &s) {
    volatile char16_t *p = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < s.size(); ++i)
        p[i] = 0;
    s.clear();
}

TNetApiSettings readStoredSettings() {
    TRegIniFile &store = programSettings();
    const QString section = QStringLiteral("NetApi");
    TNetApiSettings s;
    s.server = store.ReadString(section, QStringLiteral("Server"), QString()).trimmed();
    // Any Kind other than rfc2307 (in any case) means a domain directory, unknown values included.
    const QString kind = store.ReadString(section, QStringLiteral("Kind"), QStringLiteral("ad")).trimmed().toLower();
    s.kind = kind == QLatin1String("rfc2307") ? TDirectoryKind::Rfc2307 : TDirectoryKind::ActiveDirectory;
    s.usersBase = store.ReadString(section, QStringLiteral("UsersBase"), QString());
    // GroupsBase falls back to UsersBase when it is not stored.
    s.groupsBase = store.ReadString(section, QStringLiteral("GroupsBase"), s.usersBase);
    s.bindDn = store.ReadString(section, QStringLiteral("BindDN"), QString());
    s.saslMech = store.ReadString(section, QStringLiteral("SaslMech"), QString());
    // Each default is the field's own initial value, so a key that is not stored keeps it.
    s.startTls = store.ReadBool(section, QStringLiteral("StartTLS"), s.startTls);
    s.allowPlainBind = store.ReadBool(section, QStringLiteral("AllowPlainBind"), s.allowPlainBind);
    s.caCertFile = store.ReadString(section, QStringLiteral("CACertFile"), QString()).trimmed();
    // The password mode defaults by directory kind. Any stored value other than passwd selects
    // unicodePwd.
    const QString defMode = s.kind == TDirectoryKind::Rfc2307 ? QStringLiteral("passwd") : QStringLiteral("unicodePwd");
    const QString mode = store.ReadString(section, QStringLiteral("PasswordMode"), defMode).trimmed().toLower();
    s.passwordMode = mode == QLatin1String("passwd") ? TPasswordMode::PasswordModify : TPasswordMode::UnicodePwd;
    s.uidNumberMin = store.ReadInteger(section, QStringLiteral("UidNumberMin"), s.uidNumberMin);
    s.gidNumber = store.ReadInteger(section, QStringLiteral("GidNumber"), s.gidNumber);
    s.homeDirectory = store.ReadString(section, QStringLiteral("HomeDirectory"), s.homeDirectory);
    s.pageSize = store.ReadInteger(section, QStringLiteral("PageSize"), s.pageSize);
    s.timeoutSeconds = store.ReadInteger(section, QStringLiteral("Timeout"), s.timeoutSeconds);
    return s;
}

// ---- LDAP result codes ---------------------------------------------------------------------

NET_API_STATUS statusOf(int rc) {
    // Maps LDAP results to the Windows-style status codes that callers test, e.g.
    // LDAP_NO_SUCH_OBJECT reads as NERR_UserNotFound, a constraint violation as
    // NERR_PasswordTooShort, and any unlisted code as NERR_InternalError.
    switch (rc) {
    case LDAP_SUCCESS:
        return NERR_Success;
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
        return ERROR_ACCESS_DENIED;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
        return ERROR_LOGON_FAILURE;
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
    case LDAP_TIMEOUT:
    case LDAP_UNAVAILABLE:
    case LDAP_BUSY:
        return RPC_S_SERVER_UNAVAILABLE;
    case LDAP_SIZELIMIT_EXCEEDED:
    case LDAP_ADMINLIMIT_EXCEEDED:
    case LDAP_TIMELIMIT_EXCEEDED:
        return ERROR_NOT_ENOUGH_QUOTA;
    case LDAP_ALREADY_EXISTS:
        return NERR_UserExists;
    case LDAP_NO_SUCH_OBJECT:
        return NERR_UserNotFound;
    case LDAP_CONSTRAINT_VIOLATION:
        return NERR_PasswordTooShort;
    case LDAP_OBJECT_CLASS_VIOLATION:
    case LDAP_INVALID_SYNTAX:
    case LDAP_UNDEFINED_TYPE:
    case LDAP_INVALID_DN_SYNTAX:
    case LDAP_NAMING_VIOLATION:
    case LDAP_PARAM_ERROR:
        return ERROR_INVALID_PARAMETER;
    case LDAP_UNWILLING_TO_PERFORM:
    case LDAP_NOT_SUPPORTED:
    case LDAP_PROTOCOL_ERROR:
        return ERROR_NOT_SUPPORTED;
    case LDAP_NO_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return NERR_InternalError;
    }
}

// ---- modification lists ----------------------------------------------------------------------

class ModList {
public:
    // ModList owns every string, berval and pointer list that its LDAPMod array points into.
    // Deques keep each element's address fixed as more are added, which the stored pointers rely
    // on; for the same reason the list cannot be copied.
    ModList() = default;
    ModList(const ModList &) = delete;
    ModList &operator=(const ModList &) = delete;
    // Values can hold passwords, so each one is zeroed before it is released.
    ~ModList() {
        for (std::string &s : m_values)
            wipe(s);
    }

    // op: LDAP_MOD_ADD, LDAP_MOD_REPLACE or LDAP_MOD_DELETE; no values with REPLACE removes it.
    void set(int op, const char *attribute, const std::vector<std::string> &values) {
        std::vector<berval *> &list = m_lists.emplace_back();
        for (const std::string &v : values) {
            const std::string &stored = m_values.emplace_back(v);
            berval &bv = m_bervals.emplace_back();
            bv.bv_val = const_cast<char *>(stored.data());
            bv.bv_len = stored.size();
            list.push_back(&bv);
        }
        // The value list ends in a null pointer. An operation with no values passes a null list
        // instead, which under REPLACE removes the attribute.
        list.push_back(nullptr);
        LDAPMod &mod = m_mods.emplace_back();
        // Values travel as bervals with explicit lengths, so binary data such as the UTF-16
        // password keeps its zero bytes.
        mod.mod_op = op | LDAP_MOD_BVALUES;
        // Only the pointer is stored; callers pass string literals, which outlive the list.
        mod.mod_type = const_cast<char *>(attribute);
        mod.mod_bvalues = values.empty() ? nullptr : list.data();
    }
    void set(int op, const char *attribute, const QString &value) {
        // An empty text becomes an attribute with no values, which removes it under REPLACE.
        if (value.isEmpty())
            set(op, attribute, std::vector<std::string>{});
        else
            set(op, attribute, std::vector<std::string>{value.toStdString()});
    }
    bool empty() const { return m_mods.empty(); }
    // The array is rebuilt and null-terminated on each call. The pointer stays valid until the
    // next call or until the list is destroyed.
    LDAPMod **array() {
        m_array.clear();
        for (LDAPMod &m : m_mods)
            m_array.push_back(&m);
        m_array.push_back(nullptr);
        return m_array.data();
    }

private:
    std::deque<std::string> m_values;
    std::deque<berval> m_bervals;
    std::deque<std::vector<berval *>> m_lists;
    std::deque<LDAPMod> m_mods;
    std::vector<LDAPMod *> m_array;
};

// ---- one connection --------------------------------------------------------------------------

struct Entry {
    std::string dn;
    std::unordered_map<std::string, std::vector<std::string>> values;   // attribute names lower-case

    // The name must be given in lower case, as search stores it. An absent attribute or one
    // without values gives an empty string.
    std::string first(const char *attribute) const {
        const auto it = values.find(attribute);
        return it == values.end() || it->second.empty() ? std::string() : it->second.front();
    }
};

// One LDAP connection for one API call. open resolves the URI, checks the settings, sets up TLS
// and binds, and the destructor unbinds. Every failure goes through fail, which sets the thread's
// error text and failure kind and returns the matching status.
class Session {
public:
    explicit Session(const TNetApiSettings &s) : m_s(s) {}
    ~Session() {
        if (m_ld)
            ldap_unbind_ext_s(m_ld, nullptr, nullptr);
    }
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    const TNetApiSettings &settings() const { return m_s; }
    bool ad() const { return m_s.kind == TDirectoryKind::ActiveDirectory; }
    LDAP *ld() const { return m_ld; }
    // Attribute names are lower case to match the keys that search stores in Entry.
    const char *nameAttribute() const { return ad() ? "samaccountname" : "uid"; }

    NET_API_STATUS open(const QString &servername);
    // A failed call of the library: its words in NetApiLastError, its kind from the result code
    // unless given.
    NET_API_STATUS fail(int rc, const char *what, TNetApiFailure kind = TNetApiFailure::None,
                        const QString &subject = QString()) {
        return fail(rc, QString::fromUtf8(what), kind, subject);
    }
    NET_API_STATUS fail(int rc, const QString &what, TNetApiFailure kind, const QString &subject);

    // Searches below base, page by page; every entry goes to `each`. A result cut short is a failure.
    NET_API_STATUS search(const std::string &base, const std::string &filter, const std::vector<const char *> &attributes,
                          const std::function<void(Entry &&)> &each);
    // The DN of the account or group of that name, or a failure (NERR_UserNotFound / NERR_GroupNotFound).
    NET_API_STATUS findUser(const QString &name, std::string &dn);
    NET_API_STATUS findGroup(const QString &name, std::string &dn);
    // Whether the groups base is set (a failure when not).
    NET_API_STATUS checkGroupsBase();
    std::string userFilter(DWORD filter) const;
    std::string groupFilter() const { return ad() ? "(objectClass=group)" : "(objectClass=posixGroup)"; }
    // The value a group keeps for a member: its DN (domain style) or its login (RFC 2307).
    std::string memberValue(const QString &name, const std::string &dn) const {
        return ad() ? dn : name.toStdString();
    }
    const char *memberAttribute() const { return ad() ? "member" : "memberUid"; }

    NET_API_STATUS setPassword(const std::string &dn, const QString &password);

private:
    NET_API_STATUS startTls();
    NET_API_STATUS setUpTls();
    NET_API_STATUS handshakeFailed(int rc);
    bool reachable() const;
    NET_API_STATUS bind();

    TNetApiSettings m_s;
    QString m_uri;
    QString m_authority;   // what the server's certificate is checked against
    bool m_saslLayerRequired = false;   // a SASL bind on an open connection must encrypt it
    LDAP *m_ld = nullptr;
};

// Sorts an LDAP result into the kinds a caller can act on: server unreachable, bad credentials,
// refused by policy, or anything else.
TNetApiFailure failureOf(int rc) {
    switch (rc) {
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
    case LDAP_TIMEOUT:
    case LDAP_UNAVAILABLE:
    case LDAP_BUSY:
        return TNetApiFailure::Unreachable;
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
        return TNetApiFailure::BadCredentials;
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
    case LDAP_INSUFFICIENT_ACCESS:
        return TNetApiFailure::Refused;
    default:
        return TNetApiFailure::Other;
    }
}

NET_API_STATUS Session::fail(int rc, const QString &what, TNetApiFailure kind, const QString &subject) {
    // The text is the step, then the library's text for the code, then the server's diagnostic in
    // parentheses when it sent a non-empty one.
    QString text = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(ldap_err2string(rc)));
    if (m_ld) {
        char *diag = nullptr;
        if (ldap_get_option(m_ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag) == LDAP_OPT_SUCCESS && diag) {
            if (*diag)
                text += QStringLiteral(" (%1)").arg(QString::fromUtf8(diag));
            ldap_memfree(diag);
        }
    }
    if (kind == TNetApiFailure::None)
        kind = failureOf(rc);
    // Credential and policy failures concern the bind, so when no subject is given they name the
    // bind DN.
    const bool aboutTheBind = kind == TNetApiFailure::BadCredentials || kind == TNetApiFailure::Refused;
    setFailure(kind, m_uri, subject.isEmpty() && aboutTheBind ? m_s.bindDn : subject, text);
    return statusOf(rc);
}

NET_API_STATUS Session::open(const QString &servername) {
    // Each open starts this thread's error over, so earlier failures do not linger.
    lastFailure = {};
    lastError.clear();
    // No trace of what is sent, whatever the environment or ldap.conf asks for.
    int zero = 0;
    ldap_set_option(nullptr, LDAP_OPT_DEBUG_LEVEL, &zero);
    ber_set_option(nullptr, LBER_OPT_DEBUG_LEVEL, &zero);

    // A server name passed to the call wins over the configured one; both are trimmed.
    QString uri = servername.trimmed().isEmpty() ? m_s.server.trimmed() : servername.trimmed();
    if (uri.startsWith(QLatin1String("\\\\")))
        uri = uri.mid(2);
    if (uri.isEmpty()) {
        setFailure(TNetApiFailure::NoServer, QString(), QString(), QStringLiteral("no account server is set (NetApi/Server)"));
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (!uri.contains(QLatin1String("://")))
        uri = QStringLiteral("ldap://") + uri;
    m_uri = uri;
    // This is checked before connecting, since every call searches below the users base.
    if (m_s.usersBase.trimmed().isEmpty()) {
        setFailure(TNetApiFailure::NoBase, uri, QStringLiteral("UsersBase"),
                   QStringLiteral("no users base is set (NetApi/UsersBase)"));
        return NERR_InternalError;
    }
    const QString scheme = uri.section(QLatin1String("://"), 0, 0).toLower();
    const bool tlsFromStart = scheme == QLatin1String("ldaps");
    const bool startTlsWanted = scheme == QLatin1String("ldap") && m_s.startTls;
    // An open connection over the network: only when the settings say so, or when the SASL
    // mechanism encrypts it itself.
    const bool unencrypted = scheme == QLatin1String("ldap") && !m_s.startTls;
    // Plain ldap without StartTLS is refused unless AllowPlainBind is set. A SASL mechanism is
    // still let through, but its bind must then bring its own encryption layer.
    if (unencrypted && !m_s.allowPlainBind) {
        if (m_s.saslMech.isEmpty()) {
            setFailure(TNetApiFailure::PlainRefused, uri, QString(),
                       QStringLiteral("refused to connect to %1 without encryption: StartTLS is off and "
                                      "NetApi/AllowPlainBind is not set")
                           .arg(uri));
            return ERROR_ACCESS_DENIED;
        }
        m_saslLayerRequired = true;
    }

    int rc = ldap_initialize(&m_ld, uri.toUtf8().constData());
    if (rc != LDAP_SUCCESS)
        return fail(rc, "connecting", TNetApiFailure::Unreachable);
    ldap_set_option(m_ld, LDAP_OPT_DEBUG_LEVEL, &zero);
    int version = LDAP_VERSION3;
    ldap_set_option(m_ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Referrals are not followed, so every operation stays on the server that was bound.
    ldap_set_option(m_ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // The connect timeout and the operation timeout both use Timeout seconds, at least 1.
    timeval tv{std::max(1, m_s.timeoutSeconds), 0};
    ldap_set_option(m_ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
    ldap_set_option(m_ld, LDAP_OPT_TIMEOUT, &tv);
    // The TLS context is prepared on the handle before any connection is made, whether ldaps or
    // StartTLS.
    if (tlsFromStart || startTlsWanted) {
        const NET_API_STATUS st = setUpTls();
        if (st != NERR_Success)
            return st;
    }
    if (startTlsWanted) {
        const NET_API_STATUS st = startTls();
        if (st != NERR_Success)
            return st;
    } else if (tlsFromStart) {
        // The connection and its handshake now, so that a failure is told apart from a refused bind.
        rc = ldap_connect(m_ld);
        if (rc != LDAP_SUCCESS)
            return reachable() ? handshakeFailed(rc) : fail(rc, "connecting", TNetApiFailure::Unreachable);
    }
    if (unencrypted && m_s.allowPlainBind)
        qCWarning(lcNetApi).noquote() << QStringLiteral(
                                             "connection to %1 without encryption (NetApi/AllowPlainBind): the bind "
                                             "password and the accounts' data travel in clear")
                                             .arg(uri);
    return bind();
}

NET_API_STATUS Session::setUpTls() {
    // The certificate is always checked, whatever ldap.conf, ~/.ldaprc or LDAPTLS_REQCERT say.
    int demand = LDAP_OPT_X_TLS_DEMAND;
    ldap_set_option(m_ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
    // The authority comes from CACertFile in the settings, else from whatever the LDAP
    // configuration already names, else from the system bundle.
    QString authority = m_s.caCertFile;
    if (authority.isEmpty()) {
        // The system's: what its LDAP configuration names, else the system's store.
        char *file = nullptr, *dir = nullptr;
        ldap_get_option(m_ld, LDAP_OPT_X_TLS_CACERTFILE, &file);
        ldap_get_option(m_ld, LDAP_OPT_X_TLS_CACERTDIR, &dir);
        const bool configured = (file && *file) || (dir && *dir);
        if (file)
            ldap_memfree(file);
        if (dir)
            ldap_memfree(dir);
        if (!configured)
            authority = QString::fromLatin1(systemCaBundle);
    }
    // This text goes into the handshake failure message to say which authorities were tried.
    m_authority = authority.isEmpty() ? QStringLiteral("the authorities of the system's ldap.conf") : authority;
    if (!authority.isEmpty()) {
        // A missing or unreadable file is reported as such, rather than surfacing later as a
        // failed handshake.
        if (!QFileInfo(authority).isReadable()) {
            setFailure(TNetApiFailure::TlsFailed, m_uri, authority,
                       QStringLiteral("the certificate authority file %1 cannot be read").arg(authority));
            return RPC_S_SERVER_UNAVAILABLE;
        }
        const QByteArray path = QFile::encodeName(authority);
        ldap_set_option(m_ld, LDAP_OPT_X_TLS_CACERTFILE, path.constData());
    }
    int client = 0;
    // A new TLS context is what applies the options set above to this handle. It fails when the
    // authority file cannot be used.
    const int rc = ldap_set_option(m_ld, LDAP_OPT_X_TLS_NEWCTX, &client);
    if (rc != LDAP_OPT_SUCCESS) {
        fail(rc, "preparing TLS (the certificate authority file is not usable)", TNetApiFailure::TlsFailed, authority);
        return RPC_S_SERVER_UNAVAILABLE;
    }
    return NERR_Success;
}

NET_API_STATUS Session::startTls() {
    const int rc = ldap_start_tls_s(m_ld, nullptr, nullptr);
    if (rc == LDAP_SUCCESS)
        return NERR_Success;
    // For connection errors during StartTLS, a server that a probe cannot reach is reported as
    // unreachable, and LDAP_CONNECT_ERROR on a reachable server counts as a failed handshake.
    // Anything else means the server refused StartTLS.
    if (rc == LDAP_SERVER_DOWN || rc == LDAP_CONNECT_ERROR || rc == LDAP_TIMEOUT) {
        if (!reachable())
            return fail(rc, "connecting", TNetApiFailure::Unreachable);
        if (rc == LDAP_CONNECT_ERROR)
            return handshakeFailed(rc);
    }
    return fail(rc, "starting TLS", TNetApiFailure::TlsRefused);
}

// The library tells no more than that the handshake failed; the certificate not signed by the
// authority trusted is what makes it fail, short of a server without any TLS in common.
NET_API_STATUS Session::handshakeFailed(int rc) {
    return fail(rc,
                QStringLiteral("TLS handshake with %1: the server's certificate is not signed by an authority of %2 "
                               "(or not for this host name), or there is no TLS version in common")
                    .arg(m_uri, m_authority),
                TNetApiFailure::TlsFailed, m_s.caCertFile);
}

// Whether the server's address takes connections at all: a connection of its own, closed
// before anything is sent on it.
bool Session::reachable() const {
    LDAPURLDesc *url = nullptr;
    // Host and port are taken from the URI. A missing port defaults to 636 for ldaps and 389
    // otherwise.
    if (ldap_url_parse(m_uri.toUtf8().constData(), &url) != LDAP_URL_SUCCESS || !url)
        return false;
    const QString host = QString::fromUtf8(url->lud_host ? url->lud_host : "");
    int port = url->lud_port;
    if (port == 0)
        port = QString::fromUtf8(url->lud_scheme).compare(QLatin1String("ldaps"), Qt::CaseInsensitive) == 0 ? 636 : 389;
    ldap_free_urldesc(url);
    if (host.isEmpty())
        return false;
    // An IPv6 literal needs brackets inside the URI.
    const QString bracketed = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    LDAP *probe = nullptr;
    // The probe is always plain ldap, so no TLS step can make it fail.
    if (ldap_initialize(&probe, QStringLiteral("ldap://%1:%2").arg(bracketed).arg(port).toUtf8().constData()) !=
        LDAP_SUCCESS)
        return false;
    int zero = 0;
    ldap_set_option(probe, LDAP_OPT_DEBUG_LEVEL, &zero);
    timeval tv{std::max(1, m_s.timeoutSeconds), 0};
    ldap_set_option(probe, LDAP_OPT_NETWORK_TIMEOUT, &tv);
    const bool ok = ldap_connect(probe) == LDAP_SUCCESS;
    ldap_destroy(probe);
    return ok;
}

extern "C" int saslQuiet(LDAP *, unsigned, void *, void *interact) {
    // Every question gets its default answer (the mechanism's own identity).
    auto *in = static_cast<sasl_interact_t *>(interact);
    for (; in && in->id != SASL_CB_LIST_END; ++in) {
        // An absent default becomes an empty answer of length 0.
        in->result = in->defresult ? in->defresult : "";
        in->len = in->defresult ? static_cast<unsigned>(std::strlen(in->defresult)) : 0;
    }
    return LDAP_SUCCESS;
}

NET_API_STATUS Session::bind() {
    if (!m_s.saslMech.isEmpty()) {
        if (m_saslLayerRequired) {
            // Integrity and confidentiality of the mechanism's own layer, or no bind.
            ldap_set_option(m_ld, LDAP_OPT_X_SASL_SECPROPS, "minssf=56");
        }
        const QByteArray mech = m_s.saslMech.toUtf8();
        const int rc = ldap_sasl_interactive_bind_s(m_ld, nullptr, mech.constData(), nullptr, nullptr, LDAP_SASL_QUIET,
                                                    saslQuiet, nullptr);
        if (rc == LDAP_SUCCESS)
            return NERR_Success;
        // A SASL failure counts as unreachable or as bad credentials, and names the mechanism as
        // its subject.
        const TNetApiFailure kind = failureOf(rc) == TNetApiFailure::Unreachable ? TNetApiFailure::Unreachable
                                                                                 : TNetApiFailure::BadCredentials;
        return fail(rc, m_saslLayerRequired ? "binding (SASL with its own encryption)" : "binding", kind, m_s.saslMech);
    }
    if (m_s.bindDn.isEmpty()) {
        // With no bind DN the bind is anonymous: a simple bind with empty credentials.
        berval empty{0, nullptr};
        const int rc = ldap_sasl_bind_s(m_ld, nullptr, LDAP_SASL_SIMPLE, &empty, nullptr, nullptr, nullptr);
        return rc == LDAP_SUCCESS ? NERR_Success : fail(rc, "binding");
    }
    QString password;
    bool prompted = false;
    // The password comes from the KALMORA_LDAP_PASSWORD environment variable, else the remembered
    // one, else the prompt.
    const QString fromEnvironment = qEnvironmentVariable("KALMORA_LDAP_PASSWORD");
    if (!fromEnvironment.isEmpty()) {
        password = fromEnvironment;
    } else {
        TNetApiPasswordPrompt prompt;
        {
            std::lock_guard lock(stateMutex);
            if (rememberedPassword)
                password = *rememberedPassword;
            else
                prompt = passwordPrompt;
        }
        if (password.isEmpty()) {
            // With no prompt installed the call fails at once instead of binding without a
            // password.
            if (!prompt) {
                setFailure(TNetApiFailure::NoPassword, m_uri, m_s.bindDn,
                           QStringLiteral("no bind password for %1").arg(m_s.bindDn));
                return ERROR_LOGON_FAILURE;
            }
            std::optional<QString> answer = prompt(m_s.bindDn);
            // A prompt that returns no value means the user cancelled, which gives
            // ERROR_CANCELLED.
            if (!answer) {
                setFailure(TNetApiFailure::NoPassword, m_uri, m_s.bindDn,
                           QStringLiteral("the bind password was not given"));
                return ERROR_CANCELLED;
            }
            password = *answer;
            wipe(*answer);
            prompted = true;
        }
    }
    std::string secret = password.toStdString();
    berval cred{static_cast<ber_len_t>(secret.size()), secret.data()};
    const int rc = ldap_sasl_bind_s(m_ld, m_s.bindDn.toUtf8().constData(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr,
                                    nullptr);
    // The UTF-8 copy is zeroed right after the bind, whatever the result.
    wipe(secret);
    if (rc == LDAP_SUCCESS) {
        // Only a prompted password is remembered, and only once it has bound. An environment
        // password is read again on each call.
        if (prompted) {
            std::lock_guard lock(stateMutex);
            rememberedPassword = password;
        }
        wipe(password);
        return NERR_Success;
    }
    wipe(password);
    // A rejected password is forgotten, so the next call asks again.
    if (rc == LDAP_INVALID_CREDENTIALS)
        NetApiForgetPassword();
    return fail(rc, "binding", TNetApiFailure::None, m_s.bindDn);
}

// Result pages are requested one after another with the paged-results control until the server
// returns an empty cookie. Each entry goes to the callback as soon as it is read.
NET_API_STATUS Session::search(const std::string &base, const std::string &filter,
                               const std::vector<const char *> &attributes, const std::function<void(Entry &&)> &each) {
    std::vector<char *> attrs;
    for (const char *a : attributes)
        attrs.push_back(const_cast<char *>(a));
    attrs.push_back(nullptr);
    // The paged-results cookie for the next page. An empty cookie starts the search, and an empty
    // cookie in a response ends it.
    berval cookie{0, nullptr};
    auto freeCookie = [&cookie] {
        if (cookie.bv_val)
            ldap_memfree(cookie.bv_val);
        cookie = {0, nullptr};
    };
    // The page size is held within 1 to 100000, e.g. 0 becomes 1.
    const int pageSize = std::clamp(m_s.pageSize, 1, 100000);
    for (;;) {
        LDAPControl *page = nullptr;
        // Each page is a new request that carries the cookie from the previous page.
        int rc = ldap_create_page_control(m_ld, pageSize, cookie.bv_val ? &cookie : nullptr, 0, &page);
        if (rc != LDAP_SUCCESS) {
            freeCookie();
            return fail(rc, "searching");
        }
        LDAPControl *controls[] = {page, nullptr};
        LDAPMessage *result = nullptr;
        timeval tv{std::max(1, m_s.timeoutSeconds), 0};
        rc = ldap_search_ext_s(m_ld, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attrs.data(), 0, controls, nullptr,
                               &tv, LDAP_NO_LIMIT, &result);
        ldap_control_free(page);
        // The request is done, so the old cookie is released; the next cookie comes from this
        // response.
        freeCookie();
        if (rc != LDAP_SUCCESS) {
            if (result)
                ldap_msgfree(result);
            if (rc == LDAP_NO_SUCH_OBJECT) {
                // Below a base that is not there: the settings name a base the directory lacks.
                fail(rc, "searching", TNetApiFailure::BaseNotFound, QString::fromStdString(base));
                return NERR_InternalError;
            }
            return fail(rc, "searching");
        }
        for (LDAPMessage *e = ldap_first_entry(m_ld, result); e; e = ldap_next_entry(m_ld, e)) {
            Entry entry;
            if (char *dn = ldap_get_dn(m_ld, e)) {
                entry.dn = dn;
                ldap_memfree(dn);
            }
            BerElement *ber = nullptr;
            for (char *a = ldap_first_attribute(m_ld, e, &ber); a; a = ldap_next_attribute(m_ld, e, ber)) {
                std::string name(a);
                // Names are lower-cased so Entry::first finds them however the server spells them.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
                if (berval **vals = ldap_get_values_len(m_ld, e, a)) {
                    for (berval **v = vals; *v; ++v)
                        entry.values[name].emplace_back((*v)->bv_val, (*v)->bv_len);
                    ldap_value_free_len(vals);
                }
                ldap_memfree(a);
            }
            if (ber)
                ber_free(ber, 0);
            // Entries reach the callback before the page's result code is checked, so a search
            // that fails later has already passed on the earlier entries.
            each(std::move(entry));
        }
        int code = LDAP_SUCCESS;
        LDAPControl **serverControls = nullptr;
        // The last argument makes ldap_parse_result free result, whether parsing succeeds or not.
        rc = ldap_parse_result(m_ld, result, &code, nullptr, nullptr, nullptr, &serverControls, 1);
        if (rc != LDAP_SUCCESS)
            return fail(rc, "searching");
        // A result code other than success, such as a size limit, fails the whole search even
        // though entries were already delivered.
        if (code != LDAP_SUCCESS) {
            if (serverControls)
                ldap_controls_free(serverControls);
            if (code == LDAP_NO_SUCH_OBJECT) {
                fail(code, "searching", TNetApiFailure::BaseNotFound, QString::fromStdString(base));
                return NERR_InternalError;
            }
            return fail(code, "searching");
        }
        LDAPControl *response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, serverControls, nullptr);
        if (response) {
            ber_int_t estimate = 0;
            // The response writes the next page's marker into cookie.
            rc = ldap_parse_pageresponse_control(m_ld, response, &estimate, &cookie);
        }
        if (serverControls)
            ldap_controls_free(serverControls);
        if (response && rc != LDAP_SUCCESS)
            return fail(rc, "searching");
        // An absent response control or an empty cookie means this was the last page.
        if (!cookie.bv_val || cookie.bv_len == 0) {
            freeCookie();
            return NERR_Success;
        }
    }
}

std::string Session::userFilter(DWORD filter) const {
    if (ad()) {
        // Uses the domain's bitwise-AND matching rule on userAccountControl to keep only entries
        // that have the 512 bit set.
        if (filter == FILTER_NORMAL_ACCOUNT)
            return "(&(objectClass=user)(userAccountControl:1.2.840.113556.1.4.803:=512))";
        return "(objectClass=user)";
    }
    // For RFC 2307, normal accounts exclude uids that end in '$'.
    if (filter == FILTER_NORMAL_ACCOUNT)
        return "(&(objectClass=posixAccount)(!(uid=*$)))";
    return "(objectClass=posixAccount)";
}

NET_API_STATUS Session::findUser(const QString &name, std::string &dn) {
    // Example in a domain: the name a*b gives (&(objectClass=user)(samaccountname=a\2ab)).
    const std::string filter = "(&" + userFilter(0) + "(" + nameAttribute() + "=" + ldapFilterValue(name) + "))";
    dn.clear();
    // Only DNs are needed, so the attribute list is "1.1", which asks for no attributes. When
    // several entries match, the first one returned wins.
    const NET_API_STATUS st = search(m_s.usersBase.toStdString(), filter, {"1.1"}, [&dn](Entry &&e) {
        if (dn.empty())
            dn = e.dn;
    });
    if (st != NERR_Success)
        return st;
    if (dn.empty()) {
        setLastError(QStringLiteral("no account %1").arg(name));
        return NERR_UserNotFound;
    }
    return NERR_Success;
}

NET_API_STATUS Session::checkGroupsBase() {
    if (!m_s.groupsBase.trimmed().isEmpty())
        return NERR_Success;
    setFailure(TNetApiFailure::NoBase, m_uri, QStringLiteral("GroupsBase"),
               QStringLiteral("no groups base is set (NetApi/GroupsBase)"));
    return NERR_InternalError;
}

NET_API_STATUS Session::findGroup(const QString &name, std::string &dn) {
    if (const NET_API_STATUS st = checkGroupsBase(); st != NERR_Success)
        return st;
    const std::string value = ldapFilterValue(name);
    // In a domain a group matches by sAMAccountName or by cn; in RFC 2307 it matches by cn only.
    const std::string byName = ad() ? "(|(sAMAccountName=" + value + ")(cn=" + value + "))" : "(cn=" + value + ")";
    const std::string filter = "(&" + groupFilter() + byName + ")";
    dn.clear();
    const NET_API_STATUS st = search(m_s.groupsBase.toStdString(), filter, {"1.1"}, [&dn](Entry &&e) {
        if (dn.empty())
            dn = e.dn;
    });
    if (st != NERR_Success)
        return st == NERR_UserNotFound ? NERR_GroupNotFound : st;
    if (dn.empty()) {
        setLastError(QStringLiteral("no group %1").arg(name));
        return NERR_GroupNotFound;
    }
    return NERR_Success;
}

NET_API_STATUS Session::setPassword(const std::string &dn, const QString &password) {
    int rc;
    // unicodePwd mode replaces the attribute with the quoted UTF-16LE value. The other mode uses
    // the password modify extended operation, with the entry's DN as the user identity.
    if (m_s.passwordMode == TPasswordMode::UnicodePwd) {
        ModList mods;
        mods.set(LDAP_MOD_REPLACE, "unicodePwd", std::vector<std::string>{unicodePwdValue(password)});
        rc = ldap_modify_ext_s(m_ld, dn.c_str(), mods.array(), nullptr, nullptr);
    } else {
        std::string user = dn;
        std::string secret = password.toStdString();
        berval userBv{static_cast<ber_len_t>(user.size()), user.data()};
        berval newBv{static_cast<ber_len_t>(secret.size()), secret.data()};
        berval generated{0, nullptr};
        rc = ldap_passwd_s(m_ld, &userBv, nullptr, &newBv, &generated, nullptr, nullptr);
        wipe(secret);
        // The server may send back a generated password; it is released without being used.
        if (generated.bv_val)
            ber_memfree(generated.bv_val);
    }
    return rc == LDAP_SUCCESS ? NERR_Success : fail(rc, "setting the password");
}

// ---- account data ------------------------------------------------------------------------------

bool validName(const QString &name) {
    // Rejects blank names, control characters, the listed punctuation, and names made only of dots
    // and spaces, e.g. ".." and " . " fail while "a.b" passes.
    if (name.trimmed().isEmpty())
        return false;
    static const QString forbidden = QStringLiteral("\"/\\[]:;|=,+*?<>@");
    bool onlyDots = true;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || forbidden.contains(c))
            return false;
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            onlyDots = false;
    }
    return !onlyDots;
}

QString surnameOf(const USER_INFO_2 &u) {
    const QStringList words = u.usri2_full_name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Takes the first word of the full name, e.g. "A B" gives "A". An empty full name gives the
    // account name.
    return words.isEmpty() ? u.usri2_name : words.first();
}

QString accountControl(DWORD flags) {
    // An account with no type bit gets the normal-account flag, and the flags are written as
    // decimal.
    if ((flags & UF_ACCOUNT_TYPE_MASK) == 0)
        flags |= UF_NORMAL_ACCOUNT;
    return QString::number(flags);
}

// accountExpires: 100-nanosecond intervals since 1601; never = the largest value.
QString accountExpires(DWORD expires) {
    // TIMEQ_FOREVER becomes the largest signed 64-bit value.
    if (expires == TIMEQ_FOREVER)
        return QStringLiteral("9223372036854775807");
    // Unix seconds become 100 ns units since 1601: the seconds from 1601 to 1970 are added, then
    // the sum is multiplied by 10^7, e.g. 0 becomes 116444736000000000.
    return QString::number((static_cast<qint64>(expires) + 11644473600LL) * 10000000LL);
}

// Only level 2 is accepted. parm_err is zeroed first and names the rejected field when there is
// one.
NET_API_STATUS checkInfo(DWORD level, LPBYTE buf, DWORD *parm_err, const USER_INFO_2 *&info) {
    if (parm_err)
        *parm_err = 0;
    if (level != 2)
        return ERROR_INVALID_LEVEL;
    if (!buf)
        return ERROR_INVALID_PARAMETER;
    info = reinterpret_cast<const USER_INFO_2 *>(buf);
    if (!validName(info->usri2_name)) {
        if (parm_err)
            *parm_err = USER_NAME_PARMNUM;
        setLastError(QStringLiteral("not an account name: %1").arg(info->usri2_name));
        return NERR_BadUsername;
    }
    // Only the plain user privilege can be set.
    if (info->usri2_priv != USER_PRIV_USER) {
        if (parm_err)
            *parm_err = USER_PRIV_PARMNUM;
        return ERROR_INVALID_PARAMETER;
    }
    return NERR_Success;
}

// The next free uidNumber of the users base (RFC 2307).
NET_API_STATUS nextUidNumber(Session &s, long long &uid) {
    // The count starts just below the minimum, so an empty base yields uidNumberMin, and values
    // below the minimum or not numeric never count. Example: minimum 10000 with a highest existing
    // 10042 gives 10043.
    long long highest = s.settings().uidNumberMin - 1LL;
    const NET_API_STATUS st = s.search(s.settings().usersBase.toStdString(), "(objectClass=posixAccount)", {"uidNumber"},
                                       [&highest](Entry &&e) {
                                           bool ok = false;
                                           const long long n = QString::fromStdString(e.first("uidnumber")).toLongLong(&ok);
                                           if (ok && n > highest)
                                               highest = n;
                                       });
    // uid is set even when the search failed, so callers must check the status first.
    uid = highest + 1;
    return st;
}

// The attributes of an account written by NetUserAdd and NetUserSetInfo.
void describe(const Session &s, const USER_INFO_2 &u, int op, ModList &mods) {
    // When adding, empty values are skipped. When replacing, they go out as REPLACE with no
    // values, which removes the attribute.
    const bool adding = op == LDAP_MOD_ADD;
    auto put = [&](const char *attribute, const QString &value) {
        if (adding && value.isEmpty())
            return;
        mods.set(op, attribute, value);
    };
    put("sn", surnameOf(u));
    put("displayName", u.usri2_full_name);
    put("description", u.usri2_comment);
    if (s.ad()) {
        put("userAccountControl", accountControl(u.usri2_flags));
        put("accountExpires", accountExpires(u.usri2_acct_expires));
        put("scriptPath", u.usri2_script_path);
        put("homeDirectory", u.usri2_home_dir);
    } else {
        put("cn", u.usri2_full_name.isEmpty() ? u.usri2_name : u.usri2_full_name);
        // On RFC 2307 entries, homeDirectory is written only when non-empty, so a change never
        // removes it.
        if (!u.usri2_home_dir.isEmpty())
            mods.set(op, "homeDirectory", u.usri2_home_dir);
    }
}

TNetApiSettings settingsNow() { return NetApiSettings(); }

template <class T>
LPBYTE allocateBuffer(std::size_t count) {
    // At least one element is allocated, so an empty result still gets a distinct address to
    // register; T's deleter is recorded for NetApiBufferFree.
    T *array = new T[std::max<std::size_t>(count, 1)];
    std::lock_guard lock(stateMutex);
    buffers[array] = [](void *p) { delete[] static_cast<T *>(p); };
    return reinterpret_cast<LPBYTE>(array);
}

} // namespace

// ---- the functions -------------------------------------------------------------------------------

NET_API_STATUS NetUserEnum(const QString &servername, DWORD level, DWORD filter, LPBYTE *bufptr, DWORD prefmaxlen,
                           DWORD *entriesread, DWORD *totalentries, DWORD *resume_handle) {
    // The outputs are cleared first, so on any failure the caller sees a null buffer and zero
    // counts.
    if (bufptr)
        *bufptr = nullptr;
    if (entriesread)
        *entriesread = 0;
    if (totalentries)
        *totalentries = 0;
    if (!bufptr || !entriesread || !totalentries)
        return ERROR_INVALID_PARAMETER;
    if (level != 0)
        return ERROR_INVALID_LEVEL;
    // Only 0 (all accounts) and FILTER_NORMAL_ACCOUNT are accepted.
    if (filter != 0 && filter != FILTER_NORMAL_ACCOUNT)
        return ERROR_INVALID_PARAMETER;
    Session s(settingsNow());
    NET_API_STATUS st = s.open(servername);
    if (st != NERR_Success)
        return st;
    QStringList names;
    st = s.search(s.settings().usersBase.toStdString(), s.userFilter(filter), {s.nameAttribute()},
                  [&names, &s](Entry &&e) {
                      const std::string n = e.first(s.nameAttribute());
                      if (!n.empty())
                          names.append(QString::fromStdString(n));
                  });
    if (st != NERR_Success)
        return st == NERR_UserNotFound ? NERR_InternalError : st;
    // Names are sorted case-insensitively, with ties broken case-sensitively, so the order is the
    // same on each call, e.g. "Bob" comes before "bob".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    // The resume handle is an index into the sorted list; a handle past the end returns no names.
    const std::size_t start = resume_handle ? std::min<std::size_t>(*resume_handle, names.size()) : 0;
    std::size_t end = names.size();
    if (prefmaxlen != MAX_PREFERRED_LENGTH) {
        // What the names would take in the Windows buffer: a pointer and the UTF-16 text each.
        std::size_t used = 0;
        end = start;
        while (end < static_cast<std::size_t>(names.size())) {
            // Example on a 64-bit build: the name "admin" needs 8 + 6 * 2 = 20 bytes.
            const std::size_t need = sizeof(void *) + (names[end].size() + 1) * 2;
            // The first name always goes in, so even a tiny prefmaxlen makes progress.
            if (end > start && used + need > prefmaxlen)
                break;
            used += need;
            ++end;
        }
    }
    LPBYTE buffer = allocateBuffer<USER_INFO_0>(end - start);
    auto *info = reinterpret_cast<USER_INFO_0 *>(buffer);
    for (std::size_t i = start; i < end; ++i)
        info[i - start].usri0_name = names[i];
    *bufptr = buffer;
    *entriesread = static_cast<DWORD>(end - start);
    *totalentries = static_cast<DWORD>(names.size());
    // When names are left, the handle points at the next one and the call returns ERROR_MORE_DATA.
    // Each later call runs the whole search again.
    if (end < static_cast<std::size_t>(names.size())) {
        if (resume_handle)
            *resume_handle = static_cast<DWORD>(end);
        return ERROR_MORE_DATA;
    }
    if (resume_handle)
        *resume_handle = 0;
    return NERR_Success;
}

NET_API_STATUS NetUserAdd(const QString &servername, DWORD level, LPBYTE buf, DWORD *parm_err) {
    const USER_INFO_2 *u = nullptr;
    NET_API_STATUS st = checkInfo(level, buf, parm_err, u);
    if (st != NERR_Success)
        return st;
    Session s(settingsNow());
    st = s.open(servername);
    if (st != NERR_Success)
        return st;
    // The name is checked across the whole users base, not only where the new entry would go.
    std::string existing;
    // An account of that name anywhere gives NERR_UserExists. Any status other than not-found is
    // passed through unchanged.
    st = s.findUser(u->usri2_name, existing);
    if (st == NERR_Success) {
        setLastError(QStringLiteral("the account %1 exists").arg(u->usri2_name));
        return NERR_UserExists;
    }
    if (st != NERR_UserNotFound)
        return st;
    lastFailure = {};   // no such account yet: as it should be
    lastError.clear();

    ModList mods;
    std::string dn;
    const std::string base = s.settings().usersBase.toStdString();
    if (s.ad()) {
        // Domain accounts are named CN=<name> and RFC 2307 accounts uid=<name>, directly below the
        // users base, with the name escaped for a DN.
        dn = "CN=" + ldapDnValue(u->usri2_name) + "," + base;
        mods.set(LDAP_MOD_ADD, "objectClass", std::vector<std::string>{"top", "person", "organizationalPerson", "user"});
        mods.set(LDAP_MOD_ADD, "cn", u->usri2_name);
        mods.set(LDAP_MOD_ADD, "sAMAccountName", u->usri2_name);
        // In a domain with unicodePwd mode, the password goes into the add request itself.
        if (s.settings().passwordMode == TPasswordMode::UnicodePwd && !u->usri2_password.isEmpty())
            mods.set(LDAP_MOD_ADD, "unicodePwd", std::vector<std::string>{unicodePwdValue(u->usri2_password)});
    } else {
        long long uid = 0;
        // The uidNumber is one above the highest found; the search and the add are separate
        // requests.
        st = nextUidNumber(s, uid);
        if (st != NERR_Success)
            return st;
        dn = "uid=" + ldapDnValue(u->usri2_name) + "," + base;
        mods.set(LDAP_MOD_ADD, "objectClass", std::vector<std::string>{"top", "inetOrgPerson", "posixAccount"});
        mods.set(LDAP_MOD_ADD, "uid", u->usri2_name);
        mods.set(LDAP_MOD_ADD, "uidNumber", QString::number(uid));
        mods.set(LDAP_MOD_ADD, "gidNumber", QString::number(s.settings().gidNumber));
        if (u->usri2_home_dir.isEmpty())
            mods.set(LDAP_MOD_ADD, "homeDirectory", QString(s.settings().homeDirectory).replace(QLatin1String("%s"), u->usri2_name));
    }
    describe(s, *u, LDAP_MOD_ADD, mods);
    const int rc = ldap_add_ext_s(s.ld(), dn.c_str(), mods.array(), nullptr, nullptr);
    if (rc != LDAP_SUCCESS)
        return s.fail(rc, "adding the account");
    // In every other case the password is set after the entry exists.
    const bool passwordAfter = !(s.ad() && s.settings().passwordMode == TPasswordMode::UnicodePwd);
    if (passwordAfter && !u->usri2_password.isEmpty()) {
        st = s.setPassword(dn, u->usri2_password);
        if (st != NERR_Success) {
            // No account without its password is left behind.
            const QString reason = lastError;
            const TNetApiFailureInfo why = lastFailure;
            ldap_delete_ext_s(s.ld(), dn.c_str(), nullptr, nullptr);
            lastError = reason;
            lastFailure = why;
            return st;
        }
    }
    return NERR_Success;
}

NET_API_STATUS NetUserSetInfo(const QString &servername, const QString &username, DWORD level, LPBYTE buf,
                              DWORD *parm_err) {
    const USER_INFO_2 *u = nullptr;
    NET_API_STATUS st = checkInfo(level, buf, parm_err, u);
    if (st != NERR_Success)
        return st;
    if (!validName(username))
        return NERR_BadUsername;
    Session s(settingsNow());
    st = s.open(servername);
    if (st != NERR_Success)
        return st;
    std::string dn;
    st = s.findUser(username, dn);
    if (st != NERR_Success)
        return st;
    ModList mods;
    // The descriptive attributes are replaced in one modify; empty fields remove their attribute.
    describe(s, *u, LDAP_MOD_REPLACE, mods);
    const int rc = ldap_modify_ext_s(s.ld(), dn.c_str(), mods.array(), nullptr, nullptr);
    if (rc != LDAP_SUCCESS)
        return s.fail(rc, "changing the account");
    // The password is set after the attributes, so a password failure leaves the attribute changes
    // in place.
    if (!u->usri2_password.isEmpty())
        return s.setPassword(dn, u->usri2_password);
    return NERR_Success;
}

NET_API_STATUS NetGroupAddUser(const QString &servername, const QString &groupname, const QString &username) {
    if (!validName(username))
        return NERR_BadUsername;
    Session s(settingsNow());
    NET_API_STATUS st = s.open(servername);
    if (st != NERR_Success)
        return st;
    std::string group, user;
    if ((st = s.findGroup(groupname, group)) != NERR_Success)
        return st;
    if ((st = s.findUser(username, user)) != NERR_Success)
        return st;
    ModList mods;
    // The member value is the user's DN in a domain and the login in RFC 2307.
    mods.set(LDAP_MOD_ADD, s.memberAttribute(), std::vector<std::string>{s.memberValue(username, user)});
    const int rc = ldap_modify_ext_s(s.ld(), group.c_str(), mods.array(), nullptr, nullptr);
    // A user who is already a member counts as success.
    if (rc == LDAP_TYPE_OR_VALUE_EXISTS)
        return NERR_Success;
    return rc == LDAP_SUCCESS ? NERR_Success : s.fail(rc, "adding to the group");
}

NET_API_STATUS NetUserSetGroups(const QString &servername, const QString &username, DWORD level, LPBYTE buf,
                                DWORD num_entries) {
    if (level != 0)
        return ERROR_INVALID_LEVEL;
    // Zero entries with no buffer is allowed and removes the user from every group.
    if (num_entries > 0 && !buf)
        return ERROR_INVALID_PARAMETER;
    if (!validName(username))
        return NERR_BadUsername;
    Session s(settingsNow());
    NET_API_STATUS st = s.open(servername);
    if (st != NERR_Success)
        return st;
    std::string user;
    if ((st = s.findUser(username, user)) != NERR_Success)
        return st;
    if ((st = s.checkGroupsBase()) != NERR_Success)
        return st;
    // Every group named must exist before anything changes.
    const auto *wanted = reinterpret_cast<const GROUP_USERS_INFO_0 *>(buf);
    // The resolved DNs of the wanted groups.
    std::vector<std::string> targets;
    for (DWORD i = 0; i < num_entries; ++i) {
        std::string dn;
        if ((st = s.findGroup(wanted[i].grui0_name, dn)) != NERR_Success)
            return st;
        targets.push_back(dn);
    }
    const std::string member = s.memberValue(username, user);
    // The current groups are found by searching the groups base for the member value, e.g.
    // (&(objectClass=posixGroup)(memberUid=x)).
    const std::string filter = "(&" + s.groupFilter() + "(" + s.memberAttribute() + "=" + ldapFilterValue(QString::fromStdString(member)) + "))";
    std::vector<std::string> current;
    st = s.search(s.settings().groupsBase.toStdString(), filter, {"1.1"}, [&current](Entry &&e) { current.push_back(e.dn); });
    if (st != NERR_Success)
        return st == NERR_UserNotFound ? NERR_GroupNotFound : st;
    // DNs are compared case-insensitively as whole strings.
    auto sameDn = [](const std::string &a, const std::string &b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    };
    auto contains = [&](const std::vector<std::string> &list, const std::string &dn) {
        return std::any_of(list.begin(), list.end(), [&](const std::string &x) { return sameDn(x, dn); });
    };
    // Groups are left first, then joined. A failure stops the work partway, and the changes
    // already made stay.
    for (const std::string &dn : current) {
        if (contains(targets, dn))
            continue;
        ModList mods;
        mods.set(LDAP_MOD_DELETE, s.memberAttribute(), std::vector<std::string>{member});
        const int rc = ldap_modify_ext_s(s.ld(), dn.c_str(), mods.array(), nullptr, nullptr);
        // A membership that is already gone counts as success.
        if (rc != LDAP_SUCCESS && rc != LDAP_NO_SUCH_ATTRIBUTE)
            return s.fail(rc, "leaving a group");
    }
    for (const std::string &dn : targets) {
        if (contains(current, dn))
            continue;
        ModList mods;
        mods.set(LDAP_MOD_ADD, s.memberAttribute(), std::vector<std::string>{member});
        const int rc = ldap_modify_ext_s(s.ld(), dn.c_str(), mods.array(), nullptr, nullptr);
        if (rc != LDAP_SUCCESS && rc != LDAP_TYPE_OR_VALUE_EXISTS)
            return s.fail(rc, "joining a group");
    }
    return NERR_Success;
}

// A pointer that is unknown or already freed gets ERROR_INVALID_PARAMETER. The entry is removed
// under the lock and the memory is released outside it.
NET_API_STATUS NetApiBufferFree(void *Buffer) {
    if (!Buffer)
        return NERR_Success;
    void (*release)(void *) = nullptr;
    {
        std::lock_guard lock(stateMutex);
        const auto it = buffers.find(Buffer);
        if (it == buffers.end())
            return ERROR_INVALID_PARAMETER;
        release = it->second;
        buffers.erase(it);
    }
    release(Buffer);
    return NERR_Success;
}

// ---- settings and the password -------------------------------------------------------------------

TNetApiSettings NetApiSettings() {
    {
        // Settings are read at most once. When two threads read at the same time, whichever stores
        // first is kept.
        std::lock_guard lock(stateMutex);
        if (currentSettings)
            return *currentSettings;
    }
    TNetApiSettings s = readStoredSettings();
    std::lock_guard lock(stateMutex);
    if (!currentSettings)
        currentSettings = s;
    return *currentSettings;
}

void SetNetApiSettings(const TNetApiSettings &settings) {
    std::lock_guard lock(stateMutex);
    // Changing the server or the bind DN drops the remembered password; other changes keep it.
    if (currentSettings && (currentSettings->server != settings.server || currentSettings->bindDn != settings.bindDn))
        rememberedPassword.reset();
    currentSettings = settings;
}

// After a reset the settings are read from the store again on next use, and the password is asked
// for again.
void ResetNetApiSettings() {
    std::lock_guard lock(stateMutex);
    currentSettings.reset();
    rememberedPassword.reset();
}

void SetNetApiPasswordPrompt(TNetApiPasswordPrompt prompt) {
    std::lock_guard lock(stateMutex);
    passwordPrompt = std::move(prompt);
}

TNetApiPasswordPrompt NetApiPasswordPrompt() {
    std::lock_guard lock(stateMutex);
    return passwordPrompt;
}

void NetApiForgetPassword() {
    std::lock_guard lock(stateMutex);
    // The remembered password is zeroed before it is dropped.
    if (rememberedPassword)
        wipe(*rememberedPassword);
    rememberedPassword.reset();
}

// Reports the last failure of a call on the calling thread only.
QString NetApiLastError() { return lastError; }

TNetApiFailureInfo NetApiLastFailure() { return lastFailure; }
