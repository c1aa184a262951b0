/*
 * Builds the SQL text of the class search from the chosen filters, and supplies the figures that
 * the result rows show beside what the statement returns. SearchStatement joins the level and time
 * conditions with the remaining filters. ProgramFigures reads bookings, instructors, days and
 * locations for the whole program rather than row by row, and answers each row from memory. Over a
 * slow link readWith runs the caller's search and those reads inside one read-ahead; otherwise
 * each table is read when first asked for. A failed read is remembered and raised again at every
 * later question.
 */
#include "classsearchquery.h"

#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "core/timetablelookups.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"

#include <limits>
#include <vector>

namespace classsearch {

namespace {

const QString AnyText = QStringLiteral("%");

// Tells whether an extra level filter narrows the search: neither "(All)" nor an empty choice
// does.
bool named(const QString &level)
{
    return level != All && !level.isEmpty();
}

// A filter as Like compares it: "%" for "(All)", else the value itself.
QString wholeValue(const QString &value)
{
    return value == All ? AnyText : LikeLiteral(value);
}

QString levelForm(const QString &pattern)
{
    return QStringLiteral("((Classes.Description) Like ") + Global::SqlText(pattern) +
           QLatin1Char(')');
}

// Holds a bare OR, so whoever adds it to other conditions must put parentheses around the whole.
const QString Weekend =
    QStringLiteral("(Classes.[Day] = 'Saturday') OR (Classes.[Day] = 'Sunday')");

} // namespace

// Puts each Like wildcard of both Jet styles in brackets, so that it matches only itself: "Level
// #1" becomes "Level [#]1". A wildcard meant as one must be added after this call, as
// LevelCondition does with its trailing "%".
QString LikeLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '*':
        case '?':
        case '#':
        case '[':
        case '%':
        case '_': literal += QLatin1Char('[') + c + QLatin1Char(']'); break;
        default: literal += c;
        }
    }
    return literal;
}

// Names only the program, day, instructor and first level; the other filters narrow the search
// without appearing here, apart from the vacancies mark. RunClassSearch appends the number of
// classes.
QString Summary(const QString &programName, const Filters &filters)
{
    QString summary = QStringLiteral("Program: ") + programName + QStringLiteral("   Day: ") +
                      filters.day + QStringLiteral("  Instructor: ") + filters.instructor +
                      QStringLiteral("  Class Group: ") + filters.level;
    if (filters.vacanciesOnly)
        summary += QStringLiteral("  {Vacancies} ");
    return summary;
}

// Each level matches as a prefix, and the extra levels widen the choice with OR. With "Shark" and
// "Seal" a description may start with either.
QString LevelCondition(const Filters &filters)
{
    const QString first =
        filters.level == All ? AnyText : LikeLiteral(filters.level) + AnyText;
    const QString everyLevel = levelForm(AnyText);
    QString condition = levelForm(first);
    for (const QString &other : {filters.level2, filters.level3}) {
        if (!named(other))
            continue;
        const QString form = levelForm(LikeLiteral(other) + AnyText);
        // A first level that lets everything through is replaced, not extended: "% OR Seal%" would
        // still match every description, and the second level would have no effect.
        if (condition == everyLevel)
            condition = form;
        else
            condition += QStringLiteral(" OR ") + form;
    }
    // The outer parentheses keep the ORs together; without them the AND conditions that follow
    // would bind to the last level only.
    return QLatin1Char('(') + condition + QStringLiteral(") ");
}

// Each result begins with AND, so it can only follow another condition. A mode not listed here
// adds nothing, and the search then takes all times and days.
QString TimeCondition(const QString &timeMode)
{
    if (timeMode == QLatin1String("AM Only"))
        return QStringLiteral(" AND (Classes.[Time] < #12:00PM#) ");
    if (timeMode == QLatin1String("PM Only"))
        return QStringLiteral(" AND (Classes.[Time] >= #12:00PM#) ");
    if (timeMode == QLatin1String("All Weekends"))
        return QStringLiteral(" AND (") + Weekend + QStringLiteral(") ");
    if (timeMode == QLatin1String("All Weekdays"))
        return QStringLiteral(" AND (NOT (") + Weekend + QStringLiteral(")) ");
    if (timeMode == QLatin1String("AM + Weekdays"))
        return QStringLiteral(" AND ((Classes.[Time] < #12:00PM#) AND NOT (") + Weekend +
               QStringLiteral(")) ");
    if (timeMode == QLatin1String("PM + Weekends"))
        return QStringLiteral(" AND ((Classes.[Time] > #12:00PM#) OR ") + Weekend +
               QStringLiteral(") ");
    return {};
}

