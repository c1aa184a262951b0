/*
 * Builds and runs three small dialogs that change a class's program, its instructors, and its
 * location or activity. A shared builder makes the heading, the current value, the list and the
 * buttons; each constructor takes these parts over into its own fields and adds the button row
 * last. LoadUp hands the dialog its class view, and Save puts the choice into that view's fields,
 * unloads the dialog and brings the view forward. The view is held in a QPointer, which turns null
 * when the view is destroyed, so each Save tests it before use.
 */
#include "changedialogs.h"

#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "frmviewclass.h"
#include "platform/jet/recordset.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/twips.h"
#include "platform/vb/convert.h"
#include "timetable/programs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs one step and drops whatever it throws, without a message, so that the steps after it still
// run. What the step did before it failed stays: a list may be left partly filled.
template <class F> void changeDialogStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// The two column positions belong to the caller's statement: in both instructor statements here, 1
// is the first name and 2 the last name.
QString changeDialogFullName(jet::Recordset &rs, int first, int last)
{
    return vb::CStr(rs.value(first)) + QLatin1Char(' ') + vb::CStr(rs.value(last));
}

// The heading, the current value and the list, with Save and Cancel below.
struct ChangeDialogParts
{
    // newCaption is null when the dialog asked for no such caption; the list then exists but
    // stands in no layout.
    QLabel *heading, *currentCaption, *current, *newCaption;
    QComboBox *list;
    QPushButton *ok, *close;
    QGridLayout *grid;
    QVBoxLayout *outer;
};

// Leaves the button row out: a vertical layout stacks its items in the order they are added, and a
// dialog may still want rows of its own above the buttons.
ChangeDialogParts makeChangeDialog(ui::Form *form, const QString &title, const QString &currentCaption,
                                   const QString &newCaption)
{
    ChangeDialogParts p{};
    form->setCaption(title);
    p.outer = new QVBoxLayout(form);
    p.heading = ui::headingLabel(title, form);
    p.outer->addWidget(p.heading);
    p.grid = new QGridLayout;
    p.currentCaption = new QLabel(currentCaption, form);
    p.current = new QLabel(form);
    p.current->setObjectName(QStringLiteral("lblCurrent"));
    // Names from the data file: shown as written, never as markup.
    p.current->setTextFormat(Qt::PlainText);
    p.grid->addWidget(p.currentCaption, 0, 0);
    p.grid->addWidget(p.current, 0, 1);
    // Without a caption the list gets no grid row either. The instructor dialog uses this and
    // replaces the list by rows of its own.
    p.newCaption = newCaption.isEmpty() ? nullptr : new QLabel(newCaption, form);
    p.list = new QComboBox(form);
    if (p.newCaption) {
        p.grid->addWidget(p.newCaption, 1, 0);
        p.grid->addWidget(p.list, 1, 1);
    }
    p.outer->addLayout(p.grid);
    p.ok = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), form);
    p.close = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), form);
    form->setDefaultButton(p.ok);
    form->setCancelButton(p.close);
    return p;
}

// Call it after everything else has gone into the outer layout, or the buttons end up above the
// later items.
void addChangeDialogButtons(const ChangeDialogParts &p)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(p.ok);
    buttons->addWidget(p.close);
    p.outer->addLayout(buttons);
}

void bringClassViewForward(frmViewClass *view)
{
    // Null when the class view was closed while the dialog stood open.
    if (!view)
        return;
    view->showForm();
    view->raise();
    view->activateWindow();
}

} // namespace

// --- Program.

frmChangeProg::frmChangeProg()
{
    setObjectName(QStringLiteral("frmChangeProg"));
    const ChangeDialogParts p = makeChangeDialog(this, QStringLiteral("Change Program"),
                                                 QStringLiteral("Current Program:"),
                                                 QStringLiteral("New Program:"));
    lblCurrent = p.current;
    // Kept under index 1, the index the other methods of this class use; there is no element 0.
    cboField.add(1, p.list);
    cmdOK = p.ok;
    cmdClose = p.close;
    addChangeDialogButtons(p);
    resize(ui::twipsToPixels(5000), ui::twipsToPixels(2200));
    connect(cmdOK, &QPushButton::clicked, this, &frmChangeProg::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmChangeProg::cmdClose_Click);
}

