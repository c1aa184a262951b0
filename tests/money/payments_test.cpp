/*
 * Follows a payment through the money code: reading the amount, listing what a payer owes,
 * checking the request and its allocations, writing the ledger rows under one receipt number,
 * offering to confirm a tentative booking and filling the receipt's labels. The tests share the
 * tax codes, accounts, program and Cash bank link that SetUp stores, and read results back from
 * the data file. Message boxes are answered by a script, so the answers must be queued before the
 * call that shows the boxes. Changes told to the rest of the program are caught by HeardChanges,
 * which has to exist before the write.
 */
#include "moneyfixture.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "datafile/heardchanges.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "money/payments.h"
#include "platform/jet/recordset.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "timetable/classes.h"

#include <QVBoxLayout>
#include <algorithm>

using imodMoney::PaymentLine;
using vb::Currency;

namespace {

// Holds the centre's settings and the helpers for the payment tests. The default account, the
// joining fee's account and the program's own account all differ, so an account found in a ledger
// row tells which rule chose it.
class Payments : public LedgerTest
{
protected:
    void SetUp() override
    {
        // The base goes first, because the settings, the program and the bank link below are
        // stored in what it prepares.
        LedgerTest::SetUp();
        // Day before month: the receipt labels for 9 March 2026 are expected as 09/03/2026.
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        auto &settings = Global::CentreSettings();
        settings.setSettings(int(CentreSettingIds::DefaultTaxCode), QStringLiteral("GST"));
        settings.setSettings(int(CentreSettingIds::DefaultAccount), QStringLiteral("4-9000"));
        settings.setSettings(int(CentreSettingIds::JoiningFee), QVariant::fromValue(Currency(50)));
        settings.setSettings(int(CentreSettingIds::JoiningFeeTaxCode), QStringLiteral("GST"));
        settings.setSettings(int(CentreSettingIds::JoiningFeeAccount), QStringLiteral("4-5000"));
        program = addProgram(QStringLiteral("Term 1"));
        // The method the payments are taken under.
        exec(QStringLiteral(
            "INSERT INTO BankLink (PaymentType, Account) VALUES ('Cash', '1-1100')"));
    }

    // An employee with a user account, its password kept as typed.
    QString addEmployee(const QString &first, const QString &last, const QString &userId,
                        const QString &password, int receivePayments)
    {
        // The employee is one instructor and one user joined by UserID. The right to take payments
        // and the password sit on the user, so a test changes those without touching the
        // instructor.
        const qint32 instructor = addInstructor(first, last);
        exec(QStringLiteral("UPDATE Instructors SET UserID = %1 WHERE InstructorID = %2")
                 .arg(Global::SqlText(userId), Global::SqlNumber(instructor)));
        exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], ReceivePayments) "
                            "VALUES (%1, %2, %3, %4)")
                 .arg(Global::SqlText(userId), Global::SqlText(first + QLatin1Char(' ') + last),
                      Global::SqlText(password), Global::SqlNumber(receivePayments)));
        return userId;
    }

    // Gives one line per row as booking|name|program|caption|owing, with "|diff" added only for a
    // balance difference row. The ID goes in first and the five texts together in one call, so a
    // percent sign inside a name or caption is not taken for a place to fill.
    QString rowsOf(const imodMoney::PayerRows &payer)
    {
        QStringList lines;
        for (const auto &r : payer.rows)
            lines << QStringLiteral("%1|%2|%3|%4|%5%6")
                         .arg(r.bookingId)
                         .arg(r.name, r.program, r.caption, imodMoney::FormatBalance(r.owing),
                              r.balanceDifference ? QStringLiteral("|diff") : QString());
        return lines.join(QLatin1Char('\n'));
    }

    // Read from the data file on each call, so it shows what a write kept or a rollback restored.
    qint32 nextReceiptNo() { return value(QStringLiteral("SELECT NextReceiptNo FROM CentreInfo")).toInt(); }

    qint32 program = 0;
};

} // namespace