// A class is found only through an instructor link, even when the instructor filter is "(All)",
// because EXISTS needs at least one linked instructor with a student record. Classes whose start
// and end dates are equal are left out, and so are those where either date is Null, as the
// comparison is then not true.
QString SearchStatement(const Filters &filters)
{
    const QString area = filters.location == 0
                             ? QString()
                             : QStringLiteral("And (Classes.PoolArea = ") +
                                   Global::SqlNumber(filters.location) + QLatin1Char(')');
    // The grid's filling reads these columns by position (0, 1 and 3 to 7), so a change of their
    // order must be made there too.
    return QStringLiteral(
               "SELECT Classes.ClassID, Classes.Description, Classes.ProgramID, Classes.Day, "
               "Classes.Time, Classes.Max, Classes.PoolArea, Classes.ActivityName FROM Classes "
               "WHERE (") +
           LevelCondition(filters) + TimeCondition(filters.timeMode) + QLatin1Char(' ') + area +
           QStringLiteral("AND (Classes.ActivityName LIKE ") +
           Global::SqlText(wholeValue(filters.activity)) +
           QStringLiteral(") AND ((Classes.ProgramID)=") + Global::SqlNumber(filters.program) +
           QStringLiteral(") AND ((Classes.Day) Like ") + Global::SqlText(wholeValue(filters.day)) +
           QStringLiteral(
               ") AND ((Classes.StartDate)<>[Classes].[EndDate]) AND EXISTS (SELECT "
               "InstructorLink.ClassID FROM (InstructorLink INNER JOIN Instructors ON "
               "InstructorLink.InstructorID = Instructors.InstructorID) INNER JOIN Students ON "
               "Instructors.StudentID = Students.StudentID WHERE (InstructorLink.ClassID = "
               "Classes.ClassID) AND (((Students.[First Name]&\" \"&Students.[Last Name])) Like ") +
           Global::SqlText(wholeValue(filters.instructor)) + QStringLiteral(")));");
}

ProgramFigures::ProgramFigures(qint32 programId)
    : m_program(programId)
{
}

// The state has three values: empty means not read yet, a null pointer means read, and a set
// pointer holds the failure. A failed read is not tried again; its exception is raised at each
// call.
template <typename Read>
void ProgramFigures::load(std::optional<std::exception_ptr> &state, Read read)
{
    if (!state) {
        try {
            read();
            state = std::exception_ptr();
        } catch (...) {
            state = std::current_exception();
        }
    }
    if (*state)
        std::rethrow_exception(*state);
}

