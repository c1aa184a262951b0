/*
 * Drives the payment window from its opening to the receipt, against a test database. The fixture
 * creates payment methods, a signed-in employee and a program; owing() gives a student a booking
 * with a balance. A test then opens the window on a student, types into the grid, presses Process
 * and reads back the Payments rows, the next receipt number and the boxes shown. Many tests change
 * the data with execElsewhere between listing and processing, to prove that a payment decided on
 * outdated figures writes nothing. Message box answers are queued on script before the step that
 * needs them.
 */
#include "access/signin.h"
#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "money/payments.h"
#include "money/receive/frmpayments.h"
#include "money/receive/register.h"
#include "platform/jet/recordset.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "reports/documents/receipt.h"
#include "reports/forms/frmrptreceipt.h"
#include "reports/forms/register.h"
#include "shell/frmcalc.h"
#include "students/details/frmstudentdetails.h"
#include "students/imodstudents.h"
#include "support/screenshot.h"
#include "support/textfit.h"
#include "timetable/fixture/timetablefixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

using vb::Currency;

// Stands in for the calculator: what LoadCalc was given; loaded, it holds
// Global::CalculatorOpen as the calculator does.
class CalcStandIn : public ui::Form
{
    Q_OBJECT
public:
    CalcStandIn()
    {
        // The window under test opens the calculator by this name, and the tests find it by the
        // same one.
        setObjectName(QStringLiteral("frmCalc"));
        setMdiChild(false);
    }
    // Called by name through the meta-object system, so the method name and the parameter types
    // are part of the contract with the payment window.
    Q_INVOKABLE void LoadCalc(QWidget *CO, const QString &Operation, int runTot,
                              const QString &Ctext)
    {
        target = CO;
        // One text for each call, its parts divided by bars. A test compares the whole list, so a
        // second, unwanted call would show.
        calls << QStringLiteral("%1|%2|%3").arg(Operation).arg(runTot).arg(Ctext);
    }
    // Not owned. This is the box that gets the result, which the calculator writes through its
    // text property.
    QWidget *target = nullptr;
    QStringList calls;

protected:
    // The payment window's cell editor depends on this flag: while it is set, losing the focus
    // does not close the editor.
    void onLoad() override { Global::CalculatorOpen = true; }
    void onUnload(ui::CloseReason, bool &) override { Global::CalculatorOpen = false; }
};

namespace {

class PaymentsWindow : public TimetableTest
{
protected:
    // The base comes first, because the inserts below need its data file. Settings and
    // registrations are process-wide, so each test starts from the values set here.
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        auto &settings = Global::CentreSettings();
        settings.setSettings(int(CentreSettingIds::DefaultTaxCode), QStringLiteral("GST"));
        // At 0, receipts appear in the frmRptReceipt window. Two tests set it to 1, which sends
        // them to the ShowReceiptPage procedure instead.
        settings.setSettings(int(CentreSettingIds::AllowNegativePayments), 0);
        settings.setSettings(int(CentreSettingIds::AssessGenCount), 0);
        // Each BankLink row is one entry in the window's list of methods. "Receipt Book" is
        // special: it opens the receipt number box for typing.
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES ('Cash', '1-1100')"));
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES ('Receipt Book', "
                            "'1-1100')"));
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES ('EFTPOS', "
                            "'1-1200')"));
        addEmployee(QStringLiteral("Pat"), QStringLiteral("Kerr"), QStringLiteral("PAT"),
                    QStringLiteral("pw"));
        // Signed in as Pat Kerr.
        Global::CurrentUserId = QStringLiteral("PAT");
        // The window finds the signed-in employee by the user ID set above, not by this name; a
        // test with two employees of the same name relies on that.
        Global::CurrentUserName = QStringLiteral("Pat Kerr");
        program = addProgram(QStringLiteral("Term 1"));
        money::RegisterPaymentsWindow();
        mReports::RegisterReceiptPage();
        mReports::RegisterPrintedForms();
        ui::RegisterWindow(QStringLiteral("frmCalc"), [] { return ui::Forms::shared<CalcStandIn>(); });
    }
    void TearDown() override
    {
        // Registrations outlast the test, so each is replaced by an empty function. This also
        // removes procedures that refer to local variables of a finished test.
        for (const char *name : {"frmPayments", "frmRptReceipt", "frmCalc"})
            ui::RegisterWindow(QLatin1String(name), {});
        ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"), {});
        Global::CurrentUserName.clear();
        // The user ID and the flags are global too and are put back by hand, so that the next test
        // does not start as Pat Kerr or with the calculator marked as open.
        Global::CurrentUserId = QStringLiteral("i");
        Global::CalculatorOpen = false;
        TimetableTest::TearDown();
    }

    void addEmployee(const QString &first, const QString &last, const QString &user,
                     const QString &password)
    {
        // An employee able to take payments is two rows: one in Instructors and one in Users with
        // ReceivePayments set, joined by the user ID.
        const qint32 instructor = addInstructor(first, last);
        exec(QStringLiteral("UPDATE Instructors SET UserID = %1 WHERE InstructorID = %2")
                 .arg(Global::SqlText(user))
                 .arg(instructor));
        // The name in Users is put together from first and last name, so it matches the text the
        // employee list shows. The password is the one typed into txtPassword.
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], ReceivePayments) VALUES "
                            "(%1, %2, %3, 1)")
                 .arg(Global::SqlText(user), Global::SqlText(first + QLatin1Char(' ') + last),
                      Global::SqlText(password)));
    }
    // A booking charged the amount (10 per cent tax) in a class of the program.
    qint32 owing(qint32 student, Currency amount, const QString &status = QStringLiteral("Confirmed"))
    {
        // Each call makes a class of its own, so two calls for one student give two bookings and
        // two rows in the grid.
        const qint32 booking = addBooking(addClass(program), student, status);
        // The balance comes from this charge row in Payments. PassportFee 0 ties it to the
        // booking; a joining fee has 1 there and no booking. The tax column of the charge is
        // stored as 0.
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, ChargeGST, "
                            "Amount, DiscountAmount, DiscountGST, PassportFee) VALUES (%1, %2, 'C', "
                            "%3, 0, 0, 0, 0, 0)")
                 .arg(booking)
                 .arg(student)
                 .arg(Global::SqlNumber(amount)));
        return booking;
    }

    frmPayments *open()
    {
        // Loaded through the registry, as the program does it, with no payer chosen. The cast is
        // unchecked and relies on the registration in SetUp.
        auto *w = static_cast<frmPayments *>(ui::LoadWindowByName(QStringLiteral("frmPayments")));
        w->showForm();
        return w;
    }
    // Opens the window on a student as the student record does.
    frmPayments *openOn(qint32 student)
    {
        // If the window is already open, the student is added to the same window, so a test can
        // call this or ShowPaymentsForStudent again for a further payer.
        imodMoney::ShowPaymentsForStudent(student);
        return static_cast<frmPayments *>(ui::Forms::find(QStringLiteral("frmPayments")));
    }
    // Row 0 holds the headings, so the first booking is row 1. The columns used most are 0
    // booking, 4 class, 5 Owing, 6 Discount and 7 Pay Now.
    static QString cell(frmPayments *w, int row, int col) { return w->grid->textMatrix(row, col); }
    static QStringList titles(const ui::DialogScript &s)
    {
        // Titles in the order shown, so last() is the box raised by the latest step.
        QStringList t;
        for (const auto &box : s.shown())
            t << box.title;
        return t;
    }
    void clickCell(frmPayments *w, int row, int col)
    {
        // cellRect counts from the grid's corner, the mouse event from the viewport's. The
        // viewport's offset is taken off so that the click lands in the middle of the cell.
        const QPoint at = w->grid->cellRect(row, col).center() -
                          w->grid->viewport()->geometry().topLeft();
        QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, at);
    }
    // Edits a cell as a user does: the click opens the editor over it and Return writes the text
    // back. A failed ASSERT in here ends only this helper and not the calling test, which goes on
    // with the cell unchanged.
    void type(frmPayments *w, int row, int col, const QString &text)
    {
        clickCell(w, row, col);
        ASSERT_TRUE(w->Text1->isVisible());
        w->Text1->setText(text);
        QTest::keyClick(w->Text1, Qt::Key_Return);
    }
    // Set in SetUp. owing() puts its classes in this program.
    qint32 program = 0;
};

} // namespace

