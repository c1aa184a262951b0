#pragma once

#include "core/shownrecord.h"

#include "platform/ui/controlarray.h"
#include "platform/ui/form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QGridLayout;
namespace ui {
class FlexGrid;
}

// "Booking Details": one booking, its family's other enrolments in the program and
// the payments made against it. A new window per use; only the notes are saved
// here, the other buttons hand the booking to other windows. The buttons read the
// booking, student and class from the boxes, as LoadUp filled them.
class frmBooking : public ui::Form
{
    Q_OBJECT
public:
    frmBooking();

    // Fills the window for the booking; every step goes on after a failure of the
    // one before. A booking that does not exist leaves the boxes empty.
    Q_INVOKABLE void LoadUp(qint32 lngBKID);
    // The booking as shown, for a deletion confirmed in another window.
    Q_INVOKABLE QVariant shownRecord() const { return QVariant::fromValue(m_shown); }
    // Refill the grids; a failure reaches the caller.
    Q_INVOKABLE void Load_Related_Enrolments();
    Q_INVOKABLE void Load_Payment_History();

    // "Save": the notes, then the class views' students and waiting lists; closes.
    Q_INVOKABLE void cmdSave_Click();
    Q_INVOKABLE void cmdRefresh_Click();
    Q_INVOKABLE void cmdDelClass_Click();
    Q_INVOKABLE void Command2_Click();
    Q_INVOKABLE void cmdFamily_Click();
    Q_INVOKABLE void cmdView_Click();
    Q_INVOKABLE void cmdSchedule_Click();
    Q_INVOKABLE void cmdInvoice_Click();
    Q_INVOKABLE void cmdPrintConfirmation_Click();
    Q_INVOKABLE void cmdDetailsForm_Click();
    Q_INVOKABLE void cmdReceivePayment_Click();
    Q_INVOKABLE void cmdDiscount_Click();
    Q_INVOKABLE void grdE_DblClick();
    Q_INVOKABLE void grd2_DblClick();

    qint32 bookingId() const { return m_bookingId; }
    qint32 studentId() const { return m_studentId; }

    // txtField(0) to (4) are one-line boxes, (5) the notes; lblField beside them,
    // (6) beside txtName and (7) beside txtParentNotes.
    ui::ControlArray<QWidget> txtField{QStringLiteral("txtField")};
    ui::ControlArray<QLabel> lblField{QStringLiteral("lblField")};
    QLineEdit *txtName;
    QPlainTextEdit *txtNotes; // txtField(5)
    QPlainTextEdit *txtParentNotes;
    QLabel *Label1, *Label2, *Image1;
    QTabWidget *tabs;
    ui::FlexGrid *grdE, *grd2;
    QPushButton *cmdSave, *cmdRefresh, *cmdFamily, *cmdView, *cmdSchedule, *cmdInvoice;
    QPushButton *cmdDelClass, *Command2, *cmdReceivePayment, *cmdPrintConfirmation,
        *cmdDetailsForm, *cmdDiscount;

    QString fieldText(int index) const;

protected:
    void onLoad() override;

private:
    // LoadUp's reads and filling, under the booking window's read.
    void loadBooking(qint32 lngBKID);
    void setFieldText(int index, const QString &text);
    void showCancelled(const QString &reason);
    void requestAuthorisation(const QString &operation, const QString &extra);
    // Runs an action; an error that escapes it is shown in an "Oops!" box.
    void guardedAction(const std::function<void()> &action);
    void finishGrid(ui::FlexGrid *grid);
    // Students' bookings, charges, payments or attendance changed: the related enrolments
    // are read again (once) when one of them is this booking's student or of its family;
    // the owing, the status and the payment history when one is this booking's student.
    void studentsChanged(const QList<qint32> &studentIds);

    qint32 m_bookingId = 0;
    core::ShownRecord m_shown; // the booking's notes as shown: a save reads them again
    qint32 m_studentId = 0;
    qint32 m_familyId = 0; // the family the related enrolments were read for
    QGridLayout *m_notesLayout = nullptr;
};
