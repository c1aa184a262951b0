// The student look-ups, opening the record window of the busiest student (every
// history grid filled) and saving a student, on the big data file. Each "X/engine"
// has a twin "X/sqlite" that runs the statements SQLite received for one X.
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/upgrade.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/simplecombo.h"
#include "students/details/bookingactions.h"
#include "students/details/frmstudentdetails.h"
#include "students/imodstudents.h"
#include "students/studentrecord.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

sqlite3 *handle()
{
    return Global::DbConnection().handle();
}

// Gives the first column of the first row as text, or an empty string on a failed prepare, no row
// or NULL. Callers that need a number pass it to std::stoi, which throws on the empty string.
std::string firstValue(const char *sql)
{
    sqlite3_stmt *st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(handle(), sql, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char *t = sqlite3_column_text(st, 0))
            out = reinterpret_cast<const char *>(t);
    // Also reached when the prepare failed; finalizing a null statement does nothing.
    sqlite3_finalize(st);
    return out;
}

// The keys that the look-ups and actions are run with, chosen once so that every benchmark works
// on the same student, program and booking. The booking is looked up by the student's id, so the
// student has to be found first.
struct Fixture
{
    QTemporaryDir dir;
    qint32 student = 0; // the student with the most bookings
    qint32 program = 0;
    qint32 booking = 0; // a booking of the busiest student
    QString name, barcode;

    Fixture()
    {
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        const QString path = benchdata::OpenCopyAsProgram(dir.path());
        student = std::stoi(firstValue("SELECT StudentID FROM Bookings GROUP BY StudentID ORDER "
                                       "BY Count(*) DESC LIMIT 1"));
        // The highest program id, picked without regard to the student, so CountBookingsInProgram
        // may well have nothing to count.
        program = std::stoi(firstValue("SELECT Max(ProgramID) FROM Programs"));
        // The joined string is a temporary that lives until the whole expression ends, so its
        // c_str() stays valid throughout the firstValue call.
        booking = std::stoi(firstValue(
            ("SELECT Max(BookingID) FROM Bookings WHERE StudentID = " + std::to_string(student))
                .c_str()));
        name = imodStudents::GetStudentName(student);
        // Blank barcodes are left out so that the look-up has something to find. If no student has
        // one, this stays an empty string and nothing throws, as no number is made of it.
        barcode = QString::fromStdString(
            firstValue("SELECT Barcode FROM Students WHERE Barcode IS NOT NULL AND Barcode <> '' "
                       "ORDER BY StudentID DESC LIMIT 1"));
    }
};

// Built on the first call. The benchmarks call it before their loops, which keeps opening the file
// out of the timing.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Runs the work once with the catcher on and gives the statements SQLite received.
std::vector<std::string> statementsOf(const std::function<void()> &work)
{
    benchdata::StatementCatcher::Start();
    work();
    return benchdata::StatementCatcher::Stop();
}

// Runs the statements in the order given on the program's own connection, so a transaction begun
// by one still holds for those after it. Rows are stepped through but not read, and a statement
// that does not prepare is passed over.
void replay(const std::vector<std::string> &statements)
{
    for (const std::string &sql : statements) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(handle(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
        }
        sqlite3_finalize(st);
    }
}

