#pragma once

#include "reports/run/reportrun.h"
#include "timetable/fixture/timetablefixture.h"

#include <QDate>
#include <QStringList>
#include <QVariant>
#include <array>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class frmReportOpt;

// What a fake generator saw of its run.
struct SeenRun
{
    QString title;
    QVariant argument;
    QString tempFile;
    std::array<QString, 4> filter;
    bool optProgram = false, optDay = false, optInstructor = false, optFamily = false;
    QString cboProgram, cboDay, cboInstructor, cboFamily;
    QString fromText, toText;
    QDate from, to;
    bool showTba = false;
    QDateTime now;
    bool loadingShown = false;
};

// The timetable's data file with the report run's windows registered, the dates
// written "dd/mm/yyyy", the clock at 10:00 on 15 March 2026, and fake generators that
// write their page from a statement of their own and hand it over.
class ReportRunTest : public TimetableTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a fake generator for each title: it records the run, writes one line
    // per program whose name matches the program pattern and hands the page over.
    void registerFakes(const QStringList &titles);
    // A new options window, loaded, laid out for the title.
    frmReportOpt *options(const QString &title, bool dateBased = false, bool family = false,
                          bool exportButton = false);
    // A new options window for the title, shown, its "View or Print" pressed: its run
    // waits.
    frmReportOpt *pressedOptions(const QString &title);
    // Begins the options window's waiting run at once (what the event loop does as soon
    // as the press's events have run).
    static void beginRun(frmReportOpt *window);
    // The pending run's window that was never shown, or nullptr.
    static frmReportOpt *hiddenOptions();
    static bool loadingWindowShown();
    static QString read(const QString &path);
    static QByteArray readBytes(const QString &path);

    QList<SeenRun> seen;
};
