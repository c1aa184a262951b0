#include "imodini.h"

#include "platform/os/datafileguard.h"
#include "platform/vb/error.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

namespace imodINI {

QString ReadIniValue(const QString &filePath, const QString &section, const QString &key)
{
    return IniFile(filePath).value(section, key);
}

IniFile::IniFile(const QString &filePath)
    : IniFile(fromContents(contentsOf(filePath)))
{}

QByteArray IniFile::contentsOf(const QString &filePath)
{
    QFile file(os::checkedPath(filePath));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw vb::FileNotRead(filePath, file.errorString());
    QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw vb::FileNotRead(filePath, file.errorString());
    return contents;
}

IniFile IniFile::fromContents(const QByteArray &contents)
{
    IniFile ini;
    QBuffer buffer;
    buffer.setData(contents);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&buffer);
    Section *current = nullptr;
    QString line;
    while (in.readLineInto(&line)) {
        if (line.contains(QLatin1Char('['))) {
            // Only a line that is "[name]" whole opens a section; any other ends one.
            current = line.size() >= 2 && line.startsWith(QLatin1Char('[')) &&
                              line.endsWith(QLatin1Char(']'))
                          ? &ini.m_sections[line.mid(1, line.size() - 2).toCaseFolded()]
                          : nullptr;
            continue;
        }
        if (!current)
            continue;
        current->entries << line;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            const QString name = line.left(equals).toCaseFolded();
            if (!current->byKey.contains(name))
                current->byKey.insert(name, line.mid(equals + 1));
        }
    }
    return ini;
}

QString IniFile::value(const QString &section, const QString &key) const
{
    const auto it = m_sections.constFind(section.toCaseFolded());
    if (it == m_sections.constEnd())
        return {};
    if (!key.contains(QLatin1Char('=')))
        return it->byKey.value(key.toCaseFolded());
    // A key holding "=" is found as it begins a line.
    const QString entryStart = key + QLatin1Char('=');
    for (const QString &line : it->entries)
        if (line.startsWith(entryStart, Qt::CaseInsensitive))
            return line.mid(entryStart.size());
    return {};
}

} // namespace imodINI
