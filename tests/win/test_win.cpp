// Settings store and the small system stand-ins.
#include "clock.h"
#include "keyboardlayout.h"
#include "regini.h"
#include "shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(SettingsStore, KeepsValuesPerSectionWithAnyNamesAcrossInstances) {
    const QString app = QStringLiteral("kalmora-test-store");
    {
        TRegIniFile s(app);
        EXPECT_TRUE(s.fileName().startsWith(QDir::homePath())) << s.fileName().toStdString();
        EXPECT_TRUE(s.fileName().contains(QStringLiteral("Ferrand")));
        s.WriteBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), true);
        s.WriteBool(QStringLiteral("Окна"), QStringLiteral("Оплата"), false);
        s.WriteString(QStringLiteral("Сетки\\frmGroup/DBGridEh1"), QStringLiteral("Колонки|Ширина"), QStringLiteral("a/b\\c"));
        s.WriteInteger(QStringLiteral("Разное"), QStringLiteral("Число"), -42);
    }
    TRegIniFile s(app);
    EXPECT_TRUE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Студенты"), false));
    EXPECT_FALSE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Оплата"), true));
    EXPECT_TRUE(s.ReadBool(QStringLiteral("Окна"), QStringLiteral("Нет такого"), true));
    EXPECT_EQ(s.ReadString(QStringLiteral("Сетки\\frmGroup/DBGridEh1"), QStringLiteral("Колонки|Ширина"), {}),
              QStringLiteral("a/b\\c"));
    EXPECT_EQ(s.ReadInteger(QStringLiteral("Разное"), QStringLiteral("Число"), 0), -42);
    EXPECT_EQ(s.ReadInteger(QStringLiteral("Разное"), QStringLiteral("Нет"), 7), 7);
    EXPECT_TRUE(s.SectionExists(QStringLiteral("Сетки\\frmGroup/DBGridEh1")));
    QStringList names = s.ReadSection(QStringLiteral("Окна"));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Оплата"), QStringLiteral("Студенты")}));
    s.EraseSection(QStringLiteral("Окна"));
    EXPECT_FALSE(s.SectionExists(QStringLiteral("Окна")));
    EXPECT_TRUE(s.ReadSection(QStringLiteral("Окна")).isEmpty());
}

TEST(SettingsStore, ProcessWideStoreIsCreatedOnceAndFreed) {
    destroyProgramSettings();
    EXPECT_FALSE(programSettingsExist());
    createProgramSettings();
    TRegIniFile *first = &programSettings();
    createProgramSettings();
    EXPECT_EQ(first, &programSettings());
    destroyProgramSettings();
    EXPECT_FALSE(programSettingsExist());
}

TEST(KeyboardLayout, FindsTheGroupOfALanguage) {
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
    kalmora::clock::setFixedNow(moment);
    EXPECT_EQ(kalmora::clock::now(), moment);
    EXPECT_EQ(kalmora::clock::today(), QDate(2028, 2, 29));
    kalmora::clock::setFixedNow(QDateTime());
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
    const QString name = QStringLiteral("kalmora-shell-test-%1.txt").arg(QCoreApplication::applicationPid());
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);

    // Nowhere: the name in the working folder, as before.
    EXPECT_EQ(ProgramFilePath(name), QDir(work.path()).filePath(name));
    // Beside the program.
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ProgramFilePath(name), beside);
    // The working folder's own file comes first.
    QFile local(QDir(work.path()).filePath(name));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();
    EXPECT_EQ(ProgramFilePath(name), QDir(work.path()).filePath(name));
    // An absolute name is left alone.
    EXPECT_EQ(ProgramFilePath(QStringLiteral("/nonexistent/history.txt")), QStringLiteral("/nonexistent/history.txt"));

    QFile::remove(beside);
    QDir::setCurrent(previous);
}
