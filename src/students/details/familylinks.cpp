// The record window's family panel: the family line and its four buttons, the
// choice of a family, the loading and copying of the family's contact details
// and the family schedule.
#include "frmstudentdetails.h"

#include "access/permissions.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "students/families.h"
#include "students/familypanel.h"
#include "students/imodstudents.h"
#include "students/studentrecord.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// Index of the right that both opening and creating a family ask for. A result of 1 lets the user
// through; with another result the request goes to the password window.
constexpr int ViewFamilies = 12;

// Swallows whatever f throws, so a failed step ends quietly and the caller goes on. A return
// inside the passed lambda leaves just the lambda, not the method around it.
template <class F> void skipOnError(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Uses the same two colours as setBackground in the main file, so a box locked from here looks
// like one locked by setLook.
void setLockedLook(QLineEdit *box, bool locked)
{
    box->setReadOnly(locked);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(locked ? 0x8000000FLL : 0x80000005LL));
    box->setPalette(p);
}

// The family number of the tag, when it is one.
std::optional<qint32> tagNumber(const QLabel *line)
{
    // "12" gives 12 and "NEWFAM" gives nothing. "0" is a number too and gives 0, so a caller that
    // needs a real family still has to rule out zero, as LoadFamilyContact does.
    bool isNumber = false;
    const qint32 n = ui::tag(line).trimmed().toInt(&isNumber);
    return isNumber ? std::optional<qint32>(n) : std::nullopt;
}

} // namespace

// Returns a layout without a parent; the constructor adds it under the family line. The buttons
// themselves belong to the window.
QLayout *frmStudentDetails::makeFamilyButtons()
{
    // No captions: the four are told apart by their pictures and tool tips.
    const auto button = [this](const char *name, QStyle::StandardPixmap picture, const char *tip) {
        return ui::pictureButton(picture, QLatin1String(name), QString::fromLatin1(tip), this);
    };
    cmdFamily =
        button("cmdFamily", QStyle::SP_DirOpenIcon, "Open Family Contact Person's Information");
    cmdAttachFamily = button("cmdAttachFamily", QStyle::SP_FileDialogNewFolder,
                             "Create a New Family Contact Person");
    cmdEditFamily =
        button("cmdEditFamily", QStyle::SP_FileDialogListView, "Pick a new Family from the List");
    cmdRemoveFamily =
        button("cmdRemoveFamily", QStyle::SP_DialogDiscardButton, "Remove Student From Family");
    // Each pair shares one place.
    auto *grid = new QGridLayout;
    grid->addWidget(cmdFamily, 0, 0);
    grid->addWidget(cmdAttachFamily, 0, 0);
    grid->addWidget(cmdRemoveFamily, 0, 1);
    grid->addWidget(cmdEditFamily, 0, 1);
    // The empty third column takes the spare width, which keeps the buttons together at the left.
    grid->setColumnStretch(2, 1);
    // A new window shows no family yet, so it starts with the attach and pick buttons. It must
    // follow the creation of all four, since it touches each.
    placeFamilyButtons(false);
    connect(cmdFamily, &QPushButton::clicked, this, &frmStudentDetails::cmdFamily_Click);
    connect(cmdAttachFamily, &QPushButton::clicked, this,
            &frmStudentDetails::cmdAttachFamily_Click);
    connect(cmdEditFamily, &QPushButton::clicked, this, &frmStudentDetails::cmdEditFamily_Click);
    connect(cmdRemoveFamily, &QPushButton::clicked, this,
            &frmStudentDetails::cmdRemoveFamily_Click);
    return grid;
}

// Starts disabled; refreshEntryPoints enables it once the schedule's report procedure is
// registered.
QPushButton *frmStudentDetails::makePrintFamilyButton()
{
    cmdPrintFamily = new QPushButton(QStringLiteral("Family Schedule"), this);
    cmdPrintFamily->setObjectName(QStringLiteral("cmdPrintFamily"));
    cmdPrintFamily->setToolTip(QStringLiteral("Print a family schedule for the selected program"));
    cmdPrintFamily->setEnabled(false);
    connect(cmdPrintFamily, &QPushButton::clicked, this, &frmStudentDetails::cmdPrintFamily_Click);
    return cmdPrintFamily;
}

