/*
 * Shows one qualification record in a window and saves or deletes it. Writing an ID into box 0
 * fires txtField_Change, which loads the row into boxes 2 to 6 and the tick box and keeps the
 * record in m_shown. Saving and deleting hand that record to core::writeShown, whose result
 * decides whether the window closes, reloads or stays as it is. Box 1 carries the employee's ID
 * and must be filled before a save, because its number is written to the row each time. Afterwards
 * the open employee windows are told to reload their lists.
 */
#include "frmempqual.h"

#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "staff/employees.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The boxes: index, caption label index and caption.
struct QualBoxDef
{
    // Position in txtField, and also the column position in the row that txtField_Change reads, so
    // the two must stay in step.
    int index;
    // Position in lblField. It is not the box index: box 4 (Expires) has label 5, for example.
    int label;
    const char *caption;
};
// The order of the entries is the order of the grid rows. Boxes 0 and 1 have no entry because they
// stay hidden.
const QualBoxDef qualBoxes[] = {{2, 1, "Award Name:"},
                                {3, 3, "Number:"},
                                {4, 5, "Expires:"},
                                {5, 2, "Authorised By:"},
                                {6, 4, "Notes:"}};

} // namespace

// Creates the widgets first and lays them out afterwards, since the layout loop looks the boxes up
// by index.
frmEmpQual::frmEmpQual()
{
    setObjectName(QStringLiteral("frmEmpQual"));
    setCaption(QStringLiteral("Employee Qualification"));
    Image1 = core::NewLogoLabel(this);

    for (int index = 0; index <= 6; ++index) {
        auto *box = new QLineEdit(this);
        box->setMaxLength(50);
        txtField.add(index, box);
        // The index is captured by value, because the loop variable is gone by the time the signal
        // fires.
        connect(box, &QLineEdit::textChanged, this, [this, index] { txtField_Change(index); });
    }
    // The two IDs are hidden holders.
    for (int index : {0, 1}) {
        // The array holds plain QWidget pointers; the cast holds because this loop's boxes are
        // QLineEdit objects. Read-only stops typing but not setText, so an ID written by code
        // still fires textChanged and starts the load.
        static_cast<QLineEdit *>(txtField[index])->setReadOnly(true);
        txtField[index]->hide();
    }
    lblField.add(6, new QLabel(QStringLiteral("Qualification ID:"), this))->hide();
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setTextFormat(Qt::PlainText); // the employee's name, never markup
    chkInactive = new QCheckBox(QStringLiteral("This Qualification is Renewed / Inactive"), this);
    chkInactive->setObjectName(QStringLiteral("chkInactive"));
    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(ui::headingLabel(QStringLiteral("Employee Qualification"), this), 1);

    auto *holder = new QGridLayout;
    holder->addWidget(lblField.add(0, new QLabel(QStringLiteral("Employee:"), this)), 0, 0);
    holder->addWidget(lblName, 0, 1);
    holder->setColumnStretch(1, 1);

    auto *details = new QGridLayout;
    int row = 0;
    for (const QualBoxDef &def : qualBoxes) {
        QLabel *label =
            lblField.add(def.label, new QLabel(QString::fromLatin1(def.caption), this));
        label->setBuddy(txtField[def.index]);
        details->addWidget(label, row, 0);
        details->addWidget(txtField[def.index], row, 1);
        ++row;
    }
    // The loop leaves row at 5, the first free row below the five boxes in rows 0 to 4.
    details->addWidget(chkInactive, row, 1);
    details->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdDelete);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(ui::sectionLabel(QStringLiteral("Qualification Holder"), this));
    all->addLayout(holder);
    all->addWidget(ui::sectionLabel(QStringLiteral("Details of Qualification"), this));
    all->addLayout(details);
    all->addStretch(1);
    all->addLayout(buttons);
    resize(460, 380);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmEmpQual::cmdDelete_Click);
}

// Returns the text untrimmed, so callers that need an ID trim it and convert it themselves.
QString frmEmpQual::fieldText(int index) const
{
    return static_cast<QLineEdit *>(txtField[index])->text();
}

// A write to box 0 can set off txtField_Change and with it a load, which is why saveQualification
// blocks that box's signals first.
void frmEmpQual::setFieldText(int index, const QString &text)
{
    ui::showStoredText(txtField[index], text);
}

