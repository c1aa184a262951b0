/*
 * Checks passport charging and issuing against a real data file. One half drives the student
 * window: moving the status box off "Not Issued" may raise a question and write a payment. The
 * other half drives the bulk change, both through its functions in imodStudents and through its
 * window. The pattern is the same in both: the fixture fills the tables, answers are queued on the
 * script before the step that raises a box, and the result is then read back from the tables by
 * SQL. Global settings must be in place before a window that reads them is opened.
 */
#include "access/permissions.h"
#include "classes/classsearchquery.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "datafile/programoverlink.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "students/details/frmstudentdetails.h"
#include "students/passports.h"
#include "students/utilities/frmpassports.h"
#include "students/utilities/register.h"
#include "support/beforestatement.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <chrono>

namespace {

// Fixture with one student, whose passport is not issued, and a fee of 22 taxed under the code
// GST. Tests that need another fee call setFee before they open a window.
class PassportFeeTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, since adding the student below writes to its data file.
        TimetableTest::SetUp();
        Global::LoadCurrentUserRights();
        student = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        setFee(QStringLiteral("22"), QStringLiteral("GST"));
    }
    void TearDown() override
    {
        // Tests may leave student windows open with a status changed but not saved, so each such
        // window has its save button disabled before the base class tears down.
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        TimetableTest::TearDown();
    }
    // Changes the settings shared by the whole process, so it affects windows opened later in the
    // same test too. The values are passed as text, which lets a test store a blank fee. The
    // account is the same for every fee, and the first test reads it back from the payment.
    static void setFee(const QString &fee, const QString &code)
    {
        GlobalSettings &s = Global::CentreSettings();
        s.setSettings(int(CentreSettingIds::JoiningFee), fee);
        s.setSettings(int(CentreSettingIds::JoiningFeeTaxCode), code);
        s.setSettings(int(CentreSettingIds::JoiningFeeAccount), QStringLiteral("40010"));
    }
    // Makes a new window on each call and loads the fixture's student from the file. A test that
    // opens several unloads each one itself.
    frmStudentDetails *open()
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(student);
        return w;
    }
    // Counts every payment of the student, not passport fees alone. That works as a fee count
    // because the fixture gives the student no other payments.
    int fees() { return count(QStringLiteral("SELECT PaymentID FROM Payments WHERE SID=%1").arg(student)); }
    qint32 student = 0;
};

