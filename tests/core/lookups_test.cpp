/*
 * Runs the Global lookup functions against small tables and compares their results with known
 * rows. Each database fixture lets DataFileTest::SetUp() run first, then creates and fills its
 * tables through Global::DbConnection(), the same connection the lookups read. Where a message box
 * is expected, a ui::DialogScript is given its answer before the call and its shown() list is read
 * afterwards. State reached through Global or the window registry is not part of a fixture, so the
 * tests that change it put it back themselves. The tax arithmetic at the end needs no tables and
 * uses plain TEST.
 */
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/lookups.h"
#include "platform/ui/windowregistry.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/os/computer.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/form.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"

// The rows hold near misses on purpose: codes that differ only in case, embedded quotes, Null
// values and an empty account, so that a looser comparison would return a different value.
class Lookups : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        auto &db = Global::DbConnection();
        db.execute("CREATE TABLE TaxCode (TaxCode NVARCHAR(10) PRIMARY KEY, Description "
                   "NVARCHAR(50), Rate DOUBLE)");
        db.execute("INSERT INTO TaxCode VALUES ('GST', 'Goods and Services Tax', 10)");
        db.execute("INSERT INTO TaxCode VALUES ('HALF', 'Half rate', 12.5)");
        // The doubled quote is SQL escaping, so the stored code is O'S. A lookup has to escape its
        // argument in the same way to find it.
        db.execute("INSERT INTO TaxCode VALUES ('O''S', 'Overseas', 0)");
        // This code exists but has no values, which must stay distinct from a code that has no
        // row.
        db.execute("INSERT INTO TaxCode VALUES ('NUL', Null, Null)");
        db.execute("CREATE TABLE BankLink (BankLinkID INT, PaymentType NVARCHAR(50), Account "
                   "NVARCHAR(20), Exclude INT)");
        db.execute("INSERT INTO BankLink VALUES (1, 'cash', '1-1000', 0)");
        db.execute("INSERT INTO BankLink VALUES (2, 'Cash', '1-1100', 0)");
        db.execute("INSERT INTO BankLink VALUES (3, 'Cheque', '', 0)");
        db.execute("INSERT INTO BankLink VALUES (4, 'Cheque', '1-1200', 0)");
        db.execute("INSERT INTO BankLink VALUES (5, 'Smith''s Card', '1-1300', 0)");
        db.execute("CREATE TABLE Users (UserID NVARCHAR(20), Name NVARCHAR(50), Password "
                   "NVARCHAR(50))");
        db.execute("INSERT INTO Users VALUES ('PAT', 'Pat', 'Secret')");
        db.execute("INSERT INTO Users VALUES ('O''BRIEN', 'Kel', 'it''s me')");
        db.execute("INSERT INTO Users VALUES ('NOPASS', 'None', Null)");
    }
};

TEST_F(Lookups, TaxRatesKeepTheirFractionAndMatchExactly)
{
    // The column holds a percentage and the result is a fraction: 10 becomes 0.1, and 12.5 becomes
    // 0.125 with its half per cent kept.
    EXPECT_DOUBLE_EQ(Global::GetTaxRate("GST"), 0.1);
    EXPECT_DOUBLE_EQ(Global::GetTaxRate("HALF"), 0.125);
    EXPECT_DOUBLE_EQ(Global::GetTaxRate("gst"), 0); // the database finds it; the code differs
    EXPECT_DOUBLE_EQ(Global::GetTaxRate("FRE"), 0);
    EXPECT_EQ(Global::GetTaxCodeText("O'S"), "Overseas");
    EXPECT_EQ(Global::GetTaxCodeText("gst"), "");
    // A missing code yields 0 or an empty text, but a row whose value is Null raises vb::Error, so
    // callers must be ready for both.
    EXPECT_THROW(Global::GetTaxRate("NUL"), vb::Error);
    EXPECT_THROW(Global::GetTaxCodeText("NUL"), vb::Error);
}

TEST_F(Lookups, BankLinkTakesTheFirstExactMatch)
{
    // Row 1 holds 'cash' and is passed over because its case differs; row 2 supplies the account.
    EXPECT_EQ(Global::GetBankLinkValue("Cash"), "1-1100");
    EXPECT_EQ(Global::GetBankLinkValue("Cheque"), ""); // the first match has no account
    EXPECT_EQ(Global::GetBankLinkValue("Smith's Card"), "1-1300");
    // An unknown payment type gives the same empty text as a matched row without an account, so
    // the result alone can't tell them apart.
    EXPECT_EQ(Global::GetBankLinkValue("EFT"), "");
}

