#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "datafile/programoverlink.h"
#include "enrolments/bookingdetails.h"
#include "enrolments/cancellation.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "money/payments.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/ui/simplecombo.h"
#include "students/families.h"
#include "students/imodstudents.h"
#include "students/studentrecord.h"
#include "timetable/classes.h"
#include "timetable/fixture/timetablefixture.h"

#include <QComboBox>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <functional>
#include <numeric>
#include <sqlite3.h>

using namespace imodStudents;

namespace {

class StudentLookups : public TimetableTest
{
protected:
    void charge(qint32 student, qint32 booking, const QString &type, vb::Currency charged,
                vb::Currency paid, vb::Currency discount = {}, vb::Currency discountTax = {})
    {
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, "
                            "DiscountAmount, DiscountGST, [Date]) VALUES (%1, %2, %3, %4, %5, %6, "
                            "%7, #2026-02-02#)")
                 .arg(booking)
                 .arg(student)
                 .arg(Global::SqlText(type), Global::SqlNumber(charged), Global::SqlNumber(paid),
                      Global::SqlNumber(discount), Global::SqlNumber(discountTax)));
    }

    // `rows` other students' bookings (keys from 900001), spread over 40 classes of nobody's,
    // each with a long description: the bookings' trees deep without the students' rows.
    void addOthersBookings(int rows)
    {
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
                  QByteArray::number(rows) +
                  ") INSERT INTO Bookings (StudentID, ClassID, Status, Description) SELECT "
                  "900000 + k, 900000 + k % 40, 'Confirmed', printf('%.200c', 'x') FROM n;");
    }

    // Another workstation's `rows` payments of students of its own, its `save`th save (receipts
    // and bookings of each save apart from the others').
    void addOthersPayments(int save, int rows)
    {
        for (int i = 0; i < rows; ++i)
            execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, Amount, "
                                         "[Date], ReceiptNo, ReceivedFrom) VALUES (%1, %2, 'P', 1, "
                                         "#2026-03-03#, '%3', '%4')")
                              .arg(5000 + save * 100 + i)
                              .arg(800000 + i)
                              .arg(9000 + save * 100 + i)
                              .arg(QString(150, QLatin1Char('y'))));
    }

    // A booking and its payment as the payment window saves them (the next receipt number,
    // the booking, its payment, in one transaction); the new booking's key.
    static qint32 saveBookingAndPayment(qint32 who, qint32 where)
    {
        Global::DbTransaction transaction;
        const qint32 receipt = imodMoney::TakeNextReceiptNo();
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status, "
                           "Description) VALUES (%1, %2, 0, 'Confirmed', 'desk save')")
                .arg(who)
                .arg(where));
        const qint32 booking = jet::Recordset(Global::DbConnection(),
                                              QStringLiteral("SELECT Max(BookingID) FROM Bookings"))
                                   .value(0)
                                   .toInt();
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO Payments (BookingID, SID, [Time], [Date], Amount, "
                           "Method, Type, ReceiptNo) VALUES (%1, %2, Now(), Date(), 10, "
                           "'Cash', 'Payment', '%3')")
                .arg(booking)
                .arg(who)
                .arg(receipt));
        transaction.commit();
        return booking;
    }

    struct Desk
    {
        qint32 program, klass, student;
    };
    // A program, a class of it and a student with three bookings in others of its classes, the
    // receipt counter at 5000; others' rows with long dates, times and receipt numbers: the
    // payments' table and those indexes three levels deep.
    Desk deskAmongDeepTrees()
    {
        const qint32 program = addProgram(QStringLiteral("Term 1"));
        const qint32 klass = addClass(program);
        const qint32 student = addStudent(QStringLiteral("Kim"), QStringLiteral("Ng"));
        exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 5000"));
        addOthersBookings(8000);
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 8000) "
                  "INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, [Date], "
                  "[Time], ReceiptNo, Method, ReceivedFrom) SELECT k, 900000 + k, 'P', 5, 5, "
                  "printf('2026-02-02 %0120d', k), printf('2026-02-02 10:00:00 %0120d', k), "
                  "printf('%0150d', k), 'Cash', printf('%.200c', 'x') FROM n;");
        // Others' classes with long descriptions and end dates: the classes' trees three
        // levels deep too (the booking reads go through them; the save writes none of them).
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 6000) "
                  "INSERT INTO Classes (ProgramID, Description, EndDate) SELECT 900000 + k % 40, "
                  "printf('%0150d', k), printf('2026-04-10 %0150d', k) FROM n;");
        for (int i = 0; i < 3; ++i)
            addBooking(addClass(program), student);
        return {program, klass, student};
    }

    // What a desk's first booking save read under its write lock, and the booking's key.
    struct FirstSave
    {
        qint32 booking;
        jet::LinkCounts underLock;
    };
    // The desk's first write (a change written on its own), the booking window's reads and its
    // first booking save with its payment, another workstation saving before the reads and
    // again before the save.
    FirstSave firstBookingSaveBesideOthers(jet::SlowLink &link,
                                           ovix::test::ProgramOverSlowLink &over, const Desk &desk,
                                           const std::function<void()> &othersSave)
    {
        exec(QStringLiteral("UPDATE Students SET Postcode = '1' WHERE StudentID = %1")
                 .arg(desk.student));
        over.elsewhere(othersSave);
        imodEnrolments::ReadEnrolmentWarnings(desk.student);
        imodEnrolments::ReadEnrolmentClashes(desk.student, desk.klass, desk.program);
        over.elsewhere(othersSave);
        link.takeWriteLockCounts();
        const qint32 booking = saveBookingAndPayment(desk.student, desk.klass);
        return {booking, link.takeWriteLockCounts()};
    }

    // SQLite's own SQL run by another workstation, on a connection of its own.
    void runSqliteElsewhere(const QByteArray &sql)
    {
        sqlite3 *elsewhere = nullptr;
        ASSERT_EQ(sqlite3_open_v2(dataFile.toUtf8().constData(), &elsewhere, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        const auto close = qScopeGuard([elsewhere] { sqlite3_close(elsewhere); });
        EXPECT_EQ(sqlite3_exec(elsewhere, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    }

    // The read round trips of a window's reads (`reads`, which read `quick` on a quick link)
    // over a 6 ms link, each time just after another workstation changed the person `changed`:
    // statement after statement, then run by `inWaves` (the window's reads together).
    ovix::test::ReadRounds
    roundsAfterOthersCommit(qint32 changed, const QStringList &quick,
                            const std::function<QStringList()> &reads,
                            const std::function<void(const std::function<void()> &)> &inWaves)
    {
        int postcode = 0;
        return ovix::test::ReadRoundsAfterOthersCommit(
            dataFile,
            [&] {
                execElsewhere(
                    QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE StudentID = %2")
                        .arg(++postcode)
                        .arg(changed));
            },
            quick, reads, inWaves);
    }

    static QString integrity()
    {
        sqlite3_stmt *check = nullptr;
        QString result;
        if (sqlite3_prepare_v2(Global::DbConnection().handle(), "PRAGMA integrity_check", -1,
                               &check, nullptr) == SQLITE_OK &&
            sqlite3_step(check) == SQLITE_ROW)
            result =
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)));
        sqlite3_finalize(check);
        return result;
    }
};

} // namespace

TEST_F(StudentLookups, NamesAndPickListTextsRoundTrip)
{
    const qint32 john = addStudent(QStringLiteral("John"), QStringLiteral("Smith"));
    const qint32 quoted = addStudent(QStringLiteral("Mary \"M\""), QStringLiteral("O'Brien"));
    EXPECT_EQ(GetStudentName(john), QStringLiteral("John Smith"));
    EXPECT_EQ(GetStudentName(999), QString());
    EXPECT_EQ(GetStudentListName(john), QStringLiteral("Smith, John (SID#%1)").arg(john));
    EXPECT_EQ(GetStudentListName(999), QString());

    EXPECT_EQ(GetStudentListName(quoted),
              QStringLiteral("O'Brien, Mary \"M\" (SID#%1)").arg(quoted)); // quotes in the name
    struct Case
    {
        QString text;
        qint32 expected;
    };

    const qint32 spaced = addStudent(QStringLiteral("Ann "), QStringLiteral("de la Cruz"));
    const qint32 twin = addStudent(QStringLiteral("Mary \"M\""), QStringLiteral("O'Brien"));
    const Case names[] = {
        {QStringLiteral("mary \"m\" o'brien"), quoted}, // the first of two of one name
        {QStringLiteral("Ann  de la Cruz"), spaced},      // the first name's own blank
        {QStringLiteral("Ann de la Cruz"), 0},
        {QStringLiteral("Nobody Here"), 0},
        {QStringLiteral("Nobody"), 0},
    };
    for (const Case &c : names)
        EXPECT_EQ(GetStudentIDByName(c.text), c.expected) << c.text.toStdString();
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(quoted));
    EXPECT_EQ(GetStudentIDByName(QStringLiteral("Mary \"M\" O'Brien")), twin);
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null WHERE StudentID = %1").arg(john));
    EXPECT_EQ(GetStudentIDByName(QStringLiteral(" Smith")), 0) << "a Null part never matches";
}

