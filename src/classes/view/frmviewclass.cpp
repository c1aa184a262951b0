/*
 * Builds and fills the window that shows one class, with its details in boxes and its student
 * lists, attendance, notes and assessments on tabs. The constructor creates everything locked,
 * onLoad fills the choice lists and shapes the grids, and LoadOps then reads according to the mode
 * held as text in ViewClassMode, so the mode and the lists must be ready before it runs.
 * txtField[0] holds the loaded class's id, and the list loaders take their class from it. While
 * m_heldWarnings is set, messages are collected there, because no dialog may open while the data
 * file is held.
 */
#include "frmviewclass.h"

#include "classsave.h"

#include "classview.h"
#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "enrolments/attendance.h"
#include "enrolments/attendancekey.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/calendar.h"
#include "platform/ui/color.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/timer.h"
#include "platform/ui/twips.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using ui::twipsToPixels;

// The background of the locked details in view mode (&H00F7DFD6&).
const QColor LockedColor = ui::fromVbColor(0xF7DFD6);

QString shortApp()
{
    return Global::CentreSettings().ShortAppName();
}

// Gives the one-line form used inside the messages below: error 383 reads "Err#383 - " followed by
// its description.
QString errLine(const core::ErrorInfo &e)
{
    return QStringLiteral("Err#") + QString::number(e.number) + QStringLiteral(" - ") +
           e.description;
}

// Null is tested first, so only a real value is converted to text. A number 0 becomes "0" and
// counts as filled in, which is why a class that costs nothing raises no "No Price" warning.
bool isEmpty(const QVariant &v)
{
    return v.isNull() || vb::CStr(v).isEmpty();
}

// A combo box that keeps its entry while locked, as a locked combo does: no
// typing, no list, no wheel.
class LockFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    // Works from the "locked" property that lock() sets and setDetailLocked() clears, so the
    // filter can stay installed for good. A widget that never had the property gives an invalid
    // value, which reads as false and lets the event through. It watches the combo itself; the
    // line edit inside an editable combo is a separate widget, which lock() makes read-only.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->property("locked").toBool())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

// Sets the property LockFilter looks at and makes the text read-only, rather than disabling the
// widget, so its contents stay readable and can still be selected in a line edit. A combo without
// a line edit has nothing to make read-only and depends on LockFilter alone.
void lock(QWidget *w, const QColor &colour)
{
    w->setProperty("locked", true);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setReadOnly(true);
    else if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        combo->lineEdit()->setReadOnly(true);
    QPalette p = w->palette();
    // Both roles are set because a line edit paints its background from Base and a drop-down combo
    // commonly from Button; with one of them left out, some locked boxes would keep their ordinary
    // colour.
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel *plainLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    // Names and places from the data file: shown as stored, never as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The fixed columns are taken away so that column 0 is a data column like the others, which the
// loaders rely on when they write cells by position from 0.
ui::FlexGrid *newGrid(const char *name, QWidget *parent)
{
    auto *g = new ui::FlexGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setFixedCols(0);
    return g;
}

// Adds a line at the end of a student grid and makes it current.
void addLine(ui::FlexGrid *grid, const classview::GridLine &line)
{
    // The row count before growing is the index of the new row: with only the heading row present
    // rows() is 1, so the first student goes into row 1.
    const int row = grid->rows();
    grid->setRows(row + 1);
    grid->setGridRow(row);
    for (int c = 0; c < 10; ++c) {
        // value(c) gives an empty text when the line has fewer than ten cells, where indexing
        // would run past the end of the list.
        grid->setTextMatrix(row, c, line.cells.value(c));
        if (line.rowColor.isValid())
            grid->setCellBackColor(row, c, line.rowColor);
        if (classview::CentredColumns.contains(c))
            grid->setCellAlignment(row, c, ui::flexAlignCenterCenter);
    }
    // Comes after the loop so that the flag's own colour replaces the row colour in column 9. An
    // invalid colour leaves the cell as the loop painted it.
    if (line.flagColor.isValid())
        grid->setCellBackColor(row, 9, line.flagColor);
    // A phone shows on one line.
    for (int c : {4, 5, 6})
        grid->widenColToFit(c, {line.cells.value(c)});
}

} // namespace

