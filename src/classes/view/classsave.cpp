/*
 * Checks the entries of a class, words the questions about its dates and price, and writes the
 * class row together with its instructor links. The checks return a Refusal to show; the questions
 * come back as text, empty when there is nothing to ask. SaveClassRow converts the entry texts
 * without checking them first, so CheckEntries should have passed before it. It calls
 * SaveInstructorLinks within its own transaction, and trouble on the way leaves as an exception
 * before the commit. For the price, PricingOf reads the terms from a stored row, PriceDifference
 * compares two prices and PriceQuestion asks about the result.
 */
#include "classsave.h"

#include "core/daypatterns.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/numbertext.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QSet>

namespace classsave {

namespace {

const QString SaveOops = QStringLiteral("Oops!");

// Empty text is stored as Null; anything else as the column's type.
QVariant savedText(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant savedWhole(const QString &text)
{
    // Spaces alone count as empty here, unlike in savedText. Other text must be a number, or the
    // conversion raises.
    return text.trimmed().isEmpty() ? QVariant() : QVariant(vb::CLng(text));
}

QDateTime savedTime(const QString &text)
{
    // The column keeps a time of day only, so the date is set to VB's day zero: "2:30 PM" is
    // stored as 30 December 1899, 14:30.
    return QDateTime(vb::zeroDate().date(), vb::CDate(text).time());
}

} // namespace

// Returns the first refusal it meets, so the order decides which message the user sees, and later
// checks may rely on earlier ones.
std::optional<Refusal> CheckEntries(const ClassEntries &e)
{
    if (e.level.isEmpty())
        return Refusal{SaveOops, QStringLiteral("You must enter a level name")};
    if (e.time.isEmpty())
        return Refusal{SaveOops, QStringLiteral("You must enter a time for this class")};
    // Read as the save reads it: a time it cannot take is told here, before any question.
    if (!vb::IsDate(e.time))
        return Refusal{SaveOops,
                       QStringLiteral("The time you entered for this class is not a time")};
    // A class keeps an instructor: without one it would drop out of the class search.
    const bool anyInstructor =
        std::any_of(e.instructors.begin(), e.instructors.end(), [](qint32 id) { return id != 0; });
    // Both the shown names and an id other than 0 are needed: ids of {0, 0}, two blank rows, count
    // as no instructor.
    if (e.instructorText.isEmpty() || !anyInstructor)
        return Refusal{QStringLiteral("No Instructor Selected"),
                       QStringLiteral("You must choose an instructor for this class.\r\n\r\nIf "
                                      "there is no instructor, please set the instructor of the "
                                      "class to 'Instructor TBA'.")};
    // Must stand before the comparisons below, whose conversions need valid dates.
    if (!vb::IsDate(e.startDate) || !vb::IsDate(e.endDate))
        return Refusal{SaveOops, QStringLiteral("The start date or end date you entered was invalid.")};
    // Compares days, not texts, so two spellings of one day count as equal. Program 0 is a one-off
    // enrolment and may start and end on the same day.
    if (e.programId != 0 && vb::CDate(e.startDate).date() == vb::CDate(e.endDate).date())
        return Refusal{SaveOops, QStringLiteral("The start date and end date must be different "
                                                "unless this is a one-off enrolment.")};
    // A class ending before it starts runs on no day: no search, roll or charge finds it.
    if (vb::CDate(e.endDate).date() < vb::CDate(e.startDate).date())
        return Refusal{SaveOops, QStringLiteral("The end date must not be before the start date.")};
    // The number boxes are read as their columns take them ("1e400" is no number), and none
    // may be below nothing: a negative size fills no place, and a negative cost would be
    // offered as a credit to every student of the class larger than what they were charged.
    const auto max = core::ReadWholeNumber(e.max);
    if (!max)
        return Refusal{SaveOops, QStringLiteral("The maximum number of students must be a number")};
    const auto cost = core::ReadCurrency(e.cost);
    if (!cost)
        return Refusal{SaveOops, QStringLiteral("The cost must be numeric")};
    // An empty duration counts as 0 for this check only; the save stores it as Null.
    const auto duration = e.duration.trimmed().isEmpty() ? std::optional<qint32>(0)
                                                         : core::ReadWholeNumber(e.duration);
    if (!duration)
        return Refusal{SaveOops, QStringLiteral("The duration must be a number")};
    // The signs are tested after all three numbers have been read: a size of "-1" with a cost of
    // "abc" is refused for the cost first. 0 passes for each of them.
    if (*max < 0)
        return Refusal{SaveOops,
                       QStringLiteral("The maximum number of students cannot be less than 0")};
    if (*cost < vb::Currency())
        return Refusal{SaveOops, QStringLiteral("The cost cannot be less than $0.00")};
    if (*duration < 0)
        return Refusal{SaveOops, QStringLiteral("The duration cannot be less than 0")};
    return std::nullopt;
}

std::optional<Refusal> CheckDatesDiffer(const ClassEntries &e)
{
    // Compares the texts as they stand, so nothing is converted and an invalid date raises nothing
    // here.
    if (e.startDate == e.endDate && e.programId != 0)
        return Refusal{QStringLiteral("Fix the Dates"),
                       QStringLiteral("The start and end dates are the same. This is not allowed "
                                      "unless the class is a one-off enrolment.")};
    return std::nullopt;
}

QString ShortDate(const QDateTime &date)
{
    return vb::Format(date, QStringLiteral("Short Date"));
}

// Compares the weekday of each date with the first and last weekday on which the day pattern runs.
DateFit CheckDateFit(qint32 programId, const QString &day, const QString &startDate,
                     const QString &endDate)
{
    DateFit fit;
    const QString first = imodClasses::GetFirstRunWeekday(day);
    const QString last = imodClasses::GetLastRunWeekday(day);
    // A pattern without a first or last weekday cannot be judged, and the fit goes back with its
    // default values.
    if (first.isEmpty() || last.isEmpty())
        return fit;
    auto weekday = [](const QString &text) {
        return vb::Format(vb::CDate(text), QStringLiteral("dddd"));
    };
    // The start is held against the first weekday only, the end against the last. With Monday and
    // Friday as these two, a start on a Tuesday does not fit.
    fit.startFits = weekday(startDate) == first;
    fit.endFits = weekday(endDate) == last;
    // Both proposals are fetched even when only one date is off; DateQuestion then names just the
    // date that does not fit. When both fit, the proposals stay unset.
    if (!fit.startFits || !fit.endFits) {
        fit.proposedStart = imodPrograms::GetFirstClassDateInProgram(programId, day);
        fit.proposedEnd = imodPrograms::GetLastClassDateInProgram(programId, day);
    }
    return fit;
}

QString DateQuestion(const DateFit &fit, const QString &day, const QString &shortAppName)
{
    // Empty text means there is nothing to ask. The proposed dates are read only past this point,
    // because CheckDateFit fills them only for a misfit.
    if (fit.startFits && fit.endFits)
        return {};
    const QString d1 = ShortDate(fit.proposedStart);
    const QString d2 = ShortDate(fit.proposedEnd);
    if (!fit.startFits && !fit.endFits)
        return QStringLiteral("The start date and end date you have chosen for the class do not "
                              "fall on a ") +
               day + QStringLiteral(". Would you like ") + shortAppName +
               QStringLiteral(" to change the start date to ") + d1 +
               QStringLiteral(" the end date to ") + d2 + QLatin1Char('?');
    if (!fit.startFits)
        return QStringLiteral("The start date for the class does not fall on a ") + day +
               QStringLiteral(". Would you like ") + shortAppName +
               QStringLiteral(" to change the start date to ") + d1 + QLatin1Char('?');
    if (!fit.endFits)
        return QStringLiteral("The end date for the class does not fall on a ") + day +
               QStringLiteral(". Would you like ") + shortAppName +
               QStringLiteral(" to change the end date to ") + d2 + QLatin1Char('?');
    return {};
}

int ChargePerSessionOf(const QString &chargeMode)
{
    // An exact match: any other mode, empty text included, gives 0.
    return chargeMode == QLatin1String("Attendance") ? 1 : 0;
}

// Writes a new class when classId is 0, otherwise the existing row, and returns the ClassID. The
// choices are checked first, then the row and its links are written, all in one transaction, so a
// failing link leaves no half-saved class.
qint32 SaveClassRow(qint32 classId, const ClassEntries &e)
{
    Global::DbTransaction transaction;
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT * FROM Classes WHERE ClassID = ") +
                                            Global::SqlNumber(classId) + QLatin1Char(';'));
    if (classId == 0)
        rs->addNew();
    else if (rs->eof())
        throw vb::Error(3021); // the class was deleted meanwhile
    // A program or location the user chose is read again with the write: one deleted on
    // another workstation since it was chosen is refused, as an instructor is. One the
    // class holds already stays as it is.
    const QVariant area = savedWhole(e.poolArea);
    // True when the choice is new to the class: a new class, a Null in the file, or another id.
    // With 12 stored, an entry of 12 is not looked up, even if row 12 is gone; an entry of 15 is.
    const auto chosen = [&](const QVariant &now, const QVariant &stored) {
        return classId == 0 || stored.isNull() || vb::CLng(stored) != vb::CLng(now);
    };
    // Table and key go into the statement as they are, so pass only fixed names; the id goes
    // through SqlNumber.
    const auto missing = [](const QString &table, const QString &key, qint32 id) {
        return irecObjectCode::OpenRecordset(QStringLiteral("SELECT ") + key +
                                             QStringLiteral(" FROM ") + table +
                                             QStringLiteral(" WHERE ") + key +
                                             QStringLiteral(" = ") + Global::SqlNumber(id) +
                                             QLatin1Char(';'))
            ->eof();
    };
    // Program 0 is a one-off enrolment and is not looked up. For a new class the stored value is
    // given as Null, since the row being added holds none yet.
    if (e.programId != 0 && chosen(e.programId, classId == 0 ? QVariant() : rs->value(2)) &&
        missing(QStringLiteral("Programs"), QStringLiteral("ProgramID"), e.programId))
        throw ChoiceGone{ChoiceGone::Program};
    // A location that is empty or 0 means none was chosen, so nothing is looked up.
    if (!area.isNull() && vb::CLng(area) != 0 &&
        chosen(area, classId == 0 ? QVariant() : rs->value(QStringLiteral("PoolArea"))) &&
        missing(QStringLiteral("PoolAreas"), QStringLiteral("AreaID"), vb::CLng(area)))
        throw ChoiceGone{ChoiceGone::Location};
    // So is a day pattern or activity named by the entries: one deleted or renamed since it
    // was chosen would leave the class under a name nothing else holds.
    const auto namedGone = [&](const QString &name, const QString &column, const QString &table,
                               const QString &key) {
        const QVariant stored = classId == 0 ? QVariant() : rs->value(column);
        // An empty name is not looked up; it is stored as Null. The stored name is compared
        // without regard to case, so a class keeping "monday" for "Monday" counts as unchanged.
        if (name.isEmpty() ||
            (!stored.isNull() && vb::CStr(stored).compare(name, Qt::CaseInsensitive) == 0))
            return false;
        return irecObjectCode::OpenRecordset(
                   QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table +
                   QStringLiteral(" WHERE ") + key + QStringLiteral(" = ") + Global::SqlText(name) +
                   QLatin1Char(';'))
            ->eof();
    };
    if (namedGone(e.day, QStringLiteral("Day"), QStringLiteral("Days"), QStringLiteral("DayName")))
        throw ChoiceGone{ChoiceGone::DayPattern};
    if (namedGone(e.activity, QStringLiteral("ActivityName"), QStringLiteral("Activities"),
                  QStringLiteral("ActivityName")))
        throw ChoiceGone{ChoiceGone::Activity};
    // The numbers are positions in SELECT *, so they depend on the column order of the Classes
    // table: a column inserted before one of them would send values to the wrong place. Position 3
    // is left untouched.
    rs->setValue(1, savedText(e.level));
    rs->setValue(2, e.programId);
    rs->setValue(4, savedText(e.day));
    rs->setValue(5, savedTime(e.time));
    rs->setValue(6, vb::CLng(e.max));
    rs->setValue(7, QVariant::fromValue(vb::CCur(e.cost)));
    rs->setValue(8, vb::CDate(e.startDate));
    rs->setValue(9, vb::CDate(e.endDate));
    rs->setValue(10, e.waitingList);
    // Derived from the same text as the next column, so the two cannot disagree after a save.
    rs->setValue(11, ChargePerSessionOf(e.chargeMode));
    rs->setValue(12, savedText(e.chargeMode));
    rs->setValue(QStringLiteral("PoolArea"), savedWhole(e.poolArea));
    rs->setValue(QStringLiteral("ClassActive"), e.active);
    rs->setValue(QStringLiteral("ActivityName"), savedText(e.activity));
    rs->setValue(QStringLiteral("DurationMins"), savedWhole(e.duration));
    rs->setValue(QStringLiteral("Notes"), savedText(e.notes));
    rs->update();
    // Read after update(), from the row just written, so that a new class returns its own ClassID
    // and its links can refer to it.
    const qint32 saved = vb::CLng(rs->value(0));
    rs->close();