// A name typed in other case is found whatever its letters (the file's "=" folds A to Z
// alone), and every character of it stands for itself: accents, marks and the engine's
// wildcards never widen the search to another person.
TEST_F(StudentLookups, ANameIsFoundInAnyCaseAndItsMarksStandForThemselves)
{
    const qint32 elodie = addStudent(QString::fromUtf8("Élodie"), QStringLiteral("Martin"));
    const qint32 zoe = addStudent(QString::fromUtf8("Zoë"), QString::fromUtf8("Ñúñez"));
    const qint32 lukasz = addStudent(QString::fromUtf8("Łukasz"), QString::fromUtf8("Øst-Żak"));
    const qint32 marked = addStudent(QStringLiteral("Al#1 [b]"), QStringLiteral("O'Neil *%_?"));
    const qint32 sofia = addStudent(QString::fromUtf8("Σοφία"), QString::fromUtf8("Φως"));
    const qint32 manyMarks = addStudent(QStringLiteral("Zed"), QString::fromUtf8("Àéîõüçñ"));
    addStudent(QStringLiteral("Bob"), QStringLiteral("Smith"));
    struct Case
    {
        const char *typed;
        qint32 expected;
    };
    const Case cases[] = {
        {"élodie martin", elodie},
        {"ÉLODIE MARTIN", elodie},
        {"ZOË ÑÚÑEZ", zoe},
        {"zoë ñúñez", zoe},
        {"łukasz øST-żak", lukasz},
        {"al#1 [B] o'neil *%_?", marked},
        {"ΣΟΦΊΑ ΦΩΣ", sofia}, // a capital sigma stands for the final one too
        {"zed ÀÉÎÕÜÇÑ", manyMarks},
        {"Elodie Martin", 0}, // an accent is a letter of its own
        {"Zoe Ñúñez", 0},
        {"B* Smith", 0}, // wildcards typed are characters
        {"B?b Smith", 0},
        {"B_b Smith", 0},
        {"Bob Sm%", 0},
        {"[B]ob Smith", 0},
        {"Al#1 [b] O'Neil 1%_?", 0},
        {"Al11 [b] O'Neil *%_?", 0},
        {"Al#1 b O'Neil *%_?", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetStudentIDByName(QString::fromUtf8(c.typed)), c.expected) << c.typed;
}

// Found in any case, a name is still sought through the name index: over a slow link a
// check reads a few pages, where a walk of these 20,000 names read some 150.
TEST_F(StudentLookups, ANameInAnyCaseIsFoundThroughTheNameIndex)
{
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 20000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Student) SELECT k + "
              "100, printf('Kim%05d', k), printf('Smith%05d', k), 'Y' FROM n;");
    const qint32 zoe = addStudent(QString::fromUtf8("Zoë"), QString::fromUtf8("Ñúñez"));
    const qint32 bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Smith"));
    jet::SlowLink link;
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    int commits = 0;
    for (const auto &[typed, expected] : {std::pair{"ZOË ÑÚÑEZ", zoe}, {"bob SMITH", bob},
                                          {"kim00007 smith00007", qint32(107)},
                                          {"Nobody Smith", qint32(0)}}) {
        // Another workstation's commit: nothing read before is kept.
        over.elsewhere([&] {
            execElsewhere(QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE StudentID = "
                                         "101")
                              .arg(++commits));
        });
        link.takeHoldReads();
        EXPECT_EQ(GetStudentIDByName(QString::fromUtf8(typed)), expected) << typed;
        const std::vector<int> reads = link.takeHoldReads();
        const int total = std::accumulate(reads.begin(), reads.end(), 0);
        EXPECT_LE(total, 20) << typed;
    }
}

TEST_F(StudentLookups, FamilyPassportNotesAndBarcodes)
{
    const qint32 family = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 child = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    exec(QStringLiteral("UPDATE Students SET Family = %1, [Parents Name] = 'Ann Lee', Barcode = "
                        "'AB\"1''2' WHERE StudentID = %2")
             .arg(family)
             .arg(child));
    EXPECT_EQ(GetFamilyID(child), family);
    EXPECT_EQ(GetFamilyID(999), 0);
    EXPECT_EQ(GetAccountHolderID(child), family);
    EXPECT_EQ(GetAccountHolderID(family), family);
    EXPECT_EQ(GetFamilyContactName(family), QStringLiteral("Lee, Ann (ID#%1)").arg(family));
    EXPECT_EQ(GetFamilyContactName(0), QStringLiteral("(individual)"));
    EXPECT_EQ(GetParentsName(child), QStringLiteral("Ann Lee"));
    EXPECT_EQ(GetStudentIDByBarcode(QStringLiteral("AB\"1'2")), child);
    EXPECT_EQ(GetStudentIDByBarcode(QStringLiteral("XX")), 0);

    struct Passport
    {
        QString issued;
        QString code;
    };
    for (const Passport &p : {Passport{"1", "In"}, Passport{"2", "Out"}, Passport{"0", "None"},
                              Passport{"3", "None"}}) {
        exec(QStringLiteral("UPDATE Students SET Issued = %1 WHERE StudentID = %2")
                 .arg(p.issued)
                 .arg(child));
        EXPECT_EQ(GetPassportCode(child), p.code) << p.issued.toStdString();
    }
    EXPECT_THROW(GetPassportCode(999), std::exception) << "a missing person reaches the caller";

    struct Notes
    {
        QString sql;
        bool has;
    };
    for (const Notes &n : {Notes{"Null", false}, Notes{"''", false}, Notes{"' '", true},
                           Notes{"'Asthma'", true}}) {
        exec(QStringLiteral("UPDATE Students SET Notes = %1 WHERE StudentID = %2")
                 .arg(n.sql)
                 .arg(child));
        EXPECT_EQ(HasStudentNotes(child), n.has) << n.sql.toStdString();
    }
    EXPECT_EQ(GetStudentNotes(child), QStringLiteral("Asthma"));
}

TEST_F(StudentLookups, BalanceOverdueAndBookingOwing)
{
    addIncomeAccount();
    const qint32 student = addStudent(QStringLiteral("Kim"), QStringLiteral("Ng"));
    EXPECT_EQ(GetStudentBalance(student), vb::Currency(0));
    EXPECT_EQ(GetOverdueAmount(student), vb::Currency(0));

    const qint32 past1 = addProgram(QStringLiteral("Term 1"));
    const qint32 past2 = addProgram(QStringLiteral("Term 2"));
    const qint32 future = addProgram(QStringLiteral("Term 9"));
    exec(QStringLiteral("UPDATE Programs SET AmountOverdue = #2099-01-01# WHERE ProgramID = %1")
             .arg(future));
    const qint32 b1 = addBooking(addClass(past1), student);
    const qint32 b2 = addBooking(addClass(past2), student);
    const qint32 b3 = addBooking(addClass(future), student);
    charge(student, b1, QStringLiteral("C"), vb::Currency(100), {});
    charge(student, b1, QStringLiteral("P"), {}, vb::Currency(60), vb::Currency(10),
           vb::Currency(1));
    charge(student, b2, QStringLiteral("C"), vb::Currency(50), {});
    charge(student, b3, QStringLiteral("C"), vb::Currency(70), {});

    EXPECT_EQ(imodEnrolments::GetBookingOwing(b1), vb::Currency(29));
    EXPECT_EQ(imodEnrolments::GetBookingOwing(999), vb::Currency(0));
    EXPECT_EQ(GetStudentBalance(student), vb::Currency(149));
    EXPECT_EQ(GetOverdueAmount(student), vb::Currency(79)) << "two overdue programs, not the third";
}