TEST_F(Payments, AmountsReadEveryFormThePaymentWindowWrites)
{
    const struct
    {
        const char *text;
        // No value means that the text was refused, which differs from an amount of zero: the
        // empty text gives no value, not 0. "1e400" is too large for a double, and "12;3" shows
        // that a number followed by other text is refused whole rather than read as 12.
        std::optional<Currency> amount;
    } cases[] = {
        {"12.5", Currency(12.5)}, {"-5", Currency(-5)},           {"$1,234.50", Currency(1234.5)},
        {"-$5.00", Currency(-5)}, {"$1234.50", Currency(1234.5)}, {"abc", std::nullopt},
        {"", std::nullopt},       {"1e400", std::nullopt},        {"12;3", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(imodMoney::ReadAmount(QString::fromLatin1(c.text)), c.amount) << c.text;
    // FormatBalance groups the thousands and FormatAmount does not, so ReadAmount has to take both
    // "$1,234.50" and "$1234.50", with the minus sign standing before the dollar sign.
    EXPECT_EQ(imodMoney::FormatBalance(Currency(1234.5)), QStringLiteral("$1,234.50"));
    EXPECT_EQ(imodMoney::FormatAmount(Currency(-1234.5)), QStringLiteral("-$1234.50"));
    // Half a cent goes away from zero, as amounts are formatted.
    EXPECT_EQ(imodMoney::RoundToCents(Currency::fromRaw(1234550)), Currency(123.46));
    // Raw units are ten-thousandths, so -1234550 is -123.4550; rounding upwards would give -123.45
    // instead of -123.46.
    EXPECT_EQ(imodMoney::RoundToCents(Currency::fromRaw(-1234550)), Currency(-123.46));
}

TEST_F(Payments, PickListHasTheThreeFormsAndFamilyReferences)
{
    const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    // Ann becomes the family's contact because Tom's Family holds her ID; her own Family is not
    // set.
    setFamily(tom, ann);
    // Turns each entry into "text=ID" and sorts the result, so the test does not depend on the
    // order of the pick list.
    const auto texts = [](imodMoney::PayerListForm form) {
        QStringList t;
        for (const auto &[text, id] : imodMoney::PayerPickList(form))
            t << text + QLatin1Char('=') + QString::number(id);
        t.sort();
        return t;
    };
    const QString a = QString::number(ann), t = QString::number(tom);
    EXPECT_EQ(texts(imodMoney::PayerListForm::LastFirst),
              QStringList({"Lee, Ann (SID#" + a + ")=" + a, "Lee, Tom (SID#" + t + ")=" + t}));
    EXPECT_EQ(texts(imodMoney::PayerListForm::FirstLast),
              QStringList({"Ann Lee (SID#" + a + ")=" + a, "Tom Lee (SID#" + t + ")=" + t}));
    // The invoice form has one entry for the family, "F" and the contact's ID; Tom gets none of
    // his own.
    EXPECT_EQ(texts(imodMoney::PayerListForm::InvoiceRef), QStringList({"F" + a + "=" + a}));
    // The reference leads back to the contact as well as to the students whose Family holds the
    // contact's ID.
    EXPECT_EQ(imodMoney::FamilyReferenceStudents(ann), QList<qint32>({ann, tom}));
    EXPECT_EQ(imodMoney::StudentIdOfEntry(QStringLiteral("Lee, Ann (SID#42)")), 42);
    // 0 stands for a text without a marker, so callers can tell it from a student's ID.
    EXPECT_EQ(imodMoney::StudentIdOfEntry(QStringLiteral("Lee, Ann")), 0);
    // A name holding a marker does not move the number the text ends with.
    EXPECT_EQ(imodMoney::StudentIdOfEntry(QStringLiteral("Lee, Ann (SID#7) (SID#42)")), 42);
}

TEST_F(Payments, PayerRowsOfEachKind)
{
    // Builds one booking of each kind for a single student: paid in full, without ledger rows,
    // waiting, one-off, with its class gone, and a ledger row whose booking does not exist. The
    // two readings below then differ only in whether zero balances are hidden.
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 paid = bookInProgram(s, program);
    addRow({.booking = paid, .student = s, .type = "C", .charge = Currency(100)});
    // The row's type defaults to "P", so this payment of 100 brings the charge of 100 down to 0.
    addRow({.booking = paid, .student = s, .amount = Currency(100)});
    const qint32 noLedger = bookInProgram(s, program);
    const qint32 waiting = addBooking(addClass(program), s, QStringLiteral("Waiting"));
    // A class with program 0 belongs to no program; its row is expected to show "One-Off" in the
    // program's place.
    const qint32 oneOffClass = addClass(0);
    const qint32 oneOff = addBooking(oneOffClass, s);
    addRow({.booking = oneOff, .student = s, .type = "C", .charge = Currency(30)});
    const qint32 lostClass = addBooking(addClass(program), s);
    // Points the booking at a class that does not exist. The booking itself stays, so its row is
    // told apart from one whose booking is gone: "Deleted Class" against "Deleted Booking".
    exec(QStringLiteral("UPDATE Bookings SET ClassID = 99999 WHERE BookingID = %1").arg(lostClass));
    addRow({.booking = lostClass, .student = s, .type = "C", .charge = Currency(20)});
    addRow({.booking = 88888, .student = s, .type = "C", .charge = Currency(7)});

    const QString b = QStringLiteral("|Amy Ng|");
    // Hidden zero balances: only the groups that owe something.
    EXPECT_EQ(rowsOf(imodMoney::ReadPayerRows(s, true)),
              QStringList({QString::number(oneOff) + b + "One-Off|02/02/2026 04:30 PM|$30.00",
                           QString::number(lostClass) + b + "|Deleted Class|$20.00",
                           "88888" + b + "|Deleted Booking|$7.00"})
                  .join('\n'));
    // Shown: the paid booking and the one without ledger rows at 0, not the waiting one.
    const QString all = rowsOf(imodMoney::ReadPayerRows(s, false));
    EXPECT_TRUE(all.contains(QString::number(paid) + b + "Term 1|" +
                             imodClasses::GetBookingClassCaption(paid) + "|$0.00"))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QString::number(noLedger) + b + "Term 1|")) << all.toStdString();
    // A waiting booking without ledger rows is left out even when zero balances are shown, unlike
    // the other booking without any.
    EXPECT_FALSE(all.contains(QString::number(waiting) + b)) << all.toStdString();
    // Paid, without ledger rows, one-off, class gone and booking gone make five.
    EXPECT_EQ(imodMoney::ReadPayerRows(s, false).rows.size(), 5);
    // 30 + 20 + 7 = 57; the paid booking adds 100 - 100 = 0, so hiding it does not change the
    // balance.
    EXPECT_EQ(imodMoney::ReadPayerRows(s, true).balance, Currency(57));
}

