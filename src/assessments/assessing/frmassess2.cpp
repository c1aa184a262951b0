/*
 * Lists, for one class at a time, the students still to be assessed and the assessments still
 * open, and lets the employee assess, view, delete, finalise, place or remove them. LoadUp must
 * run after loading: it stores the program and employee, fills the instructor and day filters, and
 * from these LoadClassLists fills the two class boxes. Both boxes hold the same classes in the
 * same order and are kept on the same row, so either tab speaks for the class chosen. Actions take
 * their keys from the list entry, call imodAssessments to do the work, and mostly read the lists
 * again afterwards to show what is really stored.
 */
#include "frmassess2.h"

#include "assessments/imodassessments.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "frmassess3.h"
#include "frmassessfs.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace imodAssessments;

namespace {

// Serves both filters: it is the caption of the instructor entry with ID 0, and the day text that
// LoadClassLists turns into an empty day.
const QString All = QStringLiteral("(All)");

// Begins with a space because it is appended to a finished sentence: error 5 with the description
// "Disk full" gives " (Err#5 - Disk full)".
QString errorText(const core::ErrorInfo &error)
{
    return QStringLiteral(" (Err#") + QString::number(error.number) + QStringLiteral(" - ") +
           error.description + QLatin1Char(')');
}

// Reports a failure of a change made here; nothing of it was written.
void reportFailure(const QString &what)
{
    // The error is fetched here and not passed in, so this is called from inside a catch block,
    // while the exception is still being handled.
    ui::Dialogs::msgBox(what + errorText(core::currentError()), ui::vbExclamation,
                        QStringLiteral("Oops!"));
}

// An entry of the student lists keeps its keys: the StudentID as its item data and
// the AssessmentID (a placement's or an unfinalised assessment's; 0 for an enrolled
// student) beside it. The window acts on these, never on a number read from the text.
constexpr int AssessmentRole = Qt::UserRole + 1;

// The student lists are sorted, so a new entry may land on any row. The row that listAddItem gives
// back is the one to mark; marking the last row could put the AssessmentID on another student.
void addEntry(QListWidget *list, const StudentEntry &entry)
{
    const int row = core::listAddItem(list, entry.text, entry.studentId);
    list->item(row)->setData(AssessmentRole, entry.assessmentId);
}

// The chosen entry of the list; nothing when none is chosen.
std::optional<StudentEntry> chosenEntry(QListWidget *list)
{
    // The entry is returned as a copy, so callers can still use its text and keys after a message
    // box or after the list has been cleared and filled again.
    const QListWidgetItem *item = list->currentItem();
    if (!item)
        return std::nullopt;
    return StudentEntry{item->text(), core::listItemData(list, list->row(item)),
                        item->data(AssessmentRole).toInt()};
}

// Gives the ClassID of the chosen row, or 0 when no row is chosen, so callers can treat 0 as "no
// class". The cast lets const callers such as chosenClass() use listItemData; nothing in the box
// is changed.
qint32 classOf(const QComboBox *box)
{
    const int index = box->currentIndex();
    return index < 0 ? 0 : core::listItemData(const_cast<QComboBox *>(box), index);
}

// Builds one tab page: the top widgets in a row, the list below taking the spare room, and the
// buttons in a column at its right. The page starts without a parent and belongs to the tab widget
// once addTab is called. The widgets handed in were created with the window as parent, and the
// layout moves them under the page.
QWidget *page(std::initializer_list<QWidget *> top, QWidget *list,
              std::initializer_list<QPushButton *> buttons)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    auto *row = new QHBoxLayout;
    for (QWidget *t : top)
        row->addWidget(t);
    row->addStretch(1);
    layout->addLayout(row);
    auto *body = new QHBoxLayout;
    body->addWidget(list, 1);
    auto *column = new QVBoxLayout;
    for (QPushButton *b : buttons)
        column->addWidget(b);
    column->addStretch(1);
    body->addLayout(column);
    layout->addLayout(body, 1);
    return w;
}

} // namespace