void frmChangeProg::onLoad()
{
    // Placing and filling are separate steps, so a failed placement still leaves a filled list.
    changeDialogStep([this] { core::PlaceOnMainWindow(this); });
    changeDialogStep([this] {
        imodPrograms::FillProgramCombo(cboField[1], true);
        // Item data 0 is the program id of a one-off enrolment; Save reads it back and tests for
        // it.
        core::listAddItem(cboField[1], QStringLiteral("One-off Enrolment"), 0);
        // No entry is chosen at first, so Save does nothing until the user picks one.
        cboField[1]->setCurrentIndex(-1);
    });
}

void frmChangeProg::LoadUp(frmViewClass *xf)
{
    // The window is shared, so each opening replaces the view the last one worked for.
    m_xf = xf;
}

void frmChangeProg::cmdOK_Click()
{
    QComboBox *list = cboField[1];
    // Nothing chosen: nothing to change.
    if (list->currentIndex() < 0)
        return;
    const qint32 id = core::listItemData(list, list->currentIndex());
    const QString text = list->currentText();
    // A local copy, so that the view can still be brought forward after unload() without reading
    // the dialog's members.
    frmViewClass *view = m_xf;
    // With the view gone or the program unchanged there is nothing to set, and Save acts as Cancel
    // does.
    if (!view || id == view->ClassProgram()) {
        cmdClose_Click();
        return;
    }
    // Only a change to one-off is asked about. The second button, No, is the default, and
    // answering No leaves the dialog open with its choice.
    if (id == 0 &&
        ui::Dialogs::msgBox(
            QStringLiteral("Are you sure you want to change this class to a one-off enrolment?"),
            ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2,
            QStringLiteral("Change to One-Off Enrolment")) == ui::vbNo)
        return;
    // Id, text and one-off flag are set together before the two follow-up steps, so that these
    // find the view already on its new program.
    view->setClassProgram(id);
    view->txtProgram->setText(text);
    view->OOE = id == 0;
    // Each follow-up step is guarded on its own: if one fails, the other still runs and the dialog
    // still closes.
    changeDialogStep([view] { view->FixForOOE(); });
    changeDialogStep([view] { view->DisplayNumberOfSessions(); });
    unload();
    bringClassViewForward(view);
}

void frmChangeProg::cmdClose_Click()
{
    unload();
}

// --- Instructors.

frmChangeInst::frmChangeInst()
{
    setObjectName(QStringLiteral("frmChangeInst"));
    const ChangeDialogParts p = makeChangeDialog(this, QStringLiteral("Change Instructor"),
                                                 QStringLiteral("Current Instructor(s):"), {});
    lblTop = p.heading;
    lblTop->setObjectName(QStringLiteral("lblTop"));
    lblCurrent = p.current;
    lblCurrent->setText(QStringLiteral("Instructor TBA"));
    // The builder's single list is not used here; addRow makes one list per instructor instead.
    // Deleting it keeps it from lying loose on the form, and p.list must not be used after this.
    delete p.list;
    p.outer->addWidget(new QLabel(QStringLiteral("Instructors for this Class Are:"), this));
    // The rows live in a widget of their own, so rows added later stay above the buttons.
    m_rows = new QWidget(this);
    auto *rows = new QGridLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setVerticalSpacing(0);
    p.outer->addWidget(m_rows);
    cmdOK = p.ok;
    cmdClose = p.close;
    addChangeDialogButtons(p);
    // The first row is blank. LoadUp fills it with the first instructor, or leaves it for the
    // user.
    addRow();
    resize(ui::twipsToPixels(5000), ui::twipsToPixels(2600));
    connect(cmdOK, &QPushButton::clicked, this, &frmChangeInst::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmChangeInst::cmdClose_Click);
}

