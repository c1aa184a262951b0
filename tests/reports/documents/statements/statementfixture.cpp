/*
 * Fills the test database with a fixed set of students, bookings and ledger rows, and keeps a copy
 * of the facts in memory to compute what a statement should show. Each row given to ledger goes
 * both into the database and into entries, while familyOf and nameOf hold the links and names. The
 * expected rows and sums all come from that copy through holderEntries, so they never read back
 * what the reports query. The remaining helpers format money as the page does and take a written
 * page apart into cells for comparison.
 */
#include "statementfixture.h"

#include "core/centresettings.h"
#include "core/sqlquote.h"
#include "platform/vb/convert.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {
// A raw Currency counts ten-thousandths, so a cent is 100 raw units: cents(455) is raw 45500, or
// 4.55.
vb::Currency cents(qint64 c)
{
    return vb::Currency::fromRaw(c * 100);
}
} // namespace

void StatementTest::SetUp()
{
    LedgerTest::SetUp();
    Global::CentreSettings().setSettings(CentreSettingIds::ShowBalOtherPrograms, 1);
    term1 = addProgram(QStringLiteral("Term 1"));
    term2 = addProgram(QStringLiteral("Term 2"));
    contact = person(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Ann & Bob Lee"),
                     QStringLiteral("1 Pool St"));
    zoe = person(QStringLiteral("Zoe"), QStringLiteral("Lee"), QStringLiteral("Zoe's Dad"),
                 QStringLiteral("2 Beach Rd"));
    ben = person(QStringLiteral("Ben"), QStringLiteral("Lee"), QStringLiteral("Ben's Mum"),
                 QStringLiteral("4 Bay Rd"));
    cy = person(QStringLiteral("Cy"), QStringLiteral("Ho"), QStringLiteral("Cy Ho"),
                QStringLiteral("3 Lake Ave"));
    otherContact = person(QStringLiteral("Di"), QStringLiteral("Fox"), QStringLiteral("Di Fox"),
                          QStringLiteral("5 Hill St"));
    otherMember = person(QStringLiteral("Eve"), QStringLiteral("Fox"), QStringLiteral("Di Fox"),
                         QStringLiteral("5 Hill St"));
    for (const qint32 member : {zoe, ben})
        setFamily(member, contact);
    setFamily(otherMember, otherContact);
    // Must mirror the setFamily calls above, since the expected sums read only this map. 0 marks
    // someone without a contact above them, and an id missing from the map reads as 0 too.
    familyOf = {{contact, 0}, {zoe, contact}, {ben, contact}, {cy, 0}, {otherContact, 0},
                {otherMember, otherContact}};

    classMonday = addClass(term1, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30);
    classTuesday = addClass(term1, QStringLiteral("Level 2"), QStringLiteral("Tuesday"), 9, 5);
    classTerm2 = addClass(term2, QStringLiteral("Level 3"), QStringLiteral("Wednesday"), 17, 0);
    // Program 0 is a real choice here, distinct from NoProgram: its rows are listed when a test
    // asks for program 0.
    classOneOff = addClass(0, QStringLiteral("Holiday Camp"), QStringLiteral("Friday"), 10, 0);
    // The Tuesday class starts first.
    exec(QStringLiteral("UPDATE Classes SET StartDate = #2026-01-26# WHERE ClassID = ") +
         Global::SqlNumber(classTuesday));
    zoeMonday = addBooking(classMonday, zoe);
    zoeTuesday = addBooking(classTuesday, zoe, QStringLiteral("Tentative"));
    benTuesday = addBooking(classTuesday, ben);
    benTerm2 = addBooking(classTerm2, ben);
    annTuesday = addBooking(classTuesday, contact);
    benWaiting = addBooking(classMonday, ben, QStringLiteral("Waiting"));
    cyMonday = addBooking(classMonday, cy);
    zoeOneOff = addBooking(classOneOff, zoe);
    addBooking(classMonday, otherMember, QStringLiteral("Waiting"));

    const QString C = QStringLiteral("C");
    // The contact's own: a charge on the first day, a joining fee without booking.
    ledger(term1, {.booking = annTuesday, .student = contact, .type = C,
                   .charge = vb::Currency(100), .chargeTax = vb::Currency(10),
                   .date = periodStart});
    // With NoProgram the fee matches no program list, so the tests expect it in the period's table
    // by its date, but neither listed nor brought forward when programs are asked for.
    ledger(NoProgram, {.booking = 0, .student = contact, .type = C, .charge = vb::Currency(25),
                       .chargeTax = cents(250), .date = QDate(2026, 3, 3),
                       .notes = QStringLiteral("Joining Fee")});
    // Zoe: a charge, a discount with tax, a payment on the last day, a row with a
    // charge and a payment, a one-off class.
    ledger(term1, {.booking = zoeMonday, .student = zoe, .type = C, .charge = vb::Currency(200),
                   .chargeTax = vb::Currency(20), .date = QDate(2026, 3, 5),
                   .notes = QStringLiteral("Term <b>& \"1\"")});
    // Of Zoe's Monday booking, net takes off 11 for this row but tableSum only 10, which keeps the
    // two sums distinguishable.
    ledger(term1, {.booking = zoeMonday, .student = zoe, .discount = vb::Currency(10),
                   .discountTax = vb::Currency(1), .date = QDate(2026, 3, 6)});
    ledger(term1, {.booking = zoeMonday, .student = zoe, .amount = vb::Currency(50),
                   .taxCollected = cents(455), .date = periodEnd});
    // One entry, two table rows: "Charge" at $15.00 and "Payment" at -$15.00, adding nothing to
    // the balance.
    ledger(term1, {.booking = zoeTuesday, .student = zoe, .type = C, .charge = vb::Currency(15),
                   .amount = vb::Currency(15), .date = QDate(2026, 3, 8)});
    ledger(0, {.booking = zoeOneOff, .student = zoe, .type = C, .charge = vb::Currency(30),
               .chargeTax = vb::Currency(3), .date = QDate(2026, 3, 4)});
    // Ben: a booking in credit of 12.50, charged the day before the period; a Term 2
    // charge long before it and a payment after it.
    ledger(term1, {.booking = benTuesday, .student = ben, .type = C, .charge = vb::Currency(80),
                   .chargeTax = vb::Currency(8), .date = QDate(2026, 3, 1)});
    // 80 less 92.50 leaves the credit of 12.50. The charge falls in the period's opening balance
    // and this payment in its listed rows.
    ledger(term1, {.booking = benTuesday, .student = ben, .amount = cents(9250),
                   .taxCollected = cents(841), .date = QDate(2026, 3, 7)});
    // The only family row dated two days or more before the period starts, so it alone gives the
    // opening tax of $8.00 when programs are asked for.
    ledger(term2, {.booking = benTerm2, .student = ben, .type = C, .charge = vb::Currency(80),
                   .chargeTax = vb::Currency(8), .date = QDate(2026, 2, 20)});
    ledger(term2, {.booking = benTerm2, .student = ben, .amount = vb::Currency(30),
                   .date = QDate(2026, 3, 10)});
    // The individual.
    ledger(term1, {.booking = cyMonday, .student = cy, .type = C, .charge = vb::Currency(60),
                   .chargeTax = vb::Currency(6), .date = QDate(2026, 3, 3)});
}