TEST_F(StudentLookups, BookingCounts)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 other = addProgram(QStringLiteral("Term 2"));
    const qint32 student = addStudent(QStringLiteral("Sam"), QStringLiteral("Wu"));
    addBooking(addClass(program), student);
    EXPECT_EQ(CountBookingsInProgram(student, program), 1) << "a first booking counts";
    EXPECT_EQ(CountBookingsInProgram(student, other), 0);
    addBooking(addClass(program), student, QStringLiteral("Tentative"));
    addBooking(addClass(program), student, QStringLiteral("Waiting"));
    addBooking(addClass(other), student, QStringLiteral("No Show"));
    addBooking(addClass(other), student, QStringLiteral("No Show"));
    EXPECT_EQ(CountBookingsInProgram(student, program), 2);
    EXPECT_EQ(CountNoShows(student), 2);
    EXPECT_EQ(imodEnrolments::CountStudentBookings(student), 5);
    EXPECT_EQ(GetProgramHistory(student), QStringLiteral("Term 1"));
    exec(QStringLiteral("UPDATE Classes SET EndDate = #2030-01-01# WHERE ProgramID = %1").arg(other));
    EXPECT_EQ(GetProgramHistory(student), QStringLiteral("Term 2"));
    EXPECT_EQ(GetProgramHistory(999), QString());
    const qint32 booking = addBooking(addClass(program), student);
    EXPECT_EQ(GetStudentIDFromBooking(booking), student);
    EXPECT_EQ(GetStudentIDFromBooking(999), 0);
}

// The booking window's reads before a booking is saved, over a slow link: each read's pages
// (the student's bookings, each row on a page of its own among other students' rows, their
// ledger's rows, classes and programs) come side by side before its statement, so that a
// read holds the file for a few round trips, not one a page; the values are those read on a
// quick link, worked out here from the rows written.
TEST_F(StudentLookups, TheBookingWindowsReadsOverASlowLinkTakeAFewRoundTripsEach)
{
    addIncomeAccount();
    const qint32 student = addStudent(QStringLiteral("Kim"), QStringLiteral("Ng"));
    const qint32 elsewhere = addStudent(QStringLiteral("Al"), QStringLiteral("Bo"));
    const qint32 future = addProgram(QStringLiteral("Term 9"));
    exec(QStringLiteral("UPDATE Programs SET AmountOverdue = #2099-01-01# WHERE ProgramID = %1")
             .arg(future));
    const qint32 programs[] = {addProgram(QStringLiteral("Term 1")),
                               addProgram(QStringLiteral("Term 2")), future};
    const QString statuses[] = {QStringLiteral("Confirmed"), QStringLiteral("Tentative"),
                                QStringLiteral("Waiting"), QStringLiteral("No Show")};
    const qint32 shared = addClass(programs[0]);
    const QByteArray others = "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n "
                              "WHERE k < 12) INSERT INTO Bookings (StudentID, ClassID, Status, "
                              "Description) SELECT 900000 + k, CASE WHEN k % 3 = 0 THEN " +
                              QByteArray::number(shared) +
                              " ELSE 900000 END, 'Confirmed', printf('%.300c', 'x') FROM n;";
    int noShows = 0, inClass = 0, waitingInClass = 0, inProgram = 0;
    vb::Currency overdue;
    for (int i = 0; i < 24; ++i) {
        // Other students' bookings and ledger rows between the student's: a page each.
        // A few of them in the class the student is booked in too.
        runSqlite(others);
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 12) "
                  "INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ReceivedFrom) "
                  "SELECT 900000 + k, 900000 + k, 'C', 5, printf('%.300c', 'x') FROM n;");
        const qint32 program = i % 5 == 0 ? programs[0] : programs[i % 3];
        const QString &status = statuses[i % 4];
        const qint32 klass = i % 5 == 0 ? shared : addClass(program);
        const qint32 booking = addBooking(klass, student, status);
        charge(student, booking, QStringLiteral("C"), vb::Currency(10 + i), {});
        noShows += status == statuses[3];
        const bool enrolled = status == statuses[0] || status == statuses[1];
        inClass += klass == shared && enrolled;
        waitingInClass += klass == shared && status == statuses[2];
        inProgram += program == programs[0] && enrolled;
        if (program != future)
            overdue += vb::Currency(10 + i);
    }
    ASSERT_GT(inClass, 0);
    ASSERT_GT(waitingInClass, 0);

    struct Read
    {
        const char *name;
        std::function<QString()> read;
        QString expected;
    };
    const Read reads[] = {
        {"no shows", [&] { return QString::number(CountNoShows(student)); },
         QString::number(noShows)},
        {"overdue", [&] { return QString::number(GetOverdueAmount(student).toDouble()); },
         QString::number(overdue.toDouble())},
        {"in the class",
         [&] { return QString::number(imodEnrolments::CountBookingsInClass(student, shared)); },
         QString::number(inClass)},
        {"in the program",
         [&] { return QString::number(CountBookingsInProgram(student, programs[0])); },
         QString::number(inProgram)},
        {"waiting in the class",
         [&] { return QString::number(imodEnrolments::CountWaitListInClass(student, shared)); },
         QString::number(waitingInClass)},
        // A booking's reads in its two groups: each group's pages fetched once, not once a
        // statement.
        {"the warnings together",
         [&] {
             const auto w = imodEnrolments::ReadEnrolmentWarnings(student);
             return QString::number(w.noShows) + QLatin1Char(' ') +
                    QString::number(w.overdue.toDouble());
         },
         QString::number(noShows) + QLatin1Char(' ') + QString::number(overdue.toDouble())},
        {"the clashes together",
         [&] {
             const auto c = imodEnrolments::ReadEnrolmentClashes(student, shared, programs[0]);
             return QString::number(c.inClass) + QString::number(c.inProgram) +
                    QString::number(c.waiting);
         },
         QStringLiteral("111")},
    };
    for (const std::chrono::milliseconds perRead :
         {std::chrono::milliseconds(0), std::chrono::milliseconds(6)}) {
        jet::SlowLink link({.read = perRead});
        ovix::test::ProgramOverSlowLink over(link, dataFile);
        value(QStringLiteral("SELECT Count(*) FROM Classes"));
        for (const Read &r : reads) {
            // Another workstation's commit: nothing read before is kept.
            over.elsewhere([&] {
                execElsewhere(QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE "
                                             "StudentID = %2")
                                  .arg(&r - reads)
                                  .arg(elsewhere));
            });
            link.takeCounts();
            EXPECT_EQ(r.read(), r.expected) << r.name << " over " << perRead.count() << " ms";
            // Before: 29 to 52 round trips a read, one a page of its rows; now a few for each
            // level of the trees it goes through.
            const int rounds = link.takeCounts().readRounds;
            if (perRead.count() > 0) {
                EXPECT_LE(rounds, 18) << r.name;
            }
        }
    }
}

