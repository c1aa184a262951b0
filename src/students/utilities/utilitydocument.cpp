/*
 * Turns lines of text into a temporary UTF-8 report file and opens it in the viewer.
 */
#include "utilitydocument.h"

#include "platform/ui/forms.h"
#include "reports/viewer/frmreportviewer.h"

namespace students {

void ShowUtilityDocument(const QStringList &lines)
{
    // join() puts CR LF only between lines, so the last line gets its own.
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    const QString path = Global::TempReportFile();
    mReports::WriteReportFile(path, bytes);
    mReports::ShowReportFile(path);
}

} // namespace students
