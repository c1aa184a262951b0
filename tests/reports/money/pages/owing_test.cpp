// The pages of what bookings owe on a small timetable: the amount owing by booking, the
// credit and deleted-class balances, the two program summaries and the reconciliation,
// their rows and totals against the sums of the ledger rows the test wrote, escaping,
// the tables left as they were, and the runs through the report tree and options window.
#include "runfixture.h"
#include "support/celllook.h"
#include "support/firstpart.h"
#include "support/restore.h"

#include "core/centresettings.h"
#include "money/receipts/receiptsfixture.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlparts.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/format.h"
#include "reports/lists/classwalk.h"
#include "reports/money/pages/register.h"
#include "reports/reportframe.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"
#include "shell/frmsplash.h"

#include <QDir>
#include <QHash>
#include <QPushButton>
#include <QTreeWidgetItemIterator>
#include <limits>

namespace {

constexpr qint64 NullOwing = std::numeric_limits<qint64>::min();

vb::Currency cents(qint64 value)
{
    return vb::Currency::fromRaw(value * 100);
}

const QString Footer =
    QStringLiteral("</font><font size='1'>Printed by %1 at 15/03/2026 10:00:00 AM.</font></font>");
const QString TableLine =
    QStringLiteral("<table border='1' width='710' align='center' cellpadding='0' cellspacing='0' "
                   "bordercolor='#000000' style='border-left-width: 0px; border-right-width: 0px; "
                   "border-bottom-width: 0px'>");
const QStringList StyleBlock = {"<style type='text/css'>", "<!--", "table {",
                                "page-break-inside: avoid;", "}", "-->", "</style>"};
const QStringList AllOptions = {"<b>Program:</b> (All)<br>", "<b>Instructor:</b> (All)<br>",
                                "<b>Day:</b> (All)<br>"};

// The cells' look by class, for the pages whose rows are written on one line, their
// heading, group header and spacer rows too.
const QStringList CellStyle = {
    "<style type='text/css'>",
    "td.c {text-align: -webkit-center; font-size: small}",
    "td.l {font-size: small}",
    "td.h {text-align: -webkit-center; font-size: x-small}",
    "td.g {text-align: -webkit-center; font-size: small}",
    "td.x {border-left-style: none; border-left-width: medium; border-right-style: none; "
    "border-right-width: medium; border-bottom-style: none; border-bottom-width: medium}",
    "</style>"};

QStringList headLines(const QString &title, bool style, bool cellStyle = true)
{
    QStringList lines = {"<html>", "<head>", "<title>" + title + "</title>"};
    if (style)
        lines << StyleBlock;
    if (cellStyle)
        lines << CellStyle;
    return lines << "</head>"
                 << "<body>"
                 << "<font face='Arial'>"
                 << "<font size='5'>" + title + "</font>"
                 << "<font size='2'><br><br>";
}

QString spacer(int columns)
{
    return QStringLiteral("<tr><td colspan='%1' class='x'>&nbsp;</td></tr>").arg(columns);
}

// A row of column heads, on one line.
QString headRow(const QStringList &texts)
{
    QString row = QStringLiteral("<tr>");
    for (const QString &text : texts)
        row += "<td bgcolor='#C0C0C0' class='h'>" + text + "</td>";
    return row + QStringLiteral("</tr>");
}

// The data cells of a row on one line.
QString centred(const QString &value)
{
    return "<td class='c'>" + value + "&nbsp;</td>";
}

QString left(const QString &value)
{
    return "<td class='l'>" + value + "&nbsp;</td>";
}

QStringList classStart(int columns, const QString &caption, const QStringList &heads)
{
    return {QStringLiteral("<tr><td colspan='%1' bgcolor='#C0C0C0' class='g'><b>").arg(columns) +
                caption + "</td></tr>",
            headRow(heads)};
}

const QStringList OwingHeads = {"BKID",    "SID",    "NAME",   "CONTACT", "HOME PH",
                                "WORK PH", "MOBILE", "STATUS", "OWING"};
const QStringList ReconcileHeads = {"BKID",     "SID",       "NAME",      "STATUS",
                                    "OWING",    "CHARGES",   "PAYMENTS",  "DISCOUNTS",
                                    "NEW OWING", "DIFFERENCE"};

QString reconcileMoney(vb::Currency amount)
{
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#,###,##0.00;-$#####0.00"));
}

} // namespace

// "Quiet" (added first, its one class settled), "Term 1" with three classes (one of
// mixed balances, one whose two bookings cancel out, one without bookings), a one-off
// class, a class whose program row is gone and two deleted classes. Each booking has a
// stored Owing and ledger rows from the case table below.
class OwingPagesTest : public ReportRunTest
{
protected:
    struct Ledger
    {
        const char *booking;
        qint64 charge, amount, discount, discountTax; // cents
        const char *receiptNo = "101";
    };

