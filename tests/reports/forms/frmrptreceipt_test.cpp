/*
 * Drives the receipt window as a user and its callers would: the settings are written, the window
 * is loaded, captions are written into it by property name, and a button is clicked or the layout
 * measured. What comes out is judged by the labels, by the text read back from a printed PDF, by
 * drawn pixels or by the message boxes a script has recorded. The window takes its letterhead and
 * logo in while loading, so settings and logo file must be in place first, and a change to them
 * needs a new load.
 */
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "datafile.h"
#include "platform/os/folders.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "printtarget.h"
#include "reports/forms/frmrptreceipt.h"
#include "support/restore.h"
#include "support/screenshot.h"
#include "support/textfit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Holds what the tests share: the centre's settings, a way to get a fresh window and a way to lay
// down a logo file. The settings and the loaded forms are global, so they outlive a single test
// unless they are cleared.
class ReceiptWindow : public DataFileTest
{
protected:
    void SetUp() override
    {
        // The centre's record is created before the settings are loaded, and the values below go
        // in last, so they stand over whatever the load has read.
        DataFileTest::SetUp();
        createCentreInfo();
        Global::CentreSettings().LoadSettingsFromDb();
        const struct
        {
            int id;
            const char *value;
        } settings[] = {
            {CentreSettingIds::Address, "1 Pool Rd"}, {CentreSettingIds::City, "Seaview"},
            {CentreSettingIds::State, "VIC"},         {CentreSettingIds::Postcode, "3999"},
            {CentreSettingIds::ABN, "12 345 678"},    {CentreSettingIds::Phone, "03 9555 0101"},
            {CentreSettingIds::Website, "swim.example"}, {CentreSettingIds::ReceiptName, ""},
        };
        for (const auto &s : settings)
            Global::CentreSettings().setSettings(s.id, QString::fromUtf8(s.value));
        // A value other than 0 makes the window show its stub, which the tests of copying,
        // printing and stamps look at.
        Global::CentreSettings().setSettings(CentreSettingIds::AssessGenCount, 1);
    }
    void TearDown() override
    {
        // Unloading leaves the deletion to a posted event, and no event loop runs here to deliver
        // it. It is sent by hand, so the windows are gone before the base class takes the data
        // file down.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DataFileTest::TearDown();
    }
    // A receipt as a caller leaves it: loaded, its captions written by name, shown.
    frmRptReceipt *receipt(const QString &payer = QStringLiteral("Anna Lee"),
                           const QString &staff = QStringLiteral("Pat Kerr"))
    {
        // Without this the window of an earlier call would be handed out again, with the
        // letterhead and logo it was loaded with. A pointer kept from an earlier call must not be
        // used afterwards.
        ui::Forms::unloadByName(QStringLiteral("frmRptReceipt"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto *r = ui::Forms::shared<frmRptReceipt>();
        r->txtReceivedFrom->setProperty("text", payer);
        r->txtStaffName->setProperty("text", staff);
        r->lblReceiptNo->setProperty("text", QStringLiteral("Receipt #41"));
        r->showForm();
        return r;
    }
    // Must run before receipt(), as the window reads the picture while loading. A failed assertion
    // here leaves this helper but not the test that called it.
    void saveLogo(const QSize &size)
    {
        QImage logo(size, QImage::Format_RGB32);
        logo.fill(Qt::gray);
        ASSERT_TRUE(logo.save(dir.file("bwlogo.bmp"), "BMP"));
    }
};

TEST_F(ReceiptWindow, TheSetUpWritesTheLetterheadAndFollowsTheStubSetting)
{
    // The window is loaded without receipt() in this test, because that helper writes its own
    // staff name over the one taken from this setting.
    Global::CentreSettings().setSettings(CentreSettingIds::ReceiptName, QStringLiteral("Front Desk"));
    for (int stub : {1, 0}) {
        Global::CentreSettings().setSettings(CentreSettingIds::AssessGenCount, stub);
        ui::Forms::unloadByName(QStringLiteral("frmRptReceipt"));
        auto *r = ui::Forms::shared<frmRptReceipt>();
        r->showForm();
        EXPECT_EQ(r->caption(), "Receipt of Payment");
        EXPECT_EQ(r->Label1->text(), "Centre 1");
        // Four settings are joined by single spaces, and a longer run of spaces sets the ABN
        // apart. The spacing belongs to the expected text.
        EXPECT_EQ(r->Label2->text(), "1 Pool Rd Seaview VIC 3999           ABN: 12 345 678");
        EXPECT_EQ(r->Label3->text(), "Phone: 03 9555 0101                  swim.example");
        EXPECT_EQ(r->txtStaffName->text(), "Front Desk");
        // isVisibleTo asks whether the widget would show if the form did, so the answer does not
        // hang on the form's own state on the screen.
        EXPECT_EQ(r->fraStub->isVisibleTo(r), stub != 0);
        EXPECT_EQ(r->Line1->isVisibleTo(r), stub != 0);
        EXPECT_FALSE(r->imgDuplicate->isVisibleTo(r));
        EXPECT_EQ(r->lblBalance->text(), "Balance Owing");
        // Joined into one string so that a failure prints the names of the children that stick
        // out, not just their number.
        EXPECT_EQ(ovix::test::ChildrenOutsideFrame(r, r).join(", ").toStdString(), "");
        if (stub)
            ovix::test::saveScreenshot(r, QStringLiteral("frmRptReceipt-stub"));
    }
}

// The stub copies the payer (after "Received From "), the number and the staff name
// as the callers write them; every text shows as typed, never as markup.
TEST_F(ReceiptWindow, TheStubCopiesWhatTheCallersWriteAsTyped)
{
    // The second text has quotes, a tag and an entity: a label left to detect the format by itself
    // would take it for rich text and swallow the tags.
    for (const QString &typed : {QStringLiteral("Anna Lee and Tom Lee"),
                                 QStringLiteral("O'Neil \"Jo\" #2; <b>&amp;</b>")}) {
        frmRptReceipt *r = receipt(typed, typed);
        // Written after the window is shown and already holds "Receipt #41", so the stub has to
        // follow later changes too, not just the first text.
        r->lblReceiptNo->setProperty("text", QStringLiteral("Receipt #") + typed);
        r->lblFor->setProperty("text", typed);
        EXPECT_EQ(r->lblOfficeReceivedFrom->text(), QStringLiteral("Received From ") + typed);
        EXPECT_EQ(r->lblOfficeAuthBy->text(), typed);
        EXPECT_EQ(r->lblOfficeReceiptNo->text(), QStringLiteral("Receipt #") + typed);
        for (QLabel *l : r->findChildren<QLabel *>())
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << qPrintable(l->objectName());
    }
}

// The logo is shrunk into its box with its proportions kept, or keeps its size when
// smaller, and is centred either way; a file that is no picture is reported.
TEST_F(ReceiptWindow, TheLogoIsFittedAndCentredInItsBox)
{
    // A wide picture, a small one and a tall one, so that width and height each get a turn at
    // being the side that is out of proportion to the box.
    for (const QSize &size : {QSize(600, 400), QSize(40, 30), QSize(100, 300)}) {
        saveLogo(size);
        frmRptReceipt *r = receipt();
        // This rectangle is in Picture1's own coordinates and the next one in those of Picture2's
        // parent, so comparing them counts on Picture2 being a direct child of Picture1.
        const QRect box = r->Picture1->contentsRect();
        const QRect logo = r->Picture2->geometry();
        ASSERT_FALSE(r->Picture2->pixmap().isNull());
        EXPECT_TRUE(box.contains(logo)) << size.width();
        // A picture that fits both ways must keep its exact size. A shrunk one is compared by its
        // ratio, with room for whole pixels: 600 by 400 brought down to 100 by 67 gives 1.49
        // against 1.5.
        if (size.width() <= box.width() && size.height() <= box.height())
            EXPECT_EQ(logo.size(), size);
        else
            EXPECT_NEAR(double(logo.width()) / logo.height(),
                        double(size.width()) / size.height(), 0.05);
        // An odd remainder cannot be halved in whole pixels: with 5 left over the middle is 2.5,
        // and both 2 and 3 pass.
        EXPECT_NEAR(logo.left() - box.left(), (box.width() - logo.width()) / 2.0, 0.5);
        EXPECT_NEAR(logo.top() - box.top(), (box.height() - logo.height()) / 2.0, 0.5);
        if (size.width() == 600)
            ovix::test::saveScreenshot(r, QStringLiteral("frmRptReceipt-logo"));
    }

    QFile bad(dir.file("bwlogo.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a picture");
    bad.close();
    // The message comes up while the window loads, so the script and its answer must be ready
    // before receipt() is called.
    ui::DialogScript script;
    script.answer(ui::vbOK);
    frmRptReceipt *r = receipt();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].text, "Invalid file.");
    EXPECT_TRUE(r->Picture2->pixmap().isNull());

    // The same script stays in force, so a count still at 1 proves that the second load raised no
    // message.
    QFile::remove(dir.file("bwlogo.bmp"));
    r = receipt(); // a missing logo: no message, an empty box
    EXPECT_EQ(script.shown().size(), 1);
    EXPECT_TRUE(r->Picture2->pixmap().isNull());
}

TEST_F(ReceiptWindow, AnEmptyPayerOrStaffNameIsRefusedAndNothingPrints)
{
    // A working PDF printer is current, so a print that slipped past the check would leave a file
    // behind to be found.
    PdfPrintTarget target(dir.file("receipt.pdf"));
    const struct
    {
        QString payer, staff;
    } cases[] = {{"", "Pat Kerr"}, {"Anna Lee", ""}, {"", ""}};
    for (const auto &c : cases) {
        frmRptReceipt *r = receipt(c.payer, c.staff);
        // Made anew in every round and after the window has loaded, so the count covers this one
        // click. With both names empty there is still a single box.
        ui::DialogScript script;
        script.answer(ui::vbOK);
        r->Command1->click();
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].text, "You must enter your name and Customer's name");
        EXPECT_EQ(script.shown()[0].title, "Oops!");
        EXPECT_EQ(script.shown()[0].icon, ui::vbCritical);
        EXPECT_FALSE(QFile::exists(dir.file("receipt.pdf")));
    }
}

