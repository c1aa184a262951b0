/*
 * Keeps the dated charges of one program: a grid lists them and a record area below it edits one
 * at a time. LoadProgram sets the program and fills the grid through LoadPlan, which also keeps a
 * record of each row as it was listed. Edit and Delete start from that record, and deletions and
 * saves run inside core::writeShown, so that a charge altered elsewhere is noticed before it is
 * overwritten. EnableFields switches between choosing a row and editing one, and a completed write
 * reads the whole plan again.
 */
#include "frmpayplan.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/workingwindow.h"
#include "enrolments/cancellation.h"
#include "enrolments/paymentplan.h"
#include "gridsetup.h"
#include "platform/ui/buttons.h"
#include "platform/ui/calendar.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/twips.h"
#include "platform/vb/format.h"
#include "timetable/programs.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Oops = QStringLiteral("Oops!");
constexpr int WindowWidth = 520; // pixels, as the window opens

// LoadPlan gives its headings and widths in this order. The Id column has width 0: the user does
// not see it, but Edit and Delete read the charge's key back from it.
enum Column { Number = 0, Id = 1, DateColumn = 2, Amount = 3, Executed = 4 };

// Whether the list shows the row as charged, whole ("Yes") or in part ("Partly").
bool shownBegun(const QString &executed)
{
    // These words are the ones LoadPlan writes in the Executed column, so both places must change
    // together. The "(new)" row has no text there and counts as not begun.
    return executed == QStringLiteral("Yes") || executed == QStringLiteral("Partly");
}

} // namespace

frmPayPlan::frmPayPlan()
{
    setObjectName(QStringLiteral("frmPayPlan"));
    setCaption(QStringLiteral("Payment Plan"));

    lblProgram = ui::headingLabel(QString(), this);
    lblProgram->setObjectName(QStringLiteral("lblProgram"));
    lblProgram->setTextFormat(Qt::PlainText); // the program's name, never markup
    lblIntro = ui::wrappedLabel(QString(), this);
    lblIntro->setObjectName(QStringLiteral("lblIntro"));
    grd = new ui::FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    grd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grd->setMinimumHeight(60);
    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);

    fraCharge = new QGroupBox(QStringLiteral("Charge Information"), this);
    fraCharge->setObjectName(QStringLiteral("fraCharge"));
    // Box 0 holds the charge ID, while 2 and 3 match the grid's date and amount columns. There is
    // no box 1, so code that needs all of them walks txtField itself instead of counting.
    for (int i : {0, 2, 3}) {
        auto *box = txtField.add(i, new QLineEdit(fraCharge));
        box->setMaxLength(50);
    }
    btnCal = new QToolButton(fraCharge);
    btnCal->setObjectName(QStringLiteral("btnCal"));
    btnCal->setText(QStringLiteral("..."));
    btnCal->setAccessibleName(QStringLiteral("Choose the date from a calendar"));
    auto *record = new QGridLayout(fraCharge);
    const auto row = [&](int r, const QString &text, QLineEdit *box) {
        auto *label = new QLabel(text, fraCharge);
        label->setBuddy(box);
        record->addWidget(label, r, 0);
        record->addWidget(box, r, 1);
    };
    row(0, QStringLiteral("Charge ID:"), txtField[0]);
    row(1, QStringLiteral("Date:"), txtField[2]);
    record->addWidget(btnCal, 1, 2);
    row(2, QStringLiteral("Amount:"), txtField[3]);
    record->setColumnStretch(1, 1);

    shpWarning = new QFrame(this);
    shpWarning->setObjectName(QStringLiteral("shpWarning"));
    shpWarning->setAutoFillBackground(true);
    QPalette highlight = shpWarning->palette();
    // VB colours keep blue in the high byte, so 0x80FFFF is red 255, green 255 and blue 128, a
    // light yellow. It is painted only because the frame fills its own background.
    highlight.setColor(QPalette::Window, ui::fromVbColor(0x80FFFF));
    shpWarning->setPalette(highlight);
    lblWarning = new QLabel(
        QStringLiteral("This charge has already been executed and cannot be changed."), shpWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    (new QHBoxLayout(shpWarning))->addWidget(lblWarning);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdNew);
    buttons->addWidget(cmdEdit);
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);

    auto *save = new QHBoxLayout;
    save->addStretch(1);
    save->addWidget(cmdSave);

    auto *all = new QVBoxLayout(this);
    all->addWidget(lblProgram);
    all->addWidget(lblIntro);
    all->addWidget(grd, 1);
    all->addLayout(buttons);
    all->addWidget(fraCharge);
    all->addWidget(shpWarning);
    all->addLayout(save);

    // The calendar floats over the window until a day is clicked away.
    cal = ui::newCalendar(this);
    cal->setObjectName(QStringLiteral("cal"));
    cal->setAutoFillBackground(true);
    cal->hide();

    txtField[0]->setReadOnly(true);
    // The ID box stays locked for good, since EnableFields changes only boxes 2 and 3.
    setLocked(txtField[0], true);
    showWarning(false);
    EnableFields(false);
    showRecordArea(false);
    resize(WindowWidth, height());

    connect(cmdNew, &QPushButton::clicked, this, &frmPayPlan::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmPayPlan::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmPayPlan::cmdDelete_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmPayPlan::cmdSave_Click);
    connect(btnCal, &QToolButton::clicked, this, &frmPayPlan::btnCal_Click);
    connect(cal, &QCalendarWidget::clicked, this, &frmPayPlan::cal_Click);
}

