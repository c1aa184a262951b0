/*
 * Drives the late starter's discount window as a user would and checks what it leaves in the
 * Payments table, in message boxes and in other open windows. The fixture builds one booking and
 * two employees with accounts; open() sets the signed-in user, loads the window and gives it the
 * booking. A test then types, queues an answer for each box it expects, clicks, and reads the
 * ledger back through rows(). The signed-in user in Global decides who authorises, so it must be
 * set before the window is loaded. A window that finishes is destroyed, which the tests watch
 * through a QPointer.
 */
#include "money/absence/frmabsentrec.h"
#include "money/absence/register.h"

#include "access/signin.h"
#include "core/globaldata.h"
#include "core/listcontrol.h"
#include "core/passwords.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/enrolling.h"
#include "enrolments/fixture/enrolmentsfixture.h"
#include "enrolments/imodenrolments.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "support/screenshot.h"
#include "support/textfit.h"
#include "timetable/classes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// Holds both kinds of quote, a hash and a semicolon, characters with a meaning in SQL text, so a
// password check that pasted it unquoted into a statement would fail.
const QString trickyPassword = QStringLiteral("a'b\"c#;d");

class LateStarter : public AttendanceTest
{
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        addIncomeAccount();
        // open() loads the window by name, so the name has to be registered before any test calls
        // it.
        money::RegisterAbsenceDiscountWindow();
        addEmployee(QStringLiteral("Pat"), QStringLiteral("Kerr"), QStringLiteral("PAT"),
                    trickyPassword);
        addEmployee(QStringLiteral("Ann"), QStringLiteral("Bell"), QStringLiteral("ANN"),
                    QStringLiteral("pw"));
        addInstructor(QStringLiteral("No"), QStringLiteral("Account")); // no user: not listed
        program = addProgram(QStringLiteral("Term 1"));
        klass = addClass(program);
        // Two students of one name: the discount belongs to the booked one, the second.
        addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        student = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        booking = addBooking(klass, student);
    }
    void TearDown() override
    {
        // Registers an empty entry under the same name and clears the user's name, so that neither
        // carries over into the next test.
        ui::RegisterWindow(QStringLiteral("frmAbsentRec"), {});
        Global::CurrentUserName.clear();
        AttendanceTest::TearDown();
    }

    // Makes an instructor who can authorise: the UserID links the Instructors row to a Users row
    // that holds the full name and the hashed password. Returns the instructor's key, not the
    // user's, because that is what the window's list keeps as the data of each entry.
    qint32 addEmployee(const QString &first, const QString &last, const QString &user,
                       const QString &password)
    {
        const qint32 instructor = addInstructor(first, last);
        exec(QStringLiteral("UPDATE Instructors SET UserID = %1 WHERE InstructorID = %2")
                 .arg(Global::SqlText(user))
                 .arg(instructor));
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password]) VALUES (%1, %2, %3)")
                 .arg(Global::SqlText(user), Global::SqlText(first + QLatin1Char(' ') + last),
                      Global::SqlText(Global::HashPassword(password, 10))));
        return instructor;
    }
    // Signs in as the user and opens the window on the booking, as its callers do.
    frmAbsentRec *open(const QString &userId = QStringLiteral("i"),
                       const QString &userName = QString())
    {
        // Set before loading, because the window chooses and locks its authoriser by the user
        // signed in at that moment. The default arguments give the default user, for whom nobody
        // is chosen and a password is needed.
        Global::CurrentUserId = userId;
        Global::CurrentUserName = userName;
        auto *w = qobject_cast<frmAbsentRec *>(ui::LoadWindowByName(QStringLiteral("frmAbsentRec")));
        w->showForm();
        w->Init(booking);
        return w;
    }
    static QStringList items(QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // The booking's ledger rows: "charge/tax account code SID".
    QStringList rows()
    {
        QStringList out;
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT ChargeAmount, ChargeGST, RevenueAccount, TaxCode, "
                                         "SID, Type FROM Payments WHERE BookingID = %1 ORDER BY "
                                         "PaymentID")
                              .arg(booking));
        for (; !rs.eof(); rs.moveNext())
            out << QStringLiteral("%1/%2 %3 %4 %5 %6")
                       .arg(vb::CCur(rs.value(0)).toString(), vb::CCur(rs.value(1)).toString(),
                            rs.value(2).toString(), rs.value(3).toString())
                       .arg(rs.value(4).toInt() == student ? QStringLiteral("booked")
                                                           : rs.value(4).toString(),
                            rs.value(5).toString());
        return out;
    }

    // Filled by SetUp() for each test. Some tests assign a new booking in a loop, and open() and
    // rows() then follow it.
    qint32 program = 0, klass = 0, student = 0, booking = 0;
};

