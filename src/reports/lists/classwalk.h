#pragma once

#include "platform/jet/groupsizes.h"
#include "platform/jet/sql/types.h"
#include "platform/jet/storedvalue.h"
#include "platform/vb/currency.h"
#include "timetable/classes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace reports {

class ReportFrame;
class ReportRun;
class RunRecordset;

// One program of the walk, as its program statement gives it (ProgramID, Program).
struct WalkProgram
{
    qint32 programId = 0;
    QVariant program;
    // The programs statement's further columns, in its order.
    QVariantList more;
    // The program's classes in the order the walk lists them, each once (read before its
    // programStart; null outside a walk).
    std::shared_ptr<const QList<qint32>> listed;
};

// One class of the walk, as its class statement gives it (ClassID, Day,
// ClassDescription, ProgramID, Time, Program, and any further columns in row).
struct WalkClass
{
    qint32 classId = 0;
    QVariant day;
    QVariant description;
    qint32 programId = 0;
    QVariant time;
    QVariant program;
    // The whole row, when the statement has further columns (else empty).
    QVariantList row;
    // The instructor names as imodClasses::GetClassInstructorNames gives them, read for
    // the whole program once.
    QString instructorNames(bool emptyWhenUnknown) const
    {
        return instructors ? instructors->of(classId, emptyWhenUnknown)
                           : imodClasses::GetClassInstructorNames(classId, emptyWhenUnknown);
    }
    std::shared_ptr<const imodClasses::ProgramInstructorNames> instructors;
};

// What a class-grouped page writes at each step of the walk; an empty hook writes nothing.
struct WalkHooks
{
    std::function<void(const WalkProgram &)> programStart;
    std::function<void(const WalkClass &)> eachClass;
    std::function<void(const WalkProgram &)> programEnd;
};

// The statements that drive the walk: the programs in start-date order, and the classes
// of one program (of any day) in time order, ties by ClassID.
struct WalkStatements
{
    QString programs;
    std::function<QString(qint32 programId)> classes;
    // A condition on Classes that every class of the class statement meets, narrowing the
    // instructor names' statement to those classes; empty for every class of the program.
    QString instructorClasses = QString();
    // The programs statement narrowed to the programs of a condition on Classes.ProgramID
    // (added to the test of their classes). When given, the walk reads the programs with it
    // a few at a time in start-date order as it comes to them, not with `programs`: a
    // statement that tests every class of the file holds it for seconds, and the page's
    // first programs are written before the last are tested.
    std::function<QString(const QString &programCondition)> programsOf = {};
};

// The class-grouped walk: the programs through the run's rsPrograms (with programsOf, a run
// of programs in start-date order, ties by key, at a time, each run sized by its cost as the
// walk comes to it, the other workstations' waiting saves let in before each); in each, the
// classes of the program through rsClasses (one statement, read before programStart, which
// is given them in the order they are listed), the instructor names of its classes (one
// statement), then the day sequence numbers from 0 to the highest that
// a Days row carries, each with its day name (read once a walk), and in each day the
// program's classes whose Day equals the name as the data file compares text, in the
// statement's order. A number no Days row carries lists nothing, so a class is never
// listed twice for one day row. A failing statement reaches the caller.
void WalkClasses(ReportRun &run, const WalkStatements &statements, const WalkHooks &hooks);

// The statement of a program's bookings narrowed to some of its classes: the statement
// adds classCondition, a condition on Classes.ClassID, to its own (empty: every class).
using BookingsOfClasses = std::function<QString(const QString &classCondition)>;

class RowsByClass;

// One row that RowsByClass keeps: each column's value as the data file held it, with the
// column's type, so that a page writes it without a QVariant; at() gives the value as the
// record set gives it (Null for a column that was not read).
class KeptRow
{
public:
    QVariant at(int column) const;
    // The value as stored (its text's bytes kept with the reading, until the next one).
    jet::StoredValue stored(int column) const;
    jet::JetType type(int column) const;
    int columns() const;

private:
    friend class RowsByClass;
    KeptRow(const RowsByClass *rows, qsizetype first) : m_rows(rows), m_first(first) {}
    [[noreturn]] static void refuse();
    const RowsByClass *m_rows;
    qsizetype m_first; // the row's first value in m_values
};

// The rows of a program's bookings, every column by position, kept by the ClassID of each
// row in the statement's order: the rows of all the classes of a program read at once.
class RowsByClass
{
public:
    // How many of a program's classes a piece reads; ByTime sizes the pieces by the time
    // each held the file while it read, its waits for the others' commits not counted
    // (see read()), as jet::PieceSizes sizes them: the time a class costs over the fixed
    // time a piece costs whatever its size (its statement's requests to the file: over a
    // slow link most of a small piece's time), each next one aiming at PieceReadMs or twice
    // that fixed cost where that is more, never past GroupSizes::MostHoldMs, at most twice
    // as many as the last one was asked for (a program's last piece is cut short by its
    // end), whatever program it read them of.
    static constexpr int ByTime = 0;
    static constexpr int FirstPiece = 2;
    static constexpr int PieceReadMs = 250;
    // While the run asks for a turn of the event loop every few milliseconds (its viewer on
    // its way: the engine's steps wait for the program's thread), a piece aims within this
    // many of those intervals, and the run's turn comes before each piece: the viewer loads
    // and paints beside a program's reading, whatever its pieces would cost otherwise.
    static constexpr int TurnsAPiece = 4;
    // The hold a piece of a page's reading aims at now: PieceReadMs, or less while the run
    // asks for turns often.
    static qint64 pieceAimMs();
    // A save of another workstation that has waited this long goes before the next piece.
    static constexpr int SavesFirstAfterMs = 500;

