// The payments register reader: lines, notations of amounts, what is not a payment, encodings,
// archives made by zip, a crafted archive whose entry climbs out of the folder, the limits (with
// archives that unpack to hundreds of megabytes, the reader's peak memory measured); the matching
// of lines to students.
#include "FIBCharset.h"
#include "PlatoReader.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <iostream>

using namespace plato;

namespace {

QByteArray cp1251(const QString &s) { return fib::stringToWin1251(s); }

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Every file under a folder, relative to it.
QStringList filesUnder(const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// zip(1) run in the folder: the archive holds the named files.
void zipTool(const QString &dir, const QString &archive, const QStringList &files) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), archive} + files);
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// A NUL or U+0098, what the byte 0x98 decodes to: a damaged byte kept in a text (what is shown of
// one is U+FFFD).
bool keepsDamagedByte(const QString &s) { return s.contains(QChar(0)) || s.contains(QChar(0x98)); }

const QString kSample = QStringLiteral("05-09-2021;10-15-30;A;B;C;123;Иванов Иван Иванович;1500,00");

} // namespace

TEST(RegisterLine, FieldsOfTheSampleLine) {
    TRegisterLine l;
    ASSERT_EQ(ParseRegisterLine(kSample, l), TLineResult::Read);
    EXPECT_EQ(l.stamp, QDateTime(QDate(2021, 9, 5), QTime(10, 15, 30)));
    EXPECT_EQ(l.id, 123);
    EXPECT_EQ(l.idText, "123");
    EXPECT_EQ(l.fio, "ИВАНОВ ИВАН ИВАНОВИЧ");
    EXPECT_DOUBLE_EQ(l.amount, 1500.0);
    EXPECT_EQ(l.comment, kSample);
}