TEST_F(PaymentsWindow, LoadsWithItsCaptionsColoursAndLists)
{
    addStudent(QStringLiteral("zoe"), QStringLiteral("Adams"));
    addStudent(QStringLiteral("Bob"), QStringLiteral("allen"));
    frmPayments *w = open();
    ovix::test::saveScreenshot(w, QStringLiteral("frmPayments-new"));
    EXPECT_EQ(w->caption(), QStringLiteral("Receive Payments"));
    QStringList labels;
    // Goes by the indexes that exist in the control array and not by a running count, so the
    // expected order is that of the indexes.
    for (int i : w->lblField.indexes())
        labels << w->lblField[i]->text();
    EXPECT_EQ(labels, QStringList({"Receipt Number:", "Balance before payment:",
                                   "Balance after payment:", "Notes:", "Payment Method:",
                                   "Total Amount Being Paid:", "Authorised By:", "Password:",
                                   "Discount Total in Grid:"}));
    EXPECT_TRUE(w->lblField[5]->font().bold());
    EXPECT_TRUE(w->txtField[3]->font().bold());
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Add a Student to This Payment"));
    EXPECT_EQ(w->Label4->text(), QStringLiteral("Bookings Included in this Payment"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Receipt Details"));
    EXPECT_EQ(w->Label6->text(), QStringLiteral("Select Student:"));
    EXPECT_EQ(w->chkHideB->text(), QStringLiteral("Hide Bookings with $0.00 Balance"));
    EXPECT_TRUE(w->chkHideB->isChecked());
    EXPECT_EQ(w->cmdOK->text(), QStringLiteral("Process"));
    EXPECT_EQ(w->cmdClose->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(w->CoolButton1->text(), QStringLiteral("Pay All"));
    const QColor window(0xD6, 0xDF, 0xF7);
    EXPECT_EQ(w->palette().color(QPalette::Window), window);
    for (QLineEdit *box : {w->txtOwing, w->txtDiscount, w->txtField[3], w->txtNewBalance,
                           w->txtField[11]})
        EXPECT_EQ(box->palette().color(QPalette::Base), window);
    EXPECT_EQ(w->Text1->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x8C));
    // Text1 is the one editor that is laid over whichever cell is being edited; it stays hidden
    // until a cell is clicked.
    EXPECT_FALSE(w->Text1->isVisible());
    QStringList headers;
    for (int c = 0; c < 8; ++c)
        headers << cell(w, 0, c);
    EXPECT_EQ(headers, QStringList({"BKID", "SID", "Name", "Program", "Day/Time/Level", "Owing",
                                    "Discount", "Pay Now"}));
    // Only the heading row: no payer has been chosen yet.
    EXPECT_EQ(w->grid->rows(), 1);
    // The balance after payment, set last, in the money format of the others too.
    for (QLineEdit *box : {w->txtOwing, w->txtDiscount, w->txtField[3], w->txtNewBalance})
        EXPECT_EQ(box->text().toStdString(), "$0.00") << qPrintable(box->objectName());

    // The pick list sorted without regard to case.
    EXPECT_EQ(w->cbo->list(0).left(11), QStringLiteral("Adams, zoe "));
    EXPECT_EQ(w->cbo->list(1).left(11), QStringLiteral("allen, Bob "));
    // The methods sorted, "(none)" chosen, the receipt box "Auto#" and locked.
    QStringList methods;
    for (int i = 0; i < w->cboField[4]->count(); ++i)
        methods << w->cboField[4]->itemText(i);
    EXPECT_EQ(methods, QStringList({"(none)", "Cash", "EFTPOS", "Receipt Book"}));
    EXPECT_EQ(w->cboField[4]->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(w->txtField[11]->text(), QStringLiteral("Auto#"));
    EXPECT_TRUE(w->txtField[11]->isReadOnly());
    // Choosing "Receipt Book" unlocks the number box. Going on to another method must drop the
    // typed "A-17" as well as lock the box, or an automatic receipt would carry a typed number.
    w->cboField[4]->setCurrentText(QStringLiteral("Receipt Book"));
    EXPECT_FALSE(w->txtField[11]->isReadOnly());
    w->txtField[11]->setText(QStringLiteral("A-17"));
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    EXPECT_EQ(w->txtField[11]->text(), QStringLiteral("Auto#"));
    EXPECT_TRUE(w->txtField[11]->isReadOnly());
    // The signed-in user authorises without a password.
    EXPECT_EQ(w->cboField[6]->currentText(), QStringLiteral("Pat Kerr"));
    EXPECT_FALSE(w->cboField[6]->isEnabled());
    EXPECT_TRUE(w->txtPassword->isReadOnly());
}

TEST_F(PaymentsWindow, HeadingsAndAmountsShowWholeInTheGrid)
{
    frmPayments *w = open();
    // Each heading must fit its own column, since a column wide enough for small amounts could
    // still cut its title.
    for (int c = 0; c < w->grid->cols(); ++c)
        EXPECT_TRUE(ovix::test::FitsColumn(w->grid, c, cell(w, 0, c))) << qPrintable(cell(w, 0, c));
    // A negative amount of five figures with cents, tried in both money formats, with the sign and
    // the separators taking their room.
    const vb::Currency widest(-99999.99);
    for (int c : {5, 6, 7}) // Owing, Discount, Pay Now
        for (const QString &amount :
             {imodMoney::FormatBalance(widest), imodMoney::FormatAmount(widest)})
            EXPECT_TRUE(ovix::test::FitsColumn(w->grid, c, amount))
                << qPrintable(cell(w, 0, c)) << " " << qPrintable(amount);
    // Every column within the grid's view, Pay Now included.
    EXPECT_LE(w->grid->horizontalHeader()->length(), w->grid->viewport()->width());
}

// A long class caption shows whole, and the grid, with the window, widens for it so that
// Pay Now still shows.
TEST_F(PaymentsWindow, ALongClassCaptionShowsWhole)
{
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 booking = owing(anna, Currency(100));
    // The class description is part of the caption in column 4. The class is found through the
    // booking because owing() returns only the booking.
    exec(QStringLiteral("UPDATE Classes SET Description = 'Adult Stroke Correction and Fitness "
                        "Squad' WHERE ClassID = %1")
             .arg(value(QStringLiteral("SELECT ClassID FROM Bookings WHERE BookingID = %1")
                            .arg(booking))
                      .toInt()));
    frmPayments *w = openOn(anna);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->grid->rows(), 2);
    EXPECT_TRUE(cell(w, 1, 4).contains(QStringLiteral("Fitness Squad")))
        << qPrintable(cell(w, 1, 4));
    EXPECT_TRUE(ovix::test::FitsColumn(w->grid, 4, cell(w, 1, 4))) << qPrintable(cell(w, 1, 4));
    // Lets the pending resize and layout events run, so that the widths compared next are the
    // final ones.
    QCoreApplication::processEvents();
    EXPECT_LE(w->grid->horizontalHeader()->length(), w->grid->viewport()->width());
    ovix::test::saveScreenshot(w, QStringLiteral("frmPayments-longcaption"));
}

// Inside the main window's area, as the program shows it: payers chosen one after another,
// their class captions ever longer, widen the window so that Pay Now shows, as far as the
// area leaves room; past it the window stays inside the area and the grid scrolls sideways
// to Pay Now.
TEST_F(PaymentsWindow, ChoosingPayersInTurnWidensTheWindowNoFurtherThanTheArea)
{
    // Declared first, so it is destroyed last. The two guards below run in reverse order at the
    // end: first the payment window is unloaded, then the host lets go of the area, and then the
    // area itself goes.
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    ui::MdiHost::setArea(&area);
    const auto detach = qScopeGuard([] { ui::MdiHost::setArea(nullptr); });
    // Ordered from short to long. The first must fit without scrolling and the last ones must not,
    // or the check after the loop fails.
    const char *const levels[] = {"Starfish", "Stroke Development",
                                  "Adult Stroke Correction and Fitness Squad",
                                  "Adult Squad: Stroke Correction, Fitness, Endurance"};
    QList<qint32> payers;
    for (const char *level : levels) {
        // The first eight characters still tell the four students apart: "Adult St" and "Adult Sq"
        // differ in the last letter.
        const qint32 student =
            addStudent(QString::fromLatin1(level).left(8), QStringLiteral("Lee"));
        const qint32 booking = owing(student, Currency(10));
        exec(QStringLiteral("UPDATE Classes SET Description = %1 WHERE ClassID = %2")
                 .arg(Global::SqlText(QString::fromLatin1(level)))
                 .arg(value(QStringLiteral("SELECT ClassID FROM Bookings WHERE BookingID = %1")
                                .arg(booking))
                          .toInt()));
        payers << student;
    }
    frmPayments *w = openOn(payers.first());
    ASSERT_NE(w, nullptr);
    // Closed before the area goes.
    const auto close = qScopeGuard([w = QPointer<frmPayments>(w)] {
        // The QPointer becomes null if the window was deleted earlier, so the guard never unloads
        // a window that is gone.
        if (w)
            w->unload();
    });
    QCoreApplication::processEvents();
    // The height with one payer. Widening for later payers must leave it alone.
    const int height = w->frame()->height();
    QScrollBar *sideways = w->grid->horizontalScrollBar();
    // Pay Now's right edge in the grid's view, scrolled as far as it goes.
    const auto payNowShows = [&] {
        // Scrolls to the far right, measures, and goes back to the left edge so that the next
        // measurement starts from the same place.
        sideways->setValue(sideways->maximum());
        // The position is relative to the viewport and negative when the column begins left of it.
        // Both edges must lie inside for Pay Now to count as shown.
        const int left = w->grid->columnViewportPosition(7);
        const bool shows =
            left >= 0 && left + w->grid->columnWidth(7) <= w->grid->viewport()->width();
        sideways->setValue(0);
        return shows;
    };
    // Set once a caption has made the grid scroll. From then on each longer caption must scroll
    // too, since the window can grow no further.
    bool scrolled = false;
    for (int i = 0; i < payers.size(); ++i) {
        SCOPED_TRACE(levels[i]);
        // The first payer came with openOn; the others are chosen in the pick list and added with
        // the button.
        if (i > 0) {
            w->cbo->setText(imodStudents::GetStudentListName(payers[i]));
            w->cmdAdd->click();
            QCoreApplication::processEvents();
        }
        // The heading row plus one booking for each of the i + 1 payers so far.
        ASSERT_EQ(w->grid->rows(), i + 2);
        EXPECT_TRUE(ovix::test::FitsColumn(w->grid, 4, cell(w, i + 1, 4)))
            << qPrintable(cell(w, i + 1, 4));
        // right() names the last pixel inside the frame, hence the 1 taken off the width.
        EXPECT_LE(w->frame()->geometry().right(), area.viewport()->width() - 1)
            << "the window grew past the area";
        EXPECT_EQ(w->frame()->height(), height);
        EXPECT_TRUE(payNowShows());
        // Until the area's edge, every column shows without scrolling.
        if (sideways->maximum() == 0)
            EXPECT_FALSE(scrolled) << "a narrower grid scrolled where a wider one did not";
        else
            scrolled = true;
        if (i == 0)
            EXPECT_EQ(sideways->maximum(), 0) << "an ordinary caption left Pay Now out of view";
    }
    // Guards the test itself: if even the longest captions fitted, the limit set by the area would
    // never have been reached.
    EXPECT_TRUE(scrolled) << "the longest captions fitted the area: the test shows nothing";
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(PaymentsWindow, AScreenReaderNamesEveryBox)
{
    frmPayments *w = open();
    EXPECT_EQ(ovix::test::UnlabelledBoxes(w).join(", ").toStdString(), "");
    EXPECT_EQ(ovix::test::UnnamedPictureButtons(w).join(", ").toStdString(), "");
}

TEST_F(PaymentsWindow, TheSignedInEmployeeIsFoundByHisAccount)
{
    // A second Pat Kerr, listed after the one signed in: the signed-in employee's own
    // entry authorises, not his namesake's.
    addEmployee(QStringLiteral("Pat"), QStringLiteral("Kerr"), QStringLiteral("PAT2"),
                QStringLiteral("twin"));
    // The student and the balance are only there to open the window in the usual way; the employee
    // list is what is tested.
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(50));
    frmPayments *w = openOn(s);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->cboField[6]->isEnabled());
    // The entry's data is a key into EmployeeUserIds, which gives the account. Both entries read
    // "Pat Kerr", so the text alone could not show which one was chosen.
    EXPECT_EQ(w->EmployeeUserIds.value(w->cboField[6]->currentData().toInt()),
              QStringLiteral("PAT"));
}

// Methods and employees whose names sort before "(none)" (a leading blank, "!", "'")
// come after it: "(none)" is first in both lists and chosen at opening.
TEST_F(PaymentsWindow, NoneStaysFirstWhateverTheNames)
{
    // The blank, "!" and the apostrophe all come before "(" in character order, so a plain sort
    // would push "(none)" down the list.
    for (const char *method : {" Card", "!Cheque", "'Voucher"})
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES (%1, '1-1100')")
                 .arg(Global::SqlText(QLatin1String(method))));
    addEmployee(QStringLiteral(" Al"), QStringLiteral("Ames"), QStringLiteral("AL"),
                QStringLiteral("pw"));
    // No employee has this account, so the window finds nobody to choose and leaves the employee
    // list open at "(none)".
    Global::CurrentUserId = QStringLiteral("i");
    frmPayments *w = open();
    const auto items = [](QComboBox *list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts;
    };
    EXPECT_EQ(items(w->cboField[4]), (QStringList{"(none)", " Card", "!Cheque", "'Voucher", "Cash",
                                                  "EFTPOS", "Receipt Book"}));
    EXPECT_EQ(w->cboField[4]->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(items(w->cboField[6]), (QStringList{"(none)", " Al Ames", "Pat Kerr"}));
    EXPECT_EQ(w->cboField[6]->currentText(), QStringLiteral("(none)"));
    EXPECT_TRUE(w->cboField[6]->isEnabled());
}

TEST_F(PaymentsWindow, WithoutEmployeesItSaysSoAndLoads)
{
    // Takes away the employee made in SetUp. The user account stays, so an account without an
    // employee is not enough.
    exec(QStringLiteral("DELETE FROM Instructors"));
    // Queued before opening, because the warning comes while the window loads.
    script->answer(ui::vbOK);
    frmPayments *w = open();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Cannot Process Payments"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You cannot process payments because there are no employees able to "
                             "process payments.\r\n\r\nPlease click Search > Employees from the "
                             "menu bar and create an employee with a user account that can "
                             "process payments."));
    // Only "(none)" is left in the list, and the window still loads.
    EXPECT_EQ(w->cboField[6]->count(), 1);
    EXPECT_TRUE(w->cboField[6]->isEnabled());
}

