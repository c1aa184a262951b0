#include "classwalk.h"

#include "core/daypatterns.h"
#include "core/globaldata.h"
#include "core/imodlanguage.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/convert.h"
#include "platform/jet/groupsizes.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "timetable/classes.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

namespace reports {

namespace {

// A program of the programs statement's current row: its key, its name and any further
// columns.
WalkProgram programOf(RunRecordset &rs)
{
    WalkProgram program{vb::CLng(rs.value(0)), rs.value(1)};
    for (int column = 2; column < rs.fieldCount(); ++column)
        program.more.append(rs.value(column));
    return program;
}

// The programs of programsOf in start-date order, ties by key, read as the walk comes to
// them: every program's key in that order first (a few rows), then the programs of a run of
// them tested at a time, each run one statement of its programs alone, sized by its time as
// a piece of bookings is, the run's turn and the others' waiting saves before each. The
// first programs are walked once their run is read, not after the last run.
class ProgramsAsWalked
{
public:
    ProgramsAsWalked(ReportRun &run, const WalkStatements &statements)
        : m_run(run), m_statements(statements)
    {
        RunRecordset &rs = run.rsPrograms;
        rs.open(QStringLiteral("SELECT ProgramID FROM Programs ORDER BY StartDate, ProgramID;"));
        for (; !rs.eof(); rs.moveNext())
            m_order.append(vb::CLng(rs.value(0)));
        rs.close();
    }
    // Every program in the file's order: the walk's progress counts them.
    qsizetype programs() const { return m_order.size(); }
    // How far through them the programs read are.
    qsizetype done() const { return m_tested; }
    // The next program listed, or none once every one has been tested.
    std::optional<WalkProgram> next()
    {
        while (m_listed.isEmpty() && m_tested < m_order.size())
            readRun();
        if (m_listed.isEmpty())
            return std::nullopt;
        return m_listed.takeFirst();
    }

private:
    void readRun()
    {
        const int asked = m_sizes.next();
        const qsizetype end = std::min<qsizetype>(m_tested + asked, m_order.size());
        QHash<qint32, qsizetype> place;
        QStringList keys;
        for (qsizetype i = m_tested; i < end; ++i) {
            place.insert(m_order.at(i), i);
            keys.append(Global::SqlNumber(m_order.at(i)));
        }
        m_tested = end;
        jet::Connection &db = Global::DbConnection();
        ReportPage::Progress::betweenReads();
        m_sizes.leaveRoom(RowsByClass::pieceAimMs() < RowsByClass::PieceReadMs
                              ? RowsByClass::pieceAimMs()
                              : 0);
        db.letWritersGoFirst(0, m_sizes.budgetMs());
        jet::HeldClock held(db);
        RunRecordset &rs = m_run.rsPrograms;
        rs.open(m_statements.programsOf(
            keys.size() == 1 ? QStringLiteral("Classes.ProgramID = ") + keys.first()
                             : QStringLiteral("Classes.ProgramID In (") +
                                   keys.join(QStringLiteral(", ")) + QLatin1Char(')')));
        for (; !rs.eof(); rs.moveNext())
            m_listed.append(programOf(rs));
        rs.close();
        m_sizes.held(int(keys.size()), held.elapsed(), asked);
        std::stable_sort(m_listed.begin(), m_listed.end(), [&place](const auto &a, const auto &b) {
            return place.value(a.programId) < place.value(b.programId);
        });
    }

