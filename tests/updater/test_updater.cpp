// Program updates against an HTTP server on loopback: the descriptor and its signature by a key
// made for the run, the version comparison, the warnings, the download with its progress, the
// digest check and the installer's start; the administrator's scripts that make keys and sign.
#include "FIBAliasStore.h"
#include "KW_inet.h"
#include "Main.h"
#include "UpdateDlg.h"
#include "actions.h"
#include "data.h"
#include "httpfixture.h"
#include "messages.h"
#include "regini.h"
#include "signingkey.h"
#include "testsupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using kalmora::test::HttpAnswer;
using kalmora::test::LoopbackHttp;
using kalmora::test::SigningKey;

namespace {

// Expected after a manual check when the site's version is not newer and uoShowEqualMessage is
// set.
const QString kUpToDate = QStringLiteral("У вас самая новая версия. Обновление не требуется.");
// Expected, as an error, when the installer named in the descriptor cannot be fetched.
const QString kDownloadFailed = QStringLiteral("Не удалось скачать файл обновлений.");

// Expected warning for a descriptor without a signature; site is the mirror address exactly as it
// stands in the mirror list.
QString notSigned(const QString &site) {
    return "Описание обновления на сайте " + site
           + " не подписано. Программа устанавливает только обновления, подписанные ключом администратора; "
             "ничего не загружено.";
}
// Expected error when the signature checks against none of the installed keys.
QString badSignature(const QString &site) {
    return "Подпись описания обновления на сайте " + site
           + " неверна: описание изменено после подписи или подписано ключом, которого нет среди установленных. "
             "Ничего не загружено.";
}
// The folders appear in the order given to setKeyFolders, joined by the separator.
QString noKeys(const QStringList &folders) {
    return "Обновления не принимаются: на этом компьютере не установлен ни один ключ проверки подписи обновлений. "
           "Администратору нужно положить открытый ключ (файл .pub) в папку "
           + folders.join(" или ") + ".";
}

// The bytes an administrator signs (docs/updates.md), written out here rather than taken from the
// program, so that the program's own construction of them is checked too.
QByteArray signedText(const QString &version, const QString &setup, const QString &sha) {
    // Only the digest is lower-cased, so a descriptor quoting it in capitals signs the same bytes.
    // For example, ("3.2", "a.deb", "AB") gives the header line followed by
    // "version=3.2\nsetup=a.deb\nsha256=ab\n".
    return "kalmora update descriptor 1\nversion=" + version.toUtf8() + "\nsetup=" + setup.toUtf8()
           + "\nsha256=" + sha.toLower().toUtf8() + "\n";
}

// A descriptor as make-descriptor.sh writes it; a null value leaves its element out.
QByteArray descriptorXml(const QString &version, const QString &setup, const QString &sha,
                         const QByteArray &signature) {
    // Built by plain concatenation without XML escaping, so values must not contain markup.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kalmora>\n  <version>" + version.toUtf8()
                     + "</version>\n";
    // isNull, not isEmpty: QString() leaves the element out, while "" writes an empty element. The
    // tests rely on this to tell "no installer" from "empty installer" and "no signature" from
    // "empty signature".
    if (!setup.isNull())
        xml += "  <setup>" + setup.toUtf8() + "</setup>\n";
    if (!sha.isNull())
        xml += "  <sha256>" + sha.toUtf8() + "</sha256>\n";
    if (!signature.isNull())
        xml += "  <signature>" + signature + "</signature>\n";
    return xml + "</kalmora>\n";
}
// A null QByteArray for the signature, so no signature element is written.
QByteArray unsignedDescriptor(const QString &version, const QString &setup = QString(), const QString &sha = QString()) {
    return descriptorXml(version, setup, sha, QByteArray());
}
QByteArray descriptorSignedBy(const SigningKey &key, const QString &version, const QString &setup = QString(),
                              const QString &sha = QString()) {
    // The signature covers the same three values that go into the XML and is written as Base64
    // text.
    return descriptorXml(version, setup, sha, key.sign(signedText(version, setup, sha)).toBase64());
}

// toHex yields 64 lower-case hexadecimal characters.
QString sha256(const QByteArray &data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Lets the program run until the condition holds; false when it has not within the time.
template <typename F> bool waitUntil(F condition, int ms) { return QTest::qWaitFor(condition, ms); }

// Only visible windows count, so a dialog that is closed but not yet deleted already reads as
// gone.
QWidget *topLevel(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

QStringList entries(const QString &dir) {
    // Hidden entries are included, so a dot-file left in a folder still makes it non-empty.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// What the updater logs (category "kalmora.updates") while a test collects it.
QStringList *g_updateLog = nullptr;
// The handler that was active before this file's handler was installed; each message is passed on
// to it, so ordinary output still appears.
QtMessageHandler g_previousHandler = nullptr;
// Collects only the update category and only while g_updateLog points at a list. Every message is
// forwarded either way.
void collectUpdateLog(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (g_updateLog && context.category && qstrcmp(context.category, "kalmora.updates") == 0)
        g_updateLog->append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Each test gets its own loopback server, updater, temporary download folder and key folder. The
// key folder holds one key made for this run, so no descriptor signed elsewhere can pass.
class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Records each message. A confirmation is answered from confirmAnswer: for a Yes/No
        // question Ok becomes Yes and anything else No, and other confirmations get confirmAnswer
        // itself. Every other message gets Ok.
        previousHook = setMessageHook([this](const TMessageInfo &info) {
            shown << info;
            if (info.type == TMsgDlgType::mtConfirmation) {
                if (info.buttons.testFlag(QMessageBox::Yes))
                    return confirmAnswer == QMessageBox::Ok ? QMessageBox::Yes : QMessageBox::No;
                return confirmAnswer;
            }
            return QMessageBox::Ok;
        });
        // Set before the handler is installed, so the very first update message is already
        // collected.
        g_updateLog = &updateLog;
        g_previousHandler = qInstallMessageHandler(collectUpdateLog);
        // Port 0 means the server failed to listen.
        ASSERT_TRUE(http.port() != 0);
        ASSERT_TRUE(downloads.isValid());
        ASSERT_TRUE(keys.isValid());
        // The name must end in ".pub", because the key ring reads no other files.
        ASSERT_TRUE(key.install(keys.path(), "kalmora-update.pub"));
        updater.setKeyFolders({keys.path()});
        // uoAntiCash adds the cashid query to each descriptor request. uoShowEqualMessage makes a
        // manual check say the program is up to date.
        updater.setOptions(TUpdaterKW::uoUpdateIfPresent | TUpdaterKW::uoShowEqualMessage
                           | TUpdaterKW::uoAutoLoadSettings | TUpdaterKW::uoAutoSaveSettings
                           | TUpdaterKW::uoAutoUpdate | TUpdaterKW::uoAntiCash);
        // The mirror ends in "/"; the requests show the default descriptor name is version.xml.
        updater.setUpdateMirrorList({http.url("/kalmora/")});
        updater.setMirrorDir(downloads.path());
        updater.setCurrentVersion(StrToFileVersion("3.1.0.244"));
        updater.setTimeout(10);
        // Counts the updater's requests to close the program instead of ending the test process.
        updater.OnCloseProgram = [this] { ++closed; };
        // The log lies beside the download folder, not in it, so the installer's output never
        // makes that folder non-empty. For example, a download folder /tmp/q-Ab12 gives
        // /tmp/q-Ab12.args.
        log = QDir(downloads.path()).filePath("../" + QFileInfo(downloads.path()).fileName() + ".args");
        QFile::remove(log);
    }
    void TearDown() override {
        // topLevel is asked again on each pass, so every visible update dialog is closed,
        // including any that closing another left open.
        while (QWidget *d = topLevel("dlgUpgrade"))
            d->close();
        // Lets pending close and delete events run before the hook is put back.
        QApplication::processEvents();
        setMessageHook(previousHook);
        qInstallMessageHandler(g_previousHandler);
        g_updateLog = nullptr;
        QFile::remove(log);
    }

    // The check at start-up, waited for to its end.
    void start() {
        // Loaded() only starts the check (see the start-up test below), so the wait up to 60 s is
        // what makes start() finish the check.
        updater.Loaded();
        ASSERT_TRUE(waitUntil([this] { return !updater.CheckInProgress(); }, 60000));
    }
    // Clears the stored note that an outage was already told, so the next unreachable site at
    // start-up is shown again instead of only logged.
    static void forgetToldOutage() { programSettings().DeleteKey(QStringLiteral("Update"), QStringLiteral("UnreachableReported")); }

    // A descriptor signed by the run's installed key.
    QByteArray descriptor(const QString &version, const QString &setup = QString(), const QString &sha = QString()) const {
        return descriptorSignedBy(key, version, setup, sha);
    }

    // A stand-in installer: records its arguments, one a line.
    QByteArray installer() const {
        // Writes to a ".part" file and then renames it, so the log appears only when it is
        // complete. Waiting for QFile::exists(log) therefore never reads half a file.
        return "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log.toUtf8() + ".part'\nmv '" + log.toUtf8() + ".part' '"
               + log.toUtf8() + "'\n";
    }
    void offer(const QByteArray &setup, const QString &name = "kalmora-setup.sh", const QString &digest = QString()) {
        http.set("/kalmora/version.xml", {200, descriptor("3.1.0.245", name, digest.isNull() ? sha256(setup) : digest)});
        http.set("/kalmora/" + name, {200, setup});
    }
    // Only the texts, in the order shown, for comparisons and failure output.
    QStringList texts() const {
        QStringList out;
        for (const TMessageInfo &i : shown)
            out << i.text;
        return out;
    }
    // filter matches substrings, so a target with a query string also counts.
    int installerRequests(const QString &name = "kalmora-setup.sh") const {
        return int(http.requests.filter("/kalmora/" + name).size());
    }

    LoopbackHttp http;
    TUpdaterKW updater;
    QTemporaryDir downloads;
    // The run's update key: its public half is the one installed key of the updater.
    SigningKey key;
    QTemporaryDir keys;
    QStringList updateLog;
    QString log;
    QList<TMessageInfo> shown;
    // Ok by default, so offers are accepted unless a test sets Cancel.
    QMessageBox::StandardButton confirmAnswer = QMessageBox::Ok;
    // Number of OnCloseProgram calls; 1 after a successful installer start.
    int closed = 0;
    TMessageHook previousHook;
};

} // namespace

// Versions have up to four numeric parts, compared as numbers. Missing or empty parts are 0, ","
// separates when there is no ".", and surrounding spaces are ignored.
TEST(UpdaterVersions, TextsAndComparison) {
    struct Case {
        const char *site;
        const char *program;
        bool newer;
    };
    const Case cases[] = {
        {"3.1.0.245", "3.1.0.244", true},
        {"3.1.0.245", "3.1.0.245", false},
        {"3.1.0.245", "3.2.0.0", false},
        {"3.2", "3.1.9.999", true},
        {"3.1", "3.1.0.0", false},      // missing parts read as 0
        {"3.1", "3.1.0.1", false},
        {"3,1,0,246", "3.1.0.245", true},  // "," when there is no "."
        {"4", "3.99.99.99", true},
        {"3..0.7", "3.0.0.6", true},      // an empty part is 0
        {"10.0.0.0", "9.0.0.0", true},    // numbers, not texts
        {"3.1.0.245.7", "3.1.0.245", false},  // parts past the fourth are not read
        {" 3.1.0.245 ", "3.1.0.244", true},
        {"", "0.0.0.0", false},
    };
    // On a failure, the stream output names both versions of the case.
    for (const Case &c : cases)
        EXPECT_EQ(StrToFileVersion(c.site) > StrToFileVersion(c.program), c.newer) << c.site << " vs " << c.program;
    // Missing parts are filled in, so "3.1" prints as four parts.
    EXPECT_EQ(StrToFileVersion("3.1").toString(), "3.1.0.0");
    // A letter, a leading "v", a minus sign or a trailing word makes the conversion throw
    // EConvertError rather than read as 0.
    for (const char *bad : {"3.1.0.x", "v3", "3.-1", "3.1 beta"})
        EXPECT_THROW(StrToFileVersion(bad), EConvertError) << bad;
}

TEST(UpdaterNames, InstallerNamesStatusTextsAndCommands) {
    // Only a bare name passes. "..setup" is accepted because only the whole names "." and ".." are
    // refused. Any "/" or "\" and a drive-like "c:" are refused.
    for (const char *ok : {"kalmora-setup.sh", "kalmora_0.2.0_amd64.deb", "setup.exe", "..setup"})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    for (const char *bad : {"", ".", "..", "../setup.sh", "sub/setup.sh", "/tmp/setup.sh", "..\\setup.exe", "c:setup"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;

    // Codes without a text give an empty string, as 0, 53 and -1 show. Some codes give an
    // upper-case word instead of a sentence.
    const std::pair<int, const char *> statuses[] = {{1, "Поиск ресурса"}, {2, "Соединение"}, {3, "Перенаправление"},
                                                     {4, "Начало загрузки"}, {5, "Загрузка"},
                                                     {6, "Завершение загрузки"}, {7, "Начало загрузки компонентов"},
                                                     {8, "INSTALLINGCOMPONENTS"}, {11, "Отправка запроса"},
                                                     {13, "Тип доступен"}, {34, "COOKIE_SENT"},
                                                     {52, "DISPLAYNAMEAVAILABLE"}, {0, ""}, {53, ""}, {-1, ""}};
    for (const auto &[code, text] : statuses)
        EXPECT_EQ(DownloadStatusText(code), QString::fromUtf8(text)) << code;

    // A file ending in ".deb" is installed through pkexec and apt-get with its full path. Any
    // other file is run itself with /silent and /NOCANCEL.
    const TInstallerCommand script = InstallerCommand("/tmp/x/setup.sh");
    EXPECT_EQ(script.program, "/tmp/x/setup.sh");
    EXPECT_EQ(script.arguments, (QStringList{"/silent", "/NOCANCEL"}));
    const TInstallerCommand deb = InstallerCommand("/tmp/x/kalmora_0.2.0_amd64.deb");
    EXPECT_EQ(deb.program, "pkexec");
    EXPECT_EQ(deb.arguments, (QStringList{"apt-get", "install", "--yes", "/tmp/x/kalmora_0.2.0_amd64.deb"}));
}

// Only direct children of the root are read, so the <version> nested in <x> is ignored. Values are
// trimmed, and the digest keeps its letter case ("AB").
TEST(UpdaterDescriptor, OnlyTheRootsChildrenAreRead) {
    TUpdateDescriptor d;
    ASSERT_TRUE(ParseUpdateDescriptor("<any><x><version>9.9</version></x><version> 3.2 </version>"
                                      "<setup>a.deb</setup><sha256>AB</sha256></any>",
                                      &d));
    EXPECT_EQ(d.version, "3.2");
    EXPECT_EQ(d.setup, "a.deb");
    EXPECT_EQ(d.sha256, "AB");
    // Mismatched tags, plain text, a second root and an unclosed root each make parsing fail.
    for (const char *bad : {"<a><version>1</a>", "not xml", "<a></a><b></b>", "<a><version>1</version>"})
        EXPECT_FALSE(ParseUpdateDescriptor(bad, &d)) << bad;
}

TEST(UpdaterSignature, SignedTextKeysAndVerification) {
    // The signed bytes: the three values, the digest in lower case; a value with a line break or
    // another control character cannot be signed.
    EXPECT_EQ(UpdateSignedText("0.2.0.512", "kalmora_0.2.0.512_amd64.deb", "ABCdef"),
              QByteArray("kalmora update descriptor 1\nversion=0.2.0.512\nsetup=kalmora_0.2.0.512_amd64.deb\n"
                         "sha256=abcdef\n"));
    // Empty values still produce all four lines.
    EXPECT_EQ(UpdateSignedText("", "", ""), QByteArray("kalmora update descriptor 1\nversion=\nsetup=\nsha256=\n"));
    // Non-ASCII values are written as UTF-8, just as the test's own construction does.
    EXPECT_EQ(UpdateSignedText("Версия", "установка.sh", "00"), signedText("Версия", "установка.sh", "00"));
    // Each pair puts a newline, tab, carriage return or DEL into a value. An empty result means
    // nothing is signed, so "version=3.1\nsetup=evil.sh" cannot add a line of its own.
    for (const auto &[version, setup] : {std::pair{"3.1\nsetup=evil.sh", "setup.sh"}, std::pair{"3.1", "a\tb"},
                                         std::pair{"3.1", "a\rb"}, std::pair{"3.1\x7f", "setup.sh"}})
        EXPECT_TRUE(UpdateSignedText(version, setup, "00").isEmpty()) << version << " / " << setup;

    // Key folders: every "*.pub" in name order, other files ignored, a file that is no Ed25519
    // public key skipped and named, a missing folder without keys, the same key once.
    QTemporaryDir shared, admin;
    // The RSA key has a well-formed public PEM but the wrong type, so the ring must skip it by
    // type and not by format.
    const SigningKey first, second, rsa(SigningKey::Rsa);
    ASSERT_TRUE(first.install(shared.path(), "vendor.pub"));
    ASSERT_TRUE(rsa.install(shared.path(), "rsa.pub"));
    ASSERT_TRUE(second.install(admin.path(), "institution.pub"));
    ASSERT_TRUE(first.install(admin.path(), "vendor-copy.pub"));
    ASSERT_TRUE(second.install(admin.path(), "institution.pem"));  // not a .pub: not read
    {
        // PEM armour around content that is no key: the file is read and then skipped.
        QFile broken(QDir(admin.path()).filePath("broken.pub"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("-----BEGIN PUBLIC KEY-----\nnot a key\n-----END PUBLIC KEY-----\n");
    }
    // A missing folder and an empty path give an empty ring and are not reported as skipped.
    const TUpdateKeyRing none = TUpdateKeyRing::Load({shared.path() + "/missing", QString()});
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.Skipped().isEmpty());
    // Count 2: "first", installed under two names, is kept once, plus "second". rsa.pub and
    // broken.pub are skipped, listed in the order of the folders given, and institution.pem is not
    // read at all.
    const TUpdateKeyRing ring = TUpdateKeyRing::Load({shared.path(), admin.path(), shared.path() + "/missing"});
    EXPECT_EQ(ring.Count(), 2);
    EXPECT_EQ(ring.Skipped(), (QStringList{QDir(shared.path()).filePath("rsa.pub"),
                                           QDir(admin.path()).filePath("broken.pub")}));
    // AddPem returns false for a non-Ed25519 key or text that is no key, and adds nothing.
    TUpdateKeyRing onlyFirst;
    EXPECT_TRUE(onlyFirst.AddPem(first.publicPem()));
    EXPECT_FALSE(onlyFirst.AddPem(rsa.publicPem()));
    EXPECT_FALSE(onlyFirst.AddPem("garbage"));
    EXPECT_EQ(onlyFirst.Count(), 1);

    const QByteArray message = signedText("3.2", "setup.sh", QString(64, u'a'));
    const QByteArray bySecond = second.sign(message);
    QByteArray flipped = bySecond;
    // One bit of byte 10 flipped: the signature is still 64 bytes, so only verification can reject
    // it.
    flipped[10] = char(flipped[10] ^ 0x01);
    EXPECT_TRUE(ring.Verify(message, first.sign(message)));
    EXPECT_TRUE(ring.Verify(message, bySecond));
    EXPECT_FALSE(onlyFirst.Verify(message, bySecond));
    EXPECT_FALSE(ring.Verify(message, flipped));
    // A single appended byte in the message is enough to fail.
    EXPECT_FALSE(ring.Verify(message + " ", bySecond));
    // Signatures must be exactly 64 bytes: 63 and 65 both fail, even though their first 64 bytes
    // are the valid signature.
    EXPECT_FALSE(ring.Verify(message, bySecond.left(63)));
    EXPECT_FALSE(ring.Verify(message, bySecond + '\0'));
    // An empty ring verifies nothing.
    EXPECT_FALSE(TUpdateKeyRing().Verify(message, bySecond));
}

// Scheme and host compare without regard to case, surrounding spaces and a final "/" are ignored,
// and the path must match exactly. Another port, scheme, user part, longer host or any other path
// is a different address.
TEST(UpdaterSignature, AnAddressWithoutSignatureMustBeNamedWhole) {
    const char *allowed = "http://mirror.example.edu/kalmora/";
    const std::pair<const char *, bool> cases[] = {
        {"http://mirror.example.edu/kalmora/", true},
        {"http://mirror.example.edu/kalmora", true},           // the same folder
        {"HTTP://Mirror.Example.EDU/kalmora/", true},          // scheme and host in any case
        {" http://mirror.example.edu/kalmora/ ", true},
        {"http://mirror.example.edu/kalmora/sub/", false},     // a folder below it
        {"http://mirror.example.edu/kal", false},              // an address it begins with
        {"http://mirror.example.edu/", false},
        {"http://mirror.example.edu/Kalmora/", false},         // paths are compared as written
        {"http://mirror.example.edu/kalmora/../other/", false},
        {"http://mirror.example.edu.evil.example/kalmora/", false},
        {"http://mirror.example.edu@evil.example/kalmora/", false},
        {"http://mirror.example.edu:8080/kalmora/", false},
        {"https://mirror.example.edu/kalmora/", false},
        {"", false},
        {"kalmora/", false},
    };
    for (const auto &[address, same] : cases)
        EXPECT_EQ(SameUpdateAddress(allowed, address), same) << address;
    // Two empty addresses are not the same, so an empty entry never names a mirror.
    EXPECT_FALSE(SameUpdateAddress("", ""));
}

TEST_F(UpdaterTest, UpToDateIsQuietAtStartAndSaidOnAManualCheck) {
    http.set("/kalmora/version.xml", {200, descriptor("3.1.0.244", "kalmora-setup.sh", QString(64, u'0'))});
    start();
    EXPECT_TRUE(shown.isEmpty()) << texts().join('\n').toStdString();
    // One request: only the descriptor, since the site's version is not newer.
    ASSERT_EQ(http.requests.size(), 1);
    EXPECT_TRUE(http.requests[0].startsWith("/kalmora/version.xml?cashid=")) << http.requests[0].toStdString();
    // The updater sends the application name as User-Agent.
    EXPECT_EQ(http.lastAgent, QCoreApplication::applicationName().toUtf8());

    // With false the result is reported to the user; the quiet form (true) shows nothing, as the
    // next test's end confirms. The result is false when there is nothing newer.
    EXPECT_FALSE(updater.CheckUpdate(false));
    EXPECT_EQ(texts(), QStringList{kUpToDate});
    EXPECT_EQ(shown[0].type, TMsgDlgType::mtInformation);

    // A newer program than the site's.
    updater.setCurrentVersion(StrToFileVersion("3.2.0.0"));
    // A site older than the program counts as up to date too and brings the same message, making
    // two texts.
    EXPECT_FALSE(updater.CheckUpdate(false));
    EXPECT_EQ(texts().size(), 2);
    // Without the option nothing is said.
    updater.setOptions(updater.Options() & ~TUpdaterKW::TUpdateOptions(TUpdaterKW::uoShowEqualMessage));
    EXPECT_FALSE(updater.CheckUpdate(false));
    EXPECT_EQ(texts().size(), 2);
    EXPECT_EQ(installerRequests(), 0);
}

// Five quiet checks give five requests, each with a decimal cashid of at most 999999999.
TEST_F(UpdaterTest, EveryFetchAsksForAnotherCashId) {
    http.set("/kalmora/version.xml", {200, descriptor("3.1.0.244")});
    for (int i = 0; i < 5; ++i)
        updater.CheckUpdate(true);
    ASSERT_EQ(http.requests.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Everything after "?cashid=".
        const QString q = http.requests[i].section("?cashid=", 1);
        bool ok = false;
        const uint n = q.toUInt(&ok);
        EXPECT_TRUE(ok && n <= 999999999u) << http.requests[i].toStdString();
        if (i > 0) {
            // Only consecutive requests are compared, so the test requires each cashid to differ
            // from the one before.
            EXPECT_NE(http.requests[i], http.requests[i - 1]);
        }
    }
    // Without the option the address is asked as it is; the address's own port is kept.
    updater.setOptions(updater.Options() & ~TUpdaterKW::TUpdateOptions(TUpdaterKW::uoAntiCash));
    updater.CheckUpdate(true);
    EXPECT_EQ(http.requests.last(), "/kalmora/version.xml");
    // Another descriptor name, and an address without its final "/".
    updater.setXMLFileName("kalmora.xml");
    http.set("/kalmora/kalmora.xml", {200, descriptor("3.1.0.244")});
    updater.setUpdateMirrorList({http.url("/kalmora")});
    updater.CheckUpdate(true);
    EXPECT_EQ(http.requests.last(), "/kalmora/kalmora.xml");
    EXPECT_TRUE(shown.isEmpty()) << texts().join('\n').toStdString();
}

// A 404, an empty body and a blank body all count as unreachable. A body that is not well-formed
// XML gets the structure warning instead.
TEST_F(UpdaterTest, UnreachableEmptyOrBrokenDescriptorsWarnAndTheStartGoesOn) {
    const QString host = QStringLiteral("127.0.0.1");
    const QString unreachable = QStringLiteral("Сервер обновлений \"%1\" недоступен!").arg(host);
    struct Case {
        const char *what;
        HttpAnswer answer;
        QString warning;
    };
    const Case cases[] = {
        {"missing", {404, "<html>not here</html>"}, unreachable},
        {"empty", {200, ""}, unreachable},
        {"blank", {200, " \r\n "}, unreachable},
        {"not XML", {200, "version=3.2"}, "Неверная структура XML-файла версии http://127.0.0.1/kalmora/version.xml"},
        {"unclosed", {200, "<kalmora><version>3.2</version>"},
         "Неверная структура XML-файла версии http://127.0.0.1/kalmora/version.xml"},
    };
    for (const Case &c : cases) {
        shown.clear();
        http.set("/kalmora/version.xml", c.answer);
        // A manual check returns false and shows exactly one warning.
        EXPECT_FALSE(updater.CheckUpdate(false)) << c.what;
        ASSERT_EQ(shown.size(), 1) << c.what;
        EXPECT_EQ(shown[0].text, c.warning) << c.what;
        EXPECT_EQ(shown[0].type, TMsgDlgType::mtWarning) << c.what;
        // At start-up the same warning, and nothing escapes.
        shown.clear();
        // Without this, the second and later start-ups would only log the outage, and texts()
        // would be empty.
        forgetToldOutage();
        EXPECT_NO_THROW(start()) << c.what;
        EXPECT_EQ(texts(), QStringList{c.warning}) << c.what;
    }

    // Nobody listens on the port.
    quint16 freePort;
    {
        // The probe takes a free port and releases it when it goes out of scope, so nothing
        // listens there during the check.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        freePort = probe.serverPort();
    }
    shown.clear();
    updater.setUpdateMirrorList({QStringLiteral("http://127.0.0.1:%1/kalmora/").arg(freePort)});
    EXPECT_NO_THROW(start());
    EXPECT_EQ(texts(), QStringList{unreachable});

    // A version that is not a number: the check fails with the conversion error; at start-up
    // the error is shown and the program goes on.
    updater.setUpdateMirrorList({http.url("/kalmora/")});
    http.set("/kalmora/version.xml", {200, descriptor("3.1.beta")});
    // A signed descriptor whose version is not a number: a manual check throws EConvertError,
    // while the start-up check catches it and shows an error naming the value.
    EXPECT_THROW(updater.CheckUpdate(false), EConvertError);
    shown.clear();
    EXPECT_NO_THROW(start());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].type, TMsgDlgType::mtError);
    EXPECT_TRUE(shown[0].text.contains("3.1.beta")) << shown[0].text.toStdString();
}

// The check at start-up does not hold the program: the start goes on while the site has not
// answered. A site that does not answer is told once; the next starts log it only, until the
// site has answered again.
TEST_F(UpdaterTest, TheStartDoesNotWaitForTheSiteAndADownSiteIsToldOnce) {
    const QString unreachable = QStringLiteral("Сервер обновлений \"127.0.0.1\" недоступен!");
    forgetToldOutage();
    // Status 0: the server takes the request and never answers, so the check can only end by the 1
    // s timeout.
    http.set("/kalmora/version.xml", {0});
    updater.setTimeout(1);
    // Loaded() returns while the check is still running and before anything is shown.
    updater.Loaded();
    EXPECT_TRUE(updater.CheckInProgress());
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(waitUntil([this] { return !updater.CheckInProgress(); }, 60000));
    EXPECT_EQ(texts(), QStringList{unreachable});
    // Down at the next starts: nothing said, the log has it.
    for (const HttpAnswer &down : {HttpAnswer{0}, HttpAnswer{404, "gone"}}) {
        shown.clear();
        updateLog.clear();
        start();
        EXPECT_TRUE(shown.isEmpty()) << texts().join('\n').toStdString();
        EXPECT_EQ(updateLog.filter("still unreachable").size(), 1) << updateLog.join('\n').toStdString();
        http.set("/kalmora/version.xml", down);
    }
    // A manual check always says it.
    EXPECT_FALSE(updater.CheckUpdate(false));
    EXPECT_EQ(texts(), QStringList{unreachable});
    // Up again, then down: told again, once.
    http.set("/kalmora/version.xml", {200, descriptor("3.1.0.244")});
    shown.clear();
    // A successful start-up check clears the note, so the next outage is shown once across two
    // starts.
    start();
    EXPECT_TRUE(shown.isEmpty()) << texts().join('\n').toStdString();
    http.set("/kalmora/version.xml", {404, "gone"});
    start();
    start();
    EXPECT_EQ(texts(), QStringList{unreachable});
}

TEST_F(UpdaterTest, AddressesEmptyMissingRedirectedOrFromTheInstallationRecord) {
    // No mirror: no request, nothing said.
    updater.setUpdateMirrorList({});
    EXPECT_FALSE(updater.CheckUpdate(false));
    EXPECT_TRUE(http.requests.isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    // A blank address.
    updater.setUpdateMirrorList({"  "});
    try {
        updater.CheckUpdate(false);
        ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Не задан адрес обновления");
    }
    EXPECT_FALSE(updater.Update());
    EXPECT_EQ(texts(), QStringList{"Не задан адрес обновления"});
    EXPECT_TRUE(http.requests.isEmpty());

    // A moved site: the redirect is followed.
    http.set("/old/version.xml", {301, {}, http.url("/kalmora/version.xml").toUtf8()});
    http.set("/kalmora/version.xml", {200, descriptor("3.1.0.244")});
    shown.clear();
    updater.setUpdateMirrorList({http.url("/old/")});
    EXPECT_FALSE(updater.CheckUpdate(false));
    EXPECT_EQ(texts(), QStringList{kUpToDate});
    ASSERT_EQ(http.requests.size(), 2);
    EXPECT_TRUE(http.requests[1].startsWith("/kalmora/version.xml"));

    // One of several mirrors is taken.
    http.requests.clear();
    http.set("/b/version.xml", {200, descriptor("3.1.0.244")});
    updater.setUpdateMirrorList({http.url("/kalmora/"), http.url("/b/")});
    // Checks are repeated, up to 60 times, until both mirrors have been asked. The test therefore
    // holds whatever order the updater picks mirrors in.
    for (int i = 0; i < 60 && (http.requests.filter("/b/").isEmpty() || http.requests.filter("/kalmora/").isEmpty());
         ++i)
        updater.CheckUpdate(true);
    EXPECT_FALSE(http.requests.filter("/b/").isEmpty());
    EXPECT_FALSE(http.requests.filter("/kalmora/").isEmpty());

    // The installation's record names the address instead of the list.
    QTemporaryDir system;
    // System-scope INI files now go to the temporary folder, so the record below is written there.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
    {
        // The record is named after the application name plus "_is1", with the address under
        // URLUpdateInfo.
        QSettings record(QSettings::IniFormat, QSettings::SystemScope, "Ferrand",
                         QCoreApplication::applicationName() + "_is1");
        record.setValue("URLUpdateInfo", http.url("/rec/"));
    }
    http.set("/rec/version.xml", {200, descriptor("3.1.0.244")});
    // With uoUseUninsatllInfo the record overrides the list. The list names an unresolvable host,
    // so the one request the server sees must come from the record.
    updater.setOptions(updater.Options() | TUpdaterKW::uoUseUninsatllInfo);
    updater.setUpdateMirrorList({"http://mirror.invalid/kalmora/"});
    http.requests.clear();
    EXPECT_FALSE(updater.CheckUpdate(true));
    ASSERT_EQ(http.requests.size(), 1);
    EXPECT_TRUE(http.requests[0].startsWith("/rec/version.xml?cashid="));
    // URLUpdateInfo reports the address that was used.
    EXPECT_EQ(updater.URLUpdateInfo(), http.url("/rec/"));
}

// The question offers Ok and Cancel; Cancel opens no dialog. CheckUpdate still returns true,
// because a newer version was found.
TEST_F(UpdaterTest, DeclinedOrIncompleteOffersDownloadNothing) {
    const QByteArray setup = installer();
    offer(setup);
    confirmAnswer = QMessageBox::Cancel;
    EXPECT_TRUE(updater.CheckUpdate(false));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(shown[0].text, "На сайте " + http.url("/kalmora/")
                                 + " доступна новая версия 3.1.0.245.\nЗагрузить и установить новую версию?");
    EXPECT_EQ(shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(topLevel("dlgUpgrade"), nullptr);

    confirmAnswer = QMessageBox::Ok;
    struct Case {
        const char *what;
        QString setup;
        QString digest;
        TMsgDlgType type;
        QString text;
    };
    // With the offer accepted, each case brings a second message. A null or empty setup means "not
    // given", a path with a folder is refused, and a missing digest or one that is not 64
    // characters is an error.
    const Case cases[] = {
        {"no installer", QString(), sha256(setup), TMsgDlgType::mtWarning,
         "В описании версии на сайте " + http.url("/kalmora/") + " не указан файл установки."},
        {"empty installer", "", sha256(setup), TMsgDlgType::mtWarning,
         "В описании версии на сайте " + http.url("/kalmora/") + " не указан файл установки."},
        {"parent folder", "../kalmora-setup.sh", sha256(setup), TMsgDlgType::mtWarning,
         "Неверное имя файла установки \"../kalmora-setup.sh\" в описании версии."},
        {"sub-folder", "bin/kalmora-setup.sh", sha256(setup), TMsgDlgType::mtWarning,
         "Неверное имя файла установки \"bin/kalmora-setup.sh\" в описании версии."},
        {"no digest", "kalmora-setup.sh", QString(), TMsgDlgType::mtError,
         "В описании версии нет контрольной суммы SHA-256 файла установки \"kalmora-setup.sh\". Файл не загружен."},
        {"short digest", "kalmora-setup.sh", "abc123", TMsgDlgType::mtError,
         "В описании версии нет контрольной суммы SHA-256 файла установки \"kalmora-setup.sh\". Файл не загружен."},
    };
    for (const Case &c : cases) {
        shown.clear();
        http.set("/kalmora/version.xml", {200, descriptor("3.1.0.245", c.setup, c.digest)});
        EXPECT_TRUE(updater.CheckUpdate(false)) << c.what;
        // shown[0] is the question and shown[1] the refusal.
        ASSERT_EQ(shown.size(), 2) << c.what;
        EXPECT_EQ(shown[1].type, c.type) << c.what;
        EXPECT_EQ(shown[1].text, c.text) << c.what;
        EXPECT_EQ(topLevel("dlgUpgrade"), nullptr) << c.what;
    }
    // No case fetched an installer, wrote to the download folder, ran the log script or closed the
    // program.
    EXPECT_EQ(http.requests.filter("setup").size(), 0);
    EXPECT_TRUE(entries(downloads.path()).isEmpty());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(closed, 0);
}

TEST_F(UpdaterTest, AFailedDownloadOrAWrongDigestRunsNothingAndLeavesNoFile) {
    const QByteArray setup = installer();
    // The installer is not on the site.
    offer(setup);
    // With its answer removed, the server gives 404 for the installer.
    http.remove("/kalmora/kalmora-setup.sh");
    EXPECT_TRUE(updater.CheckUpdate(false));
    // The download runs after CheckUpdate returns, so the test waits for the second message.
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 2; }, 15000));
    EXPECT_EQ(shown[1].text, kDownloadFailed);
    EXPECT_EQ(shown[1].type, TMsgDlgType::mtError);
    auto *dialog = qobject_cast<TdlgUpgrade *>(topLevel("dlgUpgrade"));
    ASSERT_NE(dialog, nullptr);
    // The dialog stays open with the button disabled and no download running, and the download
    // folder is left empty.
    EXPECT_FALSE(dialog->Button1->isEnabled());
    EXPECT_FALSE(dialog->Downloading());
    EXPECT_TRUE(entries(downloads.path()).isEmpty()) << entries(downloads.path()).join(' ').toStdString();
    dialog->close();

    // Another file than the one the descriptor vouches for.
    shown.clear();
    // The file served differs from the one whose digest the signed descriptor quotes.
    offer(setup + "# changed\n", "kalmora-setup.sh", sha256(setup));
    EXPECT_TRUE(updater.CheckUpdate(false));
    ASSERT_TRUE(waitUntil([&] { return texts().size() == 2; }, 15000));
    EXPECT_EQ(shown[1].type, TMsgDlgType::mtError);
    EXPECT_EQ(shown[1].text, "Контрольная сумма загруженного файла kalmora-setup.sh не совпадает с указанной на "
                             "сайте. Файл удалён, установка отменена.");
    // 2: one installer request from each scenario, since requests is not cleared between them.
    EXPECT_EQ(installerRequests(), 2);
    EXPECT_TRUE(entries(downloads.path()).isEmpty()) << entries(downloads.path()).join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(closed, 0);
}

TEST_F(UpdaterTest, TheRightDigestStartsTheInstallerSilentlyAndEndsTheProgram) {
    const QByteArray setup = installer();
    // The digest is compared without regard to letter case.
    offer(setup, "kalmora-setup.sh", sha256(setup).toUpper());
    EXPECT_TRUE(updater.CheckUpdate(false));
    // The log appears once the installer script has run to its rename.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(log); }, 15000));
    QFile args(log);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The arguments InstallerCommand gives a file that is not a .deb.
    EXPECT_EQ(args.readAll(), "/silent\n/NOCANCEL\n");
    EXPECT_EQ(closed, 1);
    // Only the question was shown, the program was asked to close once, and the dialog is gone.
    EXPECT_EQ(texts().size(), 1) << texts().join('\n').toStdString();
    EXPECT_EQ(topLevel("dlgUpgrade"), nullptr);
    // The installer ran from a folder of its own in the download folder, readable by its owner only.
    const QStringList folders = entries(downloads.path());
    ASSERT_EQ(folders.size(), 1);
    const QFileInfo folder(QDir(downloads.path()).filePath(folders[0]));
    EXPECT_TRUE(folder.isDir());
    // No group or other permission bit is set on the folder.
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    const QFileInfo file(QDir(folder.filePath()).filePath("kalmora-setup.sh"));
    EXPECT_TRUE(file.isExecutable());
    EXPECT_EQ(file.size(), setup.size());
}

// The padding is 200 × 1024 = 204800 bytes, sent in pieces of 4096 every 20 ms: 50 pieces plus one
// for the script, about one second in all. That leaves time to look at the dialog mid-download.
TEST_F(UpdaterTest, ASlowDownloadShowsItsProgressAndCanBeCancelled) {
    QByteArray setup = installer();
    setup += QByteArray(200 * 1024, '#') + "\n";
    offer(setup);
    http.set("/kalmora/kalmora-setup.sh", {200, setup, {}, 4096, 20});
    EXPECT_TRUE(updater.CheckUpdate(false));
    auto *dialog = qobject_cast<TdlgUpgrade *>(topLevel("dlgUpgrade"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Обновление программы");
    EXPECT_FALSE(dialog->Button1->isEnabled());
    EXPECT_EQ(dialog->Button1->text(), "Обновить");
    EXPECT_EQ(dialog->width(), 428);
    // More than 16 KiB means at least five pieces have arrived. The maximum is the full size
    // announced by Content-Length.
    ASSERT_TRUE(waitUntil([&] { return dialog->ProgressBar1->value() > 16 * 1024; }, 15000));
    EXPECT_EQ(dialog->ProgressBar1->maximum(), setup.size());
    EXPECT_TRUE(dialog->Downloading());
    EXPECT_TRUE(dialog->InfoLabel->text().startsWith("Загрузка: \n")) << dialog->InfoLabel->text().toStdString();
    EXPECT_TRUE(dialog->InfoLabel->text().endsWith("/kalmora/kalmora-setup.sh"));
    // Label1 reads "received / total".
    const QStringList label = dialog->Label1->text().split(" / ");
    ASSERT_EQ(label.size(), 2);
    EXPECT_GT(label[0].toInt(), 0);
    EXPECT_EQ(label[1].toInt(), setup.size());
    // Saves a picture of the dialog only when the variable names a folder.
    if (const QString out = qEnvironmentVariable("KALMORA_UPDATER_SHOTS"); !out.isEmpty()) {
        EXPECT_TRUE(dialog->grab().save(out + "/update-progress.png"));
    }
    // During the download its own folder already exists in the download folder.
    EXPECT_EQ(entries(downloads.path()).size(), 1);

    // Cancel closes the dialog and removes the partial folder. No message follows the question,
    // and nothing runs.
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return topLevel("dlgUpgrade") == nullptr; }, 5000));
    EXPECT_TRUE(entries(downloads.path()).isEmpty()) << entries(downloads.path()).join(' ').toStdString();
    EXPECT_TRUE(shown.size() == 1) << texts().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(closed, 0);
}

// Only a descriptor that one of the installed keys signed is believed: anything else is refused
// with a message before the question, and nothing is downloaded or run.
TEST_F(UpdaterTest, OnlyADescriptorSignedByAnInstalledKeyIsBelieved) {
    const QByteArray setup = installer();
    const QByteArray evil = "#!/bin/sh\ntouch '" + log.toUtf8() + ".evil'\n";
    const QString site = http.url("/kalmora/");
    const QString version = "3.1.0.245", name = "kalmora-setup.sh", digest = sha256(setup);
    // The Base64 signature over the same values that the good cases publish.
    const QByteArray good = key.sign(signedText(version, name, digest)).toBase64();
    const SigningKey stranger;
    QByteArray flipped = QByteArray::fromBase64(good);
    // Top bit of the first raw byte flipped; it is re-encoded in the case below.
    flipped[0] = char(flipped[0] ^ 0x80);
    // The same signed values, re-indented, re-ordered, with a comment, the digest in capitals
    // and the signature wrapped.
    const QByteArray reformatted = "<?xml version=\"1.0\"?>\n<!-- copy of the site -->\n<update   >\n<signature>\n    "
                                   + good.left(40) + "\n    " + good.mid(40) + "\n</signature>\n<sha256>"
                                   + digest.toUpper().toUtf8() + "</sha256>\n<setup>\n   " + name.toUtf8()
                                   + "\n</setup><version>" + version.toUtf8() + "</version><notes>x</notes></update>";
    struct Case {
        const char *what;
        QByteArray xml;
        QString refusal;  // empty: the update goes ahead
        TMsgDlgType type;
        const char *logged;
    };
    // Changing any one signed value after signing breaks the signature. good.left(44) decodes to
    // 33 bytes instead of 64 (88 Base64 characters). Missing and empty signatures are warnings,
    // while every other failure is an error.
    const Case cases[] = {
        {"good signature", descriptorXml(version, name, digest, good), {}, TMsgDlgType::mtConfirmation, ""},
        {"reformatted", reformatted, {}, TMsgDlgType::mtConfirmation, ""},
        {"digest changed after signing", descriptorXml(version, name, sha256(evil), good), badSignature(site),
         TMsgDlgType::mtError, "signature does not match"},
        {"installer changed after signing", descriptorXml(version, "evil.sh", sha256(evil), good),
         badSignature(site), TMsgDlgType::mtError, "signature does not match"},
        {"version changed after signing", descriptorXml("3.1.0.246", name, digest, good), badSignature(site),
         TMsgDlgType::mtError, "signature does not match"},
        {"a bit of the signature changed", descriptorXml(version, name, digest, flipped.toBase64()),
         badSignature(site), TMsgDlgType::mtError, "signature does not match"},
        {"signature cut short", descriptorXml(version, name, digest, good.left(44)), badSignature(site),
         TMsgDlgType::mtError, "signature does not match"},
        {"signature not Base64", descriptorXml(version, name, digest, "signed-by-the-administrator"),
         badSignature(site), TMsgDlgType::mtError, "signature does not match"},
        {"signed by another key", descriptorSignedBy(stranger, version, name, digest), badSignature(site),
         TMsgDlgType::mtError, "signature does not match"},
        {"no signature", unsignedDescriptor(version, name, digest), notSigned(site), TMsgDlgType::mtWarning,
         "has no signature"},
        {"empty signature", descriptorXml(version, name, digest, ""), notSigned(site), TMsgDlgType::mtWarning,
         "has no signature"},
    };
    http.set("/kalmora/" + name, {200, setup});
    http.set("/kalmora/evil.sh", {200, evil});
    for (const Case &c : cases) {
        shown.clear();
        updateLog.clear();
        http.requests.clear();
        closed = 0;
        QFile::remove(log);
        // Successful cases leave their install folder behind, so each case compares against the
        // count taken before it.
        const qsizetype folders = entries(downloads.path()).size();
        http.set("/kalmora/version.xml", {200, c.xml});
        if (c.refusal.isEmpty()) {
            // Success: one installer request, no message after the question, nothing in the log.
            EXPECT_TRUE(updater.CheckUpdate(false)) << c.what;
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(log); }, 15000)) << c.what;
            EXPECT_EQ(closed, 1) << c.what;
            EXPECT_EQ(texts().size(), 1) << c.what << ": " << texts().join('\n').toStdString();
            EXPECT_EQ(http.requests.filter("/kalmora/" + name).size(), 1) << c.what;
            EXPECT_TRUE(updateLog.isEmpty()) << c.what << ": " << updateLog.join('\n').toStdString();
            continue;
        }
        // Refusal: false, one message and one log line naming the site and the reason.
        EXPECT_FALSE(updater.CheckUpdate(false)) << c.what;
        ASSERT_EQ(shown.size(), 1) << c.what << ": " << texts().join('\n').toStdString();
        EXPECT_EQ(shown[0].text, c.refusal) << c.what;
        EXPECT_EQ(shown[0].type, c.type) << c.what;
        ASSERT_EQ(updateLog.size(), 1) << c.what;
        EXPECT_TRUE(updateLog[0].contains(site) && updateLog[0].contains(c.logged)) << updateLog[0].toStdString();
        // Only the descriptor was asked for; the update window never opened.
        EXPECT_EQ(http.requests.size(), 1) << c.what;
        EXPECT_EQ(topLevel("dlgUpgrade"), nullptr) << c.what;
        EXPECT_EQ(entries(downloads.path()).size(), folders) << c.what;
        // Update() finds no offer, so a refused descriptor cannot be installed afterwards.
        EXPECT_FALSE(updater.Update()) << c.what;  // nothing left over from an earlier offer
        EXPECT_EQ(closed, 0) << c.what;
    }
    // The file served as evil.sh never ran in any case.
    EXPECT_FALSE(QFile::exists(log + ".evil"));
}

