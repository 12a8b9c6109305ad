// The engine's own functions, available in every expression and script.
#include "frxclass.h"
#include "frxscript.h"

#include "clock.h"

#include <QDateTime>

#include <cmath>

// Registers each function with the script: its declaration, a lambda that gets the call's name and
// argument list, a category and a description. Each lambda reads its arguments by position in the
// order the declaration lists them.
void frxAddStandardFunctions(TfsScript *s) {
    // Each registration below passes one of these five category names.
    const QString cStr = QStringLiteral("Строковые"), cMath = QStringLiteral("Математические"),
                  cConv = QStringLiteral("Преобразования"), cDate = QStringLiteral("Дата и время"),
                  cOther = QStringLiteral("Прочие");
    auto num = [](const QVariant &v) {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok) {
            QString t = v.toString().trimmed();
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            d = t.toDouble(&ok);
            if (!ok)
                throw EfrxError(QStringLiteral("\"%1\" не является числом").arg(v.toString()));
        }
        return d;
    };
    s->AddMethod(QStringLiteral("function IntToStr(i: Integer): String"),
                 [](const QString &, const QVariantList &p) { return QString::number(p[0].toLongLong()); }, cConv,
                 QStringLiteral("Преобразует целое число в строку"));
    s->AddMethod(QStringLiteral("function FloatToStr(e: Extended): String"),
                 [](const QString &, const QVariantList &p) { return frxValueToText(p[0].toDouble()); }, cConv,
                 QStringLiteral("Преобразует число в строку"));
    // Trims, then requires the whole string to be an integer: "12.5", "" and "1e3" all throw
    // EfrxError.
    s->AddMethod(QStringLiteral("function StrToInt(s: String): Integer"),
                 [](const QString &, const QVariantList &p) {
                     bool ok = false;
                     const qint64 v = p[0].toString().trimmed().toLongLong(&ok);
                     if (!ok)
                         throw EfrxError(QStringLiteral("\"%1\" не является целым числом").arg(p[0].toString()));
                     return QVariant(v);
                 },
                 cConv, QStringLiteral("Преобразует строку в целое число"));
    // Goes through num, so "2,5" is accepted and gives 2.5.
    s->AddMethod(QStringLiteral("function StrToFloat(s: String): Extended"),
                 [num](const QString &, const QVariantList &p) { return QVariant(num(p[0])); }, cConv,
                 QStringLiteral("Преобразует строку в число"));
    // A new numeric display format is built for each call from Fmt (p[0]) and then applied to
    // Value (p[1]).
    s->AddMethod(QStringLiteral("function FormatFloat(Fmt: String; Value: Extended): String"),
                 [](const QString &, const QVariantList &p) {
                     TfrxDisplayFormat f;
                     f.setKind(TfrxDisplayFormat::fkNumeric);
                     f.setFormatStr(p[0].toString());
                     return f.format(p[1]);
                 },
                 cConv, QStringLiteral("Форматирует число по образцу"));
    // Works like FormatFloat but with the date-time kind.
    s->AddMethod(QStringLiteral("function FormatDateTime(Fmt: String; DateTime: TDateTime): String"),
                 [](const QString &, const QVariantList &p) {
                     TfrxDisplayFormat f;
                     f.setKind(TfrxDisplayFormat::fkDateTime);
                     f.setFormatStr(p[0].toString());
                     return f.format(p[1]);
                 },
                 cDate, QStringLiteral("Форматирует дату и время по образцу"));
    // Always uses the day.month.year pattern; a value that does not convert to a date gives an
    // invalid QDate, whose text is empty.
    s->AddMethod(QStringLiteral("function DateToStr(Date: TDateTime): String"),
                 [](const QString &, const QVariantList &p) { return p[0].toDate().toString(QStringLiteral("dd.MM.yyyy")); }, cDate,
                 QStringLiteral("Преобразует дату в строку"));
    s->AddMethod(QStringLiteral("function Now: TDateTime"),
                 [](const QString &, const QVariantList &) { return kalmora::clock::now(); }, cDate,
                 QStringLiteral("Текущие дата и время"));
    // From is 1-based: Copy("Report", 2, 3) takes mid(1, 3), giving "epo". A From of 0 or below
    // starts at the first letter, and a Count past the end stops at the end.
    s->AddMethod(QStringLiteral("function Copy(s: String; From, Count: Integer): String"),
                 [](const QString &, const QVariantList &p) {
                     return p[0].toString().mid(qMax<qint64>(0, p[1].toLongLong() - 1), p[2].toLongLong());
                 },
                 cStr, QStringLiteral("Часть строки с позиции From длиной Count"));
    // Counts UTF-16 code units, so a letter outside the Basic Multilingual Plane counts as 2.
    s->AddMethod(QStringLiteral("function Length(s: String): Integer"),
                 [](const QString &, const QVariantList &p) { return qint64(p[0].toString().size()); }, cStr,
                 QStringLiteral("Длина строки"));
    // The search is case-sensitive. indexOf gives -1 when the substring is absent, so the result
    // is 0; Pos("po", "Report") finds index 2 and returns 3, and an empty SubStr returns 1.
    s->AddMethod(QStringLiteral("function Pos(SubStr, s: String): Integer"),
                 [](const QString &, const QVariantList &p) { return qint64(p[1].toString().indexOf(p[0].toString()) + 1); }, cStr,
                 QStringLiteral("Позиция подстроки (0, если ее нет)"));
    s->AddMethod(QStringLiteral("function UpperCase(s: String): String"),
                 [](const QString &, const QVariantList &p) { return p[0].toString().toUpper(); }, cStr,
                 QStringLiteral("Строка прописными буквами"));
    s->AddMethod(QStringLiteral("function LowerCase(s: String): String"),
                 [](const QString &, const QVariantList &p) { return p[0].toString().toLower(); }, cStr,
                 QStringLiteral("Строка строчными буквами"));
    s->AddMethod(QStringLiteral("function Trim(s: String): String"),
                 [](const QString &, const QVariantList &p) { return p[0].toString().trimmed(); }, cStr,
                 QStringLiteral("Строка без пробелов по краям"));
    // std::llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    s->AddMethod(QStringLiteral("function Round(e: Extended): Integer"),
                 [num](const QString &, const QVariantList &p) { return qint64(std::llround(num(p[0]))); }, cMath,
                 QStringLiteral("Округляет число до целого"));
    // Truncates toward zero: -2.7 gives -2.
    s->AddMethod(QStringLiteral("function Int(e: Extended): Extended"),
                 [num](const QString &, const QVariantList &p) { return std::trunc(num(p[0])); }, cMath,
                 QStringLiteral("Целая часть числа"));
    // The sign is kept: -2.75 gives -0.75, since trunc gives -2.
    s->AddMethod(QStringLiteral("function Frac(e: Extended): Extended"),
                 [num](const QString &, const QVariantList &p) {
                     const double d = num(p[0]);
                     return d - std::trunc(d);
                 },
                 cMath, QStringLiteral("Дробная часть числа"));
    // Both values arrive already computed in the argument list, so the expressions for both
    // branches have been evaluated before one is chosen.
    s->AddMethod(QStringLiteral("function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"),
                 [](const QString &, const QVariantList &p) { return p[0].toBool() ? p[1] : p[2]; }, cOther,
                 QStringLiteral("TrueValue, если Expr истинно, иначе FalseValue"));
    // Uses the same text conversion as FloatToStr, so a number gives the same text through either
    // function.
    s->AddMethod(QStringLiteral("function VarToStr(v: Variant): String"),
                 [](const QString &, const QVariantList &p) { return frxValueToText(p[0]); }, cConv,
                 QStringLiteral("Значение в виде строки"));
}
