/*
 * Records one assessment of a student: who assessed, at which level, which competencies were
 * attained, the dates and the notes. The choices in the two combo boxes are turned into
 * m_instructorId and m_levelId, where 0 means none, and save() goes by these numbers and not by
 * the texts shown. Choosing a level also refills the list of competencies to tick. Both the Save
 * button and the question asked on closing run save(), and the window goes only if it returns
 * true. A stored assessment is followed by a refresh of the student's open record window.
 */
#include "frmnewassessment.h"

#include "access/signin.h"
#include "assessments/imodassessments.h"
#include "assessments/studentassessments.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/lookups.h"
#include "core/shownrecord.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace imodAssessments;

frmNewAssessment::frmNewAssessment()
{
    setObjectName(QStringLiteral("frmNewAssessment"));
    setCaption(QStringLiteral("New Assessment"));

    Image1 = core::NewLogoLabel(this);
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setTextFormat(Qt::PlainText); // the student's name, never markup
    txtField.add(2, new QLineEdit(this));
    txtField.add(6, new QLineEdit(this));
    auto *notes = txtMemo.add(5, new QPlainTextEdit(this));
    // Tab moves on to the next box instead of being typed into the notes.
    notes->setTabChangesFocus(true);
    // The employees stay in the order the query gives them.
    auto *employee = cboField.add(3, new QComboBox(this));
    auto *level = cboField.add(4, new QComboBox(this));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    ui::markNotSavedAsText({txtField[2], txtField[6], txtPassword}); // dates, a password
    lst = new QListWidget(this);
    lst->setObjectName(QStringLiteral("lst"));
    core::setListSorted(lst, true);
    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdOK->setToolTip(QStringLiteral("Save changes to student record"));

    auto *header = new QHBoxLayout;
    header->addWidget(ui::headingLabel(QStringLiteral("New Assessment"), this), 1);
    header->addWidget(Image1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Student:"), lblName);
    fields->addRow(QStringLiteral("Date:"), txtField[2]);
    fields->addRow(QStringLiteral("Employee:"), employee);
    fields->addRow(QStringLiteral("Employee's Password:"), txtPassword);
    fields->addRow(QStringLiteral("Level:"), level);
    auto *more = new QFormLayout;
    more->addRow(QStringLiteral("Notes:"), notes);
    more->addRow(QStringLiteral("Expires:"), txtField[6]);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(fields);
    all->addWidget(
        new QLabel(QStringLiteral("Select the Competencies this Student has Attained"), this));
    all->addWidget(lst, 1);
    all->addLayout(more);
    all->addLayout(buttons);

    // activated comes only from the user's own choice. Code that calls setCurrentIndex has to call
    // cboField_Click itself or set the number kept for that box.
    connect(employee, &QComboBox::activated, this, [this] { cboField_Click(3); });
    connect(level, &QComboBox::activated, this, [this] { cboField_Click(4); });
    connect(cmdOK, &QPushButton::clicked, this, &frmNewAssessment::cmdOK_Click);
}

void frmNewAssessment::onLoad()
{
    core::PlaceOnMainWindow(this);
    LoadEmployeeList();
    LoadLevelList();
    core::ShowClassSearchLogo(Image1);
}

void frmNewAssessment::LoadEmployeeList()
{
    QComboBox *list = cboField[3];
    list->clear();
    try {
        for (const Employee &e : SingleAssessmentEmployees())
            core::listAddItem(list, e.name, e.instructorId);
    } catch (...) {
        // The list stays as far as it was read.
    }
    // Takes back the first entry, which a combo box makes current when it is filled, so no
    // employee looks chosen before someone chooses.
    list->setCurrentIndex(-1);
    // A named signed-in user assesses as himself and gives no password; the
    // built-in default user "i", or a user whose employee the list does not hold,
    // chooses from the list and types the employee's password. His own entry is
    // the employee of his user account, found by its key: a namesake is not him.
    const QString user = Global::CurrentUserId;
    if (user.isEmpty() || user.toLower() == QStringLiteral("i"))
        return;
    int own = -1;
    try {
        // An ID of 0 means the user account has no employee; own then stays -1 and the list
        // remains open for a choice.
        if (const qint32 instructor = Global::GetInstructorIdOfUser(user))
            own = ui::findComboItemData(list, instructor);
    } catch (...) {
        // Not found: the list stays free.
    }
    if (own < 0)
        return;
    list->setCurrentIndex(own);
    // Puts the employee's ID into m_instructorId, which setCurrentIndex alone would leave
    // unchanged.
    cboField_Click(3);
    list->setEnabled(false);
    // This is more than appearance: save() takes a read-only password box as the sign that no
    // password has to be checked.
    txtPassword->setReadOnly(true);
    QPalette p = txtPassword->palette();
    p.setColor(QPalette::Base, palette().color(QPalette::Window));
    txtPassword->setPalette(p);
}

void frmNewAssessment::LoadLevelList()
{
    cboField[4]->clear();
    try {
        imodGlobalSubs::FillLevelList(cboField[4]);
    } catch (...) {
        // The window opens with the levels read so far.
    }
    // Leaves no level selected but does not touch m_levelId, so a caller that reloads the list
    // later must reset that number itself, as save() does.
    cboField[4]->setCurrentIndex(-1);
}

void frmNewAssessment::cboField_Click(int index)
{
    if (index == 3) {
        QComboBox *list = cboField[3];
        // The ID comes from the entry's data, so two employees with the same name are still told
        // apart.
        m_instructorId =
            list->currentIndex() < 0 ? 0 : core::listItemData(list, list->currentIndex());
        return;
    }
    if (index != 4)
        return;
    const QString text = cboField[4]->currentText();
    if (text.isEmpty()) {
        m_levelId = 0;
        return;
    }
    try {
        // Levels are found by name here. A failed lookup gives 0, and save() then asks for a level
        // instead of using the one chosen before.
        m_levelId = Global::GetLevelIdForName(text);
    } catch (...) {
        m_levelId = 0;
    }
    // Runs after a failed lookup as well, so that the competencies of the former level do not stay
    // in the list.
    LoadCriteria();
}

void frmNewAssessment::LoadCriteria()
{
    lst->clear();
    try {
        for (const QString &name : LevelCriteria(m_levelId)) {
            // Placed by the list, which keeps its entries in alphabetical order.
            QListWidgetItem *item = lst->item(core::listAddItem(lst, name, 0));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The tick box is drawn only once an item has a check state, so it is set even though
            // unticked is what is wanted.
            item->setCheckState(Qt::Unchecked);
        }
    } catch (...) {
        // The list keeps what was read.
    }
}

// Checks the choices and the password, stores the assessment and returns true only when it was
// stored. Each refusal returns false and leaves the window open with the typed dates and notes in
// place.
bool frmNewAssessment::save()
{
    auto oops = [](const QString &text, int icon) {
        ui::Dialogs::msgBox(text, icon, QStringLiteral("Oops!"));
    };
    if (m_instructorId == 0) {
        oops(QStringLiteral("Please select an employee."), ui::vbInformation);
        return false;
    }
    if (m_levelId == 0) {
        oops(QStringLiteral("Please select a level."), ui::vbInformation);
        return false;
    }
    try {
        // An employee chosen from the list must be confirmed by his password before anything is
        // written. The test is left out for a signed-in user whose own entry was fixed by
        // LoadEmployeeList.
        if (!txtPassword->isReadOnly() &&
            !Global::CheckUserPassword(Global::GetInstructorUserId(m_instructorId),
                                       txtPassword->text(), true))
            return false;

        SingleAssessment a;
        a.studentId = m_studentId;
        a.instructorId = m_instructorId;
        a.levelId = m_levelId;
        // Both dates are passed on as typed; SaveSingleAssessment judges them and answers BadDate
        // or BadExpiry.
        a.date = txtField[2]->text();
        a.notes = txtMemo[5]->toPlainText();
        a.expires = txtField[6]->text();
        QList<Criterion> criteria;
        // Unticked competencies are passed too, each with its state, so the assessment is given
        // the full list and not just what was attained.
        for (int i = 0; i < lst->count(); ++i)
            criteria.append({lst->item(i)->text(), lst->item(i)->checkState() == Qt::Checked});
        switch (SaveSingleAssessment(a, criteria)) {
        case SingleSaveResult::BadDate:
            oops(QStringLiteral("The date you entered is not in a valid format. A valid date is "
                                "required before you proceed."),
                 ui::vbExclamation);
            return false;
        case SingleSaveResult::BadExpiry:
            oops(QStringLiteral("The expiry date you entered is not in a valid format"),
                 ui::vbExclamation);
            return false;
        case SingleSaveResult::StudentGone:
            oops(QStringLiteral("The student was deleted on another workstation, so the "
                                "assessment was not saved."),
                 ui::vbExclamation);
            return false;
        case SingleSaveResult::LevelGone: {
            // The levels listed again; what was typed stays for another level.
            const QString level = cboField[4]->currentText();
            core::TellListEntryGone(QStringLiteral("level"), level);
            LoadLevelList();
            m_levelId = 0;
            lst->clear();
            return false;
        }
        case SingleSaveResult::EmployeeGone: {
            // The employees listed again; what was typed stays for another employee.
            core::TellListEntryGone(QStringLiteral("employee"), cboField[3]->currentText());
            LoadEmployeeList();
            m_instructorId = 0;
            return false;
        }
        case SingleSaveResult::Saved: break;
        }
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        oops(QStringLiteral("The assessment could not be saved; nothing was written. (Err#") +
                 QString::number(error.number) + QStringLiteral(" - ") + error.description +
                 QLatin1Char(')'),
             ui::vbExclamation);
        return false;
    }
    // Reached only after a completed save, and outside the try block above, so nothing here can be
    // reported as "nothing was written".
    refreshStudentRecord();
    return true;
}

void frmNewAssessment::refreshStudentRecord()
{
    // The first record window of the student; one whose student is not saved yet
    // (no key) is not this student's.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() != QStringLiteral("frmStudentDetails"))
            continue;
        bool isNumber = false;
        // isNumber is needed because empty text also converts to 0: a window without a key is
        // skipped by it, while " 12 " is trimmed and matches student 12.
        const qint32 id = f->recordId().trimmed().toInt(&isNumber);
        if (!isNumber || id != m_studentId)
            continue;
        // The assessment is already stored, so a window that cannot refresh itself must not make
        // the save look failed.
        try {
            ui::callByName(f, QStringLiteral("Load_Assessment_History"));
        } catch (...) {
        }
        return;
    }
}

void frmNewAssessment::cmdOK_Click()
{
    // Closing with the reason Code keeps onQueryUnload from asking whether to save what has just
    // been saved.
    if (save())
        unload(ui::CloseReason::Code);
}

void frmNewAssessment::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    if (cancel || reason == ui::CloseReason::Code)
        return;
    const int answer =
        ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to this assessment?"),
                            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    // Cancel keeps the window open, and so does Yes when save() refuses. No lets it close and
    // drops the entries.
    if (answer == ui::vbCancel)
        cancel = true;
    else if (answer == ui::vbYes && !save())
        cancel = true;
}
