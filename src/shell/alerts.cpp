#include "alerts.h"

#include "core/globaldata.h"
#include "core/readinranges.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/ui/events.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace alerts {

namespace {

QString twoDigits(int d)
{
    return QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
}

QDate dateOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.canConvert<QDateTime>() && value.typeId() != QMetaType::QString)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

} // namespace

int DaysAhead(Period period, const QDate &today)
{
    switch (period) {
    case Period::ThisWeek: return 7;
    case Period::TwoWeeks: return 14;
    case Period::ThisMonth: return today.daysInMonth() - today.day();
    }
    return 7;
}

QDate BirthdayThisYear(const QDate &birthDate, int year)
{
    int day = birthDate.day();
    if (birthDate.month() == 2 && day == 29 && !QDate::isLeapYear(year))
        day = 28;
    return QDate(year, birthDate.month(), day);
}

QString BirthdayEntry(int d, const QString &firstName, const QString &lastName, int age)
{
    QString lead;
    if (d == 0)
        lead = QStringLiteral(" Today! - ");
    else if (d == 1)
        lead = QStringLiteral(" Tomorrow! - ");
    else
        lead = twoDigits(d) + QStringLiteral(" days away - ");
    return lead + firstName + QLatin1Char(' ') + lastName + QStringLiteral("   (Turning ") +
           QString::number(age) + QLatin1Char(')');
}

QString QualificationEntry(int d, const QString &name, const QString &award)
{
    const QString what = name + QStringLiteral("'s ") + award;
    if (d == 0)
        return QStringLiteral("  Today! - ") + what + QStringLiteral(" Qualification expires");
    if (d == 1)
        return QStringLiteral("  Tomorrow! - ") + what + QStringLiteral(" Qualification expires");
    if (d < 0)
        return QStringLiteral("   ") + what + QStringLiteral(" Qualification expired ") +
               QString::number(-d) + QStringLiteral(" days ago");
    return twoDigits(d) + QStringLiteral(" days away - ") + what +
           QStringLiteral(" Qualification expires");
}

QString EventEntry(int d, const QString &eventName)
{
    if (d == 0)
        return QStringLiteral("  Today! - ") + eventName;
    if (d == 1)
        return QStringLiteral("  Tomorrow! - ") + eventName;
    return twoDigits(d) + QStringLiteral(" days away - ") + eventName;
}

QString RenewalEntry(qint64 count)
{
    return QStringLiteral("Renewal Notices Need to Be Sent (") + QString::number(count) +
           QStringLiteral(" needed)");
}

