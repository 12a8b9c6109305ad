/* A plain plug-in: each run switches its command's check mark and counts the runs in its hint. */
#include "kwplugin.h"

#include <stdio.h>

#define KW_EXPORT __attribute__((visibility("default")))

static const kw_char16 caption[] = {0x041E, 0x0431, 0x0440, 0x0430, 0x0437, 0x0435, 0x0446, 0}; /* "Образец" */
static int runs;

KW_EXPORT const kw_char16 *PluginName(void) { return caption; }

KW_EXPORT void PluginExec(KwPluginAction *action) {
    char hint[64];
    ++runs;
    snprintf(hint, sizeof hint, "Запусков: %d", runs);
    action->set_hint(action, hint);
    action->set_checked(action, !action->checked(action));
}
