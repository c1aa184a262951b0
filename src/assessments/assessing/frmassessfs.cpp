/*
 * Adds a student picked from a list to the class currently chosen in the class assessment window.
 * That window is looked up when the user confirms, not when this one opens, so the class and
 * employee are the ones it shows at that moment. PlaceStudent stores the placement, and the new
 * entry is then handed to the class window. This window closes afterwards, but stays open after a
 * failure or when no class is available.
 */
#include "frmassessfs.h"

#include "assessments/imodassessments.h"
#include "core/errorinfo.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "frmassess2.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/simplecombo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListWidgetItem>
#include <QPushButton>
#include <QVBoxLayout>

frmAssessFS::frmAssessFS()
{
    setObjectName(QStringLiteral("frmAssessFS"));
    setCaption(QStringLiteral("Add Student to Assessment Class"));

    Image1 = core::NewLogoLabel(this);
    cbo = new ui::SimpleCombo(this);
    cbo->setObjectName(QStringLiteral("cbo"));
    ui::markNotSavedAsText({cbo});
    // Handed to FillStudentList along with the list, so it must exist before Load_Students runs.
    lblStatus = new QLabel(QStringLiteral("Searching"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdNext = ui::namedButton(QStringLiteral("Finish"), QStringLiteral("cmdNext"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(ui::headingLabel(QStringLiteral("Add Student to Assessment Class"), this), 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(ui::boxLabel(QStringLiteral("Choose a Student from the list:"), cbo, this));
    all->addWidget(cbo, 1);
    all->addLayout(buttons);

    // A double click on a student does the same as the Finish button.
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this, [this] { cmdNext_Click(); });
    connect(cmdNext, &QPushButton::clicked, this, &frmAssessFS::cmdNext_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmAssessFS::cmdClose_Click);
}

void frmAssessFS::onLoad()
{
    core::PlaceOnMainWindow(this);
    core::ShowClassSearchLogo(Image1);
    Load_Students();
}

// Fills the list on loading, and again when the chosen student no longer exists.
void frmAssessFS::Load_Students()
{
    imodGlobalSubs::FillStudentList(cbo, false, lblStatus);
}

void frmAssessFS::cmdNext_Click()
{
    // Nothing is selected, so the click is ignored without a message.
    if (cbo->listIndex() < 0)
        return;
    // The class and the employee are those the class window shows now.
    auto *assess2 = qobject_cast<frmAssess2 *>(ui::Forms::find(QStringLiteral("frmAssess2")));
    // 0 stands both for a closed class window and for one with no class chosen; the message below
    // tells them apart by the pointer.
    const qint32 classId = assess2 ? assess2->chosenClass() : 0;
    if (classId == 0) {
        ui::Dialogs::msgBox(assess2 ? QStringLiteral("Please choose a class in the Assessing "
                                                     "Students window first. The student was not "
                                                     "added.")
                                    : QStringLiteral("The Assessing Students window has been "
                                                     "closed. The student was not added."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    try {
        // The entry chosen keeps its StudentID: the student is found by it.
        const qint32 student = qint32(cbo->itemData(cbo->listIndex()));
        if (student != 0) {
            // assess2 cannot be null here: without the window classId would be 0 and the method
            // would have returned.
            const imodAssessments::PlacedStudent placed = imodAssessments::PlaceStudent(
                student, assess2->txtEmpID->text().toInt(), classId);
            // An assessment id of 0 means the student was not found, and nothing is added to the
            // class window.
            if (placed.assessmentId == 0) {
                // The name is read from the list before Load_Students refills it; afterwards the
                // row could belong to someone else.
                core::TellListEntryGone(QStringLiteral("student"), cbo->list(cbo->listIndex()));
                Load_Students();
                return;
            }
            // Passes on the new entry alone, after it has been stored, so the class window does
            // not show a student whose placement failed.
            assess2->addPlacedStudent(placed.entry());
            ui::Dialogs::msgBox(placed.firstName + QLatin1Char(' ') + placed.lastName +
                                    QStringLiteral(" has been successfully added to this "
                                                   "assessment class"),
                                ui::vbInformation, QStringLiteral("Yay!"));
        }
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The student could not be added to the class (Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        // Returns without closing, so the choice remains and the user can try again.
        return;
    }
    unload(ui::CloseReason::Code);
}

void frmAssessFS::cmdClose_Click()
{
    unload(ui::CloseReason::Code);
}