TEST_F(PaymentsWindow, PayersAreAddedOnceEachAndTheBalanceGrows)
{
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    const qint32 paidUp = addStudent(QStringLiteral("Cy"), QStringLiteral("Paid"));
    // Puts Tom in Anna's family. The family reference is made from Anna's number, so the list has
    // "F" and her ID but none with Tom's.
    exec(QStringLiteral("UPDATE Students SET Family = %1 WHERE StudentID = %2").arg(anna).arg(tom));
    owing(anna, Currency(100));
    owing(tom, Currency(1234.5));
    // A booking without a charge row, so its balance is zero.
    addBooking(addClass(program), paidUp);

    frmPayments *w = openOn(tom);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid->rows(), 2);
    EXPECT_EQ(cell(w, 1, 5), QStringLiteral("$1,234.50"));
    // The total box leaves out the thousands separator that the Owing cell shows.
    EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$1234.50"));
    // The booking columns and the Pay Now column have different backgrounds, which marks the cells
    // that take an amount.
    EXPECT_EQ(w->grid->cellBackColor(1, 0), QColor(0xEF, 0xEF, 0xFF));
    EXPECT_EQ(w->grid->cellBackColor(1, 7), QColor(0xF7, 0xE7, 0xBD));

    // Tom again: refused.
    script->answer(ui::vbOK);
    // Goes to the window already open, which holds Tom; a second row for him would take his
    // balance twice.
    imodMoney::ShowPaymentsForStudent(tom);
    EXPECT_EQ(script->shown().last().title, QStringLiteral("You've already done that!"));
    EXPECT_EQ(w->grid->rows(), 2);

    // The family reference: Anna added silently, Tom refused again inside it.
    // Switching the form keeps the text, which no longer names an entry: nothing added.
    w->optInvRef->click();
    QStringList references;
    for (int i = 0; i < w->cbo->count(); ++i)
        references << w->cbo->list(i);
    EXPECT_TRUE(references.contains(QStringLiteral("F%1").arg(anna)));
    EXPECT_FALSE(references.contains(QStringLiteral("F%1").arg(tom)));
    EXPECT_EQ(w->grid->rows(), 2);
    // One answer, for Tom's refusal inside the family. The check that none is pending proves that
    // the box came, and that Anna raised none.
    script->answer(ui::vbOK);
    w->cbo->setText(QStringLiteral("F%1").arg(anna));
    w->cmdAdd->click();
    EXPECT_EQ(w->grid->rows(), 3);
    EXPECT_EQ(cell(w, 2, 2), QStringLiteral("Anna Lee"));
    // Tom's 1234.50 and Anna's 100.00.
    EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$1334.50"));
    EXPECT_EQ(script->pending(), 0);

    // A paid-up student: "Clear Balance" with hiding on, one row at $0.00 without.
    w->optLF->click();
    script->answer(ui::vbOK);
    w->cbo->setText(imodStudents::GetStudentListName(paidUp));
    w->cmdAdd->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Clear Balance"));
    // Bookings with a zero balance are hidden by default, so the student adds no row and the user
    // is told why.
    EXPECT_EQ(w->grid->rows(), 3);
    ovix::test::saveScreenshot(w, QStringLiteral("frmPayments"));
}