// Builds the controls, the three tabs and the connections, but fills no list: what to show is
// known only when LoadUp is called.
frmAssess2::frmAssess2()
{
    setObjectName(QStringLiteral("frmAssess2"));
    setCaption(QStringLiteral("Assessing Students"));

    Image1 = core::NewLogoLabel(this);
    txtProgramID = new QLineEdit(this);
    txtProgramID->setObjectName(QStringLiteral("txtProgramID"));
    // The two hidden boxes carry IDs: frmAssess writes the program's, and LoadUp writes the
    // employee's, which openSheet reads back as a number.
    txtProgramID->hide();
    txtEmpID = new QLineEdit(this);
    txtEmpID->setObjectName(QStringLiteral("txtEmpID"));
    txtEmpID->hide();
    lblEmployee = new QLabel(this);
    lblEmployee->setObjectName(QStringLiteral("lblEmployee"));
    lblEmployee->setTextFormat(Qt::PlainText); // the employee's name, never markup
    cboInstructor = new QComboBox(this);
    cboInstructor->setObjectName(QStringLiteral("cboInstructor"));
    core::setListSorted(cboInstructor, true);
    cboDay = new QComboBox(this);
    cboDay->setObjectName(QStringLiteral("cboDay"));

    // Unlike the instructor box and the student lists, the class boxes are not set sorted. They
    // keep the order in which LoadClassLists adds the classes, the same for both, so a row number
    // means the same class in each. The two class handlers depend on this when they copy the index
    // across.
    cboClass = new QComboBox(this);
    cboClass->setObjectName(QStringLiteral("cboClass"));
    cboClass2 = new QComboBox(this);
    cboClass2->setObjectName(QStringLiteral("cboClass2"));
    // The classes arrive after the window is built and change with the filters, so the boxes
    // follow the width of their current contents.
    for (QComboBox *box : {cboClass, cboClass2})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lstStudents = new QListWidget(this);
    lstStudents->setObjectName(QStringLiteral("lstStudents"));
    core::setListSorted(lstStudents, true);
    lstStudents2 = new QListWidget(this);
    lstStudents2->setObjectName(QStringLiteral("lstStudents2"));
    core::setListSorted(lstStudents2, true);
    cmdAssess = ui::namedButton(QStringLiteral("Assess Student"), QStringLiteral("cmdAssess"), this);
    cmdAddStudent =
        ui::namedButton(QStringLiteral("Add Student"), QStringLiteral("cmdAddStudent"), this);
    cmdRemoveStudent =
        ui::namedButton(QStringLiteral("Remove Student"), QStringLiteral("cmdRemoveStudent"), this);
    cmdAssess2 =
        ui::namedButton(QStringLiteral("View Assessment"), QStringLiteral("cmdAssess2"), this);
    cmdDel = ui::namedButton(QStringLiteral("Delete Assessment"), QStringLiteral("cmdDel"), this);
    cmdFinalise = ui::namedButton(QStringLiteral("Finalise These Assessments"),
                                  QStringLiteral("cmdFinalise"), this);
    cmdOK = ui::namedButton(QStringLiteral("Close"), QStringLiteral("cmdOK"), this);

    tab = new QTabWidget(this);
    tab->setObjectName(QStringLiteral("tab"));
    auto *intro = new QWidget;
    auto *introLayout = new QVBoxLayout(intro);
    for (const char *line :
         {"The Assessing Students window allows you to easily input assessments for your students.",
          "There are 3 modes of assessment:",
          "- Unassessed:  these are students for which an assessment hasn't been entered.",
          "- Unfinalised:    these are assessments which are entered but may not be complete.",
          "- Finalised:       these are assessments which have been completed and cannot be "
          "changed.",
          "You can enter assessments for Unassessed Students and edit Unfinalised Assessments from "
          "this window. You can also finalise all of your assessments.",
          "It is important to note that Unfinalised Assessments still appear against the student's "
          "record, along with a note indicating that the assessment is unfinalised. So be careful "
          "to ensure that only accurate assessments are entered."})
        introLayout->addWidget(ui::wrappedLabel(QString::fromUtf8(line), intro));
    introLayout->addStretch(1);
    tab->addTab(intro, QStringLiteral("Introduction to Assessing"));
    tab->addTab(page({new QLabel(QStringLiteral("Select Class:"), this), cboClass}, lstStudents,
                     {cmdAssess, cmdAddStudent, cmdRemoveStudent}),
                QStringLiteral("Unassessed Students"));
    tab->addTab(page({new QLabel(QStringLiteral("Select Class:"), this), cboClass2}, lstStudents2,
                     {cmdAssess2, cmdDel, cmdFinalise}),
                QStringLiteral("Unfinalised Students"));

    auto *titles = new QVBoxLayout;
    titles->addWidget(ui::headingLabel(QStringLiteral("Assessing Students"), this));
    titles->addWidget(new QLabel(QStringLiteral("Global Assessment Details"), this));
    auto *filters = new QFormLayout;
    filters->addRow(QStringLiteral("Authorised By:"), lblEmployee);
    filters->addRow(QStringLiteral("Instructor:"), cboInstructor);
    filters->addRow(QStringLiteral("Show Day:"), cboDay);
    titles->addLayout(filters);
    auto *header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(Image1, 0, Qt::AlignTop);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(tab, 1);
    all->addLayout(buttons);

    // activated is sent when the user picks an entry, not when code calls setCurrentIndex. Filling
    // the boxes therefore starts no reload by itself, and code that moves a box must call the
    // matching handler. With currentIndexChanged instead, clearing and refilling the boxes would
    // reload the lists again and again.
    connect(cboInstructor, &QComboBox::activated, this, [this] { cboInstructor_Click(); });
    connect(cboDay, &QComboBox::activated, this, [this] { cboDay_Click(); });
    connect(cboClass, &QComboBox::activated, this, [this] { cboClass_Click(); });
    connect(cboClass2, &QComboBox::activated, this, [this] { cboClass2_Click(); });
    connect(lstStudents, &QListWidget::itemDoubleClicked, this, [this] { cmdAssess_Click(); });
    connect(lstStudents2, &QListWidget::itemDoubleClicked, this, [this] { cmdAssess2_Click(); });
    connect(cmdAssess, &QPushButton::clicked, this, &frmAssess2::cmdAssess_Click);
    connect(cmdAssess2, &QPushButton::clicked, this, &frmAssess2::cmdAssess2_Click);
    connect(cmdDel, &QPushButton::clicked, this, &frmAssess2::cmdDel_Click);
    connect(cmdFinalise, &QPushButton::clicked, this, &frmAssess2::cmdFinalise_Click);
    connect(cmdAddStudent, &QPushButton::clicked, this, &frmAssess2::cmdAddStudent_Click);
    connect(cmdRemoveStudent, &QPushButton::clicked, this, &frmAssess2::cmdRemoveStudent_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAssess2::cmdOK_Click);
}