TEST_F(LateStarter, TheSignedInStaffMemberAuthorisesWithoutAPassword)
{
    // The user's id decides, not the name: the first two cases share the name Pat Kerr, yet only
    // the id PAT is chosen and locked.
    const struct
    {
        const char *user, *name;
        const char *chosen;
        bool locked;
    } cases[] = {
        {"i", "Pat Kerr", "(none)", false}, // the default user always gives a password
        {"PAT", "Pat Kerr", "Pat Kerr", true},
        {"SAM", "Sam Nobody", "(none)", false}, // not in the list: silently open
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.user);
        frmAbsentRec *w = open(QString::fromLatin1(k.user), QString::fromLatin1(k.name));
        // The instructor without an account is missing, and Ann Bell comes before Pat Kerr
        // although she was added after him.
        EXPECT_EQ(items(w->cboAuthorisedBy), (QStringList{"(none)", "Ann Bell", "Pat Kerr"}));
        EXPECT_EQ(w->cboAuthorisedBy->currentText(), QLatin1String(k.chosen));
        EXPECT_EQ(w->cboAuthorisedBy->isEnabled(), !k.locked);
        EXPECT_EQ(w->txtPassword->isReadOnly(), k.locked);
        EXPECT_TRUE(script->shown().isEmpty());
        if (k.locked)
            ovix::test::saveScreenshot(w, QStringLiteral("frmAbsentRec"));
        w->unload();
        flush();
    }
    frmAbsentRec *w = open();
    EXPECT_EQ(w->caption(), QStringLiteral("Late Starter"));
    EXPECT_EQ(w->cmdOK->text(), QStringLiteral("Apply Discount"));
    EXPECT_EQ(w->cmdClose->text(), QStringLiteral("No Discount"));
    QStringList labels;
    // Labels are gathered from all depths of the window and looked up by text, so their order and
    // any further labels do not matter.
    for (QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    for (const char *text :
         {"Late Starter", "Enter Number of Sessions Absent", "Number of sessions student missed:",
          "Discount Amount:", "Enter Employee Authorisation", "Authorised By:", "Password:"})
        EXPECT_TRUE(labels.contains(QLatin1String(text))) << text;
    // open() passes only the booking, so the window must have found its student and program from
    // it.
    EXPECT_EQ(w->lngStudentID, student);
    EXPECT_EQ(w->lngProgramID, program);
}

TEST_F(LateStarter, AScreenReaderNamesEveryBox)
{
    frmAbsentRec *w = open();
    // The names are joined and compared with empty text, so that a failure prints which boxes lack
    // a label.
    EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");
    EXPECT_EQ(ovix::test::UnnamedPictureButtons(w).join(", ").toStdString(), "");
}

TEST_F(LateStarter, ApplyDiscountWritesOneChargeRowForTheBookedStudent)
{
    // The charge is the typed amount with its sign turned, and the tax is a tenth of it: 30 gives
    // -30 and -3, while -10 gives a charge of 10 and tax of 1. Zero is asked about as well, since
    // it is no discount either. The largest amount gives a tax with three decimals, which must not
    // be rounded to cents.
    const struct
    {
        const char *amount;
        bool asked;
        int answer;
        QStringList rows;
    } cases[] = {
        {"$30.00", false, 0, {"-30/-3 4-1000 GST booked C"}},
        {"0", true, ui::vbYes, {"0/0 4-1000 GST booked C"}},
        {"-10", true, ui::vbYes, {"10/1 4-1000 GST booked C"}},
        {"-10", true, ui::vbNo, {}},
        // The largest amount the file keeps exactly comes back as it was typed.
        {"$99,999,999,999.99", false, 0, {"-99999999999.99/-9999999999.999 4-1000 GST booked C"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.amount);
        // The cases share one booking, so rows left by the case before would be counted again.
        exec(QStringLiteral("DELETE FROM Payments"));
        frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
        const QPointer<frmAbsentRec> watched = w;
        w->txtAmount->setText(QString::fromLatin1(k.amount));
        // The old script is destroyed before the new one is built. Assignment alone would build
        // the new one while the old still lived, and destroy the old one last. A new script also
        // starts with no boxes shown.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        // The answer has to be queued before the click, because the box opens and is answered
        // inside it.
        if (k.asked)
            script->answer(k.answer);
        w->cmdOK->click();
        flush();
        EXPECT_EQ(rows(), k.rows);
        EXPECT_EQ(script->shown().size(), k.asked ? 1 : 0);
        if (k.asked) {
            EXPECT_EQ(script->shown()[0].title, QStringLiteral("Just check this..."));
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("The amount you entered would result in an increase in "
                                     "fees, not a discount. Are you sure this is okay?"));
        }
        EXPECT_TRUE(watched.isNull()); // closed after the row, and after a No
    }
}

