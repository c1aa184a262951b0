#include "recordpage.h"

#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"

#include <QFile>

namespace mReports {

void ShowRecordPage(const QString &title, const std::function<void(reports::ReportFrame &)> &body,
                    reports::ReportFrame::SizeLine sizeLine)
{
    ShowRecordPage({title, QString(), false, sizeLine}, body);
}

void ShowRecordPage(const reports::ReportFrame::Head &head,
                    const std::function<void(reports::ReportFrame &)> &body)
{
    const QString path = GetTempReportFileName(true);
    // The pointer goes back to the default however the page ends; a page not
    // closed is deleted when it goes out of scope.
    ui::Hourglass hourglass;
    {
        reports::ReportPage page(path);
        reports::ReportFrame frame(page);
        frame.head(head);
        body(frame);
        frame.footer();
    }
    HandToViewer(path);
}

void HandToViewer(const QString &path)
{
    try {
        ShowReportFile(path);
    } catch (...) {
        // A viewer that failed before taking the file over leaves it to no one.
        const auto *viewer =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        if (!viewer || viewer->TempFile() != path)
            QFile::remove(path);
        throw;
    }
}

} // namespace mReports
