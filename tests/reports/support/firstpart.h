#pragma once

// What a page's reading has done when its first part ends, counted from the statements it
// runs: each piece of bookings names its classes ("Classes.ClassID = <key>" for one class),
// each run of programs the programs whose classes it tests ("Classes.ProgramID = <key>)" or
// "Classes.ProgramID In (<keys>)"); a statement of bookings joined to their classes ("FROM
// Bookings INNER JOIN Classes") that names no piece's classes reads a whole program's.

#include "platform/jet/connection.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <QSet>
#include <QStringList>

namespace ovix::test {

struct FirstPartReads
{
    // Of the classes and programs read in all, how many when the first part ended (-1:
    // it never did while the page was written).
    qsizetype classesAtFirstPart = -1;
    qsizetype programsAtFirstPart = -1;
    qsizetype wholeProgramReadsAtFirstPart = -1;
    qsizetype wholeProgramReads = 0;
    QSet<qint32> classes;
    QSet<qint32> programs;
};

namespace detail {
inline FirstPartReads *firstPartReads = nullptr;
inline void countReads(const QString &jetSql)
{
    static const QRegularExpression piece(QStringLiteral("Classes\\.ClassID = (\\d+)"));
    for (const QRegularExpressionMatch &m : piece.globalMatch(jetSql))
        firstPartReads->classes.insert(m.captured(1).toInt());
    static const QRegularExpression pieceOfClasses(
        QStringLiteral("Classes\\.ClassID (?:= \\d|In \\(\\d)"));
    if (jetSql.contains(QLatin1String("FROM Bookings INNER JOIN Classes")) &&
        !pieceOfClasses.match(jetSql).hasMatch())
        ++firstPartReads->wholeProgramReads;
    static const QRegularExpression programs(
        QStringLiteral("Classes\\.ProgramID (?:= (\\d+)\\)|In \\(([\\d, ]+)\\))"));
    for (const QRegularExpressionMatch &m : programs.globalMatch(jetSql))
        for (const QString &key : (m.captured(1) + m.captured(2)).split(QStringLiteral(", ")))
            firstPartReads->programs.insert(key.toInt());
}
} // namespace detail

// Runs the generator of the run's title with the run's turn at every chance (as while the
// viewer is on its way), watching its statements; the watcher is unset however it ends.
inline FirstPartReads ReadsAtFirstPart(reports::ReportRun &run)
{
    FirstPartReads reads;
    detail::firstPartReads = &reads;
    reports::ReportPage::Progress turns([&reads](reports::ReportPage &at) {
        if (reads.classesAtFirstPart < 0 && !at.partsSoFar().isEmpty()) {
            reads.classesAtFirstPart = reads.classes.size();
            reads.programsAtFirstPart = reads.programs.size();
            reads.wholeProgramReadsAtFirstPart = reads.wholeProgramReads;
        }
    });
    turns.setEvery(0);
    jet::setStatementWatcher(&detail::countReads);
    struct Unwatch
    {
        ~Unwatch()
        {
            jet::setStatementWatcher(nullptr);
            detail::firstPartReads = nullptr;
        }
    } unwatch;
    reports::ReportGeneratorOf(run.title)(run);
    return reads;
}

// A page of the walk whose first program has the classes given (read a class a piece) ended
// its first part after one to four of them read (none given: a page that reads no pieces),
// with a program or two tested and no whole program's bookings read, and read every one of
// those classes and at least `programs` programs in all.
inline void ExpectFirstPartFromFirstReads(const FirstPartReads &reads, const QSet<qint32> &classes,
                                          qsizetype programs)
{
    if (!classes.isEmpty()) {
        EXPECT_GE(reads.classesAtFirstPart, 1);
        EXPECT_LE(reads.classesAtFirstPart, 4);
        EXPECT_TRUE(reads.classes.contains(classes));
    }
    EXPECT_GE(reads.programsAtFirstPart, 1);
    EXPECT_LE(reads.programsAtFirstPart, 2);
    EXPECT_EQ(reads.wholeProgramReadsAtFirstPart, 0);
    EXPECT_GE(reads.programs.size(), programs);
}

} // namespace ovix::test
