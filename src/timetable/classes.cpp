/*
 * Reads classes, their bookings and their instructors from the database and turns the rows into
 * captions, counts, ids and yes-or-no answers. The functions here change no data, and a
 * single-class lookup runs its query afresh on every call. For a whole program,
 * GetProgramBookingCounts and ProgramInstructorNames gather in one query what would otherwise take
 * one per class. The caption helpers and the instructor name helpers are shared, so the
 * single-class and whole-program forms give the same text. What a missing row gives differs from
 * function to function: an empty text, 0, -1, a zero date or even true.
 */
#include "classes.h"

#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "programs.h"

#include <algorithm>
#include <optional>

namespace imodClasses {

namespace {

QString classTable()
{
    return QStringLiteral("Classes");
}

QString classKey()
{
    return QStringLiteral("ClassID");
}

// The time of a class as its captions write it: "04:30 PM".
QString timeText(const QVariant &time)
{
    // A class without a time still keeps both separating spaces in its caption: "Monday", no time
    // and "Beginners" give "Monday  Beginners".
    if (time.isNull())
        return {};
    return vb::Format(time, QStringLiteral("hh:mm AMPM"));
}

// Day, time and level of a row that holds them in the columns named.
QString shortCaption(jet::Recordset &rs)
{
    // The columns are read by name, so the callers' queries may list them in any order but must
    // select all three.
    return vb::CStr(vb::Nz(rs.value(QStringLiteral("Day")))) + QLatin1Char(' ') +
           timeText(rs.value(QStringLiteral("Time"))) + QLatin1Char(' ') +
           vb::CStr(vb::Nz(rs.value(QStringLiteral("Description"))));
}

// Needs ProgramID in the row as well as the short caption's columns, and gives for example "Monday
// 04:30 PM Beginners (Summer)". A null ProgramID is looked up as program 0.
QString fullCaption(jet::Recordset &rs)
{
    return shortCaption(rs) + QStringLiteral(" (") +
           imodPrograms::GetProgramName(
               vb::CLng(vb::Nz(rs.value(QStringLiteral("ProgramID")), 0))) +
           QLatin1Char(')');
}

int rowCount(const QString &sql)
{
    auto rs = irecObjectCode::OpenRecordset(sql);
    return int(rs->recordCount());
}

// Weekdays and RunFlags are read with the same index, so both must stay in the same order, Monday
// at 0 to Sunday at 6.
const char *const Weekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                "Friday", "Saturday", "Sunday"};
const char *const RunFlags[] = {"RunMon", "RunTue", "RunWed", "RunThu",
                                "RunFri", "RunSat", "RunSun"};

// The first weekday (Monday first, or Sunday first going back) whose run flag is 1.
QString runWeekday(const QString &dayName, bool fromMonday)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT DayName, RunMon, RunTue, RunWed, RunThu, RunFri, RunSat, "
                                  "RunSun, Sequence FROM Days WHERE DayName = %1;")
                       .arg(Global::SqlText(dayName)));
    if (rs->eof())
        return {};
    for (int i = 0; i < 7; ++i) {
        // Going back, i = 0 looks at index 6, Sunday. With the Monday, Wednesday and Friday flags
        // set, the forward search stops at Monday and the backward one at Friday, after passing
        // Sunday and Saturday.
        const int day = fromMonday ? i : 6 - i;
        const QVariant flag = rs->value(QLatin1String(RunFlags[day]));
        // Null and non-numeric flags are passed over before the conversion, which could fail on
        // them. Just the value 1 counts as running; -1 or 2 does not.
        if (!flag.isNull() && vb::IsNumeric(flag) && vb::CDbl(flag) == 1.0)
            return QLatin1String(Weekdays[day]);
    }
    return {};
}

} // namespace

qint32 GetClassProgramId(qint32 classId)
{
    try {
        return irecObjectCode::GetIntegerField(classTable(), classKey(), classId,
                                               QStringLiteral("ProgramID"));
    } catch (...) {
        // Any failure of the lookup ends here as 0, so callers such as CopyClassBookings get no
        // exception and cannot tell a failed read from a stored 0.
        return 0;
    }
}

