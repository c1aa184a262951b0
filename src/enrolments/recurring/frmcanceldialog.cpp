/*
 * Builds and runs the dialog that ends one booking, now or on a chosen date, with a discount taken
 * off what is owed. LoadCancellation must come first: it sets the booking, the opener and the
 * balance that the later steps rely on. Typing a discount recalculates the new balance on screen,
 * and Process gathers the boxes into one Cancellation, saved together with the balance the user
 * saw, so that a balance that moved meanwhile stops the write. The dialog closes once the booking
 * is saved or found already ended; invalid input, a changed balance or an error leaves it open.
 */
#include "frmcanceldialog.h"

#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "enrolments/cancellation.h"
#include "enrolments/imodenrolments.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/format.h"
#include "timetable/classes.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using imodEnrolments::MoneyText;
using imodEnrolments::ReadMoneyText;

frmCancelDialog::frmCancelDialog()
{
    setObjectName(QStringLiteral("frmCancelDialog"));
    setCaption(QStringLiteral("Cancellation Options"));

    // Hands back the same pointer type it is given, so a widget can be created, named and assigned
    // in one expression.
    const auto named = [this](auto *widget, const char *name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    lblMessage = named(ui::wrappedLabel(QString(), this), "lblMessage");
    lblMessage->setTextFormat(Qt::PlainText); // names the student and the class: never markup
    optImmediate =
        named(new QRadioButton(QStringLiteral("Cancel the Student Immediately"), this), "optImmediate");
    optFuture = named(new QRadioButton(QStringLiteral("Notify of Cancellation on a Future Date"), this),
                      "optFuture");
    Label3 = named(new QLabel(QStringLiteral("Cancel On:"), this), "Label3");
    txtDate = named(new QLineEdit(this), "txtDate");
    Label3->setBuddy(txtDate);
    txtReason = named(new QLineEdit(this), "txtReason");
    // The box itself stops at 255 characters, so cmdNow_Click passes the reason on without
    // checking its length.
    txtReason->setMaxLength(255);
    lblBalance = named(new QLabel(this), "lblBalance");
    txtDiscount = named(new QLineEdit(this), "txtDiscount");
    lblNewBalance = named(new QLabel(this), "lblNewBalance");
    cmdNow = ui::namedButton(QStringLiteral("Process"), QStringLiteral("cmdNow"), this);
    cmdClear = ui::namedButton(QStringLiteral("Clear Bal"), QStringLiteral("cmdClear"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Don't Cancel"), QStringLiteral("cmdCancel"), this);

    auto *options = new QGridLayout;
    options->addWidget(optImmediate, 0, 0, 1, 2);
    options->addWidget(optFuture, 1, 0, 1, 2);
    options->addWidget(Label3, 2, 0);
    options->addWidget(txtDate, 2, 1);
    auto *reasonLabel = new QLabel(QStringLiteral("Reason for Cancellation"), this);
    reasonLabel->setBuddy(txtReason);
    options->addWidget(reasonLabel, 3, 0, 1, 2);
    options->addWidget(txtReason, 4, 0, 1, 2);

    auto *money = new QGridLayout;
    money->addWidget(ui::wrappedLabel(
                         QStringLiteral("Do you want to adjust the student's balance to reflect "
                                        "this cancellation?"),
                         this),
                     0, 0, 1, 3);
    money->addWidget(new QLabel(QStringLiteral("Current Balance:"), this), 1, 0);
    money->addWidget(lblBalance, 1, 1);
    auto *discountLabel = new QLabel(QStringLiteral("Enter Discount:"), this);
    discountLabel->setBuddy(txtDiscount);
    money->addWidget(discountLabel, 2, 0);
    money->addWidget(txtDiscount, 2, 1);
    money->addWidget(cmdClear, 2, 2);
    money->addWidget(new QLabel(QStringLiteral("New Balance:"), this), 3, 0);
    money->addWidget(lblNewBalance, 3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdNow);
    buttons->addWidget(cmdCancel);

    auto *all = new QVBoxLayout(this);
    all->addWidget(lblMessage);
    all->addWidget(ui::sectionLabel(QStringLiteral("Cancel Student"), this));
    all->addLayout(options);
    all->addWidget(ui::sectionLabel(QStringLiteral("Money Outstanding"), this));
    all->addLayout(money);
    all->addStretch(1);
    all->addLayout(buttons);

    // The signals are not connected yet, so optionChanged does not run for this; the date row is
    // hidden by hand to match.
    optImmediate->setChecked(true);
    Label3->hide();
    txtDate->hide();
    resize(420, 400);

    // One connection serves both options: radio buttons with the same parent exclude each other,
    // so choosing either one toggles optImmediate.
    connect(optImmediate, &QRadioButton::toggled, this, &frmCancelDialog::optionChanged);
    connect(txtDiscount, &QLineEdit::textChanged, this, &frmCancelDialog::txtDiscount_Change);
    connect(cmdNow, &QPushButton::clicked, this, &frmCancelDialog::cmdNow_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmCancelDialog::cmdClear_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCancelDialog::cmdCancel_Click);
    txtDiscount->installEventFilter(this);
}

void frmCancelDialog::onLoad()
{
    core::PlaceOnMainWindow(this);
}

bool frmCancelDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the box tidies the amount typed. The event is still passed on, since the line edit
    // needs it for its own focus handling.
    if (watched == txtDiscount && event->type() == QEvent::FocusOut)
        txtDiscount_LostFocus();
    return ui::Form::eventFilter(watched, event);
}

void frmCancelDialog::LoadCancellation(int intBookingID, ui::Form *xf)
{
    m_bookingId = intBookingID;
    m_opener = xf;
    lblMessage->setText(QStringLiteral("You have chosen to cancel ") +
                        imodEnrolments::GetBookingStudentName(m_bookingId) +
                        QStringLiteral(" from ") +
                        imodClasses::GetBookingClassCaption(m_bookingId));
    // Kept as a value besides the label, because the save compares it with the balance on file at
    // that time.
    m_shownBalance = imodEnrolments::GetBookingOwing(m_bookingId);
    lblBalance->setText(MoneyText(m_shownBalance));
    // The balance label has to be filled before this, as changing the text runs
    // txtDiscount_Change, which reads that label. When the box already holds $0.00 no signal
    // comes, which is why the new balance is also set directly below.
    txtDiscount->setText(QStringLiteral("$0.00"));
    lblNewBalance->setText(lblBalance->text());
    if (imodEnrolments::HasCancelDate(m_bookingId)) {
        txtDate->setText(
            vb::Format(imodEnrolments::GetCancelDate(m_bookingId), QStringLiteral("Short Date")));
        optFuture->setChecked(true);
        Label3->show();
        txtDate->show();
    }
    showForm();
}

void frmCancelDialog::optionChanged()
{
    // By the time optImmediate reports its change, optFuture already has its new state. Only
    // visibility changes here, so a date typed earlier is back when the future option is chosen
    // again.
    const bool future = optFuture->isChecked();
    Label3->setVisible(future);
    txtDate->setVisible(future);
}

void frmCancelDialog::txtDiscount_Change()
{
    try {
        const auto balance = ReadMoneyText(lblBalance->text());
        const auto discount = ReadMoneyText(txtDiscount->text());
        // A balance of 150 and a discount of 20 show 130. This is display only: the save takes the
        // discount from its box and never reads the new balance. A discount above the balance is
        // not refused here and shows a negative amount.
        if (balance && discount)
            lblNewBalance->setText(MoneyText(*balance - *discount));
        else
            lblNewBalance->setText(QStringLiteral("#Err"));
        if (balance)
            lblBalance->setText(MoneyText(*balance));
    } catch (...) {
        // Replaces the earlier result, so that no outdated balance stays on screen, and keeps the
        // exception from leaving a Qt signal handler.
        lblNewBalance->setText(QStringLiteral("#Err-Unknown"));
    }
}

void frmCancelDialog::txtDiscount_LostFocus()
{
    // Text that cannot be read as money is left for the user to correct; cmdNow_Click refuses it.
    if (const auto discount = ReadMoneyText(txtDiscount->text()))
        txtDiscount->setText(MoneyText(*discount));
}

void frmCancelDialog::cmdClear_Click()
{
    // With a discount equal to the balance the new balance comes to zero; the text change triggers
    // the recalculation.
    txtDiscount->setText(lblBalance->text());
}

void frmCancelDialog::cmdCancel_Click()
{
    unload();
}

void frmCancelDialog::cmdNow_Click()
{
    const auto discount = ReadMoneyText(txtDiscount->text());
    if (!discount) {
        ui::Dialogs::msgBox(QStringLiteral("The amount you entered is invalid."),
                            ui::vbInformation, QStringLiteral("Not Valid"));
        return;
    }
    imodEnrolments::Cancellation cancellation;
    cancellation.bookingId = m_bookingId;
    // For an immediate cancellation the date box is ignored, even if it still holds a date, and
    // cancelDate keeps its default.
    cancellation.future = optFuture->isChecked();
    if (cancellation.future) {
        cancellation.cancelDate = imodEnrolments::ReadDateText(txtDate->text());
        if (!cancellation.cancelDate.isValid()) {
            ui::Dialogs::msgBox(
                QStringLiteral("The date you entered is invalid. Please check and try again."),
                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
    }
    cancellation.reason = txtReason->text();
    cancellation.discount = *discount;

    ui::Hourglass::show();
    try {
        // The open windows of the booking reload either way, so that they show it as it
        // is: a cancellation saved is told by its write, one refused here.
        vb::Currency balanceNow;
        switch (imodEnrolments::SaveShownCancellation(cancellation, m_shownBalance, &balanceNow)) {
        case imodEnrolments::CancellationSaved::Saved: break;
        // Leaves the switch instead of returning, so the dialog closes and the opener reloads just
        // as after a save.
        case imodEnrolments::CancellationSaved::Ended:
            imodEnrolments::TellBookingChanged(m_bookingId);
            ui::Hourglass::reset();
            ui::Dialogs::msgBox(QStringLiteral("This booking has already been cancelled or moved "
                                               "(it may have been changed on another computer). "
                                               "Nothing has been changed."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            break;
        case imodEnrolments::CancellationSaved::BalanceChanged:
            // Shown as it is now, the discount as typed, for the user to decide again.
            ui::Hourglass::reset();
            // Taken over so that the next Process compares with the balance the user has now seen;
            // with the old value every retry would be turned down again. If 150 was shown and 50
            // has been paid since, 100 becomes the new basis. The recalculation is called directly
            // because the discount text has not changed and so sends no signal.
            m_shownBalance = balanceNow;
            lblBalance->setText(MoneyText(balanceNow));
            txtDiscount_Change();
            ui::Dialogs::msgBox(QStringLiteral("The balance of this booking has changed since it "
                                               "was shown (it may have been paid or charged on "
                                               "another computer): it is now ") +
                                    MoneyText(balanceNow) +
                                    QStringLiteral(". Nothing has been changed: check the "
                                                   "discount and click Process again."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(QStringLiteral("The cancellation could not be saved; nothing has been "
                                           "changed.\r\nErr#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description,
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // Copied to a local first, since no member is touched once the dialog is unloaded. The
    // QPointer turns null if the opener has been destroyed, and the call is then skipped.
    const QPointer<ui::Form> opener = m_opener;
    unload();
    ui::Hourglass::reset();
    if (opener) {
        try {
            ui::callByName(opener, QStringLiteral("FinishCancellation"));
        } catch (...) {
            // The cancellation is saved; an opener that cannot reload stays as it was.
        }
    }
}