TEST_F(PaymentsWindow, ATypedNameTheListMarksIsAddedByAddNowOrEnter)
{
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    owing(anna, Currency(100));
    owing(tom, Currency(50));
    frmPayments *w = open();
    // The default button is what lets Enter in the pick list do the same as a click on it.
    EXPECT_TRUE(w->cmdAdd->isDefault());
    // "lee, t" leads to "Lee, Tom" whatever the letter case, and "LEE" to the first Lee in the
    // list, Anna. "Leo" begins no entry and must add nothing, by either way.
    const struct
    {
        const char *typed;
        bool enter;   // else Add Now
        qint32 added; // 0: nothing added
    } cases[] = {
        {"lee, t", false, tom},
        {"LEE", true, anna},
        {"Leo", false, 0},
        {"Leo", true, 0},
    };
    QLineEdit *line = w->cbo->lineEdit();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const int rows = w->grid->rows();
        line->clear();
        // Typed key by key, so the list can mark its match after each letter as it does for a
        // user.
        QTest::keyClicks(line, QString::fromLatin1(c.typed));
        if (c.enter)
            QTest::keyClick(line, Qt::Key_Return);
        else
            w->cmdAdd->click();
        if (c.added == 0) {
            EXPECT_EQ(w->grid->rows(), rows);
            continue;
        }
        ASSERT_EQ(w->grid->rows(), rows + 1);
        // New rows go to the end, so the old row count is the index of the new row. Column 1 holds
        // the student's number.
        EXPECT_EQ(cell(w, rows, 1), QString::number(c.added));
    }
    EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$150.00"));
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(PaymentsWindow, TheChosenEntryAddsItsOwnStudent)
{
    // Di's first name holds Anna's number: Add puts Di's booking in the grid.
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    // The first name contains text in the form of a student number, with Anna's ID in it. Taking
    // the first number found in the entry would lead to Anna, who is already in the grid.
    const QString first = QStringLiteral("Di (SID#%1) <b>").arg(anna);
    const qint32 di = addStudent(first, QStringLiteral("Fox"));
    owing(anna, Currency(100));
    owing(di, Currency(5));
    frmPayments *w = openOn(anna);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->grid->rows(), 2);
    w->cbo->setText(imodStudents::GetStudentListName(di));
    // Makes sure the text names an entry of the list, so that the click tests the choice and not a
    // failed search.
    ASSERT_GE(w->cbo->listIndex(), 0);
    w->cmdAdd->click();
    ASSERT_EQ(w->grid->rows(), 3);
    EXPECT_EQ(cell(w, 2, 2), first + QStringLiteral(" Fox"));
    // Anna's 100 and Di's 5. Had Anna been taken instead, her balance would not have changed the
    // total to this.
    EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$105.00"));
}

