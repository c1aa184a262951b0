/*
 * Checks the functions that turn stored bookings into the class view's grid lines, and the reads
 * that feed them. The StudentLine tests build a BookingLine by hand and look at the GridLine that
 * comes back, so they need no stored rows. The ClassViewTest tests write rows first, read them
 * through callbacks and compare cells by index: booking id in 0, student id in 1, age or session
 * in 2, name in 3, owing in 8 and the flag in 9. The slow-link test reads everything once at full
 * speed and uses that as the expected result before it compares round trips.
 */
#include "classviewfixture.h"

#include "assessments/imodassessments.h"
#include "classes/view/classview.h"
#include "core/sqlquote.h"
#include "datafile/programoverlink.h"
#include "enrolments/imodenrolments.h"
#include "platform/vb/convert.h"
#include "platform/vb/currency.h"
#include "timetable/classes.h"

#include <QMap>
#include <chrono>
#include <tuple>

using namespace classview;

namespace {

// Fills in the ids, the name and empty notes, so that a test sets only the fields it is about.
// Without a birth date or an owing amount the age and owing cells come out blank.
BookingLine booking(const QString &status)
{
    BookingLine b;
    b.bookingId = 7;
    b.studentId = 3;
    b.firstName = QStringLiteral("Ann");
    b.lastName = QStringLiteral("Lee");
    b.status = status;
    b.bookingNotes = QString();
    b.studentNotes = QString();
    return b;
}

// One case of the colour and flag table: what is stored in the booking on the left, what the line
// must show on the right. The flag is the text of cell 9, and redFlag says whether that cell has a
// colour of its own instead of the row's.
struct LineCase
{
    const char *name;
    const char *status;
    bool cancelDate;
    const char *studentNotes;
    const char *bookingNotes;
    QColor row;
    const char *flag;
    bool redFlag;
};

// Written out as numbers here and not taken from the code under test, so that a colour changed
// there makes the cases fail.
const QColor White(255, 255, 255), Aqua(128, 255, 255), Green(128, 255, 128),
    Pink(255, 128, 128), Purple(192, 0, 192), DarkRed(192, 0, 0);

} // namespace

class StudentLineTest : public ::testing::TestWithParam<LineCase>
{};

// Builds the booking from the case, makes its line and checks the row colour, the flag text and
// the flag colour apart from each other, since they follow different rules.
TEST_P(StudentLineTest, ColoursAndFlag)
{
    const LineCase &c = GetParam();
    BookingLine b = booking(QString::fromLatin1(c.status));
    // The cancel date, 1 March 2026, lies a month after the 1 February passed as today, so the
    // cancellation is still to come.
    if (c.cancelDate)
        b.cancelDate = QDate(2026, 3, 1);
    // The cases without notes set an empty text here, which must count as no notes: no N is
    // expected for them.
    b.studentNotes = QString::fromLatin1(c.studentNotes);
    b.bookingNotes = QString::fromLatin1(c.bookingNotes);
    const GridLine line = StudentLine(b, QDate(2026, 2, 1));
    EXPECT_EQ(line.rowColor, c.row);
    EXPECT_EQ(line.cells.value(9), QString::fromLatin1(c.flag));
    // An invalid flag colour means that the cell takes the row's colour. Putting the row colour in
    // its place lets one comparison serve the cases with a red flag and those without.
    EXPECT_EQ(line.flagColor.isValid() ? line.flagColor : line.rowColor,
              c.redFlag ? NotesRed : c.row);
    // The third cell is the age, blank because booking() gives no birth date. First and last name
    // are joined with one blank.
    EXPECT_EQ(line.cells.mid(0, 4), QStringList({"7", "3", "", "Ann Lee"}));
}

