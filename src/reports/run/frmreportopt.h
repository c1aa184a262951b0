#pragma once

#include "platform/ui/form.h"

#include <QString>
#include <array>
#include <memory>

class QCalendarWidget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {
class ReportRun;
}

// "Report Options": the options of one report before it runs (a program, day and
// instructor for the class lists, a program and family for the family schedule, a
// date range for the money and date reports), and the run itself: a new window for
// each report. LoadReport names the report and lays the window out; "View or Print"
// shows the loading window and starts the run as soon as the events of the press have
// run (no wait of a fixed time). A window loaded only to run or export at once is never
// shown and unloads itself afterwards. From the start of a run until its generator has
// returned the buttons are off; a window closed before its run begins drops the run and
// takes the loading window with it.
class frmReportOpt : public ui::Form
{
    Q_OBJECT
public:
    frmReportOpt();
    ~frmReportOpt() override;

    QLabel *Label2;
    QLabel *Label1;
    QPushButton *Command1;
    QPushButton *cmdExport;
    QGroupBox *Frame3; // program
    QRadioButton *optAllClasses;
    QRadioButton *optProgram;
    QComboBox *cboProgram;
    QGroupBox *Frame2; // instructor
    QRadioButton *optAllInstructors;
    QRadioButton *optInstructor;
    QComboBox *cboInstructor;
    QGroupBox *Frame4; // family
    QRadioButton *optAllFam;
    QRadioButton *optFamily;
    QComboBox *cboFamily;
    QGroupBox *Frame1; // day
    QRadioButton *optAllDays;
    QRadioButton *optDay;
    QComboBox *cboDay;
    QGroupBox *fraDates;
    QLineEdit *txtFrom;
    QLineEdit *txtTo;
    QCalendarWidget *calFrom;
    QCalendarWidget *calTo;
    QCheckBox *chkShowTBA;

    // The report's title and the run's state, as the generators knew them.
    QString strReportName;
    QString strTempFile;
    std::array<QString, 4> strFilter;

    // Names the report and lays the window out for it: the dates (from the first of
    // this month to today), the family options (which win when both are asked for),
    // the export button, the instructor TBA box of "Classes List".
    Q_INVOKABLE void LoadReport(const QString &ReportName, bool DateBased, bool Family = false,
                                bool Export = false);
    // Runs the report without showing the window, with the options it has after
    // loading; the window unloads itself once the run is over.
    Q_INVOKABLE void LoadStraightAway(const QString &ReportName);
    // Runs the export of one of the two export titles; nothing for any other title.
    Q_INVOKABLE void ExportStraightAway(const QString &ReportName);
    // The dispatcher, called once the press's events have run: runs the generator of the
    // title (nothing when no run waits).
    Q_INVOKABLE void RunWithItNow();
    // Whether a run has been started and waits to begin.
    bool RunWaiting() const { return m_run != nullptr; }
    Q_INVOKABLE void Load_Program_List();
    Q_INVOKABLE void Load_Families();

    void Command1_Click();
    void cmdExport_Click();

protected:
    void onLoad() override;
    void onUnload(ui::CloseReason reason, bool &cancel) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The checks and the start of a run: false when the dates refused it.
    bool startRun();
    bool datesRefused(const QString &title, QDate *from, QDate *to);
    void fillRun(reports::ReportRun &run);
    void releaseWhenNeverShown();
    // The buttons on or off for the time of a run.
    void enableButtons(bool enabled);

    std::unique_ptr<reports::ReportRun> m_run;
    bool m_atOnce = false;
    // From the start of a run until its generator has returned.
    bool m_running = false;
    // The buttons' states before the run.
    bool m_viewEnabled = false;
    bool m_exportEnabled = false;
};