// The joining fee is listed once, on its own row, beside the other rows of no booking and
// the student's bookings: the rows add up to the balance, which "Pay All" takes.
TEST_F(Payments, JoiningFeeAndBalanceDifferenceRows)
{
    // Each case gives the fee charged, the fee paid, another charge without a booking and a charge
    // on a booking. A fee of 50 paid with 60 leaves -10.00, and that credit is listed although
    // zero balances are hidden: only an exact zero is left out.
    const struct
    {
        const char *why;
        Currency feeCharge, feePaid, otherRow, booked;
        QStringList rows;
    } cases[] = {
        {"fee owing", Currency(50), Currency(20), Currency(), Currency(), {"Passport Fees|$30.00"}},
        {"fee credit", Currency(50), Currency(60), Currency(), Currency(),
         {"Passport Fees|-$10.00"}},
        {"fee beside another row of no booking", Currency(25), Currency(), Currency(5),
         Currency(), {"Deleted Booking|$5.00", "Passport Fees|$25.00"}},
        {"fee beside a booking", Currency(25), Currency(), Currency(), Currency(185),
         {"*|$185.00", "Passport Fees|$25.00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // A new student for each case keeps the rows of the cases before out of the balance, as
        // the ledger is not emptied in between.
        const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
        // PassportFee 1 is what marks a row as the joining fee; it has no booking, like the other
        // row below, and only this flag keeps the two apart.
        addRow({.student = s, .type = "C", .charge = c.feeCharge, .passportFee = 1});
        // A zero part writes no row at all, so the case tests a missing row and not a row of
        // nothing.
        if (c.feePaid != Currency())
            addRow({.student = s, .amount = c.feePaid, .passportFee = 1});
        if (c.otherRow != Currency())
            addRow({.student = s, .type = "C", .charge = c.otherRow});
        if (c.booked != Currency())
            addRow({.booking = bookInProgram(s, program), .student = s, .type = "C",
                    .charge = c.booked});
        const imodMoney::PayerRows payer = imodMoney::ReadPayerRows(s, true);
        QStringList rows;
        Currency sum;
        for (const auto &r : payer.rows) {
            // The class caption of a real booking is replaced by "*", since the cases cannot know
            // it beforehand. Rows without a booking keep their caption, which is what tells the
            // fee from a deleted booking.
            rows << (r.bookingId > 0 ? QStringLiteral("*") : r.caption) + QLatin1Char('|') +
                        imodMoney::FormatBalance(r.owing) +
                        (r.balanceDifference ? QStringLiteral("|diff") : QString());
            sum += r.owing;
        }
        EXPECT_EQ(rows, c.rows);
        // The listed rows must add up to the balance, and the next line checks both against the
        // amounts put in: for the last case 25 - 0 + 0 + 185 = 210.
        EXPECT_EQ(sum, payer.balance);
        EXPECT_EQ(sum, c.feeCharge - c.feePaid + c.otherRow + c.booked);
    }
}

TEST_F(Payments, ChecksRefuseInTheirOrderWithTheirOwnMessage)
{
    // Pat may receive payments and Sam may not; both have a password, so a refusal for the missing
    // right can be told from one for a wrong password.
    const QString pat = addEmployee(QStringLiteral("Pat"), QStringLiteral("Kerr"),
                                    QStringLiteral("PAT"), QStringLiteral("s3cret"), 1);
    const QString sam = addEmployee(QStringLiteral("Sam"), QStringLiteral("Ode"),
                                    QStringLiteral("SAM"), QStringLiteral("pw"), 0);
    // Two grid rows mean the header and one student. This request passes every check, and each
    // case below changes only what it tests.
    const imodMoney::PaymentRequest good{2,   QStringLiteral("Cash"), QStringLiteral("$10.00"),
                                         QStringLiteral("Pat Kerr"), pat, true,
                                         QStringLiteral("s3cret")};
    // Works on a copy, so a change made for one case does not reach the next.
    const auto with = [&](auto change) {
        imodMoney::PaymentRequest r = good;
        change(r);
        return r;
    };
    using R = imodMoney::PaymentRequest;
    using imodMoney::PaymentCheck;
    const struct
    {
        const char *why;
        R request;
        // The answers hold only the Yes or No a case depends on; plain message boxes are answered
        // in the loop. The titles list each box that appears, in order, so an extra question fails
        // the case as much as a missing one.
        QList<int> answers;
        PaymentCheck result;
        QStringList titles;
    } cases[] = {
        {"all good", good, {}, PaymentCheck::Passed, {}},
        {"header row only, nothing else chosen either",
         with([](R &r) { r.gridRows = 1, r.method = "(none)", r.employee = "(none)"; }), {},
         PaymentCheck::Refused, {"Oops!"}},
        {"no method and no employee: only the method", with([](R &r) {
             // Both are missing, yet one box appears: the checks stop at the first refusal, and
             // the method comes before the employee.
             r.method = "(none)", r.employee = "(none)";
         }),
         {}, PaymentCheck::Refused, {"Oops!"}},
        {"no number", with([](R &r) { r.amountText = "ten"; }), {}, PaymentCheck::Refused,
         {"Number Invalid"}},
        {"zero confirmed", with([](R &r) { r.amountText = ""; }), {ui::vbYes},
         PaymentCheck::Passed, {"Is this right?"}},
        {"negative refused", with([](R &r) { r.amountText = "-$5.00"; }), {ui::vbNo},
         PaymentCheck::Refused, {"Is this right?"}},
        {"a refund asks nothing", with([](R &r) { r.amountText = "-$5.00", r.method = "Refund"; }),
         {}, PaymentCheck::Passed, {}},
        {"a discount asks nothing", with([](R &r) { r.amountText = "0", r.method = "Discount"; }),
         {}, PaymentCheck::Passed, {}},
        {"refund in other letters asks",
         with([](R &r) { r.amountText = "-$5.00", r.method = "refund"; }), {ui::vbYes},
         PaymentCheck::Passed, {"Is this right?"}},
        {"no employee", with([](R &r) { r.employee = "(none)", r.employeeUserId = ""; }), {},
         PaymentCheck::Refused, {"Who was it?"}},
        {"wrong password", with([](R &r) { r.password = "S3CRET"; }), {},
         PaymentCheck::WrongPassword, {"Access Denied"}},
        {"preselected user with an empty password", with([](R &r) {
             // With no password asked for, the empty one is not compared, so the request passes on
             // the employee's right alone.
             r.passwordAsked = false, r.password = "";
         }),
         {}, PaymentCheck::Passed, {}},
        {"right password, no right", with([&](R &r) {
             // The password is right, so the checks get past it and refuse for the missing right.
             // The title is the same as for a wrong password, but the result is Refused and not
             // WrongPassword.
             r.employee = "Sam Ode", r.employeeUserId = sam, r.password = "pw";
         }),
         {}, PaymentCheck::Refused, {"Access Denied"}},
        {"preselected user without the right is still refused", with([&](R &r) {
             // The password left in the request is Pat's, not Sam's. It is not asked for, so the
             // refusal comes from the right, which is checked either way.
             r.employeeUserId = sam, r.passwordAsked = false;
         }),
         {}, PaymentCheck::Refused, {"Access Denied"}},
    };
    for (const auto &c : cases) {
        // A script for each case, so the boxes shown and the answers left over are counted for
        // that case only.
        ui::DialogScript s;
        for (int a : c.answers)
            s.answer(a);
        // Boxes beyond the listed answers only need OK. A case with one title and no answers gets
        // one OK; a case with one title and one answer gets none.
        for (int i = c.answers.size(); i < c.titles.size(); ++i)
            s.answer(ui::vbOK);
        Currency amount(99);
        EXPECT_EQ(imodMoney::CheckPaymentRequest(c.request, amount), c.result) << c.why;
        QStringList titles;
        for (const auto &box : s.shown())
            titles << box.title;
        EXPECT_EQ(titles, c.titles) << c.why;
        // An answer left over would mean that an expected box never appeared.
        EXPECT_EQ(s.pending(), 0) << c.why;
    }
    // "Oops!" and "Access Denied" each head more than one refusal, so the title alone does not
    // show which check spoke; the text and the icon are looked at here.
    ui::DialogScript s;
    s.answer(ui::vbOK);
    Currency amount;
    imodMoney::CheckPaymentRequest(with([](R &r) { r.gridRows = 1; }), amount);
    EXPECT_EQ(s.shown().at(0).text, QStringLiteral("There are no students in the grid to process."));
    s.answer(ui::vbOK);
    // The same script goes on, so this refusal is the second box shown, at index 1.
    imodMoney::CheckPaymentRequest(with([&](R &r) { r.employeeUserId = sam, r.password = "pw"; }),
                                   amount);
    EXPECT_EQ(s.shown().at(1).icon, ui::vbCritical);
    EXPECT_TRUE(s.shown().at(1).text.startsWith(
        QStringLiteral("The employee does not have the appropriate permissions")));
}

TEST_F(Payments, OverpaidRowsAskAndLeaveOneAuditRowEach)
{
    // The user ID is given in small letters here, while the audit row checked at the end holds
    // "PAT".
    addEmployee(QStringLiteral("Pat"), QStringLiteral("Kerr"), QStringLiteral("pat"),
                QString(), 1);
    using Row = imodMoney::AllocationRow;
    const struct
    {
        const char *why;
        // Each row holds the booking, the amount owing and the two amounts applied to it. 10 + 45
        // = 55 is above 50 and asks; 10 + 40 = 50 is not above it and does not. For a credit of
        // -5, even paying 0 is above the amount owing, so that row asks as well.
        QList<Row> rows;
        QList<int> answers;
        bool result;
        int auditRows;
    } cases[] = {
        {"10 + 45 on 50", {{7, Currency(50), Currency(10), Currency(45)}}, {ui::vbYes}, true, 1},
        {"10 + 40 on 50", {{7, Currency(50), Currency(10), Currency(40)}}, {}, true, 0},
        {"exactly owing", {{7, Currency(50), Currency(10), Currency(40)}}, {}, true, 0},
        {"a credit row paying nothing", {{7, Currency(-5), Currency(), Currency()}}, {ui::vbNo},
         false, 0},
        {"Yes twice",
         {{7, Currency(50), Currency(), Currency(60)}, {8, Currency(10), Currency(), Currency(11)}},
         {ui::vbYes, ui::vbYes}, true, 2},
        {"Yes then No: the first row stays logged",
         {{7, Currency(50), Currency(), Currency(60)}, {8, Currency(10), Currency(), Currency(11)}},
         {ui::vbYes, ui::vbNo}, false, 1},
    };
    for (const auto &c : cases) {
        // Emptied for each case, so the count below is that case's own.
        exec(QStringLiteral("DELETE FROM DeleteLog"));
        ui::DialogScript s;
        for (int a : c.answers)
            s.answer(a);
        // A No ends the check with false, but rows already accepted stay in the log: Yes and then
        // No leaves one audit row, and No alone leaves none.
        EXPECT_EQ(imodMoney::CheckAllocations(c.rows, QStringLiteral("pat")), c.result) << c.why;
        EXPECT_EQ(s.shown().size(), c.answers.size()) << c.why;
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM DeleteLog")), c.auditRows) << c.why;
        for (const auto &box : s.shown()) {
            EXPECT_EQ(box.title, QStringLiteral("Overpay?"));
            // The second button is the default, so pressing Enter does not choose the first.
            EXPECT_EQ(box.defaultButton, 2);
            EXPECT_EQ(box.text,
                      QStringLiteral("The payment and discount you applied is higher than the "
                                     "amount owing on a particular student.\r\nIf you process "
                                     "this payment, the student will have a credit balance."
                                     "\r\n\r\nDo you still want to process this payment?"));
        }
    }
    // The log still holds the last case: booking 7 was accepted and logged before booking 8 was
    // refused, so there is just one row to read.
    EXPECT_EQ(value(QStringLiteral("SELECT Record FROM DeleteLog")).toString(),
              QStringLiteral("Payment resulting in Credit balance for BKID 7"));
    EXPECT_EQ(value(QStringLiteral("SELECT Action FROM DeleteLog")).toString(),
              QStringLiteral("Credit Balance Payment"));
    EXPECT_EQ(value(QStringLiteral("SELECT UserID FROM DeleteLog")).toString(),
              QStringLiteral("PAT"));
}

TEST_F(Payments, EmptyLinesGoWhileMoreThanOneIsLeft)
{
    // Builds a line without a discount, so the amount to pay alone decides whether it counts as
    // empty.
    const auto line = [](int pay) { return PaymentLine{1, 1, "A", Currency(), Currency(pay)}; };
    // The result holds positions in the list, counted from 0: the empty line stands between 5 and
    // 7, at 1.
    EXPECT_EQ(imodMoney::EmptyLinesToDrop({line(5), line(0), line(7)}), QList<int>({1}));
    // With nothing but empty lines, one must stay, so the first goes and the last is kept; a
    // single empty line is not dropped at all.
    EXPECT_EQ(imodMoney::EmptyLinesToDrop({line(0), line(0)}), QList<int>({0}));
    EXPECT_EQ(imodMoney::EmptyLinesToDrop({line(0)}), QList<int>());
    PaymentLine discounted = line(0);
    discounted.discount = Currency(3);
    // A discount of 3 with nothing to pay is not an empty line, so only the second one goes.
    EXPECT_EQ(imodMoney::EmptyLinesToDrop({discounted, line(0)}), QList<int>({1}));
}

TEST_F(Payments, PayerTextNamesEachPayerOnce)
{
    // Makes one line per name with no amounts, because the payer text depends on the names alone.
    const auto names = [](QStringList list) {
        QList<PaymentLine> lines;
        for (const QString &n : list)
            lines.append({1, 1, n, Currency(), Currency()});
        return imodMoney::PayerText(lines);
    };
    // "Jo Lee" is also the start of "Jo Leeson". Names must be compared whole: a search for the
    // name within the text so far would lose the second payer here, though not in the other order
    // below.
    EXPECT_EQ(names({"Jo Leeson", "Jo Lee"}), QStringLiteral("Jo Leeson and Jo Lee"));
    EXPECT_EQ(names({"Jo Lee", "Jo Leeson"}), QStringLiteral("Jo Lee and Jo Leeson"));
    // Lines of the same payer are joined even when several are paid at once; the first appearance
    // sets the order.
    EXPECT_EQ(names({"Anna Lee", "Anna Lee", "Tom Lee"}), QStringLiteral("Anna Lee and Tom Lee"));
}

TEST_F(Payments, EachRowCarriesItsAccountTaxCodeAndTax)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 inProgram = bookInProgram(s, program);
    const qint32 oneOff = addBooking(addClass(0), s);
    const qint32 uncoded = addProgram(QStringLiteral("Holidays"));
    // Without a code of its own the program gives no tax, so the whole 40.00 is revenue, while the
    // row's TaxCode still falls back to the centre's "GST".
    exec(QStringLiteral("UPDATE Programs SET TaxCode = '' WHERE ProgramID = %1").arg(uncoded));
    const qint32 noCode = bookInProgram(s, uncoded);
    const qint32 other = addProgram(QStringLiteral("Term 2"));
    // A program with its own code and account: both must reach the row in place of the defaults.
    exec(QStringLiteral("UPDATE Programs SET TaxCode = 'FRE', RevenueAccount = '4-2000' WHERE "
                         "ProgramID = %1")
             .arg(other));
    const qint32 taxFree = bookInProgram(s, other);
    const struct
    {
        const char *why;
        qint32 booking;
        Currency pay;
        // For a booking the tax is a tenth of the amount paid: 33.33 gives 3.333, kept as 3.33.
        // For the joining fee the tax lies inside the amount: 20 x 0.1 / 1.1 = 1.81818, kept to
        // four places as 1.8182, which is 18182 raw units and not rounded to cents.
        Currency tax;
        const char *account, *taxCode;
        int passportFee;
    } cases[] = {
        {"55.00 at 10 per cent", inProgram, Currency(55), Currency(5.5), "4-1000", "GST", 0},
        {"33.33 rounded to cents", inProgram, Currency(33.33), Currency(3.33), "4-1000", "GST", 0},
        {"a negative amount", inProgram, Currency(-10), Currency(-1), "4-1000", "GST", 0},
        {"one-off class", oneOff, Currency(22), Currency(2.2), "4-9000", "GST", 0},
        {"a program without a tax code: its rate, the centre's code", noCode, Currency(40),
         Currency(), "4-1000", "GST", 0},
        {"program's own tax code", taxFree, Currency(40), Currency(), "4-2000", "FRE", 0},
        {"joining fee: the tax inside the amount paid", 0, Currency(20),
         Currency::fromRaw(18182), "4-5000", "GST", 1},
    };
    for (const auto &c : cases) {
        // The ledger is emptied so that the first row read below is the one this case wrote.
        exec(QStringLiteral("DELETE FROM Payments"));
        imodMoney::WritePayment({{{c.booking, s, QStringLiteral("Amy Ng"), Currency(), c.pay}},
                                 QStringLiteral("Cash"),
                                 QStringLiteral("Pat Kerr"),
                                 QString(),
                                 QStringLiteral("Auto#")});
        jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT * FROM Payments"));
        ASSERT_FALSE(rs.eof()) << c.why;
        EXPECT_EQ(vb::CCur(rs.value("GSTCollected")), c.tax) << c.why;
        // Revenue is what remains after tax: 55 - 5.50 = 49.50, and for the joining fee 20 -
        // 1.8182 = 18.1818.
        EXPECT_EQ(vb::CCur(rs.value("RevenueAmount")), c.pay - c.tax) << c.why;
        EXPECT_EQ(rs.value("RevenueAccount").toString(), QLatin1String(c.account)) << c.why;
        EXPECT_EQ(rs.value("TaxCode").toString(), QLatin1String(c.taxCode)) << c.why;
        // A line with booking 0 is written as the joining fee, so the flag follows from the
        // booking and is not passed in.
        EXPECT_EQ(rs.value("PassportFee").toInt(), c.passportFee) << c.why;
    }
}

TEST_F(Payments, APaymentWritesOneRowPerLineUnderOneReceipt)
{
    // A known counter lets the test name the receipt number taken, 41, and the next one, 42.
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 41"));
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    const qint32 b1 = bookInProgram(anna, program);
    const qint32 b2 = bookInProgram(tom, program);
    // Quotes, a semicolon, a hash and angle brackets must come back from the ledger exactly as
    // typed.
    const QString notes = QStringLiteral("O'Neil; paid #3 <b>&</b> \"cash\"");
    // Must stand before the write, since it hears only changes told while it exists.
    ovix::test::HeardChanges heard;
    const imodMoney::WrittenPayment written = imodMoney::WritePayment(
        {{{b1, anna, QStringLiteral("Anna Lee"), Currency(5), Currency(55)},
          {0, tom, QStringLiteral("Tom Lee"), Currency(), Currency(20)},
          {b2, tom, QStringLiteral("Tom Lee"), Currency(), Currency(22)}},
         QStringLiteral("Cash"),
         QStringLiteral("Pat Kerr"),
         notes,
         QStringLiteral("Auto#")});
    EXPECT_EQ(written.receiptNo, QStringLiteral("41"));
    EXPECT_EQ(nextReceiptNo(), 42);
    EXPECT_EQ(written.payer, QStringLiteral("Anna Lee and Tom Lee"));
    // Each line adds its class and " and ", and the joining fee adds an empty class, hence the
    // doubled "and". The last " and " is still there as well; ReceiptLabels takes it off.
    EXPECT_EQ(written.classes, QStringLiteral("Learn to Swim and  and Learn to Swim and "));
    // 5.50 + 1.8182 + 2.20 = 9.5182. The first part is a tenth of the 55 paid, so the discount of
    // 5 on that line does not change it.
    EXPECT_EQ(written.tax, Currency(5.5) + Currency::fromRaw(18182) + Currency(2.2));
    // The last line's booking, the kind of ID that OfferToConfirmBooking takes.
    EXPECT_EQ(written.lastBookingId, b2);
    // Whole seconds only, so the time handed back can equal the time read from each row below.
    EXPECT_EQ(written.time.time().msec(), 0);
    // Each row's class (none for the joining fee) and student hear of it once.
    QList<qint32> classes{imodEnrolments::GetBookingClassID(b1),
                          imodEnrolments::GetBookingClassID(b2)};
    // The changes heard are compared in rising order of ID, so the expected classes are put in
    // that order too. Tom has two rows but is heard once.
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(heard.classes(), classes);
    EXPECT_EQ(heard.students(), (QList<qint32>{anna, tom}));

    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT * FROM Payments ORDER BY PaymentID"));
    QStringList got;
    for (; !rs.eof(); rs.moveNext()) {
        EXPECT_EQ(rs.value("Time").toDateTime(), written.time);
        EXPECT_EQ(rs.value("Notes").toString(), notes);
        EXPECT_EQ(rs.value("Type").toString(), QStringLiteral("P"));
        EXPECT_EQ(rs.value("Method").toString(), QStringLiteral("Cash"));
        EXPECT_EQ(rs.value("AuthorisedBy").toString(), QStringLiteral("Pat Kerr"));
        // Comes from the bank link that SetUp stores for Cash; the payment itself names only the
        // method.
        EXPECT_EQ(rs.value("DepositAccount").toString(), QStringLiteral("1-1100"));
        EXPECT_EQ(rs.value("Date").toDateTime().date(), QDate::currentDate());
        // DiscountGST is 0 even on Anna's row, which carries a discount of 5.
        for (const char *zero : {"DiscountGST", "ChargeAmount", "ChargeGST"})
            EXPECT_EQ(vb::CCur(rs.value(zero)), Currency()) << zero;
        for (const char *zero : {"Banked", "SessionNo", "AttendanceID"})
            EXPECT_EQ(rs.value(zero).toInt(), 0) << zero;
        // Gathers booking, student, payer, receipt number, amount and discount, so one comparison
        // covers the rows, their order and the shared receipt number.
        got << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(rs.value("BookingID").toInt())
                   .arg(rs.value("SID").toInt())
                   .arg(rs.value("ReceivedFrom").toString(), rs.value("ReceiptNo").toString(),
                        vb::CCur(rs.value("Amount")).toString(),
                        vb::CCur(rs.value("DiscountAmount")).toString());
    }
    EXPECT_EQ(got, QStringList({QStringLiteral("%1|%2|Anna Lee|41|55|5").arg(b1).arg(anna),
                                QStringLiteral("0|%1|Tom Lee|41|20|0").arg(tom),
                                QStringLiteral("%1|%2|Tom Lee|41|22|0").arg(b2).arg(tom)}));
}

// A payment taken as midnight passes belongs to one day: each row is dated the day of the
// payment's time, so that the day's lists show the receipt whole.
TEST_F(Payments, APaymentTakenAsMidnightPassesIsDatedOnOneDay)
{
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    const qint32 b1 = bookInProgram(anna, program);
    const qint32 b2 = bookInProgram(tom, program);
    // Puts the real clock back on every way out of the test, a thrown exception included. The
    // clock set below refers to a local variable and must not be read after the test ends.
    struct ClockBack
    {
        ~ClockBack() { core::SetClock({}); }
    } clockBack;
    // The first reading is the last second of a month, every later one the next day.
    bool read = false;
    // Only the first reading falls on 31 March. A row dated by a second reading would get 1 April
    // and differ from the rest of its receipt.
    core::SetClock([&read] {
        const bool first = !read;
        read = true;
        return first ? QDateTime(QDate(2027, 3, 31), QTime(23, 59, 59))
                     : QDateTime(QDate(2027, 4, 1), QTime(0, 0, 1));
    });
    const imodMoney::WrittenPayment written = imodMoney::WritePayment(
        {{{b1, anna, QStringLiteral("Anna Lee"), Currency(), Currency(55)},
          {0, tom, QStringLiteral("Tom Lee"), Currency(), Currency(20)},
          {b2, tom, QStringLiteral("Tom Lee"), Currency(), Currency(22)}},
         QStringLiteral("Cash"),
         QStringLiteral("Pat Kerr"),
         QString(),
         QStringLiteral("Auto#")});
    // The day comes from the payment's own time and not from a fixed date, so the test asks for
    // agreement and does not care which reading was used.
    const QDate day = written.time.date();
    jet::Recordset rs(Global::DbConnection(),
                      QStringLiteral("SELECT [Time], [Date] FROM Payments ORDER BY PaymentID"));
    int rows = 0;
    for (; !rs.eof(); rs.moveNext(), ++rows) {
        EXPECT_EQ(rs.value("Time").toDateTime().date(), day) << rows;
        EXPECT_EQ(rs.value("Date").toDateTime().date(), day) << rows;
    }
    // Without this count, an empty ledger would pass the loop above unnoticed.
    EXPECT_EQ(rows, 3);
}

TEST_F(Payments, TheReceiptNumberIsTypedOrTaken)
{
    // 70000 is beyond a 16-bit integer, so the counter has to be read and raised in a wider type.
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 70000"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const struct
    {
        const char *box;
        const char *receipt;
        // The cases run in order on one counter. A typed number leaves it at 70000, "Auto#" takes
        // 70000, the empty box takes 70001, and the last typed text leaves it at 70002.
        int next;
    } cases[] = {{"A-17", "A-17", 70000},
                 {"Auto#", "70000", 70001},
                 {"", "70001", 70002},
                 {"7'; DROP TABLE Payments; --#<i>", "7'; DROP TABLE Payments; --#<i>", 70002}};
    for (const auto &c : cases) {
        const auto w = imodMoney::WritePayment({{{0, s, QStringLiteral("Amy Ng"), Currency(), Currency(1)}},
                                                QStringLiteral("Cash"), QStringLiteral("Pat Kerr"),
                                                QString(), QString::fromLatin1(c.box)});
        EXPECT_EQ(w.receiptNo, QLatin1String(c.receipt));
        // Looks at the row just written, since the number returned and the number stored could
        // differ. The text with a quote and a semicolon must be stored as typed, letter for
        // letter.
        EXPECT_EQ(value(QStringLiteral("SELECT ReceiptNo FROM Payments WHERE PaymentID = (SELECT "
                                       "Max(PaymentID) FROM Payments)"))
                      .toString(),
                  QLatin1String(c.receipt));
        EXPECT_EQ(nextReceiptNo(), c.next) << c.box;
    }
}

// A receipt's rows are reversed and copied together: a typed number another payment holds would
// take that payment along. One the counter will reach is taken, and the counter passes over it.
TEST_F(Payments, ATypedReceiptNumberTheLedgerHoldsIsRefusedBeforeAnythingIsWritten)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 41"));
    // The checks and the write below use this method, so it needs a bank link of its own beside
    // the one for Cash.
    exec(QStringLiteral(
        "INSERT INTO BankLink (PaymentType, Account) VALUES ('Receipt Book', '1-1100')"));
    const qint32 anna = addStudent(QStringLiteral("Anna"), QStringLiteral("Lee"));
    const qint32 tom = addStudent(QStringLiteral("Tom"), QStringLiteral("Lee"));
    // Writes a joining fee of 10.00; only the student and the receipt box vary.
    const auto pay = [&](qint32 student, const QString &box) {
        return imodMoney::WritePayment(
            {{{0, student, QStringLiteral("Somebody"), Currency(), Currency(10)}},
             QStringLiteral("Receipt Book"),
             QStringLiteral("Pat Kerr"),
             QString(),
             box});
    };
    // These two payments put "41" and "B-17" into the ledger and move the counter to 42, which the
    // cases below start from.
    ASSERT_EQ(pay(anna, QStringLiteral("Auto#")).receiptNo, QStringLiteral("41"));
    ASSERT_EQ(pay(anna, QStringLiteral("B-17")).receiptNo, QStringLiteral("B-17"));
    const QString again =
        QStringLiteral(" Please enter the number of this payment's receipt from the receipt book.");
    const struct
    {
        const char *box;
        // Numbers are compared as text without regard to capitals: "b-17" meets the stored "B-17",
        // while "042" is not the same as "42". The message repeats the number as it was typed.
        QString fault; // empty: taken as typed
    } cases[] = {
        {"41", QStringLiteral("Receipt number 41 is already used in the ledger.") + again},
        {"b-17", QStringLiteral("Receipt number b-17 is already used in the ledger.") + again},
        {"reversal", QStringLiteral("\"reversal\" marks the program's own rows in the ledger and "
                                    "cannot be a receipt number.") +
                         again},
        {"Charge", QStringLiteral("\"Charge\" marks the program's own rows in the ledger and "
                                  "cannot be a receipt number.") +
                       again},
        {"Auto#", {}},
        {"", {}},
        {"40", {}},  // passed by the counter, used by nobody
        {"042", {}}, // another text than the counter's 42
        {"B-18", {}},
        {"42", {}},          // the counter's next: passed over once typed
        {"90000", {}},       // a paper book numbered above the counter
        {"99999999999", {}}, // beyond any number the counter hands out
    };
    // Taken after the two payments, so each refusal can be shown to have added nothing.
    const qint32 before = count(QStringLiteral("SELECT * FROM Payments"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        const QString box = QString::fromLatin1(c.box);
        EXPECT_EQ(imodMoney::TypedReceiptNoFault(box), c.fault);
        // Told by the checks before the payment, and refused again inside its write.
        imodMoney::PaymentRequest request{2, QStringLiteral("Receipt Book"),
                                          QStringLiteral("$10.00"), QStringLiteral("(none)")};
        // The request names no employee on purpose: a number that is taken goes on to the employee
        // check, so exactly one box appears either way. It also shows that the receipt number is
        // checked before the employee.
        request.receiptBox = box;
        ui::DialogScript script;
        script.answer(ui::vbOK);
        Currency amount;
        imodMoney::CheckPaymentRequest(request, amount);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].text,
                  c.fault.isEmpty() ? QStringLiteral("You have not chosen an authorising employee. "
                                                     "Please select your name from the list.")
                                    : c.fault);
        // An accepted number is not written here, which keeps the ledger and the counter the same
        // for the cases that follow.
        if (c.fault.isEmpty())
            continue;
        try {
            pay(tom, box);
            // Reached only when the write did not throw, which means that a refused number was
            // taken.
            ADD_FAILURE() << "written";
        } catch (const imodMoney::ReceiptNoRefused &refused) {
            EXPECT_EQ(refused.message, c.fault);
        }
        EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), before);
        // A refusal must not use up a number: the counter still stands where the two payments left
        // it.
        EXPECT_EQ(nextReceiptNo(), 42);
    }
    // The typed 42 is the very number the counter would give next. The following automatic receipt
    // therefore gets 43, and a single row holds 42.
    ASSERT_EQ(pay(tom, QStringLiteral("42")).receiptNo, QStringLiteral("42"));
    EXPECT_EQ(pay(tom, QStringLiteral("Auto#")).receiptNo, QStringLiteral("43"));
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments WHERE ReceiptNo = '42'")), 1);
}

