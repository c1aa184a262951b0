#pragma once

#include "platform/jet/sql/types.h"
#include "platform/jet/storedvalue.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jet {
class Recordset;
}

namespace ui {
class Form;
}

namespace reports {

// The clock of the report pages' "Printed by" footers and of the options window's
// preset dates: the program's clock (core::Now()).
QDateTime ReportNow();

// One of a run's result sets: read-only, on the one connection; opening a statement
// closes what was open before.
class RunRecordset
{
public:
    RunRecordset();
    ~RunRecordset();
    RunRecordset(const RunRecordset &) = delete;
    RunRecordset &operator=(const RunRecordset &) = delete;

    // Opens the statement, passed through Global::AdaptSql.
    void open(const QString &sql);
    void close();
    bool isOpen() const;

    bool eof();
    void moveNext();
    void moveFirst();
    qint64 recordCount();
    int fieldCount() const;
    jet::JetType fieldType(int index) const
    {
        // Read at open (none once closed): asked for every cell of a page.
        if (size_t(index) < m_types.size()) [[likely]]
            return m_types[size_t(index)];
        return refusedType(index);
    }
    QVariant value(int index);
    QVariant value(const QString &name);
    // The value as the data file holds it, when the row is as read (jet::Recordset), until
    // the record set moves; else null. The row's values are read together, once a row.
    const jet::StoredValue *stored(int index)
    {
        // The row's values, read once a row, are asked for every cell of a page.
        if (m_rowRead && m_rowStored && size_t(index) < m_storedRow.size()) [[likely]]
            return &m_storedRow[size_t(index)];
        return readStored(index);
    }
    // The same of one field alone, the row's others not read: for a reader of a few
    // fields of many.
    std::optional<jet::StoredValue> storedField(int index);

private:
    jet::JetType refusedType(int index) const;
    const jet::StoredValue *readStored(int index);

    std::unique_ptr<jet::Recordset> m_rs;
    std::vector<jet::JetType> m_types; // the fields' types, read at open
    std::vector<jet::StoredValue> m_storedRow;
    bool m_rowRead = false;   // m_storedRow is the current row's, or it has none
    bool m_rowStored = false; // the current row has its values as stored
};

// A filter as an SQL Like literal: "%" and "_" as typed stay wildcards, every other
// character (the engine's own wildcards "*", "?", "#" and "[" too) stands for itself,
// and quotes are doubled: "Term 'A' #1%" -> 'Term ''A'' [#]1%'.
QString SqlPattern(const QString &filter);

// What a report's generator or export gets from the options window: the title, the
// run's temporary file, the four filter patterns, the options as they stood when the
// run started, the dates, the clock and three result sets.
class ReportRun
{
public:
    ReportRun();
    ~ReportRun();
    ReportRun(const ReportRun &) = delete;
    ReportRun &operator=(const ReportRun &) = delete;

    QString title;
    // The catalogue's argument of the title (20 families, Blank), else invalid.
    QVariant argument;
    // The page's file: named, not yet written. Empty for the family schedule and exports.
    QString tempFile;
    // Like patterns: 0 program, 1 day, 2 instructor, 3 family; "%" for all, otherwise the
    // combo box's text as typed. Into SQL only through pattern() (SqlPattern).
    std::array<QString, 4> filter;
    QString pattern(int index) const { return SqlPattern(filter.at(index)); }

    // The individual-record buttons and the combo boxes' texts.
    bool optProgram = false;
    bool optDay = false;
    bool optInstructor = false;
    bool optFamily = false;
    QString cboProgram;
    QString cboDay;
    QString cboInstructor;
    QString cboFamily;
    // The date boxes as typed, and their dates (invalid unless the title is a date report,
    // whose run checked them).
    QString fromText;
    QString toText;
    QDate from;
    QDate to;
    // "Show Instructor TBA as Blank Box".
    bool showTba = true;

    QDateTime now() const { return ReportNow(); }

    RunRecordset rsPrograms;
    RunRecordset rsClasses;
    RunRecordset rsBookings;

    // The finished, closed page goes to the viewer: the mouse pointer back to the
    // default, the viewer shows the file and owns it, the loading window goes.
    void handOff();
    bool handedOff() const { return m_handedOff; }

    // How far the page has come (such as programs written of those listed), for the
    // loading window's bar; without it, the bar only moves.
    void setProgress(qint64 done, qint64 total)
    {
        m_done = done;
        m_total = total;
    }
    qint64 progressDone() const { return m_done; }

    // Between the rows of an export: lets the program answer and stops the export of a
    // window closed meanwhile (raises ui::ActionStopped); nothing outside RunExport.
    std::function<void()> step;
    qint64 progressTotal() const { return m_total; }

private:
    bool m_handedOff = false;
    qint64 m_done = 0;
    qint64 m_total = 0;
};

// The name of the loading window that a run shows.
inline const QString LoadingWindowName = QStringLiteral("frmLoadingRpt");

// The refusal of a run's dates, empty when the run may go on. A date report needs
// both boxes to hold dates ("Please enter the From and To dates as dates."); the
// birthday report needs them in one year. Dates are read in Global::DateFormat, else
// as the runtime reads them; those read are written into from and to.
QString DateRefusal(const QString &title, const QString &fromText, const QString &toText,
                    QDate *from, QDate *to);

// Runs the title's generator: the dispatcher of the options window's timer. A title
// outside the catalogue runs nothing; one whose generator is not registered says
// "This report is not available yet."; the family schedule calls its procedure with
// the six values. Either way the loading window goes. A generator that fails leaves
// no file and no viewer: its page is deleted, the pointer put back, the loading
// window removed and "The report could not be created. (Err#n - description)" shown.
void RunReport(ReportRun &run);

// How long, from the hand-over of a page's first part to the viewer, its writing waits for
// the part's first frame on the view (250 ms); the value before is returned. For tests.
int SetFirstFrameWaitMs(int ms);

// Runs the title's export, with the same handling of a failure; a title that is not an
// export title does nothing. With its window, the export is the window's long action
// (ui::LongAction): a second start does nothing, the program answers between its rows
// (the other windows' input held), and closing the window stops it, leaving no file.
void RunExport(ReportRun &run, ui::Form *window = nullptr);

} // namespace reports