TEST_F(LateStarter, TheBookingsOpenWindowsFollowTheDiscount)
{
    // Two windows on one booking show different amounts, which tells an adjustment from a reload:
    // each must go down by 30 from what it shows, to 70.00 and 15.50. The third is on another
    // booking and must keep its amount.
    auto *first = new RecordStandIn(QStringLiteral("frmBooking"), booking, QStringLiteral("$100.00"));
    auto *second = new RecordStandIn(QStringLiteral("frmBooking"), booking, QStringLiteral("$45.50"));
    auto *other = new RecordStandIn(QStringLiteral("frmBooking"), booking + 1, QStringLiteral("$100.00"));
    for (ui::Form *f : std::initializer_list<ui::Form *>{first, second, other})
        f->load();
    // Has to exist before the click, or it would miss the changes announced during the write.
    ovix::test::HeardChanges heard;
    frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
    w->txtAmount->setText(QStringLiteral("$30.00"));
    w->cmdOK->click();
    EXPECT_EQ(first->field(3), QStringLiteral("$70.00"));
    EXPECT_EQ(second->field(3), QStringLiteral("$15.50"));
    EXPECT_EQ(other->field(3), QStringLiteral("$100.00"));
    // The class views and records of the booking hear of it.
    EXPECT_EQ(heard.classes(), QList<qint32>{klass});
    EXPECT_EQ(heard.students(), QList<qint32>{student});
}

