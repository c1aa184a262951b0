/*
 * Lays out the student details form as one white page, prints it and, when opened for a payment,
 * reports back to the payments window on closing. The constructor builds the empty fields, and
 * onLoad adds the centre's name and the declaration text; the student's values are not written
 * here. LoadForPayment switches on the payment mode that onUnload later checks, so it must be
 * called before the form closes. The maker stored by Register lets other code obtain the form
 * through Global.
 */
#include "frmrptdetailsform.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/lookups.h"
#include "platform/os/folders.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/printers.h"
#include "platform/vb/error.h"

#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by both box builders below, so the fields of the form match; the constructor turns txtID
// alone back to white.
const QColor fieldGrey(0xC0, 0xC0, 0xC0);

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(11.25);
    label->setFont(font);
    return label;
}

// Box must offer both the frame shape and the scroll bar policy calls, as QPlainTextEdit does. The
// horizontal bar is switched off so that it can't appear on the printed page.
template <class Box> Box *field(const char *name, QWidget *parent)
{
    auto *box = new Box(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrameShape(QFrame::NoFrame);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, fieldGrey);
    box->setPalette(palette);
    return box;
}

// The single-line counterpart of field. QLineEdit is not a scroll area, so its border is removed
// with setFrame and there is no scroll bar to switch off.
QLineEdit *line(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, fieldGrey);
    box->setPalette(palette);
    return box;
}

// The centre's declaration: "DetailsDeclaration.txt" of the data folder, whatever
// the case of its name; empty when there is none.
QString declarationText()
{
    QFile file(os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                                 QStringLiteral("DetailsDeclaration.txt")));
    // A file that exists but cannot be opened is treated like one that does not exist. Label2 is
    // then blank, and the form still loads and prints.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

frmRptDetailsForm::frmRptDetailsForm(QWidget *parent)
    : ui::Form(parent)
{
    setCaption(QStringLiteral("Student Details / Declaration Form"));
    // Without this a child widget does not paint its own background, and the white window colour
    // set below could have no effect.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, Qt::white);
    setPalette(page);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText); // the centre's name, never markup
    QFont centreFont = Label1->font();
    centreFont.setBold(true);
    centreFont.setPointSizeF(14.25);
    Label1->setFont(centreFont);
    auto *title = new QLabel(QStringLiteral("STUDENT DETAILS FORM"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    titleFont.setPointSizeF(12);
    title->setFont(titleFont);
    txtID = line("txtID", this);
    txtID->setAlignment(Qt::AlignCenter);
    // Undoes the grey that line gave this box, by changing only the base colour in a copy of its
    // palette.
    QPalette white = txtID->palette();
    white.setColor(QPalette::Base, Qt::white);
    txtID->setPalette(white);

    txtGivenName = line("txtGivenName", this);
    txtFamilyName = line("txtFamilyName", this);
    txtDOB = line("txtDOB", this);
    Text1 = line("Text1", this);
    Text1->setAlignment(Qt::AlignCenter);
    txtParentName = line("txtParentName", this);
    txtHomePh = line("txtHomePh", this);
    txtAddress = field<QPlainTextEdit>("txtAddress", this);
    txtWorkPh = line("txtWorkPh", this);
    txtMobilePh = line("txtMobilePh", this);
    txtEmail = line("txtEmail", this);
    txtMedicalNotes = field<QPlainTextEdit>("txtMedicalNotes", this);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText); // the declaration as it was typed
    Label2->setWordWrap(true);
    Text4 = line("Text4", this);
    txtDate = line("txtDate", this);
    txtDate->setAlignment(Qt::AlignCenter);

    // Both buttons sit in one frame so that printing can hide and show them with a single call.
    // Showing the frame again does not reveal cmdUpdate if it was hidden on its own.
    fraButtons = new QFrame(this);
    fraButtons->setObjectName(QStringLiteral("fraButtons"));
    cmdUpdate =
        ui::namedButton(QStringLiteral("Update Details"), QStringLiteral("cmdUpdate"), fraButtons);
    // Stays hidden until LoadForPayment shows it.
    cmdUpdate->hide();
    Command1 =
        ui::namedButton(QStringLiteral("Print Form"), QStringLiteral("Command1"), fraButtons);
    auto *buttons = new QHBoxLayout(fraButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(cmdUpdate);
    buttons->addWidget(Command1);

    auto *top = new QHBoxLayout;
    top->addWidget(Label1, 1);
    top->addWidget(title);
    top->addWidget(txtID);
    top->addWidget(fraButtons);

    auto *grid = new QGridLayout;
    // The number of the next free grid row. Captions and boxes that share a row use row as it is,
    // and the last widget placed in the row moves it on with row++.
    int row = 0;
    grid->addWidget(heading(QStringLiteral("Section A - Student Personal Details"), this), row++, 0,
                    1, 4);
    grid->addWidget(captionLabel(QStringLiteral("Given Name:"), this), row, 0);
    grid->addWidget(txtGivenName, row, 1);
    grid->addWidget(captionLabel(QStringLiteral("Family Name:"), this), row, 2);
    grid->addWidget(txtFamilyName, row++, 3);
    grid->addWidget(captionLabel(QStringLiteral("Date of Birth:"), this), row, 0);
    grid->addWidget(txtDOB, row, 1);
    grid->addWidget(captionLabel(QStringLiteral("Gender:"), this), row, 2);
    grid->addWidget(Text1, row++, 3);
    grid->addWidget(heading(QStringLiteral("Section B - Contact Information"), this), row++, 0, 1,
                    4);
    grid->addWidget(captionLabel(QStringLiteral("Parent Name:"), this), row, 0);
    grid->addWidget(txtParentName, row, 1);
    grid->addWidget(captionLabel(QStringLiteral("Home Ph:"), this), row, 2);
    grid->addWidget(txtHomePh, row++, 3);
    grid->addWidget(captionLabel(QStringLiteral("Address for Correspondence:"), this), row, 0, 1,
                    2);
    grid->addWidget(captionLabel(QStringLiteral("Work Ph:"), this), row, 2);
    grid->addWidget(txtWorkPh, row++, 3);
    // The address box covers rows 6 to 8 in the two left columns, while the mobile number and
    // email take rows 6 and 7 on the right. It must keep clear of columns 2 and 3.
    grid->addWidget(txtAddress, row, 0, 3, 2);
    grid->addWidget(captionLabel(QStringLiteral("Mobile Ph:"), this), row, 2);
    grid->addWidget(txtMobilePh, row++, 3);
    grid->addWidget(captionLabel(QStringLiteral("Email:"), this), row, 2);
    grid->addWidget(txtEmail, row, 3);
    // The email row did not advance the counter, so row is still 7 here. Adding 2 gives 9, the
    // first row below the address box; if its span of three rows changes, this step must change
    // with it.
    row += 2;
    grid->addWidget(heading(QStringLiteral("Section C - Medical Information / Other Notes"), this),
                    row++, 0, 1, 4);
    grid->addWidget(
        captionLabel(QStringLiteral("Please detail any medical conditions relevant to "
                                    "participation in learn to swim classes, or any other "
                                    "information we should know:"),
                     this),
        row++, 0, 1, 4);
    grid->addWidget(txtMedicalNotes, row++, 0, 1, 4);
    grid->addWidget(heading(QStringLiteral("Section D - Declaration"), this), row++, 0, 1, 4);
    grid->addWidget(Label2, row++, 0, 1, 4);
    grid->addWidget(captionLabel(QStringLiteral("Signed:"), this), row, 0);
    grid->addWidget(Text4, row, 1);
    grid->addWidget(captionLabel(QStringLiteral("Date:"), this), row, 2);
    grid->addWidget(txtDate, row, 3);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid);
    // At 15 twips to the pixel, 11460 / 15 = 764 and 8085 / 15 = 539.
    resize(764, 539); // the page: 11460 by 8085 twips

    connect(Command1, &QPushButton::clicked, this, &frmRptDetailsForm::Command1_Click);
}

