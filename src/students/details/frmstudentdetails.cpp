/*
 * Builds the student record window and runs it: LoadUp reads one student's details, bookings,
 * ledger, assessments and memberships into the tabs, or opens empty boxes for a new person when
 * the id is 0. setLook switches between viewing and editing, and whether Save is enabled is the
 * mark other methods read to tell the two apart. Saving and deleting go through core::writeShown
 * with the row as it was shown, so a change made elsewhere is noticed. Booking actions work on the
 * selected row of the history grid, where column 0 holds the booking number and the colour stands
 * for the status. Booking changes return as notices to studentChanged, which reloads the grids and
 * balance.
 */
#include "frmstudentdetails.h"

#include "access/permissions.h"
#include "bookingactions.h"
#include "classes/classsearch.h"
#include "core/bookingchanges.h"
#include "core/centresettings.h"
#include "core/dbtransaction.h"
#include "core/emailwindow.h"
#include "core/errorinfo.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/imodglobalsubs.h"
#include "core/imodlanguage.h"
#include "core/imodvista.h"
#include "core/listfillers.h"
#include "core/lookups.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "enrolments/imodenrolments.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/barcodes.h"
#include "students/familypanel.h"
#include "students/imodstudents.h"
#include "students/passports.h"
#include "students/photos.h"
#include "students/studentrecord.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QApplication>
#include <QScopeGuard>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// More than a caption: setLook and Load_Details compare the family label with this text to decide
// whether the person belongs to a family.
const QString individual = QStringLiteral("(individual)");
// Shown for a missing ID or barcode. Saving turns it back into an empty barcode, so the words
// never reach the row.
const QString none = QStringLiteral("(none)");
const QString employeeWarning = QStringLiteral(
    "This person is an employee. Only administrators can view or change employee details.");
// The part after the semicolon is for negative amounts: 1234.5 shows as $1,234.50 and -1234.5 as
// -$1,234.50.
const QString moneyFormat = QStringLiteral("$#,###,##0.00;-$#,###,##0.00");
// The booking actions recognise a waiting list row by this exact colour. It has no entry in the
// legend, as no click there puts a booking on a waiting list.
const QColor waitingYellow(255, 255, 0);

// The legend's entries, left to right: word, clickable entry, swatch, colour (&HBBGGRR).
struct LegendEntry
{
    const char *word;
    const char *entry;
    const char *swatch;
    // Blue comes first: 0xFFFF80 is blue 255, green 255, red 128, a light cyan.
    long colour;
};
// The constructor pairs these entries by position with its swatch and button arrays, so a new or
// moved entry must be matched in both arrays and in the loop's count of five.
const LegendEntry legend[] = {
    {"Tentative", "cmdTentative", "shpTentative", 0xFFFF80},
    {"Confirmed", "cmdConfirm", "shpConfirmed", 0xFFFFFF},
    {"Moved", "cmdMove", "shpMoved", 0x80FF80},
    {"Cancelled", "cmdCancel", "shpCancelled", 0x8080FF},
    {"No Show", "cmdNoShow", "shpNoShow", 0xC000C0},
};

// Swallows what f throws. Callers wrap steps one by one, so that a failure in one leaves the next
// to run.
template <class F> void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// The boxes of txtField by Students position: caption and longest entry (0: no limit).
struct FieldDef
{
    // Serves as the key in txtField, as the position handed to StudentColumnAt and as the key of
    // the texts that are saved, so renumbering a box would send its text to another column.
    int index;
    const char *caption;
    int length;
};
// The order here is the order of the rows on screen. Positions 5 to 8 go to the address group on
// the second tab, the others to the first tab. The two notes boxes, 13 and 21, are built apart.
const FieldDef fieldDefs[] = {
    {1, "First Name:", 50},     {2, "Last Name:", 50},     {3, "Date of Birth:", 255},
    {14, "Gender:", 1},         {4, "Contact Person:", 50}, {9, "Home Phone:", 50},
    {10, "Work Phone:", 50},    {11, "Mobile Phone:", 50}, {12, "Email Address:", 50},
    {5, "Address:", 50},        {6, "City:", 50},          {7, "State:", 3},
    {8, "Postcode:", 5},
};
// The boxes that setLook locks and unlocks, takeBoxes ties to their columns and cmdSave_Click
// collects. A new box missing from this list would be neither unlocked nor saved. Position 0, the
// record ID, stays out because the user never types it.
const int editable[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 21};

// The pattern can be swapped: the bookings grid passes one without thousands separators for its
// Owing column.
QString money(const vb::Currency &amount, const QString &pattern = moneyFormat)
{
    return vb::Format(QVariant::fromValue(amount), pattern);
}

// A stored amount; nothing (a Null) shows blank.
QString money(const std::optional<vb::Currency> &amount)
{
    // A stored zero still shows as $0.00, so blank and zero stay distinct in the grids.
    return amount ? money(*amount) : QString();
}

// While a record's reads hold the file together, their warnings wait here for their end.
QList<std::pair<QString, QString>> *heldWarnings = nullptr;

// A message box opened during the locked read would hold the file for as long as the user took to
// answer. LoadUp therefore points heldWarnings at a list, the texts gather there, and the boxes
// follow after the read.
void warn(const QString &text, const QString &title = QStringLiteral("Oops!"))
{
    if (heldWarnings) {
        heldWarnings->append({text, title});
        return;
    }
    ui::Dialogs::msgBox(text, ui::vbExclamation, title);
}

// Sets both colour roles because it serves text boxes and the passport combo box alike.
void setBackground(QWidget *w, bool editing)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(editing ? 0x80000005LL : 0x8000000FLL));
    p.setColor(QPalette::Button, ui::fromVbColor(editing ? 0x80000005LL : 0x8000000FLL));
    w->setPalette(p);
}

// Read-only rather than disabled, so the text can still be selected and copied while viewing. A
// widget of another kind gets just the colour.
void setLocked(QWidget *w, bool locked)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setReadOnly(locked);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
        text->setReadOnly(locked);
    setBackground(w, !locked);
}

// A text box of another window, reached by its name (and index in an array).
void setChildText(QObject *window, const QString &name, const QString &text, int index = -1)
{
    // Searches the window at any depth by object name. With no index the first match is taken;
    // with one, matches of another index are passed over. The search stops at the first accepted
    // widget.
    const auto children = window->findChildren<QWidget *>(name);
    for (QWidget *w : children) {
        if (index >= 0 && ui::controlIndex(w) != index)
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w))
            line->setText(text);
        else if (auto *label = qobject_cast<QLabel *>(w))
            label->setText(text);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            plain->setPlainText(text);
        return;
    }
    // No widget of that name was found, so the text is set as a property of the window. A misspelt
    // name ends here as well, without an error.
    window->setProperty(name.toUtf8().constData(), text);
}

ui::FlexGrid *newGrid(const QString &name, QWidget *parent)
{
    auto *g = new ui::FlexGrid(parent);
    g->setObjectName(name);
    return g;
}

// The caption of a student's record: "Student Details - " and the student's names.
QString recordCaption(const QString &first, const QString &last)
{
    return QStringLiteral("Student Details - ") + first + QLatin1Char(' ') + last;
}

QLineEdit *totalBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    ui::markNotSavedAsText({box}); // a total shown, never typed
    return box;
}

} // namespace

// Meant for use inside a catch block, as its callers do, because the number and description come
// from the error being handled.
void frmStudentDetails::warnRefused(const QString &what)
{
    const core::ErrorInfo e = core::currentError();
    warn(what + QStringLiteral(" Nothing was changed. (Err#") + QString::number(e.number) +
         QStringLiteral(" - ") + e.description + QStringLiteral(")"));
}