// The name is kept for the Student column of the expected rows. No family link is recorded here; a
// caller that needs one sets it separately.
qint32 StatementTest::person(const QString &first, const QString &last, const QString &parents,
                             const QString &address)
{
    const qint32 id = addStudent(first, last);
    // The texts are quoted by SqlText because names such as "Zoe's Dad" contain an apostrophe.
    exec(QStringLiteral("UPDATE Students SET [Parents Name] = %1, Address = %2, City = 'Perth', "
                        "State = 'WA', Postcode = '6000' WHERE StudentID = %3")
             .arg(Global::SqlText(parents), Global::SqlText(address), Global::SqlNumber(id)));
    nameOf[id] = first + QLatin1Char(' ') + last;
    return id;
}

// The program is taken on trust and must be that of the booking's class. A row written with addRow
// alone reaches the database but not the expected sums.
void StatementTest::ledger(qint32 program, const LedgerRow &row)
{
    addRow(row);
    entries << FixtureEntry{row, program};
}

namespace {

// Own rows come first, then the family's. The holder must be the contact or an individual: for a
// member such as Zoe the result is empty, as her rows belong to her contact.
QList<FixtureEntry> holderEntries(const QList<FixtureEntry> &entries,
                                  const QMap<qint32, qint32> &familyOf, qint32 holder,
                                  const std::function<bool(const FixtureEntry &)> &take)
{
    QList<FixtureEntry> own, family;
    for (const FixtureEntry &e : entries) {
        if (!take(e))
            continue;
        if (e.row.student == holder && familyOf.value(holder) == 0)
            own << e;
        else if (familyOf.value(e.row.student) == holder)
            family << e;
    }
    // The sort is stable, so rows of one day keep the order in which they were written.
    std::stable_sort(own.begin(), own.end(),
                     [](const auto &a, const auto &b) { return a.row.date < b.row.date; });
    // Grouped by student before date, so one member's rows stay together even where another
    // member's dates fall between them.
    std::stable_sort(family.begin(), family.end(), [](const auto &a, const auto &b) {
        return std::pair(a.row.student, a.row.date) < std::pair(b.row.student, b.row.date);
    });
    return own + family;
}

} // namespace

