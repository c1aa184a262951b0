// The class view's editing, saving, frame events, notes and details slip.
#include "frmviewclass.h"

#include "access/permissions.h"
#include "classes/classsearch.h"
#include "classsave.h"
#include "classview.h"
#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/timetablelookups.h"
#include "enrolments/attendance.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/colorsquare.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// These names are looked up at run time, so a changed spelling still compiles; the procedure or
// window then counts as unregistered and the button that depends on it stays disabled.
const QString InvoiceProcedure = QStringLiteral("mReports::ShowInvoiceStatement");
const QString NotesProcedure = QStringLiteral("mReports::ShowClassNotesReport");
const QString AttendanceSheetProcedure = QStringLiteral("mReports::ShowAttendanceGridReport");
const QString SlipWindow = QStringLiteral("frmRptConfSlip");
// The two captions double as state. cboChargeOn_Click compares the label with them to learn
// whether the price box holds a program price or a session price, and the details slip picks its
// wording the same way. Text that differs from these constants is taken as neither kind and blocks
// the conversion.
const QString PriceProgramCaption = QStringLiteral("Program cost:");
const QString PriceSessionCaption = QStringLiteral("Cost p/session:");

QString editShortApp()
{
    return Global::CentreSettings().ShortAppName();
}

QString editErrLine(const core::ErrorInfo &e)
{
    return QStringLiteral("Err#") + QString::number(e.number) + QStringLiteral(" - ") +
           e.description + QLatin1Char('.');
}

// Runs one step of a handler whose failing steps are skipped.
template <typename F>
void editStep(F &&f)
{
    // An exception ends the step at the statement that threw: what the step had already set stays
    // set, the error is dropped without a message, and the caller goes on with its next step.
    // Statements that depend on each other therefore belong in one step, and independent ones in
    // separate steps.
    try {
        f();
    } catch (...) {
    }
}

QString moneyPattern()
{
    // The part before the semicolon formats positive amounts and zero, the part after it negative
    // ones: 1234.5 gives $1,234.50 and -1234.5 gives -$1,234.50.
    return QStringLiteral("$#,###,##0.00;-$#,###,##0.00");
}

} // namespace

// --- Helpers.

void frmViewClass::callOptional(QObject *target, const char *member)
{
    // Members that later work adds to a window are called once they exist.
    const QByteArray signature = QByteArray(member) + "()";
    // The lookup goes through Qt's meta-object, so it finds slots and invokable methods without
    // parameters and nothing else. A null target or an absent member is passed over in silence.
    if (target && target->metaObject()->indexOfMethod(signature.constData()) >= 0)
        ui::callByName(target, QString::fromLatin1(member));
}

void frmViewClass::requestAuthorisation(const QString &operation, const QString &extra)
{
    // The operation travels as text, such as "Edit Class", with extra holding the class or student
    // number it concerns. Callers do not carry out the operation themselves after asking here.
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), operation, extra});
}