// Creates the widgets tab by tab, then connects signals once the boxes exist, and last puts the
// window in its viewing state. The grids made here have no columns yet and the passport list is
// empty; onLoad sees to both.
frmStudentDetails::frmStudentDetails()
{
    setObjectName(QStringLiteral("frmStudentDetails"));
    setCaption(QStringLiteral("Student Details"));

    Image1 = core::NewLogoLabel(this);
    lblName = ui::headingLabel(QString(), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    // Names, the family line and the barcode come from the data file: never markup.
    lblName->setTextFormat(Qt::PlainText);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    // The hidden record ID.
    auto *id = new QLineEdit(this);
    // Holds the saved row's ID as text. Empty means the person has not been saved yet, which is
    // what the Delete, passport, print and assessment code tests for.
    id->setMaxLength(255);
    id->hide();
    txtField.add(0, id);

    // "Details 1".
    auto *details1 = new QWidget;
    fraDetails = new QGroupBox(details1);
    fraDetails->setObjectName(QStringLiteral("fraDetails"));
    // Made together with the first tab's group, though it is placed on the second tab, because one
    // loop fills both grids.
    fraAddress = new QGroupBox;
    fraAddress->setObjectName(QStringLiteral("fraAddress"));
    auto *detailsGrid = new QGridLayout(fraDetails);
    auto *addressGrid = new QGridLayout(fraAddress);
    lblAge = new QLabel(this);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    imgEmail = ui::namedButton(QStringLiteral("@"), QStringLiteral("imgEmail"), this);
    imgEmail->setToolTip(QStringLiteral("Send an email to this person"));
    imgEmail->setAccessibleName(imgEmail->toolTip()); // "@" read out says nothing
    for (const FieldDef &def : fieldDefs) {
        const bool address = def.index >= 5 && def.index <= 8;
        QGridLayout *grid = address ? addressGrid : detailsGrid;
        // Each label stands one below its box (lblField(10) names txtField(11)), but
        // the postcode's is lblField(9) and the work phone's takes lblField(7).
        const int labelIndex = def.index == 8 ? 9 : def.index == 10 ? 7 : def.index - 1;
        // Following the rule above, box 11 gets label 10, box 8 gets label 9 and box 10 gets label
        // 7. onLoad relies on this when it rewrites labels 10 and 9 with the local words for
        // mobile and postcode.
        auto *label = lblField.add(labelIndex, new QLabel(QString::fromLatin1(def.caption)));
        auto *box = new QLineEdit;
        box->setMaxLength(def.length);
        txtField.add(def.index, box);
        label->setBuddy(box);
        // Read once, before the label goes in: adding the label raises the row count, and a second
        // reading would put the box one row lower.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        if (def.index == 3)
            grid->addWidget(lblAge, row, 2);
        if (def.index == 12)
            grid->addWidget(imgEmail, row, 2);
    }
    lblFamily = new QLabel(individual);
    lblFamily->setObjectName(QStringLiteral("lblFamily"));
    lblFamily->setTextFormat(Qt::PlainText);
    // The tag carries the family number as text beside the visible name, with "0" for no family.
    // Saving reads the tag and not the label.
    ui::setTag(lblFamily, QStringLiteral("0"));
    {
        const int row = detailsGrid->rowCount();
        detailsGrid->addWidget(new QLabel(QStringLiteral("Family:")), row, 0);
        detailsGrid->addWidget(lblFamily, row, 1);
        detailsGrid->addLayout(makeFamilyButtons(), row + 1, 1, 1, 2);
        chkInactive = new QCheckBox(QStringLiteral("This person is inactive"));
        chkInactive->setObjectName(QStringLiteral("chkInactive"));
        detailsGrid->addWidget(chkInactive, row + 2, 1, 1, 2);
    }
    lblStudentID = new QLabel(none);
    lblStudentID->setObjectName(QStringLiteral("lblStudentID"));
    lblBarcode = new QLabel(none);
    lblBarcode->setObjectName(QStringLiteral("lblBarcode"));
    lblBarcode->setTextFormat(Qt::PlainText);
    cmdBarcodeChange =
        ui::namedButton(QStringLiteral("Change..."), QStringLiteral("cmdBarcodeChange"), this);
    cmdBarcodeChange->setFlat(true);
    lblUpdated = new QLabel;
    lblUpdated->setObjectName(QStringLiteral("lblUpdated"));
    picStudent = new QLabel;
    picStudent->setObjectName(QStringLiteral("picStudent"));
    picStudent->setFixedSize(140, 160);
    picStudent->setFrameShape(QFrame::Box);
    picStudent->setAlignment(Qt::AlignCenter);
    picStudent->setToolTip(QStringLiteral("Student's picture"));
    btnLoadPic = ui::namedButton(QStringLiteral("Import Image from File"),
                                 QStringLiteral("btnLoadPic"), this);
    btnDelPic = ui::namedButton(QStringLiteral("Delete Student Image"),
                                QStringLiteral("btnDelPic"), this);
    btnCopy = ui::namedButton(QStringLiteral("Copy"), QStringLiteral("btnCopy"), this);
    cmdPrintDetails = ui::namedButton(QStringLiteral("View/Print Full Details"),
                                      QStringLiteral("cmdPrintDetails"), this);
    cmdDetailsForm = ui::namedButton(QStringLiteral("Details + Declaration Form"),
                                     QStringLiteral("cmdDetailsForm"), this);
    shpWarning = new QFrame;
    shpWarning->setObjectName(QStringLiteral("shpWarning"));
    shpWarning->setFrameShape(QFrame::Box);
    lblWarning = ui::wrappedLabel(employeeWarning, shpWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    (new QVBoxLayout(shpWarning))->addWidget(lblWarning);
    // Hidden until Load_Details finds an employee's record opened by a user without the right to
    // see it; it then stands in for the groups of boxes.
    shpWarning->hide();
    {
        auto *side = new QGridLayout;
        side->addWidget(new QLabel(QStringLiteral("Student ID:")), 0, 0);
        side->addWidget(lblStudentID, 0, 1);
        side->addWidget(new QLabel(QStringLiteral("Barcode:")), 1, 0);
        side->addWidget(lblBarcode, 1, 1);
        side->addWidget(cmdBarcodeChange, 1, 2);
        side->addWidget(picStudent, 2, 0, 1, 3, Qt::AlignCenter);
        auto *picButtons = new QVBoxLayout;
        for (QPushButton *b : {btnLoadPic, btnDelPic, btnCopy})
            picButtons->addWidget(b);
        side->addLayout(picButtons, 3, 0, 1, 3);
        side->addWidget(cmdPrintDetails, 4, 0, 1, 3);
        side->addWidget(cmdDetailsForm, 5, 0, 1, 3);
        side->setRowStretch(6, 1);
        auto *layout = new QGridLayout(details1);
        layout->addWidget(fraDetails, 0, 0);
        layout->addWidget(shpWarning, 1, 0);
        layout->addLayout(side, 0, 1, 2, 1);
        layout->addWidget(lblUpdated, 2, 0, 1, 2);
        layout->setRowStretch(1, 1);
    }
    SSTab1->addTab(details1, QStringLiteral("Details 1"));

    // "Details 2".
    auto *details2 = new QWidget;
    cboPassport = new QComboBox;
    cboPassport->setObjectName(QStringLiteral("cboPassport"));
    shpWarning2 = new QFrame;
    shpWarning2->setObjectName(QStringLiteral("shpWarning2"));
    shpWarning2->setFrameShape(QFrame::Box);
    lblWarning2 = ui::wrappedLabel(employeeWarning, shpWarning2);
    lblWarning2->setObjectName(QStringLiteral("lblWarning2"));
    (new QVBoxLayout(shpWarning2))->addWidget(lblWarning2);
    shpWarning2->hide();
    {
        auto *layout = new QGridLayout(details2);
        layout->addWidget(fraAddress, 0, 0, 1, 2);
        layout->addWidget(shpWarning2, 1, 0, 1, 2);
        layout->addWidget(ui::boxLabel(QStringLiteral("Passport:"), cboPassport, details2), 2, 0);
        layout->addWidget(cboPassport, 2, 1);
        layout->setRowStretch(3, 1);
    }
    SSTab1->addTab(details2, QStringLiteral("Details 2"));

    // "Notes".
    auto *notes = new QWidget;
    {
        auto *medical = new QPlainTextEdit;
        auto *internal = new QPlainTextEdit;
        // Joining txtField under 13 and 21 brings the notes into the same locking, change and save
        // loops as the single-line boxes.
        txtField.add(13, medical);
        txtField.add(21, internal);
        auto *layout = new QVBoxLayout(notes);
        layout->addWidget(
            ui::boxLabel(QStringLiteral("Medical Notes or Info from Parents:  (Parent Viewable)"),
                         medical, notes));
        layout->addWidget(medical);
        layout->addWidget(ui::boxLabel(QStringLiteral("Internal Notes (Viewable by Staff Only):"),
                                       internal, notes));
        layout->addWidget(internal);
    }
    SSTab1->addTab(notes, QStringLiteral("Notes"));

    // "Class History".
    auto *history = new QWidget;
    grd = newGrid(QStringLiteral("grd"), history);
    cmdWLDel = ui::namedButton(QStringLiteral("Remove from Wait List"), QStringLiteral("cmdWLDel"),
                               this);
    // Stays off until grd_Click finds the current row to be on a waiting list.
    cmdWLDel->setEnabled(false);
    cmdPrintConfirmation = ui::namedButton(QStringLiteral("Class Details"),
                                           QStringLiteral("cmdPrintConfirmation"), this);
    cmdPrintConfirmation->setToolTip(QStringLiteral("Print details of class times and dates"));
    cmdInvoice = ui::namedButton(QStringLiteral("Invoice"), QStringLiteral("cmdInvoice"), this);
    cmdReceivePayments =
        ui::namedButton(QStringLiteral("Payment"), QStringLiteral("cmdReceivePayments"), this);
    cmdReceivePayments->setToolTip(QStringLiteral("Receive payments for bookings"));
    cmdDiscount = ui::namedButton(QStringLiteral("Discount"), QStringLiteral("cmdDiscount"), this);
    {
        auto *legendRow = new QHBoxLayout;
        auto *legendTitle = new QVBoxLayout;
        legendTitle->addWidget(ui::sectionLabel(QStringLiteral("Booking Status"), history));
        legendTitle->addWidget(new QLabel(QStringLiteral("(click to change)")));
        legendRow->addLayout(legendTitle);
        // Addresses of the member pointers, in the legend's order, so that the loop below can fill
        // in the members as it builds the entries.
        QFrame **swatches[] = {&shpTentative, &shpConfirmed, &shpMoved, &shpCancelled,
                               &shpNoShow};
        QPushButton **entries[] = {&cmdTentative, &cmdConfirm, &cmdMove, &cmdCancel, &cmdNoShow};
        for (int i = 0; i < 5; ++i) {
            const LegendEntry &e = legend[i];
            // The entry is clicked anywhere over its swatch and word.
            auto *entry = ui::namedButton(QString(), QString::fromLatin1(e.entry), history);
            entry->setAccessibleName(QString::fromLatin1(e.word)); // its word is a label in it
            entry->setFlat(true);
            entry->setCursor(Qt::PointingHandCursor);
            auto *swatch = new QFrame(entry);
            swatch->setObjectName(QString::fromLatin1(e.swatch));
            swatch->setFrameShape(QFrame::Box);
            swatch->setFixedSize(14, 14);
            swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                                      .arg(ui::fromVbColor(e.colour).name()));
            auto *word = new QLabel(QString::fromLatin1(e.word), entry);
            // Lets the mouse through to the button beneath, so that swatch and word act as part of
            // it.
            for (QWidget *w : {static_cast<QWidget *>(swatch), static_cast<QWidget *>(word)})
                w->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *inner = new QHBoxLayout(entry);
            inner->setContentsMargins(4, 2, 4, 2);
            inner->addWidget(swatch);
            inner->addWidget(word);
            // The button has no text of its own to take a width from, so the width is set from the
            // word. A word 60 pixels wide gives 94, which leaves 34 for the 14-pixel swatch, the
            // two 4-pixel margins and the gaps.
            entry->setMinimumWidth(word->sizeHint().width() + 34);
            legendRow->addWidget(entry);
            *swatches[i] = swatch;
            *entries[i] = entry;
        }
        legendRow->addStretch(1);
        legendRow->addWidget(cmdWLDel);
        auto *actions = new QHBoxLayout;
        for (QPushButton *b : {cmdPrintConfirmation, cmdInvoice, cmdReceivePayments, cmdDiscount})
            actions->addWidget(b);
        actions->addWidget(makePrintFamilyButton());
        actions->addStretch(1);
        auto *layout = new QVBoxLayout(history);
        layout->addWidget(grd, 1);
        layout->addLayout(legendRow);
        layout->addLayout(actions);
    }
    SSTab1->addTab(history, QStringLiteral("Class History"));

    // "Payments".
    auto *payments = new QWidget;
    grdC = newGrid(QStringLiteral("grdC"), payments);
    grd2 = newGrid(QStringLiteral("grd2"), payments);
    txtCharge = totalBox(QStringLiteral("txtCharge"), payments);
    txtPayment = totalBox(QStringLiteral("txtPayment"), payments);
    txtBal = totalBox(QStringLiteral("txtBal"), payments);
    {
        auto *layout = new QGridLayout(payments);
        layout->addWidget(ui::sectionLabel(QStringLiteral("Charges Applied to this Student"),
                                           payments),
                          0, 0, 1, 4);
        layout->addWidget(grdC, 1, 0, 1, 4);
        layout->addWidget(ui::boxLabel(QStringLiteral("Charges:"), txtCharge, payments), 2, 2,
                          Qt::AlignRight);
        layout->addWidget(txtCharge, 2, 3);
        layout->addWidget(ui::sectionLabel(QStringLiteral("Payments Applied to this Student"),
                                           payments),
                          3, 0, 1, 4);
        layout->addWidget(grd2, 4, 0, 1, 4);
        layout->addWidget(ui::boxLabel(QStringLiteral("Payments:"), txtPayment, payments), 5, 2,
                          Qt::AlignRight);
        layout->addWidget(txtPayment, 5, 3);
        layout->addWidget(ui::boxLabel(QStringLiteral("Amount Owing:"), txtBal, payments), 6, 2,
                          Qt::AlignRight);
        layout->addWidget(txtBal, 6, 3);
        layout->setColumnStretch(0, 1);
    }
    SSTab1->addTab(payments, QStringLiteral("Payments"));

    // "Assessments".
    auto *assessments = new QWidget;
    grd3 = newGrid(QStringLiteral("grd3"), assessments);
    cmdNewAssessment = ui::namedButton(QStringLiteral("New Assessment"),
                                       QStringLiteral("cmdNewAssessment"), this);
    {
        auto *layout = new QVBoxLayout(assessments);
        layout->addWidget(grd3, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cmdNewAssessment);
        layout->addLayout(buttons);
    }
    SSTab1->addTab(assessments, QStringLiteral("Assessments"));

    SSTab1->addTab(buildMembershipTab(), QStringLiteral("Membership"));

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(lblName, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(SSTab1, 1);
    all->addLayout(buttons);
    resize(760, 560);

    // Runs after every tab has added its boxes, since a box added to txtField later would not be
    // connected. The index is captured by value, so one handler can tell the boxes apart.
    for (auto it = txtField.begin(); it != txtField.end(); ++it) {
        const int index = it.key();
        QWidget *box = it.value();
        if (auto *line = qobject_cast<QLineEdit *>(box))
            connect(line, &QLineEdit::textChanged, this, [this, index] { txtField_Change(index); });
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            connect(plain, &QPlainTextEdit::textChanged, this,
                    [this, index] { txtField_Change(index); });
        // First name, last name and birth date are checked as the user leaves them; eventFilter
        // passes those moments to txtField_LostFocus.
        if (index >= 1 && index <= 3)
            box->installEventFilter(this);
    }
    // This signal also fires when code changes the selection, not just the user, which is why
    // onLoad blocks it while filling the list.
    connect(cboPassport, &QComboBox::currentIndexChanged, this, [this] { cboPassport_Click(); });
    connect(cmdEdit, &QPushButton::clicked, this, &frmStudentDetails::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdBarcodeChange, &QPushButton::clicked, this,
            &frmStudentDetails::cmdBarcodeChange_Click);
    connect(imgEmail, &QPushButton::clicked, this, &frmStudentDetails::imgEmail_Click);
    connect(btnCopy, &QPushButton::clicked, this, &frmStudentDetails::btnCopy_Click);
    connect(grd, &ui::FlexGrid::click, this, &frmStudentDetails::grd_Click);
    connect(grd, &ui::FlexGrid::dblClick, this, &frmStudentDetails::grd_DblClick);
    connect(grd2, &ui::FlexGrid::dblClick, this, &frmStudentDetails::grd2_DblClick);
    connect(grd3, &ui::FlexGrid::dblClick, this, &frmStudentDetails::grd3_DblClick);
    connect(cmdNewAssessment, &QPushButton::clicked, this,
            &frmStudentDetails::cmdNewAssessment_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmStudentDetails::cmdDelete_Click);
    connect(cmdPrintConfirmation, &QPushButton::clicked, this,
            &frmStudentDetails::cmdPrintConfirmation_Click);
    connect(cmdInvoice, &QPushButton::clicked, this, &frmStudentDetails::cmdInvoice_Click);
    connect(cmdReceivePayments, &QPushButton::clicked, this,
            &frmStudentDetails::cmdReceivePayments_Click);
    connect(cmdDiscount, &QPushButton::clicked, this, &frmStudentDetails::cmdDiscount_Click);
    connect(cmdPrintDetails, &QPushButton::clicked, this, &frmStudentDetails::cmdPrintDetails_Click);
    connect(cmdDetailsForm, &QPushButton::clicked, this, [this] { cmdDetailsForm_Click(1); });
    connect(cmdWLDel, &QPushButton::clicked, this, &frmStudentDetails::cmdWLDel_Click);
    connect(cmdTentative, &QPushButton::clicked, this, &frmStudentDetails::cmdTentative_Click);
    connect(cmdConfirm, &QPushButton::clicked, this, &frmStudentDetails::cmdConfirm_Click);
    connect(cmdMove, &QPushButton::clicked, this, &frmStudentDetails::cmdMove_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmStudentDetails::cmdCancel_Click);
    connect(cmdNoShow, &QPushButton::clicked, this, &frmStudentDetails::cmdNoShow_Click);
    connectPhotoActions();

    // Needs the boxes and buttons in place. LoadUp goes over to editing afterwards when the person
    // is new.
    setLook(false);
}

QString frmStudentDetails::PersonPhotoFile(qint32 studentId)
{
    return imodStudents::PersonPhotoFile(studentId);
}

QString frmStudentDetails::fieldText(int index) const
{
    return ui::boxText(txtField[index]);
}

void frmStudentDetails::setFieldText(int index, const QString &text)
{
    ui::showStoredText(txtField[index], text);
}

// The steps fail separately: a missing logo or translation does not keep the grids from being set
// up. The grids must have their columns here before LoadUp fills them.
void frmStudentDetails::onLoad()
{
    auto step = [](auto &&f) {
        try {
            f();
        } catch (...) {
        }
    };
    step([this] { core::PlaceOnMainWindow(this, 500); });
    step([this] { core::ShowClassSearchLogo(Image1); });
    step([this] { Setup_Grids(); });
    step([this] {
        lblField[10]->setText(imodLanguage::Translate(QStringLiteral("Mobile")) +
                              QStringLiteral(" Phone:"));
        lblField[9]->setText(imodLanguage::Translate(QStringLiteral("Postcode")) +
                             QStringLiteral(":"));
    });
    step([this] {
        // Filling the list is no change of the student's status.
        const QSignalBlocker quiet(cboPassport);
        cboPassport->clear();
        cboPassport->addItems(imodStudents::PassportStatusTexts());
    });
    // Building the window is no edit, so the mark starts out clear whatever the steps above set
    // off.
    ContactDetailsChanged = false;
    refreshEntryPoints();
    // Bookings, charges, payments and attendance changed anywhere show here.
    connect(&core::BookingChanges::instance(), &core::BookingChanges::studentChanged, this,
            &frmStudentDetails::studentChanged, Qt::UniqueConnection);
}

// The test for 0 matters for a person not yet saved, whose m_studentId is 0: a notice without a
// student would otherwise match and start a reload.
void frmStudentDetails::studentChanged(qint32 studentId)
{
    if (studentId != 0 && studentId == m_studentId)
        refreshBookings();
}

// Enables a button just when the window or procedure behind it is registered, so a click does not
// ask for something that cannot be opened. Of the editing state nothing is decided here; that is
// setLook's part.
void frmStudentDetails::refreshEntryPoints()
{
    // Windows of later subsystems: their entry points wait for them.
    cmdNewAssessment->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmNewAssessment")));
    cmdCancel->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmCancelDialog")));
    cmdMove->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmMoveStudent")));
    cmdPrintConfirmation->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmRptConfSlip")));
    cmdInvoice->setEnabled(ui::IsProcedureRegistered(QStringLiteral("mReports::ShowInvoiceStatement")));
    cmdReceivePayments->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmPayments")));
    cmdDiscount->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmDiscountPickList")));
    cmdPrintDetails->setEnabled(
        ui::IsProcedureRegistered(QStringLiteral("mReports::ShowStudentDetailsReport")));
    // The one form whose name is not fixed here but comes from a global value, so which window
    // must be registered depends on that.
    cmdDetailsForm->setEnabled(ui::IsWindowRegistered(Global::DetailsFormName));
    btnLoadPic->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmPhoto")));
    for (QPushButton *b : {cmdNewMembership, cmdEditMembership})
        b->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmMemberJoin")));
    cmdPrintFamily->setEnabled(
        ui::IsProcedureRegistered(QStringLiteral("mReports::ShowFamilySchedule")));
}

// The column order set here is relied on elsewhere: the loaders write cells by position, and the
// booking actions read 0 as the key, 2 as program, 3 as day, 4 as time, 5 as level, 6 as
// instructor and 7 as amount owing. Moving a column means changing those places and the lists of
// columns to fit below.
void frmStudentDetails::Setup_Grids()
{
    struct Column
    {
        const char *heading;
        int width;
    };
    // Leaves each grid with its heading row alone. Data therefore starts at row 1, and the tests
    // for rows() <= 1 elsewhere mean an empty grid.
    auto setup = [](ui::FlexGrid *g, std::initializer_list<Column> columns) {
        g->setFixedCols(0);
        g->setCols(int(columns.size()));
        g->setRows(1);
        g->setFixedRows(1);
        int c = 0;
        for (const Column &col : columns) {
            g->setTextMatrix(0, c, QString::fromLatin1(col.heading));
            g->setColWidth(c, col.width);
            g->setColAlignment(c, ui::flexAlignCenterCenter);
            ++c;
        }
    };
    setup(grd, {{"BKID", 0},
                {"Activity", 1200},
                {"Program", 1500},
                {"Day", 1000},
                {"Time", 900},
                {"Level", 1800},
                {"Instructor", 1600},
                {"Owing", 800}});
    setup(grdC, {{"ID", 0},
                 {"Date", 1000},
                 {"Time", 1000},
                 {"Description", 4600},
                 {"Amount", 1000},
                 {"Tax", 1000}});
    setup(grd2, {{"ID", 0},
                 {"Date", 1000},
                 {"Time", 900},
                 {"Description", 3100},
                 {"Amount", 800},
                 {"Tax", 800},
                 {"Discount", 800},
                 {"Method", 1200}});
    setup(grd3, {{"ID", 0},
                 {"Date", 1500},
                 {"Rozarazu", 1600},
                 {"Level", 2400},
                 {"Achieved?", 1600},
                 {"Expires", 1000},
                 {"RNS", 500}});
    setup(grdMem,
          {{"ID", 0}, {"Type", 4000}, {"Started", 1500}, {"Expires", 2000}, {"Visits Used", 1000}});
    // Headings, amounts, dates and day names are never cut, nor times wrapped.
    const QString date = vb::Format(vb::makeDateTime(2028, 12, 28), Global::DateFormat);
    // A negative five-figure amount stands for the longest text expected in a money column, with
    // its minus sign, dollar sign and separator.
    const QString amount = money(vb::Currency(-99999.99));
    // One morning and one evening time, so that both the AM and the PM text are measured. The day
    // is of no account, as the pattern shows the time alone.
    const QStringList timeTexts{
        vb::Format(vb::makeDateTime(1899, 12, 30, 10, 58), QStringLiteral("hh:mm AMPM")),
        vb::Format(vb::makeDateTime(1899, 12, 30, 22, 58), QStringLiteral("hh:mm AMPM"))};
    // Column numbers by kind of content. For grd2, column 1 is measured as a date, 4, 5 and 6 as
    // amounts and 2 as a time. An empty list means the grid has no column of that kind.
    const struct
    {
        ui::FlexGrid *grid;
        std::initializer_list<int> dates, amounts, times;
    } fits[] = {{grd, {}, {7}, {4}},
                {grdC, {1}, {4, 5}, {2}},
                {grd2, {1}, {4, 5, 6}, {2}},
                {grd3, {1, 5}, {}, {}},
                {grdMem, {2, 3}, {}, {}}};
    for (const auto &f : fits) {
        for (int c = 0; c < f.grid->cols(); ++c)
            f.grid->widenColToFit(c, {f.grid->textMatrix(0, c)});
        for (int c : f.dates)
            f.grid->widenColToFit(c, {date});
        for (int c : f.amounts)
            f.grid->widenColToFit(c, {amount});
        for (int c : f.times)
            f.grid->widenColToFit(c, timeTexts);
    }
    QStringList dayNames; // Sunday to Saturday
    // 4 January 2026 is a Sunday, so d = 0 gives Sunday and d = 6, the 10th, gives Saturday.
    for (int d = 0; d < 7; ++d)
        dayNames << vb::Format(vb::makeDateTime(2026, 1, 4 + d), QStringLiteral("dddd"));
    grd->widenColToFit(3, dayNames);
}

// Entry point for both an existing student and, with id 0, a new person. The three arguments are
// remembered so that ReLoadUp can repeat the call.
void frmStudentDetails::LoadUp(qint32 intStudentID, QObject *xf, const QString &UserID)
{
    m_xf = xf;
    m_studentId = intStudentID;
    // The rights to edit, delete, cancel and move are checked for this user, who may be another
    // than the one signed in.
    m_userId = UserID.isEmpty() ? Global::CurrentUserId : UserID;
    auto step = [](auto &&f) {
        try {
            f();
        } catch (...) {
        }
    };
    if (intStudentID != 0) {
        // The record's reads together (over a slow link their pages in a few waves, read
        // under one lock); a failure's warning is shown once the file is let go.
        QList<std::pair<QString, QString>> warnings;
        // From here warn adds to the local list. The pointer must not outlive that list, and the
        // guard on the next line clears it on every way out of the block.
        heldWarnings = &warnings;
        const auto shown = qScopeGuard([] { heldWarnings = nullptr; });
        // The loaders run inside the read's callback, which can be called more than once. They can
        // be repeated because each starts by emptying what it fills. One step per loader keeps a
        // failure in, say, the assessments from stopping the memberships.
        step([&] {
            imodStudents::ReadStudentRecord(intStudentID, [&] {
                warnings.clear(); // a read run again shows its own
                step([this] { Load_Details(); });
                step([this] { Load_LTS_History(); });
                step([this] { Load_Ledger_History(true); });
                step([this] { Load_Ledger_History(false); });
                step([this] { Load_Assessment_History(); });
                step([this] { Load_Memberships(); });
            });
        });
        // Cleared before the loop, not left to the guard: warn would otherwise append to the very
        // list being walked, and no box would appear.
        heldWarnings = nullptr;
        for (const auto &[text, title] : warnings)
            warn(text, title);
        // Reloaded while being edited (a family saved elsewhere): still no Delete.
        cmdDelete->setEnabled(!cmdSave->isEnabled() && !fieldText(0).isEmpty());
    } else {
        // A new person starts in the editing state, but by way of the same rights check as the
        // Edit button, so the password window may come first.
        lblFamily->setText(individual);
        step([this] { cboPassport->setCurrentIndex(0); });
        step([this] { cmdEdit_Click(); });
    }
}

// Repeats the last load with the current ID. After a new person's first save that is the ID of the
// new row, so the saved record is read.
void frmStudentDetails::ReLoadUp()
{
    LoadUp(m_studentId, m_xf, m_userId);
}

void frmStudentDetails::clearFields()
{
    // Nothing of an earlier load may stay behind (and be saved back).
    const bool changed = ContactDetailsChanged;
    for (auto it = txtField.begin(); it != txtField.end(); ++it)
        setFieldText(it.key(), QString());
    // Emptying boxes 5 to 12 counts as a change in txtField_Change. The earlier value is put back
    // so that clearing does not pass for typing.
    ContactDetailsChanged = changed;
    lblBarcode->setText(none);
    lblUpdated->clear();
    lblAge->clear();
    chkInactive->setChecked(false);
    picStudent->clear();
    ui::setTag(lblFamily, QStringLiteral("0"));
    lblFamily->setText(individual);
}

// Reads the row separately from the texts on screen, as the state a later save or delete is
// checked against. A column that saving starts to write belongs in the list as well, or a change
// to it elsewhere would not be part of the comparison.
core::ShownRecord frmStudentDetails::shownStudent(qint32 id)
{
    // The columns the record writes.
    return core::ShownRecord::read(
        QStringLiteral("student"), QStringLiteral("Students"), QStringLiteral("StudentID"), id,
        {QStringLiteral("First Name"), QStringLiteral("Last Name")},
        {QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Date of Birth"),
         QStringLiteral("Parents Name"), QStringLiteral("Address"), QStringLiteral("City"),
         QStringLiteral("State"), QStringLiteral("Postcode"), QStringLiteral("Home Phone"),
         QStringLiteral("Work Phone"), QStringLiteral("Mobile Phone"),
         QStringLiteral("Email Address"), QStringLiteral("Notes"), QStringLiteral("Gender"),
         QStringLiteral("InternalNotes"), QStringLiteral("Issued"), QStringLiteral("Family"),
         QStringLiteral("Inactive"), QStringLiteral("Barcode")});
}

void frmStudentDetails::takeBoxes()
{
    // A new person has no row that was shown, so there is nothing to tie to the boxes until the
    // first save has read one.
    if (!m_shown.isSet())
        return;
    // Links each column of the remembered row to the widget that shows it. The notes boxes pass a
    // caption of their own here; the others pass an empty one.
    for (int index : editable) {
        const QString caption = index == 13   ? QStringLiteral("Medical Notes or Info from Parents")
                                : index == 21 ? QStringLiteral("Internal Notes")
                                              : QString();
        m_shown.showsIn(imodStudents::StudentColumnAt(index), txtField[index], caption);
    }
    m_shown.showsIn(QStringLiteral("Issued"), cboPassport);
    m_shown.showsIn(QStringLiteral("Inactive"), chkInactive);
    m_shown.showsIn(QStringLiteral("Barcode"), lblBarcode, QStringLiteral("Barcode"));
}

// Fills the two details tabs and the notes from the row of m_studentId. It runs inside LoadUp's
// read, and again when a save or delete finds the row changed elsewhere. An error part way is told
// and leaves the boxes filled so far.
void frmStudentDetails::Load_Details()
{
    const qint32 id = m_studentId;
    clearFields();
    try {
        txtBal->setText(money(imodStudents::GetStudentBalance(id),
                              QStringLiteral("$###,##0.00;-$###,##0.00")));
        // Dropped before the new read, so that a failure below cannot leave the previous row as
        // the one a save is compared with.
        m_shown.clear();
        const imodStudents::StudentDetails d = imodStudents::ReadStudentDetails(id);
        if (id != 0)
            m_shown = shownStudent(id);
        ContactDetailsChanged = false;
        for (auto it = d.texts.cbegin(); it != d.texts.cend(); ++it)
            setFieldText(it.key(), it.value());
        // Comes after the plain texts because the date goes through the centre's date format. No
        // stored date leaves the box empty.
        setFieldText(3, d.dateOfBirth.isNull() ? QString()
                                               : vb::Format(d.dateOfBirth, Global::DateFormat));
        lblBarcode->setText(d.barcode.isEmpty() ? none : d.barcode);
        lblUpdated->setText(QStringLiteral("Details Last Updated: ") +
                            (d.detailsCompleted.isNull()
                                 ? QString()
                                 : vb::Format(d.detailsCompleted, Global::DateFormat)));
        chkInactive->setChecked(d.inactive != 0);
        lblFamily->setText(d.family == 0 ? individual
                                         : imodStudents::GetFamilyContactName(d.family));
        // A family whose contact row is gone leaves the person on their own: shown so, and
        // saved so, never with the number of a family the file no longer holds.
        ui::setTag(lblFamily, lblFamily->text() == individual ? QStringLiteral("0")
                                                              : QString::number(d.family));
        // Must follow the family tag and the boxes, since it copies both as the state from which
        // later changes are counted.
        rememberContactShown();
        placeFamilyButtons(lblFamily->text() != individual);
        // A flag local to this block, which hides the helper function of the same name. It is true
        // for an employee's record when the user lacks right 6: the name and address groups and
        // the import button then give way to the warnings.
        const bool guarded =
            Global::CurrentUserRights().Permissions(6) != 1 && d.employee == QLatin1String("Y");
        fraDetails->setVisible(!guarded);
        fraAddress->setVisible(!guarded);
        btnLoadPic->setVisible(!guarded);
        shpWarning->setVisible(guarded);
        shpWarning2->setVisible(guarded);
        lblWarning->setVisible(guarded);
        lblWarning2->setVisible(guarded);
        // A stored position outside the list leaves the selection as it is.
        if (d.issued >= 0 && d.issued < cboPassport->count())
            cboPassport->setCurrentIndex(d.issued);
        ui::setTag(cboPassport, cboPassport->currentText());
        picStudent->setToolTip(QStringLiteral("Photo of ") + fieldText(1));
        const QString photo = PersonPhotoFile(id);
        // The photo is loaded when the check returns 0; another result leaves the picture empty,
        // as clearFields left it.
        if (imodGlobalSubs::CheckFileExists(photo) == 0)
            picStudent->setPixmap(QPixmap(os::checkedPath(photo)));
        if (!fieldText(3).isEmpty() && d.dateOfBirth.isValid() && !d.dateOfBirth.isNull())
            lblAge->setText(QStringLiteral("(Age: ") +
                            imodStudents::GetAgeText(vb::CDate(d.dateOfBirth).date()) +
                            QLatin1Char(')'));
        setCaption(recordCaption(fieldText(1), fieldText(2)));
        // Comes after the boxes have been filled, so that the row is tied to widgets already
        // showing its values.
        takeBoxes();
    } catch (...) {
        // During LoadUp this warning is held back and appears after the read; on a reload after a
        // save or delete it appears at once.
        const core::ErrorInfo e = core::currentError();
        const QString app = Global::CentreSettings().ShortAppName();
        warn(QStringLiteral("An error occurred when loading student data. (Err#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral("). ") + app +
             QStringLiteral(" will continue loading student data but the data may not display "
                            "correctly. Please report this error to ") +
             app + QStringLiteral(" support."));
    }
}

// Takes the state just loaded or saved as the new starting point. CopyContactToFamily finds the
// changed boxes by comparing with it, so this must run after a copy, never before it.
void frmStudentDetails::rememberContactShown()
{
    m_contactShown.clear();
    for (int i = imodStudents::FirstContactColumn; i <= imodStudents::LastContactColumn; ++i)
        m_contactShown.insert(i, fieldText(i));
    // A tag that differs from this at the next save means the user attached the student to another
    // family or removed them, and then every contact column is copied.
    m_familyShown = ui::tag(lblFamily);
    // The date the birth date box goes back to when the user declines to correct a refused entry.
    m_birthShown = fieldText(3);
    // The family's and its members' own details as shown: a copy asks before it writes
    // over one changed on another workstation since.
    m_familyContactShown.clear();
    // The map was emptied just before, so a failed read leaves it empty and not filled with
    // another family's details. A tag that is no number is read as family 0.
    guarded([this] {
        m_familyContactShown =
            imodStudents::ReadMembersContact(m_familyShown.trimmed().toInt(), true);
    });
}

// Takes true for a member of a family, which shows open and remove; false shows attach and pick.
// Whether they can be clicked is a separate matter, decided by setLook.
void frmStudentDetails::placeFamilyButtons(bool member)
{
    // Each pair shares one place: only one of each is visible.
    cmdFamily->setVisible(member);
    cmdRemoveFamily->setVisible(member);
    cmdAttachFamily->setVisible(!member);
    cmdEditFamily->setVisible(!member);
}

// Runs for changes made by code as well as by typing. This keeps the ID label and the heading in
// step with their boxes, and the duplicate check relies on that heading. Boxes 5 to 12 mark the
// contact details as changed.
void frmStudentDetails::txtField_Change(int index)
{
    if (index == 0)
        lblStudentID->setText(fieldText(0).isEmpty() ? none : fieldText(0));
    else if (index == 1 || index == 2)
        lblName->setText(fieldText(1) + QLatin1Char(' ') + fieldText(2));
    else if (index >= 5 && index <= 12)
        ContactDetailsChanged = true;
}

bool frmStudentDetails::eventFilter(QObject *watched, QEvent *event)
{
    // A box is checked as the user leaves it, not when another window (a question of the
    // window's own) takes the focus: a save checks it then.
    if (event->type() == QEvent::FocusOut &&
        !ui::focusLeftWindow(static_cast<QFocusEvent *>(event))) {
        // The event is passed on afterwards in any case, so the box still does its own work on
        // losing the focus.
        const int index = ui::controlIndex(watched);
        if (index >= 1 && index <= 3)
            txtField_LostFocus(index);
    }
    return ui::Form::eventFilter(watched, event);
}

void frmStudentDetails::txtField_LostFocus(int index)
{
    try {
        if (index == 1 || index == 2) {
            // Tidied before the look-up, so the name searched for is the one a save would write.
            students::KeepNamesAsKept({txtField[1], txtField[2]});
            // Checked for a new person alone, and once both names are there. A saved student would
            // find their own row and be reported as a duplicate of themselves.
            if (m_studentId != 0 || fieldText(1).isEmpty() || fieldText(2).isEmpty())
                return;
            const QString name = lblName->text();
            const qint32 found = imodStudents::GetStudentIDByName(name);
            if (found == 0)
                return;
            const int answer = ui::Dialogs::msgBox(
                QStringLiteral("A student by the name of '") + name +
                    QStringLiteral("' already exists. You could be creating a duplicate student "
                                   "by mistake.\n\nWould you like to open the existing student's "
                                   "card to check?"),
                ui::vbQuestion | ui::vbYesNo, QStringLiteral("Duplicate Name Alert"));
            if (answer == ui::vbYes) {
                // Opens the existing student in a second window and leaves this one, with its
                // typing, as it is.
                auto *other = ui::Forms::create<frmStudentDetails>();
                other->LoadUp(found, this, m_userId);
                other->showForm();
            }
        } else if (index == 3) {
            // Cleared first, so that an age worked out from an earlier date never stands beside an
            // empty or refused one.
            lblAge->clear();
            const QString typed = fieldText(3);
            if (typed.isEmpty())
                return;
            const QString refused = birthDateRefusal();
            if (refused.isEmpty()) {
                lblAge->setText(QStringLiteral("(Age: ") +
                                imodStudents::GetAgeText(imodStudents::ParseDateText(typed)) +
                                QLatin1Char(')'));
                return;
            }
            // Yes goes back to the box with the typing still in it. No restores the date last
            // loaded or saved, which for a new person is an empty box.
            if (ui::Dialogs::msgBox(refused + QStringLiteral(" Do you want to correct it?"),
                                    ui::vbQuestion | ui::vbYesNo,
                                    QStringLiteral("Oops!")) == ui::vbYes)
                imodVista::SafeSetFocus(txtField[3]);
            else
                setFieldText(3, m_birthShown); // the stored date stays unless one is typed
        }
    } catch (...) {
        // Leaving a box never stops the user.
    }
}

// Returns the reason for refusing the typed date, or an empty text when it can stand. An empty box
// is accepted, as is today's date; tomorrow's is refused. Leaving the box and saving both ask
// here, so the two apply the same rule.
QString frmStudentDetails::birthDateRefusal() const
{
    const QString typed = fieldText(3);
    if (typed.isEmpty())
        return {};
    const QDate date = imodStudents::ParseDateText(typed);
    if (!date.isValid())
        return imodStudents::DateNotAcceptedText();
    if (date > vb::Date().date())
        return QStringLiteral("The date you entered is after today's date and cannot be accepted.");
    return {};
}

// The one place that switches between viewing and editing. onQueryUnload, LoadUp and
// cmdRemoveFamily_Click read the state back from cmdSave, so Save must not be enabled or disabled
// for other reasons while the window is in use.
void frmStudentDetails::setLook(bool editing)
{
    for (int index : editable)
        setLocked(txtField[index], !editing);
    // Has to follow the loop, which has just unlocked box 4 along with the rest.
    if (editing && lblFamily->text() != individual)
        setLocked(txtField[4], true); // a member's contact person is the family's
    // The passport status can be changed for a saved person alone, as box 0 is empty before the
    // first save.
    const bool passport = editing && !fieldText(0).isEmpty();
    cboPassport->setEnabled(passport);
    setBackground(cboPassport, passport);
    chkInactive->setEnabled(editing);
    cmdBarcodeChange->setEnabled(editing);
    cmdEdit->setEnabled(!editing);
    cmdSave->setEnabled(editing);
    for (QPushButton *b : {cmdAttachFamily, cmdEditFamily, cmdRemoveFamily})
        b->setEnabled(editing);
    // Looking at the family is no edit, so this button works in both states.
    cmdFamily->setEnabled(true);
    // A new person has nothing to delete; a record being edited is saved or left first.
    cmdDelete->setEnabled(!editing && !fieldText(0).isEmpty());
}

void frmStudentDetails::cmdEdit_Click()
{
    try {
        // Right 3 is asked for the user LoadUp was given. Without it the password window receives
        // this window and the request, and the record stays locked.
        if (Global::CheckPermission(m_userId, 3, true) == 1) {
            Edit_Me();
            return;
        }
        ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
        if (!password)
            return;
        password->showForm();
        ui::callByName(password, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(static_cast<ui::Form *>(this)),
                        QStringLiteral("Edit Student"), fieldText(0)});
    } catch (...) {
    }
}

// Does not ask for any right itself; a caller must have settled that first, as cmdEdit_Click does.
void frmStudentDetails::Edit_Me()
{
    setLook(true);
    // Edit is disabled now; typing starts in the first box, not on the next button.
    imodVista::SafeSetFocus(txtField[1]);
}

// Checks, writes and then refreshes. The result is true just when the record was written, and
// onQueryUnload depends on it to keep the window open after a failed save. The checks return
// before anything is written, with the typing still in the boxes.
bool frmStudentDetails::cmdSave_Click()
{
    // Done before the test for empty names, so that test and the row both see the names in their
    // tidied form.
    students::KeepNamesAsKept({txtField[1], txtField[2]});
    // A person with no name at all is no record: refused by every way of saving (Save, the
    // question of a closing window, whose Yes is its default), nothing written.
    if (fieldText(1).isEmpty() && fieldText(2).isEmpty()) {
        warn(QStringLiteral("You must enter a first name or a last name for your student"),
             QStringLiteral("Forgetting something"));
        imodVista::SafeSetFocus(txtField[1]);
        return false;
    }
    // A birth date the box refuses is refused by every way of saving (Save, the question
    // of a closing window): nothing written, the typing kept for the user to correct.
    if (const QString refused = birthDateRefusal(); !refused.isEmpty()) {
        warn(refused, QStringLiteral("Oops!"));
        imodVista::SafeSetFocus(txtField[3]);
        return false;
    }
    try {
        // Gathers the window's state in one value before the write starts. The birth date, box 3,
        // is left out of the texts because it goes along as a date and not as typed.
        imodStudents::StudentEdits edits;
        for (int index : editable)
            if (index != 3)
                edits.texts.insert(index, fieldText(index));
        edits.dateOfBirth = imodStudents::ParseDateText(fieldText(3));
        edits.familyTag = ui::tag(lblFamily);
        // A combo box without a selection reports -1, which is stored as 0.
        edits.issued = qMax(0, cboPassport->currentIndex());
        edits.inactive = chkInactive->isChecked() ? 1 : 0;
        edits.barcode = lblBarcode->text() == none ? QString() : lblBarcode->text();
        if (m_studentId != 0)
            edits.barcodeShown = m_shown.value(QStringLiteral("Barcode")).toString();
        // The row and the copy of its contact details to the family go together, after
        // the row shown is read again (one deleted or changed elsewhere is told); the copy
        // is of the row as settled.
        qint32 id = 0;
        // From here to the end of the try block this name means an empty record and hides the
        // "(none)" text. The barcode line above compares with the text and so has to stay above
        // this declaration.
        core::ShownRecord none;
        // An existing student is checked against the row as shown; a new person passes the empty
        // record, as there is no row to compare with.
        switch (core::writeShown(m_studentId != 0 ? m_shown : none, core::ShownAction::Save, [&] {
            id = imodStudents::SaveStudentDetails(m_studentId, edits);
            // Put off until the row is settled, because CopyContactToFamily copies what the row
            // then holds, which need not be what the boxes show.
            core::whenShownSettled([&] { CopyContactToFamily(id); });
            core::whenShownKeptElsewhere([this](const QVariantMap &) { Load_Details(); });
            return true;
        })) {
        case core::ShownWrite::Written: break;
        // The window goes back to viewing and shows the other workstation's row. False is returned
        // because the user's own entries were not written.
        case core::ShownWrite::Reload:
            setLook(false);
            Load_Details(); // as another workstation left it
            return false;
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: return false; // told; what was typed stays
        }
        // Taken over at once, so that another save of a new person goes to the row just made and
        // does not add a second one.
        m_studentId = id;
        // True after the first save of a new person. The row is read now and tied to the boxes,
        // which gives the next save something to compare with.
        if (!m_shown.isSet()) {
            m_shown = shownStudent(id);
            takeBoxes();
        }
        // Safe to renew at this point because the copy to the family, which needs the old values,
        // belonged to the write above.
        rememberContactShown();
        // Comes before setLook, which reads box 0 to decide on the Delete button.
        setFieldText(0, QString::number(id));
        ContactDetailsChanged = false;
        setLook(false);
        // A new student's record is named from its first save, as a reopened one is.
        setCaption(recordCaption(fieldText(1), fieldText(2)));
    } catch (const imodStudents::BarcodeTaken &taken) {
        // The two named errors are caught ahead of the general one because they mean that nothing
        // was written; the message further down has to leave that open.
        imodStudents::TellBarcodeTaken(taken); // nothing written; what was typed stays
        return false;
    } catch (const imodStudents::StudentFamilyGone &) {
        warn(QStringLiteral("The family chosen for this student was deleted on another "
                            "workstation, so nothing was saved. What you typed is still in the "
                            "window."),
             QStringLiteral("Oops!"));
        return false;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when saving the student. The record may not have "
                            "saved correctly. (Err#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QStringLiteral(")."),
             QStringLiteral("Something went wrong"));
        return false;
    }
    // Open windows that list students reload, so a new or changed name shows there. One that fails
    // is passed over, as the save itself is already done.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() != QLatin1String("frmFindStudent") &&
            f->name() != QLatin1String("frmAddBooking") &&
            f->name() != QLatin1String("frmAddToFamily"))
            continue;
        try {
            ui::callByName(f, QStringLiteral("Load_Students"));
        } catch (...) {
        }
    }
    // Receive Payments lists the saved name too; its chosen payers and grid stay.
    for (ui::Form *f : ui::Forms::all())
        if (f->name() == QLatin1String("frmPayments"))
            guarded([f] { ui::callByName(f, QStringLiteral("RefreshPayerList")); });
    // The reloads above may have touched other windows, so the saved record is brought to the
    // front again.
    raise();
    return true;
}

