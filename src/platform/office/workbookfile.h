#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// A spreadsheet workbook or workbook template (.xlsx, .xltx, their macro forms)
// read whole into memory (libzip, pugixml): its sheets are listed, copied,
// renamed, written and deleted there, and the result is saved as a new workbook.
// The file read is never written.
namespace office {

class WorkbookFile
{
public:
    // Reads the file. Raises vb::Error 53 when it is missing, vb::FileNotRead (75, named with
    // the system's reason) when it cannot be read, and vb::Error 5 with a description when it
    // is no workbook: a binary workbook (.xls, .xlt) is told apart by its first bytes and
    // refused. The open data file raises vb::Error 70 (os::refuseOpenDataFile) before it is
    // opened.
    explicit WorkbookFile(const QString &path);
    ~WorkbookFile();
    WorkbookFile(const WorkbookFile &) = delete;
    WorkbookFile &operator=(const WorkbookFile &) = delete;

    // The worksheets' names in workbook order.
    QStringList sheetNames() const;
    // How many worksheets it has.
    int sheetCount() const;
    // The place (from 0) of the sheet of that name (matched without regard to case,
    // as sheet names are); -1 when none.
    int sheetIndex(const QString &name) const;

    // Copies the sheet after the last one, named newName (as XmlText gives it), with
    // its drawings, pictures, printer settings and other parts, and its own defined
    // names (print area, titles). Each table of the copy is a part of its own with an
    // id and a name no other table has (the name with "_2", "_3"... after it), which
    // the copy's formulas use. Raises vb::Error 3265 when there is no sheet of that
    // name, 1004 when newName is taken by a sheet (any case), empty, longer than 31, or
    // holds a character SheetNameFit replaces or an apostrophe first or last.
    void copySheet(const QString &source, const QString &newName);
    // Writes text (as CellText gives it) into the cell (row and column from 1), keeping
    // the cell's style (or the row's or column's when the cell was empty); a formula
    // there goes.
    void setCellText(int sheet, qint32 row, int column, const QString &text);
    // The text of a cell: a shared or inline string, or a number as stored; empty
    // when the cell is empty.
    QString cellText(int sheet, qint32 row, int column) const;
    // Deletes a sheet with its own defined names; names of later sheets move up, the
    // first sheet becomes the active one and the calculation chain is dropped (the
    // spreadsheet program rebuilds it). Parts no longer reached are removed.
    void deleteSheet(int sheet);
    // Makes the sheet the active and only selected one.
    void activateSheet(int sheet);

    // Saves as a new workbook to path, written beside it and renamed over it: a workbook
    // (.xlsx content type), or a macro-enabled one (.xlsm) when the file read was (a .xltm
    // template, say), so that its macros stay. Raises vb::FileNotWritten when it cannot be
    // written.
    void saveAs(const QString &path) const;
    // The extension of the workbook saveAs writes, for its file name: ".xlsm" when it is
    // macro-enabled, ".xlsx" otherwise. The spreadsheet program opens a file only when
    // its extension agrees with its content.
    QString savedSuffix() const;

    // Part names of the package and their content, for checks of the package.
    QStringList partNames() const;
    QByteArray part(const QString &name) const;

    // The character a sheet name cannot hold replaced by "-": \ / ? * [ ] :
    static QString SheetNameFit(const QString &name);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace office
