// The search reads each class's figures for the whole program at once; here every cell
// it writes is compared with the timetable's look-ups of one class, on every program of
// a generated sample data file.
#include "sampledata/practicefile.h"

#include "classes/classsearch.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/envguard.h"
#include "core/globaldata.h"
#include "core/timetablelookups.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "support/tempdir.h"
#include "timetable/classes.h"
#include "timetable/programs.h"
#if __has_include("sampledata/sampledata.h")
#include "sampledata/sampledata.h"
#else
#include "ovixgen/sampledata.h"
#endif

#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

namespace {

// Adds nothing to the practice file fixture and only gives the search tests a suite name of their
// own.
class SampleFileSearch : public PracticeFileTest
{
};

// The classes the search statement as first written selects for a program with every
// filter "(All)": an IN over every class with a linked instructor.
QList<qint32> classesOfTheFirstStatement(qint32 program)
{
    // Different start and end dates leave out the one-off classes. The IN keeps a class only if a
    // linked instructor has a Students row with a name, and it yields a class once even when two
    // instructors teach it. No order is asked for, so the caller sorts the ids.
    jet::Recordset rs(
        Global::DbConnection(),
        QStringLiteral(
            "SELECT Classes.ClassID FROM Classes WHERE (((Classes.Description) Like \"%\") "
            "AND (Classes.ActivityName LIKE '%') AND ((Classes.ProgramID)=%1) AND "
            "((Classes.Day) Like \"%\") AND ((Classes.StartDate)<>[Classes].[EndDate]) AND "
            "((Classes.ClassID) In (SELECT Classes.ClassID FROM ((Instructors INNER JOIN "
            "InstructorLink ON Instructors.InstructorID = InstructorLink.InstructorID) INNER "
            "JOIN Students ON Instructors.StudentID = Students.StudentID) INNER JOIN Classes ON "
            "InstructorLink.ClassID = Classes.ClassID WHERE (((([First Name]+\" \"+[Last "
            "Name])) Like \"%\")))));")
            .arg(program));
    QList<qint32> ids;
    for (; !rs.eof(); rs.moveNext())
        ids << rs.value(0).toInt();
    return ids;
}

TEST_F(SampleFileSearch, EveryCellAgreesWithTheLookUpsOfOneClass)
{
    // The search gets the window as well as the grid and writes its summary to the label named
    // Label4, so the label needs exactly that object name.
    QWidget window;
    auto *label = new QLabel(&window);
    label->setObjectName(QStringLiteral("Label4"));
    auto *grid = new ui::FlexGrid(&window);
    Global::SetupClassSearchGrid(grid, &window);
    // The activity and area columns are filled only when there is more than one to choose from;
    // otherwise their cells are expected to be empty.
    const bool activities = Global::CountActivities() > 1;
    const bool areas = Global::CountPoolAreas() > 1;

    QList<qint32> programs;
    {
        jet::Recordset rs(Global::DbConnection(), QStringLiteral("SELECT ProgramID FROM Programs"));
        for (; !rs.eof(); rs.moveNext())
            programs << rs.value(0).toInt();
    }
    // With a single program, a search that ignored its program argument would still pass.
    ASSERT_GE(programs.size(), 2);
    int compared = 0, withVacancies = 0;
    for (qint32 program : programs) {
        SCOPED_TRACE(program);
        const QString all = QStringLiteral("(All)");
        Global::RunClassSearch(grid, &window, program, all, all, all, false, all, 0, all, all,
                               all);
        // Keyed by ClassID, so the rows come out in ascending id order whatever the order of the
        // grid, ready to compare with the sorted ids. Row 0 is the heading and is skipped.
        std::map<qint32, QStringList> listed;
        for (int r = 1; r < grid->rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < 11; ++c)
                cells << grid->textMatrix(r, c);
            listed[cells[0].toInt()] = cells;
        }
        QList<qint32> expectedIds = classesOfTheFirstStatement(program);
        std::sort(expectedIds.begin(), expectedIds.end());
        QList<qint32> ids;
        for (const auto &entry : listed)
            ids << entry.first;
        // Stops here if the classes differ, since comparing the cells of the wrong classes would
        // only bury the cause.
        ASSERT_EQ(ids, expectedIds);

        int open = 0;
        for (const auto &[id, cells] : listed) {
            jet::Recordset rs(Global::DbConnection(),
                              QStringLiteral("SELECT * FROM Classes WHERE ClassID = %1").arg(id));
            const QVariant time = rs.value(QStringLiteral("Time"));
            const QString day = vb::CStr(rs.value(QStringLiteral("Day")));
            const int spots = imodClasses::GetClassSpots(id, vb::CInt(rs.value(QStringLiteral("Max"))));
            // In the order of the grid's columns, from 0 to 10. The time appears twice: a class at
            // half past six in the evening gives 18:30 in column 5 and 06:30 PM in column 6.
            const QStringList expected = {
                QString::number(id),
                activities ? vb::CStr(rs.value(QStringLiteral("ActivityName"))) : QString(),
                areas ? Global::GetPoolAreaName(vb::CLng(rs.value(QStringLiteral("PoolArea"))))
                      : QString(),
                QString::number(imodGlobalSubs::GetDaySequence(day)),
                day,
                vb::Format(time, QStringLiteral("Hh:Nn")),
                vb::Format(time, QStringLiteral("hh:mm AMPM")),
                vb::CStr(rs.value(QStringLiteral("Description"))),
                imodClasses::GetClassInstructorNames(id, false),
                QString::number(spots),
                QString::number(imodClasses::GetClassWaitingCount(id)),
            };
            EXPECT_EQ(cells, expected);
            // A class with 0 free places or fewer counts as full. The sum is the number of rows
            // the search for vacancies must return below.
            open += spots >= 1 ? 1 : 0;
            ++compared;
        }
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Program: ") +
                                             imodPrograms::GetProgramName(program)));

        // Vacancies only keeps exactly the classes with a free place.
        Global::RunClassSearch(grid, &window, program, all, all, all, true, all, 0, all, all,
                               all);
        // The heading row is taken off the count. Column 9 holds the free places, so each row left
        // must show at least 1 there.
        EXPECT_EQ(grid->rows() - 1, open);
        for (int r = 1; r < grid->rows(); ++r)
            EXPECT_GE(grid->textMatrix(r, 9).toInt(), 1);
        withVacancies += open;
    }
    // Guards against a sample file too small or too uniform to prove anything: there must be
    // enough classes, some with a free place and some without.
    EXPECT_GT(compared, 50);
    EXPECT_GT(withVacancies, 0);
    EXPECT_LT(withVacancies, compared) << "some class is full";
}

} // namespace