// While viewing, Save is disabled and the window closes without a question. While editing, Yes
// closes after a successful save, No closes and drops the changes, and Cancel keeps the window.
void frmStudentDetails::onQueryUnload(ui::CloseReason, bool &cancel)
{
    if (!cmdSave->isEnabled())
        return;
    const int answer = ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to ") +
                                               lblName->text() +
                                               QStringLiteral("'s student record?"),
                                           ui::vbQuestion | ui::vbYesNoCancel,
                                           QStringLiteral("Wait a minute"));
    if (answer == ui::vbYes)
        cancel = !cmdSave_Click(); // a failed save keeps the window and its entries
    else if (answer == ui::vbCancel)
        cancel = true;
}

void frmStudentDetails::cmdBarcodeChange_Click()
{
    // No result leaves the barcode as it was. A new one changes the label alone; the row gets it
    // with the next save, which reads the label.
    if (const auto label = imodStudents::AskForBarcode(fieldText(0), QStringLiteral("student"), none))
        lblBarcode->setText(*label);
}

void frmStudentDetails::imgEmail_Click()
{
    const QString address = fieldText(12);
    if (address.isEmpty()) {
        warn(QStringLiteral("You must set an email address before you can send an email to this "
                            "person."),
             QStringLiteral("No Email Address"));
        return;
    }
    core::EmailPerson(address, fieldText(1) + QLatin1Char(' ') + fieldText(2), fieldText(0));
}

