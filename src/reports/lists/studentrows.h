#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace reports {

class ReportFrame;
class ReportRun;
class KeptRow;
struct WalkClass;
struct WalkProgram;

namespace lists {

// A page of class tables on the walk of variant A (the programs and classes that pass
// the patterns and the instructor test): the head and filter summary; per program its
// heading and the standard table, and what readProgram reads for its classes (the bookings
// as the walk lists them, RowsByClass::readAsListed);
// per class the header row over the columns, what body writes (the heads and the rows)
// and the spacer row; "</table>" and "<br><br>" after a program; the footer and the
// hand-over. The header and spacer rows are each one line, their look by class
// (ReportFrame::Head::blocksByClass), as the heads and rows body writes on one line take
// theirs; `style` adds the page's own classes to the head.
void ClassTablesPage(ReportRun &run, const QString &title, int columns,
                     const std::function<void(const WalkProgram &program)> &readProgram,
                     const std::function<void(ReportFrame &, const WalkClass &)> &body,
                     const QStringList &style = {});

// The AGE cell of a student row: the age text on the given day, left aligned, or the
// empty cell when the date of birth holds no value.
void AgeCell(ReportFrame &frame, const QVariant &dateOfBirth, const QDate &today);

// Whether the column holds text: Null and "" hold none.
bool HasText(const QVariant &value);
bool HasText(const KeptRow &row, int column);

// The AGE cells of a page's rows, as AgeCell writes them, from the dates of birth as the
// data file holds them: each date's age in years worked out once a page, and each text
// once for the month of birth and the years it gives.
class AgeCells
{
public:
    explicit AgeCells(const QDate &today) : m_today(today) {}
    void write(ReportFrame &frame, const KeptRow &row, int column);

private:
    QDate m_today;
    // Escaped, in UTF-8: by the date as yyyymmdd, and by the month of birth and the years.
    QHash<qint32, QByteArray> m_texts;
    QHash<qint64, QByteArray> m_byAge;
};

// A whole number of a kept row, `ifNull` for Null.
qint32 WholeNumber(const KeptRow &row, int column, qint32 ifNull = 0);

} // namespace lists

} // namespace reports