QString GetClassDay(qint32 classId)
{
    try {
        // Day is also the name of a Jet SQL function, hence the brackets; [Time] and [Max] are
        // written so for the same reason.
        return irecObjectCode::GetStringField(classTable(), classKey(), classId,
                                              QStringLiteral("[Day]"));
    } catch (...) {
        return {};
    }
}

// Unlike GetClassProgramId and GetClassDay, this lookup and the three other single-field ones
// below catch nothing: an exception from the read reaches the caller.
qint32 GetClassPoolArea(qint32 classId)
{
    return irecObjectCode::GetIntegerField(classTable(), classKey(), classId,
                                           QStringLiteral("PoolArea"));
}

int GetClassMax(qint32 classId)
{
    return irecObjectCode::GetIntegerField(classTable(), classKey(), classId,
                                           QStringLiteral("[Max]"));
}

// Builds the SQL and leaves running it to the caller. The condition is a piece of SQL on the
// Classes columns, and its brackets matter: AND binds tighter than OR, so without them a condition
// "A OR B" would let in classes of other programs.
QString ProgramClassMaxQuery(qint32 programId, const QString &classCondition)
{
    return QStringLiteral("SELECT Classes.ClassID, Classes.[Max] FROM Classes WHERE "
                          "Classes.ProgramID=") +
           Global::SqlNumber(programId) +
           (classCondition.isEmpty() ? QString()
                                     : QStringLiteral(" AND (") + classCondition + QLatin1Char(')')) +
           QStringLiteral(" ORDER BY Classes.ClassID;");
}

QString GetClassChargeMode(qint32 classId)
{
    return irecObjectCode::GetStringField(classTable(), classKey(), classId,
                                          QStringLiteral("AttendChargeOn"));
}

QString GetClassActivity(qint32 classId)
{
    return irecObjectCode::GetStringField(classTable(), classKey(), classId,
                                          QStringLiteral("ActivityName"));
}

QString GetClassCaption(qint32 classId)
{
    auto rs =
        irecObjectCode::OpenRecordset(QStringLiteral("SELECT Description, [Day], [Time] FROM Classes WHERE ClassID=%1;")
                 .arg(classId));
    return rs->eof() ? QString() : shortCaption(*rs);
}

QString GetClassFullCaption(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Classes.ClassID, Classes.Description, Classes.[Day], "
                                  "Classes.[Time], Classes.ProgramID FROM Classes WHERE ClassID=%1")
                       .arg(classId));
    return rs->eof() ? QString() : fullCaption(*rs);
}

QString GetBookingClassCaption(qint32 bookingId)
{
    // The join yields a row just when both the booking and its class exist, so a booking left
    // without its class gives an empty caption too.
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT Bookings.BookingID, Classes.Description, Classes.[Day], "
                                  "Classes.[Time], Classes.ProgramID FROM Bookings, Classes WHERE "
                                  "BookingID=%1 AND Bookings.ClassID = Classes.ClassID;")
                       .arg(bookingId));
    return rs->eof() ? QString() : fullCaption(*rs);
}

QString GetClassTimeText(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT [Time] FROM Classes WHERE ClassID=%1;").arg(classId));
    return rs->eof() ? QString() : timeText(rs->value(0));
}

QDateTime GetClassStartDate(qint32 classId)
{
    auto rs =
        irecObjectCode::OpenRecordset(QStringLiteral("SELECT StartDate FROM Classes WHERE ClassID = %1;").arg(classId));
    // A class that is not found gives the zero date, which callers must not take for a real start.
    return rs->eof() ? vb::zeroDate() : vb::CDate(rs->value(0));
}

bool IsOneOffClass(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT StartDate, EndDate FROM Classes WHERE ClassID=%1;").arg(classId));
    // A class lacking either date is not a one-off, nor is one that does not exist.
    if (rs->eof() || rs->value(0).isNull() || rs->value(1).isNull())
        return false;
    // The whole date values are compared, time of day included, so two different times on the same
    // day do not match.
    return vb::CDate(rs->value(0)) == vb::CDate(rs->value(1));
}

