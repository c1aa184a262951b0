/*
 * Composes one e-mail and sends it through an SmtpSender, whose signals come back as progress,
 * status lines and an outcome. The people are held in m_to, which the To box merely displays,
 * while m_strIDs carries their IDs to the chooser and back. onLoad must run before a send, since
 * it creates the sender and fills the From labels that the message takes its sender from. A send
 * checks recipients, settings, attachments and addresses in turn, and the first failure ends it
 * with a message and leaves the window open. Success closes the window, and closing lets go of a
 * held report page.
 */
#include "frmemail.h"

#include "core/centresettings.h"
#include "emailrules.h"
#include "frmemailrecipients.h"
#include "platform/mail/smtpsender.h"
#include "platform/os/ownedfiles.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>

namespace {

// Pairs of a description and its patterns, with "|" between the parts and ";" between the patterns
// of one entry.
const QString AttachmentFilter =
    QStringLiteral("All Files (*.*)|*.*|HTML Files (*.htm;*.html;*.shtml)|*.htm;*.html;*.shtml|"
                   "Images (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif");

QString setting(int id)
{
    return Global::CentreSettings().Settings(id).toString();
}

QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

// Builds the controls and wires them up; the values that come from the settings, the priorities
// and the sender wait for onLoad. The widgets have this window or one of its boxes as parent, so
// Qt deletes them with it.
frmEmail::frmEmail()
{
    setObjectName(QStringLiteral("frmEmail"));
    setCaption(QStringLiteral("Send Email"));

    FromLabel = new QLabel(this);
    FromLabel->setObjectName(QStringLiteral("FromLabel"));
    // Plain text keeps a centre name that holds markup characters from being drawn as rich text;
    // the address label is set likewise.
    FromLabel->setTextFormat(Qt::PlainText);
    FromAddressLabel = new QLabel(this);
    FromAddressLabel->setObjectName(QStringLiteral("FromAddressLabel"));
    FromAddressLabel->setTextFormat(Qt::PlainText);
    ToFriendly = new QPlainTextEdit(this);
    ToFriendly->setObjectName(QStringLiteral("ToFriendly"));
    ToFriendly->setReadOnly(true);
    ToFriendly->setMaximumHeight(60);
    // The link's target is a mere token: a click raises linkActivated, which opens the chooser,
    // and the slot does not use the target.
    lblSelectTo = new QLabel(
        QStringLiteral("<a href=\"choose\" style=\"color: blue;\">Choose...</a>"), this);
    lblSelectTo->setObjectName(QStringLiteral("lblSelectTo"));
    lblSelectTo->setCursor(Qt::PointingHandCursor);
    txtCc = lineEdit("txtCc", this);
    txtCcName = lineEdit("txtCcName", this);
    txtSubject = lineEdit("txtSubject", this);
    txtMsg = new QPlainTextEdit(this);
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    txtMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtAttach = lineEdit("txtAttach", this);
    ui::markNotSavedAsText({txtCc, txtCcName, txtSubject, txtAttach}); // sent, not kept
    cmdBrowse = ui::namedButton(QStringLiteral("Browse..."), QStringLiteral("cmdBrowse"), this);

    fraOptions = new QGroupBox(QStringLiteral("Options"), this);
    cboPriority = new QComboBox(fraOptions);
    cboPriority->setObjectName(QStringLiteral("cboPriority"));
    cboPriority->setToolTip(QStringLiteral("Sets the Prioirty of the Mail Message"));
    // Sends the box's key presses through eventFilter, which limits the keys that can change the
    // priority.
    cboPriority->installEventFilter(this);
    ckHtml = new QCheckBox(QStringLiteral("HTML"), fraOptions);
    ckHtml->setObjectName(QStringLiteral("ckHtml"));
    ckHtml->setToolTip(QStringLiteral("Mail Body is HTML / Plain Text"));
    ckReceipt = new QCheckBox(QStringLiteral("Receipt"), fraOptions);
    ckReceipt->setObjectName(QStringLiteral("ckReceipt"));
    ckReceipt->setToolTip(QStringLiteral("Request a Return Receipt"));
    chkBcc = new QCheckBox(QStringLiteral("Hide Recipients ( BCC)"), fraOptions);
    chkBcc->setObjectName(QStringLiteral("chkBcc"));
    auto *options = new QVBoxLayout(fraOptions);
    options->addWidget(cboPriority);
    options->addWidget(ckHtml);
    options->addWidget(ckReceipt);
    options->addWidget(chkBcc);
    options->addStretch(1);

    cmdSend = ui::namedButton(QStringLiteral("Send"), QStringLiteral("cmdSend"), this);
    lstStatus = new QListWidget(this);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));

    auto *from = new QHBoxLayout;
    from->addWidget(FromLabel);
    from->addWidget(FromAddressLabel, 1);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 0, 0);
    grid->addLayout(from, 0, 1);
    grid->addWidget(ui::boxLabel(QStringLiteral("To"), ToFriendly, this), 1, 0, Qt::AlignTop);
    grid->addWidget(ToFriendly, 1, 1);
    grid->addWidget(lblSelectTo, 1, 2, Qt::AlignTop);
    grid->addWidget(ui::boxLabel(QStringLiteral("Cc: Email"), txtCc, this), 2, 0);
    grid->addWidget(txtCc, 2, 1);
    grid->addWidget(ui::boxLabel(QStringLiteral("Subject"), txtSubject, this), 3, 0);
    grid->addWidget(txtSubject, 3, 1);
    grid->addWidget(ui::boxLabel(QStringLiteral("Message"), txtMsg, this), 4, 0, Qt::AlignTop);
    grid->addWidget(txtMsg, 4, 1);
    grid->addWidget(fraOptions, 4, 2);
    grid->addWidget(ui::boxLabel(QStringLiteral("Attachment"), txtAttach, this), 5, 0);
    grid->addWidget(txtAttach, 5, 1);
    grid->addWidget(cmdBrowse, 5, 2);
    // Extra height goes to the message row and extra width to the column of the boxes.
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    auto *bottom = new QGridLayout;
    bottom->addWidget(ui::boxLabel(QStringLiteral("Status"), lstStatus, this), 0, 0);
    // The status list spans two rows, beside Send at the top and the progress text at the bottom.
    bottom->addWidget(lstStatus, 1, 0, 2, 1);
    bottom->addWidget(cmdSend, 1, 1, Qt::AlignTop);
    bottom->addWidget(lblProgress, 2, 1, Qt::AlignBottom);
    bottom->setColumnStretch(0, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(grid, 3);
    all->addLayout(bottom, 1);
    lstStatus->setMaximumHeight(90);
    // The hidden box is never shown.
    txtCcName->hide();
    resize(620, 520);

    connect(cmdSend, &QPushButton::clicked, this, &frmEmail::cmdSend_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frmEmail::cmdBrowse_Click);
    connect(lblSelectTo, &QLabel::linkActivated, this, &frmEmail::lblSelectTo_Click);
    connect(cboPriority, &QComboBox::currentIndexChanged, this, &frmEmail::cboPriority_Click);
    // The two flags follow their check boxes through these handlers, and the send reads the flags.
    // chkBcc has no such flag and is read directly when sending.
    connect(ckHtml, &QCheckBox::toggled, this, [this](bool on) { m_html = on; });
    connect(ckReceipt, &QCheckBox::toggled, this, [this](bool on) { m_receipt = on; });
}

