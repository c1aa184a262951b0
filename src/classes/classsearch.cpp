#include "classsearch.h"
#include "searchlists.h"

#include "classsearchquery.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/timetablelookups.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr int Columns = 11;
constexpr long ButtonFace = 0x8000000F;
constexpr long WindowBackground = 0x80000005;
const QColor PaleBlue(192, 192, 255);

ui::Form *classSearch()
{
    return ui::Forms::find(QStringLiteral("Main"));
}

// A control of the window by its name; a missing one fails as a late-bound member would.
template <typename T>
T *control(QWidget *window, const char *name)
{
    T *found = window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found)
        throw vb::Error(vb::err::ObjectDoesNotSupport);
    return found;
}

QString errorLine(const core::ErrorInfo &error)
{
    return QStringLiteral("Err#") + QString::number(error.number) + QStringLiteral(" - ") +
           error.description + QLatin1Char('.');
}

// Runs the steps of one procedure, each on its own: a failing step is reported and the
// next one runs; after `limit` failures (0: never) the procedure ends.
class Steps
{
public:
    struct Stop
    {
    };

    Steps(QString title, QString sentence, QString tail, int limit)
        : m_title(std::move(title))
        , m_sentence(std::move(sentence))
        , m_tail(std::move(tail))
        , m_limit(limit)
    {
    }

    template <typename Step>
    bool operator()(Step step)
    {
        try {
            step();
            return true;
        } catch (const Stop &) {
            throw;
        } catch (...) {
            const core::ErrorInfo error = core::currentError();
            Global::DbConnection().letHeldReadGo();
            ui::Dialogs::msgBox(m_sentence + QStringLiteral("\r\n") + errorLine(error) +
                                    QStringLiteral("\r\n") + m_tail,
                                ui::vbExclamation, m_title);
            if (m_limit > 0 && ++m_failures >= m_limit)
                throw Stop();
            return false;
        }
    }

private:
    QString m_title, m_sentence, m_tail;
    int m_limit;
    int m_failures = 0;
};

// The grid's properties holding the counts its layout was made for.
constexpr const char *ActivityCount = "ovixianActivityCount";
constexpr const char *PoolAreaCount = "ovixianPoolAreaCount";

int layoutCount(const ui::FlexGrid *grid, const char *property, int (*count)())
{
    const QVariant kept = grid->property(property);
    return kept.isValid() ? kept.toInt() : count();
}

Steps fillSteps()
{
    return Steps(QStringLiteral("Fill Grid Error"),
                 QStringLiteral("An error occurred while filling the results grid with classes."),
                 QStringLiteral("The results may not display correctly and/or some classes may "
                                "not be displayed"),
                 3);
}

Steps gridSteps(const QString &sentence)
{
    return Steps(QStringLiteral("Error Loading Class Search Results Grid"), sentence,
                 Global::CentreSettings().ShortAppName() +
                     QStringLiteral(" will attempt to continue but the class search screen may "
                                    "not display correctly."),
                 0);
}

// One row of the search statement, as read.
struct ClassRow
{
    QVariant classId, description, day, time, max, poolArea, activity;
};

