/*
 * Checks the sums that imodMoney works out from ledger rows: what a booking has paid, what a
 * student or family owes, and how a program or a date limits that. The tests build students,
 * programs, bookings and rows through the fixture, call a function and compare the exact currency
 * result. Charges raise a balance; payments and discounts, together with the discount's tax, lower
 * it. Where several rows compete, their amounts differ so much that one wrongly counted or left
 * out shows in the total.
 */
#include "moneyfixture.h"

#include "money/imodmoney.h"
#include "platform/vb/error.h"

#include <functional>

using Balances = LedgerTest;

namespace {
// A Currency holds ten-thousandths of a unit as its raw integer, so a cent is 100 raw units:
// cents(30) is raw 3000, or 0.30. Building from integers keeps floating point out of the expected
// values.
vb::Currency cents(qint64 c)
{
    return vb::Currency::fromRaw(c * 100);
}
} // namespace

TEST_F(Balances, PaidForBookingIsPaymentsAndDiscountsWithoutCharges)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = bookInProgram(s, addProgram(QStringLiteral("Term 1")));
    addRow({.booking = b, .student = s, .type = QStringLiteral("C"), .charge = vb::Currency(100)});
    addRow({.booking = b, .student = s, .amount = vb::Currency(60)});
    // 60 paid plus 10 discount plus 1 discount tax gives 71; the 100 charged has no part in it.
    addRow({.booking = b, .student = s, .discount = vb::Currency(10),
            .discountTax = vb::Currency(1)});
    EXPECT_EQ(imodMoney::GetPaidForBooking(b), vb::Currency(71));
    // No row carries this booking number, and the result is then a plain zero, not an error.
    EXPECT_EQ(imodMoney::GetPaidForBooking(b + 1), vb::Currency());
}

TEST_F(Balances, PassportFeeTotalsCountOnlyMarkedRows)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    addRow({.student = s, .type = QStringLiteral("C"), .charge = vb::Currency(40)});
    EXPECT_EQ(imodMoney::GetPassportFeeTotals(s), vb::Currency());
    addRow({.student = s, .amount = vb::Currency(25), .passportFee = 1});
    // Just the marked payment counts, and as money received: 0 charged less 25 paid is -25.
    // Counting the unmarked 40 charge as well would have given 15.
    EXPECT_EQ(imodMoney::GetPassportFeeTotals(s), vb::Currency(-25));
}

// Rows of the contact, a family member, and a student of no family; the rows
// dated 8 March count as at 10 March, those dated 9 March do not.
TEST_F(Balances, AccountBalancesCountTheFamilyOnlyWhenAsked)
{
    const qint32 contact = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Lee"));
    const qint32 stranger = addStudent(QStringLiteral("Cy"), QStringLiteral("Ho"));
    setFamily(member, contact);
    const QDate counted(2026, 3, 8), late(2026, 3, 9), asAt(2026, 3, 10);
    // The tax is a tenth of the amount and does not enter the balance: a charge of 10 counts as 10
    // owing, and as 1.00 in the tax figure.
    auto charge = [this](qint32 s, int amount, const QDate &day) {
        addRow({.student = s, .type = QStringLiteral("C"), .charge = vb::Currency(amount),
                .chargeTax = vb::Currency(amount) / vb::Currency(10), .date = day});
    };
    charge(contact, 10, counted);
    charge(contact, 1000, late);
    charge(member, 20, counted);
    charge(member, 2000, late);
    charge(stranger, 40, counted);
    addRow({.student = contact, .amount = vb::Currency(3), .taxCollected = cents(30),
            .date = counted});

    // As at 10 March the contact owes 10 - 3 = 7, and 27 with the member's 20. The totals add the
    // late rows: 7 + 1000 = 1007, then 1007 + 20 + 2000 = 3027. The tax is 1.00 - 0.30 = 0.70, and
    // 2.70 with the member's 2.00.
    const struct
    {
        const char *what;
        std::function<vb::Currency(qint32, bool)> balance;
        vb::Currency own;
        vb::Currency family;
    } cases[] = {
        {"as at", [&](qint32 id, bool f) { return imodMoney::GetBalanceAsAt(id, asAt, f); },
         vb::Currency(7), vb::Currency(27)},
        {"total", [](qint32 id, bool f) { return imodMoney::GetTotalBalance(id, f); },
         vb::Currency(1007), vb::Currency(3027)},
        {"tax as at", [&](qint32 id, bool f) { return imodMoney::GetGstOwingAsAt(id, asAt, f); },
         cents(70), cents(270)},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.balance(contact, false), k.own);
        EXPECT_EQ(k.balance(contact, true), k.family);
        // A student of no family gets the same with either flag.
        EXPECT_EQ(k.balance(stranger, true), k.balance(stranger, false));
        // Without this the comparison above could pass on two zeros; the stranger's 40 charge
        // makes each of the three figures non-zero.
        EXPECT_NE(k.balance(stranger, false), vb::Currency());
        EXPECT_EQ(k.balance(stranger + 100, true), vb::Currency());
    }
}