// A booking reads its clashes again inside its write. Over a slow link that read holds the
// write lock for no round trip when no other workstation committed since the check before
// it, and for a few when one did, the pages fetched side by side; and it reads the file as
// that commit left it (no page kept from before is taken for the file's).
TEST_F(StudentLookups, TheClashesReadAgainInsideTheBookingsWriteTakeFewRoundTripsUnderItsLock)
{
    const qint32 student = addStudent(QStringLiteral("Kim"), QStringLiteral("Ng"));
    const qint32 earlier = addProgram(QStringLiteral("Term 1"));
    const qint32 program = addProgram(QStringLiteral("Term 2"));
    const qint32 klass = addClass(program);
    const qint32 other = addClass(program, QStringLiteral("Level 2"));
    for (int i = 0; i < 24; ++i) {
        // Other students' bookings between the student's: a page each.
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 12) "
                  "INSERT INTO Bookings (StudentID, ClassID, Status, Description) SELECT 900000 "
                  "+ k, " +
                  QByteArray::number(i % 3 == 0 ? klass : 900000) +
                  ", 'Confirmed', printf('%.300c', 'x') FROM n;");
        addBooking(addClass(earlier), student);
    }
    // What another workstation commits before each write, and the clashes found in it.
    const struct
    {
        const char *name;
        QString elsewhere;
        const char *clashes; // in the class, in the program, waiting
    } rounds[] = {
        {"another student changed",
         QStringLiteral("UPDATE Bookings SET Status = 'Tentative' WHERE StudentID = 900001"), "000"},
        {"put on the class's waiting list",
         QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, %2, "
                        "'Waiting')")
             .arg(student)
             .arg(klass),
         "001"},
        {"enrolled in another class of the program",
         QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, %2, "
                        "'Confirmed')")
             .arg(student)
             .arg(other),
         "011"},
        {"enrolled in the class",
         QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, %2, "
                        "'Tentative')")
             .arg(student)
             .arg(klass),
         "111"},
    };
    const auto clashes = [&] {
        const auto c = imodEnrolments::ReadEnrolmentClashes(student, klass, program);
        return QString::number(c.inClass) + QString::number(c.inProgram) +
               QString::number(c.waiting);
    };
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    // The connection's first write, as the booking window's before a booking.
    exec(QStringLiteral("UPDATE Students SET Postcode = '1' WHERE StudentID = %1").arg(student));
    QString before = QStringLiteral("000");
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.name);
        for (const bool committedBetween : {false, true}) {
            EXPECT_EQ(clashes(), before); // the check before the write
            if (committedBetween) {
                over.elsewhere([&] { execElsewhere(r.elsewhere); });
                before = QLatin1String(r.clashes);
            }
            Global::DbTransaction write;
            link.takeWriteLockCounts();
            EXPECT_EQ(clashes(), before);
            // Nothing read under the lock when no commit came since the check; after one,
            // the pages fetched side by side, a few round trips (one a page: 8).
            EXPECT_LE(link.takeWriteLockCounts().readRounds, committedBetween ? 5 : 0);
            write.rollback();
        }
    }
}

// A desk's first booking save over a slow link, as the payment window writes it (the next
// receipt number, the booking, its payment, in one transaction), after the booking window's
// reads and with other workstations saving the same before and between: under its write
// lock the pages it goes through (the receipt counter's, the ways down the bookings' and the
// payments' trees, where the others' rows went since) come side by side, a few round trips,
// not a tree after the other a level a round trip; what it writes is what a quick link
// writes.
TEST_F(StudentLookups, AFirstBookingSaveWithItsPaymentReadsFewRoundTripsUnderItsLock)
{
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 klass = addClass(program);
    const qint32 student = addStudent(QStringLiteral("Kim"), QStringLiteral("Ng"));
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 5000"));
    // Other students' bookings and ledger rows: trees two levels deep.
    addOthersBookings(900);
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 900) "
              "INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, [Date], [Time], "
              "ReceiptNo, Method, ReceivedFrom) SELECT k, 900000 + k, 'P', 5, 5, '2026-02-02', "
              "'2026-02-02 10:00:00', 1000 + k, 'Cash', printf('%.200c', 'x') FROM n;");
    for (int i = 0; i < 3; ++i)
        addBooking(addClass(program), student);
    // Another workstation's saves: a booking and payment of a student of its own each.
    int othersSaved = 0;
    const auto othersSave = [&] { addOthersPayments(othersSaved++, 40); };
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    value(QStringLiteral("SELECT TOP 1 StudentID FROM Bookings ORDER BY BookingID DESC"));
    const auto [booking, underLock] =
        firstBookingSaveBesideOthers(link, over, {program, klass, student}, othersSave);
    // The pages out of date since the reads, fetched at the lock; the new pages they point to
    // beside the ends of the trees of the tables read (the payments' with the bookings');
    // the receipt counter's page; the neighbours of the class's full index leaf that the
    // booking splits; the leaf of the student's payments; the journal's look past its end:
    // 6, where 9 (the table of counters, each neighbour, each level of the payments' trees
    // one after the other).
    EXPECT_LE(underLock.readRounds, 6) << underLock.reads << " reads under the write lock";
    // What it wrote, as a quick link writes it.
    EXPECT_EQ(value(QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1").arg(booking)).toInt(),
              student);
    EXPECT_EQ(value(QStringLiteral("SELECT ReceiptNo FROM Payments WHERE BookingID = %1").arg(booking)).toString(),
              QStringLiteral("5000"));
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 5001);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Count(*) FROM Payments WHERE [Date] = #2026-03-03#")).toInt(), 80);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

TEST(StudentAges, AgeTextsAndYears)
{
    struct Case
    {
        QDate born;
        QDate today;
        QString text;
    };
    const Case cases[] = {
        {{2023, 1, 15}, {2025, 12, 20}, QStringLiteral("35m")},     // 2 years 11 months
        {{2022, 3, 10}, {2025, 10, 1}, QStringLiteral("3\u00bd")},  // 3 years 7 months
        {{2022, 3, 10}, {2025, 9, 30}, QStringLiteral("3")},        // 3 years 6 months
        {{2008, 1, 5}, {2025, 10, 20}, QStringLiteral("17\u00bd")}, // 17 years 9 months
        {{2007, 10, 20}, {2025, 10, 20}, QStringLiteral("18")},
        {{2025, 1, 31}, {2025, 2, 1}, QStringLiteral("1m")},
        {{2026, 5, 1}, {2025, 2, 1}, QStringLiteral("-15m")}, // born in the future
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetAgeText(c.born, c.today), c.text) << c.born.toString().toStdString();

    EXPECT_EQ(GetAgeYears({2015, 6, 10}, {2025, 6, 9}), 9);
    EXPECT_EQ(GetAgeYears({2015, 6, 10}, {2025, 6, 10}), 10);
    EXPECT_EQ(GetAgeYears({2016, 2, 29}, {2025, 2, 28}), 8) << "29 February falls on 1 March";
    EXPECT_EQ(GetAgeYears({2016, 2, 29}, {2025, 3, 1}), 9);
    EXPECT_EQ(GetAgeYears({2016, 2, 29}, {2024, 2, 29}), 8);
}

TEST(StudentDates, TypedDatesFollowTheDateFormat)
{
    const QString saved = Global::DateFormat;
    Global::DateFormat = QStringLiteral("dd/mm/yyyy");
    EXPECT_EQ(ParseDateText(QStringLiteral("03/04/2010")), QDate(2010, 4, 3));
    EXPECT_EQ(ParseDateText(QStringLiteral("3/4/2010")), QDate(2010, 4, 3));
    EXPECT_FALSE(ParseDateText(QStringLiteral("31/02/2010")).isValid());
    EXPECT_FALSE(ParseDateText(QStringLiteral("soon")).isValid());
    Global::DateFormat = QStringLiteral("mm/dd/yyyy");
    EXPECT_EQ(ParseDateText(QStringLiteral("03/04/2010")), QDate(2010, 3, 4));
    Global::DateFormat = QStringLiteral("dd-mmm-yyyy");
    EXPECT_EQ(ParseDateText(QStringLiteral("03-Apr-2010")), QDate(2010, 4, 3));
    Global::DateFormat = saved;
}

// A year typed short is no year: the runtime would take "1/3/202" as the year 202. Two
// figures stay the runtime's 1930 to 2029.
TEST(StudentDates, ADateBeforeTheYear1000IsNoDate)
{
    const QString saved = Global::DateFormat;
    Global::DateFormat = QStringLiteral("dd/mm/yyyy");
    const struct
    {
        const char *typed;
        QDate read;
    } cases[] = {{"1/3/202", {}},          {"01/03/0015", {}},         {"1/3/999", {}},
                 {"1-Mar-202", {}},        {"1/3/1000", {1000, 3, 1}}, {"1/3/26", {2026, 3, 1}},
                 {"1/3/45", {1945, 3, 1}}, {"1/3/2026", {2026, 3, 1}}};
    for (const auto &c : cases) {
        EXPECT_EQ(ReadDateText(QString::fromLatin1(c.typed)), c.read) << c.typed;
        EXPECT_EQ(imodEnrolments::ReadDateText(QString::fromLatin1(c.typed)), c.read) << c.typed;
    }
    EXPECT_FALSE(ParseDateText(QStringLiteral("01/03/0015")).isValid()) << "a birth date box";
    Global::DateFormat = saved;
}