    try {
        // A new class has shown no links, so an empty list goes in: nothing is removed and each
        // chosen instructor is added.
        SaveInstructorLinks(saved, classId == 0 ? QList<qint32>() : e.shownInstructors,
                            e.instructors);
    } catch (const InstructorGone &) {
        // Passed on unchanged, because it carries the id of the missing instructor. Other errors
        // are wrapped below, so that the caller can tell a failure of the links from one of the
        // class row.
        throw;
    } catch (...) {
        // Read inside the handler, while the exception is still the current one.
        const core::ErrorInfo error = core::currentError();
        throw InstructorLinksFailed{int(error.number), error.description};
    }
    transaction.commit();
    return saved;
}

// Applies only what the user changed between shown and instructors, so links made elsewhere
// meanwhile survive. With 4 and 9 shown, 4 and 7 chosen, and 4, 9 and 12 now stored, 7 is added, 9
// is removed and 12 stays.
void SaveInstructorLinks(qint32 classId, const QList<qint32> &shown,
                         const QList<qint32> &instructors)
{
    const QString cls = Global::SqlNumber(classId);
    // Its own transaction, so that removals and additions go together even when the caller has
    // none open.
    Global::DbTransaction transaction;
    QSet<qint32> stored;
    {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT InstructorID FROM InstructorLink WHERE ClassID = ") + cls +
            QLatin1Char(';'));
        for (; !rs->eof(); rs->moveNext())
            stored.insert(vb::CLng(rs->value(0)));
    }
    QList<qint32> added, removed;
    // Zeros from blank rows are skipped, and the last test gives an instructor chosen twice a
    // single link. One that was shown but has since been unlinked elsewhere is not linked again.
    for (qint32 id : instructors)
        if (id != 0 && !shown.contains(id) && !stored.contains(id) && !added.contains(id))
            added << id;
    // Only links still stored are removed; one already deleted elsewhere needs no statement.
    for (qint32 id : shown)
        if (id != 0 && !instructors.contains(id) && stored.contains(id) && !removed.contains(id))
            removed << id;
    for (qint32 id : std::as_const(removed))
        Global::DbConnection().execute(Global::AdaptSql(
            QStringLiteral("DELETE * FROM InstructorLink WHERE ClassID = ") + cls +
            QStringLiteral(" AND InstructorID = ") + Global::SqlNumber(id) + QLatin1Char(';')));
    // Each new instructor is looked up before the first link is inserted. One that is gone throws
    // ahead of the commit, so the deletions above do not stand either.
    for (qint32 id : std::as_const(added)) {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT InstructorID FROM Instructors WHERE InstructorID = ") +
            Global::SqlNumber(id) + QLatin1Char(';'));
        if (rs->eof())
            throw InstructorGone{id};
    }
    if (!added.isEmpty()) {
        // The condition is there to match no link: the recordset serves only for adding rows.
        auto links = irecObjectCode::OpenRecordset(QStringLiteral(
            "SELECT InstructorLink.* FROM InstructorLink WHERE InstructorLinkID = 0;"));
        for (qint32 id : std::as_const(added)) {
            links->addNew();
            links->setValue(QStringLiteral("InstructorID"), id);
            links->setValue(QStringLiteral("ClassID"), classId);
            links->update();
        }
        links->close();
    }
    transaction.commit();
}