    ReportRun &m_run;
    const WalkStatements &m_statements;
    QList<qint32> m_order;
    qsizetype m_tested = 0;
    QList<WalkProgram> m_listed;
    jet::PieceSizes m_sizes{1, RowsByClass::PieceReadMs, jet::GroupSizes::MostHoldMs};
};

// The columns every class statement gives (WalkClass).
constexpr int WalkClassColumns = 6;

// A column's value as the row before gave it when the row holds what that row held, as
// stored: a program's classes share their program, and many their time or day, so their
// values are not made anew from the same bytes class after class. Anything not as stored
// (or not the row as read) is the record set's value.
class RepeatedValues
{
public:
    QVariant operator()(RunRecordset &rs, int column)
    {
        if (size_t(column) >= m_last.size())
            m_last.resize(size_t(column) + 1);
        Last &last = m_last[size_t(column)];
        const jet::StoredValue *v = rs.stored(column);
        if (!v) {
            last.held = false;
            return rs.value(column);
        }
        if (last.held && last.kind == v->kind && last.integer == v->integer &&
            std::bit_cast<quint64>(last.real) == std::bit_cast<quint64>(v->real) &&
            QByteArrayView(last.bytes) == v->bytes)
            return last.value;
        last.kind = v->kind;
        last.integer = v->integer;
        last.real = v->real;
        last.bytes.resize(v->bytes.size()); // its room kept from value to value
        if (!v->bytes.isEmpty())
            std::memcpy(last.bytes.data(), v->bytes.data(), size_t(v->bytes.size()));
        last.value = rs.value(column);
        last.held = true;
        return last.value;
    }

private:
    struct Last
    {
        bool held = false;
        jet::StoredValue::Kind kind = jet::StoredValue::Kind::Null;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
        QVariant value;
    };
    std::vector<Last> m_last;
};

// A key column's whole number as stored, else as CLng reads its value.
qint32 wholeNumberOf(RunRecordset &rs, int column)
{
    if (const jet::StoredValue *v = rs.stored(column))
        if (const std::optional<qint32> n = v->wholeNumber(rs.fieldType(column)))
            return *n;
    return vb::CLng(rs.value(column));
}

} // namespace

void WalkClasses(ReportRun &run, const WalkStatements &statements, const WalkHooks &hooks)
{
    // The day rows, read once at the first program (with no program, not at all).
    std::optional<QList<QPair<int, QString>>> days;
    const auto walk = [&](WalkProgram program) {
        if (!days)
            days = imodGlobalSubs::GetDaysInSequence();
        QList<WalkClass> classes;
        run.rsClasses.open(statements.classes(program.programId));
        // Each value read once, into the class it belongs to; the row kept whole only for a
        // statement of further columns.
        const int columns = run.rsClasses.fieldCount();
        RepeatedValues values;
        for (; !run.rsClasses.eof(); run.rsClasses.moveNext()) {
            WalkClass cls;
            if (columns > WalkClassColumns) {
                cls.row.reserve(columns);
                for (int column = 0; column < columns; ++column)
                    cls.row.append(run.rsClasses.value(column));
            }
            cls.classId = wholeNumberOf(run.rsClasses, 0);
            cls.day = values(run.rsClasses, 1);
            cls.description = values(run.rsClasses, 2);
            cls.programId = wholeNumberOf(run.rsClasses, 3);
            cls.time = values(run.rsClasses, 4);
            cls.program = values(run.rsClasses, 5);
            classes.append(std::move(cls));
        }
        run.rsClasses.close();
        // The classes as they are listed: by day row, each day's in the statement's order.
        QList<qsizetype> listing;
        if (!classes.isEmpty()) {
            QList<QString> dayKeys;
            dayKeys.reserve(classes.size());
            for (const WalkClass &cls : classes) {
                // A class without a day matches no day name, not even the empty one.
                dayKeys.append(cls.day.isNull() ? QString()
                                                : Global::SqlEqualityKey(vb::CStr(cls.day)));
            }
            for (const auto &day : *days) {
                const QString key = Global::SqlEqualityKey(day.second);
                for (qsizetype i = 0; i < classes.size(); ++i) {
                    if (!classes.at(i).day.isNull() && dayKeys.at(i) == key)
                        listing.append(i);
                }
            }
        }
        auto listed = std::make_shared<QList<qint32>>();
        {
            QSet<qint32> seen;
            for (const qsizetype i : listing) {
                if (!seen.contains(classes.at(i).classId)) {
                    seen.insert(classes.at(i).classId);
                    listed->append(classes.at(i).classId);
                }
            }
        }
        program.listed = std::move(listed);
        if (hooks.programStart)
            hooks.programStart(program);
        if (!classes.isEmpty()) {
            const auto instructors = std::make_shared<const imodClasses::ProgramInstructorNames>(
                program.programId, statements.instructorClasses);
            for (WalkClass &cls : classes)
                cls.instructors = instructors;
            if (hooks.eachClass)
                for (const qsizetype i : listing)
                    hooks.eachClass(classes.at(i));
        }
        if (hooks.programEnd)
            hooks.programEnd(program);
    };
    if (statements.programsOf) {
        ProgramsAsWalked programs(run, statements);
        while (const std::optional<WalkProgram> program = programs.next()) {
            run.setProgress(programs.done() - 1, programs.programs());
            walk(*program);
        }
        return;
    }
    // The programs statement's row stays current while its program is walked.
    run.rsPrograms.open(statements.programs);
    const qint64 programs = run.rsPrograms.recordCount();
    for (qint64 done = 0; !run.rsPrograms.eof(); run.rsPrograms.moveNext(), ++done) {
        run.setProgress(done, programs);
        walk(programOf(run.rsPrograms));
    }
    run.rsPrograms.close();
}

namespace {

int &classesPerPiece()
{
    static int classes = RowsByClass::ByTime;
    return classes;
}

RowsByClass::PieceClock &pieceClock()
{
    static RowsByClass::PieceClock clock;
    return clock;
}

} // namespace

int RowsByClass::setClassesPerPiece(int classes)
{
    return std::exchange(classesPerPiece(), std::max(classes, 0));
}

RowsByClass::PieceClock RowsByClass::setPieceClock(PieceClock clock)
{
    return std::exchange(pieceClock(), std::move(clock));
}

qint64 RowsByClass::pieceAimMs()
{
    const qint64 every = ReportPage::Progress::everyMs();
    return every >= 0 ? std::clamp<qint64>(every * TurnsAPiece, 1, PieceReadMs) : PieceReadMs;
}

void RowsByClass::clear()
{
    m_rows.clear();
    m_values.clear();
    m_types.clear();
    m_read.clear();
    m_place.clear();
    m_texts.clear(); // its memory kept for the next program
    m_listed.reset();
    m_lastRead = PieceReadMs;
}

void RowsByClass::read(RunRecordset &rs, qint32 programId, const BookingsOfClasses &sql,
                       int classColumn, const QList<int> &columns,
                       const std::function<void(const QString &classCondition)> &eachPiece)
{
    clear();
    QList<qint32> classes;
    rs.open(QStringLiteral("SELECT ClassID FROM Classes WHERE ProgramID = ") +
            Global::SqlNumber(programId) + QStringLiteral(" ORDER BY ClassID;"));
    for (; !rs.eof(); rs.moveNext())
        classes.append(vb::CLng(rs.value(0)));
    rs.close();
    const int fixed = classesPerPiece();
    for (qsizetype first = 0; first < classes.size() || first == 0;) {
        const qsizetype count = fixed > 0 ? fixed : m_sizes.next();
        const qsizetype end = std::min<qsizetype>(first + count, classes.size());
        // The ranges meet: a class made meanwhile, or one out of order, is in one of them.
        QStringList range;
        if (first > 0)
            range << QStringLiteral("Classes.ClassID > ") +
                         Global::SqlNumber(classes.at(first - 1));
        if (end < classes.size())
            range << QStringLiteral("Classes.ClassID <= ") + Global::SqlNumber(classes.at(end - 1));
        const QString classCondition = range.join(QStringLiteral(" AND "));
        readOne(sql, classCondition, end - first, count, classColumn, columns, eachPiece);
        first = std::max<qsizetype>(end, 1);
    }
}

void RowsByClass::readAsListed(const WalkProgram &program, const BookingsOfClasses &sql,
                               int classColumn, const QList<int> &columns,
                               const std::function<void(const QString &classCondition)> &eachPiece)
{
    clear();
    Listed &listed = m_listed.emplace();
    listed.classes =
        program.listed ? program.listed : std::make_shared<const QList<qint32>>();
    listed.position.reserve(listed.classes->size());
    for (qsizetype i = 0; i < listed.classes->size(); ++i)
        listed.position.insert(listed.classes->at(i), i);
    listed.sql = sql;
    listed.classColumn = classColumn;
    listed.columns = columns;
    listed.eachPiece = eachPiece;
}

void RowsByClass::readListed(qint32 classId)
{
    Listed &listed = *m_listed;
    const QList<qint32> &classes = *listed.classes;
    QList<qint32> piece;
    qsizetype asked = 1;
    const auto at = listed.position.constFind(classId);
    if (at == listed.position.cend() || at.value() < listed.next) {
        piece.append(classId);
    } else {
        const int fixed = classesPerPiece();
        asked = fixed > 0 ? fixed : m_sizes.next();
        const qsizetype end = std::min<qsizetype>(listed.next + asked, classes.size());
        piece = classes.mid(listed.next, end - listed.next);
        listed.next = end;
    }
    QString classCondition;
    if (piece.size() == 1) {
        classCondition = QStringLiteral("Classes.ClassID = ") + Global::SqlNumber(piece.first());
    } else {
        QStringList keys;
        keys.reserve(piece.size());
        for (const qint32 key : std::as_const(piece))
            keys.append(Global::SqlNumber(key));
        classCondition = QStringLiteral("Classes.ClassID In (") + keys.join(QStringLiteral(", ")) +
                         QLatin1Char(')');
    }
    for (const qint32 key : std::as_const(piece))
        listed.read.insert(key);
    readOne(listed.sql, classCondition, piece.size(), asked, listed.classColumn, listed.columns,
            listed.eachPiece);
}

void RowsByClass::readOne(const BookingsOfClasses &sql, const QString &classCondition,
                          qsizetype classes,
                          qsizetype asked, int classColumn, const QList<int> &columns,
                          const std::function<void(const QString &classCondition)> &eachPiece)
{
    jet::Connection &db = Global::DbConnection();
    // Before each statement the save of another workstation under way, and the saves that
    // have waited SavesFirstAfterMs or longer, go through, for up to a quarter of the time
    // the last statement read: no save waits behind piece after piece, and the page still
    // reads four fifths of the time while others save one after another.
    ReportPage::Progress::betweenReads();
    db.letWritersGoFirst(SavesFirstAfterMs, m_lastRead / 4);
    // The time the piece held the file: its waits for the others' commits not counted.
    jet::HeldClock reading = pieceClock() ? pieceClock()() : jet::HeldClock(db);
    readPiece(sql(classCondition), classColumn, columns);
    // The piece is sized by its longest statement.
    qint64 longest = m_lastRead = reading.elapsed();
    if (eachPiece) {
        ReportPage::Progress::betweenReads();
        db.letWritersGoFirst(SavesFirstAfterMs, m_lastRead / 4);
        reading.restart();
        eachPiece(classCondition);
        longest = std::max(longest, m_lastRead = reading.elapsed());
    }
    // Sized by the time a class costs over what a piece costs whatever its size (a
    // program's last piece may be cut short by its end: its time is that of fewer
    // classes than were asked for, and the next grows from what was asked for).
    if (classesPerPiece() <= 0 && classes > 0) {
        m_sizes.leaveRoom(pieceAimMs() < PieceReadMs ? pieceAimMs() : 0);
        m_sizes.held(int(classes), longest, int(asked));
    }
}

void RowsByClass::readPiece(const QString &sql, int classColumn, const QList<int> &columns)
{
    // Each row's values of the columns read, as stored, straight from the statement's
    // row as it is read: no copy of the rows first, no QVariant of any, nothing of the
    // columns not read.
    std::vector<int> asked;
    if (!columns.isEmpty()) {
        asked.assign(columns.cbegin(), columns.cend());
        asked.push_back(classColumn);
    }
    irecObjectCode::ReadEachRow(
        sql,
        [&](const std::vector<jet::JetType> &types, const std::vector<jet::StoredValue> &row) {
            const int count = int(types.size());
            if (m_types.empty()) {
                m_types = types;
                // The columns kept: those asked for (all when none is) and the row's class.
                m_place.assign(size_t(count), columns.isEmpty() ? 0 : -1);
                for (int column : columns)
                    if (column >= 0 && column < count)
                        m_place[size_t(column)] = 0;
                if (classColumn >= 0 && classColumn < count)
                    m_place[size_t(classColumn)] = 0;
                m_read.clear();
                for (int column = 0; column < count; ++column) {
                    if (m_place[size_t(column)] >= 0) {
                        m_place[size_t(column)] = int(m_read.size());
                        m_read.push_back(column);
                    }
                }
            } else if (m_types.size() != size_t(count)) {
                throw std::logic_error("the pieces of a program's rows differ in their columns");
            }
            const size_t width = m_read.size();
            const qsizetype first = qsizetype(m_values.size());
            m_values.resize(m_values.size() + width);
            for (size_t k = 0; k < width; ++k) {
                const jet::StoredValue &v = row[size_t(m_read[k])];
                Value &kept = m_values[size_t(first) + k];
                kept.kind = v.kind;
                kept.integer = v.integer;
                kept.real = v.real;
                if (v.kind == jet::StoredValue::Kind::Text ||
                    v.kind == jet::StoredValue::Kind::Blob) {
                    kept.offset = qsizetype(m_texts.size());
                    kept.size = v.bytes.size();
                    m_texts.append(v.bytes.data(), size_t(v.bytes.size()));
                }
            }
            const KeptRow kept(this, first);
            const jet::StoredValue classId = kept.stored(classColumn);
            m_rows[classId.kind == jet::StoredValue::Kind::Integer
                       ? qint32(classId.integer)
                       : vb::CLng(kept.at(classColumn))]
                .append(kept);
        },
        asked);
}

const QList<KeptRow> &RowsByClass::of(qint32 classId)
{
    static const QList<KeptRow> none;
    while (m_listed && !m_listed->read.contains(classId))
        readListed(classId);
    const auto it = m_rows.constFind(classId);
    return it == m_rows.cend() ? none : it.value();
}

int KeptRow::columns() const
{
    return int(m_rows->m_types.size());
}

jet::JetType KeptRow::type(int column) const
{
    return m_rows->m_types.at(size_t(column));
}

void KeptRow::refuse()
{
    throw std::out_of_range("no such column in the kept row");
}

QVariant KeptRow::at(int column) const
{
    return stored(column).value(type(column));
}

void CentredCell(ReportFrame &frame, const KeptRow &row, int column)
{
    if (!frame.centredCell(row.stored(column), row.type(column)))
        frame.centredCell(row.at(column));
}

void LeftCell(ReportFrame &frame, const KeptRow &row, int column)
{
    if (!frame.leftCell(row.stored(column), row.type(column)))
        frame.leftCell(row.at(column));
}

namespace lists {

namespace {

const QString ClassColumns = QStringLiteral(
    "SELECT Classes.ClassID, Classes.Day, Classes.Description AS ClassDescription, "
    "Classes.ProgramID, Classes.[Time], Programs.Program FROM Classes, Programs WHERE "
    "Classes.ProgramID = Programs.ProgramID AND ");

const QString ListColumns = QStringLiteral(
    "SELECT Bookings.BookingID, Bookings.StudentID, Bookings.ClassID, Bookings.Owing, "
    "Bookings.Status, Bookings.Notes, Bookings.Description, Classes.Day, Classes.Description AS "
    "ClassDescription, Classes.ProgramID, Classes.[Time], Students.[First Name] & ' ' & "
    "Students.[Last Name] AS Student, Students.[Parents Name], Students.[Home Phone], "
    "Students.[Work Phone], Students.[Mobile Phone], Programs.Program, Students.Notes, "
    "Students.InternalNotes");

// Programs of the same start date, and classes of the same time, in the order of their keys.
const QString ProgramOrder = QStringLiteral(" ORDER BY Programs.StartDate, Programs.ProgramID");
const QString ClassOrder = QStringLiteral(" ORDER BY Classes.[Time], Classes.ClassID");

QString hasStatus(const QString &status)
{
    // A truth-valued subquery: the class has at least one booking of the status.
    return QStringLiteral("(SELECT Tmp.ClassID FROM Bookings AS Tmp WHERE (Tmp.Status=") +
           Global::SqlText(status) +
           QStringLiteral(") GROUP BY Tmp.ClassID HAVING Count(*)>0 AND Tmp.ClassID = "
                          "Classes.ClassID)");
}

// The class has a booking "Tmp" that meets the condition: a correlated EXISTS on the class's
// own bookings, so that a statement reads only the bookings of the classes it tests, not
// every booking of the file.
QString hasBookingWhere(const QString &bookingCondition)
{
    return QStringLiteral("EXISTS (SELECT Tmp.ClassID FROM Bookings AS Tmp WHERE Tmp.ClassID = "
                          "Classes.ClassID AND (") +
           bookingCondition + QStringLiteral("))");
}

QString bookingsOfProgram(const QString &columns, qint32 programId, const QString &condition,
                          const QString &order, const QString &classCondition)
{
    return columns +
           QStringLiteral(" FROM Classes, Bookings, Students, Programs WHERE Classes.ClassID = "
                          "Bookings.ClassID AND Bookings.StudentID = Students.StudentID AND "
                          "Classes.ProgramID = Programs.ProgramID AND Classes.ProgramID=") +
           Global::SqlNumber(programId) + AndClasses(classCondition) + QStringLiteral(" AND (") +
           condition + QStringLiteral(") ORDER BY ") +
           (order.isEmpty() ? QStringLiteral("Students.[First Name], Students.[Last Name], "
                                             "Bookings.BookingID")
                            : order) +
           QLatin1Char(';');
}

} // namespace

QString InstructorTest(const ReportRun &run, const QString &classColumn)
{
    return QStringLiteral(
               "EXISTS (SELECT InstructorLink.ClassID FROM (InstructorLink INNER JOIN Instructors "
               "ON InstructorLink.InstructorID = Instructors.InstructorID) INNER JOIN Students ON "
               "Instructors.StudentID = Students.StudentID WHERE (InstructorLink.ClassID = ") +
           classColumn +
           QStringLiteral(") AND ((Students.[First Name]&\" \"&Students.[Last Name]) Like ") +
           run.pattern(2) + QStringLiteral("))");
}

QString StatusProgramQuery(const ReportRun &run, const QString &status,
                           const QString &programCondition)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE ProgramID In (SELECT "
                          "Classes.ProgramID FROM Classes, Programs WHERE Classes.ProgramID = "
                          "Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND (Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(") AND ") + hasStatus(status) + QLatin1Char(')') + ProgramOrder;
}

QString StatusClassQuery(const ReportRun &run, const QString &status, qint32 programId)
{
    return ClassColumns + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND (Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(") AND ") + hasStatus(status) + ClassOrder;
}

QString ConditionProgramQuery(const ReportRun &run, const QString &bookingCondition,
                              const QString &programCondition)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE Programs.ProgramID In "
                          "(SELECT Classes.ProgramID FROM Classes, Programs WHERE "
                          "Classes.ProgramID = Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) + QStringLiteral(" AND ") +
           hasBookingWhere(bookingCondition) + QLatin1Char(')') + ProgramOrder;
}

QString ConditionClassQuery(const ReportRun &run, const QString &bookingCondition,
                            qint32 programId)
{
    return ClassColumns + QStringLiteral("Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(" AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND ") + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) + QStringLiteral(" AND ") +
           hasBookingWhere(bookingCondition) + ClassOrder;
}

QString ListBookingQuery(qint32 programId, const QString &condition, const QString &extraColumns,
                         const QString &classCondition)
{
    return bookingsOfProgram(ListColumns + extraColumns, programId, condition, QString(),
                             classCondition);
}

QString VariantAProgramQuery(const ReportRun &run, const QString &programCondition)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE ProgramID In (SELECT "
                          "Classes.ProgramID FROM Classes, Programs WHERE Classes.ProgramID = "
                          "Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND (Programs.Program Like ") + run.pattern(0) + QStringLiteral("))") +
           ProgramOrder;
}

QString VariantAClassQuery(const ReportRun &run, qint32 programId)
{
    return ClassColumns + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND ((Classes.[Day]) Like ") + run.pattern(1) +
           QStringLiteral(") AND Programs.ProgramID=") + Global::SqlNumber(programId) +
           QStringLiteral(" AND (Programs.Program Like ") + run.pattern(0) + QLatin1Char(')') +
           ClassOrder;
}

QString VariantBProgramQuery(const ReportRun &run, const QString &programCondition)
{
    return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE Programs.ProgramID In "
                          "(SELECT Classes.ProgramID FROM Classes, Programs WHERE "
                          "Classes.ProgramID = Programs.ProgramID") +
           AndClasses(programCondition) + QStringLiteral(" AND Programs.Program Like ") +
           run.pattern(0) + QStringLiteral(" AND ") +
           InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) + QLatin1Char(')') +
           ProgramOrder;
}

