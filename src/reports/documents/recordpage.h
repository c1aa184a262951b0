#pragma once

#include "reports/reportframe.h"

#include <QString>
#include <functional>

namespace mReports {

// The page of one record (a class, a person, a family) shown in the report viewer:
// a new temporary report file is named and the hourglass shown; the frame's head
// carries the title in both title lines, then the size line as asked; the body
// writes its lines; the "Printed by" footer closes the page, which goes to the
// viewer (mReports::ShowReportFile), and the pointer goes back to the default.
// A body or write that fails leaves no file behind and the pointer back before
// the error reaches the caller.
void ShowRecordPage(
    const QString &title, const std::function<void(reports::ReportFrame &)> &body,
    reports::ReportFrame::SizeLine sizeLine = reports::ReportFrame::SizeLine::OneLine);
// The same with the head as given, for a page whose cells take their look by class.
void ShowRecordPage(const reports::ReportFrame::Head &head,
                    const std::function<void(reports::ReportFrame &)> &body);

// Hands a finished page to the viewer (mReports::ShowReportFile); when that fails
// before the viewer took the file over, the file is deleted and the error passes on.
void HandToViewer(const QString &path);

} // namespace mReports
