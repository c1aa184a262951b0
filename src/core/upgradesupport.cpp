#include "upgradesupport.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/upgrade.h"
#include "platform/ui/dialogs.h"

#include <sqlite3.h>

namespace imodData::detail {

QString shortAppName()
{
    return Global::CentreSettings().ShortAppName();
}

void dataErrorBox(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Data Error"));
}

void stepErrorBox(const QString &sentence, const Failure &f)
{
    dataErrorBox(sentence + QStringLiteral("\r\nErr#") + QString::number(f.number) +
                 QStringLiteral(" - ") + f.description + QStringLiteral(".\r\nPlease contact ") +
                 shortAppName() + QStringLiteral(" support."));
}

void tableErrorBox(const QString &sentence, const Failure &f)
{
    dataErrorBox(sentence + QStringLiteral(" (Err#") + QString::number(f.number) +
                 QStringLiteral(" - ") + f.description + QStringLiteral("). Please contact ") +
                 shortAppName() + QStringLiteral(" support."));
}

std::unique_ptr<jet::Connection> openOwnConnection()
{
    auto own = std::make_unique<jet::Connection>(Global::DbConnection().connectionString());
    own->open();
    return own;
}

bool passable(const jet::Error &e)
{
    switch (e.sqliteCode()) {
    case 0:                 // refused by the engine before SQLite ran it
    case SQLITE_ERROR:      // no such table or column, one there already
    case SQLITE_CONSTRAINT: // a duplicate row
    case SQLITE_MISMATCH: return true;
    default: return false;
    }
}

namespace {

bool &readingThrough()
{
    static bool reading = false;
    return reading;
}

// The shared connection refuses to write while a step is read through: a write that did
// not go through run() fails (read-only) instead of being written on its own.
class ReadingThrough
{
public:
    ReadingThrough()
    {
        readingThrough() = true;
        sqlite3_exec(Global::DbConnection().openHandle(), "PRAGMA query_only = 1", nullptr, nullptr,
                     nullptr);
    }
    ~ReadingThrough()
    {
        readingThrough() = false;
        if (sqlite3 *db = Global::DbConnection().handle())
            sqlite3_exec(db, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    }
    ReadingThrough(const ReadingThrough &) = delete;
    ReadingThrough &operator=(const ReadingThrough &) = delete;
};

} // namespace

bool stepWouldWrite(const std::function<void()> &step)
{
    ReadingThrough reading;
    try {
        step();
        return false;
    } catch (const StepWouldWrite &) {
        return true;
    } catch (const jet::Error &e) {
        if (e.sqliteCode() == SQLITE_READONLY)
            return true;
        throw;
    }
}

void run(const QString &sql)
{
    // A structure statement of a step that is in place already (a column or table there, a
    // column gone), as the structure was last checked, is not sent: each statement sent
    // looks at the file's structure version first, a request over a slow link, and a
    // current file refuses every such statement of the older versions' steps. One the
    // structure as checked lets run is sent, and refused by the file as it is now.
    if (auto refused = Global::DbConnection().refusedAsChecked(sql))
        throw *refused;
    if (!readingThrough()) {
        Global::DbConnection().execute(sql);
        return;
    }
    if (Global::DbConnection().wouldChange(sql))
        throw StepWouldWrite();
}

int execNumber(const QString &sql)
{
    long number = 0;
    try {
        run(Global::AdaptSql(sql));
        return 0;
    } catch (const StepWouldWrite &) {
        throw;
    } catch (const jet::Error &e) {
        if (!passable(e))
            throw;
        number = e.number();
    } catch (...) {
        number = currentFailure().number;
    }
    return number == 0 ? -1 : int(number);
}

bool exec(const QString &sql)
{
    return execNumber(sql) == 0;
}

bool fill(const QString &sql)
{
    return !VerifyState().StructureCurrent && exec(sql);
}

void noteStepFailed()
{
    VerifyState().StepFailed = true;
}

} // namespace imodData::detail
