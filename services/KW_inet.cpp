/*
 * Checks an update site for a newer version of the program and starts its download. InstallUpdater
 * builds a TUpdaterKW from the program's settings and starts a background check. Every check runs
 * beginCheck first, which picks the address and loads the verifying keys into members; then it
 * fetches the descriptor over HTTP and calls finishCheck, which reads those members. finishCheck
 * parses the descriptor XML and requires a signature by an installed key unless the address is
 * waived. It then compares the version with the program's own and, once the user agrees, stores
 * the setup file's name and SHA-256 for Update, which hands them to the download dialog.
 */
#include "KW_inet.h"

#include "UpdateDlg.h"
#include "data.h"
#include "messages.h"
#include "regini.h"
#include "versionrecord.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QWidget>
#include <QXmlStreamReader>

Q_LOGGING_CATEGORY(lcUpdates, "kalmora.updates")

QString TFileVersion::toString() const {
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

TFileVersion StrToFileVersion(const QString &text) {
    const QString t = text.trimmed();
    const QChar separator = t.contains(u'.') ? u'.' : u',';
    const QStringList parts = t.split(separator);
    TFileVersion version;
    // Only the first four parts count, and an empty part stays 0, so "1..3" gives 1.0.3.0.
    for (qsizetype i = 0; i < parts.size() && i < 4; ++i) {
        const QString part = parts[i].trimmed();
        if (part.isEmpty())
            continue;
        static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
        // The digit pattern refuses signs and inner spaces before toUInt runs, and toUInt refuses
        // values past the uint range; either case raises EConvertError.
        bool ok = digits.match(part).hasMatch();
        const unsigned value = ok ? part.toUInt(&ok) : 0;
        if (!ok)
            throw EConvertError(QStringLiteral("\"%1\" — неверное целое число в номере версии \"%2\"").arg(part, t));
        version.parts[size_t(i)] = value;
    }
    return version;
}

TFileVersion ProgramFileVersion() {
    const VersionRecord &v = programVersion();
    TFileVersion version;
    version.parts = {unsigned(v.major), unsigned(v.minor), unsigned(v.release), unsigned(v.build)};
    return version;
}

bool ParseUpdateDescriptor(const QByteArray &xml, TUpdateDescriptor *descriptor) {
    QXmlStreamReader reader(xml);
    TUpdateDescriptor result;
    // An empty or non-XML text has no root element and is refused; the root's own name is not
    // checked.
    if (!reader.readNextStartElement())
        return false;
    // Only the root's own children are read; anything deeper is skipped.
    while (reader.readNextStartElement()) {
        const auto name = reader.name();
        // Child elements inside these are read as text too, and a repeated element replaces the
        // earlier value.
        if (name == QLatin1String("version"))
            result.version = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (name == QLatin1String("setup"))
            result.setup = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (name == QLatin1String("sha256"))
            result.sha256 = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else if (name == QLatin1String("signature"))
            result.signature = reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        else
            reader.skipCurrentElement();
    }
    // The rest of the document must be well-formed too.
    while (!reader.atEnd())
        reader.readNext();
    // On any error the caller's descriptor is left untouched.
    if (reader.hasError())
        return false;
    *descriptor = result;
    return true;
}

bool IsPlainFileName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        // The setup name becomes both a path segment of the download address and a file in the
        // download folder. Separators, a drive colon and control characters are therefore refused.
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c == QChar(0x7f))
            return false;
    }
    return true;
}

TDescriptorSignature CheckDescriptorSignature(const TUpdateDescriptor &descriptor, const TUpdateKeyRing &keys) {
    if (descriptor.signature.isEmpty())
        return TDescriptorSignature::Missing;
    // A reformatted file may have wrapped the Base64 text; its white space is dropped.
    static const QRegularExpression space(QStringLiteral("\\s"));
    QString text = descriptor.signature;
    text.remove(space);
    // Any character outside Base64 makes the decoding fail, and this counts as an invalid
    // signature rather than a missing one.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return TDescriptorSignature::Invalid;
    // The signature is checked against the text built from the version, the setup name and its
    // hash, so a change to any of them fails the check. An empty signed text is never accepted.
    const QByteArray signedText = UpdateSignedText(descriptor.version, descriptor.setup, descriptor.sha256);
    if (signedText.isEmpty() || !keys.Verify(signedText, *decoded))
        return TDescriptorSignature::Invalid;
    return TDescriptorSignature::Valid;
}