TEST_F(LateStarter, TheChosenStaffMemberMustGiveTheirPassword)
{
    // The wrong entries include text shaped like SQL, which must be treated as a plain wrong
    // password: no row, one box, and the window still open. Only the exact password writes the row
    // and closes the window.
    const struct
    {
        QString typed;
        bool written;
    } cases[] = {
        {QStringLiteral("wrong"), false},
        {QStringLiteral("x' OR '1'='1"), false},
        {QStringLiteral("#1#; DROP TABLE Payments;"), false},
        {trickyPassword, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        // Opened by the default user, so the list is free and Pat Kerr can be picked by hand.
        frmAbsentRec *w = open();
        const QPointer<frmAbsentRec> watched = w;
        w->cboAuthorisedBy->setCurrentIndex(w->cboAuthorisedBy->findText(QStringLiteral("Pat Kerr")));
        w->txtAmount->setText(QStringLiteral("30"));
        w->txtPassword->setText(k.typed);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        if (!k.written)
            script->answer(ui::vbOK);
        w->cmdOK->click();
        flush();
        EXPECT_EQ(rows().size(), k.written ? 1 : 0);
        EXPECT_EQ(watched.isNull(), k.written);
        if (!k.written) {
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
            EXPECT_EQ(script->shown()[0].text,
                      QStringLiteral("The password that you entered was incorrect."));
        }
    }
}

// The approver is read at the write: a window opened by a staff member who authorises by
// himself, still open when another user signs in, writes nothing and asks the one signed
// in now for an employee and a password.
TEST_F(LateStarter, TheApproverIsTheUserSignedInAtTheWrite)
{
    frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
    const QPointer<frmAbsentRec> watched = w;
    ASSERT_FALSE(w->cboAuthorisedBy->isEnabled());
    w->txtAmount->setText(QStringLiteral("30"));
    // Only the global changes; the open window still shows Pat Kerr, locked and without a
    // password. Trusting what it shows would record an approval by someone no longer signed in.
    Global::CurrentUserId = QStringLiteral("SAM");
    script->answer(ui::vbOK);
    w->cmdOK->click();
    flush();
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("The user signed in has changed since this "
                                                      "window was opened. Please check who "
                                                      "authorises the change and save again."));
    // Checked before w is used again, since w would dangle if the window had closed.
    ASSERT_TRUE(watched);
    EXPECT_EQ(w->cboAuthorisedBy->currentText(), QStringLiteral("(none)"));
    EXPECT_TRUE(w->cboAuthorisedBy->isEnabled());
    EXPECT_FALSE(w->txtPassword->isReadOnly());
    // The same window can still finish once an employee is picked and the password given: the
    // refused attempt left no row, so exactly one is expected now.
    w->cboAuthorisedBy->setCurrentIndex(w->cboAuthorisedBy->findText(QStringLiteral("Ann Bell")));
    w->txtPassword->setText(QStringLiteral("pw"));
    w->cmdOK->click();
    flush();
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(LateStarter, ANamesakeIsToldApartByTheAccount)
{
    // A second Pat Kerr, listed after the first.
    const qint32 twin = addEmployee(QStringLiteral("Pat"), QStringLiteral("Kerr"),
                                    QStringLiteral("PAT2"), QStringLiteral("twin"));
    // Signed in as the second: his own entry is chosen.
    frmAbsentRec *w = open(QStringLiteral("PAT2"), QStringLiteral("Pat Kerr"));
    // Both entries read "Pat Kerr", so the key kept with the entry is compared instead of its
    // text.
    const int own = core::listIndex(w->cboAuthorisedBy);
    ASSERT_GE(own, 0);
    EXPECT_EQ(core::listItemData(w->cboAuthorisedBy, own), twin);
    EXPECT_FALSE(w->cboAuthorisedBy->isEnabled());
    w->unload();
    flush();

    // Chosen by the default user, he gives his own password.
    w = open();
    // Found by key, because a search by text would stop at the first Pat Kerr, whose password is a
    // different one.
    w->cboAuthorisedBy->setCurrentIndex(w->cboAuthorisedBy->findData(twin));
    w->txtAmount->setText(QStringLiteral("30"));
    w->txtPassword->setText(QStringLiteral("twin"));
    w->cmdOK->click();
    flush();
    EXPECT_EQ(rows().size(), 1);
}

TEST_F(LateStarter, MissingOrWrongInputWritesNothing)
{
    // Without an authoriser the default user opens the window and nobody is chosen. The amounts
    // are refused at two limits: 100000000000 is just above the largest amount accepted,
    // 99,999,999,999.99, and 922337203685477 is refused although a Currency value could hold it.
    // The last one lies below the Currency range itself. All of these are told as a type mismatch,
    // like a word that is no number.
    const struct
    {
        const char *amount;
        bool authoriser;
        const char *title;
        const char *text;
    } cases[] = {
        {"", true, "More information required",
         "Please enter an amount to discount and the authorising staff member or click 'No "
         "Discount'"},
        {"30", false, "Select a User", "Please select a username from the list."},
        {"thirty", true, "Something went wrong",
         "An error occurred when applying the discount.\r\nType mismatch (Err#13)"},
        // Beyond what the file keeps exactly: it would be stored as another amount.
        {"100000000000", true, "Something went wrong",
         "An error occurred when applying the discount.\r\nType mismatch (Err#13)"},
        {"922337203685477", true, "Something went wrong",
         "An error occurred when applying the discount.\r\nType mismatch (Err#13)"},
        {"-$922,337,203,685,478.00", true, "Something went wrong",
         "An error occurred when applying the discount.\r\nType mismatch (Err#13)"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.title);
        frmAbsentRec *w = open(k.authoriser ? QStringLiteral("PAT") : QStringLiteral("i"),
                               QStringLiteral("Pat Kerr"));
        w->txtAmount->setText(QString::fromLatin1(k.amount));
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        script->answer(ui::vbOK);
        w->cmdOK->click();
        // Checked before the window is closed: one box, the window still there for a correction,
        // and no row.
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QLatin1String(k.title));
        EXPECT_EQ(script->shown()[0].text, QLatin1String(k.text));
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(rows().isEmpty());
        w->cmdClose->click();
        flush();
    }
}