// Creates the widgets first, then the layouts, and only then connects the signals, so that the
// starting values set along the way run none of the handlers. The locking at the end works on
// widgets made above it. Each widget gets the name of its member as object name, and other code
// can find it by that name, as LoadOps does with the "grd" of another window.
frmViewClass::frmViewClass()
{
    setObjectName(QStringLiteral("frmViewClass"));
    setCaption(QStringLiteral("Viewing Class Details"));
    auto *lockFilter = new LockFilter(this);

    // A hidden box that serves as storage for the mode. LoadOps compares its text with "Add" and
    // "Edit"; any other text makes LoadOps clear grids and read nothing.
    ViewClassMode = new QLineEdit(this);
    ViewClassMode->setObjectName(QStringLiteral("ViewClassMode"));
    ViewClassMode->hide();

    // --- The details area.
    Image1 = core::NewLogoLabel(this);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Label2 = ui::headingLabel(QStringLiteral("Class Details"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label5 = ui::sectionLabel(QStringLiteral("Dates & Other Settings"), this);
    Label5->setObjectName(QStringLiteral("Label5"));

    // The index is the label's key in lblField, which the layout and the buddies below use. 11 and
    // 12 are absent here because those labels belong to the Notes and Assessments pages and are
    // added there. The doubled ampersand shows as a single one, since a lone "&" in a label would
    // mark a shortcut letter.
    const struct
    {
        int index;
        const char *text;
    } captions[] = {{0, "Class ID:"},     {1, "Level/Name:"},  {2, "Program:"},
                    {3, "Instructor(s):"}, {4, "Day && Time:"}, {5, "charged on"},
                    {6, "Max Students:"}, {7, "Cost:"},        {8, "From:"},
                    {9, "To:"},           {10, "Location:"},   {13, "Activity:"},
                    {14, "Duration:"},    {15, "minutes"}};
    for (const auto &c : captions)
        lblField.add(c.index, new QLabel(QString::fromLatin1(c.text), this));
    lblField[0]->hide();

    // The same indexes are used all through the window: 0 the class id, 5 the time, 6 the largest
    // number of students, 7 the cost, 8 and 9 the start and end dates, 14 the pool area and 17 the
    // activity.
    for (int i : {0, 5, 6, 7, 8, 9, 14, 17})
        txtField.add(i, new QLineEdit(this));
    // These boxes hold values the user does not type. The dates and the activity are shown by
    // labels that follow the boxes, and the pool area by a label filled with its name.
    for (int i : {0, 8, 9, 14, 17})
        txtField[i]->hide();
    // Editable, so a class can show a description that is not among the active groups. The day
    // combo below is a plain drop-down list and can show only its own entries, which is why
    // loading an unlisted day fails.
    cboField.add(1, new QComboBox(this))->setEditable(true);
    irecObjectCode::LimitToColumn(cboField[1], QStringLiteral("Classes"),
                                  QStringLiteral("Description"));
    cboField.add(4, new QComboBox(this))->setEditable(false);
    cboChargeOn = new QComboBox(this);
    cboChargeOn->setObjectName(QStringLiteral("cboChargeOn"));
    auto line = [this](const char *name) {
        auto *l = new QLineEdit(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    txtProgram = line("txtProgram");
    txtInstructor = line("txtInstructor");
    txtDuration = line("txtDuration");
    // The dates, time, size, price and length are read into their types; the program, the
    // instructors, the pool area and the activity are chosen in their own windows.
    ui::markNotSavedAsText({txtField[0], txtField[5], txtField[6], txtField[7], txtField[8],
                            txtField[9], txtField[14], txtField[17], txtProgram, txtInstructor,
                            txtDuration, ViewClassMode});
    lblPoolArea = plainLabel(QStringLiteral("lblPoolArea"), QString(), this);
    lblActivity = plainLabel(QStringLiteral("lblActivity"), QString(), this);
    lblDateFrom = plainLabel(QStringLiteral("lblDateFrom"), QString(), this);
    lblDateTo = plainLabel(QStringLiteral("lblDateTo"), QString(), this);
    // A screen reader names each box by its caption; the time by its own name.
    for (auto [caption, box] : {std::pair<int, QWidget *>{1, cboField[1]}, {2, txtProgram},
                                {3, txtInstructor}, {4, cboField[4]}, {5, cboChargeOn},
                                {6, txtField[6]}, {7, txtField[7]}, {14, txtDuration}})
        lblField[caption]->setBuddy(box);
    txtField[5]->setAccessibleName(QStringLiteral("Time"));
    lblSessions = plainLabel(QStringLiteral("lblSessions"), QString(), this);
    chkActive = new QCheckBox(QStringLiteral("Allow Bookings?"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    chkWaitingList = new QCheckBox(QStringLiteral("Waiting List"), this);
    chkWaitingList->setObjectName(QStringLiteral("chkWaitingList"));
    chkWaitingList->hide();

    // Uses the window as parent unless one is given. Buttons for the list pages are made this way
    // before their page exists and are moved to it in listPage.
    auto button = [this](const char *caption, const char *name, QWidget *parent = nullptr) {
        return ui::namedButton(QString::fromLatin1(caption), QString::fromLatin1(name),
                               parent ? parent : this);
    };
    cmdEdit = button("Edit", "cmdEdit");
    cmdSave = button("Save", "cmdSave");
    cmdDelClass = button("Delete Class", "cmdDelClass");
    Command3 = button("Attendance Sheet", "Command3");
    btnCal1 = button("...", "btnCal1");
    btnCal2 = button("...", "btnCal2");
    // "..." read out says nothing: a screen reader names each by the date it chooses.
    btnCal1->setAccessibleName(QStringLiteral("Choose the From date from a calendar"));
    btnCal2->setAccessibleName(QStringLiteral("Choose the To date from a calendar"));
    btnCalCheck = button("Auto-Set Dates", "btnCalCheck");
    cal = ui::newCalendar(this);
    cal->setObjectName(QStringLiteral("cal"));
    cal->hide();
    cmdProgChange = button("Change...", "cmdProgChange");
    cmdInstChange = button("Change...", "cmdInstChange");
    cmdPoolArea = button("Change...", "cmdPoolArea");
    cmdActivity = button("Change...", "cmdActivity");
    Timer1 = new ui::Timer(this, 60000);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setEnabled(true);

    // --- The tabs.
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));

    auto *enrolments = new QWidget;
    grd = newGrid("grd", enrolments);
    Check1 = new QCheckBox(QStringLiteral("Show All"), enrolments);
    Check1->setObjectName(QStringLiteral("Check1"));
    cmdRefS = button("Refresh", "cmdRefS", enrolments);
    cmdAddStudent = button("Add Student", "cmdAddStudent", enrolments);
    cmdAddStudent->setToolTip(QStringLiteral("Add a new student to this class"));
    Command2 = button("Edit Student", "Command2", enrolments);
    Command2->setToolTip(QStringLiteral("View or Edit this student's information"));
    cmdReceivePayment = button("Receive Payments", "cmdReceivePayment", enrolments);
    cmdReceivePayment->setToolTip(QStringLiteral("Receive payments from students"));
    cmdPrintConfirmation = button("Class Details", "cmdPrintConfirmation", enrolments);
    cmdPrintConfirmation->setToolTip(QStringLiteral("Print class details slip"));
    Command1 = button("Invoice", "Command1", enrolments);
    cmdDiscount = button("Discount", "cmdDiscount", enrolments);
    Shape1 = new QFrame(enrolments);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::StyledPanel);
    auto *status = new QGridLayout(Shape1);
    status->addWidget(ui::sectionLabel(QStringLiteral("Booking Status"), Shape1), 0, 0, 1, 3);
    // Adds one line to the status key: arrow button, colour square and caption. The caption is
    // also the status passed to StatusColor, so changing its wording can change the colour. The
    // button comes back through the reference, the square as the return value.
    auto key = [&](const char *square, const char *caption, const char *buttonName,
                   QPushButton *&b) {
        auto *s = new ui::ColorSquare(classview::StatusColor(QString::fromLatin1(caption)), Shape1);
        s->setObjectName(QString::fromLatin1(square));
        b = button("", buttonName, Shape1);
        b->setIcon(ui::standardIcon(QStyle::SP_ArrowRight));
        // A screen reader names the arrow and the colour by the status they stand for.
        b->setAccessibleName(QString::fromLatin1(caption));
        s->setAccessibleName(QString::fromLatin1(caption) + QStringLiteral(" colour"));
        // Taken before anything is added, so it is the first free row: 1 for the first status, as
        // the heading fills row 0, then 2, and so on.
        const int row = status->rowCount();
        status->addWidget(b, row, 0);
        status->addWidget(s, row, 1);
        status->addWidget(new QLabel(QString::fromLatin1(caption), Shape1), row, 2);
        return s;
    };
    shpConfirmed = key("shpConfirmed", "Confirmed", "cmdConfirm", cmdConfirm);
    shpMoved = key("shpMoved", "Moved", "cmdMove", cmdMove);
    shpCancelled = key("shpCancelled", "Cancelled", "cmdCancel", cmdCancel);
    shpTentative = key("shpTentative", "Tentative", "cmdTentative", cmdTentative);
    shpNoShow = key("shpNoShow", "No Show", "cmdNoShow", cmdNoShow);
    {
        auto *page = new QGridLayout(enrolments);
        page->addWidget(grd, 0, 0, 3, 1);
        auto *side = new QVBoxLayout;
        side->addWidget(Shape1);
        side->addStretch(1);
        page->addLayout(side, 0, 1, 3, 1);
        auto *bar = new QHBoxLayout;
        for (QWidget *w : std::initializer_list<QWidget *>{
                 Check1, cmdRefS, cmdAddStudent, Command2, cmdReceivePayment, cmdPrintConfirmation,
                 Command1, cmdDiscount})
            bar->addWidget(w);
        bar->addStretch(1);
        page->addLayout(bar, 3, 0, 1, 2);
        page->setColumnStretch(0, 1);
    }
    tabs->addTab(enrolments, QStringLiteral("Enrolments"));

    // Builds a page with a grid above a row of buttons. The grid is handed back through the
    // reference, so the member is set only once listPage has run; nothing may use wgrd or cgrd
    // before that.
    auto listPage = [&](ui::FlexGrid *&grid, const char *gridName,
                        QList<QPushButton *> buttons) {
        auto *page = new QWidget;
        grid = newGrid(gridName, page);
        auto *v = new QVBoxLayout(page);
        v->addWidget(grid, 1);
        auto *bar = new QHBoxLayout;
        for (QPushButton *b : buttons) {
            // The buttons were created as children of the window and must belong to the page, so
            // that they show and hide with its tab.
            b->setParent(page);
            bar->addWidget(b);
        }
        bar->addStretch(1);
        v->addLayout(bar);
        return page;
    };
    cmdWLAdd = button("Add Student to Waiting List", "cmdWLAdd");
    cmdWLEdit = button("Edit Student", "cmdWLEdit");
    cmdWLBook = button("Enrol Student into Class", "cmdWLBook");
    cmdWLDel = button("Remove from Waiting List", "cmdWLDel");
    cmdRefWL = button("Refresh", "cmdRefWL");
    tabs->addTab(listPage(wgrd, "wgrd", {cmdWLAdd, cmdWLEdit, cmdWLBook, cmdWLDel, cmdRefWL}),
                 QStringLiteral("Waiting List"));
    cmdCUAdd = button("Add Student for Catch Up", "cmdCUAdd");
    cmdCUEdit = button("Edit Student", "cmdCUEdit");
    cmdCUDel = button("Cancel Catch Up", "cmdCUDel");
    cmdRefCU = button("Refresh", "cmdRefCU");
    tabs->addTab(listPage(cgrd, "cgrd", {cmdCUAdd, cmdCUEdit, cmdCUDel, cmdRefCU}),
                 QStringLiteral("Catch Ups"));

    auto *attendance = new QWidget;
    agrd = newGrid("agrd", attendance);
    Check2 = new QCheckBox(QStringLiteral("Show All"), attendance);
    Check2->setObjectName(QStringLiteral("Check2"));
    cmdRefA = button("Refresh", "cmdRefA", attendance);
    Picture1 = new AttendanceKey(attendance);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // The key's captions by the names the centre's words are written into.
    Label1 = Picture1->caption(QStringLiteral("shpAttended"));
    Label13 = Picture1->caption(QStringLiteral("shpDNA"));
    Label14 = Picture1->caption(QStringLiteral("shpSick"));
    Label17 = Picture1->caption(QStringLiteral("shpAbsent"));
    Label18 = Picture1->caption(QStringLiteral("shpCalled"));
    // The captions are made plain text because onLoad may replace them with words from the
    // centre's settings, and such words must not be read as markup.
    for (auto [label, name] : {std::pair{Label1, "Label1"}, {Label13, "Label13"},
                               {Label14, "Label14"}, {Label17, "Label17"}, {Label18, "Label18"}}) {
        label->setObjectName(QString::fromLatin1(name));
        label->setTextFormat(Qt::PlainText);
    }
    {
        auto *page = new QGridLayout(attendance);
        page->addWidget(agrd, 0, 0);
        page->addWidget(Picture1, 0, 1, Qt::AlignTop);
        auto *bar = new QHBoxLayout;
        bar->addWidget(Check2);
        bar->addWidget(cmdRefA);
        bar->addStretch(1);
        page->addLayout(bar, 1, 0, 1, 2);
        page->setColumnStretch(0, 1);
    }
    tabs->addTab(attendance, QStringLiteral("Attendance"));

    auto *notes = new QWidget;
    lblField.add(11, new QLabel(QStringLiteral("Enter any notes regarding this class, skills "
                                               "taught each lesson, etc:"),
                                notes));
    txtClassNotes = new QPlainTextEdit(notes);
    txtClassNotes->setObjectName(QStringLiteral("txtClassNotes"));
    lblField[11]->setBuddy(txtClassNotes);
    cmdNotesEdit = button("Edit Notes", "cmdNotesEdit", notes);
    cmdNotesSave = button("Save Notes", "cmdNotesSave", notes);
    cmdNotesPrint = button("Print Notes", "cmdNotesPrint", notes);
    {
        auto *v = new QVBoxLayout(notes);
        v->addWidget(lblField[11]);
        v->addWidget(txtClassNotes, 1);
        auto *bar = new QHBoxLayout;
        for (QPushButton *b : {cmdNotesEdit, cmdNotesSave, cmdNotesPrint})
            bar->addWidget(b);
        bar->addStretch(1);
        v->addLayout(bar);
    }
    tabs->addTab(notes, QStringLiteral("Notes"));

    auto *assessments = new QWidget;
    lblField.add(12, new QLabel(QStringLiteral("The most recent assessments for these students "
                                               "are displayed below:"),
                                assessments));
    grdAssess = newGrid("grdAssess", assessments);
    {
        auto *v = new QVBoxLayout(assessments);
        v->addWidget(lblField[12]);
        v->addWidget(grdAssess, 1);
    }
    tabs->addTab(assessments, QStringLiteral("Assessments"));
    tabs->setCurrentIndex(0);

    // --- The layout: the logo, the two columns of details, the buttons, the tabs.
    auto *details = new QGridLayout;
    details->addWidget(Label2, 0, 0, 1, 4);
    details->addWidget(lblField[1], 1, 0);
    details->addWidget(cboField[1], 1, 1, 1, 3);
    details->addWidget(lblField[2], 2, 0);
    details->addWidget(txtProgram, 2, 1, 1, 2);
    details->addWidget(cmdProgChange, 2, 3);
    details->addWidget(lblField[3], 3, 0);
    details->addWidget(txtInstructor, 3, 1, 1, 2);
    details->addWidget(cmdInstChange, 3, 3);
    details->addWidget(lblField[4], 4, 0);
    details->addWidget(cboField[4], 4, 1);
    details->addWidget(txtField[5], 4, 2, 1, 2);
    details->addWidget(lblField[5], 5, 0, Qt::AlignRight);
    details->addWidget(cboChargeOn, 5, 1, 1, 3);
    details->addWidget(lblField[6], 6, 0);
    details->addWidget(txtField[6], 6, 1);
    details->addWidget(lblField[7], 7, 0);
    details->addWidget(txtField[7], 7, 1);
    details->addWidget(lblSessions, 8, 0, 1, 4);
    details->setColumnMinimumWidth(0, twipsToPixels(1500));
    details->setColumnStretch(1, 1);
    details->setColumnStretch(2, 1);

    auto *dates = new QGridLayout;
    dates->addWidget(Label5, 0, 0, 1, 4);
    dates->addWidget(lblField[8], 1, 0);
    dates->addWidget(lblDateFrom, 1, 1, 1, 2);
    dates->addWidget(btnCal1, 1, 3);
    dates->addWidget(lblField[9], 2, 0);
    dates->addWidget(lblDateTo, 2, 1, 1, 2);
    dates->addWidget(btnCal2, 2, 3);
    dates->addWidget(btnCalCheck, 3, 1, 1, 3);
    dates->addWidget(lblField[10], 4, 0);
    dates->addWidget(lblPoolArea, 4, 1, 1, 2);
    dates->addWidget(cmdPoolArea, 4, 3);
    dates->addWidget(lblField[13], 5, 0);
    dates->addWidget(lblActivity, 5, 1, 1, 2);
    dates->addWidget(cmdActivity, 5, 3);
    dates->addWidget(lblField[14], 6, 0);
    dates->addWidget(txtDuration, 6, 1);
    dates->addWidget(lblField[15], 6, 2);
    dates->addWidget(chkActive, 7, 1, 1, 3);
    dates->setColumnStretch(1, 1);
    dates->setColumnStretch(2, 1);
    for (QPushButton *b : {btnCal1, btnCal2})
        b->setFixedWidth(twipsToPixels(400));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdEdit, cmdSave, cmdDelClass, Command3})
        buttons->addWidget(b);

    auto *top = new QHBoxLayout;
    auto *logo = new QVBoxLayout;
    logo->addWidget(Image1);
    logo->addWidget(Image2);
    logo->addStretch(1);
    top->addLayout(logo);
    top->addLayout(details, 3);
    top->addSpacing(twipsToPixels(300));
    top->addLayout(dates, 2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(buttons);
    outer->addWidget(tabs, 1);
    outer->addWidget(cal);
    resize(twipsToPixels(11400), twipsToPixels(8400));

    // The filter goes on combos only. Read-only line edits already refuse typing, while a combo
    // would still open its list or change its entry with the wheel.
    for (QWidget *w : std::initializer_list<QWidget *>{cboField[1], cboField[4], cboChargeOn})
        w->installEventFilter(lockFilter);

    // Operations that other issues of the window bring stay disabled until then.
    for (QPushButton *b :
         {cmdEdit, cmdSave, cmdDelClass, Command3, btnCal1, btnCal2, btnCalCheck, cmdProgChange,
          cmdInstChange, cmdPoolArea, cmdActivity, cmdAddStudent, Command2, cmdReceivePayment,
          cmdPrintConfirmation, Command1, cmdDiscount, cmdConfirm, cmdTentative, cmdMove,
          cmdCancel, cmdNoShow, cmdWLAdd, cmdWLEdit, cmdWLBook, cmdWLDel, cmdCUAdd, cmdCUEdit,
          cmdCUDel, cmdNotesEdit, cmdNotesSave, cmdNotesPrint})
        b->setEnabled(false);
    cmdNotesEdit->setEnabled(true);

    // textChanged also comes when code sets the text, so loading a record updates the labels
    // without further calls. Box 14 is left out because it holds the pool area's key, while
    // lblPoolArea shows the area's name.
    for (int i : {8, 9, 17})
        connect(txtField[i], &QLineEdit::textChanged, this, [this, i] { txtField_Change(i); });
    connect(Check1, &QCheckBox::toggled, this, &frmViewClass::Check1_Click);
    connect(cmdRefS, &QPushButton::clicked, this, &frmViewClass::cmdRefS_Click);
    connect(Check2, &QCheckBox::toggled, this, &frmViewClass::Check2_Click);
    connect(cmdRefA, &QPushButton::clicked, this, &frmViewClass::cmdRefA_Click);
    connect(agrd, &ui::FlexGrid::click, this, &frmViewClass::agrd_Click);
    connect(cmdRefWL, &QPushButton::clicked, this, &frmViewClass::cmdRefWL_Click);
    connect(cmdRefCU, &QPushButton::clicked, this, &frmViewClass::cmdRefCU_Click);

    connect(cmdEdit, &QPushButton::clicked, this, &frmViewClass::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmViewClass::cmdSave_Click);
    connect(cmdProgChange, &QPushButton::clicked, this, &frmViewClass::cmdProgChange_Click);
    connect(cmdInstChange, &QPushButton::clicked, this, &frmViewClass::cmdInstChange_Click);
    connect(cmdPoolArea, &QPushButton::clicked, this, &frmViewClass::cmdPoolArea_Click);
    connect(cmdActivity, &QPushButton::clicked, this, &frmViewClass::cmdActivity_Click);
    connect(btnCal1, &QPushButton::clicked, this, &frmViewClass::btnCal1_Click);
    connect(btnCal2, &QPushButton::clicked, this, &frmViewClass::btnCal2_Click);
    connect(cal, &QCalendarWidget::clicked, this, &frmViewClass::cal_DateClick);
    connect(btnCalCheck, &QPushButton::clicked, this, &frmViewClass::btnCalCheck_Click);
    // The charge mode's handling runs for an entry chosen by the user and for one the
    // window's own code selects (a record loaded, a new class's defaults, the one-off form).
    connect(cboChargeOn, &QComboBox::activated, this, &frmViewClass::cboChargeOn_Click);
    // Choosing a different entry sends both signals, so cboChargeOn_Click runs twice and must give
    // the same result each time; choosing the current entry again sends only activated. The test
    // for a negative index keeps the clearing of the selection from counting as a choice.
    connect(cboChargeOn, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            cboChargeOn_Click();
    });
    connect(chkActive, &QCheckBox::toggled, this, &frmViewClass::chkActive_Click);
    connect(chkWaitingList, &QCheckBox::toggled, this, &frmViewClass::chkWaitingList_Click);
    connect(tabs, &QTabWidget::currentChanged, this, &frmViewClass::tabs_Click);
    connect(Timer1, &ui::Timer::timer, this, &frmViewClass::Timer1_Timer);
    connect(grd, &ui::FlexGrid::dblClick, this, &frmViewClass::grd_DblClick);
    connect(wgrd, &ui::FlexGrid::dblClick, this, &frmViewClass::wgrd_DblClick);
    connect(Command1, &QPushButton::clicked, this, &frmViewClass::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmViewClass::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmViewClass::Command3_Click);
    connect(cmdNotesEdit, &QPushButton::clicked, this, &frmViewClass::cmdNotesEdit_Click);
    connect(cmdNotesSave, &QPushButton::clicked, this, &frmViewClass::cmdNotesSave_Click);
    connect(cmdNotesPrint, &QPushButton::clicked, this, &frmViewClass::cmdNotesPrint_Click);
    connect(cmdPrintConfirmation, &QPushButton::clicked, this,
            &frmViewClass::cmdPrintConfirmation_Click);
    // Pairs each button with its handler so that one loop connects them all. The handlers take no
    // arguments, and Qt drops the checked flag that clicked carries.
    const std::pair<QPushButton *, void (frmViewClass::*)()> operations[] = {
        {cmdAddStudent, &frmViewClass::cmdAddStudent_Click},
        {cmdConfirm, &frmViewClass::cmdConfirm_Click},
        {cmdTentative, &frmViewClass::cmdTentative_Click},
        {cmdCancel, &frmViewClass::cmdCancel_Click},
        {cmdMove, &frmViewClass::cmdMove_Click},
        {cmdNoShow, &frmViewClass::cmdNoShow_Click},
        {cmdDiscount, &frmViewClass::cmdDiscount_Click},
        {cmdReceivePayment, &frmViewClass::cmdReceivePayment_Click},
        {cmdDelClass, &frmViewClass::cmdDelClass_Click},
        {cmdWLAdd, &frmViewClass::cmdWLAdd_Click},
        {cmdWLBook, &frmViewClass::cmdWLBook_Click},
        {cmdWLDel, &frmViewClass::cmdWLDel_Click},
        {cmdWLEdit, &frmViewClass::cmdWLEdit_Click},
        {cmdCUAdd, &frmViewClass::cmdCUAdd_Click},
        {cmdCUDel, &frmViewClass::cmdCUDel_Click},
        {cmdCUEdit, &frmViewClass::cmdCUEdit_Click}};
    for (const auto &[b, handler] : operations)
        connect(b, &QPushButton::clicked, this, handler);
    // Qt calls the filter installed last first, so for these two combos the window's own
    // eventFilter sees an event before LockFilter does, and an event it swallows never reaches
    // LockFilter.
    for (QWidget *w : std::initializer_list<QWidget *>{cboField[1], cboField[4], Image2})
        w->installEventFilter(this);
    for (int i : {0, 5, 6, 7, 8, 9, 14, 17})
        txtField[i]->installEventFilter(this);

    // The starting state is set last, over the wholesale disabling above: setNotesLocked allows
    // Edit Notes, and showViewMode turns on Edit, the attendance refresh and "Show All" before it
    // calls enableRegisteredButtons.
    setNotesLocked(true);
    showViewMode();
}

QString frmViewClass::viewClassMode() const
{
    return ViewClassMode->text();
}

// Must be called before LoadOps, which reads the mode once at its start. Changing the mode later
// reloads nothing by itself.
void frmViewClass::setViewClassMode(const QString &mode)
{
    ViewClassMode->setText(mode);
}

// Puts the details back into reading state: boxes locked in the view colour, editing buttons off,
// Edit on. The check boxes are disabled instead, since lock() has a read-only state only for line
// edits and combos. Notes are left alone, because setNotesLocked keeps their state separately.
void frmViewClass::showViewMode()
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             cboField[1], txtProgram, txtInstructor, cboField[4], txtField[5], txtField[6],
             txtField[7], txtField[8], txtField[9], cboChargeOn, txtDuration})
        setDetailLocked(w, true);
    chkActive->setEnabled(false);
    chkWaitingList->setEnabled(false);
    cmdEdit->setEnabled(true);
    cmdRefA->setEnabled(true);
    Check1->setEnabled(true);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdSave, btnCal1, btnCal2, btnCalCheck,
                                                       cmdInstChange, cmdProgChange, cmdPoolArea,
                                                       cmdActivity})
        w->setEnabled(false);
    enableRegisteredButtons();
}

