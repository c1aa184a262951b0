/*
 * Lets the user pick a student from a list and puts that person into the family given to LoadUp.
 * The list is filled on loading and again when the name order is switched, and the buttons work on
 * the chosen entry's stored key, not on its text. Finishing reads the student's present family,
 * asks before moving them out of another one, and leaves the write with its final checks to
 * imodStudents::AddPersonToFamily. After that this window unloads and the family's window, if
 * open, reloads its members. Adding or editing a student opens the record window, subject to the
 * user's rights.
 */
#include "frmaddtofamily.h"

#include "access/permissions.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/listfillers.h"
#include "core/workingwindow.h"
#include "pickwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "students/families.h"
#include "students/imodstudents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Runs a step whose failure may be ignored, such as placing the window or setting the focus: any
// exception is dropped and the caller goes on. Writes do not belong in it, as their failure would
// go unseen.
template <class F> void step(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

void oops(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

const QString notFound = QStringLiteral(
    "The student you chose could not be found. It may have been deleted or renamed since the "
    "list was filled.");

} // namespace

frmAddToFamily::frmAddToFamily()
{
    setObjectName(QStringLiteral("frmAddToFamily"));
    setCaption(QStringLiteral("Add Student to Family"));
    // The picture, labels, list and order buttons are built by the helper shared through
    // pickwindow.h; what follows adds what is particular to this window.
    const families::PickParts p =
        families::MakePickParts(this, QStringLiteral("Add Student to Family"),
                                QStringLiteral("Choose a Student from the list:"));
    Image1 = p.Image1;
    Label2 = p.Label2;
    Label5 = p.Label5;
    cbo = p.cbo;
    optLF = p.optLF;
    optFL = p.optFL;
    lblStatus = p.lblStatus;
    Label1 = ui::wrappedLabel(
        QStringLiteral("Simply locate the student you wish to add to this family from the list "
                       "below. If the student you wish to add doesn't appear in the list, click "
                       "New Student to create them."),
        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Index 1 puts the explanation second in the layout, after its first item; a change to the
    // order in MakePickParts would move it.
    p.layout->insertWidget(1, Label1);
    cmdNext = ui::namedButton(QStringLiteral("Finish"), QStringLiteral("cmdNext"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    cmdAddStudent =
        ui::namedButton(QStringLiteral("New Student"), QStringLiteral("cmdAddStudent"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit Student"), QStringLiteral("cmdEdit"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddStudent);
    buttons->addWidget(cmdEdit);
    buttons->addStretch(1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    p.layout->addLayout(buttons);
    resize(440, 540);

    setDefaultButton(cmdNext);
    setCancelButton(cmdClose);
    // Both order buttons lead to the same refill, which looks at optFL alone to learn the order.
    connect(optLF, &QRadioButton::clicked, this, &frmAddToFamily::Load_Students);
    connect(optFL, &QRadioButton::clicked, this, &frmAddToFamily::Load_Students);
    connect(cmdNext, &QPushButton::clicked, this, &frmAddToFamily::cmdNext_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmAddToFamily::cmdClose_Click);
    connect(cmdAddStudent, &QPushButton::clicked, this, &frmAddToFamily::cmdAddStudent_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAddToFamily::cmdEdit_Click);
    // A double click on an entry does the same as Finish, including the question about moving a
    // student.
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this,
            &frmAddToFamily::cmdNext_Click);
}

// Placing and logo may fail without harm, but the list is filled outside step, so an error there
// is not swallowed here.
void frmAddToFamily::onLoad()
{
    step([this] { core::PlaceOnMainWindow(this); });
    step([this] { core::ShowClassSearchLogo(Image1); });
    Load_Students();
}

// Must be called before the user can finish: the number serves both to find the family's window
// and as the target of the write. Filling the list does not depend on it.
void frmAddToFamily::LoadUp(qint32 FamID)
{
    m_famId = FamID;
}

void frmAddToFamily::Load_Students()
{
    imodGlobalSubs::FillStudentList(cbo, optFL->isChecked(), lblStatus);
    step([this] { cbo->listWidget()->setFocus(); });
}

QString frmAddToFamily::chosenText() const
{
    return families::ChosenItemText(cbo);
}

// Looks the student up again, because the list may be older than the file. No choice, a key of 0
// and an empty list name all give 0, so callers have one case to test.
qint32 frmAddToFamily::chosenStudent() const
{
    // The student of the key the chosen entry keeps; 0 when he was deleted meanwhile.
    const int index = families::ChosenItem(cbo);
    const qint32 student = index < 0 ? 0 : qint32(cbo->itemData(index));
    return student != 0 && !imodStudents::GetStudentListName(student).isEmpty() ? student : 0;
}

void frmAddToFamily::cmdNext_Click()
{
    if (chosenText().isEmpty())
        return;
    // Found before this window unloads; it may be null when the family's window is not open, and
    // the adding works without it.
    ui::Form *familyWindow =
        ui::Forms::findByRecord(QStringLiteral("frmFamDetails"), QString::number(m_famId));
    try {
        const qint32 student = chosenStudent();
        if (student == 0) {
            oops(QStringLiteral("An error has occurred."));
            return;
        }
        // This value is what the user's decision rests on and goes to AddPersonToFamily as the
        // decided family. If it is 7 here and 9 by the time of the write, the answer is Changed,
        // unless 9 is this family.
        const qint32 current = imodStudents::GetFamilyID(student);
        const QString alreadyMember =
            QStringLiteral("This student is already a member of this family.");
        if (current == m_famId) {
            oops(alreadyMember);
            return;
        }
        // An individual, family 0, is added without a question. Answering No skips the write only:
        // the code after the try still runs, so this window closes.
        if (current == 0 ||
            ui::Dialogs::msgBox(QStringLiteral("This student is already a member of another "
                                               "family. Do you want to move them into this "
                                               "family?"),
                                ui::vbQuestion | ui::vbYesNo,
                                QStringLiteral("Change Families")) == ui::vbYes) {
            // The family is read again inside the write: a move made elsewhere while the
            // question waited is not overridden.
            switch (imodStudents::AddPersonToFamily(student, m_famId, current)) {
            // Only this result goes on to close the window; the others return with it open, so the
            // user can choose again.
            case imodStudents::FamilyJoin::Added: break;
            case imodStudents::FamilyJoin::AlreadyMember: oops(alreadyMember); return;
            case imodStudents::FamilyJoin::Changed:
                oops(QStringLiteral("This student's family has changed since you were asked (on "
                                    "another computer). Nothing was changed; please try again."));
                return;
            case imodStudents::FamilyJoin::FamilyGone:
                oops(QStringLiteral("This family was deleted on another workstation, so the "
                                    "student was not added to it."));
                return;
            case imodStudents::FamilyJoin::Missing:
                oops(QStringLiteral("An error has occurred."));
                return;
            }
        }
    } catch (...) {
        // Must be called inside the catch block, while the exception is still the current one.
        const core::ErrorInfo e = core::currentError();
        oops(QStringLiteral("The student could not be added to the family. (Err#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral(")"));
        return;
    }
    // A QPointer turns null if the form is destroyed while this window unloads, which a plain
    // pointer would not show.
    QPointer<ui::Form> family = familyWindow;
    unload();
    if (family) {
        // A failed reload is passed over so that the family's window still comes to the front.
        step([&] { ui::callByName(family, QStringLiteral("Load_Family_Members")); });
        family->showForm();
    }
}

// Opens the password window and hands it this form and the name of the action refused. Nothing is
// returned: the click handlers stop after calling it and do not carry on with the action
// themselves.
void frmAddToFamily::requestAuthorisation(const QString &text)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), text, QString()});
}

void frmAddToFamily::cmdAddStudent_Click()
{
    try {
        // A value other than 1 for right 4 counts as refused; cmdEdit_Click tests right 3 in the
        // same way.
        if (Global::CurrentUserRights().Permissions(4) != 1) {
            requestAuthorisation(QStringLiteral("Add Student Bkg"));
            return;
        }
        if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
            // The 0 stands where cmdEdit_Click passes a StudentID, as there is no student yet.
            // This window goes along as the second argument, and LoadUp runs before the record
            // window is shown.
            ui::callByName(record, QStringLiteral("LoadUp"),
                           {0, QVariant::fromValue(static_cast<QObject *>(this)), QString()});
            record->showForm();
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        oops(QStringLiteral("The student record could not be opened. (Err#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral(")"));
    }
}

void frmAddToFamily::cmdEdit_Click()
{
    if (chosenText().isEmpty())
        return;
    try {
        // Rights are tested before the student is looked up, so a user without them gets the
        // password window even if the chosen student has been deleted.
        if (Global::CurrentUserRights().Permissions(3) != 1) {
            requestAuthorisation(QStringLiteral("Edit Student Bkg"));
            return;
        }
        // The list may still show a student who is gone; 0 stops here, since passing it on would
        // look like the call for a new student.
        const qint32 student = chosenStudent();
        if (student == 0) {
            oops(notFound);
            return;
        }
        if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
            ui::callByName(record, QStringLiteral("LoadUp"),
                           {student, QVariant::fromValue(static_cast<QObject *>(this)), QString()});
            record->showForm();
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        oops(QStringLiteral("The student record could not be opened. (Err#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral(")"));
    }
}

void frmAddToFamily::cmdClose_Click()
{
    unload();
}