TEST_F(Lookups, CheckUserPassword)
{
    ui::DialogScript script;
    // The user ID is found whatever its case, while the password must match in case. The last
    // argument decides whether a wrong password is reported in a message box.
    EXPECT_TRUE(Global::CheckUserPassword("pat", "Secret", true));
    EXPECT_TRUE(Global::CheckUserPassword("o'brien", "it's me", true));
    EXPECT_FALSE(Global::CheckUserPassword("nobody", "x", true)); // silently
    // A user whose stored password is Null is refused even with an empty entry, although
    // Global::PasswordMatches itself accepts that pair.
    EXPECT_FALSE(Global::CheckUserPassword("nopass", "", false));
    EXPECT_FALSE(Global::CheckUserPassword("PAT", "secret", false));
    // Nothing has been shown so far, so the single box counted below must come from the one call
    // that follows.
    EXPECT_TRUE(script.shown().isEmpty());

    script.answer(ui::vbOK);
    EXPECT_FALSE(Global::CheckUserPassword("PAT", "SECRET", true));
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Oops!");
    EXPECT_EQ(script.shown()[0].text, "The password that you entered was incorrect.");
    EXPECT_EQ(script.shown()[0].icon, ui::vbExclamation);
}

// Most IDs here lie above 32767, so a lookup that squeezed them into 16 bits would fail or return
// another number.
class PeopleLookups : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        auto &db = Global::DbConnection();
        db.execute("CREATE TABLE Students (StudentID INT PRIMARY KEY, [First Name] NVARCHAR(50), "
                   "[Last Name] NVARCHAR(50), [Date of Birth] DATE, [Parents Name] NVARCHAR(50), "
                   "Address NVARCHAR(50), City NVARCHAR(50), State NVARCHAR(50), Postcode "
                   "NVARCHAR(5), [Home Phone] NVARCHAR(50), [Work Phone] NVARCHAR(50), [Mobile "
                   "Phone] NVARCHAR(50), [Email Address] NVARCHAR(50), Notes NVARCHAR(255), Gender "
                   "NVARCHAR(10), Student NVARCHAR(1), DetailsFormCompleted DATE, Barcode "
                   "NVARCHAR(50))");
        db.execute("INSERT INTO Students (StudentID, [First Name], DetailsFormCompleted, Barcode) "
                   "VALUES (5, 'Ann', #2009-07-14#, 'AB''12')");
        db.execute("INSERT INTO Students (StudentID, [First Name], Barcode) VALUES (40000, 'Bo', "
                   "'B1')");
        db.execute("CREATE TABLE Instructors (InstructorID INT, StudentID INT, UserID "
                   "NVARCHAR(20))");
        db.execute("INSERT INTO Instructors VALUES (1, 5, 'ANN')");
        db.execute("CREATE TABLE Attend (AttendanceID INT, BKID INT, [Session] INT, StudentID "
                   "INT, Status NVARCHAR(20))");
        // This row ties BKID 50000, session 3 and student 5 to attendance 70000, which the payment
        // row below refers to.
        db.execute("INSERT INTO Attend VALUES (70000, 50000, 3, 5, 'Attended')");
        db.execute("CREATE TABLE Payments (PaymentID INT, BookingID INT, AttendanceID INT)");
        db.execute("INSERT INTO Payments VALUES (90000, 50000, 70000)");
    }
};

TEST_F(PeopleLookups, BarcodesAndDetailsFormDates)
{
    // The barcode leads to student 5, and that StudentID leads to the instructor row holding the
    // user ID ANN.
    EXPECT_EQ(Global::GetUserIdForBarcode("AB'12"), "ANN");
    EXPECT_EQ(Global::GetUserIdForBarcode("B1"), ""); // not an instructor
    // Three outcomes are kept apart: the stored date, nullopt when the student exists but the date
    // is Null, and the zero date when there is no such student.
    EXPECT_EQ(Global::GetDetailsFormDate(5), vb::makeDateTime(2009, 7, 14));
    EXPECT_EQ(Global::GetDetailsFormDate(40000), std::nullopt);
    EXPECT_EQ(Global::GetDetailsFormDate(6), vb::zeroDate());
}

TEST_F(PeopleLookups, SessionRowsKeepWideIdsAndIgnoreFailures)
{
    // Despite its name the function returns the payment's ID, with 0 for none.
    EXPECT_EQ(Global::SessionPaymentExists(50000, 3), 90000);
    EXPECT_EQ(Global::SessionPaymentExists(50000, 4), 0);
    EXPECT_EQ(Global::GetAttendanceId(50000, 3), 70000);
    EXPECT_EQ(Global::GetAttendanceId(50001, 3), 0);
    // With the table gone the query fails, and the caller sees the same 0 as for an unpaid
    // session.
    Global::DbConnection().execute("DROP TABLE Payments");
    EXPECT_EQ(Global::SessionPaymentExists(50000, 3), 0);
}

