#include "globaldata.h"

#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/longholdnotice.h"
#include "platform/jet/answering.h"
#include "platform/jet/busywait.h"
#include "platform/jet/connection.h"
#include "platform/os/computer.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/events.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace Global {

namespace {

std::unique_ptr<jet::Connection> &connection()
{
    static std::unique_ptr<jet::Connection> instance;
    return instance;
}

// One statement, one line: line breaks and the escape character itself are escaped.
QString oneLine(const QString &sql)
{
    QString line;
    line.reserve(sql.size());
    for (const QChar c : sql) {
        switch (c.unicode()) {
        case '\\': line += QLatin1String("\\\\"); break;
        case '\r': line += QLatin1String("\\r"); break;
        case '\n': line += QLatin1String("\\n"); break;
        default: line += c;
        }
    }
    return line;
}

// The transactions open on the one connection; none while there is no connection.
int openTransactionLevel()
{
    const auto &instance = connection();
    return instance ? instance->transactionLevel() : 0;
}

// The file open on the one connection; none while there is no connection.
QString openDataFilePath()
{
    const auto &instance = connection();
    return instance && instance->isOpen() ? instance->dataSource() : QString();
}

} // namespace

jet::Connection &DbConnection()
{
    auto &instance = connection();
    if (!instance) {
        instance = std::make_unique<jet::Connection>();
        // Scripted boxes (tests) refuse to show while a transaction holds the file.
        ui::DialogScript::setTransactionProbe(&openTransactionLevel);
        // Nor does the event queue run inside a write (a caption's repaint between its rows).
        ui::setTransactionProbe(&openTransactionLevel);
        // What opens, writes or attaches a file the user named refuses this one.
        os::setOpenDataFileProbe(&openDataFilePath);
        // A wait for another workstation's backup is told to the user.
        jet::detail::setLongHoldNotice(&core::ShowLongHoldNotice);
        // So is a wait for one that stopped in the middle of its save, by its name, which
        // this workstation marks for the others.
        jet::detail::setStoppedSaveNotice(&core::ShowStoppedSaveNotice);
        // Such a wait lasts until that workstation goes on or is closed: the program
        // answers meanwhile.
        jet::detail::setAnswerWhileStopped(&core::AnswerWhileStoppedSaveWaits);
        // And so it does, the same way, while its requests cross a slow link.
        jet::detail::setAnswerDuringRequests(&core::AnswerWhileStoppedSaveWaits);
        jet::detail::setWorkstationName(os::computerName());
    }
    return *instance;
}

void DropDbConnection()
{
    auto &instance = connection();
    if (instance && instance->isOpen())
        instance->close();
    instance.reset();
    // What the writes on it told is no news for the windows of another file.
    core::BookingChanges::forget();
}

QString AdaptSql(const QString &sql)
{
    const QString adapted = DatabaseType == QLatin1String("Jet") ? sql : QString();
    if (CurrentUserId != NoLogsUserId)
        WriteSqlLog(adapted);
    return adapted;
}

void WriteSqlLog(const QString &sql)
{
    WriteSqlLog(sql, vb::Now());
}

QString SqlLogFileName(const QString &dataFile, const QDateTime &now)
{
    QString name = dataFile;
    name.replace(QLatin1Char('.'), QLatin1Char('-'));
    return name + QLatin1Char('-') + now.toString(QStringLiteral("yyyy-MM")) +
           QStringLiteral(".txt");
}

void WriteSqlLog(const QString &sql, const QDateTime &now)
{
    if (sql.startsWith(QLatin1String("SELECT")))
        return;
    try {
        const QString dataFolder = CentreSettings().DataFilesDirectory();
        if (dataFolder.isEmpty())
            return; // no data folder known yet: nowhere to log
        const QString folder = dataFolder + QStringLiteral("/Logs");
        if (!QDir().mkpath(folder))
            return;
        QFile file(
            os::checkedPath(folder + QLatin1Char('/') + SqlLogFileName(CurrentDataFile, now)));
        // Unbuffered: the line is written here, in one piece after whatever other
        // workstations have added, and its failure is seen here.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
        const QByteArray line =
            (vb::Format(now, QStringLiteral("Short Date")) + QLatin1Char(' ') +
             vb::Format(now, QStringLiteral("Long Time")) + QLatin1Char('\t') + CurrentUserId +
             QLatin1Char('\t') + oneLine(sql) + QStringLiteral("\r\n"))
                .toUtf8();
        const qint64 written = file.write(line);
        if (written > 0 && written < line.size()) {
            // Lost whole (a full disk): the part of it that reached the file goes, so that the
            // next line starts a line of its own; left when another workstation's line has
            // come after it meanwhile.
            const int fd = file.handle();
            const off_t end = ::lseek(fd, 0, SEEK_CUR);
            struct stat st;
            if (end >= written && ::fstat(fd, &st) == 0 && st.st_size == end) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, end - off_t(written));
            }
        }
    } catch (...) {
        // The log never stops the work: the line is lost.
    }
}

} // namespace Global
