#include "timetable/fixture/timetablefixture.h"

#include "platform/ui/msgbox.h"

#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/listcontrol.h"
#include "core/sqlquote.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "enrolments/moving.h"
#include "money/imodmoney.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "shell/startupwindows.h"
#include "students/imodstudents.h"
#include "support/countedstatements.h"
#include "support/screenshot.h"
#include "support/walk.h"
#include "timetable/rollover/frmprogcopy.h"
#include "timetable/rollover/programcopy.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

vb::Currency money(const QVariant &v)
{
    return v.value<vb::Currency>();
}

} // namespace

class ProgCopyTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        shell::RegisterStartupWindows(); // the loading window
        Global::CentreSettings().setSettings(int(CentreSettingIds::OverdueDays), 14);
        addIncomeAccount();
        source = addProgram(QStringLiteral("Autumn 2026"), QStringLiteral("Enrolment"),
                            vb::Currency(100));
    }

    frmProgCopy *open()
    {
        auto *w = ui::Forms::shared<frmProgCopy>();
        w->showForm();
        return w;
    }
    static void choose(frmProgCopy *w, qint32 programId)
    {
        for (int i = 0; i < w->cboProgram->count(); ++i) {
            if (core::listItemData(w->cboProgram, i) == programId) {
                w->cboProgram->setCurrentIndex(i);
                return;
            }
        }
        FAIL() << "program " << programId << " is not offered";
    }
    // The new program's details: name, start, end, weeks, full cost, cost per session.
    static void fill(frmProgCopy *w, const QString &name)
    {
        w->txtField[1]->setText(name);
        w->txtField[5]->setText(QStringLiteral("4/05/2026"));
        w->txtField[7]->setText(QStringLiteral("10/07/2026"));
        w->txtField[8]->setText(QStringLiteral("10"));
        w->txtField[3]->setText(QStringLiteral("$150.00"));
        w->txtField[15]->setText(QStringLiteral("$15.00"));
    }
    qint32 programNamed(const QString &name)
    {
        return value(QStringLiteral("SELECT ProgramID FROM Programs WHERE Program = %1")
                         .arg(Global::SqlText(name)))
            .toInt();
    }
    QList<qint32> classesOf(qint32 programId)
    {
        QList<qint32> ids;
        jet::Recordset rs(
            Global::DbConnection(),
            QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID = %1 ORDER BY "
                           "ClassID")
                .arg(programId));
        for (; !rs.eof(); rs.moveNext())
            ids << rs.value(0).toInt();
        return ids;
    }
    // Rows of every table the copy writes.
    QList<int> tableCounts()
    {
        QList<int> counts;
        for (const char *table : {"Programs", "Classes", "InstructorLink", "Bookings", "Payments"})
            counts << count(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        return counts;
    }

    // Links, bookings or charges that point at nothing, bookings of the copies not charged
    // exactly once, copies left marked unfinished. `credits`: credits were applied, so only
    // the enrolment charges are counted.
    QStringList faults(bool credits = false)
    {
        const QString charge =
            credits ? QStringLiteral("P.ChargeFor = 'Enrolment'") : QStringLiteral("P.Type = 'C'");
        QStringList found;
        const struct
        {
            const char *what;
            QString sql;
        } checks[] = {
            {"links of no class", QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID NOT "
                                                 "IN (SELECT ClassID FROM Classes)")},
            {"bookings of no class", QStringLiteral("SELECT * FROM Bookings WHERE ClassID NOT IN "
                                                    "(SELECT ClassID FROM Classes)")},
            {"charges of no booking", QStringLiteral("SELECT * FROM Payments WHERE BookingID NOT "
                                                     "IN (SELECT BookingID FROM Bookings)")},
            {"enrolled bookings not charged once",
             QStringLiteral("SELECT * FROM Bookings AS B WHERE B.Status <> 'Waiting' AND "
                            "B.ClassID NOT IN (SELECT ClassID FROM Classes WHERE ProgramID = %1) "
                            "AND (SELECT Count(*) FROM Payments AS P WHERE P.BookingID = "
                            "B.BookingID AND %2) <> 1")
                 .arg(source)
                 .arg(charge)},
            {"copies marked unfinished", QStringLiteral("SELECT * FROM ProgramCopy")},
        };
        for (const auto &c : checks) {
            if (const int n = count(c.sql); n != 0)
                found << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(c.what));
        }
        return found;
    }

    // The copy `run` makes, run whole on a copy of the file to count its statements, then
    // killed (SIGKILL) before each statement that moments(statements) numbers, each time in
    // a child process of its own on a copy of the file: those copies. The program's
    // connection is left closed.
    QStringList killedCopies(const std::function<programcopy::CopyOutcome()> &run,
                             const std::function<QList<qint64>(qint64)> &moments);
    // Every step-th statement of the whole run.
    static std::function<QList<qint64>(qint64)> everyStep(const std::function<qint64(qint64)> &step)
    {
        return [step](qint64 statements) {
            QList<qint64> moments;
            for (qint64 moment = 1; moment <= statements; moment += step(statements))
                moments << moment;
            return moments;
        };
    }

    // A credit from before the copy: a cancelled booking in the class, its charge cleared
    // and paid beyond it. Gives that booking.
    qint32 creditBefore(qint32 cls, qint32 student, vb::Currency credit)
    {
        const qint32 booking = addBooking(cls, student, QStringLiteral("Cancelled"));
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ChargeGST, "
                            "Amount, DiscountAmount, DiscountGST, ChargeFor) VALUES (%1, %2, 'C', "
                            "0, 0, 0, 0, 0, 'Enrolment')")
                 .arg(booking)
                 .arg(student));
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ChargeGST, "
                            "Amount, DiscountAmount, DiscountGST) VALUES (%1, %2, 'P', 0, 0, %3, "
                            "0, 0)")
                 .arg(booking)
                 .arg(student)
                 .arg(Global::SqlNumber(credit)));
        return booking;
    }

    qint32 source = 0;
};

TEST_F(ProgCopyTest, CopiesProgramAndEveryClassWithoutStudents)
{
    TimetableFakeWindow *main = loadClassSearch();
    const qint32 full = addClass(source, QStringLiteral("Level 1"));
    const qint32 perSession = addClass(source, QStringLiteral("Level 2"), QStringLiteral("Tue/Thu"),
                                       17, 0, vb::Currency(10), 8, 1, QStringLiteral("attendance"));
    const qint32 inactive = addClass(source, QStringLiteral("Level 3"), QStringLiteral("Friday"));
    exec(QStringLiteral("UPDATE Classes SET ClassActive = 0 WHERE ClassID = %1").arg(inactive));
    const qint32 ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 tba = addInstructor(QStringLiteral("Instructor"), QStringLiteral("TBA"));
    linkInstructor(full, ann);
    linkInstructor(full, tba);
    linkInstructor(perSession, ann);
    addBooking(full, addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    // Keys beyond 16 bits.
    exec(QStringLiteral("INSERT INTO Programs (ProgramID, Program, Inactive) VALUES (70000, "
                        "'Long ago', 1)"));

    frmProgCopy *w = open();
    choose(w, source);
    fill(w, QStringLiteral("Winter 2026"));
    ovix::test::saveScreenshot(w, QStringLiteral("frmProgCopy"));
    w->btnCal1_Click();
    ovix::test::saveScreenshot(w, QStringLiteral("frmProgCopy-calendar"));
    w->cal_Click(QDate(2026, 5, 4));
    EXPECT_EQ(w->txtField[5]->text(), "04/05/2026");
    EXPECT_TRUE(w->cal->isHidden());

    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Yay!");
    EXPECT_EQ(script->shown()[0].icon, ui::vbInformation);
    EXPECT_EQ(script->shown()[0].text,
              "The Program has been copied and created successfully.\r\n\r\nWe recommend that you "
              "use the backup screen to compact and speed up your data file as a large amount of "
              "data has been copied. To do this, simply close Ovix and run the backup. Once this "
              "is complete, you can re-open your data file.");
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmProgCopy")), nullptr);
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLoading")), nullptr);
    EXPECT_EQ(main->calls, QStringList({"Load_Program_List"}));
    EXPECT_TRUE(main->searched());

    const qint32 copy = programNamed(QStringLiteral("Winter 2026"));
    ASSERT_GT(copy, 70000);
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(copy));
        EXPECT_EQ(rs.value("Inactive").toInt(), 0);
        EXPECT_EQ(money(rs.value("DefaultCost")), vb::Currency(150));
        EXPECT_EQ(money(rs.value("PricePerSession")), vb::Currency(15));
        EXPECT_EQ(rs.value("StartDate").toDateTime(), vb::makeDateTime(2026, 5, 4));
        EXPECT_EQ(rs.value("EndDate").toDateTime(), vb::makeDateTime(2026, 7, 10));
        EXPECT_EQ(rs.value("AmountOverdue").toDateTime(), vb::makeDateTime(2026, 5, 18));
        EXPECT_EQ(rs.value("Sessions").toInt(), 10);
        EXPECT_EQ(rs.value("DefaultMax").toInt(), 10);
        EXPECT_EQ(rs.value("TaxCode").toString(), "GST");
        EXPECT_EQ(rs.value("RevenueAccount").toString(), "4-1000");
        EXPECT_EQ(rs.value("AssumeAttendance").toString(), "Attended");
        EXPECT_EQ(rs.value("AttendChargeOn").toString(), "Enrolment");
        EXPECT_EQ(rs.value("ChargePerSession").toInt(), 0);
        EXPECT_EQ(rs.value("AssessGen").toInt(), 0);
        EXPECT_EQ(rs.value("AssessFinalise").toInt(), 0);
    }

    const QList<qint32> olds = {full, perSession, inactive};
    const QList<qint32> news = classesOf(copy);
    ASSERT_EQ(news.size(), 3);
    const QStringList changed = {"ClassID", "ProgramID", "Cost", "StartDate", "EndDate", "Notes"};
    for (int i = 0; i < 3; ++i) {
        jet::Recordset was(Global::DbConnection(),
                           QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(olds[i]));
        jet::Recordset now(Global::DbConnection(),
                           QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(news[i]));
        for (int c = 0; c < was.fieldCount(); ++c) {
            if (!changed.contains(was.fieldName(c))) {
                EXPECT_EQ(now.value(c), was.value(c)) << qPrintable(was.fieldName(c));
            }
        }
        EXPECT_EQ(now.value("StartDate").toDateTime(), vb::makeDateTime(2026, 5, 4));
        EXPECT_EQ(now.value("EndDate").toDateTime(), vb::makeDateTime(2026, 7, 10));
        EXPECT_EQ(now.value("Notes").toString(), "");
        EXPECT_EQ(was.value("Notes").toString(), "Bring goggles");
        EXPECT_EQ(money(now.value("Cost")), vb::Currency(olds[i] == perSession ? 15 : 150))
            << "per session only for a class charged by attendance";
    }
    EXPECT_EQ(count(QStringLiteral("SELECT InstructorID FROM InstructorLink WHERE ClassID = %1")
                        .arg(news[0])),
              2);
    EXPECT_EQ(value(QStringLiteral("SELECT InstructorID FROM InstructorLink WHERE ClassID = %1")
                        .arg(news[1]))
                  .toInt(),
              ann);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID = %1").arg(news[2])),
              0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (%1, %2, %3)")
                        .arg(news[0])
                        .arg(news[1])
                        .arg(news[2])),
              0);
}

TEST_F(ProgCopyTest, CopiesEnrolledStudentsAndWaitingListsWhenAsked)
{
    const qint32 cls = addClass(source);
    QList<qint32> students;
    const QStringList statuses = {"Confirmed", "Waiting", "Tentative", "Cancelled",
                                  "Confirmed", "Waiting", "Catch Up"};
    for (const QString &status : statuses) {
        students << addStudent(QStringLiteral("Kid"), status);
        addBooking(cls, students.last(), status);
    }
    const struct
    {
        bool students;
        bool waiting;
        QList<int> copied; // positions in `statuses`, in booking order
    } cases[] = {
        {false, true, {}},
        {true, false, {0, 2, 4}},
        {true, true, {0, 1, 2, 4, 5}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        frmProgCopy *w = open();
        choose(w, source);
        fill(w, QStringLiteral("Copy %1").arg(++n));
        w->chkCopyStudents->setChecked(c.students);
        w->chkCopyStudents_Click();
        w->chkCopyWaitList->setChecked(c.waiting);
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        EXPECT_EQ(script->shown().last().title, "Yay!");
        flush();

        const QList<qint32> news = classesOf(programNamed(QStringLiteral("Copy %1").arg(n)));
        ASSERT_EQ(news.size(), 1);
        QStringList expected, got;
        for (int i : c.copied)
            expected << QStringLiteral("%1 %2").arg(students[i]).arg(statuses[i]);
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT StudentID, Status, Owing, SessionNo FROM Bookings "
                                         "WHERE ClassID = %1 ORDER BY BookingID")
                              .arg(news[0]));
        for (; !rs.eof(); rs.moveNext()) {
            got << QStringLiteral("%1 %2").arg(rs.value(0).toInt()).arg(rs.value(1).toString());
            EXPECT_EQ(money(rs.value(2)), vb::Currency());
            EXPECT_EQ(rs.value(3).toInt(), 0);
        }
        EXPECT_EQ(got, expected);

        // Each enrolled copy is charged the new class's price once, with its tax.
        const QString charges =
            QStringLiteral("SELECT ChargeAmount, ChargeGST FROM Payments WHERE BookingID IN "
                           "(SELECT BookingID FROM Bookings WHERE ClassID = %1 AND Status <> "
                           "'Waiting')")
                .arg(news[0]);
        const int enrolled = c.students ? 3 : 0;
        EXPECT_EQ(count(charges), enrolled);
        jet::Recordset ledger(Global::DbConnection(), charges);
        for (; !ledger.eof(); ledger.moveNext()) {
            EXPECT_EQ(money(ledger.value(0)), vb::Currency(150));
            EXPECT_EQ(money(ledger.value(1)), vb::Currency(15));
        }
    }
}

