// The seven functions of "Функции Ферранда" as every report script knows them: registered with
// their declarations, descriptions and category, and called from template expressions.
#include "frxclass.h"
#include "frxprepared.h"
#include "frxscript.h"
#include "kwFRFunctions.h"
#include "kwFRFunctionsModule.h"
#include "numberwords.h"
#include "padegFIO.h"
#include "testsupport.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// A one-page report whose title prints one memo per expression; returns the printed texts.
QStringList printExpressions(const QStringList &expressions, const QList<TfrxVariable> &variables = {}) {
    // Page, band and memos each get their parent at creation. Every memo sits 40 units below the
    // one before, and the band is made tall enough for all of them, so three expressions give a
    // band of height 120 with memos at tops 0, 40 and 80, none overlapping.
    TfrxReport r;
    auto page = new TfrxReportPage(&r);
    page->setName("Page1");
    auto title = new TfrxReportTitle(page);
    title->setName("ReportTitle1");
    title->setHeight(40.0 * expressions.size());
    for (int i = 0; i < expressions.size(); ++i) {
        auto m = new TfrxMemoView(title);
        // The memo names Memo0, Memo1, … are how the prepared primitives are matched back to their
        // expressions further down, so the name pattern here and the one in the search loop must
        // stay the same.
        m->setName(QStringLiteral("Memo%1").arg(i));
        m->setTop(40.0 * i);
        m->setWidth(700);
        m->setHeight(40);
        // The expression is wrapped in square brackets, the form in which a memo text holds an
        // expression to be evaluated rather than printed as written.
        m->setText(QLatin1Char('[') + expressions[i] + QLatin1Char(']'));
    }
    // Variables must be set before preparation, because the expressions read them while the report
    // is prepared.
    r.setVariables(variables);
    // An empty list signals that preparation failed, and the caller's size check then stops the
    // test. Errors raised as exceptions are not caught here and reach the caller, which the error
    // test relies on.
    if (!r.prepareReport())
        return {};
    QStringList out;
    for (int i = 0; i < expressions.size(); ++i) {
        QString text;
        // Only the first prepared page is searched. If several primitives carry the memo's name,
        // the last one wins. A wrapped memo's lines are joined with single spaces so that the text
        // can be compared as one string.
        for (const TfrxPrimitive &p : r.preparedPages()->pages.value(0).items)
            if (p.kind == TfrxPrimitive::Text && p.objectName == QStringLiteral("Memo%1").arg(i))
                text = p.lines.join(QLatin1Char(' '));
        // The entry is appended even when no primitive matched, so out[i] always belongs to
        // expressions[i].
        out.append(text);
    }
    return out;
}

class ReportFunctions : public ::testing::Test {
protected:
    // Registration runs once for the whole suite. The first test calls it again to check that a
    // repeat adds nothing.
    static void SetUpTestSuite() { RegisterReportFunctions(); }
};

}   // namespace

TEST_F(ReportFunctions, EveryScriptKnowsTheSevenInRegistrationOrder) {
    // This must come after the suite's own registration for the count of seven below to prove that
    // a repeat is harmless.
    RegisterReportFunctions();   // a second registration adds nothing
    TfsScript script;
    QList<const TfsMethodInfo *> ours;
    // Filtering by category keeps the script's own order of methods, which is what lets the names
    // be checked in registration order.
    for (const TfsMethodInfo &m : script.methods())
        if (m.category == QStringLiteral("Функции Ферранда"))
            ours.append(&m);
    // The module's table is compared entry by entry with what the script reports, so a declaration
    // or description can differ in neither.
    const QList<TFunctions::Function> &table = TFunctions::functions();
    // These are ASSERTs rather than EXPECTs, so the indexing up to 6 below never runs out of
    // range.
    ASSERT_EQ(ours.size(), 7);
    ASSERT_EQ(table.size(), 7);
    const QStringList names = {"MoneyToStr", "IntegerInWords", "OddDigits", "FIOPadeg", "PostPadeg", "Srok", "OfficePadeg"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ours[i]->name, names[i]);
        EXPECT_EQ(ours[i]->declaration, table[i].declaration);
        EXPECT_EQ(ours[i]->description, table[i].description);
    }
    EXPECT_EQ(ours[0]->declaration, QStringLiteral("function MoneyToStr(d: double):string"));
    EXPECT_EQ(ours[1]->declaration, QStringLiteral("function IntegerInWords(N: integer; Female: boolean): string;"));
    EXPECT_EQ(ours[5]->description, QStringLiteral("Вычисляет срок в годах и месяцах"));
    EXPECT_EQ(ours[1]->paramTypes, (QStringList{"integer", "boolean"}));
    EXPECT_TRUE(script.categories().contains(QStringLiteral("Функции Ферранда")));
    // The handler answers no value for a name it does not know.
    EXPECT_FALSE(TFunctionsModule::CallMethod(QStringLiteral("NOSUCH"), {}).isValid());
}