void frmAssess2::onLoad()
{
    core::PlaceOnMainWindow(this);
    core::ShowClassSearchLogo(Image1);
}

// The order matters: the members are set first because LoadInstructorList reads them, and the
// class lists come last because they depend on the instructor and day boxes. If the days cannot be
// listed, the failure is reported and the classes are still loaded.
void frmAssess2::LoadUp(qint32 intProgramID, qint32 intEmpID, const QString &strEmpName,
                        bool boolAssessAll)
{
    txtEmpID->setText(QString::number(intEmpID));
    lblEmployee->setText(strEmpName);
    m_programId = intProgramID;
    m_empId = intEmpID;
    m_empName = strEmpName;
    m_assessAll = boolAssessAll;
    LoadInstructorList();
    try {
        imodGlobalSubs::FillDayCombo(cboDay, true, 0);
    } catch (...) {
        reportFailure(QStringLiteral("The days could not be listed."));
    }
    LoadClassLists();
}

void frmAssess2::LoadInstructorList()
{
    cboInstructor->clear();
    // Each entry keeps its InstructorID ("(All)" 0): namesakes are told apart.
    if (m_assessAll) {
        // Added before the query is tried, so the box still offers "(All)" when the instructors
        // cannot be read.
        core::listAddItem(cboInstructor, All, 0);
        try {
            for (const Employee &e : ProgramInstructors(m_programId))
                core::listAddItem(cboInstructor, e.name, e.instructorId);
        } catch (...) {
            const core::ErrorInfo error = core::currentError();
            ui::Dialogs::msgBox(
                QStringLiteral("There was an error when loading the instructor lists.\r\nErr#") +
                    QString::number(error.number) + QStringLiteral(" - ") + error.description +
                    QStringLiteral(".\r\nThe instructors may not display correctly."),
                ui::vbExclamation, QStringLiteral("Error loading instructor list"));
        }
    } else {
        // An employee without the right to every class gets his own name as the sole entry, so the
        // filter offers nothing else to choose.
        core::listAddItem(cboInstructor, m_empName, m_empId);
    }
    if (cboInstructor->count() > 0)
        cboInstructor->setCurrentIndex(0);
}