namespace {

bool IsSha256(const QString &text) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return hex.match(text).hasMatch();
}

// The update address's folder: the path with its trailing "/".
QUrl FolderUrl(const QString &address) {
    // A path without a trailing slash gets one, and any query or fragment is dropped. Addresses
    // that differ only in these therefore compare equal, and file names can be appended directly.
    QUrl url(address.trimmed());
    QString path = url.path();
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QUrl FileUrl(const QString &address, const QString &fileName, const QString &query = QString()) {
    QUrl url = FolderUrl(address);
    // The file name is appended to the folder path. A query is set only when one is given, as the
    // anti-cache query is for the descriptor.
    url.setPath(url.path() + fileName);
    if (!query.isEmpty())
        url.setQuery(query);
    return url;
}

} // namespace

bool SameUpdateAddress(const QString &a, const QString &b) {
    const QUrl first = FolderUrl(a);
    const QUrl second = FolderUrl(b);
    // An address with no host never matches, so an empty or malformed waiver entry waives nothing.
    return first.isValid() && !first.host().isEmpty() && first == second;
}

TUpdaterKW::TUpdaterKW(QObject *owner)
    : QObject(owner),
      m_options(uoUpdateIfPresent | uoShowEqualMessage | uoUseUninsatllInfo | uoAutoLoadSettings | uoAutoSaveSettings
                | uoAutoUpdate),
      m_currentVersion(ProgramFileVersion()), m_network(new QNetworkAccessManager(this)) {
    // Closes the main window, found by its object name. If that window refuses, the program keeps
    // running; if no such window exists, the program exits at once. Update passes this to the
    // download dialog.
    OnCloseProgram = [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmMain")) {
                if (!w->close())
                    return;  // a module window refused to close; the program keeps running
                break;
            }
        }
        QCoreApplication::exit(0);
    };
}

TUpdaterKW::~TUpdaterKW() {
    if (m_options.testFlag(uoAutoSaveSettings))
        SaveSetting();
}

void TUpdaterKW::Loaded() {
    if (m_options.testFlag(uoAutoLoadSettings))
        LoadSetting();
    if (!m_options.testFlag(uoAutoUpdate))
        return;
    // The program starts whatever the update site says, and does not wait for it.
    try {
        // beginCheck throws when no address is set; the error is shown and start-up goes on.
        CheckUpdateInBackground();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TUpdaterKW::CheckUpdateInBackground() {
    // m_background holds the reply of a running background check, so a second call while it runs
    // does nothing.
    if (m_background || !beginCheck())
        return;
    QNetworkReply *reply = m_network->get(descriptorRequest(descriptorUrl()));
    m_background = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        const QByteArray text = replyBody(reply);
        // The pointer is cleared before finishCheck, whose dialogs wait for the user, so a later
        // check is not blocked by this one.
        m_background = nullptr;
        try {
            // Here SupressEqualMessage and atStart are both true: no "newest version" message
            // appears, and a site that stays down is told only once across starts.
            // backgroundCheckFinished is emitted even after an error.
            finishCheck(text, true, true);
        } catch (const std::exception &e) {
            ShowException(e);
        }
        emit backgroundCheckFinished();
    });
}

QString TUpdaterKW::chosenAddress() {
    // A random mirror spreads the checks. m_mirrors is non-empty here because beginCheck returns
    // earlier otherwise. With uoUseUninsatllInfo, the installation record's URLUpdateInfo replaces
    // the mirror even when empty, and beginCheck then rejects the empty value.
    QString address = m_mirrors.at(QRandomGenerator::global()->bounded(int(m_mirrors.size())));
    if (m_options.testFlag(uoUseUninsatllInfo)) {
        // The installation's record (system-wide, read-only): <organisation>/<program>_is1.
        const QSettings record(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Ferrand"),
                               QCoreApplication::applicationName() + QStringLiteral("_is1"));
        address = record.value(QStringLiteral("URLUpdateInfo")).toString();
    }
    return address.trimmed();
}