// Printed as one page of text with the stub and the stamps, without the buttons,
// which show again; a printer that cannot be printed on is reported, buttons shown.
TEST_F(ReceiptWindow, PrintsOnePageWithoutButtonsAndReportsAPdfFileItCannotWrite)
{
    // On such a machine the output need not go to the PDF target, and there would be no file to
    // read back.
    if (PdfPrintTarget::machineHasPrinters())
        GTEST_SKIP() << "this machine has printers";
    frmRptReceipt *r = receipt(QStringLiteral("Anna <b>Lee</b>"));
    // The stamp is hidden when the window loads, so it is shown by hand to take part in the print.
    r->imgDuplicate->show();
    {
        // The block ends this target before the next one is made: both register under the same
        // printer name, and the destructor registers that name with an empty path.
        PdfPrintTarget target(dir.file("receipt.pdf"));
        ui::DialogScript script; // no box
        r->Command1->click();
        // A file that is absent or unreadable counts as -1 pages, so this also proves that the PDF
        // was written.
        EXPECT_EQ(PdfPrintTarget::pages(dir.file("receipt.pdf")), 1);
        const QString text = PdfPrintTarget::text(dir.file("receipt.pdf"));
        for (const char *word : {"Receipt for Payment", "Anna <b>Lee</b>", "Receipt #41",
                                 "Receipt (Office Copy)", "Received From Anna <b>Lee</b>",
                                 "Pat Kerr"})
            EXPECT_TRUE(text.contains(QLatin1String(word))) << word << " in " << qPrintable(text);
        for (const char *button : {"Close", "Print"})
            EXPECT_FALSE(text.contains(QLatin1String(button))) << button;
        EXPECT_TRUE(r->Command1->isVisibleTo(r));
        EXPECT_TRUE(r->cmdClose->isVisibleTo(r));
    }
    // The folder "missing" is never created, so the file cannot be opened for writing. The window
    // is the one that has just printed well.
    PdfPrintTarget broken(dir.file("missing/receipt.pdf"));
    ui::DialogScript script;
    script.answer(ui::vbOK);
    r->Command1->click();
    ASSERT_EQ(script.shown().size(), 1);
    // A PDF folder that cannot be written is told as such, never as a printer fault.
    EXPECT_EQ(script.shown()[0].title, "Error while printing receipt");
    EXPECT_EQ(script.shown()[0].icon, ui::vbExclamation);
    EXPECT_EQ(script.shown()[0].text,
              "The PDF file \"" + dir.file("missing/receipt.pdf") +
                  "\" could not be written (the folder is missing or may not be written to); "
                  "nothing was printed (Err#70).");
    // The buttons are hidden for the print, so the failing path has to bring them back as well, or
    // the window could not be used again.
    EXPECT_TRUE(r->Command1->isVisibleTo(r));
    EXPECT_TRUE(r->cmdClose->isVisibleTo(r));
}