void frmEmail::onLoad()
{
    // IDs set before the load are dropped here, so AddressTo and setStrIDs belong after it.
    m_strIDs.clear();
    m_html = false;
    // A child of the window, so it is deleted with it. Until this line the pointer is null and
    // there is nothing to send with.
    poSendMail = new mail::SmtpSender(this);
    connect(poSendMail, &mail::SmtpSender::progress, this, &frmEmail::onProgress);
    connect(poSendMail, &mail::SmtpSender::status, this, &frmEmail::onStatus);
    connect(poSendMail, &mail::SmtpSender::failed, this, &frmEmail::onFailed);
    connect(poSendMail, &mail::SmtpSender::succeeded, this, &frmEmail::onSucceeded);
    connect(poSendMail, &mail::SmtpSender::stopped, this, &frmEmail::onStopped);

    // In the middle of the screen (of the main window's area when it shows there).
    const QRect area = parentWidget() ? parentWidget()->rect()
                       : screen()    ? screen()->availableGeometry()
                                     : QRect();
    // Subtracting the window's own centre from the area's gives the top left corner. A 620 by 520
    // window in a 1020 by 720 area at the origin: (509, 359) less (309, 259) puts it at (200,
    // 100).
    if (area.isValid())
        move(area.center() - rect().center());
    lblProgress->clear();

    FromLabel->setText(setting(CentreSettingIds::CentreName));
    FromAddressLabel->setText(setting(CentreSettingIds::Email));
    cboPriority->addItems({QStringLiteral("Normal"), QStringLiteral("High"), QStringLiteral("Low")});
    cboPriority->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) signals nothing when the index is already 0, as
    // it is once items are added to an empty box.
    cboPriority_Click();

    // Only a warning: the window stays open for writing, and cmdSend_Click tests the server again
    // before it sends.
    if (setting(CentreSettingIds::EmailServer).isEmpty())
        warnSetupIncomplete();
}

