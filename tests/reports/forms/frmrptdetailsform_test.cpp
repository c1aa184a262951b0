/*
 * Opens the student details form through Global::FillDetailsForm and checks its boxes, its ID
 * bars, its declaration text, its printing and its place in the main window. A test first inserts
 * a row into Students, then calls FillDetailsForm with the student's number, a flag to print at
 * once and a flag for payment mode, and finds the resulting form by name with shownForm(). The
 * fixture must have registered the form beforehand. Printing at once unloads the form again, so
 * those tests look at the PDF and the recorded message boxes instead.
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
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "printtarget.h"
#include "reports/forms/frmrptdetailsform.h"
#include "shell/appfiles.h"
#include "studentstable.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>

// Stands in for the payments window, which finishes a payment when its form closes.
class frmPayments : public ui::Form
{
    Q_OBJECT
public:
    // A count and not a flag, so that a payment finished twice would show.
    int finished = 0;
    // Q_INVOKABLE puts the method into the meta-object, where it can be called by name without
    // knowledge of this class. That is also why the moc output is included at the end.
    Q_INVOKABLE void FinishPayment() { ++finished; }
};

// Gives each test a centre record, loaded settings, a registered details form and an empty
// Students table, and closes whatever forms the test left open.
class DetailsForm : public DataFileTest
{
protected:
    // The tables and settings need the connection that the base set-up prepares, so it runs first.
    // Without Register() FillDetailsForm would have no maker for the form.
    void SetUp() override
    {
        DataFileTest::SetUp();
        createCentreInfo();
        Global::CentreSettings().LoadSettingsFromDb();
        Global::DateFormat = "dd/mm/yyyy";
        frmRptDetailsForm::Register();
        CreateStudentsTableForDetailsForm();
    }
    // Forms are unloaded and their deferred deletes sent while the database is still there. After
    // that the form maker and the date format are emptied, so that neither carries over into a
    // later test.
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            f->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::SetDetailsFormMaker({});
        Global::DateFormat.clear();
        DataFileTest::TearDown();
    }
    // Gives null when no form of that name is open, which the tests use to see that it has gone.
    // The cast is unchecked and relies on the name belonging to this class alone. The pointer is
    // not owned and must not be used once the form is unloaded.
    static frmRptDetailsForm *shownForm()
    {
        return static_cast<frmRptDetailsForm *>(ui::Forms::find("frmRptDetailsForm"));
    }
};

TEST_F(DetailsForm, FillsTheBoxesFromTheStudentsRow)
{
    // Written into the data folder before the form is filled, and closed so that the text has
    // reached the disk when the form reads it.
    QFile declaration(dir.file("DetailsDeclaration.txt"));
    ASSERT_TRUE(declaration.open(QIODevice::WriteOnly));
    declaration.write("I declare that the details above are correct.");
    declaration.close();
    // No columns are named, so the values must follow the table's column order and match its
    // number. A doubled quote stands for one quote, and #2003-02-01# is a Jet date, 1 February
    // 2003.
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
    // The asterisks are the start and stop characters of Code 39, without which a scanner does not
    // accept the bars.
    EXPECT_EQ(form->txtID->text(), "*40123*");
    // Names and address are shown in capitals, while the e-mail address and the medical notes keep
    // their case.
    EXPECT_EQ(form->txtGivenName->text(), "MIA");
    EXPECT_EQ(form->txtFamilyName->text(), "O'BRIEN");
    // The day has no leading zero here, although DateFormat is dd/mm/yyyy.
    EXPECT_EQ(form->txtDOB->text(), "1/02/2003");
    EXPECT_EQ(form->txtParentName->text(), "JO O'BRIEN");
    EXPECT_EQ(form->txtAddress->toPlainText(), "12 BEACH RD  SEAVIEW  VIC 3999");
    EXPECT_EQ(form->txtHomePh->text(), "03 9555 0000");
    // The column is Null in this row and must show as empty text.
    EXPECT_EQ(form->txtWorkPh->text(), "");
    EXPECT_EQ(form->txtEmail->text(), "Mia.OBrien@Example.com");
    EXPECT_EQ(form->txtMedicalNotes->toPlainText(), "Asthma; carries a puffer");
    EXPECT_EQ(form->Text1->text(), "F");
    EXPECT_EQ(form->txtDate->text(), vb::Format(vb::Date(), "dd/mm/yyyy"));
    // The update button belongs to payment mode, which the last argument left off.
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
    // Makes sure that only the lower-case name exists, so the declaration can be found only by way
    // of that name.
    ASSERT_FALSE(QFile::exists(home + "/DetailsDeclaration.txt"));

    // The fixture's connection is dropped before the practice file is opened in its place. The
    // data folder is moved along with it, because the declaration is looked for there, and the
    // settings are loaded again from the new file.
    Global::DropDbConnection();
    Global::CurrentDataFile = "sample.mdb";
    Global::CentreSettings().setDataFilesDirectory(home);
    Global::DbConnection().open(jet::connectionStringFor(home + "/sample.mdb"));
    Global::CentreSettings().LoadSettingsFromDb();
    // Takes the lowest number present, so the test depends on no particular student. With an empty
    // table Min gives Null, which becomes 0 and stops the test at the next assertion.
    const qint32 student =
        irecObjectCode::OpenRecordset("SELECT Min(StudentID) FROM Students")->value(0).toInt();
    ASSERT_GT(student, 0);

    Global::FillDetailsForm(student, false, false);
    ASSERT_NE(shownForm(), nullptr);
    EXPECT_EQ(shownForm()->Label2->text(), declaration);
}

TEST_F(DetailsForm, AddressPartsEachAfterTheirSeparator)
{
    // Each row fills only some parts of the address. A separator is written together with the part
    // after it, even if nothing stands before it: the city alone gives two spaces and "SEAVIEW",
    // state and postcode alone give two spaces and "VIC 3999".
    auto &db = Global::DbConnection();
    db.execute("INSERT INTO Students (StudentID, Address) VALUES (1, '1 Main St')");
    db.execute("INSERT INTO Students (StudentID, City) VALUES (2, 'Seaview')");
    db.execute("INSERT INTO Students (StudentID, State, Postcode) VALUES (3, 'Vic', '3999')");
    const char *expected[] = {"1 MAIN ST", "  SEAVIEW", "  VIC 3999"};
    for (int id = 1; id <= 3; ++id) {
        Global::FillDetailsForm(id, false, false);
        ASSERT_NE(shownForm(), nullptr);
        EXPECT_EQ(shownForm()->txtAddress->toPlainText(), expected[id - 1]);
        EXPECT_EQ(shownForm()->txtID->text(), QStringLiteral("*%1*").arg(id));
        // Unloaded before the next round, so that shownForm() cannot find the form of the previous
        // student.
        shownForm()->unload();
    }
    // Asks for printing too: a number without a row must leave no form open even then.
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
    // Answers the file box that takes the printer's place.
    script.saveFile(dir.file("form.pdf"));
    Global::FillDetailsForm(1, true, false);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Save as PDF");
    QPdfDocument doc;
    ASSERT_EQ(doc.load(dir.file("form.pdf")), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(shownForm(), nullptr); // unloaded after printing

    script.saveFile(dir.file("missing/form.pdf")).answer(ui::vbOK);
    Global::FillDetailsForm(1, true, false);
    // The script goes on recording from the first print: one box from then, now the file box and
    // the error message, which is therefore at index 2.
    ASSERT_EQ(script.shown().size(), 3);
    EXPECT_EQ(script.shown()[2].title, "Oops!");
    EXPECT_EQ(script.shown()[2].text,
              "The PDF file \"" + dir.file("missing/form.pdf") +
                  "\" could not be written (the folder is missing or may not be written to); "
                  "nothing was printed (Err#70)");
    EXPECT_EQ(shownForm(), nullptr);
}

TEST_F(DetailsForm, PaymentModeFinishesThePaymentWhenTheFormCloses)
{
    Global::DbConnection().execute("INSERT INTO Students (StudentID) VALUES (1)");
    // Has to be open before the details form closes, since the closing form looks for it then.
    auto *payments = ui::Forms::create<frmPayments>();
    Global::FillDetailsForm(1, false, true);
    frmRptDetailsForm *form = shownForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isPaymentMode());
    EXPECT_TRUE(form->cmdUpdate->isVisibleTo(form));

    // Printing hides the buttons only while it prints.
    ui::DialogScript script;
    script.answer(ui::vbOK);
    form->Command1_Click();
    EXPECT_TRUE(form->fraButtons->isVisibleTo(form));
    // Printing alone must not finish the payment; only closing the form does, and only once.
    EXPECT_EQ(payments->finished, 0);
    form->close();
    EXPECT_EQ(payments->finished, 1);
}

// Reads Code 39 bars back from a picture: the widths of the dark and light runs
// across its middle, each narrow or wide against the mean of the narrowest and the
// widest, nine to a character with a narrow gap between characters.
QString readCode39(const QImage &picture)
{
    // A character is five bars and the four spaces between them, in order, with 1 for wide and 0
    // for narrow; three of the nine are wide. Only the characters the tests may meet are listed.
    static const QHash<QString, QChar> patterns = {
        {"000110100", '0'}, {"100100001", '1'}, {"001100001", '2'}, {"101100000", '3'},
        {"000110001", '4'}, {"100110000", '5'}, {"001110000", '6'}, {"000100101", '7'},
        {"100100100", '8'}, {"001100100", '9'}, {"010010100", '*'}, {"100001001", 'A'}};
    const int y = picture.height() / 2;
    const auto isDark = [&](int x) { return qGray(picture.pixel(x, y)) < 128; };
    QList<int> runs; // from the first dark run to the last, dark and light alternating
    int x = 0;
    // Skips the light margin, so that the first run is a bar and runs with an even index are dark.
    while (x < picture.width() && !isDark(x))
        ++x;
    // Each pass takes in at least the pixel it starts on, so the loop moves on and ends at the
    // right edge.
    while (x < picture.width()) {
        const bool d = isDark(x);
        int n = 0;
        for (; x < picture.width() && isDark(x) == d; ++x)
            ++n;
        runs << n;
    }
    // Runs alternate from a dark one, so an even number means that the last is light. If the bars
    // reach the edge the number is odd and nothing is removed.
    if (runs.size() % 2 == 0 && !runs.isEmpty())
        runs.removeLast(); // the light margin after the bars
    // With no runs the minimum and maximum below would point at the end of the list and could not
    // be read.
    if (runs.isEmpty())
        return QStringLiteral("<no bars>");
    const auto [lo, hi] = std::minmax_element(runs.begin(), runs.end());
    // With narrow runs of 4 pixels and wide ones of 12, for example, the limit is 8. Small
    // differences from rounding then do not matter.
    const double middle = (*lo + *hi) / 2.0;
    QString text;
    // Ten runs to a step: nine of the character and the gap after it. The last character has no
    // gap, so "*123*" gives 5 * 10 - 1 = 49 runs, and the last start, 40, still passes as 40 + 9 =
    // 49.
    for (int i = 0; i + 9 <= runs.size(); i += 10) {
        QString pattern;
        for (int j = 0; j < 9; ++j)
            pattern += runs[i + j] > middle ? QLatin1Char('1') : QLatin1Char('0');
        // An unlisted pattern becomes a question mark, so a failed comparison shows which
        // character was misread.
        text += patterns.value(pattern, QLatin1Char('?'));
    }
    return text;
}

// The ID box keeps its text and shows it as Code 39 bars that read back as that text,
// drawn at the printer's finer resolution.
TEST_F(DetailsForm, TheIdPrintsAsCode39BarsThatReadBackAsTheId)
{
    auto &db = Global::DbConnection();
    db.execute("INSERT INTO Students (StudentID) VALUES (123)");
    db.execute("INSERT INTO Students (StudentID) VALUES (1234567890)");
    // A short and a long number: ten digits have to fit into the same box with bars still wide
    // enough to tell apart. 1234567890 is still within the range of a 32-bit int.
    for (const QString id : {"123", "1234567890"}) {
        Global::FillDetailsForm(id.toInt(), false, false);
        ASSERT_NE(shownForm(), nullptr);
        QLineEdit *box = shownForm()->txtID;
        EXPECT_EQ(box->text(), "*" + id + "*");
        // Four times the box's size in each direction, matched by the painter's scale, so the bars
        // are drawn with finer steps than on the screen.
        QImage picture(box->size() * 4, QImage::Format_RGB32);
        // A new QImage holds undefined pixels; the reader needs a light ground.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.scale(4, 4);
        box->render(&painter);
        painter.end();
        EXPECT_EQ(readCode39(picture), "*" + id + "*");
        shownForm()->unload();
    }
}

TEST_F(DetailsForm, EmptyColumnsLeaveGreyBoxesAndTypedTextShowsAsTyped)
{
    // The same text goes in three ways, as a setting, as the declaration file and as database
    // columns, where its quote is doubled for SQL. It must come out unchanged except for the
    // capitals of the name.
    const QString typed = QStringLiteral("O'Neil #2; <b>&");
    Global::CentreSettings().setSettings(CentreSettingIds::CentreName, typed);
    QFile declaration(dir.file("DetailsDeclaration.txt"));
    ASSERT_TRUE(declaration.open(QIODevice::WriteOnly));
    declaration.write(typed.toUtf8());
    declaration.close();
    Global::DbConnection().execute(
        "INSERT INTO Students (StudentID, [First Name], Notes) VALUES (7, 'O''Neil #2; <b>&', "
        "'O''Neil #2; <b>&')");
    Global::FillDetailsForm(7, false, false);
    frmRptDetailsForm *form = shownForm();
    ASSERT_NE(form, nullptr);
    for (QLabel *label : {form->Label1, form->Label2}) {
        EXPECT_EQ(label->text(), typed);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(form->txtGivenName->text(), typed.toUpper());
    EXPECT_EQ(form->txtMedicalNotes->toPlainText(), typed);
    // The list mixes one-line and multi-line boxes, so it holds plain QWidget pointers, and the
    // text is read through the property that fits each kind.
    for (QWidget *box : std::initializer_list<QWidget *>{
             form->txtFamilyName, form->txtDOB, form->Text1, form->txtParentName, form->txtHomePh,
             form->txtWorkPh, form->txtMobilePh, form->txtEmail, form->txtAddress, form->Text4}) {
        EXPECT_EQ(box->property(qobject_cast<QLineEdit *>(box) ? "text" : "plainText").toString(),
                  "")
            << qPrintable(box->objectName());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0))
            << qPrintable(box->objectName());
    }
}

// The form prints as one page of text on the default printer, without its buttons,
// which show again afterwards; a printer that cannot be printed on is reported and
// leaves the buttons shown.
TEST_F(DetailsForm, PrintsOnePageOfTextWithoutButtons)
{
    if (PdfPrintTarget::machineHasPrinters())
        GTEST_SKIP() << "this machine has printers";
    Global::DbConnection().execute(
        "INSERT INTO Students (StudentID, [First Name]) VALUES (5, 'Ada')");
    // Payment mode, so that the update button is shown too and its absence from the page means
    // something.
    Global::FillDetailsForm(5, false, true);
    frmRptDetailsForm *form = shownForm();
    ASSERT_NE(form, nullptr);
    {
        PdfPrintTarget target(dir.file("form.pdf"));
        ui::DialogScript script; // no box
        form->Command1_Click();
        EXPECT_EQ(PdfPrintTarget::pages(dir.file("form.pdf")), 1);
        const QString text = PdfPrintTarget::text(dir.file("form.pdf"));
        for (const char *word : {"STUDENT DETAILS FORM", "Section D - Declaration", "ADA",
                                 "Address for Correspondence:", "Centre 1"})
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " in " << qPrintable(text);
        for (const char *button : {"Print Form", "Update Details"})
            EXPECT_FALSE(text.contains(QLatin1String(button))) << button;
        EXPECT_TRUE(form->fraButtons->isVisibleTo(form));
        EXPECT_TRUE(form->cmdUpdate->isVisibleTo(form));
    }
    // Made after the inner block has ended the working target. The new script starts with no boxes
    // recorded, hence the single one expected below.
    PdfPrintTarget broken(dir.file("missing/form.pdf"));
    ui::DialogScript script;
    script.answer(ui::vbOK);
    form->Command1_Click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Oops!");
    EXPECT_EQ(script.shown()[0].text,
              "The PDF file \"" + dir.file("missing/form.pdf") +
                  "\" could not be written (the folder is missing or may not be written to); "
                  "nothing was printed (Err#70)");
    EXPECT_TRUE(form->fraButtons->isVisibleTo(form));
}

// Shown in the main window: centred there, shown whole, its buttons full size.
TEST_F(DetailsForm, CentredOnTheMainWindowAndShownWhole)
{
    QMdiArea area;
    area.resize(1100, 800);
    area.show();
    // Must come before the form is opened, or it would not be placed in this area.
    ui::MdiHost::setArea(&area);
    Global::DbConnection().execute("INSERT INTO Students (StudentID) VALUES (1)");
    Global::FillDetailsForm(1, false, true);
    frmRptDetailsForm *form = shownForm();
    ASSERT_NE(form, nullptr);
    // Lets the subwindow take its final size and place before they are measured.
    QCoreApplication::processEvents();
    QWidget *frame = form->frame();
    ASSERT_NE(frame, form);
    EXPECT_NEAR(frame->x(), (area.width() - frame->width()) / 2, 1);
    EXPECT_NEAR(frame->y(), (area.height() - frame->height()) / 2, 1);
    // The two boxes of several lines are scroll areas, which ask for more room than a
    // few lines of text need: they are looked at on the screenshot.
    QStringList cut = ovix::test::ChildrenOutsideFrame(form, frame);
    cut.removeAll("txtAddress");
    cut.removeAll("txtMedicalNotes");
    EXPECT_EQ(cut.join(", ").toStdString(), "");
    ovix::test::saveScreenshot(&area, "frmRptDetailsForm-centred");
    form->LoadForPayment(); // no payments window open: closing does nothing more
    // The form is unloaded and the host cleared before area goes out of scope, so neither refers
    // to a destroyed area.
    form->unload();
    ui::MdiHost::setArea(nullptr);
}

#include "frmrptdetailsform_test.moc"