void frmEmpQual::onLoad()
{
    // Placement and logo have a try block each, so a failure in one neither skips the other nor
    // keeps the window from opening.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

namespace {

// Tells the qualification's record the boxes of its columns (by position), as they show now.
void takeQualificationBoxes(core::ShownRecord &shown, const ui::ControlArray<QWidget> &boxes,
                            QWidget *inactive)
{
    // The position in this list is the box index: columns[4] is "Expires" and goes with box 4. The
    // first two names only keep that count right, as the loop starts at 2.
    static const char *const columns[] = {"QualRecID", "InstructorID", "Qualification", "Number",
                                          "Expires",   "AuthorisedBy", "Notes"};
    // A new qualification or a failed load leaves the record unset, and then there is nothing to
    // tie the boxes to.
    if (!shown.isSet())
        return;
    for (int i = 2; i <= 6; ++i)
        shown.showsIn(QString::fromLatin1(columns[i]), boxes[i]);
    shown.showsIn(QStringLiteral("Inactive"), inactive);
}

} // namespace

// Loads the qualification whose ID stands in box 0. Each box is connected here but only index 0
// acts, so clearing boxes 2 to 6 below comes back in with their own indexes and ends at the first
// test. It is also called directly with 0 to reload the row after a write that was not carried
// out.
void frmEmpQual::txtField_Change(int index)
{
    if (index != 0)
        return;
    for (int i = 2; i <= 6; ++i)
        setFieldText(i, QString());
    // Cleared before the read, so that a missing row or an error cannot leave the former record
    // behind for a later save or delete.
    m_shown.clear();
    const QString id = fieldText(0).trimmed();
    // An empty ID means a new qualification: the boxes are already blank and the tick is taken
    // off.
    if (id.isEmpty()) {
        chkInactive->setChecked(false);
        return;
    }
    try {
        const auto row = imodStaff::ReadQualification(id.toInt());
        if (!row)
            return;
        m_shown = core::ShownRecord::read(QStringLiteral("qualification"),
                                          QStringLiteral("QualRec"), QStringLiteral("QualRecID"),
                                          id.toInt(), {QStringLiteral("Qualification")});
        // Box index and column position are the same here. Null turns into empty text, and such a
        // box needs no write because it was cleared above.
        for (int i = 2; i <= 6; ++i) {
            const QString text = vb::CStr(vb::Nz(row->value(i)));
            if (!text.isEmpty())
                setFieldText(i, text);
        }
        // Null counts as 0 and a non-zero value sets the tick, so 1 and -1 both show as inactive.
        chkInactive->setChecked(vb::CLng(vb::Nz(row->value(7), 0)) != 0);
        // Comes after the boxes are filled, because the record takes them as they show at this
        // moment.
        takeQualificationBoxes(m_shown, txtField, chkInactive);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The qualification could not be loaded. (Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") +
                                e.description + QStringLiteral(")."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

// Works in three stages: the date is checked, the row is written inside core::writeShown, and then
// the ID and m_shown are brought up to date so that a further save updates the same row. It never
// closes the window; that is left to the caller.
bool frmEmpQual::saveQualification()
{
    // Tests only whether a result came back. An empty box gives a result that holds a null value,
    // so it passes as "does not expire".
    if (!imodStaff::ReadExpiryText(fieldText(4))) {
        ui::Dialogs::msgBox(QStringLiteral("The expiry date you entered is not a date. Please "
                                           "correct it, or leave it empty for a qualification "
                                           "that does not expire."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        txtField[4]->setFocus();
        return false;
    }
    imodStaff::QualificationEdits edits;
    edits.instructorId = fieldText(1).trimmed().toInt();
    edits.qualification = fieldText(2);
    edits.number = fieldText(3);
    edits.expires = fieldText(4);
    edits.authorisedBy = fieldText(5);
    edits.notes = fieldText(6);
    edits.inactive = chkInactive->isChecked() ? 1 : 0;
    // An empty box 0 converts to 0, which SaveQualification takes as the request for a new row.
    const qint32 id = fieldText(0).trimmed().toInt();
    // Filled by the lambda below, so it is used only after the outcome has been found to be
    // Written.
    qint32 saved = 0;
    core::ShownWrite written = core::ShownWrite::Written;
    try {
        // A qualification shown is read again inside the write: deleted or changed on
        // another workstation meanwhile, it is told.
        core::ShownRecord none;
        // A new qualification passes an unset record, since no stored row has been shown yet. The
        // lambda does the write and hands the row's ID out through saved.
        written = core::writeShown(id != 0 ? m_shown : none, core::ShownAction::Save, [&] {
            saved = imodStaff::SaveQualification(id, edits);
            return true;
        });
    } catch (const imodStaff::EmployeeGone &) {
        // Has its own handler ahead of the general one, so the user reads the reason instead of an
        // error number. SaveQualification raises it for a new qualification whose employee has no
        // Instructors row any more.
        ui::Dialogs::msgBox(QStringLiteral("The employee was deleted on another workstation, so "
                                           "the qualification was not saved."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when saving the qualification, so "
                                           "nothing was saved. (Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") +
                                e.description + QStringLiteral(")."),
                            ui::vbExclamation, QStringLiteral("Something went wrong"));
        return false;
    }
    if (written == core::ShownWrite::Reload) {
        // Called directly because the text of box 0 has not changed, so no signal would start the
        // load. The typed values are replaced by the stored ones.
        txtField_Change(0); // shown as another workstation left it
        return false;
    }
    if (written != core::ShownWrite::Written)
        return false; // told; what was typed stays
    {
        // With signals on, the new ID would start a load that clears and refills the boxes. The
        // blocker lasts to the end of this block only.
        const QSignalBlocker quiet(txtField[0]);
        setFieldText(0, QString::number(saved));
    }
    // After a new row was added there is no record yet, so it is read now under the ID just given.
    // A record that is already set is kept and only tied to the boxes again below.
    if (!m_shown.isSet())
        m_shown = core::ShownRecord::read(QStringLiteral("qualification"),
                                          QStringLiteral("QualRec"), QStringLiteral("QualRecID"),
                                          saved, {QStringLiteral("Qualification")});
    takeQualificationBoxes(m_shown, txtField, chkInactive);
    return true;
}

bool frmEmpQual::cmdOK_Click()
{
    if (!saveQualification())
        return false;
    // The reload that follows is a static method and uses no member of this window, so it can run
    // after the unload.
    unload();
    reloadEmployeeWindows();
    return true;
}

// Asks first, then deletes through core::writeShown as a save does. The outcome decides whether
// the window closes, reloads or stays.
void frmEmpQual::cmdDelete_Click()
{
    const qint32 id = fieldText(0).trimmed().toInt();
    if (id == 0)
        return; // a new qualification: nothing stored to delete
    // Can be empty when no record was read; the question then leaves out the name in brackets.
    const QString name = m_shown.name();
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to delete this qualification") +
                                (name.isEmpty() ? QString()
                                                : QStringLiteral(" (\"") + name +
                                                      QStringLiteral("\")")) +
                                QLatin1Char('?'),
                            ui::vbYesNo | ui::vbInformation, QStringLiteral("Delete?")) ==
        ui::vbYes) {
        try {
            // Read again inside the deletion: one deleted or changed on another
            // workstation meanwhile is told.
            core::ShownRecord shown = m_shown;
            // An ID can stand in box 0 without a record, for example after a failed load. The row
            // is then read now, so that the deletion still has a record to work with.
            if (!shown.isSet())
                shown = core::ShownRecord::read(
                    QStringLiteral("qualification"), QStringLiteral("QualRec"),
                    QStringLiteral("QualRecID"), id, {QStringLiteral("Qualification")});
            switch (core::writeShown(shown, core::ShownAction::Delete, [&] {
                imodStaff::DeleteQualification(id);
                return true;
            })) {
            // Deleted here or already gone elsewhere comes to the same for the user: the window
            // has nothing left to show and closes.
            case core::ShownWrite::Written:
            case core::ShownWrite::Gone: unload(); break;
            case core::ShownWrite::Reload: txtField_Change(0); break;
            case core::ShownWrite::Refused: break;
            }
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(QStringLiteral("The qualification could not be deleted. (Err#") +
                                    QString::number(e.number) + QStringLiteral(" - ") +
                                    e.description + QStringLiteral(")."),
                                ui::vbExclamation, QStringLiteral("Something went wrong"));
        }
    }
    // Also reached after a "No" or an error, so the lists are refreshed whatever the outcome was.
    reloadEmployeeWindows();
}

void frmEmpQual::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    // Asked when the user closes the window (its close box, or a way out of the program),
    // changed or not; the program's own close asks nothing.
    if (reason == ui::CloseReason::Code)
        return;
    const int answer =
        ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to this qualification?"),
                            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    // Cancel keeps the window open. "No" matches neither branch, so the window closes and the
    // typed changes are dropped.
    if (answer == ui::vbCancel) {
        cancel = true;
    } else if (answer == ui::vbYes) {
        // A save that did not go through also stops the closing, so the user can correct the input
        // instead of losing it.
        if (!saveQualification())
            cancel = true;
        else
            reloadEmployeeWindows();
    }
}

void frmEmpQual::reloadEmployeeWindows()
{
    // The windows are picked by name and called by method name, so this code does not need their
    // class.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() != QLatin1String("frmEmpDetails"))
            continue;
        // An error in one employee window is swallowed, so that the remaining ones still get their
        // reload.
        try {
            ui::callByName(f, QStringLiteral("Load_Qualifications"));
        } catch (...) {
        }
    }
}
