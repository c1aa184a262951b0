/*
 * Builds pages of class tables and the age cells and value tests their rows share. ClassTablesPage
 * runs the page from head to hand-over and leaves the content to two callbacks: readProgram once a
 * program, body once a class. The row helpers look at a kept row's stored value first and turn it
 * into a variant only when that form does not settle the answer.
 */
#include "studentrows.h"

#include "classwalk.h"

#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "reports/reportframe.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "students/imodstudents.h"

namespace reports::lists {

void ClassTablesPage(ReportRun &run, const QString &title, int columns,
                     const std::function<void(const WalkProgram &program)> &readProgram,
                     const std::function<void(ReportFrame &, const WalkClass &)> &body,
                     const QStringList &style)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    ReportFrame::Head head{title, QString()};
    head.style = ReportFrame::DataCellStyle() + style;
    head.blocksByClass = true;
    frame.head(head);
    frame.filterSummary(run);
    WalkStatements statements{
        VariantAProgramQuery(run),
        [&run](qint32 programId) { return VariantAClassQuery(run, programId); }, QString(),
        [&run](const QString &programs) { return VariantAProgramQuery(run, programs); }};
    WalkHooks hooks;
    // The table opened here stays open over all the program's classes until programEnd closes it.
    // readProgram runs before the first class, since body takes its rows from what it set up.
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        readProgram(program);
    };
    // columns must match the cells body writes in a row: the full details list passes 11 for seven
    // headings, the mobile heading and three more.
    hooks.eachClass = [&](const WalkClass &cls) {
        frame.groupHeaderRow(columns,
                             ClassHeaderCaption(cls.day, cls.time, cls.description,
                                                cls.instructorNames(false), cls.program));
        body(frame, cls);
        frame.spacerRow(columns);
    };
    hooks.programEnd = [&](const WalkProgram &) {
        frame.tableEnd();
        frame.line(QStringLiteral("<br><br>"));
    };
    WalkClasses(run, statements, hooks);
    frame.footer();
    run.handOff();
}

void AgeCell(ReportFrame &frame, const QVariant &dateOfBirth, const QDate &today)
{
    // Tested first, so that CDate is not given Null or an empty text.
    if (!HasText(dateOfBirth))
        frame.emptyCell();
    else
        frame.leftCell(imodStudents::GetAgeText(vb::CDate(dateOfBirth).date(), today));
}

bool HasText(const KeptRow &row, int column)
{
    const jet::StoredValue v = row.stored(column);
    if (v.kind == jet::StoredValue::Kind::Null)
        return false;
    // Dates are stored as text too, but are left to the variant form below.
    if (v.kind == jet::StoredValue::Kind::Text && row.type(column) != jet::JetType::Date)
        return !v.bytes.isEmpty();
    return HasText(row.at(column));
}

void AgeCells::write(ReportFrame &frame, const KeptRow &row, int column)
{
    // A date as the file stores it: "yyyy-mm-dd", a time after it or not.
    const jet::StoredValue v = row.stored(column);
    const QByteArrayView b = v.bytes;
    const auto digits = [&b](qsizetype from, qsizetype count) {
        int n = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (b[i] < '0' || b[i] > '9')
                return -1;
            n = n * 10 + (b[i] - '0');
        }
        return n;
    };
    // The length is tested before any byte is indexed, as digits checks no bounds. "2015-03-09
    // 00:00:00" passes; "2015-3-9", with 8 bytes, and Null go to AgeCell.
    if (v.kind != jet::StoredValue::Kind::Text || row.type(column) != jet::JetType::Date ||
        b.size() < 10 || b[4] != '-' || b[7] != '-' || (b.size() > 10 && b[10] != ' ')) {
        AgeCell(frame, row.at(column), m_today);
        return;
    }
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    // Digits alone make no date: 2015-02-30 parses but is not valid.
    if (year < 0 || month < 0 || day < 0 || !QDate(year, month, day).isValid()) {
        AgeCell(frame, row.at(column), m_today);
        return;
    }
    const qint32 key = year * 10000 + month * 100 + day;
    auto it = m_texts.constFind(key);
    if (it == m_texts.cend()) {
        // The text is the years and the months since the month of birth: the same for
        // every date of that month that gives the same years.
        const QDate born(year, month, day);
        // March 2015 at 10 years gives 24183 * 100000 + 10 = 2418300010, too large for 32 bits.
        // The years keep apart dates of one month that differ in age.
        const qint64 age =
            qint64(year * 12 + month) * 100000 + imodStudents::GetAgeYears(born, m_today);
        auto text = m_byAge.constFind(age);
        if (text == m_byAge.cend())
            text = m_byAge.insert(
                age, imodStudents::GetAgeText(born, m_today).toHtmlEscaped().toUtf8());
        // Later rows with this date find the text at once, without working out the age.
        it = m_texts.insert(key, text.value());
    }
    frame.leftHtmlCell(it.value());
}

qint32 WholeNumber(const KeptRow &row, int column, qint32 ifNull)
{
    const jet::StoredValue v = row.stored(column);
    if (v.kind == jet::StoredValue::Kind::Null)
        return ifNull;
    // Read straight from the stored form where possible; otherwise the variant is converted, with
    // ifNull standing in for Null again.
    if (const std::optional<qint32> n = v.wholeNumber(row.type(column)))
        return *n;
    return vb::CLng(vb::Nz(row.at(column), ifNull));
}

bool HasText(const QVariant &value)
{
    // Null, text and a date, the columns' usual values, are told without going through
    // CStr: a date's text is never empty.
    if (value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return !value.toString().isEmpty();
    if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid())
        return true;
    // Numbers come here, and 0 counts as text because it converts to "0".
    return !vb::CStr(value).isEmpty();
}

} // namespace reports::lists