TEST_F(Balances, ProgramBalanceSplitsTheRowsByTheirBookingsProgram)
{
    const qint32 contact = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Lee"));
    setFamily(member, contact);
    const qint32 two = addProgram(QStringLiteral("Two"));
    const qint32 three = addProgram(QStringLiteral("Three"));
    const qint32 five = addProgram(QStringLiteral("Five"));
    auto charge = [this](qint32 s, qint32 booking, int amount) {
        addRow({.booking = booking, .student = s, .type = QStringLiteral("C"),
                .charge = vb::Currency(amount)});
    };
    charge(contact, bookInProgram(contact, two), 10);
    // Kept in a variable because the charge and the payment must share one booking: 20 - 5 leaves
    // 15 for this program.
    const qint32 inThree = bookInProgram(contact, three);
    charge(contact, inThree, 20);
    addRow({.booking = inThree, .student = contact, .amount = vb::Currency(5)});
    charge(contact, bookInProgram(contact, five), 40);
    charge(contact, 0, 80); // no booking, no program
    charge(member, bookInProgram(member, two), 100);
    charge(member, bookInProgram(member, three), 200);
    charge(member, 0, 800);

    // The other programs give 10 + 40 for the contact and 100 for the member. The 80 and the 800
    // have no booking, hence no program, and fall out of both comparisons, so the two results do
    // not add up to the full balance.
    EXPECT_EQ(imodMoney::GetProgramBalance(contact, three, QStringLiteral("<>")),
              vb::Currency(10 + 40 + 100));
    EXPECT_EQ(imodMoney::GetProgramBalance(contact, three, QStringLiteral("=")),
              vb::Currency(15 + 200));
    // The member alone: the family part finds no one whose Family is the member.
    EXPECT_EQ(imodMoney::GetProgramBalance(member, three, QStringLiteral("<>")),
              vb::Currency(100));
}