QString TUpdaterKW::antiCacheSuffix() {
    if (!m_options.testFlag(uoAntiCash))
        return QString();
    unsigned id;
    // Each id differs from the previous one, so two checks in a row never request the same
    // address.
    do
        id = QRandomGenerator::global()->bounded(1000000000u);
    while (id == m_lastCashId);
    m_lastCashId = id;
    return QStringLiteral("cashid=%1").arg(id);
}

bool TUpdaterKW::unsignedAllowed(const QString &address) const {
    for (const QString &allowed : m_unsignedMirrors)
        if (SameUpdateAddress(allowed, address))
            return true;
    return false;
}

void TUpdaterKW::refuse(const QString &message, TMsgDlgType type, const char *reason) {
    qCWarning(lcUpdates).noquote() << "update from" << fURLUpdateInfo << "refused:" << reason;
    MessageDlg(message, type, QMessageBox::Ok);
}

QNetworkRequest TUpdaterKW::descriptorRequest(const QUrl &url) const {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QCoreApplication::applicationName());
    // Redirects are followed except from HTTPS to HTTP. The timeout is in seconds, so 30 gives
    // 30000 ms.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeout * 1000);
    return request;
}

QByteArray TUpdaterKW::replyBody(QNetworkReply *reply) {
    QByteArray body;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 comes from replies that are not HTTP and counts as success. A network error or any
    // status outside 2xx yields an empty body, which finishCheck reports as an unreachable site.
    if (reply->error() == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)))
        body = reply->readAll();
    reply->deleteLater();
    return body;
}

QByteArray TUpdaterKW::HttpGet(const QUrl &url) {
    // An address without a host is never requested, and it reads as an unreachable site.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    QNetworkReply *reply = m_network->get(descriptorRequest(url));
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local loop blocks this call but keeps timers and network events running. User input
        // is held back, so nothing else can be started from the window in the meantime.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return replyBody(reply);
}

QUrl TUpdaterKW::descriptorUrl() {
    return FileUrl(fURLUpdateInfo, m_xmlFileName, antiCacheSuffix());
}

bool TUpdaterKW::CheckUpdate(bool SupressEqualMessage) {
    if (!beginCheck())
        return false;
    // A check the user asks for: atStart is false, so an unreachable site is always told.
    return finishCheck(HttpGet(descriptorUrl()), SupressEqualMessage, false);
}

bool TUpdaterKW::beginCheck() {
    if (m_mirrors.isEmpty())
        return false;
    // Stale setup data is cleared so that an Update after a failed check cannot use an earlier
    // check's file.
    m_setupName.clear();
    m_setupSha256.clear();
    fURLUpdateInfo = chosenAddress();
    if (fURLUpdateInfo.isEmpty())
        throw std::runtime_error("Не задан адрес обновления");

    // Nothing the site says is believed unless one of the installed keys signed it, or the
    // administrator named this very address as one whose descriptors need no signature.
    m_signatureWaived = unsignedAllowed(fURLUpdateInfo);
    // The key ring is emptied first, so a waived address keeps no keys from a previous check.
    m_keys = TUpdateKeyRing();
    if (!m_signatureWaived) {
        m_keys = TUpdateKeyRing::Load(m_keyFolders);
        for (const QString &file : m_keys.Skipped())
            qCWarning(lcUpdates).noquote() << "update key" << file << "skipped: not an Ed25519 public key in PEM form";
        if (m_keys.IsEmpty()) {
            refuse(QStringLiteral("Обновления не принимаются: на этом компьютере не установлен ни один ключ проверки "
                                  "подписи обновлений. Администратору нужно положить открытый ключ (файл .pub) в "
                                  "папку %1.")
                       .arg(m_keyFolders.join(QStringLiteral(" или "))),
                   TMsgDlgType::mtWarning, "no update key is installed");
            return false;
        }
    }
    return true;
}