// Without any installed key no descriptor is even asked for; the quiet check at start-up says
// why and logs it, and the program goes on.
TEST_F(UpdaterTest, WithoutAnInstalledKeyUpdatesAreRefusedAndTheStartSaysWhy) {
    http.set("/kalmora/version.xml", {200, descriptor("3.1.0.245", "kalmora-setup.sh", sha256(installer()))});
    QTemporaryDir empty;
    {
        // An OpenSSH-format public key in a ".pub" file is not the PEM the ring reads, so it is
        // skipped and named in the log.
        QFile notAKey(QDir(empty.path()).filePath("old.pub"));
        ASSERT_TRUE(notAKey.open(QIODevice::WriteOnly));
        notAKey.write("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIExample admin@host\n");
    }
    // The message lists both folders, the missing one included.
    const QStringList folders{empty.path(), empty.path() + "/missing"};
    updater.setKeyFolders(folders);
    EXPECT_NO_THROW(start());
    EXPECT_EQ(texts(), QStringList{noKeys(folders)});
    EXPECT_EQ(shown[0].type, TMsgDlgType::mtWarning);
    EXPECT_TRUE(http.requests.isEmpty());
    // Exactly two log lines: the skipped file, then the absence of keys.
    ASSERT_EQ(updateLog.size(), 2) << updateLog.join('\n').toStdString();
    EXPECT_TRUE(updateLog[0].contains("old.pub") && updateLog[0].contains("skipped")) << updateLog[0].toStdString();
    EXPECT_TRUE(updateLog[1].contains("no update key is installed")) << updateLog[1].toStdString();

    // A key installed while the program runs is read by the next check.
    ASSERT_TRUE(key.install(empty.path(), "institution.pub"));
    shown.clear();
    updateLog.clear();
    confirmAnswer = QMessageBox::Cancel;
    EXPECT_TRUE(updater.CheckUpdate(false));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].type, TMsgDlgType::mtConfirmation);

    // At start-up an unsigned descriptor is refused with its message and logged, the program
    // goes on.
    http.set("/kalmora/version.xml", {200, unsignedDescriptor("3.1.0.245", "kalmora-setup.sh", sha256(installer()))});
    shown.clear();
    updateLog.clear();
    EXPECT_NO_THROW(start());
    EXPECT_EQ(texts(), QStringList{notSigned(http.url("/kalmora/"))});
    EXPECT_EQ(updateLog.filter("has no signature").size(), 1) << updateLog.join('\n').toStdString();
    EXPECT_EQ(installerRequests(), 0);
}

