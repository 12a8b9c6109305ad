#pragma once
#include <QString>

// Activates a keyboard layout given by its Windows identifier ("00000409" US English,
// "00000419" Russian). Under X11 the keyboard group whose symbols are that language is
// locked when the session has it; elsewhere, or without such a group, nothing happens.
// Returns whether a group was switched.
bool ActivateKeyboardLayout(const QString &layoutId);

// The X keyboard group index of a language ("us", "ru") in an XKB symbols name such as
// "pc+us+ru:2+inet(evdev)", or -1 when the layout is not there.
int keyboardGroupOf(const QString &symbols, const QString &language);
