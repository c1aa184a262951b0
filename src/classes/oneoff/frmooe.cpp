/*
 * Shows one day as a grid, with a row for each time slot and a column for each shown instructor,
 * beside a panel with a calendar, the details of the clicked slot and its buttons. Load_Grid lays
 * out the time rows first, then Load_Instructors fills the columns and keeps their IDs and classes
 * in m_columnInstructors and m_cells, which the click handlers index by grid position. A click
 * records the chosen slot and offers either New, or Open and Delete. Those actions run at once
 * when the user has the right; otherwise the request goes to the password window together with
 * this form.
 */
#include "frmooe.h"

#include "access/permissions.h"
#include "classes/view/frmviewclass.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/workingwindow.h"
#include "frmoinst.h"
#include "platform/ui/buttons.h"
#include "platform/ui/calendar.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/labels.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/format.h"
#include "reports/viewer/frmreportviewer.h"
#include "timetable/classes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <algorithm>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>

namespace {

// Numbers of the rights asked of the current user; a result of 1 lets the action run directly. The
// first covers both New and Open, the second covers Delete.
constexpr int AddEditOOE = 48;
constexpr int DeleteOOE = 49;
const QColor OneOffGrey(214, 215, 214);
const QColor RecurringBlue(57, 130, 247);
const QColor CentreBackground(214, 223, 247);

// Runs a step and swallows whatever it throws. The step stops at the failing statement, what it
// did before that stays done, and the caller carries on with its next line.
template <class F> void centreStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Positions count from the parent's corner, so for controls inside Frame1 they are measured from
// the frame, not from the window.
void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                   ui::twipsToPixels(height));
}

QLabel *boldCentreLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// QDateTime takes the default, invalid QTime as the start of the day, so a valid date still gives
// a valid value to format.
QString centreDateText(const QDate &date)
{
    return vb::Format(QDateTime(date, QTime()), QStringLiteral("dd mmm yyyy"));
}

} // namespace

