/*
 * Drives the window that grants a discount on a booking, from opening it to the row it writes in
 * Payments. A fixture sets up one student booked in one class and two employees, one with the
 * right to receive payments and one without. The helpers act as the user would: pick a discount,
 * type in a box, approve, press OK. Expected message boxes are answered through a script, and an
 * answer has to be queued before the step that shows its box. The checks then read the window's
 * fields, the boxes shown and the Payments table.
 */
#include "timetable/fixture/timetablefixture.h"

#include "access/signin.h"
#include "core/globaldata.h"
#include "core/passwords.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "money/editors/frmdiscountpicklist.h"
#include "money/moneytables.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

// An open record window of the name given, showing a record ID in txtField(0), that lists
// what it was told to read.
class frmRecordStandIn : public ui::Form
{
    Q_OBJECT
public:
    // The window gets its object name and its record box before load(), so it is complete by the
    // time it counts as loaded. The line edit has the window as its parent, so Qt deletes it
    // together with the window.
    frmRecordStandIn(const char *name, qint32 id)
        : txtField("txtField")
    {
        setObjectName(QString::fromLatin1(name));
        txtField.add(0, new QLineEdit(QString::number(id), this));
        load();
    }
    ui::ControlArray<QLineEdit> txtField;
    // The reloads in the order they were called. An empty list means the window was left alone.
    QStringList read;

    // Q_INVOKABLE puts the two reloads in the meta-object, so code that knows no more than a
    // general form can call them by name. Renaming one here would cut that link without a compile
    // error.
    Q_INVOKABLE void Load_Students() { read << QStringLiteral("Students"); }
    Q_INVOKABLE void Load_LTS_History() { read << QStringLiteral("History"); }
};

namespace {

class PickListTest : public TimetableTest
{
protected:
    // The base fixture goes first because everything after it writes to the database. The rest
    // follows the order of the keys: the class needs the program's ID, and the booking needs those
    // of the class and the student.
    void SetUp() override
    {
        TimetableTest::SetUp();
        addIncomeAccount();
        program = addProgram(QStringLiteral("Term 1"));
        classId = addClass(program);
        student = addStudent(QStringLiteral("Kim"), QStringLiteral("Day"));
        booking = addBooking(classId, student);
        // Ann may receive payments and Bob may not. Both have the password "pw", so a refusal of
        // Bob with that password can come only from the missing right.
        addEmployee("Ann", "Lee", "ann", 1);
        addEmployee("Bob", "Ray", "bob", 0);
        // Ties payments taken by Ann Lee to account 1-2000. WritesTheRowColumnByColumn expects
        // that account as the DepositAccount of the row she approves.
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account, Exclude) VALUES ('Ann "
                            "Lee', '1-2000', 0)"));
    }
    // The signed-in user is global and outlives a test. SignedInEmployeeApprovesWithoutPassword
    // changes it, and without this reset a later window would open with an employee already chosen
    // and locked.
    void TearDown() override
    {
        Global::CurrentUserId = QStringLiteral("i");
        Global::CurrentUserName.clear();
        TimetableTest::TearDown();
    }

    // An employee is two rows: one in Instructors, and one in Users that holds the name, the
    // password hash and the right to receive payments. The user ID written to both joins them.
    void addEmployee(const char *first, const char *last, const char *user, int receive)
    {
        const qint32 instructor =
            addInstructor(QString::fromLatin1(first), QString::fromLatin1(last));
        exec(QStringLiteral("UPDATE Instructors SET UserID = '%1' WHERE InstructorID = %2")
                 .arg(QLatin1String(user))
                 .arg(instructor));
        // A hash of few rounds keeps the password checks quick.
        exec(QStringLiteral("INSERT INTO Users (UserID, Name, [Password], ReceivePayments) "
                            "VALUES ('%1', '%2 %3', %4, %5)")
                 .arg(QLatin1String(user), QLatin1String(first), QLatin1String(last),
                      Global::SqlText(Global::HashPassword(QStringLiteral("pw"), 10)))
                 .arg(receive));
    }
    // A discount already granted on the booking.
    void granted(const char *amount, int session)
    {
        // Session 0 puts the discount on the booking as a whole, any other number on that one
        // session. Notes is not filled, so a query by Notes finds the rows the window wrote and
        // not these.
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, DiscountAmount, "
                            "DiscountGST, SessionNo, Banked) VALUES (%1, %2, 'P', %3, 0, %4, 0)")
                 .arg(booking)
                 .arg(student)
                 .arg(QLatin1String(amount))
                 .arg(session));
    }
    // The booking is loaded before the window is shown. Each call creates another window, so a
    // test can keep an older one open, with its older list, beside a new one.
    frmDiscountPickList *open()
    {
        auto *w = ui::Forms::create<frmDiscountPickList>();
        w->Load(booking);
        w->showForm();
        return w;
    }
    // Selects an entry by its full text, which must occur once. Selecting is what makes the window
    // read the discount; the entry that is already current gives no change and so no reading. A
    // failed ASSERT leaves this helper, not the test that called it.
    static void pick(frmDiscountPickList *w, const QString &entry)
    {
        const auto items = w->lstDiscounts->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << qPrintable(entry);
        w->lstDiscounts->setCurrentItem(items.first());
    }
    // setText alone does not emit editingFinished, which Qt sends when a user leaves the box or
    // presses Enter. The window works out its total on that signal, so it is sent by hand.
    static void type(QLineEdit *box, const QString &text)
    {
        box->setText(text);
        emit box->editingFinished();
    }
    // Fills in the approval and presses nothing. Name, password and right are judged when
    // cmdOK_Click runs.
    static void approve(frmDiscountPickList *w, const char *name, const char *password)
    {
        w->cboAuthorisedBy->setCurrentText(QString::fromLatin1(name));
        w->txtPassword->setText(QString::fromLatin1(password));
    }
    // Counts the rows put in by granted() as well as those the window writes, so a test that
    // grants first starts from more than 0.
    int discountRows() { return count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")); }
    // Needs at least one box to have been shown: last() must not be called on an empty list.
    const ui::ShownDialog &lastBox() const { return script->shown().last(); }

    qint32 program = 0, classId = 0, student = 0, booking = 0;
};