// The class search has no program chosen, so its refresh fails: the copy is saved, reported
// once as done, and the window closes.
TEST_F(ProgCopyTest, AFailedClassSearchRefreshLeavesTheCopyDone)
{
    addClass(source, QStringLiteral("Level 1"));
    TimetableFakeWindow *main = loadClassSearch();
    main->cboProgram->clear();
    frmProgCopy *w = open();
    choose(w, source);
    fill(w, QStringLiteral("Winter 2026"));
    script->answer(ui::vbOK);
    EXPECT_NO_THROW(w->cmdOK_Click());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Yay!");
    EXPECT_EQ(classesOf(programNamed(QStringLiteral("Winter 2026"))).size(), 1);
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmProgCopy")), nullptr);
    EXPECT_EQ(main->calls, QStringList({"Load_Program_List"}));
    EXPECT_FALSE(main->searched());
}

TEST_F(ProgCopyTest, RefusesEntriesBeforeAnythingIsWritten)
{
    const QString both = QStringLiteral("You must enter both a start date and an end date for the "
                                        "program");
    const QString format = QStringLiteral(
        "The program start date and program end date must be in the correct format.");
    const struct
    {
        int box;
        const char *text;
        QString message;
    } cases[] = {
        {1, "", QStringLiteral("You must enter a program name.")},
        {1, "  ", QStringLiteral("You must enter a program name.")},
        {1, "Kids' Term",
         QStringLiteral("You cannot have a ' character in the Program name. Please correct this.")},
        {1, "The \"Big\" Term",
         QStringLiteral(
             "You cannot have a \" character in the Program name. Please correct this.")},
        {5, "", both},
        {7, "", both},
        {8, "", QStringLiteral("You must enter the number of sessions")},
        {5, "next week", format},
        {7, "31/02/2026", format},
        {8, "ten",
         QStringLiteral("The number of sessions you have entered is not a number. Please correct "
                        "this!")},
        // Numbers the columns cannot take are refused before the program is created.
        {8, "1e400",
         QStringLiteral("The number of sessions you have entered is not a number. Please correct "
                        "this!")},
        {3, "lots",
         QStringLiteral("Please enter a proper number for the cost for the full program.")},
        {3, "1e400",
         QStringLiteral("Please enter a proper number for the cost for the full program.")},
        {15, "12;3", QStringLiteral("Please enter a proper number for the cost per session.")},
        // Fewer than no weeks, or a price below nothing, would credit the students charged it.
        {8, "-4",
         QStringLiteral("The number of sessions cannot be less than 0. Please correct this!")},
        {3, "-$150.00",
         QStringLiteral("Please enter a proper number for the cost for the full program.")},
        {15, "-$15.00", QStringLiteral("Please enter a proper number for the cost per session.")},
        // A name a program has already, letter case aside.
        {1, "AUTUMN 2026",
         QStringLiteral("There is already a program called \"AUTUMN 2026\". Please enter "
                        "another name for the new program.")},
    };
    addClass(source);
    const QList<int> before = tableCounts();
    frmProgCopy *w = open();
    choose(w, source);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        fill(w, QStringLiteral("Winter 2026"));
        w->txtField[c.box]->setText(QString::fromUtf8(c.text));
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, "Oops!");
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        EXPECT_EQ(script->shown().last().text, c.message);
        EXPECT_EQ(w->txtField[c.box]->text(), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(script->shown().size(), int(std::size(cases)));
    EXPECT_EQ(tableCounts(), before);
    EXPECT_TRUE(w->isLoaded());
}

// A charge that cannot be written half-way through undoes the whole copy, and
// the window keeps its entries for another try.
TEST_F(ProgCopyTest, FailureHalfWayLeavesNothing)
{
    const qint32 first = addClass(source, QStringLiteral("Level 1"));
    const qint32 second = addClass(source, QStringLiteral("Level 2"));
    linkInstructor(first, addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee")));
    addBooking(first, addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    addBooking(second, addStudent(QStringLiteral("Kim"), QStringLiteral("Cod")));
    runSqlite("CREATE TRIGGER one_charge_only BEFORE INSERT ON Payments "
              "WHEN (SELECT Count(*) FROM Payments) >= 1 "
              "BEGIN SELECT RAISE(ABORT, 'ledger is full'); END;");
    TimetableFakeWindow *main = loadClassSearch();
    const QList<int> before = tableCounts();

    frmProgCopy *w = open();
    choose(w, source);
    fill(w, QStringLiteral("Winter 2026"));
    w->chkCopyStudents->setChecked(true);
    w->chkCopyStudents_Click();
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1) << "the copy's box, with the ledger's words";
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        "An error occurred when copying the classes and bookings.\r\nErr#"))
        << qPrintable(script->shown()[0].text);
    EXPECT_TRUE(script->shown()[0].text.contains("ledger is full"))
        << qPrintable(script->shown()[0].text);
    EXPECT_EQ(tableCounts(), before);
    EXPECT_TRUE(main->calls.isEmpty());
    EXPECT_FALSE(main->searched());
    flush();
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmLoading")), nullptr);
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->txtField[1]->text(), "Winter 2026");
    EXPECT_TRUE(w->chkCopyStudents->isChecked());

    runSqlite("DROP TRIGGER one_charge_only;");
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().title, "Yay!");
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs")), before[0] + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), before[4] + 2);
}

// The students go a group of classes a transaction. A failure in the second group undoes
// the first group's rows and the new program in one transaction; when that undoing is
// itself refused, the first group's rows stay as they were committed, whole.
TEST_F(ProgCopyTest, ACopyStoppedPartWayIsUndoneWhole)
{
    const qint32 first = addClass(source, QStringLiteral("Level 1"));
    linkInstructor(first, addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee")));
    addBooking(first, addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    for (const char *level : {"Level 2", "Level 3"})
        addBooking(addClass(source, QString::fromLatin1(level)),
                   addStudent(QStringLiteral("Kim"), QStringLiteral("Cod")));
    runSqlite("CREATE TRIGGER one_charge_only BEFORE INSERT ON Payments "
              "WHEN (SELECT Count(*) FROM Payments) >= 1 "
              "BEGIN SELECT RAISE(ABORT, 'ledger is full'); END;");
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const QList<int> before = tableCounts();
    for (const bool undoRefused : {false, true}) {
        SCOPED_TRACE(undoRefused ? "undoing refused" : "undone");
        if (undoRefused)
            block(QStringLiteral("Classes"), QStringLiteral("DELETE"));
        int copying = 0;
        const programcopy::CopyOutcome outcome = programcopy::CopyProgram(
            source, entries, true, false, [&copying] { ++copying; }, 1);
        EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Copying);
        EXPECT_EQ(copying, 1);
        EXPECT_TRUE(outcome.error.description.contains("ledger is full"))
            << qPrintable(outcome.error.description);
        EXPECT_EQ(outcome.undone, !undoRefused);
        // Programs, Classes, InstructorLink, Bookings, Payments.
        const QList<int> left = undoRefused ? QList<int>{1, 3, 1, 1, 1} : QList<int>{0, 0, 0, 0, 0};
        QList<int> added = tableCounts();
        for (qsizetype i = 0; i < added.size(); ++i)
            added[i] -= before[i];
        EXPECT_EQ(added, left);
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A copy whose undoing is refused says so, naming the program left behind.
TEST_F(ProgCopyTest, ACopyLeftPartWaySaysWhichProgramToDelete)
{
    addBooking(addClass(source, QStringLiteral("Level 1")),
               addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    block(QStringLiteral("Classes"), QStringLiteral("DELETE"));
    const qint32 programs = count(QStringLiteral("SELECT * FROM Programs"));

    frmProgCopy *w = open();
    choose(w, source);
    fill(w, QStringLiteral("Winter 2026"));
    w->chkCopyStudents->setChecked(true);
    w->chkCopyStudents_Click();
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Oops!");
    EXPECT_TRUE(script->shown()[0].text.endsWith(
        "\r\nThe new program \"Winter 2026\" could not be removed again and holds only part "
        "of the copy: open Copy Program again to finish or remove it."))
        << qPrintable(script->shown()[0].text);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs")), programs + 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (SELECT ClassID FROM "
                                   "Classes WHERE ProgramID = %1)")
                        .arg(programNamed(QStringLiteral("Winter 2026")))),
              0);
}

namespace {

// While it lives, the copy stops after its n-th group of classes, as a kill there would
// leave it: the groups before committed, the copy marked unfinished. `atStop` runs just
// before (a block of the undoing, say).
class StopAfterGroup
{
public:
    explicit StopAfterGroup(int n, std::function<void()> between = {},
                            std::function<void()> atStop = {})
    {
        programcopy::SetGroupHook([this, n, between, atStop](qsizetype) {
            if (++m_groups == n) {
                if (atStop)
                    atStop();
                throw std::runtime_error("stopped");
            }
            if (between)
                between();
        });
    }
    ~StopAfterGroup() { programcopy::SetGroupHook({}); }

private:
    int m_groups = 0;
};

} // namespace

// Undoing a copy removes only what it wrote, and a charge only with its booking: a
// payment another workstation took on a copied booking, or an attendance it marked,
// keeps that booking with its charge, its class and the program.
TEST_F(ProgCopyTest, UndoingACopyKeepsWhatOthersAddedSince)
{
    for (const char *level : {"Level 1", "Level 2", "Level 3"}) {
        const qint32 cls = addClass(source, QString::fromLatin1(level));
        linkInstructor(cls, addInstructor(QStringLiteral("Ann"), QString::fromLatin1(level)));
        addBooking(cls, addStudent(QStringLiteral("Sam"), QString::fromLatin1(level)));
    }
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const QList<int> before = tableCounts();
    programcopy::NewProgram program;
    programcopy::CopiedClasses classes;
    {
        Global::DbTransaction transaction;
        program = programcopy::CreateProgram(source, entries);
        classes = programcopy::CopyClassRows(source, program);
        programcopy::MarkUnfinished(program, source, true, false);
        transaction.commit();
    }
    {
        StopAfterGroup stop(2);
        EXPECT_THROW(
            programcopy::CopyClassContents(source, program, classes, true, false, 1),
            std::runtime_error);
    }
    auto bookingOf = [&](int i) {
        return value(QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = %1")
                         .arg(classes.copies[i]))
            .toInt();
    };
    const qint32 paid = bookingOf(0);
    execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, Amount, Type) VALUES (%1, 10, "
                                 "'Payment')")
                      .arg(paid));
    execElsewhere(QStringLiteral("INSERT INTO Attend (BKID, [Session], Status) VALUES (%1, 1, "
                                 "'Attended')")
                      .arg(bookingOf(1)));

    EXPECT_FALSE(programcopy::RemoveCopy(program.programId));
    QList<int> added = tableCounts();
    for (qsizetype i = 0; i < added.size(); ++i)
        added[i] -= before[i];
    // The program, the classes of the paid and the marked booking with their
    // instructors, those bookings with their charges and the payment; the class not
    // reached is gone.
    EXPECT_EQ(added, (QList<int>{1, 2, 2, 2, 3}));
    // The paid booking owes its price less the payment, as before the undoing.
    EXPECT_EQ(money(value(QStringLiteral("SELECT Sum(ChargeAmount) - Sum(Amount) FROM Payments "
                                         "WHERE BookingID = %1")
                              .arg(paid))),
              vb::Currency(140));
    EXPECT_EQ(classesOf(program.programId), (QList<qint32>{classes.copies[0], classes.copies[1]}));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM ProgramCopy")), 0);
}


