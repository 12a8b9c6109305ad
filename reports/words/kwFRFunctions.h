#pragma once
// The report functions available in every report template, under the category
// "Функции Ферранда": their declarations and descriptions in the order they are registered,
// and the one call handler that runs them by name.
//
// The report engine registers each entry of TFunctions::functions() with the category and
// routes every call of these functions to TFunctions::CallMethod.
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class TFunctions {
public:
    struct Function {
        QString name;          // as the handler compares it: "MONEYTOSTR", ...
        QString declaration;   // "function MoneyToStr(d: double):string"
        QString description;   // "Форматирует денежную сумму прописью"
    };

    static QString category();
    static const QList<Function> &functions();

    // Runs the function called `methodName` (compared without regard to case) with the
    // script's arguments and returns its text; no value for a name it does not know.
    // Errors of the routines (ConversionError, PadegError, PadegAbort) pass through.
    static std::optional<QString> CallMethod(const QString &methodName, const QVariantList &params);

    // A script's date argument: a date, a date and time, an ISO text, or a day number
    // counted from 30 December 1899 as report scripts keep dates.
    static QDate dateArgument(const QVariant &value);
};