// Opening shows no box and selects the first discount, which fills the details, the amount, the
// pooling tick and the total at once.
TEST_F(PickListTest, OpensOnTheBooking)
{
    auto *w = open();
    EXPECT_EQ(w->caption(), "Apply Discount");
    EXPECT_EQ(w->lblStudentName->text(), "Kim Day");
    EXPECT_TRUE(w->lblBookingDetails->text().startsWith(QStringLiteral("Term 1 ")));
    // No discount is added by this fixture, so the seven entries, and the IDs used further down,
    // belong to the data a test starts with.
    ASSERT_EQ(w->lstDiscounts->count(), 7);
    EXPECT_EQ(w->lstDiscounts->currentRow(), 0);
    EXPECT_EQ(w->lstDiscounts->item(0)->text(), "Upfront payment of term (ID#1)");
    EXPECT_EQ(w->txtDetails->text(), "Upfront payment of term");
    EXPECT_EQ(w->txtAmount->text(), "$1.00");
    EXPECT_TRUE(w->chkPool->isChecked());
    EXPECT_EQ(w->lblTotal->text(), "$1.00");
    QStringList employees;
    for (int i = 0; i < w->cboAuthorisedBy->count(); ++i)
        employees << w->cboAuthorisedBy->itemText(i);
    // Bob is listed although he may not receive payments. The list offers employees with a user
    // account, and the right is checked on OK.
    EXPECT_EQ(employees, QStringList({"(none)", "Ann Lee", "Bob Ray"}));
    EXPECT_EQ(w->cboAuthorisedBy->currentText(), "(none)");
    EXPECT_TRUE(w->cboAuthorisedBy->isEnabled());
    EXPECT_TRUE(script->shown().isEmpty());
    ovix::test::saveScreenshot(w, QStringLiteral("frmDiscountPickList"));

    // A stored -4.00 shows as $4.00; a name with a quote is found.
    pick(w, QStringLiteral("Second/third night (ID#3)"));
    EXPECT_EQ(w->txtAmount->text(), "$4.00");
    exec(QStringLiteral("UPDATE Discounts SET DiscountName = 'Mum''s night', Amount = -2.5, "
                        "PoolDiscounts = 0 WHERE DiscountID = 5"));
    // The first window filled its list before the update, so a second one is opened to find the
    // discount under its new name.
    auto *again = open();
    pick(again, QStringLiteral("Mum's night (ID#5)"));
    EXPECT_EQ(again->txtDetails->text(), "Mum's night");
    EXPECT_EQ(again->txtAmount->text(), "$2.50");
    EXPECT_FALSE(again->chkPool->isChecked());

    // A discount deleted meanwhile is told, and the list filled again: the fields never
    // keep the discount shown before as if it were the one clicked.
    exec(QStringLiteral("DELETE FROM Discounts WHERE DiscountID = 4"));
    script->answer(ui::vbOK);
    // The entry can still be clicked because this window filled its list before the row was
    // deleted. The click reads the table again and finds nothing under ID 4.
    pick(again, QStringLiteral("Call sick discount (ID#4)"));
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().text, "This discount (\"Call sick discount (ID#4)\") was deleted on "
                              "another workstation. The list is filled again.");
    EXPECT_EQ(again->lstDiscounts->findItems(QStringLiteral("Call sick discount (ID#4)"),
                                             Qt::MatchExactly)
                  .size(),
              0);
    // Filling the list again selects its first entry, so the fields show that discount.
    EXPECT_EQ(again->txtDetails->text(), "Upfront payment of term");
    // One renamed meanwhile shows as it is now.
    exec(QStringLiteral("UPDATE Discounts SET DiscountName = 'Zip', Amount = -7 WHERE "
                        "DiscountID = 2"));
    // The entry still carries the old name, as the list was filled before the renaming. The
    // discount is found all the same, so the reading cannot depend on the name in the entry.
    pick(again, QStringLiteral("4 week block (ID#2)"));
    EXPECT_EQ(again->txtDetails->text(), "Zip");
    EXPECT_EQ(again->txtAmount->text(), "$7.00");
}