TEST_F(LateStarter, AFailureAfterTheRowLeavesNothingAndChangesNoWindow)
{
    // The second window shows text that is no amount, so taking 30 off it fails after the row has
    // been added. The row must then be rolled back, and the first window must not keep a new
    // amount, even though it could be worked out.
    auto *good = new RecordStandIn(QStringLiteral("frmBooking"), booking, QStringLiteral("$100.00"));
    auto *bad = new RecordStandIn(QStringLiteral("frmBooking"), booking, QStringLiteral("n/a"));
    good->load();
    bad->load();
    frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
    w->txtAmount->setText(QStringLiteral("30"));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Something went wrong"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(good->field(3), QStringLiteral("$100.00"));
    EXPECT_TRUE(w->isVisible());

    // A row the ledger refuses: said by the ledger, the window stays for another try.
    bad->unload();
    // With the unreadable window gone, the insert itself is now what fails.
    block(QStringLiteral("Payments"), QStringLiteral("INSERT"));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    // The script was not renewed, so it still holds the box of the first failure; the last one
    // belongs to this click.
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Error in Adding Charge"));
    EXPECT_EQ(good->field(3), QStringLiteral("$100.00"));
    EXPECT_TRUE(w->isVisible());
}

// The discount is decided on the booking as the window took it and written on the
// booking as the file holds it at the write: one deleted or changed since (on a second
// connection, as another workstation, or on this one) is told by name once the write is
// rolled back, and nothing is written; the window then takes the booking as it is, and
// the row carries the tax, account and tax code of the program the booking is in then.
TEST_F(LateStarter, TheDiscountIsWrittenOnTheBookingAsTheFileHoldsItAtTheWrite)
{
    addIncomeAccount(QStringLiteral("4-2000"));
    // At 15 percent a discount of 30 carries 4.50 of tax, not the 3 of the first program, so a row
    // written with old tax settings would show.
    exec(QStringLiteral("INSERT INTO TaxCode (TaxCode, Description, TaxPercentage) VALUES "
                        "('H15', 'Higher', 15)"));
    const qint32 winter = addProgram(QStringLiteral("Winter"));
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'H15', RevenueAccount = '4-2000' WHERE "
                        "ProgramID = %1")
             .arg(winter));
    const qint32 winterClass = addClass(winter, QStringLiteral("Level 2"));
    const QString winterRow = QStringLiteral("-30/-4.5 4-2000 H15 booked C");
    const struct
    {
        const char *what;
        const char *sql; // %1 the booking, %2 its class, %3 the other program, %4 its class
        bool elsewhere;  // on a second connection, else on this one
        // Also steers the loop: with a title, one box is expected and the first click must write
        // nothing; without one, the first click writes the row.
        const char *title; // nothing: written without a word
        QStringList rows;  // after Apply Discount once, or again after the box
        // Left out by the cases that are not refused. The status is written once as 'Cancelled'
        // and once in lower case, and both must be refused.
        const char *refused = nullptr; // told when applied again on the booking as it is now
    } cases[] = {
        {"deleted on another workstation",
         "DELETE FROM Bookings WHERE BookingID = %1",
         true,
         "Oops!",
         {}},
        {"deleted on this one", "DELETE FROM Bookings WHERE BookingID = %1", false, "Oops!", {}},
        {"moved into a class of another program",
         "UPDATE Bookings SET ClassID = %4 WHERE BookingID = %1",
         true,
         "Changed on Another Workstation",
         {winterRow}},
        {"its class moved to another program",
         "UPDATE Classes SET ProgramID = %3 WHERE ClassID = %2",
         true,
         "Changed on Another Workstation",
         {winterRow}},
        // Its rows went with the move, and a cancellation settled what it owes: a discount
        // there would be a credit nobody paid for.
        {"moved out by a move",
         "UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1",
         true,
         "Changed on Another Workstation",
         {},
         "This booking was moved to another class, so no late starter's discount can be given "
         "on it. Nothing was written."},
        {"cancelled on another workstation",
         "UPDATE Bookings SET Status = 'Cancelled' WHERE BookingID = %1",
         true,
         "Changed on Another Workstation",
         {},
         "This booking is cancelled, so no late starter's discount can be given on it. Nothing "
         "was written."},
        {"cancelled on this one",
         "UPDATE Bookings SET Status = 'cancelled' WHERE BookingID = %1",
         false,
         "Changed on Another Workstation",
         {},
         "This booking is cancelled, so no late starter's discount can be given on it. Nothing "
         "was written."},
        // The program's own tax, changed meanwhile, is the one the row carries.
        {"its program's tax changed",
         "UPDATE Programs SET TaxCode = 'H15', RevenueAccount = '4-2000' WHERE ProgramID = %3",
         true,
         nullptr,
         {winterRow}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Undoes the case that moves the class to the other program. The booking is added anew for
        // each case because some cases delete, move or cancel it.
        exec(QStringLiteral("UPDATE Classes SET ProgramID = %1 WHERE ClassID = %2")
                 .arg(program)
                 .arg(klass));
        booking = addBooking(klass, student);
        // Worked out before the change, since a deleted booking could no longer be looked up for
        // its caption.
        const QString name = QStringLiteral("This booking (\"Amy Ng, %1\")")
                                 .arg(imodClasses::GetBookingClassCaption(booking));
        frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
        const QPointer<frmAbsentRec> watched = w;
        w->txtAmount->setText(QStringLiteral("$30.00"));
        // The program of the last case is the booking's own.
        QString sql = QString::fromLatin1(k.sql);
        // The markers are replaced by number because no statement uses all four. QString::arg()
        // fills the lowest marker first, so in the statement with just %3 and %2 the booking's key
        // would land in %2, the place of the class.
        sql.replace(QStringLiteral("%1"), QString::number(booking))
            .replace(QStringLiteral("%2"), QString::number(klass))
            .replace(QStringLiteral("%3"), QString::number(k.title ? winter : program))
            .replace(QStringLiteral("%4"), QString::number(winterClass));
        // Runs after the window has taken the booking and before the click, so the window holds
        // old data. A change on this connection must be noticed just like one on the second.
        if (k.elsewhere)
            execElsewhere(sql);
        else
            exec(sql);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
        if (k.title)
            script->answer(ui::vbOK);
        w->cmdOK->click();
        flush();
        if (k.title) {
            ASSERT_EQ(script->shown().size(), 1);
            EXPECT_EQ(script->shown()[0].title, QLatin1String(k.title));
            // A case with neither rows nor a refusal is a deletion, and gets the message about
            // one; the other titled cases get the message about a change.
            EXPECT_EQ(script->shown()[0].text,
                      k.rows.isEmpty() && !k.refused
                          ? name + QStringLiteral(" was deleted on another workstation, so "
                                                  "nothing was changed.")
                          : name + QStringLiteral(" was changed on another workstation after it "
                                                  "was shown here, so nothing was changed. It is "
                                                  "shown as it is now."));
            EXPECT_TRUE(rows().isEmpty());
            ASSERT_TRUE(watched); // what was typed is kept
            EXPECT_EQ(w->txtAmount->text(), QStringLiteral("$30.00"));
            // The first click refreshed the window, so the second one works on the new program and
            // writes the row without asking. No answer is queued for it.
            if (!k.rows.isEmpty())
                w->cmdOK->click(); // on the booking as it is now
            if (k.refused) {
                script->answer(ui::vbOK);
                w->cmdOK->click(); // on the booking as it is now: refused, and told
                ASSERT_EQ(script->shown().size(), 2);
                EXPECT_EQ(script->shown()[1].text, QLatin1String(k.refused));
                EXPECT_EQ(w->txtAmount->text(), QStringLiteral("$30.00"));
            }
            flush();
        }
        EXPECT_EQ(rows(), k.rows);
        // The window closes exactly when a row was written; after a deletion or a refusal it stays
        // and is unloaded here.
        EXPECT_EQ(watched.isNull(), !k.rows.isEmpty());
        if (watched)
            w->unload();
        flush();
        // Undoes the last kind of change, so that the booking's own program has its first tax code
        // and account again.
        exec(QStringLiteral("UPDATE Programs SET TaxCode = 'GST', RevenueAccount = '4-1000' "
                            "WHERE ProgramID = %1")
                 .arg(program));
    }
}

