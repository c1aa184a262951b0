/*
 * Fills a test database with people, classes, bookings and payments whose sums the mail-merge
 * tests can work out for themselves. Records are created first and payments posted last, because
 * the payment rows need the ids the earlier calls return. Posting a payment inserts it in the
 * database and keeps the same amounts in cents in a list, so a test can sum its expected balance
 * from the list instead of querying for it. The other helpers format those cents, read files back
 * and write a Word template to merge.
 */
#include "mailmergefixture.h"

#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "platform/office/docxfixture.h"
#include "platform/ui/forms.h"
#include "reports/mailmerge/register.h"
#include "reports/run/register.h"

#include <QFile>

void MailMergeTest::SetUp()
{
    TimetableTest::SetUp();
    reports::RegisterReportWindows();
    mailmerge::RegisterMailMergeWindows();
    term1 = addProgram(QStringLiteral("Term 1"));
    termQ = addProgram(QStringLiteral("Term \"Q\""));
    addProgram(QStringLiteral("Old"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    class1 = addClass(term1, QStringLiteral("L1"), QStringLiteral("Monday"), 9, 5);
    classQ = addClass(termQ, QStringLiteral("L2"));
    ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Able"));
    bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Brown"));
    cy = addStudent(QStringLiteral("Cy"), QStringLiteral("Coe"));
    // Everyone gets the same flags first; the updates below then set the exceptions, such as Ann's
    // Vendor and Cy's Employee. Run later, this statement would wipe them out.
    exec(QStringLiteral("UPDATE Students SET Special = 'N', Vendor = 'N', Family = 0, Employee = 'N'"));
    exec(QStringLiteral("UPDATE Students SET [Parents Name] = %1, Address = '1 Bay Rd', City = "
                        "'Cove', [Email Address] = 'ann@example.com', Vendor = 'Y' WHERE "
                        "StudentID = %2")
             .arg(Global::SqlText(QStringLiteral("O'Brien; <b>&amp; #1")))
             .arg(ann));
    exec(QStringLiteral("UPDATE Students SET [First Name] = Null, [Parents Name] = 'Bob Brown', "
                        "[Email Address] = '' WHERE StudentID = %1")
             .arg(bob));
    exec(QStringLiteral("UPDATE Students SET Student = 'N', Employee = 'Y', [Parents Name] = 'Cy "
                        "Coe', [Email Address] = 'cy@example.com' WHERE StudentID = %1")
             .arg(cy));
    ann1 = addBooking(class1, ann);
    bob1 = addBooking(class1, bob, QStringLiteral("Tentative"));
    annQ = addBooking(classQ, ann);
    bobQ = addBooking(classQ, bob, QStringLiteral("Waiting"));
    const QDate d(2026, 2, 2);
    // Ann's first class is charged 100.00 and part paid with 30.00, while Bob pays 80.00 against
    // 50.00 and so stands in credit.
    post({ann1, ann, d, 10000, 1000});
    post({ann1, ann, d.addDays(7), 0, 0, 3000, 300});
    post({bob1, bob, d, 5000, 500});
    post({bob1, bob, d.addDays(1), 0, 0, 8000, 800});
    post({annQ, ann, d, 2000, 200});
    post({bobQ, bob, d, 1000, 100, 0, 0, 1000, 100});
}

void MailMergeTest::TearDown()
{
    for (ui::Form *f : ui::Forms::all())
        f->unload();
    TimetableTest::TearDown();
}

void MailMergeTest::post(const Entry &e)
{
    // Currency counts in ten-thousandths, so cents are multiplied by 100: 10000 cents become raw
    // 1000000, which is 100.00.
    auto c = [](qint64 cents) { return Global::SqlNumber(vb::Currency::fromRaw(cents * 100)); };
    exec(QStringLiteral("INSERT INTO Payments (BookingID, SID, [Date], ChargeAmount, ChargeGST, "
                        "Amount, GSTCollected, DiscountAmount, DiscountGST, Type) VALUES (%1, %2, "
                        "%3, %4, %5, %6, %7, %8, %9, 'C')")
             .arg(e.booking)
             .arg(e.sid)
             .arg(Global::SqlDate(e.date), c(e.charge), c(e.chargeGst), c(e.paid), c(e.paidGst),
                  c(e.discount), c(e.discountGst)));
    ledger << e;
}

QString MailMergeTest::money(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    QString whole = QString::number(a / 100);
    // Commas go in from the right, so positions still to come don't shift: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping above zero keeps 123 from getting a leading comma.
    for (qsizetype at = whole.size() - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char(','));
    return (cents < 0 ? QStringLiteral("-$") : QStringLiteral("$")) + whole + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

QByteArray MailMergeTest::read(const QString &path)
{
    QFile f(path);
    // A file that can't be opened reads as empty, just like one with no content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString MailMergeTest::letterTemplate(const QString &name)
{
    const QString path = dir.path() + QLatin1Char('/') + name;
    // The two paragraphs hold the two ways Word stores a field: a single fldSimple element, and a
    // run sequence of begin, instruction, separate, shown text and end.
    const std::string body =
        R"(<w:p><w:r><w:t xml:space="preserve">Dear </w:t></w:r><w:fldSimple w:instr=" MERGEFIELD Parents_Name "><w:r><w:t>«Parents_Name»</w:t></w:r></w:fldSimple></w:p>)"
        R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> MERGEFIELD Expr1 </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>«Expr1»</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)"
        R"(<w:sectPr/>)";
    // EXPECT, not ASSERT, because ASSERT needs a function that returns void; the path is returned
    // even if writing failed.
    EXPECT_TRUE(ovix::test::WriteWordPackage(path, body, true));
    return path;
}