void frmChangeInst::onLoad()
{
    changeDialogStep([this] { core::PlaceOnMainWindow(this); });
}

void frmChangeInst::LoadInstructorList(QComboBox *list)
{
    core::listClear(list);
    // Entry 0 is blank with id 0, so index 0 means "no instructor" to the other methods. It is
    // added before the read, so a failing statement still leaves it in the list.
    core::listAddItem(list, QString(), 0);
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral(
        "SELECT Instructors.InstructorID, Students.[First Name], Students.[Last Name], "
        "Students.[Date of Birth], Students.Address, Students.City, Students.State, "
        "Students.Postcode, Students.[Home Phone], Students.[Work Phone], Students.[Mobile Phone], "
        "Students.[Email Address], Students.Notes, Students.Gender, Instructors.UserID, "
        "Students.Student, Students.Employee, Students.Vendor, Students.Special, "
        "Students.InternalNotes, Students.StaffNotes, Instructors.StudentID FROM Students INNER "
        "JOIN Instructors ON Students.StudentID = Instructors.StudentID;"));
    for (; !rs->eof(); rs->moveNext())
        core::listAddItem(list, changeDialogFullName(*rs, 1, 2), vb::CLng(rs->value(0)));
}

void frmChangeInst::addRow()
{
    // The count before adding is the new row's index, from 0, while its label counts from 1: the
    // row with index 0 reads "Instructor 1:".
    const int n = cboField.count();
    auto *rows = static_cast<QGridLayout *>(m_rows->layout());
    auto *label = lblField.add(n, new QLabel(QStringLiteral("Instructor %1:").arg(n + 1), m_rows));
    auto *list = cboField.add(n, new QComboBox(m_rows));
    label->setFixedHeight(ui::twipsToPixels(360));
    list->setFixedHeight(ui::twipsToPixels(360));
    rows->addWidget(label, n, 0);
    rows->addWidget(list, n, 1);
    rows->setColumnStretch(1, 1);
    changeDialogStep([&] { LoadInstructorList(list); });
    // Setting the index in code does not emit `activated`, so cboField_Click does not run and the
    // empty Tag has to be set here.
    list->setCurrentIndex(0);
    list->setProperty("Tag", QString());
    // n is captured by value, so each list keeps reporting its own row however many rows follow.
    connect(list, &QComboBox::activated, this, [this, n] { cboField_Click(n); });
    // Qt keeps a child hidden when it is added to a parent that is already visible, so a row added
    // later must be shown explicitly.
    label->show();
    list->show();
    // The frame in the main window grows with the window, or the rows would squeeze the rest.
    if (n > 0)
        resizeClient(QSize(width(), height() + ui::twipsToPixels(360)));
}

void frmChangeInst::chooseInstructor(QComboBox *list, qint32 instructorId)
{
    // An instructor who is not in the list gives -1, and the row falls back to the blank entry.
    const int at = list->findData(QVariant::fromValue(qlonglong(instructorId)));
    list->setCurrentIndex(at < 0 ? 0 : at);
}

