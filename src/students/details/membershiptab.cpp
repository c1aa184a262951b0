// The record window's "Membership" tab: the person's memberships, the memberships
// window opened from them, their deletion and the visit buttons.
#include "frmstudentdetails.h"

#include "core/errorinfo.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/windowregistry.h"
#include "students/membership.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// The tab is created without a parent and handed back, so the caller has to place it in a window.
// The grid and buttons are kept in members because the load and click methods below reach them
// through those; Load_Memberships() must not run before this method has.
QWidget *frmStudentDetails::buildMembershipTab()
{
    auto *tab = new QWidget;
    grdMem = new ui::FlexGrid(tab);
    grdMem->setObjectName(QStringLiteral("grdMem"));
    cmdNewMembership = ui::namedButton(QStringLiteral("Join New Member"),
                                       QStringLiteral("cmdNewMembership"), this);
    cmdEditMembership =
        ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEditMembership"), this);
    cmdDeleteMembership = ui::namedButton(QStringLiteral("Delete / Cancel"),
                                          QStringLiteral("cmdDeleteMembership"), this);
    cmdRenewMembership =
        ui::namedButton(QStringLiteral("Renew"), QStringLiteral("cmdRenewMembership"), this);
    // The visit buttons are pictures without captions.
    cmdMinus = ui::pictureButton(QStyle::SP_ArrowDown, QStringLiteral("cmdMinus"),
                                 QStringLiteral("Reduce Number of Visits Used by 1"), this);
    cmdPlus = ui::pictureButton(QStyle::SP_ArrowUp, QStringLiteral("cmdPlus"),
                                QStringLiteral("Increment the Number of Visits Used by 1"), this);

    // The four membership buttons sit at the left; the stretch after them takes the spare width
    // and pushes the two visit buttons to the right edge.
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdNewMembership, cmdEditMembership, cmdDeleteMembership,
                           cmdRenewMembership})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(cmdMinus);
    buttons->addWidget(cmdPlus);
    auto *layout = new QVBoxLayout(tab);
    // Stretch 1 gives the grid the spare height, while the button row keeps its own.
    layout->addWidget(grdMem, 1);
    layout->addLayout(buttons);

    connect(cmdNewMembership, &QPushButton::clicked, this,
            &frmStudentDetails::cmdNewMembership_Click);
    connect(cmdEditMembership, &QPushButton::clicked, this,
            &frmStudentDetails::cmdEditMembership_Click);
    connect(cmdDeleteMembership, &QPushButton::clicked, this,
            &frmStudentDetails::cmdDeleteMembership_Click);
    connect(cmdMinus, &QPushButton::clicked, this, &frmStudentDetails::cmdMinus_Click);
    connect(cmdPlus, &QPushButton::clicked, this, &frmStudentDetails::cmdPlus_Click);
    return tab;
}

// Returns true when the action has to stop, after telling the user why with the given text. Field
// 0 holds the record's number, so a blank one, spaces included, means the student has not been
// saved yet and nothing can be tied to them. Callers return at once on true.
bool frmStudentDetails::refuseUnsaved(const QString &text)
{
    if (!fieldText(0).trimmed().isEmpty())
        return false;
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Sorry, not just now"));
    return true;
}

// Rebuilds the grid from the file. Failures are gathered as texts instead of being shown one by
// one, so a reload raises at most one message, after the grid is filled.
void frmStudentDetails::Load_Memberships()
{
    // Row 0 stays, so memberships start at row 1 and the old ones are not listed twice.
    grdMem->setRows(1);
    QStringList failures;
    try {
        const auto rows = imodStudents::LoadMembershipList(m_studentId);
        for (const auto &row : rows) {
            if (row.failed)
                failures << imodStudents::MembershipRowFailureText(row);
            // The old row count is the new row's index: with only row 0 there, the first
            // membership goes to row 1 and the count becomes 2.
            const int r = grdMem->rows();
            grdMem->setRows(r + 1);
            const QString cells[] = {QString::number(row.membershipId), row.type, row.started,
                                     row.expires, row.visitsUsed};
            for (int c = 0; c < 5; ++c) {
                grdMem->setTextMatrix(r, c, cells[c]);
                grdMem->setCellAlignment(r, c, ui::flexAlignCenterCenter);
            }
            // Each pass moves the current cell, so after a load the last membership listed is the
            // current one, and selectedMembership() answers with it until another row is chosen.
            grdMem->setGridRow(r);
            grdMem->setGridCol(4);
        }
    } catch (...) {
        // The error has to be read here, while the exception is being handled. Its text joins
        // those of the failed rows.
        const core::ErrorInfo e = core::currentError();
        failures << QStringLiteral("The memberships could not be listed.\r\nErr#") +
                        QString::number(e.number) + QStringLiteral(" - ") + e.description +
                        QLatin1Char('.');
    }
    // The rows that could be read stay listed; what could not is told.
    if (!failures.isEmpty())
        ui::Dialogs::msgBox(failures.join(QStringLiteral("\r\n\r\n")), ui::vbExclamation,
                            QStringLiteral("Oops!"));
}

// The current row's membership number, or 0 when no membership row is current. It reads only the
// grid, so the membership may have gone from the file since; chosenMembershipNow() checks that.
qint32 frmStudentDetails::selectedMembership() const
{
    // With three rows in the grid, only rows 1 and 2 pass; row 0 and anything past the end give 0.
    const int row = grdMem->gridRow();
    if (row < 1 || row >= grdMem->rows())
        return 0;
    return grdMem->textMatrix(row, 0).toInt();
}