TEST_F(PickListTest, AFailingSelectionSaysSo)
{
    auto *w = open();
    // The table disappears after the list was filled, so opening succeeds and the reading behind
    // the next click fails. The fields must keep the discount shown before and the window must
    // stay loaded.
    runSqlite("ALTER TABLE Discounts RENAME TO Gone");
    script->answer(ui::vbOK);
    pick(w, QStringLiteral("4 week block (ID#2)"));
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().title, "Oops!");
    EXPECT_EQ(w->txtDetails->text(), "Upfront payment of term");
    EXPECT_TRUE(w->isLoaded());
}

TEST_F(PickListTest, NoEmployeesToApprove)
{
    // Cuts the employees off from their Users rows, which stay in place. An employee is offered
    // through that link, so none is left to choose.
    exec(QStringLiteral("UPDATE Instructors SET UserID = ''"));
    // Queued before open(), because the box comes up while the window is opening.
    script->answer(ui::vbOK);
    auto *w = open();
    EXPECT_EQ(lastBox().title, "Cannot Process Payments");
    EXPECT_EQ(lastBox().text,
              "You cannot process payments because there are no employees able to process "
              "payments.\r\n\r\nPlease click Search > Employees from the menu bar and create an "
              "employee with a user account that can process payments.");
    EXPECT_EQ(lastBox().icon, ui::vbInformation);
    EXPECT_EQ(w->cboAuthorisedBy->count(), 1);
}

