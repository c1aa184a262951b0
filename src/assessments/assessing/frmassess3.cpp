/*
 * Shows one student's assessment as an editable sheet and writes it back without overwriting
 * changes made elsewhere unasked. LoadAssessment either starts an empty sheet for a student or
 * fills the boxes from the stored assessment and keeps a record of what was shown; save turns the
 * boxes back into a Sheet and has core::writeShown check that record around the write. The ids
 * travel in hidden text boxes, and the hidden level id drives the criteria list: changing its text
 * refills the list. Levels must be in the combo box before a stored level can be selected there.
 * After a successful save the class window that opened the sheet, if still loaded, refills its
 * lists.
 */
#include "frmassess3.h"

#include "assessments/imodassessments.h"
#include "core/errorinfo.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "frmassess2.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "students/imodstudents.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace imodAssessments;

namespace {
constexpr int MaxComment = 180;
// Limits the length of the two date boxes only. They take free text, and a bad date comes back
// from SaveSheet as BadDate or BadExpiry.
constexpr int MaxDate = 50;
} // namespace

// Builds the controls and their layout, and connects the signals last. No data is read here:
// onLoad fills the levels and LoadAssessment the rest.
frmAssess3::frmAssess3()
{
    setObjectName(QStringLiteral("frmAssess3"));
    setCaption(QStringLiteral("New Assessment"));

    Image1 = core::NewLogoLabel(this);
    txtAssessmentID = new QLineEdit(this);
    txtAssessmentID->setObjectName(QStringLiteral("txtAssessmentID"));
    txtEmpID = new QLineEdit(this);
    txtEmpID->setObjectName(QStringLiteral("txtEmpID"));
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtName->setReadOnly(true);
    // The indexes are sparse and are used as keys elsewhere, so they must not be renumbered. Line
    // edit 4 and combo box 4 belong together: the first holds the level's id, the second shows its
    // name.
    for (int i : {1, 2, 4, 6})
        txtField.add(i, new QLineEdit(this));
    // These boxes are never seen but hold the ids that save reads back with toInt, so an empty one
    // counts as 0.
    for (QWidget *hidden : {static_cast<QWidget *>(txtAssessmentID), static_cast<QWidget *>(txtEmpID),
                            static_cast<QWidget *>(txtField[1]), static_cast<QWidget *>(txtField[4])})
        hidden->hide();
    txtField[2]->setMaxLength(MaxDate);
    txtField[6]->setMaxLength(MaxDate);
    for (int i : {5, 11}) {
        auto *memo = txtMemo.add(i, new QPlainTextEdit(this));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Tab moves on to the next control instead of typing a tab character into the text.
        memo->setTabChangesFocus(true);
    }
    // QPlainTextEdit has no length limit of its own, unlike the line edits above, so the helper
    // has to supply it.
    ui::setMaxLength(txtMemo[11], MaxComment);
    auto *level = cboField.add(4, new QComboBox(this));
    // In a sorted list a level's position says nothing about its id, so the level is looked up by
    // its text in both directions.
    core::setListSorted(level, true);
    lst = new QListWidget(this);
    lst->setObjectName(QStringLiteral("lst"));
    // Sends the list's key presses through eventFilter, which handles Delete.
    lst->installEventFilter(this);
    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdOK->setToolTip(QStringLiteral("Save changes to student record"));

    auto *titles = new QVBoxLayout;
    titles->addWidget(ui::headingLabel(QStringLiteral("New Assessment"), this));
    titles->addWidget(new QLabel(QStringLiteral("Details of Assessment"), this));
    titles->addStretch(1);
    auto *header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(Image1);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Student:"), txtName);
    fields->addRow(QStringLiteral("Date:"), txtField[2]);
    fields->addRow(QStringLiteral("Expires:"), txtField[6]);
    fields->addRow(QStringLiteral("Notes:"), txtMemo[5]);
    fields->addRow(QStringLiteral("Level:"), level);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(fields);
    all->addWidget(new QLabel(QStringLiteral("Select the Competencies this Student has Attained"),
                              this));
    all->addWidget(lst, 1);
    all->addWidget(ui::boxLabel(QStringLiteral("Comment for Certificate:"), txtMemo[11], this));
    all->addWidget(txtMemo[11]);
    all->addLayout(buttons);

    // activated fires when the user picks an entry, not on setCurrentIndex, so selecting the
    // stored level in LoadAssessment does not come back through cboField_Click.
    connect(level, &QComboBox::activated, this, [this] { cboField_Click(4); });
    // textChanged also fires when code sets the text, but not when the text stays the same.
    // Picking the level already chosen therefore keeps the ticks.
    connect(txtField[4], &QLineEdit::textChanged, this, [this] { LoadCriteria(); });
    connect(cmdOK, &QPushButton::clicked, this, &frmAssess3::cmdOK_Click);
}

