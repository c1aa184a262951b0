/*
 * Lays out a receipt with the customer's part above a ruled line and the office copy below it, and
 * prints both as one page. The constructor builds everything and links three customer fields to
 * their office labels, so that writing the first fills the second. The remaining office labels
 * have no such link and must be written separately. The fields are filled from outside this code,
 * and that has to happen before cmdPrint_Click prints the window as it stands.
 */
#include "frmrptreceipt.h"

#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/printers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Looks like plain text on the page but is a line edit, which has the textChanged signal that
// QLabel lacks; the office copy depends on it. Read-only stops typing, while setText from code
// still works and still sends the signal.
QLineEdit *flatBox(QWidget *parent, const char *name)
{
    auto *box = named(new QLineEdit(parent), name);
    box->setFrame(false);
    box->setReadOnly(true);
    box->setStyleSheet(QStringLiteral("background: transparent;"));
    return box;
}

QLabel *duplicateMark(QWidget *parent, const char *name)
{
    auto *mark = named(new QLabel(QStringLiteral("DUPLICATE"), parent), name);
    mark->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold; border: 2px solid "
                                       "#C00000; padding: 2px;"));
    // An explicit hide keeps the mark hidden when the receipt itself is shown. It appears only
    // once something calls show on it, and the two marks are separate, so each needs its own call.
    mark->hide();
    return mark;
}

} // namespace

frmRptReceipt::frmRptReceipt()
{
    setObjectName(QStringLiteral("frmRptReceipt"));
    setCaption(QStringLiteral("Receipt"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    lblHeading = named(ui::headingLabel(QString(), this), "lblHeading");
    txtReceivedFrom = flatBox(this, "txtReceivedFrom");
    lblFor = named(ui::wrappedLabel(QString(), this), "lblFor");
    lblDate = named(new QLabel(this), "lblDate");
    lblReceiptNo = flatBox(this, "lblReceiptNo");
    lblAmount = named(new QLabel(this), "lblAmount");
    lblMethod = named(new QLabel(this), "lblMethod");
    lblGST = named(new QLabel(this), "lblGST");
    txtStaffName = flatBox(this, "txtStaffName");
    lblBalance = named(new QLabel(this), "lblBalance");
    imgDuplicate = duplicateMark(this, "imgDuplicate");
    lblOfficeReceivedFrom = named(new QLabel(this), "lblOfficeReceivedFrom");
    lblOfficeFor = named(ui::wrappedLabel(QString(), this), "lblOfficeFor");
    lblOfficeDate = named(new QLabel(this), "lblOfficeDate");
    lblOfficeReceiptNo = named(new QLabel(this), "lblOfficeReceiptNo");
    lblOfficeAmount = named(new QLabel(this), "lblOfficeAmount");
    lblGST2 = named(new QLabel(this), "lblGST2");
    lblOfficeAuthBy = named(new QLabel(this), "lblOfficeAuthBy");
    imgOfficeDuplicate = duplicateMark(this, "imgOfficeDuplicate");
    // Payers, programs and payment methods come from the data file: never markup.
    for (QLabel *l : {lblHeading, lblFor, lblDate, lblAmount, lblMethod, lblGST, lblBalance,
                      lblOfficeReceivedFrom, lblOfficeFor, lblOfficeDate, lblOfficeReceiptNo,
                      lblOfficeAmount, lblGST2, lblOfficeAuthBy})
        l->setTextFormat(Qt::PlainText);
    cmdPrint = ui::namedButton(QStringLiteral("Print"), QStringLiteral("cmdPrint"), this);
    cmdClose = ui::namedButton(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);

    auto *customer = new QGridLayout;
    int r = 0;
    // Adds a caption and its value side by side. It captures r by reference and moves it on, so
    // calls to it can be mixed freely with the direct addWidget calls below.
    const auto row = [&](const QString &caption, QWidget *value) {
        customer->addWidget(new QLabel(caption, this), r, 0);
        customer->addWidget(value, r++, 1);
    };
    // The heading takes columns 0 and 1 and leaves column 2 of the same row for the mark, so r
    // advances only after the mark is placed.
    customer->addWidget(lblHeading, r, 0, 1, 2);
    customer->addWidget(imgDuplicate, r++, 2, Qt::AlignRight);
    customer->addWidget(lblReceiptNo, r++, 0, 1, 3);
    customer->addWidget(lblDate, r++, 0, 1, 3);
    row(QStringLiteral("Received From:"), txtReceivedFrom);
    customer->addWidget(lblFor, r++, 0, 1, 3);
    customer->addWidget(lblAmount, r++, 0, 1, 3);
    row(QStringLiteral("Payment Method:"), lblMethod);
    customer->addWidget(lblGST, r++, 0, 1, 3);
    row(QStringLiteral("Received By:"), txtStaffName);
    customer->addWidget(lblBalance, r++, 0, 1, 3);

    auto *cut = new QFrame(this);
    cut->setFrameShape(QFrame::HLine);
    cut->setFrameShadow(QFrame::Plain);
    cut->setLineWidth(1);

    auto *office = new QGridLayout;
    int o = 0;
    office->addWidget(ui::sectionLabel(QStringLiteral("Office Copy"), this), o, 0);
    office->addWidget(imgOfficeDuplicate, o++, 1, Qt::AlignRight);
    // These labels get no captions, so the text written to them must make sense on its own. This
    // list sets their order on the page.
    for (QLabel *l : {lblOfficeReceiptNo, lblOfficeDate, lblOfficeReceivedFrom, lblOfficeFor,
                      lblOfficeAmount, lblGST2, lblOfficeAuthBy})
        office->addWidget(l, o++, 0, 1, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdPrint);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(customer);
    all->addWidget(cut);
    all->addLayout(office);
    all->addStretch(1);
    all->addLayout(buttons);
    resize(440, 520);

    // These links copy the payer, the staff member and the receipt number. The signal is sent only
    // when the text really changes, so an office label written directly keeps its own text until
    // its source next changes. lblReceiptNo is a line edit in spite of its prefix.
    connect(txtReceivedFrom, &QLineEdit::textChanged, lblOfficeReceivedFrom, &QLabel::setText);
    connect(txtStaffName, &QLineEdit::textChanged, lblOfficeAuthBy, &QLabel::setText);
    connect(lblReceiptNo, &QLineEdit::textChanged, lblOfficeReceiptNo, &QLabel::setText);
    connect(cmdPrint, &QPushButton::clicked, this, &frmRptReceipt::cmdPrint_Click);
    connect(cmdClose, &QPushButton::clicked, this, [this] { unload(); });
}

void frmRptReceipt::onLoad()
{
    // Placement is a convenience: if it fails, the receipt still opens, at whatever position it
    // has.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
}

// Both buttons are hidden so that they don't appear on paper. The handler does not return, so
// success and failure both reach the two show calls at the end.
void frmRptReceipt::cmdPrint_Click()
{
    cmdPrint->hide();
    cmdClose->hide();
    try {
        // No printer is named here; the choice is left to printWidget's default.
        ui::Printers::printWidget(this);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // The buttons are still hidden while this message is up, and return once msgBox has
        // finished. Description "Paper out" with number 5 reads "Paper out (Err#5)".
        ui::Dialogs::msgBox(QStringLiteral("%1 (Err#%2)").arg(e.description).arg(e.number),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
    cmdPrint->show();
    cmdClose->show();
}