void frmEmail::warnSetupIncomplete()
{
    ui::Dialogs::msgBox(
        QStringLiteral("Your outgoing email server settings have not been configured. You "
                       "will not be able to send email.\r\nPlease enter these details in "
                       "the Email tab of the Global Settings window."),
        ui::vbExclamation, QStringLiteral("Email Setup Incomplete"));
}

bool frmEmail::eventFilter(QObject *watched, QEvent *event)
{
    // The priority changes by mouse or by Up and Down only.
    if (watched == cboPriority && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true ends the event here, so typing a letter, for instance, does not jump to a
        // priority that starts with it.
        if (key != Qt::Key_Up && key != Qt::Key_Down)
            return true;
    }
    return ui::Form::eventFilter(watched, event);
}

void frmEmail::cboPriority_Click()
{
    // Indexed by the position in the box, so the order must match the items added in onLoad:
    // choosing High, at index 1, gives 1.
    static const int priorities[] = {3, 1, 5}; // Normal, High, Low
    const int i = cboPriority->currentIndex();
    // An index of -1, when nothing is current, leaves the last priority in place.
    if (i >= 0 && i < 3)
        m_priority = priorities[i];
}

QString frmEmail::FormatMessageBody(const QString &text) const
{
    return reports::email::FormatMessageBody(text, m_html);
}