// The pooled total is the amount less what was already granted in the same place: on the session
// typed, or on the booking as a whole when no session is given. Unticking pooling leaves the
// amount as it is.
TEST_F(PickListTest, TotalsPoolOverWhatWasGranted)
{
    // The two amounts differ so that each total shows which one was taken off: 3.00 belongs to
    // session 5, 0.50 to the booking as a whole.
    granted("3", 5);
    granted("0.5", 0);
    auto *w = open();
    EXPECT_EQ(w->lblTotal->text(), "$0.50") << "the first discount: 1.00 - 0.50";
    // Pooling stays ticked: the total waits for the next recalculation.
    pick(w, QStringLiteral("Second/third night (ID#3)"));
    EXPECT_EQ(w->lblTotal->text(), "$0.50");
    type(w->txtAmount, w->txtAmount->text());
    EXPECT_EQ(w->lblTotal->text(), "$3.50") << "the booking as a whole: 4.00 - 0.50";

    type(w->txtSession, QStringLiteral("5"));
    // 4.00 less the 3.00 granted on session 5. The 0.50 on the whole booking is not counted
    // against a session.
    EXPECT_EQ(w->lblTotal->text(), "$1.00");
    granted("1", 5);
    // The session is entered again because the window does not notice a row written behind it.
    // Session 5 now holds 3.00 + 1.00, so 4.00 - 4.00 leaves 0.00.
    type(w->txtSession, QStringLiteral("5"));
    EXPECT_EQ(w->lblTotal->text(), "$0.00") << "never below 0";

    w->chkPool->setChecked(false);
    // Without pooling the total is the plain amount, and ticking or unticking works it out at
    // once, with no box to leave.
    EXPECT_EQ(w->lblTotal->text(), "$4.00");
    w->chkPool->setChecked(true);

    // Discount Program: the session box emptied and locked, the booking's discounts count.
    w->chkAllSessions->setChecked(true);
    EXPECT_EQ(w->txtSession->text(), "");
    EXPECT_TRUE(w->txtSession->isReadOnly());
    // 4.00 - 0.50: with the session box empty, the 4.00 granted on session 5 no longer counts.
    EXPECT_EQ(w->lblTotal->text(), "$3.50");
    w->chkAllSessions->setChecked(false);
    EXPECT_FALSE(w->txtSession->isReadOnly());

    // Letters: the amount keeps the total; the session counts as 0.
    script->answer(ui::vbOK);
    type(w->txtAmount, QStringLiteral("four"));
    EXPECT_EQ(lastBox().title, "Invalid Amount");
    EXPECT_EQ(lastBox().text, "The amount must be numeric.");
    EXPECT_EQ(w->lblTotal->text(), "$3.50");
    // An amount with its currency sign is accepted, as no box is scripted for this step. The total
    // becomes 6.00 - 0.50, which the refused session below leaves at $5.50.
    type(w->txtAmount, QStringLiteral("$6.00"));
    script->answer(ui::vbOK);
    type(w->txtSession, QStringLiteral("five"));
    EXPECT_EQ(lastBox().title, "Invalid Session Number");
    EXPECT_EQ(lastBox().text, "The session must be numeric.");
    EXPECT_EQ(w->lblTotal->text(), "$5.50");

    // Saving refuses an amount or a session that is no number before anything is asked
    // or written, and keeps the window.
    const int before = discountRows();
    // The approval is made valid first, so the refusals below can come only from the amount or the
    // session.
    approve(w, "Ann Lee", "pw");
    // Each case has one bad value beside a good one, so the title tells which box was refused.
    // 1e400 is written like a number but is too large for a double.
    const struct
    {
        const char *amount, *session, *title, *text;
    } refusals[] = {
        {"$6.00", "five", "Invalid Session Number", "The session must be numeric."},
        {"$6.00", "1e400", "Invalid Session Number", "The session must be numeric."},
        {"$6.00", "12;3", "Invalid Session Number", "The session must be numeric."},
        {"abc", "5", "Invalid Amount", "The amount must be numeric."},
        {"1e400", "5", "Invalid Amount", "The amount must be numeric."},
        {"12;3", "5", "Invalid Amount", "The amount must be numeric."},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(std::string(r.amount) + " " + r.session);
        // Set without editingFinished, so no recalculation shows a box of its own. The one box
        // counted below is the one OK shows.
        w->txtAmount->setText(QString::fromLatin1(r.amount));
        w->txtSession->setText(QString::fromLatin1(r.session));
        const qsizetype boxes = script->shown().size();
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        EXPECT_EQ(script->shown().size(), boxes + 1);
        EXPECT_EQ(lastBox().title, r.title);
        EXPECT_EQ(lastBox().text, r.text);
        EXPECT_EQ(discountRows(), before);
        EXPECT_TRUE(w->isLoaded());
    }
}

