#pragma once

#include <QString>

#include <functional>

// The certificate data export and the look-ups of the certificates window that
// tell of their own failures.
namespace imodAssessments {

// The name of the procedure that merges a template with a data file (template
// path, data file path), registered by the mail merge.
inline const QString MergeProcedureName = QStringLiteral("mReports::MergeWithWord");

// Writes the certificate data file of the assessments the certificate takes in the
// program's classes (instructorId 0: every instructor; dayText "(All)": every day)
// into the data folder's "Letters" folder and merges it into the template through
// the registered merge procedure; "No Data" when no line was written. Each line is the
// assessment as the file holds it when the line is written: one deleted, or no longer
// taken by the certificate, on another workstation since the export chose it gets none. Every step
// that fails asks whether to go on with the next one ("Unknown error"); No ends
// the export without a merge. Once `stopped` says so after a step (the window that
// started it was closed while a box waited), the export ends at once without a merge
// or a message and removes the data file it began.
void ExportCertificateData(qint32 programId, qint32 streamId, qint32 instructorId,
                           const QString &dayText, const QString &templatePath, qint32 certId,
                           const std::function<bool()> &stopped = {});

// The StreamID of the stream of that description; 0 when none, and 0 after an
// "Oops!" box when the look-up fails.
qint32 GetStreamIdForDescription(const QString &description);

} // namespace imodAssessments