TEST_F(LateStarter, TheSessionsTypedWorkOutTheAmount)
{
    frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
    // Typed as key strokes, so the amount is worked out the way it is for a user, as the box
    // changes.
    QTest::keyClicks(w->txtSessionsMissed, QStringLiteral("3"));
    EXPECT_EQ(w->txtAmount->text(), QStringLiteral("$30.00")); // 100 over 10 sessions
    w->txtSessionsMissed->clear();
    QTest::keyClicks(w->txtSessionsMissed, QStringLiteral("0"));
    EXPECT_EQ(w->txtAmount->text(), QStringLiteral("$0.00"));
    w->txtSessionsMissed->clear();
    script->answer(ui::vbOK);
    QTest::keyClicks(w->txtSessionsMissed, QStringLiteral("x"));
    // One box in all, so clearing the field before each new entry is not taken for a wrong number.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Please enter an integer value for the number of sessions missed."));
    // A program charged per session: the sessions times its price per session.
    exec(QStringLiteral("UPDATE Programs SET ChargePerSession = 1, PricePerSession = 12.5"));
    // The price was changed while the window was open, so it must be read when the sessions are
    // typed: 2 times 12.50 gives 25.00.
    w->txtSessionsMissed->clear();
    QTest::keyClicks(w->txtSessionsMissed, QStringLiteral("2"));
    EXPECT_EQ(w->txtAmount->text(), QStringLiteral("$25.00"));
}

