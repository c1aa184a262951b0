/*
 * Prepares the report pages for testing on a database filled by the tests, and cuts a finished
 * page down to the lines worth comparing. SetUp() registers the windows and money pages and fixes
 * the clock, and TearDown() takes all of that back. A test fills the tables through the small
 * helpers, then calls body(), which runs the page into a file and reads it back. Each such call
 * overwrites heading and lastPage, so they have to be read before the next one.
 */
#include "studentvaluefixture.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/windowregistry.h"
#include "reports/money/pages/register.h"
#include "reports/run/register.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"

#include <QFile>

void StudentValueTest::SetUp()
{
    ReceiptsTest::SetUp();
    // Makes texts such as 10/03/2026 read day first, as 10 March.
    Global::DateFormat = QStringLiteral("dd/mm/yyyy");
    core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
    reports::RegisterReportWindows();
    reports::RegisterMoneyPages();
    addIncomeAccount();
}

void StudentValueTest::TearDown()
{
    // The registrations outlive the test object, so they are replaced by empty ones here, for the
    // whole catalogue and not just the money pages.
    for (const reports::CatalogueEntry &entry : reports::ReportCatalogue())
        reports::RegisterReportGenerator(entry.title, {});
    for (const QString &title : reports::ReportExportTitles())
        reports::RegisterReportExport(title, {});
    for (const char *name : {"frmReportOpt", "frmLoadingRpt", "frmReports"})
        ui::RegisterWindow(QLatin1String(name), {});
    core::SetClock({});
    ReceiptsTest::TearDown();
}

QStringList StudentValueTest::body(const QString &title, const QString &from, const QString &to)
{
    // Static, so that no two runs in the process share a file name.
    static int runs = 0;
    reports::ReportRun run;
    run.title = title;
    run.argument = reports::FindCatalogueEntry(title)->argument;
    run.tempFile = dir.file(QStringLiteral("page%1.htm").arg(++runs));
    run.filter = {"%", "%", "%", "%"};
    run.fromText = from;
    run.toText = to;
    if (!from.isEmpty()) {
        EXPECT_EQ(reports::DateRefusal(title, from, to, &run.from, &run.to), QString());
    }
    // Messages shown earlier stay in the script's list, hence the comparison with the number
    // before the run.
    const int shownBefore = script->shown().size();
    reports::RunReport(run);
    EXPECT_EQ(script->shown().size(), shownBefore)
        << qPrintable(script->shown().isEmpty() ? QString() : script->shown().last().text);
    EXPECT_TRUE(run.handedOff());
    QFile file(run.tempFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll().mid(3));
    lastPage = text;
    text.chop(2);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    int start = 0;
    while (start < lines.size() && !lines[start].startsWith(QLatin1String("<font size='5'>")))
        ++start;
    int end = start;
    while (end < lines.size() && !lines[end].contains(QLatin1String("Printed by")))
        ++end;
    EXPECT_LT(end, lines.size());
    heading = start < lines.size() ? lines[start] : QString();
    return lines.mid(start + 1, end - start - 1);
}

void StudentValueTest::clear()
{
    // Rows that point to others go first: payments and bookings before the classes, programs and
    // students they belong to.
    for (const char *table : {"Payments", "Bookings", "Classes", "Programs", "Students"})
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
}

qint32 StudentValueTest::program(const QString &name, const QDate &start, int sessions)
{
    const qint32 id = addProgram(name);
    exec(QStringLiteral("UPDATE Programs SET StartDate = %1, Sessions = %2 WHERE ProgramID = %3")
             .arg(Global::SqlDate(start))
             .arg(sessions)
             .arg(id));
    return id;
}

qint32 StudentValueTest::person(const QString &first, const QString &last)
{
    return addStudent(first, last);
}

// Adds one payment row with each figure given separately, so a test can set only those its page
// reads. A booking of 0 means money without a class.
void StudentValueTest::ledger(qint32 booking, qint32 student, double revenue, double charge,
                              double chargeTax, double discount, double amount)
{
    PaymentRow row;
    row.booking = booking;
    row.student = student;
    row.revenue = vb::Currency(revenue);
    row.charge = vb::Currency(charge);
    row.chargeTax = vb::Currency(chargeTax);
    row.discount = vb::Currency(discount);
    row.amount = vb::Currency(amount);
    addPayment(row);
}