void frmStudentDetails::btnCopy_Click()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Emptied even when there is no photo, so that a paste afterwards cannot bring up an older
    // picture and pass it off as this student's.
    clipboard->clear();
    const QPixmap photo = picStudent->pixmap();
    if (!photo.isNull())
        clipboard->setPixmap(photo);
}

void frmStudentDetails::Load_LTS_History()
{
    // Cut back to the heading before reading, so a failed read shows an empty list and not the
    // bookings of an earlier load.
    grd->setRows(1);
    try {
        const auto rows = imodStudents::LoadBookingHistory(m_studentId);
        for (const auto &row : rows) {
            const int r = grd->rows();
            grd->setRows(r + 1);
            grd->setGridRow(r);
            // The colour is the grid's only record of the status. The click handlers compare it
            // with the legend's values, so these must agree with what GetStatusColour returns.
            const QColor colour =
                ui::fromVbColor(imodGlobalSubs::GetStatusColour(row.status).toLongLong());
            const QString cells[] = {QString::number(row.bookingId),
                                     row.activity,
                                     row.program,
                                     row.day,
                                     row.time,
                                     row.level,
                                     row.instructors,
                                     money(row.owing, QStringLiteral("$#####0.00;-$#####0.00"))};
            // Every cell of the row is painted, so the status can be read from whichever column
            // was clicked.
            for (int c = 0; c < 8; ++c) {
                grd->setTextMatrix(r, c, cells[c]);
                grd->setCellBackColor(r, c, colour);
            }
        }
    } catch (...) {
        warn(QStringLiteral("An error occurred when loading the LTS history for this student. "
                            "(Err#") +
             QString::number(core::currentError().number) + QLatin1Char(')'));
    }
}