void frmAssess3::onLoad()
{
    try {
        imodGlobalSubs::FillLevelList(cboField[4]);
    } catch (...) {
        // The sheet opens without levels to choose.
    }
    // Qt selects the first entry when an empty combo box is filled. Without this a level would
    // seem chosen while the hidden level id is still empty, and the save would go without it.
    cboField[4]->setCurrentIndex(-1);
    core::PlaceOnMainWindow(this);
    core::ShowClassSearchLogo(Image1);
}

core::ShownRecord frmAssess3::shownSheet(qint32 assessmentId) const
{
    // What the sheet writes: the assessment's columns but its state (a sheet of an
    // assessment reset or finalised meanwhile is refused outright) and its results.
    core::ShownRecord shown = core::ShownRecord::read(
        QStringLiteral("assessment"), QStringLiteral("Assessments"),
        QStringLiteral("AssessmentID"), assessmentId, {},
        {QStringLiteral("StudentID"), QStringLiteral("Date"), QStringLiteral("InstructorID"),
         QStringLiteral("LevelID"), QStringLiteral("Notes"), QStringLiteral("RenewalDate"),
         QStringLiteral("PassLevel"), QStringLiteral("ClassID"),
         QStringLiteral("CertificateComment")});
    // The criteria rows belong to the record too, so a changed tick counts as a change of the
    // assessment. The fixed order makes two readings of unchanged rows come out alike.
    shown.withRows(QStringLiteral("SELECT [Text], Attained FROM AssessCrit WHERE AssessmentID = ") +
                   QString::number(assessmentId) + QStringLiteral(" ORDER BY AssessCritID;"));
    // Takes the name from the box, so txtName must be filled before this method is called.
    shown.setName(txtName->text());
    return shown;
}

namespace {

// Tells the sheet's record the boxes of its columns, as they show now.
void takeSheetBoxes(core::ShownRecord &shown, frmAssess3 *w)
{
    // A new assessment has no record until its first save, so there is nothing to tie the boxes
    // to.
    if (!shown.isSet())
        return;
    // Pairs the columns the user can edit with their boxes. LevelID goes with the visible combo
    // box, not with the hidden id box. The other columns of shownSheet, such as ClassID, have no
    // box here.
    const std::pair<const char *, QWidget *> boxes[] = {{"Date", w->txtField[2]},
                                                        {"RenewalDate", w->txtField[6]},
                                                        {"LevelID", w->cboField[4]},
                                                        {"Notes", w->txtMemo[5]},
                                                        {"CertificateComment", w->txtMemo[11]}};
    for (const auto &[column, box] : boxes)
        shown.showsIn(QString::fromLatin1(column), box);
}

} // namespace

// Runs when the sheet is opened, and again from save when the user chooses to see the assessment
// as it is stored now.
void frmAssess3::LoadAssessment(qint32 AssessmentID, qint32 intEmpID, frmAssess2 *xf,
                                qint32 intClassID, qint32 intSID)
{
    m_caller = xf;
    // Dropped first, so that a load that stops early does not leave the record of an earlier one
    // behind.
    m_shown.clear();
    txtEmpID->setText(QString::number(intEmpID));
    m_classId = intClassID;
    try {
        // A new assessment gets just its student. m_openedState keeps its initial value and
        // m_shown stays unset, which later tells save that there is no earlier record.
        if (AssessmentID == 0) {
            txtAssessmentID->setText(QStringLiteral("0"));
            if (intSID < 1) {
                // The Code reason lets the sheet close without the question in onQueryUnload.
                unload(ui::CloseReason::Code);
                return;
            }
            txtField[1]->setText(QString::number(intSID));
            txtName->setText(imodStudents::GetStudentName(intSID));
            return;
        }
        txtAssessmentID->setText(QString::number(AssessmentID));
        const auto sheet = LoadSheet(AssessmentID);
        if (!sheet)
            return;
        m_openedState = sheet->processed;
        txtField[1]->setText(QString::number(sheet->studentId));
        txtName->setText(imodStudents::GetStudentName(sheet->studentId));
        m_shown = shownSheet(AssessmentID);
        txtMemo[5]->setPlainText(sheet->notes);
        txtField[2]->setText(sheet->date);
        txtField[6]->setText(sheet->renewalDate);
        // Must come before the stored criteria are listed: setting this text runs LoadCriteria at
        // once, which clears the list and adds the level's criteria unticked. Done later, it would
        // wipe the stored marks. Level 0 becomes an empty text, which means no level.
        txtField[4]->setText(sheet->levelId ? QString::number(sheet->levelId) : QString());
        // findText gives -1 when no entry matches, which shows no selection; the hidden id still
        // holds the stored level.
        cboField[4]->setCurrentIndex(
            cboField[4]->findText(Global::GetLevelDescription(sheet->levelId), Qt::MatchExactly));
        ui::showStoredText(txtMemo[11], sheet->comment);
        // Has to follow the filling of the boxes, since it records their present contents.
        takeSheetBoxes(m_shown, this);
        const QList<Criterion> stored = SheetCriteria(AssessmentID);
        // Stored results replace the list LoadCriteria made. With none stored, that list stays.
        if (!stored.isEmpty()) {
            lst->clear();
            for (const Criterion &c : stored) {
                auto *item = new QListWidgetItem(c.text, lst);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                // Qt draws the check box once an item has a check state, so an unticked criterion
                // needs Qt::Unchecked set explicitly.
                item->setCheckState(c.attained ? Qt::Checked : Qt::Unchecked);
            }
        }
    } catch (...) {
        // What could not be read stays empty.
    }
}

