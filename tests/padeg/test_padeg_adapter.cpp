// The declension adapter: loading by name, the buffer rule, result codes and their texts,
// the silent abort and the retry, the missing export, Windows-1251 across the boundary.
#include "padegFIO.h"
#include "padeg.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

#include <dlfcn.h>

namespace {

QString fake() { return QStringLiteral("libpadeg_fake.so"); }

QByteArray cp(const char *utf8) { return toWindows1251(QString::fromUtf8(utf8)); }

template <typename F>
QString errorOf(F &&call) {
    try {
        call();
    } catch (const PadegError &e) {
        return e.text();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(PadegAdapter, RealLibraryIsFoundByPlainNameFromTheProgramFolder) {
    // The test program lives in build/bin and the library in build/lib: the plain name must
    // be found there, as the program itself finds it.
    PadegLibrary lib;
    EXPECT_EQ(lib.fileName(), QStringLiteral("libpadeg.so"));
    EXPECT_EQ(fromWindows1251(lib.fioPadeg(cp("Иванов Иван Иванович"), 3)),
              QStringLiteral("Иванову Ивану Ивановичу"));
    EXPECT_EQ(fromWindows1251(lib.appointmentPadeg(cp("доцент кафедры высшей математики"), 3)),
              QStringLiteral("доценту кафедры высшей математики"));
    EXPECT_EQ(fromWindows1251(lib.officePadeg(cp("кафедра высшей математики"), 2)),
              QStringLiteral("кафедры высшей математики"));
    EXPECT_EQ(lib.lastResult(), 0);
}

TEST(PadegAdapter, ReportFunctionsUseTheProcessWideLibrary) {
    EXPECT_EQ(FIOPadeg(QStringLiteral("Петрова Анна Сергеевна"), 2), QStringLiteral("Петровой Анны Сергеевны"));
    EXPECT_EQ(PostPadeg(QStringLiteral("заведующий кафедрой"), 3), QStringLiteral("заведующему кафедрой"));
    EXPECT_EQ(PostPadeg(QStringLiteral("проректор по учебной работе"), 2),
              QStringLiteral("проректора по учебной работе"));
    EXPECT_EQ(OfficePadeg(QStringLiteral("учебно-методический отдел"), 6),
              QStringLiteral("учебно-методическом отделе"));
    EXPECT_TRUE(PadegLibrary::instance().isLoaded());
    EXPECT_EQ(PadegLibrary::instance().loadCount(), 1);
}

TEST(PadegAdapter, TwoCallsReuseTheLoadedLibrary) {
    PadegLibrary lib(fake());
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.fioPadeg("a", 1), QByteArray("a|1|11"));
    EXPECT_TRUE(lib.isLoaded());
    EXPECT_EQ(lib.appointmentPadeg("b", 2), QByteArray("b|2|11"));
    EXPECT_EQ(lib.loadCount(), 1);
}

TEST(PadegAdapter, BufferIsInputLengthPlusTenAndOnlyTheReturnedLengthIsTaken) {
    PadegLibrary lib(fake());
    // The stand-in reports the buffer size it was given and fills the rest with '#'.
    EXPECT_EQ(lib.fioPadeg("abcde", 4), QByteArray("abcde|4|15"));
    // An empty text goes as an empty zero-terminated text with a buffer of 10 bytes.
    EXPECT_EQ(lib.fioPadeg(QByteArray(), 1), QByteArray("|1|10"));
    EXPECT_EQ(lib.fioPadeg(QByteArray(""), 6), QByteArray("|6|10"));
}

TEST(PadegAdapter, ResultLongerThanInputPlusTenFailsWithMinusThree) {
    PadegLibrary lib(fake());
    const QString tooSmall = QStringLiteral("Размер буфера недостаточен для размещения результата преобразования ФИО");
    EXPECT_EQ(errorOf([&] { lib.fioPadeg("long", 1); }), tooSmall);
    EXPECT_EQ(lib.lastResult(), -3);

    // The real library too: each of these twelve adjectives grows by a letter in the genitive.
    PadegLibrary real;
    QString post;
    for (int i = 0; i < 12; ++i) post += QStringLiteral("главный ");
    post += QStringLiteral("инженер");
    EXPECT_EQ(errorOf([&] { real.appointmentPadeg(toWindows1251(post), 2); }), tooSmall);
    EXPECT_EQ(real.lastResult(), -3);
    // Ten more letters still fit.
    QString fits;
    for (int i = 0; i < 9; ++i) fits += QStringLiteral("главный ");
    fits += QStringLiteral("инженер");
    EXPECT_TRUE(fromWindows1251(real.appointmentPadeg(toWindows1251(fits), 2)).endsWith(QStringLiteral("главного инженера")));
}

TEST(PadegAdapter, ResultCodesBecomeTheUsersTexts) {
    PadegLibrary lib(fake());
    struct Case {
        const char *input;
        qint32 code;
        QString text;
    };
    const Case cases[] = {
        {"code:-1", -1, QStringLiteral("Недопустимое значение падежа")},
        {"code:-2", -2, QStringLiteral("Недопустимое значение рода")},
        {"code:-3", -3, QStringLiteral("Размер буфера недостаточен для размещения результата преобразования ФИО")},
        {"code:7", 7, QStringLiteral("Неизвестный код ошибки: 7")},
        {"code:-42", -42, QStringLiteral("Неизвестный код ошибки: -42")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(errorOf([&] { lib.fioPadeg(c.input, 1); }), c.text);
        EXPECT_EQ(lib.lastResult(), c.code);
        EXPECT_EQ(errorOf([&] { lib.appointmentPadeg(c.input, 1); }), c.text);
    }
    // The error carries the text as its message too.
    try {
        lib.fioPadeg("code:7", 1);
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Неизвестный код ошибки: 7"));
    }
}

TEST(PadegAdapter, InvalidCaseNumberOfTheRealLibrary) {
    PadegLibrary lib;
    for (qint32 n : {0, 7, -1, 100}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(errorOf([&] { lib.fioPadeg(cp("Иванов"), n); }), QStringLiteral("Недопустимое значение падежа"));
        EXPECT_EQ(errorOf([&] { lib.officePadeg(cp("отдел"), n); }), QStringLiteral("Недопустимое значение падежа"));
        EXPECT_EQ(lib.lastResult(), -1);
    }
}

TEST(PadegAdapter, MissingExportIsNamedInTheError) {
    PadegLibrary lib(fake());
    EXPECT_EQ(errorOf([&] { lib.officePadeg("x", 1); }),
              QStringLiteral("Функция 'GetOfficePadeg' в библиотеке PADEG.DLL не найдена"));
    // The other exports still work: the export is looked up on every call.
    EXPECT_EQ(lib.fioPadeg("x", 1), QByteArray("x|1|11"));
}

TEST(PadegAdapter, LibraryThatCannotBeLoadedAbortsSilentlyAndIsTriedAgain) {
    const QString path = QDir(kalmora::test::privateDir()).filePath(QStringLiteral("libpadeg_late.so"));
    PadegLibrary lib(path);
    EXPECT_THROW(lib.fioPadeg("a", 1), PadegAbort);
    EXPECT_THROW(lib.officePadeg("a", 1), PadegAbort);
    EXPECT_FALSE(lib.isLoaded());
    EXPECT_EQ(lib.loadCount(), 0);

    ASSERT_TRUE(QFile::copy(QStringLiteral(PADEG_FAKE_FILE), path));
    EXPECT_EQ(lib.fioPadeg("a", 1), QByteArray("a|1|11"));
    EXPECT_EQ(lib.loadCount(), 1);
}

TEST(PadegAdapter, TextsCrossTheBoundaryInWindows1251) {
    PadegLibrary lib(fake());
    // The stand-in echoes bytes: the adapter must hand over Windows-1251, not UTF-8.
    const QByteArray out = lib.fioPadeg(cp("Ёлкин"), 2);
    EXPECT_EQ(out, QByteArray("\xA8\xEB\xEA\xE8\xED|2|15"));
    EXPECT_EQ(fromWindows1251(out), QStringLiteral("Ёлкин|2|15"));

    // Every byte comes back as it went; characters Windows-1251 lacks become '?'.
    QByteArray all;
    for (int b = 1; b < 256; ++b) all.append(char(b));
    EXPECT_EQ(toWindows1251(fromWindows1251(all)), all);
    EXPECT_EQ(toWindows1251(QStringLiteral("a\u4E2Dб")), QByteArray("a?\xE1"));
    EXPECT_EQ(fromWindows1251("\xB9 \xAB\xEA\xBB"), QStringLiteral("№ «к»"));
}

TEST(PadegAdapter, RealLibraryContractDirectly) {
    // The exports' own contract, called without the adapter.
    void *h = dlopen(PADEG_REAL_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    auto fn = reinterpret_cast<int32_t (*)(const char *, int32_t, char *, int32_t *)>(dlsym(h, "GetFIOPadegFSAS"));
    ASSERT_NE(fn, nullptr);
    const QByteArray in = cp("Ли Ян");
    char buf[64];
    int32_t len = sizeof buf;
    ASSERT_EQ(fn(in.constData(), 2, buf, &len), 0);
    EXPECT_EQ(fromWindows1251(QByteArray(buf, len)), QStringLiteral("Ли Яна"));
    // Too small a buffer: -3 and the size needed.
    len = 3;
    EXPECT_EQ(fn(in.constData(), 2, buf, &len), -3);
    EXPECT_EQ(len, 6);
    // Exactly the size needed: no room for a terminator, which is not needed.
    len = 6;
    EXPECT_EQ(fn(in.constData(), 2, buf, &len), 0);
    EXPECT_EQ(len, 6);
    // A null text is an empty text; null length pointer or buffer are refused.
    len = sizeof buf;
    EXPECT_EQ(fn(nullptr, 1, buf, &len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(fn(in.constData(), 1, buf, nullptr), -3);
    EXPECT_EQ(fn(in.constData(), 9, buf, &len), -1);
    dlclose(h);
}