// Reads and writes the notes alone, so a change made to another column of the class meanwhile is
// not overwritten.
void SaveClassNotes(qint32 classId, const QString &notes)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT ClassID, Notes From Classes WHERE ClassID=") +
                                            Global::SqlNumber(classId) + QLatin1Char(';'));
    // The class is gone: raised with the same error number as in SaveClassRow, before a value is
    // set on a row that is not there.
    if (rs->eof())
        throw vb::Error(3021);
    // Position 1 is Notes in this two-column statement, not the Description it is in SaveClassRow.
    rs->setValue(1, savedText(notes));
    rs->update();
    rs->close();
}

// The second list names the same columns that SaveClassRow writes; keep the two in step. PricingOf
// takes its five values from it by name, so those names must stay.
core::ShownRecord ShownClass(qint32 classId)
{
    return core::ShownRecord::read(
        QStringLiteral("class"), QStringLiteral("Classes"), QStringLiteral("ClassID"), classId,
        {QStringLiteral("Description")},
        {QStringLiteral("Description"), QStringLiteral("ProgramID"), QStringLiteral("Day"),
         QStringLiteral("Time"), QStringLiteral("Max"), QStringLiteral("Cost"),
         QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("WaitingList"),
         QStringLiteral("ChargePerSession"), QStringLiteral("AttendChargeOn"),
         QStringLiteral("PoolArea"), QStringLiteral("ClassActive"), QStringLiteral("ActivityName"),
         QStringLiteral("DurationMins"), QStringLiteral("Notes")});
}

