#pragma once
// The per-user settings store: an INI file in the user's configuration folder,
// ~/.config/Ferrand/<program>.ini, with sections and named values. Every value read
// has a default; writes go to the file at once (no explicit flush is needed).
//
// The file is in the INI form of QSettings, and the user may write it by hand: a value read is
// looked for in the user's file of the program, then the user's file of the organisation
// (~/.config/Ferrand.ini), then the same two for every user of the computer
// (/etc/xdg/Ferrand/<program>.ini, /etc/xdg/Ferrand.ini). The store never writes the file
// over in a form of its own: a write changes the line of that one value (or adds it to its
// section), and every other line, comments and blank lines included, stays byte for byte;
// writing the value that is there already leaves the file untouched. Several programs may write
// one file at once: each change is made under the file's lock on the file as it is then.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class TRegIniFile {
public:
    // Opens the store of organisation "Ferrand" and the given application name
    // (by default the program file's base name).
    explicit TRegIniFile(const QString &application = QString());
    ~TRegIniFile();
    TRegIniFile(const TRegIniFile &) = delete;
    TRegIniFile &operator=(const TRegIniFile &) = delete;

    QString fileName() const;

    bool ReadBool(const QString &section, const QString &name, bool def) const;
    int ReadInteger(const QString &section, const QString &name, int def) const;
    // A value with commas outside quotes (which QSettings reads as a list, "CN=a,OU=b,DC=c")
    // is the text as written in the file, spaces after the commas included.
    QString ReadString(const QString &section, const QString &name, const QString &def) const;
    // The value as QSettings reads it (a string, a list of strings, …).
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

    // Forgets what was read, so that the next read sees the files as they are now (every read
    // does so anyway when a file has changed).
    void sync();

private:
    struct Files;
    std::unique_ptr<Files> m_files;
};

// The process-wide program settings store: created on first use (or by
// createProgramSettings at start-up) and freed by destroyProgramSettings.
TRegIniFile &programSettings();
void createProgramSettings();
void destroyProgramSettings();
bool programSettingsExist();
