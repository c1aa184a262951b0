#include "backup.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalpaths.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "core/lookups.h"
#include "dataloader.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/os/datafileguard.h"
#include "platform/os/wholefile.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "platform/vb/strings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace shell {

namespace {

std::function<void(const QString &)> &copyObserver()
{
    static std::function<void(const QString &)> observer;
    return observer;
}

QString appBackupsFolder()
{
    return Global::DefaultBackupFolder();
}

[[noreturn]] void copyFailed(const QString &target, const QString &why)
{
    throw jet::Error(
        jet::err::Unspecified,
        QStringLiteral("The data file could not be copied to '%1': %2").arg(target, why));
}

// Reads a file back: it must open as a data file of this program and pass the engine's
// own check of its pages. `what` names it in the failure ("the copy", "the backup").
void checkCopy(const QString &copy, const QString &target,
               const QString &what = QStringLiteral("the copy"))
{
    jet::Connection db;
    db.open(jet::connectionStringFor(copy));
    if (!db.tableExists(QStringLiteral("CentreInfo")))
        copyFailed(target, what + QStringLiteral(" does not hold a data file."));
    sqlite3_stmt *check = nullptr;
    if (sqlite3_prepare_v2(db.openHandle(), "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
        copyFailed(target, QString::fromUtf8(sqlite3_errmsg(db.openHandle())));
    QString result;
    if (sqlite3_step(check) == SQLITE_ROW)
        result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
    sqlite3_finalize(check);
    db.close();
    if (result != QLatin1String("ok"))
        copyFailed(target, what + QStringLiteral(" could not be read back (%1).").arg(result));
}

} // namespace

QString BackupFolder()
{
    QString location;
    try {
        location =
            Global::CentreSettings().Settings(int(CentreSettingIds::BackupLocation)).toString();
    } catch (const vb::Error &) {
        // No settings read yet: the default folder.
    }
    if (!location.isEmpty())
        return Global::StripTrailingSlash(location);
    const QString folder = appBackupsFolder();
    QDir().mkpath(folder);
    return folder;
}

QString BackupFileName(const QString &folder, const QDateTime &at)
{
    return folder + QStringLiteral("/ibackup") + at.toString(QStringLiteral("yyyyMMddhhmmss")) +
           QStringLiteral(".mdb");
}

bool WriteBackupMarker(QString *failure)
{
    QString path;
    try {
        path = BackupMarkerFile();
        QFile marker(os::checkedPath(path));
        const QByteArray text("This is an automatically generated file that indicates that a "
                              "backup is in progress. It should be deleted automatically once "
                              "the backup is completed.\r\n");
        // Written only once every byte has reached the file (a full disk fails there, with
        // the system's reason).
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
            os::writeEvery(marker, text))
            return true;
        if (failure)
            *failure = vb::FileNotWritten(marker).description();
    } catch (...) {
        if (failure)
            *failure = vb::FileNotWritten(path, core::currentError().description).description();
    }
    return false;
}

void DeleteBackupMarker()
{
    try {
        const QString path = BackupMarkerFile();
        if (!QFileInfo::exists(path))
            return;
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
        QFile::remove(path);
    } catch (...) {
    }
}

const QList<MaintenanceStatement> &MaintenanceStatements()
{
    static const QList<MaintenanceStatement> statements = {
        {QStringLiteral("Computers"), QStringLiteral("UPDATE Computers SET InUse = 0;")},
        {QStringLiteral("Students"),
         QStringLiteral("UPDATE Students SET Students.Student='N' WHERE (Students.StudentID=0);")},
        {QStringLiteral("Students"),
         QStringLiteral("UPDATE Students SET Students.Employee='N' WHERE (Students.StudentID=0);")},
        {QStringLiteral("Students"),
         QStringLiteral("UPDATE Students SET Students.Vendor='N' WHERE (Students.StudentID=0);")},
        {QStringLiteral("Students"),
         QStringLiteral("UPDATE Students SET Students.Special='Y' WHERE (Students.StudentID=0);")},
        {QStringLiteral("Account Tax Codes"),
         QStringLiteral("UPDATE Accounts SET TaxCode = 'N-T' WHERE TaxCode IS NULL;")},
    };
    return statements;
}

std::optional<MaintenanceFailure> RunDataMaintenance(const QString &connectionString)
{
    QString stage = MaintenanceStatements().first().stage;
    try {
        jet::Connection db(connectionString);
        db.open();
        for (const MaintenanceStatement &s : MaintenanceStatements()) {
            stage = s.stage;
            db.execute(s.sql);
        }
        return std::nullopt;
    } catch (const jet::Error &e) {
        return MaintenanceFailure{stage, e.number(), e.description()};
    } catch (const vb::Error &e) {
        return MaintenanceFailure{stage, e.number(), e.description()};
    }
}

void CopyDataFile(const QString &source, const QString &target)
{
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        copyFailed(target, QStringLiteral("the folder does not exist."));
    if (!QFileInfo(source).isFile())
        copyFailed(target, QStringLiteral("the data file '%1' does not exist.").arg(source));

    // The engine writes the copy beside the target and moves it into place only once it
    // has been checked here.
    jet::Connection db;
    db.open(jet::connectionStringFor(source));
    db.backupTo(target, [&](const QString &copy) {
        if (copyObserver())
            copyObserver()(copy);
        checkCopy(copy, target);
    });
    db.close();
}

void RestoreDataFile(const QString &backup, const QString &target)
{
    if (!QFileInfo(backup).isFile())
        copyFailed(target, QStringLiteral("the data file '%1' does not exist.").arg(backup));
    // Never in place over the backup itself or the data file in use, under the other
    // workstations' saves (the copy below refuses them as well).
    if (os::namesDataFile(target, backup))
        copyFailed(target, QStringLiteral("the file there is the data file being copied."));
    if (os::isOpenDataFile(target))
        copyFailed(target, QStringLiteral("the file there is the data file in use."));
    // A backup that does not read back is written nowhere.
    checkCopy(backup, target, QStringLiteral("the backup"));

    // A data file there is written in place, under its own lock: its journal (a writer
    // that died half-way) is played into it first, where it belongs, never into the
    // restored content, and the file keeps its permissions. Anything else there is
    // replaced whole.
    if (QFileInfo(target).isFile()) {
        jet::Connection live;
        try {
            live.open(jet::connectionStringFor(target));
        } catch (const jet::Error &e) {
            if (e.locked())
                throw;
        }
        if (live.isOpen()) {
            try {
                live.restoreFrom(backup);
                return;
            } catch (const jet::Error &e) {
                if (e.sqliteCode() != SQLITE_CORRUPT && e.sqliteCode() != SQLITE_NOTADB)
                    throw;
            }
        }
    }
    CopyDataFile(backup, target);
}

void setCopyObserver(std::function<void(const QString &)> observer)
{
    copyObserver() = std::move(observer);
}

DataFileUse DataFileUseElsewhere(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return DataFileUse::Free;
    // A workstation that has the file open marks it so for as long as its connection
    // lives, whatever its row in Computers says.
    if (jet::Connection::connectionsTo(path) > 0)
        return DataFileUse::InUse;
    try {
        jet::Connection db;
        db.open(jet::connectionStringFor(path));
        // Read, so that a file locked past the wait is seen.
        const bool computers = db.tableExists(QStringLiteral("Computers"));
        // Where the marks of the others' connections do not reach, the rows are all there
        // is to tell by: the user is asked.
        if (!jet::Connection::presenceKnown(path) && computers &&
            Global::CountOtherWorkstationsInUse(db) > 0)
            return DataFileUse::Unknown;
        return DataFileUse::Free;
    } catch (const jet::Error &e) {
        return e.locked() ? DataFileUse::InUse : DataFileUse::Free;
    } catch (...) {
        return DataFileUse::Free;
    }
}

bool IsDataFileInUseElsewhere(const QString &path)
{
    return DataFileUseElsewhere(path) == DataFileUse::InUse;
}

namespace {

DataFileUse targetUse(const QString &target, const QString &source)
{
    if (os::isOpenDataFile(target) || os::namesDataFile(target, source))
        return DataFileUse::InUse;
    return DataFileUseElsewhere(target);
}

} // namespace

bool IsTargetInUse(const QString &target, const QString &source)
{
    return targetUse(target, source) == DataFileUse::InUse;
}

bool RefuseTargetInUse(const QString &target, const QString &source, bool ask)
{
    const DataFileUse use = targetUse(target, source);
    if (use == DataFileUse::Unknown) {
        if (!ask)
            return false;
        return ui::Dialogs::msgBox(
                   QStringLiteral("The file at ") + target +
                       QStringLiteral(" is marked in use by another workstation, and whether one "
                                      "has it open cannot be told from this computer (the file "
                                      "lies on a network share). Replace it only when no other "
                                      "workstation has it open.") +
                       vb::vbCrLf + vb::vbCrLf + QStringLiteral("Do you want to replace it?"),
                   ui::vbYesNo + ui::vbExclamation + ui::vbDefaultButton2,
                   QStringLiteral("File May Be In Use")) != ui::vbYes;
    }
    if (use != DataFileUse::InUse)
        return false;
    ui::Dialogs::msgBox(QStringLiteral("The file at ") + target +
                            QStringLiteral(" is in use and cannot be replaced. Please choose "
                                           "another file name."),
                        ui::vbExclamation, QStringLiteral("File In Use"));
    return true;
}

QString RestoreFolder(int kind)
{
    // Both kinds of backup lie in the application data folder's "Backups".
    if (kind == 0 || kind == 1)
        return appBackupsFolder() + QLatin1Char('/');
    return {};
}

QString RestorePattern(int kind)
{
    if (kind == 0)
        return QStringLiteral("*ibackup*.mdb");
    if (kind == 1)
        return QStringLiteral("*autobackup*.mdb");
    return {};
}

} // namespace shell