namespace {

QComboBox *searchCombo(const char *name)
{
    // A Main window that is already open comes first, because its combos hold what the user chose
    // there; one is loaded only when none is found. The result is null when there is no window or
    // no combo of that name, and both callers check for that.
    ui::Form *search = ui::Forms::find(QStringLiteral("Main"));
    if (!search)
        search = ui::LoadWindowByName(QStringLiteral("Main"));
    return search ? search->findChild<QComboBox *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

QString frmViewClass::searchFilter(const char *name) const
{
    const QComboBox *combo = searchCombo(name);
    return combo ? combo->currentText() : QString();
}

qint32 frmViewClass::searchFilterKey(const char *name) const
{
    QComboBox *combo = searchCombo(name);
    // Without a combo, or with nothing selected (index -1), the key is 0, so callers need no
    // separate test for a missing selection.
    return combo && combo->currentIndex() >= 0 ? core::listItemData(combo, combo->currentIndex())
                                               : 0;
}

void frmViewClass::enableRegisteredButtons()
{
    // A button whose target is not registered is disabled here instead of failing when clicked.
    // Command1_Click, Command3_Click and cmdNotesPrint_Click test the registration again before
    // they call.
    Command1->setEnabled(ui::IsProcedureRegistered(InvoiceProcedure));
    Command2->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmStudentDetails")));
    Command3->setEnabled(ui::IsProcedureRegistered(AttendanceSheetProcedure));
    cmdNotesPrint->setEnabled(ui::IsProcedureRegistered(NotesProcedure));
    cmdPrintConfirmation->setEnabled(ui::IsWindowRegistered(SlipWindow));
    // The booking operations whose windows belong to other subsystems.
    const std::pair<QPushButton *, const char *> byWindow[] = {
        {cmdMove, "frmMoveStudent"},          {cmdCancel, "frmCancelDialog"},
        {cmdDiscount, "frmDiscountPickList"}, {cmdReceivePayment, "frmPayments"},
        {cmdWLEdit, "frmStudentDetails"},     {cmdCUEdit, "frmStudentDetails"},
        {cmdWLAdd, "frmAddBooking"},          {cmdCUAdd, "frmAddBooking"}};
    // Buttons may share a window: registering frmStudentDetails enables both cmdWLEdit and
    // cmdCUEdit here, as well as Command2 above.
    for (const auto &[b, window] : byWindow)
        b->setEnabled(ui::IsWindowRegistered(QString::fromLatin1(window)));
    // These six depend on no registration and are switched on whatever their state was, so code
    // that wants one of them off has to do it after this method.
    for (QPushButton *b : {cmdConfirm, cmdTentative, cmdNoShow, cmdWLBook, cmdWLDel, cmdCUDel})
        b->setEnabled(true);
}

// --- Editing.

void frmViewClass::cmdEdit_Click()
{
    // A class being added and a class of the "One-off Enrolment" program are edited without a
    // permission check.
    if (txtProgram->text() == QLatin1String("One-off Enrolment") ||
        ViewClassMode->text() == QLatin1String("Add")) {
        Edit_Me();
        return;
    }
    // Permission 0 must equal 1 to edit directly. Otherwise the password window is asked, with the
    // class number, and this method leaves the window in view mode.
    if (Global::CurrentUserRights().Permissions(0) == 1) {
        Edit_Me();
        return;
    }
    editStep([this] { requestAuthorisation(QStringLiteral("Edit Class"), txtField[0]->text()); });
}

void frmViewClass::Edit_Me()
{
    // Turns the window to edit mode in separate steps, so one failing lookup does not stop the
    // rest. The disabled cmdEdit and the enabled cmdSave are also the mark of edit mode that other
    // methods test: Timer1_Timer and chkActive_Click look at cmdEdit, cboField_LostFocus and
    // onQueryUnload at cmdSave. Changing either button elsewhere changes what those methods do.
    const bool isNew = ViewClassMode->text() == QLatin1String("Add");
    editStep([this] {
        for (QWidget *w : std::initializer_list<QWidget *>{
                 cmdEdit, cmdAddStudent, cmdWLAdd, cmdCUAdd, cmdRefA, cmdDelClass, Command3})
            w->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{cmdSave, btnCal1, btnCal2, btnCalCheck})
            w->setEnabled(true);
        Check1->setEnabled(false);
        chkActive->setEnabled(true);
        // The change dialogs come with their own handlers.
        const bool twoAreas = Global::CountPoolAreas() >= 2;
        // With a single pool area or activity there is nothing to change to, so a count of 1
        // leaves the button disabled and a count of 2 enables it.
        const bool twoActivities = Global::CountActivities() >= 2;
        const std::pair<QPushButton *, bool> links[] = {{cmdInstChange, true},
                                                        {cmdProgChange, true},
                                                        {cmdPoolArea, twoAreas},
                                                        {cmdActivity, twoActivities}};
        for (const auto &[b, allowed] : links) {
            // The handler's name is built from the button's object name: cmdPoolArea gives
            // "cmdPoolArea_Click()". If the form has no such slot the button stays disabled, so
            // the object name and the slot must be renamed together.
            const QByteArray handler = b->objectName().toLatin1() + "_Click()";
            b->setEnabled(allowed && metaObject()->indexOfMethod(handler.constData()) >= 0);
        }
    });
    editStep([this] { setDetailLocked(cboField[1], false); });
    // Only a new class takes the class search's program; an existing one keeps its own.
    if (isNew)
        editStep([this] {
            // The program chosen there, by the key its entry keeps.
            setClassProgram(searchFilterKey("cboProgram"));
            txtProgram->setText(searchFilter("cboProgram"));
        });
    editStep([this] {
        for (QWidget *w : std::initializer_list<QWidget *>{txtDuration, cboField[4], txtField[5],
                                                           txtField[6], txtField[7], txtField[8],
                                                           txtField[9]})
            setDetailLocked(w, false);
        chkWaitingList->setEnabled(true);
        setDetailLocked(cboChargeOn, false);
    });
    editStep([this] {
        // A class that shows no instructor falls back on instructor 1. An empty list becomes {1},
        // and a list that starts with 0 has just that entry replaced, so {0, 4} becomes {1, 4}. A
        // list that starts with another id is kept and only its names box is filled.
        if (!txtInstructor->text().isEmpty())
            return;
        if (m_intInstructors.isEmpty())
            m_intInstructors = {1};
        else if (m_intInstructors[0] == 0)
            m_intInstructors[0] = 1;
        txtInstructor->setText(Global::GetInstructorName(m_intInstructors[0]));
    });
    // Comes after the program has been taken from the search, because the default charge mode and
    // price are looked up by program.
    if (isNew)
        fillNewClassDefaults();
    editStep([this] {
        // Applies to existing classes too, but only to a blank box: a date already there is kept,
        // and a blank one takes the start of the program. The end date below follows the same
        // rule.
        if (txtField[8]->text().isEmpty())
            txtField[8]->setText(
                classsave::ShortDate(imodPrograms::GetProgramStartDate(m_classProgram)));
    });
    editStep([this] {
        if (txtField[9]->text().isEmpty())
            txtField[9]->setText(classsave::ShortDate(imodPrograms::GetProgramEndDate(m_classProgram)));
    });
    editStep([this] {
        // Goes through the notes button's own permission check. cmdNotesSave is disabled
        // afterwards, whatever the unlocking did to it, because during an edit the notes are
        // written by SaveClass together with the rest of the class.
        cmdNotesEdit_Click();
        cmdNotesSave->setEnabled(false);
    });
    // Runs last, so that FixForOOE finds the fields and buttons as the steps above left them.
    if (OOE)
        editStep([this] { callOptional(this, "FixForOOE"); });
}

void frmViewClass::fillNewClassDefaults()
{
    // A starting value for the class maximum; cboField_LostFocus replaces it when the chosen level
    // has a group maximum above 0.
    editStep([this] { txtField[6]->setText(QStringLiteral("0")); });
    editStep([this] {
        // "(All)" in the search names no particular day, so the day box is then left as it is.
        // Otherwise the search's day is matched as a whole text without regard to case, and a day
        // the box does not list changes nothing.
        const QString day = searchFilter("cboDay");
        if (day == QLatin1String("(All)"))
            return;
        const int at = cboField[4]->findText(day, Qt::MatchFixedString);
        if (at >= 0)
            cboField[4]->setCurrentIndex(at);
    });
    editStep([this] {
        if (txtDuration->text().isEmpty())
            txtDuration->setText(QStringLiteral("30"));
    });
    // Declared outside the steps because the price step below needs the mode found here. A program
    // without a charge mode counts as "Enrolment" and so takes the cost of the whole program.
    QString mode;
    editStep([&] {
        mode = imodPrograms::GetProgramChargeMode(m_classProgram);
        if (mode.isEmpty())
            mode = QStringLiteral("Enrolment");
        selectChargeMode(mode);
    });
    editStep([&] {
        // Written after the mode has been selected, so a price conversion that the selection might
        // set off in cboChargeOn_Click cannot alter this price.
        const vb::Currency price = mode == QLatin1String("Enrolment")
                                       ? imodPrograms::GetProgramCost(m_classProgram)
                                       : imodPrograms::GetProgramCostPerSession(m_classProgram);
        txtField[7]->setText(price.toString());
    });
    editStep([this] {
        const QString area = searchFilter("cboPoolArea");
        // The box holds the area's id, which is what SaveClass passes on, while the label only
        // shows the name; both have to change together. A search text that is no existing area
        // leaves the choice to ShowPoolAreaName, which is handed the box itself.
        if (Global::PoolAreaExists(area)) {
            txtField[14]->setText(QString::number(Global::GetPoolAreaId(area)));
            lblPoolArea->setText(area);
        } else {
            lblPoolArea->setText(Global::ShowPoolAreaName(0, txtField[14]));
        }
    });
    editStep([this] {
        const QString activity = searchFilter("cboActivity");
        // A search text that names no existing activity falls back on the default activity, so the
        // box does not take over a mere filter entry.
        txtField[17]->setText(Global::ActivityExists(activity) ? activity
                                                               : Global::GetDefaultActivity());
    });
}

void frmViewClass::openCalendar(const QString &tag, int topTwips, QLineEdit *box)
{
    editStep([&] {
        // One calendar serves both date boxes. The tag records which of them opened it, and
        // cal_DateClick reads it to decide where the date goes, so the texts used here and there
        // must agree.
        cal->setProperty("Tag", tag);
        // Positions are in twips, 1440 to the inch: the calendar for the end date, at 2040, opens
        // 360 twips or a quarter of an inch below the one for the start date, at 1680.
        cal->move(ui::twipsToPixels(7440), ui::twipsToPixels(topTwips));
        // Text that is not a date would make the conversion fail, so the calendar then keeps the
        // day it had selected before.
        if (vb::IsDate(box->text()))
            cal->setSelectedDate(vb::CDate(box->text()).date());
        cal->show();
        cal->raise();
    });
}

void frmViewClass::btnCal1_Click()
{
    openCalendar(QStringLiteral("Start Date"), 1680, txtField[8]);
}

void frmViewClass::btnCal2_Click()
{
    openCalendar(QStringLiteral("End Date"), 2040, txtField[9]);
}

void frmViewClass::cal_DateClick(const QDate &date)
{
    editStep([&] {
        const QString tag = cal->property("Tag").toString();
        const QString text = vb::Format(date, Global::DateFormat);
        if (tag == QLatin1String("Start Date"))
            txtField[8]->setText(text);
        else if (tag == QLatin1String("End Date"))
            txtField[9]->setText(text);
    });
    // Outside the step, so the calendar closes even when the date could not be put in the box.
    // With the tag empty a further click matches neither box and writes nothing.
    cal->setProperty("Tag", QString());
    cal->hide();
}

void frmViewClass::btnCalCheck_Click()
{
    const QString day = cboField[4]->currentText();
    editStep([&] {
        // "Other" is no day that class dates could be looked up for, so the program's own start
        // and end are used. For the remaining choices both dates come from the classes of that day
        // within the program. If the start lookup fails, the step ends there and the end date is
        // left alone too.
        if (day == QLatin1String("Other")) {
            txtField[8]->setText(classsave::ShortDate(imodPrograms::GetProgramStartDate(m_classProgram)));
            txtField[9]->setText(classsave::ShortDate(imodPrograms::GetProgramEndDate(m_classProgram)));
        } else {
            txtField[8]->setText(
                classsave::ShortDate(imodPrograms::GetFirstClassDateInProgram(m_classProgram, day)));
            txtField[9]->setText(
                classsave::ShortDate(imodPrograms::GetLastClassDateInProgram(m_classProgram, day)));
        }
    });
}

void frmViewClass::cboChargeOn_Click()
{
    const QString mode = cboChargeOn->currentText();
    // Undoes the hiding done for "Payment Plan" when another mode is chosen afterwards.
    txtField[7]->show();
    // The price shown is converted once, when it is of the other kind.
    auto convert = [this](bool toProgram) {
        editStep([&] {
            const QString text = txtField[7]->text();
            // The number of sessions links the two prices. With 10 sessions, a session price of 15
            // becomes $150.00 for the program, and 150 turns back into $15.00 per session. Text
            // that is not a number, or a program with 0 sessions, leaves the price as it is, which
            // also keeps the division away from zero.
            const int sessions = imodPrograms::GetProgramNumSessions(m_classProgram);
            if (!vb::IsNumeric(text) || sessions == 0)
                return;
            const vb::Currency price = vb::CCur(text);
            const vb::Currency converted = toProgram ? price * vb::Currency(sessions)
                                                     : price / vb::Currency(sessions);
            txtField[7]->setText(vb::Format(QVariant::fromValue(converted), moneyPattern()));
        });
    };
    // Both enrolment modes price the whole program, so changing from one to the other converts
    // nothing. The caption has to be compared before it is overwritten: once it reads as the
    // program caption, a repeated click finds no session price and does not multiply again.
    if (mode == QLatin1String("Enrolment") || mode == QLatin1String("Enrolment (discount absence)")) {
        if (lblField[7]->text() == PriceSessionCaption)
            convert(true);
        lblField[7]->setText(PriceProgramCaption);
    } else if (mode == QLatin1String("Attendance")) {
        if (lblField[7]->text() == PriceProgramCaption)
            convert(false);
        lblField[7]->setText(PriceSessionCaption);
    } else if (mode == QLatin1String("Payment Plan")) {
        // This caption equals neither constant, so when the user later leaves "Payment Plan" the
        // 0.00 set here is not converted.
        lblField[7]->setText(QStringLiteral("The cost for this program will be"));
        txtField[7]->hide();
        txtField[7]->setText(QStringLiteral("0.00"));
    }
}

void frmViewClass::cboField_LostFocus(int index)
{
    // The group maximum replaces the class maximum only while the class is being edited, and then
    // also one the user typed. A group maximum of 0 or less leaves the box alone. Leaving the day
    // box refreshes the session count in view mode as well.
    if (index == 1 && cmdSave->isEnabled()) {
        editStep([this] {
            const int max = Global::GetClassGroupMax(cboField[1]->currentText());
            if (max > 0)
                txtField[6]->setText(QString::number(max));
        });
    } else if (index == 4) {
        DisplayNumberOfSessions();
    }
}

void frmViewClass::chkActive_Click()
{
    // While the class is being edited, adding students stays off whatever this box says.
    // cmdSave_Click calls this method once the window is back in view mode, and the button is
    // settled then. A class without a number cannot take students even when it is active.
    if (!cmdEdit->isEnabled())
        return;
    if (!chkActive->isChecked())
        cmdAddStudent->setEnabled(false);
    else if (!txtField[0]->text().isEmpty())
        cmdAddStudent->setEnabled(true);
}

void frmViewClass::chkWaitingList_Click()
{
    Shape1->setVisible(!chkWaitingList->isChecked());
}

// --- Saving.

namespace {

// The error being handled, as a failed save of the class.
void tellClassNotSaved()
{
    // Reads the exception now being handled, so this belongs inside a catch block, where both
    // callers have it.
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(QStringLiteral("Error #") + QString::number(e.number) +
                            QStringLiteral(" (") + e.description +
                            QStringLiteral(") occurred when saving this class. The class may "
                                           "not have saved correctly."),
                        ui::vbCritical,
                        QStringLiteral("Something went wrong while saving the class"));
}

} // namespace

void frmViewClass::cmdSave_Click()
{
    try {
        // A result of 1 means the user has already been told, or chose to cancel, and goes on
        // editing; the class list is not refreshed and the window stays in edit mode.
        if (SaveClass() == 1)
            return;
        classsearch::RefreshAfterChange();
        // Has to come before chkActive_Click, which returns at once while cmdEdit is disabled.
        showViewMode();
        if (!txtField[0]->text().isEmpty()) {
            chkActive_Click();
            cmdDelClass->setEnabled(true);
        }
        if (OOE) {
            callOptional(this, "FixForOOE");
            if (ui::Form *ooe = ui::Forms::find(QStringLiteral("frmOOE")))
                callOptional(ooe, "Load_Instructors");
        }
    } catch (...) {
        tellClassNotSaved();
    }
}

// Checks the entries, offers better dates, writes the row, reads back what is stored and then
// adjusts what enrolled students owe. It returns 0 when the class is stored and 1 when the window
// should stay in edit mode. Its own catch turns a failure into a message and a 1, so callers need
// only look at the result.
int frmViewClass::SaveClass()
{
    // Reads the controls afresh at each call. It is called once for the first checks and again
    // after the duration and dates may have been filled in, so what is written is what the window
    // shows at that moment. Both the chosen and the originally shown instructors go along, which
    // lets the save tell the user's changes from links made elsewhere.
    auto entries = [this] {
        classsave::ClassEntries e;
        e.level = cboField[1]->currentText();
        e.programId = m_classProgram;
        e.day = cboField[4]->currentText();
        e.time = txtField[5]->text();
        e.max = txtField[6]->text();
        e.cost = txtField[7]->text();
        e.startDate = txtField[8]->text();
        e.endDate = txtField[9]->text();
        e.waitingList = chkWaitingList->isChecked() ? 1 : 0;
        e.chargeMode = cboChargeOn->currentText();
        e.poolArea = txtField[14]->text();
        e.active = chkActive->isChecked() ? 1 : 0;
        e.activity = txtField[17]->text();
        e.duration = txtDuration->text();
        e.notes = txtClassNotes->toPlainText();
        e.instructorText = txtInstructor->text();
        e.instructors = m_intInstructors;
        e.shownInstructors = m_shownInstructors;
        return e;
    };
    // Returns 1 itself, so that a failed check can be told and end SaveClass in one statement.
    auto refuse = [](const classsave::Refusal &r) {
        ui::Dialogs::msgBox(r.message, ui::vbOKOnly | ui::vbExclamation, r.title);
        return 1;
    };
    try {
        if (const auto r = classsave::CheckEntries(entries()))
            return refuse(*r);
        // A blank duration is filled in, not refused. This comes after CheckEntries, so the user
        // hears of entries that stop the save first. The 30 stays in the box even if the save is
        // cancelled further down.
        if (txtDuration->text().isEmpty()) {
            ui::Dialogs::msgBox(QStringLiteral("You have not entered a duration for this class. ") +
                                    editShortApp() +
                                    QStringLiteral(" will use the default value of 30 minutes."),
                                ui::vbInformation, QStringLiteral("Blank Duration"));
            txtDuration->setText(QStringLiteral("30"));
        }
        const QString day = cboField[4]->currentText();
        // Compares both dates with the program and the chosen day. An empty question means there
        // is nothing to ask. Otherwise Cancel ends the save, No goes on with the dates as typed,
        // and Yes replaces only the date that does not fit: with a fitting start and an unfitting
        // end, the start box is left untouched.
        const classsave::DateFit fit =
            classsave::CheckDateFit(m_classProgram, day, txtField[8]->text(), txtField[9]->text());
        const QString question = classsave::DateQuestion(fit, day, editShortApp());
        if (!question.isEmpty()) {
            const int answer = ui::Dialogs::msgBox(question, ui::vbYesNoCancel | ui::vbQuestion,
                                                   QStringLiteral("Dates Need Adjustment"));
            if (answer == ui::vbCancel)
                return 1;
            if (answer == ui::vbYes) {
                if (!fit.startFits)
                    txtField[8]->setText(classsave::ShortDate(fit.proposedStart));
                if (!fit.endFits)
                    txtField[9]->setText(classsave::ShortDate(fit.proposedEnd));
            }
        }
        // Read again because the duration and dates may have changed since the first check. The
        // comparison of the two dates waits until now so that it judges the dates that will be
        // written, including proposed ones the user accepted.
        const classsave::ClassEntries e = entries();
        if (const auto r = classsave::CheckDatesDiffer(e))
            return refuse(*r);

        // The mode tells an existing class from a new one, and the number tells which row to
        // update; 0 stands for no row yet. The write is compared with what was shown only when
        // both point to an existing class.
        const bool existed = ViewClassMode->text() != QLatin1String("Add");
        const qint32 known = txtField[0]->text().isEmpty() ? 0 : classIdText();
        // The students' charge follows a price the user changed: the price box or the
        // charge mode edited (a price shown rounded and left alone stays as stored).
        const bool priceTyped =
            !m_shownClass.isSet() || m_shownClass.typedIn(QStringLiteral("Cost")).value_or(true) ||
            m_shownClass.typedIn(QStringLiteral("ChargePerSession")).value_or(true);
        qint32 saved = 0;
        // What the file held just before the write: the students' charge follows the
        // class as it was stored, also when another workstation's change is written over.
        imodClasses::ClassPricing previous;
        core::ShownWrite written = core::ShownWrite::Written;
        try {
            // A class not yet stored has no shown row to compare with, so an empty record takes
            // the place of m_shownClass.
            core::ShownRecord none;
            written = core::writeShown(existed && known != 0 ? m_shownClass : none,
                                       core::ShownAction::Save, [&] {
                                           if (existed && known != 0) {
                                               previous = classsave::PricingOf(
                                                   classsave::ShownClass(known));
                                           }
                                           saved = classsave::SaveClassRow(known, e);
                                           // The callback holds saved by reference, so it may run
                                           // only while SaveClass is still active. It is set up
                                           // after the row is written, when saved already has the
                                           // class number.
                                           core::whenShownKeptElsewhere(
                                               [&](const QVariantMap &) {
                                                   Load_Class_Record(saved);
                                               });
                                           return true;
                                       });
        } catch (const classsave::InstructorGone &g) {
            // The name comes from the window's own map, as the instructor's row has been deleted.
            // An id the map does not hold gives an empty name, and the message then leaves out the
            // quoted part.
            const QString name = m_instructorNames.value(g.instructorId);
            ui::Dialogs::msgBox(
                QStringLiteral("The instructor ") +
                    (name.isEmpty() ? QString() : QLatin1Char('"') + name + QStringLiteral("\" ")) +
                    QStringLiteral("was deleted on another workstation, so nothing was saved. "
                                   "Choose the class's instructors again; what you typed is "
                                   "still in the window."),
                ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
            return 1;
        } catch (const classsave::ChoiceGone &g) {
            // The deleted choice is named by what the window still shows, since its row can no
            // longer be read. Kind and name are then fitted into one message for all four cases; a
            // new kind needs its own case here, or the message would have no word for it.
            QString kind, name;
            switch (g.kind) {
            case classsave::ChoiceGone::Program:
                kind = QStringLiteral("program");
                name = txtProgram->text();
                break;
            case classsave::ChoiceGone::Location:
                kind = QStringLiteral("location");
                name = lblPoolArea->text();
                break;
            case classsave::ChoiceGone::DayPattern:
                kind = QStringLiteral("day pattern");
                name = cboField[4]->currentText();
                break;
            case classsave::ChoiceGone::Activity:
                kind = QStringLiteral("activity");
                name = txtField[17]->text();
                break;
            }
            ui::Dialogs::msgBox(
                QStringLiteral("The ") + kind + QLatin1Char(' ') +
                    (name.isEmpty() ? QString() : QLatin1Char('"') + name + QStringLiteral("\" ")) +
                    QStringLiteral("was deleted on another workstation, so nothing was saved. "
                                   "Choose the class's ") +
                    kind +
                    QStringLiteral(" again; what you typed is still in the window."),
                ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
            return 1;
        } catch (const classsave::InstructorLinksFailed &f) {
            ui::Dialogs::msgBox(QStringLiteral("There was an error when saving the instructors.\r\n") +
                                    editErrLine({f.number, f.description}) + QStringLiteral("\r\n") +
                                    editShortApp() +
                                    QStringLiteral(" will attempt to continue but the instructors "
                                                   "may not be saved correctly."),
                                ui::vbExclamation, QStringLiteral("Error Saving Instructors"));
            return 1;
        }
        if (written == core::ShownWrite::Gone)
            return 1; // told; still editing with what was typed
        if (written == core::ShownWrite::Reload) {
            // The class as another workstation left it, still being edited.
            Load_Class_Record(known);
            return 1;
        }
        // After the first save of a new class, the window holds no record of the row, or one with
        // another key. Reading it now gives the next save something to compare with. An existing
        // class keeps the record it has.
        if (!m_shownClass.isSet() || m_shownClass.key() != QVariant(saved))
            m_shownClass = classsave::ShownClass(saved);
        // The row exists: a later save updates it, whatever happens next. Its instructors
        // as stored now: those the user chose, with any another workstation linked meanwhile.
        txtField[0]->setText(QString::number(saved));
        // Both lists start equal again, so instructors count as changed only once the user makes
        // another choice.
        m_intInstructors = imodClasses::GetClassInstructorIds(saved);
        m_shownInstructors = m_intInstructors;
        txtInstructor->setText(imodClasses::GetClassInstructorNames(saved, false));
        // Clearing "Add" makes the next save an update of this row instead of a second new class,
        // and lets cmdNotesSave_Click write notes on their own.
        ViewClassMode->setText(QString());
        setNotesLocked(true);

        // The price as stored: a column the user left alone keeps another workstation's
        // change, and the students' charge follows only what the user changed.
        const imodClasses::ClassPricing now = classsave::PricingOf(classsave::ShownClass(saved));
        m_curLoadedCost = now.cost;
        m_intLoadedChargePerSession = now.perSession;
        // A change of price, basis, mode or sessions moves what the enrolled students owe:
        // asked about when it changes a price (what they owe up front, or one session's
        // price), brought about without a question when only the mode or the number of
        // sessions changed (their marked sessions).
        const bool sessionsChanged = previous.sessions != now.sessions;
        // Students are considered only when the user touched the price or the session count moved,
        // the class existed before, the stored pricing really differs, and somebody is enrolled. A
        // new class stops at the second test, as its previous pricing was never read.
        if ((priceTyped || sessionsChanged) && existed && !(previous == now) &&
            imodClasses::GetClassEnrolledCount(saved) > 0) {
            const QString priceQuestion =
                classsave::PriceQuestion(imodClasses::PriceChangeToAsk(previous, now));
            // An empty question means no price needs the user's consent. If the number of sessions
            // went from 10 to 12 and no question results, the students are charged anew without
            // asking. When there is a question, only Yes does so; No leaves their charges alone,
            // although the class itself is already stored with its new price.
            if (priceQuestion.isEmpty()
                    ? previous.mode != now.mode || sessionsChanged
                    : ui::Dialogs::msgBox(priceQuestion, ui::vbYesNo | ui::vbQuestion,
                                          QStringLiteral("Price Change")) == ui::vbYes)
                imodClasses::ChargeStudentsInClass(saved, previous, now);
        }
        return 0;
    } catch (...) {
        // Refused by the file (another workstation's lock, say): told, and still editing.
        tellClassNotSaved();
        return 1;
    }
}

// --- The frame.

void frmViewClass::Form_Click()
{
    // A click elsewhere closes the calendar without choosing, and both date boxes keep their text.
    if (cal->isVisible())
        cal->hide();
}

void frmViewClass::tabs_Click()
{
    Form_Click();
    const int tab = tabs->currentIndex();
    // The attendance grid is filled when its tab is opened, not along with the class, and the
    // "Loaded" tag keeps a later visit from filling it again. A class without a number has no
    // attendance to read, so the grid is cut down to one row.
    if (tab == 3 && agrd->property("Tag").toString() != QLatin1String("Loaded")) {
        editStep([this] {
            if (!txtField[0]->text().isEmpty())
                imodEnrolments::LoadAttendanceGrid(classIdText(), agrd, this,
                                                   Check2->isChecked() ? 1 : 0, -1);
            else
                agrd->setRows(1);
        });
    }
    Shape1->setVisible(tab == 0 || tab == 3);
}

void frmViewClass::Timer1_Timer()
{
    // Student lists are refreshed in view mode only, so the timer does not reload them while the
    // user is editing.
    if (cmdEdit->isEnabled())
        editStep([this] { Load_Students(); });
}

void frmViewClass::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    // The base class may already have refused the closing, in which case no question is asked. An
    // enabled cmdSave stands for an edit in progress. Answering No leaves cancel false, so the
    // window closes and the entries are dropped.
    ui::Form::onQueryUnload(reason, cancel);
    if (cancel || !cmdSave->isEnabled())
        return;
    const int answer = ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to Class #") +
                                               txtField[0]->text() + QStringLiteral("'s data?"),
                                           ui::vbYesNoCancel | ui::vbQuestion,
                                           QStringLiteral("Wait a minute"));
    if (answer == ui::vbCancel) {
        cancel = true;
    } else if (answer == ui::vbYes) {
        cmdSave_Click();
        // A save that was refused keeps the window, and what was typed, open.
        if (cmdSave->isEnabled())
            cancel = true;
    }
}

void frmViewClass::openBooking(ui::FlexGrid *grid)
{
    editStep([grid] {
        // Row 0 holds the headings and no booking. In the other rows column 0 carries the
        // booking's number, which cmdPrintConfirmation_Click relies on too, so moving that column
        // affects both.
        if (grid->gridRow() == 0)
            return;
        ui::Form *booking = ui::CreateWindowByName(QStringLiteral("frmBooking"));
        if (!booking)
            return;
        // The window is filled before it is shown. If LoadUp fails, the step ends here and no
        // empty booking appears.
        ui::callByName(booking, QStringLiteral("LoadUp"),
                       {vb::CLng(grid->textMatrix(grid->gridRow(), 0))});
        booking->showForm();
        booking->raise();
    });
}

void frmViewClass::grd_DblClick()
{
    openBooking(grd);
}

void frmViewClass::wgrd_DblClick()
{
    openBooking(wgrd);
}

void frmViewClass::Command1_Click()
{
    try {
        // Row 0 is the heading and a negative row means none is current; neither has a student to
        // bill.
        if (grd->gridRow() <= 0 || !ui::IsProcedureRegistered(InvoiceProcedure))
            return;
        const qint32 student = vb::CLng(grd->textMatrix(grd->gridRow(), 1));
        // The arguments are matched by position and not checked by the compiler, so their order
        // and types must follow the registered procedure.
        ui::CallProcedure(InvoiceProcedure,
                          {student, imodPrograms::GetProgramStartDate(m_classProgram),
                           imodPrograms::GetProgramEndDate(m_classProgram), true, m_classProgram});
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when preparing the statement.\r\n") +
                                editErrLine(e),
                            ui::vbExclamation, QStringLiteral("Error Creating Statement"));
    }
}

