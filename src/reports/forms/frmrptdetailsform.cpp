/*
 * Lays out the student details form, prints it and, when a payment waits for it, finishes that
 * payment on closing. The constructor builds the page from small helpers for captions, grey boxes
 * and headings; onLoad then adds the centre's name and the declaration, while the student's boxes
 * are left for the code that makes the form. LoadForPayment sets a flag that onUnload reads, so it
 * has to be called before the form closes. The payments window is reached by name through
 * ui::Forms and ui::callByName, so this code needs no header of it.
 */
#include "frmrptdetailsform.h"

#include "core/centresettings.h"
#include "core/declaration.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/lookups.h"
#include "core/workingwindow.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/vb/error.h"
#include "printedpage.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using printedpage::place;

const QColor fieldGrey(0xC0, 0xC0, 0xC0);

// Base is the palette role an entry box fills its background with, and Text the one it writes
// with. Only these two change in the copied palette; the other roles stay as the box had them.
void greyField(QWidget *box, int left, int top, int width, int height)
{
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, fieldGrey);
    palette.setColor(QPalette::Text, Qt::black);
    box->setPalette(palette);
    box->setFont(printedpage::font(9.75));
    place(box, left, top, width, height);
}

// The frame is switched off before the box is measured, because minimumSizeHint counts the frame
// in. The lowest of these boxes, txtMobilePh, is designed 285 twips high, which is 19 pixels at 96
// dpi, and may need the extra height.
QLineEdit *fieldLine(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrame(false);
    greyField(box, left, top, width, height);
    // A box lower than its font's line keeps the line whole.
    box->resize(box->width(), qMax(box->height(), box->minimumSizeHint().height()));
    return box;
}

// Both scroll bars are off because they would show on paper. The text wraps at the box's width,
// and lines below its lower edge are kept in the box but not seen or printed.
QPlainTextEdit *fieldLines(QWidget *parent, const char *name, int left, int top, int width, int height)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    greyField(box, left, top, width, height);
    return box;
}

// Uses the 9.75 points that greyField gives the boxes, so a caption and its field match.
QLabel *fieldCaption(QWidget *parent, const char *name, const QString &text, int left, int top,
                int width, int height)
{
    return printedpage::label(parent, name, text, left, top, width, height, 9.75);
}

QLabel *sectionHeading(QWidget *parent, const char *name, const QString &text, int top)
{
    return printedpage::label(parent, name, text, 360, top, 8655, 255, 11.25, true);
}

} // namespace