// [Update] AllowUnsignedFrom takes descriptors without a signature from the addresses it names,
// and from no other: not from another mirror, nor from one the named address merely begins.
TEST_F(UpdaterTest, UnsignedDescriptorsAreTakenOnlyFromTheNamedMirror) {
    const QByteArray setup = installer();
    const QByteArray xml = unsignedDescriptor("3.1.0.245", "kalmora-setup.sh", sha256(setup));
    for (const char *folder : {"/kalmora/", "/other/", "/kalmora/beta/"}) {
        http.set(QString(folder) + "version.xml", {200, xml});
        http.set(QString(folder) + "kalmora-setup.sh", {200, setup});
    }
    QTemporaryDir noKeyFolder;
    struct Case {
        const char *what;
        QStringList allowed;
        QString mirror;
        bool keysInstalled;
        bool taken;
    };
    const Case cases[] = {
        {"named mirror", {"http://mirror.invalid/kalmora/", http.url("/kalmora/")}, http.url("/kalmora/"), true, true},
        {"named mirror, no key installed", {http.url("/kalmora")}, http.url("/kalmora/"), false, true},
        {"another mirror", {http.url("/kalmora/")}, http.url("/other/"), true, false},
        {"another mirror, no key installed", {http.url("/kalmora/")}, http.url("/other/"), false, false},
        {"a folder below the named one", {http.url("/kalmora/")}, http.url("/kalmora/beta/"), true, false},
        {"an address the mirror begins with", {http.url("/kal")}, http.url("/kalmora/"), true, false},
        {"the same folder on another host name", {QString(http.url("/kalmora/")).replace("127.0.0.1", "localhost")},
         http.url("/kalmora/"), true, false},
        {"nothing named", {}, http.url("/kalmora/"), true, false},
    };
    for (const Case &c : cases) {
        shown.clear();
        updateLog.clear();
        http.requests.clear();
        closed = 0;
        QFile::remove(log);
        updater.setUnsignedMirrors(c.allowed);
        updater.setUpdateMirrorList({c.mirror});
        // The key folder is chosen per case: the run's key or an empty folder.
        updater.setKeyFolders({c.keysInstalled ? keys.path() : noKeyFolder.path()});
        if (c.taken) {
            EXPECT_TRUE(updater.CheckUpdate(false)) << c.what;
            ASSERT_TRUE(waitUntil([&] { return QFile::exists(log); }, 15000)) << c.what;
            EXPECT_EQ(closed, 1) << c.what;
            EXPECT_EQ(texts().size(), 1) << c.what << ": " << texts().join('\n').toStdString();
            // Taking an unsigned descriptor is logged.
            EXPECT_EQ(updateLog.filter("without checking a signature").size(), 1) << c.what;
            continue;
        }
        EXPECT_FALSE(updater.CheckUpdate(false)) << c.what;
        // With no key the refusal is the no-keys warning and no descriptor is asked for; with keys
        // it is the unsigned warning.
        EXPECT_EQ(texts(), QStringList{c.keysInstalled ? notSigned(c.mirror) : noKeys({noKeyFolder.path()})})
            << c.what;
        EXPECT_EQ(http.requests.filter("kalmora-setup.sh").size(), 0) << c.what;
        EXPECT_EQ(closed, 0) << c.what;
    }
}