// The order of precedence shows in the last cases. A cancel date turns a Confirmed row pink with a
// C, but a row already Cancelled gets no C. With a cancel date and notes together the C wins over
// the N, and the student's notes still make the cell red. Notes on the booking alone give a plain
// N. The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StudentLineTest,
    ::testing::Values(
        LineCase{"Confirmed", "Confirmed", false, "", "", White, "", false},
        LineCase{"Tentative", "Tentative", false, "", "", Aqua, "", false},
        LineCase{"Moved", "Moved", false, "", "", Green, "", false},
        LineCase{"Cancelled", "Cancelled", false, "", "", Pink, "", false},
        LineCase{"NoShow", "No Show", false, "", "", Purple, "", false},
        LineCase{"OtherWord", "Catch Up", false, "", "", DarkRed, "", false},
        LineCase{"PendingCancellation", "Confirmed", true, "", "", Pink, "C", false},
        LineCase{"CancelledWithDate", "Cancelled", true, "", "", Pink, "", false},
        LineCase{"StudentNotes", "Confirmed", false, "Asthma", "", White, "N", true},
        LineCase{"BookingNotesOnly", "Tentative", false, "", "Pays Friday", Aqua, "N", false},
        LineCase{"AllThree", "Confirmed", true, "Asthma", "Pays Friday", Pink, "C", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Covers the cells that are made up from several fields or formatted: name, age, phone, parents
// and owing.
TEST(StudentLine, NameAgeAndOwingCells)
{
    BookingLine b = booking(QStringLiteral("Confirmed"));
    b.firstName = QVariant();
    // Born on 10 January 2019 and seen on 1 September 2026, the child is seven years and more than
    // seven months old, which the age cell shows as 7½.
    b.dateOfBirth = QDateTime(QDate(2019, 1, 10), QTime());
    b.homePhone = QStringLiteral("9555 0101");
    b.parentsName = QStringLiteral("Jo & Sam <b>");
    const QDate today(2026, 9, 1);
    // No first name: a blank before the last name; no owing without ledger rows.
    GridLine line = StudentLine(b, today);
    EXPECT_EQ(line.cells[3], QStringLiteral(" Lee"));
    EXPECT_EQ(line.cells[2], QStringLiteral("7½"));
    EXPECT_EQ(line.cells[4], QStringLiteral("9555 0101"));
    // The parents' names go into the cell as stored; an ampersand or an angle bracket is not
    // escaped.
    EXPECT_EQ(line.cells[7], QStringLiteral("Jo & Sam <b>"));
    EXPECT_EQ(line.cells[8], QString());
    // The owing field is a variant. A Currency and, further down, a plain integer must both be
    // formatted with two decimals, with the minus sign in front of the dollar sign.
    b.owing = QVariant::fromValue(vb::Currency(12.5));
    EXPECT_EQ(StudentLine(b, today).cells[8], QStringLiteral("$12.50"));
    b.owing = -3;
    EXPECT_EQ(StudentLine(b, today).cells[8], QStringLiteral("-$3.00"));
}

// Confirmed and Tentative bookings show without the show-all choice, while Moved and No Show ones
// are held back. Show-all brings Moved and Cancelled ones in, but a Waiting booking stays out
// either way because it has a list of its own.
TEST(StudentLine, WhichBookingsShow)
{
    struct
    {
        const char *status;
        bool showAll, shown;
    } cases[] = {{"Confirmed", false, true}, {"Tentative", false, true}, {"Moved", false, false},
                 {"No Show", false, false},  {"Moved", true, true},      {"Cancelled", true, true},
                 {"Waiting", true, false},   {"Waiting", false, false}};
    for (const auto &c : cases)
        EXPECT_EQ(ShownInStudentList(QString::fromLatin1(c.status), c.showAll), c.shown)
            << c.status << " " << c.showAll;
}

// The owing of a booking is summed over its ledger rows. The first row leaves 100 - 30 - 5 - 0.5 =
// 64.50, the second adds 10, so the list must show $74.50.
TEST_F(ClassViewTest, StudentListReadsNetOwingAndLeavesOutCatchUps)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(p), other = addClass(p);
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 paying = addBookingRow(c, ann, QStringLiteral("Confirmed"));
    addLedgerRow(paying, QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("5"),
                 QStringLiteral("0.5"));
    addLedgerRow(paying, QStringLiteral("10"), QStringLiteral("0"));
    // A booking without ledger rows has a blank owing, not $0.00. Its Moved status does not keep
    // it out either: the read hands on the class's bookings and the choice by status is made by
    // ShownInStudentList.
    const qint32 none = addBookingRow(c, ann, QStringLiteral("Moved"));
    addBookingRow(c, ann, QStringLiteral("Confirmed"), 3); // a catch-up
    addBookingRow(other, ann, QStringLiteral("Confirmed"));

    QMap<qint32, QString> owing;
    // Keyed by booking id, so the catch-up or the other class's booking would show up as an extra
    // key and make the maps differ. The order of the list is not checked here.
    ReadStudentList(c, [&](const BookingLine &b) { owing.insert(b.bookingId.toInt(), OwingText(b.owing)); });
    EXPECT_EQ(owing, (QMap<qint32, QString>{{paying, "$74.50"}, {none, ""}}));
}

// Zed is put on the waiting list before Amy, so the expected order is that of the bookings and not
// of the names. Amy's Confirmed booking between the two must not appear.
TEST_F(ClassViewTest, WaitingListOldestFirstYellowWithBookingNotesOnly)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(p);
    const qint32 zed = addStudent(QStringLiteral("Zed"), QStringLiteral("Young"));
    const qint32 amy = addStudent(QStringLiteral("Amy"), QStringLiteral("Ash"));
    // These notes belong to the student and not to the booking, so Amy's waiting line must stay
    // without a flag.
    setStudent(amy, QStringLiteral("Notes = 'Allergic'"));
    const qint32 first = addBookingRow(c, zed, QStringLiteral("Waiting"), 0, QStringLiteral("12.5"));
    addBookingRow(c, amy, QStringLiteral("Confirmed"));
    const qint32 second = addBookingRow(c, amy, QStringLiteral("Waiting"));
    setBooking(first, QStringLiteral("Notes = 'Call after 5'"));

    QList<GridLine> lines;
    ReadWaitingList(c, [&](const BookingLine &b) { lines << WaitingLine(b); });
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].cells[0], QString::number(first));
    EXPECT_EQ(lines[1].cells[0], QString::number(second));
    EXPECT_EQ(lines[0].cells[3], QStringLiteral("Zed Young"));
    // No ledger row was written for this booking: the amount comes from the Owing column of the
    // booking itself, set to 12.5 above.
    EXPECT_EQ(lines[0].cells[8], QStringLiteral("$12.50"));
    EXPECT_EQ(lines[0].cells[9], QStringLiteral("N"));
    EXPECT_EQ(lines[1].cells[9], QString()) << "the student's notes are not flagged here";
    for (const GridLine &l : lines) {
        EXPECT_EQ(l.rowColor, QColor(255, 255, 0));
        EXPECT_FALSE(l.flagColor.isValid());
    }
}

