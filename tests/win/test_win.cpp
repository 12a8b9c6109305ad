// Settings store and the small system stand-ins.
#include "clock.h"
#include "initext.h"
#include "keyboardlayout.h"
#include "regini.h"
#include "shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QFile>

#include <sys/stat.h>

#include <vector>

#include <gtest/gtest.h>

TEST(SettingsStore, KeepsValuesPerSectionWithAnyNamesAcrossInstances) {
    // The store opened under this name is used only by this test, so its values come from what the
    // test writes here and from nothing else.
    const QString app = QStringLiteral("kalmora-test-store");
    {
        // The first store lives in its own scope and is destroyed before the second one opens. The
        // reads below therefore go through a new instance of the same name.
        TRegIniFile s(app);
        // The store's file must be inside the user's home folder and must contain the folder name
        // checked on the next line.
        EXPECT_TRUE(s.fileName().startsWith(QDir::homePath())) << s.fileName().toStdString();
        EXPECT_TRUE(s.fileName().contains(QStringLiteral("Ferrand")));
        s.WriteBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), true);
        s.WriteBool(QStringLiteral("Окна"), QStringLiteral("Оплата"), false);
        // The section name holds a backslash and a slash, the key holds a pipe, and the value
        // holds both slashes. Reading them back unchanged shows that none of these characters is
        // taken as a group separator.
        s.WriteString(QStringLiteral("Сетки\\frmGroup/DBGridEh1"), QStringLiteral("Колонки|Ширина"), QStringLiteral("a/b\\c"));
        s.WriteInteger(QStringLiteral("Разное"), QStringLiteral("Число"), -42);
    }
    TRegIniFile s(app);
    EXPECT_TRUE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), false));
    EXPECT_FALSE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Оплата"), true));
    // A key the section does not have returns the default that was passed in, here true.
    EXPECT_TRUE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Нет такого"), true));
    EXPECT_EQ(s.ReadString(QStringLiteral("Сетки\\frmGroup/DBGridEh1"), QStringLiteral("Колонки|Ширина"), {}),
              QStringLiteral("a/b\\c"));
    EXPECT_EQ(s.ReadInteger(QStringLiteral("Разное"), QStringLiteral("Число"), 0), -42);
    // A missing integer gives back its default of 7, not 0.
    EXPECT_EQ(s.ReadInteger(QStringLiteral("Разное"), QStringLiteral("Нет"), 7), 7);
    EXPECT_TRUE(s.SectionExists(QStringLiteral("Сетки\\frmGroup/DBGridEh1")));
    // ReadSection promises no order, so the names are sorted before they are compared.
    QStringList names = s.ReadSection(QStringLiteral("Окна"));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Оплата"), QStringLiteral("Студенты")}));
    // Erasing a section removes the whole section, so both SectionExists and ReadSection report
    // nothing afterwards.
    s.EraseSection(QStringLiteral("Окна"));
    EXPECT_FALSE(s.SectionExists(QStringLiteral("Окна")));
    EXPECT_TRUE(s.ReadSection(QStringLiteral("Окна")).isEmpty());
}

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to empty
// content.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parent folders are created first, because the store's folder may not exist yet. The ASSERT
// returns only from this helper, so the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The values QSettings keeps in a file of its own and how they look there.
struct ValueCase {
    const char *what;
    QVariant value;
};

// Each case's label names its trace and its key. The values cover strings that need quoting or
// escaping in an ini line, lists, raw bytes and a number.
std::vector<ValueCase> valueCases() {
    return {
        {"plain", QStringLiteral("abc")},
        {"empty", QString()},
        {"commas and spaces", QStringLiteral("CN=a, OU=b,DC=c")},
        {"semicolon and equals", QStringLiteral("a;b=c")},
        {"blanks around", QStringLiteral("  x  ")},
        {"quotes and backslashes", QStringLiteral("say \"hi\" \\ back\\")},
        {"control characters", QStringLiteral("a\tb\nc") + QChar(1) + QStringLiteral("d") + QChar(2) + QStringLiteral("F")},
        {"Cyrillic and beyond", QStringLiteral("Привет, мир ✓ 𝄞")},
        {"at sign", QStringLiteral("@home")},
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("1")},
        {"list", QStringList{QStringLiteral("http://a/"), QStringLiteral("b c"), QStringLiteral("d,e"), QStringLiteral("@f")}},
        {"list of one", QStringList{QStringLiteral("one")}},
        {"empty list", QStringList{}},
        {"bytes", QByteArray("\x01\xff" "ab", 4)},
        {"number", 42},
    };
}

} // namespace