// One loader for both halves of the Payments tab: true fills the charges grid and its total, false
// the payments grid, which has two columns more.
void frmStudentDetails::Load_Ledger_History(bool charges)
{
    ui::Hourglass::show();
    ui::FlexGrid *g = charges ? grdC : grd2;
    g->setRows(1);
    try {
        vb::Currency total;
        const auto rows = imodStudents::LoadLedgerHistory(m_studentId, charges);
        for (const auto &row : rows) {
            const int r = g->rows();
            g->setRows(r + 1);
            g->setGridRow(r);
            QStringList cells{
                QString::number(row.paymentId),
                row.date.isNull() ? QString() : vb::Format(row.date, Global::DateFormat),
                row.time.isNull() ? QString() : vb::Format(row.time, QStringLiteral("hh:mm AMPM")),
                row.description, money(row.amount), money(row.tax)};
            // A zero amount, standing in for a missing one in the totals; here it hides the
            // "(none)" text.
            const vb::Currency none;
            if (charges) {
                total += row.amount.value_or(none);
            } else {
                cells << money(row.discount) << row.method;
                // A discount counts as paid: a payment of $50 with a discount of $5 adds $55. Tax
                // is shown in its column but enters neither total.
                total += row.amount.value_or(none) + row.discount.value_or(none);
            }
            for (int c = 0; c < cells.size(); ++c)
                g->setTextMatrix(r, c, cells[c]);
        }
        (charges ? txtCharge : txtPayment)->setText(money(total));
        ui::Hourglass::reset();
    } catch (...) {
        // Both ways out restore the pointer, and here that comes before the warning, so the user
        // does not meet a message box under an hourglass.
        ui::Hourglass::reset();
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when loading the payment history \nErr#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description,
             QStringLiteral("Unexpected Error"));
    }
}