// Lays out the controls at their designed places and reads no data. The grid's contents and the
// date come from onLoad, and resizeEvent later fits the grid and panel to the window's real size.
frmOOE::frmOOE()
{
    setObjectName(QStringLiteral("frmOOE"));
    setCaption(QStringLiteral("One-Off Enrolments"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, CentreBackground);
    setPalette(p);

    Label2 = ui::headingLabel(QStringLiteral("One-Off Enrolments"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeTwips(Label2, 120, 120, 4335, 375);
    cmdPrint = ui::namedButton(QStringLiteral("View/Print Schedule"), QStringLiteral("cmdPrint"), this);
    placeTwips(cmdPrint, 5520, 120, 2085, 435);
    grd = new ui::FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    placeTwips(grd, 120, 600, 7365, 4695);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    placeTwips(Frame1, 7600, 0, 2685, 5415);
    cmdShowHide = ui::namedButton(QStringLiteral("Show/Hide Instructors"), QStringLiteral("cmdShowHide"), Frame1);
    placeTwips(cmdShowHide, 0, 120, 2535, 375);
    lblDate = boldCentreLabel(QString(), Frame1);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    placeTwips(lblDate, 0, 615, 2535, 375);
    MonthView1 = ui::newCalendar(Frame1);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    placeTwips(MonthView1, 0, 975, 2535, 2310);
    // The month needs more room than its designed width in most fonts: the
    // panel grows to the left by what it lacks, so no weekday is cut off.
    m_calendarExtra = std::max(0, MonthView1->sizeHint().width() - MonthView1->width());
    // The missing width is added to the calendar, its frame, the shaded box and the window alike.
    // With a hint of 260 pixels and a placed width of 170, each grows by 90; when the calendar
    // already fits, the extra is 0.
    MonthView1->resize(MonthView1->width() + m_calendarExtra, MonthView1->height());
    Frame1->resize(Frame1->width() + m_calendarExtra, Frame1->height());
    Shape1 = new QFrame(Frame1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette sp = Shape1->palette();
    sp.setColor(QPalette::Window, QColor(181, 199, 247));
    Shape1->setPalette(sp);
    placeTwips(Shape1, 0, 3375, 2535, 1920);
    Shape1->resize(Shape1->width() + m_calendarExtra, Shape1->height());
    Label1 = boldCentreLabel(QStringLiteral("Timeslot Details"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 255, 3375, 2055, 255);
    // The first four labels stand above the buttons. The fifth, which tells one-off from
    // recurring, goes below them: the buttons end at 4620 + 375 = 4995 and it starts at 5040.
    const int tops[] = {3615, 3855, 4095, 4335, 5040};
    for (int i = 0; i < 5; ++i) {
        auto *detail = new QLabel(Frame1);
        // Descriptions and names from the data file: shown as written, never as markup.
        detail->setTextFormat(Qt::PlainText);
        placeTwips(lblDetails.add(i, detail), i == 4 ? 120 : 135, tops[i], 2295, 255);
    }
    cmdOpen = ui::namedButton(QStringLiteral("Open"), QStringLiteral("cmdOpen"), Frame1);
    placeTwips(cmdOpen, 240, 4620, 1005, 375);
    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), Frame1);
    // New spans 720 to 1725 and so overlaps Open (240 to 1245) and Delete (1320 to 2325). It must
    // never be visible together with them; ClearTimeslotDetails and ShowTimeslotDetails each hide
    // the one side when they show the other.
    placeTwips(cmdNew, 720, 4620, 1005, 375);
    cmdCancel = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdCancel"), Frame1);
    placeTwips(cmdCancel, 1320, 4620, 1005, 375);
    // No slot is chosen yet, so no button has anything to act on.
    hideSlotButtons();
    resize(ui::twipsToPixels(10400) + m_calendarExtra, ui::twipsToPixels(5800));

    connect(grd, &ui::FlexGrid::click, this, &frmOOE::grd_Click);
    connect(grd, &ui::FlexGrid::dblClick, this, &frmOOE::grd_DblClick);
    // The calendar emits clicked for the user's mouse, not for setSelectedDate, so setting the
    // date in code does not call the handler again.
    connect(MonthView1, &QCalendarWidget::clicked, this, &frmOOE::MonthView1_DateClick);
    connect(cmdNew, &QPushButton::clicked, this, &frmOOE::cmdNew_Click);
    connect(cmdOpen, &QPushButton::clicked, this, &frmOOE::cmdOpen_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmOOE::cmdCancel_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmOOE::cmdPrint_Click);
    connect(cmdShowHide, &QPushButton::clicked, this, &frmOOE::cmdShowHide_Click);
}

void frmOOE::onLoad()
{
    centreStep([this] {
        // Without an MDI area the window keeps the size given in the constructor.
        if (QMdiArea *area = ui::MdiHost::area()) {
            resize(area->width() - ui::twipsToPixels(700),
                   area->height() - ui::twipsToPixels(900) - ui::twipsToPixels(800));
            // Centred at its full height, then 800 shorter: 400 above the middle.
            core::PlaceOnMainWindow(this, 400);
        }
    });
    // The date must be set before Load_Instructors, which reads the classes of m_shownDate.
    m_shownDate = QDate::currentDate();
    lblDate->setText(centreDateText(m_shownDate));
    MonthView1->setSelectedDate(m_shownDate);
    Load_Grid();
    Load_Instructors();
}

void frmOOE::resizeEvent(QResizeEvent *event)
{
    ui::Form::resizeEvent(event);
    const int W = width(), H = height();
    // Below this size the subtractions that follow would give the grid no width or height, so the
    // controls stay where they are.
    if (W <= ui::twipsToPixels(2925) + m_calendarExtra || H <= ui::twipsToPixels(1200))
        return;
    // The grid starts at 120 twips and is 2925 narrower than the window, so it ends 2805 from the
    // right edge; the panel starts 2700 from it, which leaves a gap of 105. The calendar's extra
    // width is taken from the grid's side.
    grd->resize(W - ui::twipsToPixels(2925) - m_calendarExtra, H - ui::twipsToPixels(1200));
    Frame1->move(W - ui::twipsToPixels(2700) - m_calendarExtra, Frame1->y());
    cmdPrint->move(Frame1->x() - cmdPrint->width() - ui::twipsToPixels(50), cmdPrint->y());
}

// Sets up the part of the grid that does not depend on the day: row 0 for names, column 0 for
// times. Grid row r holds slot r, counted from 1, and the other methods rely on that.
void frmOOE::Load_Grid()
{
    // The fixed counts go to 0 before the grid is cut down, and are set again once there are more
    // rows and columns than fixed ones.
    grd->setFixedCols(0);
    grd->setFixedRows(0);
    grd->setRows(1);
    grd->setCols(2);
    grd->setFixedCols(1);
    grd->setRowHeightTwips(0, 500);
    grd->setColWidth(0, 1100);
    grd->setRows(oneoffcentre::SlotCount + 1);
    for (int r = 1; r <= oneoffcentre::SlotCount; ++r) {
        grd->setTextMatrix(r, 0, oneoffcentre::SlotText(oneoffcentre::SlotTime(r)));
        grd->setCellAlignment(r, 0, ui::flexAlignCenterCenter);
    }
    grd->setFixedRows(1);
    // The current row rests on the header, which grd_Click ignores, so no slot counts as chosen.
    grd->setGridRow(0);
}

// Rebuilds the instructor columns for m_shownDate. It runs on load, after a date change, after a
// deletion, and when the instructor list is saved. The time column is left in place, so the times
// are not written again.
void frmOOE::Load_Instructors()
{
    grd->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Showing the grid and restoring the cursor stand outside this step, so they happen even when
    // a read fails.
    centreStep([this] {
        grd->setFixedCols(0);
        grd->setCols(1);
        // Both lists are emptied before anything is read. If a read then throws, m_cells stays
        // empty and grd_Click ignores clicks on the grid, instead of matching them to the previous
        // day's classes.
        m_columnInstructors.clear();
        m_cells.clear();
        const QList<oneoffcentre::CentreInstructor> shown = oneoffcentre::ShownInstructors();
        for (const auto &i : shown)
            m_columnInstructors << i.id;
        // The classes come back in the order of the IDs passed, so m_cells[c],
        // m_columnInstructors[c] and grid column c + 1 belong to the same instructor. The third
        // instructor's fifth slot is m_cells[2][4], shown at row 5, column 3.
        m_cells = oneoffcentre::DayClasses(m_shownDate, m_columnInstructors);
        grd->setCols(int(shown.size()) + 1);
        for (int c = 0; c < shown.size(); ++c) {
            grd->setTextMatrix(0, c + 1, shown[c].name);
            grd->setColWidth(c + 1, 1800);
            grd->setCellAlignment(0, c + 1, ui::flexAlignCenterCenter);
            for (int s = 0; s < oneoffcentre::SlotCount; ++s) {
                const oneoffcentre::SlotClass &cls = m_cells[c][s];
                if (cls.isEmpty())
                    continue;
                grd->setTextMatrix(s + 1, c + 1, cls.cellText());
                grd->setCellAlignment(s + 1, c + 1, ui::flexAlignCenterCenter);
                grd->setCellBackColor(s + 1, c + 1, cls.oneOff ? OneOffGrey : RecurringBlue);
            }
        }
        // With no instructor shown only the time column exists, and it cannot be fixed with
        // nothing beside it.
        if (grd->cols() > 1)
            grd->setFixedCols(1);
    });
    grd->show();
    QApplication::restoreOverrideCursor();
}

void frmOOE::hideSlotButtons()
{
    cmdNew->hide();
    cmdOpen->hide();
    cmdCancel->hide();
}

// Puts the panel into the state for an empty slot. The chosen row and instructor are left alone,
// because New needs them to know where the class goes.
void frmOOE::ClearTimeslotDetails()
{
    for (QLabel *l : lblDetails)
        l->clear();
    lblDetails[1]->setText(QStringLiteral("Click New to Begin."));
    m_selectedClass = 0;
    m_selectedOneOff = false;
    m_shownClass.clear();
    cmdCancel->hide();
    cmdOpen->hide();
    cmdNew->show();
}

// The panel is reset only if it still shows the deleted class; the grid is read again even when
// nothing was deleted, so it shows the current state.
void frmOOE::ClassDeleted(qint32 classId, bool deleted)
{
    // The panel no longer offers Open on the class that has gone (which opened an empty
    // class window): its slot is free for New.
    if (deleted && m_selectedClass == classId)
        ClearTimeslotDetails();
    Load_Instructors();
}

// Needs the grid's current cell to be inside m_cells and to hold a class, which grd_Click checks
// beforehand. It fills the panel and remembers the class for Open and Delete.
void frmOOE::ShowTimeslotDetails()
{
    const int row = grd->gridRow(), col = grd->gridCol();
    const oneoffcentre::SlotClass &cls = m_cells[col - 1][row - 1];
    lblDetails[0]->setText(QStringLiteral("Class: ") + cls.description);
    m_selectedClass = cls.classId;
    m_selectedOneOff = cls.oneOff;
    try {
        // The class as the slot shows it: its deletion reads it again.
        m_shownClass = core::ShownRecord::read(
            QStringLiteral("class"), QStringLiteral("Classes"), QStringLiteral("ClassID"),
            cls.classId, {QStringLiteral("Description")},
            {QStringLiteral("Description"), QStringLiteral("StartDate"), QStringLiteral("Time")});
        m_shownClass.setName(cls.description);
    } catch (...) {
        m_shownClass.clear(); // the deletion reads it itself
    }
    lblDetails[1]->setText(QStringLiteral("Date: ") + lblDate->text());
    // Time and instructor are taken from the grid's own headings, so the panel reads the same as
    // the row and column clicked.
    lblDetails[2]->setText(QStringLiteral("Time: ") + grd->textMatrix(row, 0));
    lblDetails[3]->setText(QStringLiteral("Instructor: ") + grd->textMatrix(0, col));
    // cmdCancel_Click compares this label with the one-off sentence before it deletes, so a change
    // of wording here must be made there too.
    lblDetails[4]->setText(cls.oneOff ? QStringLiteral("This is a one-off class.")
                                      : QStringLiteral("This is a recurring class."));
    // For a recurring class Delete is visible but greyed out.
    cmdCancel->setEnabled(cls.oneOff);
    cmdCancel->show();
    cmdOpen->show();
    cmdNew->hide();
}

void frmOOE::grd_Click()
{
    const int row = grd->gridRow(), col = grd->gridCol();
    // The header row and the time column choose nothing.
    if (row < 1 || col < 1 || col > m_cells.size())
        return;
    m_chosenRow = row;
    // The instructor is kept by ID, not by column, so the choice still means the same person if a
    // rebuild moves the columns. An ID of 0 stands for no choice in cmdNew_Click and
    // CreateOOClass.
    m_chosenInstructor = m_columnInstructors.value(col - 1);
    m_chosenInstructorName = grd->textMatrix(0, col);
    if (m_cells[col - 1][row - 1].isEmpty())
        ClearTimeslotDetails();
    else
        ShowTimeslotDetails();
}

void frmOOE::grd_DblClick()
{
    // Selects the cell first, so that New or Open acts on the cell under the double click and not
    // on an earlier choice. The range check is repeated below because grd_Click reports nothing
    // when it turns a cell down.
    grd_Click();
    const int row = grd->gridRow(), col = grd->gridCol();
    if (row < 1 || col < 1 || col > m_cells.size())
        return;
    if (m_cells[col - 1][row - 1].isEmpty())
        cmdNew_Click();
    else
        cmdOpen_Click();
}

void frmOOE::MonthView1_DateClick(const QDate &date)
{
    m_shownDate = date;
    lblDate->setText(centreDateText(date));
    // The calendar and the shown date stay together.
    if (MonthView1->selectedDate() != date)
        MonthView1->setSelectedDate(date);
    // Everything chosen belonged to the previous day, so the buttons, details, class and slot are
    // all dropped before the new day is read.
    hideSlotButtons();
    for (QLabel *l : lblDetails)
        l->clear();
    m_selectedClass = 0;
    m_shownClass.clear();
    m_chosenRow = 0;
    m_chosenInstructor = 0;
    m_chosenInstructorName.clear();
    Load_Instructors();
}

// Asks for the action instead of doing it: the password window receives this form, the operation's
// name and an extra text. Nothing else happens here, and nothing at all if the window cannot be
// loaded.
void frmOOE::requestAuthorisation(const QString &operation, const QString &extra)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    // The cast makes the variant hold a ui::Form pointer rather than a frmOOE pointer, since the
    // variant's type is the exact type it was made from.
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), operation, extra});
}