TEST_F(Payments, AFailureHalfWayLeavesNoRowAndTheReceiptCounterAsItWas)
{
    exec(QStringLiteral("UPDATE CentreInfo SET NextReceiptNo = 500"));
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // The trigger lets the first insert through, as the ledger is empty then, and stops the
    // second. The failure thus comes when one row has already been written.
    runSqlite("CREATE TRIGGER FailSecond BEFORE INSERT ON Payments WHEN (SELECT Count(*) FROM "
              "Payments) >= 1 BEGIN SELECT RAISE(ABORT, 'blocked'); END;");
    ovix::test::HeardChanges heard;
    EXPECT_ANY_THROW(imodMoney::WritePayment(
        {{{0, s, QStringLiteral("Amy Ng"), Currency(), Currency(1)},
          {0, s, QStringLiteral("Amy Ng"), Currency(), Currency(2)}},
         QStringLiteral("Cash"), QStringLiteral("Pat Kerr"), QString(), QStringLiteral("Auto#")}));
    // No rows at all means that the first one was undone with the second, and the receipt number
    // is free again as well.
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Payments")), 0);
    EXPECT_EQ(nextReceiptNo(), 500);
    // A write that was rolled back must not be told to anyone.
    EXPECT_TRUE(heard.students().isEmpty());
}