// Refills both class boxes from the program, day and instructor, then both student lists. It runs
// after each change of a filter, and the choice goes back to the first class each time.
void frmAssess2::LoadClassLists()
{
    ui::Hourglass hourglass;
    cboClass->clear();
    cboClass2->clear();
    // Without the right to every class, the employee's own ID is used whatever the box holds. With
    // it, the chosen entry's ID counts, and 0 means no restriction to one instructor.
    qint32 instructorId = m_empId;
    if (m_assessAll) {
        const int index = cboInstructor->currentIndex();
        instructorId = index < 0 ? 0 : core::listItemData(cboInstructor, index);
    }
    // An empty day asks for the classes of all days.
    const QString day = cboDay->currentText() == All ? QString() : cboDay->currentText();
    // Declared outside the try so that a failed query leaves it empty: the loop below then adds
    // nothing, and both boxes and both lists end up empty instead of showing the former program's
    // classes.
    QList<ClassEntry> classes;
    try {
        // An employee of no instructor row (ID 0) has no class of his own.
        if (m_assessAll || m_empId != 0)
            classes = ClassList(m_programId, day, instructorId);
    } catch (...) {
        reportFailure(QStringLiteral("The classes could not be listed."));
    }
    for (const ClassEntry &c : classes) {
        core::listAddItem(cboClass, c.caption, c.classId);
        core::listAddItem(cboClass2, c.caption, c.classId);
    }
    if (cboClass->count() > 0) {
        cboClass->setCurrentIndex(0);
        cboClass2->setCurrentIndex(0);
    }
    // Without a class both lists are empty, so that nothing acts on a class no
    // longer shown.
    cboClass_Click();
    // Needed as well as the call before it: both boxes already stand on the same row, so
    // cboClass_Click finds nothing to move and does not load the second list.
    cboClass2_Click();
}

qint32 frmAssess2::chosenClass() const
{
    return classOf(cboClass);
}

// Fills the unassessed list, then brings the other tab along. Say both boxes are on row 0 and the
// user picks row 2 here: this list is loaded, cboClass2 is set to 2, and its handler loads the
// other list. That handler finds the two rows equal and stops.
void frmAssess2::cboClass_Click()
{
    lstStudents->clear();
    // Class ID 0 means no class is chosen; the list just cleared then stays empty.
    if (const qint32 cls = classOf(cboClass)) {
        try {
            for (const StudentEntry &entry : UnassessedStudents(cls))
                addEntry(lstStudents, entry);
        } catch (...) {
            reportFailure(QStringLiteral("The unassessed students could not be listed."));
        }
    }
    if (cboClass2->currentIndex() != cboClass->currentIndex()) {
        // The index must be set before the handler is called. The handlers call each other while
        // the rows differ, so the other order would never end.
        cboClass2->setCurrentIndex(cboClass->currentIndex());
        cboClass2_Click();
    }
}

// The mirror of cboClass_Click for the unfinalised list. A failed query is reported and leaves
// this list empty, but the other box is still brought to the same class.
void frmAssess2::cboClass2_Click()
{
    lstStudents2->clear();
    if (const qint32 cls = classOf(cboClass2)) {
        try {
            for (const StudentEntry &entry : UnfinalisedAssessments(cls))
                addEntry(lstStudents2, entry);
        } catch (...) {
            reportFailure(QStringLiteral("The unfinalised assessments could not be listed."));
        }
    }
    if (cboClass->currentIndex() != cboClass2->currentIndex()) {
        cboClass->setCurrentIndex(cboClass2->currentIndex());
        cboClass_Click();
    }
}

void frmAssess2::cboInstructor_Click()
{
    LoadClassLists();
}

void frmAssess2::cboDay_Click()
{
    LoadClassLists();
}