void frmStudentDetails::Load_Assessment_History()
{
    grd3->setRows(1);
    try {
        // Without a remembered ID the one in the hidden box is used and kept for later calls. An
        // empty box is no number, so a new person's list stays at its heading.
        if (m_studentId == 0) {
            bool isNumber = false;
            const qint32 id = fieldText(0).trimmed().toInt(&isNumber);
            if (!isNumber)
                return;
            m_studentId = id;
        }
        const auto rows = imodStudents::LoadAssessmentHistory(m_studentId);
        for (const auto &row : rows) {
            const int r = grd3->rows();
            grd3->setRows(r + 1);
            grd3->setGridRow(r);
            const QString cells[] = {QString::number(row.assessmentId),
                                     row.date,
                                     row.instructor,
                                     row.level,
                                     row.achieved,
                                     row.expires,
                                     row.renewalNoticeSent};
            for (int c = 0; c < 7; ++c)
                grd3->setTextMatrix(r, c, cells[c]);
        }
    } catch (...) {
        warn(QStringLiteral("An error occurred when loading assessment data. (Err#") +
             QString::number(core::currentError().number) + QStringLiteral(")."));
    }
}

void frmStudentDetails::grd_Click()
{
    try {
        // Row 0 is the heading. The colour is looked at just for rows from 1 on, so a click on the
        // heading turns the button off.
        const bool waiting = grd->gridRow() >= 1 &&
                             grd->cellBackColor(grd->gridRow(), grd->gridCol()) == waitingYellow;
        cmdWLDel->setEnabled(waiting);
    } catch (...) {
    }
}

void frmStudentDetails::grd_DblClick()
{
    try {
        if (grd->rows() <= 1 || grd->gridRow() < 1)
            return;
        grd->setGridCol(0);
        const qint32 booking = grd->textMatrix(grd->gridRow(), 0).toInt();
        const qint32 classId = imodEnrolments::GetBookingClassID(booking);
        // A class already open is brought forward, so the same class does not stand in two
        // windows. It is found by the class number as text.
        if (ui::Form *open =
                ui::Forms::findByRecord(QStringLiteral("frmViewClass"), QString::number(classId))) {
            open->showForm();
            return;
        }
        ui::Form *view = ui::CreateWindowByName(QStringLiteral("frmViewClass"));
        if (!view)
            return;
        view->showForm();
        // The mode goes in before LoadOps is called. If that window has no widget of this name,
        // setChildText sets it as a property.
        setChildText(view, QStringLiteral("ViewClassMode"), QStringLiteral("Edit"));
        ui::callByName(view, QStringLiteral("LoadOps"),
                       {classId, imodClasses::IsOneOffClass(classId)});
    } catch (...) {
    }
}

void frmStudentDetails::OpenReceiptSummary(qint32 paymentId)
{
    // Without the registered procedure a double click on a payment does nothing, and no error is
    // raised.
    const QString procedure = QStringLiteral("imodMoney::ShowReceiptSummary");
    if (ui::IsProcedureRegistered(procedure))
        ui::CallProcedure(procedure, {paymentId});
}

void frmStudentDetails::grd2_DblClick()
{
    try {
        if (grd2->rows() <= 1 || grd2->gridRow() < 1)
            return;
        // The clicked column is remembered and selected again after the summary has been opened.
        const int column = grd2->gridCol();
        const qint32 payment = grd2->textMatrix(grd2->gridRow(), 0).toInt();
        OpenReceiptSummary(payment);
        grd2->setGridCol(column);
    } catch (...) {
    }
}

void frmStudentDetails::grd3_DblClick()
{
    try {
        if (grd3->rows() <= 1 || grd3->gridRow() < 1)
            return;
        grd3->setGridCol(0);
        const qint32 assessment = grd3->textMatrix(grd3->gridRow(), 0).toInt();
        ui::Form *past = ui::LoadWindowByName(QStringLiteral("frmPastAssessment"));
        if (!past)
            return;
        past->showForm();
        ui::callByName(past, QStringLiteral("Load_Assessment"), {assessment});
    } catch (...) {
    }
}

void frmStudentDetails::cmdNewAssessment_Click()
{
    // An assessment needs a student's number, and box 0 stays empty until the first save.
    if (fieldText(0).isEmpty()) {
        warn(QStringLiteral("You must save this student before an assessment can be created."));
        return;
    }
    ui::Form *assess = ui::LoadWindowByName(QStringLiteral("frmNewAssessment"));
    if (!assess)
        return;
    assess->showForm();
    assess->setProperty("StudentID", fieldText(0).toInt());
    setChildText(assess, QStringLiteral("lblName"), lblName->text());
    // Index 2 picks one box out of that window's several named txtField; it receives today's date.
    setChildText(assess, QStringLiteral("txtField"), vb::Format(vb::Date(), Global::DateFormat), 2);
}

// Returns the booking number of the current row, or 0 when the list is empty or the heading is
// current, and callers take 0 as nothing to do. It also moves the current cell to column 0, which
// does not affect selectedColour, as a row has one colour throughout.
qint32 frmStudentDetails::selectedBooking()
{
    if (grd->rows() <= 1 || grd->gridRow() < 1)
        return 0;
    grd->setGridCol(0);
    return grd->textMatrix(grd->gridRow(), 0).toInt();
}

