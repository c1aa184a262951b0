// The attendance grid of a class and the labels of the attendance marks.
#include "attendance.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "imodenrolments.h"
#include "money/imodmoney.h"
#include "platform/jet/recordset.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/tag.h"
#include "platform/ui/twips.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace imodEnrolments {

namespace {

// In twips, the narrowest the name column becomes, however many session columns a class needs.
constexpr int NameColumnFloor = 1000;

// The key colour of a status word; invalid for any other word.
QColor markColour(QWidget *host, const QString &status)
{
    // Each status word goes with the object name of a key square. The colour is read from the
    // window's own square, so the grid and the key beside it agree.
    static const QList<std::pair<QString, QString>> squares = {
        {AttendanceStatus::Attended, QStringLiteral("shpAttended")},
        {AttendanceStatus::DNA, QStringLiteral("shpDNA")},
        {AttendanceStatus::Sick, QStringLiteral("shpSick")},
        {AttendanceStatus::Absent, QStringLiteral("shpAbsent")},
        {AttendanceStatus::Other, QStringLiteral("shpCalled")},
    };
    // The comparison is exact, case included. An unknown or empty word falls through to the
    // invalid colour, on which LoadAttendanceGrid leaves the cell as it was.
    for (const auto &[word, square] : squares) {
        if (word == status)
            return ui::squareFillColor(host, square);
    }
    return {};
}

// The header is an ordinary row, since the grid has no fixed rows after a reset and a later block
// starts further down. The fixed colour is therefore painted cell by cell to give it the look of a
// heading.
void headerCell(ui::FlexGrid *grid, int row, int col, const QString &text)
{
    grid->setTextMatrix(row, col, text);
    grid->setCellAlignment(row, col, ui::flexAlignCenterCenter);
    grid->setCellBackColor(row, col, grid->backColorFixed());
}

// A block appended below others shares their columns: a column its own widths made
// narrower than before (an amount owing widened above, a passport code or an amount under
// one of its session columns) is widened again to the texts above it, so that nothing an
// earlier block shows is cut. The name column keeps its own rule; captions span the row.
void keepBlocksAboveWhole(ui::FlexGrid *grid, int headerRow, const std::vector<int> &above)
{
    // With reset -1 the list of widths is empty and the loop does not run. Column 0 is left out
    // because SetUpAttendanceGrid sets it from the width of the grid.
    for (int col = 1; col < int(above.size()); ++col) {
        if (grid->colWidth(col) >= above[col])
            continue;
        QStringList texts;
        // The search stops at the header row of the new block, so it covers rows already filled.
        // Merged rows hold a class caption in every cell and would widen each column to the whole
        // caption.
        for (int r = 0; r < headerRow; ++r) {
            if (!grid->mergeRow(r))
                texts << grid->textMatrix(r, col);
        }
        // Rows repeat the same letters, codes and amounts, so each distinct text is measured once.
        texts.removeDuplicates();
        grid->widenColToFit(col, texts);
    }
}

// Leaves the cell's back colour alone, so a letter can be put over a mark's colour that was set
// before it.
void centred(ui::FlexGrid *grid, int row, int col, const QString &text)
{
    grid->setTextMatrix(row, col, text);
    grid->setCellAlignment(row, col, ui::flexAlignCenterCenter);
}

// The alternatives come back joined by OR without brackets around the whole. A caller that adds
// them to another condition must bracket them, because AND binds tighter than OR and bookings of
// other classes would come in.
QString statusCondition()
{
    QStringList words;
    for (const QString &status :
         {BookingStatus::Confirmed, BookingStatus::Tentative, BookingStatus::CatchUp})
        words << QStringLiteral("(((Bookings.Status)=") + Global::SqlText(status) +
                     QStringLiteral("))");
    return words.join(QStringLiteral(" OR "));
}

} // namespace

