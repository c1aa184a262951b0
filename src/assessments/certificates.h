#pragma once

#include <QString>
#include <QStringList>

class QFile;

// Certificates: the layout tables (CertificateStream, Cert, CertRow, CertCrit,
// CertRowLink) turn one assessment into the cells of the two criterion blocks of
// its certificate data line, and the data file of a certificate merge. Only reads.
//
// A cell is its text and one comma ("P,", "O,", a custom value as a data file's
// field, quoted when it holds a comma, a quote or a line break, and a comma); an
// empty cell is a comma alone, so a block always ends with a comma. A failure of
// the engine reaches the caller; missing layout rows give 0, empty cells or "".
namespace imodAssessments {

// MaxCompetencies of the stream; 0 when there is no such stream.
int GetStreamMaxCompetencies(qint32 streamId);
// The CertID of the certificate of that name (in that stream when streamId is not 0);
// 0 when none.
qint32 GetCertIdForName(const QString &certName, qint32 streamId = 0);
// The StreamID of the stream of that description; 0 when none.
qint32 FindStreamIdForDescription(const QString &description);

// The cells of one block (rowSequence 0 the Pass block, 1 the NextA block) of the
// assessment: from the first link of the level at that result (passLevel) and block
// among the links of every certificate of the stream; columnCount empty cells when
// there is none.
QString GetCertRowCells(qint32 assessmentId, qint32 levelId, int rowSequence, int passLevel,
                        qint32 streamId, int columnCount);
// The same cells as GetCertRowCells, from fewer statements: a block filled from a row's
// entries reads the marks of all its entries at once and takes the custom values from
// its list of entries. Where an assessment holds two criteria of one name, the earlier
// criterion row gives the mark.
QString CertificateBlockCells(qint32 assessmentId, qint32 levelId, int rowSequence,
                              int passLevel, qint32 streamId, int columnCount);
// A block filled with a link's custom value (1 "P", 0 "O", else empty): as many
// filled cells as the row ColumnCountFrom has entries (all kept when more than the
// column count), then empty cells up to the column count.
QString GetCertRowCustomCells(qint32 certId, int rowSequence, int includeWhen, int columnCount);
// A block filled from the entries of the rows linked to the assessment's level at
// its own result, at most columnCount of them, padded with empty cells.
QString GetCertCritCells(qint32 assessmentId, int rowSequence, int columnCount);
// The CustomValue of the entry at critSequence (no comma); "" when none.
QString GetCertCritCustomValue(qint32 assessmentId, int rowSequence, int critSequence);
// "P," or "O," for the assessment's criterion that the entry at critSequence names
// (matched by name); "," when the assessment has none of that name.
QString GetCertCritMark(qint32 assessmentId, int rowSequence, int critSequence);

// --- The certificate data file.
// "Name,Cert,Pass1,...,PassN,NextA1,...,NextAN,Comment,Instructor".
QString CertificateHeader(int columnCount);
// The statement choosing the assessments of a certificate: those whose level the
// certificate links at their own result or at IncludeWhen 2, in a class of the
// program on the day (dayText "(All)": any day) and, with an instructor, one of
// that instructor's classes. The state of an assessment is no condition. Columns:
// AssessmentID, StudentID, CertificateComment, CertID, CertName, LevelID,
// PassLevel, ClassID, the level's Description. With an assessmentId, that assessment alone,
// when the certificate takes it.
QString CertificateSelectionSql(qint32 programId, qint32 instructorId, const QString &dayText,
                                qint32 certId, qint32 assessmentId = 0);
// One data line: the name and the comment as CSV fields (a comment's line breaks
// removed first), the CertID, both blocks as they are, the instructors as a field.
QString CertificateDataLine(const QString &name, qint32 certId, const QString &passBlock,
                            const QString &nextABlock, const QString &comment,
                            const QString &instructors);
// A comment with its line breaks (CR LF, CR or LF) removed.
QString CommentWithoutLineBreaks(const QString &comment);

// A new data file in the data folder's "Letters" folder, named by four pairs of a
// lower-case letter and a digit and ".csv", opened for writing (an existing file
// of that name is replaced), unbuffered. Gives the path; raises vb::FolderNotFound (76, the
// folder named with the system's reason) when the folder is missing, vb::FileNotWritten (75, the
// file named with the system's reason) when the file cannot be written.
QString GetLettersCsvPath(QFile &file);
// Writes one line and CR LF in UTF-8; raises vb::FileNotWritten when it fails.
void WriteCsvLine(QFile &file, const QString &line);

} // namespace imodAssessments