TEST_F(Payments, TheLastRowsTentativeBookingIsOfferedAndAConfirmationIsTold)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 c = addClass(program);
    ovix::test::HeardChanges heard;
    // No comes first: nothing may be heard after it, so what is heard after Yes belongs to that
    // one confirmation. Each round uses a new booking, as the status would otherwise carry over.
    for (int answer : {ui::vbNo, ui::vbYes}) {
        const qint32 b = addBooking(c, s, QStringLiteral("Tentative"));
        script->answer(answer);
        imodMoney::OfferToConfirmBooking(b);
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Change Status?"));
        EXPECT_EQ(imodEnrolments::GetBookingStatus(b),
                  answer == ui::vbYes ? QStringLiteral("Confirmed") : QStringLiteral("Tentative"));
        EXPECT_EQ(heard.classes(), answer == ui::vbYes ? QList<qint32>{c} : QList<qint32>{});
        EXPECT_EQ(heard.students(), answer == ui::vbYes ? QList<qint32>{s} : QList<qint32>{});
    }
    // Forgets the confirmation above, so the last check sees only the two calls that should do
    // nothing.
    heard.clear();
    const int shown = script->shown().size();
    // Booking 0 is what a joining fee row carries. It has no status to change, and a booking
    // already confirmed needs no question, so neither may show a box.
    imodMoney::OfferToConfirmBooking(0);
    imodMoney::OfferToConfirmBooking(addBooking(c, s, QStringLiteral("Confirmed")));
    EXPECT_EQ(script->shown().size(), shown);
    EXPECT_TRUE(heard.students().isEmpty());
}