bool TakesBookings(const QVariant &classActive)
{
    // A null or empty flag counts as active; of the numbers, 0 alone closes the class. The empty
    // text is tested before CLng, which cannot make a number of it.
    return classActive.isNull() || vb::CStr(classActive).isEmpty() || vb::CLng(classActive) != 0;
}

bool ClassTakesBookings(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT ClassActive FROM Classes WHERE ClassID = ") +
        Global::SqlNumber(classId) + QLatin1Char(';'));
    // A class that is not found also answers true, so this answer does not prove that the class
    // exists.
    return rs->eof() || TakesBookings(rs->value(0));
}

qint32 GetClassIdOfBooking(qint32 bookingId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT BookingID, ClassID FROM Bookings WHERE BookingID=%1;")
                       .arg(bookingId));
    // -1 marks a booking that is not found.
    return rs->eof() ? -1 : vb::CLng(rs->value(1));
}

// The caller supplies the number of places. Tentative bookings take a place and waiting ones do
// not: 10 places with 7 confirmed and 2 tentative leave 1. An overfull class gives a negative
// number, 12 bookings on 10 places being -2.
int GetClassSpots(qint32 classId, int places)
{
    return places - rowCount(QStringLiteral("SELECT BookingID, [Status] FROM Bookings WHERE "
                                            "(ClassID=%1) AND (([Status] = 'Confirmed') OR "
                                            "([Status] = 'Tentative'));")
                                 .arg(classId));
}

int GetClassWaitingCount(qint32 classId)
{
    return rowCount(
        QStringLiteral("SELECT Bookings.* FROM Bookings WHERE ClassID=%1 AND Status='Waiting';")
            .arg(classId));
}

// Counts the same two statuses as GetClassSpots, and the two must stay in step. DeleteClassRecord
// refuses to delete a class for which this is above zero.
int GetClassEnrolledCount(qint32 classId)
{
    return rowCount(QStringLiteral("SELECT Bookings.* FROM Bookings WHERE ClassID=%1 AND "
                                   "(Status='Confirmed' OR Status='Tentative');")
                        .arg(classId));
}

// A class with no confirmed, tentative or waiting booking gets no entry in the result, so callers
// must read a missing class as zero counts.
QHash<qint32, ClassBookingCounts> GetProgramBookingCounts(qint32 programId,
                                                         const QString &classCondition)
{
    // One read of the program's bookings, counted by class and status.
    QHash<qint32, ClassBookingCounts> counts;
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Bookings.ClassID, Bookings.[Status], Count(*) FROM Bookings INNER "
                       "JOIN Classes ON Bookings.ClassID = Classes.ClassID WHERE "
                       "(Classes.ProgramID = %1) AND ((Bookings.[Status] = 'Confirmed') OR "
                       "(Bookings.[Status] = 'Tentative') OR (Bookings.[Status] = 'Waiting'))")
            .arg(Global::SqlNumber(programId)) +
        (classCondition.isEmpty() ? QString()
                                  : QStringLiteral(" AND (") + classCondition + QLatin1Char(')')) +
        QStringLiteral(" GROUP BY Bookings.ClassID, Bookings.[Status];"));
    // The status is compared through SqlEqualityKey on both sides, not by plain text, so that a
    // stored spelling the query matched is sorted here by the same key.
    const QString waiting = Global::SqlEqualityKey(QStringLiteral("Waiting"));
    const jet::JetType classType = rs->fieldType(0);
    const jet::JetType countType = rs->fieldType(2);
    // A few statuses, spelt as stored, row after row: each told waiting or not once.
    QByteArray lastStatus;
    bool lastWaiting = false;
    bool statusRead = false;
    for (; !rs->eof(); rs->moveNext()) {
        const std::optional<jet::StoredValue> classId = rs->stored(0);
        const std::optional<jet::StoredValue> status = rs->stored(1);
        const std::optional<jet::StoredValue> count = rs->stored(2);
        const std::optional<qint32> id = classId ? classId->wholeNumber(classType) : std::nullopt;
        const std::optional<qint32> n = count ? count->wholeNumber(countType) : std::nullopt;
        // A row whose stored form is missing, not a whole number or not text is counted through
        // the ordinary value conversions instead, and leaves the remembered status as it was.
        if (!id || !n || !status || status->kind != jet::StoredValue::Kind::Text) {
            ClassBookingCounts &c = counts[vb::CLng(rs->value(0))];
            (Global::SqlEqualityKey(vb::CStr(rs->value(1))) == waiting ? c.waiting : c.enrolled) +=
                vb::CLng(rs->value(2));
            continue;
        }
        if (!statusRead || status->bytes != QByteArrayView(lastStatus)) {
            // A copy of the bytes is kept, so the next comparison does not depend on the view
            // outlasting moveNext.
            lastStatus = status->bytes.toByteArray();
            lastWaiting = Global::SqlEqualityKey(QString::fromUtf8(lastStatus)) == waiting;
            statusRead = true;
        }
        // The counts are added, not set, because a class has a row for each status: Confirmed 5,
        // Tentative 2 and Waiting 3 end as enrolled 7 and waiting 3. The query admits just these
        // statuses, so whatever is not waiting is enrolled.
        ClassBookingCounts &c = counts[*id];
        (lastWaiting ? c.waiting : c.enrolled) += *n;
    }
    return counts;
}