void frmPayPlan::onLoad()
{
    core::PlaceOnMainWindow(this);
    lblIntro->setText(Global::CentreSettings().ShortAppName() +
                      QStringLiteral(" will charge enrolments in this program on the dates you "
                                     "enter on this screen."));
}

// Locked means read-only, not disabled, so the text can still be selected and copied. The base
// colour tells the user which it is: the window's own colour when locked, the system's window
// background (VB's 0x80000005) when open.
void frmPayPlan::setLocked(QLineEdit *box, bool locked)
{
    box->setReadOnly(locked);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base,
                     locked ? palette().color(QPalette::Window) : ui::fromVbColor(0x80000005));
    box->setPalette(colours);
}

// Hiding the area takes the warning with it; showing it leaves the warning to the caller, who
// knows whether the charge has begun.
void frmPayPlan::showRecordArea(bool shown)
{
    fraCharge->setVisible(shown);
    cmdSave->setVisible(shown);
    if (!shown)
        showWarning(false);
    const int pixels = ui::twipsToPixels(shown ? RecordHeight : ListHeight);
    // An earlier, larger minimum would keep the window from shrinking back to the list alone. The
    // layout is then activated so that the size hint counts the widgets just shown or hidden.
    setMinimumHeight(0);
    // The frame in the main window's area follows: the record area, its Amount box and Save
    // never lie beyond the frame's edge, at the window's own width or more.
    if (QLayout *l = layout())
        l->activate();
    // A window 400 wide grows to 520 and one 700 wide stays at 700; the height is the larger of
    // the fixed one and what the layout needs.
    resizeClient(QSize(qMax(width(), WindowWidth), qMax(pixels, minimumSizeHint().height())));
}

void frmPayPlan::showWarning(bool shown)
{
    shpWarning->setVisible(shown);
    lblWarning->setVisible(shown);
}

// To be called from a catch block only, because it reports the exception being handled at that
// moment.
void frmPayPlan::reportFailure()
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(QStringLiteral("Err#") + QString::number(e.number) +
                            QStringLiteral(" - ") + e.description,
                        ui::vbExclamation, Oops);
}

void frmPayPlan::LoadProgram(int intPID)
{
    // Set before anything is read, as both LoadPlan and the heading depend on it. A plan that
    // cannot be read is reported and the window still opens; an error in fetching the program's
    // name goes to the caller.
    m_programId = intPID;
    load();
    lblProgram->setText(imodPrograms::GetProgramName(m_programId));
    EnableFields(false);
    showRecordArea(false);
    try {
        LoadPlan();
    } catch (...) {
        reportFailure();
    }
    showForm();
}

