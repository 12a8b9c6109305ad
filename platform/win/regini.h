#pragma once
// The per-user settings store: an INI file in the user's configuration folder,
// ~/.config/Ferrand/<program>.ini, with sections and named values. Every value read
// has a default; writes go to the file at once (no explicit flush is needed).
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TRegIniFile {
public:
    // Opens the store of organisation "Ferrand" and the given application name
    // (by default the program file's base name).
    explicit TRegIniFile(const QString &application = QString());

    QString fileName() const;

    bool ReadBool(const QString &section, const QString &name, bool def) const;
    int ReadInteger(const QString &section, const QString &name, int def) const;
    QString ReadString(const QString &section, const QString &name, const QString &def) const;
    QVariant ReadValue(const QString &section, const QString &name, const QVariant &def = {}) const;

    void WriteBool(const QString &section, const QString &name, bool value);
    void WriteInteger(const QString &section, const QString &name, int value);
    void WriteString(const QString &section, const QString &name, const QString &value);
    void WriteValue(const QString &section, const QString &name, const QVariant &value);

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &name) const;
    QStringList ReadSection(const QString &section) const;   // value names of a section
    void DeleteKey(const QString &section, const QString &name);
    void EraseSection(const QString &section);

    void sync();

private:
    QString key(const QString &section, const QString &name) const;
    std::unique_ptr<QSettings> m_settings;
};

// The process-wide program settings store: created on first use (or by
// createProgramSettings at start-up) and freed by destroyProgramSettings.
TRegIniFile &programSettings();
void createProgramSettings();
void destroyProgramSettings();
bool programSettingsExist();
