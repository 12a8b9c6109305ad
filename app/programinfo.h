#pragma once
// The informational switches of the command line, answered before any window or database:
// "--help" describes the arguments the program takes, "--version" tells its version. And the
// hint that the program needs a display, given before the GUI would abort without one.
#include <QString>

// When the first argument is "--help" or "--version", prints the answer to standard output and
// returns the exit status (0); otherwise returns -1 and the program starts as usual.
int AnswerInformationSwitch(int argc, char **argv);

// The texts printed.
QString ProgramUsageText();
QString ProgramVersionText();

// Whether the GUI would find no display: neither DISPLAY nor WAYLAND_DISPLAY set, and no
// platform or display chosen (QT_QPA_PLATFORM, or the arguments "-platform NAME", "-display X").
bool DisplayMissing(int argc, char **argv);
// Without a display: prints the hint to start the program in a desktop session or on a virtual
// display (xvfb-run) to the error output and returns the exit status kNoDisplayStatus; otherwise
// returns -1.
inline constexpr int kNoDisplayStatus = 2;
int AnswerMissingDisplay(int argc, char **argv);
QString MissingDisplayText(const QString &program);