// False also serves for looking at a charge that has begun: its boxes are locked and Save is off,
// while New, Edit and Delete stay usable.
void frmPayPlan::EnableFields(bool boolEnable)
{
    btnCal->setEnabled(boolEnable);
    cmdSave->setEnabled(boolEnable);
    cmdNew->setEnabled(!boolEnable);
    cmdEdit->setEnabled(!boolEnable);
    cmdDelete->setEnabled(!boolEnable);
    setLocked(txtField[2], !boolEnable);
    setLocked(txtField[3], !boolEnable);
}

void frmPayPlan::LoadPlan()
{
    enrolments::SetUpListGrid(grd,
                              {QString(), QString(), QStringLiteral("Date"),
                               QStringLiteral("Amount"), QStringLiteral("Executed")},
                              {800, 0, 2000, 2000, 2000}, 1);
    for (int col = Id; col <= Executed; ++col)
        grd->setColAlignment(col, ui::flexAlignCenterCenter);
    const auto plan = imodEnrolments::ReadPaymentPlan(m_programId);
    // Emptied with the grid, so that no record of a row from an earlier listing or another program
    // is left behind.
    m_listed.clear();
    for (const auto &row : plan) {
        // Taken while listing and not when a row is opened, so that a later write is compared with
        // what the user actually saw in the grid.
        m_listed.insert(row.chargeDateId,
                        core::ShownRecord::read(QStringLiteral("charge"), QStringLiteral("ChargeDate"),
                                                QStringLiteral("ChargeDateID"), row.chargeDateId,
                                                {},
                                                // A charge that ran meanwhile is refused as such
                                                // by the plan's own check.
                                                {QStringLiteral("Date"), QStringLiteral("Amount")}));
        // The heading is row 0, so with only the heading present rows() is 1 and the first charge
        // becomes row 1, numbered 1.
        const int r = grd->rows();
        grd->setRows(r + 1);
        grd->setTextMatrix(r, Number, QString::number(r));
        grd->setTextMatrix(r, Id, QString::number(row.chargeDateId));
        grd->setTextMatrix(r, DateColumn,
                           vb::Format(QDateTime(row.date, QTime(0, 0)),
                                      QStringLiteral("dd-mmm-yyyy")));
        grd->setTextMatrix(r, Amount, imodEnrolments::MoneyText(row.amount));
        // A row being charged (stopped part-way, or charging on another workstation) is
        // no longer changed, as one that ran.
        grd->setTextMatrix(r, Executed,
                           row.run     ? QStringLiteral("Yes")
                           : row.begun ? QStringLiteral("Partly")
                                       : QStringLiteral("No"));
    }
    enrolments::SelectFirstRow(grd);
}

bool frmPayPlan::selectedDataRow() const
{
    // Row 0 is the heading, so a grid of one row has no charge to select.
    return grd->rows() > 1 && grd->gridRow() >= 1;
}

void frmPayPlan::cmdNew_Click()
{
    // Drops the record of a charge edited before, which has nothing to do with the one being
    // added.
    m_shown.clear();
    const int r = grd->rows();
    grd->setRows(r + 1);
    grd->setTextMatrix(r, Number, QString::number(r));
    grd->setTextMatrix(r, Id, QStringLiteral("(new)"));
    grd->setTextMatrix(r, DateColumn, QStringLiteral("(new)"));
    // Clearing the ID box is what makes this a new charge: cmdSave_Click finds no number there and
    // saves with id 0. The "(new)" row in the grid is a placeholder that goes at the next
    // LoadPlan.
    for (QLineEdit *box : txtField)
        box->clear();
    showWarning(false);
    EnableFields(true);
    showRecordArea(true);
}