// Saved as PDF, the receipt proposes its number as the file's name in the documents
// folder.
TEST_F(ReceiptWindow, SavedAsPdfUnderItsNumberInTheDocumentsFolder)
{
    if (PdfPrintTarget::machineHasPrinters())
        GTEST_SKIP() << "this machine has printers";
    ovix::test::Restore restore;
    // The capture is evaluated at once: setDocuments switches to the test's folder and hands back
    // the former one, which the lambda later restores.
    restore.undo([before = os::Folders::setDocuments(dir.file("docs"))] {
        os::Folders::setDocuments(before);
    });
    // The current printer's name has to be read before the next line changes it.
    restore.undo([before = ui::Printers::currentName()] { ui::Printers::setCurrent(before); });
    ASSERT_TRUE(ui::Printers::setCurrent(ui::Printers::saveAsPdfName()));
    frmRptReceipt *r = receipt();
    // Differs from the number receipt() writes, so the proposed name must come from the label as
    // it stands when the button is clicked.
    r->lblReceiptNo->setProperty("text", QStringLiteral("Receipt #187"));
    ui::DialogScript script;
    // The scripted choice differs from the proposal, so finding the text in chosen.pdf shows that
    // the user's path is the one written to.
    script.saveFile(dir.file("chosen.pdf"));
    r->Command1->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].initial, dir.file("docs") + "/Receipt #187.pdf");
    EXPECT_TRUE(PdfPrintTarget::text(dir.file("chosen.pdf")).contains("Receipt #187"));
}