// What a statement of some programs brings forward: the holder's and the family's rows on
// every other program; rows without a program in none.
TEST_F(Balances, BalanceOutsideProgramsLeavesOutTheListAndRowsWithoutAProgram)
{
    const qint32 contact = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
    const qint32 member = addStudent(QStringLiteral("Ben"), QStringLiteral("Lee"));
    const qint32 stranger = addStudent(QStringLiteral("Cy"), QStringLiteral("Ho"));
    setFamily(member, contact);
    const qint32 two = addProgram(QStringLiteral("Two"));
    const qint32 three = addProgram(QStringLiteral("Three"));
    const qint32 five = addProgram(QStringLiteral("Five"));
    auto charge = [this](qint32 s, qint32 booking, int amount) {
        addRow({.booking = booking, .student = s, .type = QStringLiteral("C"),
                .charge = vb::Currency(amount)});
    };
    charge(contact, bookInProgram(contact, two), 10);
    charge(contact, bookInProgram(contact, three), 20);
    charge(contact, 0, 80); // no booking, no program
    charge(member, bookInProgram(member, five), 100);
    // A booking whose program is 0 differs from a row with no booking: it counts as one more
    // program unless 0 is in the list. The discount and its tax lower the balance by 4.40.
    addRow({.booking = bookInProgram(member, 0), .student = member, .discount = vb::Currency(4),
            .discountTax = cents(40)});
    charge(stranger, bookInProgram(stranger, two), 1000);

    // Leaving out Three gives 10 + 100 - 4.40 = 105.60. Adding 0 to the list drops the discount
    // row too, giving 110. Listing the four programs in use leaves zero, while the unused 99
    // excludes no row, so 130 - 4.40 = 125.60 remains. The 80 without a booking and the stranger's
    // 1000 appear in none of the results.
    const struct
    {
        QList<qint32> programs;
        vb::Currency balance;
    } cases[] = {
        {{three}, vb::Currency(10 + 100) - cents(440)},
        {{three, 0}, vb::Currency(10 + 100)},
        {{two, three, five, 0}, vb::Currency()},
        {{99}, vb::Currency(10 + 20 + 100) - cents(440)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imodMoney::GetBalanceOutsidePrograms(contact, c.programs), c.balance)
            << c.programs.size();
    // An empty list is an error and is not read as "leave nothing out", so a caller must have at
    // least one program before calling.
    EXPECT_THROW(imodMoney::GetBalanceOutsidePrograms(contact, {}), vb::Error);
}

TEST_F(Balances, ProgramBalanceRefusesAnyOtherComparison)
{
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    // The whole text must match an accepted operator: one that begins with "=" and goes on is
    // refused like the rest.
    for (const char *op : {"<", ">=", "", "= 1 OR 1", "=="}) {
        SCOPED_TRACE(op);
        try {
            imodMoney::GetProgramBalance(s, 3, QString::fromLatin1(op));
            // Reached only when nothing was thrown; without it an accepted operator would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
}

TEST_F(Balances, NetsAreExactToTheCent)
{
    // In binary floating point 0.3 - 0.1 - 0.2 leaves about -2.8e-17, which is not equal to zero.
    // The same three amounts are checked through stored rows and through NetOwing directly.
    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    addRow({.student = s, .type = QStringLiteral("C"), .charge = cents(30)});
    addRow({.student = s, .amount = cents(10)});
    addRow({.student = s, .discount = cents(20)});
    EXPECT_EQ(imodMoney::GetTotalBalance(s, true), vb::Currency());
    EXPECT_EQ(imodMoney::NetOwing(cents(30), cents(10), cents(20), vb::Currency()),
              vb::Currency());
}

// The row that clears a booking's balance nets it, and its tax, to exactly 0.
TEST_F(Balances, AClearingChargeNetsTheBookingToZero)
{
    // The clearing charge is the balance with its sign turned, and its tax is that charge times
    // the rate: -55 x 0.1 = -5.50, or -550 cents.
    const imodMoney::ChargeAndTax clear = imodMoney::ClearingCharge(vb::Currency(55), 0.1);
    EXPECT_EQ(clear.charge, vb::Currency(-55));
    EXPECT_EQ(clear.tax, cents(-550));

    const qint32 s = addStudent(QStringLiteral("Amy"), QStringLiteral("Ng"));
    const qint32 b = bookInProgram(s, addProgram(QStringLiteral("Term 1")));
    addRow({.booking = b, .student = s, .type = QStringLiteral("C"), .charge = vb::Currency(100),
            .chargeTax = vb::Currency(10)});
    addRow({.booking = b, .student = s, .amount = vb::Currency(45), .taxCollected = cents(450)});
    // 100 charged less 45 paid leaves 55, and tax of 10.00 less 4.50 leaves 5.50. A clearing row
    // of -55 and -5.50 brings both to zero, which works because the payment's tax is a tenth of
    // it, like the charge's.
    const vb::Currency net = imodMoney::GetTotalBalance(s, false);
    ASSERT_EQ(net, vb::Currency(55));
    const imodMoney::ChargeAndTax row = imodMoney::ClearingCharge(net, 0.1);
    addRow({.booking = b, .student = s, .type = QStringLiteral("C"), .charge = row.charge,
            .chargeTax = row.tax});
    EXPECT_EQ(imodMoney::GetTotalBalance(s, false), vb::Currency());
    EXPECT_EQ(imodMoney::GetGstOwingAsAt(s, QDate(2026, 12, 31), false), vb::Currency());
}
