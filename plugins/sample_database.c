/* A plug-in that reads the program's database: with the connection it counts the plug-ins
   listed in INTERFACE and shows the number in its caption; without it, it says so. */
#include "kwplugin.h"

#include <ibase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define KW_EXPORT __attribute__((visibility("default")))

/* "Модули в базе" */
static const kw_char16 caption[] = {0x041C, 0x043E, 0x0434, 0x0443, 0x043B, 0x0438, 0x0020, 0x0432,
                                    0x0020, 0x0431, 0x0430, 0x0437, 0x0435, 0};

KW_EXPORT const kw_char16 *PluginName(void) { return caption; }

static void fail(KwPluginAction *action, const char *what, const ISC_STATUS *status) {
    char message[512];
    char text[256] = "";
    const ISC_STATUS *p = status;
    if (status)
        fb_interpret(text, sizeof text, &p);
    snprintf(message, sizeof message, "%s: %s", what, text);
    action->fail(action, message);
}

/* The number of rows of INTERFACE, read in a transaction of the plug-in's own. */
static int count_plugins(KwPluginAction *action, isc_db_handle db, long long *count) {
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    static const char sql[] = "select count(*) from interface";
    XSQLDA *out = (XSQLDA *)calloc(1, XSQLDA_LENGTH(1));
    ISC_INT64 value = 0;
    short null_flag = 0;
    int ok = 0;

    if (!out)
        return 0;
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    if (isc_start_transaction(status, &tr, 1, &db, 0, NULL)) {
        fail(action, "start transaction", status);
        free(out);
        return 0;
    }
    if (isc_dsql_allocate_statement(status, &db, &stmt)
        || isc_dsql_prepare(status, &tr, &stmt, 0, sql, 3, out)) {
        fail(action, "prepare", status);
    } else {
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqlscale = 0;
        out->sqlvar[0].sqllen = sizeof value;
        out->sqlvar[0].sqldata = (char *)&value;
        out->sqlvar[0].sqlind = &null_flag;
        if (isc_dsql_execute(status, &tr, &stmt, 1, NULL)) {
            fail(action, "execute", status);
        } else if (isc_dsql_fetch(status, &stmt, 1, out) != 0) {
            fail(action, "fetch", status);
        } else {
            *count = null_flag ? 0 : (long long)value;
            ok = 1;
        }
    }
    if (stmt)
        isc_dsql_free_statement(status, &stmt, DSQL_drop);
    if (ok)
        isc_commit_transaction(status, &tr);
    else
        isc_rollback_transaction(status, &tr);
    free(out);
    return ok;
}

KW_EXPORT void FibPluginExec(KwPluginAction *action, kw_db_handle database) {
    long long count = 0;
    char text[64];
    if (!count_plugins(action, (isc_db_handle)database, &count))
        return;
    snprintf(text, sizeof text, "Модули в базе: %lld", count);
    action->set_caption(action, text);
}

KW_EXPORT void PluginExec(KwPluginAction *action) {
    action->set_caption(action, "Модули в базе: нет соединения");
}