// Locks like setDetailLocked(w, true) but in a colour of the caller's choice. setDetailLocked(w,
// false) undoes it too, as it restores the application's colours whatever colour was used.
void frmViewClass::setDetailLockedIn(QWidget *w, const QColor &colour)
{
    lock(w, colour);
}

// Reverses each part of lock() that affects input: the property LockFilter reads, the read-only
// state and the two background colours. If lock() gains another effect, it has to be undone here
// as well.
void frmViewClass::setDetailLocked(QWidget *w, bool locked)
{
    if (locked) {
        lock(w, LockedColor);
        return;
    }
    w->setProperty("locked", false);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setReadOnly(false);
    else if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit())
        combo->lineEdit()->setReadOnly(false);
    // The window colour of the system.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    p.setColor(QPalette::Button, QApplication::palette().color(QPalette::Button));
    w->setPalette(p);
}

// Keeps the two buttons opposite to each other: Edit Notes is available while the notes are
// locked, Save Notes while they are open. Read-only text can still be scrolled and copied. The
// locked background is the system's button colour, not the tint used for the details.
void frmViewClass::setNotesLocked(bool locked)
{
    txtClassNotes->setReadOnly(locked);
    QPalette p = txtClassNotes->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(locked ? QPalette::Button
                                                                    : QPalette::Base));
    txtClassNotes->setPalette(p);
    cmdNotesEdit->setEnabled(locked);
    cmdNotesSave->setEnabled(!locked);
}