// With the right, the family window opens with this window handed to it; without it, the record ID
// goes to the password window along with the request.
void frmStudentDetails::cmdAttachFamily_Click()
{
    skipOnError([this] {
        if (Global::CurrentUserRights().Permissions(ViewFamilies) == 1) {
            ui::Form *family = ui::LoadWindowByName(QStringLiteral("frmFamily"));
            if (!family)
                return;
            ui::callByName(family, QStringLiteral("LoadUp"),
                           {QVariant::fromValue(static_cast<QObject *>(this))});
            if (auto *sid = family->findChild<QLineEdit *>(QStringLiteral("txtSID")))
                sid->setText(fieldText(0));
            family->showForm();
            // Marks a family that has no number yet. It differs from the tag remembered at
            // loading, so CopyContactToFamily treats the student as newly attached. Set last, it
            // is not reached when opening the family window fails.
            ui::setTag(lblFamily, QStringLiteral("NEWFAM"));
        } else {
            requestAuthorisation(QStringLiteral("New Family for Student"), fieldText(0));
        }
    });
}

void frmStudentDetails::cmdEditFamily_Click()
{
    skipOnError([this] {
        ui::Form *change = ui::LoadWindowByName(QStringLiteral("frmChangeFamily"));
        if (!change)
            return;
        change->showForm();
        ui::callByName(change, QStringLiteral("Load_Up"),
                       {QVariant::fromValue(static_cast<QObject *>(this))});
    });
}

// Takes over a chosen family in the window alone; the row changes at the next save, which reads
// the tag set here. A familyId other than 0 wins, otherwise the number is taken from strFamily,
// and with neither the tag keeps its value.
void frmStudentDetails::ChangeFamily(const QString &strFamily, qint32 familyId)
{
    // The cast relies on the constructor having made box 4 a QLineEdit. It is locked because a
    // member's contact person comes from the family.
    auto *contact = static_cast<QLineEdit *>(txtField[4]);
    setLockedLook(contact, true);
    if (familyId != 0)
        ui::setTag(lblFamily, QString::number(familyId));
    else if (const auto number = imodStudents::FamilyNumberText(strFamily))
        ui::setTag(lblFamily, *number);
    const auto family = tagNumber(lblFamily);
    // Guarded on its own, so a failed look-up of the name still leaves the family line and the
    // buttons to be set.
    if (family)
        skipOnError([&] { contact->setText(imodStudents::GetParentsName(*family)); });
    students::SetFamilyLine(this, strFamily, ui::tag(lblFamily));
    // The family buttons stand whatever the text.
    placeFamilyButtons(true);
    if (ui::Dialogs::msgBox(
            QStringLiteral("Would you like to load contact information for this family?"),
            ui::vbQuestion | ui::vbYesNo, QStringLiteral("Load Data?")) == ui::vbYes &&
        family)
        skipOnError([&] { LoadFamilyContact(*family); });
}

