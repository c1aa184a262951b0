/*
 * Lets the user pick a program, edit the details of its copy and start the copying, which
 * programcopy carries out. Choosing a program reads its row and unlocks the boxes; leaving an
 * edited price box has programcopy work out the amounts again; Save checks the entries, deals with
 * copies left unfinished and only then copies. The boxes are known by number throughout: 1 the
 * name, 5 and 7 the dates, 8 the weeks, 3 the full cost and 15 the cost per session, the same
 * numbers their values have in the Programs row. A box's tag holds whether its price still has to
 * be recalculated.
 */
#include "frmprogcopy.h"

#include "platform/ui/boxtext.h"
#include "platform/ui/events.h"
#include "platform/ui/buttons.h"
#include "platform/ui/calendar.h"
#include "platform/ui/labels.h"
#include "programcopy.h"

#include "classes/classsearch.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "platform/jet/recordset.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/longaction.h"
#include "platform/ui/tag.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "platform/ui/windowregistry.h"
#include "timetable/programs.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tag of a price box the user has typed in since the last recalculation. Leaving a box without
// it changes no amount.
const QString changedMark = QStringLiteral("Changed");
// The full cost, the cost per session and the weeks: the boxes whose typing is tracked.
// txtField_LostFocus tests for the same three numbers, so the two must change together.
const int priceBoxes[] = {3, 15, 8};

void oops(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Oops!"));
}

// The description goes in last, so that a percent sign and digit inside it is not taken for a
// place to fill.
QString errorLine(const core::ErrorInfo &error)
{
    return QStringLiteral("Err#%1 - %2.").arg(error.number).arg(error.description);
}

// Dates are shown in the short date form, which the boxes are read back in.
QString dateText(const QVariant &date)
{
    return vb::Format(date, QStringLiteral("Short Date"));
}

// Drawn in code, so the buttons need no picture file: a white page with a red band and three rows
// of marks for the days.
QPixmap calendarPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(200, 40, 40));
    for (int row = 0; row < 3; ++row) {
        // The marks start at 3, 6, 9 and 12 and are 2 wide, so the last ends at 13, just inside
        // the page's right edge at 14.
        for (int col = 0; col < 4; ++col)
            p.fillRect(3 + col * 3, 7 + row * 2, 2, 1, QColor(80, 80, 80));
    }
    return picture;
}

} // namespace

