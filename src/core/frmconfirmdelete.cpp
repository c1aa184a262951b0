/*
 * Holds one deletion at a time until the user types yes, then carries it out. Request stores the
 * deletion in m_pending, copies it to the hidden boxes and shows the shared dialog; filling
 * txtReason rewrites the instruction through txtReason_Change. cmdOK_Click checks the typed word
 * and hands m_pending to runDeletion. That looks the action up in the actions table and either
 * calls a member of an open window by name or runs a procedure registered earlier, so registration
 * has to come before the user confirms.
 */
#include "frmconfirmdelete.h"

#include "workingwindow.h"

#include "core/errorinfo.h"
#include "core/imodvista.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The instruction shown until an action from the table is set; an action text not in the table
// leaves it standing.
const QString designText = QStringLiteral(
    "Please enter 'yes' in the box below to confirm that you want to delete this student and "
    "click OK.");

// What each action deletes: the words of its instruction, and for the procedures
// of other subsystems the words of the refusal when none is registered.
struct Action
{
    const char *action;
    const char *what;  // "... delete this <what> and click OK."
    // Null in the rows that name a window: their branch in runDeletion returns before this text is
    // used.
    const char *kinds; // procedures only: "deleting <kinds> is not available"
    const char *form;  // window members only: the window and its member
    const char *member;
    bool byRecord; // the window is the one showing the record number
};

// A row with a form is carried out by that window's member, a row without one by the procedure
// registered under the same action text. With byRecord false the window is found by its name
// alone, so the record number of the request plays no part.
const Action actions[] = {
    {"Delete Class", "class", "classes", nullptr, nullptr, false},
    {"Delete Program", "program", "programs", nullptr, nullptr, false},
    {"Delete Booking", "student's booking", "bookings", nullptr, nullptr, false},
    {"Delete Student", "student", nullptr, "frmStudentDetails", "DeleteStudent", true},
    {"Delete Family", "family", nullptr, "frmFamDetails", "DeleteFamily", true},
    {"Delete Water Test", "water test record", nullptr, "frmWaterTesting", "DeleteTest", false},
    {"Delete Company", "company", nullptr, "frmCompanyDetails", "DeleteCompany", false},
};

// The match is exact, including case: "delete class" finds nothing. Callers must handle the null.
const Action *findAction(const QString &text)
{
    for (const Action &a : actions) {
        if (text == QLatin1String(a.action))
            return &a;
    }
    return nullptr;
}

// The table is built on the first call, so a subsystem can register its procedure whatever the
// order in which the program's globals are initialised.
QHash<QString, frmConfirmDelete::CheckedDeletion> &deletions()
{
    static QHash<QString, frmConfirmDelete::CheckedDeletion> registered;
    return registered;
}

void oops(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
}

QLineEdit *hiddenBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    box->hide();
    return box;
}

} // namespace