    void SetUp() override
    {
        ReportRunTest::SetUp();
        reports::RegisterMoneyPages();
        addIncomeAccount();
        quiet = program(QStringLiteral("Quiet"), QDate(2026, 4, 20));
        term1 = program(QStringLiteral("Term 1"), QDate(2026, 2, 2));
        const qint32 old = program(QStringLiteral("Old"), QDate(2025, 1, 1));
        ann = addInstructor(QStringLiteral("Ann"), QStringLiteral("Coach"));
        const auto cls = [this](const char *name, qint32 programId, const char *day, int hour) {
            const qint32 id = addClass(programId, QLatin1String(name), QLatin1String(day), hour, 0);
            linkInstructor(id, ann);
            classIds.insert(QLatin1String(name), id);
            return id;
        };
        cls("Mixed", term1, "Monday", 9);
        cls("Even", term1, "Monday", 11);
        cls("Empty", term1, "Tuesday", 16);
        // A class without instructors: in the reconciliation only.
        classIds.insert(QStringLiteral("Solo"),
                        addClass(term1, QStringLiteral("Solo"), QStringLiteral("Tuesday"), 18, 0));
        cls("Settled", quiet, "Wednesday", 10);
        cls("Private", 0, "Friday", 10);
        cls("Orphan", old, "Friday", 12);
        cls("GoneA", term1, "Monday", 13);
        cls("GoneB", term1, "Monday", 14);

        // Booking, class, student, status, stored Owing in cents (or Null).
        const struct
        {
            const char *name, *cls, *first, *status;
            qint64 stored;
        } bookings[] = {
            {"amy", "Mixed", "Amy", "Confirmed", 4500},  {"ben", "Mixed", "Ben", "Cancelled", NullOwing},
            {"cat", "Mixed", "Cat", "Waiting", -1},  {"dan", "Mixed", "Dan", "Confirmed", 2000},
            {"eve", "Mixed", "Eve", "Confirmed", 0},     {"gus", "Mixed", "Gus", "Confirmed", 3000},
            {"lan", "Mixed", "Lan", "Confirmed", 0},     {"fin", "Even", "Fin", "Confirmed", 0},
            {"gin", "Even", "Gin", "Confirmed", -5000},  {"oli", "Settled", "Oli", "Confirmed", 0},
            {"mos", "Settled", "Mos", "Confirmed", 123450}, {"han", "Private", "Han", "Confirmed", 0},
            {"ivy", "Orphan", "Ivy", "Confirmed", 0},    {"jak", "GoneA", "Jak", "Confirmed", 0},
            {"kim", "GoneA", "Kim", "Confirmed", 0},     {"zed", "GoneB", "Zed", "Confirmed", 0},
            {"pat", "GoneB", "Pat", "Confirmed", 0},    {"quy", "Solo", "Quy", "Confirmed", 0},
        };
        for (const auto &b : bookings) {
            const qint32 sid = addStudent(QLatin1String(b.first), QStringLiteral("Lee"));
            const qint32 id = addBooking(classIds.value(QLatin1String(b.cls)), sid,
                                         QLatin1String(b.status));
            exec(QStringLiteral("UPDATE Bookings SET Owing = %1 WHERE BookingID = %2")
                     .arg(b.stored == NullOwing ? QStringLiteral("Null")
                                         : Global::SqlNumber(cents(b.stored)))
                     .arg(id));
            bookingIds.insert(QLatin1String(b.name), id);
            studentIds.insert(QLatin1String(b.name), sid);
        }
        // A key beyond 16 bits.
        runSqlite(QStringLiteral("UPDATE Bookings SET BookingID = 70001 WHERE BookingID = %1;")
                      .arg(bookingIds.value("lan"))
                      .toUtf8());
        bookingIds.insert(QStringLiteral("lan"), 70001);
        exec(QStringLiteral("UPDATE Students SET [Parents Name] = 'Pat Lee', [Home Phone] = '5550 "
                            "1000', [Work Phone] = '5550 2000', [Mobile Phone] = '0400 000 001' "
                            "WHERE StudentID = %1")
                 .arg(studentIds.value("amy")));

        const Ledger rows[] = {
            {"amy", 10000, 0, 0, 0},        {"amy", 0, 5000, 0, 0},
            {"amy", 0, 0, 455, 45},         {"amy", 0, 2000, 0, 0},
            {"amy", 0, -2000, 0, 0, "Reversal"},
            {"ben", 1, 0, 0, 0},            {"cat", 0, 1, 0, 0},
            {"dan", 5000, 5000, 0, 0},      {"gus", 3000, 0, 0, 0},
            {"lan", 123450, 0, 0, 0},       {"fin", 5000, 0, 0, 0},
            {"gin", 0, 5000, 0, 0},         {"oli", 2000, 2000, 0, 0},
            {"han", 0, 1000, 0, 0},         {"ivy", 0, 700, 0, 0},
            {"jak", 2500, 2500, 0, 0},      {"kim", 0, 1500, 0, 0},
            {"pat", 0, 500, 0, 0},          {"quy", 1000, 0, 0, 0},
        };
        for (const Ledger &row : rows) {
            PaymentRow p;
            p.booking = bookingIds.value(QLatin1String(row.booking));
            p.student = studentIds.value(QLatin1String(row.booking));
            p.charge = cents(row.charge);
            p.amount = cents(row.amount);
            p.discount = cents(row.discount);
            p.discountTax = cents(row.discountTax);
            p.tax = p.revenue = vb::Currency();
            p.type = row.charge ? QStringLiteral("C") : QStringLiteral("P");
            p.receiptNo = QLatin1String(row.receiptNo);
            AddPaymentRow(p);
            ledger << row;
        }
        // The students of gus and pat are gone; the program of "Orphan" and the classes
        // "Gone..." too.
        runSqlite(QStringLiteral("DELETE FROM Students WHERE StudentID IN (%1, %2);")
                      .arg(studentIds.value("gus"))
                      .arg(studentIds.value("pat"))
                      .toUtf8());
        runSqlite(QStringLiteral("DELETE FROM Programs WHERE ProgramID = %1;").arg(old).toUtf8());
        runSqlite(QStringLiteral("DELETE FROM Classes WHERE ClassID IN (%1, %2);")
                      .arg(classIds.value("GoneA"))
                      .arg(classIds.value("GoneB"))
                      .toUtf8());
    }

