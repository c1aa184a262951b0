/*
 * Builds the window in which a report's program, instructor, family, day or dates are chosen, and
 * turns those choices into a run or an export. The lists are filled from the database when the
 * form loads, and LoadReport then shows the parts that the chosen report needs. A run is made in
 * two steps: startRun collects the choices in m_run and queues a call, and RunWithItNow takes
 * m_run and generates the report once the event loop turns. Between the two, m_run and m_running
 * tell the buttons and onUnload that a run is waiting. An export is done within the call, with no
 * queue and no loading window.
 */
#include "frmreportopt.h"

#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "frmloadingrpt.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/calendar.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/vb/format.h"
#include "reportcatalogue.h"
#include "reportrun.h"
#include "reports/viewer/frmreportviewer.h"
#include "students/imodstudents.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString ProgramListSql =
    QStringLiteral("SELECT Programs.Program From Programs WHERE (((Programs.Inactive)=0));");
// Lists instructors who are not inactive and have at least one row in InstructorLink, as first
// name, space, last name. The text chosen here is what fillRun passes on, so it carries no ID.
const QString InstructorListSql = QStringLiteral(
    "SELECT Students.[First Name] & ' ' & Students.[Last Name] AS Expr1 FROM Students INNER "
    "JOIN Instructors ON Students.StudentID = Instructors.StudentID WHERE Students.Inactive = 0 "
    "AND InstructorID IN (SELECT InstructorID FROM InstructorLink);");
// Each entry carries the student's ID, as in "Smith, Ann (ID#42)", which keeps two families of the
// same name apart once only the combo's text is passed to the run.
const QString FamilyListSql = QStringLiteral(
    "SELECT [Last Name] & ', ' & [First Name] & ' (ID#' & CStr([StudentID]) & ')' AS Expr1 FROM "
    "Students WHERE (Vendor = 'Y') AND (NOT (Special = 'Y'));");

QRadioButton *radio(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// An options frame: its all-records and individual-record buttons and the combo box
// that shows exactly while the individual record is chosen.
QGroupBox *optionFrame(const QString &heading, const QString &name, QRadioButton *all,
                       QRadioButton *one, QComboBox *combo, QWidget *parent)
{
    auto *frame = new QGroupBox(heading, parent);
    frame->setObjectName(name);
    // Radio buttons exclude each other among those with the same parent. Moving each pair into its
    // own frame lets the program, instructor, family and day choices be made independently.
    all->setParent(frame);
    one->setParent(frame);
    combo->setParent(frame);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(all, 0, 0);
    grid->addWidget(one, 1, 0);
    grid->addWidget(combo, 1, 1);
    grid->setColumnStretch(1, 1);
    // The button is checked before the connection below exists, so the combo's first hidden state
    // is set by hand. Afterwards the individual button's toggling alone drives it.
    all->setChecked(true);
    // The frame keeps the combo's place, so that the window does not change its size.
    QSizePolicy keep = combo->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    combo->setSizePolicy(keep);
    combo->hide();
    QObject::connect(one, &QRadioButton::toggled, combo, &QWidget::setVisible);
    return frame;
}

// The combo accepts typed text that is not in its list, and NoInsert keeps Enter from adding that
// text as an item. It is made without a parent, and optionFrame gives it one.
QComboBox *typedCombo(const QString &name, bool sorted)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // A long list (every family) is not measured item by item.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the size policy above, the width comes from this count of characters, whatever the
    // length of the entries.
    combo->setMinimumContentsLength(28);
    core::setListSorted(combo, sorted);
    return combo;
}

// A valid date with a null time becomes midnight of that day in QDateTime, so only the date's part
// matters to the format.
QString dateText(const QDate &date)
{
    return vb::Format(QDateTime(date, QTime()), Global::DateFormat);
}

} // namespace