void frmOOE::cmdNew_Click()
{
    if (m_chosenRow < 1 || m_chosenInstructor == 0)
        return;
    // Qt counts Monday as 1 to Sunday as 7, while the day names count from Sunday as 1. Sunday
    // gives 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2 and Saturday 6 % 7 + 1 = 7.
    const QString name = Global::DayNameForNumber(m_shownDate.dayOfWeek() % 7 + 1);
    if (!oneoffcentre::DayIsSetUp(name)) {
        ui::Dialogs::msgBox(QStringLiteral("You do not have '") + name +
                                QStringLiteral("' as a day set up in the system.\r\nPlease add ") + name +
                                QStringLiteral(" to the list of Days on the Setup > Days screen."),
                            ui::vbInformation, QStringLiteral("No ") + name + QStringLiteral(" Set up"));
        return;
    }
    if (Global::CurrentUserRights().Permissions(AddEditOOE) == 1)
        CreateOOClass();
    else
        requestAuthorisation(QStringLiteral("New OO Class"), QString());
}

// Checks the choice itself, so a call without a chosen slot opens no window. The mode is set
// before the window is shown, and the slot's data goes in afterwards.
void frmOOE::CreateOOClass()
{
    if (m_chosenRow < 1 || m_chosenInstructor == 0)
        return;
    auto *view = ui::Forms::create<frmViewClass>();
    view->setViewClassMode(QStringLiteral("Add"));
    view->showForm();
    // The chosen grid row serves directly as the slot number, because row 1 is the first slot.
    view->LoadNewO(m_chosenInstructorName, m_shownDate, oneoffcentre::SlotTime(m_chosenRow),
                   m_chosenInstructor);
}