namespace {

// The marks of the bookings that meet the condition on Bookings (and Classes), by
// AttendanceID, each as the statement reads it (nothing kept of the rows): its booking,
// session and status word from the values as stored. The few status words are held once,
// each mark giving the position of its own.
class MarkReader
{
public:
    // Calls `each` at each mark, which it reads through the getters below.
    void read(const QString &from, const QString &condition, const std::function<void()> &each)
    {
        // The order by AttendanceID is what makes the first mark win for the callers, which keep
        // the first one they meet. The getters look at the current row through pointers, so they
        // may be called from within `each` and not after it.
        irecObjectCode::ReadEachRow(
            QStringLiteral("SELECT Attend.BKID, Attend.[Session], Attend.Status FROM ") + from +
                QStringLiteral(" WHERE ") + condition +
                QStringLiteral(" ORDER BY Attend.AttendanceID;"),
            [&](const std::vector<jet::JetType> &types, const std::vector<jet::StoredValue> &row) {
                m_types = &types;
                m_row = &row;
                each();
            });
        // The row belongs to the statement that has just ended, so the pointers to it are dropped.
        m_types = nullptr;
        m_row = nullptr;
    }
    // The numbers given here and in word() are positions in the SELECT list of read(): 0 the
    // booking, 1 the session, 2 the status. A change to that list must be made here too.
    qint32 bookingId() const { return wholeNumber(0); }
    int session() const { return wholeNumber(1); }
    // The position in words() of the mark's status word (Null as "").
    qsizetype word()
    {
        // Text is compared by its stored bytes, so that no string is built for a word already
        // held. If the words run Attended, Attended, Sick, Attended from an empty list, the
        // positions are 0, 0, 1, 0: added, same as the last, added, found by the search.
        const jet::StoredValue &status = (*m_row)[2];
        const jet::JetType type = (*m_types)[2];
        if (status.kind == jet::StoredValue::Kind::Text &&
            (type == jet::JetType::Text || type == jet::JetType::Memo)) {
            // Most marks have the word of the mark before.
            if (m_last >= 0 && QByteArrayView(m_bytes[m_last]) == status.bytes)
                return m_last;
            // A plain search is enough for the handful of different words, and it runs just when
            // the word changes from one mark to the next.
            const auto held =
                std::find_if(m_bytes.cbegin(), m_bytes.cend(), [&status](const QByteArray &b) {
                    return QByteArrayView(b) == status.bytes;
                });
            if (held != m_bytes.cend())
                return m_last = held - m_bytes.cbegin();
            // The bytes are copied, so the word outlives the row. Both lists must grow together,
            // because one position serves for both.
            m_bytes.append(status.bytes.toByteArray());
            m_words.append(QString::fromUtf8(status.bytes));
            return m_last = m_words.size() - 1;
        }
        // Anything not stored as text is converted first, which turns Null into the empty word. It
        // shares the list with the text words, so an equal word keeps one position whichever way
        // it was stored.
        const QString word = vb::CStr(vb::Nz(status.value(type)));
        const qsizetype held = m_words.indexOf(word);
        if (held >= 0)
            return held;
        m_bytes.append(word.toUtf8());
        m_words.append(word);
        return m_words.size() - 1;
    }
    const QList<QString> &words() const { return m_words; }
    // Goes on from the words read before, in their places.
    void wordsBefore(const QList<QString> &words)
    {
        // A caller may still hold positions from an earlier reader, so the words keep their order
        // and new ones are added behind them. The byte list is rebuilt to match, and there is no
        // previous mark yet.
        m_words = words;
        m_bytes.clear();
        for (const QString &word : words)
            m_bytes.append(word.toUtf8());
        m_last = -1;
    }

private:
    // A whole number of the mark, from its value as stored where the column's type says
    // what it is; anything else as CLng makes it of the value.
    qint32 wholeNumber(int column) const
    {
        // The stored form is tried first, then the converted value. Null ends as 0, which for a
        // session is below the first one and is skipped by AddProgramMarks.
        const jet::StoredValue &v = (*m_row)[size_t(column)];
        const jet::JetType type = (*m_types)[size_t(column)];
        if (const std::optional<qint32> n = v.wholeNumber(type))
            return *n;
        const QVariant value = v.value(type);
        return value.typeId() == QMetaType::Int ? value.toInt() : vb::CLng(vb::Nz(value, 0));
    }