// Overwrites the contact boxes with the family's details, unsaved until the user saves. The list
// counts from 0 while the boxes count from FirstContactColumn, so that box takes entry 0 and the
// next one entry 1.
void frmStudentDetails::LoadFamilyContact(qint32 familyId)
{
    if (familyId == 0)
        return;
    const auto contact = imodStudents::ReadContactDetails(familyId);
    // Nothing has been written to the boxes at this point, so what they held stays after the
    // warning.
    if (!contact) {
        ui::Dialogs::msgBox(QStringLiteral("The family contact person could not be loaded."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    for (int i = imodStudents::FirstContactColumn; i <= imodStudents::LastContactColumn; ++i)
        setFieldText(i, contact->value(i - imodStudents::FirstContactColumn));
}

// Works while viewing as well as editing. The check that the family is still on file comes before
// the rights check, so a vanished family never leads to a password request.
void frmStudentDetails::cmdFamily_Click()
{
    skipOnError([this] {
        if (!students::FamilyStillOnFile(ui::tag(lblFamily).trimmed().toInt()))
            return; // told; an empty family window would open otherwise
        if (Global::CurrentUserRights().Permissions(ViewFamilies) == 1) {
            ui::Form *family = ui::CreateWindowByName(QStringLiteral("frmFamDetails"));
            if (!family)
                return;
            ui::callByName(family, QStringLiteral("LoadUp"),
                           {ui::tag(lblFamily).trimmed().toInt(),
                            QVariant::fromValue(static_cast<QObject *>(this)), QString()});
            family->showForm();
        } else {
            requestAuthorisation(QStringLiteral("Family from Students"), ui::tag(lblFamily));
        }
    });
}

// Save is enabled just while editing, so the contact box is unlocked then and stays locked
// otherwise. The removal reaches the row at the next save, through the tag "0".
void frmStudentDetails::cmdRemoveFamily_Click()
{
    setLockedLook(static_cast<QLineEdit *>(txtField[4]), !cmdSave->isEnabled());
    students::SetFamilyLine(this, students::IndividualCaption, QStringLiteral("0"));
}

void frmStudentDetails::CopyContactToFamily(qint32 studentId)
{
    // The details the user changed (all of them when the user attached the student to a
    // family), as the row holds them once settled, go to the family the row names now
    // (another workstation may have moved the student meanwhile).
    const bool attached = ui::tag(lblFamily) != m_familyShown;
    // Compares against what rememberContactShown stored, so it has to run before that is called
    // again after a save; otherwise no box would differ. With the family unchanged and one box
    // edited, the list holds that one column.
    QList<int> changed;
    for (int i = imodStudents::FirstContactColumn; i <= imodStudents::LastContactColumn; ++i)
        if (attached || fieldText(i) != m_contactShown.value(i))
            changed << i;
    // The details remembered for the family's members go along, so the copy can tell whether they
    // changed since they were shown.
    if (!changed.isEmpty())
        imodStudents::CopyContactToFamily(studentId, changed, m_familyContactShown);
}

// One row means the heading alone, with no booking to take a program from. Errors from the steps
// below are told here, not swallowed.
void frmStudentDetails::cmdPrintFamily_Click()
{
    if (grd->rows() <= 1)
        return;
    try {
        printFamilySchedule();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The family schedule could not be printed.\r\nErr#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description,
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void frmStudentDetails::printFamilySchedule()
{
    // Looked up by the record ID, not read from the label's tag, so a family chosen but not yet
    // saved does not count.
    const QString family =
        imodStudents::GetFamilyContactName(imodStudents::GetFamilyID(fieldText(0).toInt()));
    if (family == students::IndividualCaption) {
        ui::Dialogs::msgBox(QStringLiteral("This student is an individual. You cannot print a "
                                           "schedule for an individual. Please use a confirmation "
                                           "slip instead."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // The row's status is known from the colour Load_LTS_History painted it. The values are
    // written blue, green, red: 0x8080FF is red 255, green 128, blue 128, the legend's Cancelled.
    const QColor colour = grd->cellBackColor(grd->gridRow(), grd->gridCol());
    const struct
    {
        QColor colour;
        const char *text;
        const char *title;
    } hidden[] = {
        {ui::fromVbColor(0x8080FF),
         "This booking has been cancelled. Cancelled bookings are not included on a family "
         "schedule.",
         "Hidden Bookings"},
        {ui::fromVbColor(0x80FF80),
         "This booking has been moved. Moved bookings are not included on a family schedule.",
         "Hidded Booking"},
        {QColor(255, 255, 0),
         "This booking is a waiting list booking. These bookings are not included on a family "
         "schedule.",
         "Hidden Booking"},
    };
    for (const auto &h : hidden) {
        if (colour == h.colour) {
            ui::Dialogs::msgBox(QString::fromLatin1(h.text), ui::vbExclamation,
                                QString::fromLatin1(h.title));
            return;
        }
    }
    // Column 2 is the Program column laid out by Setup_Grids; moving it there means changing this
    // index too.
    const QString program = grd->textMatrix(grd->gridRow(), 2);
    ui::CallProcedure(QStringLiteral("mReports::ShowFamilySchedule"),
                      {true, true, family, program, program, family});
}
