#include "templatedatafile.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/structure.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/datetime.h"

#include <QDir>
#include <QLocale>
#include <memory>

namespace ovix::test {

namespace {

// What OpenTemplateDataFile found, put back by CloseTemplateDataFile.
std::unique_ptr<Restore> &keptGlobals()
{
    static std::unique_ptr<Restore> kept;
    return kept;
}

} // namespace

void KeepProgramGlobals(Restore &restore)
{
    restore.keep(Global::DateFormat)
        .keep(Global::DatabaseType)
        .keep(Global::CurrentUserId)
        .keep(Global::CurrentDataFile);
    restore.undo([pattern = vb::ShortDateFormat()] { vb::SetShortDateFormat(pattern); });
    restore.undo([locale = QLocale()] { QLocale::setDefault(locale); });
    GlobalSettings &settings = Global::CentreSettings();
    restore.undo([&settings, folder = settings.DataFilesDirectory(),
                  name = settings.ApplicationName(), shortName = settings.ShortAppName()] {
        settings.setDataFilesDirectory(folder);
        settings.setApplicationName(name);
        settings.setShortAppName(shortName);
    });
}

QString OpenTemplateDataFile(const QString &folder)
{
    if (!keptGlobals()) {
        keptGlobals() = std::make_unique<Restore>();
        KeepProgramGlobals(*keptGlobals());
    }
    const QString dataFile = QDir(folder).filePath(QStringLiteral("default.mdb"));
    imodStructure::CreateTemplate(dataFile);
    Global::DatabaseType = QStringLiteral("Jet");
    Global::CurrentDataFile = QStringLiteral("default.mdb");
    Global::CentreSettings().setDataFilesDirectory(folder);
    Global::CentreSettings().setApplicationName(QStringLiteral("Ovixian"));
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
    Global::LoadGlobalSettings();
    return dataFile;
}

void CloseTemplateDataFile()
{
    Global::DropDbConnection();
    Global::DatabaseType.clear();
    Global::CurrentUserId.clear();
    Global::CurrentDataFile.clear();
    Global::CentreSettings().setDataFilesDirectory({});
    keptGlobals().reset();
}

void Exec(const QString &sql)
{
    Global::DbConnection().execute(sql);
}

QVariant FirstValue(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), sql);
    return rs.eof() ? QVariant() : rs.value(0);
}

void ShortenLockWait(Restore &restore, const QString &dataFile, int milliseconds)
{
    const int wait = jet::busyTimeout();
    restore.undo([wait] { jet::setBusyTimeout(wait); });
    jet::setBusyTimeout(milliseconds);
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(dataFile));
}

} // namespace ovix::test
