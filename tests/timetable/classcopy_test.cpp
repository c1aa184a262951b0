/*
 * Runs class and program deletion and class copying against the fixture's database, then judges
 * each by counting rows, reading the message boxes shown and checking which windows are left. The
 * deletion tests call the deletion directly or go through the confirmation window: request, type
 * the answer, press OK. Changes from elsewhere and failures in mid-run are produced by a second
 * writer or by SQLite triggers that fire while the deletion is at work. The copy tests share a
 * source class with bookings in several statuses and an empty target class in another program.
 * Answers to message boxes are queued before the call that shows the box.
 */
#include "fixture/timetablefixture.h"

#include "core/frmconfirmdelete.h"
#include "enrolments/imodenrolments.h"
#include "students/imodstudents.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "timetable/classes.h"
#include "timetable/deletions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

#include "core/globaldata.h"

using namespace imodClasses;

namespace {

// A class view standing in for the real one: its txtField(0) holds the ClassID.
TimetableFakeWindow *openClassView(qint32 classId)
{
    // The text box becomes a child of the view, so it is destroyed with it. Its object name, Index
    // property and text are all set before load() runs.
    auto *view = new TimetableFakeWindow(QStringLiteral("frmViewClass"));
    auto *id = new QLineEdit(view);
    id->setObjectName(QStringLiteral("txtField"));
    id->setProperty("Index", 0);
    id->setText(QString::number(classId));
    view->load();
    return view;
}

} // namespace

using ClassDeletion = TimetableTest;

// A second class with its own instructor and window serves as the control. Everything belonging to
// it must survive, which shows that the deletion is limited to the one ClassID.
TEST_F(ClassDeletion, DeletesTheClassAndItsLinksLogsItAndClosesItsWindow)
{
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    const qint32 other = addClass(p);
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    addBooking(c, s, QStringLiteral("Waiting"));
    addBooking(c, s, QStringLiteral("Cancelled"));
    linkInstructor(c, addInstructor(QStringLiteral("Tom"), QStringLiteral("Fin")));
    linkInstructor(other, addInstructor(QStringLiteral("Sue"), QStringLiteral("Hall")));
    TimetableFakeWindow *main = loadClassSearch();
    // QPointer turns null when its window is destroyed, so it can still be tested after the
    // deletion, where a plain pointer would dangle.
    QPointer<ui::Form> view = openClassView(c);
    QPointer<ui::Form> otherView = openClassView(other);
    // Proves first that the window can be found by form name and record id, so that a failure of
    // the later closing check points to the deletion and not to this set-up.
    ASSERT_EQ(ui::Forms::findByRecord(QStringLiteral("frmViewClass"), QString::number(c)), view);

    DeleteClassRecord(c);
    flush();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink")), 1);
    // Both bookings outlast their class: called on its own, this deletion takes the class and its
    // instructor links but leaves Bookings alone.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 2);
    EXPECT_TRUE(view.isNull());
    EXPECT_FALSE(otherView.isNull());
    EXPECT_TRUE(main->searched());

    jet::Recordset log(Global::DbConnection(), QStringLiteral("SELECT * FROM DeleteLog"));
    // Stops the test here if no row was written, since the checks below read fields of the current
    // row.
    ASSERT_FALSE(log.eof());
    // The stamp is compared as text and only by shape: a four-digit year, then two-digit parts and
    // AM or PM. Five past nine in the morning has to read 09:05:00 AM; 9:05:00 AM would fail.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d [AP]M$)"))
                    .match(log.value(1).toString())
                    .hasMatch())
        << log.value(1).toString().toStdString();
    EXPECT_EQ(log.value(2).toString(), QStringLiteral("Class #%1").arg(c));
    EXPECT_EQ(log.value(3).toString(), QStringLiteral("Delete Class"));
    // Null and an empty string both pass, so the check does not depend on how a blank column is
    // stored.
    EXPECT_TRUE(log.value(4).isNull() || log.value(4).toString().isEmpty());
}

// Id 4242 has an instructor link but no class row. The leftover link is still removed and the
// search window still refreshed; only the log entry depends on a class having been there. The real
// class is untouched.
TEST_F(ClassDeletion, AMissingClassWritesNoLogButStillRefreshes)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    linkInstructor(4242, addInstructor(QStringLiteral("Tom"), QStringLiteral("Fin")));
    TimetableFakeWindow *main = loadClassSearch();
    DeleteClassRecord(4242);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(c)), 1);
    EXPECT_TRUE(main->searched());
}

