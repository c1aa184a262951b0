#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The document steps of the mail merge, each with the loading window as its progress
// display; they report their own failures and never pass one on.
namespace mReports {

// The title of the box that reports a failed merge.
inline const QString MergeProblemTitle =
    QStringLiteral("Oops! Problem when Merging with the Word Processor");

// Merges the letter template with the data file (first line the field names, joined
// by ";" or ","), writes the letters beside the data file ("<data file name>
// Letters.docx", the next free name) and opens them. The data file stays.
void MergeWithWord(const QString &templatePath, const QString &dataFile);

// The statements of every account holder with a balance at the start or the end of
// the period, built from the statement template into a new document in the temporary
// folder and opened. The run lets the event queue go on after each holder; it stops,
// writing and telling nothing, once `stopped` says so (the window that started it was
// closed) or its loading window is closed.
void CreateStatements(const QDate &start, const QDate &end, const QString &templatePath,
                      const std::function<bool()> &stopped = {});

} // namespace mReports