TEST_F(ReportFunctions, CalledFromTemplateExpressions) {
    // The fixed current moment makes Srok deterministic, because its result counts from today to
    // the start date.
    const kalmora::test::FixedNow fixed(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
    const QDate start(2023, 12, 12);
    // Each variable's value is itself an expression: Сумма is an unquoted number, while the name
    // and the date are wrapped in single quotes so that they evaluate as strings.
    const QList<TfrxVariable> vars = {
        {QStringLiteral("Сумма"), QStringLiteral("1234.56")},
        {QStringLiteral("ФИО студента"), QStringLiteral("'Петров Сергей Александрович'")},
        {QStringLiteral("Начало"), QLatin1Char('\'') + start.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'')},
    };
    struct Case {
        const char *expression;
        QString expected;
    };
    // The order of the cases is the order of the memos, so the expected text at index i is
    // compared with what memo i printed.
    const Case cases[] = {
        {"MoneyToStr(<Сумма>)", QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек")},
        {"MoneyToStr(21000.01)", QStringLiteral("Двадцать одна тысяча рублей 01 копейка")},
        {"MoneyToStr(2)", QStringLiteral("Два рубля 00 копеек")},
        {"IntegerInWords(2021, false)", QStringLiteral("две тысячи двадцать один")},
        {"IntegerInWords(1, true)", QStringLiteral("одна")},
        {"IntegerInWords(12000, false)", QStringLiteral("двенадцать тысяч")},
        {"OddDigits(5)", QStringLiteral("0005")},
        {"OddDigits(12345)", QStringLiteral("012345")},
        {"FIOPadeg(<ФИО студента>, 3)", QStringLiteral("Петрову Сергею Александровичу")},
        {"FIOPadeg('Петрова Анна Сергеевна', 2)", QStringLiteral("Петровой Анны Сергеевны")},
        {"PostPadeg('заведующий кафедрой', 3)", QStringLiteral("заведующему кафедрой")},
        {"OfficePadeg('кафедра высшей математики', 2)", QStringLiteral("кафедры высшей математики")},
        {"Srok(<Начало>)", Srok(start)},
        {"'Итого: ' + MoneyToStr(1000)", QStringLiteral("Итого: Одна тысяча рублей 00 копеек")},
    };
    QStringList expressions;
    for (const Case &c : cases)
        expressions.append(QString::fromUtf8(c.expression));
    const QStringList got = printExpressions(expressions, vars);
    // This is an ASSERT so that an empty list from a failed preparation stops the test before the
    // loop below indexes into it.
    ASSERT_EQ(got.size(), expressions.size());
    for (int i = 0; i < expressions.size(); ++i)
        EXPECT_EQ(got[i], cases[i].expected) << cases[i].expression;
    // Worked through with the fixed date: from 12.12.2023 to 12.12.2025 is 2 years, and to
    // 12.03.2026 a further 3 months. The remaining 3 days up to 15.03.2026 are not counted, which
    // gives "2 года 3 мес".
    EXPECT_EQ(Srok(start), QStringLiteral("2 года 3 мес"));
}

TEST_F(ReportFunctions, ErrorsOfTheRoutinesStopTheReportWithTheirText) {
    struct Case {
        const char *expression;
        const char *part;   // a part of the error message
    };
    // Each case builds a report of its own, so one failing expression cannot hide the error of
    // another.
    const Case cases[] = {
        {"MoneyToStr(-1)", "MoneyToStr(-1)"},                 // a negative amount cannot be written
        {"MoneyToStr(1e15)", "MoneyToStr(1e15)"},             // nor one of 10^15 and more
        {"IntegerInWords(5)", "IntegerInWords"},               // an argument missing
    };
    for (const Case &c : cases) {
        try {
            // printExpressions is expected to throw here; reaching the next line means the
            // routine's error did not stop the report.
            printExpressions({QString::fromUtf8(c.expression)});
            ADD_FAILURE() << c.expression << ": no error";
        } catch (const EfrxError &e) {
            // Only a fragment is checked, so the surrounding wording of the error message can
            // change without breaking the test.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.part))) << c.expression << ": " << e.message().toStdString();
        }
    }
}