TEST_F(PassportFeeTest, AFirstIssueAsksOnceAndChargesTheFee)
{
    frmStudentDetails *w = open();
    ASSERT_EQ(w->cboPassport->currentText(), QStringLiteral("Not Issued"));
    // The answer has to be queued first: the question comes up inside setCurrentIndex, and the box
    // is already recorded when that call returns.
    script->answer(ui::vbYes);
    w->cboPassport->setCurrentIndex(1);
    ASSERT_EQ(script->shown().size(), 1);
    const ui::ShownDialog &box = script->shown().first();
    EXPECT_EQ(box.title, QStringLiteral("Charge Fee?"));
    EXPECT_EQ(box.text, QStringLiteral("You have just issued a passport for this student. Would you "
                                       "like to charge the $22.00 passport fee now?"));
    EXPECT_EQ(box.buttons, ui::vbYesNo);
    EXPECT_EQ(box.icon, ui::vbQuestion);
    // These reads have no WHERE, so they count on the charge just made being the only payment in
    // the file.
    EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT ChargeAmount FROM Payments"))), vb::Currency(22));
    // The fee includes its tax: 22 is 20 plus a tenth of 20, so the tax part is 22 / 11 = 2 and
    // the amount charged stays 22.
    EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT ChargeGST FROM Payments"))), vb::Currency(2));
    EXPECT_EQ(value(QStringLiteral("SELECT PassportFee FROM Payments")).toInt(), 1);
    // A passport fee belongs to no booking, so the booking key is 0.
    EXPECT_EQ(value(QStringLiteral("SELECT BookingID FROM Payments")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT RevenueAccount FROM Payments")).toString(), "40010");
    // The charges list shows it as soon as the event loop turns.
    QCoreApplication::processEvents();
    // Looks through all columns of row 1, so the check does not depend on where the description
    // column stands.
    bool shown = false;
    for (int c = 0; c < w->grdC->cols(); ++c)
        shown = shown || w->grdC->textMatrix(1, c) == QLatin1String("Passport Fee");
    EXPECT_TRUE(shown);

    // Between issued statuses and back: nothing asked.
    w->cboPassport->setCurrentIndex(2);
    // Only leaving index 0 asks, so neither 1 to 2 nor 2 to 0 needs a queued answer. Being back at
    // 0 makes the next move count as an issue again, although a fee has already been charged.
    w->cboPassport->setCurrentIndex(0);
    EXPECT_EQ(script->shown().size(), 1);
    // Forward again asks again; No charges nothing.
    script->answer(ui::vbNo);
    w->cboPassport->setCurrentIndex(2);
    EXPECT_EQ(script->shown().size(), 2);
    // The one payment is the fee from the first Yes.
    EXPECT_EQ(fees(), 1);
    // The status itself waits for the save.
    EXPECT_EQ(value(QStringLiteral("SELECT Issued FROM Students WHERE StudentID=%1").arg(student)).toInt(), 0);
}

// Works out the tax held inside the fee: 22 gives 2, and 25 gives 25 / 11 = 2.2727 to four places.
// A tax code that is not known gives no tax, but the fee is still charged, since a payment row is
// there to read.
TEST_F(PassportFeeTest, TheTaxIsTakenOutOfTheFee)
{
    const struct
    {
        const char *fee, *code;
        // Currency keeps four decimal places as a whole number of ten-thousandths, so the raw
        // value 22727 stands for 2.2727.
        vb::Currency tax;
    } cases[] = {
        {"22", "GST", vb::Currency(2)},
        {"25", "GST", vb::Currency::fromRaw(22727)},
        {"25", "NOPE", vb::Currency()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fee);
        // Clears the previous case's payment, because the check below reads ChargeGST without
        // saying which row.
        exec(QStringLiteral("DELETE FROM Payments"));
        setFee(QString::fromLatin1(c.fee), QString::fromLatin1(c.code));
        frmStudentDetails *w = open();
        script->answer(ui::vbYes);
        w->cboPassport->setCurrentIndex(1);
        EXPECT_EQ(vb::CCur(value(QStringLiteral("SELECT ChargeGST FROM Payments"))), c.tax);
        // The status was never saved, so the next window loads "Not Issued" again and its move to
        // index 1 is once more a first issue. Had it been saved, the box would already stand at 1
        // and nothing would be asked.
        w->unload();
    }
}

// A fee of zero and a blank fee are treated alike. No answer is queued, as no box may come up.
TEST_F(PassportFeeTest, NoFeeAsksNothing)
{
    for (const char *fee : {"0", ""}) {
        setFee(QString::fromLatin1(fee), QStringLiteral("GST"));
        frmStudentDetails *w = open();
        w->cboPassport->setCurrentIndex(1);
        w->unload();
    }
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_EQ(fees(), 0);
}

// Another workstation holding the file past the wait refuses the fee the user chose to
// charge: told in the engine's words, nothing charged.
TEST_F(PassportFeeTest, AFeeRefusedByAnotherWorkstationsLockIsTold)
{
    // Declared first, so it is destroyed last, after the second connection has gone. The shortened
    // wait keeps the test from sitting through the full lock wait before the refusal.
    ovix::test::Restore restore;
    ovix::test::ShortenLockWait(restore, dataFile);
    // The window is loaded before the other connection takes the file, so the charge is the step
    // that meets the lock.
    frmStudentDetails *w = open();
    jet::Connection other(jet::connectionStringFor(dataFile));
    other.open();
    // No statement follows in this transaction: beginning it is enough to hold the file against
    // the fee's write.
    other.beginTrans();
    // Two boxes are expected in this order: Yes to the question whether to charge, then OK to the
    // message that it failed.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cboPassport->setCurrentIndex(1);
    // Lets go of the file before the payments are counted below.
    other.rollbackTrans();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The passport fee could not be charged. Nothing was changed. "
                             "(Err#-2147467259 - Could not update; currently locked by another "
                             "user.)"));
    // The message must come up after the failed transaction has ended. A box waits for the user,
    // and a transaction left open behind it would go on holding the file.
    EXPECT_EQ(script->shown().last().transactionLevel, 0);
    EXPECT_EQ(fees(), 0);
}