void frmViewClass::Command2_Click()
{
    try {
        if (grd->rowSel() == 0)
            return;
        const qint32 student = vb::CLng(grd->textMatrix(grd->gridRow(), 1));
        // Permission 3 opens the student's record directly. Without it the password window gets
        // the student number as its extra text, and the record is not opened here.
        if (Global::CurrentUserRights().Permissions(3) == 1) {
            if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
                ui::callByName(record, QStringLiteral("LoadUp"),
                               {student, QVariant::fromValue(static_cast<QObject *>(this)),
                                QString()});
                record->showForm();
            }
        } else {
            requestAuthorisation(QStringLiteral("Class Edit Student"), QString::number(student));
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred before loading up the Student "
                                           "Details screen.\r\n") +
                                editErrLine(e),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void frmViewClass::Command3_Click()
{
    editStep([this] {
        if (ui::IsProcedureRegistered(AttendanceSheetProcedure))
            ui::CallProcedure(AttendanceSheetProcedure, {classIdText()});
    });
}

void frmViewClass::txtField_LostFocus(int index)
{
    // Only the time box is checked. Blank text passes at this point, and CheckEntries sees it when
    // the class is saved. On a bad time, Yes returns the focus with the text still there to
    // correct, while No empties the box, so the unusable text does not stay behind.
    if (index != 5)
        return;
    const QString text = txtField[5]->text();
    if (text.isEmpty() || vb::IsDate(text))
        return;
    const int answer = ui::Dialogs::msgBox(
        QStringLiteral("The time you entered is not in a correct time format and cannot be "
                       "accepted. Do you want to correct it?"),
        ui::vbYesNo | ui::vbQuestion, QStringLiteral("Oops!"));
    if (answer == ui::vbYes)
        imodVista::SafeSetFocus(txtField[5]);
    else
        txtField[5]->clear();
}

bool frmViewClass::eventFilter(QObject *watched, QEvent *event)
{
    // Stands in for separate lost-focus handlers, and works only for widgets on which this filter
    // has been installed. The event is always handed on to the base class afterwards, so the
    // widgets still get their own focus and mouse handling.
    if (event->type() == QEvent::FocusOut) {
        if (watched == cboField[1])
            cboField_LostFocus(1);
        else if (watched == cboField[4])
            cboField_LostFocus(4);
        else if (watched == txtField[5])
            txtField_LostFocus(5);
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == Image2 || qobject_cast<QLineEdit *>(watched))) {
        // A line edit takes a mouse press for itself, so it would not reach the form's
        // mousePressEvent; without this, clicking into a box would leave the calendar open.
        Form_Click();
    }
    return ui::Form::eventFilter(watched, event);
}

