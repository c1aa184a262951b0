/*
 * Checks the student details form from the Students row through to its boxes, its printing and its
 * closing. The tests call Global::FillDetailsForm with a student number, a print-at-once flag and
 * a payment-mode flag, then find the form by name among the open forms. The connection, the centre
 * settings, the date format and the open forms are global, so the fixture sets them up for each
 * test and clears up afterwards. Tests that print queue their dialog answers first, because the
 * dialogs open during the call itself.
 */
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalpaths.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/lookups.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "reports/frmrptdetailsform.h"
#include "shell/appfiles.h"
#include "support/screenshot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>

// Stands in for the payments window, which finishes a payment when its form closes.
class frmPayments : public ui::Form
{
    Q_OBJECT
public:
    // Counts the calls, so a test can tell a payment finished once from one finished early or
    // twice.
    int finished = 0;
    // Q_INVOKABLE puts the method in the meta-object, where it can be called by name without the
    // caller knowing this class.
    Q_INVOKABLE void FinishPayment() { ++finished; }
};

class DetailsForm : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        createCentreInfo();
        // Needs the centre row made just above; the first test sees its name, "Centre 1", in
        // Label1.
        Global::CentreSettings().LoadSettingsFromDb();
        Global::DateFormat = "dd/mm/yyyy";
        frmRptDetailsForm::Register();
        // The column order matters: the first test inserts its 15 values without naming columns.
        // Only StudentID must be given, so other tests leave the rest Null.
        Global::DbConnection().execute(
            "CREATE TABLE Students (StudentID INT PRIMARY KEY, [First Name] NVARCHAR(50), [Last "
            "Name] NVARCHAR(50), [Date of Birth] DATE, [Parents Name] NVARCHAR(50), Address "
            "NVARCHAR(50), City NVARCHAR(50), State NVARCHAR(50), Postcode NVARCHAR(5), [Home "
            "Phone] NVARCHAR(50), [Work Phone] NVARCHAR(50), [Mobile Phone] NVARCHAR(50), [Email "
            "Address] NVARCHAR(50), Notes NVARCHAR(255), Gender NVARCHAR(10))");
    }
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            f->unload();
        // Deletions queued by deleteLater wait for an event loop, which these tests do not run;
        // sending them here destroys such objects before the base class tears down the data file.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::SetDetailsFormMaker({});
        Global::DateFormat.clear();
        DataFileTest::TearDown();
    }
    // Gives null when no such form is open, which the printing test uses as proof of unloading.
    // The cast is unchecked, so the name must belong to this form class.
    static frmRptDetailsForm *shownForm()
    {
        return static_cast<frmRptDetailsForm *>(ui::Forms::find("frmRptDetailsForm"));
    }
};

TEST_F(DetailsForm, FillsTheBoxesFromTheStudentsRow)
{
    // Written before the form is filled, because Label2 takes its text from this file.
    QFile declaration(dir.file("DetailsDeclaration.txt"));
    ASSERT_TRUE(declaration.open(QIODevice::WriteOnly));
    declaration.write("I declare that the details above are correct.");
    declaration.close();
    // A doubled quote stands for one quote inside SQL text, and #2003-02-01# is 1 February 2003.
    // The lower-case letters and the Null work phone are there for the checks on upper-casing and
    // on empty boxes.
    Global::DbConnection().execute(
        "INSERT INTO Students VALUES (40123, 'Mia', 'o''brien', #2003-02-01#, 'Jo O''Brien', "
        "'12 Beach Rd', 'Seaview', 'vic', '3999', '03 9555 0000', Null, '0400 000 000', "
        "'Mia.OBrien@Example.com', 'Asthma; carries a puffer', 'f')");

    Global::FillDetailsForm(40123, false, false);
    frmRptDetailsForm *form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->caption(), "Student Details / Declaration Form");
    EXPECT_EQ(form->Label1->text(), "Centre 1");
    EXPECT_EQ(form->Label2->text(), "I declare that the details above are correct.");
    EXPECT_EQ(form->txtID->text(), "*40123*");
    EXPECT_EQ(form->txtGivenName->text(), "MIA");
    EXPECT_EQ(form->txtFamilyName->text(), "O'BRIEN");
    // The birth date has no leading zero on the day, unlike today's date below, which follows
    // dd/mm/yyyy.
    EXPECT_EQ(form->txtDOB->text(), "1/02/2003");
    EXPECT_EQ(form->txtParentName->text(), "JO O'BRIEN");
    EXPECT_EQ(form->txtAddress->toPlainText(), "12 BEACH RD  SEAVIEW  VIC 3999");
    EXPECT_EQ(form->txtHomePh->text(), "03 9555 0000");
    EXPECT_EQ(form->txtWorkPh->text(), "");
    // Email and notes keep their case, while the names, address and gender are put in capitals.
    EXPECT_EQ(form->txtEmail->text(), "Mia.OBrien@Example.com");
    EXPECT_EQ(form->txtMedicalNotes->toPlainText(), "Asthma; carries a puffer");
    EXPECT_EQ(form->Text1->text(), "F");
    EXPECT_EQ(form->txtDate->text(), vb::Format(vb::Date(), "dd/mm/yyyy"));
    // isVisibleTo asks whether the button itself is hidden, whatever the state of the window
    // around it.
    EXPECT_FALSE(form->cmdUpdate->isVisibleTo(form));
    ovix::test::saveScreenshot(form, "frmRptDetailsForm");
}