TEST_F(PassportFeeTest, OpeningAnIssuedStudentAsksNothing)
{
    // Set in the file before the window opens, so the box goes to index 2 as part of the first
    // load, which must not be taken for the user issuing a passport.
    exec(QStringLiteral("UPDATE Students SET Issued = 2 WHERE StudentID=%1").arg(student));
    frmStudentDetails *w = open();
    EXPECT_EQ(w->cboPassport->currentIndex(), 2);
    EXPECT_TRUE(script->shown().isEmpty());
    // A reload that finds the status issued meanwhile moves away from "Not Issued".
    exec(QStringLiteral("UPDATE Students SET Issued = 0 WHERE StudentID=%1").arg(student));
    // Brings the open window from 2 to 0. No answer is queued, since moving to "Not Issued" asks
    // nothing.
    w->ReLoadUp();
    exec(QStringLiteral("UPDATE Students SET Issued = 1 WHERE StudentID=%1").arg(student));
    script->answer(ui::vbNo);
    w->ReLoadUp();
    // One box in all: the first load at 2 and the reload to 0 raised none, and the reload from 0
    // to 1 raised this one.
    EXPECT_EQ(script->shown().size(), 1);
}

// A program whose classes cover what the bulk change must tell apart.
class BulkPassportTest : public TimetableTest
{
protected:
    // Builds one pupil for each rule of the selection. With no filter only twice and cancelledOwn
    // are to be chosen; each of the others fails exactly one condition. The apostrophes in the
    // program's and the instructor's names also show that names are quoted properly when they go
    // into SQL.
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::LoadCurrentUserRights();
        program = addProgram(QStringLiteral("O'Hara Term"));
        other = addProgram(QStringLiteral("Winter"));
        ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("O'Neil"));
        bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("Ray"));
        const qint32 monday = addClass(program, QStringLiteral("L1"), QStringLiteral("Monday"));
        const qint32 tuesday = addClass(program, QStringLiteral("L2"), QStringLiteral("Tuesday"));
        // Never linked to an instructor, so its pupil is left out even when the instructor filter
        // is "(All)".
        const qint32 lonely = addClass(program, QStringLiteral("L3"), QStringLiteral("Monday"));
        // Its only booking will be a cancelled one, so the class has no tentative or confirmed
        // booking and does not count.
        const qint32 cancelled = addClass(program, QStringLiteral("L4"), QStringLiteral("Monday"));
        // Same level and day as the first class but in the other program, so only the program
        // tells them apart.
        const qint32 elsewhere = addClass(other, QStringLiteral("L1"), QStringLiteral("Monday"));
        linkInstructor(monday, ann);
        linkInstructor(tuesday, bob);
        linkInstructor(cancelled, ann);
        linkInstructor(elsewhere, ann);
        // Booked in two classes that both match, and must still be chosen and counted once.
        twice = pupil("Twice", 1, {monday, tuesday});
        // This pupil's own booking is cancelled, but the class counts because twice is booked in
        // it. The status of the pupil's own booking does not matter, only whether the class has a
        // live one.
        cancelledOwn = pupil("Own", 2, {});
        addBooking(monday, cancelledOwn, QStringLiteral("Cancelled"));
        notIssued = pupil("None", 0, {monday});
        noInstructor = pupil("Lonely", 1, {lonely});
        onlyCancelled = pupil("Gone", 1, {});
        addBooking(cancelled, onlyCancelled, QStringLiteral("Cancelled"));
        otherProgram = pupil("Other", 1, {elsewhere});
    }
    // Adds a student at the given passport status, with a booking in each class listed. Bookings
    // that need a particular status are added by the caller, which passes an empty list here.
    qint32 pupil(const char *name, int issued, QList<qint32> classes)
    {
        const qint32 id = addStudent(QString::fromLatin1(name), QStringLiteral("Kid"));
        exec(QStringLiteral("UPDATE Students SET Issued=%1 WHERE StudentID=%2").arg(issued).arg(id));
        for (qint32 c : classes)
            addBooking(c, id);
        return id;
    }
    int issued(qint32 id)
    {
        return value(QStringLiteral("SELECT Issued FROM Students WHERE StudentID=%1").arg(id)).toInt();
    }
    qint32 program = 0, other = 0, ann = 0, bob = 0;
    qint32 twice = 0, cancelledOwn = 0, notIssued = 0, noInstructor = 0, onlyCancelled = 0,
           otherProgram = 0;
};

