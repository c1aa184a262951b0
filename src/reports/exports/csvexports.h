#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The comma-separated exports of people, companies and the assessments whose
// renewal falls due: a header line, one line per row, UTF-8, lines ended by CR LF,
// values quoted only where they hold a comma, a quote or a line break.
namespace csvexports {

// The renewal ranges of the renewals export.
enum class RenewalRange { ThisWeek, TwoWeeks, ThisMonth };

// The last day of the range that starts today: 7 or 14 days on, or the last day of
// the current month.
QDate RenewalRangeEnd(RenewalRange range, const QDate &today);

// The statement of the assessments whose renewal falls from today to the end, both
// included, and whose renewal notice was not sent.
QString RenewalSql(const QDate &today, const QDate &end);

// Each writes the whole file to path (created, or emptied when it exists) and
// gives the number of rows written. A path that cannot be written raises
// vb::Error (75, 76), a failing statement its error; the file is then left as
// it was before. step, when given, is called after each row: it lets the program answer
// and may stop the write by raising (ui::LongAction::step), the file again left as it was.
qint32 WriteStudents(const QString &path, const std::function<void()> &step = {});
qint32 WriteCompanies(const QString &path, const std::function<void()> &step = {});
qint32 WriteRenewals(const QString &path, const QDate &today, const QDate &end,
                     const std::function<void()> &step = {});

} // namespace csvexports
