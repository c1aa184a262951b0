// Opens the data file named on the command line as the program does and brings it up to
// date with imodData::VerifyDatabase, killed (SIGKILL, nothing of the process left to
// tidy up) just before the statement numbered `moment`: statements are counted from 1 as
// SQLite starts them, on every connection the process opens. With moment 0 it runs to
// the end and prints the verification's result and the number of statements.
//
//   core_upgrade_child <data file> <moment>
//
// Every connection writes without waiting for the disk: a killed process loses nothing
// that it handed to the system, so the test stays quick and proves the same.
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/upgrade.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

namespace {

long long statements = 0;
long long killAt = 0;

int onStatement(unsigned type, void *, void *, void *)
{
    if (type == SQLITE_TRACE_STMT && ++statements == killAt)
        std::raise(SIGKILL);
    return 0;
}

int onOpen(sqlite3 *db, const char **, const sqlite3_api_routines *)
{
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: core_upgrade_child <data file> <moment>\n");
        return 2;
    }
    const QFileInfo file(QString::fromLocal8Bit(argv[1]));
    killAt = QByteArray(argv[2]).toLongLong();
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(onOpen));

    Global::DatabaseType = QStringLiteral("Jet");
    Global::CurrentUserId = QStringLiteral("i");
    Global::DateFormat = QStringLiteral("d/mm/yyyy");
    Global::CurrentDataFile = file.fileName();
    Global::CentreSettings().setDataFilesDirectory(file.absolutePath());
    Global::CentreSettings().setShortAppName(QStringLiteral("Ovix"));
    imodData::SetProgramEnd([](int) {});
    ui::DialogScript boxes(ui::DialogScript::Mode::Record); // every box answered at once
    Global::DbConnection().open(QStringLiteral("Data Source=") + file.absoluteFilePath());
    const int result = imodData::VerifyDatabase();
    Global::DropDbConnection();
    std::printf("%d %lld\n", result, statements);
    return 0;
}