// A student saved in his record while the window is open is in its pick list at once, in
// the form chosen; the payer chosen, the grid and the totals stay as they were.
TEST_F(PaymentsWindow, AStudentSavedElsewhereIsListedAndTheChosenPayerStays)
{
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    owing(anna, Currency(100));
    // A new student in the "last, first" form and a renamed one in the "first last" form. The new
    // name holds quotes, an apostrophe and markup characters, which must be listed as typed.
    const struct
    {
        bool firstLast;
        qint32 id; // 0: a new student
        const char *first;
        const char *last;
        const char *was; // the entry the student had
    } cases[] = {{false, 0, "Mia", "O'Neil \"Q\" <b>&", nullptr},
                 {true, tom, "Tomas", "Lee", "Tom Lee"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        frmPayments *w = openOn(anna);
        ASSERT_NE(w, nullptr);
        if (c.firstLast)
            w->optFL->click();
        // Read after the form may have been switched, since the switch itself can change what the
        // box shows.
        const QString chosen = w->cbo->text();
        const auto cells = [w] {
            QStringList all;
            for (int r = 0; r < w->grid->rows(); ++r)
                for (int col = 0; col < w->grid->cols(); ++col)
                    all << w->grid->textMatrix(r, col);
            return all;
        };
        // A copy of the whole grid, headings included, so that any change to any cell is found.
        const QStringList before = cells();
        ASSERT_EQ(w->grid->rows(), 2);

        // Saves through the real student record and not by SQL, because the payment window must
        // hear of the change from there.
        auto *record = ui::Forms::create<frmStudentDetails>();
        record->LoadUp(c.id, nullptr, QString());
        if (c.id != 0)
            record->Edit_Me();
        // Field 1 is the first name, field 2 the last name and field 0 the student's number. The
        // number is read after saving, as a new student has none before.
        record->setFieldText(1, QString::fromUtf8(c.first));
        record->setFieldText(2, QString::fromUtf8(c.last));
        ASSERT_TRUE(record->cmdSave_Click());
        const qint32 id = record->fieldText(0).toInt();
        record->unload();

        const QString first = QString::fromUtf8(c.first), last = QString::fromUtf8(c.last);
        // The entry as the chosen form writes it: "Tomas Lee" with his number in the second case,
        // "O'Neil" before the first name in the other.
        const QString entry =
            (c.firstLast ? first + QLatin1Char(' ') + last : last + QStringLiteral(", ") + first) +
            QStringLiteral(" (SID#%1)").arg(id);
        QStringList listed;
        for (int i = 0; i < w->cbo->count(); ++i)
            listed << w->cbo->list(i);
        EXPECT_TRUE(listed.contains(entry)) << entry.toStdString();
        // A renamed student must lose his former entry; otherwise the list would offer him twice
        // under one number.
        if (c.was) {
            const QString was = QString::fromUtf8(c.was) + QStringLiteral(" (SID#%1)").arg(id);
            EXPECT_FALSE(listed.contains(was)) << c.was;
        }
        EXPECT_EQ(w->cbo->text(), chosen);
        EXPECT_EQ(cells(), before);
        EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$100.00"));
        EXPECT_TRUE(script->shown().isEmpty())
            << titles(*script).join(QLatin1Char('|')).toStdString();
        // Closed here so that the next case opens a fresh window on Anna instead of being refused
        // as a second adding.
        w->unload();
    }
}

TEST_F(PaymentsWindow, CellEditsWriteBackAndRecalculate)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(100));
    owing(s, Currency(1234.5));
    frmPayments *w = openOn(s);
    ASSERT_EQ(w->grid->rows(), 3);
    // The two bookings owe 1334.50 together. Paying 12.50 leaves 1322.00, and paying -5 raises the
    // balance to 1339.50. Text that is no amount counts as zero, so the balance stays whole, and
    // the user is told.
    const struct
    {
        const char *typed;
        const char *cell;
        const char *paid;
        const char *after;
        bool oops;
    } cases[] = {{"12.5", "$12.50", "$12.50", "$1322.00", false},
                 {"-5", "-$5.00", "-$5.00", "$1339.50", false},
                 {"abc", "$0.00", "$0.00", "$1334.50", true},
                 // A decimal comma where the point is the symbol: no amount, never $1250.00.
                 {"12,50", "$0.00", "$0.00", "$1334.50", true}};
    for (const auto &c : cases) {
        // Boxes from earlier cases stay in the list, so each case is judged by how many were
        // added.
        const int before = script->shown().size();
        if (c.oops)
            script->answer(ui::vbOK);
        type(w, 1, 7, QString::fromLatin1(c.typed));
        EXPECT_EQ(cell(w, 1, 7), QLatin1String(c.cell)) << c.typed;
        EXPECT_EQ(w->txtField[3]->text(), QLatin1String(c.paid)) << c.typed;
        EXPECT_EQ(w->txtNewBalance->text(), QLatin1String(c.after)) << c.typed;
        // After Return the editor must be gone, even when the text was refused.
        EXPECT_FALSE(w->Text1->isVisible());
        EXPECT_EQ(script->shown().size(), before + (c.oops ? 1 : 0)) << c.typed;
        if (c.oops) {
            EXPECT_EQ(script->shown().last().text,
                      QStringLiteral("Please enter a valid numeric value in this field."));
        }
    }
    // A discount counts in its own total.
    type(w, 2, 6, QStringLiteral("4"));
    // Row 1 was left paying nothing by the last case, so 1334.50 less the discount of 4.00 gives
    // 1330.50.
    EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$4.00"));
    EXPECT_EQ(w->txtNewBalance->text(), QStringLiteral("$1330.50"));

    // The owing column and the header row open no editor.
    clickCell(w, 1, 5);
    EXPECT_FALSE(w->Text1->isVisible());
    clickCell(w, 0, 7);
    EXPECT_FALSE(w->Text1->isVisible());

    // A click elsewhere while editing writes to the cell being edited.
    clickCell(w, 1, 7);
    w->Text1->setText(QStringLiteral("9"));
    clickCell(w, 2, 5);
    // Sent by hand, so the test does not depend on whether its window really holds the keyboard
    // focus.
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(w->Text1, &out);
    EXPECT_EQ(cell(w, 1, 7), QStringLiteral("$9.00"));
    // The cell clicked is not the one written: the text goes to the cell the editor was opened
    // for.
    EXPECT_EQ(cell(w, 2, 5), QStringLiteral("$1,234.50"));

    // Delete: "0" in the cell, the totals as they were.
    clickCell(w, 2, 6);
    // Return closes the editor first, so that the Delete key after it reaches the grid and not the
    // text box.
    QTest::keyClick(w->Text1, Qt::Key_Return);
    QTest::keyClick(w->grid, Qt::Key_Delete);
    // The cell gets a bare "0" and not "$0.00", and the discount total is not worked out again
    // until the next full calculation.
    EXPECT_EQ(cell(w, 2, 6), QStringLiteral("0"));
    EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$4.00"));

    // Pay All.
    w->CoolButton1->click();
    EXPECT_EQ(cell(w, 1, 7), QStringLiteral("$100.00"));
    // Pay Now takes over each balance in full. The total paid is the whole 1334.50, and the
    // discount, now counted anew from the cleared cell, is $0.00.
    EXPECT_EQ(cell(w, 2, 7), QStringLiteral("$1234.50"));
    EXPECT_EQ(w->txtField[3]->text(), QStringLiteral("$1334.50"));
    EXPECT_EQ(w->txtDiscount->text(), QStringLiteral("$0.00"));
}

TEST_F(PaymentsWindow, KeypadOperatorsOpenTheCalculator)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(100));
    frmPayments *w = openOn(s);
    // An operator key opens the calculator with the operator, the amount as a whole number (12.6
    // becomes 13, "abc" becomes 0) and a tape text of amount and operator. Minus only types a sign
    // when the cursor stands at the start or the amount is zero or empty, so that negative amounts
    // can be entered.
    const struct
    {
        const char *text;
        Qt::Key key;
        int cursor;
        const char *call; // empty: the key only types
    } cases[] = {{"12.6", Qt::Key_Plus, 4, "+|13|12.6\r\n+\r\n"},
                 {"abc", Qt::Key_Asterisk, 3, "*|0|abc\r\n*\r\n"},
                 {"$7.00", Qt::Key_Slash, 5, "/|7|$7.00\r\n/\r\n"},
                 {"20", Qt::Key_Minus, 2, "-|20|20\r\n-\r\n"},
                 {"$0.00", Qt::Key_Minus, 5, ""},
                 {"", Qt::Key_Minus, 0, ""},
                 {"20", Qt::Key_Minus, 0, ""}};
    for (const auto &c : cases) {
        clickCell(w, 1, 7);
        w->Text1->setText(QString::fromLatin1(c.text));
        w->Text1->setCursorPosition(c.cursor);
        // The keypad modifier tells these keys from the same signs on the main keyboard.
        QTest::keyClick(w->Text1, c.key, Qt::KeypadModifier);
        auto *calc = qobject_cast<CalcStandIn *>(ui::Forms::find(QStringLiteral("frmCalc")));
        // An empty text stands for a case in which no calculator may open.
        if (*c.call) {
            ASSERT_NE(calc, nullptr) << c.text;
            EXPECT_EQ(calc->calls, QStringList(QString::fromLatin1(c.call)));
            EXPECT_EQ(calc->target, w->Text1);
            // While the calculator is open the editor keeps its text.
            QFocusEvent out(QEvent::FocusOut);
            QCoreApplication::sendEvent(w->Text1, &out);
            EXPECT_TRUE(w->Text1->isVisible());
            // Hands over the result as the calculator does, straight into the editor's text.
            calc->target->setProperty("text", QStringLiteral("42"));
            // Unloading clears Global::CalculatorOpen. Only then does the editor go back to its
            // normal handling, and Return writes 42 to the cell.
            calc->unload();
            QTest::keyClick(w->Text1, Qt::Key_Return);
            EXPECT_EQ(cell(w, 1, 7), QStringLiteral("$42.00"));
        } else {
            EXPECT_EQ(calc, nullptr) << c.text;
            EXPECT_TRUE(w->Text1->text().contains(QLatin1Char('-'))) << c.text;
            // Leaves a valid amount behind, so that closing the editor raises no box and the next
            // case starts from a usable cell.
            w->Text1->setText(QStringLiteral("0"));
            QTest::keyClick(w->Text1, Qt::Key_Return);
        }
    }
}

