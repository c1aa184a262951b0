/*
 * Lays out the receipt with its office copy, keeps the two in step and prints them. The
 * constructor places the widgets and connects the payer, staff name and receipt number to their
 * twins in the stub; the copying hangs on CaptionLabel::setCaption, since a plain setText sends no
 * signal. onLoad then fills the letterhead, may preset the staff name, hides the stub if the
 * centre's setting says so, and loads the logo. Printing asks for a payer and a staff name first,
 * and tells a printer fault from other errors.
 */
#include "frmrptreceipt.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "platform/os/folders.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"
#include "platform/ui/twips.h"
#include "platform/vb/error.h"
#include "printedpage.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

using printedpage::label;
using printedpage::place;

// Makes a caption that others can follow through textChanged. Unlike label(), it wraps its text
// and does not raise a low box to the height of its font.
printedpage::CaptionLabel *copiedCaption(QWidget *parent, const char *name, int left, int top, int width,
                                   int height, double points, bool centred)
{
    auto *l = new printedpage::CaptionLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(printedpage::font(points));
    l->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
    place(l, left, top, width, height);
    return l;
}

// Returns the label it was given, so it can be wrapped around the call that makes one.
QLabel *redLabel(QLabel *l)
{
    printedpage::setRed(l);
    l->setWordWrap(true);
    return l;
}

QWidget *duplicateStamp(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *s = new printedpage::DuplicateStamp(parent);
    s->setObjectName(QLatin1String(name));
    place(s, left, top, width, height);
    // Widgets made before the stamp would lie below it without this. As the stamp draws outlines
    // only and the labels have no background of their own, both stay readable where they cross.
    s->lower(); // under the texts it crosses
    s->hide();
    return s;
}

} // namespace