// The store reads what QSettings writes and QSettings reads what the store writes, value for
// value; a new value's line is the one QSettings would write.
TEST(SettingsText, SpeaksTheFormOfQSettingsBothWays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int files = 0;
    // QSettings writes a group named General as [%General] and keys with no group under [General].
    // The last two groups exercise both of these forms.
    const QString groups[] = {QStringLiteral("Sec"), QStringLiteral("Окна"), QStringLiteral("General"), QString()};
    for (const QString &group : groups) {
        for (const ValueCase &c : valueCases()) {
            SCOPED_TRACE(std::string(c.what) + " in [" + group.toStdString() + "]");
            // The Cyrillic word and the space make a key that QSettings escapes in its file, for
            // example "Ключ plain".
            const QString key = QStringLiteral("Ключ %1").arg(QString::fromUtf8(c.what));
            const QString full = group.isEmpty() ? key : group + QLatin1Char('/') + key;
            // Each case writes its own numbered file, such as qsettings1.ini, so no earlier value
            // is left in a later file.
            const QString theirs = dir.filePath(QStringLiteral("qsettings%1.ini").arg(++files));
            {
                // The QSettings object is destroyed at the end of this block, which writes its
                // file before readFile looks at it.
                QSettings q(theirs, QSettings::IniFormat);
                q.setValue(full, c.value);
            }
            const QByteArray written = readFile(theirs);
            // Read from a copy: QSettings keeps the value it wrote in memory for its own file.
            const QString copy = dir.filePath(QStringLiteral("copy%1.ini").arg(files));
            writeFile(copy, written);
            // The expected value is what QSettings reads back, not c.value. An ini file has no
            // types, so the number 42 comes back from the file as the string "42".
            const QVariant expected = QSettings(copy, QSettings::IniFormat).value(full);
            const TIniText read(written);
            EXPECT_EQ(read.value(group, key), expected) << written.toStdString();
            TIniText mine;
            // setValue returns true only when the text changed. The check at the end of the loop
            // relies on this.
            ASSERT_TRUE(mine.setValue(group, key, c.value));
            // The value as QSettings writes it; the names as a person reads them.
            const QByteArray valueTheirs = written.mid(written.indexOf('=') + 1).trimmed();
            const QByteArray valueMine = mine.bytes().mid(mine.bytes().indexOf('=') + 1).trimmed();
            EXPECT_EQ(valueMine, valueTheirs);
            // The store writes the key's name in plain UTF-8, whereas QSettings writes non-ASCII
            // names as escapes.
            EXPECT_TRUE(mine.bytes().contains(key.toUtf8())) << mine.bytes().toStdString();
            const QString ours = dir.filePath(QStringLiteral("ours%1.ini").arg(files));
            writeFile(ours, mine.bytes());
            // QSettings must read the store's own file as it reads the file it wrote itself.
            EXPECT_EQ(QSettings(ours, QSettings::IniFormat).value(full), expected) << mine.bytes().toStdString();
            EXPECT_FALSE(mine.setValue(group, key, c.value)) << "the same value again changes nothing";
        }
    }
    // Keys and section names with any characters.
    for (const QString &name : {QStringLiteral("a/b"), QStringLiteral("Колонки|Ширина"), QStringLiteral("x y%z"),
                                QStringLiteral("Ключ=1;[]"), QStringLiteral(" Ширина  столбца "),
                                QStringLiteral("нераз\u00A0рывный") + QChar(0x00A0), QStringLiteral("𝄞 ключ")}) {
        // The names include separators, ini syntax characters, leading and trailing blanks,
        // no-break spaces and a character outside the Basic Multilingual Plane. Each must survive
        // encoding and decoding.
        EXPECT_EQ(TIniText::decodeKey(TIniText::encodeKey(name)), name);
        const QString path = dir.filePath(QStringLiteral("name%1.ini").arg(++files));
        TIniText t;
        // The same name serves as both group and key. QSettings must then find the value under the
        // path "name/name".
        t.setValue(name, name, 1);
        writeFile(path, t.bytes());
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(name + QLatin1Char('/') + name).toInt(), 1)
            << t.bytes().toStdString();
    }
}

