#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QThread;

namespace os {
class SystemLibrary;
}

namespace ui {

// Writes the pages of the PDF files, in order, into one PDF file (replacing it: written
// beside it, synced and renamed over it), with qpdf: any file a PDF reader opens
// (cross-reference tables or streams, object streams, incremental updates), whatever wrote
// it. False, and nothing written, when a file cannot be read as a PDF, the output cannot be
// written or qpdf cannot be loaded (PdfLibraryFailure). qpdf is not linked: it is loaded by
// name at the first join (os::SystemLibrary), so that the program's start loads neither it
// nor the libraries it brings.
bool MergePdfFiles(const QStringList &inputs, const QString &output);

// Why qpdf could not be loaded, for the message of a join that failed; empty while it has
// not failed.
QString PdfLibraryFailure();
// qpdf, for tests (os::SystemLibrary::Override).
os::SystemLibrary &PdfLibrary();

// The same on a thread of its own, so that the calling thread goes on answering while
// the files are read and written (a print's pieces put together take seconds and some
// hundred megabytes). `done` gets the result on `context`'s thread, and not at all once
// `context` has gone. The thread is given back so that whoever removes the files or their
// folder first waits for it (QThread::wait); it deletes itself once finished and its
// end has been told.
QThread *MergePdfFilesAside(const QStringList &inputs, const QString &output, QObject *context,
                            std::function<void(bool)> done);

} // namespace ui