void fillGrid(ui::FlexGrid *grid, QWidget *window, const classsearch::Filters &filters)
{
    // Over a slow link the search's reads are held together, and the program's name and the
    // counts of locations and activities come first, their tables side by side under one read
    // lock (its own or the one the caller holds together) that the search's figures go on
    // under while it is young. A step reads again what this read did not get, and tells why.
    const jet::Connection::ReadsTogether together(Global::DbConnection());
    std::optional<QString> programName;
    std::optional<int> areasRead, activitiesRead;
    try {
        classsearch::ReadWhole({QStringLiteral("Programs"), QStringLiteral("PoolAreas"),
                                QStringLiteral("Activities")},
                               [&] {
                                   programName = imodPrograms::GetProgramName(filters.program);
                                   areasRead = Global::CountPoolAreas();
                                   activitiesRead = Global::CountActivities();
                               });
    } catch (...) {
    }
    Steps step = fillSteps();
    QLabel *summary = nullptr;
    step([&] { grid->setRows(1); });
    step([&] {
        summary = control<QLabel>(window, "Label4");
        // Names from the data file: shown as written, never as mark-up.
        summary->setTextFormat(Qt::PlainText);
        summary->setText(classsearch::Summary(
            programName ? *programName : imodPrograms::GetProgramName(filters.program), filters));
    });
    step([&] { grid->hide(); });
    int areas = 0, activities = 0;
    step([&] {
        areas = areasRead ? *areasRead : Global::CountPoolAreas();
        activities = activitiesRead ? *activitiesRead : Global::CountActivities();
    });
    if (filters.program == 0)
        return;

    classsearch::ProgramFigures figures(filters.program);
    // The time formats, read once for every row.
    const vb::FormatPattern sortTime(QStringLiteral("hh:nn"));
    const vb::FormatPattern shownTime(QStringLiteral("hh:mm AMPM"));
    std::unique_ptr<jet::Recordset> rs;
    const auto rows = [&]() -> jet::Recordset & {
        if (!rs)
            throw vb::Error(vb::err::ObjectVariableNotSet);
        return *rs;
    };
    step([&] {
        figures.readWith(
            [&] { rs = irecObjectCode::OpenRecordset(classsearch::SearchStatement(filters)); });
    });
    // The rows and their figures are read: the grid is filled, sorted and shown with no read
    // of the file held for it (the others' commits would wait for the grid's work).
    Global::DbConnection().letHeldReadGo();
    int found = 0;
    // The rows are made ahead, twice as many at a time, and the grid is cut to those
    // filled once the search ends, however it ends: each row made is told to the views.
    int filled = grid->rows();
    struct Cut
    {
        ui::FlexGrid *grid;
        const int &filled;
        ~Cut()
        {
            try {
                if (grid->rows() > filled)
                    grid->setRows(filled);
            } catch (...) {
            }
        }
    } cut{grid, filled};
    for (;;) {
        bool atEnd = false;
        step([&] { atEnd = rows().eof(); });
        if (atEnd)
            break;
        ClassRow row;
        step([&] {
            jet::Recordset &r = rows();
            row = {r.value(0), r.value(1), r.value(3), r.value(4), r.value(5), r.value(6),
                   r.value(7)};
        });
        qint32 classId = 0;
        int spots = 0;
        step([&] {
            classId = vb::CLng(row.classId);
            spots = figures.spots(classId, vb::CInt(row.max));
        });
        if (!filters.vacanciesOnly || spots >= 1) {
            ++found;
            int r = 0;
            step([&] {
                if (grid->rows() <= filled)
                    grid->setRows(std::max(filled + 1, 2 * grid->rows()));
                r = filled++;
            });
            // The row's cells, the views told of the row once.
            grid->changeCells(r, r, [&] {
                const auto cell = [&](int col, const auto &text) {
                    step([&] { grid->setTextMatrix(r, col, text()); });
                };
                cell(0, [&] { return vb::CStr(row.classId); });
                if (activities > 1)
                    cell(1, [&] { return vb::CStr(row.activity); });
                if (areas > 1)
                    cell(2, [&] { return figures.poolAreaName(vb::CLng(row.poolArea)); });
                step([&] { grid->setCellForeColor(r, 3, Qt::white); });
                cell(3, [&] { return QString::number(figures.daySequence(vb::CStr(row.day))); });
                cell(4, [&] { return vb::CStr(row.day); });
                cell(5, [&] { return sortTime(row.time); });
                cell(6, [&] { return shownTime(row.time); });
                cell(7, [&] { return vb::CStr(row.description); });
                cell(8, [&] { return figures.instructorNames(classId); });
                cell(9, [&] { return QString::number(spots); });
                cell(10, [&] { return QString::number(figures.waiting(classId)); });
            });
        }
        step([&] { rows().moveNext(); });
    }
    step([&] {
        if (grid->rows() > filled)
            grid->setRows(filled);
    });

    step([&] {
        if (!summary)
            summary = control<QLabel>(window, "Label4");
        summary->setText(summary->text() + QStringLiteral(" [") + QString::number(found) +
                         QStringLiteral(" classes]"));
    });
    step([&] {
        const QColor header = filters.vacanciesOnly ? PaleBlue : ui::fromVbColor(ButtonFace);
        const QColor data = filters.vacanciesOnly ? PaleBlue : ui::fromVbColor(WindowBackground);
        for (int c = 0; c < grid->cols(); ++c)
            grid->setColAlignment(c, ui::flexAlignCenterCenter);
        const int fixed = std::min(grid->fixedRows(), grid->rows());
        if (fixed > 0 && grid->cols() > 0)
            grid->setCellBackColor(0, 0, fixed - 1, grid->cols() - 1, header);
        if (grid->rows() > fixed && grid->cols() > 0)
            grid->setCellBackColor(fixed, 0, grid->rows() - 1, grid->cols() - 1, data);
    });
    step([&] { grid->show(); });
    step([&] {
        grid->setGridCol(3);
        grid->setColSel(5);
        grid->sort(ui::flexSortGenericAscending);
    });
    step([&] {
        if (grid->rows() > 1) {
            grid->setGridRow(1);
            grid->setGridCol(0);
            grid->setRowSel(1);
            grid->setColSel(grid->cols() - 1);
        }
    });
}

} // namespace