// Turns the hidden id box into a number. The loaders below check that the box is not empty before
// they call this, since an empty text is no number.
qint32 frmViewClass::classIdText() const
{
    return vb::CLng(txtField[0]->text());
}

// --- Loading.

void frmViewClass::onLoad()
{
    // The price and its per-session flag as last read from a record. They start at zero and are
    // replaced in Load_Class_Record, so they stay zero for a class that is never read.
    m_curLoadedCost = vb::Currency();
    m_intLoadedChargePerSession = 0;
    // Each step below swallows its exceptions and nothing returns early, so the matching reset at
    // the end is always reached.
    ui::Hourglass::show();
    // Every step goes on after a failure of the one before.
    auto step = [](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
        }
    };
    step([this] { core::PlaceOnMainWindow(this, 500); });
    step([this] {
        // Starting values for a window without a record: a single instructor key, 1, and no
        // program. With program 0 the session count is 0 and its caption stays empty.
        m_intInstructors = {1};
        m_classProgram = 0;
    });
    const std::pair<int, QLabel *> words[] = {{CentreSettingIds::Attended, Label1},
                                              {CentreSettingIds::DNA, Label13},
                                              {CentreSettingIds::Sick, Label14},
                                              {CentreSettingIds::Absent, Label17},
                                              {CentreSettingIds::Contacted, Label18}};
    // A caption changes only when the centre has a word for it; an empty setting leaves the
    // caption the key was built with. Each word is its own step, so one that cannot be read does
    // not hold back the rest.
    for (const auto &[id, label] : words)
        step([id, label] {
            const QVariant word = Global::CentreSettings().Settings(id);
            if (!isEmpty(word))
                label->setText(vb::CStr(word));
        });
    // The day and charge mode lists must be filled before a record is loaded, because
    // Load_Class_Record looks the stored values up among their entries and raises error 383 when
    // they are not found.
    step([this] { imodGlobalSubs::FillDayCombo(cboField[4], false, 0); });
    step([this] { SetupStudentGrid(grd, false); });
    step([this] { SetupStudentGrid(wgrd, false); });
    step([this] { SetupStudentGrid(cgrd, true); });
    step([this] { SetupAssessmentGrid(); });
    step([this] { Load_ClassGroup_List(); });
    step([this] { Load_ChargeMode_List(); });
    step([this] { core::ShowClassSearchLogo(Image1); });
    // Bookings, charges, payments and attendance changed anywhere show here.
    connect(&core::BookingChanges::instance(), &core::BookingChanges::classChanged, this,
            &frmViewClass::classChanged, Qt::UniqueConnection);
    ui::Hourglass::reset();
}