namespace {

// The first day of a birth year on or after a month and day of the period: 29 February of
// a year that has none is 1 March.
QDate onOrAfter(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate(year, month, day - 1).addDays(1);
}

// The birth dates of one birth year whose birthday falls in the period from `from` to
// `last` (both in today's year): from the period's first month and day to the day after
// its last. A period that ends on 28 February of a year without a 29th takes in the 29th
// too, the birthday of those born on it in such a year.
// The same range as the texts the file keeps its dates as (from, to past the range), added
// to `texts` when given.
QString birthYearRange(int year, const QDate &from, const QDate &last,
                       std::vector<std::pair<QString, QString>> *texts = nullptr)
{
    const QDate lastInYear(year, last.month(), last.day());
    const bool leapDayToo =
        !QDate::isLeapYear(last.year()) && last.month() == 2 && last.day() == 28;
    const QDate after =
        !lastInYear.isValid() || leapDayToo ? QDate(year, 3, 1) : lastInYear.addDays(1);
    const QDate first = onOrAfter(year, from.month(), from.day());
    const QString lower = QStringLiteral("[Date of Birth] >= ") + Global::SqlDate(first);
    if (texts)
        texts->emplace_back(first.toString(Qt::ISODate), after.year() > 9999
                                                             ? QStringLiteral("9999-12-32")
                                                             : after.toString(Qt::ISODate));
    if (after.year() > 9999)
        return QLatin1Char('(') + lower + QLatin1Char(')');
    return QLatin1Char('(') + lower + QStringLiteral(" AND [Date of Birth] < ") +
           Global::SqlDate(after) + QLatin1Char(')');
}

QVariant firstValue(const QString &sql)
{
    jet::Recordset rs(Global::DbConnection(), Global::AdaptSql(sql));
    const QVariant value = rs.eof() ? QVariant() : rs.value(0);
    rs.close();
    return value;
}

// The birth dates before the year 100 and those the file keeps as numbers, which sort
// before every date kept as text: a range of their own.
const QDate EarliestYearDate(100, 1, 1);

// The year of a birth date as the file keeps it (a text that is no date gives the year it
// begins with); 0 when none.
int yearOf(const QVariant &value)
{
    if (const QDate date = dateOf(value); date.isValid())
        return date.year();
    bool ok = false;
    const int year = value.toString().left(4).toInt(&ok);
    return ok ? year : 0;
}

constexpr int MostWholeTablePages = 128;

// The ways down to both ends of the birth dates kept as dates, in their index: the lowest
// and highest read together.
jet::Connection::KeysAhead birthDateEnds()
{
    const QString earliest = EarliestYearDate.toString(Qt::ISODate);
    const QString highest = QStringLiteral("9999-12-31 23:59:59");
    return {QStringLiteral("Students"),
            QStringLiteral("Date of Birth"),
            {},
            false,
            {{earliest, earliest + QLatin1Char('\x01')}, {highest, highest + QLatin1Char('\x01')}}};
}

// The renewal dates of the period from today, as the texts the file keeps them as: from
// today to the day after the last.
std::pair<QString, QString> renewalTexts(const QDate &today, int daysAhead)
{
    return {today.toString(Qt::ISODate), today.addDays(daysAhead + 1).toString(Qt::ISODate)};
}

// A read of a small table whole (the qualifications, the events): over a slow link its
// pages come side by side first, and `read` runs under that read lock.
void readWhole(const QString &table, const QString &key, const std::function<void()> &read)
{
    constexpr int MostPages = MostWholeTablePages;
    Global::DbConnection().readAhead(
        {{table,
          key,
          {{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}},
          false,
          {}}},
        MostPages, read);
}

} // namespace