frmRptReceipt::frmRptReceipt()
{
    setObjectName(QStringLiteral("frmRptReceipt"));
    setCaption(QStringLiteral("Receipt of Payment"));
    printedpage::makePage(this, 11100, 7665);

    // Customer part. The signature box lies under the staff name it frames.
    Shape1 = new printedpage::Shape(this, "Shape1", Qt::SolidLine);
    // The box ends at 3960 + 1215 = 5175, as does txtStaffName at 4920 + 255, so the name stands
    // at the foot of the box with the room above it left for a signature.
    place(Shape1, 2640, 3960, 4815, 1215);
    Label1 = label(this, "Label1", QString(), 480, 120, 7935, 735, 18, true);
    Label2 = label(this, "Label2", QString(), 840, 720, 5535, 255, 8.25);
    Label3 = label(this, "Label3", QString(), 960, 960, 5535, 255, 8.25);
    Picture1 = new QFrame(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    place(Picture1, 8520, 120, 2295, 1215);
    Picture2 = new QLabel(Picture1);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setTextFormat(Qt::PlainText);
    Picture2->setScaledContents(true);
    Picture2->hide(); // shown with a logo
    Label5 = label(this, "Label5", QStringLiteral("Receipt for Payment  -"), 960, 1440, 3210, 345,
                   14.25, true);
    lblHeading = label(this, "lblHeading", QStringLiteral("<Method>"), 4440, 1440, 3615, 375, 14.25,
                       true);
    lblReceiptNo = copiedCaption(this, "lblReceiptNo", 8880, 1920, 1455, 615, 9.75, true);
    // A placeholder set with setText, so nothing is sent to the stub, whose label has the same
    // placeholder of its own.
    lblReceiptNo->setText(QStringLiteral("Receipt #"));
    lblReceiptNo->setFont(printedpage::font(9.75, true));
    redLabel(lblReceiptNo);
    lblDate = copiedCaption(this, "lblDate", 8880, 2520, 1455, 255, 9.75, true);
    // Wrapping would break a date and its time over two lines in a box one line high. The handler
    // below widens the box instead.
    lblDate->setWordWrap(false);
    lblDate->setText(QStringLiteral("Date"));
    lblReceivedFrom = label(this, "lblReceivedFrom", QStringLiteral("Received From"), 960, 2160,
                            1695, 255, 12);
    // Starts empty, as does txtStaffName, and Command1_Click refuses to print until both have a
    // text.
    txtReceivedFrom = copiedCaption(this, "txtReceivedFrom", 2640, 2160, 5775, 615, 12, false);
    lblFor = label(this, "lblFor", QStringLiteral("For"), 960, 3000, 7695, 375, 12);
    lblAmount = label(this, "lblAmount", QStringLiteral("Amount Paid $"), 960, 3480, 7695, 375, 12);
    Label7 = label(this, "Label7", QStringLiteral("Authorised by"), 960, 4080, 1695, 375, 12);
    txtStaffName = copiedCaption(this, "txtStaffName", 2640, 4920, 4815, 255, 8.25, true);
    Label6 = label(this, "Label6",
                   QStringLiteral("By participating in our classes you agree to our terms and "
                                  "conditions."),
                   7920, 4080, 3015, 495, 8.25, false, true);
    Label6->setWordWrap(true);
    lblGST = label(this, "lblGST", QStringLiteral("Tax Notice"), 7920, 4680, 3015, 255, 8.25, false,
                   true);
    lblBalance = label(this, "lblBalance", QStringLiteral("Balance Owing"), 7920, 4920, 3015, 255,
                       8.25, false, true);
    imgDuplicate = duplicateStamp(this, "imgDuplicate", 2160, 1920, 5385, 2415);
    Line1 = new printedpage::Shape(this, "Line1", Qt::DotLine, true);
    // The line and the stub reach past the page's edge in their design; they are
    // cut to the page, which they would be anyway, and lose nothing shown.
    place(Line1, 0, 5385, 11100, 30);

    // The office copy.
    fraStub = new QFrame(this);
    fraStub->setObjectName(QStringLiteral("fraStub"));
    fraStub->setFrameShape(QFrame::NoFrame);
    // Reaches from 5520 to the foot of the page. The widgets inside count from the stub's own
    // corner, so lblOfficeAmount at 840 stands at 5520 + 840 = 6360 on the page.
    place(fraStub, 120, 5520, 10815, 7665 - 5520);
    Shape2 = new printedpage::Shape(fraStub, "Shape2", Qt::SolidLine);
    place(Shape2, 1680, 1080, 4815, 975);
    lblOfficeDate = label(fraStub, "lblOfficeDate", QStringLiteral("Date"), 0, 0, 2775, 255, 9.75);
    Label9 = label(fraStub, "Label9", QStringLiteral("Receipt (Office Copy)"), 3240, 0, 3615, 375,
                   11.25, true, true);
    printedpage::setUnderline(Label9);
    lblOfficeReceiptNo = redLabel(label(fraStub, "lblOfficeReceiptNo", QStringLiteral("Receipt #"), 8880,
                                   0, 1455, 615, 9.75, true, true));
    lblOfficeReceivedFrom = label(fraStub, "lblOfficeReceivedFrom", QStringLiteral("Received From"),
                                  360, 360, 9735, 255, 9.75);
    lblOfficeFor = label(fraStub, "lblOfficeFor", QStringLiteral("For"), 360, 600, 9735, 255, 9.75);
    lblMethod = redLabel(label(fraStub, "lblMethod", QStringLiteral("Cash"), 8880, 600, 1455, 615, 9.75,
                          true, true));
    lblOfficeAmount =
        label(fraStub, "lblOfficeAmount", QStringLiteral("Amount $"), 360, 840, 5175, 255, 9.75);
    Label4 = label(fraStub, "Label4", QStringLiteral("Authorised By"), 360, 1080, 1455, 255, 9.75);
    lblOfficeAuthBy = label(fraStub, "lblOfficeAuthBy", QStringLiteral("Authorised By"), 1680, 1800,
                            4815, 255, 8.25, false, true);
    lblGST2 = label(fraStub, "lblGST2", QStringLiteral("Tax Notice"), 7560, 1320, 3015, 255, 8.25,
                    false, true);
    imgOfficeDuplicate = duplicateStamp(fraStub, "imgOfficeDuplicate", 2760, 720, 4665, 1335);

    // Both buttons lie over the stub but belong to the page, so they stay when the stub is hidden.
    // Being made after it, they are on top and can be clicked.
    cmdClose = printedpage::button(this, "cmdClose", QStringLiteral("Close"), 8520, 7200, 1215, 375);
    Command1 = printedpage::button(this, "Command1", QStringLiteral("Print"), 9840, 7200, 1215, 375);

    // A date with its time (a reprint's "14/02/2026 11:47:00") is wider than its box:
    // the box widens about its centre to show it whole, on screen and on paper.
    connect(lblDate, &printedpage::CaptionLabel::textChanged, this, [this](const QString &text) {
        // Starts from the designed place, not the current one, so a shorter text brings the box
        // back to its size. At 15 twips to the pixel the box is 97 wide at 592; a text of 117
        // pixels needs 121, so it grows by 24 and moves to 580.
        const int left = ui::twipsToPixels(8880);
        const int width = ui::twipsToPixels(1455);
        const int need = lblDate->fontMetrics().horizontalAdvance(text) + 4;
        const int grow = std::max(0, need - width);
        lblDate->setGeometry(left - grow / 2, lblDate->y(), width + grow, lblDate->height());
    });
    // The stub has one label for caption and payer together, so the words are put in front again
    // at each change. The two connections below copy the text as it is.
    connect(txtReceivedFrom, &printedpage::CaptionLabel::textChanged, this,
            [this](const QString &text) {
                lblOfficeReceivedFrom->setText(QStringLiteral("Received From ") + text);
            });
    connect(txtStaffName, &printedpage::CaptionLabel::textChanged, lblOfficeAuthBy,
            &QLabel::setText);
    connect(lblReceiptNo, &printedpage::CaptionLabel::textChanged, lblOfficeReceiptNo,
            &QLabel::setText);
    connect(Command1, &QPushButton::clicked, this, &frmRptReceipt::Command1_Click);
    connect(cmdClose, &QPushButton::clicked, this, [this] { unload(); });
}

void frmRptReceipt::onLoad()
{
    printedpage::fillLetterhead(Label1, Label2, Label3);
    try {
        // An empty setting leaves the staff name for others to fill. setCaption, not setText,
        // carries the name into the stub as well.
        const QString name = printedpage::setting(CentreSettingIds::ReceiptName);
        if (!name.isEmpty())
            txtStaffName->setCaption(name);
    } catch (...) {
    }
    try {
        // A setting that is null or not a number also gives 0 and hides the stub with its tear-off
        // line. If reading it throws, both stay. The page keeps its full height either way.
        if (Global::CentreSettings().Settings(CentreSettingIds::AssessGenCount).toInt() == 0) {
            fraStub->hide();
            Line1->hide();
        }
    } catch (...) {
    }
    LoadLogo();
}

// Qt sends this at each showing, not just the first. m_placed limits the move to the first one, so
// a window the user has moved stays where it was put when it is shown again.
void frmRptReceipt::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    moveFrame(QPoint(ui::twipsToPixels(90), ui::twipsToPixels(20)));
}

