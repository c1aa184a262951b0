/*
 * Works out a discount for one booking and records it once an employee has authorised it. Load has
 * to be called with the booking's number, since the student, class, program and earlier discounts
 * are all found from it. CalculateTotal turns the amount, session and ticks into m_total and, for
 * a pooled discount, keeps in m_pooledOn the granted sum the total was based on. cmdOK_Click
 * checks the input, has GetAuthorisingUser approve it and hands both values to the write, which
 * can answer that the booking or its discounts have changed meanwhile. The window closes itself
 * after a successful write.
 */
#include "frmdiscountpicklist.h"

#include "access/permissions.h"
#include "access/signin.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/lookups.h"
#include "core/numbertext.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "money/moneytables.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Always the first entry of the employee box. It has no user id behind it, and GetAuthorisingUser
// recognises it by this text.
const QString noneEntry = QStringLiteral("(none)");

void warn(const QString &text, const QString &title, int icon = ui::vbExclamation)
{
    ui::Dialogs::msgBox(text, icon, title);
}

// Runs a step; a failure is shown in an "Oops!" box and the window goes on.
template <class F> void guarded(F step)
{
    // Nothing is thrown on to the caller. The rest of the failed step is skipped, but the
    // statements after the guarded call still run.
    try {
        step();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                 QLatin1Char(')'),
             QStringLiteral("Oops!"));
    }
}

// Names a widget and hands it back with its own type, so that it can be created, named and stored
// in one statement.
template <class T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