// The class search has no program chosen, so its refresh fails: the deletion is done
// and is not reported as failed.
TEST_F(ClassDeletion, AFailedClassSearchRefreshIsNoFailureOfTheDeletion)
{
    const qint32 c = addClass(addProgram(QStringLiteral("Term 1")));
    linkInstructor(c, addInstructor(QStringLiteral("Tom"), QStringLiteral("Fin")));
    TimetableFakeWindow *main = loadClassSearch();
    // An emptied combo box makes the refresh fail. The row counts below show that the deletion
    // went through, and searched() staying false shows that the refresh did not.
    main->cboProgram->clear();
    EXPECT_NO_THROW(DeleteClassRecord(c));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM InstructorLink")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), 1);
    EXPECT_FALSE(main->searched());
}

// Takes both kinds of deletion through the window, the class first, so that the program has no
// classes left when its turn comes. The answer is typed once as YES and once as yes: its case must
// not matter.
TEST_F(ClassDeletion, TheConfirmationWindowRunsTheRegisteredDeletions)
{
    timetable::RegisterDeletions();
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    ASSERT_TRUE(frmConfirmDelete::Request(QStringLiteral("Delete Class"), QString::number(c),
                                          QStringLiteral("i")));
    auto *dialog = ui::Forms::shared<frmConfirmDelete>();
    dialog->txtField->setText(QStringLiteral("YES"));
    dialog->cmdOK_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 0);

    flush();
    ASSERT_TRUE(frmConfirmDelete::Request(QStringLiteral("Delete Program"), QString::number(p),
                                          QStringLiteral("i")));
    // The dialog is looked up again after flush() and the second request instead of reusing the
    // earlier pointer, which may no longer belong to a living window.
    dialog = ui::Forms::shared<frmConfirmDelete>();
    dialog->txtField->setText(QStringLiteral("yes"));
    dialog->cmdOK_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs")), 0);
    // The registrations are not tied to this test's dialog, so both names are given an empty
    // handler again before the test ends. A test that registers them should do the same, or its
    // handlers could still be in place for the next one.
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Class"), {});
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Program"), {});
}

// The programs window told the user the program had no bookings; another workstation
// books a student before "yes" is typed: the program and its rows stay.
TEST_F(ClassDeletion, AProgramThatGainedBookingsSinceTheUserWasToldIsKept)
{
    timetable::RegisterDeletions();
    const qint32 p = addProgram(QStringLiteral("Term 1"));
    const qint32 c = addClass(p);
    // The last argument is the number of bookings the user was told about, here 0. The booking
    // added below makes it 1, and that difference is what the deletion must notice.
    ASSERT_TRUE(frmConfirmDelete::Request(QStringLiteral("Delete Program"), QString::number(p),
                                          QStringLiteral("i"), 0));
    // The order matters: the booking has to arrive after the request has fixed the told number and
    // before OK is pressed.
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, "
                                 "%2, 'Confirmed')")
                      .arg(addStudent(QStringLiteral("Amy"), QStringLiteral("Ng")))
                      .arg(c));
    auto *dialog = ui::Forms::shared<frmConfirmDelete>();
    dialog->txtField->setText(QStringLiteral("yes"));
    script->answer(ui::vbOK);
    dialog->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("The bookings of this program have changed since you were asked. "
                             "Nothing was deleted; please try again."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Classes")), 1);
    // The one row is the booking made in the meantime; it must not be swept away with the program.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings")), 1);
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Class"), {});
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Program"), {});
}