// The practice file lies in the application data folder beside the declaration the
// program installs there under its lower-case name: the form prints that declaration.
TEST_F(DetailsForm, ThePracticeFilePrintsTheInstalledDeclaration)
{
    ASSERT_TRUE(shell::InstallApplicationFiles().isEmpty());
    const QString home = Global::StripTrailingSlash(imodVista::GetAppDataFolder());
    QFile installed(home + "/detailsdeclaration.txt");
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QString declaration = QString::fromUtf8(installed.readAll());
    ASSERT_FALSE(declaration.isEmpty());
    // With no file under the capitalised name, the text in Label2 has to come from the lower-case
    // one.
    ASSERT_FALSE(QFile::exists(home + "/DetailsDeclaration.txt"));

    // The connection still belongs to the fixture's data file, so it is dropped before the
    // practice file is opened; the settings are then read again from the new file.
    Global::DropDbConnection();
    Global::CurrentDataFile = "sample.mdb";
    Global::CentreSettings().setDataFilesDirectory(home);
    Global::DbConnection().open("Data Source=" + home + "/sample.mdb");
    Global::CentreSettings().LoadSettingsFromDb();
    // Takes whichever student has the lowest number. Min over an empty table is Null, which toInt
    // turns into 0, and the check below stops the test.
    const qint32 student =
        irecObjectCode::OpenRecordset("SELECT Min(StudentID) FROM Students")->value(0).toInt();
    ASSERT_GT(student, 0);

    Global::FillDetailsForm(student, false, false);
    ASSERT_NE(shownForm(), nullptr);
    EXPECT_EQ(shownForm()->Label2->text(), declaration);
}

TEST_F(DetailsForm, AddressPartsEachAfterTheirSeparator)
{
    auto &db = Global::DbConnection();
    db.execute("INSERT INTO Students (StudentID, Address) VALUES (1, '1 Main St')");
    db.execute("INSERT INTO Students (StudentID, City) VALUES (2, 'Seaview')");
    db.execute("INSERT INTO Students (StudentID, State, Postcode) VALUES (3, 'Vic', '3999')");
    // Two spaces come before the city and before the state, one before the postcode, even when
    // nothing precedes them: row 2 has only a city and gives "  SEAVIEW".
    const char *expected[] = {"1 MAIN ST", "  SEAVIEW", "  VIC 3999"};
    for (int id = 1; id <= 3; ++id) {
        Global::FillDetailsForm(id, false, false);
        ASSERT_NE(shownForm(), nullptr);
        EXPECT_EQ(shownForm()->txtAddress->toPlainText(), expected[id - 1]);
        EXPECT_EQ(shownForm()->txtID->text(), QStringLiteral("*%1*").arg(id));
        // Unloaded on each pass so that the next look-up cannot find the previous student's form,
        // and so that the final count can be 0.
        shownForm()->unload();
    }
    Global::FillDetailsForm(4, true, false); // no such student: no form
    EXPECT_EQ(ui::Forms::count(), 0);
}

// Printing at once without an installed printer saves the form as a PDF file; a file
// that cannot be written is reported as a printer that cannot be reached. The form
// goes after printing either way.
TEST_F(DetailsForm, PrintingNowWithoutAPrinterSavesAPdfOrReportsTheFailureAndUnloads)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers";
    Global::DbConnection().execute("INSERT INTO Students (StudentID) VALUES (1)");
    ui::DialogScript script;
    script.saveFile(dir.file("form.pdf"));
    Global::FillDetailsForm(1, true, false);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Save as PDF");
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("form.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(shownForm(), nullptr); // unloaded after printing

    // The folder "missing" does not exist, so the save fails after the file dialog and a message
    // follows. The script keeps earlier dialogs: one from the first run plus two now makes three,
    // with the message at index 2.
    script.saveFile(dir.file("missing/form.pdf")).answer(ui::vbOK);
    Global::FillDetailsForm(1, true, false);
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_EQ(script.shown()[2].title, "Oops!");
    EXPECT_EQ(script.shown()[2].text,
              "The default printer could not be contacted. This may be due to a network printer "
              "or other problem.");
    EXPECT_EQ(shownForm(), nullptr);
}

// The payments window has to be open before the form closes, since its counter records the finish.
TEST_F(DetailsForm, PaymentModeFinishesThePaymentWhenTheFormCloses)
{
    Global::DbConnection().execute("INSERT INTO Students (StudentID) VALUES (1)");
    auto *payments = ui::Forms::create<frmPayments>();
    Global::FillDetailsForm(1, false, true);
    frmRptDetailsForm *form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isPaymentMode());
    EXPECT_TRUE(form->cmdUpdate->isVisibleTo(form));

    // Printing hides the buttons only while it prints.
    ui::DialogScript script;
    script.answer(ui::vbOK);
    // Printing from the button leaves the form open, unlike printing at once, so the payment must
    // still be unfinished until close.
    form->Command1_Click();
    EXPECT_TRUE(form->fraButtons->isVisibleTo(form));
    EXPECT_EQ(payments->finished, 0);
    form->close();
    EXPECT_EQ(payments->finished, 1);
}

#include "frmrptdetailsform_test.moc"