TEST_F(StudentLookups, PersonListsCarryTheirItemData)
{
    const qint32 pupil = addStudent(QStringLiteral("Zed"), QStringLiteral("Able"));
    const qint32 instructor = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
    const qint32 employee = addStudent(QStringLiteral("Eve"), QStringLiteral("Desk"));
    exec(QStringLiteral("UPDATE Students SET Special = 'N', Vendor = 'N'"));
    exec(QStringLiteral("UPDATE Students SET Employee = 'N' WHERE Employee Is Null"));
    exec(QStringLiteral("UPDATE Students SET Employee = 'Y', Student = 'N' WHERE StudentID = %1")
             .arg(employee));
    const qint32 instructorPerson =
        value(QStringLiteral("SELECT StudentID FROM Instructors WHERE InstructorID = %1")
                  .arg(instructor))
            .toInt();

    ui::SimpleCombo combo;
    ASSERT_EQ(FillPersonCombo(&combo, true, false, false, false, false), 0);
    ASSERT_GE(combo.count(), 1);
    const int at = [&] {
        for (int i = 0; i < combo.count(); ++i)
            if (combo.list(i) == QLatin1String("Able, Zed"))
                return i;
        return -1;
    }();
    ASSERT_GE(at, 0);
    EXPECT_EQ(combo.itemData(at), pupil);

    ASSERT_EQ(FillPersonCombo(&combo, false, true, false, true, true), 0);
    QMap<QString, long> data;
    for (int i = 0; i < combo.count(); ++i)
        data.insert(combo.list(i), combo.itemData(i));
    EXPECT_EQ(data.value(QStringLiteral("Ivy Coach")), instructor);
    EXPECT_EQ(data.value(QStringLiteral("Eve Desk")), employee) << "no instructor row";
    EXPECT_FALSE(data.contains(QStringLiteral("Zed Able")));

    ASSERT_EQ(FillPersonCombo(&combo, false, true, false, true, false), 0);
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.list(i) == QLatin1String("Ivy Coach")) {
            EXPECT_EQ(combo.itemData(i), instructorPerson);
        }
    }

    // Families of one name (whatever its case) show their numbers; the others do not.
    const qint32 home = addStudent(QStringLiteral("Fay"), QStringLiteral("Home"));
    const qint32 home2 = addStudent(QStringLiteral("fay"), QStringLiteral("HOME"));
    const qint32 other = addStudent(QStringLiteral("Gus"), QStringLiteral("Home"));
    exec(QStringLiteral("UPDATE Students SET Vendor = 'Y', Special = 'N', Student = 'N', "
                        "Employee = 'N' WHERE StudentID IN (%1, %2, %3)")
             .arg(home)
             .arg(home2)
             .arg(other));
    ASSERT_EQ(FillPersonCombo(&combo, false, false, true, false, false), 0);
    QMap<QString, long> families;
    for (int i = 0; i < combo.count(); ++i)
        families.insert(combo.list(i), combo.itemData(i));
    EXPECT_EQ(families.keys(), (QStringList{QStringLiteral("HOME, fay (ID#%1)").arg(home2),
                                            QStringLiteral("Home, Fay (ID#%1)").arg(home),
                                            QStringLiteral("Home, Gus")}));
    EXPECT_EQ(families.value(QStringLiteral("HOME, fay (ID#%1)").arg(home2)), home2);
}

// A person list of thousands is read in short pieces by key, each a read of its own, so that
// another workstation's save waits at most one piece; names met again in a later piece mark
// the item already in the list too. Over a slow link each piece fetches its pages side by
// side: a few round trips a hold, where the list was one hold of a round trip a page.
TEST_F(StudentLookups, APersonListIsReadInShortPiecesThatMarkNamesMetAgainLater)
{
    constexpr int People = 3000;
    exec(QStringLiteral("DELETE FROM Students"));
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < " +
              QByteArray::number(People) +
              ") INSERT INTO Students (StudentID, [First Name], [Last Name], Address, Student, "
              "Employee, Vendor, Special) SELECT k, printf('F%04d', k), printf('L%04d', k), "
              "printf('%.200c', 'x'), 'Y', 'N', 'N', 'N' FROM n;");
    // One name at both ends of the keys (in either case), one a few keys apart; a family
    // between them, not in the students' list.
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Pat', [Last Name] = 'Same' "
                        "WHERE StudentID IN (1, 1500)"));
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'PAT', [Last Name] = 'same' "
                        "WHERE StudentID = %1")
             .arg(People));
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Al', [Last Name] = 'Near' "
                        "WHERE StudentID IN (7, 9)"));
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Vendor = 'Y' WHERE StudentID = 20"));

    const auto listed = [](const ui::SimpleCombo &combo) {
        QMap<QString, long> items;
        for (int i = 0; i < combo.count(); ++i)
            items.insert(combo.list(i), combo.itemData(i));
        return items;
    };
    const auto check = [&](const ui::SimpleCombo &combo) {
        const QMap<QString, long> items = listed(combo);
        EXPECT_EQ(combo.count(), People - 1);
        EXPECT_EQ(items.size(), People - 1);
        for (const auto &[text, key] : {std::pair{"Same, Pat (SID#1)", 1},
                                        {"Same, Pat (SID#1500)", 1500},
                                        {"same, PAT (SID#3000)", 3000},
                                        {"Near, Al (SID#7)", 7},
                                        {"Near, Al (SID#9)", 9},
                                        {"L0002, F0002", 2}})
            EXPECT_EQ(items.value(QString::fromLatin1(text)), key) << text;
        EXPECT_FALSE(items.contains(QStringLiteral("L0020, F0020")));
        for (int i = 1; i < combo.count(); ++i)
            ASSERT_LE(combo.list(i - 1).compare(combo.list(i), Qt::CaseInsensitive), 0) << i;
    };

    // A piece at a time: the first shows its names before the rest is read.
    {
        ui::SimpleCombo combo;
        PersonPieces pieces(true, false, false, false, false);
        ASSERT_TRUE(pieces.fillNext(&combo));
        EXPECT_GT(combo.count(), 0);
        EXPECT_LT(combo.count(), People / 2);
        int read = 1;
        while (pieces.fillNext(&combo))
            ++read;
        EXPECT_TRUE(pieces.whole());
        EXPECT_GT(read, 2);
        check(combo);
    }

    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    link.takeHoldRounds();
    ui::SimpleCombo combo;
    ASSERT_EQ(FillPersonCombo(&combo, true, false, false, false, false), 0);
    check(combo);
    const std::vector<int> holds = link.takeHoldRounds();
    ASSERT_GT(holds.size(), 3u);
    // Every hold a piece's few waves of pages (4 at most here; the whole list read at once
    // held the file for a round trip a page, 250 and more).
    EXPECT_LE(*std::max_element(holds.begin(), holds.end()), 10);

    // The payment window's list of payers, in ranges the same way.
    const auto payers = imodMoney::PayerPickList(imodMoney::PayerListForm::LastFirst);
    EXPECT_EQ(payers.size(), People - 1);
    EXPECT_TRUE(payers.contains(qMakePair(QStringLiteral("same, PAT (SID#%1)").arg(People),
                                          qint32(People))));
    const std::vector<int> payerHolds = link.takeHoldRounds();
    ASSERT_GT(payerHolds.size(), 3u);
    EXPECT_LE(*std::max_element(payerHolds.begin(), payerHolds.end()), 10);
    // Its invoice references (every account holder) the same way, in the keys' order.
    const auto references = imodMoney::PayerPickList(imodMoney::PayerListForm::InvoiceRef);
    ASSERT_EQ(references.size(), People);
    for (int i = 0; i < People; ++i)
        ASSERT_EQ(references[i], qMakePair(QStringLiteral("F%1").arg(i + 1), qint32(i + 1)));
    const std::vector<int> referenceHolds = link.takeHoldRounds();
    ASSERT_GT(referenceHolds.size(), 3u);
    EXPECT_LE(*std::max_element(referenceHolds.begin(), referenceHolds.end()), 10);
}