TEST_F(PaymentsWindow, ProcessWritesThePaymentShowsTheReceiptWindowAndReloads)
{
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    owing(anna, Currency(55));
    // Owed but left unpaid: it must get no payment row and still appear in the balance on the
    // receipt.
    const qint32 middle = owing(anna, Currency(30));
    // Its tentative status is what makes the window ask whether to change the status.
    const qint32 last = owing(tom, Currency(22), QStringLiteral("Tentative"));
    // The booking's status as the class view reads it when it hears of the payment.
    QStringList statuses;
    // The connection ends with this object. It is declared after the list it fills and so goes
    // first, which keeps the handler from writing to a list already destroyed.
    QObject context;
    QObject::connect(&core::BookingChanges::instance(), &core::BookingChanges::classChanged,
                     &context, [&](qint32 classId) {
                         // Each booking has a class of its own, so the class ID picks out the news
                         // about Tom's booking.
                         if (classId == imodEnrolments::GetBookingClassID(last))
                             statuses << imodEnrolments::GetBookingStatus(last);
                     });
    // Created before the payment, so that it collects the student changes announced by it.
    ovix::test::HeardChanges heard;
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 41"));

    frmPayments *w = openOn(anna);
    imodMoney::ShowPaymentsForStudent(tom);
    // The heading, Anna's two bookings and Tom's one, in the order in which they were added.
    ASSERT_EQ(w->grid->rows(), 4);
    type(w, 1, 7, QStringLiteral("55"));
    type(w, 3, 7, QStringLiteral("22"));
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    w->txtField[10]->setText(QStringLiteral("O'Neil #3; <b>"));
    script->answer(ui::vbYes); // Change Status?
    w->cmdOK->click();
    EXPECT_EQ(titles(*script).last(), QStringLiteral("Change Status?"));
    EXPECT_EQ(script->pending(), 0);

    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 2);
    // A row with nothing in Pay Now is passed over and not written as a payment of zero.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE BookingID = %1 AND Type = 'P'")
                        .arg(middle)),
              0);
    // Two rows share the number; Max merely brings them down to one value to compare.
    EXPECT_EQ(value(QStringLiteral("SELECT Max(ReceiptNo) FROM Payments WHERE Type = 'P'")).toString(),
              QStringLiteral("41"));
    EXPECT_EQ(value(QStringLiteral("SELECT Max(Notes) FROM Payments WHERE Type = 'P'")).toString(),
              QStringLiteral("O'Neil #3; <b>"));
    // Both payers are announced, each once, in the order of the grid.
    EXPECT_EQ(heard.students(), (QList<qint32>{anna, tom}));
    // Heard once, and already "Confirmed": the new status was stored before the class was told, or
    // a listener would have read the old one.
    EXPECT_EQ(statuses, QStringList({"Confirmed"}));

    auto *receipt = qobject_cast<frmRptReceipt *>(ui::Forms::find(QStringLiteral("frmRptReceipt")));
    ASSERT_NE(receipt, nullptr);
    EXPECT_TRUE(receipt->isVisible());
    EXPECT_EQ(ui::tag(receipt), QStringLiteral("Prerecorded"));
    // The tax is a tenth of each payment: 5.50 on 55 and 2.20 on 22 make 7.70.
    EXPECT_EQ(receipt->lblGST->text(), QStringLiteral("This payment includes $7.70 in tax"));
    EXPECT_EQ(receipt->lblAmount->text(), QStringLiteral("Amount Paid $77.00"));
    EXPECT_EQ(receipt->txtReceivedFrom->text(), QStringLiteral("Anna Lee and Tom Lee"));
    EXPECT_EQ(receipt->lblOfficeReceivedFrom->text(),
              QStringLiteral("Received From Anna Lee and Tom Lee"));
    EXPECT_EQ(receipt->lblOfficeAuthBy->text(), QStringLiteral("Pat Kerr"));
    EXPECT_EQ(receipt->lblReceiptNo->text(), QStringLiteral("Receipt #41"));
    // One class name for each row paid. The unpaid middle booking is not named, though its class
    // has the same name.
    EXPECT_EQ(receipt->lblFor->text(), QStringLiteral("For Learn to Swim and Learn to Swim Classes"));
    // 55 + 30 + 22 owed, less the 77 paid, leaves the 30 of the middle booking.
    EXPECT_EQ(receipt->lblBalance->text(), QStringLiteral("Balance Still Outstanding: $30.00"));
    ovix::test::saveScreenshot(receipt, QStringLiteral("frmRptReceipt"));

    // Reloaded empty for the next payment.
    EXPECT_EQ(w->grid->rows(), 1);
    EXPECT_EQ(w->cbo->text(), QString());
    EXPECT_EQ(w->txtField[11]->text(), QStringLiteral("Auto#"));
    EXPECT_EQ(w->txtField[10]->text(), QString());
    EXPECT_EQ(w->txtPassword->text(), QString());
    EXPECT_EQ(w->cboField[4]->currentText(), QStringLiteral("(none)"));
    EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$0.00"));
}

TEST_F(PaymentsWindow, HtmlReceiptsGoToTheReceiptPageWithoutTheOfficeCopyWhenItIsOff)
{
    // Turns the receipt over to the registered procedure, so no receipt window may be loaded, as
    // checked near the end.
    Global::CentreSettings().setSettings(int(CentreSettingIds::AllowNegativePayments), 1);
    QVariantList given;
    // The handler keeps a reference to a local list, so it must not be called after the test.
    // TearDown replaces it with an empty one.
    ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"),
                          [&](const QVariantList &args) {
                              given = args;
                              return QVariant();
                          });
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(55));
    frmPayments *w = openOn(s);
    w->CoolButton1->click();
    // The method comes before the number: the number box is locked until "Receipt Book" is chosen,
    // and changing the method later would reset it.
    w->cboField[4]->setCurrentText(QStringLiteral("Receipt Book"));
    w->txtField[11]->setText(QStringLiteral("A-17"));
    w->cmdOK->click();
    // The arguments go by position, so their order is part of the contract: number first, then
    // payer, method, amount, tax and employee at 2 to 6.
    ASSERT_EQ(given.size(), 8);
    EXPECT_EQ(given[0].toString(), QStringLiteral("A-17"));
    EXPECT_EQ(given[2].toString(), QStringLiteral("Amy Ng"));
    EXPECT_EQ(given[3].toString(), QStringLiteral("Receipt Book"));
    EXPECT_EQ(given[4].value<Currency>(), Currency(55));
    // A tenth of the 55 paid.
    EXPECT_EQ(given[5].value<Currency>(), Currency(5.5));
    EXPECT_EQ(given[6].toString(), QStringLiteral("Pat Kerr"));
    // The office copy follows the AssessGenCount setting, which SetUp put at 0.
    EXPECT_FALSE(given[7].toBool());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmRptReceipt")), nullptr);
    EXPECT_EQ(w->grid->rows(), 1);
}

// The method chosen, deleted or renamed on another workstation after the window listed it:
// a payment under it would go to no deposit account. Nothing is written, the receipt number
// is not taken, the user is told by name and the methods are listed again; what was typed
// stays, to be paid under a method chosen again.
TEST_F(PaymentsWindow, AMethodGoneElsewhereSinceItWasListedTakesNoPayment)
{
    // A rename looks the same to this window as a deletion: the name it listed is no longer there.
    for (const char *elsewhere :
         {"DELETE FROM BankLink WHERE PaymentType = 'EFTPOS'",
          "UPDATE BankLink SET PaymentType = 'EFTPOS 2' WHERE PaymentType = 'EFTPOS'"}) {
        SCOPED_TRACE(elsewhere);
        // Removes both names first, so that each round begins with one EFTPOS entry, whether it
        // came from SetUp or was renamed in the round before.
        exec(QStringLiteral("DELETE FROM BankLink WHERE PaymentType IN ('EFTPOS', 'EFTPOS 2')"));
        exec(QStringLiteral("INSERT INTO BankLink (PaymentType, Account) VALUES ('EFTPOS', "
                            "'1-1200')"));
        exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 9"));
        // A new student for each round, so that the lines left unpaid in the first do not mix with
        // those of the second.
        const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        owing(s, Currency(50));
        frmPayments *w = openOn(s);
        ASSERT_EQ(w->grid->rows(), 2);
        type(w, 1, 7, QStringLiteral("45"));
        w->cboField[4]->setCurrentText(QStringLiteral("EFTPOS"));
        ASSERT_EQ(w->cboField[4]->currentText(), QStringLiteral("EFTPOS"));
        // Runs after the method was chosen and before Process, the gap in which another
        // workstation can act.
        execElsewhere(QString::fromLatin1(elsewhere));
        script->answer(ui::vbOK);
        w->cmdOK->click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(titles(*script).last(), QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("This payment method (\"EFTPOS\") was deleted on another "
                                 "workstation. The list is filled again."));
        EXPECT_EQ(script->pending(), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 9);
        EXPECT_EQ(w->cboField[4]->currentText(), QStringLiteral("(none)"));
        // The list was filled again, so the missing method cannot be chosen a second time.
        EXPECT_EQ(w->cboField[4]->findText(QStringLiteral("EFTPOS")), -1);
        ASSERT_EQ(w->grid->rows(), 2);
        // The typed amount survives, so the user only has to choose another method.
        EXPECT_EQ(cell(w, 1, 7), QStringLiteral("$45.00"));
        w->unload(ui::CloseReason::Code);
    }
}

