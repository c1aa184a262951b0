// The class view's booking operations: the status buttons, Add Student, Discount,
// Receive Payments and Delete Class, and the buttons of the waiting list and
// catch-up tabs.
#include "frmviewclass.h"

#include "access/permissions.h"
#include "bookingops.h"
#include "classes/classsearch.h"
#include "classview.h"
#include "core/errorinfo.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "enrolments/attendance.h"
#include "enrolments/enrolling.h"
#include "enrolments/imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <exception>

namespace {

// Runs one step of an operation whose failing steps are skipped.
template <typename F>
void bookingStep(F &&f)
{
    // An exception of any type ends the step and goes no further. Work done before the throw is
    // not undone, and variables captured by reference keep what they held, so callers give each
    // result a usable default before the step that sets it.
    try {
        f();
    } catch (...) {
    }
}

// Only an answer of exactly 1 grants the right; any other value counts as refused. A failed lookup
// throws through to the caller, and each caller here sits in a bookingStep or a try block, so
// neither the action nor the authorisation request then goes ahead.
bool hasRightByName(const char *column)
{
    return Global::CheckPermissionByName(Global::CurrentUserId, QString::fromLatin1(column), true) ==
           1;
}

// Reads the current user's rights by position rather than by column name. The callers use 2 for
// deleting a class, 3 for editing a student and 27 for over-filling a class, so renumbering the
// rights would silently change what these buttons allow.
bool hasRightByIndex(int index)
{
    return Global::CurrentUserRights().Permissions(index) == 1;
}

void bookingWarning(const QString &text, const QString &title)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, title);
}

// Tells, from the handler of the error, a change to a booking that was not made (the
// data file refused it or another workstation held it past the wait; its write rolled
// back): the action's sentence, then the error's number and description.
void tellNotChanged(const QString &failure)
{
    // The error is read from the exception being handled, so this has to be called inside a catch
    // block. With error 5 and the description "Locked", the sentence is followed by a blank line
    // and "Err#5 - Locked."
    const core::ErrorInfo e = core::currentError();
    bookingWarning(failure + QStringLiteral("\r\n\r\nErr#") + QString::number(e.number) +
                       QStringLiteral(" - ") + e.description + QLatin1Char('.'),
                   QStringLiteral("Unexpected error"));
}

// These sentences are shared by the checks on the row's colour and by listedBookingRefused, so a
// refusal reads the same whether it is seen in the list or found when the write is tried.
const QString MovedOut = QStringLiteral("This student has been moved out of this class.");
const QString NoRestore = QStringLiteral("You cannot restore this booking once it's been cancelled.");
const QString FullClassText =
    QStringLiteral("This class is full. Are you sure you want to over-fill this class?");

// The column whose colour tells a booking's state: the name, which is never the
// red of a notes flag.
constexpr int StateColumn = 3;

} // namespace

// --- Helpers.

bool frmViewClass::selectedRowIs(const ui::ColorSquare *key) const
{
    // Nothing is selected while the selection reaches back to the header.
    const int row = grd->gridRow();
    // The header is row 0 and is included in rows(), so a grid of 4 rows has bookings in rows 1 to
    // 3. Any position outside that range answers false for every key.
    if (row < 1 || row >= grd->rows() || grd->rowSel() == 0)
        return false;
    // The state is recognised purely by comparing the cell's colour with the legend square's fill.
    // The code that paints the list must take its colours from the same squares, and two states
    // must not share a colour, or the button checks would mistake one for the other.
    return grd->cellBackColor(row, StateColumn) == key->fillColor();
}

// Column 0 holds the booking's number. A header or out-of-range row gives 0, which the callers
// treat as no booking.
qint32 frmViewClass::currentBooking(const ui::FlexGrid *grid) const
{
    // Only the current row counts here; rowSel is not looked at, so handlers that care about a
    // selection reaching the header test it themselves first.
    const int row = grid->gridRow();
    if (row < 1 || row >= grid->rows())
        return 0;
    return vb::CLng(grid->textMatrix(row, 0));
}