frmDiscountPickList::frmDiscountPickList()
{
    setObjectName(QStringLiteral("frmDiscountPickList"));
    setCaption(QStringLiteral("Apply Discount"));

    // The placeholder texts stay until Load replaces them, and also remain if reading the names
    // fails.
    lblStudentName = named(new QLabel(QStringLiteral("<<Student Name>>"), this), "lblStudentName");
    lblBookingDetails =
        named(new QLabel(QStringLiteral("<<Booking Details>>"), this), "lblBookingDetails");
    // The student's name and the booking's program and class: never markup.
    lblStudentName->setTextFormat(Qt::PlainText);
    lblBookingDetails->setTextFormat(Qt::PlainText);
    lstDiscounts = named(new QListWidget(this), "lstDiscounts");
    txtDetails = named(new QLineEdit(this), "txtDetails");
    txtAmount = named(new QLineEdit(this), "txtAmount");
    irecObjectCode::LimitToColumn(txtDetails, QStringLiteral("Payments"), QStringLiteral("Method"));
    chkPool = named(new QCheckBox(QStringLiteral("Calculate discount from base price"), this),
                    "chkPool");
    chkAllSessions = named(new QCheckBox(QStringLiteral("Discount Program"), this),
                           "chkAllSessions");
    txtSession = named(new QLineEdit(this), "txtSession");
    lblTotal = named(new QLabel(QStringLiteral("$0.00"), this), "lblTotal");
    cboAuthorisedBy = named(new QComboBox(this), "cboAuthorisedBy");
    txtPassword = named(new QLineEdit(this), "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    ui::markNotSavedAsText({txtAmount, txtSession, txtPassword});
    cmdOK = ui::namedButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);

    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Name:"), lblStudentName);
    top->addRow(QStringLiteral("Details:"), lblBookingDetails);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Select Discount"), this));
    left->addWidget(lstDiscounts, 1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Details:"), txtDetails);
    fields->addRow(QStringLiteral("Amount:"), txtAmount);
    fields->addRow(QStringLiteral("Pooling Mode:"), chkPool);
    fields->addRow(QString(), chkAllSessions);
    fields->addRow(QStringLiteral("Session #"), txtSession);
    fields->addRow(QStringLiteral("Total Discount:"), lblTotal);
    fields->addRow(QStringLiteral("Authorised By:"), cboAuthorisedBy);
    fields->addRow(QStringLiteral("Password:"), txtPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(fields, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    resize(560, 360);

    // Emptying the list can report row -1, which stands for no discount and is ignored.
    connect(lstDiscounts, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstDiscounts_Click();
    });
    // The boxes report when Enter is pressed or the focus leaves them, not at each key, so a
    // half-typed amount does not bring up the warning about numbers.
    connect(txtAmount, &QLineEdit::editingFinished, this, &frmDiscountPickList::CalculateTotal);
    connect(txtSession, &QLineEdit::editingFinished, this, &frmDiscountPickList::CalculateTotal);
    // A tick changed by the program recalculates as one by the user does.
    connect(chkPool, &QCheckBox::toggled, this, &frmDiscountPickList::CalculateTotal);
    // The session box is emptied before the total is worked out, so the calculation does not meet
    // a session left from before the tick.
    connect(chkAllSessions, &QCheckBox::toggled, this, [this] {
        SetSessionBoxState();
        CalculateTotal();
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmDiscountPickList::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmDiscountPickList::cmdClose_Click);
}

// Places the window and no more; the data come with Load, which knows the booking.
void frmDiscountPickList::onLoad()
{
    core::PlaceOnMainWindow(this);
}

// Fills the window for one booking. The steps are guarded separately, so a failure in one is shown
// and the others are still tried.
void frmDiscountPickList::Load(qint32 bookingId)
{
    m_booking = bookingId;
    guarded([this] {
        // The order matters: the program is looked up from the class, and the class from the
        // booking.
        m_student = imodEnrolments::GetBookingStudentID(m_booking);
        m_class = imodEnrolments::GetBookingClassID(m_booking);
        m_program = imodClasses::GetClassProgramId(m_class);
    });
    // The lists, with the booking known: the first discount's total counts what
    // the booking was granted already.
    guarded([this] { LoadDiscountList(); });
    // Needs no guard here, because it handles its own failures in reading the employees.
    LoadEmployeeList();
    guarded([this] {
        lblStudentName->setText(imodStudents::GetStudentName(m_student));
        lblBookingDetails->setText(imodPrograms::GetProgramName(m_program) + QLatin1Char(' ') +
                                   imodClasses::GetClassFullCaption(m_class));
    });
}

// Lets a failed read reach its callers, which wrap it in guarded. The list has been emptied by
// then, so it stays empty after a failure.
void frmDiscountPickList::LoadDiscountList()
{
    // Each entry keeps its discount's number: a click shows that discount as it is now.
    core::listClear(lstDiscounts);
    core::listAddItems(lstDiscounts, moneytables::ReadDiscountList());
    // Selecting the first entry changes the current row, and that fills the fields through
    // lstDiscounts_Click.
    if (core::listCount(lstDiscounts) > 0)
        core::setListIndex(lstDiscounts, 0);
}

// Fills the employee box and m_userIds side by side. If the signed-in user is among the approvers,
// the box is fixed on them; otherwise it stays on "(none)" for someone to choose a name and give a
// password.
void frmDiscountPickList::LoadEmployeeList()
{
    core::listClear(cboAuthorisedBy);
    m_userIds.clear();
    core::listAddItem(cboAuthorisedBy, noneEntry);
    try {
        const QList<moneytables::Approver> approvers = moneytables::LoadApprovers();
        if (approvers.isEmpty())
            warn(QStringLiteral("You cannot process payments because there are no employees able "
                                "to process payments.\r\n\r\nPlease click Search > Employees from "
                                "the menu bar and create an employee with a user account that "
                                "can process payments."),
                 QStringLiteral("Cannot Process Payments"), ui::vbInformation);
        for (const moneytables::Approver &a : approvers) {
            // The entry carries the position its id is about to take, so the size has to be read
            // before the id is appended. The first approver is entry 1 of the box, after "(none)",
            // and carries 0, which leads to m_userIds[0].
            core::listAddItem(cboAuthorisedBy, a.name, qint32(m_userIds.size()));
            m_userIds << a.userId;
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when loading the list of employees:\r\n") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QLatin1Char('.'),
             QStringLiteral("Oops!"));
    }
    // Done after a failed read as well, so the box starts on "(none)" and an approver has to be
    // chosen on purpose.
    core::setListIndex(cboAuthorisedBy, 0);
    if (Global::CurrentUserId.isEmpty())
        return;
    // The signed-in user approves: the box is fixed on their own entry (the one of
    // their account, not a namesake's), no password.
    for (int i = 1; i < core::listCount(cboAuthorisedBy); ++i) {
        // A position outside the list gives an empty id, which cannot match because the signed-in
        // id is known not to be empty here. Upper and lower case count as the same.
        if (m_userIds.value(core::listItemData(cboAuthorisedBy, i))
                .compare(Global::CurrentUserId, Qt::CaseInsensitive) == 0) {
            core::setListIndex(cboAuthorisedBy, i);
            cboAuthorisedBy->setEnabled(false);
            lock(txtPassword, true);
        }
    }
}

// Makes a box read-only and colours it like the window behind it, or undoes both. The box is not
// disabled, so its text can still be selected.
void frmDiscountPickList::lock(QLineEdit *box, bool locked)
{
    box->setReadOnly(locked);
    QPalette p = box->palette();
    p.setColor(QPalette::Base,
               locked ? palette().color(QPalette::Window) : ui::fromVbColor(0x80000005));
    box->setPalette(p);
}

// Copies the chosen discount into the fields, where it can still be altered before OK. If the
// discount no longer exists the user is told and the list is read again.
void frmDiscountPickList::lstDiscounts_Click()
{
    const int index = core::listIndex(lstDiscounts);
    const QString entry = core::listText(lstDiscounts);
    if (index < 0 || entry.isEmpty())
        return;
    bool gone = false;
    guarded([&] {
        ui::Hourglass hourglass;
        // The discount of the number the entry keeps, as it is now.
        const auto row = moneytables::ReadDiscount(core::listItemData(lstDiscounts, index));
        // Set once the read has succeeded, so a read that fails is reported as an error and is not
        // mistaken for a deleted discount.
        gone = !row;
        if (!row)
            return;
        txtDetails->setText(row->name);
        // The sign is turned round for display: a stored amount of -20 appears as 20.
        txtAmount->setText(
            vb::Format(QVariant::fromValue(-row->amount), moneytables::AmountBoxFormat));
        // When this changes the tick, CalculateTotal runs at once and reads the amount box, so the
        // amount has to be in place first.
        chkPool->setChecked(row->pool != 0);
    });
    if (gone) {
        core::TellListEntryGone(QStringLiteral("discount"), entry);
        guarded([this] { LoadDiscountList(); });
    }
}

// Works out m_total and its label from the fields. An amount that cannot be read leaves both as
// they were; cmdOK_Click checks the box again before anything is written.
void frmDiscountPickList::CalculateTotal()
{
    // Read as the ledger's columns take them ("1e400" is no amount, no session).
    const std::optional<vb::Currency> typed = imodEnrolments::ReadMoneyText(txtAmount->text());
    if (!typed) {
        warn(QStringLiteral("The amount must be numeric."), QStringLiteral("Invalid Amount"));
        return;
    }
    guarded([this, typed] {
        const vb::Currency amount = *typed;
        const bool pooling = chkPool->isChecked();
        const QString sessionText = txtSession->text();
        int session = 0; // the booking as a whole
        // An empty box, "0" or the program tick means the whole booking, which is session 0; "3"
        // means session 3. A text that is no whole number brings a warning and the total is worked
        // out for session 0, but cmdOK_Click refuses to save while that text remains.
        if (sessionText != QLatin1String("0") && !sessionText.isEmpty() &&
            !chkAllSessions->isChecked()) {
            if (const std::optional<qint32> read = core::ReadWholeNumber(sessionText))
                session = *read;
            else
                warn(QStringLiteral("The session must be numeric."),
                     QStringLiteral("Invalid Session Number"));
        }
        // Emptied first, so that a total without pooling does not carry the granted sum of an
        // earlier pooled one into the write.
        m_pooledOn.reset();
        if (pooling)
            m_pooledOn = moneytables::PooledOn{
                session, moneytables::GetSessionDiscounts(m_booking, session)};
        // Without pooling the granted sum is passed as zero, so earlier discounts are not brought
        // into the calculation.
        const vb::Currency total = moneytables::DiscountTotal(
            amount, pooling ? m_pooledOn->granted : vb::Currency(), pooling);
        m_total = total;
        lblTotal->setText(vb::Format(QVariant::fromValue(total), moneytables::TotalFormat));
    });
}

// Empties the session box whether the tick was set or removed, so a session typed earlier does not
// come back. The caller works out the total afterwards.
void frmDiscountPickList::SetSessionBoxState()
{
    lock(txtSession, chkAllSessions->isChecked());
    txtSession->clear();
}

// Gives the id of the employee who approves, or an empty text when there is none. Each refusal
// shows its own message first, so the caller can simply stop.
QString frmDiscountPickList::GetAuthorisingUser()
{
    if (cboAuthorisedBy->currentText() == noneEntry || cboAuthorisedBy->currentIndex() < 0) {
        warn(QStringLiteral("You have not chosen an authorising employee. Please select your name "
                            "from the list."),
             QStringLiteral("Who was it?"));
        return {};
    }
    // The id comes from the position kept with the entry and not from the name, because two
    // employees may have the same name.
    const QString userId = m_userIds.value(
        core::listItemData(cboAuthorisedBy, cboAuthorisedBy->currentIndex()));
    // The password is checked while the employee box is open to choice and the password box can be
    // typed in. LoadEmployeeList closes both for the signed-in user, who is therefore not asked
    // for it.
    if (cboAuthorisedBy->isEnabled() && !txtPassword->isReadOnly() &&
        !Global::CheckUserPassword(userId, txtPassword->text(), false)) {
        warn(QStringLiteral("The password you have entered is incorrect. Please try again."),
             QStringLiteral("Access Denied"));
        txtPassword->clear();
        return {};
    }
    // The permission is checked for the signed-in user too; being in the list is not enough.
    if (Global::CheckPermissionByName(userId, QStringLiteral("ReceivePayments"), true) == 1)
        return userId;
    warn(QStringLiteral("The employee does not have the appropriate permissions to receive "
                        "payments. Please adjust their permissions from the Employee Details "
                        "screen."),
         QStringLiteral("Access Denied"), ui::vbCritical);
    return {};
}

// Goes through the input, the total and the authorisation in that order, then writes. Until the
// write succeeds, each way out leaves the window open with its fields, so the user can correct
// them and click OK again.
void frmDiscountPickList::cmdOK_Click()
{
    // The amount and the session are numbers before anything is asked or written.
    if (!imodEnrolments::ReadMoneyText(txtAmount->text())) {
        warn(QStringLiteral("The amount must be numeric."), QStringLiteral("Invalid Amount"));
        return;
    }
    // An empty session is accepted here, since it stands for the whole booking.
    const QString session = txtSession->text();
    if (!session.isEmpty() && !core::ReadWholeNumber(session)) {
        warn(QStringLiteral("The session must be numeric."),
             QStringLiteral("Invalid Session Number"));
        return;
    }
    // Shared by the check below and by the write, which can also find that there is nothing to
    // grant.
    const auto nothingToGrant = [this] {
        warn(QStringLiteral("The total discount is ") + lblTotal->text() +
                 QStringLiteral(", so there is no discount to apply. Nothing was saved."),
             QStringLiteral("Nothing to Apply"), ui::vbInformation);
    };
    if (m_total == vb::Currency()) {
        nothingToGrant();
        return;
    }
    // The id is tested but not passed on; what the write receives is the employee's name as shown
    // in the box.
    if (GetAuthorisingUser().isEmpty())
        return;
    moneytables::DiscountWrite written = moneytables::DiscountWrite::Written;
    try {
        ui::Hourglass hourglass;
        // The booking and, for a pooled total, what it was granted are read again with
        // the write.
        written = moneytables::WriteShownDiscount({m_booking, m_student, m_program,
                                                   txtDetails->text(),
                                                   cboAuthorisedBy->currentText(), m_total,
                                                   txtSession->text()},
                                                  m_pooledOn);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when saving the discount.\r\n\r\nErr #") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description,
             QStringLiteral("Save Error"));
        return;
    }
    // The results are told one by one after the try block, when the hourglass has ended. Those
    // other than Written return before the window is closed.
    if (written == moneytables::DiscountWrite::BookingGone) {
        warn(QStringLiteral("The booking of ") + lblStudentName->text() +
                 QStringLiteral(" (") + lblBookingDetails->text() +
                 QStringLiteral(") was deleted on another workstation, so the discount was not "
                                "saved."),
             QStringLiteral("Oops!"));
        return;
    }
    if (written == moneytables::DiscountWrite::BookingMoved) {
        warn(QStringLiteral("The booking of ") + lblStudentName->text() +
                 QStringLiteral(" (") + lblBookingDetails->text() +
                 QStringLiteral(") was moved to another class on another workstation, so the "
                                "discount was not saved."),
             QStringLiteral("Oops!"));
        return;
    }
    if (written == moneytables::DiscountWrite::NothingToGrant) {
        nothingToGrant();
        return;
    }
    if (written == moneytables::DiscountWrite::GrantedChanged) {
        // Has to run before the message is put together, because the message quotes the label it
        // updates. It also renews m_pooledOn, so the next click on OK is compared with the present
        // sum and not with the outdated one.
        CalculateTotal();
        warn(QStringLiteral("The discounts of this booking were changed on another workstation "
                            "after the total was worked out, so the discount was not saved. The "
                            "total is now ") +
                 lblTotal->text() + QStringLiteral(": check it and click OK again."),
             QStringLiteral("Changed on Another Workstation"));
        return;
    }
    unload();
}

void frmDiscountPickList::cmdClose_Click()
{
    unload();
}

// Has the open windows that show this booking's class or student load their lists again. Windows
// of the same kind that show another class or student are left alone.
void frmDiscountPickList::RefreshBookingWindows()
{
    // A window gives its record number as text, so the numbers are turned into text for the
    // comparison: class 12 matches " 12 " once the spaces are trimmed.
    const QString classKey = QString::number(m_class);
    const QString studentKey = QString::number(m_student);
    for (ui::Form *f : ui::Forms::all()) {
        const QString id = f->recordId().trimmed();
        // The method is called by its name, so this code needs no include of the other windows.
        // The text has to match the method's name there, and the compiler does not check that.
        if (f->name() == QLatin1String("frmViewClass") && id == classKey)
            ui::callByName(f, QStringLiteral("Load_Students"));
        else if (f->name() == QLatin1String("frmStudentDetails") && id == studentKey)
            ui::callByName(f, QStringLiteral("Load_LTS_History"));
    }
}