// The administrator's scripts: make-update-key.sh makes a key pair, make-descriptor.sh signs a
// package's descriptor with the private key, and the program accepts what they made with the
// public key and refuses it with another.
TEST(UpdaterTools, TheAdministratorsScriptsSignWhatTheProgramChecks) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QDir dir(work.path());
    // The scripts' folder, given to the build as a macro.
    const QString tools = QStringLiteral(KALMORA_PACKAGING_DIR);
    // Returns the exit code, or -1 when the script did not finish within 60 s or crashed, together
    // with the merged output. KALMORA_UPDATE_KEY is removed so that a key set in the caller's
    // environment cannot sign the "without a key" case.
    auto run = [&](const QString &script, const QStringList &arguments, const QStringList &environment = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("KALMORA_UPDATE_KEY");
        for (const QString &pair : environment)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QDir(tools).filePath(script), arguments);
        // Standard input is closed, so a script that reads it gets end of file instead of waiting.
        process.closeWriteChannel();
        const bool finished = process.waitForFinished(60000);
        const QString output = QString::fromUtf8(process.readAll());
        return std::pair{finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
    };

    // Two key pairs: the institution's and somebody else's.
    for (const char *name : {"institution", "other"}) {
        // The script takes a folder and a name and writes NAME.key and NAME.pub there, as checked
        // for "institution".
        const auto [code, output] = run("make-update-key.sh", {dir.filePath(QString("keys-") + name), name});
        ASSERT_EQ(code, 0) << output.toStdString();
    }
    const QString privateKey = dir.filePath("keys-institution/institution.key");
    // The private key has no group or other read or write bits; the public key is readable by
    // others.
    EXPECT_EQ(QFileInfo(privateKey).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup
                                                     | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(QFileInfo(dir.filePath("keys-institution/institution.pub")).permissions() & QFile::ReadOther);
    // Nothing is overwritten.
    EXPECT_NE(run("make-update-key.sh", {dir.filePath("keys-institution"), "institution"}).first, 0);

    // A package of the program, as far as the descriptor reads it.
    ASSERT_TRUE(dir.mkpath("pkg/DEBIAN") && dir.mkpath("site"));
    {
        QFile control(dir.filePath("pkg/DEBIAN/control"));
        ASSERT_TRUE(control.open(QIODevice::WriteOnly));
        // The fields the descriptor takes come from this control file, which dpkg-deb builds into
        // the site folder.
        control.write("Package: kalmora\nVersion: 0.2.0.512\nArchitecture: all\nMaintainer: Ferrand "
                      "<support@ferrand.example>\nDescription: test\n");
    }
    const QString deb = dir.filePath("site/kalmora_0.2.0.512_all.deb");
    QProcess build;
    build.start("dpkg-deb", {"--build", dir.filePath("pkg"), deb});
    ASSERT_TRUE(build.waitForFinished(60000) && build.exitCode() == 0) << build.readAllStandardError().toStdString();
    QFile debFile(deb);
    ASSERT_TRUE(debFile.open(QIODevice::ReadOnly));
    // The real digest of the built package, to compare with the descriptor's.
    const QString debDigest = sha256(debFile.readAll());
    const QString written = dir.filePath("site/version.xml");

    auto readDescriptor = [&](TUpdateDescriptor *d) {
        QFile file(written);
        return file.open(QIODevice::ReadOnly) && ParseUpdateDescriptor(file.readAll(), d);
    };
    const TUpdateKeyRing institution = TUpdateKeyRing::Load({dir.filePath("keys-institution")});
    const TUpdateKeyRing other = TUpdateKeyRing::Load({dir.filePath("keys-other")});
    ASSERT_EQ(institution.Count(), 1);
    ASSERT_EQ(other.Count(), 1);

    // Without a key nothing is written.
    auto [code, output] = run("make-descriptor.sh", {deb});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains("no signing key")) << output.toStdString();
    EXPECT_FALSE(QFile::exists(written));
    // An RSA key is not taken.
    {
        QProcess make;
        make.start("openssl", {"genpkey", "-algorithm", "rsa", "-pkeyopt", "rsa_keygen_bits:1024", "-out",
                              dir.filePath("rsa.key")});
        ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0);
    }
    std::tie(code, output) = run("make-descriptor.sh", {"--key", dir.filePath("rsa.key"), deb});
    EXPECT_NE(code, 0);
    EXPECT_TRUE(output.contains("not an Ed25519 private key")) << output.toStdString();
    EXPECT_FALSE(QFile::exists(written));

    // The key by option or by environment variable: the program believes the descriptor with
    // the institution's public key and with no other.
    const std::pair<QStringList, QStringList> signers[] = {{{"--key", privateKey, deb}, {}},
                                                           {{deb}, {"KALMORA_UPDATE_KEY=" + privateKey}}};
    for (const auto &[arguments, environment] : signers) {
        QFile::remove(written);
        std::tie(code, output) = run("make-descriptor.sh", arguments, environment);
        ASSERT_EQ(code, 0) << output.toStdString();
        TUpdateDescriptor d;
        ASSERT_TRUE(readDescriptor(&d));
        EXPECT_EQ(d.version, "0.2.0.512");
        EXPECT_EQ(d.setup, "kalmora_0.2.0.512_all.deb");
        EXPECT_EQ(d.sha256, debDigest);
        EXPECT_EQ(CheckDescriptorSignature(d, institution), TDescriptorSignature::Valid);
        EXPECT_EQ(CheckDescriptorSignature(d, other), TDescriptorSignature::Invalid);
        // Changing the version after signing makes the check fail.
        d.version = "0.2.0.513";
        EXPECT_EQ(CheckDescriptorSignature(d, institution), TDescriptorSignature::Invalid);
    }

    // --unsigned: for an address named in AllowUnsignedFrom only.
    std::tie(code, output) = run("make-descriptor.sh", {"--unsigned", deb});
    ASSERT_EQ(code, 0) << output.toStdString();
    TUpdateDescriptor d;
    ASSERT_TRUE(readDescriptor(&d));
    EXPECT_EQ(d.sha256, debDigest);
    EXPECT_EQ(CheckDescriptorSignature(d, institution), TDescriptorSignature::Missing);
    // The site's folder holds the package and its descriptor, nothing else.
    EXPECT_EQ(entries(dir.filePath("site")), (QStringList{"kalmora_0.2.0.512_all.deb", "version.xml"}));
}