frmConfirmDelete::frmConfirmDelete(QWidget *parent)
    : ui::Form(parent)
{
    setCaption(QStringLiteral("Confirm Delete"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 96);
    Image1->setAlignment(Qt::AlignCenter);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignTop | Qt::AlignRight);
    Image2->setPixmap(ui::standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    Label2 = new QLabel(QStringLiteral("Confirm Delete"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont heading = Label2->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.5);
    Label2->setFont(heading);
    Label5 = new QLabel(QStringLiteral("Are You Sure You Want to Delete?"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont question = Label5->font();
    question.setBold(true);
    Label5->setFont(question);
    Label1 = new QLabel(designText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    txtField = new QLineEdit(this);
    txtField->setObjectName(QStringLiteral("txtField"));
    cmdOK = ui::namedButton(QStringLiteral("Delete Now"), QStringLiteral("cmdOK"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Don't Delete"), QStringLiteral("cmdCancel"), this);

    txtReason = hiddenBox("txtReason", this);
    txtInfoLine = hiddenBox("txtInfoLine", this);
    txtUserID = hiddenBox("txtUserID", this);

    auto *text = new QVBoxLayout;
    text->addWidget(Label2);
    text->addWidget(Label5);
    text->addWidget(Label1);
    text->addWidget(txtField);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    text->addLayout(buttons);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    layout->addWidget(Image2, 0, Qt::AlignTop);
    setFixedSize(520, 200);
    setTabOrder(txtField, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    setDefaultButton(cmdOK);
    setCancelButton(cmdCancel);
    // Connected before any request fills the box, so that setting the action text is enough to
    // update the instruction.
    connect(txtReason, &QLineEdit::textChanged, this, &frmConfirmDelete::txtReason_Change);
    connect(cmdOK, &QPushButton::clicked, this, &frmConfirmDelete::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmConfirmDelete::cmdCancel_Click);
}

void frmConfirmDelete::RegisterDeletion(const QString &action, Deletion deletion)
{
    // Tested before wrapping: a lambda around an empty procedure would itself count as present,
    // and the failure would come only when the user confirms.
    if (!deletion) {
        deletions().remove(action);
        return;
    }
    RegisterCheckedDeletion(
        action, [deletion = std::move(deletion)](const QString &userId, qint32 recordId,
                                                 const QVariant &) { deletion(userId, recordId); });
}

// A later registration for the same action replaces the earlier one, and both kinds share one
// table, so an action has at most one procedure.
void frmConfirmDelete::RegisterCheckedDeletion(const QString &action, CheckedDeletion deletion)
{
    if (deletion)
        deletions().insert(action, std::move(deletion));
    else
        deletions().remove(action);
}

bool frmConfirmDelete::Request(const QString &action, const QString &recordId,
                               const QString &userId, const QVariant &decidedOn,
                               ui::Form *requester)
{
    auto *dialog = ui::Forms::shared<frmConfirmDelete>();
    const Pending request{action, recordId, userId, decidedOn};
    // All four parts of the request are compared, but not the requester. Asking again for the same
    // deletion is therefore accepted and only brings the dialog back, while the same record with a
    // different decidedOn counts as another deletion.
    if (dialog->m_pending && *dialog->m_pending != request) {
        dialog->showForm();
        oops(QStringLiteral("Another deletion is waiting for confirmation. Please delete it or "
                            "click Don't Delete before you delete something else."));
        return false;
    }
    // Read before m_pending is set below; afterwards it would be false every time.
    const bool first = !dialog->m_pending;
    dialog->m_pending = request;
    dialog->m_requester = requester;
    dialog->txtUserID->setText(userId);
    // Changing this text fires txtReason_Change, which names the kind of record in the instruction
    // before the dialog is shown.
    dialog->txtReason->setText(action);
    dialog->txtInfoLine->setText(recordId);
    dialog->showForm();
    // Only a new request positions the dialog; a repeated one leaves it where the user may have
    // moved it.
    if (first)
        core::PlaceOnMainWindow(dialog);
    dialog->txtField->setFocus();
    return true;
}

void frmConfirmDelete::onLoad()
{
    core::ShowClassSearchLogo(Image1);
}

void frmConfirmDelete::txtReason_Change()
{
    // For "Delete Booking" the sentence becomes "... delete this student's booking and click OK."
    if (const Action *a = findAction(txtReason->text())) {
        Label1->setText(
            QStringLiteral("Please enter 'yes' in the box below to confirm that you want to "
                           "delete this %1 and click OK.")
                .arg(QLatin1String(a->what)));
    }
}

void frmConfirmDelete::cmdOK_Click()
{
    // Case does not matter but blanks do: "YES" passes, "yes " is refused. A refusal keeps the
    // dialog and its request, so the user can correct the word.
    if (txtField->text().toLower() != QLatin1String("yes")) {
        oops(QStringLiteral("Please enter 'yes' in the box or click Cancel"));
        imodVista::SafeSetFocus(txtField);
        return;
    }
    // A dialog opened without Request has nothing pending and simply closes. runDeletion catches
    // what the deletion throws, so the dialog closes after a failure too.
    if (m_pending)
        runDeletion(*m_pending);
    unload();
}

void frmConfirmDelete::cmdCancel_Click()
{
    unload();
}

void frmConfirmDelete::runDeletion(const Pending &request)
{
    const Action *a = findAction(request.action);
    if (!a)
        return; // no deletion of that name
    try {
        // Window actions end inside this block, whether or not a window was found; they never
        // reach the registered procedures.
        if (a->form) {
            // The window whose Delete asked, while it shows the record: another window on
            // the same record (loaded earlier, perhaps behind it or stale) is not the one
            // the user confirmed in.
            ui::Form *asked = m_requester;
            // The QPointer is null once the window is destroyed, and the list of forms tells
            // whether it is still loaded. For a byRecord action it must also still show the
            // requested record: if it asked for 12 and has since moved to 15, it is passed over.
            const bool askedShowsIt = asked && ui::Forms::all().contains(asked) &&
                                      asked->name() == QLatin1String(a->form) &&
                                      (!a->byRecord || asked->recordId() == request.recordId);
            // Without a usable requester the search falls back to a window showing the record, or
            // for actions without byRecord to one of that name.
            ui::Form *owner =
                askedShowsIt ? asked
                : a->byRecord ? ui::Forms::findByRecord(QLatin1String(a->form), request.recordId)
                              : ui::Forms::find(QLatin1String(a->form));
            if (owner)
                ui::callByName(owner, QLatin1String(a->member));
            return;
        }
        // A copy, so that the procedure stays alive while it runs even if its registration is
        // changed meanwhile.
        const CheckedDeletion deletion = deletions().value(request.action);
        if (!deletion) {
            oops(QStringLiteral("Nothing was deleted: deleting %1 is not available.")
                     .arg(QLatin1String(a->kinds)));
            return;
        }
        bool isNumber = false;
        // Blanks around the number are accepted, so " 42 " gives 42. Empty text, "42a" and a
        // number too large for 32 bits all fail and delete nothing.
        const qint32 recordId = request.recordId.trimmed().toInt(&isNumber);
        if (!isNumber) {
            oops(QStringLiteral("Nothing was deleted: \"%1\" is not a record number.")
                     .arg(request.recordId));
            return;
        }
        deletion(request.userId, recordId, request.decidedOn);
    } catch (...) {
        // Describes the exception being handled, so it has to be called inside this handler.
        // Nothing thrown by a window's member or a procedure leaves this method.
        const core::ErrorInfo error = core::currentError();
        oops(QStringLiteral("An error occurred while deleting: ") + error.description +
             QStringLiteral(" (Err#") + QString::number(error.number) + QLatin1Char(')'));
    }
}