// Receives every class change announced by the shared BookingChanges instance and reacts only to
// the class shown here. An id of 0 is ignored. The comparison is made on text, so an empty record
// id simply does not match and no conversion can fail. The connection is unique, so loading the
// window again does not bring each change twice.
void frmViewClass::classChanged(qint32 classId)
{
    if (classId != 0 && recordId().trimmed() == QString::number(classId))
        reloadBookingLists();
}

void frmViewClass::reloadBookingLists()
{
    // Each list handles its own failure; the next is read all the same.
    Load_Students();
    // With OOE set, the same three lists are skipped as in LoadOps, so a reload shows no more than
    // the first load did.
    if (!OOE) {
        Load_Waitlist();
        Load_CatchUp_Students();
        Load_Assessment_Grid();
    }
    // The attendance grid is read when its tab is first shown; until then it waits.
    if (agrd->property("Tag").toString() == QLatin1String("Loaded"))
        Check2_Click();
}

// Shapes all three student grids; weekColumn is for the catch-ups, whose third column holds a
// session number and is headed "Wk" in place of "Age". A failure is reported and not passed on, so
// the window still opens with whatever columns were set.
void frmViewClass::SetupStudentGrid(ui::FlexGrid *grid, bool weekColumn)
{
    // The positions are fixed for the other code: addLine writes the ten cells in this order, the
    // phones stand in 4 to 6, the flag in 9, and Load_Students sorts on 3. BKID and STID have
    // width 0, so they are unseen but can still be read from the row.
    static const struct
    {
        const char *header;
        int width;
    } columns[] = {{"BKID", 0},       {"STID", 0},       {"Age", 500},      {"Name", 2000},
                   {"Home Ph", 1300}, {"Work Ph", 1300}, {"Mobile Ph", 1300}, {"Parents", 1500},
                   {"Owing", 750},    {"", 250}};
    try {
        grid->setCols(10);
        grid->setRows(2);
        grid->setGridRow(0);
        for (int c = 0; c < 10; ++c) {
            grid->setGridCol(c);
            QString header = QString::fromLatin1(columns[c].header);
            if (c == 2 && weekColumn)
                header = QStringLiteral("Wk");
            grid->setTextMatrix(0, c, header);
            grid->setColWidth(c, columns[c].width);
            // Must follow setColWidth, which would otherwise undo the widening. The listed width
            // is thus a minimum, and a larger font gets a wider column.
            grid->widenColToFit(c, {header});
        }
        // The amount owing is never cut, nor an age: months below three, a half year up to 17.
        grid->widenColToFit(8, {classview::OwingText(QVariant::fromValue(vb::Currency(-99999.99)))});
        if (!weekColumn)
            grid->widenColToFit(2, {QStringLiteral("35m"), QStringLiteral("17\u00bd")});
        for (int c = 0; c < 10; ++c)
            grid->setCellAlignment(0, c, ui::flexAlignCenterCenter);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("There was an error loading ") + grid->objectName() +
                                QStringLiteral(".\r\n") + errLine(e) +
                                QStringLiteral("\r\nThe class may not display correctly."),
                            ui::vbExclamation, QStringLiteral("Load Grid Error"));
    }
}

// The four columns take the fields of AssessmentLine in order: name, date, level, result.
// Load_Assessment_Grid writes them by position, so a change of order must be made in both places.
// As with the student grids, a failure is reported and the window carries on.
void frmViewClass::SetupAssessmentGrid()
{
    static const struct
    {
        const char *header;
        int width;
    } columns[] = {{"Name", 2300}, {"Assess Date", 1400}, {"Assessed At", 2200}, {"Achieved?", 2100}};
    try {
        grdAssess->setCols(4);
        grdAssess->setRows(2);
        for (int c = 0; c < 4; ++c) {
            grdAssess->setTextMatrix(0, c, QString::fromLatin1(columns[c].header));
            grdAssess->setColWidth(c, columns[c].width);
            grdAssess->widenColToFit(c, {QString::fromLatin1(columns[c].header)});
            grdAssess->setCellAlignment(0, c, ui::flexAlignCenterCenter);
        }
        // The assessment's date is never cut.
        grdAssess->widenColToFit(
            1, {vb::Format(vb::makeDateTime(2028, 12, 28), QStringLiteral("Short Date"))});
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("There was an error loading the Assessments Grid.\r\n") +
                                errLine(e) +
                                QStringLiteral("\r\nStudent assessments may not display correctly."),
                            ui::vbExclamation, QStringLiteral("Load Assessment Grid Error"));
    }
}