TEST_F(BulkPassportTest, TheSelectionFollowsTheFilters)
{
    // The last case shows that a percent sign in a name is taken as itself: as a wildcard, "Ann
    // O%" would find Ann O'Neil and choose both pupils.
    const struct
    {
        const char *day, *instructor;
        int expected; // 0: twice + own, 1: twice, 2: nobody
    } cases[] = {
        {"(All)", "(All)", 0},
        {"Tuesday", "(All)", 1},
        {"(All)", "Bob Ray", 1},
        {"(All)", "Ann O'Neil", 0},
        {"Wednesday", "(All)", 2},
        {"(All)", "Ann O%", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.day) + " / " + c.instructor);
        QList<qint32> got = imodStudents::PassportStudents(
            {program, QString::fromLatin1(c.day), QString::fromLatin1(c.instructor)});
        // The order is not under test here. The wanted list is in key order because twice was
        // added before cancelledOwn.
        std::sort(got.begin(), got.end());
        const QList<qint32> want = c.expected == 0   ? QList<qint32>{twice, cancelledOwn}
                                   : c.expected == 1 ? QList<qint32>{twice}
                                                     : QList<qint32>{};
        EXPECT_EQ(got, want);
    }
}

// A class whose only instructor has no first name still counts, under "(All)" and under
// the name that instructor is listed by.
TEST_F(BulkPassportTest, AnInstructorWithoutAFirstNameHidesNoClass)
{
    const qint32 tan = addInstructor(QStringLiteral("Bo"), QStringLiteral("Tan"));
    // An instructor's name is kept in the Students row that the Instructors row points to, so the
    // first name is cleared there.
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null WHERE StudentID = (SELECT "
                        "StudentID FROM Instructors WHERE InstructorID = %1)")
             .arg(tan));
    const qint32 wednesday = addClass(program, QStringLiteral("L5"), QStringLiteral("Wednesday"));
    linkInstructor(wednesday, tan);
    const qint32 kid = pupil("Tan", 1, {wednesday});
    // Joining a Null first name, a space and "Tan" with Jet's & operator gives " Tan", hence the
    // leading space. A join that let Null spread would match no pattern, not even the one for
    // "(All)".
    for (const char *instructor : {"(All)", " Tan"}) {
        SCOPED_TRACE(instructor);
        EXPECT_TRUE(imodStudents::PassportStudents(
                        {program, QStringLiteral("(All)"), QString::fromLatin1(instructor)})
                        .contains(kid));
    }
}

