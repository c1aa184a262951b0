#pragma once

#include "platform/vb/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace jet {
enum class JetType;
}

// The rules of the mail merge: the merge sources and their statements, the merge data
// file, and the statements as word processing documents.
namespace mailmerge {

// The program list's first entry: every program.
inline const QString AllPrograms = QStringLiteral("(All)");
// The one source whose letters are statements, built from a statement template.
inline const QString Statements = QStringLiteral("Statements");
inline const QString StudentConfirmations = QStringLiteral("Student Confirmations");
inline const QString AmountOwing = QStringLiteral("Students with Amount Owing");

// The active programs as the program list shows them, in the database's order.
QString ProgramListSql();

// The statement of a merge source (its node text), with the program chosen ("(All)" or
// a program's name); empty for a text that names no source with rows.
QString SourceSql(const QString &source, const QString &program);

// A value as the merge data file writes it: currency as "$#,###,##0.00;-$#,###,##0.00",
// a field named "Time" as "h:mm AMPM", Null as nothing, else the value's text.
QString MergeValue(const QString &field, jet::JetType type, const QVariant &value);

// Writes the merge data file of the statement (run as given): a header of the field
// names, then a line a row, the values joined by ";" and quoted where they hold a ";",
// a quote or a line break; UTF-8, lines ended by CR LF. The file is written beside
// the path and renamed into place once complete, so a failure leaves no part of it.
// Failures of the engine and of the file reach the caller (75: not written).
void WriteMergeDataFile(const QString &sql, const QString &path);

// A new name for a letter data file: the data folder's path followed by "Letters",
// four pairs of a lower-case letter and a digit, and ".txt".
QString NewLetterDataFile(const QString &dataFolder);

// The statement template's placeholders replaced once in the whole document: the
// centre's details and the period.
QList<QPair<QString, QString>> CentrePlaceholders(const QDate &start, const QDate &end);

// The rows of a holder's transaction table: the opening row, then a row for each
// charge, discount and payment of the holder's own ledger rows in the period (by date),
// then, with family, of its members' rows (by member, then date). Columns: date,
// description, amount, tax.
QList<QStringList> StatementRows(const QDate &start, const QDate &end, qint32 holder,
                                 vb::Currency opening, vb::Currency openingTax, bool family);

// Builds the statements of every account holder whose opening or closing balance is
// not zero into one document written to outputPath, its transaction table being the
// template's second table. The opening balance is that of the rows dated before
// `start`, the amount due ("<<TotalDue>>") that of the rows dated up to `end`: the
// opening balance and the rows listed add up to it. `progress` is told the number of
// holders once (as -1, total) and then after each holder (done, total). Gives the
// number of statements; 0 writes nothing. A template with fewer than two tables raises
// error 5 before anything is read; other failures (template, engine, file) reach the
// caller and leave no file.
int BuildStatements(const QDate &start, const QDate &end, const QString &templatePath,
                    const QString &outputPath,
                    const std::function<void(int done, int total)> &progress = {});

} // namespace mailmerge
