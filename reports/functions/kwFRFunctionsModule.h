#pragma once
// The script side of the report functions: a function module of the report engine whose
// constructor adds the seven functions of TFunctions, with their exact declarations and
// descriptions and the category "Функции Ферранда", to the script it is made for. Every call
// goes to the one call handler TFunctions::CallMethod.
#include "frxscript.h"

class TFunctionsModule : public TfsRTTIModule {
public:
    explicit TFunctionsModule(TfsScript *script);
    // The shared call handler: the routine's text, or no value for a name it does not know.
    static QVariant CallMethod(const QString &methodName, const QVariantList &params);
};

// Adds the module to the engine's list, once per process; every script made afterwards
// knows the functions. Called at start-up by the report components' set-up.
void RegisterReportFunctions();
