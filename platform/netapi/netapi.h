#pragma once
// The account functions of the domain (the network management interface) over LDAP.
//
// The program calls the same functions with the same arguments and result codes as on Windows:
// 0 is success, 2224 (NERR_UserExists) an account that already exists. The directory behind them
// is an LDAP server of one of two kinds, chosen in the settings:
//   - domain style (Active Directory and its kin): users are objects of class "user" named by
//     sAMAccountName, with the flags in userAccountControl; groups of class "group" list their
//     members' DNs in "member";
//   - RFC 2307: users are posixAccount entries named by uid; groups are posixGroup entries listing
//     their members' logins in "memberUid".
// The server, the base DNs of users and groups, the kind and the bind identity are settings
// (section "NetApi" of the program settings store). No password is ever kept in a settings file:
// the bind password comes from KALMORA_LDAP_PASSWORD when set, otherwise from the password
// prompt (asked once per session, remembered in memory only); a SASL mechanism needs none.
//
// Every call opens its own connection, binds, does its work and closes it. Nothing the functions
// send is logged or traced: the library's debug output is switched off for every connection.
//
// The connection is encrypted: TLS from the start with "ldaps://", StartTLS with "ldap://" (a
// StartTLS that fails is an error, never a fall-back to an open connection). The server's
// certificate is checked against the certificate authority of the settings, or else the
// system's store (/etc/ssl/certs, or what the system's ldap.conf names), whatever ldap.conf or
// the environment say about checking. "ldapi://" is the server's socket on this computer: the
// data never leaves it, and no TLS is asked for. An "ldap://" connection without StartTLS is
// made only when the settings allow it explicitly (AllowPlainBind), and each such connection
// writes a warning to the program's log; without that setting it is refused before anything is
// sent. A SASL mechanism on such a connection must then bring its own encryption (GSSAPI's
// security layer): it is asked for, and a bind without it fails.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

using DWORD = std::uint32_t;
using LPBYTE = unsigned char *;
using NET_API_STATUS = DWORD;

// Result codes (those of the Windows network management functions).
constexpr NET_API_STATUS NERR_Success = 0;
constexpr NET_API_STATUS ERROR_ACCESS_DENIED = 5;
constexpr NET_API_STATUS ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr NET_API_STATUS ERROR_NOT_SUPPORTED = 50;
constexpr NET_API_STATUS ERROR_INVALID_PARAMETER = 87;
constexpr NET_API_STATUS ERROR_INVALID_LEVEL = 124;
constexpr NET_API_STATUS ERROR_MORE_DATA = 234;
constexpr NET_API_STATUS ERROR_CANCELLED = 1223;
constexpr NET_API_STATUS ERROR_LOGON_FAILURE = 1326;
constexpr NET_API_STATUS RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr NET_API_STATUS ERROR_NOT_ENOUGH_QUOTA = 1816;   // a result cut short by a server limit
constexpr NET_API_STATUS NERR_InternalError = 2140;
constexpr NET_API_STATUS NERR_BadUsername = 2202;
constexpr NET_API_STATUS NERR_GroupNotFound = 2220;
constexpr NET_API_STATUS NERR_UserNotFound = 2221;
constexpr NET_API_STATUS NERR_UserExists = 2224;
constexpr NET_API_STATUS NERR_PasswordTooShort = 2245;   // the password broke the server's rules

constexpr DWORD MAX_PREFERRED_LENGTH = 0xFFFFFFFFu;
constexpr DWORD FILTER_NORMAL_ACCOUNT = 0x0002;

constexpr DWORD USER_PRIV_GUEST = 0;
constexpr DWORD USER_PRIV_USER = 1;
constexpr DWORD USER_PRIV_ADMIN = 2;

constexpr DWORD UF_SCRIPT = 0x0001;
constexpr DWORD UF_ACCOUNTDISABLE = 0x0002;
constexpr DWORD UF_NORMAL_ACCOUNT = 0x0200;
constexpr DWORD UF_WORKSTATION_TRUST_ACCOUNT = 0x1000;
constexpr DWORD UF_DONT_EXPIRE_PASSWD = 0x10000;
constexpr DWORD UF_ACCOUNT_TYPE_MASK = 0x3B00;

constexpr DWORD TIMEQ_FOREVER = 0xFFFFFFFFu;

// parm_err values: the member of the account data that was wrong.
constexpr DWORD USER_NAME_PARMNUM = 1;
constexpr DWORD USER_PRIV_PARMNUM = 5;

// Level 0: the account's name.
struct USER_INFO_0 {
    QString usri0_name;
};

// Level 2: the account data the directory keeps (members of the Windows structure that the
// directory has no place for are left out; all of them are zero or empty in the program's calls).
struct USER_INFO_2 {
    QString usri2_name;
    QString usri2_password;        // empty in NetUserSetInfo: the password is not changed
    DWORD usri2_priv = USER_PRIV_USER;
    QString usri2_home_dir;
    QString usri2_comment;
    DWORD usri2_flags = 0;
    QString usri2_script_path;
    QString usri2_full_name;
    DWORD usri2_acct_expires = TIMEQ_FOREVER;   // seconds since 1970-01-01 UTC, or never
};

// Level 0 of group membership: a group's name.
struct GROUP_USERS_INFO_0 {
    QString grui0_name;
};