// Another workstation enrols a student, charged and paid, into a class of the new
// program that the copy has not reached yet, and into one it has: each booking is
// charged once, and the copy's bookings are those of the source.
TEST_F(ProgCopyTest, AWorkstationEnrollingBetweenTheGroupsIsChargedOnce)
{
    QList<qint32> sources;
    for (const char *level : {"Level 1", "Level 2", "Level 3"}) {
        sources << addClass(source, QString::fromLatin1(level));
        addBooking(sources.last(), addStudent(QStringLiteral("Sam"), QString::fromLatin1(level)));
    }
    const qint32 walkIn = addStudent(QStringLiteral("Walk"), QStringLiteral("In"));
    int groups = 0;
    programcopy::SetGroupHook([&](qsizetype done) {
        if (++groups != 1)
            return;
        // Into the first class, copied, and the second, not yet.
        for (qsizetype i : {0, 1}) {
            const qint32 copy = value(QStringLiteral("SELECT Max(ClassID) FROM Classes")).toInt() -
                                2 + qint32(i);
            execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, "
                                         "Owing, SessionNo) VALUES (%1, %2, 'Confirmed', 0, 0)")
                              .arg(walkIn)
                              .arg(copy));
            execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, "
                                         "ChargeAmount, Amount) SELECT Max(BookingID), %1, 'C', "
                                         "150, 0 FROM Bookings")
                              .arg(walkIn));
            execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, "
                                         "ChargeAmount, Amount) SELECT Max(BookingID), %1, 'P', "
                                         "0, 150 FROM Bookings")
                              .arg(walkIn));
        }
        EXPECT_EQ(done, 1);
    });
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const programcopy::CopyOutcome outcome =
        programcopy::CopyProgram(source, entries, true, false, {}, 1);
    programcopy::SetGroupHook({});
    ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
        << qPrintable(outcome.error.description);
    EXPECT_EQ(faults(), QStringList());
    const qint32 copy = programNamed(QStringLiteral("Winter 2026"));
    // Three copied bookings and the two walk-ins; the walk-ins owe nothing.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (SELECT ClassID FROM "
                                   "Classes WHERE ProgramID = %1)")
                        .arg(copy)),
              5);
    EXPECT_EQ(money(value(QStringLiteral("SELECT Sum(ChargeAmount) - Sum(Amount) FROM Payments "
                                         "WHERE SID = %1")
                              .arg(walkIn))),
              vb::Currency());
}

// Students moved between the copy's groups, out of a class copied into one not reached
// yet and the other way: each source booking is copied once, and charged once.
TEST_F(ProgCopyTest, AStudentMovedBetweenTheGroupsIsCopiedOnce)
{
    QList<qint32> sources, booked;
    for (const char *level : {"Level 1", "Level 2", "Level 3"}) {
        sources << addClass(source, QString::fromLatin1(level));
        booked << addBooking(sources.last(),
                             addStudent(QStringLiteral("Sam"), QString::fromLatin1(level)));
    }
    int groups = 0;
    programcopy::SetGroupHook([&](qsizetype) {
        if (++groups != 1)
            return;
        for (const auto &[booking, target] : {std::pair{booked[0], sources[2]},
                                              std::pair{booked[2], sources[0]}}) {
            script->answer(ui::vbOK); // "Student has been successfully moved."
            imodEnrolments::MoveBookingToClass(booking, true, target, {}, QString(), 0);
        }
    });
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const programcopy::CopyOutcome outcome =
        programcopy::CopyProgram(source, entries, true, false, {}, 1);
    programcopy::SetGroupHook({});
    ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
        << qPrintable(outcome.error.description);
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(faults(), QStringList());
    const QString copied = QStringLiteral("FROM Bookings WHERE ClassID IN (SELECT ClassID FROM "
                                          "Classes WHERE ProgramID = %1)")
                               .arg(programNamed(QStringLiteral("Winter 2026")));
    EXPECT_EQ(count(QStringLiteral("SELECT * ") + copied), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT DISTINCT StudentID ") + copied), 3);
    EXPECT_EQ(money(value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments WHERE BookingID "
                                         "IN (SELECT BookingID ") +
                          copied + QLatin1Char(')'))),
              vb::Currency(450));
}

// A copy that another workstation deletes between the groups (the student taken out of the
// new program) stays deleted: the later groups copy a source booking of a class done before
// only when it came there since that class's group (moved or made there), never a second
// time. One moved into a class done is copied once, at its new key.
TEST_F(ProgCopyTest, ACopyDeletedBetweenTheGroupsIsNotCopiedAgain)
{
    QList<qint32> sources, students, booked;
    for (const char *level : {"Level 1", "Level 2", "Level 3"}) {
        sources << addClass(source, QString::fromLatin1(level));
        students << addStudent(QStringLiteral("Sam"), QString::fromLatin1(level));
        booked << addBooking(sources.last(), students.last());
    }
    int groups = 0;
    programcopy::SetGroupHook([&](qsizetype) {
        if (++groups != 1)
            return;
        // The copy of Level 1's booking deleted, as the booking window deletes one.
        const qint32 copy =
            value(QStringLiteral("SELECT BookingID FROM Bookings WHERE CopiedFrom = %1")
                      .arg(booked[0]))
                .toInt();
        ASSERT_NE(copy, 0);
        ASSERT_TRUE(imodEnrolments::DeleteBookingRows(QStringLiteral("i"), copy));
        // Level 3's student moved into Level 1, done.
        script->answer(ui::vbOK); // "Student has been successfully moved."
        imodEnrolments::MoveBookingToClass(booked[2], true, sources[0], {}, QString(), 0);
    });
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const programcopy::CopyOutcome outcome =
        programcopy::CopyProgram(source, entries, true, false, {}, 1);
    programcopy::SetGroupHook({});
    ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
        << qPrintable(outcome.error.description);
    EXPECT_EQ(groups, 3);
    // The deleted copy's charge and its closing row stay on its key, as a deletion leaves them.
    EXPECT_EQ(faults(), QStringList{QStringLiteral("2 charges of no booking")});
    const qint32 copy = programNamed(QStringLiteral("Winter 2026"));
    const auto copiesOf = [&](qint32 student) {
        return count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1 AND ClassID IN "
                                    "(SELECT ClassID FROM Classes WHERE ProgramID = %2)")
                         .arg(student)
                         .arg(copy));
    };
    EXPECT_EQ(copiesOf(students[0]), 0);
    EXPECT_EQ(copiesOf(students[1]), 1);
    EXPECT_EQ(copiesOf(students[2]), 1);
    // What the deleted copy was charged is closed on its own key; nothing is charged again.
    EXPECT_EQ(money(value(QStringLiteral("SELECT Sum(ChargeAmount) FROM Payments WHERE SID = %1")
                              .arg(students[0]))),
              vb::Currency());
}

// Each copied student holding a credit is asked once the group's charges are committed, as
// booking the copies one at a time would ask: the credit before a copy leaves out the
// student's copies not offered yet, so a credit used on the first copy is not offered on
// the second, and what a Yes leaves over is. Groups of two classes and of one ask the same.
TEST_F(ProgCopyTest, ACopiedStudentsCreditIsOfferedOnItsCopiesInBookingOrder)
{
    const vb::Currency price(150); // the new program's full cost
    struct Copied
    {
        int cls;          // the source class booked: 0 or 1
        const char *told; // the credit the question tells, none when not asked
        int answer;
        vb::Currency owing; // the copy's, after the copy
    };
    const struct
    {
        const char *name;
        vb::Currency credit;
        QList<Copied> copies;
    } cases[] = {
        {"no credit", vb::Currency(), {{0, nullptr, 0, price}}},
        {"credit 37", vb::Currency(37), {{0, "$37.00", ui::vbYes, price - vb::Currency(37)}}},
        {"credit 37, two copies",
         vb::Currency(37),
         {{0, "$37.00", ui::vbYes, price - vb::Currency(37)}, {1, nullptr, 0, price}}},
        // 250 on the first copy leaves it 100 in credit, which the second copy is offered.
        {"credit 250, two copies",
         vb::Currency(250),
         {{0, "$250.00", ui::vbYes, vb::Currency()},
          {1, "$100.00", ui::vbYes, price + price - vb::Currency(250)}}},
        {"credit 37, no", vb::Currency(37), {{0, "$37.00", ui::vbNo, price}}},
    };
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    for (const int perGroup : {2, 1}) {
        SCOPED_TRACE(perGroup);
        const qint32 from = addProgram(QStringLiteral("Term %1").arg(perGroup));
        const QList<qint32> classes{addClass(from, QStringLiteral("Level 1")),
                                    addClass(from, QStringLiteral("Level 2"))};
        QList<qint32> students, old;
        for (const auto &k : cases) {
            students << addStudent(QStringLiteral("Kid"), QString::fromLatin1(k.name));
            // The credit: a cancelled booking paid beyond its charge.
            old << addBooking(classes[0], students.last(), QStringLiteral("Cancelled"));
            exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, "
                                "ChargeGST, Amount, DiscountAmount, DiscountGST) VALUES (%1, %2, "
                                "'P', 0, 0, %3, 0, 0)")
                     .arg(old.last())
                     .arg(students.last())
                     .arg(Global::SqlNumber(k.credit)));
        }
        // The copies come class by class, in the order of the source bookings: so do the
        // questions.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        QStringList asked;
        for (int cls : {0, 1}) {
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                for (const auto &c : cases[i].copies) {
                    if (c.cls != cls)
                        continue;
                    addBooking(classes[cls], students[i]);
                    if (!c.told)
                        continue;
                    script->answer(c.answer);
                    asked << QStringLiteral("Kid %1 has a credit balance of %2. Do you want to "
                                            "apply this credit to this booking?")
                                 .arg(QLatin1String(cases[i].name), QLatin1String(c.told));
                }
            }
        }
        programcopy::Entries named = entries;
        named.name += QString::number(perGroup);
        const programcopy::CopyOutcome outcome =
            programcopy::CopyProgram(from, named, true, false, {}, perGroup);
        ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
            << qPrintable(outcome.error.description);
        QStringList shown;
        for (const ui::ShownDialog &box : script->shown()) {
            EXPECT_EQ(box.title, QStringLiteral("Use credit this term?"));
            EXPECT_EQ(box.buttons, ui::vbYesNo);
            EXPECT_EQ(box.icon, ui::vbQuestion);
            EXPECT_EQ(box.transactionLevel, 0);
            shown << box.text;
        }
        EXPECT_EQ(shown, asked);
        EXPECT_EQ(script->pending(), 0);

        const qint32 copy = programNamed(named.name);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto &k = cases[i];
            SCOPED_TRACE(k.name);
            QList<vb::Currency> owing, expected;
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = %1 "
                                             "AND ClassID IN (SELECT ClassID FROM Classes WHERE "
                                             "ProgramID = %2) ORDER BY BookingID")
                                  .arg(students[i])
                                  .arg(copy));
            for (; !rs.eof(); rs.moveNext())
                owing << imodEnrolments::GetBookingOwing(rs.value(0).toInt());
            bool yes = false;
            for (const auto &c : k.copies) {
                expected << c.owing;
                yes = yes || c.answer == ui::vbYes;
            }
            EXPECT_EQ(owing, expected);
            // A credit applied leaves the booking that held it square; the student's
            // balance is the copies' charges less the credit whatever was answered.
            EXPECT_EQ(imodEnrolments::GetBookingOwing(old[i]), yes ? vb::Currency() : -k.credit);
            EXPECT_EQ(imodStudents::GetStudentBalance(students[i]),
                      price * vb::Currency(k.copies.size()) - k.credit);
        }
    }
}