// A data folder that cannot be read and a missing file both end quietly, with the box left as it
// was. Only a file that is there but cannot be loaded brings a message.
void frmRptReceipt::LoadLogo()
{
    QString path;
    try {
        path = os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                                 QStringLiteral("bwlogo.bmp"));
    } catch (...) {
        return;
    }
    if (!QFile::exists(path))
        return;
    try {
        ui::LoadPicture(Picture2, path);
    } catch (...) {
        // Also drops a logo from an earlier call, so the box does not show an old picture after
        // the message.
        Picture2->clear();
        Picture2->hide();
        ui::Dialogs::msgBox(QStringLiteral("Invalid file."));
        return;
    }
    // Picture2 is a child of Picture1, so the frame's contentsRect is already in the coordinates
    // the picture is placed by.
    printedpage::fitPicture(Picture2, Picture1->contentsRect());
    Picture2->show();
}

void frmRptReceipt::Command1_Click()
{
    if (txtReceivedFrom->text().isEmpty() || txtStaffName->text().isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("You must enter your name and Customer's name"),
                            ui::vbCritical, QStringLiteral("Oops!"));
        return;
    }
    try {
        // By the time an exception arrives here, print() has shown the buttons again, so the
        // message stands over a complete window and the user can try once more.
        printedpage::print(this, {cmdClose, Command1}, lblReceiptNo->text());
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        if (e.number == vb::err::PrinterError)
            ui::Dialogs::msgBox(
                QStringLiteral("There was a problem printing the receipt. Either the printer is "
                               "not connected, not turned on or paper jammed. Please check the "
                               "printer and try again."),
                ui::vbExclamation, QStringLiteral("Printer error"));
        else
            ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") +
                                    QString::number(e.number) + QStringLiteral(")."),
                                ui::vbExclamation, QStringLiteral("Error while printing receipt"));
    }
}