// A session number other than 0 makes a booking a catch-up, so the Cancelled one is listed too.
// Session 5 is added before session 2 to show that the list is ordered by session and not by
// entry.
TEST_F(ClassViewTest, CatchUpsBySessionWhateverTheirStatus)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(p);
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Ng"));
    setStudent(bob, QStringLiteral("Notes = 'Hearing aid'"));
    const qint32 five = addBookingRow(c, ann, QStringLiteral("Catch Up"), 5);
    const qint32 two = addBookingRow(c, bob, QStringLiteral("Cancelled"), 2);
    setBooking(five, QStringLiteral("Notes = 'Swap'"));
    addBookingRow(c, ann, QStringLiteral("Confirmed")); // the class booking itself

    QList<GridLine> lines;
    ReadCatchUps(c, [&](const BookingLine &b) {
        // The caller works out the owing of a catch-up and passes it in. A zero amount is shown as
        // $0.00, unlike the blank of a student without ledger rows.
        lines << CatchUpLine(b, QVariant::fromValue(vb::Currency()));
    });
    ASSERT_EQ(lines.size(), 2);
    // Cell 2 holds the session number here, where the student list has the age.
    EXPECT_EQ(lines[0].cells.mid(0, 4),
              QStringList({QString::number(two), QString::number(bob), "2", "Bob Ng"}));
    EXPECT_EQ(lines[1].cells[2], QStringLiteral("5"));
    EXPECT_EQ(lines[0].cells[8], QStringLiteral("$0.00"));
    EXPECT_EQ(lines[0].cells[9], QStringLiteral("N"));
    // Bob has notes on the student record, which make the flag red. Ann's are on the booking only,
    // so her N keeps an invalid colour.
    EXPECT_EQ(lines[0].flagColor, NotesRed);
    EXPECT_EQ(lines[1].cells[9], QStringLiteral("N"));
    EXPECT_FALSE(lines[1].flagColor.isValid());
    EXPECT_FALSE(lines[0].rowColor.isValid()) << "no colour by status";
}

