/*
 * Lets the user enter a new membership for a student or change an existing one, with the expiry
 * text kept up to date as the duration is typed. onLoad sets the starting state and must come
 * before LoadUp, whose loaded type and start date it would otherwise overwrite. The chosen type
 * drives the duration box, its label and the expiry text through cboType_Click. Saving checks the
 * entries, hands them to m_membership and writes them through core::writeShown with the record
 * kept in m_shown; then the calling window is asked to refresh and this one closes.
 */
#include "frmmemberjoin.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"
#include "students/membership.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Runs an action whose failure must not stop what follows it: any exception ends here unreported,
// and whatever the action did before throwing stays done.
template <class F> void step(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

void refuse(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmMemberJoin::frmMemberJoin()
{
    setObjectName(QStringLiteral("frmMemberJoin"));
    setCaption(QStringLiteral("Join New Member"));
    // Escape keeps the typed membership: only Cancel throws it away.
    setCancelByCaption(false);

    Label2 = ui::headingLabel(caption(), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setTextFormat(Qt::PlainText); // the student's name, never markup
    txtBarcode = new QLineEdit(this);
    txtBarcode->setObjectName(QStringLiteral("txtBarcode"));
    txtBarcode->setMaxLength(50);
    txtStartDate = new QLineEdit(this);
    txtStartDate->setObjectName(QStringLiteral("txtStartDate"));
    cboType = new QComboBox(this);
    cboType->setObjectName(QStringLiteral("cboType"));
    txtDuration = new QLineEdit(this);
    txtDuration->setObjectName(QStringLiteral("txtDuration"));
    lblField.add(3, new QLabel(QStringLiteral("Number of Visits:"), this));
    lblExpiry = new QLabel(this);
    lblExpiry->setObjectName(QStringLiteral("lblExpiry"));
    lblExpiry->setTextFormat(Qt::PlainText); // "<Enter Duration>" and typed text as written
    cmdCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);

    auto *grid = new QGridLayout;
    const struct
    {
        const char *caption;
        QWidget *control;
    } rows[] = {
        {"Name:", lblName},
        {"Membership Barcode:", txtBarcode},
        {"Start Date:", txtStartDate},
        {"Term Type:", cboType},
        {nullptr, txtDuration},
        {"Membership Expiry:", lblExpiry},
    };
    int row = 0;
    for (const auto &r : rows) {
        // The row without a caption takes the label kept in lblField, because cboType_Click
        // rewrites its text between visits and days.
        QLabel *label = r.caption ? new QLabel(QString::fromLatin1(r.caption), this) : lblField[3];
        label->setBuddy(r.control);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.control, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdCancel);
    buttons->addWidget(cmdSave);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Label2);
    all->addLayout(grid);
    all->addStretch(1);
    all->addLayout(buttons);
    resize(420, 280);

    // This fires on a change of index made by code as well as by the user, which is why the
    // functions that fill or preset the list block its signals.
    connect(cboType, &QComboBox::currentIndexChanged, this, [this] { cboType_Click(); });
    connect(txtDuration, &QLineEdit::textChanged, this, [this] { Calculate_Expiry(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmMemberJoin::cmdCancel_Click);
}

frmMemberJoin::~frmMemberJoin() = default;

void frmMemberJoin::onLoad()
{
    step([this] { core::PlaceOnMainWindow(this); });
    LoadTypes();
    // LoadTypes left the index at -1, so this counts as a change and runs cboType_Click, which
    // sets up the duration box for the first type.
    cboType->setCurrentIndex(0);
    txtStartDate->setText(vb::Format(vb::Date(), Global::DateFormat));
}

void frmMemberJoin::LoadTypes()
{
    const QSignalBlocker quiet(cboType);
    cboType->clear();
    cboType->addItems(imodStudents::MembershipTypeTexts());
    // Adding items to an empty combo box selects the first one by itself. Without this reset,
    // setting index 0 in onLoad would change nothing and cboType_Click would not run.
    cboType->setCurrentIndex(-1);
}

void frmMemberJoin::LoadUp(qint32 lngStudentID, QObject *xfCallForm, qint32 lngMembershipID,
                           const QString &strName)
{
    m_studentId = lngStudentID;
    // A name handed over by the caller saves a database read. If the look-up fails, the label
    // keeps its text and the window can still be used.
    step([&] {
        lblName->setText(strName.isEmpty() ? imodStudents::GetStudentName(lngStudentID)
                                           : strName);
    });
    m_callForm = xfCallForm;
    m_membership = std::make_unique<Membership>();
    step([&] { m_membership->LoadMembership(lngMembershipID); });
    // Loaded, not the ID passed in, decides between editing and entering a new membership.
    if (m_membership->Loaded) {
        setCaption(QStringLiteral("Edit Membership"));
        step([this] {
            txtStartDate->setText(
                vb::Format(m_membership->StartDate, QStringLiteral("Short Date")));
        });
        // The type first: choosing it empties the duration box.
        {
            // The signal is held back so that the explicit call below runs the handler exactly
            // once. Relying on the signal would miss a stored type of 0, since onLoad has already
            // selected index 0. A stored type outside the list, such as -1, is shown as
            // NeverExpires rather than as no selection.
            const QSignalBlocker quiet(cboType);
            const qint32 type = m_membership->MemType;
            cboType->setCurrentIndex(type >= 0 && type <= imodStudents::NeverExpires
                                         ? type
                                         : qint32(imodStudents::NeverExpires));
        }
        cboType_Click();
        txtDuration->setText(QString::number(m_membership->duration));
        txtBarcode->setText(m_membership->Barcode);
        TakeShown(lngMembershipID);
    } else {
        setCaption(QStringLiteral("New Membership"));
        // cmdSave_Click passes m_shown for new memberships too, so a record left from an earlier
        // load must not remain in it.
        m_shown.clear();
    }
    Label2->setText(caption());
}

// Records the four columns this window can edit and ties each to the control that shows it, for
// core::writeShown to use when saving.
void frmMemberJoin::TakeShown(qint32 membershipId)
{
    step([&] {
        m_shown =
            core::ShownRecord::read(QStringLiteral("membership"), QStringLiteral("Membership"),
                                    QStringLiteral("MembershipID"), membershipId, {},
                                    {QStringLiteral("MemType"), QStringLiteral("Duration"),
                                     QStringLiteral("StartDate"), QStringLiteral("Barcode")});
        m_shown.showsIn(QStringLiteral("MemType"), cboType);
        m_shown.showsIn(QStringLiteral("Duration"), txtDuration);
        m_shown.showsIn(QStringLiteral("StartDate"), txtStartDate);
        m_shown.showsIn(QStringLiteral("Barcode"), txtBarcode);
    });
}

void frmMemberJoin::LockDuration(bool locked)
{
    txtDuration->setReadOnly(locked);
    QPalette p = txtDuration->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(locked ? 0x8000000FLL : 0x80000005LL));
    txtDuration->setPalette(p);
    // Unlocking empties the box as well, so going from visits to days drops the number typed: a
    // count of 10 visits is not carried over as 10 days.
    txtDuration->setText(locked ? QStringLiteral("Forever") : QString());
}

void frmMemberJoin::cboType_Click()
{
    switch (cboType->currentIndex()) {
    case imodStudents::MultiVisitPass:
        LockDuration(false);
        lblField[3]->setText(QStringLiteral("Number of Visits:"));
        break;
    case imodStudents::TimeBased:
        LockDuration(false);
        lblField[3]->setText(QStringLiteral("Number of Days:"));
        break;
    case imodStudents::NeverExpires: LockDuration(true); break;
    default: break;
    }
    // Needed although a change of the duration text recalculates too: switching from visits to
    // days with the box already empty changes no text, yet the expiry depends on the type.
    Calculate_Expiry();
}

// Works on the raw texts, which may be half typed. The result is only displayed; cmdSave_Click
// reads and checks the boxes for itself.
void frmMemberJoin::Calculate_Expiry()
{
    lblExpiry->setText(imodStudents::MembershipExpiryText(cboType->currentText(),
                                                          txtDuration->text(),
                                                          txtStartDate->text()));
}

// Returns true only when the membership was written and the window unloaded. After any false the
// window stays open, and a refused entry gets the focus.
bool frmMemberJoin::cmdSave_Click()
{
    // The object is created in LoadUp, so before that call there is nothing to save into.
    if (!m_membership)
        return false;
    const qint32 type = cboType->currentIndex();
    // For NeverExpires the text may be the word "Forever" or, after LoadUp, the stored number, and
    // a result without a value blocks the save. The type therefore has to go along with the text.
    const std::optional<qint32> duration =
        imodStudents::MembershipDuration(type, txtDuration->text());
    if (type < 0 || !duration) {
        refuse(QStringLiteral("Please enter the duration of the membership as a number."));
        txtDuration->setFocus();
        return false;
    }
    const QDate start = imodStudents::ReadDateText(txtStartDate->text());
    if (!start.isValid()) {
        refuse(QStringLiteral("Please enter the start date of the membership as a date."));
        txtStartDate->setFocus();
        return false;
    }
    // Only what the list can show and compute with is stored.
    const QString refusal = imodStudents::MembershipDurationRefusal(type, *duration, start);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        txtDuration->setFocus();
        return false;
    }
    // The entries go into the object first because WriteMembership takes no arguments and writes
    // what the object holds. After a failed save the next attempt sets them again from the boxes.
    m_membership->UpdateMembership(m_studentId, *duration, type, QDateTime(start, QTime(0, 0)),
                                   txtBarcode->text());
    // Only what the user changed is written over the row as it is now; a membership
    // deleted or changed elsewhere since it was shown is told. A failed save has said so;
    // the entries stay for another try.
    core::ShownWrite written = core::ShownWrite::Refused;
    try {
        // The write is passed as a callback, so core::writeShown can decide against it and report
        // Reload or Refused instead.
        written = core::writeShown(m_shown, core::ShownAction::Save, [this] {
            m_membership->WriteMembership();
            return true;
        });
    } catch (const Membership::StudentGone &) {
        refuse(QStringLiteral("This student no longer exists, so no membership was saved."));
        return false;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        refuse(QStringLiteral("An error occurred when saving the membership.\r\nErr #") +
               QString::number(e.number) + QStringLiteral(" - ") + e.description +
               QLatin1Char('.'));
        return false;
    }
    if (written == core::ShownWrite::Reload) {
        // The user chose to see the membership as it is now.
        const qint32 id = m_membership->MembershipID;
        // Fills the window again from the database, replacing the typed entries when the row
        // loads, and renews m_shown so that the next save is compared with what is now displayed.
        // Passing the name already shown avoids looking it up again.
        LoadUp(m_studentId, m_callForm, id, lblName->text());
        return false;
    }
    if (written != core::ShownWrite::Written)
        return false;
    if (m_callForm)
        step([this] { ui::callByName(m_callForm, QStringLiteral("Load_Memberships")); });
    unload();
    return true;
}

// Closes without asking and without a refresh of the calling window, since this path writes
// nothing.
void frmMemberJoin::cmdCancel_Click()
{
    unload();
}
