/*
 * Reads instructors and classes from the data file, arranges one day's classes as columns of
 * half-hour slots, and renders a finished grid as an HTML page. DayClasses takes instructor ids,
 * such as those ShownInstructors gives, and returns one column for each id in the same order.
 * SlotClass::cellText writes the text that ShortenedCellText cuts back for ScheduleHtml, so those
 * two must change together. SaveShownInstructors is the one function here that writes to the data
 * file.
 */
#include "oneoffcentre.h"

#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/imodglobalsubs.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"

#include <QHash>
#include <algorithm>

namespace oneoffcentre {

namespace {

// The order of the fields counts, since readCentreInstructors fetches them by position. The text
// stops inside its WHERE clause and has no semicolon, so that a caller can append a further AND or
// just the ORDER BY. An instructor whose StudentID matches no student drops out of the join.
const QString CentreInstructorSql = QStringLiteral(
    "SELECT [First Name], [Last Name], InstructorID, Instructors.StudentID, ShowInOOE FROM "
    "Instructors, Students WHERE Students.StudentID = Instructors.StudentID");

QList<CentreInstructor> readCentreInstructors(const QString &sql)
{
    QList<CentreInstructor> out;
    auto rs = irecObjectCode::OpenRecordset(sql);
    for (; !rs->eof(); rs->moveNext()) {
        CentreInstructor i;
        i.name = vb::CStr(rs->value(0)) + QLatin1Char(' ') + vb::CStr(rs->value(1));
        i.id = vb::CLng(rs->value(2));
        const QVariant show = rs->value(4);
        // A null ShowInOOE counts as not shown, as does a number other than 1.
        i.shown = !show.isNull() && vb::CLng(show) == 1;
        out << i;
    }
    return out;
}

// Whole minutes since midnight, with seconds dropped: 09:10 gives 9 * 60 + 10 = 550.
int minutesOfDay(const QVariant &time)
{
    const QTime t = vb::CDate(time).time();
    return t.hour() * 60 + t.minute();
}

} // namespace

// Rows count from 1, so row 1 gives 06:00, row 7 gives 06:00 plus 6 * 30 minutes = 09:00, and row
// 34, the last, gives 22:30. An index into a DayClasses column needs 1 added before it is passed
// here.
QTime SlotTime(int row)
{
    return QTime(6, 0).addSecs((row - 1) * 30 * 60);
}

QString SlotText(const QTime &time)
{
    // The formatter is given a full date and time; the date is day zero of Visual Basic's calendar
    // and does not appear in the text.
    return vb::Format(QDateTime(QDate(1899, 12, 30), time), QStringLiteral("hh:mm AMPM"));
}

QList<CentreInstructor> ShownInstructors()
{
    return readCentreInstructors(CentreInstructorSql +
                                 QStringLiteral(" AND Instructors.ShowInOOE=1 ORDER BY [First Name];"));
}

QList<CentreInstructor> AllInstructors()
{
    return readCentreInstructors(CentreInstructorSql + QStringLiteral(" ORDER BY [First Name];"));
}

// Works in two passes: the first reads every instructor and sorts out the missing and the changed,
// the second writes. Writing during the first pass would leave updates behind when a later
// instructor turns out to be missing.
QStringList SaveShownInstructors(const QList<CentreInstructor> &instructors)
{
    Global::DbTransaction transaction;
    QStringList gone;
    // Points into the caller's list, which stays unchanged for the length of the call.
    QList<const CentreInstructor *> changed;
    for (const CentreInstructor &i : instructors) {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT ShowInOOE FROM Instructors WHERE InstructorID = ") +
            Global::SqlNumber(i.id) + QLatin1Char(';'));
        // A null ShowInOOE is written even for an instructor not shown, so that it becomes a plain
        // 0.
        if (rs->eof())
            gone << i.name;
        else if (rs->value(0).isNull() || (vb::CLng(rs->value(0)) == 1) != i.shown)
            changed << &i;
    }
    // Leaves before any UPDATE has run and without the commit.
    if (!gone.isEmpty())
        return gone;
    for (const CentreInstructor *i : std::as_const(changed))
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("UPDATE Instructors SET ShowInOOE = ") + Global::SqlNumber(i->shown ? 1 : 0) +
            QStringLiteral(" WHERE InstructorID = ") + Global::SqlNumber(i->id) + QLatin1Char(';')));
    transaction.commit();
    return gone;
}

QString SlotClass::cellText() const
{
    return description + QStringLiteral(" (#") + QString::number(classId) + QLatin1Char(')');
}