// How QSettings reads a file someone wrote: comments, quotes, lists, line breaks.
TEST(SettingsText, ReadsAHandWrittenFileAsQSettingsDoes) {
    // The text uses CRLF line ends and holds full-line and trailing comments, padded and quoted
    // values, an escaped comma, a quoted line break, a backslash continuation, and both forms of
    // General.
    const QByteArray text =
        "; settings\r\n"
        "[NetApi]\r\n"
        "Server=ldaps://dc.example.edu\r\n"
        "Kind=ad                      ; or rfc2307\r\n"
        "  UsersBase = OU=Students, DC=example,DC=edu  \r\n"
        "; SaslMech=GSSAPI\r\n"
        "BindDN=CN=Doe\\, John,OU=x\r\n"
        "Quoted=\"a,b\" , c\r\n"
        "Multi=\"one\r\ntwo\"\r\n"
        "Empty=\r\n"
        "Continued=a\\\r\nb\r\n"
        "[%General]\r\n"
        "x=1\r\n"
        "[General]\r\n"
        "root=2\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hand.ini"));
    writeFile(path, text);
    QSettings q(path, QSettings::IniFormat);
    const TIniText t(text);
    QStringList seen;
    for (const QString &full : q.allKeys()) {
        // A full key is split at its last slash. A key with no slash belongs to the root group.
        const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
        const QString group = slash < 0 ? QString() : full.left(slash), key = full.mid(slash + 1);
        EXPECT_EQ(t.value(group, key), q.value(full)) << full.toStdString();
        seen << full;
    }
    // Ten keys in all: eight in NetApi, x in General and root at the top. The commented-out
    // SaslMech is not a key, and neither is the continuation line "b".
    EXPECT_EQ(seen.size(), 10);
    // rawValue gives the text as written with its outer blanks trimmed. QSettings would read these
    // unquoted commas as a list.
    EXPECT_EQ(t.rawValue(QStringLiteral("NetApi"), QStringLiteral("UsersBase")), QStringLiteral("OU=Students, DC=example,DC=edu"));
    // The raw text keeps the backslash before the comma as it stands in the file.
    EXPECT_EQ(t.rawValue(QStringLiteral("NetApi"), QStringLiteral("BindDN")), QStringLiteral("CN=Doe\\, John,OU=x"));
    // The trailing comment and the padding before it are not part of the raw value.
    EXPECT_EQ(t.rawValue(QStringLiteral("NetApi"), QStringLiteral("Kind")), QStringLiteral("ad"));
    EXPECT_EQ(t.keys(QStringLiteral("NetApi")).size(), 8);
    // Groups come in file order. [%General] is listed as "General", and [General] as the root, the
    // empty name.
    EXPECT_EQ(t.groups(), (QStringList{QStringLiteral("NetApi"), QStringLiteral("General"), QString()}));
}