// A copy stopped after each of its groups (as a kill there leaves it) is told when the
// copy window opens, and finished (Yes) or removed (No) with one answer: the file is
// whole either way, every copied booking charged once.
// A copied booking that another workstation moves while its student's credit question
// waits (between the copy's groups) takes the credit where the move put it, with the
// charge it carries: the booking left behind holds nothing, and the student owes the copy's
// price less the credit.
TEST_F(ProgCopyTest, ACopyMovedWhileItsCreditQuestionWaitsTakesTheCreditAtItsNewKey)
{
    const vb::Currency price(150), credit(37);
    const qint32 level1 = addClass(source, QStringLiteral("Level 1"));
    addClass(source, QStringLiteral("Level 2"));
    const qint32 student = addStudent(QStringLiteral("Kid"), QStringLiteral("Moved"));
    const qint32 old = addBooking(level1, student, QStringLiteral("Cancelled"));
    exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ChargeGST, "
                        "Amount, DiscountAmount, DiscountGST) VALUES (%1, %2, 'P', 0, 0, %3, 0, 0)")
             .arg(old)
             .arg(student)
             .arg(Global::SqlNumber(credit)));
    addBooking(level1, student);
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    qint32 copied = 0, movedTo = 0;
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        const qint32 copy = programNamed(entries.name);
        const QString ofCopy = QStringLiteral("FROM Classes WHERE ProgramID = %1 AND Description "
                                              "= ")
                                   .arg(copy);
        copied = value(QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = %1 AND "
                                      "ClassID IN (SELECT ClassID %2'Level 1')")
                           .arg(student)
                           .arg(ofCopy))
                     .toInt();
        const qint32 level2Copy =
            value(QStringLiteral("SELECT ClassID %1'Level 2'").arg(ofCopy)).toInt();
        // The move, as the other workstation writes it: a booking anew in the other class
        // with the copy's mark, the rows carried to it, the old one marked moved.
        execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, Owing, "
                                     "CopiedFrom) SELECT StudentID, %1, Status, 0, CopiedFrom "
                                     "FROM Bookings WHERE BookingID = %2")
                          .arg(level2Copy)
                          .arg(copied));
        movedTo = value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
        execElsewhere(QStringLiteral("UPDATE Payments SET BookingID = %1 WHERE BookingID = %2")
                          .arg(movedTo)
                          .arg(copied));
        execElsewhere(
            QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1").arg(copied));
    });
    const programcopy::CopyOutcome outcome =
        programcopy::CopyProgram(source, entries, true, false, {}, 1);
    ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
        << qPrintable(outcome.error.description);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Kid Moved has a credit balance of $37.00. Do you want to apply this "
                             "credit to this booking?"));
    ASSERT_NE(movedTo, copied);
    EXPECT_EQ(imodEnrolments::GetBookingOwing(movedTo), price - credit);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(copied)), 0);
    EXPECT_EQ(imodEnrolments::GetBookingOwing(old), vb::Currency());
    EXPECT_EQ(imodStudents::GetStudentBalance(student), price - credit);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1 AND ClassID IN "
                                   "(SELECT ClassID FROM Classes WHERE ProgramID = %2)")
                        .arg(student)
                        .arg(programNamed(entries.name))),
              2);
}

// The credit questions after a group go student by student; a later student's copy that
// another workstation moves while an earlier student's question waits is offered the credit
// where the move put it, and one it deletes or cancels is offered nothing: no credit goes
// onto a booking that is no longer an enrolment.
TEST_F(ProgCopyTest, ALaterCopyChangedWhileAnEarlierQuestionWaitsIsOfferedAsItIsNow)
{
    const vb::Currency price(150), credit(37);
    enum Change { Moved, Deleted, Cancelled };
    const struct
    {
        const char *name;
        Change change;
    } cases[] = {{"Moved", Moved}, {"Deleted", Deleted}, {"Cancelled", Cancelled}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const QString name = QString::fromLatin1(k.name);
        const qint32 from = addProgram(QStringLiteral("Term ") + name);
        const qint32 level1 = addClass(from, QStringLiteral("Level 1"));
        addClass(from, QStringLiteral("Level 2"));
        QList<qint32> students, old;
        for (const char *who : {"First", "Second"}) {
            students << addStudent(QStringLiteral("Kid"), QString::fromLatin1(who));
            old << addBooking(level1, students.last(), QStringLiteral("Cancelled"));
            exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, "
                                "ChargeGST, Amount, DiscountAmount, DiscountGST) VALUES (%1, %2, "
                                "'P', 0, 0, %3, 0, 0)")
                     .arg(old.last())
                     .arg(students.last())
                     .arg(Global::SqlNumber(credit)));
        }
        for (const qint32 student : students)
            addBooking(level1, student);
        const programcopy::Entries entries{
            QStringLiteral("Winter ") + name, QStringLiteral("4/05/2026"),
            QStringLiteral("10/07/2026"),     QStringLiteral("10"),
            QStringLiteral("$150.00"),        QStringLiteral("$15.00")};
        const auto question = [](const char *who) {
            return QStringLiteral("Kid %1 has a credit balance of $37.00. Do you want to apply "
                                  "this credit to this booking?")
                .arg(QLatin1String(who));
        };
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        qint32 second = 0, movedTo = 0;
        script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
            const QString ofCopy =
                QStringLiteral("FROM Classes WHERE ProgramID = %1 AND Description = ")
                    .arg(programNamed(entries.name));
            second = value(QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = %1 "
                                          "AND ClassID IN (SELECT ClassID %2'Level 1')")
                               .arg(students[1])
                               .arg(ofCopy))
                         .toInt();
            const QString closing =
                QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, "
                               "ChargeGST, Amount, DiscountAmount, DiscountGST, ChargeFor, "
                               "ReceiptNo) VALUES (%1, %2, 'C', %3, 0, 0, 0, 0, 'Closing', %4)");
            switch (k.change) {
            case Deleted:
                // As the booking window deletes one: a row closing what it owes, the row gone.
                execElsewhere(closing.arg(second)
                                  .arg(students[1])
                                  .arg(Global::SqlNumber(-price), QStringLiteral("Null")));
                execElsewhere(
                    QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(second));
                return;
            case Cancelled:
                // Cancelled with what it owes credited.
                execElsewhere(closing.arg(second)
                                  .arg(students[1])
                                  .arg(Global::SqlNumber(-price), QStringLiteral("'Cancelled'")));
                execElsewhere(
                    QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1")
                        .arg(second));
                return;
            case Moved: break;
            }
            const qint32 level2Copy =
                value(QStringLiteral("SELECT ClassID %1'Level 2'").arg(ofCopy)).toInt();
            execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, "
                                         "Owing, CopiedFrom) SELECT StudentID, %1, Status, 0, "
                                         "CopiedFrom FROM Bookings WHERE BookingID = %2")
                              .arg(level2Copy)
                              .arg(second));
            movedTo = value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
            execElsewhere(QStringLiteral("UPDATE Payments SET BookingID = %1 WHERE BookingID = %2")
                              .arg(movedTo)
                              .arg(second));
            execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = "
                                         "%1")
                              .arg(second));
        });
        if (k.change == Moved)
            script->answer(ui::vbYes);
        const programcopy::CopyOutcome outcome =
            programcopy::CopyProgram(from, entries, true, false, {}, 1);
        ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
            << qPrintable(outcome.error.description);
        QStringList shown, asked{question("First")};
        for (const ui::ShownDialog &box : script->shown())
            shown << box.text;
        if (k.change == Moved)
            asked << question("Second");
        EXPECT_EQ(shown, asked);
        ASSERT_NE(second, 0);
        // The first student's credit went onto the first copy every time.
        EXPECT_EQ(imodStudents::GetStudentBalance(students[0]), price - credit);
        EXPECT_EQ(imodEnrolments::GetBookingOwing(old[0]), vb::Currency());
        if (k.change == Moved) {
            ASSERT_NE(movedTo, 0);
            EXPECT_EQ(imodEnrolments::GetBookingOwing(movedTo), price - credit);
            EXPECT_EQ(
                count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1").arg(second)),
                0);
            EXPECT_EQ(imodEnrolments::GetBookingOwing(old[1]), vb::Currency());
            EXPECT_EQ(imodStudents::GetStudentBalance(students[1]), price - credit);
        } else {
            // The second keeps the credit where it was; nothing more went onto the copy's key.
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1 AND "
                                           "ChargeFor <> 'Enrolment' AND ChargeFor <> "
                                           "'Closing'")
                                .arg(second)),
                      0);
            EXPECT_EQ(imodEnrolments::GetBookingOwing(old[1]), -credit);
            EXPECT_EQ(imodStudents::GetStudentBalance(students[1]), -credit);
        }
    }
}

TEST_F(ProgCopyTest, ACopyStoppedAtEachGroupIsFinishedOrRemovedWhole)
{
    QList<qint32> sources;
    for (const char *level : {"Level 1", "Level 2", "Level 3", "Level 4"}) {
        sources << addClass(source, QString::fromLatin1(level));
        linkInstructor(sources.last(),
                       addInstructor(QStringLiteral("Ann"), QString::fromLatin1(level)));
        addBooking(sources.last(), addStudent(QStringLiteral("Sam"), QString::fromLatin1(level)));
        addBooking(sources.last(), addStudent(QStringLiteral("Kim"), QString::fromLatin1(level)),
                   QStringLiteral("Waiting"));
    }
    const QList<int> before = tableCounts();
    int n = 0;
    for (const bool finish : {true, false}) {
        for (int stopAfter = 1; stopAfter < 4; ++stopAfter) {
            const QString name = QStringLiteral("Copy %1").arg(++n);
            SCOPED_TRACE(qPrintable(name));
            const programcopy::Entries entries{name, QStringLiteral("4/05/2026"),
                                               QStringLiteral("10/07/2026"), QStringLiteral("10"),
                                               QStringLiteral("$150.00"), QStringLiteral("$15.00")};
            {
                // The undoing refused too, so that the stop leaves the copy as a kill does.
                StopAfterGroup stop(stopAfter, {}, [&] {
                    block(QStringLiteral("ProgramCopy"), QStringLiteral("DELETE"));
                });
                const programcopy::CopyOutcome outcome =
                    programcopy::CopyProgram(source, entries, true, true, {}, 1);
                runSqlite("DROP TRIGGER BlockProgramCopyDELETE;");
                ASSERT_TRUE(outcome.unfinished);
            }
            const qint32 copy = programNamed(name);
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (SELECT "
                                           "ClassID FROM Classes WHERE ProgramID = %1)")
                                .arg(copy)),
                      2 * stopAfter);

            const int boxes = script->shown().size();
            script->answer(finish ? ui::vbYes : ui::vbNo).answer(ui::vbOK);
            frmProgCopy *w = open();
            ASSERT_EQ(script->shown().size(), boxes + 2);
            EXPECT_EQ(script->shown()[boxes].title, "Copy Program");
            EXPECT_TRUE(script->shown()[boxes].text.startsWith(
                QStringLiteral("The copy of the program \"Autumn 2026\" into the new program "
                               "\"%1\" was not finished: %2 of its 4 classes have been copied, "
                               "the last on ")
                    .arg(name)
                    .arg(stopAfter)))
                << qPrintable(script->shown()[boxes].text);
            EXPECT_EQ(script->shown()[boxes + 1].text,
                      finish ? QStringLiteral("The copy into the program \"%1\" has been "
                                              "finished.")
                                   .arg(name)
                             : QStringLiteral("The new program \"%1\" has been removed.").arg(name));
            EXPECT_EQ(script->shown()[boxes + 1].icon, ui::vbInformation);
            w->unload();
            flush();
            EXPECT_EQ(faults(),
                      QStringList());
            if (finish) {
                EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID IN (SELECT "
                                               "ClassID FROM Classes WHERE ProgramID = %1)")
                                    .arg(copy)),
                          8);
                EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink WHERE ClassID IN "
                                               "(SELECT ClassID FROM Classes WHERE ProgramID = "
                                               "%1)")
                                    .arg(copy)),
                          4);
                exec(QStringLiteral("DELETE FROM Payments WHERE BookingID IN (SELECT BookingID "
                                    "FROM Bookings WHERE ClassID IN (SELECT ClassID FROM Classes "
                                    "WHERE ProgramID = %1))")
                         .arg(copy));
                exec(QStringLiteral("DELETE FROM Bookings WHERE ClassID IN (SELECT ClassID FROM "
                                    "Classes WHERE ProgramID = %1)")
                         .arg(copy));
                exec(QStringLiteral("DELETE FROM InstructorLink WHERE ClassID IN (SELECT ClassID "
                                    "FROM Classes WHERE ProgramID = %1)")
                         .arg(copy));
                exec(QStringLiteral("DELETE FROM Classes WHERE ProgramID = %1").arg(copy));
                exec(QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1").arg(copy));
            }
            EXPECT_EQ(tableCounts(), before);
        }
    }
}

namespace {

using ovix::test::CountedStatements;

void openDataFile(const QString &file)
{
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(file));
}

} // namespace