// Gives an action the booking its button was pressed for. The handler stores the number before it
// checks the right, so an action run later still works on that booking and not on whichever row is
// selected by then. With 42 kept and 57 now selected, the answer is 42 if it is still listed and 0
// if it is not, never 57. Only when nothing was kept does the selected row decide.
qint32 frmViewClass::takeListedBooking(ui::FlexGrid *grid, qint32 &kept) const
{
    // The kept number is cleared before the search, so it serves one run only, even when the
    // booking turns out to be gone from the list. Left in place, it would override the selection
    // the next time the action ran.
    qint32 booking = kept;
    kept = 0;
    if (booking == 0)
        return currentBooking(grid);
    // Cells are compared as text, so column 0 must hold the plain decimal number, without grouping
    // or padding, for the booking to be found.
    const QString id = QString::number(booking);
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 0) == id)
            return booking;
    return 0;
}

// Callers treat zero or less as a full class, so an over-filled class needs no separate case.
int frmViewClass::freePlaces() const
{
    return classview::FreePlacesOf(txtField[0]->text(), txtField[6]->text());
}

// The header row is taken off: 4 rows mean 3 students waiting. This counts the list as it was last
// loaded, not the entries in the data file.
int frmViewClass::waitingCount() const
{
    return wgrd->rows() - 1;
}

// The callers pass mode 1 for a booking, 2 for a catch-up and 3 for a waiting list entry. They
// check the matching right beforehand; nothing is checked here.
void frmViewClass::showAddBooking(int mode)
{
    ui::Form *adder = ui::LoadWindowByName(QStringLiteral("frmAddBooking"));
    if (!adder)
        return;
    adder->showForm();
    ui::callByName(adder, QStringLiteral("LoadUp"),
                   {mode, classIdText(), 0, QString(), QVariant::fromValue<QObject *>(nullptr)});
}

// Serves the Edit buttons of both the waiting list and the catch-up tab, which pass their own grid
// and so need the same column layout.
void frmViewClass::editListedStudent(ui::FlexGrid *grid)
{
    bookingStep([&] {
        if (grid->rowSel() == 0)
            return;
        // Column 1 is the student's number, while column 0 is the booking's. Swapping them would
        // open the record of an unrelated student.
        const QString student = grid->textMatrix(grid->gridRow(), 1);
        if (student.isEmpty())
            return;
        if (hasRightByIndex(3)) {
            if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
                ui::callByName(record, QStringLiteral("LoadUp"),
                               {vb::CLng(student), QVariant::fromValue(static_cast<QObject *>(this)),
                                QString()});
                record->showForm();
            }
        } else {
            // Without the right, the student's number goes along with the request, so it names the
            // student who was selected when the button was pressed.
            requestAuthorisation(QStringLiteral("Class Edit Student"), student);
        }
    });
}

// --- Enrolments tab.