QString VariantBClassQuery(const ReportRun &run, qint32 programId)
{
    return ClassColumns + QStringLiteral("Programs.Program Like ") + run.pattern(0) +
           QStringLiteral(" AND ") + InstructorTest(run, QStringLiteral("Classes.ClassID")) +
           QStringLiteral(" AND Classes.[Day] Like ") + run.pattern(1) +
           QStringLiteral(" AND Programs.ProgramID=") + Global::SqlNumber(programId) + ClassOrder;
}

QString CommonBookingQuery(qint32 programId, const QString &condition, const QString &order,
                           const QString &classCondition)
{
    return bookingsOfProgram(ListColumns +
                                 QStringLiteral(", Bookings.SessionNo, Students.[Date of Birth]"),
                             programId, condition, order, classCondition);
}

QString AndClasses(const QString &classCondition)
{
    return classCondition.isEmpty() ? QString()
                                    : QStringLiteral(" AND (") + classCondition + QLatin1Char(')');
}

QString MobileHead()
{
    return imodLanguage::Translate(QStringLiteral("Mobile")).toUpper();
}

namespace {
const char *const FirstListHeads[] = {"BKID", "SID", "NAME", "CONTACT", "HOME PH", "WORK PH"};
constexpr int ListHeadCount = 8;
} // namespace

void ListHeads(ReportFrame &frame, const QString &lastHead, const QString &mobileHead)
{
    for (const char *head : FirstListHeads)
        frame.headingCell(QString::fromLatin1(head));
    frame.headingCell(mobileHead);
    frame.headingCell(lastHead);
}

QByteArray ListHeadCells(const QString &lastHead, const QString &mobileHead)
{
    QByteArray cells;
    for (const char *head : FirstListHeads)
        ReportFrame::AddPlainHeadingCell(cells, QLatin1StringView(head));
    ReportFrame::AddHeadingCell(cells, mobileHead);
    ReportFrame::AddHeadingCell(cells, lastHead);
    return cells;
}

void ListClassBlock(ReportFrame &frame, const WalkClass &cls, const QList<KeptRow> &bookings,
                    QByteArrayView heads, const BookingRowWriter &writeRow)
{
    frame.groupHeaderRow(ListHeadCount,
                         ClassHeaderCaption(cls.day, cls.time, cls.description,
                                            cls.instructorNames(false), cls.program));
    frame.plainHeadingRow(heads, ListHeadCount);
    for (const KeptRow &booking : bookings)
        writeRow(booking);
    frame.spacerRow(ListHeadCount);
}

} // namespace lists

} // namespace reports