QStringList ProgCopyTest::killedCopies(const std::function<programcopy::CopyOutcome()> &run,
                                       const std::function<QList<qint64>(qint64)> &moments)
{
    CountedStatements counted;
    auto copyOfFile = [&](const QString &name) {
        const QString file = dir.file(name);
        QFile::remove(file);
        EXPECT_TRUE(QFile::copy(dataFile, file));
        return file;
    };
    Global::DropDbConnection();
    openDataFile(copyOfFile(QStringLiteral("clean.mdb")));
    CountedStatements::count = 0;
    const programcopy::CopyOutcome whole = run();
    const qint64 statements = CountedStatements::count;
    Global::DropDbConnection();
    QStringList files;
    if (whole.stage != programcopy::CopyOutcome::Stage::Done) {
        ADD_FAILURE() << "the copy run whole failed: " << qPrintable(whole.error.description);
        return files;
    }
    for (const qint64 moment : moments(statements)) {
        files << copyOfFile(QStringLiteral("killed%1.mdb").arg(moment));
        const pid_t child = ::fork();
        if (child == 0) {
            openDataFile(files.last());
            CountedStatements::count = 0;
            CountedStatements::killAt = moment;
            run();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << moment;
    }
    return files;
}

// The copy killed at moments spread over the whole of it, each in a child process of its
// own: the file it leaves is a whole copy, nothing, or a copy marked unfinished, which
// finishing or removing (taken in turn) makes whole.
TEST_F(ProgCopyTest, ACopyKilledAnywhereIsFinishedOrRemovedWhole)
{
    for (const char *level : {"Level 1", "Level 2", "Level 3", "Level 4"}) {
        const qint32 cls = addClass(source, QString::fromLatin1(level));
        linkInstructor(cls, addInstructor(QStringLiteral("Ann"), QString::fromLatin1(level)));
        addBooking(cls, addStudent(QStringLiteral("Sam"), QString::fromLatin1(level)));
        addBooking(cls, addStudent(QStringLiteral("Kim"), QString::fromLatin1(level)),
                   QStringLiteral("Waiting"));
    }
    const QList<int> before = tableCounts();
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const QStringList files = killedCopies(
        [&] { return programcopy::CopyProgram(source, entries, true, true, {}, 1); },
        everyStep([](qint64 statements) { return std::max<qint64>(1, statements / 16); }));
    ASSERT_FALSE(files.isEmpty());
    int unfinished = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(qPrintable(files[i]));
        openDataFile(files[i]);
        const QList<programcopy::Unfinished> copies = programcopy::UnfinishedCopies();
        ASSERT_LE(copies.size(), 1);
        if (!copies.isEmpty()) {
            ++unfinished;
            if (unfinished % 2 == 1)
                EXPECT_EQ(programcopy::FinishCopy(copies[0].programId).stage,
                          programcopy::CopyOutcome::Stage::Done);
            else
                EXPECT_TRUE(programcopy::RemoveCopy(copies[0].programId));
        }
        EXPECT_EQ(faults(), QStringList());
        const qint32 copy = programNamed(QStringLiteral("Winter 2026"));
        if (copy == 0) {
            EXPECT_EQ(tableCounts(), before);
            continue;
        }
        // Four classes, each with its instructor and both its bookings.
        QList<int> whole = before;
        whole[0] += 1;
        whole[1] += 4;
        whole[2] += 4;
        whole[3] += 8;
        whole[4] += 4;
        EXPECT_EQ(tableCounts(), whole);
    }
    EXPECT_GE(unfinished, 4);
    openDataFile(dataFile);
}

// A copy stopped after a group was committed and before its credit questions (a kill
// there, the last group's included) stays unfinished, and its finish from the copy window
// asks every question owed, the stopped group's first, and none asked before; a No writes
// nothing.
TEST_F(ProgCopyTest, ACopyStoppedBeforeItsCreditQuestionsAsksThemWhenFinished)
{
    const vb::Currency price(150), credit(37);
    const auto question = [](const char *who) {
        return QStringLiteral("Kid %1 has a credit balance of $37.00. Do you want to apply this "
                              "credit to this booking?")
            .arg(QLatin1String(who));
    };
    for (const int stopAfter : {1, 2}) {
        SCOPED_TRACE(stopAfter);
        const qint32 from = addProgram(QStringLiteral("Term %1").arg(stopAfter));
        const QList<qint32> classes{addClass(from, QStringLiteral("Level 1")),
                                    addClass(from, QStringLiteral("Level 2"))};
        QList<qint32> students, old;
        for (int i = 0; i < 2; ++i) {
            students << addStudent(QStringLiteral("Kid"),
                                   i == 0 ? QStringLiteral("First") : QStringLiteral("Second"));
            old << creditBefore(classes[i], students[i], credit);
            addBooking(classes[i], students[i]);
        }
        const QString name = QStringLiteral("Winter %1").arg(stopAfter);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        if (stopAfter == 2)
            script->answer(ui::vbYes); // the first group's question, asked before the stop
        {
            // Stopped there with the undoing refused too, as a kill leaves it.
            StopAfterGroup stop(stopAfter, {}, [&] {
                block(QStringLiteral("ProgramCopy"), QStringLiteral("DELETE"));
            });
            const programcopy::CopyOutcome outcome = programcopy::CopyProgram(
                from,
                {name, QStringLiteral("4/05/2026"), QStringLiteral("10/07/2026"),
                 QStringLiteral("10"), QStringLiteral("$150.00"), QStringLiteral("$15.00")},
                true, false, {}, 1);
            runSqlite("DROP TRIGGER BlockProgramCopyDELETE;");
            ASSERT_TRUE(outcome.unfinished);
        }
        QStringList asked;
        for (const ui::ShownDialog &box : script->shown())
            asked << box.text;
        EXPECT_EQ(asked, stopAfter == 2 ? QStringList{question("First")} : QStringList{});
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        script->answer(ui::vbYes);
        if (stopAfter == 1)
            script->answer(ui::vbYes);
        script->answer(ui::vbNo).answer(ui::vbOK);
        open()->unload();
        flush();
        QStringList shown;
        for (const ui::ShownDialog &box : script->shown())
            shown << box.text;
        ASSERT_EQ(shown.size(), stopAfter == 1 ? 4 : 3)
            << qPrintable(shown.join(QStringLiteral(" | ")));
        EXPECT_TRUE(shown[0].startsWith(
            QStringLiteral("The copy of the program \"Term %1\" into the new program \"%2\" was "
                           "not finished: %1 of its 2 classes have been copied")
                .arg(stopAfter)
                .arg(name)))
            << qPrintable(shown[0]);
        const QStringList owed = stopAfter == 1 ? QStringList{question("First"), question("Second")}
                                                : QStringList{question("Second")};
        EXPECT_EQ(shown.mid(1, shown.size() - 2), owed);
        EXPECT_EQ(shown.last(),
                  QStringLiteral("The copy into the program \"%1\" has been finished.").arg(name));
        // Finished: no mark left, each copy charged once.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM ProgramCopy")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings AS B WHERE B.ClassID IN (SELECT "
                                       "ClassID FROM Classes WHERE ProgramID = %1) AND (SELECT "
                                       "Count(*) FROM Payments AS P WHERE P.BookingID = "
                                       "B.BookingID AND P.ChargeFor = 'Enrolment') = 1")
                            .arg(programNamed(name))),
                  2);
        // The Yes applied the first's credit once; the No left the second's where it was.
        EXPECT_EQ(imodEnrolments::GetBookingOwing(old[0]), vb::Currency());
        EXPECT_EQ(imodStudents::GetStudentBalance(students[0]), price - credit);
        EXPECT_EQ(imodEnrolments::GetBookingOwing(old[1]), -credit);
        EXPECT_EQ(imodStudents::GetStudentBalance(students[1]), price - credit);
    }
}

// The copy with credit questions answered Yes, killed at moments over the whole of it
// (between a group and its questions, inside a credit's write, after a Yes), each in a
// child process of its own, then finished: every credit is applied once, onto the copies
// as the copy run whole applies it, whichever run asked it.
TEST_F(ProgCopyTest, ACopyKilledAnywhereAndFinishedAppliesEachCreditOnce)
{
    const vb::Currency price(150);
    // Kid A: one copy, a credit of 37. Kid B: two copies in groups of their own, a credit
    // of 250 that the first takes whole and the second takes what is left of. Kid C: none.
    const QList<qint32> classes{addClass(source, QStringLiteral("Level 1")),
                                addClass(source, QStringLiteral("Level 2")),
                                addClass(source, QStringLiteral("Level 3"))};
    const qint32 a = addStudent(QStringLiteral("Kid"), QStringLiteral("A"));
    const qint32 b = addStudent(QStringLiteral("Kid"), QStringLiteral("B"));
    const qint32 c = addStudent(QStringLiteral("Kid"), QStringLiteral("C"));
    const QList<qint32> old{creditBefore(classes[0], a, vb::Currency(37)),
                            creditBefore(classes[0], b, vb::Currency(250))};
    addBooking(classes[0], a);
    addBooking(classes[1], b);
    addBooking(classes[2], b);
    addBooking(classes[2], c);
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    const auto yesToEveryQuestion = [&] {
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        for (int i = 0; i < 3; ++i)
            script->answer(ui::vbYes);
    };
    // Every third statement: the narrowest stretch that matters, between a credit's write
    // and its group's mark going, is three statements long.
    const QStringList files = killedCopies(
        [&] {
            yesToEveryQuestion();
            return programcopy::CopyProgram(source, entries, true, false, {}, 1);
        },
        everyStep([](qint64) { return 3; }));
    ASSERT_EQ(script->shown().size(), 3); // the clean run's questions
    int finished = 0;
    for (const QString &file : files) {
        SCOPED_TRACE(qPrintable(file));
        openDataFile(file);
        yesToEveryQuestion();
        const QList<programcopy::Unfinished> copies = programcopy::UnfinishedCopies();
        ASSERT_LE(copies.size(), 1);
        if (!copies.isEmpty()) {
            ++finished;
            const programcopy::CopyOutcome outcome = programcopy::FinishCopy(copies[0].programId);
            EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
                << qPrintable(outcome.error.description);
        }
        EXPECT_EQ(faults(true), QStringList());
        const qint32 copy = programNamed(QStringLiteral("Winter 2026"));
        if (copy == 0)
            continue;
        const auto owingOf = [&](qint32 student) {
            QList<vb::Currency> owing;
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT BookingID FROM Bookings WHERE StudentID = %1 "
                                             "AND ClassID IN (SELECT ClassID FROM Classes WHERE "
                                             "ProgramID = %2) ORDER BY BookingID")
                                  .arg(student)
                                  .arg(copy));
            for (; !rs.eof(); rs.moveNext())
                owing << imodEnrolments::GetBookingOwing(rs.value(0).toInt());
            return owing;
        };
        EXPECT_EQ(owingOf(a), QList<vb::Currency>{price - vb::Currency(37)});
        EXPECT_EQ(owingOf(b),
                  (QList<vb::Currency>{vb::Currency(), price + price - vb::Currency(250)}));
        EXPECT_EQ(owingOf(c), QList<vb::Currency>{price});
        for (const qint32 booking : old)
            EXPECT_EQ(imodEnrolments::GetBookingOwing(booking), vb::Currency());
        if (HasFailure())
            break;
    }
    EXPECT_GE(finished, 4);
    Global::DropDbConnection();
    openDataFile(dataFile);
}

// The copy killed while a question of a group waits, after earlier questions of the group
// were answered Yes and No: its finish asks the question that waited and the later groups',
// not those answered, and the No leaves that credit where it was.
TEST_F(ProgCopyTest, AFinishAsksOnlyTheCreditQuestionsNotAnsweredBeforeAKill)
{
    const vb::Currency price(150), credit(37);
    const qint32 level1 = addClass(source, QStringLiteral("Level 1"));
    const qint32 level2 = addClass(source, QStringLiteral("Level 2"));
    QHash<QString, qint32> students, old;
    for (const char *who : {"A", "D", "E", "B"}) {
        const QString name = QString::fromLatin1(who);
        students[name] = addStudent(QStringLiteral("Kid"), name);
        old[name] = creditBefore(level1, students[name], credit);
    }
    for (const char *who : {"A", "D", "E"})
        addBooking(level1, students[QString::fromLatin1(who)]);
    addBooking(level2, students[QStringLiteral("B")]);
    const auto question = [](const char *who) {
        return QStringLiteral("Kid %1 has a credit balance of $37.00. Do you want to apply this "
                              "credit to this booking?")
            .arg(QLatin1String(who));
    };
    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    qint64 whileEWaits = 0; // the statements run when E's question shows
    const QStringList files = killedCopies(
        [&] {
            script.reset();
            script = std::make_unique<ui::DialogScript>();
            script->answer(ui::vbYes).answer(ui::vbNo);
            script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
                whileEWaits = CountedStatements::count;
            });
            script->answer(ui::vbYes);
            return programcopy::CopyProgram(source, entries, true, false, {}, 1);
        },
        [&](qint64) { return QList<qint64>{whileEWaits + 1}; });
    ASSERT_EQ(files.size(), 1);
    openDataFile(files[0]);
    script.reset();
    script = std::make_unique<ui::DialogScript>();
    script->answer(ui::vbYes).answer(ui::vbYes).answer(ui::vbYes);
    const QList<programcopy::Unfinished> copies = programcopy::UnfinishedCopies();
    ASSERT_EQ(copies.size(), 1);
    const programcopy::CopyOutcome outcome = programcopy::FinishCopy(copies[0].programId, 1);
    EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
        << qPrintable(outcome.error.description);
    QStringList shown;
    for (const ui::ShownDialog &box : script->shown())
        shown << box.text;
    EXPECT_EQ(shown, (QStringList{question("E"), question("B")}));
    EXPECT_EQ(faults(true), QStringList());
    for (const char *who : {"A", "D", "E", "B"}) {
        SCOPED_TRACE(who);
        const QString name = QString::fromLatin1(who);
        const bool no = name == QLatin1String("D");
        EXPECT_EQ(imodEnrolments::GetBookingOwing(old[name]), no ? -credit : vb::Currency());
        EXPECT_EQ(imodStudents::GetStudentBalance(students[name]), price - credit);
    }
    Global::DropDbConnection();
    openDataFile(dataFile);
}

