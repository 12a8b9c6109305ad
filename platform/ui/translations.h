#pragma once
// Qt's own texts in Russian: standard buttons, file, font and print dialogs, the edit context
// menu of text fields, print preview tooltips.
#include <QString>

// Installs Qt's Russian translations (Debian: qt6-translations-l10n) into the running
// application; returns whether the base catalogue was found. Safe to call more than once.
bool LoadRussianTranslations();
// The folder the catalogues are read from (Qt's translations folder).
QString QtTranslationsFolder();
