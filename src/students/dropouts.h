#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Dropouts: the students booked ("Confirmed" or "Tentative") in one program and
// in no class of the next, their list document and their letter data file.
namespace imodStudents {

// The names of the programs whose Inactive is 0, each with its ProgramID, in the
// table's order.
QList<QPair<QString, qint32>> ActivePrograms();

// "Smith, Ann (SID123)": no "#" after SID.
QString DropoutItemText(const QString &lastName, const QString &firstName, qint32 studentId);
// One item per "Confirmed" or "Tentative" booking in a class of the first program
// whose student has no such booking in the second (programs by their keys; 0 for
// none), each with its StudentID: a student booked in two classes of the first is
// listed twice. By booking key (the window sorts its list by the text), read in short
// ranges of the bookings' keys, each a read of its own, so that over a slow link no read
// holds the file for long; then the bookings made since the list began, so that one
// moved by another workstation meanwhile (a new key, its old row "Moved") is taken at
// its new key, its student listed once and not listed when it is in the second program.
QList<QPair<QString, qint32>> ListDropouts(qint32 program1, qint32 program2);

// The document of the list: "Dropouts from <1> to <2>", the heading "Dropouts
// List", the programs and one line per item; names escaped.
QStringList DropoutDocumentLines(const QString &program1, const QString &program2,
                                 const QStringList &items, const QString &applicationName,
                                 const QDateTime &printedAt);

// The header line of the letter data file (19 merge field names).
QString DropoutCsvHeader();
// The data line of an item: the student's name, contact and address, the program
// they left (program2 is the one they are not in, program1 the one they were in)
// and the centre's name, phone and managers, each value written as CSV writes it;
// empty when the student (by key) is gone.
QString DropoutCsvLine(qint32 studentId, const QString &program1, const QString &program2);
// Writes the header and a line per student into the file (replaced when there), UTF-8,
// each line ended by CR LF, whole (os::writeWholeFile). A file that cannot be written
// raises vb::Error 70 (permission denied: the data file in use, a read-only file or
// folder) or 75 (any other failure, a full disk among them); a file that was there stays
// as it was.
void WriteDropoutDataFile(const QString &path, const QList<qint32> &students,
                          const QString &program1, const QString &program2);

} // namespace imodStudents
