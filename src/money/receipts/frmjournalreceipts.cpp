/*
 * Lists the payment rows of a range of days and leads from there to one payment or to the payment
 * report. Opening the window sets the range from the first of the current month to today and
 * displays it at once. The two date boxes are the shared state: Display and the report button each
 * read their text afresh, so the report follows what is typed, not what is listed. The list holds
 * plain text, and a double-click takes the PaymentID back out of the line.
 */
#include "frmjournalreceipts.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "money/imodmoney.h"
#include "money/receipts.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "students/imodstudents.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString ReportOptionsWindow = QStringLiteral("frmReportOpt");

// Gives the opening range and the report's boxes the same Global::DateFormat. QDateTime takes an
// invalid time beside a valid date as midnight, so QTime() adds no time of day.
QString journalDateText(const QDate &date)
{
    return vb::Format(QDateTime(date, QTime()), Global::DateFormat);
}

} // namespace

frmJournalReceipts::frmJournalReceipts()
{
    setObjectName(QStringLiteral("frmJournalReceipts"));
    setCaption(QStringLiteral("Receipts Journal"));

    Image1 = core::NewLogoLabel(this);
    auto *heading = ui::headingLabel(QStringLiteral("Receipts Journal"), this);
    txtDateFrom = new QLineEdit(this);
    txtDateFrom->setObjectName(QStringLiteral("txtDateFrom"));
    txtDateTo = new QLineEdit(this);
    txtDateTo->setObjectName(QStringLiteral("txtDateTo"));
    ui::markNotSavedAsText({txtDateFrom, txtDateTo});
    cmdShow = ui::namedButton(QStringLiteral("Display"), QStringLiteral("cmdShow"), this);
    // Whether it is enabled is settled once, while the window is built; a report registered later
    // does not enable it in a window already open.
    Command1 = ui::namedButton(QStringLiteral("View or Print"), QStringLiteral("Command1"), this);
    // The report runs only once its generator is there ("Report:Payment List").
    Command1->setEnabled(ui::IsWindowRegistered(ReportOptionsWindow) &&
                         ui::IsProcedureRegistered(QStringLiteral("Report:Payment List")));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(heading, 1);
    auto *range = new QHBoxLayout;
    range->addWidget(ui::boxLabel(QStringLiteral("Dated from:"), txtDateFrom, this));
    range->addWidget(txtDateFrom);
    range->addWidget(ui::boxLabel(QStringLiteral("to"), txtDateTo, this));
    range->addWidget(txtDateTo);
    range->addWidget(cmdShow);
    range->addStretch(1);
    auto *footer = new QHBoxLayout;
    footer->addWidget(lblStatus, 1);
    footer->addWidget(Command1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(range);
    all->addWidget(List1, 1);
    all->addLayout(footer);
    resize(560, 480);

    connect(cmdShow, &QPushButton::clicked, this, &frmJournalReceipts::cmdShow_Click);
    connect(Command1, &QPushButton::clicked, this, &frmJournalReceipts::Command1_Click);
    connect(List1, &QListWidget::itemDoubleClicked, this, &frmJournalReceipts::List1_DblClick);
}

void frmJournalReceipts::onLoad()
{
    // Placing the window and showing the logo are tried apart and their failures dropped, so
    // neither can keep the other or the journal from appearing.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    const QDate today = QDate::currentDate();
    // Opened on 17 March, the window shows 1 March to 17 March. Both boxes must be filled before
    // cmdShow_Click, which takes the range from their text.
    txtDateFrom->setText(journalDateText(QDate(today.year(), today.month(), 1)));
    txtDateTo->setText(journalDateText(today));
    cmdShow_Click();
}

void frmJournalReceipts::cmdShow_Click()
{
    const QDate from = imodStudents::ReadAnyDateText(txtDateFrom->text());
    const QDate to = imodStudents::ReadAnyDateText(txtDateTo->text());
    // Emptied before the dates are checked, so lines of an earlier range do not stay under dates
    // that could not be read.
    core::listClear(List1);
    if (!from.isValid() || !to.isValid()) {
        ui::Dialogs::msgBox(QStringLiteral("The dates you entered are invalid."), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return;
    }
    // Made only after the date check, so the message about invalid dates comes up before it
    // exists; it lasts until the method ends.
    ui::Hourglass hourglass;
    try {
        const QList<imodMoney::JournalLine> lines = imodMoney::ReadJournal(from, to);
        QStringList texts;
        texts.reserve(lines.size());
        for (const auto &line : lines)
            texts << line.text;
        // The lines go in as ReadJournal returned them, in ledger order. Their ending must stay
        // intact, since List1_DblClick depends on it.
        List1->addItems(texts);
        lblStatus->setText(imodMoney::JournalStatusText(int(lines.size())));
    } catch (...) {
        const long number = core::currentError().number;
        // QDate accepts years the engine cannot store, so a range can pass isValid() and still
        // raise this error in ReadJournal. It is told as a matter of dates, other failures by
        // their number.
        if (number == vb::err::TypeMismatch)
            ui::Dialogs::msgBox(QStringLiteral("The dates you entered were incorrect"),
                                ui::vbExclamation, QStringLiteral("Oops!"));
        else
            ui::Dialogs::msgBox(QStringLiteral("An error occurred (Error #") +
                                    QString::number(number) + QLatin1Char(')'),
                                ui::vbExclamation, QStringLiteral("Error"));
    }
}

void frmJournalReceipts::List1_DblClick()
{
    // Reads the list's current line: one ending in "(#512)" gives 512. A line without such an
    // ending gives 0, and the double-click then does nothing.
    const qint32 id = imodMoney::JournalLinePaymentId(core::listText(List1));
    if (id == 0)
        return;
    try {
        imodMoney::ShowReceiptSummary(id);
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The payment could not be shown. (Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void frmJournalReceipts::Command1_Click()
{
    try {
        ui::Form *options = ui::CreateWindowByName(ReportOptionsWindow);
        if (!options)
            return;
        // The report is loaded before the date boxes are filled, so the journal's dates are the
        // last values written before the window is shown.
        ui::callByName(options, QStringLiteral("LoadReport"),
                       {QStringLiteral("Payment List"), true, false, false});
        const struct
        {
            const char *box;
            // The box of this window the text is copied from, not the start of the range: the
            // txtTo entry holds txtDateTo.
            QLineEdit *from;
        } dates[] = {{"txtFrom", txtDateFrom}, {"txtTo", txtDateTo}};
        // The target boxes are found by object name and set through their "text" property, so the
        // report window's class need not be known here; a box that is not found is passed over.
        // Each date is read and formatted again, so it arrives in Global::DateFormat however it
        // was typed.
        for (const auto &d : dates) {
            if (QObject *box = options->findChild<QObject *>(QString::fromLatin1(d.box)))
                box->setProperty("text",
                                 journalDateText(imodStudents::ReadAnyDateText(d.from->text())));
        }
        options->showForm();
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The report could not be opened. (Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}