// Builds the controls, joins their signals and ends in clearFields, so the window opens as it
// looks with no program chosen. clearFields touches the boxes, the buttons and the calendar, so it
// must come after all of them are made.
frmProgCopy::frmProgCopy()
{
    setObjectName(QStringLiteral("frmProgCopy"));
    setCaption(QStringLiteral("Copy Program"));

    // Only the empty label is made here; onLoad puts the logo in it.
    Image1 = core::NewLogoLabel(this);

    auto *intro = new QVBoxLayout;
    intro->addWidget(ui::headingLabel(QStringLiteral("Copy Program"), this));
    for (const char *text :
         {"This utility will copy one program to another (including classes).",
          "You can also either have Ovix copy these classes without students (blank) or copy all "
          "Tentative, Confirmed or Waiting List students to the new class and re-enrol them."}) {
        auto *label = new QLabel(QString::fromLatin1(text), this);
        label->setWordWrap(true);
        intro->addWidget(label);
    }
    intro->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(intro, 1);

    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    cboProgram->setMinimumWidth(260);

    // The number of each box and the longest text it takes. A length of 0 means no limit and marks
    // the box as one whose text is not stored as text.
    const struct
    {
        int index;
        int maxLength;
    } boxes[] = {{1, 50}, {5, 0}, {7, 0}, {8, 0}, {3, 0}, {15, 0}};
    for (const auto &b : boxes) {
        QLineEdit *box = txtField.add(b.index, new QLineEdit(this));
        if (b.maxLength > 0)
            box->setMaxLength(b.maxLength);
        else
            ui::markNotSavedAsText({box}); // a date, a number or an amount
        // Brings the box's FocusOut to eventFilter, which is how a price is recalculated when the
        // user leaves it.
        box->installEventFilter(this);
    }
    const QPixmap picture = calendarPicture();
    btnCal1 = new QToolButton(this);
    btnCal1->setObjectName(QStringLiteral("btnCal1"));
    btnCal2 = new QToolButton(this);
    btnCal2->setObjectName(QStringLiteral("btnCal2"));
    for (QToolButton *b : {btnCal1, btnCal2}) {
        b->setIcon(picture);
        b->setToolTip(QStringLiteral("Choose the date from a calendar"));
        b->setAccessibleName(b->toolTip()); // a screen reader names the picture
    }
    auto withButton = [](QLineEdit *box, QToolButton *button) {
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(button);
        return row;
    };
    auto *details = new QFormLayout;
    details->addRow(ui::sectionLabel(QStringLiteral("Choose a Program to Copy"), this));
    details->addRow(QStringLiteral("Program:"), cboProgram);
    details->addItem(new QSpacerItem(0, 6));
    details->addRow(ui::sectionLabel(QStringLiteral("Enter Details About the New Program"), this));
    details->addRow(QStringLiteral("Name:"), txtField[1]);
    details->addRow(ui::boxLabel(QStringLiteral("Start Date:"), txtField[5], this),
                    withButton(txtField[5], btnCal1));
    details->addRow(ui::boxLabel(QStringLiteral("End Date:"), txtField[7], this),
                    withButton(txtField[7], btnCal2));
    details->addRow(QStringLiteral("Number of Weeks:"), txtField[8]);

    auto *costFrame = new QGroupBox(QStringLiteral("Cost + Charges"), this);
    costFrame->setObjectName(QStringLiteral("fraCost"));
    chkPSession = new QCheckBox(QStringLiteral("Charge per session"), costFrame);
    chkPSession->setObjectName(QStringLiteral("chkPSession"));
    // For show only: nothing here enables it. cboProgram_Click sets it from the chosen program,
    // and a change of the weeks is recalculated according to it.
    chkPSession->setEnabled(false);
    auto *costs = new QFormLayout(costFrame);
    costs->addRow(QStringLiteral("Cost for Full Program:"), txtField[3]);
    costs->addRow(QStringLiteral("Cost per session:"), txtField[15]);
    costs->addRow(QString(), chkPSession);

    auto *copyFrame = new QGroupBox(QStringLiteral("Copy Students?"), this);
    copyFrame->setObjectName(QStringLiteral("fraCopy"));
    chkCopyStudents = new QCheckBox(QStringLiteral("Copy Students to the New Classes"), copyFrame);
    chkCopyStudents->setObjectName(QStringLiteral("chkCopyStudents"));
    chkCopyWaitList = new QCheckBox(QStringLiteral("Copy Waiting Lists"), copyFrame);
    chkCopyWaitList->setObjectName(QStringLiteral("chkCopyWaitList"));
    auto *copies = new QVBoxLayout(copyFrame);
    copies->addWidget(chkCopyStudents);
    copies->addWidget(chkCopyWaitList);
    copies->addStretch();

    auto *frames = new QHBoxLayout;
    frames->addWidget(costFrame, 1);
    frames->addWidget(copyFrame, 1);

    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(details);
    layout->addLayout(frames);
    layout->addLayout(buttons);

    // The calendar floats over the window, hidden until a calendar button opens it.
    cal = ui::newCalendar(this);
    // It belongs to no layout, so showCalendar has to size and place it each time.
    cal->setObjectName(QStringLiteral("cal"));
    cal->setAutoFillBackground(true);
    cal->hide();

    resize(560, 500);

    // This signal also comes when code moves the choice, not only the user, which is why
    // LoadProgramList blocks it.
    connect(cboProgram, &QComboBox::currentIndexChanged, this, [this] { cboProgram_Click(); });
    // textEdited comes from typing and not from setText, so filling the boxes or writing
    // recalculated amounts does not mark them as changed.
    for (int i : priceBoxes)
        connect(txtField[i], &QLineEdit::textEdited, this, [this, i] { txtField_Change(i); });
    connect(btnCal1, &QToolButton::clicked, this, &frmProgCopy::btnCal1_Click);
    connect(btnCal2, &QToolButton::clicked, this, &frmProgCopy::btnCal2_Click);
    // clicked comes from the user's click alone; the date that showCalendar selects beforehand is
    // not taken as an answer.
    connect(cal, &QCalendarWidget::clicked, this, &frmProgCopy::cal_Click);
    connect(chkCopyStudents, &QCheckBox::clicked, this, &frmProgCopy::chkCopyStudents_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmProgCopy::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmProgCopy::cmdClose_Click);

    clearFields();
}