// The change reads its students' passports inside its write and writes only those not
// already at the status, counting every student chosen; a program deleted since it was chosen changes
// nobody.
TEST_F(BulkPassportTest, TheChangeWritesOnlyStudentsNotAtTheStatusOfAProgramStillThere)
{
    // The count is 2 although only twice is written, from 1 to 2: cancelledOwn was at 2 already
    // and is counted as well.
    EXPECT_EQ(imodStudents::SetPassportStatus({program, QStringLiteral("(All)"), QStringLiteral("(All)")}, 2),
              std::optional<int>(2));
    EXPECT_EQ(issued(twice), 2);
    EXPECT_EQ(issued(cancelledOwn), 2);
    EXPECT_EQ(issued(noInstructor), 1);

    exec(QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1").arg(program));
    // A missing program gives no value at all, which a caller can tell from a count of students.
    EXPECT_EQ(imodStudents::SetPassportStatus({program, QStringLiteral("(All)"), QStringLiteral("(All)")}, 0),
              std::nullopt);
    EXPECT_EQ(issued(twice), 2);
    EXPECT_EQ(issued(cancelledOwn), 2);
}

// A student whose booking another workstation moves between two classes of the program
// while the bookings are read in ranges (the booking anew past the walk's end, its old row
// "Moved" in a range not read yet) is chosen once and changed with the others.
TEST_F(BulkPassportTest, AStudentMovedWhileTheBookingsAreReadIsChangedWithTheOthers)
{
    // Finds a class by its level within this program, as the other program has an L1 too.
    const auto classOf = [&](const char *level) {
        return value(QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID = %1 AND "
                                    "Description = '%2'")
                         .arg(program)
                         .arg(QLatin1String(level)))
            .toInt();
    };
    const qint32 mover = pupil("Mover", 1, {});
    // Far past the other bookings' keys: a range of its own, after theirs.
    exec(QStringLiteral("INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES "
                        "(500000, %1, %2, 'Confirmed')")
             .arg(mover)
             .arg(classOf("L1")));
    // Looked up before the hook is set, so that the hook runs nothing but the other workstation's
    // two statements.
    const qint32 movedTo = classOf("L2");
    // Runs the second function just before a statement that the first one accepts, here a read of
    // bookings by a range of keys. That puts the move in the middle of the walk.
    ovix::test::BeforeStatement between(
        [](const QByteArray &sql) { return sql.contains("LEFT JOIN") && sql.contains("BETWEEN"); },
        [&] {
            // The new row copies its status from the old one, so it has to be inserted before the
            // old row is marked "Moved"; the other way round, the new booking would be "Moved" as
            // well.
            execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) "
                                         "SELECT StudentID, %1, Status FROM Bookings WHERE "
                                         "BookingID = 500000")
                              .arg(movedTo));
            execElsewhere(
                QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = 500000"));
        });
    // Three students: twice, cancelledOwn and mover, who counts once although two booking rows now
    // name them.
    EXPECT_EQ(imodStudents::SetPassportStatus(
                  {program, QStringLiteral("(All)"), QStringLiteral("(All)")}, 2),
              std::optional<int>(3));
    // Without this the test could pass with no move made at all, since the count would be 3 then
    // too.
    EXPECT_TRUE(between.ran);
    for (const qint32 id : {twice, cancelledOwn, mover})
        EXPECT_EQ(issued(id), 2) << id;
    EXPECT_EQ(issued(noInstructor), 1);
    EXPECT_EQ(issued(otherProgram), 1);
}