void LoadBirthdays(const QDate &today, int daysAhead, QStringList &out)
{
    // Only today's year is looked in: a period that runs into the next year ends on 31
    // December.
    const QDate last = std::min(today.addDays(daysAhead), QDate(today.year(), 12, 31));
    if (last < today)
        return;
    // The students are read through the index of their birth dates, names and all, a
    // range of birth dates for each birth year, the years in ranges sized by their cost
    // (core::ReadInRanges): never every student, nor one read for long.
    const QString bounded = QStringLiteral(" FROM Students WHERE [Date of Birth] >= ") +
                            Global::SqlDate(EarliestYearDate) +
                            QStringLiteral(" AND [Date of Birth] <= #9999-12-31 23:59:59#;");
    // The lowest and highest together, over a slow link the ways down to both ends of the
    // bounded dates fetched side by side first.
    QVariant lowestValue, highestValue;
    Global::DbConnection().readAhead({birthDateEnds()}, 16, [&] {
        lowestValue = firstValue(QStringLiteral("SELECT Min([Date of Birth])") + bounded);
        highestValue = firstValue(QStringLiteral("SELECT Max([Date of Birth])") + bounded);
    });
    const int firstYear = std::max(yearOf(lowestValue), EarliestYearDate.year());
    const int lastYear = std::clamp(yearOf(highestValue), firstYear, 9999);
    const auto read = [&](const QStringList &ranges) {
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(QStringLiteral("SELECT [First Name], [Last Name], [Date of Birth] "
                                            "FROM Students WHERE ") +
                             ranges.join(QStringLiteral(" OR ")) + QLatin1Char(';')));
        for (; !rs.eof(); rs.moveNext()) {
            const QDate born = dateOf(rs.value(2));
            if (!born.isValid())
                continue;
            const QDate birthday = BirthdayThisYear(born, today.year());
            const qint64 d = today.daysTo(birthday);
            if (d >= 0 && d <= daysAhead)
                out << BirthdayEntry(int(d), rs.value(0).toString(), rs.value(1).toString(),
                                     today.year() - born.year());
        }
        rs.close();
    };
    // Over a slow link each range's pages of the index come side by side first, and the
    // range is read from them under the same read lock.
    core::ReadInRanges(Global::DbConnection(), firstYear, lastYear, 8, 100,
                       [&](qint64 from, qint64 to) -> qint64 {
                           QStringList ranges;
                           jet::Connection::KeysAhead texts{
                               QStringLiteral("Students"), QStringLiteral("Date of Birth"),
                               {}, false, {}};
                           if (from == firstYear) {
                               ranges << QStringLiteral("([Date of Birth] < %1)")
                                             .arg(Global::SqlDate(EarliestYearDate));
                               texts.textRanges.emplace_back(
                                   QString(), EarliestYearDate.toString(Qt::ISODate));
                           }
                           for (qint64 year = std::max<qint64>(from, EarliestYearDate.year());
                                year <= to; ++year)
                               ranges << birthYearRange(int(year), today, last,
                                                        &texts.textRanges);
                           Global::DbConnection().readAhead(
                               {texts}, 8 + 4 * int(texts.textRanges.size()),
                               [&] { read(ranges); });
                           return -1;
                       });
}

void LoadOtherAlerts(const QDate &today, int daysAhead, QStringList &out)
{
    // The qualifications due first, then their holders' names: each name read once, the
    // holders a range of them a statement (core::ReadInRanges), the program answering
    // between the ranges.
    struct Due
    {
        qint32 holder;
        qint64 days;
        QString award;
    };
    QList<Due> due;
    jet::Recordset rs;
    readWhole(QStringLiteral("QualRec"), QStringLiteral("QualRecID"), [&] {
        rs.open(
            Global::AdaptSql(QStringLiteral("SELECT QualRec.* FROM QualRec WHERE Inactive = 0;")),
            Global::DbConnection());
        for (; !rs.eof(); rs.moveNext()) {
            const QDate expires = dateOf(rs.value(4));
            if (!expires.isValid())
                continue;
            if (const qint64 d = today.daysTo(expires); d <= daysAhead)
                due.append({rs.value(1).toInt(), d, rs.value(2).toString()});
        }
        rs.close();
    });
    QList<qint32> holders;
    for (const Due &d : std::as_const(due))
        holders << d.holder;
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    QHash<qint32, QString> names;
    if (!holders.isEmpty())
        core::ReadInRanges(Global::DbConnection(), 0, holders.size() - 1, 8, 100,
                           [&](qint64 from, qint64 to) -> qint64 {
                               names.insert(Global::GetInstructorNames(
                                   holders.mid(from, to - from + 1)));
                               return -1;
                           });
    for (const Due &d : std::as_const(due))
        out << QualificationEntry(int(d.days), names.value(d.holder), d.award);

    // Events already past are not listed: the period starts today.
    readWhole(QStringLiteral("Events"), QStringLiteral("EventID"), [&] {
        rs.open(
            Global::AdaptSql(QStringLiteral("SELECT EventID, EventName, EventDate FROM Events;")),
            Global::DbConnection());
        while (!rs.eof()) {
            const QDate when = dateOf(rs.value(QStringLiteral("EventDate")));
            if (when.isValid()) {
                const qint64 d = today.daysTo(when);
                if (d >= 0 && d <= daysAhead)
                    out << EventEntry(int(d), rs.value(QStringLiteral("EventName")).toString());
            }
            rs.moveNext();
        }
        rs.close();
    });

    const qint64 count = CountRenewals(today, daysAhead);
    if (count > 0)
        out << RenewalEntry(count);
}