// The logo and the list come first, and a failure of either still leaves the window open, so that
// unfinished copies can be offered even then.
void frmProgCopy::onLoad()
{
    core::PlaceOnMainWindow(this);
    try {
        core::ShowClassSearchLogo(Image1);
        LoadProgramList();
    } catch (...) {
        // Opening goes on with whatever could be shown.
    }
    // A copy left unfinished is offered to be finished or removed before another is made.
    ui::LongAction action(this);
    // When the action cannot start, the offer is skipped here; cmdOK_Click makes it again before
    // it copies anything.
    if (action.started())
        OfferUnfinishedCopies();
}

// Each copy the file holds unfinished (stopped by a failure whose undoing was refused,
// or by the end of the program or the computer) is told, and finished or removed as the
// user answers. Gives whether there was any, read or not.
bool frmProgCopy::OfferUnfinishedCopies()
{
    QList<programcopy::Unfinished> copies;
    try {
        copies = programcopy::UnfinishedCopies();
    } catch (...) {
        oops(QStringLiteral("The unfinished program copies could not be read.\r\n") +
             errorLine(core::currentError()));
        // Counts as "there was one": cmdOK_Click stops on it, so no new copy is made while it is
        // unknown whether an older one is unfinished.
        return true;
    }
    // Set once a copy is answered with Yes or No, and decides whether the lists are read again at
    // the end.
    bool changed = false;
    for (const programcopy::Unfinished &copy : copies) {
        const int answer = ui::Dialogs::msgBox(
            QStringLiteral("The copy of the program \"%1\" into the new program \"%2\" was not "
                           "finished: %3 of its %4 classes have been copied, the last on %5.\r\n\r\n"
                           "Click Yes to finish the copy, No to remove the new program, or Cancel "
                           "to leave it as it is for now.")
                .arg(copy.sourceName, copy.name)
                .arg(copy.classesDone)
                .arg(copy.classes)
                .arg(vb::Format(copy.lastWritten, QStringLiteral("General Date"))),
            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Copy Program"));
        // Leaves this copy alone and goes on to the next one; it is offered again at the next
        // opening or Save.
        if (answer == ui::vbCancel)
            continue;
        // Set before the attempt, because even a failed finish or removal may have changed what
        // the file holds.
        changed = true;
        ui::Hourglass::show();
        QString told;
        // A failure, or a removal that left part of the copy, is told as a warning.
        bool whole = false;
        if (answer == ui::vbYes) {
            // How finishing went is read from the outcome, while a failed removal is caught as an
            // exception below. Only the stage Done counts as whole; a copy that owes credits has
            // had its error told already, so its text leaves the error out.
            const programcopy::CopyOutcome outcome = programcopy::FinishCopy(copy.programId);
            whole = outcome.stage == programcopy::CopyOutcome::Stage::Done;
            if (whole)
                told = QStringLiteral("The copy into the program \"%1\" has been finished.")
                           .arg(copy.name);
            else if (outcome.creditsOwed)
                told = programcopy::CreditsOwedText(copy.name); // the error was told
            else
                told = QStringLiteral("An error occurred when finishing the copy.\r\n") +
                       errorLine(outcome.error) +
                       (outcome.takenOver
                            ? QString()
                            : QStringLiteral("\r\nThe new program \"%1\" is still unfinished.")
                                  .arg(copy.name));
        } else {
            try {
                // False means that classes with other workstations' bookings remain: no error, but
                // told with the warning sign because whole stays false.
                whole = programcopy::RemoveCopy(copy.programId);
                told =
                    whole
                        ? QStringLiteral("The new program \"%1\" has been removed.").arg(copy.name)
                        : QStringLiteral("The new program \"%1\" has been removed but for the "
                                         "classes holding bookings that other workstations "
                                         "have added, paid or marked since: those remain.")
                              .arg(copy.name);
            } catch (const programcopy::CopyTakenOver &) {
                // When the copy was taken over, the text does not claim that the program is still
                // unfinished, just as the takenOver outcome of a finish leaves that sentence out.
                told = QStringLiteral("An error occurred when removing the new program.\r\n") +
                       errorLine(core::currentError());
            } catch (...) {
                told = QStringLiteral("An error occurred when removing the new program.\r\n") +
                       errorLine(core::currentError()) +
                       QStringLiteral("\r\nThe new program \"%1\" is still unfinished.")
                           .arg(copy.name);
            }
        }
        // The ordinary pointer is back before the message box waits for the user.
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(told, ui::vbOKOnly | (whole ? ui::vbInformation : ui::vbExclamation),
                            QStringLiteral("Copy Program"));
    }
    if (changed) {
        // The result has been told by now, so a list that cannot be refilled is passed over in
        // silence and the class search is still refreshed.
        try {
            LoadProgramList();
            classsearch::CallMain(QStringLiteral("Load_Program_List"));
        } catch (...) {
        }
        classsearch::RefreshAfterChange();
    }
    // True even when every copy was left with Cancel, so a Save that led here does not go on to
    // copy.
    return !copies.isEmpty();
}

void frmProgCopy::LoadProgramList()
{
    // Filling the list and taking the choice away would otherwise run cboProgram_Click, which
    // itself calls this method when the chosen program is gone.
    const QSignalBlocker quiet(cboProgram);
    imodPrograms::FillProgramCombo(cboProgram, false);
    cboProgram->setCurrentIndex(-1);
}

// Read-only rather than disabled: the text can still be selected, and code can still write a
// recalculated amount into it. The background colour shows the user which boxes are open.
void frmProgCopy::SetFieldLocked(QLineEdit *box, bool locked)
{
    box->setReadOnly(locked);
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base,
                     locked ? palette().color(QPalette::Window) : ui::fromVbColor(0x80000005));
    box->setPalette(colours);
}

