/*
 * Shows the attendance grids of a program's classes one below the other, filtered by day and
 * instructor. Loading fills the three lists; the Show button passes their choices to
 * FillAttendanceBook, which finds the classes and for each adds a merged caption row and has
 * LoadAttendanceGrid append the block. A click in the grid is traced back to its caption row to
 * find the block to mark. Most steps run under their own guard, so one failure does not stop the
 * rest.
 */
#include "frmattendancebook.h"

#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/workingwindow.h"
#include "enrolments/attendance.h"
#include "enrolments/attendancebook.h"
#include "enrolments/attendancekey.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The text AttendanceBookClasses takes as no restriction. It must match that text exactly.
const QString All = QStringLiteral("(All)");

// Runs one statement of a member whose errors are skipped.
template <typename F> void skippingErrors(F f)
{
    try {
        f();
    } catch (...) {
    }
}

QString errorLine(const core::ErrorInfo &e)
{
    return QStringLiteral("Err#") + QString::number(e.number) + QStringLiteral(" - ") +
           e.description + QLatin1Char('.');
}

} // namespace

frmAttendanceBook::frmAttendanceBook()
{
    setObjectName(QStringLiteral("frmAttendanceBook"));
    setCaption(QStringLiteral("Attendance Book"));

    auto *title = ui::headingLabel(QStringLiteral("Attendance Book"), this);
    const auto combo = [this](const char *name) {
        auto *box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->setMinimumContentsLength(16);
        return box;
    };
    cboProgram = combo("cboProgram");
    cboDay = combo("cboDay");
    cboInstructor = combo("cboInstructor");
    // Set before the list is filled, so that its first entry is the first by name.
    core::setListSorted(cboProgram, true);
    cmdShow = ui::namedButton(QStringLiteral("Show"), QStringLiteral("cmdShow"), this);
    agrd = new ui::FlexGrid(this);
    agrd->setObjectName(QStringLiteral("agrd"));
    agrd->setFixedRows(0);
    agrd->setFixedCols(0);
    agrd->setRows(0);
    key = new AttendanceKey(this);

    auto *filters = new QGridLayout;
    const auto labelled = [&](int column, const QString &text, QComboBox *box) {
        auto *label = new QLabel(text, this);
        label->setBuddy(box);
        filters->addWidget(label, 0, column);
        filters->addWidget(box, 1, column);
    };
    labelled(0, QStringLiteral("Program:"), cboProgram);
    labelled(1, QStringLiteral("Day:"), cboDay);
    labelled(2, QStringLiteral("Instructor:"), cboInstructor);
    filters->addWidget(cmdShow, 1, 3);
    filters->setColumnStretch(4, 1);

    auto *body = new QHBoxLayout;
    body->addWidget(agrd, 1);
    body->addWidget(key, 0, Qt::AlignTop);

    auto *all = new QVBoxLayout(this);
    all->addWidget(title);
    all->addLayout(filters);
    all->addLayout(body, 1);

    connect(cmdShow, &QPushButton::clicked, this, &frmAttendanceBook::cmdShow_Click);
    connect(agrd, &ui::FlexGrid::click, this, &frmAttendanceBook::agrd_Click);
}

void frmAttendanceBook::onLoad()
{
    core::PlaceOnMainWindow(this);
    // Each step has its own guard: loading goes on with the next.
    const auto step = [this](const auto &f) {
        // The lists do not depend on each other, so a failure in one still leaves the others
        // usable.
        try {
            f();
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(
                QStringLiteral("An error has occurred when loading the attendance book.\r\n") +
                    errorLine(e) + QStringLiteral("\r\n") +
                    Global::CentreSettings().ShortAppName() +
                    QStringLiteral(" will attempt to continue loading."),
                ui::vbExclamation, QStringLiteral("Load Up Error"));
        }
    };
    step([this] { Load_Program_List(); });
    step([this] { Load_Inst_List(); });
    step([this] { imodGlobalSubs::FillDayCombo(cboDay, true, 0); });
}

void frmAttendanceBook::Load_Program_List()
{
    skippingErrors([this] { core::listClear(cboProgram); });
    // The active programs, each keeping its ProgramID: two of one name stay two.
    skippingErrors([this] { imodPrograms::FillProgramCombo(cboProgram, false); });
    skippingErrors([this] {
        // The first program is chosen as a fallback, then the centre's default is tried by name.
        // If reading that setting fails, the first one stays chosen.
        if (core::listCount(cboProgram) > 0)
            core::setListIndex(cboProgram, 0);
    });
    skippingErrors([this] {
        core::setListText(cboProgram,
                          vb::CStr(vb::Nz(Global::CentreSettings().Settings(
                              int(CentreSettingIds::DefaultProgramName)))));
    });
}

void frmAttendanceBook::Load_Inst_List()
{
    skippingErrors([this] { core::listClear(cboInstructor); });
    // Added before the names to be entry 0, which the last step selects. This list is not sorted,
    // or the entry could move.
    skippingErrors([this] { core::listAddItem(cboInstructor, All); });
    skippingErrors([this] {
        irecObjectCode::FillListFromSql(
            cboInstructor,
            QStringLiteral("SELECT Students.[First Name] & \" \" & Students.[Last Name] As Expr1 "
                           "FROM Students INNER JOIN Instructors ON Students.StudentID = "
                           "Instructors.StudentID WHERE Students.Inactive = 0;"),
            1);
    });
    skippingErrors([this] { imodGlobalSubs::SetComboIndex(cboInstructor, 0); });
}