// Another workstation books a student into a class the deletion has not reached, or takes a
// payment on a booking there: the deletion stops before that class, the booking, its payment,
// its class and the program kept, and says so.
TEST_F(ClassDeletion, ABookingMadeOrPaidInAClassNotReachedYetStopsTheDeletionAndIsTold)
{
    timetable::RegisterDeletions();
    const struct
    {
        const char *name;
        bool paid; // a payment on the class's booking, else a booking made there
        // The %1 is filled in at the end with the number of classes that really went.
        const char *told;
    } cases[] = {{"booked", false,
                  "The program was only partly deleted: %1 of its 3 classes were deleted, with "
                  "their bookings and payments. Bookings were made in its other classes since "
                  "you were asked; they, their classes and the program are as they were."},
                 {"paid", true,
                  "The program was only partly deleted: %1 of its 3 classes were deleted, with "
                  "their bookings and payments. Payments were taken on bookings of its other "
                  "classes since you were asked; they, their classes and the program are as "
                  "they were. Delete it again to finish."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 p = addProgram(QStringLiteral("Term %1").arg(QLatin1String(c.name)));
        QList<qint32> classes;
        for (int i = 0; i < 3; ++i)
            classes << addClass(p, QStringLiteral("Level %1").arg(i + 1));
        const qint32 student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        // Must match the bookings that exist when the request is made: the paid case starts with
        // one, in the third class, and the booked case with none. A wrong number would stop the
        // deletion at the start, before any class was reached.
        const int told = c.paid ? 1 : 0;
        if (c.paid)
            exec(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) VALUES (%1, %2, "
                                "'Confirmed')")
                     .arg(student)
                     .arg(classes[2]));
        // Saved as the first class goes, as if between the deletion's groups.
        runSqlite(
            (c.paid ? QStringLiteral("CREATE TRIGGER arrives AFTER DELETE ON Classes WHEN "
                                     "OLD.ClassID = %1 BEGIN INSERT INTO Payments (BookingID, "
                                     "SID, Amount, Type, ReceiptNo, ChargeFor, WrittenBy) SELECT "
                                     "BookingID, StudentID, 50, 'P', '77', 'Payment', 'Payment' "
                                     "FROM Bookings WHERE StudentID = %2 AND ClassID = %3; END;")
                    : QStringLiteral("CREATE TRIGGER arrives AFTER DELETE ON Classes WHEN "
                                     "OLD.ClassID = %1 BEGIN INSERT INTO Bookings (StudentID, "
                                     "ClassID, Status) VALUES (%2, %3, 'Confirmed'); END;"))
                .arg(classes[0])
                .arg(student)
                .arg(classes[2])
                .toUtf8());
        // By now the trigger is waiting for the first class to be deleted. It then writes to the
        // third class, so the change appears after the deletion has begun and before it gets to
        // that class.
        ASSERT_TRUE(frmConfirmDelete::Request(QStringLiteral("Delete Program"), QString::number(p),
                                              QStringLiteral("i"), told));
        auto *dialog = ui::Forms::shared<frmConfirmDelete>();
        dialog->txtField->setText(QStringLiteral("yes"));
        // The script keeps the boxes of earlier cases, so the new one is counted from here.
        const qsizetype before = script->shown().size();
        script->answer(ui::vbOK);
        dialog->cmdOK_Click();
        // The next case creates a trigger of the same name, which SQLite refuses while this one
        // exists.
        runSqlite("DROP TRIGGER arrives;");
        const int left = count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(p));
        // The first class must be gone and the third kept, but the second may go either way,
        // depending on how the classes are grouped. So one or two may be left, and the message
        // must agree: with two left it says 1 of its 3 classes.
        EXPECT_GE(left, 1);
        EXPECT_LT(left, 3);
        // The program of the first case is still there during the second, so the counts are
        // narrowed to this case's program and class.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(p)), 1);
        EXPECT_EQ(
            count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID = %1").arg(classes[2])), 1);
        // Receipt 77 marks the payment written by the trigger. The inner query also requires its
        // booking to exist, so a payment left without a booking would not count.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = '77' AND "
                                       "BookingID IN (SELECT BookingID FROM Bookings)")),
                  c.paid ? 1 : 0);
        ASSERT_EQ(script->shown().size(), before + 1);
        EXPECT_EQ(script->shown().last().text, QString::fromLatin1(c.told).arg(3 - left));
        flush();
    }
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Class"), {});
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Program"), {});
}

