#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace os {
class SystemLibrary;
}

// New spreadsheet workbooks of one sheet, written cell by cell (libxlsxwriter, which is not
// linked: it is loaded by name at the first workbook made, os::SystemLibrary).
namespace office {

class NewWorkbook
{
public:
    // A workbook to be written to path when saved. Raises vb::Error when the file
    // cannot be made, vb::Error 48 naming the library and why when it cannot be loaded.
    explicit NewWorkbook(const QString &path);
    ~NewWorkbook();
    NewWorkbook(const NewWorkbook &) = delete;
    NewWorkbook &operator=(const NewWorkbook &) = delete;

    // Cells are counted from 1 and written row by row (rows in rising order, the
    // cells of a row in any order). Texts are written as CellText gives them.
    // A title cell: Arial, bold, 12 point.
    void writeTitle(qint32 row, int column, const QString &text);
    // A cell by the value's own type: text, a number (the integer types, double,
    // vb::Currency), a date or a date and time (QDateTime, QDate) shown as such (a day
    // before 1900, which a sheet cannot hold as a date, as its text "dd/mm/yyyy", with
    // " h:mm AM" when it has a time), a truth value as a number; Null, a number that is
    // not one (NaN) or infinite, and an invalid date leave the cell empty.
    void write(qint32 row, int column, const QVariant &value);
    // The columns first to last (from 1) are made as wide as their widest text.
    void fitColumns(int first, int last);
    // Writes the file. Raises vb::FileNotWritten when it cannot be written, its file gone.
    void save();

    // libxlsxwriter, for tests (os::SystemLibrary::Override).
    static os::SystemLibrary &library();

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// A path in the temporary folder that no file has yet: the title made fit for a
// file name (characters a file name cannot hold become "_"), then " (2)", " (3)"...
// when it is taken, with the suffix (".xlsx").
QString FreeTemporaryPath(const QString &title, const QString &suffix);

} // namespace office