// A confirmation the data file refuses is told, after the write was rolled back, in words
// that name what failed and what was kept; the booking stays Tentative.
TEST_F(Payments, ARefusedConfirmationIsToldAndTheBookingStaysTentative)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = addBooking(addClass(program), s, QStringLiteral("Tentative"));
    // Stops updates of Bookings but not inserts or reads, so the booking can still be read and
    // only the change of its status fails.
    runSqlite("CREATE TRIGGER NoConfirm BEFORE UPDATE ON Bookings BEGIN SELECT RAISE(ABORT, "
              "'refused'); END;");
    ovix::test::HeardChanges heard;
    // Two boxes are expected: Yes answers the question, OK closes the message about the failure.
    script->answer(ui::vbYes).answer(ui::vbOK);
    imodMoney::OfferToConfirmBooking(b);
    ASSERT_EQ(script->shown().size(), 2);
    const ui::ShownDialog told = script->shown().last();
    EXPECT_EQ(told.title, QStringLiteral("Change Status?"));
    EXPECT_EQ(told.icon, ui::vbExclamation);
    EXPECT_TRUE(told.text.startsWith(
        QStringLiteral("The booking's status could not be changed to Confirmed: ")))
        << qPrintable(told.text);
    // The trigger's own text has to appear in the message, so the user sees the data file's
    // reason.
    EXPECT_TRUE(told.text.contains(QStringLiteral("refused"))) << qPrintable(told.text);
    EXPECT_TRUE(told.text.endsWith(
        QStringLiteral("). The payment is saved; the booking stays Tentative.")))
        << qPrintable(told.text);
    // No transaction was open while the box was on screen, so the data file was not held while
    // waiting for the user.
    EXPECT_EQ(told.transactionLevel, 0);
    EXPECT_EQ(imodEnrolments::GetBookingStatus(b), QStringLiteral("Tentative"));
    EXPECT_TRUE(heard.students().isEmpty());
}