// Lays out every frame once and hides those that only some reports use. Both action buttons start
// disabled, and LoadReport enables them by the report's title.
frmReportOpt::frmReportOpt()
{
    setCaption(QStringLiteral("Report Options"));
    Label2 = ui::headingLabel(QStringLiteral("Report Options"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label1 = new QLabel(QStringLiteral("Choose your parameters for this report."), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    optAllClasses = radio(QStringLiteral("All Programs"), QStringLiteral("optAllClasses"), this);
    optProgram = radio(QStringLiteral("Individual Program"), QStringLiteral("optProgram"), this);
    cboProgram = typedCombo(QStringLiteral("cboProgram"), true);
    Frame3 = optionFrame(QStringLiteral("Program Parameters"), QStringLiteral("Frame3"),
                         optAllClasses, optProgram, cboProgram, this);
    optAllInstructors =
        radio(QStringLiteral("All Instructors"), QStringLiteral("optAllInstructors"), this);
    optInstructor =
        radio(QStringLiteral("Individual Instructor"), QStringLiteral("optInstructor"), this);
    cboInstructor = typedCombo(QStringLiteral("cboInstructor"), true);
    Frame2 = optionFrame(QStringLiteral("Instructor Parameters"), QStringLiteral("Frame2"),
                         optAllInstructors, optInstructor, cboInstructor, this);
    optAllFam = radio(QStringLiteral("All Families"), QStringLiteral("optAllFam"), this);
    optFamily = radio(QStringLiteral("Individual Family"), QStringLiteral("optFamily"), this);
    cboFamily = typedCombo(QStringLiteral("cboFamily"), true);
    Frame4 = optionFrame(QStringLiteral("Family Parameters"), QStringLiteral("Frame4"), optAllFam,
                         optFamily, cboFamily, this);
    Frame4->hide();
    optAllDays = radio(QStringLiteral("All Days"), QStringLiteral("optAllDays"), this);
    optDay = radio(QStringLiteral("Individual Day"), QStringLiteral("optDay"), this);
    cboDay = typedCombo(QStringLiteral("cboDay"), false);
    Frame1 = optionFrame(QStringLiteral("Day Parameters"), QStringLiteral("Frame1"), optAllDays,
                         optDay, cboDay, this);

    fraDates = new QGroupBox(QStringLiteral("Dates"), this);
    fraDates->setObjectName(QStringLiteral("fraDates"));
    txtFrom = new QLineEdit(fraDates);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtTo = new QLineEdit(fraDates);
    txtTo->setObjectName(QStringLiteral("txtTo"));
    ui::markNotSavedAsText({txtFrom, txtTo});
    calFrom = ui::newCalendar(fraDates);
    calFrom->setObjectName(QStringLiteral("calFrom"));
    calTo = ui::newCalendar(fraDates);
    calTo->setObjectName(QStringLiteral("calTo"));
    for (QCalendarWidget *cal : {calFrom, calTo})
        cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto *dates = new QGridLayout(fraDates);
    dates->addWidget(new QLabel(QStringLiteral("From:"), fraDates), 0, 0);
    dates->addWidget(txtFrom, 0, 1);
    dates->addWidget(new QLabel(QStringLiteral(" To:"), fraDates), 0, 2);
    dates->addWidget(txtTo, 0, 3);
    dates->addWidget(calFrom, 1, 0, 1, 2);
    dates->addWidget(calTo, 1, 2, 1, 2);
    fraDates->hide();
    // The boxes and calendars follow each other by two paths: a click on a calendar writes its
    // box, and leaving a box moves its calendar through eventFilter. Since setSelectedDate does
    // not emit clicked, the second path does not set off the first.
    txtFrom->installEventFilter(this);
    txtTo->installEventFilter(this);
    connect(calFrom, &QCalendarWidget::clicked, this,
            [this](const QDate &date) { txtFrom->setText(dateText(date)); });
    connect(calTo, &QCalendarWidget::clicked, this,
            [this](const QDate &date) { txtTo->setText(dateText(date)); });

    chkShowTBA = new QCheckBox(QStringLiteral("Show Instructor TBA as Blank Box"), this);
    chkShowTBA->setObjectName(QStringLiteral("chkShowTBA"));
    chkShowTBA->setChecked(true);
    chkShowTBA->hide();

    Command1 = ui::namedButton(QStringLiteral("View or Print"), QStringLiteral("Command1"), this);
    Command1->setEnabled(false);
    cmdExport =
        ui::namedButton(QStringLiteral("Export to Excel"), QStringLiteral("cmdExport"), this);
    cmdExport->setEnabled(false);
    cmdExport->hide();
    connect(Command1, &QPushButton::clicked, this, &frmReportOpt::Command1_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmReportOpt::cmdExport_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdExport);
    buttons->addWidget(Command1);
    auto *layout = new QVBoxLayout(this);
    // The window keeps to its layout's size hint, so it shrinks or grows as LoadReport hides and
    // shows frames, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(Label2);
    layout->addWidget(Label1);
    // Program, instructor (or family in its place), day; the dates take the place of all.
    layout->addWidget(Frame3);
    layout->addWidget(Frame2);
    layout->addWidget(Frame4);
    layout->addWidget(Frame1);
    layout->addWidget(fraDates);
    layout->addWidget(chkShowTBA);
    layout->addLayout(buttons);
}

frmReportOpt::~frmReportOpt() = default;

void frmReportOpt::onLoad()
{
    imodGlobalSubs::FillDayCombo(cboDay, false, 0);
    Load_Program_List();
    irecObjectCode::FillListFromSql(cboInstructor, InstructorListSql, 0);
    if (core::listCount(cboInstructor) > 0)
        core::setListIndex(cboInstructor, 0);
    Load_Families();
}

void frmReportOpt::Load_Program_List()
{
    irecObjectCode::FillListFromSql(cboProgram, ProgramListSql, 0);
    if (core::listCount(cboProgram) > 0)
        core::setListIndex(cboProgram, 0);
    // The centre's default program, even one the list does not hold, or none.
    const QVariant preset =
        Global::CentreSettings().Settings(int(CentreSettingIds::DefaultProgramName));
    core::setListText(cboProgram, preset.isNull() ? QString() : preset.toString());
}

void frmReportOpt::Load_Families()
{
    irecObjectCode::FillListFromSql(cboFamily, FamilyListSql, 0);
    if (core::listCount(cboFamily) > 0)
        core::setListIndex(cboFamily, 0);
}

// Expects a newly built window: it shows the optional parts a report needs but does not put back
// what an earlier call changed. The family step comes after the date step, so with both flags set
// the program and family frames show and the dates are hidden.
void frmReportOpt::LoadReport(const QString &ReportName, bool DateBased, bool Family, bool Export)
{
    strReportName = ReportName;
    Label2->setText(ReportName);
    if (DateBased) {
        for (QGroupBox *frame : {Frame1, Frame2, Frame3, Frame4})
            frame->hide();
        fraDates->show();
        const QDate today = reports::ReportNow().date();
        // The range offered runs from the first of the report clock's month to its present day: on
        // 15 March it is 1 March to 15 March.
        const QDate first(today.year(), today.month(), 1);
        txtFrom->setText(dateText(first));
        calFrom->setSelectedDate(first);
        txtTo->setText(dateText(today));
        calTo->setSelectedDate(today);
    }
    if (Family) {
        Frame1->hide();
        Frame2->hide();
        Frame3->show();
        Frame4->show();
        fraDates->hide();
    }
    if (Export)
        cmdExport->show();
    if (ReportName == QLatin1String("Classes List"))
        chkShowTBA->show();
    Command1->setEnabled(reports::IsReportAvailable(ReportName));
    cmdExport->setEnabled(reports::IsReportExportAvailable(ReportName));
}

// Starts a run without the options being shown. When startRun refuses, no call is queued that
// could release the form later, so it is released here; otherwise RunWithItNow does it, told by
// m_atOnce.
void frmReportOpt::LoadStraightAway(const QString &ReportName)
{
    strReportName = ReportName;
    m_atOnce = true;
    if (!startRun())
        releaseWhenNeverShown();
}

// Serves both a form that was never shown and the export button of a visible one, which stays open
// afterwards. A title outside the export list produces nothing.
void frmReportOpt::ExportStraightAway(const QString &ReportName)
{
    if (reports::ReportExportTitles().contains(ReportName)) {
        reports::ReportRun run;
        if (!datesRefused(ReportName, &run.from, &run.to)) {
            fillRun(run);
            // fillRun has just set the title from strReportName, which this path does not set
            // itself, so the title asked for must be written after it.
            run.title = ReportName;
            reports::RunExport(run, this);
        }
    }
    releaseWhenNeverShown();
}

void frmReportOpt::Command1_Click()
{
    // One run at a time: the buttons are off during a run, and a press queued before
    // that comes to nothing.
    if (m_running)
        return;
    startRun();
}

void frmReportOpt::cmdExport_Click()
{
    if (m_running)
        return;
    ExportStraightAway(strReportName);
}

void frmReportOpt::RunWithItNow()
{
    // Taking the run out of m_run keeps it alive in this function even if the form is destroyed
    // meanwhile. It also makes onUnload see no waiting run, so closing the form now leaves the
    // loading window alone.
    const std::unique_ptr<reports::ReportRun> run = std::move(m_run);
    const QPointer<frmReportOpt> self(this);
    if (run)
        reports::RunReport(*run);
    // A box of the generator lets events run: the window may have gone meanwhile.
    if (!self)
        return;
    if (m_running) {
        m_running = false;
        enableButtons(true);
    }
    if (m_atOnce)
        releaseWhenNeverShown();
}

// Turning off records each button's state and turning on restores it, so an export button that was
// disabled for this report stays disabled after a run. The calls must alternate: a second turning
// off in a row would record both as disabled.
void frmReportOpt::enableButtons(bool enabled)
{
    if (!enabled) {
        m_viewEnabled = Command1->isEnabled();
        m_exportEnabled = cmdExport->isEnabled();
    }
    Command1->setEnabled(enabled && m_viewEnabled);
    cmdExport->setEnabled(enabled && m_exportEnabled);
}

// Returns true after telling the user why the dates are refused, and the caller must then stop. An
// empty refusal means that the run may go on with the dates passed back through from and to.
bool frmReportOpt::datesRefused(const QString &title, QDate *from, QDate *to)
{
    const QString refusal = reports::DateRefusal(title, txtFrom->text(), txtTo->text(), from, to);
    if (refusal.isEmpty())
        return false;
    ui::Dialogs::msgBox(refusal, ui::vbOKOnly | ui::vbInformation, QStringLiteral("Oops!"));
    return true;
}

// Copies the choices as they stand, including those in hidden frames. The from and to dates are
// not touched, as datesRefused has already filled them.
void frmReportOpt::fillRun(reports::ReportRun &run)
{
    run.title = strReportName;
    run.optProgram = optProgram->isChecked();
    run.optDay = optDay->isChecked();
    run.optInstructor = optInstructor->isChecked();
    run.optFamily = optFamily->isChecked();
    run.cboProgram = cboProgram->currentText();
    run.cboDay = cboDay->currentText();
    run.cboInstructor = cboInstructor->currentText();
    run.cboFamily = cboFamily->currentText();
    const QString all = QStringLiteral("%");
    // The order is program, day, instructor, family, which differs from the order on screen. With
    // only the individual day chosen, as Monday, the filter is "%", "Monday", "%", "%".
    run.filter = {optAllClasses->isChecked() ? all : run.cboProgram,
                  optAllDays->isChecked() ? all : run.cboDay,
                  optAllInstructors->isChecked() ? all : run.cboInstructor,
                  optAllFam->isChecked() ? all : run.cboFamily};
    run.fromText = txtFrom->text();
    run.toText = txtTo->text();
    run.showTba = chkShowTBA->isChecked();
}

// Returns true once the run is queued, not when it is finished. Refused dates return false before
// any member is changed or the loading window is shown.
bool frmReportOpt::startRun()
{
    auto run = std::make_unique<reports::ReportRun>();
    if (datesRefused(strReportName, &run->from, &run->to))
        return false;
    if (strReportName != reports::FamilyScheduleTitle) {
        strTempFile = Global::TempReportFile();
        run->tempFile = strTempFile;
    }
    fillRun(*run);
    strFilter = run->filter;
    m_run = std::move(run);
    m_running = true;
    enableButtons(false);
    ui::Forms::shared<frmLoadingRpt>()->showForm();
    // The run begins as soon as the events of the press have run, the loading window's
    // showing among them (the run lets it and the viewer paint before writing).
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The form may have been unloaded before this call came, in which case onUnload has
            // emptied m_run and there is nothing to start.
            if (m_run)
                RunWithItNow();
        },
        Qt::QueuedConnection);
    return true;
}

// A form on the screen is left for the user to close; only one that is not visible is unloaded
// here.
void frmReportOpt::releaseWhenNeverShown()
{
    if (!isVisible())
        unload();
}

// Closing is not refused, whatever the reason. Only a run still waiting in m_run needs work here,
// since RunWithItNow notices by itself when the form goes during generation.
void frmReportOpt::onUnload(ui::CloseReason, bool &)
{
    // Closed between the start of a run and its beginning: the run is dropped, and the
    // loading window goes unless another options window's run is waiting for it.
    if (!m_run)
        return;
    // With m_run emptied, the queued call finds nothing to run should it still arrive.
    m_run.reset();
    m_running = false;
    for (ui::Form *f : ui::Forms::all()) {
        auto *other = qobject_cast<frmReportOpt *>(f);
        if (other && other != this && other->RunWaiting())
            return;
    }
    ui::Forms::unloadByName(reports::LoadingWindowName);
}

bool frmReportOpt::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving a date box moves its calendar to the date typed; text that is no date
    // leaves the calendar where it is.
    if (event->type() == QEvent::FocusOut && (watched == txtFrom || watched == txtTo)) {
        // The cast holds because the test above lets through only the two date boxes.
        const QDate date = imodStudents::ReadDateText(static_cast<QLineEdit *>(watched)->text());
        if (date.isValid())
            (watched == txtFrom ? calFrom : calTo)->setSelectedDate(date);
    }
    // The event is passed on in each case, so the box still handles its own loss of focus.
    return ui::Form::eventFilter(watched, event);
}
