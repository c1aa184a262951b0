// The class view's booking work on the big data file: the add-booking window shown for a
// class with every current student in its pick list, and a no-show with a balance cleared
// (the question answered Yes, the clearing row and the status written, the student list
// reloaded); each against the statements it ran, caught on their way into SQLite and run
// straight on SQLite's C API with the engine's functions (…/sqlite).
#include "benchdata.h"

#include "classes/addbooking/frmaddbooking.h"
#include "classes/view/frmviewclass.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/sql/functions.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/simplecombo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct BookingsFixture
{
    QTemporaryDir dir;
    QString path;
    qint32 cls = 0;
    qint32 booking = 0; // a confirmed booking of the class that owes something
    frmViewClass *view = nullptr;

    BookingsFixture()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           dir.filePath(QStringLiteral("config")));
        path = benchdata::OpenCopyAsProgram(dir.path(), QStringLiteral("i"));
        Global::LoadGlobalSettings();
        jet::Recordset busiest(
            Global::DbConnection(),
            QStringLiteral("SELECT TOP 1 Bookings.ClassID FROM Bookings INNER JOIN Classes ON "
                           "Bookings.ClassID = Classes.ClassID WHERE Classes.ProgramID = (SELECT "
                           "Max(ProgramID) FROM Programs) GROUP BY Bookings.ClassID ORDER BY "
                           "Count(*) DESC"));
        cls = busiest.value(0).toInt();
        jet::Recordset bookings(Global::DbConnection(),
                                QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = %1 "
                                               "AND Status = 'Confirmed' ORDER BY BookingID")
                                    .arg(cls));
        const qint32 first = bookings.eof() ? 0 : bookings.value(0).toInt();
        for (; !bookings.eof() && booking == 0; bookings.moveNext()) {
            const qint32 id = bookings.value(0).toInt();
            if (imodEnrolments::GetBookingOwing(id) != vb::Currency())
                booking = id;
        }
        // A term whose bookings are all paid: the first one is charged $55 more.
        if (booking == 0 && first != 0) {
            Global::DbConnection().execute(
                QStringLiteral("INSERT INTO Payments (BookingID, ChargeAmount, Amount, Type, "
                               "ReceiptNo, PassportFee, SessionNo) VALUES (%1, 55, 0, 'C', "
                               "'Charge', 0, 0)")
                    .arg(first));
            booking = first;
        }
        view = new frmViewClass;
        view->setMdiChild(false);
        view->load();
        view->showForm();
        view->setViewClassMode(QStringLiteral("Edit"));
        view->LoadOps(cls);
    }

    // The booking confirmed again with its balance back, and selected in the list.
    void restore() const
    {
        Global::DbConnection().execute(
            QStringLiteral("DELETE FROM Payments WHERE BookingID = %1 AND ReceiptNo = 'No Show'")
                .arg(booking));
        Global::DbConnection().execute(
            QStringLiteral("UPDATE Bookings SET Status = 'Confirmed' WHERE BookingID = %1").arg(booking));
        view->Load_Students();
        for (int r = 1; r < view->grd->rows(); ++r)
            if (view->grd->textMatrix(r, 0) == QString::number(booking))
                view->grd->setGridRow(r);
    }
};

BookingsFixture &bookingsFixture()
{
    static BookingsFixture f;
    return f;
}

int lastCount = 0;

// The class view's Add Student with the right: the shared window shown, loaded and given
// its request; then closed and destroyed.
void showAddBooking()
{
    auto *adder = ui::Forms::shared<frmAddBooking>();
    adder->setMdiChild(false);
    adder->showForm();
    adder->LoadUp(1, bookingsFixture().cls, 0, QString(), nullptr);
    lastCount = adder->cbo->count();
    adder->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// No Show on the selected booking, its balance cleared.
void markNoShow()
{
    bookingsFixture().view->cmdNoShow_Click();
    lastCount = bookingsFixture().view->grd->rows() - 1;
}

// Runs one operation, answering Yes to the balance question; another box fails it.
bool onceWithYes(benchmark::State &state, const std::function<void()> &operation, bool question)
{
    ui::DialogScript script(ui::DialogScript::Mode::Record);
    if (question)
        script.answer(ui::vbYes);
    operation();
    if (!script.failures().isEmpty() || script.shown().size() != (question ? 1 : 0)) {
        static std::string why;
        why = "unexpected boxes: " + std::to_string(script.shown().size());
        state.SkipWithError(why.c_str());
        return false;
    }
    return true;
}

void ShowAddBooking_engine(benchmark::State &state)
{
    bookingsFixture();
    for (auto _ : state)
        if (!onceWithYes(state, showAddBooking, false))
            break;
    state.counters["students"] = double(lastCount);
}
BENCHMARK(ShowAddBooking_engine)->Name("ShowAddBooking/engine")->Unit(benchmark::kMillisecond);

void NoShowWithBalance_engine(benchmark::State &state)
{
    if (bookingsFixture().booking == 0) {
        state.SkipWithError("no booking with a balance");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bookingsFixture().restore();
        state.ResumeTiming();
        if (!onceWithYes(state, markNoShow, true))
            break;
    }
    state.counters["rows"] = double(lastCount);
}
BENCHMARK(NoShowWithBalance_engine)->Name("NoShowWithBalance/engine")->Unit(benchmark::kMillisecond);

// The statements of one run, asked again of SQLite directly (writes in a transaction
// that is rolled back, so every run finds the same rows).
void runOnSqlite(benchmark::State &state, const std::function<void()> &operation, bool question)
{
    bookingsFixture();
    if (question)
        bookingsFixture().restore();
    benchdata::StatementCatcher::Start();
    const bool ok = onceWithYes(state, operation, question);
    std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
    if (!ok)
        return;
    std::vector<std::string> run;
    for (const std::string &s : statements)
        if (s.rfind("BEGIN", 0) != 0 && s.rfind("COMMIT", 0) != 0 && s.rfind("SAVEPOINT", 0) != 0 &&
            s.rfind("RELEASE", 0) != 0 && s.rfind("ROLLBACK", 0) != 0)
            run.push_back(s);
    run.insert(run.begin(), "BEGIN IMMEDIATE");
    run.push_back("ROLLBACK");
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(bookingsFixture().path).constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    jet::sql::registerFunctions(db);
    for (auto _ : state) {
        static std::string failure;
        failure = benchdata::RunStatements(db, run);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
    }
    sqlite3_close_v2(db);
    state.counters["statements"] = double(run.size() - 2);
}

void ShowAddBooking_sqlite(benchmark::State &state)
{
    runOnSqlite(state, showAddBooking, false);
}
BENCHMARK(ShowAddBooking_sqlite)->Name("ShowAddBooking/sqlite")->Unit(benchmark::kMillisecond);

void NoShowWithBalance_sqlite(benchmark::State &state)
{
    runOnSqlite(state, markNoShow, true);
}
BENCHMARK(NoShowWithBalance_sqlite)->Name("NoShowWithBalance/sqlite")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv);
}