qint64 CountRenewals(const QDate &today, int daysAhead)
{
    // Counted by the engine, the assessments found by their renewal dates.
    const QString period = QStringLiteral("((Assessments.RenewalDate) Between ") +
                           Global::SqlDate(today) + QStringLiteral(" And ") +
                           Global::SqlDate(today.addDays(daysAhead)) + QStringLiteral(")");
    const QString renewals =
        QStringLiteral(
            "SELECT Count(*) FROM Assessments, Students, Levels WHERE Assessments.StudentID = "
            "Students.StudentID AND Assessments.LevelID = Levels.LevelID AND "
            "(Assessments.RenewalNoticeSent < 1) AND ") +
        period;
    jet::Connection &db = Global::DbConnection();
    if (!jet::detail::readsCrossASlowLink(db.handle()))
        return firstValue(renewals).toLongLong();
    // Over a slow link the pages come side by side, each step's keys read from the step
    // before: the period's entries of the renewal dates' index, the assessments' rows, then
    // their students' and levels' rows; the count is read under the last step's read lock.
    // The keys only choose the pages fetched: the count reads the file whatever they were.
    std::vector<jet::Connection::KeysAhead> pages{{QStringLiteral("Assessments"),
                                                   QStringLiteral("RenewalDate"),
                                                   {},
                                                   false,
                                                   {renewalTexts(today, daysAhead)}}};
    constexpr int MostPagesAhead = 256;
    core::KeyRuns assessments, students, levels;
    db.readAhead(pages, MostPagesAhead, [&] {
        assessments = core::RunsOfKeys(
            core::KeysOf(QStringLiteral("SELECT AssessmentID FROM Assessments WHERE ") + period +
                         QLatin1Char(';')));
    });
    if (!assessments.empty()) {
        pages.push_back(
            {QStringLiteral("Assessments"), QStringLiteral("AssessmentID"), assessments});
        db.readAhead(pages, MostPagesAhead, [&] {
            const QString due =
                QStringLiteral(" FROM Assessments WHERE (RenewalNoticeSent < 1) AND ") + period +
                QLatin1Char(';');
            students = core::RunsOfKeys(core::KeysOf(QStringLiteral("SELECT StudentID") + due));
            levels = core::RunsOfKeys(core::KeysOf(QStringLiteral("SELECT LevelID") + due));
        });
        pages.push_back({QStringLiteral("Students"), QStringLiteral("StudentID"), students});
        pages.push_back({QStringLiteral("Levels"), QStringLiteral("LevelID"), levels});
    }
    qint64 count = 0;
    db.readAhead(pages, MostPagesAhead, [&] { count = firstValue(renewals).toLongLong(); });
    return count;
}

ListReads::ListReads(const QDate &today, int daysAhead)
    : m_together(Global::DbConnection())
{
    // The first pages each list reads, side by side under one read lock: the ways down to
    // both ends of the birth dates, the qualifications and the events whole, the renewal
    // dates of the period. A failure is told by the list that reads them.
    constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 Highest = std::numeric_limits<qint64>::max();
    try {
        Global::DbConnection().readAhead(
            {birthDateEnds(),
             {QStringLiteral("QualRec"), QStringLiteral("QualRecID"), {{Lowest, Highest}}},
             {QStringLiteral("Events"), QStringLiteral("EventID"), {{Lowest, Highest}}},
             {QStringLiteral("Assessments"),
              QStringLiteral("RenewalDate"),
              {},
              false,
              {renewalTexts(today, daysAhead)}}},
            2 * MostWholeTablePages + 48, {});
    } catch (const std::exception &) {
    }
}

} // namespace alerts