namespace {

// The names as read ("First Last and " for each instructor) as the class's caption
// shows them.
QString instructorCaption(const QString &names, bool emptyWhenUnknown)
{
    // The placeholder counts as unknown just when it stands alone; beside a second instructor it
    // stays in the caption.
    if (emptyWhenUnknown && (names.isEmpty() || names.compare(QLatin1String("instructor tba and "),
                                                              Qt::CaseInsensitive) == 0))
        return {};
    // Cuts the last " and ", five characters: "Ann Lee and Bob Ray and " becomes "Ann Lee and Bob
    // Ray".
    if (!names.isEmpty())
        return names.left(names.size() - 5);
    return QStringLiteral("(none)");
}

// Adds the text of the row's column to the names as CStr(Nz(value)) gives it: a text as
// stored straight from its bytes (most names are ASCII: no QString of their own), anything
// else through its value.
void addNameColumn(QString &names, jet::Recordset &rs, int column)
{
    const std::optional<jet::StoredValue> v = rs.stored(column);
    const jet::JetType type = rs.fieldType(column);
    if (v && (type == jet::JetType::Text || type == jet::JetType::Memo)) {
        if (v->kind == jet::StoredValue::Kind::Null)
            return;
        if (v->kind == jet::StoredValue::Kind::Text) {
            const QByteArrayView bytes = v->bytes;
            // Bytes below 0x80 mean the same in Latin-1 and UTF-8, so they can be appended
            // undecoded. One higher byte sends the whole text through UTF-8; read as Latin-1, an
            // accented letter would turn into two characters.
            if (std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                names += QLatin1StringView(bytes.data(), bytes.size());
            else
                names += QString::fromUtf8(bytes);
            return;
        }
    }
    names += vb::CStr(vb::Nz(rs.value(column)));
}

// Adds the row's instructor (first and last name in columns 1 and 2) to the names.
void addInstructor(QString &names, jet::Recordset &rs)
{
    // Column 0 is left to the caller's query, which holds the instructor id there in one case and
    // the class id in the other.
    addNameColumn(names, rs, 1);
    names += QLatin1Char(' ');
    addNameColumn(names, rs, 2);
    // instructorCaption relies on this exact ending, both for the length it cuts and for the
    // placeholder text it compares.
    names += QLatin1String(" and ");
}

} // namespace

QString GetClassInstructorNames(qint32 classId, bool emptyWhenUnknown)
{
    // The names are stored with the students and reached through Instructors. The inner joins drop
    // a link whose instructor or student row is gone, so there can be fewer names here than ids
    // from GetClassInstructorIds.
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT InstructorLink.InstructorID, Students.[First Name], "
                       "Students.[Last Name] FROM Students INNER JOIN (InstructorLink INNER JOIN "
                       "Instructors ON InstructorLink.InstructorID = Instructors.InstructorID) ON "
                       "Students.StudentID = Instructors.StudentID WHERE "
                       "(((InstructorLink.ClassID)=%1)) ORDER BY InstructorLink.InstructorID;")
            .arg(classId));
    QString names;
    for (; !rs->eof(); rs->moveNext())
        addInstructor(names, *rs);
    return instructorCaption(names, emptyWhenUnknown);
}