// Fills one row per link and adds the next blank row by hand. A class with instructors 4 and 9
// gets 4 in row 0, 9 in row 1 and a blank row 2. m_grow must still be false meanwhile: otherwise
// cboField_Click would add a row as well as the addRow call below, and a blank row would stand
// between the instructors.
void frmChangeInst::LoadUp(frmViewClass *xf, qint32 intClassID)
{
    QString current;
    if (intClassID != 0) {
        changeDialogStep([&] {
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral(
                    "SELECT InstructorLink.InstructorID, Students.[First Name], Students.[Last "
                    "Name] FROM Students INNER JOIN (InstructorLink INNER JOIN Instructors ON "
                    "InstructorLink.InstructorID = Instructors.InstructorID) ON Students.StudentID "
                    "= Instructors.StudentID WHERE (((InstructorLink.ClassID)=") +
                Global::SqlNumber(intClassID) +
                QStringLiteral(")) ORDER BY InstructorLink.InstructorID;"));
            for (; !rs->eof(); rs->moveNext()) {
                const qint32 id = vb::CLng(rs->value(0));
                m_shownIds << id;
                QComboBox *last = cboField[cboField.ubound()];
                chooseInstructor(last, id);
                // Called by hand because choosing in code emits no `activated`; without it the
                // row's Tag would stay empty and Save would skip the instructor.
                cboField_Click(cboField.ubound());
                current += changeDialogFullName(*rs, 1, 2) + QStringLiteral(" and ");
                addRow();
            }
        });
    } else {
        // Ends in " and " like the names built above, so that the same cut serves both.
        current = QStringLiteral("Instructor TBA and ");
    }
    // Drops the last " and ", five characters: "Ann Lee and Bo Ray and " becomes "Ann Lee and Bo
    // Ray". A class without links leaves the label empty.
    lblCurrent->setText(current.isEmpty() ? QString() : current.left(current.size() - 5));
    // From here on the user's choices add rows.
    m_grow = true;
    m_xf = xf;
}

void frmChangeInst::cboField_Click(int index)
{
    QComboBox *list = cboField[index];
    // The entry's own InstructorID: two instructors of one name stay two.
    const qint32 id = list->currentIndex() > 0 ? core::listItemData(list, list->currentIndex()) : 0;
    // The Tag holds the chosen id as text and is empty for a blank row. Save goes by the Tag, not
    // by the list's index.
    list->setProperty("Tag", list->currentText().isEmpty() ? QString() : QString::number(id));
    if (!m_grow)
        return;
    // Off while a row is added, so that a call arriving meanwhile only sets its Tag. A row is
    // added only when the last one is filled, which keeps one blank row at the end; a choice in an
    // earlier row adds none.
    m_grow = false;
    if (!cboField[cboField.ubound()]->currentText().isEmpty())
        addRow();
    m_grow = true;
}

void frmChangeInst::cmdOK_Click()
{
    // One place per row and one spare, all 0. Rows holding 4, blank, 9 and the last blank give {4,
    // 0, 9, 0, 0}, so whoever takes the list must pass over the zeros.
    QList<qint32> ids(cboField.count() + 1, 0);
    QString names;
    QHash<qint32, QString> named;
    for (int i : cboField.indexes()) {
        const QString tag = cboField[i]->property("Tag").toString();
        if (tag.isEmpty())
            continue;
        ids[i] = tag.toInt();
        names += QStringLiteral(" and ") + cboField[i]->currentText();
        // Keyed by id, so an instructor chosen in two rows has one entry here although the id
        // stands twice in ids.
        named.insert(ids[i], cboField[i]->currentText());
    }
    frmViewClass *view = m_xf;
    if (view) {
        // The box showed the links the file held when it opened: the user changed those.
        view->ChangeClassInstructors(ids, m_shownIds, named);
        // Cuts the leading " and ". With no instructor chosen the text becomes empty.
        view->txtInstructor->setText(names.mid(5));
    }
    unload();
    bringClassViewForward(view);
}

void frmChangeInst::cmdClose_Click()
{
    unload();
}

// --- Location and activity.