// No program chosen: empty, read-only boxes and nothing to save.
void frmProgCopy::clearFields()
{
    for (QLineEdit *box : txtField) {
        box->clear();
        // A mark left from the program chosen before would otherwise recalculate the new program's
        // amounts when the box is left.
        ui::setTag(box, QString());
        SetFieldLocked(box, true);
    }
    chkPSession->setChecked(false);
    // Only disabled: the ticks of the two copy boxes are kept, so they still stand when another
    // program is chosen.
    for (QWidget *w : std::initializer_list<QWidget *>{cmdOK, btnCal1, btnCal2, chkCopyStudents,
                                                       chkCopyWaitList})
        w->setEnabled(false);
    cal->hide();
    // -1 means that no box is waiting for a date.
    m_calendarBox = -1;
}

// Clears first and unlocks last, so that each early return (no choice, a deleted program, a failed
// read) leaves empty, locked boxes and Save off.
void frmProgCopy::cboProgram_Click()
{
    const int index = cboProgram->currentIndex();
    clearFields();
    if (index < 0)
        return;
    const qint32 programId = core::listItemData(cboProgram, index);
    bool perSession = false;
    try {
        // Read afresh from the file, because the list may be older than a change or deletion made
        // on another workstation.
        auto rs = irecObjectCode::OpenRecordset(
            QStringLiteral("SELECT * FROM Programs WHERE ProgramID=%1;").arg(programId));
        if (rs->eof()) {
            oops(QStringLiteral("This program no longer exists: it may have been deleted on "
                                "another computer. Please choose another program."));
            LoadProgramList();
            return;
        }
        txtField[1]->setText(vb::Format(rs->value(1)));
        txtField[5]->setText(dateText(rs->value(5)));
        txtField[7]->setText(dateText(rs->value(7)));
        txtField[8]->setText(vb::Format(rs->value(8)));
        txtField[15]->setText(programcopy::FormatAmount(rs->value(15)));
        txtField[3]->setText(programcopy::FormatAmount(rs->value(3)));
        // An empty column counts as 0, and only the value 1 means charging per session.
        perSession = vb::CLng(vb::Nz(rs->value(16), 0)) == 1;
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        // The read may have failed half way; this empties the boxes already filled, so that no
        // mixture of values stays on show.
        clearFields();
        oops(QStringLiteral("The program could not be read.\r\n") + errorLine(error));
        return;
    }
    chkPSession->setChecked(perSession);
    for (int i : {1, 5, 7, 8})
        SetFieldLocked(txtField[i], false);
    // Just one of the two prices is open. With charging per session box 15 can be typed in and box
    // 3 is locked; otherwise it is the other way round. The locked one follows by recalculation.
    SetFieldLocked(txtField[15], !perSession);
    SetFieldLocked(txtField[3], perSession);
    for (QWidget *w : std::initializer_list<QWidget *>{chkCopyStudents, cmdOK, btnCal1, btnCal2})
        w->setEnabled(true);
    // Waiting lists can be chosen only along with the students, here as in chkCopyStudents_Click;
    // the students' tick may stand from the program chosen before.
    chkCopyWaitList->setEnabled(chkCopyStudents->isChecked());
}