// A file written by hand stays as it was: the store reads the values as written, a write
// changes one line (or adds one), and writing the value that is there changes nothing at all.
TEST(SettingsStore, WritesChangeOnlyTheirLineAndNeverRewriteTheFile) {
    const QString app = QStringLiteral("kalmora-test-handwritten");
    const QByteArray original =
        "# written by the administrator\n"
        "[NetApi]\n"
        "Server=ldaps://dc.example.edu\n"
        "Kind=ad                      ; or rfc2307\n"
        "UsersBase=OU=Students, DC=example, DC=edu\n"
        "BindDN=CN=kalmora,OU=Service,DC=example,DC=edu\n"
        "; StartTLS=true\n"
        "\n"
        "[Update]\n"
        "Mirrors=http://a.example/kalmora/, http://b.example/kalmora/\n"
        "Timeout=45";
    // A probe store only finds the file's path. It is destroyed before the file is written by
    // hand, so the store under test opens a file it has never seen.
    QString path;
    {
        TRegIniFile probe(app);
        path = probe.fileName();
    }
    writeFile(path, original);
    // The file is made readable and writable by its owner only. The check near the end shows that
    // later writes keep these permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TRegIniFile s(app);
    EXPECT_EQ(s.ReadString(QStringLiteral("NetApi"), QStringLiteral("BindDN"), {}),
              QStringLiteral("CN=kalmora,OU=Service,DC=example,DC=edu"));
    EXPECT_EQ(s.ReadString(QStringLiteral("NetApi"), QStringLiteral("UsersBase"), {}),
              QStringLiteral("OU=Students, DC=example, DC=edu"));
    EXPECT_EQ(s.ReadString(QStringLiteral("NetApi"), QStringLiteral("Kind"), {}), QStringLiteral("ad"));
    // A key that appears only inside a comment does not exist.
    EXPECT_FALSE(s.ValueExists(QStringLiteral("NetApi"), QStringLiteral("StartTLS")));
    // An unquoted value with commas is read as a list, with the blanks after the commas dropped.
    EXPECT_EQ(s.ReadValue(QStringLiteral("Update"), QStringLiteral("Mirrors")).toStringList(),
              (QStringList{QStringLiteral("http://a.example/kalmora/"), QStringLiteral("http://b.example/kalmora/")}));
    // The last line has no newline, and its value is still read.
    EXPECT_EQ(s.ReadInteger(QStringLiteral("Update"), QStringLiteral("Timeout"), 0), 45);

    // The values that are there, written again: not a byte changes, the file is not even replaced.
    struct stat before {};
    // The inode is recorded so the test can tell whether a write replaced the file, for example by
    // renaming a new file over it.
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    s.WriteString(QStringLiteral("NetApi"), QStringLiteral("BindDN"), QStringLiteral("CN=kalmora,OU=Service,DC=example,DC=edu"));
    s.WriteString(QStringLiteral("NetApi"), QStringLiteral("UsersBase"), QStringLiteral("OU=Students, DC=example, DC=edu"));
    s.WriteString(QStringLiteral("NetApi"), QStringLiteral("Kind"), QStringLiteral("ad"));
    s.WriteInteger(QStringLiteral("Update"), QStringLiteral("Timeout"), 45);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(readFile(path), original);
    // The same inode means the file was not replaced.
    EXPECT_EQ(before.st_ino, after.st_ino);

    // Other sections written: they are added; every line that was there stays.
    s.WriteBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), true);
    s.WriteString(QStringLiteral("Update"), QStringLiteral("Proxy"), QStringLiteral("a,b"));
    QByteArray expected = original;
    // A new key goes right after the last line of its own section. Its comma value is quoted, as
    // QSettings would quote it.
    expected.replace("Timeout=45", "Timeout=45\nProxy=\"a,b\"");
    // A new section goes at the end, after a newline that ends the old last line and a blank line.
    // The value true is written as 1.
    expected += "\n\n[Окна]\nСтуденты=1\n";
    EXPECT_EQ(readFile(path), expected);
    // A changed value changes its own line only; its comment stays.
    s.WriteString(QStringLiteral("NetApi"), QStringLiteral("Kind"), QStringLiteral("rfc2307"));
    // The trailing space in the pattern shows that the padding and the comment after the value
    // stay in place.
    expected.replace("Kind=ad ", "Kind=rfc2307 ");
    EXPECT_EQ(readFile(path), expected);
    s.DeleteKey(QStringLiteral("Update"), QStringLiteral("Proxy"));
    // Deleting a key removes its whole line, together with the newline before it.
    expected.replace("\nProxy=\"a,b\"", "");
    EXPECT_EQ(readFile(path), expected);
    s.EraseSection(QStringLiteral("Окна"));
    // Erasing the last section removes its header and its lines but leaves the blank line before
    // it. chop counts bytes, which matches the UTF-8 size of the text.
    expected.chop(QByteArray("[Окна]\nСтуденты=1\n").size());
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(s.ReadString(QStringLiteral("NetApi"), QStringLiteral("Kind"), {}), QStringLiteral("rfc2307"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ(QFile::permissions(path) & others, QFile::Permissions()) << "the file's permissions stay";
    QFile::remove(path);
}

// A file an older version wrote, its names in escapes, is read as it is and made readable by the
// first write: names only, every value and comment as it was.
TEST(SettingsStore, OldEscapedNamesAreReadAndMadeReadableOnce) {
    const QString app = QStringLiteral("kalmora-test-escaped");
    // The section and key names are written as %U escapes. The reads below find them under the
    // readable names they use.
    const QByteArray old =
        "; kept\n"
        "[%U041E%U043A%U043D%U0430]\n"
        "%U0421%U0442%U0443%U0434%U0435%U043D%U0442%U044B=1\n"
        "%U0428%U0438%U0440%U0438%U043D%U0430%20%U0441%U0442%U043E%U043B%U0431%U0446%U0430=\"a,b\"   ; width\n"
        "[%General]\n"
        "x=2\n"
        "[NetApi]\n"
        "Server=ldaps://dc.example.edu\n";
    QString path;
    {
        TRegIniFile probe(app);
        path = probe.fileName();
    }
    writeFile(path, old);
    TRegIniFile s(app);
    EXPECT_TRUE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), false));
    EXPECT_EQ(s.ReadString(QStringLiteral("Окна"), QStringLiteral("Ширина столбца"), {}), QStringLiteral("a,b"));
    // Reading the escaped file leaves it byte for byte as it was.
    EXPECT_EQ(readFile(path), old) << "reading changes nothing";
    // A write to an unrelated key rewrites the escaped names in plain UTF-8. Values, padding,
    // comments and [%General] keep their form.
    s.WriteString(QStringLiteral("NetApi"), QStringLiteral("Server"), QStringLiteral("ldaps://dc2.example.edu"));
    const QByteArray readable =
        "; kept\n"
        "[Окна]\n"
        "Студенты=1\n"
        "Ширина столбца=\"a,b\"   ; width\n"
        "[%General]\n"
        "x=2\n"
        "[NetApi]\n"
        "Server=ldaps://dc2.example.edu\n";
    EXPECT_EQ(readFile(path), readable);
    // QSettings still reads the rewritten file, including the group written as [%General].
    QSettings q(path, QSettings::IniFormat);
    EXPECT_EQ(q.value(QStringLiteral("Окна/Ширина столбца")).toString(), QStringLiteral("a,b"));
    EXPECT_EQ(q.value(QStringLiteral("General/x")).toInt(), 2);
    EXPECT_EQ(s.ReadString(QStringLiteral("Окна"), QStringLiteral("Ширина столбца"), {}), QStringLiteral("a,b"));
    QFile::remove(path);
}