QVector<QVector<SlotClass>> DayClasses(const QDate &day, const QList<qint32> &instructorIds)
{
    QVector<QVector<SlotClass>> columns(instructorIds.size(), QVector<SlotClass>(SlotCount));
    if (instructorIds.isEmpty())
        return columns;
    // Ids are expected once each: a repeated id would keep only its last column here, and the
    // earlier one would stay empty.
    QHash<qint32, int> columnOf;
    for (int c = 0; c < instructorIds.size(); ++c)
        columnOf.insert(instructorIds[c], c);
    // Sunday = 1, as the run flags of Days are named. The day's classes come by their end
    // date; the links of instructors without a column are passed over here.
    const QString weekday = Global::DayNameForNumber(day.dayOfWeek() % 7 + 1).left(3);
    const QString date = Global::SqlDate(day);
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT InstructorLink.InstructorID, Classes.ClassID, Classes.StartDate, "
                       "Classes.EndDate, Classes.Time, Classes.Description, Classes.DurationMins "
                       "FROM Classes INNER JOIN InstructorLink ON Classes.ClassID = "
                       "InstructorLink.ClassID WHERE Classes.StartDate <= ") +
        date + QStringLiteral(" AND Classes.EndDate >= ") + date +
        QStringLiteral(" AND Classes.Day IN (SELECT DayName FROM Days WHERE Run") + weekday +
        QStringLiteral(" = 1);"));
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant time = rs->value(4), duration = rs->value(6);
        // Without a start time or a duration no slot can be worked out, so the class is left out
        // of the day.
        if (time.isNull() || duration.isNull())
            continue;
        const int start = minutesOfDay(time);
        // The minute taken off, together with the strict comparison below, keeps a class out of
        // the slot that begins as it ends. A class at 09:00 for 60 minutes has start 540 and last
        // 599: it fills 09:00 (540) and 09:30 (570) but not 10:00 (600). One at 09:10 for 45
        // minutes, 550 to 594, fills 09:30 alone.
        const int last = start + vb::CLng(duration) - 1;
        const int column = columnOf.value(vb::CLng(rs->value(0)), -1);
        if (column < 0)
            continue;
        SlotClass cls;
        cls.classId = vb::CLng(rs->value(1));
        cls.description = vb::CStr(rs->value(5));
        // Neither date can be null here, because the WHERE clause compares both with the day.
        cls.oneOff = vb::CDate(rs->value(2)) == vb::CDate(rs->value(3));
        for (int s = 0; s < SlotCount; ++s) {
            const QTime slot = SlotTime(s + 1);
            const int at = slot.hour() * 60 + slot.minute();
            // Of two classes in a slot the lower ClassID keeps it.
            SlotClass &cell = columns[column][s];
            if (start <= at && last > at && (cell.isEmpty() || cls.classId < cell.classId))
                cell = cls;
        }
    }
    return columns;
}

bool DayIsSetUp(const QString &dayName)
{
    return imodGlobalSubs::CountRecords(QStringLiteral("SELECT DayName FROM Days WHERE DayName = ") +
                                        Global::SqlText(dayName) + QLatin1Char(';')) > 0;
}

QString ShortenedCellText(const QString &cellText)
{
    // The number is the cell's end (SlotClass::cellText): a "(#" of the description before
    // it is the description's own.
    const int p = cellText.lastIndexOf(QStringLiteral("(#")) + 1;
    // lastIndexOf gives -1 when nothing is found, so p is then 0 and the text stays whole, as for
    // an empty cell. For "Yoga (#12)" the mark is at 5, p is 6 and left(4) gives "Yoga". A mark
    // with no description before its blank gives p = 2 and is kept whole too.
    return p >= 3 ? cellText.left(p - 2) : cellText;
}

QString ScheduleHtml(const QDate &date, const QList<QStringList> &grid, const QString &appName,
                     const QString &printedAt)
{
    // A QDateTime made from a valid date and a null time stands at midnight, which is enough for a
    // date-only format.
    const QString title = vb::Format(QDateTime(date, QTime()), QStringLiteral("dd-mmm-yyyy"));
    QStringList lines{QStringLiteral("<html>"), QStringLiteral("<head>"),
                      QStringLiteral("<title>Day Schedule for ") + title + QStringLiteral("</title>"),
                      QStringLiteral("</head>"), QStringLiteral("<body>"),
                      QStringLiteral("<font face='Arial'>"),
                      QStringLiteral("<font size='5'>Day Schedule for ") + title + QStringLiteral("</font>"),
                      QStringLiteral("<font size='2'><br><br>"),
                      QStringLiteral("<table border='1' width='100%' cellpadding='0' cellspacing='0' "
                                     "bordercolor='#000000'>")};
    for (int r = 0; r < grid.size(); ++r) {
        lines << QStringLiteral("<tr>");
        for (const QString &cell : grid[r]) {
            // Headings are printed in full; other cells lose their class number before escaping.
            // The trailing &nbsp; gives a free slot some content, so that browsers draw its
            // border.
            if (r == 0)
                lines << QStringLiteral("<td bgcolor='#C0C0C0' align='center'>") + cell.toHtmlEscaped() +
                             QStringLiteral("&nbsp;</td>");
            else
                lines << QStringLiteral("<td align='center'>") +
                             ShortenedCellText(cell).toHtmlEscaped() + QStringLiteral("&nbsp;</td>");
        }
        lines << QStringLiteral("</tr>");
    }
    lines << QStringLiteral("</table>")
          << QStringLiteral("</font><font size='1'>Printed by ") + appName.toHtmlEscaped() +
                 QStringLiteral(" at ") + printedAt + QStringLiteral(".</font></font>")
          << QStringLiteral("</body>") << QStringLiteral("</html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace oneoffcentre
