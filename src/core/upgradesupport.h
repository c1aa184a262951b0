#pragma once

#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/vb/error.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// What the upgrade steps share: the statements of a step and what may be passed over,
// the one transaction of a step, catching a failure as a number and a description, the
// "Data Error" box, and the second connection the verification opens to the same file.
namespace imodData::detail {

using Failure = core::ErrorInfo;

// The failure of the exception being handled.
inline Failure currentFailure()
{
    return core::currentError();
}

// Runs f; the failure it raised, or nothing.
template <typename F> std::optional<Failure> capture(F &&f)
{
    try {
        f();
        return std::nullopt;
    } catch (...) {
        return currentFailure();
    }
}

// A failure of the statement itself, which the upgrade passes over: a column or table
// that is there already, a column that is not there to drop, a duplicate row. Never
// another workstation's lock, a failure of the file (full disk, I/O, read-only, damage)
// nor a transaction that SQLite abandoned: after one of those a step cannot tell what
// is done, so it is rolled back whole and the verification ends (the step runs again,
// whole, at the next open).
bool passable(const jet::Error &e);

// Thrown while a step is read through (see runStep) by the first statement that would
// change the file.
struct StepWouldWrite
{
};

// Runs the step reading only: every statement of it that runs through run() or
// execNumber() is weighed (jet::Connection::wouldChange) instead of run, each read is a
// short statement of its own, and the connection writes nothing meanwhile. True when a
// statement would change the file; the step's failures reach the caller.
bool stepWouldWrite(const std::function<void()> &step);

// Notes that a step of the verification failed: the file does not get the structure stamp
// of a verification that finished whole.
void noteStepFailed();

// Runs one step of the upgrade as one transaction on Global::DbConnection(): every
// column, table and value it adds is written together, or (a failure, the program
// killed half-way) none of it, so the next open finds the step still to do and runs it
// whole. The step's statements run on the shared connection, its reads too. Gives the
// step's failure once the step is rolled back, for the step's own box; a failure that
// is not passable is thrown on (rolled back too). A step that gives a bool is committed
// only when it gives true, rolled back (nothing to report) when false.
//
// The step is read through first (stepWouldWrite): a step with nothing to do takes no
// write lock and writes nothing, so that a current file opens while another workstation
// holds it; the transaction then runs the whole step again, checking what it decided on.
template <typename F> std::optional<Failure> runStep(F &&step)
{
    try {
        if (!stepWouldWrite([&] { step(); }))
            return std::nullopt;
        Global::DbTransaction transaction;
        if constexpr (std::is_same_v<std::invoke_result_t<F &>, bool>) {
            if (!step()) {
                transaction.rollback();
                return std::nullopt;
            }
        } else {
            step();
        }
        transaction.commit();
        return std::nullopt;
    } catch (const jet::Error &e) {
        noteStepFailed();
        if (!passable(e))
            throw;
        return Failure{e.number(), e.description()};
    } catch (...) {
        noteStepFailed();
        return currentFailure();
    }
}

QString shortAppName();

// A warning box titled "Data Error".
void dataErrorBox(const QString &text);

// Runs a statement of a step on Global::DbConnection() as it is written (no adapter); a
// failure is thrown. While the step is read through, it is weighed instead.
void run(const QString &sql);
// Runs a statement of a step on Global::DbConnection() through the adapter: 0, or the
// number of a failure that is passed over (see passable); any other failure is thrown.
int execNumber(const QString &sql);
// The same; true when it succeeded.
bool exec(const QString &sql);
// A fill of a table's rows that gives a column the upgrade added its value where it has
// none (an UPDATE … WHERE … IS NULL), run as exec() runs it, only while the file's
// structure stamp is older than the current structure: on a stamped file it is neither
// weighed nor run, since either reads the whole table while other workstations wait. True
// when it ran and succeeded.
bool fill(const QString &sql);
// The form of the lookup steps: sentence, line break, "Err#n - description.", line break,
// "Please contact <app> support.".
void stepErrorBox(const QString &sentence, const Failure &f);
// The form of the core steps: sentence "(Err#n - description). Please contact <app> support."
void tableErrorBox(const QString &sentence, const Failure &f);

// A second connection to the open data file (the connection string of the shared one).
std::unique_ptr<jet::Connection> openOwnConnection();

} // namespace imodData::detail
