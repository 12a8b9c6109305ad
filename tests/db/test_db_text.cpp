// Text conversion, SQL text analysis and value formats of the access layer (no server needed).
#include "FIBCharset.h"
#include "FIBFormat.h"
#include "internal/fbcore.h"
#include "valuetext.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <ostream>

// Readable QStrings in failure messages.
void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

// For each byte 0..255 except 0x98, compares the layer's CP1251 decoding with iconv's result. It
// also checks that encoding the decoded character gives back the same byte.
TEST(Win1251, TableMatchesIconvForEveryByte) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, iconv_t(-1));
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;  // no character in the code page
        char in = char(b);
        // Eight bytes are more than the UTF-8 form of any single CP1251 character needs.
        char out[8] = {};
        char *pin = &in, *pout = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), size_t(-1)) << b;
        // Bytes written equal sizeof out minus what iconv left unused.
        const QString expected = QString::fromUtf8(out, qsizetype(sizeof out - outLeft));
        EXPECT_EQ(fib::win1251ToString(&in, 1), expected) << "byte " << b;
        EXPECT_EQ(fib::stringToWin1251(expected), QByteArray(1, in)) << "byte " << b;
    }
    iconv_close(cd);
}

// Parameters inside a string literal, a quoted identifier, a block comment or a line comment are
// ignored. Unquoted names are upper-cased (:y gives Y), and a quoted name keeps its case.
TEST(SqlText, ParametersOutsideLiteralsCommentsAndIdentifiers) {
    using fib::detail::parseParams;
    const auto p = parseParams(QStringLiteral(
        "select ':NOPE', \"A:B\" from T /* :C */ where X = :X and Y = :y -- :D\n and Z = :\"Mixed\" and W = :X"));
    // params keeps every occurrence, so X appears twice. uniqueNames below keeps only the first of
    // each name.
    EXPECT_EQ(p.params, (QStringList{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Mixed"), QStringLiteral("X")}));
    EXPECT_EQ(p.uniqueNames(), (QStringList{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Mixed")}));
    // Literals and comments stay in the rewritten text unchanged.
    EXPECT_TRUE(p.text.contains(QLatin1String("':NOPE'")));
    EXPECT_TRUE(p.text.contains(QLatin1String("/* :C */")));
    // Each parameter occurrence becomes one '?', including the repeated X: four in all.
    EXPECT_EQ(p.text.count(QLatin1Char('?')), 4);
    // Names with "$" as the classifier columns have them.
    EXPECT_EQ(parseParams(QStringLiteral("update T set OK$IN_01 = :OK$IN_01")).params, QStringList{QStringLiteral("OK$IN_01")});
    // Procedure bodies keep their variables.
    EXPECT_TRUE(parseParams(QStringLiteral("create procedure P as declare x int; begin x = :x; end")).params.isEmpty());
    // Only the block's header parameter counts. The :A inside the body refers to the block's own
    // input, not to a new parameter.
    EXPECT_EQ(parseParams(QStringLiteral("execute block (A int = :A) as declare x int; begin x = :A; end")).params,
              QStringList{QStringLiteral("A")});
}

// addConditions wraps each condition and any existing top-level WHERE in parentheses and joins
// them with AND. When there is no WHERE, one is inserted before ORDER BY or GROUP BY.
TEST(SqlText, ConditionsGoIntoTheTopLevelWhere) {
    using fib::detail::addConditions;
    struct Case {
        const char *select;
        QStringList conditions;
        const char *expected;
    };
    const Case cases[] = {
        // WHERE and ORDER BY, as the group list has them.
        {"select * from G\nwhere 1=1\norder by spec", {"st_count>0"},
         "select * from G\nWHERE (1=1\n) AND (st_count>0\n)\norder by spec"},
        // No WHERE: one is added before GROUP BY.
        {"select A, count(*) from T group by A", {"A > 1", "A < 5"},
         "select A, count(*) from T\nWHERE (A > 1\n) AND (A < 5\n)\ngroup by A"},
        // An OR keeps its meaning.
        {"select * from R where a=1 or b=2", {"c=3"}, "select * from R WHERE (a=1 or b=2\n) AND (c=3\n)\n"},
        // A WHERE inside a sub-select or a literal is not the one.
        {"select (select max(x) from S where S.id = T.id) m, 'where' w from T order by 1", {"T.k = :K"},
         "select (select max(x) from S where S.id = T.id) m, 'where' w from T\nWHERE (T.k = :K\n)\norder by 1"},
        // Nothing enabled: unchanged.
        {"select * from T", {}, "select * from T"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(addConditions(QString::fromUtf8(c.select), c.conditions), QString::fromUtf8(c.expected)) << c.select;
}

TEST(SqlText, PlainInsertAndUpdateReducedToKeptParameters) {
    using fib::detail::reduceInsert;
    using fib::detail::reduceUpdate;
    // Keeps only parameters A and OLD_ID.
    auto keepAB = [](const QString &p) { return p == QLatin1String("A") || p == QLatin1String("OLD_ID"); };
    bool reduced = false;
    // B = :B is dropped because B is not kept. C = C + 1 has no parameter and stays.
    EXPECT_EQ(reduceUpdate(QStringLiteral("update T set A = :A, B = :B, C = C + 1 where ID = :OLD_ID"), keepAB, &reduced),
              QStringLiteral("update T set A = :A, C = C + 1\nwhere ID = :OLD_ID"));
    EXPECT_TRUE(reduced);
    // Dropping the only assignment leaves nothing to update, so the result is an empty string.
    EXPECT_EQ(reduceUpdate(QStringLiteral("update T set B = :B where ID = :OLD_ID"), keepAB, &reduced), QString());
    EXPECT_TRUE(reduced);
    // ID is dropped. B stays because its value, coalesce(:B, 0), is an expression and not a plain
    // parameter.
    EXPECT_EQ(reduceInsert(QStringLiteral("insert into T (ID, A, B) values (:ID, :A, coalesce(:B, 0))"),
                           [](const QString &p) { return p == QLatin1String("A"); }, &reduced),
              QStringLiteral("insert into T (A, B)\nVALUES (:A, coalesce(:B, 0))"));
    // With every column dropped, the insert becomes DEFAULT VALUES.
    EXPECT_EQ(reduceInsert(QStringLiteral("insert into T (ID) values (:ID)"), [](const QString &) { return false; }, &reduced),
              QStringLiteral("insert into T  DEFAULT VALUES"));
    // Other forms stay as they are.
    EXPECT_EQ(reduceInsert(QStringLiteral("update or insert into T (A) values (:A) matching (A)"), keepAB, &reduced),
              QStringLiteral("update or insert into T (A) values (:A) matching (A)"));
    EXPECT_FALSE(reduced);
    // Collects column = :parameter pairs from the condition. The table qualifier s. is removed
    // from the column name.
    EXPECT_EQ(fib::detail::equalityLinks(QStringLiteral("select * from E where STUDENT_ID=:ID and s.X = :MAS_Y")),
              (QList<QPair<QString, QString>>{{QStringLiteral("STUDENT_ID"), QStringLiteral("ID")},
                                              {QStringLiteral("X"), QStringLiteral("MAS_Y")}}));
}

TEST(Formats, NumbersDatesAndParsing) {
    // A non-breaking space is the thousands separator expected from the "," placeholder. The
    // decimal separator in the expected output is a comma.
    const QChar nb(0x00A0);
    struct F {
        const char *format;
        double value;
        QString expected;
    };
    // "#" prints nothing for 0, and "0" rounds 2.5 up to 3. In "0;(0);ноль" the sections are used
    // for positive, negative and zero values.
    const F numbers[] = {
        {"#,##0.00", 1234567.5, QStringLiteral("1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,50")},
        {"#,##0.00", -0.005, QStringLiteral("-0,01")},
        {"0.00", 0, QStringLiteral("0,00")},
        {"0.###", 2.5, QStringLiteral("2,5")},
        {"#", 0, QString()},
        {"0", 2.5, QStringLiteral("3")},
        {"0.00 руб.", 10, QStringLiteral("10,00 руб.")},
        {"0;(0);ноль", -7, QStringLiteral("(7)")},
        {"0;(0);ноль", 0, QStringLiteral("ноль")},
        // A space between integer placeholders groups by thousands with a space.
        {"# ###.##", 18, QStringLiteral("18")},
        {"# ###.##", 1234.5, QStringLiteral("1 234,5")},
        {"### ### ###.00", 74500, QStringLiteral("74 500,00")},
        {"# ###.##", -1234567, QStringLiteral("-1 234 567")},
        {"0 шт.", 5, QStringLiteral("5 шт.")},
    };
    for (const F &f : numbers)
        EXPECT_EQ(fib::formatFloat(QString::fromUtf8(f.format), f.value), f.expected) << f.format << " " << f.value;
    const QDateTime dt(QDate(2024, 3, 9), QTime(7, 5, 3));
    EXPECT_EQ(fib::formatDateTime(QStringLiteral("dd.mm.yyyy"), dt), QStringLiteral("09.03.2024"));
    EXPECT_EQ(fib::formatDateTime(QStringLiteral("d.m.yy hh:nn:ss"), dt), QStringLiteral("9.3.24 07:05:03"));
    EXPECT_EQ(fib::formatDateTime(QStringLiteral("hh:mm"), dt), QStringLiteral("07:05"));  // m after h: minutes
    // formatSettings() is shared global state, so it is saved here and restored once the
    // month-name check is done.
    TFormatSettings saved = fib::formatSettings();
    fib::formatSettings().shortMonthNames = {QStringLiteral("января"), QStringLiteral("февраля"), QStringLiteral("марта"),
                                             QStringLiteral("апреля"), QStringLiteral("мая"), QStringLiteral("июня"),
                                             QStringLiteral("июля"), QStringLiteral("августа"), QStringLiteral("сентября"),
                                             QStringLiteral("октября"), QStringLiteral("ноября"), QStringLiteral("декабря")};
    // mmm takes the third short month name for March. The text in double quotes is copied
    // literally.
    EXPECT_EQ(fib::formatDateTime(QStringLiteral("d mmm yyyy \"г.\""), dt), QStringLiteral("9 марта 2024 г."));
    fib::formatSettings() = saved;
    bool ok = false;
    EXPECT_DOUBLE_EQ(fib::strToFloat(QStringLiteral("1 234,5"), &ok), 1234.5);
    EXPECT_TRUE(ok);
    // The two-digit year 03 reads as 2003. The ISO form gives the same date.
    EXPECT_EQ(fib::strToDate(QStringLiteral("01.02.03"), &ok), QDate(2003, 2, 1));
    EXPECT_EQ(fib::strToDate(QStringLiteral("2003-02-01"), &ok), QDate(2003, 2, 1));
    // 31 February is not a date, so ok becomes false.
    fib::strToDate(QStringLiteral("31.02.2003"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(fib::floatToStr(0.1), QStringLiteral("0,1"));
}

// Checks that kw's text rules, the layer's own parsing and parameter binding agree on booleans. It
// also covers kw's parsing of numbers and dates.
TEST(ValueText, OneSetOfRulesForBooleansNumbersAndDates) {
    // Booleans: the same answer from the rules, from the layer's parsing and from binding a
    // parameter of a BOOLEAN column.
    struct B {
        const char *text;
        int expected;  // 1 true, 0 false, -1 not a Boolean
    };
    const B booleans[] = {{"true", 1}, {"True", 1}, {" T ", 1}, {"1", 1}, {"yes", 1}, {"Y", 1}, {"да", 1}, {"ДА", 1},
                          {"false", 0}, {"FALSE", 0}, {"f", 0}, {"0", 0}, {"no", 0}, {"n", 0}, {"нет", 0}, {"Нет", 0},
                          {"", -1}, {"2", -1}, {"истина", -1}, {"yes please", -1}};
    for (const B &b : booleans) {
        const QString text = QString::fromUtf8(b.text);
        const std::optional<bool> v = kw::textToBool(text);
        EXPECT_EQ(v.has_value() ? int(*v) : -1, b.expected) << b.text;
        bool ok = false;
        const bool layer = fib::strToBool(text, &ok);
        EXPECT_EQ(ok ? int(layer) : -1, b.expected) << b.text;
        // Binding text to a BOOLEAN parameter stores 1 or 0 in the first byte. Text that is not a
        // Boolean raises EDatabaseError, which is expected only where the table says -1.
        try {
            const QByteArray bound = fib::detail::encodeNative(fib::detail::kSqlBoolean, 0, text, fib::TCharset::Win1251,
                                                               QStringLiteral("B"));
            EXPECT_EQ(int(bound.at(0)), b.expected) << b.text;
        } catch (const EDatabaseError &) {
            EXPECT_EQ(b.expected, -1) << b.text;
        }
    }
    struct N {
        const char *text;
        double expected;
        bool ok;
    };
    // Accepted forms include space or non-breaking-space grouping, a decimal comma, surrounding
    // blanks and an exponent. Empty text and trailing letters are refused.
    const N numbers[] = {{"1 234,5", 1234.5, true}, {"-0.25", -0.25, true}, {"1\u00a0000", 1000, true},
                         {" 3,0 ", 3, true}, {"1e3", 1000, true}, {"", 0, false}, {"12a", 0, false}};
    for (const N &n : numbers) {
        const std::optional<double> v = kw::textToDouble(QString::fromUtf8(n.text));
        EXPECT_EQ(v.has_value(), n.ok) << n.text;
        // Compares the value only when parsing succeeded and success was expected.
        if (v && n.ok) {
            EXPECT_DOUBLE_EQ(*v, n.expected) << n.text;
        }
    }
    // Two-digit years 49 and below go to 20xx, and 50 goes to 1950.
    EXPECT_EQ(kw::textToDate(QStringLiteral("01.02.49")), QDate(2049, 2, 1));
    EXPECT_EQ(kw::textToDate(QStringLiteral("01.02.50")), QDate(1950, 2, 1));
    EXPECT_EQ(kw::textToDate(QStringLiteral("2024.02.29")), QDate(2024, 2, 29));
    // 2023 is not a leap year, so 29 February gives no date.
    EXPECT_FALSE(kw::textToDate(QStringLiteral("29.02.2023")));
    EXPECT_EQ(kw::textToDateTime(QStringLiteral("01.02.2024 10:30")), QDateTime(QDate(2024, 2, 1), QTime(10, 30)));
    EXPECT_EQ(kw::textToDateTime(QStringLiteral("2024-02-01T10:30:05")), QDateTime(QDate(2024, 2, 1), QTime(10, 30, 5)));
    // A date with no time gives midnight.
    EXPECT_EQ(kw::textToDateTime(QStringLiteral("2024-02-01")), QDateTime(QDate(2024, 2, 1), QTime(0, 0)));
    // Hour 25 is refused.
    EXPECT_FALSE(kw::textToDateTime(QStringLiteral("2024-02-01 25:00")));
    // The fraction .250 becomes 250 milliseconds.
    EXPECT_EQ(kw::textToTime(QStringLiteral("7:05:03.250")), QTime(7, 5, 3, 250));
}
