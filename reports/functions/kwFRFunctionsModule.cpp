/*
 * Binds every TFunctions entry to the static CallMethod in each script the module is created for.
 * CallMethod forwards each call to TFunctions::CallMethod, and RegisterReportFunctions lists the
 * module type with the engine just once.
 */
#include "kwFRFunctionsModule.h"

#include "kwFRFunctions.h"

#include <mutex>

TFunctionsModule::TFunctionsModule(TfsScript *script) : TfsRTTIModule(script) {
    for (const TFunctions::Function &f : TFunctions::functions())
        script->AddMethod(f.declaration, &TFunctionsModule::CallMethod, TFunctions::category(), f.description);
}

QVariant TFunctionsModule::CallMethod(const QString &methodName, const QVariantList &params) {
    if (const std::optional<QString> result = TFunctions::CallMethod(methodName, params))
        return *result;
    return {};
}

void RegisterReportFunctions() {
    static std::once_flag once;
    // call_once keeps the module from being listed twice, even if set-up runs again or on several
    // threads.
    std::call_once(once, [] { TfsRTTIModules::add<TFunctionsModule>(); });
}
