/*
 * Fills two lists with the cancellations and payment-plan charges due as of today when the window
 * loads, and carries both out on request. LoadCharges keeps each listed charge in m_listed, in the
 * order of the grid's data rows; ProcessCharges walks that list, charges each row by its id and
 * compares what was charged with what was listed. The differences are gathered as sentences and
 * shown in one message after the loop. cmdNow_Click runs the cancellations before the charges,
 * closes the window when both finish and refills the lists when they do not.
 */
#include "frmrecurring.h"

#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "enrolments/cancellation.h"
#include "enrolments/paymentplan.h"
#include "gridsetup.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Read anew at each call, so a window left open past midnight processes by the new day and not by
// the day its lists were filled.
QDate today()
{
    return vb::Date().date();
}

// The format works on a date with a time, so midnight is added; 5 March 2024 shows as 05-Mar-2024.
QString listDate(const QDate &date)
{
    return vb::Format(QDateTime(date, QTime(0, 0)), QStringLiteral("dd-mmm-yyyy"));
}

} // namespace

frmRecurring::frmRecurring()
{
    setObjectName(QStringLiteral("frmRecurring"));
    setCaption(QStringLiteral("Process Recurring Transactions"));

    Label1 = ui::wrappedLabel(QStringLiteral("Ovix has detected that there are some recurring "
                                             "transactions that are due to be processed."),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Both lists are for display only. With editing off, the cell texts that ProcessCharges quotes
    // in its messages stay as LoadCharges wrote them.
    const auto grid = [this](const char *name) {
        auto *g = new ui::FlexGrid(this);
        g->setObjectName(QLatin1String(name));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return g;
    };
    grdCancel = grid("grdCancel");
    grdCharge = grid("grdCharge");
    chkCancellation = new QCheckBox(QStringLiteral("Adjust balances to $0.00"), this);
    chkCancellation->setObjectName(QStringLiteral("chkCancellation"));
    cmdNow = ui::namedButton(QStringLiteral("Process Now"), QStringLiteral("cmdNow"), this);
    cmdLater = ui::namedButton(QStringLiteral("Process Later"), QStringLiteral("cmdLater"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdNow);
    buttons->addWidget(cmdLater);

    auto *all = new QVBoxLayout(this);
    all->addWidget(Label1);
    all->addWidget(ui::sectionLabel(QStringLiteral("Cancellations"), this));
    all->addWidget(grdCancel, 1);
    all->addWidget(chkCancellation);
    all->addWidget(ui::sectionLabel(QStringLiteral("Recurring Charges"), this));
    all->addWidget(grdCharge, 1);
    all->addLayout(buttons);
    resize(560, 480);

    connect(cmdNow, &QPushButton::clicked, this, &frmRecurring::cmdNow_Click);
    connect(cmdLater, &QPushButton::clicked, this, &frmRecurring::cmdLater_Click);
}

void frmRecurring::onLoad()
{
    core::PlaceOnMainWindow(this);
    // Each list on its own: a list that cannot be read is reported and left empty.
    try {
        LoadCancellations();
    } catch (...) {
        reportFailure(QStringLiteral("The due cancellations could not be listed."));
    }
    try {
        LoadCharges();
    } catch (...) {
        reportFailure(QStringLiteral("The due recurring charges could not be listed."));
    }
}

// Call it from inside a catch block: the error is not passed in but taken from the exception being
// handled.
void frmRecurring::reportFailure(const QString &what)
{
    const core::ErrorInfo e = core::currentError();
    // Without this the message would open under the hourglass that cmdNow_Click puts up.
    ui::Hourglass::reset();
    ui::Dialogs::msgBox(what + QStringLiteral("\r\nErr#") + QString::number(e.number) +
                            QStringLiteral(" - ") + e.description,
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

// Rebuilds the list from nothing, so it can run again after a partly finished run. The grid is
// emptied before the due rows are asked for; if that request throws, only the headings remain.
void frmRecurring::LoadCancellations()
{
    enrolments::SetUpListGrid(grdCancel,
                              {QString(), QStringLiteral("Student"), QStringLiteral("Class"),
                               QStringLiteral("Owing"), QStringLiteral("Cancel On")},
                              {0, 1800, 2500, 1000, 1200});
    for (const auto &due : imodEnrolments::ListDueCancellations(today())) {
        // Row 0 is the heading, so the row count before growing is the index of the new row: 1 for
        // the first booking, 2 for the second.
        const int row = grdCancel->rows();
        grdCancel->setRows(row + 1);
        // Column 0 has width 0, which hides it; it carries the booking number without showing it.
        grdCancel->setTextMatrix(row, 0, QString::number(due.bookingId));
        grdCancel->setTextMatrix(row, 1, due.student);
        grdCancel->setTextMatrix(row, 2, due.classCaption);
        grdCancel->setTextMatrix(row, 3, imodEnrolments::MoneyText(due.owing));
        grdCancel->setTextMatrix(row, 4, listDate(due.cancelDate));
    }
    // Has to follow the filling, since the widths are taken from the texts already in the cells.
    enrolments::WidenColsToTexts(grdCancel);
    enrolments::SelectFirstRow(grdCancel);
}

// Fills the grid and m_listed side by side: entry i of the list belongs to grid row i + 1.
// ProcessCharges relies on this to name a charge by its grid texts.
void frmRecurring::LoadCharges()
{
    enrolments::SetUpListGrid(grdCharge,
                              {QString(), QStringLiteral("Program"), QStringLiteral("Amount"),
                               QStringLiteral("Charge On")},
                              {0, 2500, 1000, 1200});
    // Goes together with emptying the grid. Entries left from an earlier fill would shift the
    // indexes, and charges would be named by the wrong rows.
    m_listed.clear();
    for (const auto &due : imodEnrolments::ListDueCharges(today())) {
        const int row = grdCharge->rows();
        grdCharge->setRows(row + 1);
        grdCharge->setTextMatrix(row, 0, QString::number(due.programId));
        grdCharge->setTextMatrix(row, 1, imodPrograms::GetProgramName(due.programId));
        grdCharge->setTextMatrix(row, 2, imodEnrolments::MoneyText(due.amount));
        grdCharge->setTextMatrix(row, 3, listDate(due.date));
        // Added last, so a row whose program name could not be looked up is missing from m_listed
        // and is not charged.
        m_listed << due;
    }
    enrolments::WidenColsToTexts(grdCharge);
    enrolments::SelectFirstRow(grdCharge);
}

// Hands over the date and the check box but not the listed rows, so the grid has no say in which
// bookings are cancelled.
void frmRecurring::ProcessCancellations()
{
    imodEnrolments::ProcessDueCancellations(today(), chkCancellation->isChecked());
}

// Charges one row after another and stops at the first that fails; rows charged earlier stay
// charged and later ones are not tried.
bool frmRecurring::ProcessCharges()
{
    using imodEnrolments::ChargeOutcome;
    // Declared outside the lambda so that the sentences gathered so far survive an exception
    // thrown in it.
    QStringList differences;
    // A lambda, so that the early return and the normal end both reach the message below, and one
    // handler covers the whole loop.
    const auto charges = [&] {
        for (int i = 0; i < m_listed.size(); ++i) {
            const imodEnrolments::PlanRow &listed = m_listed.at(i);
            // The row named as the list shows it.
            const QString program = grdCharge->textMatrix(i + 1, 1);
            const QString row = QStringLiteral("The recurring charge of ") + program +
                                QStringLiteral(" due ") + grdCharge->textMatrix(i + 1, 3);
            // Only the id comes from the listing. The result brings back the row as it stands now,
            // which is compared with the listed one below.
            const imodEnrolments::PlanCharge charge =
                imodEnrolments::ChargeDuePlanRow(listed.chargeDateId, today());
            const imodEnrolments::PlanRow &now = charge.row;
            switch (charge.outcome) {
            case ChargeOutcome::Failed: return false;
            case ChargeOutcome::Skipped: break; // charged by another workstation
            case ChargeOutcome::Gone:
                differences << row + QStringLiteral(" was deleted on another workstation, so "
                                                    "nothing was charged for it.");
                break;
            case ChargeOutcome::NotDue:
                differences << row +
                                   QStringLiteral(" was changed on another workstation to fall "
                                                  "due on ") +
                                   listDate(now.date) +
                                   QStringLiteral(", so it was not charged; it will be offered "
                                                  "again then.");
                break;
            case ChargeOutcome::Charged:
                // The program is compared first because its message also gives both amounts, so a
                // row with both changed is told once. Listed as 50.00 for one program and now
                // 60.00 for another, it reads as 60.00 charged to the second, not the 50.00 listed
                // for the first. A changed date alone is not told when the row was still charged.
                if (now.programId != listed.programId)
                    differences << row +
                                       QStringLiteral(" was changed on another workstation after "
                                                      "it was listed: ") +
                                       imodEnrolments::MoneyText(now.amount) +
                                       QStringLiteral(" was charged to the enrolments of ") +
                                       imodPrograms::GetProgramName(now.programId) +
                                       QStringLiteral(", not the ") +
                                       imodEnrolments::MoneyText(listed.amount) +
                                       QStringLiteral(" listed for ") + program +
                                       QLatin1Char('.');
                else if (now.amount != listed.amount)
                    differences << row +
                                       QStringLiteral(" was changed on another workstation after "
                                                      "it was listed: ") +
                                       imodEnrolments::MoneyText(now.amount) +
                                       QStringLiteral(" was charged, not the ") +
                                       imodEnrolments::MoneyText(listed.amount) +
                                       QStringLiteral(" listed.");
                break;
            }
        }
        return true;
    };
    bool done = false;
    try {
        done = charges();
    } catch (...) {
        // What was charged before the failure is told before the failure is.
        tellDifferences(differences);
        // Passed on so that cmdNow_Click reports the failure and lists again what is still due.
        throw;
    }
    m_asListed = !tellDifferences(differences);
    return done;
}

// Returns true when a message was shown, which is why the caller stores the opposite in
// m_asListed.
bool frmRecurring::tellDifferences(const QStringList &differences)
{
    if (differences.isEmpty())
        return false;
    ui::Hourglass::reset();
    ui::Dialogs::msgBox(differences.join(QStringLiteral("\r\n\r\n")), ui::vbExclamation,
                        QStringLiteral("Changed on Another Workstation"));
    return true;
}

// If the cancellations throw, no charge is attempted. In that case, as after a failed charge, done
// stays false and the window remains open.
void frmRecurring::cmdNow_Click()
{
    ui::Hourglass::show();
    bool done = false;
    // Set afresh for each run, because an exception can leave ProcessCharges before it assigns the
    // flag.
    m_asListed = true;
    try {
        ProcessCancellations();
        done = ProcessCharges();
    } catch (...) {
        reportFailure(QStringLiteral("The recurring transactions could not all be processed; "
                                     "what is left will be offered again."));
    }
    ui::Hourglass::reset();
    if (!done) {
        // Show what is still due.
        try {
            // A failure while refilling is dropped without a second message, as the run that led
            // here has already ended in a failure.
            LoadCancellations();
            LoadCharges();
        } catch (...) {
        }
        return;
    }
    // Rows charged otherwise than listed were told instead.
    if (m_asListed)
        ui::Dialogs::msgBox(QStringLiteral("Recurring transactions processed successfully!"),
                            ui::vbInformation, QStringLiteral("Success!"));
    // Reached when the loop came to its end, even if some rows were told as deleted, not due or
    // changed.
    unload();
}

// Nothing is written, so what was due stays due.
void frmRecurring::cmdLater_Click()
{
    unload();
}