// Two stores of one file (two copies of the program): each sees the other's writes at once,
// even a change that leaves the file's size as it was.
TEST(SettingsStore, TwoStoresOfOneFileSeeEachOthersWrites) {
    const QString app = QStringLiteral("kalmora-test-two-stores");
    // Both stores use one name and so one file. The file is removed first, so the loop starts with
    // no value.
    TRegIniFile a(app), b(app);
    QFile::remove(a.fileName());
    for (int n = 0; n < 60; ++n) {
        // True and false alternate, and the writer changes by n % 3, so each store in turn reads a
        // value the other one wrote. Passing !on as the default makes a missing or stale read
        // fail.
        const bool on = n % 2 == 0;
        (n % 3 == 0 ? a : b).WriteBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), on);
        EXPECT_EQ(a.ReadBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), !on), on) << n;
        EXPECT_EQ(b.ReadBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), !on), on) << n;
    }
    QFile::remove(a.fileName());
}

// Settings for every user of the computer are read where the user's own file has no value.
TEST(SettingsStore, TheComputersSettingsUnderTheUsersOwn) {
    QTemporaryDir system;
    ASSERT_TRUE(system.isValid());
    const QString app = QStringLiteral("kalmora-test-system");
    // The system-scope path points to a temporary folder, so the test supplies the settings every
    // user shares.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, system.path());
    // The program's shared file has Mirrors and Timeout, and the shared file above it has Retries.
    // The user's own file is removed just below, so every read must fall back to these files.
    writeFile(system.filePath(QStringLiteral("Ferrand/%1.ini").arg(app)),
              "[Update]\nMirrors=http://all.example/, http://all2.example/\nTimeout=10\n");
    writeFile(system.filePath(QStringLiteral("Ferrand.ini")), "[Update]\nRetries=3\n");
    {
        TRegIniFile s(app);
        QFile::remove(s.fileName());
        EXPECT_EQ(s.ReadValue(QStringLiteral("Update"), QStringLiteral("Mirrors")).toStringList().size(), 2);
        EXPECT_EQ(s.ReadInteger(QStringLiteral("Update"), QStringLiteral("Retries"), 0), 3);
        // The write goes to the user's file only, and the read then prefers that value, 20, over
        // the shared 10.
        s.WriteInteger(QStringLiteral("Update"), QStringLiteral("Timeout"), 20);
        EXPECT_EQ(s.ReadInteger(QStringLiteral("Update"), QStringLiteral("Timeout"), 0), 20);
        // The names from all three files are merged without duplicates.
        QStringList names = s.ReadSection(QStringLiteral("Update"));
        names.sort();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Mirrors"), QStringLiteral("Retries"), QStringLiteral("Timeout")}));
        EXPECT_EQ(readFile(s.fileName()), "[Update]\nTimeout=20\n") << "only the user's own file is written";
        QFile::remove(s.fileName());
    }
    // The system path is set back to the usual one for Unix QSettings, so later tests are not
    // affected.
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("/etc/xdg"));
}