frmRptDetailsForm::frmRptDetailsForm(QWidget *parent)
    : ui::Form(parent)
{
    setObjectName(QStringLiteral("frmRptDetailsForm"));
    setCaption(QStringLiteral("Student Details / Declaration Form"));
    printedpage::makePage(this, 11460, 8085);

    // The declaration box lies under the labels it frames.
    auto *shape4 = new printedpage::Shape(this, "Shape4", Qt::DashDotLine);
    // Sibling widgets stack in the order they are made, so making the shape first keeps it at the
    // bottom. It spans 5880 to 7935, around the heading at 6000 and the signature and date boxes,
    // which end at 7845.
    place(shape4, 120, 5880, 11175, 2055);

    Label1 = printedpage::label(this, "Label1", QString(), 120, 0, 5535, 375, 14.25, true);
    QLabel *label5 = printedpage::label(this, "Label5", QStringLiteral("STUDENT DETAILS FORM"),
                                        5880, 0, 3015, 855, 12, true, true);
    printedpage::setUnderline(label5);
    label5->setWordWrap(true);
    // The box draws its text as bars spread over its whole width, so the width given below decides
    // how wide a bar is.
    txtID = new printedpage::BarcodeBox(this);
    txtID->setObjectName(QStringLiteral("txtID"));
    txtID->setFrame(false);
    txtID->setAlignment(Qt::AlignCenter);
    txtID->setFont(printedpage::font(12));
    place(txtID, 9120, 30, 2175, 915);

    sectionHeading(this, "Label14", QStringLiteral("Section A - Student Personal Details"), 600);
    fieldCaption(this, "lblReceivedFrom", QStringLiteral("Given Name:"), 360, 960, 1575, 255);
    txtGivenName = fieldLine(this, "txtGivenName", 1920, 960, 3735, 315);
    fieldCaption(this, "Label4", QStringLiteral("Family Name:"), 5880, 960, 1455, 375);
    txtFamilyName = fieldLine(this, "txtFamilyName", 7320, 960, 3735, 315);
    fieldCaption(this, "Label7", QStringLiteral("Date of Birth:"), 360, 1320, 1575, 255);
    txtDOB = fieldLine(this, "txtDOB", 1920, 1320, 3735, 315);
    fieldCaption(this, "Label8", QStringLiteral("Gender:"), 5880, 1320, 1455, 255);
    Text1 = fieldLine(this, "Text1", 7320, 1320, 615, 315);
    Text1->setAlignment(Qt::AlignCenter);

    sectionHeading(this, "Label15", QStringLiteral("Section B - Contact Information"), 1920);
    fieldCaption(this, "Label6", QStringLiteral("Parent Name:"), 360, 2280, 1575, 255);
    txtParentName = fieldLine(this, "txtParentName", 1920, 2280, 3735, 315);
    fieldCaption(this, "Label11", QStringLiteral("Home Ph:"), 5880, 2280, 1455, 255);
    txtHomePh = fieldLine(this, "txtHomePh", 7320, 2280, 3735, 315);
    fieldCaption(this, "Label10", QStringLiteral("Address for Correspondence:"), 360, 2640, 5295, 255);
    txtAddress = fieldLines(this, "txtAddress", 360, 2880, 5295, 885);
    fieldCaption(this, "Label12", QStringLiteral("Work Ph:"), 5880, 2640, 1455, 255);
    txtWorkPh = fieldLine(this, "txtWorkPh", 7320, 2640, 3735, 315);
    fieldCaption(this, "Label13", QStringLiteral("Mobile Ph:"), 5880, 3000, 1455, 255);
    txtMobilePh = fieldLine(this, "txtMobilePh", 7320, 3000, 3735, 285);
    fieldCaption(this, "Label9", QStringLiteral("Email:"), 5880, 3360, 1455, 255);
    txtEmail = fieldLine(this, "txtEmail", 7320, 3360, 3735, 315);

    sectionHeading(this, "Label18", QStringLiteral("Section C - Medical Information / Other Notes"), 4080);
    printedpage::label(this, "Label16",
                       QStringLiteral("Please detail any medical conditions relevant to "
                                      "participation in learn to swim classes, or any other "
                                      "information we should know:"),
                       360, 4440, 10695, 255, 9);
    txtMedicalNotes = fieldLines(this, "txtMedicalNotes", 360, 4680, 10695, 1005);

    sectionHeading(this, "Label3", QStringLiteral("Section D - Declaration"), 6000);
    // Stays empty until onLoad. label() raises a box to one line of its font, not to the height of
    // wrapped text, so a declaration that needs more than 1335 twips is cut off.
    Label2 = printedpage::label(this, "Label2", QString(), 240, 6240, 10935, 1335, 8.25);
    Label2->setWordWrap(true);
    fieldCaption(this, "Label17", QStringLiteral("Signed:"), 1080, 7560, 855, 255);
    Text4 = fieldLine(this, "Text4", 1800, 7440, 3735, 405);
    fieldCaption(this, "Label19", QStringLiteral("Date:"), 5640, 7560, 855, 255);
    txtDate = fieldLine(this, "txtDate", 6360, 7440, 3735, 405);
    txtDate->setAlignment(Qt::AlignCenter);

    // The buttons' container lies over the title and the ID; it is not filled, so
    // they show through, and the buttons stand below the title, left of the ID.
    fraButtons = new QFrame(this);
    fraButtons->setObjectName(QStringLiteral("fraButtons"));
    fraButtons->setFrameShape(QFrame::NoFrame);
    // The buttons' places count from this frame: Print Form at 1560 stands at 6195 + 1560 = 7755
    // on the page and ends at 8970, short of the ID box at 9120.
    place(fraButtons, 6195, 0, 5190, 975);
    cmdUpdate = printedpage::button(fraButtons, "cmdUpdate", QStringLiteral("Update Details"), 0,
                                    600, 1455, 375);
    // An explicit hide outlasts the hiding and showing of the parent, so printing, which hides and
    // shows fraButtons, does not bring this button up outside payment mode.
    cmdUpdate->hide();
    Command1 = printedpage::button(fraButtons, "Command1", QStringLiteral("Print Form"), 1560, 600,
                                   1215, 375);

    connect(Command1, &QPushButton::clicked, this, &frmRptDetailsForm::Command1_Click);
}

void frmRptDetailsForm::Register()
{
    // The maker captures nothing, so it stays usable however long it is held. Each call makes a
    // new form.
    Global::SetDetailsFormMaker([] { return ui::Forms::create<frmRptDetailsForm>(); });
}

void frmRptDetailsForm::onLoad()
{
    core::PlaceOnMainWindow(this);
    try {
        Label1->setText(Global::CentreSettings().Settings(CentreSettingIds::CentreName).toString());
    } catch (...) {
        // Before the settings are read the form shows no centre name.
    }
    Label2->setText(Module2::LoadDeclarationText());
}

// Nothing here clears the flag again: once in payment mode, the form stays in it until it closes.
void frmRptDetailsForm::LoadForPayment()
{
    m_paymentMode = true;
    cmdUpdate->show();
}

void frmRptDetailsForm::Command1_Click()
{
    printedpage::printOrTell(this, {fraButtons});
}

// Leaves both arguments unused, so it does not stop the closing and acts the same whatever the
// reason for it. An ordinary form returns at once, and so does one whose payments window is no
// longer open.
void frmRptDetailsForm::onUnload(ui::CloseReason, bool &)
{
    if (!m_paymentMode)
        return;
    ui::Form *payments = ui::Forms::find(QStringLiteral("frmPayments"));
    if (!payments)
        return;
    try {
        // The method is named in a string, so renaming it in frmPayments would go unnoticed by the
        // compiler and fail only here. The error is caught, so the message shows and the closing
        // goes on.
        ui::callByName(payments, QStringLiteral("FinishPayment"));
    } catch (...) {
        // Has to be called inside the handler, while the exception is still the current one. Error
        // 61 with the text "Disk full" would read "Disk full (Err#61)".
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(error.description + QStringLiteral(" (Err#") +
                                QString::number(error.number) + QLatin1Char(')'),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    }
}