// A deletion stopped by a failure is told with what it did: nothing, or the classes of the
// groups before it (each whole, the program still there); deleting it again ends it.
TEST_F(ClassDeletion, ADeletionThatStopsPartWayIsToldWithWhatItDeleted)
{
    timetable::RegisterDeletions();
    const struct
    {
        const char *why;
        // An index into the five classes, so 3 is the fourth class. With -1 every class can be
        // deleted and only the program's own row refuses.
        int refusedClass; // the place of the class whose deletion fails; -1: the program's
    } cases[] = {{"the first class", 0}, {"the fourth class", 3}, {"the program", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const qint32 p = addProgram(QStringLiteral("Term 1"));
        QList<qint32> classes;
        for (int i = 0; i < 5; ++i) {
            classes << addClass(p, QStringLiteral("Level %1").arg(i + 1));
            addBooking(classes.last(), addStudent(QStringLiteral("Kid"), QString::number(i)));
        }
        // RAISE(ABORT) makes the DELETE statement itself fail with an error, so the deletion meets
        // a real database failure at a chosen point.
        runSqlite(c.refusedClass < 0
                      ? QByteArray("CREATE TRIGGER refuse BEFORE DELETE ON Programs BEGIN SELECT "
                                   "RAISE(ABORT, 'refused'); END;")
                      : QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Classes WHEN "
                                       "OLD.ClassID = %1 BEGIN SELECT RAISE(ABORT, 'refused'); "
                                       "END;")
                            .arg(classes[c.refusedClass])
                            .toUtf8());
        ASSERT_TRUE(frmConfirmDelete::Request(QStringLiteral("Delete Program"), QString::number(p),
                                              QStringLiteral("i")));
        auto *dialog = ui::Forms::shared<frmConfirmDelete>();
        dialog->txtField->setText(QStringLiteral("yes"));
        const qsizetype before = script->shown().size();
        script->answer(ui::vbOK);
        dialog->cmdOK_Click();
        const int left = count(QStringLiteral("SELECT * FROM Classes WHERE ProgramID = %1").arg(p));
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Programs WHERE ProgramID = %1").arg(p)), 1);
        // Holds in each case, however far the deletion got: no booking may be left whose class is
        // gone, so a class and its bookings go together or stay together.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Bookings WHERE ClassID NOT IN (SELECT "
                                       "ClassID FROM Classes)")),
                  0);
        ASSERT_EQ(script->shown().size(), before + 1);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        const QString text = script->shown().last().text;
        if (c.refusedClass == 0) {
            EXPECT_EQ(left, 5);
            // Only the start and end are compared, because the reason for the failure stands
            // between the brackets and its wording is not fixed here.
            EXPECT_TRUE(text.startsWith(QStringLiteral("The program could not be deleted (")) &&
                        text.endsWith(QStringLiteral("). Nothing was deleted.")))
                << qPrintable(text);
        } else {
            // How many classes went depends on the grouping, so the test asks only that some did
            // and that the text gives the same number. With two left, it must say 3 of its 5
            // classes.
            EXPECT_LT(left, 5);
            EXPECT_TRUE(text.startsWith(QStringLiteral("The program was only partly deleted (")) &&
                        text.endsWith(QStringLiteral(": %1 of its 5 classes were deleted, with "
                                                     "their bookings and payments. The program "
                                                     "and the rest are as they were; delete it "
                                                     "again to finish.")
                                          .arg(5 - left)))
                << qPrintable(text);
        }
        // Frees the trigger name for the next case and lets deletions through again.
        runSqlite("DROP TRIGGER refuse;");
        flush();
    }
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Class"), {});
    frmConfirmDelete::RegisterDeletion(QStringLiteral("Delete Program"), {});
}

// Gives each copy test a source class with seven bookings and a target class without any, in
// another program and priced at 120, so every row found in the target comes from the copy.
class ClassCopy : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        addIncomeAccount();
        const qint32 p = addProgram(QStringLiteral("Term 1"));
        source = addClass(p);
        const qint32 q = addProgram(QStringLiteral("Term 2"));
        target = addClass(q, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                          vb::Currency(120));
        // The order is part of the test data: copies are expected in this sequence. Confirmed and
        // Waiting occur twice, with other statuses between them, so a copy that grouped by status
        // would be noticed.
        for (const char *status :
             {"Waiting", "Confirmed", "Tentative", "Cancelled", "Confirmed", "Waiting", "Moved"}) {
            // The status doubles as the first name, which is why the credit question further down
            // speaks of Tentative Kid.
            const qint32 s = addStudent(QString::fromLatin1(status), QStringLiteral("Kid"));
            addBooking(source, s, QString::fromLatin1(status));
        }
    }

    // Returns the target's statuses in the order the rows were added and, on the way, checks two
    // columns of each copy. An empty target gives an empty list and makes no such checks.
    QStringList copiedStatuses()
    {
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT Status, Owing, SessionNo FROM Bookings WHERE "
                                         "ClassID = %1 ORDER BY BookingID")
                              .arg(target));
        QStringList list;
        for (; !rs.eof(); rs.moveNext()) {
            // The stored Owing stays zero even for a copy that has been charged; the charge is a
            // row in Payments, and what is owed is asked of GetBookingOwing.
            EXPECT_EQ(rs.value(1).value<vb::Currency>(), vb::Currency());
            EXPECT_EQ(rs.value(2).toInt(), 0);
            list << rs.value(0).toString();
        }
        return list;
    }

    qint32 source = 0;
    qint32 target = 0;
};