// Works in two passes over a slow link: the first reads the keys of the program's classes and of
// the instructors' students, the second uses them to choose the pages fetched ahead for the search
// and the figures.
void ProgramFigures::readWith(const std::function<void()> &search)
{
    jet::Connection &db = Global::DbConnection();
    if (!jet::detail::readsCrossASlowLink(db.handle())) {
        search();
        return;
    }
    constexpr int MostPagesAhead = 512; // 2 MB of pages of 4 KB
    constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
    constexpr qint64 Highest = std::numeric_limits<qint64>::max();
    using Keys = jet::Connection::KeysAhead;
    const Keys program{QStringLiteral("Classes"), QStringLiteral("ProgramID"), {{m_program, m_program}}};
    const Keys instructors{QStringLiteral("Instructors"), QStringLiteral("InstructorID"),
                           {{Lowest, Highest}}};
    // The program's classes as runs of keys, and each instructor's student.
    std::vector<std::pair<qint64, qint64>> classes, students;
    // The keys' read ahead and the search's after it share a read lock while it is young:
    // the pages the first fetched are used as they are.
    const jet::Connection::ReadsTogether together(db);
    try {
        db.readAhead({program, instructors}, MostPagesAhead, [&] {
            auto rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID = %1 ORDER BY ClassID;")
                    .arg(Global::SqlNumber(m_program)));
            for (; !rs->eof(); rs->moveNext()) {
                if (rs->value(0).isNull())
                    continue;
                const qint64 id = rs->value(0).toLongLong();
                // Neighbouring keys are merged into runs: 4, 5, 6, 9 become (4, 6) and (9, 9).
                // This relies on the ORDER BY above.
                if (!classes.empty() && classes.back().second + 1 == id)
                    classes.back().second = id;
                else
                    classes.emplace_back(id, id);
            }
            rs = irecObjectCode::OpenRecordset(
                QStringLiteral("SELECT DISTINCT StudentID FROM Instructors;"));
            for (; !rs->eof(); rs->moveNext()) {
                if (!rs->value(0).isNull())
                    students.emplace_back(rs->value(0).toLongLong(), rs->value(0).toLongLong());
            }
        });
    } catch (...) {
        // The keys only choose the pages fetched ahead: the reads themselves tell a failure.
        classes.clear();
    }
    // Reached when the program has no classes or when the keys could not be read; the search then
    // runs without the read-ahead, and the figures are read on demand.
    if (classes.empty()) {
        search();
        return;
    }
    db.readAhead({program,
                  {QStringLiteral("Classes"), QStringLiteral("ClassID"), classes},
                  {QStringLiteral("InstructorLink"), QStringLiteral("ClassID"), classes},
                  {QStringLiteral("Bookings"), QStringLiteral("ClassID"), classes},
                  instructors,
                  {QStringLiteral("Students"), QStringLiteral("StudentID"), students},
                  // The day patterns and the locations, read whole (by their row ids).
                  {QStringLiteral("Days"), QString(), {{Lowest, Highest}}},
                  {QStringLiteral("PoolAreas"), QString(), {{Lowest, Highest}}}},
                 MostPagesAhead, [&] {
                     // Not caught here: if the search fails, the figures below are skipped and
                     // stay unread until asked for.
                     search();
                     // Each failure is kept for where its figure is asked for.
                     try {
                         // Called for its read alone; class 0 and the result do not matter.
                         spots(0, 0);
                     } catch (...) {
                     }
                     try {
                         instructorNames(0);
                     } catch (...) {
                     }
                     try {
                         readDays();
                     } catch (...) {
                     }
                     try {
                         readAreas();
                     } catch (...) {
                     }
                 });
}

// Can be negative: 10 places with 12 enrolled give -2, which a vacancies-only search drops like 0.
int ProgramFigures::spots(qint32 classId, int places)
{
    load(m_bookingsRead, [this] { m_counts = imodClasses::GetProgramBookingCounts(m_program); });
    return places - m_counts.value(classId).enrolled;
}

int ProgramFigures::waiting(qint32 classId)
{
    spots(classId, 0); // the one read of the program's bookings
    return m_counts.value(classId).waiting;
}

QString ProgramFigures::instructorNames(qint32 classId)
{
    load(m_instructorsRead,
         [this] { m_instructors = imodClasses::ProgramInstructorNames(m_program); });
    return m_instructors.of(classId, false);
}

// Null names are skipped, and for names with the same key the first row read counts. The look-up
// in daySequence must build its key with the same function, or it would miss.
void ProgramFigures::readDays()
{
    load(m_daysRead, [this] {
        auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT DayName, Sequence FROM "
                                                               "Days;"),
                                                false);
        for (; !rs->eof(); rs->moveNext()) {
            const QVariant name = rs->value(0);
            if (name.isNull())
                continue;
            const QString key = Global::SqlEqualityKey(vb::CStr(name));
            if (!m_sequences.contains(key))
                m_sequences.insert(key, rs->value(1));
        }
    });
}

// An unknown day gives 0, so the ascending sort of the grid puts it before the patterns with
// positive sequences.
int ProgramFigures::daySequence(const QString &dayName)
{
    readDays();
    const auto it = m_sequences.constFind(Global::SqlEqualityKey(dayName));
    return it == m_sequences.constEnd() ? 0 : vb::CInt(it.value());
}

// Keeps the area names by key for the whole search, so that a row's location needs no read of its
// own; the first row of a repeated key counts.
void ProgramFigures::readAreas()
{
    load(m_areasRead, [this] {
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT AreaID, AreaName FROM PoolAreas ORDER BY AreaID;"));
        for (; !rs->eof(); rs->moveNext()) {
            const QVariant id = rs->value(0);
            if (!id.isNull() && !m_areas.contains(vb::CLng(id)))
                m_areas.insert(vb::CLng(id), rs->value(1));
        }
    });
}

QString ProgramFigures::poolAreaName(qint32 areaId)
{
    readAreas();
    const auto it = m_areas.constFind(areaId);
    // An area that does not exist is rare: the look-up of one area says what it shows.
    return it == m_areas.constEnd() ? Global::GetPoolAreaName(areaId) : vb::CStr(it.value());
}

} // namespace classsearch