// Runs the checks from the cheapest to the complete message: someone to send to, a server, a
// usable port, attachments that exist, then the addresses of the filled items. Each failed check
// returns before the sender is called, and what the user wrote stays in the window for another
// try.
void frmEmail::cmdSend_Click()
{
    // One message at a time: a press that reaches the window while one goes (the send
    // lets events through) does nothing. While it goes nothing that makes the message
    // changes, and closing the window (or the program) stops it.
    ui::LongAction action(this);
    if (!action.started())
        return;
    // Disabling fraOptions also disables the priority and the three check boxes inside it.
    for (QWidget *w : std::initializer_list<QWidget *>{lblSelectTo, txtCc, txtSubject, txtMsg,
                                                       txtAttach, fraOptions})
        action.disable(w);
    // The Cc list is read with ";" between its addresses. The change is written back to the box,
    // so the user sees the list as it is used.
    txtCc->setText(txtCc->text().replace(QLatin1Char(','), QLatin1Char(';')));
    // The test is on m_to and not on the text of the To box, since m_to is what is sent. Either a
    // chosen person or a typed address is enough.
    if (m_to.isEmpty() && txtCc->text().isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("Please select a student to send the message to, or "
                                           "enter an address in the Cc field."),
                            ui::vbExclamation, QStringLiteral("No Recipient"));
        return;
    }
    if (setting(CentreSettingIds::EmailServer).trimmed().isEmpty()) {
        warnSetupIncomplete();
        return;
    }
    const QString portSetting = setting(CentreSettingIds::EmailOutgoingPort);
    const EmailPort port = EmailPortOf(portSetting);
    // A fault of the server comes before one of the port, so the user is told of one at a time.
    QString fault = EmailServerFault(setting(CentreSettingIds::EmailServer));
    if (fault.isEmpty() && port.problem != EmailPort::None)
        fault = EmailPortFault(portSetting);
    if (!fault.isEmpty()) {
        ui::Dialogs::msgBox(fault +
                                QStringLiteral(". Please enter it in the Email tab of the Global "
                                               "Settings window."),
                            ui::vbExclamation, QStringLiteral("Email Setup Incomplete"));
        return;
    }
    const QString attachments = txtAttach->text().trimmed();
    for (const QString &path : mail::splitPaths(attachments)) {
        // isFile also refuses a folder, not just a missing path. The first such path stops the
        // whole send, so no message leaves with part of its attachments.
        if (!QFileInfo(path).isFile()) {
            ui::Dialogs::msgBox(QStringLiteral("The attachment \"%1\" cannot be found. The message "
                                               "has not been sent.")
                                    .arg(path),
                                ui::vbExclamation, QStringLiteral("Attachment Not Found"));
            return;
        }
    }

    // Every attempt starts from nothing: no list of an earlier attempt goes out again.
    mail::MailItems items;
    items.server = setting(CentreSettingIds::EmailServer);
    items.port = port.number;
    // The sender is what the labels show, read when the window loaded; the server, port, user name
    // and password are read from the settings at this press.
    items.fromAddress = FromAddressLabel->text();
    items.fromName = FromLabel->text();
    // Must follow the two lines above: with the recipients hidden, the sender's address and name
    // passed here become the visible recipient.
    reports::email::SetRecipients(items, {m_to, txtCc->text(), txtCcName->text(),
                                          chkBcc->isChecked(), items.fromAddress, items.fromName});
    items.subject = txtSubject->text();
    // The box's line breaks are the message's CR LF.
    items.body = FormatMessageBody(
        txtMsg->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    // The same trimmed text whose paths were checked above, not a new reading of the box.
    items.attachments = attachments;
    items.html = m_html;
    items.priority = m_priority;
    items.receipt = m_receipt;
    items.userName = setting(CentreSettingIds::EmailUsername);
    items.password = setting(CentreSettingIds::EmailPassword);

    // No message goes without the centre's address, and an address that would break into
    // the mail conversation or is longer than an address may be is named: nothing goes.
    if (const mail::BadAddress bad = mail::badAddress(items)) {
        tellBadAddress(bad);
        return;
    }

    // Cleared only once the checks have passed, so the lines of an earlier attempt stay visible
    // while the user corrects a fault.
    lstStatus->clear();
    ui::Hourglass::show();
    // Set before the send starts, because send lets events through and a close can arrive before
    // it returns.
    action.onStop([this] {
        // The stop is asked for first; awaitingReply then tells whether the message was already
        // out. If it was not, the label is left alone.
        poSendMail->stop();
        // The message has gone: what the server answers is what the user is told, so
        // the window stays until it answers or the wait ends, and says so.
        m_awaitingAnswer = poSendMail->awaitingReply();
        if (m_awaitingAnswer)
            lblProgress->setText(QStringLiteral("The message has gone to the mail server. "
                                                "Waiting up to %1 seconds for its answer...")
                                     .arg(mail::SmtpSender::afterStopSeconds()));
    });
    // The items are complete by now, and the stop handler above may run during this call.
    poSendMail->send(items);
    // The wait, if there was one, ended with the call; left set, the flag would keep onProgress
    // silent in a later attempt.
    m_awaitingAnswer = false;
    // onSucceeded does not restore the pointer itself, so this line does it after a successful
    // send.
    ui::Hourglass::reset();
}

// Explains why badAddress refused the message. An empty address is treated as a missing centre
// address and points to the settings; the other faults name the address and the reason.
void frmEmail::tellBadAddress(const mail::BadAddress &bad)
{
    if (bad.fault == mail::AddressFault::Empty) {
        ui::Dialogs::msgBox(
            QStringLiteral("The centre's email address has not been configured. You will not be "
                           "able to send email.\r\nPlease enter it in the Centre Details tab of "
                           "the Global Settings window."),
            ui::vbExclamation, QStringLiteral("Email Setup Incomplete"));
        return;
    }
    // A too long address is cut below to 57 characters and "...", 60 in all, so one of 300
    // characters does not stretch the box. One of exactly 60 would be shown whole.
    QString shown = mail::visibleText(bad.address).trimmed();
    const QString why =
        bad.fault == mail::AddressFault::TooLong
            ? QStringLiteral("is longer than %1 characters, which an address cannot be")
                  .arg(mail::MaxAddressBytes)
            : QStringLiteral("holds a line break, another control character or an angle "
                             "bracket, which an address cannot hold");
    // An address too long is named by its start.
    if (bad.fault == mail::AddressFault::TooLong && shown.size() > 60)
        shown = shown.left(57) + QStringLiteral("...");
    // bad.sender decides where the user is sent: to the settings for the centre's address, or back
    // to the message for a recipient's. Both values go into one arg call, so a "%2" inside the
    // address is not taken for a placeholder.
    ui::Dialogs::msgBox(
        bad.sender ? QStringLiteral("The centre's email address \"%1\" %2. Please correct it in "
                                    "the Global Settings window.")
                         .arg(shown, why)
                   : QStringLiteral("The email address \"%1\" %2. The message has not been sent.")
                         .arg(shown, why),
        ui::vbExclamation, QStringLiteral("Invalid Email Address"));
}

