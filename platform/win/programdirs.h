#pragma once
// Where an installed program finds its shared files.
#include <QString>

// The folder of the program's shared files (the database files db/, the help, the version
// history): <prefix>/share/kalmora of an installation whose program file is in
// <prefix>/lib/kalmora or <prefix>/bin. Empty when there is none, as for a program run from its
// build tree.
QString installedDataDir();