TEST_F(PaymentsWindow, RefusalsLeaveTheWindowAsItWas)
{
    addEmployee(QStringLiteral("Sam"), QStringLiteral("Ode"), QStringLiteral("SAM"),
                QStringLiteral("pw"));
    // Signed in with an account no employee has.
    Global::CurrentUserId = QStringLiteral("NOBODY");
    // The name is changed with the ID, so neither can lead the window to an employee.
    Global::CurrentUserName = QStringLiteral("Nobody Here");
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(50));
    frmPayments *w = openOn(s);
    EXPECT_TRUE(w->cboField[6]->isEnabled());
    EXPECT_EQ(w->cboField[6]->currentText(), QStringLiteral("(none)"));
    // A discount of 10 and a payment of 45 make 55 against a balance of 50. Only the two together
    // exceed it, which is why the overpayment is asked about later.
    type(w, 1, 6, QStringLiteral("10"));
    type(w, 1, 7, QStringLiteral("45"));
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    w->cboField[6]->setCurrentText(QStringLiteral("Sam Ode"));

    w->txtPassword->setText(QStringLiteral("wrong"));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    EXPECT_EQ(titles(*script).last(), QStringLiteral("Access Denied"));
    // A wrong password is cleared from the box, so it has to be typed in full again.
    EXPECT_EQ(w->txtPassword->text(), QString());

    // The right password leads on to the overpayment question, so the password is checked first.
    w->txtPassword->setText(QStringLiteral("pw"));
    script->answer(ui::vbNo); // Overpay?
    w->cmdOK->click();
    EXPECT_EQ(titles(*script).last(), QStringLiteral("Overpay?"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 0);
    EXPECT_EQ(w->grid->rows(), 2);
    // After No the amount is still in the cell and can be corrected.
    EXPECT_EQ(cell(w, 1, 7), QStringLiteral("$45.00"));
}

TEST_F(PaymentsWindow, AFailedWriteSaysSoAndWritesNothing)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 9"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(50));
    owing(s, Currency(20));
    frmPayments *w = openOn(s);
    // Fills in both rows, so Process has two payments to write.
    w->CoolButton1->click();
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    // Lets the first payment in and stops the second, by counting the payments already there. The
    // failure thus comes with one row written, which must be taken back too.
    runSqlite("CREATE TRIGGER FailSecond BEFORE INSERT ON Payments WHEN (SELECT Count(*) FROM "
              "Payments WHERE Type = 'P') >= 1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
    script->answer(ui::vbOK);
    w->cmdOK->click();
    EXPECT_EQ(titles(*script).last(),
              QStringLiteral("Oops, An Error Occurred While Processing Payment!"));
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred when processing and finalising the payment. (Err#")));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 0);
    // The receipt number is taken in the same write, so it goes back as well and the next payment
    // gets 9.
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 9);
    // Both lines stay in the grid, ready for another try.
    EXPECT_EQ(w->grid->rows(), 3);
}

// A booking moved to another class on another workstation after the window listed it: the
// move handed its rows to the new booking, so a payment on the booking listed would stay
// behind on the moved one. Nothing is written, the receipt number is not taken, the user is
// told and the window lists the student's bookings as they are now, to be paid again.
TEST_F(PaymentsWindow, ABookingMovedElsewhereSinceItWasListedTakesNoPayment)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 9"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 listed = owing(s, Currency(50));
    owing(s, Currency(20));
    frmPayments *w = openOn(s);
    ASSERT_EQ(w->grid->rows(), 3);
    // The amounts are filled in from the old list, before the move happens elsewhere.
    w->CoolButton1->click();
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    const qint32 target = addClass(program, QStringLiteral("Level 2"));
    // These steps copy what a move does: a new booking in the target class, the payment rows
    // handed to it, and the former booking marked "Moved".
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status, Owing) "
                                 "VALUES (%1, %2, 'Confirmed', 0)")
                      .arg(s)
                      .arg(target));
    // The booking just inserted has the highest number.
    const qint32 moved = value(QStringLiteral("SELECT Max(BookingID) FROM Bookings")).toInt();
    // Takes the charge of 50 along, so the booking still listed in the window no longer owes
    // anything.
    execElsewhere(QStringLiteral("UPDATE Payments SET BookingID = %1 WHERE BookingID = %2")
                      .arg(moved)
                      .arg(listed));
    execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1")
                      .arg(listed));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(titles(*script).last(), QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("A booking of Amy Ng was moved to another class on another "
                             "workstation after it was listed here, so the payment was not "
                             "saved. The bookings are listed again as they are now: enter the "
                             "payment again."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 9);
    // Still two bookings, but the new one has taken the place of the one that was moved.
    ASSERT_EQ(w->grid->rows(), 3);
    QStringList bookings;
    for (int r = 1; r < w->grid->rows(); ++r)
        bookings << cell(w, r, 0);
    EXPECT_TRUE(bookings.contains(QString::number(moved))) << bookings.join(", ").toStdString();
    EXPECT_FALSE(bookings.contains(QString::number(listed)));
    // The student owes the same 50 + 20 as before; only the booking that carries the 50 has
    // changed.
    EXPECT_EQ(w->txtOwing->text(), QStringLiteral("$70.00"));
    // The amounts are not carried over to the new list, so the user has to decide on them again.
    EXPECT_EQ(w->txtField[3]->text(), QStringLiteral("$0.00"));
}