// Reads the names once, on construction; of() answers from that reading and does not see later
// changes. Ordering by class and then instructor keeps each class's rows together and its names in
// the order GetClassInstructorNames gives.
ProgramInstructorNames::ProgramInstructorNames(qint32 programId, const QString &classCondition)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT InstructorLink.ClassID, Students.[First Name], "
                       "Students.[Last Name] FROM Students INNER JOIN ((InstructorLink INNER JOIN "
                       "Instructors ON InstructorLink.InstructorID = Instructors.InstructorID) "
                       "INNER JOIN Classes ON InstructorLink.ClassID = Classes.ClassID) ON "
                       "Students.StudentID = Instructors.StudentID WHERE Classes.ProgramID=") +
        Global::SqlNumber(programId) +
        (classCondition.isEmpty() ? QString()
                                  : QStringLiteral(" AND (") + classCondition + QLatin1Char(')')) +
        QStringLiteral(" ORDER BY InstructorLink.ClassID, InstructorLink.InstructorID;"));
    // The rows come class by class: each class's names are found once and added to in place.
    qint32 classId = 0;
    QString *names = nullptr;
    for (; !rs->eof(); rs->moveNext()) {
        const qint32 id = vb::CLng(rs->value(0));
        // The null test gives the first row its entry even if its id equals the starting 0. The
        // pointer is replaced whenever an entry may be added, so it is not used after the map has
        // changed.
        if (!names || id != classId) {
            classId = id;
            names = &m_names[id];
        }
        addInstructor(*names, *rs);
    }
}

QString ProgramInstructorNames::of(qint32 classId, bool emptyWhenUnknown) const
{
    // A class without rows reads as empty names, and so gives "(none)", or an empty text if the
    // caller asked for that.
    return instructorCaption(m_names.value(classId), emptyWhenUnknown);
}

QList<qint32> GetClassInstructorIds(qint32 classId)
{
    auto rs = irecObjectCode::OpenRecordset(QStringLiteral("SELECT InstructorID FROM InstructorLink WHERE "
                                  "(((ClassID)=%1)) ORDER BY InstructorID;")
                       .arg(classId));
    QList<qint32> ids;
    // Each link gives an id, so an instructor linked twice to the class is listed twice.
    for (; !rs->eof(); rs->moveNext())
        ids << vb::CLng(rs->value(0));
    return ids;
}

qint32 ClassIdFromCaption(const QString &caption)
{
    const int p = caption.indexOf(QLatin1String("(CID#"));
    // Skips the five characters of the mark and drops the last character, taken to be the closing
    // bracket. In "Mon (CID#42)" p is 4 and the size 12, so two characters from position 9 are
    // read: "42". The mark must therefore end the caption.
    const QString digits = p < 0 ? QString() : caption.mid(p + 5, caption.size() - p - 6);
    bool ok = false;
    const qint32 id = digits.toInt(&ok);
    bool allDigits = !digits.isEmpty();
    // toInt alone would also accept a sign or surrounding spaces, so every character must be a
    // digit. A number too large for qint32 fails through ok, and a caption without the mark
    // through the empty digits; both throw a type mismatch.
    for (QChar c : digits)
        allDigits = allDigits && c.isDigit();
    if (!ok || !allDigits)
        throw vb::Error(vb::err::TypeMismatch);
    return id;
}

QString GetFirstRunWeekday(const QString &dayName)
{
    return runWeekday(dayName, true);
}

// Gives the same day as GetFirstRunWeekday when a single flag is set, and like it an empty text
// when none is or the day name is unknown.
QString GetLastRunWeekday(const QString &dayName)
{
    return runWeekday(dayName, false);
}

} // namespace imodClasses
