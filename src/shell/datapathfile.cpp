#include "datapathfile.h"

#include "core/imodvista.h"
#include "platform/os/datafileguard.h"
#include "platform/vb/error.h"
#include "startupservices.h"
#include "platform/os/wholefile.h"

#include <QFile>
#include <QTextStream>

namespace shell {

QString DataPathFile()
{
    return imodVista::GetAppDataFolder() + QStringLiteral("DataPath.txt");
}

QString WorkstationLoginFile()
{
    return imodVista::GetAppDataFolder() + QStringLiteral("ovix-software.txt");
}

QStringList ReadTextLines(const QString &path)
{
    QFile file(os::checkedPath(path));
    if (!file.exists())
        throw vb::Error(vb::err::FileNotFound);
    if (!file.open(QIODevice::ReadOnly))
        throw vb::FileNotRead(path, file.errorString());
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end after the last line does not start another one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void WriteTextLinesAnew(const QString &path, const QStringList &lines)
{
    // Written beside the file and renamed into its place once complete and synced, so
    // that a failed write or a power cut leaves the file as it was or as it is now.
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    if (QString why; !os::writeWholeFile(path, bytes, &why))
        throw vb::FileNotWritten(path, why);
}

DataPathEntry ReadDataPath()
{
    const QStringList lines = ReadTextLines(DataPathFile());
    DataPathEntry entry;
    entry.folder = lines.value(0);
    entry.fileName = lines.value(1);
    if (lines.size() >= 3) {
        entry.showFlag = lines.at(2);
        entry.complete = true;
    }
    return entry;
}

namespace {

void refuseUnfit(const QStringList &values)
{
    for (const QString &value : values) {
        if (UnfitForPerMachineFile(value))
            throw vb::Error(vb::err::InvalidProcedureCall,
                            QStringLiteral("A setting holds a line break or another control "
                                           "character"));
    }
}

} // namespace

bool UnfitForPerMachineFile(const QString &value)
{
    for (const QChar c : value) {
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: return true;
        default: break;
        }
    }
    return false;
}

void WriteDataPath(const QString &folder, const QString &fileName, const QString &showFlag)
{
    refuseUnfit({folder, fileName, showFlag});
    WriteTextLinesAnew(DataPathFile(), {folder, fileName, showFlag});
}

void WriteWorkstationLogin(const QString &customerId, const QString &password)
{
    // The scrambled password may hold control characters of its own (a blank becomes
    // one), never a line break: only the values as typed are checked.
    refuseUnfit({customerId, password});
    WriteTextLinesAnew(WorkstationLoginFile(), {customerId, ScramblePassword(password, 1)});
}

} // namespace shell
