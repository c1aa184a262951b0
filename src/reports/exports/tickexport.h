#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Tick sheets: for every class of the chosen program, instructor, day and class
// groups a copy of its group's sheet of a workbook template, named after the class,
// with the class heading and the names of its confirmed and tentative students.
namespace tickexport {

// The text a criterion shows for "any".
inline const QString All = QStringLiteral("(All)");

// The names of the active programs.
QStringList ActivePrograms();
// Every instructor's first and last name joined by one blank, in the order of the
// instructor list.
QStringList InstructorNames();
// "(All)", Monday to Sunday, "Other".
QStringList DayList();
// The non-empty class descriptions of every program whose name holds the text,
// in order (the program's name matched as it is, wildcard characters too).
QStringList ClassGroups(const QString &programText);

// The classes of a group: ClassID, Description, ProgramID, Program, Inactive, Day,
// Time, Max, PoolArea, ordered by day and time. instructor and day are "%" for any.
QString ClassesSql(qint32 programId, const QString &group, const QString &day,
                   const QString &instructor);

// The sheet name of a class: the first three letters of the day, the time as
// "hhmm AMPM", the description, cut to 30 less twice the digits of the id, a blank
// and the id; every character a sheet name cannot hold replaced; at most 30.
QString SheetName(const QString &day, const QVariant &time, const QString &description,
                  qint32 classId);

// Where a run is, for its error messages: the step and the part of a class.
struct Progress
{
    int step = 1;
    int part = 0;
};

struct Request
{
    QString templatePath;
    // Class group and template sheet, in the grid's order; "(Don't Export)" rows left out.
    QList<QPair<QString, QString>> groups;
    QString program;     // the program's name
    QString instructor;  // "(All)" for any
    QString day;         // "(All)" for any
    QString startRow;    // a whole number, as typed
    QString startColumn; // a letter A to Z
    // Told of each "item not found" (3265) after which the run goes on.
    std::function<void(const Progress &)> itemNotFound;
    // Called after each student listed and each class's sheet: lets the program answer, and
    // may stop the run by raising (ui::LongAction::step); nothing is written then.
    std::function<void()> step;
};

// Runs the export: gives the path of the new workbook, written in the temporary
// folder, or an empty text when no class matched (nothing written). Other errors
// reach the caller with progress where the run stopped. The template is only read.
QString Run(const Request &request, Progress &progress);

} // namespace tickexport
