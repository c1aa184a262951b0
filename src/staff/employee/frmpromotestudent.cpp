/*
 * Lets the user pick a student from a list and gives that person an Instructors row. The list is
 * read on load and again on later activations, and each entry keeps the student's key.
 * cmdNext_Click passes that key to imodStaff::PromoteStudent and gets back the instructor ID, with
 * which it fills the shared employee window before closing this one. When the promotion does not
 * go through, this window stays open for another choice.
 */
#include "frmpromotestudent.h"

#include "frmempdetails.h"

#include "core/errorinfo.h"
#include "core/listfillers.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "staff/employees.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

frmPromoteStudent::frmPromoteStudent()
{
    setObjectName(QStringLiteral("frmPromoteStudent"));
    setCaption(QStringLiteral("Promote Student"));
    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Promote Student to Employee Status"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbo = new ui::SimpleCombo(this);
    cbo->setObjectName(QStringLiteral("cbo"));
    ui::markNotSavedAsText({cbo});
    Label5 = ui::boxLabel(QStringLiteral("Choose a Student from the list:"), cbo, this);
    Label5->setObjectName(QStringLiteral("Label5"));
    lblStatus = new QLabel(QStringLiteral("Searching"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdNext = ui::namedButton(QStringLiteral("Promote"), QStringLiteral("cmdNext"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(Label2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(Label5);
    layout->addWidget(cbo, 1);
    layout->addWidget(lblStatus);
    layout->addLayout(buttons);
    resize(420, 460);

    setDefaultButton(cmdNext);
    setCancelButton(cmdClose);

    connect(cmdNext, &QPushButton::clicked, this, &frmPromoteStudent::cmdNext_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmPromoteStudent::cmdClose_Click);
    // A double click on an entry takes the same path as the Promote button, including its check of
    // the typed text.
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this,
            &frmPromoteStudent::cmdNext_Click);
}

void frmPromoteStudent::onLoad()
{
    // Placement and logo may each fail without stopping the other or the reading of the list.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    Load_Students();
    // Set after the list has been read, so that the activation belonging to the show does not read
    // it a second time.
    m_readAtLoad = true;
}

// Keeps the list current when the user comes back to the window. std::exchange reads the flag and
// clears it in one step: the first activation finds true and returns, the next finds false and
// refills.
void frmPromoteStudent::onActivate()
{
    // The first activation is the show's, right after the load read the list.
    if (std::exchange(m_readAtLoad, false))
        return;
    // Kept aside because the refill works on the same control; putting it back lets the user go on
    // typing where they stopped.
    const QString typed = cbo->text();
    Load_Students();
    cbo->setText(typed);
}

// Offers the rows with Student 'Y' whose Employee is something other than 'Y'. A Null in Employee
// leaves the row out, because in SQL the negated comparison is then Null and not true.
void frmPromoteStudent::Load_Students()
{
    imodGlobalSubs::FillStudentList(
        cbo, false, lblStatus,
        QStringLiteral("SELECT Students.StudentID, Students.[First Name], Students.[Last Name] "
                       "FROM Students WHERE ((Student='Y') AND (NOT (Employee='Y')));"));
}

void frmPromoteStudent::cmdNext_Click()
{
    // The entry whose text stands in the line exactly (letter case counts) is the
    // choice; the student is the one of the key it keeps.
    const int index = cbo->listIndex();
    // The index is tested first, so no entry is asked for when nothing is selected. The text is
    // compared as well, since the line can hold something other than the selected entry.
    if (index < 0 || cbo->list(index) != cbo->text()) {
        core::TellNotInList(QStringLiteral("student"), cbo->text());
        return;
    }
    // Tells two failures apart: an empty value means the student's row no longer exists, while an
    // error arrives as an exception.
    std::optional<qint32> instructorId;
    try {
        instructorId = imodStaff::PromoteStudent(qint32(cbo->itemData(index)));
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The student could not be promoted, so nothing was "
                                           "saved. (Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") +
                                e.description + QStringLiteral(")."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    if (!instructorId) {
        // Deleted on another workstation since the list was filled.
        core::TellListEntryGone(QStringLiteral("student"), cbo->list(index));
        // Reads the list again so that the entry just reported as gone is no longer offered.
        Load_Students();
        return;
    }
    // The one shared employee window, reused when it is open: shown, then filled.
    auto *employee = ui::Forms::shared<frmEmpDetails>();
    employee->showForm();
    employee->LoadUp(*instructorId, QStringLiteral("Edit"), QString());
    unload(ui::CloseReason::Code);
}

void frmPromoteStudent::cmdClose_Click()
{
    unload(ui::CloseReason::Code);
}