    // Set while read() is calling back, and null before and after it.
    const std::vector<jet::JetType> *m_types = nullptr;
    const std::vector<jet::StoredValue> *m_row = nullptr;
    // Position i here and position i in m_bytes are the same word, once as a string and once as
    // bytes.
    QList<QString> m_words;
    QList<QByteArray> m_bytes; // each word's UTF-8
    qsizetype m_last = -1;     // the word of the mark before, when stored as text
};

// The first mark of each booking and session of the bookings that meet the condition on
// Bookings (and Classes), by AttendanceID.
QHash<QPair<qint32, int>, QString> marksWhere(const QString &from, const QString &condition)
{
    // If booking 7 has two marks for session 2, the row with the lower AttendanceID is stored and
    // the other is passed over.
    QHash<QPair<qint32, int>, QString> marks;
    MarkReader reader;
    reader.read(from, condition, [&] {
        const QPair<qint32, int> key(reader.bookingId(), reader.session());
        // marks[key] adds an entry when there is none, so a grown size means a new key. Testing
        // the text for emptiness instead would let a later mark replace a first one whose status
        // is empty.
        const qsizetype before = marks.size();
        QString &mark = marks[key];
        if (marks.size() != before)
            mark = reader.words().at(reader.word()); // shares the word's text
    });
    return marks;
}

// What each booking that meets the condition owes by its ledger rows, in one grouped
// statement, read from the sums as stored, each row as the statement reads it.
QHash<qint32, vb::Currency> owingWhere(const QString &from, const QString &condition)
{
    // A booking without ledger rows forms no group and so has no entry. Callers must allow for a
    // missing booking.
    QHash<qint32, vb::Currency> owing;
    irecObjectCode::ReadEachRow(
        QStringLiteral(
            "SELECT Payments.BookingID, Sum(Payments.ChargeAmount), Sum(Payments.Amount), "
            "Sum(Payments.DiscountAmount), Sum(Payments.DiscountGST) FROM ") +
            from + QStringLiteral(" WHERE ") + condition +
            QStringLiteral(" GROUP BY Payments.BookingID;"),
        [&](const std::vector<jet::JetType> &types, const std::vector<jet::StoredValue> &row) {
            // A currency sum is taken exactly as stored, and Null, the sum of a column without
            // values, counts as 0. Other column types go through the general conversion.
            const auto sum = [&](int column) {
                const jet::StoredValue &v = row[size_t(column)];
                if (types[size_t(column)] == jet::JetType::Currency) {
                    if (v.kind == jet::StoredValue::Kind::Null)
                        return vb::Currency(0);
                    if (const std::optional<vb::Currency> amount = v.amount())
                        return *amount;
                }
                return vb::CCur(vb::Nz(v.value(types[size_t(column)]), 0));
            };
            // The sums go to NetOwing in the order of the SELECT list: charge, amount, discount,
            // discount GST.
            const std::optional<qint32> bookingId = row[0].wholeNumber(types[0]);
            owing.insert(bookingId ? *bookingId : vb::CLng(row[0].value(types[0])),
                         imodMoney::NetOwing(sum(1), sum(2), sum(3), sum(4)));
        });
    return owing;
}

// Enough for a condition that names columns of Bookings or Attend.
const QString MarksOfBookings =
    QStringLiteral("Attend INNER JOIN Bookings ON Attend.BKID = Bookings.BookingID");
// Adds Classes, so that a condition can name the program or another column of the class. Jet needs
// the brackets around the first of two joins.
const QString MarksOfClasses =
    QStringLiteral("(Attend INNER JOIN Bookings ON Attend.BKID = Bookings.BookingID) INNER JOIN "
                   "Classes ON Bookings.ClassID = Classes.ClassID");
// The ledger counterpart of MarksOfBookings, for conditions on the booking.
const QString LedgerOfBookings =
    QStringLiteral("Payments INNER JOIN Bookings ON Payments.BookingID = Bookings.BookingID");
// The ledger counterpart of MarksOfClasses, for conditions on the class.
const QString LedgerOfClasses =
    QStringLiteral("(Payments INNER JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
                   "INNER JOIN Classes ON Bookings.ClassID = Classes.ClassID");

} // namespace

