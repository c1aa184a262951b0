#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Titled lists and tables put into a new spreadsheet workbook, which opens in the
// desktop's spreadsheet program for the user to look at, save or print (when none
// opens it, a box names its path: ui::OpenSavedFile). The workbook is a new file in
// the temporary folder named after the title.
namespace Global {

// Called between the rows of a long export and while its file is written (the file is
// written off the window's thread then): it lets the program answer, and stops the
// export by raising (ui::ActionStopped, LongAction::step), which leaves no file and
// opens nothing. None: the export runs through.
using ExportStep = std::function<void()>;

// Sheet row 1 the title (Arial, bold, 12 point), row 2 empty, then one row per
// entry from row 3: the label (text) in column A, the value (a number) in column
// B. Column A is made as wide as its widest text. count entries are written;
// labels and values hold at least that many.
// Failures raise vb::Error to the caller; nothing is opened then.
void ExportColumnsToExcel(const QStringList &labels, const QList<double> &values, qint32 count,
                          const QString &title);

// The table is indexed column, then row (table[c][r]), both from 0; its row 0 lands
// in sheet row 3 (normally the headings, written as plain values). Each value is
// written by its own type: text, a number, a vb::Currency as a number, a date shown
// as a date, Null left empty. Columns 1 to columns are made as wide as their widest
// text. Failures raise vb::Error to the caller; nothing is opened then.
void ExportTableToExcel(const QList<QVariantList> &table, const QString &title, qint32 rows,
                        qint32 columns, const ExportStep &step = {});

} // namespace Global
