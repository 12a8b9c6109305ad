/* A broken plug-in: it can run, but it does not say its name, so the program does not offer it. */
#include "kwplugin.h"

#define KW_EXPORT __attribute__((visibility("default")))

KW_EXPORT void PluginExec(KwPluginAction *action) {
    action->fail(action, "sample_broken must never run");
}