// The grid's cells are exactly what the single-assessment look-ups give for each
// listed booking's student.
TEST_F(ClassViewTest, AssessmentLinesMatchTheLookUps)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(p), elsewhere = addClass(p, QStringLiteral("Level 2"));
    const qint32 starfish = addLevel(QStringLiteral("Starfish")),
                 dolphin = addLevel(QStringLiteral("Dolphin"));
    // Adds a student and books them into the class under test with the status given; the
    // assessments are added later by student id.
    auto student = [&](const char *first, const char *status) {
        const qint32 s = addStudent(QString::fromLatin1(first), QStringLiteral("Test"));
        addBookingRow(c, s, QString::fromLatin1(status));
        return s;
    };
    // Gus is added first but expected last, which shows that the lines are sorted by name.
    const qint32 gus = student("Gus", "Confirmed");
    const qint32 ann = student("Ann", "Confirmed");
    const qint32 ben = student("Ben", "Tentative");
    const qint32 cal = student("Cal", "Confirmed");
    const qint32 dee = student("Dee", "Confirmed");
    // A second booking in the same class gives Dee a second line with the same assessment.
    addBookingRow(c, dee, QStringLiteral("Tentative"));
    const qint32 eve = student("Eve", "Confirmed");
    // Neither the waiting Fay nor the cancelled Hal gets a line, although Fay has an assessment.
    const qint32 fay = student("Fay", "Waiting");
    student("Hal", "Cancelled");
    addBookingRow(c, ann, QStringLiteral("Confirmed"), 4); // a catch-up: no row

    addAssessment(ann, starfish, QDate(2026, 1, 5), 0, 1, c); // only placed
    // Ben was assessed in another class; his last assessment counts all the same, so his level
    // must read Dolphin.
    addAssessment(ben, dolphin, QDate(2025, 11, 2), 2, 1, elsewhere);
    // Cal passed in June and did not pass in December. The later date wins, so his result is Not
    // Yet Competent.
    addAssessment(cal, starfish, QDate(2025, 6, 1), 2, 1, c);
    addAssessment(cal, dolphin, QDate(2025, 12, 1), 1, 0, c);
    addAssessment(dee, starfish, QDate(2025, 12, 1), 1, 1);
    // Two on one date: the later number wins; no date sorts first.
    addAssessment(eve, dolphin, QDate(2025, 10, 1), 2, 0);
    // Both of Eve's dated assessments are from 1 October 2025. This one was entered second, so
    // Starfish is expected, and the undated one entered after it must not win.
    addAssessment(eve, starfish, QDate(2025, 10, 1), 2, 1);
    addAssessment(eve, dolphin, QDate(), 2, 0);
    addAssessment(gus, dolphin, QDate(), 1, 1);
    addAssessment(fay, dolphin, QDate(2025, 10, 1), 2, 1);

    const QList<AssessmentLine> lines = ClassAssessments(c);
    const QList<qint32> expected{ann, ben, cal, dee, dee, eve, gus};
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line is held against the look-up of the same student, so the list read in one go
        // and the single look-ups cannot drift apart unnoticed.
        const qint32 id = imodAssessments::GetLastAssessmentID(c, expected[i]);
        SCOPED_TRACE(lines[i].name.toStdString());
        EXPECT_EQ(lines[i].date, imodAssessments::GetAssessmentDate(id));
        EXPECT_EQ(lines[i].level, imodAssessments::GetAssessmentLevelName(id));
        EXPECT_EQ(lines[i].result, imodAssessments::GetAssessmentResult(id));
    }
    EXPECT_EQ(lines[0].name, QStringLiteral("Ann Test"));
    EXPECT_EQ(lines[0].result, QStringLiteral("-"));
    EXPECT_EQ(lines[1].level, QStringLiteral("Dolphin"));
    EXPECT_EQ(lines[2].result, QStringLiteral("Not Yet Competent"));
    EXPECT_EQ(lines[5].level, QStringLiteral("Starfish"));
    EXPECT_EQ(lines[6].date, QStringLiteral("-"));
    // An id that belongs to no class gives an empty list.
    EXPECT_TRUE(ClassAssessments(c + 100).isEmpty());
}