void frmAttendanceBook::cmdShow_Click()
{
    // The loading window shows while the book fills; its timer stays off.
    QPointer<ui::Form> loading = ui::LoadWindowByName(QStringLiteral("frmLoading"));
    // The pointer turns null if the window is destroyed while the book fills, so it is tested
    // again before unloading.
    if (loading)
        loading->showForm();
    ShowAttendanceBook();
    // The filling hides the grid and leaves it hidden when the user ends it early, so it is shown
    // here in either case.
    agrd->show();
    if (loading)
        loading->unload();
}

void frmAttendanceBook::ShowAttendanceBook()
{
    // Without a chosen program the id is 0. The window offers no choice of level or pool area, so
    // both are passed as any.
    const int program = cboProgram->currentIndex();
    FillAttendanceBook(agrd, program < 0 ? 0 : core::listItemData(cboProgram, program),
                       cboInstructor->currentText(), cboDay->currentText(), All, 0);
}

void frmAttendanceBook::FillAttendanceBook(ui::FlexGrid *grid, qint32 programId,
                                           const QString &instructor, const QString &day,
                                           const QString &level, qint32 poolArea)
{
    ui::Hourglass::show();
    imodEnrolments::BookFillErrors errors;
    bool stopped = false;
    // Each statement has a guard: the filling goes on with the next unless the
    // user ends it.
    const auto step = [&](const auto &f) {
        // Once the user has ended the filling, the remaining steps do nothing.
        if (stopped)
            return;
        try {
            f();
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            // The busy pointer is taken away while the message waits for an answer, and comes back
            // if the filling goes on.
            ui::Hourglass::reset();
            if (!errors.report(e)) {
                stopped = true;
                return;
            }
            ui::Hourglass::show();
        }
    };

    // The columns are set for the whole program first, so that the captions below span them. The 4
    // are name, BKID, PP and Owing, as in SetUpAttendanceGrid.
    step([&] {
        grid->hide();
        grid->setCols(imodPrograms::GetProgramNumSessions(programId) + 4);
    });
    // A step of its own, so the old blocks go even when the session count could not be read.
    step([&] { grid->setRows(0); });
    QList<qint32> classes;
    step([&] {
        classes = imodEnrolments::AttendanceBookClasses(programId, instructor, day, level, poolArea);
    });
    for (const qint32 classId : classes) {
        if (stopped)
            break;
        // A merged row shows neighbouring cells of equal text as one, so the caption is written to
        // every column. The merge flag also marks the start of a block for agrd_Click and
        // keepBlocksAboveWhole.
        step([&] {
            grid->setRows(grid->rows() + 1);
            const int row = grid->rows() - 1;
            grid->setGridRow(row);
            grid->setMergeRow(row, true);
            const QString caption = imodClasses::GetClassFullCaption(classId);
            for (int col = 0; col < grid->cols(); ++col) {
                grid->setTextMatrix(row, col, caption);
                grid->setCellBackColor(row, col, grid->backColorFixed());
            }
        });
        // Shows the usual statuses and appends below the caption. LoadAttendanceGrid reports its
        // own errors, so these do not count towards the ones that offer to end the filling.
        step([&] { imodEnrolments::LoadAttendanceGrid(classId, grid, this, 0, 0); });
    }
    if (stopped) {
        ui::Hourglass::reset();
        return;
    }
    step([&] {
        grid->show();
        // Row 1 exists from two rows on.
        if (grid->rows() > 1)
            grid->setRowSel(1);
    });
    ui::Hourglass::reset();
}

// Walks up from the clicked row to the nearest caption. With captions in rows 0 and 7, a click in
// row 4 reaches 0 and passes on row 1, the header of that class; a click in row 9 reaches 7 and
// passes on 8.
void frmAttendanceBook::agrd_Click()
{
    if (agrd->rows() == 0)
        return;
    const int clicked = agrd->gridRow();
    int caption = clicked;
    while (caption >= 0 && !agrd->mergeRow(caption))
        --caption;
    // Without a block above it the click has no class to mark.
    if (caption < 0 || caption + 1 >= agrd->rows())
        return;
    agrd->setGridRow(clicked);
    imodEnrolments::MarkGridAttendance(this, agrd, caption + 1);
}

void frmAttendanceBook::resizeEvent(QResizeEvent *event)
{
    ui::Form::resizeEvent(event);
    Form_Resize();
}

void frmAttendanceBook::Form_Resize()
{
    // The layout gives the grid its size; the name column takes what the sessions leave.
    skippingErrors([this] {
        // Below this height, or before the grid has its columns, the widths are left alone.
        if (ui::pixelsToTwips(height()) <= 2235 || agrd->cols() < 4)
            return;
        // With 14 columns in 12000 twips this gives 12000 - 4400 - 1900 = 5700. The column count
        // is that of the widest class shown, and 1000 is the same floor as in SetUpAttendanceGrid.
        int width = ui::pixelsToTwips(agrd->width()) - (agrd->cols() - 3) * 400 - 1900;
        if (width < 1000) {
            width = 1000;
            agrd->setScrollBars(1);
        }
        agrd->setColWidth(0, width);
    });
}