// Award Levels are asked for first, since the criteria are entered for levels and the second
// message would mislead when there are none. Errors of the two queries are not caught here, so
// callers need to call this inside their own try.
bool frmAssess2::canAssess()
{
    if (!AnyLevels()) {
        ui::Dialogs::msgBox(QStringLiteral("There are no Award Levels. You need to enter your Award "
                                           "Levels before you can assess students."),
                            ui::vbCritical, QStringLiteral("Big Problem"));
        return false;
    }
    if (!AnyCriteria()) {
        ui::Dialogs::msgBox(QStringLiteral("There are no criterion to assess students on. You need "
                                           "to enter competencies for Award Levels before you can "
                                           "assess students."),
                            ui::vbCritical, QStringLiteral("Big Problem"));
        return false;
    }
    return true;
}

// Exactly one of the two IDs is meaningful: cmdAssess_Click passes 0 and the student,
// cmdAssess2_Click the assessment and 0. Each call creates a sheet of its own, unlike the shared
// search window of cmdAddStudent_Click. Errors pass on to the caller, which reports them.
void frmAssess2::openSheet(qint32 assessmentId, qint32 studentId)
{
    auto *sheet = ui::Forms::create<frmAssess3>();
    sheet->load();
    sheet->LoadAssessment(assessmentId, txtEmpID->text().toInt(), this, classOf(cboClass2),
                          studentId);
    // The sheet may no longer be loaded after LoadAssessment; it is shown only if it still is.
    if (sheet->isLoaded())
        sheet->showForm();
}

// Puts the entry into the list without reading the class again, so it must belong to the class now
// shown. Its AssessmentID is kept with it, and cmdRemoveStudent_Click needs that to tell a
// placement from an enrolment.
void frmAssess2::addPlacedStudent(const StudentEntry &entry)
{
    addEntry(lstStudents, entry);
}

void frmAssess2::cmdAssess_Click()
{
    const auto entry = chosenEntry(lstStudents);
    // Asking cboClass2 on the unassessed tab is sound because the two boxes stand on the same row;
    // openSheet takes the class from that box too.
    if (!entry || classOf(cboClass2) == 0)
        return;
    try {
        if (!canAssess())
            return;
        // A student placed for assessment is assessed while his placement is there.
        const qint32 student = entry->assessmentId != 0
                                   ? GetAssessmentStudentID(entry->assessmentId)
                                   : entry->studentId;
        // For an enrolled student, AssessmentID 0 and StudentID 42 lead to openSheet(0, 42). For a
        // placement with AssessmentID 7, the student is looked up from record 7 at this moment,
        // not taken from the list, and a result of 0 or less opens no sheet.
        if (student > 0)
            openSheet(0, student);
    } catch (...) {
        reportFailure(QStringLiteral("The assessment sheet could not be opened."));
    }
}

void frmAssess2::cmdAssess2_Click()
{
    const auto entry = chosenEntry(lstStudents2);
    if (!entry || classOf(cboClass2) == 0)
        return;
    try {
        // The assessment's ID alone identifies what to open, so the student is passed as 0.
        if (canAssess())
            openSheet(entry->assessmentId, 0);
    } catch (...) {
        reportFailure(QStringLiteral("The assessment sheet could not be opened."));
    }
}