// The groups are fetched as a complete list before the first is added, so a failed read adds none.
// The user can still type a description, hence a message rather than giving up.
void frmViewClass::Load_ClassGroup_List()
{
    try {
        for (const QString &group : classview::ActiveClassGroups())
            core::listAddItem(cboField[1], group);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when loading the list of class groups.\r\n") +
                errLine(e) + QStringLiteral("\r\n") + shortApp() +
                QStringLiteral(" will continue loading the class details but you may see a "
                               "limited range of class groups."),
            ui::vbCritical, QStringLiteral("Error loading class groups"));
    }
}

void frmViewClass::Load_ChargeMode_List()
{
    // Filling the list selects nothing: the first entry the list takes by itself is no choice.
    const QSignalBlocker quiet(cboChargeOn);
    // Each entry has its own try, so one that cannot be added costs a message and not the rest of
    // the list.
    for (const QString &mode : classview::ChargeModes()) {
        try {
            core::listAddItem(cboChargeOn, mode);
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(
                QStringLiteral("An error occurred when loading the charge mode list.\r\n") +
                    errLine(e) + QStringLiteral("."),
                ui::vbExclamation, QStringLiteral("Oops!"));
        }
    }
    // Still under the signal blocker, so neither the list's automatic choice of its first entry
    // nor this clearing runs cboChargeOn_Click.
    cboChargeOn->setCurrentIndex(-1);
}

// Returns false and leaves the selection alone when the mode is not in the list; the caller
// decides whether that is an error.
bool frmViewClass::selectChargeMode(const QString &mode)
{
    // MatchFixedString compares the whole text without regard to case, so a stored "enrolment"
    // finds "Enrolment", but part of an entry does not match.
    const int at = cboChargeOn->findText(mode, Qt::MatchFixedString);
    if (at < 0)
        return false;
    // A selection runs the mode's handling, also of the entry already selected.
    if (at == cboChargeOn->currentIndex())
        cboChargeOn_Click();
    else
        cboChargeOn->setCurrentIndex(at);
    return true;
}

// Fills the window for the mode in ViewClassMode. "Add" reads nothing and goes straight to
// editing; "Edit" reads the record and the lists in one go, then shows the collected warnings. The
// boxes' lists and the grids must have been set up by onLoad before this. Each step reports its
// own failure and the next still runs.
void frmViewClass::LoadOps(qint32 ClassID, bool OO)
{
    // The message of a failed step, about the error being handled.
    const auto failed = [] {
        const core::ErrorInfo e = core::currentError();
        return QStringLiteral("There was an error when performing loading operations for the "
                              "class.\r\n") +
               errLine(e) + QStringLiteral(".\r\n") + shortApp() +
               QStringLiteral(" will continue loading the class, but it may not display "
                              "correctly.");
    };
    auto step = [&failed](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
            ui::Dialogs::msgBox(failed(), ui::vbExclamation, QStringLiteral("Load Ops Error"));
        }
    };
    step([&] { OOE = OO; });
    // Cuts the grid back to its heading row, so that nothing of an earlier class remains if the
    // reading below fails.
    step([this] { grd->setRows(1); });
    step([this] { wgrd->setRows(1); });
    step([this] { agrd->setRows(1); });
    const QString mode = ViewClassMode->text();
    if (mode == QLatin1String("Add")) {
        // Editing a new class comes with the class's edit mode; nothing is read.
        step([this] { chkActive->setChecked(true); });
        step([this] { cmdEdit_Click(); });
    } else if (mode == QLatin1String("Edit")) {
        // The class search's grid is left on its first column, while that window is open.
        step([] {
            if (ui::Form *search = ui::Forms::find(QStringLiteral("Main")))
                if (auto *results = search->findChild<ui::FlexGrid *>(QStringLiteral("grd")))
                    results->setGridCol(0);
        });
        // The class record's and the booking lists' reads together (over a slow link their
        // pages in a few waves, read under one lock); the record's warnings and a failure's
        // message are shown once the file is let go.
        QList<std::pair<QString, QString>> warnings;
        // The member points at a local list for the length of the read, so it must be cleared
        // before this block is left. The guard does that on every way out, including an exception.
        m_heldWarnings = &warnings;
        const auto shown = qScopeGuard([this] { m_heldWarnings = nullptr; });
        step([&] {
            classview::ReadClassBookings(ClassID, [&] {
                // Starts from an empty list each time the callback runs, so a repeated run could
                // not show a warning twice.
                warnings.clear();
                try {
                    Load_Class_Record(ClassID);
                } catch (...) {
                    // A failure that Load_Class_Record does not handle itself is queued like its
                    // warnings, and the lists are still read. Letting it out of the callback would
                    // skip them.
                    warnings.append({failed(), QStringLiteral("Load Ops Error")});
                }
                // Has to follow Load_Class_Record, which puts the class id into txtField[0]. The
                // list loaders take their class from that box and read nothing while it is empty.
                Load_Students();
                if (!OO) {
                    Load_Waitlist();
                    Load_CatchUp_Students();
                    Load_Assessment_Grid();
                }
            });
        });
        // Cleared before the first message, ahead of the guard. A message box runs its own event
        // loop, in which a list may be reloaded; a failure there must show its own message and not
        // add to the list being walked here.
        m_heldWarnings = nullptr;
        for (const auto &[text, title] : warnings)
            ui::Dialogs::msgBox(text, ui::vbExclamation, title);
        if (OO)
            step([this] { FixForOOE(); });
    }
}