// A discount granted on the booking on another workstation after the pooled total was
// worked out: nothing is written, the user is told the total as it is now, and a second OK
// writes that.
TEST_F(PickListTest, ADiscountGrantedElsewhereAfterTheTotalIsToldNotPooledOver)
{
    auto *w = open();
    ASSERT_EQ(w->lblTotal->text(), "$1.00");
    approve(w, "Ann Lee", "pw");
    // Written after the window worked out $1.00, so the total on screen is out of date when OK is
    // pressed.
    granted("0.25", 0);
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().title, "Changed on Another Workstation");
    EXPECT_EQ(lastBox().text, "The discounts of this booking were changed on another workstation "
                              "after the total was worked out, so the discount was not saved. The "
                              "total is now $0.75: check it and click OK again.");
    // The one row is the 0.25 granted above; the first OK added none.
    EXPECT_EQ(discountRows(), 1);
    EXPECT_TRUE(ui::Forms::all().contains(w));
    // Nothing is typed again. The refused OK already put the new total in place, 1.00 - 0.25 =
    // 0.75, and this one writes it without another box.
    w->cmdOK_Click();
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT DiscountAmount FROM Payments WHERE Notes = 'Upfront "
                                   "payment of term'"))
                  .toDouble(),
              0.75);
}

// The booking moved to another class on another workstation after the window took it: its
// rows went with it to the new booking, so a discount on the booking left behind would reach
// no booking the student holds. Nothing is written and the user is told.
TEST_F(PickListTest, ABookingMovedElsewhereSinceItWasShownTakesNoDiscount)
{
    auto *w = open();
    // Kept from before the change, because the message has to name the booking as the user saw it.
    const QString details = w->lblBookingDetails->text();
    approve(w, "Ann Lee", "pw");
    execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1")
                      .arg(booking));
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().title, "Oops!");
    EXPECT_EQ(lastBox().text, "The booking of Kim Day (" + details +
                                  ") was moved to another class on another workstation, so the "
                                  "discount was not saved.");
    EXPECT_EQ(discountRows(), 0);
    EXPECT_TRUE(ui::Forms::all().contains(w));
}

TEST_F(PickListTest, WritesTheRowColumnByColumn)
{
    // With 3.00 already on session 5, a discount of 4.00 leaves 1.00 to grant. The row must hold
    // that pooled total and not the amount in the box.
    granted("3", 5);
    auto *w = open();
    pick(w, QStringLiteral("Second/third night (ID#3)"));
    type(w->txtSession, QStringLiteral("5"));
    ASSERT_EQ(w->lblTotal->text(), "$1.00");
    approve(w, "Ann Lee", "pw");
    w->cmdOK_Click();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_FALSE(ui::Forms::all().contains(w)) << "the window closes";
    // Shared end of the queries below. The discount's name is stored in Notes, which sets the new
    // row apart from the one put in by granted().
    const QString row = QStringLiteral(" FROM Payments WHERE Notes = 'Second/third night'");
    ASSERT_EQ(count(QStringLiteral("SELECT *") + row), 1);
    // Amount is 0 because a discount brings in no money; what is granted stands in DiscountAmount.
    // Values are compared as text, so the number type a column comes back with does not matter.
    const struct
    {
        const char *column;
        QVariant expected;
    } columns[] = {
        {"BookingID", booking},
        {"Amount", 0},
        {"Method", "Second/third night"},
        {"ReceivedFrom", "Kim Day"},
        {"AuthorisedBy", "Ann Lee"},
        {"Banked", 0},
        {"Type", "P"},
        {"ReceiptNo", ""},
        {"DiscountAmount", 1},
        {"RevenueAccount", "4-1000"},
        {"GSTCollected", 0},
        {"RevenueAmount", 0},
        {"DepositAccount", "1-2000"},
        {"DiscountGST", 0},
        {"TaxCode", "GST"},
        {"SID", student},
        {"AttendanceID", 0},
        {"ChargeAmount", 0},
        {"ChargeGST", 0},
        {"PassportFee", 0},
        {"SessionNo", 5},
    };
    for (const auto &c : columns)
        EXPECT_EQ(value(QStringLiteral("SELECT ") + QLatin1String(c.column) + row).toString(),
                  c.expected.toString())
            << c.column;
    // Both columns carry today's date. Only the day is compared, so the time the test takes does
    // not matter.
    EXPECT_EQ(value(QStringLiteral("SELECT [Date]") + row).toDateTime().date(),
              QDate::currentDate());
    EXPECT_EQ(value(QStringLiteral("SELECT [Time]") + row).toDateTime().date(),
              QDate::currentDate());
}