void frmPayPlan::cmdEdit_Click()
{
    if (!selectedDataRow()) {
        ui::Dialogs::msgBox(QStringLiteral("Please select a row to edit."), ui::vbExclamation, Oops);
        return;
    }
    const int r = grd->gridRow();
    bool isKey = false;
    // The text "(new)" is not a number, so for that row isKey is false, m_shown stays unset and
    // nothing is looked up.
    const qint32 id = grd->textMatrix(r, Id).toInt(&isKey);
    m_shown.clear();
    if (isKey) {
        // Checked before the boxes are filled, so the user does not start editing a charge that
        // has been deleted. Only a missing charge stops the edit here; one with other values is
        // left to the check made on saving.
        m_shown = shownCharge(id, grd->textMatrix(r, DateColumn));
        bool gone = false;
        try {
            gone = m_shown.isSet() && m_shown.compare() == core::ShownRecord::Now::Gone;
        } catch (...) {
            reportFailure();
            return;
        }
        if (gone) {
            core::TellShownGone(m_shown, core::ShownAction::Change);
            LoadPlan();
            return;
        }
    }
    txtField[0]->setText(grd->textMatrix(r, Id));
    txtField[2]->setText(grd->textMatrix(r, DateColumn));
    txtField[3]->setText(grd->textMatrix(r, Amount));
    if (m_shown.isSet()) {
        m_shown.showsIn(QStringLiteral("Date"), txtField[2]);
        m_shown.showsIn(QStringLiteral("Amount"), txtField[3]);
    }
    showRecordArea(true);
    // A charge that has begun can still be opened to look at, with the warning shown and nothing
    // to edit.
    if (shownBegun(grd->textMatrix(r, Executed))) {
        showWarning(true);
        EnableFields(false);
    } else {
        showWarning(false);
        EnableFields(true);
    }
}

void frmPayPlan::cmdDelete_Click()
{
    if (!selectedDataRow()) {
        ui::Dialogs::msgBox(QStringLiteral("Please select a row to delete."), ui::vbExclamation,
                            Oops);
        return;
    }
    const int r = grd->gridRow();
    const QString executed =
        QStringLiteral("This charge has been executed and so it cannot be deleted.");
    // This goes by the list, which may be out of date; DeletePlanRow checks again at the time of
    // the deletion.
    if (shownBegun(grd->textMatrix(r, Executed))) {
        ui::Dialogs::msgBox(executed, ui::vbExclamation, Oops);
        return;
    }
    bool ok = false;
    const qint32 id = grd->textMatrix(r, Id).toInt(&ok);
    if (!ok)
        return; // the "(new)" row exists only in the list
    try {
        // Read again inside the deletion: a charge deleted or changed on another
        // workstation since the plan was shown is told, never reported as deleted here.
        core::ShownRecord shown = shownCharge(id, grd->textMatrix(r, DateColumn));
        bool ran = false;
        // The callback returns false when the charge has run, and the flag carries that reason
        // out, so it has to be tested before the general result. A row listed as "No" that ran on
        // another workstation ends here with the executed message, and the list is read again.
        const core::ShownWrite written =
            core::writeShown(shown, core::ShownAction::Delete, [&] {
                ran = imodEnrolments::DeletePlanRow(id) == imodEnrolments::PlanChange::Executed;
                return !ran;
            });
        if (ran) {
            ui::Dialogs::msgBox(executed, ui::vbExclamation, Oops);
            LoadPlan();
            return;
        }
        if (written != core::ShownWrite::Written) {
            LoadPlan();
            return;
        }
        ui::Dialogs::msgBox(QStringLiteral("Charge deleted successfully."), ui::vbInformation,
                            QStringLiteral("Success!"));
        LoadPlan();
    } catch (...) {
        reportFailure();
    }
}

core::ShownRecord frmPayPlan::shownCharge(qint32 chargeDateId, const QString &date) const
{
    // Works on a copy, so naming it by its date leaves m_listed as it was. An id that was not
    // listed gives an unset record, which is why cmdEdit_Click tests isSet before comparing.
    core::ShownRecord shown = m_listed.value(chargeDateId);
    shown.setName(date);
    return shown;
}