// Fills the boxes from the class's row, one field at a time, each with its own error handling, so
// a bad value costs one message and one box. A needed value that is empty gives a warning and
// leaves its box as it was. The session count and the window caption are worked out afterwards
// from the filled boxes, also when there was no row.
void frmViewClass::Load_Class_Record(qint32 classId)
{
    // While the file is held (the window's reads together), the messages wait for its
    // letting go.
    const auto tell = [this](const QString &text, const QString &title) {
        if (m_heldWarnings)
            m_heldWarnings->append({text, title});
        else
            ui::Dialogs::msgBox(text, ui::vbExclamation | ui::vbOKOnly, title);
    };
    auto field = [&tell](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            tell(QStringLiteral("An error occurred when loading the class data.\r\n") + errLine(e) +
                     QStringLiteral(".\r\n") + shortApp() +
                     QStringLiteral(" will attempt to continue but the class may not display "
                                    "correctly."),
                 QStringLiteral("Error Loading Class Data"));
        }
    };
    // The text is the middle of a sentence, begun with "The class you are loading has no " and
    // ended with the reason, so each caller passes a piece such as "class price set. Please edit
    // this class and enter the cost".
    auto warn = [&tell](const QString &title, const QString &text) {
        tell(QStringLiteral("The class you are loading has no ") + text +
                 QStringLiteral(" to prevent errors when interacting with this class in other "
                                "areas of ") +
                 shortApp() + QLatin1Char('.'),
             title);
    };
    // Stays empty both when the class has no row and when the read fails. In either case the boxes
    // are left untouched; a failed read has already given its message through field.
    std::optional<classview::ClassRow> row;
    field([&] { row = classview::ReadClassRecord(classId); });
    // Set before the boxes are filled, as takeClassBoxes at the end ties its columns to them.
    field([&] { m_shownClass = classsave::ShownClass(classId); });
    if (row) {
        const classview::ClassRow &r = *row;
        auto trimmed = [](const QVariant &v) { return vb::CStr(v).trimmed(); };
        // Set only once a row has been read. This is what lets the list loaders read anything, so
        // a class without a row does not get its lists loaded by this id.
        field([&] { txtField[0]->setText(QString::number(classId)); });
        field([&] {
            if (isEmpty(r.description))
                warn(QStringLiteral("No Level"), QStringLiteral("level value set. Please edit this "
                                                                "class and enter a level/name"));
            else
                ui::showStoredText(cboField[1], trimmed(r.description));
        });
        // Without a program m_classProgram keeps its value, which after onLoad is 0, and
        // SessionCount answers 0 for that.
        field([&] {
            if (isEmpty(r.programId))
                warn(QStringLiteral("No Program"),
                     QStringLiteral("program chosen. Please edit this class and select a program"));
            else
                m_classProgram = vb::CLng(r.programId);
        });
        field([&] {
            if (isEmpty(r.day)) {
                warn(QStringLiteral("No Day"),
                     QStringLiteral("day value set. Please edit this class and select a day"));
                return;
            }
            // A drop-down list takes only one of its own entries.
            const int at = cboField[4]->findText(vb::CStr(r.day), Qt::MatchFixedString);
            // setCurrentIndex(-1) would empty the box without a word. Raising the error sends it
            // through field to the user, and the box keeps its entry.
            if (at < 0)
                throw vb::Error(383);
            cboField[4]->setCurrentIndex(at);
        });
        // The time is shown on the twelve-hour clock without a leading zero: 16:30 becomes "4:30
        // PM".
        field([&] {
            if (isEmpty(r.time))
                warn(QStringLiteral("No Time"),
                     QStringLiteral("time value set. Please edit this class and enter a class time"));
            else
                txtField[5]->setText(vb::Format(r.time, QStringLiteral("h:mm AMPM")));
        });
        // An empty maximum is accepted without a warning, unlike the values around it.
        field([&] { txtField[6]->setText(r.max.isNull() ? QString() : trimmed(r.max)); });
        field([&] {
            if (isEmpty(r.cost)) {
                warn(QStringLiteral("No Price"), QStringLiteral("class price set. Please edit this "
                                                                "class and enter the cost"));
                return;
            }
            // The amount is kept as a Currency apart from the box, whose text can be edited. The
            // format always gives two decimals: 12.5 shows as "$12.50" and 0 as "$0.00".
            m_curLoadedCost = vb::CCur(r.cost);
            txtField[7]->setText(
                vb::Format(QVariant::fromValue(m_curLoadedCost), QStringLiteral("$#####0.00")));
        });
        const QString dateText =
            QStringLiteral(" date set. Please edit this class and enter this date");
        // Writing the hidden box is enough, since its change signal runs txtField_Change, which
        // fills the visible label. The same goes for the end date and the activity.
        field([&] {
            if (isEmpty(r.startDate))
                warn(QStringLiteral("No Date"), QStringLiteral("start") + dateText);
            else
                txtField[8]->setText(vb::Format(r.startDate, QStringLiteral("Short Date")));
        });
        field([&] {
            if (isEmpty(r.endDate))
                warn(QStringLiteral("No Date"), QStringLiteral("finish") + dateText);
            else
                txtField[9]->setText(vb::Format(r.endDate, QStringLiteral("Short Date")));
        });
        // An empty mode counts as "Enrolment" and gives no warning. The selection runs
        // cboChargeOn_Click, even if the mode was already selected. The price caption is set
        // further down, after that handler, so the stored per-session flag decides it.
        field([&] {
            const QString mode =
                isEmpty(r.attendChargeOn) ? QStringLiteral("Enrolment") : vb::CStr(r.attendChargeOn);
            if (!selectChargeMode(mode))
                throw vb::Error(383);
        });
        const QString noLocation =
            QStringLiteral("location set. Please edit this class and select a location");
        // The key and the name are checked apart, because the key is the class's own value while
        // the name comes from the pool area. A class with a key but no matching name gets only the
        // second warning; one with neither gets both.
        field([&] {
            if (isEmpty(r.poolArea))
                warn(QStringLiteral("No Location"), noLocation);
            else
                txtField[14]->setText(trimmed(r.poolArea));
        });
        field([&] {
            if (isEmpty(r.areaName))
                warn(QStringLiteral("No Location Name"), noLocation);
            else
                lblPoolArea->setText(trimmed(r.areaName));
        });
        field([&] { chkActive->setChecked(imodClasses::TakesBookings(r.classActive)); });
        // Add Student follows the box; a saved class in view mode can be deleted.
        field([&] {
            // Called outright because setChecked sends toggled only when the state changes; a box
            // already in the right state would leave Add Student as it was. When the state did
            // change, the handler runs a second time.
            chkActive_Click();
            // showViewMode turns Edit on, so an enabled Edit button stands for view mode here.
            if (cmdEdit->isEnabled())
                cmdDelClass->setEnabled(true);
        });
        field([&] { txtField[17]->setText(r.activityName.isNull() ? QString()
                                                                   : vb::CStr(r.activityName)); });
        field([&] { txtInstructor->setText(imodClasses::GetClassInstructorNames(classId, false)); });
        field([&] {
            // Two copies are kept: m_intInstructors is the present choice and may be replaced,
            // while m_shownInstructors remembers whom the class had when it was shown.
            m_intInstructors = imodClasses::GetClassInstructorIds(classId);
            m_shownInstructors = m_intInstructors;
        });
        field([&] {
            if (!isEmpty(r.program))
                txtProgram->setText(trimmed(r.program));
        });
        field([&] {
            // The caption and the kept flag come from the same value: 1 gives "Cost p/session:",
            // any other "Program cost:". An empty value is kept as 0.
            lblField[7]->setText(classview::PriceCaption(r.chargePerSession));
            m_intLoadedChargePerSession =
                isEmpty(r.chargePerSession) ? 0 : vb::CLng(r.chargePerSession);
        });
        field([&] { txtClassNotes->setPlainText(isEmpty(r.notes) ? QString() : vb::CStr(r.notes)); });
        field([&] {
            txtDuration->setText(isEmpty(r.durationMins) ? QString() : vb::CStr(r.durationMins));
        });
        field([&] {
            // Any number but 0 ticks the box, so both 1 and -1 mean yes. It is unticked first, so
            // an empty value does not keep the tick of a class loaded before.
            chkWaitingList->setChecked(false);
            if (!isEmpty(r.waitingList))
                chkWaitingList->setChecked(vb::CLng(r.waitingList) != 0);
        });
    }
    // Needs the program and the day set above, so it comes after the fields.
    DisplayNumberOfSessions();
    takeClassBoxes();
    // The window was activated before the class was read: its caption names the class now.
    Form_Activate();
}

// Tells m_shownClass which widget shows each column and, for hidden boxes, the caption the user
// knows it by. The charge mode combo stands for two columns, ChargePerSession and AttendChargeOn.
// Does nothing while no shown class is set. A column name here must match the class's own column,
// and a new editable column needs its line in the table.
void frmViewClass::takeClassBoxes()
{
    if (!m_shownClass.isSet())
        return;
    // The dates, the pool area and the activity are kept in hidden boxes beside the
    // captions of what shows them.
    const struct
    {
        const char *column;
        QWidget *box;
        QLabel *caption;
    } boxes[] = {{"Description", cboField[1], nullptr},
                 {"Day", cboField[4], nullptr},
                 {"Time", txtField[5], nullptr},
                 {"Max", txtField[6], nullptr},
                 {"Cost", txtField[7], nullptr},
                 {"StartDate", txtField[8], lblField[8]},
                 {"EndDate", txtField[9], lblField[9]},
                 {"WaitingList", chkWaitingList, nullptr},
                 {"ChargePerSession", cboChargeOn, nullptr},
                 {"AttendChargeOn", cboChargeOn, nullptr},
                 {"PoolArea", txtField[14], lblField[10]},
                 {"ClassActive", chkActive, nullptr},
                 {"ActivityName", txtField[17], lblField[13]},
                 {"DurationMins", txtDuration, nullptr}};
    for (const auto &b : boxes)
        m_shownClass.showsIn(QString::fromLatin1(b.column), b.box,
                             b.caption ? b.caption->text() : QString());
    // The notes' caption is a line of advice; the tab names them.
    m_shownClass.showsIn(QStringLiteral("Notes"), txtClassNotes, QStringLiteral("Notes"));
}

