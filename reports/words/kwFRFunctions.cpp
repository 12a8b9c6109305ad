/*
 * Supplies the report scripts' function table and the dispatcher behind it. functions() holds each
 * function's upper-case name, its Pascal-style declaration and its description. CallMethod
 * upper-cases the called name, matches it against those same names and converts the script's
 * QVariant arguments to the routines' parameter types. dateArgument turns any date form a script
 * may pass into a QDate.
 */
#include "kwFRFunctions.h"

#include "numberwords.h"
#include "padegFIO.h"

#include <QDateTime>

#include <cmath>

QString TFunctions::category() {
    return QStringLiteral("Функции Ферранда");
}

// Built once on the first call and then shared. Each name here must equal a string CallMethod
// compares, or the function is registered but never runs.
const QList<TFunctions::Function> &TFunctions::functions() {
    static const QList<Function> list = {
        {QStringLiteral("MONEYTOSTR"), QStringLiteral("function MoneyToStr(d: double):string"),
         QStringLiteral("Форматирует денежную сумму прописью")},
        {QStringLiteral("INTEGERINWORDS"),
         QStringLiteral("function IntegerInWords(N: integer; Female: boolean): string;"),
         QStringLiteral("Форматирует целое число прописью с учетом рода")},
        {QStringLiteral("ODDDIGITS"), QStringLiteral("function OddDigits(N: LongInt):string"),
         QStringLiteral("Форматирует длинное целое число четным количеством символов длиной не менее 4")},
        {QStringLiteral("FIOPADEG"), QStringLiteral("function FIOPadeg(FIO: string; nPadeg: LongInt):string"),
         QStringLiteral("Преобразует ФИО в нужный падеж")},
        {QStringLiteral("POSTPADEG"), QStringLiteral("function PostPadeg(post: string; nPadeg: LongInt):string"),
         QStringLiteral("Склоняет должность в нужный падеж")},
        {QStringLiteral("SROK"), QStringLiteral("function Srok(aDate: TDate):string"),
         QStringLiteral("Вычисляет срок в годах и месяцах")},
        {QStringLiteral("OFFICEPADEG"),
         QStringLiteral("function OfficePadeg(office: string; nPadeg: LongInt):string"),
         QStringLiteral("Название подразделения в падеже")},
    };
    return list;
}

QDate TFunctions::dateArgument(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate();
    case QMetaType::QDateTime:
        return value.toDateTime().date();
    case QMetaType::QString: {
        const QString s = value.toString();
        QDate d = QDate::fromString(s, Qt::ISODate);
        if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate).date();
        if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
        return d;
    }
    default:
        // A number is a day count with the time of day as its fraction, so 45000.75 is floored to
        // 45000 days after 30 December 1899 and the time is dropped. A value that cannot convert
        // to a number gives a null date.
        if (value.canConvert<double>())
            return QDate(1899, 12, 30).addDays(qint64(std::floor(value.toDouble())));
        return QDate();
    }
}

std::optional<QString> TFunctions::CallMethod(const QString &methodName, const QVariantList &params) {
    const QString name = methodName.toUpper();
    // A missing argument becomes a null QVariant, so it reaches the routine as 0, false or an
    // empty string rather than failing.
    auto arg = [&](int i) { return i < params.size() ? params.at(i) : QVariant(); };
    if (name == QLatin1String("MONEYTOSTR"))
        return MoneyToStr(arg(0).toDouble());
    if (name == QLatin1String("INTEGERINWORDS"))
        return IntegerInWords(arg(0).toInt(), arg(1).toBool());
    if (name == QLatin1String("ODDDIGITS"))
        return OddDigits(arg(0).toLongLong());
    if (name == QLatin1String("FIOPADEG"))
        return FIOPadeg(arg(0).toString(), arg(1).toInt());
    if (name == QLatin1String("SROK"))
        return Srok(dateArgument(arg(0)));
    if (name == QLatin1String("POSTPADEG"))
        return PostPadeg(arg(0).toString(), arg(1).toInt());
    if (name == QLatin1String("OFFICEPADEG"))
        return OfficePadeg(arg(0).toString(), arg(1).toInt());
    return std::nullopt;
}
