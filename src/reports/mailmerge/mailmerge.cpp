/*
 * Supplies the data side of the mail merge: the query of each source, the data file a merge reads,
 * and the filled statements. SourceSql turns a source name into a query, and WriteMergeDataFile
 * runs it and formats each value through MergeValue. BuildStatements walks the account holders,
 * takes their balances from imodMoney, has StatementRows list the transactions between them and
 * adds one template copy per holder, saving once at the end. Nothing is kept between calls, and
 * failures leave as exceptions for the caller to report.
 */
#include "mailmerge.h"

#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/office/csv.h"
#include "platform/office/docxmerge.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "platform/os/wholefile.h"

#include <QFile>
#include <QRandomGenerator>

namespace mailmerge {

namespace {

// The part before the semicolon serves zero and positive amounts, the part after it negative ones:
// 1234.5 gives $1,234.50 and -20 gives -$20.00.
const QString MoneyFormat = QStringLiteral("$#,###,##0.00;-$#,###,##0.00");

// The column names become the header of the data file and so the field names a letter template
// uses; renaming one breaks existing templates. The trailing space lets a WHERE follow directly.
const QString MailoutSelect = QStringLiteral(
    "SELECT Students.[First Name], Students.[Last Name], [First Name]&' '&[Last Name] AS Expr1, "
    "Students.[Parents Name], Students.Address, Students.City, Students.State, Students.Postcode, "
    "Students.[Home Phone], Students.[Work Phone], Students.[Mobile Phone], Students.[Email "
    "Address] FROM Students ");

const QString CardsSelect = QStringLiteral(
    "SELECT Students.[Parents Name], Students.Address, Students.City, Students.State, "
    "Students.Postcode, Students.[Home Phone], Students.[Work Phone], Students.[Mobile Phone], "
    "Students.[Email Address] FROM Students ");

// Owing is the charge less payment, discount and discount GST: 100 charged, 60 paid, 10 and 1
// discounted leaves 29. The text stops before FROM, without a space, so that SourceSql can add
// columns.
const QString OwingColumns = QStringLiteral(
    "SELECT Students.StudentID, Students.[First Name], Students.[Last Name], Students.[Parents "
    "Name], Students.Address, Students.City, Students.State, Students.Postcode, Students.[Home "
    "Phone], Students.[Work Phone], Students.[Mobile Phone], Students.[Email Address], "
    "Sum(Payments.ChargeAmount) AS SumOfChargeAmount, Sum(Payments.Amount) AS SumOfAmount, "
    "Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, Sum(Payments.DiscountGST) AS "
    "SumOfDiscountGST, Sum(([ChargeAmount]-[Amount]-[DiscountAmount]-[DiscountGST])) AS Owing");

const QString ProgramFrom = QStringLiteral(
    "FROM Programs INNER JOIN ((Students INNER JOIN (Payments INNER JOIN Bookings ON "
    "Payments.BookingID = Bookings.BookingID) ON Students.StudentID = Bookings.StudentID) INNER "
    "JOIN Classes ON Bookings.ClassID = Classes.ClassID) ON Programs.ProgramID = "
    "Classes.ProgramID ");

// Must list each column of OwingColumns that is not a sum; a column SourceSql adds to the
// selection has to be added behind this too, or the query is refused.
const QString StudentGroup = QStringLiteral(
    "GROUP BY Students.StudentID, Students.[First Name], Students.[Last Name], Students.[Parents "
    "Name], Students.Address, Students.City, Students.State, Students.Postcode, Students.[Home "
    "Phone], Students.[Work Phone], Students.[Mobile Phone], Students.[Email Address]");

const QString ByName = QStringLiteral("ORDER BY Students.[Last Name], Students.[Parents Name];");

QString text(const QVariant &value)
{
    return vb::IsNull(value) ? QString() : vb::CStr(value);
}

QString money(const QVariant &value)
{
    return vb::Format(value, MoneyFormat);
}

} // namespace

QString ProgramListSql()
{
    return QStringLiteral("SELECT Programs.ProgramID, Programs.Program, Programs.Inactive From "
                          "Programs WHERE (((Programs.Inactive)=0));");
}

QString SourceSql(const QString &source, const QString &program)
{
    if (source == QLatin1String("All Cards"))
        return CardsSelect + QStringLiteral(R"(WHERE ((Students.Special)="N");)");
    // Two kinds of people, each with Special "N": those whose Vendor is "Y", and those whose
    // Family is 0. A family member with a Family number and no such mark is left out, which keeps
    // it to one letter per family.
    if (source == QLatin1String("One per Family (Mailout)"))
        return CardsSelect +
               QStringLiteral(R"(WHERE (((Students.Vendor)="Y") AND ((Students.Special)="N")) OR (((Students.Special)="N") AND ((Students.Family)=0));)");
    if (source == QLatin1String("All Students (Mailout)"))
        return MailoutSelect + QStringLiteral(R"(WHERE (((Students.Student)="Y"));)");
    if (source == QLatin1String("All Employees (Mailout)"))
        return MailoutSelect + QStringLiteral(R"(WHERE (((Students.Employee)="Y"));)");
    if (source == QLatin1String("All Email Addresses"))
        return QStringLiteral(
            R"(SELECT Students.[Parents Name], Students.[Email Address] FROM Students GROUP BY Students.[Parents Name], Students.[Email Address], Students.Vendor, Students.Special, Students.Family HAVING (((Students.[Email Address])<>"") AND ((Students.Vendor)="Y") AND ((Students.Special)="N")) OR (((Students.[Email Address])<>"") AND ((Students.Special)="N") AND ((Students.Family)=0));)");
    // Grouping gives one row for each pair of name and address, so two students sharing both
    // appear once. The test against "" also drops Null addresses, since a comparison with Null is
    // never true.
    if (source == QLatin1String("All Students (Email)"))
        return QStringLiteral(
            R"(SELECT Students.[Parents Name], Students.[Email Address] FROM Students WHERE (((Students.Student)="Y")) GROUP BY Students.[Parents Name], Students.[Email Address] HAVING (((Students.[Email Address])<>""));)");
    if (source == QLatin1String("All Employees (Email)"))
        return QStringLiteral(
            R"(SELECT Students.[Parents Name], Students.[Email Address] FROM Students WHERE (((Students.Employee)="Y")) GROUP BY Students.[Parents Name], Students.[Email Address], Students.Employee HAVING (((Students.[Email Address])<>""));)");
    if (source == AmountOwing) {
        // Here the balance is summed over all bookings and anything but zero is listed, credits
        // included: 80 owed in one program and 80 in credit in another cancel out. For a single
        // program, below, just that program's rows count and the sum must be above zero.
        if (program == AllPrograms)
            return OwingColumns + QStringLiteral(" ") +
                   QStringLiteral("FROM Students INNER JOIN (Payments INNER JOIN Bookings ON "
                                  "Payments.BookingID = Bookings.BookingID) ON "
                                  "Students.StudentID = Bookings.StudentID ") +
                   StudentGroup +
                   QStringLiteral(" HAVING (((Sum(([ChargeAmount]-[Amount]-[DiscountAmount]-["
                                  "DiscountGST])))<>0)) ") +
                   ByName;
        return OwingColumns + QStringLiteral(", Programs.Program ") + ProgramFrom + StudentGroup +
               QStringLiteral(", Programs.Program ") +
               QStringLiteral("Having (((Sum(([ChargeAmount] - [Amount] - [DiscountAmount] - "
                              "[DiscountGST]))) > 0) And ((Programs.Program) = ") +
               Global::SqlText(program) + QStringLiteral(")) ") + ByName;
    }
    // Booking and class are part of the grouping, so a student with two bookings in the program
    // gets two rows, each with the sums of its own booking. WHERE picks the bookings by status
    // before the sums are made; HAVING then keeps the chosen program.
    if (source == StudentConfirmations)
        return OwingColumns +
               QStringLiteral(", Programs.Program, Bookings.BookingID, Bookings.ClassID, "
                              "Classes.[Day], Classes.[Time] ") +
               ProgramFrom +
               QStringLiteral("WHERE Bookings.Status='Confirmed' OR Bookings.Status='Tentative' ") +
               StudentGroup +
               QStringLiteral(", Programs.Program, Bookings.BookingID, Bookings.ClassID, "
                              "Classes.[Day], Classes.[Time] ") +
               QStringLiteral("HAVING (Programs.Program = ") + Global::SqlText(program) +
               QStringLiteral(") ") + ByName;
    return {};
}

// The order decides: Null first, as an empty field, then currency by column type, then the "Time"
// column by its name, because no type is tested for it. There 15:30 becomes 3:30 with the PM mark.
QString MergeValue(const QString &field, jet::JetType type, const QVariant &value)
{
    if (vb::IsNull(value))
        return {};
    if (type == jet::JetType::Currency)
        return money(value);
    if (field == QLatin1String("Time"))
        return vb::Format(value, QStringLiteral("h:mm AMPM"));
    return vb::CStr(value);
}

void WriteMergeDataFile(const QString &sql, const QString &path)
{
    os::refuseOpenDataFile(path);
    std::unique_ptr<jet::Recordset> rs = irecObjectCode::OpenRecordset(sql, false);
    // The whole file is gathered in memory and written in one go at the end, so a query that fails
    // halfway leaves no partial file.
    QByteArray out;
    QStringList names;
    const int n = rs->fieldCount();
    for (int i = 0; i < n; ++i)
        names << rs->fieldName(i);
    const QChar separator = QLatin1Char(';');
    // Written even when no row follows. The semicolon keeps the commas in amounts such as
    // $1,234.50 apart from the separator.
    out += office::CsvLine(names, separator).toUtf8() + "\r\n";
    QStringList values;
    while (!rs->eof()) {
        values.clear();
        for (int i = 0; i < n; ++i)
            values << MergeValue(names.at(i), rs->fieldType(i), rs->value(i));
        out += office::CsvLine(values, separator).toUtf8() + "\r\n";
        rs->moveNext();
    }
    rs->close();
    if (QString why; !os::writeWholeFile(path, out, &why))
        throw vb::FileNotWritten(path, why);
}

QString NewLetterDataFile(const QString &dataFolder)
{
    return os::Folders::freeRandomName(dataFolder + QStringLiteral("/Letters"), QStringLiteral(".txt"));
}

QList<QPair<QString, QString>> CentrePlaceholders(const QDate &start, const QDate &end)
{
    const GlobalSettings &s = Global::CentreSettings();
    auto setting = [&s](int id) { return text(s.Settings(id)); };
    using namespace CentreSettingIds;
    return {
        {QStringLiteral("<<CentreName>>"), setting(CentreName)},
        {QStringLiteral("<<CentreAddress>>"), setting(Address)},
        {QStringLiteral("<<CentreCity>>"), setting(City)},
        {QStringLiteral("<<CentreState>>"), setting(State)},
        {QStringLiteral("<<CentrePostcode>>"), setting(Postcode)},
        {QStringLiteral("<<CentrePhone>>"), setting(Phone)},
        {QStringLiteral("<<CentreEmail>>"), setting(Email)},
        {QStringLiteral("<<CentreWebsite>>"), setting(Website)},
        {QStringLiteral("<<StartDate>>"), vb::Format(start, Global::DateFormat)},
        {QStringLiteral("<<EndDate>>"), vb::Format(end, Global::DateFormat)},
    };
}

namespace {

// Lists the payment rows from start to end, both days included, as Between does. The condition
// stands inside the open bracket of HAVING, so its own brackets must balance, and order must bring
// the closing semicolon.
QString ledgerSql(const QDate &start, const QDate &end, const QString &condition,
                  const QString &order)
{
    return QStringLiteral(
               "SELECT Payments.Date, Payments.SID, Students.[First Name], Students.[Last Name], "
               "Students.Family, Payments.ChargeAmount, Payments.ChargeGST, Payments.Amount, "
               "Payments.GSTCollected, Payments.DiscountAmount, Payments.DiscountGST, "
               "Sum([ChargeAmount]-[Amount]-[DiscountAmount]-[DiscountGST]) AS Net, "
               "Payments.PaymentID FROM Payments LEFT JOIN Students ON Payments.SID = "
               "Students.StudentID GROUP BY Payments.Date, Payments.SID, Students.[First Name], "
               "Students.[Last Name], Students.Family, Payments.ChargeAmount, Payments.ChargeGST, "
               "Payments.Amount, Payments.GSTCollected, Payments.DiscountAmount, "
               "Payments.DiscountGST, Payments.PaymentID HAVING (((Payments.Date) Between ") +
           Global::SqlDate(start) + QStringLiteral(" And ") + Global::SqlDate(end) +
           QStringLiteral(") AND ") + condition + QStringLiteral(") ORDER BY ") + order;
}

void addLedgerRows(jet::Recordset &rs, QList<QStringList> &rows)
{
    // A row that is a charge, a discount and a payment at once gives three lines, in
    // that order; a Null or zero amount gives none.
    auto nonZero = [](const QVariant &v) {
        return !vb::IsNull(v) && vb::CCur(v) != vb::Currency(0);
    };
    // Discounts and payments reduce what is owed, so they are listed negative: a row with charge
    // 100, discount 10 and payment 90 gives 100, -10 and -90. Null stays Null.
    auto negated = [](const QVariant &v) {
        return vb::IsNull(v) ? QVariant() : QVariant::fromValue(-vb::CCur(v));
    };
    while (!rs.eof()) {
        const QString date = vb::Format(rs.value(QStringLiteral("Date")), QStringLiteral("Short Date"));
        const QVariant charge = rs.value(QStringLiteral("ChargeAmount"));
        const QVariant discount = rs.value(QStringLiteral("DiscountAmount"));
        const QVariant paid = rs.value(QStringLiteral("Amount"));
        if (nonZero(charge))
            rows << QStringList{date, QStringLiteral("Charge"), money(charge),
                                money(rs.value(QStringLiteral("ChargeGST")))};
        if (nonZero(discount))
            rows << QStringList{date, QStringLiteral("Discount"), money(negated(discount)),
                                money(negated(rs.value(QStringLiteral("DiscountGST"))))};
        if (nonZero(paid))
            rows << QStringList{date, QStringLiteral("Payment. Thank You."), money(negated(paid)),
                                money(negated(rs.value(QStringLiteral("GSTCollected"))))};
        rs.moveNext();
    }
    rs.close();
}

} // namespace

// Each row has four cells: date, text, amount and tax. The opening balance comes first even if it
// is zero, then the holder's own rows by date, then the family's by person and date, so the dates
// start over with each member.
QList<QStringList> StatementRows(const QDate &start, const QDate &end, qint32 holder,
                                 vb::Currency opening, vb::Currency openingTax, bool family)
{
    QList<QStringList> rows;
    rows << QStringList{vb::Format(start, QStringLiteral("Short Date")),
                        QStringLiteral("Opening Balance"), money(QVariant::fromValue(opening)),
                        money(QVariant::fromValue(openingTax))};
    const QString id = Global::SqlNumber(holder);
    auto own = irecObjectCode::OpenRecordset(
        ledgerSql(start, end,
                  QStringLiteral("((Students.Family)=0) AND ((Payments.SID)=") + id +
                      QStringLiteral(")"),
                  QStringLiteral("Payments.[Date];")));
    addLedgerRows(*own, rows);
    if (family) {
        auto members = irecObjectCode::OpenRecordset(
            ledgerSql(start, end, QStringLiteral("((Students.Family)=") + id + QStringLiteral(")"),
                      QStringLiteral("Payments.SID, Payments.[Date];")));
        addLedgerRows(*members, rows);
    }
    return rows;
}

int BuildStatements(const QDate &start, const QDate &end, const QString &templatePath,
                    const QString &outputPath,
                    const std::function<void(int done, int total)> &progress)
{
    office::TemplateCopies copies(templatePath, CentrePlaceholders(start, end));
    // Checked before any holder is read, because the rows go into the second table below. 5 is
    // Visual Basic's "Invalid procedure call or argument".
    if (copies.tableCount() < 2)
        throw vb::Error(5, QStringLiteral("The statement template has no transaction table: it "
                                          "must hold at least two tables, the second of which "
                                          "lists the transactions."));
    // Family 0 marks the account holders. Other members carry their holder's StudentID there and
    // are covered by that holder's statement, through the second query of StatementRows.
    auto holders = irecObjectCode::OpenRecordset(QStringLiteral(
        "SELECT Students.StudentID, Students.[First Name], Students.[Last Name], "
        "Students.Family, Students.[Parents Name], Students.Address, Students.City, "
        "Students.State, Students.Postcode, Students.[Home Phone] FROM Students WHERE "
        "Students.Family = 0;"));
    const int total = int(holders->recordCount());
    // -1 tells that the total is known but no holder is done yet; the later calls count from 1 to
    // total.
    if (progress)
        progress(-1, total);
    int done = 0;
    while (!holders->eof()) {
        const qint32 id = vb::CLng(holders->value(QStringLiteral("StudentID")));
        // The opening balance carries every row dated before the period's first day and
        // the amount due every row up to its last, so that the amount due is the opening
        // balance and the rows the table lists, as on the printed statement: the balances
        // as at a date count the rows up to two days before it.
        const vb::Currency opening = imodMoney::GetBalanceAsAt(id, start.addDays(1), true);
        // For 1 to 31 March the opening is asked as at 2 March, which counts rows up to the last
        // day of February, and the closing as at 2 April, which counts rows up to 31 March. The
        // table lists 1 to 31 March, so no day is left out or counted twice. Changing either
        // offset breaks that sum.
        const vb::Currency closing = imodMoney::GetBalanceAsAt(id, end.addDays(2), true);
        // One of the two is enough: a debt settled within the period still gets its statement.
        // When both are zero the holder is skipped, even if a charge of 50 was made and paid in
        // between.
        if (opening != vb::Currency(0) || closing != vb::Currency(0)) {
            const vb::Currency openingTax = imodMoney::GetGstOwingAsAt(id, start.addDays(1), true);
            auto field = [&holders](const char *name) {
                return text(holders->value(QString::fromLatin1(name)));
            };
            // The fields are read from the current holder, so this comes before moveNext. The 2 is
            // the transaction table, counted from one.
            copies.addCopy({{QStringLiteral("<<CustomerName>>"), field("Parents Name")},
                            {QStringLiteral("<<CustomerAddress>>"), field("Address")},
                            {QStringLiteral("<<CustomerCity>>"), field("City")},
                            {QStringLiteral("<<CustomerState>>"), field("State")},
                            {QStringLiteral("<<CustomerPostcode>>"), field("Postcode")},
                            {QStringLiteral("<<CustomerPhone>>"), field("Home Phone")},
                            {QStringLiteral("<<TotalDue>>"), money(QVariant::fromValue(closing))}},
                           2, StatementRows(start, end, id, opening, openingTax, true));
        }
        ++done;
        // Skipped holders count too, so the last call reports total. The callback returns nothing,
        // so a caller can end the loop early just by throwing; as saving comes last, no file is
        // written then.
        if (progress)
            progress(done, total);
        holders->moveNext();
    }
    holders->close();
    // Without a single balance no document is made, and the caller learns it from the 0.
    if (copies.copies() == 0)
        return 0;
    copies.save(os::checkedPath(outputPath));
    return copies.copies();
}

} // namespace mailmerge