TEST_F(PeopleLookups, DetailsFormOfAStudentThatDoesNotExistMakesNoForm)
{
    int made = 0;
    // The maker only counts its calls; returning nullptr means no form is needed. It captures a
    // local by reference, so it must be unregistered before the test ends.
    Global::SetDetailsFormMaker([&]() -> ui::Form * {
        ++made;
        return nullptr;
    });
    // Student 6 has no row, so the call ends before it asks for a form.
    Global::FillDetailsForm(6, true, false);
    EXPECT_EQ(made, 0);
    Global::SetDetailsFormMaker({});

    // Without the report subsystem's form the user is told, not left guessing.
    ui::DialogScript script;
    script.answer(ui::vbOK);
    Global::FillDetailsForm(5, false, false);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text, "The student details form is not available.");

    // The maker is the window name registry's entry: one mechanism for both.
    Global::SetDetailsFormMaker([]() -> ui::Form * { return nullptr; });
    EXPECT_TRUE(ui::IsWindowRegistered(Global::DetailsFormName));
    Global::SetDetailsFormMaker({});
    EXPECT_FALSE(ui::IsWindowRegistered(Global::DetailsFormName));
    made = 0;
    // Registering under DetailsFormName directly, without SetDetailsFormMaker, must still reach
    // FillDetailsForm.
    ui::RegisterWindow(Global::DetailsFormName, [&]() -> ui::Form * {
        ++made;
        return nullptr;
    });
    Global::FillDetailsForm(5, false, false);
    EXPECT_EQ(made, 1);
    ui::RegisterWindow(Global::DetailsFormName, {});
}

class ConnectedUsers : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        Global::DbConnection().execute(
            "CREATE TABLE Computers (ComputerID COUNTER, Name NVARCHAR(50), InUse NVARCHAR(1))");
    }
    // InUse is a text column, so the flag is passed as "1" or "0" and not as a number.
    void addComputer(const QString &name, const char *inUse)
    {
        Global::DbConnection().execute(
            QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('%1', '%2')")
                .arg(name, QLatin1String(inUse)));
    }
};

TEST_F(ConnectedUsers, CountsTheWorkstationsMarkedInUseWithThisOne)
{
    EXPECT_EQ(Global::GetWorkstationName(), os::computerName());
    EXPECT_EQ(Global::CountConnectedUsers(), 1); // this computer, marked or not
    // A row for this computer in upper case must not count it twice, so the total stays 1.
    addComputer(os::computerName().toUpper(), "1");
    EXPECT_EQ(Global::CountConnectedUsers(), 1);
    addComputer("FRONT-DESK", "0");
    EXPECT_EQ(Global::CountConnectedUsers(), 1);
    // Only another computer marked "1" raises the total: this one plus OFFICE makes 2, while
    // FRONT-DESK is left out.
    addComputer("OFFICE", "1");
    EXPECT_EQ(Global::CountConnectedUsers(), 2);

    // A closed connection is opened again first.
    Global::DbConnection().close();
    EXPECT_EQ(Global::CountConnectedUsers(), 2);
    EXPECT_TRUE(Global::DbConnection().isOpen());
}

TEST_F(ConnectedUsers, AFailureIsReportedAndCountsNothing)
{
    Global::DbConnection().execute("DROP TABLE Computers");
    Global::CentreSettings().setShortAppName("Ovixian");
    ui::DialogScript script;
    script.answer(ui::vbOK);
    // Success counts at least this computer, so 0 can only mean that the count failed.
    EXPECT_EQ(Global::CountConnectedUsers(), 0);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Unable to Determine User List");
    // Only the start and the end of the message are compared; the error description between them
    // is left open.
    EXPECT_TRUE(script.shown()[0].text.startsWith(
        "An error occurred when processing the list of users currently connected to the "
        "database.\r\nErr#-2147217865 - "));
    EXPECT_TRUE(script.shown()[0].text.contains(
        ".\r\nAs a result of this error, Ovixian is unable to determine whether there are any "
        "other computers connected to the data file."));
    Global::CentreSettings().setShortAppName({});
}

// Tax is the amount times the exact rate of its tax code (a percentage with up to
// four decimals, handed on as a fraction), rounded once.
TEST(TaxOfAnAmount, IsTheAmountTimesTheExactRateRoundedOnce)
{
    const auto c = [](const char *t) { return *vb::Currency::parse(QString::fromLatin1(t)); };
    // Ties go to the even digit: 7 at 8.875 % is 0.62125 and gives 0.6212, while 100 to two
    // decimals is 8.875 and gives 8.88.
    const struct
    {
        const char *amount;
        double percent;
        int decimals;
        const char *tax;
    } cases[] = {
        {"100", 8.875, 4, "8.875"},   {"1000", 8.875, 4, "88.75"}, {"7", 8.875, 4, "0.6212"},
        {"0.15", 8.875, 4, "0.0133"}, {"-55", 10, 4, "-5.5"},      {"100", 12.5, 4, "12.5"},
        {"101", 8.875, 2, "8.96"},    {"100", 8.875, 2, "8.88"},   {"100", 0, 4, "0"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(Global::TaxAtRate(c(k.amount), k.percent / 100.0, k.decimals), c(k.tax))
            << k.amount << " at " << k.percent << " %";

    // Here the amount already contains the tax, which is amount × rate / (1 + rate): 110 at 10 %
    // holds 10. For 100 at 8.875 % the quotient is 8.15154994…, so 8.1515 is right; rounding to
    // five decimals first would lead to 8.1516.
    const struct
    {
        const char *amount;
        double percent;
        const char *included;
    } included[] = {{"110", 10, "10"}, {"100", 8.875, "8.1515"}, {"50", 12.5, "5.5556"}};
    for (const auto &k : included)
        EXPECT_EQ(Global::TaxIncluded(c(k.amount), k.percent / 100.0), c(k.included))
            << k.amount << " at " << k.percent << " %";
}