// Translates the chosen level name into its id and puts it in the hidden box; the change of that
// text then reloads the criteria. An empty choice clears both.
void frmAssess3::cboField_Click(int index)
{
    if (index != 4)
        return;
    const QString text = cboField[4]->currentText();
    txtField[4]->setText(text.isEmpty() ? QString()
                                        : QString::number(Global::GetLevelIdForName(text)));
}

// Rebuilds the list for the level in the hidden box. Ticks made for the previous level are lost,
// as are removals.
void frmAssess3::LoadCriteria()
{
    lst->clear();
    // toInt gives 0 for an empty or non-numeric text, so without a level the list stays empty.
    const qint32 level = txtField[4]->text().toInt();
    if (level == 0)
        return;
    try {
        for (const QString &name : LevelCriteria(level)) {
            auto *item = new QListWidgetItem(name, lst);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    } catch (...) {
        // The list keeps what was read.
    }
}

bool frmAssess3::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast, because only key events may be treated as a
    // QKeyEvent.
    if (watched == lst && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // takeItem removes the row but hands the item over to the caller, so it must be deleted
        // here. save collects what is left in the list, so a removed criterion is not passed on.
        if (QListWidgetItem *item = lst->currentItem())
            delete lst->takeItem(lst->row(item));
        // The key counts as handled even when no row is current, so the list widget never sees it.
        return true;
    }
    return ui::Form::eventFilter(watched, event);
}