void frmOOE::cmdOpen_Click()
{
    if (Global::CurrentUserRights().Permissions(AddEditOOE) == 1)
        OpenOOClass();
    else
        requestAuthorisation(QStringLiteral("Open OO Class"), QString());
}

// With no class selected this does nothing; cmdOpen_Click leaves that check to it.
void frmOOE::OpenOOClass()
{
    if (m_selectedClass == 0)
        return;
    auto *view = ui::Forms::create<frmViewClass>();
    view->setViewClassMode(QStringLiteral("Edit"));
    view->showForm();
    view->LoadOps(m_selectedClass, imodClasses::IsOneOffClass(m_selectedClass));
}

void frmOOE::cmdCancel_Click()
{
    if (m_selectedClass == 0 || lblDetails[4]->text() != QLatin1String("This is a one-off class."))
        return;
    // A copy is kept because ClassDeleted may reset m_selectedClass through ClearTimeslotDetails.
    const qint32 classId = m_selectedClass;
    if (imodClasses::GetClassEnrolledCount(classId) > 0) {
        ui::Dialogs::msgBox(QStringLiteral("You cannot delete this class unless there are no confirmed "
                                           "or tentative students enrolled in the class."),
                            ui::vbExclamation, QStringLiteral("Sorry"));
        return;
    }
    if (Global::CurrentUserRights().Permissions(DeleteOOE) == 1) {
        const bool deleted =
            imodClasses::DeleteClassRecord(classId, m_shownClass.key() == QVariant(classId)
                                                        ? m_shownClass
                                                        : core::ShownRecord());
        ClassDeleted(classId, deleted);
    } else {
        // The ID travels as text, so the request names the class itself and not whatever the panel
        // shows later.
        requestAuthorisation(QStringLiteral("Delete OO Class"), QString::number(classId));
    }
}