// An error while a credit question is answered Yes (the credit's row refused, or the note
// that the question was answered refused) is told and ends the questions there: the copy
// stays unfinished, no later question is asked or dropped, and a finish asks them, the one
// that failed again unless its credit was written, until every credit is applied once. An
// error in a finish leaves the copy unfinished the same way; the window says so either way.
TEST_F(ProgCopyTest, AnErrorWhileACreditIsAppliedLeavesTheRestOfTheQuestionsToTheFinish)
{
    const vb::Currency price(150), credit(37);
    const auto question = [](const QString &who) {
        return QStringLiteral("Kid %1 has a credit balance of $37.00. Do you want to apply this "
                              "credit to this booking?")
            .arg(who);
    };
    const struct
    {
        const char *name;
        const char *table, *operation; // the write refused while a Yes is applied
        const char *told;              // the title of the box that tells it
        bool applied;                  // whether the credit was written before the refusal
        bool bySave;                   // copied by the window's Save (else in groups of one)
    } cases[] = {
        {"credit refused", "Payments", "INSERT", "Error in Adding Charge", false, false},
        {"answer's note refused", "ProgramCopy", "UPDATE", "Charge Student Error", true, false},
        {"by Save", "Payments", "INSERT", "Error in Adding Charge", false, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        const qint32 from = addProgram(QString::fromLatin1(k.name));
        const QList<qint32> classes{addClass(from, QStringLiteral("Level 1")),
                                    addClass(from, QStringLiteral("Level 2"))};
        // A and B in the first group, C in the second: each with a credit from before.
        QHash<QString, qint32> students, old;
        for (const char *who : {"A", "B", "C"}) {
            const QString name = QString::fromLatin1(who);
            students[name] = addStudent(QStringLiteral("Kid"), name);
            old[name] = creditBefore(classes[0], students[name], credit);
            addBooking(classes[name == QLatin1String("C") ? 1 : 0], students[name]);
        }
        const QString trigger = QStringLiteral("DROP TRIGGER Block%1%2;")
                                    .arg(QLatin1String(k.table), QLatin1String(k.operation));
        // Answers the questions Yes, the first refused as the case says (from the copy
        // window: Yes to finishing the copy first, OK to what the window tells last); gives
        // the texts of the boxes shown after that Yes, the error's as its title.
        enum class From { Call, Save, Finish };
        const auto answered = [&](bool refuseFirst, From where, const std::function<void()> &run) {
            script.reset();
            script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
            if (where == From::Finish)
                script->answer(ui::vbYes);
            if (refuseFirst) {
                script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
                    block(QLatin1String(k.table), QLatin1String(k.operation));
                });
                script->answer(ui::vbOK,
                               [&](const ui::ShownDialog &) { runSqlite(trigger.toUtf8()); });
            }
            if (where != From::Call)
                script->answer(ui::vbOK);
            for (int i = 0; i < 3; ++i)
                script->answer(ui::vbYes);
            run();
            EXPECT_TRUE(script->failures().isEmpty())
                << qPrintable(script->failures().join(QStringLiteral(" | ")));
            QStringList shown;
            for (const ui::ShownDialog &box : script->shown().mid(where == From::Finish ? 1 : 0))
                shown << (box.title == QLatin1String(k.told) ? box.title : box.text);
            return shown.join(QStringLiteral(" | "));
        };
        const QString name = QStringLiteral("Winter ") + QString::fromLatin1(k.name);
        const QString unfinished =
            QStringLiteral(" | An error stopped the questions whether to apply the students' "
                           "credit, so the copy into the new program \"") +
            name +
            QStringLiteral("\" is not finished: open Copy Program again to be asked the "
                           "remaining ones and finish it.");
        programcopy::CopyOutcome outcome;
        if (k.bySave) {
            EXPECT_EQ(answered(true, From::Save,
                               [&] {
                                   frmProgCopy *w = open();
                                   choose(w, from);
                                   fill(w, name);
                                   w->chkCopyStudents->setChecked(true);
                                   w->chkCopyStudents_Click();
                                   w->cmdOK_Click();
                                   w->unload();
                                   flush();
                               }),
                      question(QStringLiteral("A")) + QStringLiteral(" | ") +
                          QLatin1String(k.told) + unfinished);
            EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        } else {
            EXPECT_EQ(answered(true, From::Call,
                               [&] {
                                   outcome = programcopy::CopyProgram(
                                       from,
                                       {name, QStringLiteral("4/05/2026"),
                                        QStringLiteral("10/07/2026"), QStringLiteral("10"),
                                        QStringLiteral("$150.00"), QStringLiteral("$15.00")},
                                       true, false, {}, 1);
                               }),
                      question(QStringLiteral("A")) + QStringLiteral(" | ") +
                          QLatin1String(k.told));
            EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Copying);
            EXPECT_TRUE(outcome.creditsOwed);
            EXPECT_FALSE(outcome.undone);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM ProgramCopy")), 3);

        // A finish from the copy window refused the same way at its first question, which
        // tells the copy still unfinished; then one that ends it.
        const qint32 copy = programNamed(name);
        QStringList owed{question(QStringLiteral("B")), question(QStringLiteral("C"))};
        if (!k.applied)
            owed.prepend(question(QStringLiteral("A")));
        EXPECT_EQ(answered(true, From::Finish,
                           [&] {
                               open()->unload();
                               flush();
                           }),
                  owed[0] + QStringLiteral(" | ") + QLatin1String(k.told) + unfinished);
        EXPECT_EQ(script->shown().last().icon, ui::vbExclamation);
        if (k.applied)
            owed.removeFirst();
        EXPECT_EQ(answered(false, From::Call, [&] { outcome = programcopy::FinishCopy(copy, 1); }),
                  owed.join(QStringLiteral(" | ")));
        EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
            << qPrintable(outcome.error.description);

        // Finished: no mark left, each copy charged once and credited once.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM ProgramCopy")), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments AS P INNER JOIN Bookings AS B ON "
                                       "P.BookingID = B.BookingID WHERE P.ChargeFor = "
                                       "'Enrolment' AND B.ClassID IN (SELECT ClassID FROM "
                                       "Classes WHERE ProgramID = %1)")
                            .arg(copy)),
                  3);
        for (const char *who : {"A", "B", "C"}) {
            SCOPED_TRACE(who);
            const QString student = QString::fromLatin1(who);
            EXPECT_EQ(money(value(QStringLiteral("SELECT Sum(ChargeAmount) - Sum(Amount) FROM "
                                                 "Payments WHERE SID = %1 AND BookingID IN (SELECT "
                                                 "BookingID FROM Bookings WHERE ClassID IN (SELECT "
                                                 "ClassID FROM Classes WHERE ProgramID = %2))")
                                      .arg(students[student])
                                      .arg(copy))),
                      price - credit);
            EXPECT_EQ(imodEnrolments::GetBookingOwing(old[student]), vb::Currency());
            EXPECT_EQ(imodStudents::GetStudentBalance(students[student]), price - credit);
        }
    }
}

// Two workstations answer the same unfinished copy: one finishes or removes it, then the
// other's answer comes. A removal of a copy finished meanwhile leaves it whole, and one
// while the copy is being finished is refused; neither tells it unfinished.
TEST_F(ProgCopyTest, AnAnswerToACopyTheOtherWorkstationEndedIsToldSo)
{
    for (const char *level : {"Level 1", "Level 2", "Level 3"}) {
        const qint32 cls = addClass(source, QString::fromLatin1(level));
        linkInstructor(cls, addInstructor(QStringLiteral("Ann"), QString::fromLatin1(level)));
    }
    auto stopUnfinished = [&](const QString &name) {
        block(QStringLiteral("ProgramCopy"), QStringLiteral("DELETE"));
        StopAfterGroup stop(1);
        const programcopy::CopyOutcome outcome = programcopy::CopyProgram(
            source,
            {name, QStringLiteral("4/05/2026"), QStringLiteral("10/07/2026"), QStringLiteral("10"),
             QStringLiteral("$150.00"), QStringLiteral("$15.00")},
            false, false, {}, 1);
        runSqlite("DROP TRIGGER BlockProgramCopyDELETE;");
        EXPECT_TRUE(outcome.unfinished);
        return programNamed(name);
    };

    // Finished here, then removed from the other workstation's list.
    const qint32 finished = stopUnfinished(QStringLiteral("Winter 2026"));
    ASSERT_EQ(programcopy::FinishCopy(finished).stage, programcopy::CopyOutcome::Stage::Done);
    const QList<int> whole = tableCounts();
    EXPECT_THROW(programcopy::RemoveCopy(finished), programcopy::CopyTakenOver);
    EXPECT_EQ(tableCounts(), whole);
    EXPECT_EQ(classesOf(finished).size(), 3);

    // The other workstation's removal between two groups of the finishing here is refused:
    // the copy is running here, and finishes whole.
    const qint32 running = stopUnfinished(QStringLiteral("Spring 2026"));
    programcopy::CopyOutcome outcome;
    {
        StopAfterGroup stop(
            3, [&] { EXPECT_THROW(programcopy::RemoveCopy(running), programcopy::CopyTakenOver); });
        outcome = programcopy::FinishCopy(running, 1);
    }
    EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
        << qPrintable(outcome.error.description);
    EXPECT_EQ(classesOf(running).size(), 3);

    // In the window: No answered while the other workstation finishes it.
    const qint32 other = stopUnfinished(QStringLiteral("Summer 2026"));
    script->answer(ui::vbNo, [&](const ui::ShownDialog &) {
        EXPECT_EQ(programcopy::FinishCopy(other).stage, programcopy::CopyOutcome::Stage::Done);
    });
    script->answer(ui::vbOK);
    open()->unload();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_TRUE(script->shown()[1].text.startsWith(
        "An error occurred when removing the new program.\r\nErr#"))
        << qPrintable(script->shown()[1].text);
    EXPECT_TRUE(script->shown()[1].text.endsWith(
        " - The copy was finished or removed on another workstation."))
        << qPrintable(script->shown()[1].text);
    // A failure is told as one, not in an information box.
    EXPECT_EQ(script->shown()[1].icon, ui::vbExclamation);
    EXPECT_EQ(classesOf(other).size(), 3);
    EXPECT_EQ(faults(), QStringList());
}

// A program of the name saved by another workstation after the name was checked: the
// copy is refused before anything is written.
TEST_F(ProgCopyTest, ANameTakenMeanwhileIsRefusedBeforeAnythingIsWritten)
{
    addClass(source);
    const QList<int> before = tableCounts();
    const programcopy::CopyOutcome outcome = programcopy::CopyProgram(
        source,
        {QStringLiteral("autumn 2026"), QStringLiteral("4/05/2026"), QStringLiteral("10/07/2026"),
         QStringLiteral("10"), QStringLiteral("$150.00"), QStringLiteral("$15.00")},
        false, false, {}, 1);
    EXPECT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Creating);
    EXPECT_EQ(outcome.error.description,
              QStringLiteral("There is already a program called \"autumn 2026\". Please enter "
                             "another name for the new program."));
    EXPECT_EQ(tableCounts(), before);
}

// A copy that another workstation (a child process) is still running is not offered as
// unfinished, and can be neither removed nor finished from here; once that workstation is
// gone (killed), it is offered and finishes whole.
TEST_F(ProgCopyTest, ACopyStillRunningElsewhereIsOfferedOnlyOnceItsWorkstationIsGone)
{
    for (const char *level : {"Level 1", "Level 2", "Level 3"}) {
        const qint32 cls = addClass(source, QString::fromLatin1(level));
        linkInstructor(cls, addInstructor(QStringLiteral("Ann"), QString::fromLatin1(level)));
        addBooking(cls, addStudent(QStringLiteral("Sam"), QString::fromLatin1(level)));
    }
    int paused[2];
    ASSERT_EQ(::pipe(paused), 0);
    Global::DropDbConnection();
    const pid_t child = ::fork();
    if (child == 0) {
        // The other workstation: copies, and stays after its first group of classes.
        openDataFile(dataFile);
        programcopy::SetGroupHook([&](qsizetype) {
            const char done = 'g';
            if (::write(paused[1], &done, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        });
        programcopy::CopyProgram(source,
                                 {QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                  QStringLiteral("10/07/2026"), QStringLiteral("10"),
                                  QStringLiteral("$150.00"), QStringLiteral("$15.00")},
                                 true, false, {}, 1);
        ::_exit(0);
    }
    ::close(paused[1]);
    struct Workstation
    {
        pid_t pid;
        void end()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        ~Workstation() { end(); }
    } other{child};
    char done = 0;
    const bool running = ::read(paused[0], &done, 1) == 1;
    ::close(paused[0]);
    openDataFile(dataFile);
    ASSERT_TRUE(running) << "the other workstation's copy stopped before its first group";

    const qint32 copy = programNamed(QStringLiteral("Winter 2026"));
    ASSERT_NE(copy, 0);
    EXPECT_TRUE(programcopy::UnfinishedCopies().isEmpty());
    EXPECT_THROW(programcopy::RemoveCopy(copy), programcopy::CopyTakenOver);
    const programcopy::CopyOutcome finishing = programcopy::FinishCopy(copy);
    EXPECT_NE(finishing.stage, programcopy::CopyOutcome::Stage::Done);
    EXPECT_TRUE(finishing.takenOver);
    const int boxes = script->shown().size();
    open()->unload();
    EXPECT_EQ(script->shown().size(), boxes) << "nothing offered";
    EXPECT_EQ(classesOf(copy).size(), 3);

    other.end();
    const QList<programcopy::Unfinished> copies = programcopy::UnfinishedCopies();
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0].programId, copy);
    EXPECT_EQ(programcopy::FinishCopy(copy).stage, programcopy::CopyOutcome::Stage::Done);
    EXPECT_EQ(faults(), QStringList());
}

