#pragma once
#include <QString>

// Opens a file, web address or "mailto:" address with the desktop's handler.
// Returns false when nothing could open it.
bool ShellOpen(const QString &target);

// Opens a text file in the system's text viewer.
bool OpenTextFile(const QString &path);

// The computer's name.
QString ComputerName();
