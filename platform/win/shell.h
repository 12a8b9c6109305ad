#pragma once
#include <QString>

// The file a name stands for: an absolute name or one found in the working folder as it is;
// otherwise one of the installed program's shared files (the version history "history.txt") or a
// file beside the program, when there is one.
QString ProgramFilePath(const QString &path);

// Opens a file, web address or "mailto:" address with the desktop's handler.
// Returns false when nothing could open it.
bool ShellOpen(const QString &target);

// Opens a text file in the system's text viewer.
bool OpenTextFile(const QString &path);

// The computer's name.
QString ComputerName();
