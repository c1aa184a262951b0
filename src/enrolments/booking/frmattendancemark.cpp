/*
 * Marks one student's attendance for a chosen date, in two stages. LoadForm fixes the student, OK
 * lists that date's bookings into lstClasses and m_listed, and a single match is marked at once
 * through the same path as a double-click. Several matches unfold the lower stage, with the date
 * and status locked so that they still belong to the listed lines. The status each booking had
 * when listed goes along with the mark, and any result but Marked lists the date again.
 */
#include "frmattendancemark.h"

#include "core/errorinfo.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "enrolments/attendance.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/buttons.h"
#include "platform/ui/color.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/twips.h"
#include "students/imodstudents.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmAttendanceMark::frmAttendanceMark()
{
    setCaption(QStringLiteral("Mark Attendance"));
    Image1 = core::NewLogoLabel(this);
    Label1 = ui::headingLabel(QStringLiteral("Mark Attendance"), this);
    Label2 = ui::sectionLabel(QStringLiteral("New Attendance Information"), this);
    lblName = new QLabel(this);
    lblName->setTextFormat(Qt::PlainText); // a name from the data file, never markup
    lblName->setObjectName(QStringLiteral("lblName"));
    DTPicker1 = new ui::DatePicker(this);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCustomFormat(QStringLiteral("dd-MMM-yyyy"));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    cmdOK = ui::namedButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), this);
    cmdEsc = ui::namedButton(QStringLiteral("Esc"), QStringLiteral("cmdEsc"), this);
    Label3 = ui::sectionLabel(QStringLiteral("Select Class"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    lstClasses = new QListWidget(this);
    lstClasses->setObjectName(QStringLiteral("lstClasses"));
    cmdOK2 = ui::namedButton(QStringLiteral("OK"), QStringLiteral("cmdOK2"), this);
    cmdEsc2 = ui::namedButton(QStringLiteral("Esc"), QStringLiteral("cmdEsc2"), this);
    // The default and cancel roles follow the stage in use. Code that shows or hides the lower
    // part must move both roles too, or they stay with the other stage's buttons.
    setDefaultButton(cmdOK);
    setCancelButton(cmdEsc);

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Student Name:"), this), 0, 0);
    fields->addWidget(lblName, 0, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Enter Session Date:"), DTPicker1, this), 1, 0);
    fields->addWidget(DTPicker1, 1, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Attendance Status:"), Combo1, this), 2, 0);
    fields->addWidget(Combo1, 2, 1);
    auto *first = new QHBoxLayout;
    first->addStretch();
    first->addWidget(cmdOK);
    first->addWidget(cmdEsc);
    auto *second = new QHBoxLayout;
    second->addStretch();
    second->addWidget(cmdOK2);
    second->addWidget(cmdEsc2);

    auto *text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addWidget(Label2);
    text->addLayout(fields);
    text->addLayout(first);
    text->addWidget(Line1);
    text->addWidget(Label3);
    text->addWidget(lstClasses, 1);
    text->addLayout(second);
    // While the lower widgets are hidden, this stretch takes up the spare height and keeps the
    // first stage at the top.
    text->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);

    connect(cmdOK, &QPushButton::clicked, this, &frmAttendanceMark::cmdOK_Click);
    connect(cmdEsc, &QPushButton::clicked, this, &frmAttendanceMark::cmdEsc_Click);
    connect(cmdOK2, &QPushButton::clicked, this, &frmAttendanceMark::cmdOK2_Click);
    connect(cmdEsc2, &QPushButton::clicked, this, &frmAttendanceMark::cmdEsc2_Click);
    connect(lstClasses, &QListWidget::itemDoubleClicked, this,
            &frmAttendanceMark::lstClasses_DblClick);
    ShowBottom(false);
    setStageHeight(FirstStageHeight);
}

void frmAttendanceMark::onLoad()
{
    // The one status offered here; its text goes as it stands to MarkAttendanceOnDate.
    Combo1->addItem(imodEnrolments::AttendanceStatus::Attended);
    Combo1->setCurrentIndex(0);
    // The logo and the placement are cosmetic. Each has its own try, so a failure in one neither
    // stops the other nor the opening of the window.
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
}

// Fixes width and height together, so the user cannot drag the window open to the second stage.
void frmAttendanceMark::setStageHeight(int twips)
{
    setFixedSize(ui::twipsToPixels(WindowWidth), ui::twipsToPixels(twips));
}

// Has to run before OK is used: the id kept here is the student for whom bookings are listed and
// marked, and it is 0 until then. No booking is read yet.
void frmAttendanceMark::LoadForm(qint32 intSID)
{
    load();
    m_studentId = intSID;
    lblName->setText(imodStudents::GetStudentName(intSID));
    DTPicker1->setDate(QDate::currentDate());
    setStageHeight(FirstStageHeight);
}

// Changes visibility alone. The height and the default and cancel buttons are the caller's to
// switch along with it.
void frmAttendanceMark::ShowBottom(bool show)
{
    // The casts give the braced list one element type; pointers to different widget classes would
    // not deduce to a common one.
    for (QWidget *w : {static_cast<QWidget *>(Label3), static_cast<QWidget *>(Line1),
                       static_cast<QWidget *>(lstClasses), static_cast<QWidget *>(cmdOK2),
                       static_cast<QWidget *>(cmdEsc2)})
        w->setVisible(show);
}

// Called from catch blocks, while the exception that currentError describes is still being
// handled.
void frmAttendanceMark::showError()
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(QStringLiteral("The attendance could not be recorded.\r\nErr#") +
                            QString::number(e.number) + QStringLiteral(" - ") + e.description,
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

void frmAttendanceMark::cmdOK_Click()
{
    listBookings(true);
}

// OK passes true; a refused mark passes false, so that a booking still on the date waits for the
// user's decision. With one booking found, true marks row 0 at once, while false falls through to
// the last branch and opens the second stage.
void frmAttendanceMark::listBookings(bool markTheOnlyOne)
{
    int count = 0;
    try {
        // With an empty time Qt uses midnight, so the bare date is passed. The call fills both the
        // list and the statuses in m_listed.
        count = imodEnrolments::ListBookingsOnDate(m_studentId, QDateTime(DTPicker1->date(), {}),
                                                   lstClasses, &m_listed);
    } catch (...) {
        showError();
        return;
    }
    if (count == 0 && markTheOnlyOne) {
        ui::Dialogs::msgBox(QStringLiteral("There are no sessions for this student matching the "
                                           "date you have chosen."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    } else if (count == 0) {
        ShowBottom(false);
        setStageHeight(FirstStageHeight);
        setDefaultButton(cmdOK);
        setCancelButton(cmdEsc);
    } else if (count == 1 && markTheOnlyOne) {
        // lstClasses_DblClick works on the current row, so the row is chosen first.
        lstClasses->setCurrentRow(0);
        lstClasses_DblClick();
    } else {
        // The lines and the statuses in m_listed were read for this date. Changing the date now
        // would mark a booking against a day it was not listed for, so both inputs are locked.
        Combo1->setEnabled(false);
        QPalette p = Combo1->palette();
        p.setColor(QPalette::Button, ui::fromVbColor(0x8000000FLL));
        p.setColor(QPalette::Base, ui::fromVbColor(0x8000000FLL));
        Combo1->setPalette(p);
        DTPicker1->setEnabled(false);
        setStageHeight(SecondStageHeight);
        setDefaultButton(cmdOK2);
        setCancelButton(cmdEsc2);
        ShowBottom(true);
    }
}

void frmAttendanceMark::cmdEsc_Click()
{
    unload();
}

// A Qt list can have a current row that is not selected, so both are tested; without a selected
// line OK does nothing.
void frmAttendanceMark::cmdOK2_Click()
{
    if (lstClasses->currentRow() >= 0 && lstClasses->currentItem()->isSelected())
        lstClasses_DblClick();
}

void frmAttendanceMark::cmdEsc2_Click()
{
    // The date and status stay locked: OK lists the same date again. The second
    // stage is out of sight at the first stage's height.
    ShowBottom(false);
    setStageHeight(FirstStageHeight);
    setDefaultButton(cmdOK);
    setCancelButton(cmdEsc);
}

// Serves the double-click, the second OK and the single match alike, so each way of marking has
// the same checks and messages.
void frmAttendanceMark::lstClasses_DblClick()
{
    const int row = lstClasses->currentRow();
    if (row < 0)
        return;
    // The booking is found by the key its line keeps, never by the text.
    const qint32 bookingId = core::listItemData(lstClasses, row);
    const QString line = lstClasses->item(row)->text();
    imodEnrolments::DateMark done = imodEnrolments::DateMark::Marked;
    try {
        // Passes the status the booking had when it was listed, which lets a booking changed since
        // then be refused instead of overwritten. An id missing from the hash gives an empty
        // string.
        done = imodEnrolments::MarkAttendanceOnDate(
            bookingId, m_studentId, QDateTime(DTPicker1->date(), {}), Combo1->currentText(),
            m_listed.value(bookingId));
    } catch (...) {
        showError();
        return;
    }
    if (done != imodEnrolments::DateMark::Marked) {
        // Nothing was written: told, and the bookings of the date listed as they are now.
        if (done == imodEnrolments::DateMark::Gone)
            core::TellListEntryGone(QStringLiteral("booking"), line);
        else
            ui::Dialogs::msgBox(imodEnrolments::BookingsChangedSinceListedText({line}),
                                ui::vbExclamation, QStringLiteral("Oops!"));
        listBookings(false);
        return;
    }
    ui::Dialogs::msgBox(QStringLiteral("Attendance recorded successfully!"), ui::vbInformation,
                        QStringLiteral("Success!"));
    ShowBottom(false);
    unload();
}