    qint32 program(const QString &name, const QDate &start)
    {
        const qint32 id = addProgram(name);
        exec(QStringLiteral("UPDATE Programs SET StartDate = %1 WHERE ProgramID = %2")
                 .arg(Global::SqlDate(start))
                 .arg(id));
        return id;
    }

    // What the test works out from its own ledger rows.
    vb::Currency charges(const QString &b) const { return sum(b, &Ledger::charge); }
    vb::Currency paid(const QString &b) const { return sum(b, &Ledger::amount); }
    vb::Currency discounts(const QString &b) const
    {
        return sum(b, &Ledger::discount) + sum(b, &Ledger::discountTax);
    }
    vb::Currency balance(const QString &b) const { return charges(b) - paid(b) - discounts(b); }
    vb::Currency balances(const QStringList &names) const
    {
        vb::Currency total;
        for (const QString &name : names)
            total += balance(name);
        return total;
    }
    vb::Currency sum(const QString &b, qint64 Ledger::*field) const
    {
        qint64 total = 0;
        for (const Ledger &row : ledger)
            if (QLatin1String(row.booking) == b)
                total += row.*field;
        return cents(total);
    }
    QString id(const char *name) const { return QString::number(bookingIds.value(name)); }
    QString sid(const char *name) const { return QString::number(studentIds.value(name)); }

    // Runs the title as the report run does and gives the page's lines; fails the test
    // when the run shows a message.
    QStringList page(const QString &title, const QString &programPattern = QString(),
                     const QString &instructorPattern = QString(),
                     const QString &dayPattern = QString())
    {
        reports::ReportRun run;
        setUpRun(run, title, programPattern, instructorPattern, dayPattern);
        const int shownBefore = script->shown().size();
        reports::RunReport(run);
        EXPECT_EQ(script->shown().size(), shownBefore)
            << qPrintable(script->shown().isEmpty() ? QString() : script->shown().last().text);
        EXPECT_TRUE(run.handedOff());
        return lines(run.tempFile);
    }
    // The page's lines (no byte-order mark, no line ends).
    static QStringList lines(const QString &path)
    {
        QString text = QString::fromUtf8(readBytes(path).mid(3));
        text.chop(2);
        return text.split(QStringLiteral("\r\n"));
    }
    // The run of the title with the patterns, as page() runs it.
    void setUpRun(reports::ReportRun &run, const QString &title,
                  const QString &programPattern = QString(),
                  const QString &instructorPattern = QString(),
                  const QString &dayPattern = QString())
    {
        run.title = title;
        run.tempFile = dir.file(QStringLiteral("temp%1.htm").arg(++runs));
        run.optProgram = !programPattern.isEmpty();
        run.optInstructor = !instructorPattern.isEmpty();
        run.cboProgram = programPattern;
        run.cboInstructor = instructorPattern;
        run.optDay = !dayPattern.isEmpty();
        run.cboDay = dayPattern;
        run.filter = {run.optProgram ? programPattern : QStringLiteral("%"),
                      run.optDay ? dayPattern : QStringLiteral("%"),
                      run.optInstructor ? instructorPattern : QStringLiteral("%"),
                      QStringLiteral("%")};
    }

