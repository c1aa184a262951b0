#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Reading values from an INI-style text file.
namespace imodINI {

// The value of key in [section] of the file: the rest of the first line of the
// section that begins with the key directly followed by "=", exactly as written.
// Section and key match without regard to case; a line holding "[" ends the
// section and is never an entry. A missing file, section or key gives the empty
// text (a missing file is not created). A file that exists but cannot be read
// raises vb::FileNotRead (75), naming it with the system's reason.
QString ReadIniValue(const QString &filePath, const QString &section, const QString &key);

// A file read whole, once, for many look-ups: value() gives what ReadIniValue gives.
class IniFile
{
public:
    IniFile() = default;
    // Reads the file; raises what ReadIniValue raises.
    explicit IniFile(const QString &filePath);
    // The bytes that IniFile(filePath) reads: none for a missing file; raises what
    // ReadIniValue raises.
    static QByteArray contentsOf(const QString &filePath);
    // The entries of a file's bytes.
    static IniFile fromContents(const QByteArray &contents);

    QString value(const QString &section, const QString &key) const;

private:
    struct Section
    {
        QStringList entries;           // the lines of the section, in the file's order
        QHash<QString, QString> byKey; // the first value of each key, by its folded case
    };
    QHash<QString, Section> m_sections; // by the folded case of the name
};

} // namespace imodINI