// A pooled total of $0.00 grants nothing: OK says so and writes no row, the window stays.
TEST_F(PickListTest, ATotalOfNothingWritesNoRow)
{
    // Uses up the whole amount on session 5: 4.00 - 4.00 = 0.00.
    granted("4", 5);
    auto *w = open();
    pick(w, QStringLiteral("Second/third night (ID#3)"));
    type(w->txtSession, QStringLiteral("5"));
    ASSERT_EQ(w->lblTotal->text(), "$0.00");
    approve(w, "Ann Lee", "pw");
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(lastBox().title, "Nothing to Apply");
    EXPECT_EQ(lastBox().text, "The total discount is $0.00, so there is no discount to apply. "
                              "Nothing was saved.");
    EXPECT_EQ(discountRows(), 1) << "the one granted before";
    EXPECT_TRUE(w->isLoaded());
    // Whoever asks the ledger.
    EXPECT_EQ(int(moneytables::WriteShownDiscount({booking, student, program, QStringLiteral("x"),
                                                   QStringLiteral("Ann Lee"), vb::Currency(),
                                                   QStringLiteral("5")},
                                                  std::nullopt)),
              int(moneytables::DiscountWrite::NothingToGrant));
    // WriteShownDiscount refuses a total of zero by itself, so the rule holds for callers that do
    // not come through the window.
    EXPECT_EQ(discountRows(), 1);
}

TEST_F(PickListTest, BookingWideDiscountCountsAtOnce)
{
    // Takes the program's own tax code away, so the row has to fall back on the centre's default.
    exec(QStringLiteral("UPDATE Programs SET TaxCode = ''"));
    auto *w = open();
    pick(w, QStringLiteral("Second/third night (ID#3)"));
    // Picking alone leaves the total at the first discount's $1.00. Entering the amount again
    // brings it to $4.00 before OK.
    type(w->txtAmount, w->txtAmount->text());
    approve(w, "Ann Lee", "pw");
    w->cmdOK_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT SessionNo FROM Payments WHERE Type = 'P'")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT TaxCode FROM Payments WHERE Type = 'P'")).toString(),
              "FRE")
        << "the centre's default tax code";
    EXPECT_EQ(moneytables::GetBookingDiscounts(booking), vb::Currency(4));
    // The row just written counts for the next window on the same booking: 4.00 - 4.00 leaves
    // nothing to grant.
    auto *next = open();
    pick(next, QStringLiteral("Second/third night (ID#3)"));
    type(next->txtAmount, next->txtAmount->text());
    EXPECT_EQ(next->lblTotal->text(), "$0.00");
}

