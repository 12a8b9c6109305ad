/*
 * Switches the X keyboard group for a Windows layout identifier without linking against libX11.
 * The Xlib and XKB functions are looked up with dlopen/dlsym once, on the first call, and the core
 * keyboard's symbols name is read through structure prefixes declared here. ActivateKeyboardLayout
 * maps the identifier to a language code, fetches that name, and locks the group that
 * keyboardGroupOf finds in it. Nothing is changed outside the xcb platform, when the library or
 * any of its functions is missing, or when the language is not in the name.
 */
#include "keyboardlayout.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QStringList>

#include <dlfcn.h>

namespace {

// The few Xlib/XKB entry points used, resolved at run time so that the program does not
// link against libX11 (it runs on Wayland and offscreen too).
struct XkbApi {
    using OpenDisplay = void *(*)(const char *);
    using CloseDisplay = int (*)(void *);
    using GetAtomName = char *(*)(void *, unsigned long);
    using Free = int (*)(void *);
    using LockGroup = int (*)(void *, unsigned int, unsigned int);
    using AllocKeyboard = void *(*)();
    using GetNames = int (*)(void *, unsigned int, void *);
    using FreeKeyboard = void (*)(void *, unsigned int, int);

    // All stay null, and ok false, when libX11 cannot be loaded; ok is true only when every one
    // was found.
    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    GetAtomName getAtomName = nullptr;
    Free free = nullptr;
    LockGroup lockGroup = nullptr;
    AllocKeyboard allocKeyboard = nullptr;
    GetNames getNames = nullptr;
    FreeKeyboard freeKeyboard = nullptr;
    bool ok = false;

    XkbApi() {
        // The handle is never closed, so the function pointers stay valid for the life of the
        // process.
        void *lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!lib)
            return;
        openDisplay = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
        getAtomName = reinterpret_cast<GetAtomName>(dlsym(lib, "XGetAtomName"));
        free = reinterpret_cast<Free>(dlsym(lib, "XFree"));
        lockGroup = reinterpret_cast<LockGroup>(dlsym(lib, "XkbLockGroup"));
        allocKeyboard = reinterpret_cast<AllocKeyboard>(dlsym(lib, "XkbAllocKeyboard"));
        getNames = reinterpret_cast<GetNames>(dlsym(lib, "XkbGetNames"));
        freeKeyboard = reinterpret_cast<FreeKeyboard>(dlsym(lib, "XkbFreeKeyboard"));
        ok = openDisplay && closeDisplay && getAtomName && free && lockGroup && allocKeyboard && getNames
             && freeKeyboard;
    }
};

// Layout of the start of XkbDescRec up to the names pointer, and of XkbNamesRec up to symbols.
struct XkbDescHead {
    // Only names is read; the fields before it exist to place it at the library's offset, so their
    // types and order must match the real structure.
    void *dpy;
    unsigned short flags;
    unsigned short device_spec;
    unsigned char min_key_code;
    unsigned char max_key_code;
    void *ctrls;
    void *server;
    void *map;
    void *indicators;
    void *names;
};
struct XkbNamesHead {
    unsigned long keycodes;
    unsigned long geometry;
    unsigned long symbols;
};

constexpr unsigned int XkbUseCoreKbd = 0x0100;
constexpr unsigned int XkbSymbolsNameMask = 1 << 2;
constexpr unsigned int XkbAllNamesMask = 0x3fff;

} // namespace

// For "pc+us+ru:2+inet(evdev)" and "ru": "pc" is skipped, "us" takes ordinal 0 and moves it to 1,
// and "ru:2" has an explicit index, giving 2 − 1 = 1. Tokens the pattern rejects, and the names
// pc, inet, group and evdev, do not advance the ordinal.
int keyboardGroupOf(const QString &symbols, const QString &language) {
    // Tokens after the model: "us", "ru:2", "de(nodeadkeys):3"; the first layout is group 0.
    const QStringList parts = symbols.split(u'+', Qt::SkipEmptyParts);
    static const QRegularExpression token(QStringLiteral("^([a-z]+)(\\([^)]*\\))?(?::(\\d+))?$"));
    int ordinal = 0;
    for (const QString &p : parts) {
        const auto m = token.match(p);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        if (name == QLatin1String("pc") || name == QLatin1String("inet") || name == QLatin1String("group")
            || name == QLatin1String("evdev"))
            continue;
        const int group = m.captured(3).isEmpty() ? ordinal : m.captured(3).toInt() - 1;
        if (name == language)
            return group;
        ++ordinal;
    }
    return -1;
}

bool ActivateKeyboardLayout(const QString &layoutId) {
    QString language;
    if (layoutId.compare(QLatin1String("00000409"), Qt::CaseInsensitive) == 0)
        language = QStringLiteral("us");
    else if (layoutId.compare(QLatin1String("00000419"), Qt::CaseInsensitive) == 0)
        language = QStringLiteral("ru");
    else
        return false;
    // Groups are locked through an X connection, so Wayland and offscreen sessions stop here.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    static const XkbApi api;
    if (!api.ok)
        return false;
    // A null name opens the display named by DISPLAY; the connection is opened and closed on every
    // call.
    void *dpy = api.openDisplay(nullptr);
    if (!dpy)
        return false;
    bool switched = false;
    void *desc = api.allocKeyboard();
    if (desc) {
        if (api.getNames(dpy, XkbSymbolsNameMask, desc) == 0) {
            auto *head = static_cast<XkbDescHead *>(desc);
            auto *names = static_cast<XkbNamesHead *>(head->names);
            if (names && names->symbols) {
                char *s = api.getAtomName(dpy, names->symbols);
                if (s) {
                    const int group = keyboardGroupOf(QString::fromLatin1(s), language);
                    api.free(s);
                    // A language absent from the name gives -1, and the group is left as it is.
                    if (group >= 0)
                        switched = api.lockGroup(dpy, XkbUseCoreKbd, static_cast<unsigned>(group)) != 0;
                }
            }
        }
        // With its last argument true, this frees the names and desc itself.
        api.freeKeyboard(desc, XkbAllNamesMask, 1);
    }
    api.closeDisplay(dpy);
    return switched;
}
