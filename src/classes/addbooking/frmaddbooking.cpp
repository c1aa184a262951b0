/*
 * Lets the user pick a student and adds that student to a class, a catch-up session, a waiting
 * list or a pre-enrolment list. The constructor builds the controls for all these uses, and LoadUp
 * then stores the class, program, user and mode (1 to 4) and shows what that mode needs. Finish
 * and a double-click in the list both reach finish(), which writes a pre-enrolment itself and
 * passes the other modes to BookNow as a request. LoadUp has to come before that, since finish()
 * and the date preview work from the members it sets.
 */
#include "frmaddbooking.h"

#include "access/permissions.h"
#include "addbooking.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imodvista.h"
#include "core/listfillers.h"
#include "core/workingwindow.h"
#include "enrolments/enrolling.h"
#include "enrolments/preenrol.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/labels.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The list's height with the session frame hidden and shown.
constexpr int ListTwipsAlone = 3495;
// 975 twips less than the list alone, which makes room for the frame under it.
constexpr int ListTwipsWithFrame = 2520;

} // namespace

frmAddBooking::frmAddBooking()
{
    setObjectName(QStringLiteral("frmAddBooking"));
    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Add Student to Class"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label1 = ui::wrappedLabel(QStringLiteral("Simply locate the student you wish to add to this "
                                             "class from the list below. If the student you wish "
                                             "to add doesn't appear in the list, click New Student "
                                             "to create them."),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));
    optLF = new QRadioButton(QStringLiteral("Smith, John"), this);
    optLF->setObjectName(QStringLiteral("optLF"));
    // Chosen from the start, so the first fill lists the students last name first.
    optLF->setChecked(true);
    optFL = new QRadioButton(QStringLiteral("John Smith"), this);
    optFL->setObjectName(QStringLiteral("optFL"));
    cbo = new ui::SimpleCombo(this);
    cbo->setObjectName(QStringLiteral("cbo"));
    ui::markNotSavedAsText({cbo});
    Label9 = ui::boxLabel(QStringLiteral("Choose a Student from the list:"), cbo, this);
    Label9->setObjectName(QStringLiteral("Label9"));
    lblStatus = new QLabel(QStringLiteral("Searching"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdAddStudent = ui::namedButton(QStringLiteral("New Student"), QStringLiteral("cmdAddStudent"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit Student"), QStringLiteral("cmdEdit"), this);
    cmdNext = ui::namedButton(QStringLiteral("Finish"), QStringLiteral("cmdNext"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    chkWaiting = new QCheckBox(QStringLiteral("waiting status"), this);
    chkWaiting->setObjectName(QStringLiteral("chkWaiting"));
    // Hidden until LoadUp is called with mode 3. Its tick still counts while hidden, because
    // finish() reads it in the booking modes.
    chkWaiting->hide();

    fraSession = new QGroupBox(this);
    fraSession->setObjectName(QStringLiteral("fraSession"));
    Label5 = ui::sectionLabel(QStringLiteral("Session for Catch Up"), fraSession);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label7 = new QLabel(QStringLiteral("Enrol this student for a catch up in session number:"),
                        fraSession);
    Label7->setObjectName(QStringLiteral("Label7"));
    txtSession = new QLineEdit(fraSession);
    txtSession->setObjectName(QStringLiteral("txtSession"));
    txtSession->setFixedWidth(ui::twipsToPixels(700));
    lblDate = new QLabel(fraSession);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    txtPreferences = new QLineEdit(fraSession);
    txtPreferences->setObjectName(QStringLiteral("txtPreferences"));
    // The limit comes from the enrolments code that takes this text, so the box and the write
    // share one length.
    txtPreferences->setMaxLength(imodEnrolments::PreEnrolPreferencesLength);
    {
        auto *v = new QVBoxLayout(fraSession);
        v->addWidget(Label5);
        auto *line = new QHBoxLayout;
        line->addWidget(Label7);
        line->addWidget(txtSession);
        line->addStretch(1);
        v->addLayout(line);
        v->addWidget(lblDate);
        v->addWidget(txtPreferences);
    }
    // The frame serves two modes, catch-up and pre-enrolment, and LoadUp decides which of its
    // controls are seen.
    fraSession->hide();
    cbo->listWidget()->setFixedHeight(ui::twipsToPixels(ListTwipsAlone));
    // The pick list is as high as its list; the window's spare room goes below.
    cbo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->addWidget(Label2);
    titles->addWidget(Label1);
    header->addLayout(titles, 1);
    auto *order = new QHBoxLayout;
    order->addWidget(Label9);
    order->addStretch(1);
    order->addWidget(optLF);
    order->addWidget(optFL);
    auto *studentButtons = new QHBoxLayout;
    studentButtons->addWidget(lblStatus, 1);
    studentButtons->addWidget(chkWaiting);
    studentButtons->addWidget(cmdAddStudent);
    studentButtons->addWidget(cmdEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(order);
    layout->addWidget(cbo);
    layout->addLayout(studentButtons);
    layout->addWidget(fraSession);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(ui::twipsToPixels(6600), ui::twipsToPixels(7200));
    setCaption(Label2->text());

    setDefaultButton(cmdNext);
    setCancelButton(cmdClose);
    connect(cmdNext, &QPushButton::clicked, this, &frmAddBooking::cmdNext_Click);
    // Double-clicking a student takes the same path as Finish, including its checks and its error
    // message.
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this, &frmAddBooking::cmdNext_Click);
    connect(cmdAddStudent, &QPushButton::clicked, this, &frmAddBooking::cmdAddStudent_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAddBooking::cmdEdit_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmAddBooking::cmdClose_Click);
    // clicked is used, not toggled: toggled would fire for both buttons at each switch and fill
    // the list twice. Clicking the button already chosen fills the list again.
    for (QRadioButton *option : {optLF, optFL})
        connect(option, &QRadioButton::clicked, this, &frmAddBooking::Load_Students);
    connect(txtSession, &QLineEdit::textChanged, this, &frmAddBooking::txtSession_Change);
}

// Each step has its own try block, so one that fails does not keep the next from running: without
// a logo, for example, the student list is still filled.
void frmAddBooking::onLoad()
{
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        Load_Students();
    } catch (...) {
    }
}

// Fills the list in the name order chosen by the two option buttons. Entries are replaced through
// the shared filler, which also gets the status label.
void frmAddBooking::Load_Students()
{
    imodGlobalSubs::FillStudentList(cbo, optFL->isChecked(), lblStatus);
}

// Sets the window up for one use. Modes 1 to 4 are class, catch-up, waiting list and
// pre-enrolment; any other value keeps the heading as it was and hides the frame and the waiting
// box.
void frmAddBooking::LoadUp(int intMode, qint32 intClassID, qint32 intProgramID,
                           const QString &strUserID, QObject *PreEnrolmentForm)
{
    m_classId = intClassID;
    // A caller that names no user gets the current one, so the booking request carries the
    // resulting id.
    m_userId = strUserID.isEmpty() ? Global::CurrentUserId : strUserID;
    m_programId = intProgramID;
    // A caller may give the class alone, in which case its program is looked up. If the lookup
    // fails, the program stays 0 and the window still opens.
    if (m_programId == 0 && m_classId != 0) {
        try {
            m_programId = imodClasses::GetClassProgramId(m_classId);
        } catch (...) {
        }
    }
    m_mode = intMode;
    m_preEnrol = PreEnrolmentForm;
    // A class opened full was asked about over-filling by the caller; one with a place
    // free is booked on it.
    m_placeFree = false;
    // Worked out once, when the window is set up, and only for a plain class booking. If the class
    // cannot be read, the value stays false, so no free place is claimed in the request.
    if (intMode == 1 && m_classId != 0) {
        try {
            m_placeFree =
                imodClasses::GetClassSpots(m_classId, imodClasses::GetClassMax(m_classId)) > 0;
        } catch (...) {
        }
    }
    // Modes 2 and 4 each set both groups of controls, showing their own and hiding the other's, so
    // the result does not depend on an earlier call. These controls sit inside the frame and
    // appear only when it is made visible below.
    if (intMode == 2) {
        Label2->setText(QStringLiteral("Add Student for Catch-Up"));
        Label5->setText(QStringLiteral("Session for Catch Up"));
        txtPreferences->hide();
        for (QWidget *w : std::initializer_list<QWidget *>{lblDate, txtSession, Label7})
            w->show();
    }
    if (intMode == 3)
        Label2->setText(QStringLiteral("Add Student to Waiting List"));
    // The tick, not the mode, is what finish() sends as waitList. It is set again for every mode,
    // so no tick from an earlier call is left behind; in mode 3 the user can clear it, and the
    // request then carries 0.
    chkWaiting->setChecked(intMode == 3);
    chkWaiting->setVisible(intMode == 3);
    if (intMode == 4) {
        Label2->setText(QStringLiteral("Pre-Enrol Student"));
        Label5->setText(QStringLiteral("Preferences"));
        txtPreferences->show();
        for (QWidget *w : std::initializer_list<QWidget *>{lblDate, txtSession, Label7})
            w->hide();
    }
    if (intMode == 1)
        Label2->setText(QStringLiteral("Add Student to Class"));
    // Frame and list height change together: with the frame the list gets 2520 twips, without it
    // 3495.
    const bool withFrame = intMode == 2 || intMode == 4;
    fraSession->setVisible(withFrame);
    cbo->listWidget()->setFixedHeight(
        ui::twipsToPixels(withFrame ? ListTwipsWithFrame : ListTwipsAlone));
    // Done last, so the window's title repeats whichever heading the mode chose.
    setCaption(Label2->text());
}

// The outer guard for Finish: whatever finish() raises becomes a message with its number and
// description, and no exception leaves the slot. The error is read inside the handler, while the
// exception is still the current one.
void frmAddBooking::cmdNext_Click()
{
    try {
        finish();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when processing your request (Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                                QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

// Checks the choice, then takes one of two paths. Mode 4 writes the list entry, adds a row to the
// calling window's grid and closes this window; the other modes fill in a request for BookNow. A
// refusal returns early and leaves the window open with the user's input.
void frmAddBooking::finish()
{
    // -1 means that no student is chosen, and Finish then does nothing.
    const int index = cbo->chosenIndex();
    if (index == -1)
        return;
    const QString entry = cbo->list(index);
    // The entry keeps its StudentID: the student is found by it, never by the text.
    const qint32 studentId = qint32(cbo->itemData(index));
    if (studentId == 0) {
        ui::Dialogs::msgBox(QStringLiteral("An error has occurred."), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return;
    }
    // With optFL chosen the entry reads like "John Smith", so the list name is fetched by key;
    // otherwise the entry is used as it is. Only the booking request needs it, since the
    // pre-enrolment messages quote the entry.
    const QString name =
        optFL->isChecked() ? imodStudents::GetStudentListName(studentId) : entry;

    if (m_mode == 4) {
        const QString preferences = txtPreferences->text();
        // An entry refused (the student deleted, or put on the list meanwhile, at another
        // workstation say: both read again inside the write) is told by name, and the list
        // gets no row for it.
        const int error = imodEnrolments::AddToPreEnrolList(studentId, m_programId, preferences);
        if (error == imodEnrolments::PreEnrolStudentGone) {
            ui::Dialogs::msgBox(QStringLiteral("The student \"") + entry +
                                    QStringLiteral("\" is no longer in the file (deleted since "
                                                   "the list was filled), so nothing was saved."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        if (error == imodEnrolments::PreEnrolAlreadyListed) {
            ui::Dialogs::msgBox(QStringLiteral("The student \"") + entry +
                                    QStringLiteral("\" is on this program's pre-enrolment list "
                                                   "already (put there since the list was "
                                                   "filled), so nothing was saved."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        // Any other non-zero result ends here with its number in the message. The two named
        // results must be tested before this, or they would be reported as bare numbers.
        if (error) {
            ui::Dialogs::msgBox(QStringLiteral("The student could not be put on the pre-enrolment "
                                               "list, so nothing was saved (Err#") +
                                    QString::number(error) + QStringLiteral(")."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        // A local copy, because it is used again after unload, when this window's own members
        // should no longer be relied on. As a QPointer it turns null if the calling window is
        // destroyed, which the tests below allow for.
        QPointer<QObject> preEnrol = m_preEnrol;
        if (preEnrol)
            if (auto *grid = preEnrol->findChild<ui::FlexGrid *>(QStringLiteral("grd"))) {
                const QStringList cells = addbooking::PreEnrolRowCells(studentId, preferences);
                // The old row count is the index of the new last row: a grid of 5 rows grows to 6,
                // and the new row has index 5 and shows 5 in column 0. The grid must grow before
                // its cells are set.
                const int row = grid->rows();
                grid->setRows(row + 1);
                grid->setTextMatrix(row, 0, QString::number(row));
                // Column 0 holds the row number, so the cells move one to the right: cell 0, the
                // StudentID, goes to column 1 and cell 5 to column 6.
                for (int c = 0; c < cells.size(); ++c)
                    grid->setTextMatrix(row, c + 1, cells[c]);
            }
        unload(ui::CloseReason::Code);
        // The calling window is brought forward even if it has no grid named grd, provided that it
        // is a form and still exists.
        if (auto *window = qobject_cast<ui::Form *>(preEnrol.data())) {
            window->showForm();
            imodVista::SafeSetFocus(window);
        }
        // Keeps a pre-enrolment from falling through to the booking below.
        return;
    }

    // Stays 0 unless this is a catch-up. In mode 2 a refused text stops here, before any request
    // is made.
    qint32 session = 0;
    if (m_mode == 2) {
        if (const auto refusal =
                addbooking::CheckCatchUpSession(txtSession->text(), m_programId, &session)) {
            ui::Dialogs::msgBox(refusal->text, ui::vbExclamation, refusal->title);
            return;
        }
    }
    imodEnrolments::EnrolmentRequest request;
    request.caller = this;
    request.studentId = studentId;
    request.studentName = name;
    request.programId = m_programId;
    request.classId = m_classId;
    // Mode 3 is not tested here: the waiting list is asked for through the tick that LoadUp set.
    request.waitList = chkWaiting->isChecked() ? 1 : 0;
    request.price = imodClasses::GetClassPrice(m_classId);
    request.override = 0;
    request.session = session;
    request.userId = m_userId;
    // The mode is tested again beside the stored answer, so only a plain class booking can say
    // that a place was free.
    request.placeFree = m_mode == 1 && m_placeFree;
    // Nothing follows this call: the window is not closed here, and its pointer goes along as the
    // request's caller.
    imodEnrolments::BookNow(request);
}

// Runs at every change of the session text, so a failed lookup shows no message and the user can
// go on typing.
void frmAddBooking::txtSession_Change()
{
    try {
        lblDate->setText(addbooking::SessionDatePreview(txtSession->text(), m_classId, m_programId));
    } catch (...) {
        // The label keeps what it showed.
    }
}

// Used when the current user lacks a right: opens the password window and gives it this form, the
// name of the operation and an extra text. If that window cannot be loaded, nothing happens.
void frmAddBooking::requestAuthorisation(const QString &operation, const QString &extra)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    // The cast fixes the type stored in the QVariant as ui::Form*; without it the variant would
    // hold a frmAddBooking*, which is a different type to whoever unpacks it.
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), operation, extra});
}

// Opens an empty student record for a user with permission 4, and asks for authorisation
// otherwise. A failure is dropped without a message and leaves this window as it was.
void frmAddBooking::cmdAddStudent_Click()
{
    try {
        if (Global::CurrentUserRights().Permissions(4) == 1) {
            if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
                // StudentID 0 goes where cmdEdit_Click passes a real key. The record is loaded
                // before it is shown, and it gets this window as an argument.
                ui::callByName(record, QStringLiteral("LoadUp"),
                               {0, QVariant::fromValue(static_cast<QObject *>(this)), QString()});
                record->showForm();
            }
        } else {
            requestAuthorisation(QStringLiteral("Add Student Bkg"), QString());
        }
    } catch (...) {
    }
}

// Opens the record of the chosen student, under permission 3 instead of 4. The choice is tested
// before the right, so with no student chosen no password is asked for.
void frmAddBooking::cmdEdit_Click()
{
    try {
        const int index = cbo->chosenIndex();
        if (index == -1)
            return;
        if (Global::CurrentUserRights().Permissions(3) == 1) {
            // The record of the student the entry keeps, in either name order.
            const qint32 studentId = qint32(cbo->itemData(index));
            if (ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"))) {
                ui::callByName(record, QStringLiteral("LoadUp"),
                               {studentId, QVariant::fromValue(static_cast<QObject *>(this)),
                                QString()});
                record->showForm();
            }
        } else {
            requestAuthorisation(QStringLiteral("Edit Student Bkg"), QString());
        }
    } catch (...) {
    }
}

// Closes without writing anything; whatever was typed or chosen is discarded.
void frmAddBooking::cmdClose_Click()
{
    unload(ui::CloseReason::Code);
}
