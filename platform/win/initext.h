#pragma once
// The text of a settings file in the INI form that QSettings reads and writes, kept as the bytes
// of the file. Values are read as QSettings reads them (sections, escapes, quotes, lists,
// comments after ";"), and a change edits only the line of the value it changes: every other
// byte of the file, comments, blank lines, the order of lines and the form of values the user
// wrote, stays as it was. Written values take the form QSettings writes; section and key names
// keep letters beyond ASCII as they are, which QSettings reads too, so either reads the other's
// files and a person can read and edit them.
//
// Groups and keys here are those of QSettings: "" is the group of [General].
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TIniText {
public:
    explicit TIniText(const QByteArray &bytes = QByteArray());

    const QByteArray &bytes() const { return m_bytes; }

    bool contains(const QString &group, const QString &key) const;
    // The value as QSettings reads it: a QString, a QStringList (a value with commas outside
    // quotes), a QByteArray, another type written as "@Variant(…)", or an invalid QVariant for
    // "@Invalid()" and for a key that is not there.
    QVariant value(const QString &group, const QString &key) const;
    // The text of the value exactly as written: after "=", before the end of the line or a
    // comment, without the blanks around it.
    QString rawValue(const QString &group, const QString &key) const;
    // The groups that hold at least one key, and the keys of a group, in the order of the file.
    QStringList groups() const;
    QStringList keys(const QString &group) const;

    // Edits; each returns whether the text changed. A value equal to the one there changes nothing.
    bool setValue(const QString &group, const QString &key, const QVariant &value);
    bool remove(const QString &group, const QString &key);
    bool removeGroup(const QString &group);
    // Section and key names written in escapes (the form older versions wrote for letters beyond
    // ASCII, "%U0421%U0442…") rewritten in their readable form; values and every other byte stay.
    bool makeKeysReadable();

    // The forms of QSettings: a key or section name, a value, and back.
    static QByteArray encodeKey(const QString &key);
    static QString decodeKey(const QByteArray &text);
    static QByteArray encodeValue(const QVariant &value);
    static QVariant decodeValue(const QByteArray &text);

private:
    struct Entry {
        QString group;
        QString key;
        qsizetype lineStart;    // the physical line the key is on
        qsizetype keyStart;     // its first character
        qsizetype valueStart;   // the value as written, blanks around it left out
        qsizetype valueEnd;
        qsizetype lineEnd;      // after the end of the line of the value's end (its line break included)
    };
    struct Header {
        QString group;
        qsizetype lineStart;
        qsizetype lineEnd;
    };

    void parse();
    const Entry *find(const QString &group, const QString &key) const;
    QByteArray newline() const;
    void replace(qsizetype start, qsizetype end, const QByteArray &with);

    QByteArray m_bytes;
    std::vector<Entry> m_entries;
    std::vector<Header> m_headers;
};