void frmAssess2::cmdDel_Click()
{
    const auto entry = chosenEntry(lstStudents2);
    if (!entry)
        return;
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to delete the assessment for ") +
                                entry->text + QLatin1Char('?'),
                            ui::vbYesNo | ui::vbQuestion,
                            QStringLiteral("Just making sure...")) != ui::vbYes)
        return;
    try {
        // The outcome is decided when the record is reset, not from the list, which may be out of
        // date: the assessment can have disappeared or been finalised since it was filled. Success
        // needs no message, as the refilled lists show it.
        switch (ResetAssessment(entry->assessmentId)) {
        case ResetResult::Reset: break;
        case ResetResult::Missing:
            ui::Dialogs::msgBox(QStringLiteral("The assessment record could not be located. Delete "
                                               "operation failed."),
                                ui::vbCritical, QStringLiteral("Oops!"));
            break;
        case ResetResult::Finalised:
            ui::Dialogs::msgBox(QStringLiteral("This assessment has been finalised since the list "
                                               "was shown and can no longer be deleted. Nothing "
                                               "was changed."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            break;
        }
    } catch (...) {
        reportFailure(QStringLiteral("The assessment could not be deleted; nothing was changed."));
    }
    // Both lists are read again whatever the outcome, since a student whose assessment is gone may
    // belong among the unassessed again. The boxes are on the same row, so each call reloads just
    // its own list.
    cboClass2_Click();
    cboClass_Click();
}

// Finalises what the user sees listed, all or nothing. The IDs on the list are handed to
// FinaliseClass together with the class, so an assessment entered elsewhere since the list was
// filled is not among those the user agreed to.
void frmAssess2::cmdFinalise_Click()
{
    const qint32 cls = classOf(cboClass2);
    if (cls == 0)
        return;
    if (ui::Dialogs::msgBox(
            QStringLiteral("Finalising These Assessments will permanently attach them to the student "
                           "records. You will not be able to edit these assessments after they have "
                           "been finalised. Are you sure you want to finalise these your "
                           "assessments?"),
            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Careful...")) != ui::vbYes) {
        ui::Dialogs::msgBox(QStringLiteral("Your assessments were not finalised."),
                            ui::vbInformation, QStringLiteral("It's Okay"));
        return;
    }
    // The assessments listed are those finalised: each is read again with the write.
    QList<qint32> listed;
    // Keeps each entry's text by its AssessmentID, because the list is refilled before the message
    // below has to name one of them.
    QHash<qint32, QString> entries;
    for (int i = 0; i < lstStudents2->count(); ++i) {
        const qint32 id = lstStudents2->item(i)->data(AssessmentRole).toInt();
        listed << id;
        entries.insert(id, lstStudents2->item(i)->text());
    }
    FinaliseOutcome done;
    try {
        done = FinaliseClass(cls, listed);
    } catch (...) {
        reportFailure(QStringLiteral("The assessments could not be finalised; nothing was "
                                     "changed."));
        // The list is refilled after a failure too, and the return keeps the completion message
        // from appearing.
        cboClass2_Click();
        return;
    }
    cboClass2_Click();
    // A value other than 0 is the AssessmentID that stopped the whole operation. With 11 and 12
    // listed and 12 deleted elsewhere, changed is 12, the message names the text saved for 12, and
    // 11 is not finalised either.
    if (done.changed != 0) {
        ui::Dialogs::msgBox(QStringLiteral("The assessment of ") + entries.value(done.changed) +
                                QStringLiteral(" was finalised, deleted or changed on another "
                                               "workstation since the list was shown, so no "
                                               "assessment was finalised. The list is filled "
                                               "again."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    ui::Dialogs::msgBox(QStringLiteral("Finalisation operation complete."), ui::vbInformation,
                        QStringLiteral("All finished!"));
}

void frmAssess2::cmdAddStudent_Click()
{
    // A student can be placed only in a class, so without one the search window does not open.
    if (chosenClass() == 0)
        return;
    ui::Forms::shared<frmAssessFS>()->showForm();
}

// Takes back a placement; an enrolment cannot be undone from here. The entry's AssessmentID
// decides which it is: 0 is an enrolled student and ends in a message, while any other value is
// the placement to remove.
void frmAssess2::cmdRemoveStudent_Click()
{
    const auto entry = chosenEntry(lstStudents);
    if (!entry)
        return;
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to remove ") + entry->text +
                                QStringLiteral(" from this class for assessment purposes?"),
                            ui::vbYesNo | ui::vbQuestion,
                            QStringLiteral("Just making sure")) != ui::vbYes)
        return;
    // An enrolled student's entry has no placement behind it.
    if (entry->assessmentId == 0) {
        ui::Dialogs::msgBox(QStringLiteral("This student cannot be removed from the class for "
                                           "assessment purposes because they are enrolled in the "
                                           "class."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    try {
        // False is not an error but means that no placement was left to remove, so the user is
        // told so instead of getting a failure message.
        if (!RemovePlacedStudent(entry->assessmentId))
            // Removed or assessed on another workstation since the list was filled.
            core::TellListEntryGone(QStringLiteral("placement"), entry->text);
    } catch (...) {
        reportFailure(QStringLiteral("The student could not be removed; nothing was changed."));
    }
    // Runs after success, a vanished placement and a failure alike, so an entry that is no longer
    // valid does not stay in the list.
    cboClass_Click();
}

void frmAssess2::cmdOK_Click()
{
    unload(ui::CloseReason::Code);
}