// One statement reads the whole class, so a grid can look up its cells without going back to the
// database.
QHash<QPair<qint32, int>, QString> GetClassMarks(qint32 classId)
{
    return marksWhere(MarksOfBookings,
                      QStringLiteral("Bookings.ClassID = ") + Global::SqlNumber(classId));
}

// Starts from an empty set of marks, and the empty condition takes in all classes of the program.
SessionMarks GetProgramMarks(qint32 programId, int sessions)
{
    SessionMarks marks(sessions);
    AddProgramMarks(marks, programId, QString());
    return marks;
}

// The marks lie in one flat list with a run of m_sessions places for each booking, and m_first
// holds where a run begins. A place holds 0 for no mark, otherwise the word's position plus 1.
// With 10 sessions the second booking begins at 10, its session 3 is at 12, and the word at
// position 1 is stored there as 2.
void AddProgramMarks(SessionMarks &marks, qint32 programId, const QString &classCondition)
{
    MarkReader reader;
    // Marks added by an earlier call refer to words by position, so this reader must continue the
    // same list.
    reader.wordsBefore(marks.m_words);
    reader.read(MarksOfClasses,
                QStringLiteral("Classes.ProgramID = ") + Global::SqlNumber(programId) +
                    (classCondition.isEmpty()
                         ? QString()
                         : QStringLiteral(" AND (") + classCondition + QLatin1Char(')')),
                [&] {
                    // A session outside 1 to m_sessions would land in another booking's run. It is
                    // dropped before the booking gets a run, so a booking with no other marks gets
                    // none.
                    const int n = reader.session();
                    if (n < 1 || n > marks.m_sessions)
                        return;
                    const qint32 bookingId = reader.bookingId();
                    auto first = marks.m_first.constFind(bookingId);
                    // The run begins at the size the list has before it grows, so the insert must
                    // come before the resize. The new places are 0, meaning unmarked.
                    if (first == marks.m_first.cend()) {
                        first = marks.m_first.insert(bookingId, marks.m_marks.size());
                        marks.m_marks.resize(marks.m_marks.size() + size_t(marks.m_sessions), 0);
                    }
                    // Taken after the resize, which may move the list and leave an earlier
                    // reference dangling.
                    qint32 &mark = marks.m_marks[first.value() + size_t(n - 1)];
                    // A place already filled is kept, whether by an earlier row or by an earlier
                    // call.
                    if (mark == 0)
                        mark = qint32(reader.word()) + 1;
                });
    // Handed back because the marks just stored may point at words that this reading added.
    marks.m_words = reader.words();
}

// The ledger rows are picked through their booking, which is where the class is known.
QHash<qint32, vb::Currency> GetClassBookingOwing(qint32 classId)
{
    return owingWhere(LedgerOfBookings,
                      QStringLiteral("Bookings.ClassID = ") + Global::SqlNumber(classId));
}

// The extra condition is bracketed, so an OR inside it cannot reach beyond the program.
QHash<qint32, vb::Currency> GetProgramBookingOwing(qint32 programId, const QString &classCondition)
{
    return owingWhere(LedgerOfClasses,
                      QStringLiteral("Classes.ProgramID = ") + Global::SqlNumber(programId) +
                          (classCondition.isEmpty()
                               ? QString()
                               : QStringLiteral(" AND (") + classCondition + QLatin1Char(')')));
}

// No join is needed, since the ledger row carries the booking's id. The text goes into the IN list
// as it stands, so it must be a list of ids separated by commas with at least one in it.
QHash<qint32, vb::Currency> GetSelectedBookingOwing(const QString &bookingIds)
{
    return owingWhere(QStringLiteral("Payments"),
                      QStringLiteral("Payments.BookingID IN (") + bookingIds + QLatin1Char(')'));
}