// The selected membership, confirmed against the file before it is edited or deleted. Callers
// treat 0 as "do nothing more", since any message has been shown here already.
qint32 frmStudentDetails::chosenMembershipNow()
{
    const qint32 chosen = selectedMembership();
    if (chosen != 0) {
        if (imodStudents::MembershipExists(chosen))
            return chosen;
        // The reload moves the current row to another membership, so 0 is returned rather than the
        // new selection: the user must choose again before anything is changed.
        Load_Memberships();
        ui::Dialogs::msgBox(QStringLiteral("This membership no longer exists: it may have been "
                                           "deleted on another computer. The list now shows the "
                                           "memberships on file."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return 0;
    }
    // An empty grid may just be out of date, so it is read once more. Even when memberships turn
    // up, 0 is returned and the user is asked to choose one.
    if (grdMem->rows() <= 1) {
        Load_Memberships();
        if (grdMem->rows() > 1)
            ui::Dialogs::msgBox(QStringLiteral("Memberships were added on another computer. The "
                                               "list now shows them: please choose one."),
                                ui::vbInformation, QStringLiteral("Memberships"));
    }
    return 0;
}

namespace {

// Shared by all the click handlers of this tab, the visit buttons included.
const QString unsavedMembership =
    QStringLiteral("You must save the new student before adding or changing a membership.");

} // namespace

void frmStudentDetails::cmdNewMembership_Click()
{
    if (refuseUnsaved(unsavedMembership))
        return;
    // A null window ends the click quietly here and in the edit handler.
    ui::Form *join = ui::LoadWindowByName(QStringLiteral("frmMemberJoin"));
    if (!join)
        return;
    join->showForm();
    // LoadUp is called by name, so the order of these values must match what it expects: student,
    // this window, membership, full name. The 0 in the membership's place marks a new one; the
    // edit handler passes the chosen number there.
    ui::callByName(join, QStringLiteral("LoadUp"),
                   {m_studentId, QVariant::fromValue(static_cast<QObject *>(this)), 0,
                    fieldText(1) + QLatin1Char(' ') + fieldText(2)});
}

void frmStudentDetails::cmdEditMembership_Click()
{
    if (refuseUnsaved(unsavedMembership))
        return;
    // Checked before the window opens, so that it is not loaded with a membership deleted
    // elsewhere.
    const qint32 membershipId = chosenMembershipNow();
    if (membershipId == 0)
        return;
    ui::Form *join = ui::LoadWindowByName(QStringLiteral("frmMemberJoin"));
    if (!join)
        return;
    join->showForm();
    ui::callByName(join, QStringLiteral("LoadUp"),
                   {m_studentId, QVariant::fromValue(static_cast<QObject *>(this)), membershipId,
                    fieldText(1) + QLatin1Char(' ') + fieldText(2)});
}

// The membership is checked first, so the question is asked only about one that was still on file
// a moment ago. DeleteMembership() can still fail after that, which the catch below reports.
void frmStudentDetails::cmdDeleteMembership_Click()
{
    if (refuseUnsaved(unsavedMembership))
        return;
    const qint32 membershipId = chosenMembershipNow();
    if (membershipId == 0)
        return;
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to delete this membership?"),
                            ui::vbQuestion | ui::vbYesNo,
                            QStringLiteral("Delete Membership?")) != ui::vbYes)
        return;
    try {
        imodStudents::DeleteMembership(membershipId);
    } catch (...) {
        // Another workstation holding the file: told, and the list shows what is stored.
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The membership could not be deleted.\r\nErr#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                                QLatin1Char('.'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
    // Runs after success and failure alike, so the grid matches the file in both cases.
    Load_Memberships();
}

// Applies a step of +1 or -1 for the two visit buttons. There are three outcomes: changed,
// declined (false) with a statement shown, or failed with an error message. The list is reloaded
// after each of them.
void frmStudentDetails::ChangeVisitsUsed(qint32 membershipId, qint32 change)
{
    try {
        // The namespace has to be written out: the bare name would find this member function
        // instead.
        if (!imodStudents::ChangeVisitsUsed(membershipId, change))
            ui::Dialogs::msgBox(imodStudents::VisitsUsedStatement(membershipId));
    } catch (...) {
        // Another workstation holding the file, a row it changed meanwhile: told, and the
        // list shows what is stored.
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The number of visits used could not be changed.\r\n"
                                           "Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                                QLatin1Char('.'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
    Load_Memberships();
}

// Takes the grid's selection as it is, without the check that editing and deleting make first; a
// row changed elsewhere comes to light in ChangeVisitsUsed().
void frmStudentDetails::cmdMinus_Click()
{
    if (refuseUnsaved(unsavedMembership))
        return;
    // A selection of 0 counts as false, so with no membership chosen the click does nothing.
    if (const qint32 membershipId = selectedMembership())
        ChangeVisitsUsed(membershipId, -1);
}

void frmStudentDetails::cmdPlus_Click()
{
    if (refuseUnsaved(unsavedMembership))
        return;
    if (const qint32 membershipId = selectedMembership())
        ChangeVisitsUsed(membershipId, 1);
}
