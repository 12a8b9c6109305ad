#pragma once
// The informational switches of the command line, answered before any window or database:
// "--help" describes the arguments the program takes, "--version" tells its version.
#include <QString>

// When the first argument is "--help" or "--version", prints the answer to standard output and
// returns the exit status (0); otherwise returns -1 and the program starts as usual.
int AnswerInformationSwitch(int argc, char **argv);

// The texts printed.
QString ProgramUsageText();
QString ProgramVersionText();
