/*
 * Fills the shared confirmation slip form with known values and checks what its labels say, where
 * its pictures and its window lie, and what it prints to a PDF. The first test prepares its own
 * data folder, banner files and MDI area; the later ones use the Slip fixture, which sets up a
 * database, address settings and a PoolAreas table. Their calls go through fill(), which shows the
 * form and then hands the values to FillPage, after which the labels and geometry are read.
 * Settings, database connection, MDI host and the shared form are global, so each test has to
 * prepare them before filling and unload the form afterwards.
 */
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "printtarget.h"
#include "reports/forms/frmrptconfslip.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/tempdir.h"
#include "support/textfit.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ConfirmationSlip, ItsBannersAndLinesShowWholeInTheMainWindow)
{
    ovix::test::TempDir dir;
    // The banners as the program installs them: wider than the slip's design width.
    QImage banner(600, 120, QImage::Format_RGB32);
    banner.fill(Qt::darkBlue);
    ASSERT_TRUE(banner.save(dir.file("confslip.bmp"), "BMP"));
    // The logo is the left 300 by 120 pixels of the banner. Both files must be in the folder
    // before the form is shown and filled.
    ASSERT_TRUE(banner.copy(0, 0, 300, 120).save(dir.file("bwlogo.bmp"), "BMP"));
    // A main window on a small screen: its MDI area is lower than the slip.
    QMdiArea area;
    area.resize(1000, 560);
    area.show();
    // Put back however the test ends, a failed assertion too.
    ovix::test::Restore restore;
    // The folder and the host area are read before they are changed, and the lambdas below keep
    // copies of them. As restore is declared after dir and area, it is destroyed first, so the
    // form is unloaded while the area and the folder still exist.
    const QString folder = Global::CentreSettings().DataFilesDirectory();
    QMdiArea *host = ui::MdiHost::area();
    restore.undo([folder] { Global::CentreSettings().setDataFilesDirectory(folder); })
        .undo([host] { ui::MdiHost::setArea(host); })
        .undo([] {
            ui::Forms::unloadAll(ui::CloseReason::Code);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    Global::CentreSettings().setDataFilesDirectory(dir.path());
    ui::MdiHost::setArea(&area);

    auto *slip = ui::Forms::shared<frmRptConfSlip>();
    slip->showForm();
    // Placed low in the area, the frame was given the room left below it.
    slip->frame()->setGeometry(0, 300, 440, 260);
    slip->FillPage(QStringLiteral("$1,234.50"), QStringLiteral("Wednesday 4:30 PM Level 1"),
                   QStringLiteral("12/11/2026 to 28/01/2027"), QStringLiteral("Jess Hughes"),
                   QStringLiteral("Amelia Roberts"), QStringLiteral("Confirmed"), 123,
                   QStringLiteral("Term 4 2026"), QString());
    // Resizing and layout may still wait in the event queue; they have to be done before the
    // geometry is read.
    QApplication::processEvents();
    // Outside an MDI area the frame could be the form itself, and the check below would then say
    // nothing about the subwindow.
    ASSERT_NE(slip->frame(), slip) << "an MDI child";
    // The names are joined into one string so that a failure prints which children are cut off.
    EXPECT_EQ(ovix::test::ChildrenOutsideFrame(slip, slip->frame()).join(", ").toStdString(), "");
    ovix::test::saveScreenshot(slip->frame(), QStringLiteral("confirmation-slip"));

}

namespace {

// Fixture with a filled centre record and an empty PoolAreas table. A test chooses the number of
// areas with areas() and then calls fill(), in that order, because the count matters while the
// page is being filled.
class Slip : public DataFileTest
{
protected:
    // The base set-up comes first because the rest needs its database connection, and the centre
    // record is created before the settings are loaded from that database. DateFormat is handed to
    // restore before it is overwritten further down.
    void SetUp() override
    {
        DataFileTest::SetUp();
        restore.keep(Global::DateFormat);
        createCentreInfo();
        Global::CentreSettings().LoadSettingsFromDb();
        auto &settings = Global::CentreSettings();
        settings.setSettings(CentreSettingIds::Address, QStringLiteral("1 Pool Rd"));
        settings.setSettings(CentreSettingIds::City, QStringLiteral("Seaview"));
        settings.setSettings(CentreSettingIds::State, QStringLiteral("VIC"));
        settings.setSettings(CentreSettingIds::Postcode, QStringLiteral("3999"));
        settings.setSettings(CentreSettingIds::ABN, QStringLiteral("12 345"));
        settings.setSettings(CentreSettingIds::Phone, QStringLiteral("03 9555"));
        settings.setSettings(CentreSettingIds::Website, QStringLiteral("swim.example"));
        Global::DateFormat = "dd/mm/yyyy";
        Global::DbConnection().execute("CREATE TABLE PoolAreas (AreaID INT, AreaName NVARCHAR(50))");
    }
    // The forms go before the base class takes down what they work on. Deferred deletes normally
    // wait for an event loop, so they are sent by hand; otherwise the old form object could live
    // on into the next test.
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFileTest::TearDown();
    }
    ovix::test::Restore restore;
    // Replaces the rows instead of adding to them, so a loop may call it with falling counts. Both
    // %1 take the same number: a count of 2 gives (1, 'A1') and (2, 'A2').
    void areas(int count)
    {
        Global::DbConnection().execute("DELETE FROM PoolAreas");
        for (int i = 1; i <= count; ++i)
            Global::DbConnection().execute(QStringLiteral("INSERT INTO PoolAreas VALUES (%1, 'A%1')").arg(i));
    }
    // Asks for the shared form, so a second call in one test refills the form already open, and a
    // pointer from the first call can still be read. The default booking number 77 and the name
    // Amy Ng are looked for again in the printed text.
    frmRptConfSlip *fill(const QString &cls, const QString &area, qint32 bkid = 77,
                         const QString &name = QStringLiteral("Amy Ng"))
    {
        auto *slip = ui::Forms::shared<frmRptConfSlip>();
        slip->showForm();
        slip->FillPage(QStringLiteral("$12.50"), cls, QStringLiteral("1/02 to 8/03"),
                       QStringLiteral("Jess"), name, QStringLiteral("Confirmed"), bkid,
                       QStringLiteral("Term 1"), area);
        return slip;
    }
};

TEST_F(Slip, SetUpAndTheLinesAsFilled)
{
    // A number of seven digits shows that BKID is written without group separators.
    frmRptConfSlip *slip = fill(QStringLiteral("Monday 4pm"), QString(), 1234567);
    EXPECT_EQ(slip->caption(), "Confirmation Slip");
    EXPECT_EQ(slip->Label1->text(), "Centre 1");
    EXPECT_EQ(slip->Label2->text(), "1 Pool Rd Seaview VIC 3999           ABN: 12 345");
    EXPECT_EQ(slip->Label3->text(), "Phone: 03 9555                  swim.example");
    EXPECT_EQ(slip->Label5->text(), "CONFIRMATION SLIP");
    // The expected print date uses MM, Qt's sign for the month; mm would mean minutes there,
    // unlike in Global::DateFormat, where mm is the month.
    const struct
    {
        QLabel *label;
        QString text;
    } lines[] = {
        {slip->lblAmtOwing, "Amount Owing: $12.50"},
        {slip->lblClass, "Class: Monday 4pm"},
        {slip->lblDates, "Dates: 1/02 to 8/03"},
        {slip->lblBKID, "BKID: 1234567"},
        {slip->lblInstructor, "Instructor: Jess"},
        {slip->lblName, "Name: Amy Ng"},
        {slip->lblProgram, "Program: Term 1"},
        {slip->lblOfficeDate, "Printed: " + QDate::currentDate().toString("dd/MM/yyyy")},
        {slip->lblStatus, "Status: Confirmed"},
    };
    for (const auto &l : lines)
        EXPECT_EQ(l.label->text(), l.text) << qPrintable(l.label->objectName());
    // No pictures in the data folder: both areas stay empty.
    EXPECT_TRUE(slip->Image1->pixmap().isNull());
    EXPECT_TRUE(slip->picBottom->pixmap().isNull());

    // Quotes, a hash, a semicolon and markup have to come through unchanged. A QLabel left to
    // detect its format would take such text for rich text and hide the tags, hence the check for
    // PlainText on every label, filled or not.
    const QString typed = QStringLiteral("O'Neil \"Jo\" #2; <b>&amp;</b>");
    fill(typed, QString(), 1, typed);
    EXPECT_EQ(slip->lblName->text(), "Name: " + typed);
    EXPECT_EQ(slip->lblClass->text(), "Class: " + typed);
    for (QLabel *l : slip->findChildren<QLabel *>())
        EXPECT_EQ(l->textFormat(), Qt::PlainText) << qPrintable(l->objectName());
}

TEST_F(Slip, TheClassLoosesOtherAndGainsThePoolAreaOnlyWhenThereAreSeveral)
{
    // Each "Other" is cut out with its case respected, and the spaces around it stay: "Other
    // Monday 4pm" keeps two spaces after the colon, and "Monday OtherOther" loses both words but
    // keeps its last space. The area follows in brackets only if it is not empty and the table has
    // more than one row. "Deep End" is not in the table, whose names are A1, A2 and so on, so the
    // name shown is the one passed in.
    const struct
    {
        const char *cls;
        const char *area;
        int areas;
        const char *shown;
    } cases[] = {
        {"Other Monday 4pm", "", 2, "Class:  Monday 4pm"},
        {"Monday other 4pm", "", 2, "Class: Monday other 4pm"},
        {"Monday OtherOther", "", 1, "Class: Monday "},
        {"Monday", "Deep End", 1, "Class: Monday"},
        {"Monday", "Deep End", 2, "Class: Monday [Deep End]"},
        {"Monday", "", 2, "Class: Monday"},
        {"Other", "Deep End", 3, "Class:  [Deep End]"},
    };
    for (const auto &c : cases) {
        areas(c.areas);
        EXPECT_EQ(fill(QString::fromUtf8(c.cls), QString::fromUtf8(c.area))->lblClass->text(),
                  QString::fromUtf8(c.shown))
            << c.cls << " / " << c.area << " / " << c.areas;
    }
}

// The pool areas cannot be counted: that step alone is skipped, the class line and
// every other line stay filled.
TEST_F(Slip, AFailingStepSkipsOnlyItself)
{
    Global::DbConnection().execute("DROP TABLE PoolAreas");
    frmRptConfSlip *slip = fill(QStringLiteral("Other Monday"), QStringLiteral("Deep End"));
    // The two spaces show that "Other" was still removed, although the area could not be added.
    EXPECT_EQ(slip->lblClass->text(), "Class:  Monday");
    EXPECT_EQ(slip->lblStatus->text(), "Status: Confirmed");
    EXPECT_EQ(slip->lblName->text(), "Name: Amy Ng");
}

// The logo is fitted into the room left of the letterhead (shrunk with its proportions
// kept, centred; a small one keeps its size) and overlaps none of the slip's texts; the
// footer picture shows at its own size from its top left.
TEST_F(Slip, TheLogoFitsLeftOfTheLetterheadAndTheFooterShowsAtItsOwnSize)
{
    QImage footer(700, 200, QImage::Format_RGB32);
    footer.fill(Qt::darkGreen);
    ASSERT_TRUE(footer.save(dir.file("confslip.bmp"), "BMP"));
    // At 15 twips to the pixel, 1800 / 15 = 120 and 1215 / 15 = 81.
    const QRect room(8, 8, 120, 81); // 120, 120, 1800 by 1215 twips
    // The tighter side sets the scale. 300 by 120 is limited by the width: 120 / 300 = 0.4 and 120
    // * 0.4 = 48. 60 by 200 is limited by the height: 81 / 200 = 0.405 and 60 * 0.405 = 24.3,
    // shown as 24. 120 by 60 fits already and is not enlarged.
    const struct
    {
        QSize logo, shown;
    } cases[] = {
        {{300, 120}, {120, 48}}, // the installed logo
        {{120, 60}, {120, 60}},
        {{60, 200}, {24, 81}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logo.width());
        QImage logo(c.logo, QImage::Format_RGB32);
        logo.fill(Qt::gray);
        ASSERT_TRUE(logo.save(dir.file("bwlogo.bmp"), "BMP"));
        // The form stays open from case to case, so filling it again has to load the new logo
        // file.
        frmRptConfSlip *slip = fill(QStringLiteral("Monday"), QString());
        const QRect shown = slip->Image1->geometry();
        EXPECT_EQ(shown.size(), c.shown);
        EXPECT_TRUE(room.contains(shown));
        // One pixel of play, as the space left over may be odd: 81 - 48 = 33 cannot be halved
        // evenly.
        EXPECT_NEAR(shown.center().x(), room.center().x(), 1);
        EXPECT_NEAR(shown.center().y(), room.center().y(), 1);
        // Only direct children are compared, since their geometry is in the same coordinates as
        // the logo's.
        for (QWidget *w : slip->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w != slip->Image1 && w != slip->picBottom && w->isVisibleTo(slip)) {
                EXPECT_FALSE(shown.intersects(w->geometry())) << qPrintable(w->objectName());
            }
        }
    }
    frmRptConfSlip *slip = ui::Forms::shared<frmRptConfSlip>();
    // The picture reaches to 16 + 700 = 716 and 304 + 200 = 504, so the form itself must be at
    // least that large for the next check to pass.
    EXPECT_EQ(slip->picBottom->geometry(), QRect(16, 304, 700, 200));
    EXPECT_EQ(ovix::test::ChildrenOutsideFrame(slip, slip).join(", ").toStdString(), "");
}

TEST_F(Slip, PrintsOnePageWithoutItsButtonAndReportsAFailingPrinter)
{
    if (PdfPrintTarget::machineHasPrinters())
        GTEST_SKIP() << "this machine has printers";
    frmRptConfSlip *slip = fill(QStringLiteral("Monday 4pm"), QString());
    {
        // The inner block ends this target and its script before the failing ones are made.
        PdfPrintTarget target(dir.file("slip.pdf"));
        ui::DialogScript script; // no box
        slip->Command1->click();
        EXPECT_EQ(PdfPrintTarget::pages(dir.file("slip.pdf")), 1);
        const QString text = PdfPrintTarget::text(dir.file("slip.pdf"));
        for (const char *word : {"CONFIRMATION SLIP", "Name: Amy Ng", "Class: Monday 4pm", "BKID: 77"})
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " in " << qPrintable(text);
        // A second "Print" in the text would come from the button's caption, which must be hidden
        // while the page is drawn.
        EXPECT_EQ(text.count(QLatin1String("Print")), 1) << "only in \"Printed: \"";
        EXPECT_TRUE(slip->Command1->isVisibleTo(slip));
    }
    // The folder "missing" is never created, so the file cannot be opened for writing.
    PdfPrintTarget broken(dir.file("missing/slip.pdf"));
    ui::DialogScript script;
    script.answer(ui::vbOK);
    slip->Command1->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Oops!");
    // A PDF file that cannot be written is told as such, not as a printer fault.
    EXPECT_EQ(script.shown()[0].text,
              "The PDF file \"" + dir.file("missing/slip.pdf") +
                  "\" could not be written (the folder is missing or may not be written to); "
                  "nothing was printed (Err#70)");
    EXPECT_TRUE(slip->Command1->isVisibleTo(slip));
}

// Shown in a main window larger than the slip: centred there, whole.
TEST_F(Slip, CentredOnTheMainWindow)
{
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    QMdiArea *host = ui::MdiHost::area();
    // Hides the fixture's member of the same name on purpose of lifetime: that one acts only after
    // the test body, when area is already destroyed, while this one puts the host back and unloads
    // the form before area goes.
    ovix::test::Restore restore;
    restore.undo([host] { ui::MdiHost::setArea(host); }).undo([] {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    // Must be set before fill(), because showing the form places it in the host area.
    ui::MdiHost::setArea(&area);
    frmRptConfSlip *slip = fill(QStringLiteral("Monday"), QString());
    QApplication::processEvents();
    QWidget *frame = slip->frame();
    ASSERT_NE(frame, slip);
    // Halving an odd remainder loses half a pixel, so one pixel of difference is allowed.
    EXPECT_NEAR(frame->x(), (area.width() - frame->width()) / 2, 1);
    EXPECT_NEAR(frame->y(), (area.height() - frame->height()) / 2, 1);
    EXPECT_EQ(ovix::test::ChildrenOutsideFrame(slip, frame).join(", ").toStdString(), "");
    ovix::test::saveScreenshot(&area, QStringLiteral("frmRptConfSlip-centred"));
}

} // namespace