void frmPayPlan::cmdSave_Click()
{
    const QString amountText = txtField[3]->text();
    const QString dateText = txtField[2]->text();
    const auto amount = imodEnrolments::ReadMoneyText(amountText);
    const QDate date = imodEnrolments::ReadDateText(dateText);
    // Empty boxes are refused on their own account, whatever the two readers make of empty text.
    // Nothing is written until both values have passed.
    if (amountText.isEmpty() || dateText.isEmpty() || !amount || !date.isValid()) {
        ui::Dialogs::msgBox(QStringLiteral("One or more of the values you entered are invalid. "
                                           "Please check them and try again."),
                            ui::vbExclamation, Oops);
        return;
    }
    bool hasId = false;
    // A number in the ID box means an existing charge; empty or "(new)" means a new one, saved
    // with id 0.
    const qint32 id = txtField[0]->text().toInt(&hasId);
    try {
        // A charge being edited is read again inside the write (core::writeShown).
        bool ran = false;
        // The unset record given for a new charge, as there is no row on file to compare it with.
        core::ShownRecord none;
        const core::ShownWrite written =
            core::writeShown(hasId ? m_shown : none, core::ShownAction::Save, [&] {
                ran = imodEnrolments::SavePlanRow(hasId ? id : 0, m_programId, date, *amount) ==
                      imodEnrolments::PlanChange::Executed;
                return !ran;
            });
        if (written == core::ShownWrite::Gone)
            return; // told; what was typed stays
        // Nothing was saved: the grid is refreshed and the record area closed, so the user starts
        // again from the current values.
        if (written == core::ShownWrite::Reload) {
            LoadPlan();
            EnableFields(false);
            showRecordArea(false);
            return;
        }
        // Not saved either, but it goes on as after a save, so that the list read again shows the
        // charge as executed and the area closes.
        if (ran) {
            ui::Dialogs::msgBox(
                QStringLiteral("This charge has already been executed and cannot be changed."),
                ui::vbExclamation, Oops);
        }
        LoadPlan();
    } catch (...) {
        reportFailure();
        // Leaves the record area open with what was typed, so the user can try again.
        return;
    }
    EnableFields(false);
    showRecordArea(false);
}

void frmPayPlan::btnCal_Click()
{
    // Opens on the date in the box, or on today when that text is not a date.
    const QDate typed = imodEnrolments::ReadDateText(txtField[2]->text());
    cal->setSelectedDate(typed.isValid() ? typed : QDate::currentDate());
    cal->resize(cal->sizeHint());
    QPoint at = btnCal->mapTo(this, QPoint(btnCal->width(), btnCal->height()));
    // Lines up the calendar's right edge with the button's, kept inside the window. With the
    // button ending at 500, a calendar 300 wide and a window of 520, x is 200, below the limit of
    // 220. The inner qMax keeps the upper limit from going below 0 when the window is narrower
    // than the calendar.
    at.setX(qBound(0, at.x() - cal->width(), qMax(0, width() - cal->width())));
    // Puts the calendar's lower edge at the button's top: a button 24 high ending at 400 and a
    // calendar 200 high give y = 176, so it ends at 376.
    at.setY(qBound(0, at.y() - cal->height() - btnCal->height(), qMax(0, height() - cal->height())));
    cal->move(at);
    cal->show();
    // The calendar has no place in the layout and overlaps other widgets, so it must be brought to
    // the front.
    cal->raise();
}

void frmPayPlan::cal_Click(const QDate &date)
{
    // Only fills the box; the calendar stays open until a press on the window hides it.
    txtField[2]->setText(vb::Format(QDateTime(date, QTime(0, 0)), Global::DateFormat));
}

void frmPayPlan::mousePressEvent(QMouseEvent *event)
{
    // Reached by presses on the window's bare area; a button or text box handles its own, and the
    // calendar then stays.
    cal->hide();
    ui::Form::mousePressEvent(event);
}