// With a copy left unfinished, Save first offers it; Cancel leaves it and makes no
// second program.
TEST_F(ProgCopyTest, SaveOffersAnUnfinishedCopyBeforeMakingAnother)
{
    addBooking(addClass(source), addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    addClass(source, QStringLiteral("Level 2"));
    {
        block(QStringLiteral("ProgramCopy"), QStringLiteral("DELETE"));
        StopAfterGroup stop(1);
        programcopy::CopyProgram(source,
                                 {QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                  QStringLiteral("10/07/2026"), QStringLiteral("10"),
                                  QStringLiteral("$150.00"), QStringLiteral("$15.00")},
                                 true, false, {}, 1);
        runSqlite("DROP TRIGGER BlockProgramCopyDELETE;");
    }
    script->answer(ui::vbCancel);
    frmProgCopy *w = open();
    ASSERT_EQ(script->shown().size(), 1);
    choose(w, source);
    fill(w, QStringLiteral("Winter 2026"));
    w->chkCopyStudents->setChecked(true);
    w->chkCopyStudents_Click();
    const QList<int> before = tableCounts();
    script->answer(ui::vbCancel);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_TRUE(script->shown()[1].text.startsWith("The copy of the program \"Autumn 2026\" into "
                                                   "the new program \"Winter 2026\" was not "
                                                   "finished: 1 of its 2 classes"))
        << qPrintable(script->shown()[1].text);
    EXPECT_EQ(tableCounts(), before);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM ProgramCopy WHERE ClassID = 0")), 1);
}

// A class holding a text longer than its column (stored so by an earlier version) is
// named with the field, and nothing is written.
TEST_F(ProgCopyTest, AClassTextLongerThanItsColumnIsNamed)
{
    addClass(source, QStringLiteral("Level 1"));
    const qint32 cls = addClass(source, QStringLiteral("Level 2"));
    runSqlite(QStringLiteral("UPDATE Classes SET Description = '%1' WHERE ClassID = %2;")
                  .arg(QString(60, QLatin1Char('L')))
                  .arg(cls)
                  .toUtf8());
    const QList<int> before = tableCounts();
    frmProgCopy *w = open();
    choose(w, source);
    fill(w, QStringLiteral("Winter 2026"));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    const QString text = script->shown()[0].text;
    EXPECT_TRUE(text.startsWith("An error occurred when copying the classes and bookings.\r\n"
                                "Err#3163 - The class \""))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("(class ID %1) has a Level/Name of 60 characters, "
                                             "longer than the 50 its column takes")
                                  .arg(cls)))
        << qPrintable(text);
    EXPECT_TRUE(text.endsWith("Nothing has been copied and the new program was not created."))
        << qPrintable(text);
    EXPECT_EQ(tableCounts(), before);
}

TEST_F(ProgCopyTest, PricesAreRecomputedFromTheBoxLeft)
{
    using programcopy::Prices;
    enum Left { FullCost, PerSession, Sessions, SessionsPerSession };
    const struct
    {
        Left left;
        Prices in;
        Prices out;
    } cases[] = {
        {FullCost, {"150", "1", "10"}, {"$150.00", "$15.00", "10"}},
        {FullCost, {"$100.00", "$1.00", "3"}, {"$100.00", "$33.33", "3"}},
        {FullCost, {"$100.00", "7", "0"}, {"$100.00", "$7.00", "0"}}, // no division by zero
        {FullCost, {"lots", "$7.00", "10"}, {"lots", "$7.00", "10"}}, // no amount
        {FullCost, {"-$50.00", "$7.00", "10"}, {"-$50.00", "-$5.00", "10"}},
        {PerSession, {"$1.00", "12.5", "8"}, {"$100.00", "$12.50", "8"}},
        {PerSession, {"$1.00", "$12.50", "many"}, {"$1.00", "$12.50", "many"}},
        {Sessions, {"$120.00", "$1.00", "12"}, {"$120.00", "$10.00", "12"}},
        {SessionsPerSession, {"$1.00", "$9.00", "5"}, {"$45.00", "$9.00", "5"}},
    };
    for (const auto &c : cases) {
        Prices p = c.in;
        switch (c.left) {
        case FullCost: programcopy::FromFullCost(p); break;
        case PerSession: programcopy::FromPerSession(p); break;
        case Sessions: programcopy::FromSessions(p, false); break;
        case SessionsPerSession: programcopy::FromSessions(p, true); break;
        }
        EXPECT_EQ(QStringList({p.cost, p.perSession, p.sessions}),
                  QStringList({c.out.cost, c.out.perSession, c.out.sessions}))
            << qPrintable(c.in.cost + " " + c.in.perSession + " " + c.in.sessions);
    }
}

// Only a box the user typed into recomputes when left; the box the program's
// charge mode leaves closed cannot be typed into.
TEST_F(ProgCopyTest, EditedPriceBoxRecomputesWhenLeft)
{
    exec(QStringLiteral("UPDATE Programs SET ChargePerSession = 1 WHERE ProgramID = %1")
             .arg(source));
    frmProgCopy *w = open();
    choose(w, source);
    EXPECT_TRUE(w->chkPSession->isChecked());
    EXPECT_FALSE(w->chkPSession->isEnabled());
    EXPECT_TRUE(w->txtField[3]->isReadOnly());
    EXPECT_FALSE(w->txtField[15]->isReadOnly());
    EXPECT_EQ(w->txtField[3]->text(), "$100.00");
    EXPECT_EQ(w->txtField[15]->text(), "$10.00");

    w->txtField[15]->setText(QStringLiteral("12"));
    w->txtField_LostFocus(15);
    EXPECT_EQ(w->txtField[3]->text(), "$100.00") << "not edited by the user";
    w->txtField_Change(15);
    w->txtField_LostFocus(15);
    EXPECT_EQ(w->txtField[3]->text(), "$120.00");
    EXPECT_EQ(w->txtField[15]->text(), "$12.00");
    EXPECT_EQ(ui::tag(w->txtField[15]), "");

    w->txtField_Change(3); // read-only: no mark
    EXPECT_EQ(ui::tag(w->txtField[3]), "");
    w->txtField[8]->setText(QStringLiteral("8"));
    w->txtField_Change(8);
    w->txtField_LostFocus(8);
    EXPECT_EQ(w->txtField[3]->text(), "$96.00");
}

