/* The contract between Velmont Kalmora and its plug-in libraries.
 *
 * A plug-in is a shared library "<name>.so" in the folder "plugins" beside the program, listed
 * by name in the database table INTERFACE (column NAME). The name is the library's file name
 * without ".so" and the name of the plug-in's command, so it is a component name: letters,
 * digits and underscores, not starting with a digit. The program offers each plug-in as a
 * command of the menu "Модули" and calls it when the user chooses the command.
 *
 * Exports, with C linkage and the platform's C calling convention:
 *
 *   const kw_char16 *PluginName(void);
 *       The command's caption, a zero-terminated UTF-16 text that stays valid while the library
 *       is loaded. Required: a library without it is not offered.
 *
 *   void FibPluginExec(KwPluginAction *action, kw_db_handle database);
 *       Runs the plug-in with the program's database connection: `database` is the connection's
 *       handle of the client library's C interface (an isc_db_handle of libfbclient, the same
 *       library the program has loaded), valid during the call. The plug-in starts and ends
 *       transactions of its own on it. Preferred when present and the program is connected.
 *
 *   void PluginExec(KwPluginAction *action);
 *       Runs the plug-in without database access.
 *
 * The action lets the plug-in read and change its own command: caption, hint, checked state and
 * image. Texts passed in or returned are UTF-8; a returned text stays valid until the next call
 * on the same action. A plug-in reports a failure with `fail`: the program shows the message in
 * its error box once the plug-in's call has returned. Libraries stay loaded until the program
 * ends, and every call is made on the program's user-interface thread.
 */
#ifndef KALMORA_PLUGIN_H
#define KALMORA_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint16_t kw_char16;     /* a UTF-16 code unit */
typedef uint32_t kw_db_handle;  /* isc_db_handle */

typedef struct KwPluginAction KwPluginAction;

struct KwPluginAction {
    /* sizeof(KwPluginAction) as the program knows it: members may be added at the end. */
    uint32_t size;
    /* The program's own data. */
    void *context;

    const char *(*name)(KwPluginAction *self);
    const char *(*caption)(KwPluginAction *self);
    void (*set_caption)(KwPluginAction *self, const char *text);
    const char *(*hint)(KwPluginAction *self);
    void (*set_hint)(KwPluginAction *self, const char *text);
    int (*checked)(KwPluginAction *self);
    void (*set_checked)(KwPluginAction *self, int checked);
    /* An image in a format the program reads (PNG, JPEG, BMP, SVG); returns 0 when it cannot
       be read, 1 otherwise. */
    int (*set_image)(KwPluginAction *self, const unsigned char *data, size_t size);
    /* Reports a failure of the call in progress (the last one reported is shown). */
    void (*fail)(KwPluginAction *self, const char *message);
};

typedef const kw_char16 *(*KwPluginNameProc)(void);
typedef void (*KwFibPluginExecProc)(KwPluginAction *action, kw_db_handle database);
typedef void (*KwPluginExecProc)(KwPluginAction *action);

#ifdef __cplusplus
}
#endif

#endif /* KALMORA_PLUGIN_H */
