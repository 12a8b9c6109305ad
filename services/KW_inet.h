#pragma once
// Program updates: the updater component of the data module (UpdaterKW1). It reads the update
// descriptor ("version.xml") from the update site, checks its signature against the installed
// update keys, compares the version there with the running program's, offers the update and
// hands the download to the update window (TdlgUpgrade).
//
// The descriptor is an XML document whose root element has the children
//   <version>    the newest version, "major.minor.release.build" (or with ",")
//   <setup>      the installer's plain file name, relative to the update address
//   <sha256>     the installer's SHA-256 digest in hexadecimal
//   <signature>  the Ed25519 signature of these three (UpdateSignature.h), in Base64
// (docs/updates.md describes the format, the keys and the settings).
#include "UpdateSignature.h"
#include "messages.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <functional>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class TdmCommonData;

// A four-part version: major, minor, release, build.
struct TFileVersion {
    std::array<unsigned, 4> parts{0, 0, 0, 0};
    auto operator<=>(const TFileVersion &) const = default;
    QString toString() const;
};

// A version text that is not made of numbers.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Reads a version text: up to four decimal parts separated by "." (or by "," when the text has
// no "."); an empty or missing part is 0, so "3.1" reads as 3.1.0.0. A part that is not a number
// raises EConvertError.
TFileVersion StrToFileVersion(const QString &text);
// The running program's own version (its version record).
TFileVersion ProgramFileVersion();

// What the descriptor says.
struct TUpdateDescriptor {
    QString version;
    QString setup;
    QString sha256;
    QString signature;
};
// Parses a descriptor; false when the text is not well-formed XML.
bool ParseUpdateDescriptor(const QByteArray &xml, TUpdateDescriptor *descriptor);
// Whether a name is a plain file name that may be put into the download folder.
bool IsPlainFileName(const QString &name);

// How a descriptor's signature checks against the installed keys.
enum class TDescriptorSignature {
    Valid,    // one of the keys signed exactly these version, setup and sha256
    Missing,  // no <signature>
    Invalid,  // not a signature, or none of the keys made it for these values
};
TDescriptorSignature CheckDescriptorSignature(const TUpdateDescriptor &descriptor, const TUpdateKeyRing &keys);
// Whether two update addresses name the same folder of the same site: scheme, user, host, port
// and path alike, a final "/" of the path aside. One that merely begins like the other differs.
bool SameUpdateAddress(const QString &a, const QString &b);

class TUpdaterKW : public QObject {
    Q_OBJECT
public:
    // The names are those of the stored form, letter for letter.
    enum TUpdateOption {
        uoUpdateIfPresent = 0x01,
        uoShowEqualMessage = 0x02,
        uoUseUninsatllInfo = 0x04,
        uoAutoLoadSettings = 0x08,
        uoAutoSaveSettings = 0x10,
        uoAutoUpdate = 0x20,
        uoAntiCash = 0x40,
    };
    Q_DECLARE_FLAGS(TUpdateOptions, TUpdateOption)
    Q_FLAG(TUpdateOptions)

    explicit TUpdaterKW(QObject *owner = nullptr);
    ~TUpdaterKW() override;

    QStringList UpdateMirrorList() const { return m_mirrors; }
    void setUpdateMirrorList(const QStringList &mirrors) { m_mirrors = mirrors; }
    // The download folder; empty: the system's temporary folder.
    QString MirrorDir() const { return m_mirrorDir; }
    void setMirrorDir(const QString &dir) { m_mirrorDir = dir; }
    TUpdateOptions Options() const { return m_options; }
    void setOptions(TUpdateOptions options) { m_options = options; }
    QString XMLFileName() const { return m_xmlFileName; }
    void setXMLFileName(const QString &name) { m_xmlFileName = name; }
    // Seconds a request may go without any data before it is given up.
    int Timeout() const { return m_timeout; }
    void setTimeout(int seconds) { m_timeout = seconds; }
    // The folders of the update keys (their "*.pub" files), read afresh by every check.
    QStringList KeyFolders() const { return m_keyFolders; }
    void setKeyFolders(const QStringList &folders) { m_keyFolders = folders; }
    // Update addresses whose descriptors are taken without a signature (setting
    // [Update] AllowUnsignedFrom of the system-wide file); an address must be one of them as a
    // whole.
    QStringList UnsignedMirrors() const { return m_unsignedMirrors; }
    void setUnsignedMirrors(const QStringList &mirrors) { m_unsignedMirrors = mirrors; }