// Adds the header row of a block and sets the column widths; returns 0, or the error's number
// after telling the user. The columns are name, BKID, the sessions, PP and Owing: 10 sessions make
// 14 columns, with the sessions in 2 to 11, PP in 12 and Owing in 13. The grid is left hidden, and
// LoadAttendanceGrid shows it once it is filled.
int SetUpAttendanceGrid(ui::FlexGrid *grid, int reset, int sessions)
{
    try {
        grid->hide();
        const int cols = sessions + 4;
        if (reset == -1) {
            // Emptied first, so that changing the fixed rows has no cells to keep.
            grid->setRows(grid->fixedRows());
            grid->setFixedRows(0);
            grid->setFixedCols(0);
            grid->setRows(0);
            grid->setRows(1);
            grid->setCols(cols);
            grid->setGridRow(0);
        } else {
            // Below what the grid holds: its fixed rows and columns stay as they are.
            grid->setRows(grid->rows() + 1);
            // The column count does not shrink, or an earlier class with more sessions would lose
            // its last columns. After a class of 10 sessions, one of 8 keeps the 14 columns and
            // has its Owing in column 11, below session 10 of the first.
            grid->setCols(std::max(grid->cols(), cols));
            grid->setGridRow(grid->rows() - 1);
        }
        const int row = grid->gridRow();
        // The widths the blocks above were shown with (none with reset -1).
        std::vector<int> above;
        // Must be noted before the widths are set below, as keepBlocksAboveWhole compares the two.
        if (reset != -1) {
            for (int col = 0; col < grid->cols(); ++col)
                above.push_back(grid->colWidth(col));
        }
        headerCell(grid, row, 0, QStringLiteral("Name"));
        headerCell(grid, row, 1, QStringLiteral("BKID"));
        grid->setColWidth(1, 600);
        for (int i = 1; i <= sessions; ++i) {
            headerCell(grid, row, i + 1, QString::number(i));
            grid->setColWidth(i + 1, 400);
        }
        headerCell(grid, row, cols - 1, QStringLiteral("Owing"));
        grid->setColWidth(cols - 1, 750);
        headerCell(grid, row, cols - 2, QStringLiteral("PP"));
        grid->setColWidth(cols - 2, 500);
        // Every passport code shows whole.
        grid->widenColToFit(cols - 2,
                            {QStringLiteral("PP"), imodStudents::PassportCodeFor(0),
                             imodStudents::PassportCodeFor(1), imodStudents::PassportCodeFor(2)});

        // The name takes what the other columns leave. A grid 12000 twips wide with 10 sessions
        // gives 12000 - 4000 - 2250 = 5750. The 2250 covers the 600, 500 and 750 set above and
        // leaves 400 over.
        int nameWidth = ui::pixelsToTwips(grid->width()) - sessions * 400 - 2250;
        // With 14 sessions in 8000 twips the sum is 150, so the name gets the floor of 1000. The
        // columns are then wider than the grid, hence the change of scroll bars.
        if (nameWidth < NameColumnFloor) {
            nameWidth = NameColumnFloor;
            grid->setScrollBars(1);
        }
        grid->setColWidth(0, nameWidth);
        // Comes last, when the widths of this block are final.
        keepBlocksAboveWhole(grid, row, above);
        return 0;
    } catch (...) {
        ui::Hourglass::reset();
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when Setting Up Attendance Grid (Err#") +
                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                QLatin1Char(')'),
            ui::vbExclamation, QStringLiteral("Set Up Error"));
        // LoadAttendanceGrid stops on any number but 0 and adds no message of its own.
        return int(e.number);
    }
}