TEST(SettingsStore, ProcessWideStoreIsCreatedOnceAndFreed) {
    // The test first destroys any existing store, so it starts without one whatever ran before.
    destroyProgramSettings();
    EXPECT_FALSE(programSettingsExist());
    createProgramSettings();
    TRegIniFile *first = &programSettings();
    // A second create keeps the existing object, so the address stays the same.
    createProgramSettings();
    EXPECT_EQ(first, &programSettings());
    destroyProgramSettings();
    EXPECT_FALSE(programSettingsExist());
}

TEST(KeyboardLayout, FindsTheGroupOfALanguage) {
    // symbols is a layout string whose parts are joined by '+'. pc, inet and group parts are not
    // layouts. A ":N" suffix gives the 1-based group, and the first layout is group 0. In
    // "pc+de(nodeadkeys)+ru:2+us:3", for example, us is group 2. A language not listed, or an
    // empty string, gives -1.
    struct Case { const char *symbols; const char *lang; int group; };
    const Case cases[] = {
        {"pc+us+ru:2+inet(evdev)", "us", 0},
        {"pc+us+ru:2+inet(evdev)", "ru", 1},
        {"pc+ru+us:2+inet(evdev)+group(alt_shift_toggle)", "us", 1},
        {"pc+de(nodeadkeys)+ru:2+us:3", "us", 2},
        {"pc+us+inet(evdev)", "ru", -1},
        {"", "us", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyboardGroupOf(QString::fromLatin1(c.symbols), QString::fromLatin1(c.lang)), c.group) << c.symbols;
    // Offscreen there is no X keyboard: nothing is switched and nothing fails.
    EXPECT_FALSE(ActivateKeyboardLayout(QStringLiteral("00000409")));
    EXPECT_FALSE(ActivateKeyboardLayout(QStringLiteral("12345678")));
}

TEST(Clock, FixedMomentUntilReleasedThenTheSystemClock) {
    const QDateTime moment(QDate(2028, 2, 29), QTime(23, 59, 30));
    // Once the moment is fixed, now() and today() both follow it. A null QDateTime releases it.
    kalmora::clock::setFixedNow(moment);
    EXPECT_EQ(kalmora::clock::now(), moment);
    EXPECT_EQ(kalmora::clock::today(), QDate(2028, 2, 29));
    kalmora::clock::setFixedNow(QDateTime());
    // The released clock must fall between two readings of the system clock.
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = kalmora::clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

TEST(ShellFiles, RelativeNamesFallBackToTheProgramsOwnFiles) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    // The process id is part of the file name, so parallel runs beside the same program do not
    // collide.
    const QString name = QStringLiteral("kalmora-shell-test-%1.txt").arg(QCoreApplication::applicationPid());
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);

    // Nowhere: the name in the working folder, as before.
    EXPECT_EQ(ProgramFilePath(name), QDir(work.path()).filePath(name));
    // Beside the program.
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // When only the program's folder has the file, that path is returned.
    EXPECT_EQ(ProgramFilePath(name), beside);
    // The working folder's own file comes first.
    QFile local(QDir(work.path()).filePath(name));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();
    // When both folders have the file, the one in the working folder wins.
    EXPECT_EQ(ProgramFilePath(name), QDir(work.path()).filePath(name));
    // An absolute name is left alone.
    EXPECT_EQ(ProgramFilePath(QStringLiteral("/nonexistent/history.txt")), QStringLiteral("/nonexistent/history.txt"));

    QFile::remove(beside);
    // The working folder is restored, so later tests see the folder they started in.
    QDir::setCurrent(previous);
}
