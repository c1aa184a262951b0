/*
 * Asks for a program, an employee and that employee's password, then hands over to the class
 * assessment window. Loading fills both boxes, and nothing is checked until Load Now is pressed.
 * cmdOK_Click then reads the choices, checks the password, looks up the employee's right and
 * passes the results to frmAssess2 through LoadUp. Both boxes carry record IDs as item data, and
 * those IDs, not the names shown, decide what is opened. The window closes itself once the
 * password is accepted and stays open otherwise.
 */
#include "frmassess.h"

#include "access/permissions.h"
#include "assessments/imodassessments.h"
#include "core/listcontrol.h"
#include "core/lookups.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "frmassess2.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The employee's right to assess every class of a program.
constexpr int AssessAllRight = 50;
// The item data that marks the employee list's "(none)"; the employees carry their
// InstructorID.
constexpr qint32 NoEmployeeMark = -1;
} // namespace

// Builds the controls and connects the two buttons; the boxes stay empty until onLoad fills them.
// Both boxes are set sorted before an entry goes in, so the order of adding does not tell an
// entry's row, and an entry must be found by its item data.
frmAssess::frmAssess()
{
    setObjectName(QStringLiteral("frmAssess"));
    setCaption(QStringLiteral("Load Assessments"));

    Image1 = core::NewLogoLabel(this);
    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    core::setListSorted(cboProgram, true);
    cboEmployee = new QComboBox(this);
    cboEmployee->setObjectName(QStringLiteral("cboEmployee"));
    core::setListSorted(cboEmployee, true);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    ui::markNotSavedAsText({txtPassword});
    cmdOK = ui::namedButton(QStringLiteral("Load Now"), QStringLiteral("cmdOK"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(ui::headingLabel(QStringLiteral("Load Assessments"), this), 1);

    auto *program = new QFormLayout;
    program->addRow(QStringLiteral("Select Program:"), cboProgram);
    auto *login = new QFormLayout;
    login->addRow(QStringLiteral("Authorised By:"), cboEmployee);
    login->addRow(QStringLiteral("Password:"), txtPassword);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(ui::sectionLabel(QStringLiteral("Which program would you like to assess?"), this));
    all->addLayout(program);
    all->addWidget(ui::wrappedLabel(QStringLiteral("You must login to view your assessments. Please "
                                                   "enter your username and password below:"),
                                    this));
    all->addLayout(login);
    all->addStretch(1);
    all->addLayout(buttons);
    setTabOrder(cboProgram, cboEmployee);
    setTabOrder(cboEmployee, txtPassword);

    connect(cmdOK, &QPushButton::clicked, this, &frmAssess::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAssess::cmdCancel_Click);
}

void frmAssess::onLoad()
{
    LoadProgramList();
    LoadEmployeeList();
    core::PlaceOnMainWindow(this);
    core::ShowClassSearchLogo(Image1);
}

// The first program is chosen at once, so the box is without a choice only when there is no
// program to assess; cmdOK_Click then sees index -1 and does nothing.
void frmAssess::LoadProgramList()
{
    cboProgram->clear();
    // Each program keeps its ProgramID: two of one name stay two.
    core::listAddItems(cboProgram, imodAssessments::ProgramsToAssess());
    if (cboProgram->count() > 0)
        cboProgram->setCurrentIndex(0);
}

// Starting on "(none)" makes Load Now do nothing until an employee is picked. The mark is -1 and
// not 0 because an employee without an instructor row has ID 0.
void frmAssess::LoadEmployeeList()
{
    cboEmployee->clear();
    for (const imodAssessments::Employee &e : imodAssessments::EmployeesToAssess())
        core::listAddItem(cboEmployee, e.name, e.instructorId);
    // "(none)" first, above names that sort before it, and chosen by its mark.
    core::listAddFirst(cboEmployee, QStringLiteral("(none)"), NoEmployeeMark);
    cboEmployee->setCurrentIndex(ui::findComboItemData(cboEmployee, NoEmployeeMark));
}

void frmAssess::cmdOK_Click()
{
    const int employee = cboEmployee->currentIndex();
    const int program = cboProgram->currentIndex();
    // An incomplete choice ends here without a message, before the password is looked at.
    if (program < 0 || cboProgram->currentText().isEmpty() || employee < 0 ||
        cboEmployee->currentText() == QStringLiteral("(none)"))
        return;
    const qint32 instructorId = core::listItemData(cboEmployee, employee);
    const QString userId = Global::GetInstructorUserId(instructorId);
    // The password is checked against the user ID belonging to the chosen employee, not against
    // the signed-in user. On a mismatch the window keeps its choices for another try.
    if (!Global::CheckUserPassword(userId, txtPassword->text(), false)) {
        ui::Dialogs::msgBox(QStringLiteral("The username and password combination do not match."),
                            ui::vbCritical, QStringLiteral("Oops!"));
        return;
    }
    auto *assess2 = ui::Forms::shared<frmAssess2>();
    // Loaded before it is filled, and shown only after LoadUp, so that it appears with its lists
    // in place.
    assess2->load();
    const qint32 programId = core::listItemData(cboProgram, program);
    assess2->txtProgramID->setText(QString::number(programId));
    // Asked for the employee who authorises, so two employees can see different class lists under
    // the same signed-in user.
    const bool assessAll = Global::CheckPermission(userId, AssessAllRight, true) > 0;
    // The name, like the program's ID above, is copied out of its box before this window unloads;
    // LoadUp afterwards works from the copies alone.
    const QString name = cboEmployee->currentText();
    unload(ui::CloseReason::Code);
    assess2->LoadUp(programId, instructorId, name, assessAll);
    assess2->showForm();
}

void frmAssess::cmdCancel_Click()
{
    unload(ui::CloseReason::Code);
}