// A class window's booking lists over a slow link, after another workstation's commit: their
// reads (the bookings with their sums, the waiting list, the catch-ups each with its owing,
// the assessments) read what they read on a quick link, their pages fetched side by side in a
// few waves, not a round trip a page statement after statement (and catch-up after catch-up).
// The class record's reads (the class with its program and pool area, its instructors, its
// sessions) go into the same waves: fewer round trips than reading it before them.
TEST_F(ClassViewTest, AClassWindowsListsOverASlowLinkReadTheirPagesInAFewWaves)
{
    // Others' students, bookings and ledger rows with long texts: the trees deep.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Address, Student, "
              "Employee, Vendor, Special) SELECT 10000 + k, printf('F%04d', k), "
              "printf('L%04d', k), printf('%.200c', 'x'), 'Y', 'N', 'N', 'N' FROM n;");
    // The filler bookings go to 40 other class ids, so they make the table large without adding a
    // line to the class under test.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 8000) "
              "INSERT INTO Bookings (StudentID, ClassID, Status, Description) SELECT 10000 + k "
              "% 4000, 900000 + k % 40, 'Confirmed', printf('%.200c', 'x') FROM n;");
    // Each of these rows charges 5 and pays 5, so it leaves the balance of its booking unchanged.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 8000) "
              "INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, ReceivedFrom) "
              "SELECT k, 10000 + k % 4000, 'P', 5, 5, printf('%.200c', 'x') FROM n;");
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(p, QStringLiteral("Level 1"), QStringLiteral("Mon/Wed"));
    const qint32 level = addLevel(QStringLiteral("Starfish"));
    // Others' classes and instructor links, and the class's instructors far apart among them.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
              "INSERT INTO Classes (ClassID, Description, ProgramID, [Day], Notes) SELECT 500000 "
              "+ k, printf('L%04d', k), 1, 'Monday', printf('%.200c', 'x') FROM n;");
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 3000) "
              "INSERT INTO InstructorLink (InstructorID, ClassID) SELECT k % 50 + 1, 500000 + k "
              "FROM n;");
    // The names hold quotes, a semicolon, a hash and markup. They are written through SqlText and
    // must come back unchanged in the instructor names below.
    for (const auto &[person, first, last] :
         {std::tuple{2000000000, "D'Arcy", "O'Neil #1; <b>&"}, std::tuple{1999999000, "Bo", "Tan;"}}) {
        exec(QStringLiteral("INSERT INTO Students (StudentID, [First Name], [Last Name]) VALUES "
                            "(%1, %2, %3)")
                 .arg(person)
                 .arg(Global::SqlText(QString::fromUtf8(first)),
                      Global::SqlText(QString::fromUtf8(last))));
        exec(QStringLiteral("INSERT INTO Instructors (StudentID) VALUES (%1)").arg(person));
        linkInstructor(c, value(QStringLiteral("SELECT InstructorID FROM Instructors WHERE "
                                               "StudentID = %1")
                                    .arg(person))
                              .toInt());
    }
    // The twelve bookings are spread by their index. Number 5 is waiting, 3, 7 and 11 are
    // catch-ups with that session number, and 0, 3, 6 and 9 have an assessment.
    for (int i = 0; i < 12; ++i) {
        const qint32 student = 10001 + 330 * i; // far apart among the others
        const qint32 booking = addBookingRow(
            c, student, i == 5 ? QStringLiteral("Waiting") : QStringLiteral("Confirmed"),
            i % 4 == 3 ? i : 0);
        // Booking i is charged 40 + i and has paid 15. The first catch-up, i = 3, therefore owes
        // 43 - 15 = $28.00, an amount no other booking here has.
        addLedgerRow(booking, QString::number(40 + i), QStringLiteral("15"));
        if (i % 3 == 0)
            addAssessment(student, level, QDate(2026, 1, 1 + i), 2, 1, c);
    }
    // Puts what the four reads give into one list of texts, in a fixed order, so that a single
    // comparison covers content and order. The owing of each catch-up is looked up booking by
    // booking, as a separate read.
    const auto reads = [&] {
        QStringList read;
        ReadStudentList(c, [&](const BookingLine &b) {
            read << b.bookingId.toString() + QLatin1Char(' ') + OwingText(b.owing);
        });
        ReadWaitingList(c, [&](const BookingLine &b) { read << b.bookingId.toString(); });
        ReadCatchUps(c, [&](const BookingLine &b) {
            read << b.bookingId.toString() + QLatin1Char(' ') +
                        OwingText(QVariant::fromValue(
                            imodEnrolments::GetBookingOwing(b.bookingId.toInt())));
        });
        for (const AssessmentLine &line : ClassAssessments(c))
            read << line.name + QLatin1Char(' ') + line.date + QLatin1Char(' ') + line.result;
        return read;
    };
    // Taken before the round trips are counted, and passed on below as the expected result. The
    // waiting booking is in it twice, once from the student list's read and once from the waiting
    // list's.
    const QStringList quick = reads();
    // 9 bookings of the class's own (one waiting), 3 catch-ups, 8 assessment lines.
    ASSERT_EQ(quick.size(), 9 + 1 + 3 + 8);
    EXPECT_TRUE(quick.filter(QStringLiteral(" $28.00")).size() == 1) << "the first catch-up's";
    // The class record as five texts: description with program and pool area, the instructors'
    // names, their two ids and the number of sessions. If the class were not found, the first text
    // would be null and the count taken for program 0.
    const auto record = [&] {
        const auto row = ReadClassRecord(c);
        QStringList read{row ? row->description.toString() + QLatin1Char(' ') +
                                   row->program.toString() + QLatin1Char(' ') +
                                   row->areaName.toString()
                             : QString(),
                         imodClasses::GetClassInstructorNames(c, false)};
        for (const qint32 id : imodClasses::GetClassInstructorIds(c))
            read << QString::number(id);
        read << QString::number(SessionCount(vb::CLng(row ? row->programId : 0),
                                             row ? row->day.toString() : QString()));
        return read;
    };
    const QStringList quickRecord = record();
    ASSERT_EQ(quickRecord.size(), 5);
    EXPECT_EQ(quickRecord[0], QStringLiteral("Level 1 Summer Main Pool"));
    EXPECT_TRUE(quickRecord[1].contains(QStringLiteral("D'Arcy O'Neil #1; <b>&")))
        << quickRecord[1].toStdString();
    // Ten weeks of the program times the two days of Mon/Wed.
    EXPECT_EQ(quickRecord[4], QStringLiteral("20"));

    // Raised with each commit, so that every update writes a value the row did not hold before.
    // Student 14000 has no booking in this class, so the expected texts stay the same.
    int postcode = 0;
    const auto [alone, waves] = ovix::test::ReadRoundsAfterOthersCommit(
        dataFile,
        [&] {
            execElsewhere(
                QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE StudentID = 14000")
                    .arg(++postcode));
        },
        quick, reads, [&](const std::function<void()> &read) { ReadClassBookings(c, read); });
    // Statement after statement: a round trip a page of each (43 here); together a few for
    // each wave's levels (8).
    EXPECT_LE(waves, 12);
    // With the figures above, 8 x 3 = 24 against 43. The ratio is checked as well as the limit, so
    // the test still tells something if the trees get deeper.
    EXPECT_LT(waves * 3, alone);

    // The record read before the lists' waves, then the record and the lists together.
    const auto commitElsewhere = [&] {
        execElsewhere(QStringLiteral("UPDATE Students SET Postcode = '%1' WHERE StudentID = 14000")
                          .arg(++postcode));
    };
    // Here the wrapper just calls the reads, without ReadClassBookings, and only the figure for
    // reading alone is used.
    const int recordAlone =
        ovix::test::ReadRoundsAfterOthersCommit(dataFile, commitElsewhere, quickRecord, record,
                                                [](const std::function<void()> &read) { read(); })
            .alone;
    // The record comes first, in the order in which its texts are joined to the lists' for the
    // expected result.
    const auto both = [&] { return record() + reads(); };
    const auto [bothAlone, bothInWaves] = ovix::test::ReadRoundsAfterOthersCommit(
        dataFile, commitElsewhere, quickRecord + quick, both,
        [&](const std::function<void()> &read) { ReadClassBookings(c, read); });
    // The record read before the lists' waves: a round trip a page of its own (25 here);
    // inside them a round trip or two more than the lists alone.
    EXPECT_LE(bothInWaves, 12);
    EXPECT_LE(bothInWaves, waves + 2);
    // Compared with the record read alone and the lists in waves after it, 25 + 8 = 33 round
    // trips. At two more than the lists' 8, the joint read costs 10, and 30 is still below 33.
    EXPECT_LT(bothInWaves * 3, recordAlone + waves);
    EXPECT_LT(bothInWaves * 3, bothAlone);
}