// Choosing a program clears every box first: a Null column shows empty, never
// the previous program's value; until a program is chosen nothing can be typed.
TEST_F(ProgCopyTest, ChoosingAProgramClearsTheBoxesFirst)
{
    const qint32 bare = addProgram(QStringLiteral("Bare"));
    exec(QStringLiteral("UPDATE Programs SET StartDate = Null, EndDate = Null, Sessions = Null, "
                        "DefaultCost = Null WHERE ProgramID = %1")
             .arg(bare));
    addProgram(QStringLiteral("Old"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    frmProgCopy *w = open();
    QStringList offered;
    for (int i = 0; i < w->cboProgram->count(); ++i)
        offered << w->cboProgram->itemText(i);
    EXPECT_EQ(offered, QStringList({"Autumn 2026", "Bare"})) << "active programs only";
    EXPECT_EQ(w->cboProgram->currentIndex(), -1);
    for (int i : {1, 5, 7, 8, 3, 15})
        EXPECT_TRUE(w->txtField[i]->isReadOnly()) << i;
    for (QWidget *c : std::initializer_list<QWidget *>{w->cmdOK, w->btnCal1, w->btnCal2,
                                                       w->chkCopyStudents, w->chkCopyWaitList})
        EXPECT_FALSE(c->isEnabled()) << qPrintable(c->objectName());

    choose(w, source);
    EXPECT_EQ(w->txtField[1]->text(), "Autumn 2026");
    EXPECT_EQ(w->txtField[5]->text(), "02/02/2026");
    EXPECT_EQ(w->txtField[7]->text(), "10/04/2026");
    EXPECT_EQ(w->txtField[8]->text(), "10");
    EXPECT_TRUE(w->cmdOK->isEnabled());
    EXPECT_FALSE(w->chkCopyWaitList->isEnabled());
    w->chkCopyStudents->setChecked(true);
    w->chkCopyStudents_Click();
    EXPECT_TRUE(w->chkCopyWaitList->isEnabled());

    // Its name went while the list was shown.
    exec(QStringLiteral("UPDATE Programs SET Program = Null WHERE ProgramID = %1").arg(bare));
    choose(w, bare);
    for (int i : {1, 5, 7, 8, 3})
        EXPECT_EQ(w->txtField[i]->text(), "") << i;
    EXPECT_EQ(w->txtField[15]->text(), "$10.00");
    EXPECT_FALSE(w->txtField[5]->isReadOnly());
    EXPECT_TRUE(script->shown().isEmpty());
}

// Two presses of Save queued before the first is handled (a double click over a slow
// share): the second reaches the window either while the copy lets events run as it
// starts, or once the copy has closed the window. Neither makes a second program.
TEST_F(ProgCopyTest, ASecondQueuedPressMakesNoSecondProgram)
{
    const qint32 cls = addClass(source);
    addBooking(cls, addStudent(QStringLiteral("Sam"), QStringLiteral("Fish")));
    int n = 0;
    for (const bool duringCopy : {true, false}) {
        SCOPED_TRACE(duringCopy);
        const QString name = QStringLiteral("Winter %1").arg(++n);
        frmProgCopy *w = open();
        choose(w, source);
        fill(w, name);
        w->chkCopyStudents->setChecked(true);
        w->chkCopyStudents_Click();
        const QList<int> before = tableCounts();
        const int boxes = script->shown().size();
        script->answer(ui::vbOK).answer(ui::vbOK);
        QMetaObject::invokeMethod(w->cmdOK, &QPushButton::click, Qt::QueuedConnection);
        if (duringCopy)
            w->cmdOK->click();
        else
            QMetaObject::invokeMethod(w->cmdOK, &QPushButton::click, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        flush();
        ASSERT_EQ(script->shown().size(), boxes + 1) << qPrintable(script->shown().last().text);
        EXPECT_EQ(script->shown().last().title, "Yay!");
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs WHERE Program = %1")
                            .arg(Global::SqlText(name))),
                  1);
        // One class, its one booking and one charge.
        EXPECT_EQ(tableCounts(), QList<int>({before[0] + 1, before[1] + 1, before[2],
                                             before[3] + 1, before[4] + 1}));
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmProgCopy")), nullptr);
    }
}

namespace {

// The copy as it was made before, one row at a time through recordsets: the rows the
// set-wise copy must give.
void copyClassesRowByRow(qint32 sourceId, const programcopy::NewProgram &program, bool copyStudents,
                         bool copyWaiting)
{
    jet::Connection &db = Global::DbConnection();
    jet::Recordset source(
        db, QStringLiteral("SELECT * FROM Classes WHERE ProgramID=%1;").arg(sourceId));
    jet::Recordset target(db, QStringLiteral("SELECT * FROM Classes WHERE ClassID = 0;"));
    for (; !source.eof(); source.moveNext()) {
        target.addNew();
        for (int i = 1; i < source.fieldCount(); ++i)
            target.setValue(i, source.value(i));
        target.setValue(QStringLiteral("ProgramID"), program.programId);
        target.setValue(QStringLiteral("StartDate"), program.startDate);
        target.setValue(QStringLiteral("EndDate"), program.endDate);
        const bool byAttendance =
            source.value(QStringLiteral("AttendChargeOn")).toString().toUpper() == "ATTENDANCE";
        target.setValue(QStringLiteral("Cost"),
                        QVariant::fromValue(byAttendance ? program.perSession : program.cost));
        target.setValue(QStringLiteral("Notes"), QStringLiteral(""));
        target.update();
        const qint32 from = source.value(0).toInt(), to = target.value(0).toInt();
        jet::Recordset links(db, QStringLiteral("SELECT InstructorLinkID, InstructorID, ClassID "
                                                "FROM InstructorLink WHERE InstructorLinkID = 0;"));
        jet::Recordset old(db, QStringLiteral("SELECT InstructorLinkID, InstructorID, ClassID FROM "
                                              "InstructorLink WHERE ClassID = %1;")
                                   .arg(from));
        for (; !old.eof(); old.moveNext()) {
            links.addNew();
            links.setValue(1, old.value(1));
            links.setValue(2, to);
            links.update();
        }
        if (!copyStudents)
            continue;
        jet::Recordset copies(db, QStringLiteral("SELECT BookingID, StudentID, [Status], Owing, "
                                                 "ClassID, SessionNo, CopiedFrom FROM Bookings "
                                                 "WHERE BookingID = 0;"));
        jet::Recordset bookings(
            db, QStringLiteral("SELECT BookingID, StudentID, [Status], ClassID FROM Bookings WHERE "
                               "ClassID = %1 AND (([Status] = 'Confirmed') OR ([Status] = "
                               "'Tentative')%2) ORDER BY BookingID;")
                    .arg(from)
                    .arg(copyWaiting ? QStringLiteral(" OR ([Status] = 'Waiting')") : QString()));
        for (; !bookings.eof(); bookings.moveNext()) {
            const qint32 student = vb::CLng(vb::Nz(bookings.value(1), 0));
            const QString status = bookings.value(2).toString();
            copies.addNew();
            copies.setValue(1, student);
            copies.setValue(2, status);
            copies.setValue(3, QVariant::fromValue(vb::Currency()));
            copies.setValue(4, to);
            copies.setValue(5, 0);
            copies.setValue(6, bookings.value(0));
            copies.update();
            if (status != "Waiting") {
                imodMoney::WritingAction by(QStringLiteral("ProgramCopy"));
                ASSERT_EQ(imodEnrolments::ChargeBooking(copies.value(0).toInt(), student, to,
                                                        program.programId),
                          1);
            }
        }
    }
}

} // namespace

// The copy writes a few statements in place of one per row: it gives the same rows, keys
// included, as the copy one row at a time did. Each way runs in a transaction rolled back
// afterwards, so that both begin from the same file.
TEST_F(ProgCopyTest, CopiesTheSameRowsAsOneRowAtATime)
{
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'GST' WHERE ProgramID = %1").arg(source));
    const qint32 full = addClass(source, QStringLiteral("Level 1"));
    // A class of another term between the source's classes, with its own students.
    const qint32 between = addClass(addProgram(QStringLiteral("Other")));
    addBooking(between, addStudent(QStringLiteral("Not"), QStringLiteral("Copied")));
    linkInstructor(between, addInstructor(QStringLiteral("Cy"), QStringLiteral("Doe")));
    const qint32 attendance = addClass(source, QStringLiteral("Level 2"), QStringLiteral("Tue/Thu"),
                                       17, 0, vb::Currency(10), 8, 1, QStringLiteral("ATTENDANCE"));
    const qint32 plan = addClass(source, QStringLiteral("Level 3"), QStringLiteral("Friday"), 9, 0,
                                 vb::Currency(90), 6, 0, QStringLiteral("Payment Plan"));
    const qint32 perSession = addClass(source, QStringLiteral("Level 4"),
                                       QStringLiteral("Saturday"), 8, 0, vb::Currency(12), 6, 1);
    const qint32 empty = addClass(source, QStringLiteral("Level 5"));
    exec(QStringLiteral("UPDATE Classes SET ClassActive = 0, Notes = 'old' WHERE ClassID = %1")
             .arg(empty));
    const qint32 ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
    for (const auto &[cls, who] :
         {std::pair{full, bob}, {full, ann}, {attendance, ann}, {plan, bob}})
        linkInstructor(cls, who);
    const qint32 nameless = addStudent(QStringLiteral("Kim"), QStringLiteral("x"));
    exec(QStringLiteral("UPDATE Students SET [Last Name] = Null WHERE StudentID = %1")
             .arg(nameless));
    const QStringList statuses = {"Confirmed", "Waiting", "Tentative", "Cancelled", "Confirmed"};
    int n = 0;
    for (const qint32 cls : {full, attendance, plan, perSession}) {
        for (const QString &status : statuses)
            addBooking(cls, addStudent(QStringLiteral("Kid %1").arg(++n), status), status);
        addBooking(cls, nameless);
    }
    addBooking(full, 999999); // a student since deleted

    const programcopy::Entries entries{QStringLiteral("Winter 2026"), QStringLiteral("4/05/2026"),
                                       QStringLiteral("10/07/2026"),  QStringLiteral("10"),
                                       QStringLiteral("$150.00"),     QStringLiteral("$15.00")};
    // Every row of the tables the copy writes, but the moment a charge was written.
    const struct
    {
        const char *table;
        const char *order;
    } tables[] = {{"Programs", "ProgramID"},
                  {"Classes", "ClassID"},
                  {"InstructorLink", "InstructorLinkID"},
                  {"Bookings", "BookingID"},
                  {"Payments", "PaymentID"}};
    auto rows = [&] {
        QStringList out;
        for (const auto &t : tables) {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                                  .arg(QLatin1String(t.table), QLatin1String(t.order)));
            for (; !rs.eof(); rs.moveNext()) {
                QStringList cells{QLatin1String(t.table)};
                for (int i = 0; i < rs.fieldCount(); ++i) {
                    if (QLatin1String(t.table) == "Payments" && rs.fieldName(i) == "Time")
                        continue;
                    const QVariant v = rs.value(i);
                    cells << (v.isNull() ? QStringLiteral("<Null>")
                                         : QStringLiteral("%1:%2").arg(QLatin1String(v.typeName()),
                                                                       v.toString()));
                }
                out << cells.join(QLatin1Char('|'));
            }
        }
        return out;
    };
    const struct
    {
        bool students;
        bool waiting;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.students).arg(c.waiting).toStdString());
        QStringList oneAtATime, setWise;
        {
            Global::DbTransaction undone;
            const programcopy::NewProgram program = programcopy::CreateProgram(source, entries);
            copyClassesRowByRow(source, program, c.students, c.waiting);
            oneAtATime = rows();
        }
        {
            Global::DbTransaction undone;
            const programcopy::NewProgram program = programcopy::CreateProgram(source, entries);
            EXPECT_EQ(programcopy::CopyClasses(source, program, c.students, c.waiting), 5);
            setWise = rows();
        }
        ASSERT_GT(oneAtATime.size(), 20);
        EXPECT_EQ(setWise.join(QLatin1Char('\n')).toStdString(),
                  oneAtATime.join(QLatin1Char('\n')).toStdString());
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A seeded walk of copies, a class a transaction, with students moved between the source's
// classes (here), their bookings cancelled or deleted (on another workstation) between the
// groups, and copies stopped part-way (undone whole) and run again: a student is copied once when
// the copy reaches a class that holds them enrolled, as the copy finds them then, and never again;
// every copy is charged once and nothing points at a row gone. OVIXIAN_COPY_SEED runs
// another seed.
TEST_F(ProgCopyTest, EveryOrderOfChangesBetweenTheGroupsCopiesEachStudentOnce)
{
    ovix::test::Walk walk("OVIXIAN_COPY_SEED", 7331u);
    struct SourceBooking
    {
        qint32 id, student;
        int cls;
        bool enrolled = true;
    };
    int changes = 0; // made between the groups
    for (int round = 1; round <= 6; ++round) {
        // Each round copies a program of its own, the source the checks know.
        const qint32 from = addProgram(QStringLiteral("Source %1").arg(round));
        source = from;
        QList<qint32> classes;
        QList<SourceBooking> bookings;
        for (int c = 0; c < 4; ++c) {
            classes << addClass(from, QStringLiteral("Level %1").arg(c + 1));
            for (int i = 0, n = walk.pick(3); i < n; ++i) {
                const qint32 student = addStudent(
                    QStringLiteral("Kid"), QStringLiteral("%1-%2-%3").arg(round).arg(c).arg(i));
                bookings.append({addBooking(classes.last(), student), student, c});
            }
        }
        QSet<qint32> copied; // the students the copy has copied
        // The faults of the copy's rows: the rows a source booking deleted elsewhere keeps
        // (the charge a move brought it) are not the copy's.
        const auto copyFaults = [&] {
            QStringList found = faults().filter(
                QRegularExpression(QStringLiteral("^(?!\\d+ charges of no booking$)")));
            if (const int n = count(QStringLiteral("SELECT * FROM Payments WHERE BookingID NOT IN "
                                                   "(SELECT BookingID FROM Bookings) AND "
                                                   "WrittenBy <> 'Move'"));
                n != 0)
                found << QStringLiteral("%1 charges of no booking").arg(n);
            return found;
        };
        QStringList done; // what happened, for the failure's message
        // Every other round stops part-way.
        const int stopAfter = round % 2 == 0 ? 1 + walk.pick(3) : 0;
        bool stopped = false;
        programcopy::SetGroupHook([&](qsizetype classesDone) {
            // The groups so far copied each student enrolled in a class they reached.
            for (const SourceBooking &b : bookings)
                if (b.enrolled && b.cls < classesDone)
                    copied << b.student;
            done << QStringLiteral("%1 done").arg(classesDone);
            for (int k = 0, n = walk.pick(3); k < n; ++k) {
                QList<int> enrolled;
                for (int i = 0; i < bookings.size(); ++i)
                    if (bookings[i].enrolled)
                        enrolled << i;
                if (enrolled.isEmpty())
                    break;
                SourceBooking &b = bookings[walk.pickOf(enrolled)];
                ++changes;
                switch (walk.pick(3)) {
                case 0: {
                    const int to = (b.cls + 1 + walk.pick(3)) % 4;
                    done << QStringLiteral("booking %1 moved to class %2").arg(b.id).arg(to);
                    script->answer(ui::vbOK); // "Student has been successfully moved."
                    imodEnrolments::MoveBookingToClass(b.id, true, classes[to], {}, QString(), 0);
                    b.enrolled = false;
                    bookings.append(
                        {value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt(),
                         b.student, to});
                    break;
                }
                case 1:
                    done << QStringLiteral("booking %1 cancelled elsewhere").arg(b.id);
                    execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Cancelled' WHERE "
                                                 "BookingID = %1")
                                      .arg(b.id));
                    b.enrolled = false;
                    break;
                default:
                    done << QStringLiteral("booking %1 deleted elsewhere").arg(b.id);
                    execElsewhere(
                        QStringLiteral("DELETE FROM Bookings WHERE BookingID = %1").arg(b.id));
                    b.enrolled = false;
                }
            }
            if (!stopped && classesDone == stopAfter) {
                stopped = true;
                done << QStringLiteral("stopped");
                throw std::runtime_error("stopped");
            }
        });
        const QString name = QStringLiteral("Copy %1").arg(round);
        const programcopy::Entries entries{name,
                                           QStringLiteral("4/05/2026"),
                                           QStringLiteral("10/07/2026"),
                                           QStringLiteral("10"),
                                           QStringLiteral("$150.00"),
                                           QStringLiteral("$15.00")};
        programcopy::CopyOutcome outcome =
            programcopy::CopyProgram(from, entries, true, false, {}, 1);
        if (stopped) {
            // Undone whole, then copied again from the source as it is now.
            ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Copying)
                << done.join(QStringLiteral(", ")).toStdString();
            ASSERT_TRUE(outcome.undone) << done.join(QStringLiteral(", ")).toStdString();
            EXPECT_EQ(programNamed(name), 0);
            EXPECT_EQ(copyFaults(), QStringList()) << done.join(QStringLiteral(", ")).toStdString();
            copied.clear();
            outcome = programcopy::CopyProgram(from, entries, true, false, {}, 1);
        }
        programcopy::SetGroupHook({});
        const std::string told = QStringLiteral("seed %1, round %2: %3")
                                     .arg(walk.seed())
                                     .arg(round)
                                     .arg(done.join(QStringLiteral(", ")))
                                     .toStdString();
        ASSERT_EQ(outcome.stage, programcopy::CopyOutcome::Stage::Done)
            << told << ": " << qPrintable(outcome.error.description);
        EXPECT_EQ(copyFaults(), QStringList()) << told;
        const qint32 copy = programNamed(name);
        QSet<qint32> students;
        for (const SourceBooking &b : bookings)
            students << b.student;
        for (const qint32 student : students)
            EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE StudentID = %1 AND "
                                           "ClassID IN (SELECT ClassID FROM Classes WHERE "
                                           "ProgramID = %2)")
                                .arg(student)
                                .arg(copy)),
                      copied.contains(student) ? 1 : 0)
                << told << ": student " << student;
        if (HasFailure())
            break;
        // The round's source bookings, which carry no charge, out of the next round's checks.
        exec(QStringLiteral("DELETE FROM Bookings WHERE ClassID IN (SELECT ClassID FROM Classes "
                            "WHERE ProgramID = %1)")
                 .arg(from));
    }
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(script->failures().isEmpty()) << script->failures().join(", ").toStdString();
}