// Of the seven bookings, Confirmed, Tentative and Confirmed are copied, while Waiting, Cancelled
// and Moved are left behind. Each copy gets one charge of the target's price, 120, with 12 of GST,
// so three payment rows are expected.
TEST_F(ClassCopy, CopiesEnrolledBookingsInOrderAndChargesEach)
{
    CopyClassBookings(source, target, false);
    EXPECT_EQ(copiedStatuses(), (QStringList{"Confirmed", "Tentative", "Confirmed"}));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ChargeAmount = 120 AND "
                                   "ChargeGST = 12")),
              3);
}

// The flag adds only the two Waiting bookings, each in its place in the sequence; Cancelled and
// Moved are left out here too.
TEST_F(ClassCopy, WithTheWaitingListCopiesItUncharged)
{
    CopyClassBookings(source, target, true);
    EXPECT_EQ(copiedStatuses(),
              (QStringList{"Waiting", "Confirmed", "Tentative", "Confirmed", "Waiting"}));
    // A waiting place is charged when it becomes a place in the class, not before.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 3);
}

// With inserts into Payments blocked, the first charge fails. The error must reach the caller and
// no copied booking may remain, or students would hold places that were never charged.
TEST_F(ClassCopy, AChargeThatFailsUndoesTheWholeCopy)
{
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    script->answer(ui::vbOK);
    EXPECT_THROW(CopyClassBookings(source, target, false), std::exception);
    EXPECT_EQ(copiedStatuses(), QStringList());
}

// The copies committed, a student holding a credit is asked about it once, and a Yes puts
// the credit on the copy: it owes its price less the credit, the booking that held the
// credit nothing, and the student's balance is as the charge left it.
TEST_F(ClassCopy, AStudentsCreditIsOfferedOnceTheCopiesAreCommitted)
{
    const qint32 held = value(QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = %1 "
                                             "AND Status = 'Tentative'")
                                  .arg(source))
                            .toInt();
    const qint32 kid =
        value(QStringLiteral("SELECT StudentID FROM Bookings WHERE BookingID = %1").arg(held))
            .toInt();
    // A payment of 37 against no charge leaves this booking 37 in credit, the only credit among
    // the students copied.
    exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ChargeGST, "
                        "Amount, DiscountAmount, DiscountGST) VALUES (%1, %2, 'P', 0, 0, 37, 0, "
                        "0)")
             .arg(held)
             .arg(kid));
    script->answer(ui::vbYes);
    CopyClassBookings(source, target, false);
    // Three bookings are copied but only one student holds a credit, so exactly one question may
    // appear.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Use credit this term?"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Tentative Kid has a credit balance of $37.00. Do you want to apply "
                             "this credit to this booking?"));
    // Level 0 means no transaction was open while the question was on screen, so the copy does not
    // hang on how long the user takes to answer.
    EXPECT_EQ(script->shown()[0].transactionLevel, 0);
    QList<vb::Currency> owing;
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT BookingID FROM Bookings WHERE ClassID = %1 ORDER BY "
                                     "BookingID")
                          .arg(target));
    for (; !rs.eof(); rs.moveNext())
        owing << imodEnrolments::GetBookingOwing(rs.value(0).toInt());
    const vb::Currency price(120);
    // In copy order: Confirmed owes 120, Tentative 120 - 37 = 83, Confirmed 120.
    EXPECT_EQ(owing, (QList<vb::Currency>{price, price - vb::Currency(37), price}));
    EXPECT_EQ(imodEnrolments::GetBookingOwing(held), vb::Currency());
    // Using the credit moves it from one booking to another without changing the total: -37 + 120
    // = 83 before, 0 + 83 = 83 after.
    EXPECT_EQ(imodStudents::GetStudentBalance(kid), price - vb::Currency(37));
}

TEST_F(ClassCopy, CopiesEveryInstructorLink)
{
    const qint32 tom = addInstructor(QStringLiteral("Tom"), QStringLiteral("Fin"));
    const qint32 tba = addInstructor(QStringLiteral("Instructor"), QStringLiteral("TBA"));
    linkInstructor(source, tom);
    linkInstructor(source, tba);
    CopyClassInstructors(source, target);
    // The target must list both instructors in the order they were linked to the source. The
    // source keeping its two links, checked next, shows they are copied and not moved.
    EXPECT_EQ(GetClassInstructorIds(target), (QList<qint32>{tom, tba}));
    EXPECT_EQ(GetClassInstructorIds(source).size(), 2);
    CopyClassInstructors(9999, target); // no links: nothing added
    EXPECT_EQ(GetClassInstructorIds(target).size(), 2);
}