TEST_F(BulkPassportTest, TheWindowChangesAllAndCloses)
{
    students::RegisterStudentUtilityWindows();
    // Written in other letter case than the program's own name, to show that the default program
    // is found regardless of case.
    Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName),
                                         QStringLiteral("o'hara TERM"));
    ui::Form *form = ui::LoadWindowByName(QStringLiteral("frmPassports"));
    auto *w = qobject_cast<frmPassports *>(form);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->caption(), QStringLiteral("Issue Passports"));
    QStringList labels;
    for (QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    for (const char *t : {"Issue Passports", "This screen will allow you to bulk issue passports for a particular program.",
                          "Classes to Change", "Change Passport Status To", "Select Program:",
                          "Select Day:", "Select Instructor:", "New Passport Status:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(w->cboProgram->currentText(), QStringLiteral("O'Hara Term (ID#%1)").arg(program));
    EXPECT_EQ(w->cboDay->currentText(), QStringLiteral("(All)"));
    EXPECT_EQ(w->cboInstructor->currentText(), QStringLiteral("(All)"));
    // Entries end in the instructor's key, whereas PassportStudents matches on the name alone, as
    // "Bob Ray" does in the filter test.
    EXPECT_EQ(w->cboInstructor->itemText(1), QStringLiteral("Ann O'Neil (EID#%1)").arg(ann));
    // No status is chosen in advance, which is what the first press of the button below runs into.
    EXPECT_EQ(w->cboPassport->currentIndex(), -1);
    EXPECT_EQ(w->cmdOK->text(), QStringLiteral("Change"));
    ovix::test::saveScreenshot(w, QStringLiteral("frmPassports"));

    // No status: a message, nothing asked.
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Please choose a passport status to change to."));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));

    // No program: a message, nothing asked.
    w->cboPassport->setCurrentIndex(0);
    // A status is set by now, so the check for it passes and the one for the program is reached.
    w->cboProgram->setCurrentIndex(-1);
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("Please choose the program whose passports to change."));
    w->cboProgram->setCurrentIndex(w->cboProgram->findText(QStringLiteral("O'Hara Term (ID#%1)").arg(program)));

    // No answers No: nothing changes, the window stays.
    script->answer(ui::vbNo);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Are You Sure?"));
    EXPECT_EQ(issued(twice), 1);

    // A blocked update changes nobody and reports no success.
    block(QStringLiteral("Students"), QStringLiteral("UPDATE"));
    // The trigger makes any update of Students fail. The Yes confirms the change and the OK closes
    // the message about the failure.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(script->shown().last().text.contains(QStringLiteral("(Err#")));
    EXPECT_EQ(issued(twice), 1);
    EXPECT_EQ(issued(cancelledOwn), 2);
    // The window stays open after a failure, with its choices kept: the next press relies on them.
    EXPECT_TRUE(ui::Forms::find(QStringLiteral("frmPassports")));
    // Has to go before the next press, which expects its update to succeed.
    runSqlite("DROP TRIGGER BlockStudentsUPDATE;");

    // Back to "Not Issued": both, counted once each; the rest untouched.
    script->answer(ui::vbYes).answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Yay!"));
    EXPECT_EQ(script->shown().last().text, QStringLiteral("2 students were updated successfully."));
    EXPECT_EQ(issued(twice), 0);
    EXPECT_EQ(issued(cancelledOwn), 0);
    EXPECT_EQ(issued(noInstructor), 1);
    EXPECT_EQ(issued(onlyCancelled), 1);
    EXPECT_EQ(issued(otherProgram), 1);
    EXPECT_EQ(issued(notIssued), 0);
    EXPECT_FALSE(ui::Forms::find(QStringLiteral("frmPassports")));

    // Both already at the status chosen: both are told as updated.
    exec(QStringLiteral("UPDATE Students SET Issued = 2 WHERE StudentID IN (%1, %2)")
             .arg(twice)
             .arg(cancelledOwn));
    // The window closed itself after the success, so a new one is loaded and the old pointer is
    // replaced. The default program setting selects the program again.
    w = qobject_cast<frmPassports *>(ui::LoadWindowByName(QStringLiteral("frmPassports")));
    ASSERT_TRUE(w);
    w->cboPassport->setCurrentIndex(2);
    script->answer(ui::vbYes).answer(ui::vbOK);
    // Goes through the button itself and not the handler, so the connection between them is
    // covered too.
    w->cmdOK->click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("2 students were updated successfully."));
    EXPECT_EQ(issued(twice), 2);
}

// The instructors are offered in name order, whatever order they were added in, under "(All)".
TEST_F(BulkPassportTest, TheInstructorsReadInNameOrderUnderAll)
{
    // Both are added after Ann and Bob yet come before them. The order goes by first name, as
    // Aaron Young precedes Ann O'Neil, and the apostrophe counts as a character that sorts before
    // letters, which puts 'Ari first.
    const qint32 aaron = addInstructor(QStringLiteral("Aaron"), QStringLiteral("Young"));
    const qint32 quoted = addInstructor(QStringLiteral("'Ari"), QStringLiteral("Day"));
    students::RegisterStudentUtilityWindows();
    auto *w = qobject_cast<frmPassports *>(ui::LoadWindowByName(QStringLiteral("frmPassports")));
    ASSERT_TRUE(w);
    QStringList items;
    for (int i = 0; i < w->cboInstructor->count(); ++i)
        items << w->cboInstructor->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("(All)"),
                                  QStringLiteral("'Ari Day (EID#%1)").arg(quoted),
                                  QStringLiteral("Aaron Young (EID#%1)").arg(aaron),
                                  QStringLiteral("Ann O'Neil (EID#%1)").arg(ann),
                                  QStringLiteral("Bob Ray (EID#%1)").arg(bob)}));
    EXPECT_EQ(w->cboInstructor->currentText(), QStringLiteral("(All)"));
    w->close();
}

