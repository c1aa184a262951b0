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
                     const std::function<void(qint32 programId)> &readProgram,
                     const std::function<void(ReportFrame &, const WalkClass &)> &body)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({title, QString()});
    frame.filterSummary(run);
    WalkStatements statements{VariantAProgramQuery(run), [&run](qint32 programId) {
                                   return VariantAClassQuery(run, programId);
                               }};
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        readProgram(program.programId);
    };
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
    if (!HasText(dateOfBirth))
        frame.emptyCell();
    else
        frame.leftCell(imodStudents::GetAgeText(vb::CDate(dateOfBirth).date(), today));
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
    return !vb::CStr(value).isEmpty();
}

} // namespace reports::lists