// The count is weeks times days in the week: 10 x 2 for Mon/Wed and 10 x 1 for Monday. A day text
// that names no weekday, or program 0, gives 0, and for 0 the caption is empty instead of telling
// of no sessions.
TEST_F(ClassViewTest, SessionCountIsWeeksTimesRunDays)
{
    const qint32 p = addProgram(QStringLiteral("Summer")); // 10 weeks
    EXPECT_EQ(SessionCount(p, QStringLiteral("Mon/Wed")), 20);
    EXPECT_EQ(SessionCount(p, QStringLiteral("Monday")), 10);
    EXPECT_EQ(SessionCount(p, QStringLiteral("Other")), 0);
    EXPECT_EQ(SessionCount(0, QStringLiteral("Mon/Wed")), 0);
    EXPECT_EQ(SessionsCaption(20), QStringLiteral("20 sessions for this class."));
    EXPECT_EQ(SessionsCaption(0), QString());
}

// The names of the program and the pool area come from other tables than the class. The notes and
// the area are not set in this test; they are what addClass writes.
TEST_F(ClassViewTest, ClassRecordWithProgramAndLocationNames)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(p, QStringLiteral("Level 2"), QStringLiteral("Mon/Wed"));
    const auto row = ReadClassRecord(c);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->description.toString(), QStringLiteral("Level 2"));
    EXPECT_EQ(row->program.toString(), QStringLiteral("Summer"));
    EXPECT_EQ(row->areaName.toString(), QStringLiteral("Main Pool"));
    EXPECT_EQ(row->notes.toString(), QStringLiteral("Bring goggles"));
    EXPECT_EQ(row->day.toString(), QStringLiteral("Mon/Wed"));
    // A class whose program is gone still reads, without a program name.
    exec(QStringLiteral("DELETE FROM Programs"));
    ASSERT_TRUE(ReadClassRecord(c).has_value());
    EXPECT_TRUE(ReadClassRecord(c)->program.isNull());
    // No class has the next id, so the result is an empty optional. A caller must check it before
    // using the row.
    EXPECT_FALSE(ReadClassRecord(c + 1).has_value());
}