// A student's record window over a slow link, after another workstation's commit: its reads
// (the balance, the bookings with their sums and instructors, the ledger) read what they
// read on a quick link, their pages fetched side by side in a few waves, not a round trip a
// page statement after statement.
TEST_F(StudentLookups, AStudentsRecordOverASlowLinkReadsItsPagesInAFewWaves)
{
    const Desk desk = deskAmongDeepTrees();
    const qint32 teacher = addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach"));
    for (const qint32 booking : {addBooking(desk.klass, desk.student)}) {
        linkInstructor(desk.klass, teacher);
        charge(desk.student, booking, QStringLiteral("C"), vb::Currency(40), {});
        charge(desk.student, booking, QStringLiteral("P"), {}, vb::Currency(15));
    }
    const qint32 elsewhere = addStudent(QStringLiteral("Al"), QStringLiteral("Bo"));
    const auto reads = [&] {
        QStringList read;
        read << QString::number(GetStudentBalance(desk.student).toDouble());
        for (const auto &row : LoadBookingHistory(desk.student))
            read << QStringLiteral("%1 %2 %3").arg(row.bookingId).arg(row.instructors).arg(
                        row.owing.toDouble());
        for (const bool charges : {true, false})
            for (const auto &row : LoadLedgerHistory(desk.student, charges))
                read << QStringLiteral("%1 %2").arg(row.paymentId).arg(row.description);
        read << QString::number(LoadAssessmentHistory(desk.student).size());
        return read;
    };
    const QStringList quick = reads();
    ASSERT_TRUE(quick.join(QLatin1Char('|')).contains(QLatin1String("Ivy Coach 25")));

    const auto [alone, waves] =
        roundsAfterOthersCommit(elsewhere, quick, reads, [&](const std::function<void()> &read) {
            ReadStudentRecord(desk.student, read);
        });
    // Statement after statement: a round trip a page of each (38 here); together a few for
    // each wave's levels (8).
    EXPECT_LE(waves, 12);
    EXPECT_LT(waves * 3, alone);
}

// A family's window over a slow link, after another workstation's commit: its reads (the
// family's row, its members far apart among thousands of others) read what they read on a
// quick link, their pages fetched side by side in two waves, not a round trip a page
// statement after statement.
TEST_F(StudentLookups, AFamilysRecordOverASlowLinkReadsItsPagesInTwoWaves)
{
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Address, Student, "
              "Employee, Vendor, Special, Family) SELECT 1000 + k, printf('F%04d', k), "
              "printf('L%04d', k), printf('%.200c', 'x'), 'Y', 'N', 'N', 'N', 0 FROM n;");
    const qint32 family = 3000;
    exec(QStringLiteral("UPDATE Students SET Vendor = 'Y', [Last Name] = 'O''Neil #1; <b>&' "
                        "WHERE StudentID = %1")
             .arg(family));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID IN (1001, 2500, 4990)")
             .arg(family));
    const auto reads = [&] {
        QStringList read;
        const auto row = ReadFamilyRow(family);
        read << (row ? row->texts.value(2) : QStringLiteral("none"));
        for (const auto &member : ReadFamilyMembers(family))
            read << QStringLiteral("%1 %2").arg(member.studentId).arg(member.last);
        const auto contact = ReadMembersContact(family);
        for (const qint32 member : {1001, 2500, 4990})
            read << contact.value(member).join(QLatin1Char('|'));
        return read;
    };
    const QStringList quick = reads();
    ASSERT_EQ(quick.size(), 7);
    EXPECT_EQ(quick.front(), QStringLiteral("O'Neil #1; <b>&"));

    const auto [alone, waves] =
        roundsAfterOthersCommit(family, quick, reads, [&](const std::function<void()> &read) {
            ReadFamilyRecord(family, read);
        });
    // Statement after statement: a round trip a page of each (11 here); together the two
    // waves' levels (3).
    EXPECT_LE(waves, 5);
    EXPECT_LT(waves * 2, alone);
}

// The booking window over a slow link, after another workstation's commit: its reads (the
// booking, its owing and payments, its student, the family's related enrolments with their
// instructors and owing) read what they read on a quick link, their pages fetched side by
// side in a few waves, not a round trip a page statement after statement.
TEST_F(StudentLookups, TheBookingWindowsReadsOverASlowLinkGoInAFewWaves)
{
    const Desk desk = deskAmongDeepTrees();
    const qint32 family = addStudent(QStringLiteral("Pat"), QStringLiteral("Ng"));
    const qint32 sibling = addStudent(QStringLiteral("Lee"), QStringLiteral("Ng"));
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID IN (%2, %3)")
             .arg(family)
             .arg(desk.student)
             .arg(sibling));
    linkInstructor(desk.klass, addInstructor(QStringLiteral("Ivy"), QStringLiteral("Coach")));
    const qint32 booking = addBooking(desk.klass, desk.student);
    charge(desk.student, booking, QStringLiteral("C"), vb::Currency(40), {});
    charge(desk.student, booking, QStringLiteral("P"), {}, vb::Currency(15));
    for (const qint32 other :
         {addBooking(desk.klass, sibling), addBooking(addClass(desk.program), sibling)})
        charge(sibling, other, QStringLiteral("C"), vb::Currency(30), {});
    const auto reads = [&] {
        QStringList read;
        jet::Recordset row(Global::DbConnection(),
                           QStringLiteral("SELECT StudentID, ClassID FROM Bookings WHERE "
                                          "BookingID = %1")
                               .arg(booking));
        read << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString();
        read << QString::number(imodEnrolments::GetBookingOwing(booking).toDouble());
        read << GetStudentName(desk.student) + QString::number(HasStudentNotes(desk.student));
        for (const auto &line : imodEnrolments::ReadPaymentHistory(booking))
            read << QStringLiteral("%1 %2").arg(line.paymentId).arg(line.program);
        const qint32 program = imodClasses::GetClassProgramId(desk.klass);
        for (const auto &e :
             imodEnrolments::ReadRelatedEnrolments(program, GetFamilyID(desk.student)))
            read << QStringLiteral("%1 %2 %3 %4")
                        .arg(e.bookingId)
                        .arg(e.student, e.instructor)
                        .arg(e.owing.toDouble());
        return read;
    };
    const QStringList quick = reads();
    // The row, the owing, the name, one payment and six related enrolments (the student's four
    // in the program, the sibling's two).
    ASSERT_EQ(quick.size(), 10) << quick.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(quick.join(QLatin1Char('|')).contains(QLatin1String("Lee Ng Ivy Coach 30")));

    const auto [alone, waves] =
        roundsAfterOthersCommit(family, quick, reads, [&](const std::function<void()> &read) {
            imodEnrolments::ReadBookingWindow(booking, read);
        });
    // Statement after statement, and enrolment after enrolment: a round trip a page of each (63
    // here); together a few for each wave's levels (14).
    EXPECT_LE(waves, 20);
    EXPECT_LT(waves * 3, alone);
}

