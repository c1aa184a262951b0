/*
 * Builds the parts of a certificate data file as CSV: the statement selecting the assessments, the
 * header, the cells of the pass and next blocks, and the finished lines. The cells follow a layout
 * held in tables: CertRowLink ties a level and pass level to a row, and CertCrit lists that row's
 * entries. rowCells picks between one value repeated over the row and a cell for each entry from
 * critCells. Cells carry their own trailing comma and short rows are padded to columnCount, which
 * keeps them under the header's columns.
 */
#include "certificates.h"

#include "assessments/fieldvalues.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/sqlquote.h"
#include "platform/jet/recordset.h"
#include "platform/office/csv.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

namespace imodAssessments {

namespace certificatecells {

using detail::number;
using detail::text;

using Rs = std::unique_ptr<jet::Recordset>;

Rs openLayout(const QString &sql)
{
    return irecObjectCode::OpenRecordset(sql);
}

QString num(qint64 value)
{
    return Global::SqlNumber(value);
}

// A whole number the layout needs (MaxCompetencies, ColumnCountFrom): an empty
// one is the runtime's "Invalid use of Null".
int required(const QVariant &value)
{
    if (value.isNull())
        throw vb::Error(94, QStringLiteral("Invalid use of Null"));
    return int(value.toLongLong());
}

// One comma stands for one empty cell. A count of zero or less gives nothing, so callers can pass
// columnCount minus the cells written without checking it first.
QString emptyCells(int count)
{
    return count > 0 ? QString(count, QLatin1Char(',')) : QString();
}

// The tables of an assessment's level links and their rows' entries.
const QString LinkedEntries =
    QStringLiteral(" FROM (Assessments LEFT JOIN CertRowLink ON Assessments.LevelID = "
                   "CertRowLink.LevelID) LEFT JOIN CertCrit ON CertRowLink.CertRowID = "
                   "CertCrit.CertRowID");

// An assessment's criteria, the level criteria of the same names, their levels' links
// and the row entries naming them. The conditions of the statements on these keep only
// rows in which every table has its row, so the tables are joined inner: the same rows
// as outer joins would give, read from the assessment's own criteria rather than from
// every criterion of the data file.
const QString MarkTables = QStringLiteral(
    " FROM (((AssessCrit INNER JOIN Assessments ON AssessCrit.AssessmentID = "
    "Assessments.AssessmentID) INNER JOIN LevelCriterion ON LevelCriterion.CriterionName = "
    "AssessCrit.Text) INNER JOIN CertRowLink ON LevelCriterion.Level = CertRowLink.LevelID) "
    "INNER JOIN CertCrit ON CertCrit.LevelCritID = LevelCriterion.LevelCritID ");

} // namespace certificatecells

using namespace certificatecells;

// An unknown stream gives 0, but a stream whose MaxCompetencies is empty throws error 94, so
// callers can tell the two apart.
int GetStreamMaxCompetencies(qint32 streamId)
{
    Rs rs = openLayout(QStringLiteral("SELECT MaxCompetencies FROM CertificateStream WHERE StreamID = ") +
                 num(streamId) + QLatin1Char(';'));
    if (rs->recordCount() <= 0)
        return 0;
    return required(rs->value(0));
}

// A streamId of 0 leaves the stream out of the condition and searches every stream. No match gives
// 0.
qint32 GetCertIdForName(const QString &certName, qint32 streamId)
{
    Rs rs = openLayout(QStringLiteral("SELECT CertID FROM Cert WHERE CertName = ") +
                       Global::SqlText(certName) +
                       (streamId ? QStringLiteral(" AND StreamID = ") + num(streamId) : QString()) +
                       QLatin1Char(';'));
    return rs->recordCount() > 0 ? number(rs->value(0)) : 0;
}

// The statement selects every column and takes the first, so StreamID must stay the first column
// of CertificateStream. No match gives 0.
qint32 FindStreamIdForDescription(const QString &description)
{
    Rs rs = openLayout(
        QStringLiteral("SELECT CertificateStream.* FROM CertificateStream WHERE Description = ") +
        Global::SqlText(description) + QLatin1Char(';'));
    return rs->recordCount() >= 1 ? number(rs->value(0)) : 0;
}

namespace certificatecells {

QString critCells(qint32 assessmentId, int rowSequence, int columnCount, bool batched);

// Chooses how a row is filled from the first link found: no link gives empty cells, UseCustomValue
// 0 gives a cell for each entry, and another value repeats the link's custom value. batched is
// only passed on and matters to critCells alone.
QString rowCells(qint32 assessmentId, qint32 levelId, int rowSequence, int passLevel,
                 qint32 streamId, int columnCount, bool batched)
{
    // The links of every certificate of the stream count, not only the chosen one.
    Rs rs = openLayout(QStringLiteral("SELECT CertRowLink.CertID, CertRowLink.UseCustomValue, "
                                "CertRowLink.CustomValue, CertRowLink.ColumnCountFrom "
                                " FROM CertRowLink INNER JOIN Cert ON CertRowLink.CertID = "
                                "Cert.CertID WHERE (((CertRowLink.LevelID)=") +
                 num(levelId) + QStringLiteral(") AND ((CertRowLink.IncludeWhen)=") +
                 num(passLevel) + QStringLiteral(") AND ((CertRowLink.Sequence)=") +
                 num(rowSequence) + QStringLiteral(") AND ((Cert.StreamID)=") + num(streamId) +
                 QStringLiteral("));"));
    if (rs->eof())
        return emptyCells(columnCount);
    // critCells gets neither levelId nor passLevel: it finds the links again through the level and
    // pass level stored with the assessment.
    if (number(rs->value(1)) == 0)
        return critCells(assessmentId, rowSequence, columnCount, batched);
    return GetCertRowCustomCells(number(rs->value(0)), rowSequence, passLevel, columnCount);
}

} // namespace certificatecells

QString GetCertRowCells(qint32 assessmentId, qint32 levelId, int rowSequence, int passLevel,
                        qint32 streamId, int columnCount)
{
    return rowCells(assessmentId, levelId, rowSequence, passLevel, streamId, columnCount, false);
}

// Gives the cells with fewer reads than GetCertRowCells. For a row of 10 entries critCells opens 2
// recordsets here, against 11 when each entry is looked up by itself.
QString CertificateBlockCells(qint32 assessmentId, qint32 levelId, int rowSequence,
                              int passLevel, qint32 streamId, int columnCount)
{
    return rowCells(assessmentId, levelId, rowSequence, passLevel, streamId, columnCount, true);
}

// Repeats one mark over as many cells as the row named by ColumnCountFrom has entries, then pads.
// With CustomValue 1, 3 entries and 5 columns the result is "P,P,P,,,". A custom value that is
// null or neither 0 nor 1 leaves those cells empty.
QString GetCertRowCustomCells(qint32 certId, int rowSequence, int includeWhen, int columnCount)
{
    QString value;
    int rowFrom = 0;
    {
        // The braces release the first recordset before the second one is opened.
        Rs rs = openLayout(QStringLiteral("SELECT CustomValue, ColumnCountFrom FROM CertRowLink WHERE "
                                    "CertID = ") +
                     num(certId) + QStringLiteral(" AND Sequence = ") + num(rowSequence) +
                     QStringLiteral(" AND IncludeWhen = ") + num(includeWhen) +
                     QStringLiteral(" AND UseCustomValue = 1;"));
        if (rs->eof())
            return emptyCells(columnCount);
        const QVariant custom = rs->value(0);
        if (!custom.isNull() && custom.toLongLong() == 0)
            value = QStringLiteral("O");
        else if (!custom.isNull() && custom.toLongLong() == 1)
            value = QStringLiteral("P");
        // The entry count cannot be found without this row, so an empty ColumnCountFrom throws
        // instead of giving a blank row.
        rowFrom = required(rs->value(1));
    }
    Rs entries = openLayout(QStringLiteral("SELECT Sequence FROM CertCrit WHERE CertRowID = ") +
                      num(rowFrom) + QLatin1Char(';'));
    const int filled = int(entries->recordCount());
    QString cells;
    for (int i = 0; i < filled; ++i)
        cells += value + QLatin1Char(',');
    return cells + emptyCells(columnCount - filled);
}

namespace certificatecells {

// The marks of the block's entries, by entry position: the first row of each position
// in the order of GetCertCritMark (row, then the assessment's criterion row).
QHash<int, QString> marksByPosition(qint32 assessmentId, int rowSequence, int columnCount)
{
    Rs rs = openLayout(QStringLiteral("SELECT CertCrit.Sequence, AssessCrit.Attained") + MarkTables +
                       QStringLiteral("WHERE (((CertRowLink.IncludeWhen)=[Assessments].[PassLevel]) "
                                      "AND (CertCrit.CertRowID Is Not Null) AND (CertCrit.Sequence "
                                      "< ") +
                       num(columnCount) + QStringLiteral(") AND (CertRowLink.Sequence = ") +
                       num(rowSequence) + QStringLiteral(") AND ((AssessCrit.AssessmentID)=") +
                       num(assessmentId) +
                       QStringLiteral(")) ORDER BY CertCrit.Sequence, CertCrit.CertRowID, "
                                      "AssessCrit.AssessCritID;"));
    QHash<int, QString> marks;
    for (; !rs->eof(); rs->moveNext()) {
        const int position = number(rs->value(0));
        // Several rows can share a position, and only the first is kept, so the ORDER BY above
        // decides the mark. If position 2 is read with Attained 1 and then 0, it stays "P,".
        if (!marks.contains(position))
            marks.insert(position, number(rs->value(1)) == 0 ? QStringLiteral("O,")
                                                            : QStringLiteral("P,"));
    }
    return marks;
}

// Reads the row's entries in order and writes one cell for each, a custom value or a mark, up to
// columnCount. batched changes only where the values come from: two tables filled beforehand, or a
// lookup for each entry.
QString critCells(qint32 assessmentId, int rowSequence, int columnCount, bool batched)
{
    // The grouping folds equal entries together. Should two links of the level lead to the same
    // row at this sequence, its entries would otherwise be written twice and push later cells to
    // the right.
    Rs rs = openLayout(QStringLiteral("SELECT CertCrit.CertRowID, CertRowLink.Sequence, CertCrit.Sequence, "
                                "CertCrit.UseCustomValue, CertCrit.CustomValue") +
                 LinkedEntries +
                 QStringLiteral(" Where (((CertRowLink.IncludeWhen) = [Assessments].[PassLevel]) "
                                "And ((CertRowLink.Sequence) = ") +
                 num(rowSequence) + QStringLiteral(") And ((Assessments.AssessmentID) = ") +
                 num(assessmentId) +
                 QStringLiteral(")) GROUP BY CertCrit.CertRowID, CertCrit.UseCustomValue, "
                                "CertRowLink.Sequence, CertCrit.Sequence, CertCrit.CustomValue "
                                "ORDER BY CertCrit.CertRowID, CertCrit.Sequence;"));
    // Batched: the custom value of a position is that of the first custom entry at it
    // among these rows, as GetCertCritCustomValue reads it; the marks come in one read.
    QHash<int, QString> customs, marks;
    if (batched) {
        for (; !rs->eof(); rs->moveNext()) {
            const int position = number(rs->value(2));
            // The outer joins can give a link without entries, whose CertRowID is null; such a row
            // must not supply a value. Rows come ordered by CertRowID, so the first one kept
            // belongs to the lowest.
            if (number(rs->value(3)) == 1 && !rs->value(0).isNull() && !customs.contains(position))
                customs.insert(position, text(rs->value(4)));
        }
        // The scan above has run to the end, and without going back the loop below would write no
        // cells. An empty recordset has no first row to go to, hence the check.
        if (rs->recordCount() > 0)
            rs->moveFirst();
        marks = marksByPosition(assessmentId, rowSequence, columnCount);
    }
    // Marks already end in a comma, while a custom value gets its comma after quoting, so each
    // entry adds exactly one cell. With 5 columns, an attained entry, one not attained and one
    // without a mark give "P,O,,", and the padding makes it "P,O,,,,".
    QString cells;
    int counter = 0;
    for (; !rs->eof() && counter < columnCount; rs->moveNext(), ++counter) {
        // The k-th entry read is looked up by Sequence k.
        if (number(rs->value(3)) == 1)
            cells += office::CsvField(
                         batched ? customs.value(counter)
                                 : GetCertCritCustomValue(assessmentId, rowSequence, counter)) +
                     QLatin1Char(',');
        else
            cells += batched ? marks.value(counter, QStringLiteral(","))
                             : GetCertCritMark(assessmentId, rowSequence, counter);
    }
    return cells + emptyCells(columnCount - counter);
}

} // namespace certificatecells

QString GetCertCritCells(qint32 assessmentId, int rowSequence, int columnCount)
{
    return critCells(assessmentId, rowSequence, columnCount, false);
}

// Where several rows have a custom entry at this position, the one with the lowest CertRowID is
// used. No such entry gives an empty string, which critCells writes as an empty cell.
QString GetCertCritCustomValue(qint32 assessmentId, int rowSequence, int critSequence)
{
    Rs rs = openLayout(QStringLiteral("SELECT CertCrit.CertRowID, CertRowLink.Sequence, CertCrit.Sequence, "
                                "CertCrit.CustomValue") +
                 LinkedEntries +
                 QStringLiteral(" WHERE (((CertRowLink.IncludeWhen) = [Assessments].[PassLevel]) "
                                "And ((CertRowLink.Sequence) = ") +
                 num(rowSequence) +
                 QStringLiteral(") And (CertCrit.UseCustomValue = 1) And "
                                "((Assessments.AssessmentID) = ") +
                 num(assessmentId) + QStringLiteral(") And (CertCrit.Sequence = ") +
                 num(critSequence) +
                 QStringLiteral(")) GROUP BY CertCrit.CertRowID, CertRowLink.Sequence, "
                                "CertCrit.Sequence, CertCrit.CustomValue ORDER BY "
                                "CertCrit.CertRowID, CertCrit.Sequence;"));
    return rs->eof() ? QString() : text(rs->value(3));
}

// Returns a finished cell with its comma: "O," when Attained is 0, "P," for another value, and a
// lone comma when nothing matches. The assessment's criteria are matched to the level's by text,
// so a criterion renamed after the assessment no longer matches and its cell stays empty.
QString GetCertCritMark(qint32 assessmentId, int rowSequence, int critSequence)
{
    Rs rs = openLayout(
        QStringLiteral(
            "SELECT AssessCrit.AssessCritID, AssessCrit.Text, AssessCrit.Attained, "
            "CertCrit.CertRowID, CertCrit.UseCustomValue, CertRowLink.Sequence, CertCrit.Sequence, "
            "CertRowLink.CustomValue, CertRowLink.ColumnCountFrom") +
        MarkTables +
        QStringLiteral(
            "WHERE "
            "(((CertRowLink.IncludeWhen)=[Assessments].[PassLevel]) AND (CertCrit.CertRowID Is Not "
            "Null) AND (CertCrit.Sequence = ") +
        num(critSequence) + QStringLiteral(") AND (CertRowLink.Sequence = ") + num(rowSequence) +
        QStringLiteral(") AND ((AssessCrit.AssessmentID)=") + num(assessmentId) +
        QStringLiteral(
            ")) GROUP BY CertCrit.UseCustomValue, AssessCrit.AssessCritID, AssessCrit.Text, "
            "CertCrit.CertRowID, AssessCrit.Attained, CertRowLink.Sequence, CertCrit.Sequence, "
            "CertRowLink.CustomValue, CertRowLink.ColumnCountFrom ORDER BY CertCrit.CertRowID, "
            "CertCrit.Sequence;"));
    if (rs->eof())
        return QStringLiteral(",");
    return number(rs->value(2)) == 0 ? QStringLiteral("O,") : QStringLiteral("P,");
}

// --- The data file.

QString CertificateHeader(int columnCount)
{
    // The two blocks are gathered apart so that all Pass columns come before the NextA columns.
    // For 2 columns the header is "Name,Cert,Pass1,Pass2,NextA1,NextA2,Comment,Instructor", so
    // each block of a data line must hold exactly columnCount cells.
    QString pass, next;
    for (int k = 1; k <= columnCount; ++k) {
        pass += QStringLiteral("Pass%1,").arg(k);
        next += QStringLiteral("NextA%1,").arg(k);
    }
    return QStringLiteral("Name,Cert,") + pass + next + QStringLiteral("Comment,Instructor");
}

// Selects the assessments of a program that have a link to the chosen certificate, either for
// their own pass level or with IncludeWhen 2. An instructorId or assessmentId of 0 drops that
// condition, and "(All)" takes every day. The grouping brings an assessment out once even when
// several links of the certificate match it.
QString CertificateSelectionSql(qint32 programId, qint32 instructorId, const QString &dayText,
                                qint32 certId, qint32 assessmentId)
{
    // Each optional condition brings its own leading AND and trailing space, so it can be left out
    // without disturbing the statement around it.
    const QString instructor =
        instructorId != 0
            ? QStringLiteral("AND ([ClassID] In (SELECT ClassID FROM InstructorLink WHERE "
                             "InstructorID = ") +
                  num(instructorId) + QStringLiteral(")) ")
            : QString();
    // The certificate's links are a condition, so they join inner; the level and the
    // certificate may be missing. "(All)" is LIKE's wildcard "%".
    // A chosen day is compared as text, so that a day named with a wildcard character
    // ("#", "[", "_") matches only itself.
    const QString day = dayText == QLatin1String("(All)")
                            ? QStringLiteral("Like '%'")
                            : QStringLiteral("= ") + Global::SqlText(dayText);
    return QStringLiteral(
               "SELECT Assessments.AssessmentID, Assessments.StudentID, "
               "Assessments.CertificateComment, Cert.CertID, Cert.CertName, Assessments.LevelID, "
               "Assessments.PassLevel, Assessments.ClassID, Levels.Description FROM ((Assessments "
               "INNER JOIN CertRowLink ON Assessments.LevelID = CertRowLink.LevelID) LEFT JOIN "
               "Cert ON CertRowLink.CertID = Cert.CertID) LEFT JOIN Levels ON Levels.LevelID = "
               "Assessments.LevelID WHERE "
               "((CertRowLink.IncludeWhen=[Assessments].[PassLevel] OR CertRowLink.IncludeWhen=2) "
               "AND (CertRowLink.CertID=") +
           num(certId) + QStringLiteral(") ") + instructor +
           (assessmentId != 0 ? QStringLiteral("AND (Assessments.AssessmentID = ") +
                                    num(assessmentId) + QStringLiteral(") ")
                              : QString()) +
           QStringLiteral("AND ([ClassID] In (SELECT ClassID FROM Classes WHERE (Classes.ProgramID "
                          "= ") +
           num(programId) + QStringLiteral(") AND (Classes.Day ") + day +
           QStringLiteral(")))) GROUP BY Assessments.AssessmentID, Assessments.StudentID, "
                          "Assessments.CertificateComment, Cert.CertID, Cert.CertName, "
                          "Assessments.LevelID, Assessments.PassLevel, Assessments.ClassID, "
                          "Levels.Description;");
}

// Keeps a comment on one line of the file. Nothing is put in place of a break, so "Well" and
// "done" on two lines become "Welldone".
QString CommentWithoutLineBreaks(const QString &comment)
{
    QString out = comment;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

// No comma is added after the two blocks because their cells end in one. Certificate 7 with the
// blocks "P,O," and ",," gives "7,P,O,,," before the comment. Name, comment and instructors are
// free text and go through CsvField; the blocks must arrive already quoted where needed.
QString CertificateDataLine(const QString &name, qint32 certId, const QString &passBlock,
                            const QString &nextABlock, const QString &comment,
                            const QString &instructors)
{
    return office::CsvField(name) + QLatin1Char(',') + QString::number(certId) +
           QLatin1Char(',') + passBlock + nextABlock +
           office::CsvField(CommentWithoutLineBreaks(comment)) + QLatin1Char(',') +
           office::CsvField(instructors);
}

// Opens the caller's file under a new random name in the Letters folder and returns its path. The
// file is left open for WriteCsvLine, and it must not be open already, since its name is set here.
QString GetLettersCsvPath(QFile &file)
{
    const QString folder =
        os::Folders::file(Global::CentreSettings().DataFilesDirectory(), QStringLiteral("Letters"));
    const QString path = os::Folders::freeRandomName(folder + QLatin1Char('/'),
                                                      QStringLiteral(".csv"));
    // Checked before opening, so that a missing folder is reported as such, with its reason, and
    // not as a file that could not be written.
    if (!QFileInfo(folder).isDir())
        throw vb::FolderNotFound(folder, os::Folders::whyMissing(folder));
    file.setFileName(os::checkedPath(path));
    // Unbuffered: each line's failure is seen as it is written, with the system's reason.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw vb::FileNotWritten(file);
    return path;
}

// Adds the line ending itself, so the line must come without one. An incomplete write throws,
// which stops the caller from going on with a broken file unnoticed.
void WriteCsvLine(QFile &file, const QString &line)
{
    if (!os::writeEvery(file, line.toUtf8() + QByteArrayLiteral("\r\n")))
        throw vb::FileNotWritten(file);
}

} // namespace imodAssessments