// Replaces only the present choice; m_shownInstructors keeps whom the class was shown with.
void frmViewClass::SetClassInstructors(const QList<qint32> &intI)
{
    m_intInstructors = intI;
}

// Replaces the choice together with the list it was made against and the names by key, so that the
// three stay in step.
void frmViewClass::ChangeClassInstructors(const QList<qint32> &chosen, const QList<qint32> &shown,
                                          const QHash<qint32, QString> &names)
{
    m_intInstructors = chosen;
    m_shownInstructors = shown;
    m_instructorNames = names;
}

// Works from the day in the box, not the stored one, so it can be called again after the day
// changes. Ten weeks on a Mon/Wed pattern make 20 and show "20 sessions for this class."; a failed
// look-up counts as 0 and empties the label.
void frmViewClass::DisplayNumberOfSessions()
{
    int n = 0;
    try {
        n = classview::SessionCount(m_classProgram, cboField[4]->currentText());
    } catch (...) {
    }
    lblSessions->setText(classview::SessionsCaption(n));
}

void frmViewClass::onActivate()
{
    Form_Activate();
}

// Builds the caption from what the boxes hold now, so an edited day, time or level shows on the
// next activation even before it is saved. If that fails, the earlier caption stays.
void frmViewClass::Form_Activate()
{
    try {
        setCaption(classview::ActiveCaption(cboField[4]->currentText(), txtField[5]->text(),
                                            cboField[1]->currentText()));
    } catch (...) {
    }
}

// Carries the hidden boxes over to their labels. For a date, the short text is read back and
// written with weekday, two-digit day, short month name and year. A text that cannot be formatted
// leaves the label unchanged, and other indexes are ignored.
void frmViewClass::txtField_Change(int index)
{
    try {
        if (index == 8 || index == 9) {
            const QString text = txtField[index]->text();
            QLabel *label = index == 8 ? lblDateFrom : lblDateTo;
            label->setText(vb::Format(text, QStringLiteral("ddd dd mmm yyyy")));
        } else if (index == 17) {
            lblActivity->setText(txtField[17]->text());
        }
    } catch (...) {
        // The label keeps its caption.
    }
}

// --- The lists.

void frmViewClass::Load_Students()
{
    // Must be taken before the grid is cut to its heading, which would lose the position.
    const int remembered = grd->gridRow();
    grd->setRows(1);
    if (txtField[0]->text().isEmpty())
        return;
    grd->hide();
    try {
        const bool showAll = Check1->isChecked();
        // The reader delivers every booking that is not a catch-up; the choice by status is made
        // here, so "Show All" needs no other statement. A Null status goes through Nz first, so
        // that it can be turned into text.
        classview::ReadStudentList(classIdText(), [&](const classview::BookingLine &b) {
            if (classview::ShownInStudentList(vb::CStr(vb::Nz(b.status)), showAll))
                addLine(grd, classview::StudentLine(b));
        });
        // The sort works on the columns from the current one to ColSel, so both are set to 3 to
        // order the list by name. The bookings themselves come in the engine's order.
        grd->setGridCol(3);
        grd->setColSel(3);
        grd->sort(ui::flexSortGenericAscending);
        // The position is restored by row number, not by booking, so after a change to the list it
        // may fall on another student. If row 5 was current and only 4 rows remain, it is left
        // alone, since row 5 no longer exists.
        if (remembered < grd->rows())
            grd->setGridRow(remembered);
        grd->show();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        const QString text =
            QStringLiteral("An error occurred when loading the students for this class.\r\n") +
            errLine(e) + QLatin1Char('.');
        // Load_Students also runs inside LoadOps while the file is held. The message then waits in
        // the list; on a later refresh the pointer is null and it is shown at once.
        if (m_heldWarnings)
            m_heldWarnings->append({text, QStringLiteral("Student Error")});
        else
            ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Student Error"));
    }
}

void frmViewClass::Load_Waitlist()
{
    wgrd->setRows(1);
    if (txtField[0]->text().isEmpty())
        return;
    // A list that cannot be read ends with the rows read so far, without a message.
    try {
        classview::ReadWaitingList(classIdText(), [this](const classview::BookingLine &b) {
            addLine(wgrd, classview::WaitingLine(b));
        });
    } catch (...) {
    }
}

void frmViewClass::Load_CatchUp_Students()
{
    cgrd->setRows(1);
    if (txtField[0]->text().isEmpty())
        return;
    cgrd->hide();
    try {
        const qint32 classId = classIdText();
        classview::ReadCatchUps(classId, [&](const classview::BookingLine &b) {
            // A second check on the class: a row that belongs to another one is passed over and
            // the reading goes on.
            if (vb::CLng(b.classId) != classId)
                return;
            // Stays invalid when the sum cannot be worked out, and CatchUpLine then leaves the
            // owing cell empty. The inner try keeps one such booking from ending the whole list.
            QVariant owing;
            try {
                owing = QVariant::fromValue(imodEnrolments::GetBookingOwing(vb::CLng(b.bookingId)));
            } catch (...) {
            }
            addLine(cgrd, classview::CatchUpLine(b, owing));
        });
    } catch (...) {
    }
    // Makes the first student current. With no students only row 0, the heading, is there, and it
    // must not be selected.
    if (cgrd->rows() > 1)
        cgrd->setGridRow(1);
    // Outside the try, so the grid comes back after a failed read too, with the rows added so far.
    cgrd->show();
}

void frmViewClass::Load_Assessment_Grid()
{
    grdAssess->setRows(1);
    if (txtField[0]->text().isEmpty())
        return;
    grdAssess->hide();
    try {
        // The whole list is built before the first row is added, so a failed read leaves just the
        // heading. A student without an assessment still gets a row, with "-" in the last three
        // cells.
        for (const classview::AssessmentLine &line : classview::ClassAssessments(classIdText())) {
            const int row = grdAssess->rows();
            grdAssess->setRows(row + 1);
            grdAssess->setGridRow(row);
            grdAssess->setTextMatrix(row, 0, line.name);
            const QString cells[] = {line.date, line.level, line.result};
            for (int c = 1; c <= 3; ++c) {
                // Column 0 has the name already, so cells is shifted by one: column 1 takes
                // cells[0], the date, and column 3 takes cells[2], the result.
                grdAssess->setTextMatrix(row, c, cells[c - 1]);
                grdAssess->setCellAlignment(row, c, ui::flexAlignCenterCenter);
            }
        }
    } catch (...) {
    }
    grdAssess->show();
}

// Serves both the "Show All" box and the Refresh button. Load_Students reports its own read
// failures; this catch takes what happens outside its try, since an exception must not leave a
// slot and pass through Qt's event loop.
void frmViewClass::Check1_Click()
{
    try {
        Load_Students();
    } catch (...) {
    }
}

void frmViewClass::cmdRefS_Click()
{
    Check1_Click();
}

// Reads the attendance grid afresh with the present "Show All" setting, passed as 1 or 0. Besides
// the box it serves Refresh and reloadBookingLists, which calls it only once the grid is tagged
// "Loaded". Without a class id the grid is left as it is.
void frmViewClass::Check2_Click()
{
    try {
        if (txtField[0]->text().isEmpty())
            return;
        imodEnrolments::LoadAttendanceGrid(classIdText(), agrd, this, Check2->isChecked() ? 1 : 0,
                                           -1);
    } catch (...) {
    }
}

void frmViewClass::cmdRefA_Click()
{
    Check2_Click();
}

// A failure while marking is swallowed, so the click simply ends there and the window stays
// usable.
void frmViewClass::agrd_Click()
{
    try {
        imodEnrolments::MarkGridAttendance(this, agrd, 0);
    } catch (...) {
    }
}

void frmViewClass::cmdRefWL_Click()
{
    Load_Waitlist();
}

void frmViewClass::cmdRefCU_Click()
{
    Load_CatchUp_Students();
}