TEST(RegisterLine, TableOfLines) {
    struct Case {
        const char *line;
        TLineResult result;
        double amount;
        qint64 id;
        TLineFlag flag = TLineFlag::None;
    };
    const Case cases[] = {
        // Both decimal notations, blanks or points between thousands, more fields than eight.
        {"05-09-2021;10-15-30;;;;123;X;1500.00", TLineResult::Read, 1500.0, 123},
        {"05-09-2021;10-15-30;;;;123;X;1500,5", TLineResult::Read, 1500.5, 123},
        {"05-09-2021;10-15-30;;;;123;X;1 500,25;extra;more", TLineResult::Read, 1500.25, 123},
        {"05-09-2021;10-15-30;;;;123;X;42", TLineResult::Read, 42.0, 123},
        {"05-09-2021;10-15-30;;;;123;X;1.500,00", TLineResult::Read, 1500.0, 123},
        {"05-09-2021;10-15-30;;;;123;X;1 500,00 руб", TLineResult::Read, 1500.0, 123},
        // The number field not a number: read, no number.
        {"05-09-2021;10-15-30;;;;л/с 123;X;10,00", TLineResult::Read, 10.0, 0},
        {"05-09-2021;10-15-30;;;;;X;10,00", TLineResult::Read, 10.0, 0},
        {"05-09-2021;10-15-30;;;;0;X;10,00", TLineResult::Read, 10.0, 0},
        // Read, but not payments: flagged.
        {"05-09-2021;10-15-30;;;;123;X;-500,00", TLineResult::Read, -500.0, 123, TLineFlag::Negative},
        {"05-09-2021;10-15-30;;;;123;X;0", TLineResult::Read, 0.0, 123, TLineFlag::Zero},
        {"05-09-2021;10-15-30;;;;123;X;-0,00", TLineResult::Read, 0.0, 123, TLineFlag::Zero},
        {"05-09-2021;10-15-30;;;;123;X;99,999", TLineResult::Read, 99.999, 123, TLineFlag::TooPrecise},
        {"05-09-2021;10-15-30;;;;123;X;1.500", TLineResult::Read, 1.5, 123, TLineFlag::TooPrecise},
        {"05-09-2021;10-15-30;A\\x98B;;;123;X;10,00", TLineResult::Read, 10.0, 123, TLineFlag::BadBytes},
        // Amount that does not read.
        {"05-09-2021;10-15-30;;;;123;X;", TLineResult::BadAmount, 0, 0},
        {"05-09-2021;10-15-30;;;;123;X;1,2,3", TLineResult::BadAmount, 0, 0},
        {"05-09-2021;10-15-30;;;;123;X;сумма", TLineResult::BadAmount, 0, 0},
        {"05-09-2021;10-15-30;;;;123;X;12,", TLineResult::BadAmount, 0, 0},
        // Date or time that does not read: not a payment line.
        {"2021-09-05;10-15-30;;;;123;X;10", TLineResult::NotPayment, 0, 0},
        {"05.09.2021;10-15-30;;;;123;X;10", TLineResult::NotPayment, 0, 0},
        {"31-02-2021;10-15-30;;;;123;X;10", TLineResult::NotPayment, 0, 0},
        {"05-09-2021;10:15:30;;;;123;X;10", TLineResult::NotPayment, 0, 0},
        {"05-09-2021;25-15-30;;;;123;X;10", TLineResult::NotPayment, 0, 0},
        {"Реестр платежей за 05-09-2021", TLineResult::NotPayment, 0, 0},
        {"", TLineResult::NotPayment, 0, 0},
        // A payment cut short.
        {"05-09-2021;10-15-30;;;;123;X", TLineResult::TooFewFields, 0, 0},
        {"05-09-2021;10-15-30", TLineResult::TooFewFields, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TRegisterLine l;
        // Written as the bank's bytes: "\x98" is the byte 0x98, undefined in Windows-1251.
        const QByteArray bytes = cp1251(QString::fromUtf8(c.line)).replace("\\x98", "\x98");
        EXPECT_EQ(ParseRegisterLine(DecodeRegisterText(bytes), l), c.result);
        if (c.result == TLineResult::Read) {
            EXPECT_DOUBLE_EQ(l.amount, c.amount);
            EXPECT_EQ(l.id, c.id);
            EXPECT_EQ(l.flag, c.flag);
            EXPECT_FALSE(keepsDamagedByte(l.comment));
        }
    }
}

TEST(RegisterLine, CommentIsCutToTheEntrysDocument) {
    const QString line = kSample + QLatin1Char(';') + QString(200, QLatin1Char('x'));
    TRegisterLine l;
    ASSERT_EQ(ParseRegisterLine(line, l), TLineResult::Read);
    EXPECT_EQ(l.comment.size(), kCommentSize);
    EXPECT_TRUE(line.startsWith(l.comment));
}

TEST(RegisterText, Windows1251WithEveryLineBreakAndNotes) {
    const QString text = QStringLiteral("Реестр платежей\r\n") + kSample + QStringLiteral("\r\n") +
                         QStringLiteral("06-09-2021;09-00-01;;;;124;Д'Артаньян Шарль Ёлкин;700.00\n") +
                         QStringLiteral("06-09-2021;09-00-02;;;;125\r") +
                         QStringLiteral("\n\nИтого;2200,00");
    const QByteArray bytes = cp1251(text);
    ASSERT_EQ(bytes.size(), text.size());  // one byte a letter: not UTF-8
    TRegister r;
    ParseRegisterText(DecodeRegisterText(bytes), r);
    ASSERT_EQ(r.lines.size(), 2);
    EXPECT_EQ(r.lines[0].fio, "ИВАНОВ ИВАН ИВАНОВИЧ");
    EXPECT_EQ(r.lines[0].lineNo, 2);
    EXPECT_EQ(r.lines[1].fio, "Д'АРТАНЬЯН ШАРЛЬ ЁЛКИН");
    EXPECT_EQ(r.lines[1].stamp, QDateTime(QDate(2021, 9, 6), QTime(9, 0, 1)));
    // The heading and the total are noted as well as the line cut short.
    EXPECT_EQ(r.notes, QStringList({"Строка 1 пропущена: это не платеж, в начале нет даты и времени — «Реестр платежей»",
                                    "Строка 4 пропущена: в ней меньше восьми полей",
                                    "Строка 6 пропущена: это не платеж, в начале нет даты и времени — «Итого;2200,00»"}));
    // A text saved as UTF-8 with its mark reads the same.
    TRegister u;
    ParseRegisterText(DecodeRegisterText("\xEF\xBB\xBF" + text.toUtf8()), u);
    ASSERT_EQ(u.lines.size(), 2);
    EXPECT_EQ(u.lines[1].fio, r.lines[1].fio);
}

TEST(RegisterAmount, BankFormsReadAndOtherTextsDoNot) {
    struct Case {
        const char *text;
        bool reads;
        double value = 0;
        int decimals = 0;
    };
    const Case cases[] = {
        {"1500,00", true, 1500, 2},
        {"1500.00", true, 1500, 2},
        {"1500", true, 1500, 0},
        {"1500,5", true, 1500.5, 1},
        // Thousands apart: blanks (no-break and narrow ones too), points, commas.
        {"1 500,00", true, 1500, 2},
        {"1\u00A0500,00", true, 1500, 2},
        {"1\u202F500,00", true, 1500, 2},
        {"1 500 000,00", true, 1500000, 2},
        {"1.500,00", true, 1500, 2},
        {"1.500.000,00", true, 1500000, 2},
        {"1.500.000", true, 1500000, 0},
        {"1,500.00", true, 1500, 2},
        // A currency word after the number, with or without a blank, in either case.
        {"1500,00 руб", true, 1500, 2},
        {"1 500,00 руб.", true, 1500, 2},
        {"1500 р.", true, 1500, 0},
        {"1500р", true, 1500, 0},
        {"1500.00 RUB", true, 1500, 2},
        {"1500,00 РУБ.", true, 1500, 2},
        {" 1500,00 rur ", true, 1500, 2},
        // Signs and zero read (the line is flagged for them).
        {"-500,00", true, -500, 2},
        {"\u2212500,00", true, -500, 2},
        {"+500", true, 500, 0},
        {"0", true, 0, 0},
        // A single separator is the decimal one, however many digits follow.
        {"99,999", true, 99.999, 3},
        {"1.500", true, 1.5, 3},
        // Not amounts.
        {"", false}, {"руб.", false}, {"12,", false}, {",50", false}, {"1,2,3", false}, {"1 50,00", false},
        {"1.500 000,00", false}, {"1.500,000.00", false}, {"1500 руб руб", false}, {"1500 евро", false},
        {"1e5", false}, {"--5", false}, {"1 500,00\t;", false}, {"1234567890123456", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        double v = -1;
        int decimals = -1;
        EXPECT_EQ(ParseRegisterAmount(QString::fromUtf8(c.text), v, &decimals), c.reads);
        if (c.reads) {
            EXPECT_DOUBLE_EQ(v, c.value);
            EXPECT_EQ(decimals, c.decimals);
        }
    }
}

TEST(RegisterFile, EveryLineThatIsNotBookedIsFlaggedOrNotedAndNoDamagedByteIsKept) {
    // The bank's bytes, NUL (written "\0") and 0x98 as they come.
    const QString p = QStringLiteral("05-09-2021;10-15-%1;;;;%2;%3;%4");
    const QString nul(QChar(0)), b98(QChar(0x98));
    const QStringList text{
        "Реестр платежей",                                       // 1
        p.arg("01").arg(101).arg("ИВАНОВ", "1.500,00"),          // 2
        p.arg("02").arg(102).arg("ИВАНОВ", "1 500,00 руб"),      // 3
        p.arg("03").arg(103).arg("ИВАНОВ", "1\u00A0500,00 р."),  // 4: a no-break space, 0xA0
        p.arg("04").arg(104).arg("ИВАНОВ", "-500,00"),           // 5
        p.arg("05").arg(105).arg("ИВАНОВ", "0"),                 // 6
        p.arg("06").arg(106).arg("ИВАНОВ", "99,999"),            // 7
        p.arg("07").arg(107).arg("ИВА" + nul + "НОВ", "100,00"), // 8
        p.arg("08").arg(108).arg("ИВА" + b98 + "НОВ", "100,00"), // 9
        p.arg("09").arg(109).arg("ИВАНОВ", "1 5" + nul + "00,00"),  // 10
        p.arg("10").arg(110).arg("ИВАНОВ", "1.500,000.00"),         // 11
        "",                                                       // 12: blank, not noted
        "Итого;4400,00",                                          // 13
        nul + nul + nul,                                          // 14: padding
    };
    QTemporaryDir dir;
    const QByteArray bytes = cp1251(text.join("\r\n"));
    ASSERT_TRUE(bytes.contains('\0') && bytes.contains('\x98') && bytes.contains('\xA0'));
    writeFile(dir.filePath("ved.txt"), bytes);
    const TRegister r = ReadRegisterFile(dir.filePath("ved.txt"));
    struct Line {
        int lineNo;
        double amount;
        TLineFlag flag;
    };
    const Line expected[] = {{2, 1500, TLineFlag::None},      {3, 1500, TLineFlag::None},
                             {4, 1500, TLineFlag::None},      {5, -500, TLineFlag::Negative},
                             {6, 0, TLineFlag::Zero},         {7, 99.999, TLineFlag::TooPrecise},
                             {8, 100, TLineFlag::BadBytes},   {9, 100, TLineFlag::BadBytes}};
    ASSERT_EQ(r.lines.size(), std::size(expected));
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        SCOPED_TRACE(r.lines[i].lineNo);
        EXPECT_EQ(r.lines[i].lineNo, expected[i].lineNo);
        EXPECT_DOUBLE_EQ(r.lines[i].amount, expected[i].amount);
        EXPECT_EQ(r.lines[i].flag, expected[i].flag);
        EXPECT_EQ(LineFlagText(r.lines[i].flag).isEmpty(), expected[i].flag == TLineFlag::None);
        // What the dialog shows and would write keeps nothing of a damaged byte.
        for (const QString &s : {r.lines[i].comment, r.lines[i].fio, r.lines[i].idText})
            EXPECT_FALSE(keepsDamagedByte(s)) << s.toStdString();
    }
    EXPECT_EQ(r.lines[6].fio, "ИВА\uFFFDНОВ");
    EXPECT_EQ(r.lines[6].id, 107);
    EXPECT_EQ(r.lines[3].decimals, 2);
    EXPECT_EQ(r.lines[5].decimals, 3);
    EXPECT_EQ(r.notes,
              QStringList({"Строка 1 пропущена: это не платеж, в начале нет даты и времени — «Реестр платежей»",
                           "Строка 10 пропущена: сумма «1 5\uFFFD00,00» не читается",
                           "Строка 11 пропущена: сумма «1.500,000.00» не читается",
                           "Строка 13 пропущена: это не платеж, в начале нет даты и времени — «Итого;4400,00»",
                           "Строка 14 пропущена: это не платеж, в начале нет даты и времени — «\uFFFD\uFFFD\uFFFD»"}));

    // UTF-8 with its mark: a byte sequence that is not UTF-8 damages its line the same way.
    writeFile(dir.filePath("utf8.txt"), "\xEF\xBB\xBF" + p.arg("01").arg(101).arg("ИВАНОВ", "10,00").toUtf8() + "\n" +
                                            p.arg("02").arg(102).arg("ИВА", "10,00").toUtf8().replace("ИВА", "И\xFF\xFE"));
    const TRegister u = ReadRegisterFile(dir.filePath("utf8.txt"));
    ASSERT_EQ(u.lines.size(), 2);
    EXPECT_EQ(u.lines[0].flag, TLineFlag::None);
    EXPECT_EQ(u.lines[0].fio, "ИВАНОВ");
    EXPECT_EQ(u.lines[1].flag, TLineFlag::BadBytes);
}

TEST(RegisterFile, ReadAsAStreamAsWhenReadWhole) {
    // Three pieces' worth of lines with every kind of line break, one "\r\n" split between the
    // first piece and the second, and no line break at the end.
    constexpr qsizetype kPiece = 65536;
    const char *const breaks[] = {"\r\n", "\n", "\r", "\n\n"};
    QByteArray bytes;
    int k = 0;
    const auto payment = [&] {
        const QString line = QStringLiteral("05-09-2021;%1;;;;%2;Петров Пётр;%3,%4")
                                 .arg(QTime(0, 0).addSecs(k).toString("hh-mm-ss"))
                                 .arg(1000 + k)
                                 .arg(100 + k)
                                 .arg(k % 100, 2, 10, QLatin1Char('0'));
        bytes += cp1251(line) + breaks[k % 4];
        ++k;
    };
    while (bytes.size() < kPiece - 200)
        payment();
    bytes += QByteArray(kPiece - 1 - bytes.size(), 'x') + "\r\n";
    ASSERT_EQ(bytes.mid(kPiece - 1, 2), "\r\n");
    while (bytes.size() < 3 * kPiece)
        payment();
    bytes += cp1251(QStringLiteral("Итого"));
    QTemporaryDir dir;
    writeFile(dir.filePath("ved.txt"), bytes);
    const TRegister streamed = ReadRegisterFile(dir.filePath("ved.txt"));
    TRegister whole;
    ParseRegisterText(DecodeRegisterText(bytes), whole);
    ASSERT_GT(whole.lines.size(), 2000);
    ASSERT_EQ(streamed.lines.size(), whole.lines.size());
    for (qsizetype i = 0; i < whole.lines.size(); ++i) {
        EXPECT_EQ(streamed.lines[i].lineNo, whole.lines[i].lineNo);
        EXPECT_EQ(streamed.lines[i].stamp, whole.lines[i].stamp);
        EXPECT_EQ(streamed.lines[i].comment, whole.lines[i].comment);
        EXPECT_DOUBLE_EQ(streamed.lines[i].amount, whole.lines[i].amount);
    }
    EXPECT_EQ(streamed.notes, whole.notes);
    // Every break ends a line, "\r\n" once: the last line's number counts them so.
    const qsizetype lastLine = bytes.count('\n') + bytes.count('\r') - bytes.count("\r\n") + 1;
    ASSERT_EQ(whole.notes.size(), 2);
    EXPECT_TRUE(whole.notes.last().startsWith(QStringLiteral("Строка %1 пропущена").arg(lastLine))) << whole.notes.last().toStdString();
}

TEST(RegisterFile, PlainAndZippedInLowerAndUpperCaseAreReadByContent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = kSample + QStringLiteral("\r\n06-09-2021;09-00-01;;;;124;Петров Пётр;700.00\r\n");
    writeFile(dir.filePath("ved.txt"), cp1251(text));
    zipTool(dir.path(), "ved.zip", {"ved.txt"});
    zipTool(dir.path(), "VED2.ZIP", {"ved.txt"});
    // An archive under a text file's name is an archive all the same.
    QFile::copy(dir.filePath("ved.zip"), dir.filePath("archive.txt"));
    for (const char *name : {"ved.txt", "ved.zip", "VED2.ZIP", "archive.txt"}) {
        SCOPED_TRACE(name);
        const TRegister r = ReadRegisterFile(dir.filePath(name));
        EXPECT_EQ(r.fromArchive, QString(name) != "ved.txt");
        EXPECT_EQ(r.fileName, "ved.txt");
        ASSERT_EQ(r.lines.size(), 2);
        EXPECT_EQ(r.lines[1].fio, "ПЕТРОВ ПЁТР");
        EXPECT_DOUBLE_EQ(r.lines[1].amount, 700.0);
    }
    // Reading wrote nothing beside the files.
    EXPECT_EQ(filesUnder(dir.path()), QStringList({"VED2.ZIP", "archive.txt", "ved.txt", "ved.zip"}));
}

TEST(RegisterFile, FirstFileOfAnArchivePassesOverFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("in/sub"));
    writeFile(dir.filePath("in/sub/r.txt"), cp1251(kSample));
    zipTool(dir.path(), "r.zip", {"in"});  // -r not given: "in/" alone
    zipTool(dir.path(), "r.zip", {"in/sub/", "in/sub/r.txt"});
    const TRegister r = ReadRegisterFile(dir.filePath("r.zip"));
    EXPECT_EQ(r.fileName, "r.txt");
    EXPECT_EQ(r.lines.size(), 1);
}