// Fills the grid with one class: a header, a row for each booking and a closing row. A showAll of
// 1 takes bookings of any status, any other value those of statusCondition(). A reset of -1 starts
// the grid afresh, any other value adds the class below what is there. The host is the window that
// holds the key squares. Errors end in a message here and do not reach the caller.
void LoadAttendanceGrid(qint32 classId, ui::FlexGrid *grid, QWidget *host, int showAll, int reset)
{
    ui::Hourglass::show();
    if (classId < 1) {
        ui::Hourglass::reset();
        return;
    }
    try {
        const int sessions = imodClasses::GetClassSessionCount(classId);
        // The message has been shown and the hourglass reset by then.
        if (SetUpAttendanceGrid(grid, reset, sessions) != 0)
            return;
        // The same places as cols - 1 and cols - 2 in SetUpAttendanceGrid; the two must change
        // together.
        const int owingColumn = sessions + 3, passportColumn = sessions + 2;

        QString sql = QStringLiteral(
            "SELECT Bookings.BookingID, Bookings.StudentID, Students.[First Name], "
            "Students.[Last Name], Bookings.ClassID, Bookings.Status, Bookings.SessionNo, "
            "Students.Issued FROM Bookings INNER JOIN Students ON Bookings.StudentID = "
            "Students.StudentID ");
        if (showAll == 1)
            sql += QStringLiteral("WHERE (ClassID=") + Global::SqlNumber(classId) +
                   QStringLiteral(") ORDER BY [First Name], [Last Name];");
        else
            sql += QStringLiteral("WHERE ((ClassID=") + Global::SqlNumber(classId) +
                   QStringLiteral(") AND (") + statusCondition() +
                   QStringLiteral(")) ORDER BY Students.[First Name], Students.[Last Name];");

        // Marks and amounts are fetched for the class in two statements, instead of two for each
        // booking row.
        const QHash<QPair<qint32, int>, QString> marks = GetClassMarks(classId);
        const QHash<qint32, vb::Currency> owing = GetClassBookingOwing(classId);
        // Looks up the square of a status word once per loading, and remembers an invalid colour
        // as well.
        QHash<QString, QColor> colours;
        const auto colourOf = [&](const QString &status) {
            auto it = colours.find(status);
            if (it == colours.end())
                it = colours.insert(status, markColour(host, status));
            return *it;
        };

        auto rs = irecObjectCode::OpenRecordset(sql);
        // The grid takes all the booking rows at once: growing a grid row by row
        // costs more with every row it already has.
        const int firstRow = grid->rows();
        grid->setRows(firstRow + int(rs->recordCount()));
        int row = firstRow - 1;
        try {
            for (; !rs->eof(); rs->moveNext()) {
                const qint32 bookingId = vb::CLng(rs->value(0));
                const QString status = vb::CStr(vb::Nz(rs->value(5)));
                const int sessionNo = vb::CLng(vb::Nz(rs->value(6), 0));
                // Counted after the values above have been read, so a row that fails on them is
                // cut off by the handler below and not left blank.
                ++row;
                grid->setTextMatrix(row, 0,
                                    vb::CStr(vb::Nz(rs->value(2))) + QLatin1Char(' ') +
                                        vb::CStr(vb::Nz(rs->value(3))));
                centred(grid, row, 1, QString::number(bookingId));

                const QString letter = GridStatusLetter(status);
                for (int i = 1; i <= sessions; ++i) {
                    const int col = i + 1;
                    // A catch-up booking belongs to a single session. With session number 3, the
                    // cells of all other sessions get this colour; a mark's colour is set
                    // afterwards and covers it.
                    if (status == BookingStatus::CatchUp && sessionNo != i)
                        grid->setCellBackColor(row, col, NotASessionColor);
                    const auto mark = marks.constFind({bookingId, i});
                    if (mark != marks.constEnd()) {
                        const QColor colour = colourOf(*mark);
                        if (colour.isValid())
                            grid->setCellBackColor(row, col, colour);
                    }
                    if (!letter.isEmpty())
                        centred(grid, row, col, letter);
                }
                // A booking without an entry shows the default amount. The second half of the
                // format puts the minus before the dollar sign: -12.5 becomes -$12.50.
                const QString owed = vb::Format(QVariant::fromValue(owing.value(bookingId)),
                                                QStringLiteral("$#,###,##0.00;-$#,###,##0.00"));
                centred(grid, row, owingColumn, owed);
                grid->widenColToFit(owingColumn, {owed}); // an amount shows whole
                centred(grid, row, passportColumn, imodStudents::PassportCodeFor(rs->value(7)));
            }
        } catch (...) {
            // Only the rows filled stay.
            grid->setRows(row + 1);
            throw;
        }

        // The closing row follows the last booking.
        grid->setRows(row + 2);
        // With the header in row 0 and three bookings, row ends at 3, the grid gets 5 rows and the
        // closing one is row 4. A class without bookings has it right below the header.
        const int closing = grid->rows() - 1;
        grid->setRowHeightTwips(closing, 0);
        for (int col = 0; col < grid->cols(); ++col)
            grid->setCellBackColor(closing, col, NotASessionColor);

        ui::Hourglass::reset();
        // Reached when all rows are in, so the tag stands for a complete loading.
        ui::setTag(grid, QStringLiteral("Loaded"));
        grid->show();
    } catch (...) {
        ui::Hourglass::reset();
        const core::ErrorInfo e = core::currentError();
        QString caption;
        // The error is already held in e. A failure in looking up the caption is dropped, and the
        // message then goes out without the class name.
        try {
            caption = imodClasses::GetClassCaption(classId);
        } catch (...) {
        }
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when loading the attendance grid. \r\n"
                           "Err#") +
                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                QStringLiteral(".\r\nThe ") + caption +
                QStringLiteral(" class may not display correctly."),
            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

// The letter is the first of the status word itself. Other statuses give an empty text, which
// tells the grid to write nothing in the session cells.
QString GridStatusLetter(const QString &bookingStatus)
{
    if (bookingStatus == BookingStatus::NoShow || bookingStatus == BookingStatus::Cancelled ||
        bookingStatus == BookingStatus::Moved)
        return bookingStatus.left(1);
    return {};
}

// One entry gives the singular wording, any other number the plural with the entries separated by
// commas.
QString BookingsChangedSinceListedText(const QStringList &entries)
{
    QStringList quoted;
    for (const QString &entry : entries)
        quoted << QLatin1Char('"') + entry + QLatin1Char('"');
    if (quoted.size() == 1)
        return QStringLiteral("This booking (") + quoted.first() +
               QStringLiteral(") was moved, cancelled or otherwise changed on another "
                              "workstation since it was listed. No attendance was recorded. The "
                              "list is filled again.");
    return QStringLiteral("These bookings (") + quoted.join(QStringLiteral(", ")) +
           QStringLiteral(") were moved, cancelled or otherwise changed on another workstation "
                          "since they were listed. No attendance was recorded for them. The "
                          "list is filled again.");
}

// The words stored with the marks are fixed, while the labels shown come from the centre's
// settings. A word without a setting is returned unchanged.
QString GetAttendanceLabel(const QString &status)
{
    int id = 0;
    if (status == AttendanceStatus::Attended)
        id = CentreSettingIds::Attended;
    else if (status == AttendanceStatus::DNA)
        id = CentreSettingIds::DNA;
    else if (status == AttendanceStatus::Sick)
        id = CentreSettingIds::Sick;
    else if (status == AttendanceStatus::Absent)
        id = CentreSettingIds::Absent;
    else if (status == AttendanceStatus::Other)
        id = CentreSettingIds::Contacted;
    else
        return status;
    // A setting that is Null gives an empty label.
    return vb::CStr(vb::Nz(Global::CentreSettings().Settings(id)));
}

// Gives the label of one session, ready to be placed in a page. The label is escaped because it is
// free text from the settings or the mark, while the space for an unmarked session is markup
// already.
QString GetSessionStatusHtml(qint32 bookingId, int session)
{
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Attend.* FROM Attend WHERE ((BKID = %1) AND ([Session] = %2));")
            .arg(bookingId)
            .arg(session));
    if (rs->eof())
        return QStringLiteral("&nbsp;");
    return GetAttendanceLabel(vb::CStr(vb::Nz(rs->value(QStringLiteral("Status")))))
        .toHtmlEscaped();
}

} // namespace imodEnrolments