void frmProgCopy::txtField_Change(int index)
{
    if (txtField.contains(index) && !txtField[index]->isReadOnly())
        ui::setTag(txtField[index], changedMark);
}

// Recalculates once for each edit. Typing in box 15 marks it; leaving it runs FromPerSession, both
// amounts are written back and the mark is removed, so that leaving it again does nothing.
void frmProgCopy::txtField_LostFocus(int index)
{
    if (index != 3 && index != 15 && index != 8)
        return;
    if (ui::tag(txtField[index]) != changedMark)
        return;
    // The three texts go in together and the chosen function changes them in place. The weeks are
    // only an input: box 8 is not written back.
    programcopy::Prices prices{txtField[3]->text(), txtField[15]->text(), txtField[8]->text()};
    if (index == 3)
        programcopy::FromFullCost(prices);
    else if (index == 15)
        programcopy::FromPerSession(prices);
    else
        programcopy::FromSessions(prices, chkPSession->isChecked());
    txtField[3]->setText(prices.cost);
    txtField[15]->setText(prices.perSession);
    ui::setTag(txtField[index], QString());
}

bool frmProgCopy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Both tests are needed: the number must be a real one, and the object must carry the name
        // shared by the boxes of txtField, since other controls could have a number too.
        const int index = ui::controlIndex(watched);
        if (index >= 0 && watched->objectName() == txtField.name())
            txtField_LostFocus(index);
    }
    // The event is passed on rather than swallowed, because the box needs its own FocusOut to end
    // editing properly.
    return ui::Form::eventFilter(watched, event);
}

// A click on the bare window closes the calendar without choosing a date.
void frmProgCopy::mousePressEvent(QMouseEvent *event)
{
    cal->hide();
    ui::Form::mousePressEvent(event);
}