QList<QStringList> StatementTest::expectedRows(
    qint32 holder, const std::function<bool(const FixtureEntry &)> &take) const
{
    QList<QStringList> rows;
    for (const FixtureEntry &e : holderEntries(entries, familyOf, holder, take)) {
        const QString date = vb::CStr(QVariant(e.row.date));
        // Only the notes are escaped, so names used with this method must be free of HTML's
        // special characters.
        const QString notes = e.row.notes.toHtmlEscaped();
        const QString name = nameOf.value(e.row.student);
        const vb::Currency minus(-1);
        // Compared with zero rather than tested for more than zero, so a negative charge still
        // gives a "Charge" row.
        if (e.row.charge != vb::Currency())
            rows << QStringList{date, "Charge " + notes, name, dollars(e.row.chargeTax),
                                dollars(e.row.charge)};
        if (e.row.discount != vb::Currency())
            rows << QStringList{date, "Discount " + notes, name, dollars(e.row.discountTax * minus),
                                dollars(e.row.discount * minus)};
        if (e.row.amount != vb::Currency())
            rows << QStringList{date, "Payment. Thank You. " + notes, name,
                                dollars(e.row.taxCollected * minus), dollars(e.row.amount * minus)};
    }
    return rows;
}

// Zoe's Monday booking gives 200 - 50 - 10 - 1 = 139, the $139.00 expected in the schedule.
vb::Currency StatementTest::net(qint32 holder,
                                const std::function<bool(const FixtureEntry &)> &take) const
{
    vb::Currency sum;
    for (const FixtureEntry &e : holderEntries(entries, familyOf, holder, take))
        sum += e.row.charge - e.row.amount - e.row.discount - e.row.discountTax;
    return sum;
}

// For the same booking: 20 - 4.55 - 1 = 14.45.
vb::Currency StatementTest::taxOwing(qint32 holder,
                                     const std::function<bool(const FixtureEntry &)> &take) const
{
    vb::Currency sum;
    for (const FixtureEntry &e : holderEntries(entries, familyOf, holder, take))
        sum += e.row.chargeTax - e.row.taxCollected - e.row.discountTax;
    return sum;
}

// For the same booking: 200 - 10 - 50 = 140, one more than net because the discount's tax stays
// in.
vb::Currency StatementTest::tableSum(qint32 holder,
                                     const std::function<bool(const FixtureEntry &)> &take) const
{
    vb::Currency sum;
    for (const FixtureEntry &e : holderEntries(entries, familyOf, holder, take))
        sum += e.row.charge - e.row.discount - e.row.amount;
    return sum;
}

QString StatementTest::dollars(vb::Currency amount)
{
    const qint64 c = amount.raw() / 100;
    // The sign is dropped here and put back at the end, otherwise -0.50 would lose it, its whole
    // part being 0.
    const qint64 whole = (c < 0 ? -c : c) / 100;
    QString digits = QString::number(whole);
    // Commas go in from the right so that earlier positions stay valid: 1234567 becomes 1234,567
    // and then 1,234,567. Three digits or fewer get none.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return (c < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + digits + QLatin1Char('.') +
           QStringLiteral("%1").arg((c < 0 ? -c : c) % 100, 2, 10, QLatin1Char('0'));
}

QString StatementTest::readPage(const QString &path)
{
    QFile file(path);
    // Opened without text mode, so the "\r\n" line ends that the tests look for survive. A file
    // that cannot be opened gives a text naming its path, which then shows in the failed
    // comparison.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<no file %1>").arg(path);
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Reads the first table whose markup begins with tableStart and gives an empty list if there is
// none. Cells keep their inner markup and entities, so expected values must include them.
QList<QStringList> StatementTest::tableRows(const QString &html, const QString &tableStart)
{
    const qsizetype from = html.indexOf(tableStart);
    if (from < 0)
        return {};
    const QString table = html.mid(from, html.indexOf(QStringLiteral("</table>"), from) - from);
    // Matches lazily, so each row ends at its own closing tag, and across line breaks. Only a bare
    // <tr> counts; a row tag with attributes is passed over.
    static const QRegularExpression row(QStringLiteral("<tr>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cell(QStringLiteral("<td[^>]*>(.*?)</td>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QList<QStringList> rows;
    for (const auto &r : row.globalMatch(table)) {
        QStringList cells;
        for (const auto &c : cell.globalMatch(r.captured(1)))
            cells << c.captured(1);
        // A row without <td> cells is still added, as an empty list, so that row indexes match the
        // table.
        rows << cells;
    }
    return rows;
}
