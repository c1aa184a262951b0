#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace reports {

class ReportFrame;
class ReportRun;
struct WalkClass;

namespace lists {

// A page of class tables on the walk of variant A (the programs and classes that pass
// the patterns and the instructor test): the head and filter summary; per program its
// heading and the standard table, and what readProgram reads for all its classes at once;
// per class the header row over the columns, what body writes (the heads and the rows)
// and the spacer row; "</table>" and "<br><br>" after a program; the footer and the
// hand-over.
void ClassTablesPage(ReportRun &run, const QString &title, int columns,
                     const std::function<void(qint32 programId)> &readProgram,
                     const std::function<void(ReportFrame &, const WalkClass &)> &body);

// The AGE cell of a student row: the age text on the given day, left aligned, or the
// empty cell when the date of birth holds no value.
void AgeCell(ReportFrame &frame, const QVariant &dateOfBirth, const QDate &today);

// Whether the column holds text: Null and "" hold none.
bool HasText(const QVariant &value);

} // namespace lists

} // namespace reports