// The booking's checks before a desk's first save over a slow link (the warnings, then the
// clashes, as the booking window reads them with nothing to ask): each read's steps and
// both groups go on under one read lock while it is young, and a tree's levels walked by an
// earlier read come side by side with its root, not a round trip a level. Another
// workstation commits before each round, the last one a booking of the student in the class:
// what is read is the file's as it left it.
TEST_F(StudentLookups, ABookingsChecksOverASlowLinkShareAReadLockAndFetchKnownLevelsTogether)
{
    addIncomeAccount();
    const qint32 program = addProgram(QStringLiteral("Term 1"));
    const qint32 klass = addClass(program);
    const qint32 other = addProgram(QStringLiteral("Term 2"));
    exec(QStringLiteral("UPDATE Programs SET AmountOverdue = #2099-01-01#")); // nothing to ask
    const qint32 student = addStudent(QStringLiteral("Kim"), QStringLiteral("Ng"));
    for (int i = 0; i < 12; ++i) {
        // Other students' bookings and ledger rows between the student's: trees two levels
        // deep, the student's rows on pages of their own.
        addOthersBookings(800);
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 800) "
                  "INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, [Date], "
                  "ReceiptNo, Method, ReceivedFrom) SELECT k, 900000 + k, 'P', 5, 5, '2026-02-02', "
                  "1000 + k, 'Cash', printf('%.200c', 'x') FROM n;");
        const qint32 booking =
            addBooking(addClass(i % 2 == 0 ? other : program), student,
                       i % 2 == 0 ? QStringLiteral("Confirmed") : QStringLiteral("Waiting"));
        charge(student, booking, QStringLiteral("C"), vb::Currency(10 + i), {});
    }
    const qint32 elsewhere = addStudent(QStringLiteral("Al"), QStringLiteral("Bo"));
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    // The desk's first write (its mark at the start), before any booking.
    exec(QStringLiteral("UPDATE Students SET Postcode = '1' WHERE StudentID = %1").arg(student));
    const struct
    {
        const char *name;
        QString elsewhere;
        const char *clashes; // in the class, in the program, waiting
        int mostRounds;      // read round trips
    } rounds[] = {
        // Nothing of the student's read before: each tree a level a round trip still, its
        // roots told by the trees learned for the writes (13; 21 looking them up in the
        // structure, 32 before, the steps each under a read lock of its own).
        {"the first",
         QStringLiteral("UPDATE Students SET Postcode = '2' WHERE StudentID = %1").arg(elsewhere),
         "000", 16},
        // The levels the first walked fetched beside the roots: 7, where 24.
        {"again",
         QStringLiteral("UPDATE Students SET Postcode = '3' WHERE StudentID = %1").arg(elsewhere),
         "000", 10},
        {"booked elsewhere in the meantime",
         QStringLiteral(
             "INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, %2, 'Tentative')")
             .arg(student)
             .arg(klass),
         "110", 10},
    };
    for (const auto &r : rounds) {
        SCOPED_TRACE(r.name);
        over.elsewhere([&] { execElsewhere(r.elsewhere); });
        link.takeCounts();
        link.takeHoldReads();
        const auto checks = [&] {
            // Counted whatever the machine's speed: a slow one does not age the read lock
            // that the steps share.
            const jet::detail::ReadsHeldTogetherFor young(30'000);
            return imodEnrolments::ReadEnrolmentChecks(student, klass, program, true);
        }();
        const jet::LinkCounts counts = link.takeCounts();
        // Six read locks before, one for each step of each group.
        EXPECT_LE(link.takeHoldReads().size(), 2u);
        EXPECT_LE(counts.readRounds, r.mostRounds) << counts.reads << " reads";
        EXPECT_EQ(checks.warnings.noShows, 0);
        EXPECT_EQ(checks.warnings.overdue, vb::Currency(0));
        ASSERT_TRUE(checks.clashes.has_value()) << "nothing to ask: the clashes read with them";
        EXPECT_EQ(QString::number(checks.clashes->inClass) +
                      QString::number(checks.clashes->inProgram) +
                      QString::number(checks.clashes->waiting),
                  QLatin1String(r.clashes));
    }
    // With a question to ask, the clashes wait for it: no read lock is held meanwhile. The
    // other workstation's rows split the pages the earlier walks went through: what those
    // walks reached is no guide, and the counts are the file's.
    link.use(false);
    sqlite3 *elsewhereDesk = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dataFile.toUtf8().constData(), &elsewhereDesk, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    const QByteArray reshape =
        "UPDATE Bookings SET Status = 'No Show' WHERE StudentID = " + QByteArray::number(student) +
        " AND ClassID = " + QByteArray::number(klass) +
        "; WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 600) INSERT "
        "INTO Bookings (StudentID, ClassID, Status, Description) SELECT " +
        QByteArray::number(student) + ", 900001, 'No Show', printf('%.200c', 'z') FROM n;";
    EXPECT_EQ(sqlite3_exec(elsewhereDesk, reshape.constData(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(elsewhereDesk);
    link.use(true);
    const auto asking = imodEnrolments::ReadEnrolmentChecks(student, klass, program, true);
    EXPECT_EQ(asking.warnings.noShows, 601);
    EXPECT_FALSE(asking.clashes.has_value());
    EXPECT_EQ(sqlite3_txn_state(Global::DbConnection().handle(), nullptr), SQLITE_TXN_NONE);
    const auto session = imodEnrolments::ReadEnrolmentChecks(student, klass, program, false);
    ASSERT_TRUE(session.clashes.has_value()) << "a session's booking is not asked about no-shows";
    EXPECT_FALSE(session.clashes->inClass);
}

// A desk's first booking save over a slow link on trees three levels deep: the booking
// window's reads before it fetch, beside their own pages, the ends of the bookings' and the
// payments' trees (where the save's rows go), so that after other workstations' saves the
// save's write lock fetches them with the pages out of date at once, not the trees it never
// read a level a round trip; what it writes is what a quick link writes.
TEST_F(StudentLookups, AFirstBookingSaveFindsTheEndsOfItsTreesReadBeforeItsLock)
{
    const auto [program, klass, student] = deskAmongDeepTrees();
    int othersSaved = 0;
    const auto othersSave = [&] { addOthersPayments(othersSaved++, 3); };
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    const auto [booking, underLock] =
        firstBookingSaveBesideOthers(link, over, {program, klass, student}, othersSave);
    // The fetch at the lock with the trees' ends, their new pages, the receipt counter's
    // page, the payment's way down its student's index, the journal's look: at most 4 (now 2),
    // where 6 (the payments' trees that the reads did not go through walked a level a round
    // trip).
    EXPECT_LE(underLock.readRounds, 4) << underLock.reads << " reads under the write lock";
    link.setDelays({}); // what it wrote, read without waiting for the link
    EXPECT_EQ(
        value(QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1").arg(booking))
            .toInt(),
        student);
    EXPECT_EQ(
        value(QStringLiteral("SELECT ReceiptNo FROM Payments WHERE BookingID = %1").arg(booking))
            .toString(),
        QStringLiteral("5000"));
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 5001);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Count(*) FROM Payments WHERE [Date] = #2026-03-03#")).toInt(),
        6);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// A desk's booking saves over a slow link with nobody committing since its reads (the booking
// window's, after its own last write): the pages it keeps are the file's still, and before
// its write lock it reads nothing but its turn's look at the file's counter and SQLite's
// look at it under its first lock, none of its pages again; what it writes is what it saved.
TEST_F(StudentLookups, ABookingSaveWithNobodyCommittingSinceItsReadsReadsNoPageAtItsFirstLock)
{
    const auto [program, klass, student] = deskAmongDeepTrees();
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    std::vector<qint32> saved;
    {
        ovix::test::ProgramOverSlowLink over(link, dataFile);
        // The desk's first write, a change written on its own: the pages its saves go by.
        exec(QStringLiteral("UPDATE Students SET Postcode = '1' WHERE StudentID = %1").arg(student));
        for (int save = 0; save < 3; ++save) {
            SCOPED_TRACE(save);
            ASSERT_TRUE(imodEnrolments::ReadEnrolmentChecks(student, klass, program, true)
                            .clashes.has_value());
            link.takeWriteLockCounts();
            link.takeCounts();
            saved.push_back(saveBookingAndPayment(student, klass));
            const jet::LinkCounts underLock = link.takeWriteLockCounts();
            const jet::LinkCounts whole = link.takeCounts();
            // The turn's look at the counter, the first page read beside the lock's looks (35
            // to 46 with the pages it keeps read there again).
            EXPECT_LE(whole.reads - underLock.reads, 2) << whole.reads << " reads";
        }
    }
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(
            value(QStringLiteral("SELECT ReceiptNo FROM Payments WHERE BookingID = %1 AND SID = %2")
                      .arg(saved[i])
                      .arg(student))
                .toString(),
            QString::number(5000 + i));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// A desk's booking saves over a slow link, each with its payment and receipt number, the
// booking window's reads before each and another workstation's save between those reads and
// the save's write lock (in some rounds, the other workstation's rows first split the leaves
// the desk's entries go to): under the write lock the pages the save goes through come in a
// few waves side by side (the receipt counter's page and the way to the student's entry in
// the payments' index of students with the trees' ends, the neighbours of a leaf that a new
// entry splits beside the new pages), not a page or a level at a time; what it writes is what
// a quick link writes.
TEST_F(StudentLookups, ABookingSaveAfterAnotherDesksCommitReadsUnderItsLockInAFewWaves)
{
    const auto [program, klass, student] = deskAmongDeepTrees();
    int othersSaved = 0;
    const auto othersSave = [&] { addOthersPayments(othersSaved++, 3); };
    // Another workstation's rows beside the student's and in the class: the leaves where the
    // desk's entries go split.
    int splits = 0;
    const auto othersSplit = [&] {
        const QByteArray rows = QByteArray::number(++splits * 1000);
        runSqliteElsewhere(
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 40) INSERT "
            "INTO Payments (BookingID, SID, Type, Amount, [Date], [Time], ReceiptNo, Method, "
            "ReceivedFrom) SELECT 70000 + " +
            rows + " + k, -" + rows +
            " - k, 'P', 5, "
            "'2026-03-03', '2026-03-03 10:00', 'r' || k, 'Cash', printf('%.200c', 'q') FROM n; "
            "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 40) INSERT "
            "INTO Bookings (StudentID, ClassID, Status, Description) SELECT -" +
            rows + " - k, " + QByteArray::number(klass) +
            ", 'Confirmed', printf('%.200c', 'q') FROM n;");
    };
    // A long action's group on another workstation: the change of many bookings' amounts (the
    // bookings' leaves rewritten) and their credits of today, as the desk's payment (the
    // payments' last pages and the leaves of today's entries of their indexes split anew).
    int groups = 0;
    const QByteArray today = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    const auto othersGroup = [&] {
        const QByteArray at = QByteArray::number(++groups);
        runSqliteElsewhere(
            "UPDATE Bookings SET Owing = Owing + 1 WHERE BookingID % 4 = " + at +
            " % 4; WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 300) "
            "INSERT INTO Payments (BookingID, SID, Type, Amount, [Date], [Time], Method) SELECT "
            "k * 25 + " + at + ", 900000 + k * 25 + " + at + ", 'Credit', -1, '" + today + "', '" +
            today + " 09:00:' || printf('%02d', k % 60), 'Credit' FROM n;");
    };
    enum class Between { Save, Split, Group };
    // Two desks' first saves in turn: each desk's connection over the link opened anew.
    const struct
    {
        const char *name;
        Between between;
        int mostRounds[3]; // read round trips under the write lock, save by save
    } desks[] = {
        // Its first save: the fetch at the lock with the receipt counter's page and the way
        // to the student's entry, the journal's look: 2, where 6 (the counter's page, the
        // student's leaf of the payments' index, each a round trip of its own; the classes'
        // trees, which the save does not write, walked down their right-most pages a level a
        // round trip). Its second: a leaf of the payments' times splits, its neighbours side
        // by side: 3 where 6.
        {"another desk's save between", Between::Save, {2, 3, 2}},
        // The fetch, the new pages with the neighbours of the leaves that split, the
        // journal's look: 3, where 7 and 4 (neighbours one at a time besides).
        {"another desk's split of the pages between", Between::Split, {3, 3, 3}},
        // The desk's reads find the file as its own last write left it; the group commits
        // after them. The fetch at the save's first lock brings the pages of its trees, which
        // the group changed, beside its look at the file's counter: the journal's look, 1,
        // where 9 or 10 (the reads' pages dropped with nothing fetched in their place, the
        // statements walked their trees a level a round trip under the write lock).
        {"a long action's group between", Between::Group, {2, 2, 2}},
    };
    // The whole save's read round trips, whatever the desk: the fetch moved ahead of the
    // write lock, not added (3 or 4; 10 or 11 after a group, where the statements walked).
    constexpr int MostSaveRounds = 5;
    // Of those, before its write lock, under its first lock: the pages it last knew on its
    // trees' paths beside the look at the file's counter, then what moved since (3 after a
    // split or a group, where the pages known came in a round trip after the look).
    constexpr int MostFirstLockRounds = 2;
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    std::vector<qint32> saved;
    for (const auto &desk : desks) {
        SCOPED_TRACE(desk.name);
        ovix::test::ProgramOverSlowLink over(link, dataFile);
        // The desk's first write, a change written on its own.
        exec(
            QStringLiteral("UPDATE Students SET Postcode = '1' WHERE StudentID = %1").arg(student));
        for (const int mostRounds : desk.mostRounds) {
            SCOPED_TRACE(saved.size());
            // Beside a long action the desk's reads find the file as its last write left it
            // (its own change, a read's lock of no refetch); its group comes before the save.
            if (desk.between != Between::Group)
                over.elsewhere(othersSave);
            const auto checks = imodEnrolments::ReadEnrolmentChecks(student, klass, program, true);
            ASSERT_TRUE(checks.clashes.has_value());
            EXPECT_EQ(checks.clashes->inClass, !saved.empty());
            if (desk.between == Between::Split)
                over.elsewhere(othersSplit);
            if (desk.between == Between::Group)
                over.elsewhere(othersGroup);
            over.elsewhere(othersSave);
            link.takeWriteLockCounts();
            link.takeCounts();
            saved.push_back(saveBookingAndPayment(student, klass));
            const jet::LinkCounts underLock = link.takeWriteLockCounts();
            const jet::LinkCounts whole = link.takeCounts();
            EXPECT_LE(underLock.readRounds, mostRounds)
                << underLock.reads << " reads under the write lock";
            EXPECT_LE(whole.readRounds, MostSaveRounds) << whole.reads << " reads";
            EXPECT_LE(whole.readRounds - underLock.readRounds, MostFirstLockRounds)
                << whole.reads << " reads";
        }
    }
    link.setDelays({}); // what it wrote, read without waiting for the link
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(
            value(
                QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1").arg(saved[i]))
                .toInt(),
            student);
        EXPECT_EQ(
            value(
                QStringLiteral("SELECT ReceiptNo FROM Payments WHERE BookingID = %1").arg(saved[i]))
                .toString(),
            QString::number(5000 + i));
    }
    const int saves = int(saved.size());
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 5000 + saves);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), saves);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID = %1").arg(klass)),
              saves + 40 * splits);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'Credit'")), 300 * groups);
    EXPECT_EQ(
        value(QStringLiteral("SELECT Count(*) FROM Payments WHERE [Date] = #2026-03-03#")).toInt(),
        3 * othersSaved + 40 * splits);
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}