    // Every row of the tables a page reads, as text, in key order.
    QStringList tables()
    {
        QStringList rows;
        for (const char *table : {"Payments", "Bookings", "Students", "Classes", "Programs",
                                  "Instructors", "InstructorLink", "Days"}) {
            reports::RunRecordset rs;
            rs.open(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(QLatin1String(table)));
            for (; !rs.eof(); rs.moveNext()) {
                QStringList values;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    values << rs.value(i).toString();
                rows << QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    QString footer() const { return Footer.arg(Global::CentreSettings().ApplicationName()); }

    QList<Ledger> ledger;
    QHash<QString, qint32> bookingIds, studentIds, classIds;
    qint32 quiet = 0, term1 = 0, ann = 0;
    int runs = 0;
};

namespace {

const QStringList OwingTitles = {"Amount Owing - Bookings List", "Bookings with Credit Balances",
                                 "Balances from Deleted Classes", "Amount Owing - Program Summary",
                                 "Amount Received - Program Summary",
                                 "Bookings Owing Reconciliation"};

} // namespace

// The bookings list: a class with no booking whose balance is not 0 is left out whole
// (Empty); one whose bookings' balances cancel out is listed, the one who owes beside the
// one in credit (Even: fin owes $50.00, gin holds it); rows of 0.01 and -0.01, cancelled
// and waiting bookings,
// no row for a balance of 0, none for a booking whose student is gone though its money
// keeps its class on the page; a program whose classes are all left out shows $0.00; a
// class without instructors (Solo) never shows, though it is owed.
TEST_F(OwingPagesTest, AmountOwingBookingsPage)
{
    const auto row = [this](const char *name, const QString &first, const QString &status,
                            const QStringList &contact = {"", "", "", ""}) {
        QStringList lines = {"<tr>", centred(id(name)), centred(sid(name)), left(first + " Lee")};
        for (const QString &c : contact)
            lines << centred(c);
        lines << centred(status) << centred(reports::RowMoney(balance(name))) << "</tr>";
        return QStringList{lines.join(QString())};
    };
    const vb::Currency termTotal = balances({"amy", "ben", "cat", "lan"});
    ASSERT_EQ(termTotal, cents(127950));
    QStringList expected = headLines("Bookings with Amount Owing", true);
    expected << AllOptions << "<br><br>";
    expected << "<font size='4'>Term 1</font><br>" << TableLine;
    expected << classStart(9,
                           "Monday 09:00 AM Mixed</b><br>Instructor: Ann Coach "
                           "&nbsp;&nbsp;&nbsp;Program: Term 1",
                           OwingHeads)
             << row("amy", "Amy", "Confirmed", {"Pat Lee", "5550 1000", "5550 2000", "0400 000 001"})
             << row("ben", "Ben", "Cancelled") << row("cat", "Cat", "Waiting")
             << row("lan", "Lan", "Confirmed") << spacer(9);
    expected << classStart(9,
                           "Monday 11:00 AM Even</b><br>Instructor: Ann Coach "
                           "&nbsp;&nbsp;&nbsp;Program: Term 1",
                           OwingHeads)
             << row("fin", "Fin", "Confirmed") << row("gin", "Gin", "Confirmed") << spacer(9);
    expected << "</table>"
             << "<br><b>Total Owing for Term 1 is " + reports::TotalMoney(termTotal) +
                    "</b><br><br>";
    expected << "<font size='4'>Quiet</font><br>" << TableLine << "</table>"
             << "<br><b>Total Owing for Quiet is $0.00</b><br><br>";
    expected << "<br><b>Total Owing for All Programs Matching Criteria is $1,279.50</b><br><br>"
             << footer() << "</body>"
             << "</html>";
    EXPECT_EQ(page("Amount Owing - Bookings List"), expected);
    EXPECT_EQ(balance("amy"), cents(4500));
    EXPECT_EQ(balance("fin"), cents(5000));
    EXPECT_EQ(balance("gin"), -cents(5000));
    EXPECT_EQ(reports::RowMoney(balance("lan")), QStringLiteral("$1234.50"));
}

namespace {

// The statements of a program's bookings and of its ledger the watcher has seen.
int bookingReads = 0, ledgerReads = 0;
void countReads(const QString &jetSql)
{
    if (jetSql.contains(QLatin1String("FROM Classes, Bookings, Students, Programs")))
        ++bookingReads;
    if (jetSql.contains(QLatin1String("Sum(Payments.ChargeAmount)")) &&
        jetSql.contains(QLatin1String("GROUP BY Bookings.BookingID, Bookings.ClassID")))
        ++ledgerReads;
}

} // namespace

// The pages of a program's bookings and their ledger read the ledger in the pieces of
// classes the bookings are read in, a statement beside each, so that no statement reads a
// program's whole ledger before its first row is written: the page is the one whole
// programs give, byte for byte, whatever the pieces' size.
TEST_F(OwingPagesTest, TheLedgerIsReadInTheBookingsPieces)
{
    ovix::test::Restore restore;
    restore.undo([saved = reports::RowsByClass::setClassesPerPiece(1'000'000)] {
        reports::RowsByClass::setClassesPerPiece(saved);
        jet::setStatementWatcher(nullptr);
    });
    for (const char *title : {"Amount Owing - Bookings List", "Bookings Owing Reconciliation"}) {
        SCOPED_TRACE(title);
        reports::RowsByClass::setClassesPerPiece(1'000'000);
        const QStringList whole = page(QLatin1String(title));
        for (const int piece : {1, 2}) {
            SCOPED_TRACE(piece);
            reports::RowsByClass::setClassesPerPiece(piece);
            bookingReads = ledgerReads = 0;
            jet::setStatementWatcher(&countReads);
            const QStringList lines = page(QLatin1String(title));
            jet::setStatementWatcher(nullptr);
            EXPECT_EQ(lines, whole);
            // Term 1's six classes alone take three pieces or more.
            EXPECT_GE(ledgerReads, 3);
            EXPECT_EQ(ledgerReads, bookingReads);
        }
    }
}

// The owing pages write their first part from a program's first pieces of bookings and
// ledger, not after its last: a program of twelve classes (listed first), each with a booking
// that owes, read a class a piece under a part limit of a few classes' rows, ends its first
// part after a few pieces, reads every class in all and gives the page that pieces sized by
// their time give.
TEST_F(OwingPagesTest, TheFirstPartIsWrittenFromAProgramsFirstPieces)
{
    const qint32 big = program(QStringLiteral("Big"), QDate(2024, 6, 1));
    QSet<qint32> bigClasses;
    for (int i = 0; i < 12; ++i) {
        const qint32 cls = addClass(big, QStringLiteral("Big"), QStringLiteral("Monday"), 6 + i, 0);
        linkInstructor(cls, ann);
        bigClasses.insert(cls);
        PaymentRow p;
        p.student = addStudent(QStringLiteral("Big%1").arg(i), QStringLiteral("Lee"));
        p.booking = addBooking(cls, p.student, QStringLiteral("Confirmed"));
        p.charge = cents(1000 + i);
        p.amount = p.discount = p.discountTax = p.tax = p.revenue = vb::Currency();
        p.type = QStringLiteral("C");
        p.receiptNo = QStringLiteral("101");
        AddPaymentRow(p);
    }
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    restore.undo([saved = reports::RowsByClass::setClassesPerPiece(reports::RowsByClass::ByTime)] {
        reports::RowsByClass::setClassesPerPiece(saved);
    });
    ui::HtmlView::setPartLimit(4000);
    for (const QString title : {"Amount Owing - Bookings List", "Bookings Owing Reconciliation"}) {
        SCOPED_TRACE(title.toStdString());
        const QStringList byTime = page(title);
        const auto saved = reports::RowsByClass::setClassesPerPiece(1);
        reports::ReportRun run;
        setUpRun(run, title);
        const ovix::test::FirstPartReads reads = ovix::test::ReadsAtFirstPart(run);
        reports::RowsByClass::setClassesPerPiece(saved);
        EXPECT_GE(reads.classesAtFirstPart, 1);
        EXPECT_LE(reads.classesAtFirstPart, 4);
        EXPECT_TRUE(reads.classes.contains(bigClasses));
        EXPECT_EQ(lines(run.tempFile), byTime);
    }
}

// The two flat lists, as a table of cases: which bookings each lists with what program,
// class and balance, and the total line. A booking without ledger rows (eve, zed) or
// whose student is gone (pat, in credit in a deleted class) is in neither.
TEST_F(OwingPagesTest, CreditAndDeletedClassLists)
{
    const QString mixed = "Monday 09:00 AM Mixed (Term 1)";
    const struct
    {
        const char *title;
        QList<std::tuple<const char *, QString, QString>> rows; // booking, program, class
        QString total;
    } cases[] = {
        {"Bookings with Credit Balances",
         {{"cat", "Term 1", mixed},
          {"gin", "Term 1", "Monday 11:00 AM Even (Term 1)"},
          {"han", "One-Off Enrolments", "Friday 10:00 AM Private (One-Off Enrolments)"},
          {"ivy", "", "Friday 12:00 PM Orphan ()"},
          {"kim", "Unknown", "Deleted Class"}},
         "<br><b>Total Credit for All Bookings in Credit is %1</b><br><br>"},
        {"Balances from Deleted Classes",
         {{"jak", "Unknown", "Deleted Class"}, {"kim", "Unknown", "Deleted Class"}},
         "<br><b>Net Balance for All Deleted Classes is %1</b><br><br>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        QStringList expected = headLines(c.title, true);
        expected << TableLine
                 << headRow({"BKID", "SID", "NAME", "PROGRAM", "CLASS DETAILS", "BALANCE"});
        vb::Currency total;
        for (const auto &[name, programName, caption] : c.rows) {
            const QString first = QString::fromLatin1(name).left(1).toUpper() + (name + 1);
            expected << "<tr>" + centred(id(name)) + centred(sid(name)) + left(first + " Lee") +
                            centred(programName) + centred(caption) +
                            centred(reports::TotalMoney(balance(name))) + "</tr>";
            total += balance(name);
        }
        expected << "</table>" << QString(c.total).arg(reports::TotalMoney(total)) << footer()
                 << "</body>"
                 << "</html>";
        EXPECT_EQ(page(c.title), expected);
    }
    EXPECT_EQ(reports::TotalMoney(balance("jak")), QStringLiteral("$0.00"));
    EXPECT_EQ(reports::TotalMoney(balances({"cat", "gin", "han", "ivy", "kim"})),
              QStringLiteral("-$82.01"));
}

// The two program summaries: one row per program whose figure is not 0, in the order of
// the program statement (Quiet was added first); deleted and one-off classes count for
// no program; the received figure nets a payment with its reversal.
TEST_F(OwingPagesTest, ProgramSummaries)
{
    const QStringList term1Bookings = {"amy", "ben", "cat", "dan", "eve",
                                             "gus", "lan", "fin", "gin", "quy"};
    vb::Currency termOwing, termPaid;
    for (const QString &b : term1Bookings) {
        termOwing += balance(b);
        termPaid += paid(b);
    }
    EXPECT_EQ(paid("amy"), cents(5000)); // the reversal cancels its payment
    const struct
    {
        const char *title, *heading, *totalWord;
        QList<std::pair<const char *, vb::Currency>> rows;
    } cases[] = {
        {"Amount Owing - Program Summary", "Amounts Owing - Program Summary", "Owing",
         {{"Term 1", termOwing}}}, // Quiet's bookings are settled
        {"Amount Received - Program Summary", "Amount Received - Program Summary", "Received",
         {{"Quiet", paid("oli")}, {"Term 1", termPaid}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        QStringList expected = headLines(c.heading, false, false);
        expected << AllOptions << "<br><br>"
                 << "<table border='0' width='100%' cellpadding='0' cellspacing='0' "
                    "bordercolor='#000000'>";
        vb::Currency total;
        for (const auto &[name, value] : c.rows) {
            expected << "<tr>" << "<td>" + QLatin1String(name) + "</td>"
                     << "<td>" + reports::TotalMoney(value) + "</td>" << "</tr>";
            total += value;
        }
        expected << "<tr><td><b>Total " + QLatin1String(c.totalWord) +
                        " for Bookings Matching the Criteria is </b></td><td><b>" +
                        reports::TotalMoney(total) + "</b></td></tr>"
                 << "</table>"
                 << "<br><br>" << footer() << "</body>"
                 << "</html>";
        EXPECT_EQ(page(c.title), expected);
    }
    EXPECT_EQ(reports::TotalMoney(termOwing), QStringLiteral("$1,319.50"));
}

// The reconciliation: every class of a program with bookings (Empty too: header, heads,
// spacer; Solo, without instructors), a row where the ledger's balance differs from the stored Owing (+50.00,
// -20.00, 1234.50, -1234.50 and a Null stored amount), the totals of the differences,
// and the short name from the product information file.
TEST_F(OwingPagesTest, ReconciliationPage)
{
    dir.write("home/ProductInfo.txt", "Dolphin & <Swim>\r\nDolphin <S>\r\n");
    script->answer(ui::vbOK); // no printer on the test machine
    ui::Forms::shared<frmSplash>()->unload();
    script.reset();
    script = std::make_unique<ui::DialogScript>();
    ASSERT_EQ(Global::CentreSettings().ShortAppName(), QStringLiteral("Dolphin <S>"));

    const QHash<QString, vb::Currency> stored = {{"ben", vb::Currency()}, {"dan", cents(2000)},
                                                 {"lan", vb::Currency()}, {"fin", vb::Currency()},
                                                 {"mos", cents(123450)}};
    vb::Currency termTotal, quietTotal;
    const auto row = [&](const char *name, const QString &first, const QString &owingCell) {
        const vb::Currency difference = balance(name) - stored.value(name);
        (QLatin1String(name) == QLatin1String("mos") ? quietTotal : termTotal) += difference;
        QStringList lines = {"<tr>", centred(id(name)), centred(sid(name)), left(first + " Lee"),
                             centred("Confirmed"), centred(owingCell)};
        if (QLatin1String(name) == QLatin1String("ben"))
            lines[4] = centred("Cancelled");
        for (vb::Currency amount :
             {charges(name), paid(name), discounts(name), balance(name), difference})
            lines << centred(reconcileMoney(amount));
        lines << "</tr>";
        return QStringList{lines.join(QString())};
    };
    const QString title = "Dolphin &lt;S&gt; Bookings Owing Reconciliation";
    QStringList expected = headLines(title, false);
    expected << "<font size='4'>Term 1</font><br>" << TableLine;
    expected << classStart(10,
                           "Monday 09:00 AM Mixed</b><br>Instructor: Ann Coach "
                           "&nbsp;&nbsp;&nbsp;Program: Term 1",
                           ReconcileHeads)
             << row("ben", "Ben", "") << row("dan", "Dan", "$20.00")
             << row("lan", "Lan", "$0.00") << spacer(10);
    expected << classStart(10,
                           "Monday 11:00 AM Even</b><br>Instructor: Ann Coach "
                           "&nbsp;&nbsp;&nbsp;Program: Term 1",
                           ReconcileHeads)
             << row("fin", "Fin", "$0.00") << spacer(10);
    expected << classStart(10,
                           "Tuesday 04:00 PM Empty</b><br>Instructor: Ann Coach "
                           "&nbsp;&nbsp;&nbsp;Program: Term 1",
                           ReconcileHeads)
             << spacer(10);
    expected << classStart(10,
                           "Tuesday 06:00 PM Solo</b><br>Instructor: (none) "
                           "&nbsp;&nbsp;&nbsp;Program: Term 1",
                           ReconcileHeads)
             << row("quy", "Quy", "$0.00") << spacer(10);
    expected << "</table>"
             << "<br>"
             << "<b>Total Difference for this Program is " + reports::TotalMoney(termTotal) +
                    "</b><br><br>";
    expected << "<font size='4'>Quiet</font><br>" << TableLine
             << classStart(10,
                           "Wednesday 10:00 AM Settled</b><br>Instructor: Ann Coach "
                           "&nbsp;&nbsp;&nbsp;Program: Quiet",
                           ReconcileHeads)
             << row("mos", "Mos", "$1234.50") << spacer(10);
    expected << "</table>"
             << "<br>"
             << "<b>Total Difference for this Program is " + reports::TotalMoney(quietTotal) +
                    "</b><br><br>";
    expected << "<br></font><font size='3'><b>Total Difference is " +
                    reports::TotalMoney(termTotal + quietTotal) + "</b><br><br>"
             << Footer.arg("Dolphin &amp; &lt;Swim&gt;") << "</body>"
             << "</html>";
    EXPECT_EQ(page("Bookings Owing Reconciliation"), expected);
    // The figures the cases stand for.
    EXPECT_EQ(reconcileMoney(balance("fin")), QStringLiteral("$50.00"));
    EXPECT_EQ(reconcileMoney(balance("dan") - cents(2000)), QStringLiteral("-$20.00"));
    EXPECT_EQ(reconcileMoney(balance("lan")), QStringLiteral("$1,234.50"));
    EXPECT_EQ(reconcileMoney(-cents(123450)), QStringLiteral("-$1234.50"));
    EXPECT_EQ(reports::TotalMoney(termTotal), QStringLiteral("$1,274.51"));
    Global::CentreSettings().setApplicationName({});
    Global::CentreSettings().setShortAppName({});
}

// The pages' cells by class (data, heading, group header and spacer cells) look as the
// cells of their own mark-up did: each page written back in that mark-up lays out every
// cell and every cell's text in the same place.
TEST_F(OwingPagesTest, TheCellsByClassLookAsTheirOwnMarkUp)
{
    ovix::test::ExpectPagesLookAsTheirOwnMarkUp(
        {
            {"Amount Owing - Bookings List",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>OWING</font></td>", 40},
            {"Bookings with Credit Balances",
             "<td bgcolor='#C0C0C0' align='center'><font size='1'>CLASS DETAILS</font></td>", 30},
            {"Bookings Owing Reconciliation",
             "<td colspan='10' style='border-left-style: none; border-left-width: medium; "
             "border-right-style: none; border-right-width: medium; border-bottom-style: none; "
             "border-bottom-width: medium'>&nbsp;</td>",
             100},
        },
        [this](const QString &title) { return page(title).join(QStringLiteral("\r\n")); },
        dir.path());
}

// A long page shows in parts: the heading rows by class still mark what a part cut inside
// a class shows above its rows, the class's header and its column heads.
TEST_F(OwingPagesTest, APartCutInsideAClassShowsItsHeadersAboveItsRows)
{
    page(QStringLiteral("Bookings Owing Reconciliation"));
    const QByteArray html = readBytes(dir.file(QStringLiteral("temp%1.htm").arg(runs)));
    const QList<ui::HtmlPart> parts = ui::PlanHtmlParts(html, 600);
    ASSERT_GT(parts.size(), 3);
    int cutInside = 0;
    for (const ui::HtmlPart &part : parts) {
        const QByteArray text = ui::HtmlPartText(html, part);
        const qsizetype row = text.indexOf("<tr><td class='c'>");
        if (row < 0)
            continue;
        // The part's own lines start with a booking's row before any class's header.
        const QByteArray own = html.mid(part.start, part.end - part.start);
        const qsizetype header = own.indexOf("class='g'>");
        cutInside += header < 0 || own.indexOf("<tr><td class='c'>") < header;
        const QByteArray above = text.left(row);
        EXPECT_TRUE(above.contains("&nbsp;&nbsp;&nbsp;Program: ")) << text.toStdString();
        EXPECT_TRUE(above.contains(">BKID</td>")) << text.toStdString();
    }
    EXPECT_GT(cutInside, 0);
}

// None of the six pages writes: every table is the same row by row after each run.
TEST_F(OwingPagesTest, PagesLeaveTheTablesAsTheyWere)
{
    const QStringList before = tables();
    ASSERT_GT(before.size(), 40);
    for (const QString &title : OwingTitles) {
        page(title);
        EXPECT_EQ(tables(), before) << qPrintable(title);
    }
}

// Quotes, "#", ";" and mark-up in the names of a program, an instructor and a student:
// the chosen program and instructor select without an SQL error, every name is escaped.
TEST_F(OwingPagesTest, NamesWithQuotesAndMarkUp)
{
    const QString name = QStringLiteral("Term 'A' #1; <b>&");
    const qint32 programId = program(name, QDate(2026, 6, 1));
    const qint32 bob = addInstructor(QStringLiteral("Bob"), QStringLiteral("O'Neil \"Jr\""));
    const qint32 classId =
        addClass(programId, QStringLiteral("Level <9>"), QStringLiteral("Friday"), 10, 0);
    linkInstructor(classId, bob);
    const qint32 zoe = addStudent(QStringLiteral("<i>Zoë</i>"), QStringLiteral("& Co; #1"));
    const qint32 booking = addBooking(classId, zoe, QStringLiteral("Confirmed"));
    PaymentRow p;
    p.booking = booking;
    p.student = zoe;
    p.amount = cents(1000);
    AddPaymentRow(p);

    const QString escapedName = "Term 'A' #1; &lt;b&gt;&amp;";
    const QString escapedStudent = "&lt;i&gt;Zoë&lt;/i&gt; &amp; Co; #1";
    const QString text =
        page("Amount Owing - Bookings List", name, QStringLiteral("Bob O'Neil \"Jr\"")).join('\n');
    EXPECT_TRUE(text.contains("<b>Program: </b>" + escapedName + "<br>")) << qPrintable(text);
    EXPECT_TRUE(text.contains("<b>Instructor: </b>Bob O'Neil &quot;Jr&quot;<br>"));
    EXPECT_TRUE(text.contains("<font size='4'>" + escapedName + "</font><br>"));
    EXPECT_TRUE(text.contains(left(escapedStudent)));
    EXPECT_TRUE(text.contains("Level &lt;9&gt;</b><br>Instructor: Bob O'Neil &quot;Jr&quot;"));
    EXPECT_TRUE(text.contains("<br><b>Total Owing for " + escapedName + " is -$10.00</b>"));
    EXPECT_FALSE(text.contains("Term 1"));
    EXPECT_EQ(page("Bookings with Credit Balances").join('\n').count(escapedStudent), 1);
    EXPECT_TRUE(page("Amount Received - Program Summary").contains("<td>" + escapedName + "</td>"));
    EXPECT_TRUE(page("Bookings Owing Reconciliation").join('\n').contains(left(escapedStudent)));
    EXPECT_TRUE(page("Amount Owing - Program Summary").contains("<td>" + escapedName + "</td>"));

    // A student of a deleted class, named with both quotes, "#", ";" and mark-up.
    const qint32 goneClass =
        addClass(programId, QStringLiteral("Gone"), QStringLiteral("Friday"), 11, 0);
    const qint32 jo = addStudent(QStringLiteral("Jo \"JJ\""), QStringLiteral("O'Neil #2; <b>&"));
    const qint32 gone = addBooking(goneClass, jo, QStringLiteral("Confirmed"));
    PaymentRow charge;
    charge.booking = gone;
    charge.student = jo;
    charge.charge = cents(2500);
    charge.amount = vb::Currency();
    charge.type = QStringLiteral("C");
    AddPaymentRow(charge);
    runSqlite(QStringLiteral("DELETE FROM Classes WHERE ClassID = %1;").arg(goneClass).toUtf8());
    const QStringList deleted = page("Balances from Deleted Classes");
    EXPECT_TRUE(
        deleted.contains("<tr>" + centred(QString::number(gone)) + centred(QString::number(jo)) +
                         left("Jo &quot;JJ&quot; O'Neil #2; &lt;b&gt;&amp;") + centred("Unknown") +
                         centred("Deleted Class") + centred("$25.00") + "</tr>"))
        << qPrintable(deleted.join('\n'));
    // The fixture's own deleted bookings (jak $0.00, kim -$15.00) and this one.
    EXPECT_TRUE(
        deleted.contains("<br><b>Net Balance for All Deleted Classes is $10.00</b><br><br>"));
    EXPECT_FALSE(deleted.join('\n').contains("<b>&"));
}

// "%" and "_" typed stay wildcards of the chosen program; a day with a quote selects
// nothing, without an SQL error.
TEST_F(OwingPagesTest, ChosenProgramIsAPattern)
{
    EXPECT_FALSE(page("Amount Owing - Bookings List", QString(), QString(), "Mon'day")
                     .join('\n')
                     .contains("<font size='4'>"));
    EXPECT_TRUE(page("Amount Owing - Bookings List", QString(), QString(), "Mon%")
                    .join('\n')
                    .contains("Mixed</b>"));
    const QString text = page("Amount Owing - Bookings List", QStringLiteral("T_rm%")).join('\n');
    EXPECT_TRUE(text.contains("<font size='4'>Term 1</font>"));
    EXPECT_FALSE(text.contains("<font size='4'>Quiet</font>"));
    EXPECT_FALSE(page("Amount Owing - Bookings List", QStringLiteral("Ter")).join('\n').contains(
        "<font size='4'>"));
}

// Through the report tree: the bookings list from its node with its options window, the
// four titles that run straight away with the window never shown, and the reconciliation
// dispatched by its title; each page reaches the viewer.
TEST_F(OwingPagesTest, RunFromTheTreeAndByTitle)
{
    auto *tree = static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    tree->showForm();
    const auto nodeOf = [tree](const QString &text) -> QTreeWidgetItem * {
        for (QTreeWidgetItemIterator it(tree->tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    };
    const auto viewerPage = [this]() {
        auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        if (!viewer)
            return QString();
        const QString text = read(viewer->TempFile());
        viewer->unload();
        flush();
        return text;
    };
    for (const QString &title : OwingTitles) {
        SCOPED_TRACE(qPrintable(title));
        QTreeWidgetItem *node = nodeOf(title);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->flags() & Qt::ItemIsEnabled);
    }

    tree->tree->setCurrentItem(nodeOf("Amount Owing - Bookings List"));
    tree->tree_DblClick();
    frmReportOpt *w = nullptr;
    for (ui::Form *f : ui::Forms::all())
        if (auto *o = qobject_cast<frmReportOpt *>(f))
            w = o;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    w->Command1->click();
    beginRun(w);
    flush();
    EXPECT_TRUE(viewerPage().contains("<title>Bookings with Amount Owing</title>"));

    const struct
    {
        const char *node, *pageTitle;
    } atOnce[] = {
        {"Amount Owing - Program Summary", "Amounts Owing - Program Summary"},
        {"Amount Received - Program Summary", "Amount Received - Program Summary"},
        {"Bookings with Credit Balances", "Bookings with Credit Balances"},
        {"Balances from Deleted Classes", "Balances from Deleted Classes"},
    };
    for (const auto &c : atOnce) {
        SCOPED_TRACE(c.node);
        tree->tree->setCurrentItem(nodeOf(QLatin1String(c.node)));
        tree->tree_DblClick();
        frmReportOpt *hidden = hiddenOptions();
        ASSERT_NE(hidden, nullptr);
        beginRun(hidden);
        flush();
        EXPECT_TRUE(viewerPage().contains("<title>" + QLatin1String(c.pageTitle) + "</title>"));
    }

    auto *byTitle =
        static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
    byTitle->LoadStraightAway(QStringLiteral("Bookings Owing Reconciliation"));
    EXPECT_FALSE(byTitle->isVisible());
    beginRun(byTitle);
    flush();
    EXPECT_TRUE(viewerPage().contains(" Bookings Owing Reconciliation</title>"));
    EXPECT_TRUE(script->shown().isEmpty());
    tree->unload();
}

// A program without a name (Null, as a file of another version may hold) reads as empty
// text: each of the six runs from its options window to the viewer without a message,
// the credit list with an empty program cell and the class caption's empty brackets.
TEST_F(OwingPagesTest, AProgramWithoutANameStopsNoList)
{
    runSqlite(QStringLiteral("UPDATE Programs SET Program = NULL WHERE ProgramID = %1;")
                  .arg(term1)
                  .toUtf8());
    for (const QString &title : OwingTitles) {
        SCOPED_TRACE(qPrintable(title));
        auto *w =
            static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
        ASSERT_NE(w, nullptr);
        w->LoadStraightAway(title);
        beginRun(w);
        flush();
        auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        ASSERT_NE(viewer, nullptr);
        const QString text = read(viewer->TempFile()).remove(QLatin1Char('\r'));
        viewer->unload();
        flush();
        if (title == QLatin1String("Bookings with Credit Balances")) {
            EXPECT_TRUE(
                text.contains(left("Cat Lee") + centred("") + centred("Monday 09:00 AM Mixed ()")))
                << text.toStdString();
        }
    }
    EXPECT_TRUE(script->shown().isEmpty())
        << (script->shown().isEmpty() ? std::string() : script->shown()[0].text.toStdString());
}

// A statement that fails: "Oops!" with the error, no page left behind, no viewer, for
// each of the six.
TEST_F(OwingPagesTest, FailingStatement)
{
    runSqlite("DROP TABLE Payments;");
    for (const QString &title : OwingTitles) {
        SCOPED_TRACE(qPrintable(title));
        script->answer(ui::vbOK);
        auto *w = static_cast<frmReportOpt *>(ui::CreateWindowByName(QStringLiteral("frmReportOpt")));
        w->LoadStraightAway(title);
        beginRun(w);
        flush();
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
        EXPECT_TRUE(script->shown()[0].text.startsWith("The report could not be created. (Err#"));
        EXPECT_TRUE(QDir(dir.path()).entryList({"temp*.htm"}, QDir::Files).isEmpty());
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmReportViewer")), nullptr);
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}
