// The payments register reader: lines, notations, encodings, archives made by zip, and a crafted
// archive whose entry climbs out of the folder; the matching of lines to students.
#include "FIBCharset.h"
#include "PlatoReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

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
    };
    const Case cases[] = {
        // Both decimal notations, blanks between thousands, more fields than eight.
        {"05-09-2021;10-15-30;;;;123;X;1500.00", TLineResult::Read, 1500.0, 123},
        {"05-09-2021;10-15-30;;;;123;X;1500,5", TLineResult::Read, 1500.5, 123},
        {"05-09-2021;10-15-30;;;;123;X;1 500,25;extra;more", TLineResult::Read, 1500.25, 123},
        {"05-09-2021;10-15-30;;;;123;X;42", TLineResult::Read, 42.0, 123},
        // The number field not a number: read, no number.
        {"05-09-2021;10-15-30;;;;л/с 123;X;10,00", TLineResult::Read, 10.0, 0},
        {"05-09-2021;10-15-30;;;;;X;10,00", TLineResult::Read, 10.0, 0},
        {"05-09-2021;10-15-30;;;;0;X;10,00", TLineResult::Read, 10.0, 0},
        // Amount that does not read: skipped silently.
        {"05-09-2021;10-15-30;;;;123;X;", TLineResult::Skipped, 0, 0},
        {"05-09-2021;10-15-30;;;;123;X;1.500,00", TLineResult::Skipped, 0, 0},
        {"05-09-2021;10-15-30;;;;123;X;сумма", TLineResult::Skipped, 0, 0},
        {"05-09-2021;10-15-30;;;;123;X;12,", TLineResult::Skipped, 0, 0},
        // Date or time that does not read.
        {"2021-09-05;10-15-30;;;;123;X;10", TLineResult::Skipped, 0, 0},
        {"05.09.2021;10-15-30;;;;123;X;10", TLineResult::Skipped, 0, 0},
        {"31-02-2021;10-15-30;;;;123;X;10", TLineResult::Skipped, 0, 0},
        {"05-09-2021;10:15:30;;;;123;X;10", TLineResult::Skipped, 0, 0},
        {"05-09-2021;25-15-30;;;;123;X;10", TLineResult::Skipped, 0, 0},
        {"Реестр платежей за 05-09-2021", TLineResult::Skipped, 0, 0},
        {"", TLineResult::Skipped, 0, 0},
        // A payment cut short.
        {"05-09-2021;10-15-30;;;;123;X", TLineResult::TooFewFields, 0, 0},
        {"05-09-2021;10-15-30", TLineResult::TooFewFields, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TRegisterLine l;
        EXPECT_EQ(ParseRegisterLine(QString::fromUtf8(c.line), l), c.result);
        if (c.result == TLineResult::Read) {
            EXPECT_DOUBLE_EQ(l.amount, c.amount);
            EXPECT_EQ(l.id, c.id);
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
    EXPECT_EQ(r.notes, QStringList{"Строка 4 пропущена: в ней меньше восьми полей"});
    EXPECT_EQ(r.skipped, 2);  // the heading and the total
    // A text saved as UTF-8 with its mark reads the same.
    TRegister u;
    ParseRegisterText(DecodeRegisterText("\xEF\xBB\xBF" + text.toUtf8()), u);
    ASSERT_EQ(u.lines.size(), 2);
    EXPECT_EQ(u.lines[1].fio, r.lines[1].fio);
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