namespace Global {

void RunClassSearch(ui::FlexGrid *grid, QWidget *window, qint32 program,
                    const QString &instructor, const QString &day, const QString &level,
                    bool vacanciesOnly, const QString &timeMode, qint32 location,
                    const QString &level2, const QString &level3, const QString &activity)
{
    ui::Hourglass hourglass;
    const classsearch::Filters filters{program,  instructor, day,    level,  vacanciesOnly,
                                       timeMode, location,   level2, level3, activity};
    try {
        fillGrid(grid, window, filters);
    } catch (const Steps::Stop &) {
        // The third failure ends the search where it stands.
    }
}

void RefreshClassSearch()
{
    if (ui::Form *main = classSearch())
        classsearch::SearchWithFiltersOf(main);
}

void SetupClassSearchGrid(ui::FlexGrid *grid, QWidget *window)
{
    Steps step = gridSteps(
        QStringLiteral("An error occurred when loading the results grid on the class search "
                       "screen."));
    step([&] {
        grid->setFixedCols(0);
        grid->setCols(Columns);
        if (grid->fixedRows() > 1)
            grid->setFixedRows(1);
        grid->setRows(1);
        grid->setFixedRows(1);
        grid->setGridRow(0);
    });
    // The activities and locations counted once for the layout; the grid keeps the counts
    // for its resizing until it is set up again.
    grid->setProperty(ActivityCount, QVariant());
    grid->setProperty(PoolAreaCount, QVariant());
    step([&] {
        // Both tables read whole: over a slow link side by side under one read lock.
        int activities = 0, poolAreas = 0;
        classsearch::ReadWhole({QStringLiteral("Activities"), QStringLiteral("PoolAreas")}, [&] {
            activities = Global::CountActivities();
            poolAreas = Global::CountPoolAreas();
        });
        grid->setProperty(ActivityCount, activities);
        grid->setProperty(PoolAreaCount, poolAreas);
    });
    step([&] {
        grid->setTextMatrix(0, 0, QStringLiteral("ID"));
        if (layoutCount(grid, ActivityCount, &Global::CountActivities) > 1)
            grid->setTextMatrix(0, 1, QStringLiteral("Activity"));
        if (layoutCount(grid, PoolAreaCount, &Global::CountPoolAreas) > 1)
            grid->setTextMatrix(0, 2, QStringLiteral("Location"));
        grid->setTextMatrix(0, 4, QStringLiteral("Day"));
        grid->setTextMatrix(0, 6, QStringLiteral("Time"));
        grid->setTextMatrix(0, 7, QStringLiteral("Level"));
        grid->setTextMatrix(0, 8, QStringLiteral("Instructor"));
        grid->setTextMatrix(0, 9, QStringLiteral("Spots"));
        grid->setTextMatrix(0, 10, QStringLiteral("Wait"));
    });
    ResizeClassSearchGrid(grid, window);
    step([&] {
        for (int c = 0; c < grid->cols(); ++c)
            grid->setColAlignment(c, ui::flexAlignCenterCenter);
    });
}

void ResizeClassSearchGrid(ui::FlexGrid *grid, QWidget *)
{
    Steps step = gridSteps(
        QStringLiteral("An error occurred when resizing results grid on the class search "
                       "screen."));
    const int activityCount = layoutCount(grid, ActivityCount, &Global::CountActivities);
    const int areaCount = layoutCount(grid, PoolAreaCount, &Global::CountPoolAreas);
    const bool activities = activityCount > 1;
    const bool areas = areaCount > 1;
    const bool justOne = activityCount == 1 && areaCount == 1;
    // Shares of the usable width; 500 and more are twips.
    double widths[Columns] = {0, 0, 0, 0, 0.17, 0, 0.14, 0.24, 0.22, 500, 500};
    if (activities && areas) {
        const double shares[] = {0, 0.16, 0.16, 0, 0.14, 0, 0.11, 0.19, 0.19};
        std::copy(std::begin(shares), std::end(shares), widths);
    } else if (justOne) {
        const double shares[] = {0, 0, 0, 0, 0.20, 0, 0.20, 0.29, 0.26};
        std::copy(std::begin(shares), std::end(shares), widths);
    } else {
        widths[1] = activities ? 0.17 : 0;
        widths[2] = activities ? 0 : 0.17;
    }
    double usable = 0;
    step([&] {
        usable = std::nearbyint(ui::pixelsToTwips(grid->width()) - 1000.0);
        if (usable < 7685)
            usable = 7685;
    });
    for (int c = 0; c < Columns; ++c) {
        step([&] {
            const double w = widths[c];
            grid->setColWidth(c, w >= 1 ? int(w) : int(std::nearbyint(usable * w)));
            grid->widenColToFit(c, {grid->textMatrix(0, c)}); // headings are never cut
        });
    }
}

} // namespace Global