void frmProgCopy::showCalendar(QToolButton *button, int box)
{
    m_calendarBox = box;
    const QString text = txtField[box]->text();
    // A text that is no date leaves the calendar on the day it had selected before.
    if (vb::IsDate(text))
        cal->setSelectedDate(vb::CDate(text).date());
    cal->resize(cal->sizeHint());
    // Starts from the button's lower right corner, in the window's coordinates, since the calendar
    // is a child of the window and not of the button.
    QPoint at = button->mapTo(this, QPoint(button->width(), button->height()));
    // Lines up the calendar's right edge with the button's and keeps it inside the window. With a
    // corner at 540, a calendar 250 wide goes to 290; in a window 560 wide it could go no further
    // right than 310. The inner qMax keeps the upper limit from falling below 0 when the calendar
    // is the larger.
    at.setX(qBound(0, at.x() - cal->width(), qMax(0, width() - cal->width())));
    at.setY(qBound(0, at.y(), qMax(0, height() - cal->height())));
    cal->move(at);
    cal->show();
    // Puts it above the controls it covers, or they could hide it and take its clicks.
    cal->raise();
}

void frmProgCopy::btnCal1_Click()
{
    showCalendar(btnCal1, 5);
}

void frmProgCopy::btnCal2_Click()
{
    showCalendar(btnCal2, 7);
}

void frmProgCopy::cal_Click(const QDate &date)
{
    // The date is written in the same short form as the one read from the file, so showCalendar
    // can read it back.
    if (m_calendarBox >= 0)
        txtField[m_calendarBox]->setText(dateText(date));
    m_calendarBox = -1;
    cal->hide();
}

void frmProgCopy::chkCopyStudents_Click()
{
    chkCopyWaitList->setEnabled(chkCopyStudents->isChecked());
}