TEST(RegisterFile, EmptyBrokenAndMissingGiveAClearMessage) {
    QTemporaryDir dir;
    // zip -d of the only file leaves an archive without entries.
    writeFile(dir.filePath("a.txt"), "x");
    zipTool(dir.path(), "empty.zip", {"a.txt"});
    {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start("zip", {"-q", "-d", "empty.zip", "a.txt"});
        ASSERT_TRUE(p.waitForFinished(30000));
    }
    QFile empty(dir.filePath("empty.zip"));
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    const QByteArray emptyBytes = empty.readAll();
    empty.close();
    if (emptyBytes.isEmpty())  // zip(1) removes an archive left empty: write the end record alone
        writeFile(dir.filePath("empty.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

    zipTool(dir.path(), "good.zip", {"a.txt"});
    QFile good(dir.filePath("good.zip"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    writeFile(dir.filePath("cut.zip"), bytes.left(bytes.size() / 2));
    QByteArray garbled = bytes;
    for (qsizetype i = 30; i < garbled.size() - 30; ++i)
        garbled[i] = char(garbled[i] ^ 0x5A);
    writeFile(dir.filePath("garbled.zip"), garbled);
    writeFile(dir.filePath("head.zip"), QByteArray("PK\x03\x04", 4));

    struct Case {
        const char *file, *message;
    };
    for (const Case &c : {Case{"empty.zip", "Архив empty.zip не содержит файла ведомости"},
                          Case{"cut.zip", "Архив cut.zip поврежден"},
                          Case{"garbled.zip", "garbled.zip"},
                          Case{"head.zip", "Архив head.zip поврежден"},
                          Case{"missing.txt", "не открывается"}}) {
        SCOPED_TRACE(c.file);
        try {
            ReadRegisterFile(dir.filePath(c.file));
            ADD_FAILURE() << "read without an error";
        } catch (const ERegisterError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(RegisterFile, AnEntryNamedOutOfTheFolderIsReadInMemoryAndNothingIsWritten) {
    QTemporaryDir root;
    const QString work = root.filePath("a/b");
    ASSERT_TRUE(QDir().mkpath(work));
    // An archive whose only entry is "../x" (and one climbing to an absolute path).
    const QString archive = root.filePath("a/b/crafted.zip");
    int err = 0;
    zip_t *z = zip_open(archive.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z);
    const QByteArray payload = cp1251(kSample);
    for (const char *name : {"../x", "/tmp/kalmora-crafted-x"}) {
        zip_source_t *src = zip_source_buffer(z, payload.constData(), zip_uint64_t(payload.size()), 0);
        ASSERT_GE(zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(z);
    }
    ASSERT_EQ(zip_close(z), 0);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work));
    const TRegister r = ReadRegisterFile(archive);
    QDir::setCurrent(before);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.fileName, "x");
    EXPECT_EQ(r.lines[0].id, 123);
    EXPECT_EQ(filesUnder(root.path()), QStringList{"a/b/crafted.zip"});
    EXPECT_FALSE(QFile::exists("/tmp/kalmora-crafted-x"));
}

// ---- limits -----------------------------------------------------------------------------------

namespace {

// An archive's file that repeats a pattern, made as it is packed: nothing of it is ever held
// whole, in memory or on disk.
struct RepeatedFile {
    QByteArray pattern;
    zip_uint64_t size = 0;
    zip_uint64_t pos = 0;
    zip_error_t error{};

    static zip_int64_t callback(void *state, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto *f = static_cast<RepeatedFile *>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            f->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t n = std::min(len, f->size - f->pos);
            char *out = static_cast<char *>(data);
            const zip_uint64_t period = zip_uint64_t(f->pattern.size());
            for (zip_uint64_t done = 0; done < n;) {
                const zip_uint64_t at = (f->pos + done) % period;
                const zip_uint64_t piece = std::min(n - done, period - at);
                std::memcpy(out + done, f->pattern.constData() + at, piece);
                done += piece;
            }
            f->pos += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = f->size;
            st->mtime = 1700000000;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&f->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&f->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// An archive whose only file "ved.txt" is `size` bytes of the pattern; with `declared`, the
// archive's records give that size instead (the archive lies about it).
void makeArchive(const QString &path, const QByteArray &pattern, qint64 size, qint64 declared = -1) {
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_TRUE(z) << err;
    RepeatedFile file{pattern, zip_uint64_t(size)};
    zip_error_init(&file.error);
    zip_source_t *src = zip_source_function(z, &RepeatedFile::callback, &file);
    ASSERT_TRUE(src);
    ASSERT_GE(zip_file_add(z, "ved.txt", src, 0), 0) << zip_strerror(z);
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
    zip_error_fini(&file.error);
    if (declared < 0)
        return;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // The uncompressed size: at 22 in the local header, at 24 in the central directory's record.
    const auto put = [&](qsizetype at) {
        const quint32 v = quint32(declared);
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    ASSERT_TRUE(bytes.startsWith("PK\x03\x04"));
    put(22);
    const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    put(central + 24);
    f.seek(0);
    f.write(bytes);
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Sets the process's peak resident size back to its present one.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QString refusal(const QString &path) {
    try {
        ReadRegisterFile(path);
    } catch (const ERegisterError &e) {
        return e.message();
    }
    return QString();
}

QString ru(qint64 n) { return QLocale(QLocale::Russian).toString(n); }

} // namespace

TEST(RegisterLimits, AFileOfAsManyLinesAsAllowedIsReadAndOneLineMoreIsRefused) {
    QTemporaryDir dir;
    // Blank lines up to the limit, the payment the last of them.
    QByteArray bytes;
    for (int i = 1; i < kMaxRegisterLines; ++i)
        bytes += "\r\n";
    bytes += cp1251(kSample);
    writeFile(dir.filePath("ved.txt"), bytes);
    const TRegister r = ReadRegisterFile(dir.filePath("ved.txt"));
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.lines[0].lineNo, kMaxRegisterLines);
    EXPECT_TRUE(r.notes.isEmpty());

    writeFile(dir.filePath("more.txt"), bytes + "\r\n" + cp1251(kSample));
    zipTool(dir.path(), "more.zip", {"more.txt"});
    for (const QString &file : {QStringLiteral("more.txt"), QStringLiteral("more.zip")}) {
        SCOPED_TRACE(file.toStdString());
        const QString why = refusal(dir.filePath(file));
        EXPECT_TRUE(why.startsWith(QStringLiteral("В ведомости more.txt")) && why.contains(ru(kMaxRegisterLines) + " строк") &&
                    why.contains("ни один платеж из нее не проведен"))
            << why.toStdString();
        EXPECT_EQ(why.contains("архив more.zip"), file.endsWith(".zip")) << why.toStdString();
    }
}

TEST(RegisterLimits, AnArchiveUnpackingToHundredsOfMegabytesIsRefusedWithoutBeingHeld) {
    // A reader that streams holds a piece and a line at a time: its peak stays far below the
    // 64 MiB that a reader unpacking the file up to the limit before refusing it would hold, let
    // alone the 500 MiB of the whole file.
    constexpr qint64 kStreamingBound = qint64(16) * 1024 * 1024;
    constexpr qint64 kBomb = qint64(500) * 1024 * 1024;
    const QByteArray payment = cp1251(kSample) + "\r\n";
    const QString tooLarge = QStringLiteral("Ведомость ved.txt (архив %1) после распаковки больше 64 МБ");
    const QString tooLong = QStringLiteral("В ведомости ved.txt (архив %1) больше ") + ru(kMaxRegisterLines) + " строк";
    struct Case {
        const char *file;
        QByteArray pattern;
        qint64 size;
        qint64 declared;  // -1: the true size
        QString refusal;  // empty: read
    };
    const Case cases[] = {
        // Zeros, the size given truly, or given as a kilobyte: refused by the size either way.
        {"zeros.zip", QByteArray(1, '\0'), kBomb, -1, tooLarge},
        {"zeros-small.zip", QByteArray(1, '\0'), kBomb, 1000, tooLarge},
        // Payments: refused by their number long before the size.
        {"lines.zip", payment, kBomb, 1000, tooLong},
        // Blanks: as many bytes as allowed are read (a line too long to be a payment); a byte
        // more is refused although the archive gives a kilobyte.
        {"edge.zip", QByteArray(1, ' '), kMaxRegisterBytes, -1, QString()},
        {"over.zip", QByteArray(1, ' '), kMaxRegisterBytes + 1, 1000, tooLarge},
    };
    // The measure itself: memory taken and touched shows in it.
    {
        ASSERT_TRUE(resetPeak());
        const qint64 before = statusKb("VmRSS");
        {
            const QByteArray held(2 * kStreamingBound, 'x');
            ASSERT_EQ(held.back(), 'x');
        }
        ASSERT_GE((statusKb("VmHWM") - before) * 1024, 2 * kStreamingBound - 1024 * 1024);
    }
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        makeArchive(path, c.pattern, c.size, c.declared);
        const qint64 fileSize = QFileInfo(path).size();
        ASSERT_TRUE(resetPeak());
        const qint64 before = statusKb("VmRSS");
        QElapsedTimer t;
        t.start();
        QString why;
        TRegister r;
        try {
            r = ReadRegisterFile(path);
        } catch (const ERegisterError &e) {
            why = e.message();
        }
        const qint64 ms = t.elapsed();
        const qint64 peak = (statusKb("VmHWM") - before) * 1024;
        std::cout << c.file << ": " << fileSize << " bytes packed, " << c.size << " unpacked; peak +" << peak / 1024
                  << " KiB, " << ms << " ms; " << (why.isEmpty() ? "read" : why.toStdString()) << std::endl;
        EXPECT_LT(peak, kStreamingBound + fileSize);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
            EXPECT_TRUE(r.lines.isEmpty());
            EXPECT_EQ(r.notes, QStringList{QStringLiteral("Строка 1 пропущена: она длиннее %1 байт — «»").arg(kMaxLineBytes)});
        } else {
            EXPECT_TRUE(why.startsWith(c.refusal.arg(c.file))) << why.toStdString();
            EXPECT_TRUE(why.endsWith("Ведомость не загружена, ни один платеж из нее не проведен.")) << why.toStdString();
        }
        QFile::remove(path);
    }
}

// ---- matching ---------------------------------------------------------------------------------

TEST(RegisterMatch, NumberFirstThenAUniqueNameToleratingHowBanksWriteIt) {
    TStudentIndex ix;
    ix.add({101, "Иванов", "Иван", "Иванович"});
    ix.add({102, "Иванов", "Иван", "Иванович"});  // a namesake
    ix.add({103, "Семёнова", "Алёна", "Петровна"});
    ix.add({104, "Д'Артаньян", "Шарль", ""});
    ix.add({105, "Петров", "Пётр", "Петрович"});
    ix.add({106, "Петров", "Пётр", "Сергеевич"});  // same surname and first name
    ix.add({107, "Римский-Корсаков", "Николай", "Андреевич"});
    struct Case {
        qint64 id;
        const char *fio;
        qint64 expected;
        TMatchQuality quality;
    };
    const Case cases[] = {
        // The number decides, even for a namesake; the name is only checked against it.
        {101, "ИВАНОВ ИВАН ИВАНОВИЧ", 101, TMatchQuality::NumberAndName},
        {102, "", 102, TMatchQuality::Number},
        {102, "ИВАНОВ ИВАН", 102, TMatchQuality::NumberAndName},
        {103, "ИВАНОВ ИВАН ИВАНОВИЧ", 103, TMatchQuality::NumberOtherName},
        // No usable number: a name two students share matches nobody.
        {0, "ИВАНОВ ИВАН ИВАНОВИЧ", 0, TMatchQuality::Ambiguous},
        {999, "ИВАНОВ ИВАН ИВАНОВИЧ", 0, TMatchQuality::Ambiguous},
        // Case, Ё, blanks and apostrophes as banks write them.
        {0, "  семенова   АЛЕНА петровна ", 103, TMatchQuality::Name},
        {999, "Д’АРТАНЬЯН ШАРЛЬ", 104, TMatchQuality::Name},
        {0, "РИМСКИЙ - КОРСАКОВ НИКОЛАЙ АНДРЕЕВИЧ", 107, TMatchQuality::Name},
        // Without the patronymic: only when one student has that surname and first name.
        {0, "СЕМЕНОВА АЛЕНА", 103, TMatchQuality::NameNoPatronymic},
        {0, "ПЕТРОВ ПЕТР", 0, TMatchQuality::Ambiguous},
        {0, "ПЕТРОВ ПЕТР СЕРГЕЕВИЧ", 106, TMatchQuality::Name},
        {0, "СИДОРОВ СИДОР", 0, TMatchQuality::None},
        {0, "", 0, TMatchQuality::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.fio);
        const TMatch m = ix.match(c.id, QString::fromUtf8(c.fio));
        EXPECT_EQ(m.id, c.expected);
        EXPECT_EQ(m.quality, c.quality);
    }
    EXPECT_TRUE(IsSureMatch(TMatchQuality::NumberAndName));
    EXPECT_TRUE(IsSureMatch(TMatchQuality::Name));
    for (TMatchQuality q : {TMatchQuality::None, TMatchQuality::Ambiguous, TMatchQuality::NumberOtherName,
                            TMatchQuality::NameNoPatronymic})
        EXPECT_FALSE(IsSureMatch(q));
}