// Keeps the list and its display in step, but leaves m_strIDs alone: a caller sets the IDs as
// well, as AddressTo and the chooser's OK do. Without that the chooser would open on the earlier
// people.
void frmEmail::setRecipients(const QList<reports::email::Recipient> &people)
{
    m_to = people;
    ToFriendly->setPlainText(reports::email::FriendlyText(m_to));
}

void frmEmail::AddressTo(const QString &address, const QString &name, const QString &ids)
{
    // "12" gives the person ID 12, while "12,5" or an empty text is no single number and gives 0,
    // the mark for not known. The text itself is kept unchanged in m_strIDs either way.
    bool single = false;
    const qint32 id = ids.toInt(&single);
    setRecipients({{single ? id : 0, name, address}});
    m_strIDs = ids;
}

void frmEmail::HoldReportPage(const QString &path)
{
    // Compared as absolute paths, so a relative and a full spelling of one file match. Handing
    // over the page already held then changes nothing, rather than letting it go and taking it
    // again.
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(m_reportPage).absoluteFilePath())
        return;
    if (!m_reportPage.isEmpty())
        os::letGoFile(m_reportPage, this);
    m_reportPage = path;
    os::holdFile(path, this);
}

// The path is emptied as it is handed to letGoFile, so a second unload finds nothing to let go.
// The cancel argument is not touched: this handler does not hold up the close.
void frmEmail::onUnload(ui::CloseReason, bool &)
{
    // Sent (the window closes on success) or given up: the page goes unless the viewer
    // still shows it.
    if (!m_reportPage.isEmpty())
        os::letGoFile(std::exchange(m_reportPage, QString()), this);
}

void frmEmail::onProgress(int percent)
{
    // Once the window waits for the server's answer after a stop, a percentage would overwrite the
    // text that explains the wait.
    if (m_awaitingAnswer)
        return;
    lblProgress->setText(QString::number(percent) + QStringLiteral("% complete"));
}

void frmEmail::onStatus(const QString &line)
{
    lstStatus->addItem(line);
    // Making the new line current scrolls the list to it; clearing the selection then removes the
    // highlight, as the list is there to be read and not chosen from.
    lstStatus->setCurrentRow(lstStatus->count() - 1);
    lstStatus->clearSelection();
}

// The window stays open with its contents, so the user can correct the cause and press Send again.
void frmEmail::onFailed(const QString &explanation)
{
    ui::Dialogs::msgBox(
        QStringLiteral("Your attempt to send mail failed for the following reason(s): \r\n") +
            explanation,
        ui::vbOKOnly);
    lblProgress->clear();
    ui::Hourglass::reset();
}

void frmEmail::onStopped()
{
    // Restored before the box opens, so the user answers it with the ordinary pointer.
    ui::Hourglass::reset();
    ui::Dialogs::msgBox(QStringLiteral("Your message was not sent: its window was closed while "
                                       "it was being sent."),
                        ui::vbExclamation);
    lblProgress->clear();
}

void frmEmail::onSucceeded()
{
    ui::Dialogs::msgBox(QStringLiteral("Your message was sent successfully."), ui::vbOKOnly);
    lblProgress->clear();
    // Comes after the message box, so the user reads the outcome before the window goes. The
    // unload leads to onUnload, which lets go of a held report page.
    unload(ui::CloseReason::Code);
}

void frmEmail::cmdBrowse_Click()
{
    const QStringList files = ui::Dialogs::openFiles(
        QStringLiteral("Select File Attachment(s)"), AttachmentFilter);
    QStringList paths;
    for (const QString &f : files) {
        if (!f.isEmpty())
            paths << f;
    }
    // A cancelled dialog gives no paths and leaves the attachment box as it was.
    if (paths.isEmpty())
        return;
    // Adds to what the box already holds, including paths typed by hand, rather than replacing it.
    txtAttach->setText(reports::email::AddAttachments(txtAttach->text(), paths));
}

// Hands the chooser this window and its IDs. LoadUp refills the lists from them and resets the
// filter to All, so nothing chosen for another e-mail window carries over. The answer comes back
// later through setRecipients and setStrIDs when the user presses OK.
void frmEmail::lblSelectTo_Click()
{
    auto *chooser = ui::Forms::shared<frmEmailRecipients>();
    chooser->showForm();
    chooser->LoadUp(this, m_strIDs);
}