// Stores a function and not a form, so nothing is built until the maker is called. Code that goes
// through Global needs no knowledge of this class.
void frmRptDetailsForm::Register()
{
    Global::SetDetailsFormMaker([] { return ui::Forms::create<frmRptDetailsForm>(); });
}

void frmRptDetailsForm::onLoad()
{
    try {
        Label1->setText(Global::CentreSettings().Settings(CentreSettingIds::CentreName).toString());
    } catch (...) {
        // Before the settings are read the form shows no centre name.
    }
    // Read from disk at each load, so an edited declaration file shows up the next time a form
    // loads, without a restart.
    Label2->setText(declarationText());
}

// The base class handles the event first. The position is set once only, so a form the user has
// moved is not pulled back to the centre when it is shown again.
void frmRptDetailsForm::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    // Centred on the main window when it first shows there.
    QMdiArea *area = ui::MdiHost::area();
    // While frame() is the form itself, there is no separate frame in the main window to move.
    // m_placed stays false in that case, so a later show can still centre the form.
    if (m_placed || !area || frame() == this)
        return;
    m_placed = true;
    QWidget *f = frame();
    // An area 1000 wide and a frame 780 wide give x = 110. If the area is only 700 wide the result
    // would be -40, and qMax lifts it to 0 so the top left corner stays in view.
    f->move(qMax(0, (area->width() - f->width()) / 2), qMax(0, (area->height() - f->height()) / 2));
}

// The mode set here is not cleared again in this code, so closing the form will try to finish the
// payment whether or not it was printed.
void frmRptDetailsForm::LoadForPayment()
{
    m_paymentMode = true;
    cmdUpdate->show();
}

// Prints the form as it is drawn, with the button frame hidden. The frame has to come back on
// success and on failure alike, or the form could not be printed again.
void frmRptDetailsForm::Command1_Click()
{
    fraButtons->hide();
    try {
        ui::Printers::printWidget(this, ui::Printers::defaultName());
    } catch (...) {
        // Reading the error comes before the other calls in the handler, so that it describes the
        // failed print.
        const core::ErrorInfo error = core::currentError();
        fraButtons->show();
        ui::Dialogs::msgBox(
            error.number == vb::err::PrinterError
                ? QStringLiteral("The default printer could not be contacted. This may be due "
                                 "to a network printer or other problem.")
                : error.description + QStringLiteral(" (Err#") + QString::number(error.number) +
                      QLatin1Char(')'),
            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    fraButtons->show();
}

// Acts only in payment mode, and neither uses the close reason nor changes the flag. With no
// payments window found there is nobody to tell, and the form closes quietly.
void frmRptDetailsForm::onUnload(ui::CloseReason, bool &)
{
    if (!m_paymentMode)
        return;
    ui::Form *payments = ui::Forms::find(QStringLiteral("frmPayments"));
    if (!payments)
        return;
    try {
        // Calling by name keeps this form independent of the payments window's class. The name is
        // resolved at run time, so renaming FinishPayment there would not be caught by the
        // compiler.
        ui::callByName(payments, QStringLiteral("FinishPayment"));
    } catch (...) {
        // The failure is shown and goes no further, so it does not escape into the code that is
        // closing the form.
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(error.description + QStringLiteral(" (Err#") +
                                QString::number(error.number) + QLatin1Char(')'),
                            ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
    }
}
