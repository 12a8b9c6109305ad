#include "regini.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// Section and value names may hold any characters (Cyrillic captions, "|", "\");
// QSettings treats "/" and "\" as key separators, so they are escaped.
QString escapePart(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == u'/' || c == u'\\' || c == u'%') {
            out += u'%';
            out += QString::number(c.unicode(), 16).rightJustified(4, u'0');
        } else {
            out += c;
        }
    }
    return out;
}

QString unescapePart(const QString &s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'%' && i + 4 < s.size()) {
            bool ok = false;
            const ushort code = s.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 4;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::unique_ptr<TRegIniFile> &instance() {
    static std::unique_ptr<TRegIniFile> store;
    return store;
}

} // namespace

TRegIniFile::TRegIniFile(const QString &application) {
    QString app = application;
    if (app.isEmpty()) {
        app = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (app.isEmpty())
            app = QStringLiteral("kalmora");
    }
    m_settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Ferrand"), app);
}

QString TRegIniFile::fileName() const { return m_settings->fileName(); }

QString TRegIniFile::key(const QString &section, const QString &name) const {
    return escapePart(section) + u'/' + escapePart(name);
}

QVariant TRegIniFile::ReadValue(const QString &section, const QString &name, const QVariant &def) const {
    return m_settings->value(key(section, name), def);
}

bool TRegIniFile::ReadBool(const QString &section, const QString &name, bool def) const {
    const QVariant v = ReadValue(section, name);
    if (!v.isValid())
        return def;
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("0") || s == QLatin1String("false"))
        return false;
    return def;
}

int TRegIniFile::ReadInteger(const QString &section, const QString &name, int def) const {
    bool ok = false;
    const int v = ReadValue(section, name).toString().toInt(&ok);
    return ok ? v : def;
}

QString TRegIniFile::ReadString(const QString &section, const QString &name, const QString &def) const {
    const QVariant v = ReadValue(section, name);
    return v.isValid() ? v.toString() : def;
}

void TRegIniFile::WriteValue(const QString &section, const QString &name, const QVariant &value) {
    m_settings->setValue(key(section, name), value);
    m_settings->sync();
}

void TRegIniFile::WriteBool(const QString &section, const QString &name, bool value) {
    WriteValue(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegIniFile::WriteInteger(const QString &section, const QString &name, int value) {
    WriteValue(section, name, QString::number(value));
}

void TRegIniFile::WriteString(const QString &section, const QString &name, const QString &value) {
    WriteValue(section, name, value);
}

bool TRegIniFile::SectionExists(const QString &section) const {
    return m_settings->childGroups().contains(escapePart(section));
}

bool TRegIniFile::ValueExists(const QString &section, const QString &name) const {
    return m_settings->contains(key(section, name));
}

QStringList TRegIniFile::ReadSection(const QString &section) const {
    m_settings->beginGroup(escapePart(section));
    QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    for (QString &n : names)
        n = unescapePart(n);
    return names;
}

void TRegIniFile::DeleteKey(const QString &section, const QString &name) {
    m_settings->remove(key(section, name));
    m_settings->sync();
}

void TRegIniFile::EraseSection(const QString &section) {
    m_settings->remove(escapePart(section));
    m_settings->sync();
}

void TRegIniFile::sync() { m_settings->sync(); }

TRegIniFile &programSettings() {
    if (!instance())
        instance() = std::make_unique<TRegIniFile>();
    return *instance();
}

void createProgramSettings() {
    if (!instance())
        instance() = std::make_unique<TRegIniFile>();
}

void destroyProgramSettings() { instance().reset(); }

bool programSettingsExist() { return static_cast<bool>(instance()); }