// Lists the accounts (level 0). filter: 0 for every user object, FILTER_NORMAL_ACCOUNT for the
// ordinary accounts (no machine or trust accounts). The server's answer is read in pages; a result
// that the server cuts short (a size or administrative limit) is a failure, never a shorter list.
// When the names take more than prefmaxlen bytes (MAX_PREFERRED_LENGTH: no limit), the call returns
// ERROR_MORE_DATA with as many as fit and *resume_handle set for the next call. The buffer is
// freed with NetApiBufferFree; on failure *bufptr is nullptr.
NET_API_STATUS NetUserEnum(const QString &servername, DWORD level, DWORD filter, LPBYTE *bufptr, DWORD prefmaxlen,
                           DWORD *entriesread, DWORD *totalentries, DWORD *resume_handle);
// Creates an account (level 2) with its password. An account of that name: NERR_UserExists.
NET_API_STATUS NetUserAdd(const QString &servername, DWORD level, LPBYTE buf, DWORD *parm_err);
// Changes an account's data (level 2) and, when the password member is not empty, its password.
NET_API_STATUS NetUserSetInfo(const QString &servername, const QString &username, DWORD level, LPBYTE buf,
                              DWORD *parm_err);
// Adds an account to a group; an account that is a member already counts as success.
NET_API_STATUS NetGroupAddUser(const QString &servername, const QString &groupname, const QString &username);
// Makes the account a member of exactly the groups listed (level 0), among the groups of the
// groups base: it leaves the others and joins those it is not in. A group that does not exist:
// NERR_GroupNotFound, and nothing is changed.
NET_API_STATUS NetUserSetGroups(const QString &servername, const QString &username, DWORD level, LPBYTE buf,
                                DWORD num_entries);
// Frees a buffer returned by NetUserEnum.
NET_API_STATUS NetApiBufferFree(void *Buffer);

// ---- settings ----------------------------------------------------------------------------

enum class TDirectoryKind { ActiveDirectory, Rfc2307 };
// How a password is written: the domain's unicodePwd attribute (UTF-16LE in double quotes), or
// the LDAP Password Modify operation, with which the server stores its own hash.
enum class TPasswordMode { UnicodePwd, PasswordModify };

struct TNetApiSettings {
    QString server;            // "ldap://host[:port]", "ldaps://host", "ldapi://..."; the account server
    TDirectoryKind kind = TDirectoryKind::ActiveDirectory;
    QString usersBase;         // where the accounts are (searched below, created directly in it)
    QString groupsBase;        // where the groups are (searched below)
    QString bindDn;            // empty with no SASL mechanism: an anonymous bind
    QString saslMech;          // e.g. "EXTERNAL" or "GSSAPI": no password asked
    bool startTls = true;      // "ldap://": StartTLS, which must succeed
    bool allowPlainBind = false;   // "ldap://" with StartTLS off: connect unencrypted (logged each time)
    QString caCertFile;        // the authority of the server's certificate (PEM); empty: the system's store
    TPasswordMode passwordMode = TPasswordMode::UnicodePwd;
    int uidNumberMin = 10000;  // RFC 2307: the least uidNumber of a new account
    int gidNumber = 100;       // RFC 2307: the gidNumber of a new account
    QString homeDirectory = QStringLiteral("/home/%s");   // RFC 2307: when the data gives none
    int pageSize = 200;
    int timeoutSeconds = 15;
};

// The settings of the calls: those set by SetNetApiSettings, else read once from the program
// settings store (section "NetApi": Server, Kind ("ad" or "rfc2307"), UsersBase, GroupsBase,
// BindDN, SaslMech, StartTLS (true unless "false" or "0"), AllowPlainBind, CACertFile,
// PasswordMode ("unicodePwd" or "passwd"; by default unicodePwd for "ad" and passwd for
// "rfc2307"), UidNumberMin, GidNumber, HomeDirectory, PageSize, Timeout). DNs are written in the
// file as they are, commas and all.
TNetApiSettings NetApiSettings();
void SetNetApiSettings(const TNetApiSettings &settings);
// Forgets set settings so that the next call reads the store again.
void ResetNetApiSettings();

// The bind password prompt: gets the bind DN and returns the password, or nothing when the user
// cancelled (the call then fails with ERROR_CANCELLED). Installed by the program's windows.
using TNetApiPasswordPrompt = std::function<std::optional<QString>(const QString &bindDn)>;
void SetNetApiPasswordPrompt(TNetApiPasswordPrompt prompt);
TNetApiPasswordPrompt NetApiPasswordPrompt();
// Forgets the remembered bind password (also done when the server rejects it).
void NetApiForgetPassword();

// The directory's own words about the last failed call of this thread (for diagnostics; never
// contains a password).
QString NetApiLastError();

// Why the last failed call of this thread failed.
enum class TNetApiFailure {
    None,
    NoServer,        // no account server is set
    Unreachable,     // no connection to the server
    PlainRefused,    // the connection would not be encrypted, and the settings do not allow that
    TlsRefused,      // the server did not agree to StartTLS
    TlsFailed,       // the TLS handshake failed: the server's certificate is not trusted (or no TLS in common)
    BadCredentials,  // the server refused the bind (the DN, the password or the SASL identity)
    NoPassword,      // no bind password was given
    NoBase,          // the users (or groups) base is not set
    BaseNotFound,    // the base is not in the directory
    Refused,         // the server refused the operation to this bind
    Other            // any other failure of the server or of a call
};
struct TNetApiFailureInfo {
    TNetApiFailure kind = TNetApiFailure::None;
    QString server;    // the address the call used
    QString subject;   // the bind DN, the base or the certificate authority file the failure is about
};
TNetApiFailureInfo NetApiLastFailure();
