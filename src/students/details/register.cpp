/*
 * Connects the student record window to the rest of the program by name: one registration lets it
 * be created under its window name, the others tie request texts to what happens once permission
 * is given. Most of these actions end in openRecord(), which creates, loads and then shows a
 * window. Those for an existing student go through openExistingRecord() first, so that a deleted
 * one is reported instead. The registrations have to be made before a window or request is asked
 * for by its text.
 */
#include "register.h"

#include "access/authorisation.h"
#include "core/listcontrol.h"
#include "frmstudentdetails.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "students/imodstudents.h"

#include "platform/ui/simplecombo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace students {

namespace {

// Opens a new record window on a person for an approved request.
frmStudentDetails *openRecord(qint32 studentId, QObject *caller, const QString &userId)
{
    auto *w = ui::Forms::create<frmStudentDetails>();
    w->LoadUp(studentId, caller, userId);
    w->showForm();
    return w;
}

// Fills in what the opening operations share, so each one gives only its text, permission index
// and action.
void registerOpen(const QString &text, int right,
                  std::function<void(const useraccess::AuthorisationRequest &)> action)
{
    useraccess::RegisterAuthorisedOperation(
        {text, useraccess::PermissionCheck::ByIndex, right, false, std::move(action)});
}

// The person the requester's pick list "cbo" has chosen, by the key the chosen entry
// keeps (the student pick lists keep each StudentID); 0 when none is chosen.
qint32 chosenPerson(QObject *requester)
{
    // A missing requester or list leaves this null; both casts below then fail and the result is
    // 0.
    QObject *cbo = requester ? requester->findChild<QObject *>(QStringLiteral("cbo")) : nullptr;
    if (auto *simple = qobject_cast<ui::SimpleCombo *>(cbo)) {
        const int index = simple->listIndex();
        return index < 0 ? 0 : qint32(simple->itemData(index));
    }
    if (auto *combo = qobject_cast<QComboBox *>(cbo))
        return combo->currentIndex() < 0 ? 0 : core::listItemData(combo, combo->currentIndex());
    return 0;
}

// Opens the record of a person chosen before the approval: a person deleted
// meanwhile (another workstation) is told, and no blank record opens in its place.
frmStudentDetails *openExistingRecord(qint32 studentId, QObject *caller, const QString &userId)
{
    // An empty name is taken to mean the student is gone. Number 0 is turned away as well, because
    // openRecord() would show a blank record for it.
    if (studentId == 0 || imodStudents::GetStudentName(studentId).isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("This student no longer exists. It may have been "
                                           "deleted on another computer."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return nullptr;
    }
    return openRecord(studentId, caller, userId);
}

} // namespace

void RegisterStudentDetailsWindow()
{
    ui::RegisterWindow(QStringLiteral("frmStudentDetails"),
                       [] { return ui::Forms::create<frmStudentDetails>(); });

    constexpr int EditStudents = 3;
    constexpr int AddStudents = 4;
    using Request = useraccess::AuthorisationRequest;
    // The number travels as text: " 57 " gives 57, while empty or non-numeric text gives 0, which
    // openExistingRecord() reports as a student who no longer exists.
    auto recordNumber = [](const Request &r) { return r.strExtraInfo.trimmed().toInt(); };

    useraccess::RegisterAuthorisedOperation(
        {QStringLiteral("Edit Student"), useraccess::PermissionCheck::ByIndex, EditStudents, false,
         useraccess::CallRequester(QStringLiteral("Edit_Me"))}); // the window that asked
    // Student 0 opens a blank record, so these two call openRecord() directly;
    // openExistingRecord() would refuse the 0.
    for (const QString &text : {QStringLiteral("New Student"), QStringLiteral("Add Student Bkg")})
        registerOpen(text, AddStudents,
                     [](const Request &r) { openRecord(0, r.xf.data(), r.userId); });
    for (const QString &text :
         {QStringLiteral("Class Edit Student"), QStringLiteral("Edit Student from Bkg Window")})
        registerOpen(text, EditStudents, [recordNumber](const Request &r) {
            openExistingRecord(recordNumber(r), r.passwordWindow, r.userId);
        });
    registerOpen(QStringLiteral("Edit Student from Bkg Window Load Notes"), EditStudents,
                 [recordNumber](const Request &r) {
                     // The result is null when the student is gone, so the tab is switched only on
                     // a window that opened. Index 2 is the third tab, counting from 0.
                     if (auto *record =
                             openExistingRecord(recordNumber(r), r.passwordWindow, r.userId))
                         record->SSTab1->setCurrentIndex(2);
                 });
    registerOpen(QStringLiteral("PreEnrol Edit Student"), EditStudents,
                 [recordNumber](const Request &r) {
                     // Unlike the other openings, this one passes an empty user id.
                     openExistingRecord(recordNumber(r), r.passwordWindow, QString());
                 });
    registerOpen(QStringLiteral("Edit Student Bkg"), EditStudents, [](const Request &r) {
        // The list is read when the action runs, not when the operation is registered. With
        // nothing chosen it ends quietly, as the message about a deleted student would be wrong
        // there.
        const qint32 chosen = chosenPerson(r.xf.data());
        if (chosen != 0)
            openExistingRecord(chosen, r.passwordWindow, r.userId);
    });
}

} // namespace students