frmChangePArea::frmChangePArea()
{
    setObjectName(QStringLiteral("frmChangePArea"));
    const ChangeDialogParts p = makeChangeDialog(this, QStringLiteral("Change Location"),
                                                 QStringLiteral("Current Location:"),
                                                 QStringLiteral("New Location:"));
    Label2 = p.heading;
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = p.currentCaption;
    Label3->setObjectName(QStringLiteral("Label3"));
    Label1 = p.newCaption;
    Label1->setObjectName(QStringLiteral("Label1"));
    lblCurrent = p.current;
    cboField.add(1, p.list);
    // Never shown: it carries the chosen location's id from cboField_Click to Save.
    auto *area = txtField.add(0, new QLineEdit(this));
    area->hide();
    cmdOK = p.ok;
    cmdClose = p.close;
    addChangeDialogButtons(p);
    resize(ui::twipsToPixels(5000), ui::twipsToPixels(2200));
    // `activated` comes from the user's choice only, so filling the list in LoadUp starts no id
    // lookup.
    connect(p.list, &QComboBox::activated, this, &frmChangePArea::cboField_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmChangePArea::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmChangePArea::cmdClose_Click);
}

void frmChangePArea::onLoad()
{
    changeDialogStep([this] { core::PlaceOnMainWindow(this); });
}

// The mode is both the word in the captions and the switch for the list, so it must be exactly
// "Location" or "Activity". Another text still shows in the captions but leaves the list empty.
void frmChangePArea::LoadUp(frmViewClass *xf, const QString &strCaption, const QString &strMode)
{
    lblCurrent->setText(strCaption);
    m_xf = xf;
    m_strMode = strMode;
    setCaption(QStringLiteral("Change ") + strMode);
    Label2->setText(QStringLiteral("Change ") + strMode);
    Label3->setText(QStringLiteral("Current ") + strMode + QLatin1Char(':'));
    Label1->setText(QStringLiteral("New ") + strMode + QLatin1Char(':'));
    // A window opened again keeps only the names of its present mode.
    QComboBox *list = cboField[1];
    core::listClear(list);
    // Cleared with the list, so that an id from an earlier opening cannot go with a name chosen
    // now.
    txtField[0]->clear();
    QString sql;
    if (strMode == QLatin1String("Location"))
        sql = QStringLiteral("SELECT AreaName FROM PoolAreas;");
    else if (strMode == QLatin1String("Activity"))
        sql = QStringLiteral("SELECT ActivityName FROM Activities;");
    if (!sql.isEmpty())
        changeDialogStep([&] {
            auto rs = irecObjectCode::OpenRecordset(sql);
            // Only names go into the list. The id of a location is looked up by its name when it
            // is chosen.
            for (; !rs->eof(); rs->moveNext())
                core::listAddItem(list, vb::CStr(rs->value(0)));
        });
    list->setCurrentIndex(-1);
}

void frmChangePArea::cboField_Click(int)
{
    // An activity is handed to the class view by name and needs no id.
    if (m_strMode != QLatin1String("Location"))
        return;
    changeDialogStep([this] {
        txtField[0]->setText(QString::number(Global::GetPoolAreaId(cboField[1]->currentText())));
    });
}

void frmChangePArea::cmdOK_Click()
{
    QComboBox *list = cboField[1];
    const QString chosen = list->currentText();
    if (chosen.isEmpty() || list->currentIndex() < 0) {
        ui::Dialogs::msgBox(QStringLiteral("You must select a valid ") + m_strMode +
                                QStringLiteral(" to continue."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // Choosing the name already shown changes nothing and closes the dialog as Cancel does.
    if (chosen == lblCurrent->text()) {
        cmdClose_Click();
        return;
    }
    frmViewClass *view = m_xf;
    // An activity sets one field of the view, its name. A location sets two: the id in field 14
    // and the name in the label.
    if (m_strMode != QLatin1String("Location")) {
        if (view)
            view->txtField[17]->setText(chosen);
    } else {
        // Without an id nothing is set and the dialog stays open.
        if (txtField[0]->text().isEmpty())
            return;
        if (view) {
            view->txtField[14]->setText(txtField[0]->text());
            view->lblPoolArea->setText(chosen);
        }
    }
    unload();
    bringClassViewForward(view);
}

void frmChangePArea::cmdClose_Click()
{
    unload();
}