// Does not check that a booking is selected; callers make sure of that first.
QColor frmStudentDetails::selectedColour() const
{
    return grd->cellBackColor(grd->gridRow(), grd->gridCol());
}

// Used when the user lacks a right. The password window receives this window, the name of the
// action and one value belonging to it, such as a record or booking number, and the calling method
// does nothing more itself.
void frmStudentDetails::requestAuthorisation(const QString &text, const QString &extra)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), text, extra});
}

// Reloads the bookings, both ledger grids and the balance one by one, so a failure in one leaves
// the others up to date. The details boxes are not touched, so typing in progress survives a
// notice.
void frmStudentDetails::refreshBookings()
{
    guarded([this] { Load_LTS_History(); });
    guarded([this] { Load_Ledger_History(true); });
    guarded([this] { Load_Ledger_History(false); });
    guarded([this] {
        txtBal->setText(money(imodStudents::GetStudentBalance(m_studentId),
                              QStringLiteral("$###,##0.00;-$###,##0.00")));
    });
}

void frmStudentDetails::refreshSearchWindows()
{
    // Two windows list students under different method names, so each is asked by its own. Other
    // windows are left alone.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == QLatin1String("frmFindStudent"))
            guarded([f] { ui::callByName(f, QStringLiteral("Load_Students")); });
        else if (f->name() == QLatin1String("frmDuplicates"))
            guarded([f] { ui::callByName(f, QStringLiteral("Load_Duplicates")); });
    }
}

void frmStudentDetails::cmdDelete_Click()
{
    try {
        // Right 5 leads to the confirmation window and its absence to the password window. Nothing
        // is deleted in this method; DeleteStudent does that.
        if (Global::CheckPermission(m_userId, 5, true) == 1)
            frmConfirmDelete::Request(QStringLiteral("Delete Student"), fieldText(0),
                                      Global::CurrentUserId, {}, this);
        else
            requestAuthorisation(QStringLiteral("Delete Student"), fieldText(0));
    } catch (...) {
    }
}

// Asks once more when there are bookings, deletes, and then refreshes the search windows whatever
// came of it. With no bookings the question is left out.
void frmStudentDetails::DeleteStudent()
{
    const qint32 id = fieldText(0).toInt();
    bool close = false;
    try {
        // This count does double duty: it is shown in the question and then handed to the
        // deletion. If the user agreed to lose 3 bookings and there are 4 by then, the result is
        // BookingsChanged and the user is asked to try again.
        const qint32 bookings = imodEnrolments::CountStudentBookings(id);
        const bool go =
            bookings < 1 ||
            ui::Dialogs::msgBox(QStringLiteral("There are ") + QString::number(bookings) +
                                    QStringLiteral(" bookings for this student. Deleting the "
                                                   "student will also delete these bookings.") +
                                    QStringLiteral("\r\n\r\nAre you sure you want to delete the "
                                                   "student?"),
                                ui::vbQuestion | ui::vbYesNo,
                                QStringLiteral("Last chance")) == ui::vbYes;
        if (go) {
            // The row, its bookings and the log row go together or not at all, after the
            // row shown is read again (one deleted or changed elsewhere is told).
            auto deleted = imodStudents::StudentDeletion::Deleted;
            const core::ShownWrite written =
                core::writeShown(m_shown, core::ShownAction::Delete, [&] {
                    deleted = imodStudents::DeleteStudentRecord(
                        id, fieldText(1) + QLatin1Char(' ') + fieldText(2),
                        Global::CurrentUserId, PersonPhotoFile(id), bookings);
                    // False tells writeShown that the deletion did not go through, in contrast to
                    // the true returned by a save.
                    return deleted != imodStudents::StudentDeletion::BookingsChanged;
                });
            if (written == core::ShownWrite::Reload)
                Load_Details();
            else if (written == core::ShownWrite::Gone)
                close = true;
            else if (deleted == imodStudents::StudentDeletion::BookingsChanged)
                warn(QStringLiteral("The student's bookings have changed since you were asked. "
                                    "Nothing was deleted; please try again."),
                     QStringLiteral("Delete Student"));
            else
                close = true;
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("The student could not be deleted. Nothing was changed. (Err#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QStringLiteral(")"),
             QStringLiteral("Delete Student"));
    }
    refreshSearchWindows();
    if (!close)
        return;
    guarded([] { Global::RefreshClassSearch(); });
    cmdSave->setEnabled(false); // nothing of a deleted person is saved back
    // With Save disabled, onQueryUnload lets the window go without asking about changes.
    unload();
}

void frmStudentDetails::DeleteStudentBooking(const QString &UserID)
{
    // A deletion reaches this window through its notice; one not made shows the list as it is.
    bool deleted = false;
    try {
        const qint32 booking = selectedBooking();
        // A booking number of 0 stops before the deletion is tried, and the list is then just
        // reloaded.
        deleted = booking != 0 && imodStudents::DeleteBookingRecord(booking, UserID);
    } catch (...) {
        warnRefused(QStringLiteral("The booking could not be deleted."));
    }
    if (deleted)
        guarded([] { Global::RefreshClassSearch(); });
    else
        guarded([this] { Load_LTS_History(); });
}

// Serves both directions between Tentative and Confirmed. The present status is checked in the
// data and not by the row's colour, which may be out of date.
void frmStudentDetails::changeStatus(const QString &from, const QString &to)
{
    const qint32 booking = selectedBooking();
    if (booking == 0)
        return;
    // Starting from NotFound means that an error thrown below still leads to the reload at the
    // end.
    auto change = imodStudents::StatusChange::NotFound;
    try {
        QString status;
        // Also hands back the status it found, which the refusal quotes, so the user learns what
        // the booking really is.
        change = imodStudents::ChangeBookingStatus(booking, from, to, &status);
        if (change == imodStudents::StatusChange::Refused) {
            if (to == QLatin1String("Confirmed"))
                warn(QStringLiteral("The status of the booking is ") + status +
                         QStringLiteral(". You can only confirm Tentative bookings"),
                     QStringLiteral("Cannot Confirm"));
            else
                warn(QStringLiteral("The status of the booking is ") + status +
                         QStringLiteral(". You can only make Confirmed bookings Tentative."),
                     QStringLiteral("Cannot Make Tentative"));
        }
    } catch (...) {
        // Refused by the file (another workstation's lock): told with the engine's words.
        warnRefused(to == QLatin1String("Confirmed")
                        ? QStringLiteral("The booking could not be confirmed.")
                        : QStringLiteral("The booking could not be made Tentative."));
    }
    // A change made reaches this window through its notice.
    if (change != imodStudents::StatusChange::Changed)
        guarded([this] { Load_LTS_History(); });
}

void frmStudentDetails::cmdConfirm_Click()
{
    changeStatus(QStringLiteral("Tentative"), QStringLiteral("Confirmed"));
}

void frmStudentDetails::cmdTentative_Click()
{
    changeStatus(QStringLiteral("Confirmed"), QStringLiteral("Tentative"));
}

void frmStudentDetails::cmdCancel_Click()
{
    if (grd->rows() <= 1 || grd->gridRow() < 1)
        return;
    // Cancelled, moved and waiting rows are turned away by colour before any right is asked for,
    // so nobody fetches an authorisation for something that cannot be done.
    const QColor colour = selectedColour();
    if (colour == ui::fromVbColor(0x8080FF)) {
        ui::Dialogs::msgBox(QStringLiteral("This booking has already been cancelled!"),
                            ui::vbInformation, QStringLiteral("You can't do it twice."));
        return;
    }
    if (colour == ui::fromVbColor(0x80FF80)) {
        warn(QStringLiteral("This student has been moved. You cannot cancel a moved booking."));
        return;
    }
    if (colour == waitingYellow) {
        warn(QStringLiteral("This student is on a waiting list. You cannot cancel them. To delete "
                            "them from the waiting list, open up the waiting list class and "
                            "delete from there."));
        return;
    }
    const qint32 booking = selectedBooking();
    try {
        // This right is looked up by name, unlike the numbered ones for editing and deleting.
        if (Global::CheckPermissionByName(m_userId, QStringLiteral("CancelBooking"), true) == 1) {
            if (ui::Form *dialog = ui::LoadWindowByName(QStringLiteral("frmCancelDialog")))
                ui::callByName(dialog, QStringLiteral("LoadCancellation"),
                               {booking, QVariant::fromValue(static_cast<ui::Form *>(this))});
        } else {
            requestAuthorisation(QStringLiteral("Cancel Booking"), QString::number(booking));
        }
    } catch (...) {
    }
}

void frmStudentDetails::FinishCancellation()
{
    // The cancellation's notice reloads the bookings, charges and balance.
    guarded([] { Global::RefreshClassSearch(); });
}

// Accepts Tentative and Confirmed rows; the other four colours are each refused with their own
// message.
void frmStudentDetails::cmdMove_Click()
{
    if (grd->rows() <= 1 || grd->gridRow() < 1)
        return;
    const QColor colour = selectedColour();
    if (colour == ui::fromVbColor(0x8080FF)) {
        ui::Dialogs::msgBox(QStringLiteral("You cannot move a cancelled booking!"),
                            ui::vbInformation, QStringLiteral("Cannot Move."));
        return;
    }
    if (colour == ui::fromVbColor(0x80FF80)) {
        warn(QStringLiteral("This student has been moved. You can only move Confirmed or "
                            "Tentative bookings."));
        return;
    }
    if (colour == ui::fromVbColor(0xC000C0)) {
        warn(QStringLiteral("This student is a no show. You cannot move them."));
        return;
    }
    if (colour == waitingYellow) {
        warn(QStringLiteral("This student is on a waiting list. You cannot move them. To put them "
                            "into a class, open up the waiting list class and enrol from there."));
        return;
    }
    // The move applies to this booking, also when another row is clicked while
    // the authorisation window waits.
    const int row = grd->gridRow();
    // Keeps booking, program and level together as they are at the click. PrepareToMove uses this
    // copy, so the three cannot come from different rows.
    m_move = {selectedBooking(), grd->textMatrix(row, 2), grd->textMatrix(row, 5)};
    try {
        if (Global::CheckPermissionByName(m_userId, QStringLiteral("MoveBooking"), true) == 1)
            PrepareToMove();
        else
            requestAuthorisation(QStringLiteral("Move Booking"), QString());
    } catch (...) {
    }
}

void frmStudentDetails::PrepareToMove()
{
    // Taken and cleared in one go, so a remembered move is used once and cannot be applied again
    // by a later call.
    PendingMove move = m_move;
    m_move = {};
    if (move.bookingId == 0) {
        // Called without a Move click: the current row.
        const qint32 booking = selectedBooking();
        if (booking == 0)
            return;
        move = {booking, grd->textMatrix(grd->gridRow(), 2), grd->textMatrix(grd->gridRow(), 5)};
    }
    ui::Form *mover = ui::LoadWindowByName(QStringLiteral("frmMoveStudent"));
    if (!mover)
        return;
    // The price is that of the class the booking is in now, before the move.
    const vb::Currency cost =
        imodClasses::GetClassPrice(imodEnrolments::GetBookingClassID(move.bookingId));
    // The window is filled before it is shown, the reverse of the order used for the password
    // window.
    ui::callByName(mover, QStringLiteral("LoadUp"),
                   {move.bookingId, QVariant::fromValue(cost), QStringLiteral("View Students"), 0,
                    move.program, move.level});
    mover->showForm();
}