    // Reads the program's classes on the result set, then the statement of its bookings in
    // pieces of its classes in the order of their keys: each piece one statement of the
    // classes of a range of keys (the first and the last ranges open at their ends), each
    // row kept as the statement reads it (no copy of the piece's rows first), read to its
    // end before the next. A statement holds the file while it reads, and on a share a
    // program's bookings read for seconds: between pieces another workstation's save goes
    // through. A class's rows all come from one piece, in the statement's order (its ORDER
    // BY ends with a key). Each row's ClassID is taken from the column at classColumn.
    // Replaces what was held. With columns given, only those are read: every other
    // position of a row stays Null. eachPiece, when given, is called after each piece with
    // its condition, for what a page reads of the same classes beside their bookings.
    void read(RunRecordset &rs, qint32 programId, const BookingsOfClasses &sql, int classColumn,
              const QList<int> &columns = {},
              const std::function<void(const QString &classCondition)> &eachPiece = {});
    // The same rows of a program of the walk, read as its classes are listed: nothing is
    // read here; of() reads the pieces of the classes in the order the walk lists them
    // (program.listed), from the first not read yet up to the piece of the class it is asked
    // for, each one statement of the classes it names (eachPiece after it, as read() calls
    // it), so that a page writes a program's first classes once their piece is read, not
    // after its last. Classes the walk does not list are not read (a class asked for that
    // it does not list is read alone). sql, eachPiece and what they refer to must last
    // until the program's last class is written. Replaces what was held.
    void readAsListed(const WalkProgram &program, const BookingsOfClasses &sql, int classColumn,
                      const QList<int> &columns = {},
                      const std::function<void(const QString &classCondition)> &eachPiece = {});
    // The rows of the class; none when it has none. Rows read as listed are read here when
    // the class's piece has not been read yet.
    const QList<KeptRow> &of(qint32 classId);
    // The values kept: of each row, those of the columns read.
    qsizetype keptValues() const { return qsizetype(m_values.size()); }

    // The size of the pieces of every reading from now on: ByTime (the program's own), or
    // that many classes a piece (a test's known boundaries). Gives the size it replaces.
    static int setClassesPerPiece(int classes);
    // The clock each piece is timed with from now on, sized by time: the time the file was
    // held (jet::HeldClock on the program's connection) when empty, or a test's own. Gives
    // the clock it replaces.
    using PieceClock = std::function<jet::HeldClock()>;
    static PieceClock setPieceClock(PieceClock clock);

private:
    void clear();
    // One piece of `classes` classes (`asked` were asked for): the run's turn, the others'
    // waiting saves, the statement, eachPiece, and the next piece's size.
    void readOne(const BookingsOfClasses &sql, const QString &classCondition, qsizetype classes,
                 qsizetype asked, int classColumn, const QList<int> &columns,
                 const std::function<void(const QString &classCondition)> &eachPiece);
    void readPiece(const QString &sql, int classColumn, const QList<int> &columns);
    // The next piece of the classes as listed, or the class alone when it is not listed.
    void readListed(qint32 classId);

    friend class KeptRow;
    // A value as stored: a text's bytes at [offset, offset + size) of m_texts.
    struct Value
    {
        jet::StoredValue::Kind kind = jet::StoredValue::Kind::Null;
        qint64 integer = 0;
        double real = 0;
        qsizetype offset = 0;
        qsizetype size = 0;
    };

    QHash<qint32, QList<KeptRow>> m_rows;
    // Every row's values of the columns read one after another, m_read.size() a row, and
    // their texts; each column's place among a row's values, -1 for a column not read.
    std::vector<Value> m_values;
    std::vector<jet::JetType> m_types;
    std::vector<int> m_read;
    std::vector<int> m_place;
    std::string m_texts;
    // Classes in the next piece, when sized by time.
    jet::PieceSizes m_sizes{FirstPiece, PieceReadMs, jet::GroupSizes::MostHoldMs};
    // The time the last statement held the file.
    qint64 m_lastRead = PieceReadMs;
    // Read as listed: the program's classes in their order, where each stands, the next
    // not read, those read, and what reads them.
    struct Listed
    {
        std::shared_ptr<const QList<qint32>> classes;
        QHash<qint32, qsizetype> position;
        qsizetype next = 0;
        QSet<qint32> read;
        BookingsOfClasses sql;
        int classColumn = 0;
        QList<int> columns;
        std::function<void(const QString &classCondition)> eachPiece;
    };
    std::optional<Listed> m_listed;
};