// Each stamp is drawn: red outlines reaching across its whole box, under the texts.
TEST_F(ReceiptWindow, TheDuplicateStampsAreDrawnRedAcrossTheirBoxes)
{
    frmRptReceipt *r = receipt();
    for (QWidget *stamp : {r->imgDuplicate, r->imgOfficeDuplicate}) {
        stamp->show();
        // The stamp is drawn into a white picture in memory, so its pixels can be counted without
        // anything from the screen or the neighbouring widgets.
        QImage picture(stamp->size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        stamp->render(&painter);
        painter.end();
        int red = 0, white = 0, redLeft = 0, redRight = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The limits let slightly blended edge pixels count as red, while paler ones count
                // as neither colour. The outer eighths are tallied apart: in a picture 200 wide
                // they are x below 25 and x from 175 on.
                if (c == Qt::white)
                    ++white;
                else if (c.red() > 200 && c.green() < 120 && c.blue() < 120) {
                    ++red;
                    redLeft += x < picture.width() / 8;
                    redRight += x >= picture.width() * 7 / 8;
                }
            }
        // More than half must stay white, which a filled shape or a solid background would not
        // leave.
        EXPECT_GT(white, picture.width() * picture.height() / 2) << qPrintable(stamp->objectName());
        // Laid under every text it crosses.
        const QWidgetList siblings = stamp->parentWidget()->findChildren<QWidget *>(
            QString(), Qt::FindDirectChildrenOnly);
        // Qt keeps a widget's children in stacking order from the bottom up, so index 0 is the one
        // painted first.
        EXPECT_EQ(siblings.indexOf(stamp), 0) << qPrintable(stamp->objectName());
        EXPECT_GT(red, 100) << qPrintable(stamp->objectName());
        EXPECT_GT(redLeft, 0) << qPrintable(stamp->objectName());
        EXPECT_GT(redRight, 0) << qPrintable(stamp->objectName());
    }
    ovix::test::saveScreenshot(r, QStringLiteral("frmRptReceipt-duplicate"));
}