TEST_F(Payments, ReceiptLabelsOfTwoBookingRows)
{
    imodMoney::WrittenPayment w;
    w.receiptNo = QStringLiteral("41");
    w.payer = QStringLiteral("Anna Lee and Tom Lee");
    // Ends with the " and " that WritePayment leaves behind; the labels must show "Learn to Swim
    // and Squad" without it.
    w.classes = QStringLiteral("Learn to Swim and Squad and ");
    // 55 x 0.1 + 22 x 0.1 = 5.50 + 2.20 = 7.70, the tax shown in both tax labels; the total of
    // 77.00 is passed in separately below.
    w.tax = imodMoney::BookingRowTax(Currency(55), 0.1) + imodMoney::BookingRowTax(Currency(22), 0.1);
    const auto labels = imodMoney::ReceiptLabels(w, QStringLiteral("Cash"), QStringLiteral("Pat Kerr"),
                                                 Currency(77), QStringLiteral("$3.00"),
                                                 QDate(2026, 3, 9));
    QStringList got;
    for (const auto &[name, text] : labels)
        got << name + QLatin1Char('=') + text;
    // The list is compared in order and as a whole, so a label that is added, renamed or moved
    // fails here. The office labels repeat the date, classes, amount and receipt number of the
    // payer's part.
    EXPECT_EQ(got, QStringList({"lblHeading=Cash",
                                "txtReceivedFrom=Anna Lee and Tom Lee",
                                "lblFor=For Learn to Swim and Squad Classes",
                                "lblDate=09/03/2026",
                                "lblReceiptNo=Receipt #41",
                                "lblAmount=Amount Paid $77.00",
                                "lblOfficeDate=09/03/2026",
                                "lblOfficeFor=For Learn to Swim and Squad Classes",
                                "lblOfficeAmount=Amount Paid $77.00",
                                "lblOfficeReceiptNo=Receipt #41",
                                "lblMethod=Cash",
                                "lblGST=This payment includes $7.70 in tax",
                                "lblGST2=This payment includes $7.70 in tax",
                                "txtStaffName=Pat Kerr",
                                "lblBalance=Balance Still Outstanding: $3.00"}));
}

