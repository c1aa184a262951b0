/*
 * Takes a discount for a student who starts late: a number of missed sessions gives a suggested
 * amount, a staff member authorises it, and the amount is written to the booking. Init has to run
 * first, since it sets the booking number and the snapshot m_shown that the write is checked
 * against. The session count only fills txtAmount; the amount in that box is what gets written.
 * After a successful write the open windows of the same booking show the new owing, and this
 * window closes.
 */
#include "frmabsentrec.h"

#include "access/signin.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/listcontrol.h"
#include "core/lookups.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "money/approverlist.h"
#include "money/latestart.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class W> W *absentNamed(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The open windows of that name whose txtField(0) holds the record.
QList<QPointer<ui::Form>> absentOpenWindows(const QString &name, const QString &recordId)
{
    // Guarded pointers, because a window may be closed while the list is still held; its entry
    // then reads as null.
    QList<QPointer<ui::Form>> out;
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == name && f->recordId().trimmed() == recordId)
            out << f;
    }
    return out;
}

// The box of a window's control array txtField at the index; nullptr when none.
QLineEdit *absentFieldBox(QWidget *window, int index)
{
    // The boxes of a control array share one object name, so only the index tells them apart.
    for (QLineEdit *box : window->findChildren<QLineEdit *>(QStringLiteral("txtField"))) {
        if (ui::controlIndex(box) == index)
            return box;
    }
    return nullptr;
}

} // namespace

