#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The rules of backing up and restoring a data file, apart from the windows that
// offer them: where backups go and what they are called, the marker file that lies
// in the application data folder while a backup runs, the maintenance statements,
// and the copy itself.
namespace shell {

// The folder a backup goes to when a data file is left: the centre's BackupLocation
// setting without a trailing "/" (neither tested nor created), else the "Backups"
// folder of the application data folder, created when missing.
QString BackupFolder();

// folder + "/ibackup" + the moment as yyyyMMddhhmmss + ".mdb".
QString BackupFileName(const QString &folder, const QDateTime &at);

// Writes the marker file afresh; gives false when it could not, or could not write its
// text whole, with `failure` (when given) naming the file and the system's reason as
// vb::FileNotWritten does. Nothing is shown; a marker cut short is still there for others
// to see, and DeleteBackupMarker removes it.
bool WriteBackupMarker(QString *failure = nullptr);
// Removes the marker file when it is there; failures are ignored.
void DeleteBackupMarker();

// A maintenance statement that failed: its stage and the error.
struct MaintenanceFailure
{
    QString stage;
    long number = 0;
    QString description;
};

// The maintenance stages and their statements, in the order they run.
struct MaintenanceStatement
{
    QString stage;
    QString sql;
};
const QList<MaintenanceStatement> &MaintenanceStatements();

// Runs the maintenance statements on a connection of its own to the data file of
// the connection string (not adapted, not logged); the first failure ends the run.
std::optional<MaintenanceFailure> RunDataMaintenance(const QString &connectionString);

// Copies the data file at `source` to `target` with the engine's online backup,
// consistent while other connections use the source. The copy is written under a
// temporary name beside the target (with the source's permissions), read back and
// checked as a data file of this program, and only then moved over `target`, with the
// journal of the file it replaces: whatever was at `target` stays as it was when
// anything fails. Partial copies that a killed backup or restore left in the target's
// folder are removed first. A `target` that names the source or the data file open on
// the shared connection (or a journal of either; any name of them, see
// os::namesDataFile) is refused by the engine's backup before anything is written, and a
// file there that a connection has open (another workstation's) before it is replaced. The
// copy and its folder are on the disk when it returns. Failures throw jet::Error (or
// vb::Error).
void CopyDataFile(const QString &source, const QString &target);

// Restores the backup at `backup` to `target`. The backup is checked as a data file
// first. A data file at `target` is overwritten in place through the engine's restore
// (jet::Connection::restoreFrom): under its write lock (another connection's lock fails
// the restore as locked, the file unchanged; a file another connection has open is
// refused), its journal played into it before, never into the restored content, its
// permissions kept, the file and its folder on the disk when it returns. A target that is missing or not a
// data file is written as CopyDataFile does. A `target` that names the backup or the
// data file in use is refused as CopyDataFile refuses it, before anything is opened.
// Failures throw jet::Error (or vb::Error).
void RestoreDataFile(const QString &backup, const QString &target);

// How a data file at a path is used by the other workstations: nobody has it open; a
// workstation has it open (a connection to it is open, of any process, this one's included:
// jet::Connection::connectionsTo; or the file is locked past the engine's wait); or whether
// one has it open cannot be told here (jet::Connection::presenceKnown is false) while its
// Computers rows mark another workstation in use. The rows alone never make a file in use:
// a workstation killed, or every one after a power cut, leaves its row marked. A missing
// file, or one that is not a data file of this program, is in nobody's use.
enum class DataFileUse { Free, InUse, Unknown };
DataFileUse DataFileUseElsewhere(const QString &path);
// DataFileUseElsewhere gives InUse.
bool IsDataFileInUseElsewhere(const QString &path);

// Tests hook in here to watch the copy while it runs (between the online backup and
// the check of the copy, given the copy's path); an empty hook removes it.
void setCopyObserver(std::function<void(const QString &partialCopy)> observer);

// Whether a data file may not be written at `target` (a backup, a restore, a new data
// file): it names the data file open here, the file `source` that would be copied there
// (when given), or a journal of either (compared by device and inode, never opened
// outside the engine), or a data file that another workstation has open
// (IsDataFileInUseElsewhere).
bool IsTargetInUse(const QString &target, const QString &source = {});
// The same, and when it is in use says so ("The file at <target> is in use and cannot be
// replaced. Please choose another file name.", "File In Use"): true when refused. When
// whether another workstation has it open cannot be told (DataFileUse::Unknown) it says so
// and asks ("File May Be In Use", No the default): true when the user answers No; with
// `ask` false such a file passes without a question (asked already).
bool RefuseTargetInUse(const QString &target, const QString &source = {}, bool ask = true);

// The two kinds of backups the restore window lists: 0 made when a data file was
// left, 1 made before a structure upgrade. The folder (ending in "/") and the name
// pattern of a kind; empty for any other kind.
QString RestoreFolder(int kind);
QString RestorePattern(int kind);

} // namespace shell