int ClassSessions(qint32 programId, const QString &day)
{
    // Sessions of the program times run days of the pattern: 10 sessions and 2 run days give 20.
    return imodPrograms::GetProgramNumSessions(programId) * imodGlobalSubs::CountRunDays(day);
}

// A result above 0 is a rise and one below 0 a fall, as PriceQuestion reads it. Both prices are
// compared over the same number of sessions.
vb::Currency PriceDifference(vb::Currency previous, int previousPerSession, vb::Currency now,
                             int nowPerSession, int sessions)
{
    return imodClasses::PriceChangeOnBasis(previous, previousPerSession, now, nowPerSession,
                                           sessions);
}

// Nulls become empty text or 0, so a row with gaps still gives a pricing. A ChargePerSession other
// than 1 counts as 0, matching the two values ChargePerSessionOf returns.
imodClasses::ClassPricing PricingOf(const core::ShownRecord &row)
{
    return {vb::CStr(vb::Nz(row.value(QStringLiteral("AttendChargeOn")))),
            vb::CCur(vb::Nz(row.value(QStringLiteral("Cost")), 0)),
            vb::CLng(vb::Nz(row.value(QStringLiteral("ChargePerSession")), 0)) == 1 ? 1 : 0,
            ClassSessions(vb::CLng(vb::Nz(row.value(QStringLiteral("ProgramID")), 0)),
                          vb::CStr(vb::Nz(row.value(QStringLiteral("Day")))))};
}

QString MoneyText(vb::Currency amount)
{
    // The second part of the format serves negative amounts and puts the minus before the dollar
    // sign: -1234.5 gives "-$1,234.50".
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#,###,##0.00;-$#,###,##0.00"));
}

QString PriceQuestion(vb::Currency difference)
{
    // Three cases: above 0 offers a charge, below 0 a credit, and exactly 0 returns empty text. A
    // fall is negated before it is shown, so -15 reads "decreased by $15.00".
    if (difference > vb::Currency())
        return QStringLiteral("The cost of this class has increased by ") + MoneyText(difference) +
               QStringLiteral(".\r\nDo you want to charge all students enrolled an additional ") +
               MoneyText(difference) + QLatin1Char('?');
    if (difference < vb::Currency())
        return QStringLiteral("The cost of this class has decreased by ") + MoneyText(-difference) +
               QStringLiteral(".\r\nDo you want to credit all students enrolled in this class ") +
               MoneyText(-difference) + QLatin1Char('?');
    return {};
}

} // namespace classsave