namespace classsearch {

void SearchWithFiltersOf(QWidget *window)
{
    auto *grid = control<ui::FlexGrid>(window, "grd");
    QWidget *programs = control<QWidget>(window, "cboProgram");
    const qint32 program = core::listItemData(programs, core::listIndex(programs));
    const auto text = [window](const char *name) {
        return core::listText(control<QWidget>(window, name));
    };
    const QString instructor = text("cboInstructor");
    const QString day = text("cboDay");
    const QString level = text("cboLevel");
    const bool vacanciesOnly =
        control<QCheckBox>(window, "chkSpots")->checkState() != Qt::Unchecked;
    const QString timeMode = text("cboAMPM");
    // The search's reads held together over a slow link: the location's key under the read
    // lock that the grid's first reads go on under.
    const jet::Connection::ReadsTogether together(Global::DbConnection());
    qint32 location = 0;
    ReadWhole({QStringLiteral("PoolAreas")},
              [&] { location = Global::GetPoolAreaId(text("cboPoolArea")); });
    const QString level2 = text("cboLevel2");
    const QString level3 = text("cboLevel3");
    const QString activity = text("cboActivity");
    Global::RunClassSearch(grid, window, program, instructor, day, level, vacanciesOnly, timeMode,
                           location, level2, level3, activity);
}

bool CallMain(const QString &member)
{
    ui::Form *main = classSearch();
    if (!main)
        return false;
    ui::callByName(main, member);
    return true;
}

void RefillDayFilter()
{
    ui::Form *main = classSearch();
    if (!main)
        return;
    if (auto *days = main->findChild<QComboBox *>(QStringLiteral("cboDay")))
        imodGlobalSubs::FillDayCombo(days, true, 0);
}

void RefreshAfterChange()
{
    try {
        Global::RefreshClassSearch();
    } catch (...) {
    }
}

void RefreshGridLayout()
{
    ui::Form *main = classSearch();
    if (!main)
        return;
    if (auto *grid = main->findChild<ui::FlexGrid *>(QStringLiteral("grd")))
        Global::SetupClassSearchGrid(grid, main);
    Global::RefreshClassSearch();
}

} // namespace classsearch