// Gathers the boxes, checks the state, writes, then turns the outcome into a message. Both callers
// close the sheet only on true, so each refusal leaves it open.
bool frmAssess3::save()
{
    Sheet sheet;
    sheet.assessmentId = txtAssessmentID->text().toInt();
    sheet.studentId = txtField[1]->text().toInt();
    sheet.instructorId = txtEmpID->text().toInt();
    sheet.classId = m_classId;
    // Carries the state seen at opening, not the present one, so that SaveSheet can notice a
    // change.
    sheet.processed = m_openedState;
    sheet.levelId = txtField[4]->text().toInt();
    sheet.date = txtField[2]->text();
    sheet.renewalDate = txtField[6]->text();
    sheet.notes = txtMemo[5]->toPlainText();
    sheet.comment = txtMemo[11]->toPlainText();
    QList<Criterion> criteria;
    for (int i = 0; i < lst->count(); ++i)
        criteria.append({lst->item(i)->text(), lst->item(i)->checkState() == Qt::Checked});

    // Both start as success because either can be decided alone. If the check below finds another
    // state, result becomes StateChanged, the write is skipped, written stays Written, and the
    // switch gives the message.
    SheetSaveResult result = SheetSaveResult::Saved;
    core::ShownWrite written = core::ShownWrite::Written;
    try {
        // An assessment reset or finalised since the sheet was opened is refused before
        // anything is asked (SaveSheet checks its state again inside the write).
        if (sheet.assessmentId != 0) {
            // An assessment no longer found passes this check; its absence is reported by the
            // write, as Gone or Missing.
            const auto now = LoadSheet(sheet.assessmentId);
            if (now && now->processed != m_openedState)
                result = SheetSaveResult::StateChanged;
        }
        // The assessment and its results as shown are read again inside the write:
        // deleted, or saved from another sheet or workstation meanwhile, it is told, and
        // the user chooses to save over it or to see it as it is now.
        core::ShownRecord none;
        // A new assessment passes the empty record, as nothing stored was shown for it.
        if (result == SheetSaveResult::Saved)
            written = core::writeShown(sheet.assessmentId != 0 ? m_shown : none,
                                       core::ShownAction::Save, [&] {
                                           // Nothing kept of a run rolled back for a
                                           // question: the sheet is as it was shown.
                                           sheet.stored.clear();
                                           // The return value tells writeShown whether the save
                                           // succeeded, while result, captured by reference, keeps
                                           // the exact reason for the switch below.
                                           result = SaveSheet(sheet, criteria);
                                           return result == SheetSaveResult::Saved;
                                       });
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The assessment could not be saved; nothing was written. "
                                           "(Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    }
    if (written == core::ShownWrite::Gone)
        return false; // told; what was typed stays
    // The employee id from the sheet is passed on again, so the reload does not change who is
    // assessing. Student 0 does no harm, since the id is nonzero and the student comes from the
    // stored row.
    if (written == core::ShownWrite::Reload) {
        // Shown as stored now.
        LoadAssessment(sheet.assessmentId, sheet.instructorId, m_caller, m_classId, 0);
        return false;
    }
    switch (result) {
    case SheetSaveResult::BadDate:
        ui::Dialogs::msgBox(QStringLiteral("The date you entered is not in a valid format. A valid "
                                           "date is required before you proceed."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    case SheetSaveResult::BadExpiry:
        ui::Dialogs::msgBox(QStringLiteral("The expiry date you entered is not in a valid format"),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    case SheetSaveResult::NoLevel:
        ui::Dialogs::msgBox(QStringLiteral("Please select a level."), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return false;
    case SheetSaveResult::Missing:
        ui::Dialogs::msgBox(QStringLiteral("This assessment has been deleted elsewhere since the "
                                           "sheet was opened; nothing was saved."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    case SheetSaveResult::StateChanged:
        ui::Dialogs::msgBox(QStringLiteral("This assessment has been deleted, reset or finalised "
                                           "elsewhere since the sheet was opened; nothing was "
                                           "saved."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    case SheetSaveResult::Changed:
        ui::Dialogs::msgBox(QStringLiteral("This assessment has been saved from another sheet "
                                           "since this one was opened; nothing was saved, and "
                                           "the marks saved there are kept. Close this sheet and "
                                           "open the assessment again to change them."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return false;
    case SheetSaveResult::AlreadyAssessed:
        ui::Dialogs::msgBox(QStringLiteral("This student has been assessed in this class on "
                                           "another sheet or workstation since the list was "
                                           "shown; nothing was saved. The class's lists are "
                                           "filled again."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        // The pointer turns null when the class window is destroyed; isLoaded covers one that
        // still exists but has been closed.
        if (m_caller && m_caller->isLoaded()) {
            m_caller->cboClass_Click();
            m_caller->cboClass2_Click();
        }
        return false;
    case SheetSaveResult::Saved:
        break;
    }
    txtField[2]->setText(sheet.date);
    // A new sheet held 0 here. With the id from the saved sheet, another save addresses the same
    // assessment instead of adding one.
    txtAssessmentID->setText(QString::number(sheet.assessmentId));
    // After the first save of a new assessment this gives the next save something to compare with.
    if (!m_shown.isSet())
        m_shown = shownSheet(sheet.assessmentId);
    takeSheetBoxes(m_shown, this);
    return true;
}

void frmAssess3::refreshCaller()
{
    // The class window may have been closed while the sheet was open.
    if (!m_caller || !m_caller->isLoaded())
        return;
    // Shows the class window, then runs its own handlers for both class boxes so that its lists
    // are read again.
    m_caller->showForm();
    m_caller->cboClass_Click();
    m_caller->cboClass2_Click();
}

void frmAssess3::cmdOK_Click()
{
    if (!save())
        return;
    // Keeps the caller across unload, whatever that does to the member, and puts it back for
    // refreshCaller. The sheet's members are used after unload, so the object must outlive that
    // call.
    QPointer<frmAssess2> caller = m_caller;
    unload(ui::CloseReason::Code);
    m_caller = caller;
    refreshCaller();
}

void frmAssess3::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    // Closing from code, as cmdOK_Click does after saving, must not ask again. A close the base
    // class has cancelled needs no question either.
    if (cancel || reason == ui::CloseReason::Code)
        return;
    const int answer =
        ui::Dialogs::msgBox(QStringLiteral("Do you want to save this assessment?"),
                            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    if (answer == ui::vbCancel)
        cancel = true;
    else if (answer == ui::vbYes) {
        // A failed save cancels the closing, so what was typed is kept. Answering No takes neither
        // branch, and the sheet closes unsaved.
        if (save())
            refreshCaller();
        else
            cancel = true;
    }
}