void frmViewClass::cmdAddStudent_Click()
{
    // Add Student was offered on the class as it was shown: bookings turned off on another
    // workstation since are told, and the class is shown as it is now.
    bool takesBookings = true;
    // The flag starts as true, so a check that fails with an error does not block the booking;
    // only a definite answer that bookings are off does.
    bookingStep([&] { takesBookings = imodClasses::ClassTakesBookings(classIdText()); });
    if (!takesBookings) {
        ui::Dialogs::msgBox(QStringLiteral("Bookings into this class were turned off on another "
                                           "workstation since it was shown, so no student was "
                                           "added. The class is now shown as it is."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        bookingStep([this] { Load_Class_Record(classIdText()); });
        return;
    }
    int spots = freePlaces();
    const int waiting = waitingCount();
    // Asks when those waiting would use up every free place: 3 waiting for 2 places asks, 2
    // waiting for 5 places does not. An empty waiting list never asks, even when the class is
    // full, because that case has its own question below.
    if (waiting >= 1 && waiting >= spots) {
        const int answer = ui::Dialogs::msgBox(
            QStringLiteral("There are ") + QString::number(waiting) +
                QStringLiteral(" student(s) on the waiting list for this class but only ") +
                QString::number(spots) +
                QStringLiteral(" spaces available. Are you sure you want to enrol a new student "
                               "ahead of those waiting?."),
            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Waiting List"));
        if (answer == ui::vbNo)
            return;
    }
    // With OOE set, the full-class question is skipped and the ordinary booking window opens
    // whatever the number of places.
    if (!OOE) {
        // The places are counted again because the waiting list question may have stood open for
        // some time.
        spots = freePlaces();
        if (spots <= 0) {
            if (ui::Dialogs::msgBox(FullClassText, ui::vbYesNo | ui::vbQuestion,
                                    QStringLiteral("Full Class")) != ui::vbYes)
                return;
            bookingStep([this] {
                // Over-filling depends on right 27 and opens through OpenAddBooking, not
                // showAddBooking. The return after this step keeps the ordinary path from opening
                // a second booking window.
                if (hasRightByIndex(27))
                    imodEnrolments::OpenAddBooking(Global::CurrentUserId, classIdText(),
                                                   QStringLiteral("I"));
                else
                    requestAuthorisation(QStringLiteral("Overfill Class"), txtField[0]->text());
            });
            return;
        }
    }
    bookingStep([this] {
        if (hasRightByName("NewBooking"))
            showAddBooking(1);
        else
            requestAuthorisation(QStringLiteral("New Booking"), txtField[0]->text());
    });
}

void frmViewClass::UpdateBookingStatus(qint32 BookingID, const QString &Status)
{
    // A status that cannot be written leaves the row as it was: the list shows it again
    // and the error goes on to the caller, which tells it. A booking cancelled or moved
    // since the list was read is left as it is. A status written reaches the lists
    // through its notice.
    classview::ListedBooking outcome = classview::ListedBooking::Done;
    try {
        outcome = classview::SetListedBookingStatus(BookingID, Status);
    } catch (...) {
        // The failure is held before the list is reloaded, because the reload may raise and
        // swallow an error of its own. Rethrowing the held one gives setSelectedStatus the
        // original number and description to show.
        const std::exception_ptr failure = std::current_exception();
        bookingStep([this] { Load_Students(); });
        std::rethrow_exception(failure);
    }
    // This is called for every outcome, since Done shows nothing. The reason is told first, and
    // the list is then read again so that the row shows the booking's real state.
    listedBookingRefused(outcome);
    if (outcome != classview::ListedBooking::Done)
        bookingStep([this] { Load_Students(); });
}

void frmViewClass::listedBookingRefused(classview::ListedBooking outcome)
{
    // Done is silent, so callers can pass their outcome without testing it, including after an
    // exception that has already been told and left the outcome at its initial Done. An outcome
    // added to the enumeration needs a case here, or it will be refused without a message.
    switch (outcome) {
    case classview::ListedBooking::Done: break;
    case classview::ListedBooking::Cancelled:
        bookingWarning(NoRestore, QStringLiteral("Oops"));
        break;
    case classview::ListedBooking::Moved: bookingWarning(MovedOut, QStringLiteral("Oops!")); break;
    case classview::ListedBooking::Changed:
        bookingWarning(QStringLiteral("This booking has changed since the list was shown (on "
                                      "another computer). Nothing was changed; please check it "
                                      "and try again."),
                       QStringLiteral("Oops!"));
        break;
    }
}

void frmViewClass::listedStatusRefused(classview::ListedBooking outcome, const QString &listed,
                                       const QString &now)
{
    // The entry no longer holds the status its list shows: told as it is now, wherever it
    // was changed (a booking window of this workstation as well as another workstation).
    if (outcome != classview::ListedBooking::Changed) {
        // Done, Cancelled and Moved need no status text, so they share the messages of the
        // enrolments list.
        listedBookingRefused(outcome);
        return;
    }
    // An empty status means that the entry was not found at all. Otherwise both statuses are
    // quoted: an entry listed as "A" that now holds "B" is told as now "B", no longer "A".
    bookingWarning(now.isEmpty()
                       ? QStringLiteral("This booking no longer exists, so nothing was changed. "
                                        "The list is shown again.")
                       : QStringLiteral("This booking's status is now \"") + now +
                             QStringLiteral("\", no longer \"") + listed +
                             QStringLiteral("\", so nothing was changed. The list is shown "
                                            "again."),
                   QStringLiteral("Oops!"));
}

// Common path of the Confirm and Tentative buttons. The row's colour gives a quick refusal without
// touching the data file; UpdateBookingStatus then has the booking checked again as it is written,
// because the list may be out of date. Whatever it throws ends here and is told with the given
// sentence.
void frmViewClass::setSelectedStatus(const QString &status, const QString &failure)
{
    try {
        if (selectedRowIs(shpCancelled)) {
            bookingWarning(NoRestore, QStringLiteral("Oops"));
            return;
        }
        if (selectedRowIs(shpMoved)) {
            bookingWarning(MovedOut, QStringLiteral("Oops!"));
            return;
        }
        if (grd->rowSel() != 0)
            UpdateBookingStatus(vb::CLng(grd->textMatrix(grd->gridRow(), 0)), status);
    } catch (...) {
        tellNotChanged(failure);
    }
}

void frmViewClass::cmdConfirm_Click()
{
    setSelectedStatus(imodEnrolments::BookingStatus::Confirmed,
                      QStringLiteral("The status could not be changed to confirmed."));
}

void frmViewClass::cmdTentative_Click()
{
    setSelectedStatus(imodEnrolments::BookingStatus::Tentative,
                      QStringLiteral("The status could not be changed to tentative."));
}

void frmViewClass::cmdCancel_Click()
{
    const int row = grd->gridRow();
    // A row in the cancelled colour is refused only when column 9 holds something other than "C";
    // a row with "C" there goes on to the cancellation dialog like an active booking.
    if (selectedRowIs(shpCancelled) && grd->textMatrix(row, 9) != QLatin1String("C")) {
        bookingWarning(QStringLiteral("This booking has already been cancelled."),
                       QStringLiteral("Oops"));
        return;
    }
    if (selectedRowIs(shpMoved)) {
        bookingWarning(MovedOut, QStringLiteral("Oops!"));
        return;
    }
    if (grd->rowSel() == 0)
        return;
    bookingStep([this] {
        // text() reads the current cell, so the column is moved to 0 first. Otherwise the number
        // would come from whichever column was last clicked.
        grd->setGridCol(0);
        const qint32 booking = vb::CLng(grd->text());
        if (hasRightByName("CancelBooking")) {
            // No status is written here. The dialog receives the booking and this form, and the
            // cancellation is carried on from there.
            if (ui::Form *dialog = ui::LoadWindowByName(QStringLiteral("frmCancelDialog")))
                ui::callByName(dialog, QStringLiteral("LoadCancellation"),
                               {booking, QVariant::fromValue(static_cast<ui::Form *>(this))});
        } else {
            requestAuthorisation(QStringLiteral("Cancel Booking"), QString::number(booking));
        }
    });
}

void frmViewClass::FinishCancellation()
{
    // Both counts start at zero, so if they cannot be read the reminder is left out and the class
    // search is still refreshed.
    int spots = 0, waiting = 0;
    bookingStep([&] {
        spots = freePlaces();
        waiting = waitingCount();
    });
    // Same test as in Add Student: with 2 waiting and 1 place the reminder appears, with 2 waiting
    // and 3 places it does not, as everyone waiting would fit.
    if (waiting >= 1 && waiting >= spots)
        ui::Dialogs::msgBox(QStringLiteral("There are ") + QString::number(waiting) +
                                QStringLiteral(" student(s) on the waiting list for this class. You "
                                               "may wish to enrol one of these students in the "
                                               "class before somebody else takes their spot."),
                            ui::vbInformation, QStringLiteral("Waiting List"));
    // The cancellation's notice reloads the lists.
    bookingStep([] { Global::RefreshClassSearch(); });
}

void frmViewClass::cmdMove_Click()
{
    if (grd->rowSel() == 0)
        return;
    try {
        // One-off classes are recognised by the programme text on the form, so this literal must
        // stay identical to the text shown there.
        if (txtProgram->text() == QLatin1String("One-off Enrolment")) {
            bookingWarning(QStringLiteral("You cannot move one-off enrolments."),
                           QStringLiteral("Sorry..."));
            return;
        }
        if (selectedRowIs(shpCancelled)) {
            bookingWarning(QStringLiteral("This booking was cancelled. You cannot move this student."),
                           QStringLiteral("Oops!"));
            return;
        }
        if (selectedRowIs(shpMoved)) {
            bookingWarning(QStringLiteral("This student has already been moved out of this class."),
                           QStringLiteral("Oops!"));
            return;
        }
        // Stored before the right is checked, so that PrepareToMove finds the same booking whether
        // it runs at once or after an authorisation. The field is shared between the two, and
        // PrepareToMove empties it.
        m_moveBooking = currentBooking(grd);
        if (hasRightByName("MoveBooking"))
            PrepareToMove();
        else
            requestAuthorisation(QStringLiteral("Move Booking"), QString());
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        bookingWarning(QStringLiteral("An error occurred when preparing to move the student.\r\n"
                                      "Err#") +
                           QString::number(e.number) + QStringLiteral(" - ") + e.description +
                           QStringLiteral(".\r\nThe list may not display correctly."),
                       QStringLiteral("Oops!"));
    }
}

void frmViewClass::PrepareToMove()
{
    // Zero means that the booking has left the list since the button was pressed, or that no row
    // is current; the move is then dropped without a message.
    const qint32 booking = takeListedBooking(grd, m_moveBooking);
    if (booking == 0)
        return;
    ui::Form *mover = nullptr;
    bookingStep([&] { mover = ui::LoadWindowByName(QStringLiteral("frmMoveStudent")); });
    if (!mover)
        return;
    // The cost is read in a step of its own, so text that is not an amount leaves the default
    // value and does not stop the window from opening.
    vb::Currency cost;
    bookingStep([&] { cost = vb::CCur(txtField[7]->text()); });
    bookingStep([&] {
        ui::callByName(mover, QStringLiteral("LoadUp"),
                       {booking, QVariant::fromValue(cost), QStringLiteral("View Class"),
                        classIdText(), txtProgram->text(), cboField[1]->currentText()});
    });
    bookingStep([&] { mover->showForm(); });
}

void frmViewClass::cmdNoShow_Click()
{
    if (grd->rowSel() == 0)
        return;
    if (selectedRowIs(shpCancelled)) {
        bookingWarning(NoRestore, QStringLiteral("Oops"));
        return;
    }
    if (selectedRowIs(shpMoved)) {
        bookingWarning(MovedOut, QStringLiteral("Oops!"));
        return;
    }
    bookingStep([this] {
        // Kept for MarkAsNoShow, which takes it back through takeListedBooking. Reading the
        // selection there instead could mark another student once the selection had moved.
        m_noShowBooking = currentBooking(grd);
        if (hasRightByName("MarkAsNoShow"))
            MarkAsNoShow();
        else
            requestAuthorisation(QStringLiteral("Mark As No Show"), QString());
    });
}

void frmViewClass::MarkAsNoShow()
{
    qint32 booking = 0;
    bookingStep([&] { booking = takeListedBooking(grd, m_noShowBooking); });
    if (booking == 0)
        return;
    vb::Currency balance;
    // If the amount owing cannot be read, the balance stays at its default. No question is then
    // asked, and the booking is marked without any clearing.
    bookingStep([&] { balance = imodEnrolments::GetBookingOwing(booking); });
    bool clear = false;
    // Any balance other than zero asks, credits included, and the format has a section for each
    // sign: 1234.5 is shown as $1,234.50 and -20 as -$20.00. Any answer but Yes leaves the balance
    // alone.
    if (balance != vb::Currency())
        clear = ui::Dialogs::msgBox(
                    QStringLiteral("This account has a balance of ") +
                        vb::Format(QVariant::fromValue(balance),
                                   QStringLiteral("$#,###,##0.00;-$#,###,##0.00")) +
                        QStringLiteral(". Do you want to clear this?"),
                    ui::vbYesNo | ui::vbQuestion, QStringLiteral("What do you want to do?")) ==
                ui::vbYes;
    // The clearing row and the status are written together, or neither is and that is
    // told; a booking cancelled, moved or charged since is left as it is.
    bool written = false;
    // The outcome alone cannot show success, because it is still Done after an exception. The
    // separate written flag tells the two apart.
    classview::ListedBooking outcome = classview::ListedBooking::Done;
    try {
        // The balance the user was asked about is passed along, so that a booking charged in the
        // meantime can be recognised and refused rather than cleared by an outdated amount.
        outcome = classview::MarkBookingNoShow(booking, m_classProgram, clear, balance);
        written = outcome == classview::ListedBooking::Done;
    } catch (...) {
        tellNotChanged(QStringLiteral("The status could not be changed to no show."));
    }
    listedBookingRefused(outcome);
    // Nothing written means no notice to refresh the list, so it is reloaded here. The class
    // search below is refreshed in either case.
    if (!written)
        bookingStep([this] { Load_Students(); });
    bookingStep([] { Global::RefreshClassSearch(); });
}

void frmViewClass::cmdDiscount_Click()
{
    if (grd->rowSel() == 0)
        return;
    bookingStep([this] {
        const qint32 booking = currentBooking(grd);
        if (ui::Form *discount = ui::CreateWindowByName(QStringLiteral("frmDiscountPickList"))) {
            ui::callByName(discount, QStringLiteral("Load"), {booking});
            discount->showForm();
        }
    });
}

void frmViewClass::cmdReceivePayment_Click()
{
    if (grd->rowSel() == 0)
        return;
    bookingStep([this] {
        // Payments are looked up by the student's number from column 1, so they are shown for the
        // student and not just for the selected booking.
        imodMoney::ShowPaymentsForStudent(vb::CLng(grd->textMatrix(grd->gridRow(), 1)));
    });
}

void frmViewClass::cmdDelClass_Click()
{
    // Without a class number there is nothing to delete, and the checks below would have no class
    // to ask about.
    if (txtField[0]->text().isEmpty())
        return;
    try {
        // A class whose bookings cannot be read is not offered for deletion.
        if (imodClasses::GetClassEnrolledCount(classIdText()) > 0) {
            bookingWarning(QStringLiteral("You cannot delete this class unless there are no "
                                          "confirmed or tentative students enrolled in the class."),
                           QStringLiteral("Sorry"));
            return;
        }
    } catch (...) {
        return;
    }
    bookingStep([this] {
        // Neither branch deletes anything here. Right 2 leads to the confirmation window, which
        // gets the class and the user; without it the request goes for authorisation.
        if (hasRightByIndex(2))
            frmConfirmDelete::Request(QStringLiteral("Delete Class"), txtField[0]->text(),
                                      Global::CurrentUserId);
        else
            requestAuthorisation(QStringLiteral("Delete Class"), txtField[0]->text());
    });
}

// --- Waiting list tab.

void frmViewClass::cmdWLAdd_Click()
{
    int spots = 0, waiting = 0;
    bookingStep([&] {
        spots = freePlaces();
        waiting = waitingCount();
    });
    // Offers a direct enrolment only when a place remains after everyone waiting has had one: 5
    // places and 3 waiting asks, 3 and 3 does not. If the counts fail, both are zero and the entry
    // goes straight to the waiting list.
    if (spots > waiting) {
        const int answer = ui::Dialogs::msgBox(
            QStringLiteral("There are ") + QString::number(spots) +
                QStringLiteral(" spaces left in this class and ") + QString::number(waiting) +
                QStringLiteral(" people on the waiting list. There is room for you to enrol "
                               "straight into the class. Do you want to enrol straight into the "
                               "class instead?"),
            ui::vbYesNoCancel | ui::vbQuestion);
        // Cancel ends the whole operation, Yes switches to an ordinary booking with its own right,
        // and No falls through to the waiting list entry below.
        if (answer == ui::vbCancel)
            return;
        if (answer == ui::vbYes) {
            bookingStep([this] {
                if (hasRightByName("NewBooking"))
                    showAddBooking(1);
                else
                    requestAuthorisation(QStringLiteral("New Booking"), txtField[0]->text());
            });
            return;
        }
    }
    bookingStep([this] {
        if (hasRightByName("NewWaitList"))
            showAddBooking(3);
        else
            requestAuthorisation(QStringLiteral("New Wait List"), txtField[0]->text());
    });
}

void frmViewClass::cmdWLBook_Click()
{
    if (wgrd->gridRow() == 0)
        return;
    qint32 booking = 0;
    bookingStep([&] {
        // As in the Cancel button, the current column has to be 0 before text() gives the
        // booking's number.
        wgrd->setGridCol(0);
        booking = vb::CLng(wgrd->text());
    });
    // Taken into the class, cancelled or deleted on another workstation since the list was
    // shown: told, and nothing asked about filling the class.
    bool waiting = true;
    // The flag starts as true, so an error during the check lets the booking go on; only a
    // definite answer that the student is no longer waiting stops it.
    bookingStep([&] { waiting = imodEnrolments::StillWaiting(booking); });
    if (!waiting)
        return;
    vb::Currency price;
    // A price that cannot be read leaves the default amount, and the upgrade still goes ahead with
    // it.
    bookingStep([&] { price = vb::CCur(txtField[7]->text()); });
    const int spots = freePlaces();
    // One free place is enough here, however many others are waiting, because the student comes
    // from the waiting list itself.
    if (spots >= 1) {
        bookingStep([&] {
            imodEnrolments::UpgradeFromWaitList(booking, 0, price, QStringLiteral("I"), true);
        });
        return;
    }
    if (ui::Dialogs::msgBox(FullClassText, ui::vbYesNo | ui::vbQuestion,
                            QStringLiteral("Full Class")) != ui::vbYes)
        return;
    // The over-fill's audit row refused leaves the student waiting: told (the upgrade
    // tells its own failures).
    try {
        // Over-filling needs right 27, as it does in Add Student. Without it, the authorisation
        // request carries the booking's number rather than the class's, so it still points to this
        // student.
        if (hasRightByIndex(27))
            imodEnrolments::OverfillFromWaitList(Global::CurrentUserId, booking,
                                                 QStringLiteral("I"));
        else
            requestAuthorisation(QStringLiteral("Upgrade and Overfill Class"),
                                 QString::number(booking));
    } catch (...) {
        tellNotChanged(QStringLiteral("The student could not be enrolled into the class."));
    }
}

void frmViewClass::cmdWLDel_Click()
{
    if (wgrd->gridRow() == 0)
        return;
    bookingStep([this] {
        // Kept before the right is checked, as with the move and no-show buttons, so that
        // CancelWaitList removes the entry that was chosen even if the selection changes first.
        m_waitListBooking = currentBooking(wgrd);
        if (hasRightByName("DeleteWaitList"))
            CancelWaitList();
        else
            requestAuthorisation(QStringLiteral("Delete Waiting List"), QString());
    });
}

void frmViewClass::CancelWaitList()
{
    qint32 booking = 0;
    bookingStep([&] { booking = takeListedBooking(wgrd, m_waitListBooking); });
    if (booking == 0)
        return;
    // A removal that fails leaves the entry, is told, and the lists are reloaded; one
    // made reaches them through its notice.
    bool written = false;
    classview::ListedBooking outcome = classview::ListedBooking::Done;
    QString statusNow;
    try {
        // Waiting is passed as the status the entry is expected to have. An entry that has since
        // taken another status is not removed; its present status comes back in statusNow for the
        // message.
        outcome = classview::RemoveListedBooking(booking, imodEnrolments::BookingStatus::Waiting,
                                                 &statusNow);
        written = outcome == classview::ListedBooking::Done;
    } catch (...) {
        tellNotChanged(QStringLiteral("The student could not be removed from the waiting list."));
    }
    listedStatusRefused(outcome, imodEnrolments::BookingStatus::Waiting, statusNow);
    if (written)
        return;
    // Both lists are read again, because an entry that is no longer waiting may by now be among
    // the enrolled students.
    bookingStep([this] { Load_Students(); });
    bookingStep([this] { Load_Waitlist(); });
}

void frmViewClass::cmdWLEdit_Click()
{
    editListedStudent(wgrd);
}

// --- Catch-ups tab.

void frmViewClass::cmdCUAdd_Click()
{
    bookingStep([this] {
        if (hasRightByName("NewCatchUp"))
            showAddBooking(2);
        else
            requestAuthorisation(QStringLiteral("New Catch Up"), txtField[0]->text());
    });
}

void frmViewClass::cmdCUDel_Click()
{
    if (cgrd->gridRow() == 0)
        return;
    bookingStep([this] {
        // Kept for CancelCatchUp in the same way, in a field of its own so that a pending request
        // on another tab is not overwritten.
        m_catchUpBooking = currentBooking(cgrd);
        if (hasRightByName("DeleteCatchUp"))
            CancelCatchUp();
        else
            requestAuthorisation(QStringLiteral("Delete Catch Up"), QString());
    });
}

void frmViewClass::CancelCatchUp()
{
    qint32 booking = 0;
    // A catch-up that has gone from the list since the button was pressed gives 0, and nothing is
    // removed or told.
    bookingStep([&] { booking = takeListedBooking(cgrd, m_catchUpBooking); });
    if (booking == 0)
        return;
    bool written = false;
    classview::ListedBooking outcome = classview::ListedBooking::Done;
    QString statusNow;
    try {
        // Works like the waiting list removal, but expects the catch-up status. An ordinary
        // booking under the same number is therefore refused and not deleted.
        outcome = classview::RemoveListedBooking(booking, imodEnrolments::BookingStatus::CatchUp,
                                                 &statusNow);
        written = outcome == classview::ListedBooking::Done;
    } catch (...) {
        tellNotChanged(QStringLiteral("The catch-up could not be cancelled."));
    }
    // Runs after an exception as well. The outcome is then still Done and adds no second message
    // to the one already shown.
    listedStatusRefused(outcome, imodEnrolments::BookingStatus::CatchUp, statusNow);
    // Only the catch-up list is read again after a refusal or failure, so the entry appears there
    // as it now stands.
    if (!written)
        bookingStep([this] { Load_CatchUp_Students(); });
}

void frmViewClass::cmdCUEdit_Click()
{
    editListedStudent(cgrd);
}