void frmStudentDetails::cmdNoShow_Click()
{
    const qint32 booking = selectedBooking();
    if (booking == 0)
        return;
    if (selectedColour() == waitingYellow) {
        warn(QStringLiteral("This student is on a waiting list. They cannot be marked a No Show. "
                            "To put them into a class, open up the waiting list class and enrol "
                            "from there."));
        return;
    }
    // A cancelled or moved booking is none to mark, as the list shows it or as the write
    // finds it.
    const QString cancelled = QStringLiteral("This booking has been cancelled, so it cannot be "
                                             "marked a No Show. Nothing was changed.");
    const QString moved = QStringLiteral("This booking has been moved to another class, so it "
                                         "cannot be marked a No Show. Nothing was changed.");
    if (selectedColour() == ui::fromVbColor(0x8080FF)) {
        warn(cancelled);
        return;
    }
    if (selectedColour() == ui::fromVbColor(0x80FF80)) {
        warn(moved);
        return;
    }
    // Stays false on a refusal or an error, and the list is then reloaded here, since no notice
    // will come.
    bool recorded = false;
    try {
        // Without a balance nothing is asked or recorded, and the method goes on to the reload.
        if (const auto balance = imodStudents::NoShowBalance(booking)) {
            // Starts at zero, which means nothing is cleared. With $20 owing, Yes makes it 20 and
            // No leaves it at 0; the no-show is recorded either way.
            vb::Currency clear;
            if (*balance != vb::Currency() &&
                ui::Dialogs::msgBox(QStringLiteral("This booking has a balance of ") +
                                        money(*balance) +
                                        QStringLiteral(". Do you want to clear this?"),
                                    ui::vbQuestion | ui::vbYesNo,
                                    QStringLiteral("What do you want to do?")) == ui::vbYes)
                clear = *balance;
            // Checks the booking again as it writes, because it may have been changed, cancelled
            // or moved while the question was open. The last two give the same messages as the
            // colour tests above.
            const auto result = imodStudents::RecordNoShow(booking, m_studentId, clear);
            recorded = result == imodStudents::NoShowResult::Recorded;
            if (result == imodStudents::NoShowResult::Changed)
                warn(QStringLiteral("This booking has changed since you were asked (on another "
                                    "computer). Nothing was changed; please check it and try "
                                    "again."));
            else if (result == imodStudents::NoShowResult::Cancelled)
                warn(cancelled);
            else if (result == imodStudents::NoShowResult::Moved)
                warn(moved);
        }
    } catch (...) {
        warnRefused(QStringLiteral("The booking could not be marked a No Show."));
    }
    // A no-show recorded reaches this window through its notice.
    if (!recorded)
        refreshBookings();
    guarded([] { Global::RefreshClassSearch(); });
}

void frmStudentDetails::cmdWLDel_Click()
{
    if (grd->gridRow() < 1 || grd->rows() <= 1)
        return;
    const qint32 booking = grd->textMatrix(grd->gridRow(), 0).toInt();
    // Becomes true on a real removal alone; in the other cases the list is reloaded to show the
    // booking as it stands.
    bool removed = false;
    try {
        switch (imodStudents::RemoveWaitingBooking(booking)) {
        case imodStudents::WaitingRemoval::Removed: removed = true; break;
        case imodStudents::WaitingRemoval::NotFound:
        case imodStudents::WaitingRemoval::Duplicate:
            ui::Dialogs::msgBox(QStringLiteral("This booking (BKID#") + QString::number(booking) +
                                    QStringLiteral(") could not be deleted because multiple "
                                                   "records for this BKID exist."),
                                ui::vbCritical, QStringLiteral("Problem"));
            break;
        case imodStudents::WaitingRemoval::NotWaiting:
            warn(QStringLiteral("This booking is no longer on the waiting list (it may have been "
                                "changed on another computer). It was not deleted."));
            break;
        }
    } catch (...) {
        warnRefused(QStringLiteral("The booking could not be deleted."));
    }
    // A removal reaches this window through its notice.
    if (!removed)
        guarded([this] { Load_LTS_History(); });
    // The list may have changed under the selection, so the button waits for grd_Click to find a
    // waiting row again.
    cmdWLDel->setEnabled(false);
}

void frmStudentDetails::cmdPrintConfirmation_Click()
{
    const qint32 booking = selectedBooking();
    if (booking == 0)
        return;
    // Fixed here so that the colour and the texts further down all come from the same row.
    const int row = grd->gridRow();
    const QColor colour = grd->cellBackColor(row, 0);
    if (colour == waitingYellow) {
        warn(QStringLiteral("You cannot print Class Details Slips for waiting list bookings!"));
        return;
    }
    // A failed look-up leaves its value empty; the slip is shown all the same.
    QString dates, program, poolArea;
    qint32 classId = 0;
    // Comes first because the three look-ups after it use the class number, which stays 0 if this
    // one fails.
    guarded([&] { classId = imodEnrolments::GetBookingClassID(booking); });
    guarded([&] { dates = Global::GetClassDatesText(classId); });
    guarded([&] {
        // A class with program 0 belongs to no program and is printed as a one-off enrolment.
        const qint32 programId = imodClasses::GetClassProgramId(classId);
        program = programId == 0 ? QStringLiteral("One-Off Enrolments")
                                 : imodPrograms::GetProgramName(programId);
    });
    guarded([&] { poolArea = Global::GetPoolAreaName(imodClasses::GetClassPoolArea(classId)); });
    // The answer for a colour not in the table below, which of the legend's five leaves out just
    // Tentative.
    QString status = QStringLiteral("Tentative");
    const struct
    {
        long colour;
        const char *word;
    } words[] = {{0xFFFFFF, "Confirmed"}, {0x80FF80, "Moved"}, {0x8080FF, "Cancelled"},
                 {0xC000C0, "No Show"}};
    for (const auto &w : words)
        if (colour == ui::fromVbColor(w.colour))
            status = QString::fromLatin1(w.word);
    // Program, day and time with a space after each, the last one included: "Spring", "Monday" and
    // "04:00 PM" become "Spring Monday 04:00 PM ".
    const QString classText = grd->textMatrix(row, 2) + QLatin1Char(' ') +
                              grd->textMatrix(row, 3) + QLatin1Char(' ') +
                              grd->textMatrix(row, 4) + QLatin1Char(' ');
    guarded([&] {
        ui::Form *slip = ui::LoadWindowByName(QStringLiteral("frmRptConfSlip"));
        if (!slip)
            return;
        slip->showForm();
        ui::callByName(slip, QStringLiteral("FillPage"),
                       {grd->textMatrix(row, 7), classText, dates, grd->textMatrix(row, 6),
                        fieldText(1) + QLatin1Char(' ') + fieldText(2), status, booking, program,
                        poolArea});
    });
}

void frmStudentDetails::cmdInvoice_Click()
{
    if (grd->rows() <= 1 || grd->gridRow() < 1)
        return;
    try {
        // The program of the row's booking, found by its key (two programs may share a name).
        const qint32 programId = imodClasses::GetClassProgramId(
            imodEnrolments::GetBookingClassID(grd->textMatrix(grd->gridRow(), 0).toInt()));
        // The statement covers the whole run of the program the selected booking belongs to, from
        // its start date to its end date.
        const QDateTime start = imodPrograms::GetProgramStartDate(programId);
        const QDateTime end = imodPrograms::GetProgramEndDate(programId);
        ui::CallProcedure(QStringLiteral("mReports::ShowInvoiceStatement"),
                          {fieldText(0).toInt(), start, end, true, programId});
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when preparing the statement.\nErr#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QLatin1Char('.'),
             QStringLiteral("Error Creating Statement"));
    }
}

void frmStudentDetails::cmdReceivePayments_Click()
{
    if (grd->rows() <= 1 || grd->gridRow() < 1)
        return;
    // Gives the form "Last, First (SID#42)". The ID tells students of the same name apart.
    const QString text = fieldText(2) + QStringLiteral(", ") + fieldText(1) +
                         QStringLiteral(" (SID#") + fieldText(0) + QLatin1Char(')');
    // Declared outside the guarded step so that the later ones can use it. If opening fails it
    // stays null and the method ends.
    ui::Form *payments = nullptr;
    guarded([&] { payments = ui::LoadWindowByName(QStringLiteral("frmPayments")); });
    if (!payments)
        return;
    guarded([&] { payments->showForm(); });
    // The payments window reads the closing ")" from its combo: the text goes there first.
    QWidget *cbo = payments->findChild<QWidget *>(QStringLiteral("cbo"));
    // The box may be one of three kinds of widget, each with its own way of taking a text. A
    // missing one matches none of them and is passed over.
    guarded([&] {
        if (auto *simple = qobject_cast<ui::SimpleCombo *>(cbo))
            simple->setText(text);
        else if (auto *combo = qobject_cast<QComboBox *>(cbo))
            combo->setCurrentText(text);
        else if (auto *line = qobject_cast<QLineEdit *>(cbo))
            line->setText(text);
    });
    guarded([&] {
        if (cbo)
            imodVista::SafeSetFocus(cbo);
    });
    // The same text goes along as the argument, after the box has been filled. The steps are
    // guarded singly, so a failure to set the focus does not stop this call.
    guarded([&] { ui::callByName(payments, QStringLiteral("AddToList"), {text}); });
}

void frmStudentDetails::cmdDiscount_Click()
{
    const qint32 booking = selectedBooking();
    if (booking == 0)
        return;
    guarded([&] {
        ui::Form *discount = ui::CreateWindowByName(QStringLiteral("frmDiscountPickList"));
        if (!discount)
            return;
        // Filled before it is shown. Without a registered window of that name the click does
        // nothing.
        ui::callByName(discount, QStringLiteral("Load"), {booking});
        discount->showForm();
    });
}

void frmStudentDetails::cmdPrintDetails_Click()
{
    // The report is asked for by student number, which a person who has not been saved does not
    // have yet.
    if (fieldText(0).isEmpty()) {
        warn(QStringLiteral("You must save this student before you can print their details."));
        return;
    }
    guarded([this] {
        ui::CallProcedure(QStringLiteral("mReports::ShowStudentDetailsReport"),
                          {fieldText(0).toInt()});
    });
}

// The number passed by the button is not read. As with the details report, a person without an ID
// is turned away first.
void frmStudentDetails::cmdDetailsForm_Click(int)
{
    if (fieldText(0).isEmpty()) {
        warn(QStringLiteral("You must save this student before you can print a Details & "
                            "Declaration form."));
        return;
    }
    guarded([this] { Global::FillDetailsForm(fieldText(0).toInt(), true, false); });
}