void frmViewClass::mousePressEvent(QMouseEvent *event)
{
    Form_Click();
    ui::Form::mousePressEvent(event);
}

// --- Notes and the details slip.

void frmViewClass::cmdNotesEdit_Click()
{
    // Edit_Me comes through here as well, so a user who may edit the class but lacks the notes
    // permission is asked for authorisation on entering edit mode, and the notes are not unlocked
    // here.
    if (Global::CheckPermissionByName(Global::CurrentUserId, QStringLiteral("ClassNotes"), true) == 1)
        EditNotes();
    else
        editStep([this] { requestAuthorisation(QStringLiteral("Edit Class Notes"), QString()); });
}

void frmViewClass::EditNotes()
{
    setNotesLocked(false);
}

void frmViewClass::cmdNotesSave_Click()
{
    // A class being added has no row to hold notes yet; SaveClass takes them from the same box
    // when the class is stored.
    if (ViewClassMode->text() == QLatin1String("Add")) {
        ui::Dialogs::msgBox(QStringLiteral("You are creating a new class. You cannot save these "
                                           "notes yet. All notes that you have entered will be "
                                           "saved when you save the class."),
                            ui::vbInformation, QStringLiteral("I'm not ready yet"));
        return;
    }
    try {
        // The notes as shown are read again inside the write: notes changed, or a class
        // deleted, on another workstation meanwhile are told.
        const qint32 id = classIdText();
        const QString notes = txtClassNotes->toPlainText();
        // The comparison is narrowed to the notes, so another workstation's change to, say, the
        // price does not stand in the way of saving them.
        core::ShownRecord shown = m_shownClass.comparing({QStringLiteral("Notes")});
        switch (core::writeShown(shown, core::ShownAction::Save, [&] {
            classsave::SaveClassNotes(id, notes);
            return true;
        })) {
        // Only the notes move forward in the shown record. Taking over the whole stored row would
        // make changes from another workstation look as if this window had shown them, and the
        // next SaveClass could no longer notice them.
        case core::ShownWrite::Written:
            // The notes shown are now the ones saved; the rest stays as shown.
            m_shownClass.setShown(QStringLiteral("Notes"), shown.value(QStringLiteral("Notes")));
            break;
        case core::ShownWrite::Reload: {
            // The notes as another workstation left them.
            shown.reread();
            // The stored notes go into both the shown record and the box. Without the first, the
            // next save would report the same change again. Null notes become empty text. The
            // return skips the locking below, so the user can go on editing from the stored text.
            const QVariant stored = shown.value(QStringLiteral("Notes"));
            m_shownClass.setShown(QStringLiteral("Notes"), stored);
            txtClassNotes->setPlainText(vb::CStr(vb::Nz(stored)));
            return;
        }
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: return; // told; what was typed stays
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The notes could not be saved.\r\n") + editErrLine(e),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // Reached only after a successful write; the other outcomes return earlier and leave the notes
    // open.
    setNotesLocked(true);
}

void frmViewClass::cmdNotesPrint_Click()
{
    editStep([this] {
        if (ui::IsProcedureRegistered(NotesProcedure))
            ui::CallProcedure(NotesProcedure, {classIdText()});
    });
}

void frmViewClass::cmdPrintConfirmation_Click()
{
    if (grd->rowSel() == 0)
        return;
    const int row = grd->gridRow();
    // A waiting list booking is recognised here by its cell colour alone, pure yellow. If the grid
    // were painted in another shade, this test would let such bookings through.
    if (grd->cellBackColor(row, grd->gridCol()) == QColor(255, 255, 0)) {
        ui::Dialogs::msgBox(QStringLiteral("You cannot print Class Details Slips for waiting list "
                                           "bookings!"),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // Each piece is gathered in its own step, so one that fails leaves its default (empty text,
    // "Unknown" or booking 0) and the slip is still shown with the rest.
    QString owing, classText, dates, status = QStringLiteral("Unknown"), name;
    qint32 bookingId = 0;
    editStep([&] {
        // Joins the amount in column 8 with the class price. With $50.00 owing and $15.00 under
        // the session caption this gives "$50.00 ($15.00 per session)".
        owing = grd->textMatrix(row, 8) + QStringLiteral(" (") + txtField[7]->text() +
                (lblField[7]->text() == PriceSessionCaption ? QStringLiteral(" per session)")
                                                             : QStringLiteral(" for the program)"));
    });
    editStep([&] {
        classText = cboField[4]->currentText() + QLatin1Char(' ') + txtField[5]->text() +
                    QLatin1Char(' ') + cboField[1]->currentText();
    });
    editStep([&] { dates = txtField[8]->text() + QStringLiteral(" to ") + txtField[9]->text(); });
    editStep([&] { bookingId = vb::CLng(grd->textMatrix(row, 0)); });
    editStep([&] { name = grd->textMatrix(row, 3); });
    editStep([&] {
        // The status is not read as text but found by comparing the colour of column 3 with the
        // legend squares, so the legend and the grid must use identical colours. The first match
        // wins, and a colour that is not in the legend leaves "Unknown".
        const QColor colour = grd->cellBackColor(row, 3);
        const std::pair<ui::ColorSquare *, const char *> keys[] = {{shpConfirmed, "Confirmed"},
                                                                   {shpMoved, "Moved"},
                                                                   {shpCancelled, "Cancelled"},
                                                                   {shpTentative, "Tentative"}};
        for (const auto &[square, word] : keys)
            if (square->fillColor() == colour) {
                status = QString::fromLatin1(word);
                break;
            }
    });
    editStep([&] {
        ui::Form *slip = ui::LoadWindowByName(SlipWindow);
        if (!slip)
            return;
        slip->showForm();
        // FillPage receives its nine values by position, so a change of order here has to be
        // matched there.
        ui::callByName(slip, QStringLiteral("FillPage"),
                       {owing, classText, dates, txtInstructor->text(), name, status, bookingId,
                        txtProgram->text(), lblPoolArea->text()});
    });
}