    // The version compared with the site's: the program's own unless set.
    TFileVersion CurrentVersion() const { return m_currentVersion; }
    void setCurrentVersion(const TFileVersion &version) { m_currentVersion = version; }

    // The update address chosen by the last check.
    QString URLUpdateInfo() const { return fURLUpdateInfo; }

    // True when the site offers a newer version than the running program, whether or not the
    // user installs it. A descriptor whose signature does not check against the update keys
    // (and that does not come from an address of UnsignedMirrors) is refused with a message
    // before anything of it is used: false, nothing downloaded. Raises "Не задан адрес
    // обновления" when the chosen address is empty and EConvertError for a version text that
    // is not a number.
    bool CheckUpdate(bool SupressEqualMessage);
    // Opens the update window and starts the download; false when no update address is known.
    bool Update();
    // The settings of the component are its properties; nothing is stored or loaded.
    void LoadSetting() {}
    void SaveSetting() {}
    // The component's loading step: loads the settings, and with uoAutoUpdate starts a check for
    // a newer version without the "up to date" message, in the background: the program does not
    // wait for the site. A failure of that check (a broken descriptor) is reported and the
    // program goes on; a site that does not answer is told once, and at the next starts only
    // logged until it has answered again.
    void Loaded();
    // The check of Loaded(): returns at once; backgroundCheckFinished() follows when it is done.
    void CheckUpdateInBackground();
    bool CheckInProgress() const { return m_background != nullptr; }

    // Fetches a text by HTTP(S) GET; empty on any failure. The user's input waits meanwhile.
    QByteArray HttpGet(const QUrl &url);

    // Ends the program after the installer has started: closes the main window (frmMain) and
    // quits. Replaceable.
    std::function<void()> OnCloseProgram;

signals:
    void backgroundCheckFinished();

private:
    // The steps of a check: the address and the keys (false: nothing to ask, or refused and
    // said so), and what the site answered (empty: it did not).
    bool beginCheck();
    bool finishCheck(const QByteArray &text, bool SupressEqualMessage, bool atStart);
    QUrl descriptorUrl();
    QNetworkRequest descriptorRequest(const QUrl &url) const;
    static QByteArray replyBody(QNetworkReply *reply);
    QString chosenAddress();
    QString antiCacheSuffix();
    bool unsignedAllowed(const QString &address) const;
    void refuse(const QString &message, TMsgDlgType type, const char *reason);

    QStringList m_mirrors;
    QString m_mirrorDir;
    TUpdateOptions m_options;
    QString m_xmlFileName = QStringLiteral("version.xml");
    int m_timeout = 30;
    QStringList m_keyFolders = DefaultUpdateKeyFolders();
    QStringList m_unsignedMirrors;
    TFileVersion m_currentVersion;
    QString fURLUpdateInfo;
    // What the last accepted offer names.
    QString m_setupName;
    QString m_setupSha256;
    unsigned m_lastCashId = 0;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_background = nullptr;
    bool m_signatureWaived = false;
    TUpdateKeyRing m_keys;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TUpdaterKW::TUpdateOptions)

// Puts the updater on the data module as UpdaterKW1 with the update addresses of the settings
// (section "Update": Mirrors and Timeout; AllowUnsignedFrom from the system-wide file only) and
// the update keys of the key folders, lets the main window's "Проверить обновления" and the event "new_version" reach it,
// and runs its loading step (the check at start-up) unless the program is ending.
TUpdaterKW *InstallUpdater(TdmCommonData *data, const QStringList &keyFolders = DefaultUpdateKeyFolders());