// A desk's first saves after its start over a slow link, as a desk saves through the day: a
// student of its own added, then in turn a booking with its payment after the booking
// window's reads, and its student's postcode written on its own (a statement, then a
// recordset's row), another workstation saving between. Its first save of each kind reads
// no more under its write lock than its later ones: what the save needs is known before it
// takes the lock from its first save on, not walked a level a round trip under it.
TEST_F(StudentLookups, ADesksFirstSavesOverASlowLinkReadNoMoreUnderTheirLockThanItsLaterOnes)
{
    const auto [program, klass, student] = deskAmongDeepTrees();
    int othersSaved = 0;
    const auto othersSave = [&] { addOthersPayments(othersSaved++, 3); };
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    value(QStringLiteral("SELECT TOP 1 StudentID, ClassID FROM Bookings ORDER BY BookingID DESC"));
    over.elsewhere(othersSave);
    link.takeWriteLockCounts();
    exec(QStringLiteral("INSERT INTO Students ([First Name], [Last Name]) VALUES ('Desk', 'Own')"));
    // The journal's look past its end.
    EXPECT_LE(link.takeWriteLockCounts().readRounds, 1);
    const qint32 own =
        value(QStringLiteral("SELECT StudentID FROM Students WHERE [Last Name] = 'Own'")).toInt();
    enum Kind { Booking, Statement, Row };
    // Read round trips under the write lock, save by save, of each kind.
    std::vector<int> rounds[3];
    const auto underLock = [&](Kind kind, const std::function<void()> &save) {
        link.takeWriteLockCounts();
        save();
        rounds[kind].push_back(link.takeWriteLockCounts().readRounds);
    };
    constexpr int Saves = 3;
    for (int i = 0; i < Saves; ++i) {
        over.elsewhere(othersSave);
        ASSERT_TRUE(
            imodEnrolments::ReadEnrolmentChecks(student, klass, program, true).clashes.has_value());
        over.elsewhere(othersSave);
        underLock(Booking, [&] { saveBookingAndPayment(student, klass); });
        over.elsewhere(othersSave);
        underLock(Statement, [&] {
            exec(QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE StudentID = %2")
                     .arg(4000 + i)
                     .arg(own));
        });
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT * FROM Students WHERE StudentID = %1").arg(own));
        rs.setValue(QStringLiteral("Postcode"), QString::number(5000 + i));
        underLock(Row, [&] { rs.update(); });
    }
    for (const Kind kind : {Booking, Statement, Row}) {
        SCOPED_TRACE(int(kind));
        const std::vector<int> &r = rounds[kind];
        EXPECT_LE(r.front(), *std::max_element(r.begin() + 1, r.end()))
            << r[0] << ", " << r[1] << ", " << r[2];
    }
    link.setDelays({}); // what it wrote, read without waiting for the link
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE SID = %1").arg(student)), Saves);
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 5000 + Saves);
    EXPECT_EQ(value(QStringLiteral("SELECT Postcode FROM Students WHERE StudentID = %1").arg(own))
                  .toString(),
              QString::number(5000 + Saves - 1));
    EXPECT_EQ(integrity(), QStringLiteral("ok"));
}