inline jet::StoredValue KeptRow::stored(int column) const
{
    if (column < 0 || size_t(column) >= m_rows->m_types.size()) [[unlikely]]
        refuse();
    jet::StoredValue v;
    const int place = m_rows->m_place[size_t(column)];
    if (place < 0)
        return v; // not read: Null
    const RowsByClass::Value &kept = m_rows->m_values[size_t(m_first + place)];
    v.kind = kept.kind;
    v.integer = kept.integer;
    v.real = kept.real;
    if (kept.kind == jet::StoredValue::Kind::Text || kept.kind == jet::StoredValue::Kind::Blob)
        v.bytes = QByteArrayView(m_rows->m_texts.data() + kept.offset, kept.size);
    return v;
}

// A kept row's value in a centred or a left cell of the frame, as ReportFrame::centredCell
// and leftCell write its QVariant: from the value as stored where its column's type says
// what it is.
void CentredCell(ReportFrame &frame, const KeptRow &row, int column);
void LeftCell(ReportFrame &frame, const KeptRow &row, int column);

namespace lists {

// The test that a class has a linked instructor whose "First Last" matches the run's
// instructor pattern: a correlated EXISTS on the class's own InstructorLink rows of
// classColumn (such as "Classes.ClassID"). A class without instructors never passes.
QString InstructorTest(const ReportRun &run, const QString &classColumn);

// --- The booking lists (status, attendance, alert and passport lists).
// The program statements' programCondition, when given, is a condition on Classes.ProgramID
// that narrows the programs to those whose classes meet it (WalkStatements::programsOf).
// Status form: the programs / classes of a program that have a booking of the status.
QString StatusProgramQuery(const ReportRun &run, const QString &status,
                           const QString &programCondition = QString());
QString StatusClassQuery(const ReportRun &run, const QString &status, qint32 programId);
// Condition form: the programs / classes of a program that have a booking meeting the
// condition on the bookings "Tmp" (such as "Tmp.Status = 'Waiting'").
QString ConditionProgramQuery(const ReportRun &run, const QString &bookingCondition,
                              const QString &programCondition = QString());
QString ConditionClassQuery(const ReportRun &run, const QString &bookingCondition,
                            qint32 programId);
// The nineteen columns of a list's booking row, and extra columns after them, of the
// bookings of the program's classes (those meeting classCondition, when given) that meet
// the condition on Bookings and Students, by student name, ties by BookingID (column 2 is
// the ClassID).
QString ListBookingQuery(qint32 programId, const QString &condition,
                         const QString &extraColumns = QString(),
                         const QString &classCondition = QString());

// --- The class lists.
// Variant A: programs and classes of a program that pass the patterns and the
// instructor test.
QString VariantAProgramQuery(const ReportRun &run, const QString &programCondition = QString());
QString VariantAClassQuery(const ReportRun &run, qint32 programId);
// Variant B: the same classes, its statements built the other way round.
QString VariantBProgramQuery(const ReportRun &run, const QString &programCondition = QString());
QString VariantBClassQuery(const ReportRun &run, qint32 programId);
// The common booking select of 21 columns (the list's nineteen, SessionNo and Date of
// Birth) of the bookings of the program's classes (those meeting classCondition, when
// given) that meet the condition, by student name or in the order given (the columns of
// an ORDER BY, ending with a key).
QString CommonBookingQuery(qint32 programId, const QString &condition,
                           const QString &order = QString(),
                           const QString &classCondition = QString());

// " AND (classCondition)", or nothing for an empty one: what a statement of a program's
// bookings adds for a piece of its classes (see RowsByClass).
QString AndClasses(const QString &classCondition);

// The booking lists' class block: the header row over eight columns, the eight heads
// (`heads`, ListHeadCells), the rows that writeRow writes for each of the class's booking
// rows (the booking's row and any row under it), and the spacer row. The header, heads
// and spacer are each a row on one line, their look by class: the page's head is written
// with ReportFrame::Head::blocksByClass.
using BookingRowWriter = std::function<void(const KeptRow &booking)>;
void ListClassBlock(ReportFrame &frame, const WalkClass &cls, const QList<KeptRow> &bookings,
                    QByteArrayView heads, const BookingRowWriter &writeRow);
// The eight heads of the class block as ListHeads writes them on a row by class, made
// once for a page (mobileHead is MobileHead()).
QByteArray ListHeadCells(const QString &lastHead, const QString &mobileHead);

// The seventh head of the lists: the translated "Mobile" in capitals.
QString MobileHead();
// The eight heads of the lists: BKID, SID, NAME, CONTACT, HOME PH, WORK PH, the
// mobile head, and the last one.
void ListHeads(ReportFrame &frame, const QString &lastHead,
               const QString &mobileHead = MobileHead());

} // namespace lists

} // namespace reports
