/*
 * Asks what to do when a student is already enrolled in the class or program, and carries out the
 * answer. LoadMe starts it for a new enrolment and LoadMeUWL for a booking on the waiting list;
 * each stores the request in members and fills the list of existing enrolments. One of them must
 * run before Continue is pressed, because cmdOK_Click works from those members and takes its path
 * by m_fromWaitList. Moving a booking goes through a procedure looked up by name, so that choice
 * depends on its being registered.
 */
#include "frmdoublebook.h"

#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/windowregistry.h"
#include "timetable/classes.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

// The same text must be used where the procedure is registered: onLoad looks it up to enable the
// move option, and cmdOK_Click calls it.
const QString frmDoubleBook::MoveProcedure = QStringLiteral("imodEnrolments::MoveBookingToClass");

namespace {

// Gives the widget back in its own type, so that it can be created, named and assigned in one
// expression.
template <class W> W *doubleBookNamed(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The open window of that name whose txtField(0) holds the record.
ui::Form *doubleBookOpenWindow(const QString &name, qint32 recordId)
{
    return ui::Forms::findByRecord(name, QString::number(recordId));
}

} // namespace

frmDoubleBook::frmDoubleBook()
{
    setCaption(QStringLiteral("Double Booking Alert"));
    Label2 = doubleBookNamed(ui::headingLabel(QStringLiteral("Double Booking"), this), "Label2");
    lblInfo = doubleBookNamed(ui::wrappedLabel(QString(), this), "lblInfo");
    Label5 = doubleBookNamed(ui::sectionLabel(QStringLiteral("Already Enrolled In"), this),
                             "Label5");
    lstClasses = doubleBookNamed(new QListWidget(this), "lstClasses");
    // Sorting means a row's position need not match the order of ListProgramEnrolments, which is
    // why cmdOK_Click finds the chosen enrolment by its text.
    core::setListSorted(lstClasses, true);
    Label1 = doubleBookNamed(ui::sectionLabel(QStringLiteral("What Do You Want To Do?"), this),
                             "Label1");
    optStop = doubleBookNamed(
        new QRadioButton(QStringLiteral("Don't enrol the student in a new class"), this),
        "optStop");
    optMove = doubleBookNamed(
        new QRadioButton(
            QStringLiteral("Move the student from the class I select above to the new class"),
            this),
        "optMove");
    optIgnore = doubleBookNamed(
        new QRadioButton(
            QStringLiteral("Ignore this, this student can be enrolled more than once"), this),
        "optIgnore");
    auto *options = new QButtonGroup(this);
    options->addButton(optStop);
    options->addButton(optMove);
    options->addButton(optIgnore);
    // Continue is the default button, so pressing Enter without choosing anything enrols the
    // student once more.
    optIgnore->setChecked(true);
    cmdOK = ui::namedButton(QStringLiteral("Continue"), QStringLiteral("cmdOK"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label2);
    layout->addWidget(lblInfo);
    layout->addWidget(Label5);
    layout->addWidget(lstClasses, 1);
    layout->addWidget(Label1);
    layout->addWidget(optStop);
    layout->addWidget(optMove);
    layout->addWidget(optIgnore);
    layout->addLayout(buttons);
    resize(460, 380);

    setDefaultButton(cmdOK);
    setCancelButton(cmdCancel);
    connect(cmdOK, &QPushButton::clicked, this, &frmDoubleBook::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmDoubleBook::cmdCancel_Click);
    connect(lstClasses, &QListWidget::itemDoubleClicked, this,
            &frmDoubleBook::lstClasses_DblClick);
}

void frmDoubleBook::onLoad()
{
    // The move of a booking into another class comes with the moves.
    optMove->setEnabled(ui::IsProcedureRegistered(MoveProcedure));
    core::PlaceOnMainWindow(this);
}

// Also clears the members that mark a waiting-list booking, so that Continue takes the
// new-enrolment path. m_placeFree needs no reset, since only the waiting-list path reads it.
void frmDoubleBook::LoadMe(qint32 StudentID, const QString &cboTXT, qint32 ProgramID,
                           qint32 ClassID, int WaitList, vb::Currency Cost, int ErrNum,
                           int intSession)
{
    m_studentId = StudentID;
    m_studentName = cboTXT;
    m_programId = ProgramID;
    m_classId = ClassID;
    m_waitList = WaitList;
    m_price = Cost;
    m_session = intSession;
    m_waitingBookingId = 0;
    m_fromWaitList = false;
    fill(ErrNum);
}

void frmDoubleBook::LoadMeUWL(int ErrNum, qint32 BookingID, qint32 StudentID, qint32 ProgramID,
                              vb::Currency Cost, int intSession)
{
    m_studentId = StudentID;
    m_waitingBookingId = BookingID;
    m_programId = ProgramID;
    m_price = Cost;
    m_session = intSession;
    // The class is taken from the waiting booking itself, as the caller does not pass it.
    m_classId = imodEnrolments::GetBookingClassID(BookingID);
    m_fromWaitList = true;
    // Whether the booking was taken into a free place (a full class was asked about
    // over-filling before): one taken on another workstation since refuses it.
    m_placeFree = false;
    // When the places cannot be counted, the failure is swallowed and m_placeFree stays false; the
    // window still opens and the user can still answer.
    try {
        m_placeFree =
            imodClasses::GetClassSpots(m_classId, imodClasses::GetClassMax(m_classId)) > 0;
    } catch (...) {
    }
    fill(ErrNum);
}

void frmDoubleBook::fill(int errNum)
{
    switch (errNum) {
    case imodEnrolments::EnrolmentErrorCode::AlreadyInClass:
        lblInfo->setText(QStringLiteral("This student is already enrolled in this class. What do "
                                        "you want to do about this?"));
        break;
    case imodEnrolments::EnrolmentErrorCode::AlreadyInProgram:
        lblInfo->setText(QStringLiteral("This student is already enrolled in one or more classes "
                                        "in this program.  What do you want to do about this?"));
        break;
    default: lblInfo->setText(QStringLiteral("What do you want to do?"));
    }
    core::listClear(lstClasses);
    // Lists the enrolments of the whole program in both cases, so a student already in this class
    // also sees the other classes that could be moved from.
    for (const auto &e : imodEnrolments::ListProgramEnrolments(m_studentId, m_programId))
        core::listAddItem(lstClasses, e.text);
}

// Does nothing when the add-booking window is not open, as may be so when the question came from
// the waiting list.
void frmDoubleBook::bringAddBookingForward()
{
    if (ui::Form *addBooking = ui::Forms::find(QStringLiteral("frmAddBooking")))
        addBooking->showForm();
}

// Handles stop first, then ignore; anything else counts as a move and needs a class selected in
// the list.
void frmDoubleBook::cmdOK_Click()
{
    if (optStop->isChecked()) {
        // Copied before the window is unloaded, so that the test below does not depend on a member
        // of a window that is gone.
        const bool fromWaitList = m_fromWaitList;
        unload();
        // Stopping a new enrolment closes the add-booking window as well. A booking from the
        // waiting list is left as it was, since nothing has been written.
        if (!fromWaitList)
            ui::Forms::unloadByName(QStringLiteral("frmAddBooking"));
        return;
    }
    if (optIgnore->isChecked()) {
        if (m_fromWaitList) {
            // Kept for the look-up after unload; the class window is brought forward only if it is
            // already open on this class.
            const qint32 classId = m_classId;
            imodEnrolments::UpgradeFromWaitList(m_waitingBookingId, -1, m_price,
                                                QStringLiteral("I"), m_placeFree);
            unload();
            if (ui::Form *view = doubleBookOpenWindow(QStringLiteral("frmViewClass"), classId))
                view->showForm();
        } else {
            imodEnrolments::EnrolmentRequest request;
            // Null when the add-booking window has been closed; `placeFree` is then false, as it
            // also is when that window has no such property set.
            request.caller = ui::Forms::find(QStringLiteral("frmAddBooking"));
            request.studentId = m_studentId;
            request.studentName = m_studentName;
            request.programId = m_programId;
            request.classId = m_classId;
            request.waitList = m_waitList;
            request.price = m_price;
            request.override = -1;
            request.session = m_session;
            request.userId = QStringLiteral("I");
            // Booked on the place the add-booking window offered, as that window would.
            request.placeFree = request.caller && request.caller->property("placeFree").toBool();
            imodEnrolments::BookNow(request);
            unload();
            bringAddBookingForward();
        }
        return;
    }
    // Move (or no option chosen).
    const QString chosen = core::listText(lstClasses);
    if (core::listIndex(lstClasses) < 0) {
        ui::Dialogs::msgBox(QStringLiteral("Please choose a class to move the student from."),
                            ui::vbExclamation, QStringLiteral("One more step"));
        return;
    }
    // The enrolments are read again to get from the chosen text back to a booking key. The text
    // carries the booking number, which tells apart two bookings in the same class, and the loop
    // stops at the first match.
    for (const auto &e : imodEnrolments::ListProgramEnrolments(m_studentId, m_programId)) {
        if (e.text != chosen)
            continue;
        // The arguments go by position. The price is the new class's own and not m_price, and the
        // last one is the waiting booking, or 0 for a new enrolment.
        if (ui::IsProcedureRegistered(MoveProcedure))
            ui::CallProcedure(MoveProcedure, {e.bookingId, 0, m_classId,
                                              QVariant::fromValue(
                                                  imodClasses::GetClassPrice(m_classId)),
                                              QStringLiteral("frmViewClass"),
                                              m_waitingBookingId});
        break;
    }
    unload();
    bringAddBookingForward();
}

// Writes nothing. Unlike the stop option, it keeps the add-booking window open and returns to it,
// so another class can be picked.
void frmDoubleBook::cmdCancel_Click()
{
    unload();
    bringAddBookingForward();
}

void frmDoubleBook::lstClasses_DblClick()
{
    // Takes the booking number out of the row's text: a row holding "BKID#1234)" gives 1234, and
    // its class is then looked up. A row without such a number is ignored.
    static const QRegularExpression bookingNumber(QStringLiteral("BKID#(\\d+)\\)"));
    const QRegularExpressionMatch m = bookingNumber.match(core::listText(lstClasses));
    if (!m.hasMatch())
        return;
    const qint32 classId = imodEnrolments::GetBookingClassID(m.captured(1).toInt());
    if (ui::Form *view = doubleBookOpenWindow(QStringLiteral("frmViewClass"), classId)) {
        view->showForm();
        return;
    }
    ui::Form *view = ui::CreateWindowByName(QStringLiteral("frmViewClass"));
    if (!view)
        return;
    view->showForm();
    // Set before LoadOps is called, so the mode is in place when the window loads the class. Both
    // go by name because the window is known here only as a ui::Form.
    view->setProperty("ViewClassMode", QStringLiteral("Edit"));
    ui::callByName(view, QStringLiteral("LoadOps"), {classId});
}