// In the main window the receipt stands at Left 90, Top 20 twips, shown whole.
TEST_F(ReceiptWindow, StandsNearTheMainWindowsCornerShownWhole)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    // Set before the window is loaded, so that it is placed inside the area and not as a window of
    // its own.
    ui::MdiHost::setArea(&area);
    frmRptReceipt *r = receipt();
    QCoreApplication::processEvents();
    ASSERT_NE(r->frame(), r);
    // At 15 twips to the pixel, 90 gives 6, and 20 gives 1.33, which is cut to 1.
    EXPECT_EQ(r->frame()->pos(), QPoint(6, 1));
    EXPECT_EQ(ovix::test::ChildrenOutsideFrame(r, r->frame()).join(", ").toStdString(), "");
    ovix::test::saveScreenshot(&area, QStringLiteral("frmRptReceipt-main-window"));
    // The window goes first and the host then forgets the area, which is a local object and ends
    // with this test.
    r->unload();
    ui::MdiHost::setArea(nullptr);
}

// Taken while another window fills the main window's area, the receipt fills it too, where
// the area keeps it: moved to its own place from there, it set the area's scroll bars coming
// and going without end and the program answered no more.
TEST_F(ReceiptWindow, OverAWindowFillingTheAreaItFillsItTooAndTheAreaSettles)
{
    QMdiArea area;
    // As the main window's area: scroll bars for a window larger than it.
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.resize(1000, 700);
    area.show();
    ui::MdiHost::setArea(&area);
    ovix::test::Restore restore;
    // The restore object is declared after the area and so is destroyed before it: the host lets
    // go of the area even when an assertion ends the test early.
    restore.undo([] { ui::MdiHost::setArea(nullptr); });
    // The area by default maximizes a window that is activated in place of a maximized one, which
    // is how the receipt comes to fill it.
    area.addSubWindow(new QWidget)->showMaximized();
    QCoreApplication::processEvents();
    frmRptReceipt *r = receipt();
    ASSERT_NE(r->frame(), r);
    // A few rounds of the area's own work, each one bounded.
    for (int round = 0; round < 4; ++round) {
        // The bars are looked at after every round, since bars that come and go might happen to be
        // hidden at the end.
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(area.horizontalScrollBar()->isVisible()) << round;
        EXPECT_FALSE(area.verticalScrollBar()->isVisible()) << round;
    }
    EXPECT_TRUE(r->frame()->isMaximized());
    // Subwindows are children of the viewport, so the two rectangles share their coordinates and
    // must be equal, not merely of the same size.
    EXPECT_EQ(r->frame()->geometry(), area.viewport()->rect());
    r->unload();
}

} // namespace