// Registers the work twice, each lambda with its own copy. The SQLite twin first runs the work
// once untimed, so any rows it writes are already in the copy when the replay begins, and the
// replay then writes them again in each iteration.
void registerPair(const std::string &name, std::function<void()> work)
{
    benchmark::RegisterBenchmark((name + "/engine").c_str(),
                                 [work](benchmark::State &state) {
                                     fixture();
                                     for (auto _ : state)
                                         work();
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(),
                                 [work](benchmark::State &state) {
                                     fixture();
                                     const auto statements = statementsOf(work);
                                     for (auto _ : state)
                                         replay(statements);
                                     state.counters["statements"] = double(statements.size());
                                 })
        ->Unit(benchmark::kMillisecond);
}

// For setting up rows outside the timing: the text goes straight to SQLite, without the Jet
// connection's execute.
void exec(const std::string &sql)
{
    sqlite3_exec(handle(), sql.c_str(), nullptr, nullptr, nullptr);
}

// A copy of the busiest student with all of its bookings, made on SQLite directly
// outside the timing; gives its StudentID.
qint32 copyOfBusiestStudent()
{
    exec("INSERT INTO Students ([First Name], [Last Name], Student, Employee, Vendor, Special) "
         "VALUES ('Bench', 'Delete', 'Y', 'N', 'N', 'N')");
    // Read before the bookings are inserted, because each insert on the connection replaces this
    // value. It serves as the StudentID, which relies on that column being the table's row id.
    const qint32 id = qint32(sqlite3_last_insert_rowid(handle()));
    // The new id stands as a constant in the SELECT, so if student 17 is copied to 900, each
    // booking of 17 gains a twin under 900 with the same class, status and amount owing. BookingID
    // is not listed and so is not copied.
    exec("INSERT INTO Bookings (StudentID, ClassID, Status, Owing) SELECT " + std::to_string(id) +
         ", ClassID, Status, Owing FROM Bookings WHERE StudentID = " +
         std::to_string(fixture().student));
    return id;
}

// Deleting a student with the busiest student's bookings: the engine's deletion
// against the same rows removed by SQLite directly in one transaction.
void registerDeletion()
{
    // Not made with registerPair, because each iteration uses up its student: a fresh copy with a
    // new id is needed every time, made while the timing is paused.
    benchmark::RegisterBenchmark("DeleteStudentWithBookings/engine",
                                 [](benchmark::State &state) {
                                     fixture();
                                     for (auto _ : state) {
                                         state.PauseTiming();
                                         const qint32 id = copyOfBusiestStudent();
                                         state.ResumeTiming();
                                         // CountStudentBookings is evaluated as an argument after
                                         // the timing has resumed, so its query is part of the
                                         // measured deletion.
                                         imodStudents::DeleteStudentRecord(
                                             id, QStringLiteral("Bench Delete"),
                                             QStringLiteral("i"), QString(),
                                             imodEnrolments::CountStudentBookings(id));
                                     }
                                 })
        ->Unit(benchmark::kMillisecond);
    // The statements are written out by hand here, since caught ones would carry the id of a
    // student already deleted.
    benchmark::RegisterBenchmark(
        "DeleteStudentWithBookings/sqlite",
        [](benchmark::State &state) {
            fixture();
            for (auto _ : state) {
                state.PauseTiming();
                const std::string id = std::to_string(copyOfBusiestStudent());
                state.ResumeTiming();
                // BEGIN and COMMIT are in the same list as the deletions, so the whole is one
                // transaction with a single commit. The bookings go before the student they belong
                // to. The DeleteLog row stays, so that table grows by one row per iteration.
                replay({"BEGIN", "SELECT StudentID FROM Students WHERE StudentID = " + id,
                        "INSERT INTO DeleteLog (LogTime, Record, Action, UserID) VALUES "
                        "('2026/01/01 10:00:00 AM', 'Bench Delete', 'Delete Student', 'I')",
                        "DELETE FROM Bookings WHERE StudentID = " + id,
                        "DELETE FROM Students WHERE StudentID = " + id, "COMMIT"});
            }
        })
        ->Unit(benchmark::kMillisecond);
}

void registerAll()
{
    using namespace imodStudents;
    // Gives the fixture only when called, so the lambdas below can be built and registered without
    // opening the file. It captures nothing, so copying it into each of them costs nothing.
    auto f = [] { return &fixture(); };
    // Each entry becomes an engine and SQLite pair. DoNotOptimize keeps the compiler from dropping
    // a call whose result is not used. The GetFamilyContactName entry measures two look-ups, as it
    // asks for the family id first.
    const std::pair<const char *, std::function<void()>> lookups[] = {
        {"GetStudentName", [f] { benchmark::DoNotOptimize(GetStudentName(f()->student)); }},
        {"GetStudentListName", [f] { benchmark::DoNotOptimize(GetStudentListName(f()->student)); }},
        {"GetStudentIDByName", [f] { benchmark::DoNotOptimize(GetStudentIDByName(f()->name)); }},
        {"GetStudentIDByBarcode",
         [f] { benchmark::DoNotOptimize(GetStudentIDByBarcode(f()->barcode)); }},
        {"GetStudentBalance", [f] { benchmark::DoNotOptimize(GetStudentBalance(f()->student)); }},
        {"GetOverdueAmount", [f] { benchmark::DoNotOptimize(GetOverdueAmount(f()->student)); }},
        {"GetProgramHistory", [f] { benchmark::DoNotOptimize(GetProgramHistory(f()->student)); }},
        {"CountBookingsInProgram",
         [f] { benchmark::DoNotOptimize(CountBookingsInProgram(f()->student, f()->program)); }},
        {"CountNoShows", [f] { benchmark::DoNotOptimize(CountNoShows(f()->student)); }},
        {"GetFamilyContactName",
         [f] { benchmark::DoNotOptimize(GetFamilyContactName(GetFamilyID(f()->student))); }},
    };
    // registerPair takes the work by value, so the benchmarks do not depend on this array, which
    // is gone when registerAll returns.
    for (const auto &[name, work] : lookups)
        registerPair(std::string("Lookup.") + name, work);

    // Loading and unloading are timed together, with a new window for every iteration.
    registerPair("OpenBusiestRecord", [f] {
        ui::DialogScript quiet(ui::DialogScript::Mode::Record);
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(f()->student, nullptr, QStringLiteral("i"));
        w->unload();
    });
    registerPair("FillStudentSearch", [] {
        ui::SimpleCombo list;
        benchmark::DoNotOptimize(
            imodStudents::FillPersonCombo(&list, true, false, false, false, false));
    });
    // One iteration is two status changes on the same booking, the second with the two statuses of
    // the first swapped round, so the figures cover both directions.
    registerPair("ConfirmAndMakeTentative", [f] {
        ChangeBookingStatus(f()->booking, QStringLiteral("Confirmed"), QStringLiteral("Tentative"));
        ChangeBookingStatus(f()->booking, QStringLiteral("Tentative"), QStringLiteral("Confirmed"));
    });
    // A default Currency is zero, so there is no balance for the no-show to clear. The same
    // booking is used in every iteration.
    registerPair("NoShowWithoutBalance", [f] {
        benchmark::DoNotOptimize(RecordNoShow(f()->booking, f()->student, vb::Currency()));
    });
    // The charge is inserted inside the work, so it counts in the engine's time and is among the
    // statements that the SQLite twin replays.
    registerPair("NoShowClearingBalance", [f] {
        // A charge of 5 first, so that every no-show clears the balance it was shown.
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO Payments (BookingID, SID, ChargeAmount, ReceiptNo, Type) "
                           "VALUES (%1, %2, 5, 'Charge', 'C');")
                .arg(f()->booking)
                .arg(f()->student));
        // Asked after the charge is in, so the amount includes it. Without a balance to give,
        // value_or passes zero, as in the benchmark above.
        const auto balance = NoShowBalance(f()->booking);
        benchmark::DoNotOptimize(RecordNoShow(f()->booking, f()->student,
                                              balance.value_or(vb::Currency())));
    });
    registerDeletion();
    // Reads the student and saves the same texts, family and barcode back, so the reading is part
    // of the measured time. The family goes over as text: 42 becomes "42". Fields of StudentEdits
    // not set here keep their defaults.
    registerPair("SaveStudent", [f] {
        const StudentDetails d = ReadStudentDetails(f()->student);
        StudentEdits edits;
        edits.texts = d.texts;
        edits.familyTag = QString::number(d.family);
        edits.barcode = d.barcode;
        benchmark::DoNotOptimize(SaveStudentDetails(f()->student, edits));
    });
}

} // namespace

// registerAll is handed over as a function, because the names and lambdas are put together at run
// time and not by the BENCHMARK macros.
int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
