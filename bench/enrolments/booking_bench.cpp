// The booking window, attendance by date and the quick launch on the big data file, as the
// program runs them (…/engine), against the same statements run straight on SQLite's C API
// (…/sqlite):
//   OpenBookingWindow  a new booking window loaded with the booking of a family that has the
//                      most payment rows: the boxes, the related enrolments, the payments
//   MarkByDate         the bookings of a student on a session date and the marking of one
//                      (a new attendance row) in one transaction; the row is taken away
//                      again outside the timing
//   BarcodeLookup      the student of a barcode
#include "benchdata.h"

#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/imoddata.h"
#include "enrolments/attendance.h"
#include "enrolments/booking/frmbooking.h"
#include "enrolments/bookingdetails.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>

namespace {

// Holds what the benchmarks share: an open copy of the data file and the rows they work on, all
// looked up once in the constructor. An id whose query finds no row stays 0.
struct BookingFixture
{
    // QTemporaryDir deletes its folder when destroyed. The fixture is a static, so the copy lasts
    // until the program ends.
    QTemporaryDir dir;
    QString path;
    qint32 booking = 0;
    qint32 markBooking = 0;
    qint32 markStudent = 0;
    QDateTime markDate;
    QString barcode;

    BookingFixture()
    {
        // Has to come first, because the settings load and the lookups below need the program's
        // connection. The returned path lets the SQLite half open the same file by itself.
        path = benchdata::OpenCopyAsProgram(dir.path());
        Global::CentreSettings().LoadSettingsFromDb();
        booking = first(QStringLiteral(
                            "SELECT TOP 1 Payments.BookingID FROM Payments INNER JOIN (Bookings "
                            "INNER JOIN Students ON Bookings.StudentID = Students.StudentID) ON "
                            "Payments.BookingID = Bookings.BookingID WHERE Students.Family <> 0 "
                            "GROUP BY Payments.BookingID ORDER BY Count(*) DESC"))
                      .toInt();
        markBooking = first(QStringLiteral("SELECT Max(BookingID) FROM Bookings WHERE Status = "
                                           "'Confirmed'"))
                          .toInt();
        markStudent = imodEnrolments::GetBookingStudentID(markBooking);
        // The date comes from the class of markBooking itself, so booking, student and date belong
        // together.
        markDate = imodEnrolments::GetSessionDate(imodEnrolments::GetBookingClassID(markBooking), 2);
        barcode = first(QStringLiteral("SELECT Max(Barcode) FROM Students WHERE Barcode <> ''"))
                      .toString();
    }
    // Gives the first column of the first row, or an invalid QVariant when there is no row, which
    // toInt() turns into 0 and toString() into an empty string.
    static QVariant first(const QString &sql)
    {
        jet::Recordset rs(Global::DbConnection(), sql);
        return rs.eof() ? QVariant() : rs.value(0);
    }
    static void run(const QString &sql) { imodData::ExecSQL(sql, false); }
    void forgetMark()
    {
        // Payments go first because the subquery finds them through their Attend rows. With the
        // two deletes swapped it would match nothing and the payments would stay behind.
        run(QStringLiteral("DELETE FROM Payments WHERE AttendanceID IN (SELECT AttendanceID FROM "
                           "Attend WHERE BKID = %1)")
                .arg(markBooking));
        run(QStringLiteral("DELETE FROM Attend WHERE BKID = %1").arg(markBooking));
    }
};

BookingFixture &bookingFixture()
{
    // Built on the first call, so the file is copied only once a benchmark body runs, not at
    // registration. Later benchmarks get the same object, with whatever changes earlier ones left
    // in the file.
    static BookingFixture f;
    return f;
}

void registerPair(const std::string &name, std::function<void(BookingFixture &)> prepare,
                  std::function<void(BookingFixture &)> run)
{
    // The lambda captures by value because it runs after registerPair has returned.
    benchmark::RegisterBenchmark((name + "/engine").c_str(), [=](benchmark::State &state) {
        BookingFixture &f = bookingFixture();
        for (auto _ : state) {
            state.PauseTiming();
            prepare(f);
            state.ResumeTiming();
            run(f);
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/sqlite").c_str(), [=](benchmark::State &state) {
        BookingFixture &f = bookingFixture();
        // Runs before the catcher starts, so the clean-up statements are not part of the replay.
        // The single run that follows really changes the file.
        prepare(f);
        benchdata::StatementCatcher::Start();
        run(f);
        const std::vector<std::string> statements = benchdata::StatementCatcher::Stop();
        sqlite3 *db = nullptr;
        // A second connection to the file, beside the program's own, which stays open. The busy
        // timeout makes it wait up to 5 seconds for a lock instead of failing at once.
        sqlite3_open_v2(QFile::encodeName(f.path).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_busy_timeout(db, 5000);
        for (auto _ : state) {
            // ROLLBACK drops what the replay wrote inside this transaction, so a caught insert
            // does not pile up round after round. Both statements fall within the measured time.
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            benchmark::DoNotOptimize(benchdata::RunStatements(db, statements));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
        state.counters["statements"] = double(statements.size());
    })->Unit(benchmark::kMillisecond);
}

void registerAll()
{
    registerPair(
        "OpenBookingWindow", [](BookingFixture &) {},
        [](BookingFixture &f) {
            auto *w = new frmBooking;
            w->LoadUp(f.booking);
            w->unload();
        });
    registerPair(
        "MarkByDate", [](BookingFixture &f) { f.forgetMark(); },
        [](BookingFixture &f) {
            QListWidget list;
            // Filled by the listing and keyed by BookingID. The marking passes on the text found
            // for markBooking, which is empty if the booking was not listed, so the listing must
            // come first.
            QHash<qint32, QString> listed;
            imodEnrolments::ListBookingsOnDate(f.markStudent, f.markDate, &list, &listed);
            imodEnrolments::MarkAttendanceOnDate(f.markBooking, f.markStudent, f.markDate,
                                                 QStringLiteral("Attended"),
                                                 listed.value(f.markBooking));
        });
    registerPair(
        "BarcodeLookup", [](BookingFixture &) {},
        [](BookingFixture &f) {
            // Keeps the compiler from dropping a lookup whose result is otherwise unused.
            benchmark::DoNotOptimize(imodEnrolments::FindStudentByBarcode(f.barcode));
        });
}

} // namespace

int main(int argc, char **argv)
{
    return benchdata::RunBenchmarkProgram(argc, argv, registerAll);
}