TEST_F(PickListTest, ApprovalIsChecked)
{
    // One refusal for each check: nobody chosen, a wrong password, and a correct password without
    // the right to receive payments.
    const struct
    {
        const char *name, *password, *title, *text;
        int icon;
    } refusals[] = {
        {"(none)", "", "Who was it?",
         "You have not chosen an authorising employee. Please select your name from the list.",
         ui::vbExclamation},
        {"Ann Lee", "wrong", "Access Denied",
         "The password you have entered is incorrect. Please try again.", ui::vbExclamation},
        {"Bob Ray", "pw", "Access Denied",
         "The employee does not have the appropriate permissions to receive payments. Please "
         "adjust their permissions from the Employee Details screen.",
         ui::vbCritical},
    };
    auto *w = open();
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        approve(w, r.name, r.password);
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        EXPECT_EQ(lastBox().title, r.title);
        EXPECT_EQ(lastBox().text, r.text);
        EXPECT_EQ(lastBox().icon, r.icon);
        EXPECT_EQ(discountRows(), 0);
        EXPECT_TRUE(w->isLoaded());
    }
    // Only the refused password is emptied; one box each (the password check is silent).
    EXPECT_EQ(script->shown().size(), 3);
    approve(w, "Ann Lee", "wrong");
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    EXPECT_EQ(w->txtPassword->text(), "");
}

TEST_F(PickListTest, SignedInEmployeeApprovesWithoutPassword)
{
    struct
    {
        const char *user, *name;
        bool writes;
    } cases[] = {{"ann", "Ann Lee", true}, {"bob", "Bob Ray", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        exec(QStringLiteral("DELETE FROM Payments")); // each opens on a total of $1.00
        // Set before open(), because the window chooses the signed-in employee and locks the name
        // and password boxes while it opens.
        Global::CurrentUserId = QString::fromLatin1(c.user);
        Global::CurrentUserName = QString::fromLatin1(c.name);
        auto *w = open();
        EXPECT_EQ(w->cboAuthorisedBy->currentText(), c.name);
        EXPECT_FALSE(w->cboAuthorisedBy->isEnabled());
        EXPECT_TRUE(w->txtPassword->isReadOnly());
        if (!c.writes)
            script->answer(ui::vbOK); // the right is still checked
        w->cmdOK_Click();
        EXPECT_EQ(discountRows(), c.writes ? 1 : 0);
        if (!c.writes) {
            EXPECT_EQ(lastBox().icon, ui::vbCritical);
            // A refused window stays open, so it is unloaded here. An accepted one closes by
            // itself.
            w->unload();
        }
    }
}

TEST_F(PickListTest, TheDiscountIsToldToTheWindowsOfTheBooking)
{
    // Has to exist before OK is pressed, or it would miss the change. The lists compared below
    // hold one ID each, so the class and the student are each told once.
    ovix::test::HeardChanges heard;
    auto *w = open();
    approve(w, "Ann Lee", "pw");
    w->cmdOK_Click();
    EXPECT_EQ(heard.classes(), QList<qint32>{classId});
    EXPECT_EQ(heard.students(), QList<qint32>{student});
}

} // namespace

// The class views of the booking's class read their students again, the records of its
// student their history; windows of another class or student are left alone.
TEST_F(PickListTest, RefreshBookingWindowsReadsTheWindowsOfTheBookingAgain)
{
    auto *w = open();
    auto *view = new frmRecordStandIn("frmViewClass", classId);
    auto *record = new frmRecordStandIn("frmStudentDetails", student);
    // The decoys differ in one thing each: two have the right window name and another ID, the
    // third the student's ID under another window name. A reload needs both to match.
    auto *otherView = new frmRecordStandIn("frmViewClass", classId + 1);
    auto *otherRecord = new frmRecordStandIn("frmStudentDetails", student + 1);
    auto *notARecord = new frmRecordStandIn("frmPayments", student);
    w->RefreshBookingWindows();
    EXPECT_EQ(view->read, QStringList{"Students"});
    EXPECT_EQ(record->read, QStringList{"History"});
    for (frmRecordStandIn *f : {otherView, otherRecord, notARecord})
        EXPECT_TRUE(f->read.isEmpty()) << qPrintable(f->name());
}

#include "picklist_test.moc"