// The component on the data module of a running program: the settings give the addresses, the
// start-up check, the main window's command, the event "new_version", and the program ends after
// the installer has started.
TEST_F(UpdaterTest, TheProgramChecksAtStartOnItsCommandAndOnTheEventAndQuitsForTheInstaller) {
    // The alias KWUPD names the test database and user; the password reaches the client library
    // only through ISC_PASSWORD.
    const kalmora::test::Credentials c = kalmora::test::sysdba();
    FIBAliasStore::save(QStringLiteral("KWUPD"), TFIBAlias{kalmora::test::database(),
                                                            {"user_name=" + c.user, "lc_ctype=WIN1251"}});
    qputenv("ISC_USER", c.user.toUtf8());
    qputenv("ISC_PASSWORD", c.password.toUtf8());
    programSettings().WriteValue("Update", "Mirrors", QStringList{http.url("/kalmora/")});
    programSettings().WriteInteger("Update", "Timeout", 10);
    // Signatures are waived by the administrator's system-wide file only: the user's own file
    // names the mirror in vain (the descriptor another key signed is refused below).
    programSettings().WriteValue("Update", "AllowUnsignedFrom", QStringList{http.url("/kalmora/")});
    QTemporaryDir system;
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
    const QStringList waived{http.url("/unsigned/"), "http://mirror.invalid/kalmora/"};
    {
        // The system file is named after the base name of the user's settings file.
        QSettings admin(QSettings::IniFormat, QSettings::SystemScope, "Ferrand",
                        QFileInfo(programSettings().fileName()).completeBaseName());
        admin.setValue("Update/AllowUnsignedFrom", waived);
    }
    const QByteArray setup = installer();
    // A descriptor for the program's own version, so the start-up check has nothing to offer.
    http.set("/kalmora/version.xml", {200, descriptor(ProgramFileVersion().toString())});
    {
        TdmCommonData data({QStringLiteral("KWUPD")});
        ASSERT_TRUE(data.Connected());
        // Creates UpdaterKW1 on the data module from the settings, and its start-up check runs at
        // once, giving exactly one request.
        TUpdaterKW *u = InstallUpdater(&data, {keys.path()});
        ASSERT_EQ(data.UpdaterKW1, u);
        EXPECT_EQ(u->objectName(), "UpdaterKW1");
        EXPECT_EQ(u->UpdateMirrorList(), QStringList{http.url("/kalmora/")});
        EXPECT_EQ(u->UnsignedMirrors(), waived);
        EXPECT_EQ(u->KeyFolders(), QStringList{keys.path()});
        EXPECT_EQ(u->Timeout(), 10);
        EXPECT_TRUE(u->Options().testFlag(TUpdaterKW::uoAntiCash));
        EXPECT_FALSE(u->Options().testFlag(TUpdaterKW::uoUseUninsatllInfo));
        ASSERT_TRUE(waitUntil([u] { return !u->CheckInProgress(); }, 60000));
        ASSERT_EQ(http.requests.size(), 1) << "the check at start-up";
        EXPECT_TRUE(shown.isEmpty());
        // The download folder is set only after the start-up check has ended.
        u->setMirrorDir(downloads.path());

        TfrmMain main(&data, {QStringLiteral("KWUPD")});
        main.show();
        TAction *check = main.action("aCheckUpdate");
        ASSERT_NE(check, nullptr);
        // Update() runs before Execute(), as the window would enable the command.
        check->Update();
        EXPECT_TRUE(check->isEnabled());
        check->Execute();
        EXPECT_EQ(texts(), QStringList{kUpToDate});

        // An administrator announces a new version; this copy agrees to update. A descriptor that
        // another key signed is refused on this path too, and the reason is logged.
        TFileVersion next = ProgramFileVersion();
        // The fourth part plus one, so the site is one build ahead.
        next.parts[3] += 1;
        offer(setup);
        const SigningKey stranger;
        // Signed by a key that is not installed: after the question comes the bad-signature error,
        // no installer request, the window stays up and the reason is logged once.
        http.set("/kalmora/version.xml",
                 {200, descriptorSignedBy(stranger, next.toString(), "kalmora-setup.sh", sha256(setup))});
        shown.clear();
        // The hook answers Yes to the Yes/No question, because confirmAnswer is Ok.
        data.SIBfibEventAlerterEventAlert("new_version", 1);
        EXPECT_EQ(texts(), (QStringList{"Разработчик сообщает о выходе новой версии. Обновить программу?",
                                        badSignature(http.url("/kalmora/"))}));
        EXPECT_EQ(installerRequests(), 0);
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(updateLog.filter("signature does not match").size(), 1) << updateLog.join('\n').toStdString();

        http.set("/kalmora/version.xml", {200, descriptor(next.toString(), "kalmora-setup.sh", sha256(setup))});
        shown.clear();
        // Now signed by the run's key: question, offer, installer run, and the main window is
        // hidden.
        data.SIBfibEventAlerterEventAlert("new_version", 1);
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(shown[0].text, "Разработчик сообщает о выходе новой версии. Обновить программу?");
        EXPECT_TRUE(shown[1].text.startsWith("На сайте ")) << shown[1].text.toStdString();
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(log); }, 15000));
        ASSERT_TRUE(waitUntil([&] { return !main.isVisible(); }, 5000));
        QFile args(log);
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        EXPECT_EQ(args.readAll(), "/silent\n/NOCANCEL\n");
    }
    // Cleared after the scope, once the data module and window are destroyed.
    qunsetenv("ISC_USER");
    qunsetenv("ISC_PASSWORD");
}