// A balance changed elsewhere after the window listed it: a booking's or the joining fee's,
// paid on another workstation (the front desk taking the same money twice), charged, or
// discounted. The payment was decided on the balances shown, so nothing is written, the
// receipt number is not taken, the user is told and the window lists the rows as they are
// now. A change to a row the payment leaves at nothing stops nothing.
TEST_F(PaymentsWindow, ABalanceChangedElsewhereSinceItWasListedTakesNoPayment)
{
    struct Case
    {
        const char *name;
        bool fee;        // the row goes to the joining fee, not to the listed booking
        const char *row; // Type, ChargeAmount, Amount, DiscountAmount of the row added
        const char *owingNow;
    };
    // The listed booking owes 50 and the fee 25. A charge of 7 makes 57, a discount of 5 leaves
    // 45, and a charge of 5 on the fee makes 30. A payment of the full balance brings either to
    // zero.
    const Case cases[] = {
        {"booking paid", false, "'P', 0, 50, 0", "$0.00"},
        {"booking charged", false, "'C', 7, 0, 0", "$57.00"},
        {"booking discounted", false, "'P', 0, 0, 5", "$45.00"},
        {"fee paid", true, "'P', 0, 25, 0", "$0.00"},
        {"fee charged", true, "'C', 5, 0, 0", "$30.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Payments"));
        exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 9"));
        const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        const qint32 listed = owing(s, Currency(50));
        const qint32 other = owing(s, Currency(20));
        // The joining fee: a charge of 25 without a booking, marked by PassportFee 1.
        exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, Amount, "
                            "DiscountAmount, DiscountGST, PassportFee) VALUES (0, %1, 'C', 25, 0, "
                            "0, 0, 1)")
                 .arg(s));
        const auto rowOf = [&](frmPayments *w, bool fee) {
            // The fee has no booking number to go by and is known by its caption. Row 0 is the
            // heading, so 0 can mean that the row is not listed.
            for (int r = 1; r < w->grid->rows(); ++r)
                if (fee ? cell(w, r, 4) == QLatin1String("Passport Fees")
                        : cell(w, r, 0) == QString::number(listed))
                    return r;
            return 0;
        };
        frmPayments *w = openOn(s);
        // The heading, the two bookings and the fee.
        ASSERT_EQ(w->grid->rows(), 4);
        // Pays all three rows, so whichever row changes elsewhere is one this payment touches.
        w->CoolButton1->click();
        w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
        // The case's text fills four columns at once, from Type to DiscountAmount. The booking
        // number and the fee mark decide which balance it changes.
        execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, "
                                     "Amount, DiscountAmount, DiscountGST, PassportFee) VALUES "
                                     "(%1, %2, %3, 0, %4)")
                          .arg(c.fee ? 0 : listed)
                          .arg(s)
                          .arg(QLatin1String(c.row))
                          .arg(c.fee ? 1 : 0));
        script->answer(ui::vbOK);
        w->cmdOK->click();
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(titles(*script).last(), QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  QStringLiteral("A balance of Amy Ng changed after it was listed here (paid, "
                                 "charged or discounted elsewhere), so the payment was not saved. "
                                 "The bookings are listed again as they are now: enter the "
                                 "payment again."));
        // Counted by receipt number and not by type, because some cases add a payment row of their
        // own from elsewhere.
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = '9'")), 0);
        EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 9);
        const int shownRow = rowOf(w, c.fee);
        // Rows with a zero balance are hidden, so a row that is not found counts as $0.00.
        EXPECT_EQ(shownRow == 0 ? QStringLiteral("$0.00") : cell(w, shownRow, 5),
                  QLatin1String(c.owingNow));
        w->unload();

        // Elsewhere on a row this payment leaves at nothing: it goes through.
        w = openOn(s);
        int otherRow = 0;
        for (int r = 1; r < w->grid->rows(); ++r)
            if (cell(w, r, 0) == QString::number(other))
                otherRow = r;
        ASSERT_NE(otherRow, 0);
        // Pays only the other booking. The listed booking and the fee keep an empty Pay Now.
        type(w, otherRow, 7, QStringLiteral("20"));
        w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
        // A charge of 3 on a row that this payment leaves alone. The check must cover only the
        // rows being paid, or any change to the student would stop the payment.
        execElsewhere(QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, ChargeAmount, "
                                     "Amount, DiscountAmount, DiscountGST, PassportFee) VALUES "
                                     "(%1, %2, 'C', 3, 0, 0, 0, %3)")
                          .arg(c.fee ? 0 : listed)
                          .arg(s)
                          .arg(c.fee ? 1 : 0));
        script->answer(ui::vbOK);
        w->cmdOK->click();
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = '9' AND "
                                       "BookingID = %1 AND Amount = 20")
                            .arg(other)),
                  1);
        // Closes what this case opened, so that the next one starts with a new window on a new
        // student.
        if (auto *receipt = ui::Forms::find(QStringLiteral("frmRptReceipt")))
            receipt->unload();
        if (auto *again = ui::Forms::find(QStringLiteral("frmPayments")))
            again->unload();
    }
}

// A receipt's rows are reversed and copied together, so a typed receipt number another
// payment holds is refused before anything is written (the overpayment not asked, nothing
// logged), and again inside the write when another workstation took it meanwhile.
TEST_F(PaymentsWindow, ATypedReceiptNumberAnotherPaymentHoldsIsRefused)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 9"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    // Used twice: once before the window opens, and once while a question is on screen.
    const QString paidByTom =
        QStringLiteral("INSERT INTO Payments (BookingID, SID, Type, Amount, ReceiptNo, "
                       "ChargeAmount, ChargeGST, DiscountAmount, DiscountGST, PassportFee) VALUES "
                       "(0, %1, 'P', 30, '%2', 0, 0, 0, 0, 0)");
    exec(paidByTom.arg(tom).arg(QStringLiteral("B-9")));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(50));
    frmPayments *w = openOn(s);
    type(w, 1, 7, QStringLiteral("60")); // an overpayment: asked about
    w->cboField[4]->setCurrentText(QStringLiteral("Receipt Book"));
    // Typed in lower case against the stored "B-9": the same number whatever the letter case.
    w->txtField[11]->setText(QStringLiteral("b-9"));
    const QString again =
        QStringLiteral(" Please enter the number of this payment's receipt from the receipt book.");
    // Taken before Process, so that a log entry written ahead of the refusal would be noticed.
    const qint32 logged = count(QStringLiteral("SELECT * FROM DeleteLog"));
    script->answer(ui::vbOK);
    w->cmdOK->click();
    // A single box, the refusal. The question about the overpayment would have come first if the
    // number were checked later.
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("Receipt number b-9 is already used in the ledger.") + again);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), logged);

    // Taken on another workstation while the overpayment is asked about.
    w->txtField[11]->setText(QStringLiteral("B-10"));
    // The second argument runs while the question is open: after the number has passed the first
    // check and before anything is written.
    script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
        execElsewhere(paidByTom.arg(tom).arg(QStringLiteral("B-10")));
    });
    script->answer(ui::vbOK);
    w->cmdOK->click();
    // The first refusal, then the question, then the refusal from inside the write.
    ASSERT_EQ(script->shown().size(), 3);
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Overpay?"));
    EXPECT_EQ(script->shown()[2].text,
              QStringLiteral("Receipt number B-10 is already used in the ledger.") + again);
    // One row for each number, and that one is Tom's: the window wrote none under either.
    for (const char *receipt : {"B-9", "B-10"})
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = '%1'")
                            .arg(QLatin1String(receipt))),
                  1)
            << receipt;
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 9);
    // The window as it was, to take the payment under another number.
    EXPECT_EQ(w->grid->rows(), 2);
    EXPECT_EQ(cell(w, 1, 7), QStringLiteral("$60.00"));
    EXPECT_EQ(w->txtField[11]->text(), QStringLiteral("B-10"));
}

// A Payments table that cannot be opened is named as such; nothing is written, the receipt
// number not taken, the window as it was.
TEST_F(PaymentsWindow, APaymentsTableThatCannotBeOpenedIsNamedAndNothingWritten)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 9"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(50));
    frmPayments *w = openOn(s);
    // Done before the table is renamed, so the window is fully filled in and only the write meets
    // the missing table.
    w->CoolButton1->click();
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    runSqlite("ALTER TABLE Payments RENAME TO PaymentsAside;");
    script->answer(ui::vbOK);
    w->cmdOK->click();
    // Put back before the checks, because the count below reads the same table.
    runSqlite("ALTER TABLE PaymentsAside RENAME TO Payments;");
    EXPECT_EQ(titles(*script).last(), QStringLiteral("Oops!"));
    // The message begins with the program's short name, which is taken from the settings and not
    // fixed here.
    EXPECT_EQ(script->shown().last().text,
              Global::CentreSettings().ShortAppName() +
                  QStringLiteral(" could not open the Payments Table. Payment processing could "
                                 "not be completed."));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(), 9);
    EXPECT_EQ(w->grid->rows(), 2);
}

TEST_F(PaymentsWindow, AReceiptThatFailsLeavesThePaymentTakenOnceAndSaysSo)
{
    // The receipt page cannot be made once the payment is written.
    Global::CentreSettings().setSettings(int(CentreSettingIds::AllowNegativePayments), 1);
    // Throws when the receipt is asked for, which is after the payment has been stored. The
    // expected text shows the error's number, 76.
    ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"),
                          [](const QVariantList &) -> QVariant {
                              throw vb::Error(vb::err::PathNotFound, QStringLiteral("Path not found"));
                          });
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 41"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    owing(s, Currency(50));
    frmPayments *w = openOn(s);
    w->CoolButton1->click();
    w->cboField[4]->setCurrentText(QStringLiteral("Cash"));
    script->answer(ui::vbOK);
    w->cmdOK->click();

    ASSERT_FALSE(script->shown().isEmpty());
    EXPECT_EQ(titles(*script).last(), QStringLiteral("Payment Saved"));
    const QString text = script->shown().last().text;
    // Names the receipt number, so the user can find the stored payment in the journal instead of
    // taking the money again.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The payment was saved under receipt number 41, but "
                                               "its receipt could not be shown. (Err#76 - ")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Receipts Journal"))) << qPrintable(text);
    // The payment stands: a receipt that cannot be shown does not undo it.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 1);
    // The lines are gone: OK again has nothing to take.
    EXPECT_EQ(w->grid->rows(), 1);
    script->answer(ui::vbOK);
    w->cmdOK->click();
    // Still one payment after the second press, so the customer is not charged twice.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE Type = 'P'")), 1);
}

#include "payments_window_test.moc"