// Prints the grid as it stands on screen, headings and times included, without reading the classes
// again. With three instructors each row has four cells, the first being the time or the corner.
void frmOOE::cmdPrint_Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        QList<QStringList> rows;
        for (int r = 0; r < grd->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grd->cols(); ++c)
                cells << grd->textMatrix(r, c);
            rows << cells;
        }
        const QString html = oneoffcentre::ScheduleHtml(
            m_shownDate, rows, Global::CentreSettings().ApplicationName(),
            vb::Format(QDateTime::currentDateTime()));
        const QString path = Global::TempReportFile();
        mReports::WriteReportFile(path, html.toUtf8());
        // Remembered only once the file has been written, so a failed write leaves the earlier
        // path in place.
        m_scheduleFile = path;
        // Not the viewer's temporary file: the backup's cleanup removes it.
        auto *viewer = ui::Forms::shared<frmReportViewer>();
        viewer->load();
        viewer->brw->navigate(path);
        viewer->showForm();
    } catch (...) {
        // Override cursors stack, so each way out must restore exactly once; here it comes before
        // the message, which would otherwise appear under a wait cursor.
        QApplication::restoreOverrideCursor();
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The day schedule could not be shown.\r\nErr#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description,
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    QApplication::restoreOverrideCursor();
}

void frmOOE::cmdShowHide_Click()
{
    auto *list = ui::Forms::shared<frmOInst>();
    list->showForm();
    // The list may already be open behind another window, so it is brought to the front.
    list->raise();
}