// A booking charged up front is offered back its share of what its rows charged it, over its
// class's sessions (10), whatever its class and program are priced at since.
TEST_F(LateStarter, TheSessionsTypedGiveBackWhatTheBookingWasCharged)
{
    // The share comes from the booking's own rows. In the second case 12 for each of 10 sessions
    // charged 120, so 2 sessions give back 24, not the 40 that today's price of 20 would give. In
    // the third, the charge was credited in full, so nothing is left to share.
    const struct
    {
        const char *what;
        const char *before; // the class before the booking is charged
        const char *since;  // its class and program since
        const char *typed;
        const char *amount;
    } cases[] = {
        {"re-priced for new bookings", "Cost = 100",
         "UPDATE Classes SET Cost = 150; UPDATE Programs SET DefaultCost = 200", "3", "$30.00"},
        {"charged per session, the program per session since", "Cost = 12, ChargePerSession = 1",
         "UPDATE Programs SET ChargePerSession = 1, PricePerSession = 20", "2", "$24.00"},
        {"credited all it carried by the charge-mode reset", "Cost = 100",
         "UPDATE Classes SET Cost = 0", "3", "$0.00"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        // Puts back the prices that the case before changed.
        exec(QStringLiteral("UPDATE Programs SET DefaultCost = 100, ChargePerSession = 0"));
        exec(QStringLiteral("UPDATE Classes SET ChargePerSession = 0, ") + QLatin1String(k.before));
        booking = addBooking(klass, student);
        // Must come before the price changes, so that the rows carry the old price.
        ASSERT_EQ(imodEnrolments::ChargeBooking(booking, student, klass, program), 1);
        // The statements are split and run one at a time.
        for (const QString &sql : QString::fromLatin1(k.since).split(QStringLiteral("; ")))
            exec(sql);
        // Setting the cost to 0 does not touch the rows already written; settling the class writes
        // the credit that brings the booking to zero.
        if (QByteArray(k.what).startsWith("credited"))
            ASSERT_EQ(imodClasses::SettleClassesAfterChange(
                          QStringLiteral("C.ClassID = %1").arg(klass), QStringLiteral("ClassView")),
                      1);
        frmAbsentRec *w = open(QStringLiteral("PAT"), QStringLiteral("Pat Kerr"));
        QTest::keyClicks(w->txtSessionsMissed, QLatin1String(k.typed));
        EXPECT_EQ(w->txtAmount->text().toStdString(), k.amount);
        EXPECT_TRUE(script->shown().isEmpty());
        w->unload();
        flush();
    }
}

TEST_F(LateStarter, EnrollingInAClassThatStartedYesterdayOpensTheWindow)
{
    // The database works out yesterday itself, so the class has started whenever the test is run.
    exec(QStringLiteral("UPDATE Classes SET StartDate = Date() - 1"));
    const qint32 newcomer = addStudent(QStringLiteral("Bo"), QStringLiteral("Li"));
    imodEnrolments::EnrolmentRequest r;
    r.studentId = newcomer;
    r.studentName = QStringLiteral("Bo Li");
    r.programId = program;
    r.classId = klass;
    imodEnrolments::BookNow(r);
    // The window is only looked up, not loaded, so finding it shows that the enrolment opened it.
    auto *w = qobject_cast<frmAbsentRec *>(ui::Forms::find(QStringLiteral("frmAbsentRec")));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The highest key is the booking just made, which shows that the window was given the new
    // booking and not the one from SetUp().
    EXPECT_EQ(w->lngBookingID,
              value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt());
    EXPECT_EQ(w->lngStudentID, newcomer);
}

} // namespace