// Thousands of others' bookings, the program's far apart in their keys, an instructor's name
// holding quotes and marks: the students are read in short ranges of booking keys, each a
// read of its own, over a slow link a few round trips a hold where the one statement held
// the file a round trip a page; they are that statement's, and the change writes them.
TEST_F(BulkPassportTest, TheStudentsAreReadInShortRangesAsTheOneStatementChoseThem)
{
    const qint32 odd = addInstructor(QStringLiteral("D'Arcy"), QStringLiteral("O'Neil #1; <b>&"));
    const qint32 big = addClass(program, QStringLiteral("L8"), QStringLiteral("Monday"));
    const qint32 small = addClass(program, QStringLiteral("L7"), QStringLiteral("Tuesday"));
    linkInstructor(big, odd);
    linkInstructor(small, bob);
    // Students 10001 to 12000, with statuses 0, 1 and 2 in turn, so a third are not issued and
    // must be left out. The long address makes the rows fill many pages.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Address, Student, "
              "Employee, Vendor, Special, Issued) SELECT 10000 + k, printf('F%04d', k), "
              "printf('L%04d', k), printf('%.200c', 'x'), 'Y', 'N', 'N', 'N', k % 3 FROM n;");
    // Bookings 1001 to 5000, two for each student. A quarter go to each of the two classes, the
    // rest to class keys this test adds no class for. For example k = 4 and k = 2004 both book
    // student 10005 in the first class; that student's status is 5 mod 3 = 2, so they are chosen,
    // once.
    runSqlite(QStringLiteral(
                  "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4000) "
                  "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status, Description) "
                  "SELECT 1000 + k, 10001 + k % 2000, CASE k % 4 WHEN 0 THEN %1 WHEN 1 THEN %2 "
                  "ELSE 900000 + k % 40 END, CASE WHEN k % 5 = 0 THEN 'Cancelled' ELSE "
                  "'Confirmed' END, printf('%.200c', 'x') FROM n;")
                  .arg(big)
                  .arg(small)
                  .toUtf8());
    // Adds a student with an issued passport and one booking, both under keys given by the caller,
    // so that they can lie far beyond the rest.
    const auto booked = [&](qint64 booking, qint32 klass, qint64 student, const char *status) {
        exec(QStringLiteral("INSERT INTO Students (StudentID, [First Name], [Last Name], Student, "
                            "Issued) VALUES (%1, 'Far', 'Away', 'Y', 1)")
                 .arg(student));
        exec(QStringLiteral("INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES "
                            "(%1, %2, %3, '%4')")
                 .arg(booking)
                 .arg(student)
                 .arg(klass)
                 .arg(QLatin1String(status)));
    };
    booked(2000000000, big, 2000000000, "Confirmed");
    booked(1000000000, small, 1999999999, "Waiting");

    // The statement the students were chosen with, by key.
    const auto chosenAtOnce = [&](const QString &day, const QString &instructor) {
        // "(All)" becomes the pattern that matches everything, while a chosen name is made literal
        // first, so marks in it are not read as wildcards.
        const QString like = instructor == QLatin1String("(All)")
                                 ? QStringLiteral("'%'")
                                 : Global::SqlText(classsearch::LikeLiteral(instructor));
        const QString dayLike = day == QLatin1String("(All)")
                                    ? QStringLiteral("'%'")
                                    : Global::SqlText(classsearch::LikeLiteral(day));
        // The last two texts are filled in by one arg call, which puts both in at once, so a
        // percent sign in one is not taken for a place to fill. The rows come back by student key,
        // and the lists compared below must match in order as well.
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(
                QStringLiteral(
                    "SELECT DISTINCT Bookings.StudentID, Issued FROM Bookings, Students WHERE "
                    "Students.Issued <> 0 AND Bookings.StudentID = Students.StudentID AND "
                    "Bookings.ClassID IN (SELECT Classes.ClassID FROM Classes, Programs WHERE "
                    "Classes.ProgramID = Programs.ProgramID AND ((Classes.ClassID) In (SELECT "
                    "Classes.ClassID FROM ((Instructors INNER JOIN InstructorLink ON "
                    "Instructors.InstructorID = InstructorLink.InstructorID) INNER JOIN Students "
                    "ON Instructors.StudentID = Students.StudentID) INNER JOIN Classes ON "
                    "InstructorLink.ClassID = Classes.ClassID WHERE (((([First Name]&\" \"&[Last "
                    "Name])) Like %3)))) AND ((Classes.[Day]) Like %2) AND Programs.ProgramID=%1 "
                    "AND Classes.[Day] Like %2 AND EXISTS (SELECT Tmp.BookingID FROM Bookings AS "
                    "Tmp WHERE Tmp.ClassID = Classes.ClassID AND (Tmp.Status='Tentative' OR "
                    "Tmp.Status='Confirmed'))) ORDER BY Bookings.StudentID;")
                    .arg(program)
                    .arg(dayLike, like)));
        QList<qint32> ids;
        for (; !rs.eof(); rs.moveNext())
            ids << rs.value(0).toInt();
        return ids;
    };
    const struct
    {
        const char *day, *instructor;
    } cases[] = {{"(All)", "(All)"},
                 {"Tuesday", "(All)"},
                 {"(All)", "D'Arcy O'Neil #1; <b>&"},
                 {"Monday", "Bob Ray"}};
    // Read before the link is slowed and before anything is changed, so these lists are the
    // measure for all that follows.
    QList<QList<qint32>> expected;
    for (const auto &c : cases)
        expected << chosenAtOnce(QString::fromUtf8(c.day), QString::fromUtf8(c.instructor));
    // These checks keep the comparison from passing on empty lists. The last case is meant to be
    // empty, since Bob teaches only on Tuesdays.
    ASSERT_GT(expected[0].size(), 600);
    EXPECT_TRUE(expected[0].contains(2000000000));
    EXPECT_TRUE(expected[1].contains(1999999999)); // a waiting booking in a class with others
    EXPECT_GT(expected[2].size(), 250);
    EXPECT_TRUE(expected[3].isEmpty());

    const qint64 bookings = value(QStringLiteral("SELECT Count(*) FROM Bookings")).toLongLong();
    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    QList<qint32> all;
    // Keeps the result of the very read whose holds are measured, so one run gives both the timing
    // and the list.
    const auto chooseAll = [&] {
        all = imodStudents::PassportStudents(
            {program, QStringLiteral("(All)"), QStringLiteral("(All)")});
    };
    // Short holds of a few waves each, where the one statement was one hold of a round trip
    // a page.
    ovix::test::ExpectShortHolds(ovix::test::HoldRoundsOf(link, chooseAll), bookings, 12);
    EXPECT_EQ(all, expected[0]);
    // The remaining cases compare only the students chosen, so they run without the delay.
    link.setDelays({});
    // Starts at 1, as case 0 was compared just above.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        SCOPED_TRACE(cases[i].instructor);
        EXPECT_EQ(imodStudents::PassportStudents({program, QString::fromUtf8(cases[i].day),
                                                  QString::fromUtf8(cases[i].instructor)}),
                  expected[i]);
    }

    // The change writes every one of them and nobody else.
    QStringList keys;
    for (const qint32 id : all)
        keys << QString::number(id);
    const auto atTwo = [&](const char *which) {
        return value(QStringLiteral("SELECT Count(*) FROM Students WHERE Issued = 2 AND "
                                    "StudentID %1 (%2)")
                         .arg(QLatin1String(which), keys.join(QLatin1Char(','))))
            .toInt();
    };
    // Many students outside the selection are at status 2 already, so their number is taken before
    // the change and compared after it, not expected to be zero.
    const int othersAtTwo = atTwo("NOT IN");
    // The count again covers everyone chosen, including those who were at 2 before.
    EXPECT_EQ(imodStudents::SetPassportStatus(
                  {program, QStringLiteral("(All)"), QStringLiteral("(All)")}, 2),
              std::optional<int>(int(all.size())));
    EXPECT_EQ(atTwo("IN"), int(all.size()));
    EXPECT_EQ(atTwo("NOT IN"), othersAtTwo);
}

} // namespace