// Nothing is written until the entries have passed the check and no unfinished copy is waiting.
// The outcome then decides the message, and whether the window stays open with its entries (a
// failure) or closes (success).
void frmProgCopy::cmdOK_Click()
{
    // The guard is up before any event is let through: a second press already queued
    // (a double click over a slow share) finds Save off and the copy running.
    ui::LongAction action(this);
    if (!action.started())
        return;
    // The ticks and entries are read before any message box or waiting event is handled, so the
    // copy is made from what stood there when Save was pressed.
    const bool copyStudents = chkCopyStudents->isChecked();
    const bool copyWaiting = chkCopyWaitList->isChecked();
    const int index = cboProgram->currentIndex();
    if (index < 0)
        return;
    // Filled by position: name, start, end, weeks, full cost, cost per session. All are texts, so
    // two swapped ones would still compile.
    const programcopy::Entries entries{txtField[1]->text(), txtField[5]->text(),
                                       txtField[7]->text(), txtField[8]->text(),
                                       txtField[3]->text(), txtField[15]->text()};
    QString refusal;
    try {
        // An empty answer lets the copy go on. A check that fails with an error is turned into a
        // refusal too, so that unchecked entries are not copied.
        refusal = programcopy::CheckEntries(entries);
    } catch (...) {
        refusal = QStringLiteral("The programs could not be read, so the new program was not "
                                 "created.\r\n") +
                  errorLine(core::currentError());
    }
    if (!refusal.isEmpty()) {
        // A name in use may be that of a copy left unfinished: that is offered first.
        if (refusal == programcopy::NameInUseText(entries.name) && OfferUnfinishedCopies())
            return;
        oops(refusal);
        return;
    }
    const qint32 sourceId = core::listItemData(cboProgram, index);
    // A copy left unfinished is dealt with first; Save then makes the new copy when pressed
    // again, so that a finished one is not made a second time.
    if (OfferUnfinishedCopies())
        return;

    // Lets the window redraw before the copy keeps it busy; a second press handled here is stopped
    // by the guard above.
    ui::doEvents();
    ui::Hourglass::show();
    // The pointer becomes null if the loading window is destroyed meanwhile, so it is tested
    // before each use; the copy runs without the window as well.
    QPointer<ui::Form> loading = shell::LoadWindowByName(QStringLiteral("frmLoading"));
    auto say = [&loading](const QString &text) {
        if (!loading)
            return;
        if (auto *label = loading->findChild<QLabel *>(QStringLiteral("Label1"))) {
            label->setText(text);
            // setText alone only asks for a later redraw, which would have to wait for the event
            // loop; this paints the new text at once.
            label->repaint();
        }
    };
    if (loading)
        loading->showForm();
    say(QStringLiteral("Creating Program..."));

    // The new program, its classes, instructors, bookings and charges are kept
    // together or not at all: a copy that stops part way is undone.
    const programcopy::CopyOutcome outcome =
        programcopy::CopyProgram(sourceId, entries, copyStudents, copyWaiting,
                                 [&say] { say(QStringLiteral("Copying Classes & Bookings...")); });

    // The hourglass and the loading window go before any result is told, so that neither stands in
    // the way of the messages below.
    ui::Hourglass::reset();
    if (loading)
        loading->unload();
    // The new program was not made, so there is nothing to refresh; the entries stay for another
    // try.
    if (outcome.stage == programcopy::CopyOutcome::Stage::Creating) {
        oops(QStringLiteral("An error occurred when creating the new program.\r\n") +
             errorLine(outcome.error) + QStringLiteral("\r\nThe copying process cannot continue."));
        oops(QStringLiteral("The program was not created."));
        return;
    }
    // Tested before the Copying stage, whose message would tell the same error a second time.
    if (outcome.creditsOwed) {
        // The error was told when it came; what was copied stays, to be finished.
        oops(programcopy::CreditsOwedText(entries.name));
        classsearch::RefreshAfterChange();
        return;
    }
    // The ending of the message depends on what is left, in this order: taken over, the error
    // alone; undone, nothing remains; unfinished, the copy can be finished or removed here;
    // otherwise the part copied must be deleted by hand.
    if (outcome.stage == programcopy::CopyOutcome::Stage::Copying) {
        oops(QStringLiteral("An error occurred when copying the classes and bookings.\r\n") +
             errorLine(outcome.error) +
             (outcome.takenOver ? QString()
              : outcome.undone
                  ? QStringLiteral("\r\nNothing has been copied and the new program was not "
                                   "created.")
              : outcome.unfinished
                  ? QStringLiteral("\r\nThe new program \"") + entries.name +
                        QStringLiteral("\" could not be removed again and holds only part of "
                                       "the copy: open Copy Program again to finish or remove "
                                       "it.")
                  : QStringLiteral("\r\nThe new program \"") + entries.name +
                        QStringLiteral("\" could not be removed again and holds only part of "
                                       "the copy: delete it before copying again.")));
        // After an undone copy the file holds nothing new, so the class search needs no refresh.
        if (!outcome.undone)
            classsearch::RefreshAfterChange();
        return;
    }

    ui::Dialogs::msgBox(
        QStringLiteral("The Program has been copied and created successfully.\r\n\r\nWe recommend "
                       "that you use the backup screen to compact and speed up your data file as "
                       "a large amount of data has been copied. To do this, simply close ") +
            Global::CentreSettings().ShortAppName() +
            QStringLiteral(" and run the backup. Once this is complete, you can re-open your data "
                           "file."),
        ui::vbOKOnly | ui::vbInformation, QStringLiteral("Yay!"));
    unload();
    // The copy is saved and reported: the class search's own troubles stay its own.
    try {
        // The class search keeps a program list of its own, which has to be loaded again to offer
        // the new program.
        classsearch::CallMain(QStringLiteral("Load_Program_List"));
    } catch (...) {
    }
    classsearch::RefreshAfterChange();
}

// Closes without asking: the entries exist only in the boxes until Save is pressed.
void frmProgCopy::cmdClose_Click()
{
    unload();
}