frmAbsentRec::frmAbsentRec()
{
    setCaption(QStringLiteral("Late Starter"));
    Image1 = core::NewLogoLabel(this);
    Label1 = absentNamed(ui::headingLabel(QStringLiteral("Late Starter"), this), "Label1");
    Label2 = absentNamed(
        ui::wrappedLabel(
            QStringLiteral("This student is starting the program late. In order to ensure that "
                           "they are charged the correct amount, please enter in the box below "
                           "any lessons that this student has missed and the cost of these will "
                           "be deducted from the program's total price."),
            this),
        "Label2");
    txtSessionsMissed = absentNamed(new QLineEdit(this), "txtSessionsMissed");
    txtAmount = absentNamed(new QLineEdit(this), "txtAmount");
    cboAuthorisedBy = absentNamed(new QComboBox(this), "cboAuthorisedBy");
    core::setListSorted(cboAuthorisedBy, true);
    txtPassword = absentNamed(new QLineEdit(this), "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    ui::markNotSavedAsText({txtSessionsMissed, txtAmount, txtPassword});
    cmdOK = ui::namedButton(QStringLiteral("Apply Discount"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("No Discount"), QStringLiteral("cmdClose"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(ui::sectionLabel(QStringLiteral("Enter Number of Sessions Absent"), this), 0,
                      0, 1, 2);
    fields->addWidget(ui::boxLabel(QStringLiteral("Number of sessions student missed:"), txtSessionsMissed, this), 1, 0);
    fields->addWidget(txtSessionsMissed, 1, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Discount Amount:"), txtAmount, this), 2, 0);
    fields->addWidget(txtAmount, 2, 1);
    fields->addWidget(ui::sectionLabel(QStringLiteral("Enter Employee Authorisation"), this), 3, 0,
                      1, 2);
    fields->addWidget(ui::boxLabel(QStringLiteral("Authorised By:"), cboAuthorisedBy, this), 4, 0);
    fields->addWidget(cboAuthorisedBy, 4, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Password:"), txtPassword, this), 5, 0);
    fields->addWidget(txtPassword, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);

    auto *text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addWidget(Label2);
    text->addLayout(fields);
    text->addStretch();
    text->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    resize(520, 320);

    setDefaultButton(cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbsentRec::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmAbsentRec::cmdClose_Click);
    // The textEdited signal comes from the user's typing alone, so text set by code does not start
    // the calculation or its messages.
    connect(txtSessionsMissed, &QLineEdit::textEdited, this,
            &frmAbsentRec::txtSessionsMissed_Change);
}

// LoadAuthorisers reports its own failures and does not pass them on, so the window is still
// placed and given its logo.
void frmAbsentRec::onLoad()
{
    LoadAuthorisers();
    core::PlaceOnMainWindow(this);
    core::ShowClassSearchLogo(Image1);
}

// Takes a booking into the window. It also runs again after a save finds the booking changed, so
// it replaces the ids and the snapshot but leaves the typed boxes alone.
void frmAbsentRec::Init(qint32 BookingID)
{
    lngBookingID = BookingID;
    // The row belongs to the booked student, whatever other student shares the name.
    lngStudentID = imodEnrolments::GetBookingStudentID(BookingID);
    lngProgramID = imodClasses::GetClassProgramId(imodEnrolments::GetBookingClassID(BookingID));
    const QString key = Global::SqlNumber(BookingID);
    // Remembers the fields whose change matters to the discount. Other fields of the booking are
    // not named here.
    m_shown = core::ShownRecord::read(QStringLiteral("booking"), QStringLiteral("Bookings"),
                                      QStringLiteral("BookingID"), BookingID, {},
                                      {QStringLiteral("StudentID"), QStringLiteral("ClassID"),
                                       QStringLiteral("Status")});
    // The class's program decides the row's tax: a class moved to another program is a
    // change of the booking as the discount sees it.
    m_shown.withRows(QStringLiteral("SELECT Classes.ProgramID FROM Bookings INNER JOIN Classes ON "
                                    "Bookings.ClassID = Classes.ClassID WHERE Bookings.BookingID = ") +
                     key + QLatin1Char(';'));
    // Named by its student and class, as the front desk knows it.
    QStringList name{imodEnrolments::GetBookingStudentName(BookingID).trimmed(),
                     imodClasses::GetBookingClassCaption(BookingID).trimmed()};
    // Drops an empty part before joining; with no class caption the name is the student alone,
    // without a trailing comma.
    name.removeAll(QString());
    m_shown.setName(name.join(QStringLiteral(", ")));
}

void frmAbsentRec::LoadAuthorisers()
{
    try {
        // The signed-in staff member authorises (the employee of his account); one who
        // is not in the list does not.
        imodMoney::FillApproverList(cboAuthorisedBy, txtPassword);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when loading the absence discount. (Err#%1).")
                .arg(e.number),
            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

// Runs at each edit, so typing 12 works out the amount for 1 and then for 12. An empty box, or
// text that is not a whole number, leaves txtAmount as it was.
void frmAbsentRec::txtSessionsMissed_Change()
{
    const QString typed = txtSessionsMissed->text().trimmed();
    if (typed.isEmpty())
        return;
    bool whole = false;
    // The flag turns false for text such as 2.5 or two, and for a number too large for an int.
    const int sessions = typed.toInt(&whole);
    if (!whole) {
        ui::Dialogs::msgBox(
            QStringLiteral("Please enter an integer value for the number of sessions missed."),
            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    try {
        // Zero or fewer sessions give a zero amount without asking for a discount.
        const vb::Currency amount = sessions <= 0
                                        ? vb::Currency()
                                        : imodMoney::LateStartDiscountFor(lngBookingID, sessions);
        // The second half of the pattern is for negative amounts, so minus five shows as -$5.00.
        // cmdOK_Click reads this text back as money.
        txtAmount->setText(
            vb::Format(QVariant::fromValue(amount), QStringLiteral("$#####0.00;-$#####0.00")));
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                                QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

// Goes through the checks in turn: an amount, an approver who still stands, a chosen entry, the
// password and the sign of the amount. Nothing is written until they have passed. A failed check
// leaves the window open, but declining the question about an increase closes it.
void frmAbsentRec::cmdOK_Click()
{
    if (txtAmount->text().isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("Please enter an amount to discount and the authorising "
                                           "staff member or click 'No Discount'"),
                            ui::vbInformation, QStringLiteral("More information required"));
        return;
    }
    try {
        // The approver is the one for the user signed in now, not at the window's opening.
        if (!imodMoney::ApprovalStandsNow(cboAuthorisedBy, txtPassword))
            return;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                                QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // The list can hold an entry that stands for no approver, so having a selection is not enough
    // and its text is compared.
    if (core::listText(cboAuthorisedBy) == imodMoney::NoApproverEntry) {
        ui::Dialogs::msgBox(QStringLiteral("Please select a username from the list."),
                            ui::vbInformation, QStringLiteral("Select a User"));
        return;
    }
    try {
        // The password is checked here only when the user can both choose from the list and type
        // in the box. If either is locked, the approval rests on the ApprovalStandsNow check
        // above.
        if (cboAuthorisedBy->isEnabled() && !txtPassword->isReadOnly()) {
            // The list holds a staff number as item data, while the password check goes by user
            // id, so the one is turned into the other first.
            const QString userId = Global::GetInstructorUserId(
                core::listItemData(cboAuthorisedBy, core::listIndex(cboAuthorisedBy)));
            if (!Global::CheckUserPassword(userId, txtPassword->text(), true))
                return;
        }
        // Text that cannot be read as money is raised as a type mismatch and told by the last
        // handler below.
        const std::optional<vb::Currency> amount = imodEnrolments::ReadMoneyText(txtAmount->text());
        if (!amount)
            throw vb::Error(vb::err::TypeMismatch);
        // Zero is asked about too, as it is no discount either. A negative amount raises the
        // owing: 100.00 less -20.00 is 120.00. Any answer but Yes closes the window with nothing
        // written.
        if (*amount <= vb::Currency() &&
            ui::Dialogs::msgBox(QStringLiteral("The amount you entered would result in an "
                                               "increase in fees, not a discount. Are you sure "
                                               "this is okay?"),
                                ui::vbYesNo | ui::vbQuestion,
                                QStringLiteral("Just check this...")) != ui::vbYes) {
            unload();
            return;
        }

        // The row, and the owing each open window of the booking will show: a failure
        // in either leaves the ledger and the windows as they were. The booking is read
        // again inside the write: one deleted or changed since the window took it is
        // told once the write is rolled back, and nothing is written.
        QList<QPair<QPointer<QLineEdit>, QString>> owingBoxes;
        // Inside the write the new owing texts are only collected. The boxes change after it has
        // succeeded, since a rollback would not restore text on the screen.
        const core::ShownWrite written = core::writeShown(
            m_shown, core::ShownAction::Change,
            [&] {
                if (!imodMoney::WriteLateStartDiscount(lngBookingID, *amount))
                    return false;
                for (const QPointer<ui::Form> &booking :
                     absentOpenWindows(QStringLiteral("frmBooking"), QString::number(lngBookingID))) {
                    // The owing is in box 3 of the booking window; a window without that box is
                    // passed over.
                    QLineEdit *owing = booking ? absentFieldBox(booking, 3) : nullptr;
                    if (!owing)
                        continue;
                    // The new owing starts from what that window shows: $250.00 less a discount of
                    // 40.00 becomes $210.00. Text that is not money throws here, which also gives
                    // up the discount row.
                    const std::optional<vb::Currency> shown =
                        imodEnrolments::ReadMoneyText(owing->text());
                    if (!shown)
                        throw vb::Error(vb::err::TypeMismatch);
                    owingBoxes.append({owing, vb::Format(QVariant::fromValue(*shown - *amount),
                                                         QStringLiteral("$#####0.00;-$#####0.00"))});
                }
                return true;
            },
            /*offerOverwrite=*/false);
        if (written == core::ShownWrite::Reload) {
            // Changed meanwhile: the window takes the booking as it is now, what was
            // typed stays for the user to apply again on it.
            Init(lngBookingID);
            return;
        }
        // For any other result the window stays open with what was typed.
        if (written != core::ShownWrite::Written)
            return;
        // Comes after the write has succeeded, so a discount that was rolled back is not
        // announced.
        imodEnrolments::TellBookingChanged(lngBookingID);
        for (const auto &[box, text] : owingBoxes) {
            // Tested again because the window may have closed since its box was collected; the
            // guarded pointer is then null.
            if (box)
                box->setText(text);
        }
        unload();
    } catch (const imodMoney::LateStartRefused &refused) {
        // Rolled back before it is told; what was typed stays.
        ui::Dialogs::msgBox(refused.message, ui::vbExclamation, QStringLiteral("Oops!"));
    } catch (...) {
        // Takes what the handler above does not, including the type mismatches thrown in this
        // method. The refusal has to be caught first, because the first matching handler wins. The
        // window stays open for another try.
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when applying the discount.\r\n") +
                                e.description + QStringLiteral(" (Err#") +
                                QString::number(e.number) + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Something went wrong"));
    }
}

// Writes nothing, so the booking keeps its price.
void frmAbsentRec::cmdClose_Click()
{
    unload();
}