bool TUpdaterKW::finishCheck(const QByteArray &text, bool SupressEqualMessage, bool atStart) {
    const bool signatureWaived = m_signatureWaived;
    const TUpdateKeyRing keys = m_keys;
    const QUrl folder = FolderUrl(fURLUpdateInfo);
    const QString host = folder.host();
    const QString path = folder.path();
    // At start-up a site that stays down is told once; the next starts only log it, until the
    // site has answered again.
    TRegIniFile &settings = programSettings();
    const QString told = QStringLiteral("UnreachableReported");
    if (text.trimmed().isEmpty()) {
        // The reported address is stored under [Update] UnreachableReported. At start, the same
        // address still failing is only logged. A check the user asks for always shows the message
        // and leaves the record as it is.
        if (atStart && settings.ReadString(QStringLiteral("Update"), told, QString()) == fURLUpdateInfo) {
            qCWarning(lcUpdates).noquote() << "update site" << fURLUpdateInfo << "still unreachable";
            return false;
        }
        if (atStart)
            settings.WriteString(QStringLiteral("Update"), told, fURLUpdateInfo);
        MessageDlg(QStringLiteral("Сервер обновлений \"%1\" недоступен!").arg(host), TMsgDlgType::mtWarning,
                   QMessageBox::Ok);
        return false;
    }
    // Any answer clears the record, so the next outage is told once more.
    if (settings.ValueExists(QStringLiteral("Update"), told))
        settings.DeleteKey(QStringLiteral("Update"), told);
    TUpdateDescriptor descriptor;
    if (!ParseUpdateDescriptor(text, &descriptor)) {
        MessageDlg(QStringLiteral("Неверная структура XML-файла версии http://%1%2%3").arg(host, path, m_xmlFileName),
                   TMsgDlgType::mtWarning, QMessageBox::Ok);
        return false;
    }

    // A waived address skips every signature check and leaves a log entry each time.
    if (signatureWaived) {
        qCWarning(lcUpdates).noquote() << "update descriptor from" << fURLUpdateInfo
                                       << "taken without checking a signature (AllowUnsignedFrom)";
    } else {
        switch (CheckDescriptorSignature(descriptor, keys)) {
        case TDescriptorSignature::Valid:
            break;
        case TDescriptorSignature::Missing:
            refuse(QStringLiteral("Описание обновления на сайте %1 не подписано. Программа устанавливает только "
                                  "обновления, подписанные ключом администратора; ничего не загружено.")
                       .arg(fURLUpdateInfo),
                   TMsgDlgType::mtWarning, "the descriptor has no signature");
            return false;
        case TDescriptorSignature::Invalid:
            refuse(QStringLiteral("Подпись описания обновления на сайте %1 неверна: описание изменено после подписи "
                                  "или подписано ключом, которого нет среди установленных. Ничего не загружено.")
                       .arg(fURLUpdateInfo),
                   TMsgDlgType::mtError, "the descriptor's signature does not match any installed update key");
            return false;
        }
    }

    // StrToFileVersion can throw EConvertError for a malformed version; the background check shows
    // it, and CheckUpdate passes it on.
    const bool newer = StrToFileVersion(descriptor.version) > m_currentVersion;
    if (newer && m_options.testFlag(uoUpdateIfPresent)) {
        const QString question =
            QStringLiteral("На сайте %1 доступна новая версия %2.\nЗагрузить и установить новую версию?")
                .arg(fURLUpdateInfo, descriptor.version);
        if (MessageDlg(question, TMsgDlgType::mtConfirmation, QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok) {
            // The setup must be named, must be a plain file name and must come with a valid
            // SHA-256 before anything is downloaded. Each failure shows a message and downloads
            // nothing.
            if (descriptor.setup.isEmpty()) {
                MessageDlg(QStringLiteral("В описании версии на сайте %1 не указан файл установки.").arg(fURLUpdateInfo),
                           TMsgDlgType::mtWarning, QMessageBox::Ok);
            } else if (!IsPlainFileName(descriptor.setup)) {
                MessageDlg(QStringLiteral("Неверное имя файла установки \"%1\" в описании версии.").arg(descriptor.setup),
                           TMsgDlgType::mtWarning, QMessageBox::Ok);
            } else if (!IsSha256(descriptor.sha256)) {
                MessageDlg(QStringLiteral("В описании версии нет контрольной суммы SHA-256 файла установки \"%1\". "
                                          "Файл не загружен.")
                               .arg(descriptor.setup),
                           TMsgDlgType::mtError, QMessageBox::Ok);
            } else {
                m_setupName = descriptor.setup;
                m_setupSha256 = descriptor.sha256.toLower();
                Update();
            }
        }
    }
    if (!newer && m_options.testFlag(uoShowEqualMessage) && !SupressEqualMessage)
        MessageDlg(QStringLiteral("У вас самая новая версия. Обновление не требуется."), TMsgDlgType::mtInformation,
                   QMessageBox::Ok);
    // Returns whether a newer version exists, whether or not the user agreed to install it.
    return newer;
}

bool TUpdaterKW::Update() {
    // Update uses the address and setup name stored by the last check, so it can start a download
    // only after finishCheck has accepted a descriptor.
    if (fURLUpdateInfo.isEmpty()) {
        MessageDlg(QStringLiteral("Не задан адрес обновления"), TMsgDlgType::mtWarning, QMessageBox::Ok);
        return false;
    }
    if (m_setupName.isEmpty()) {
        MessageDlg(QStringLiteral("В описании версии на сайте %1 не указан файл установки.").arg(fURLUpdateInfo),
                   TMsgDlgType::mtWarning, QMessageBox::Ok);
        return false;
    }
    TUpgradeJob job;
    // The setup file is fetched from the same folder as the descriptor, without the anti-cache
    // query, and goes to m_mirrorDir. The dialog receives the expected SHA-256 with it.
    job.url = FileUrl(fURLUpdateInfo, m_setupName);
    job.fileName = m_setupName;
    job.folder = m_mirrorDir;
    job.sha256 = m_setupSha256;
    auto *dialog = new TdlgUpgrade(job, m_network, m_timeout);
    dialog->OnCloseProgram = OnCloseProgram;
    dialog->show();
    dialog->StartDownloading();
    return true;
}

TUpdaterKW *InstallUpdater(TdmCommonData *data, const QStringList &keyFolders) {
    // Requests go through the proxy of the desktop's settings (http_proxy and the like).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // The updater is a child of data, so it is deleted with it, and its destructor then saves the
    // settings.
    auto *updater = new TUpdaterKW(data);
    updater->setObjectName(QStringLiteral("UpdaterKW1"));
    // The options given here leave out uoUseUninsatllInfo, which the constructor's default set
    // has, and add uoAntiCash.
    updater->setOptions(TUpdaterKW::uoUpdateIfPresent | TUpdaterKW::uoShowEqualMessage
                        | TUpdaterKW::uoAutoLoadSettings | TUpdaterKW::uoAutoSaveSettings | TUpdaterKW::uoAutoUpdate
                        | TUpdaterKW::uoAntiCash);
    // [Update] Mirrors=http://updates.example.edu/kalmora/  (several addresses separated by ",")
    // in ~/.config/Ferrand/kalmora.ini or, for every user, /etc/xdg/Ferrand/kalmora.ini.
    const TRegIniFile &settings = programSettings();
    QStringList mirrors;
    // A comma-separated INI value reads as a list. Entries are trimmed and empty ones dropped, and
    // with no entries beginCheck never checks.
    for (const QString &m : settings.ReadValue(QStringLiteral("Update"), QStringLiteral("Mirrors")).toStringList())
        if (!m.trimmed().isEmpty())
            mirrors << m.trimmed();
    updater->setUpdateMirrorList(mirrors);
    updater->setTimeout(settings.ReadInteger(QStringLiteral("Update"), QStringLiteral("Timeout"), 30));
    // [Update] AllowUnsignedFrom=http://mirror.example.edu/kalmora/  (addresses separated by ","),
    // read from the system-wide file /etc/xdg/Ferrand/kalmora.ini only: waiving the signature is
    // the administrator's decision, like the keys, and a user's own file cannot make it.
    const QSettings systemWide(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("Ferrand"),
                               QFileInfo(settings.fileName()).completeBaseName());
    QStringList unsignedMirrors;
    for (const QString &m : systemWide.value(QStringLiteral("Update/AllowUnsignedFrom")).toStringList())
        if (!m.trimmed().isEmpty())
            unsignedMirrors << m.trimmed();
    updater->setUnsignedMirrors(unsignedMirrors);
    updater->setKeyFolders(keyFolders);
    data->UpdaterKW1 = updater;
    // The shared data module reaches the updater only through these hooks.
    data->CheckUpdate = [updater](bool supressEqualMessage) { updater->CheckUpdate(supressEqualMessage); };
    data->UpdaterConfigured = [updater] { return !updater->UpdateMirrorList().isEmpty(); };
    // No check starts when the program is already closing.
    if (!data->TerminationRequested())
        updater->Loaded();
    return updater;
}
