/*
 * Takes a payment for one or more students. Picking a payer runs AddToList and AddToList2, which
 * append the charges to the grid. A click on a Discount or Pay Now cell lays Text1 over it;
 * Text1_LostFocus writes the amount back and lets CalcAllocated sum the columns, and changed
 * totals fire UpdateNewBalance. Process runs the checks in ProcessPayment, then FinishPayment,
 * which writes, makes the receipt and calls Form_Load for the next payment. RowStudentIds runs
 * parallel to the grid rows, header included, so code that adds or removes a row has to change
 * both.
 */
#include "frmpayments.h"

#include "access/signin.h"
#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "money/payments.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <optional>

namespace {

// Locked boxes take the window's own colour. ReceiptBoxFollowsMethod and LoadEmployees switch a
// box between this colour and the palette's Base as it is locked or opened.
const QColor WindowColour(0xD6, 0xDF, 0xF7);
const QColor InfoCellColour(0xEF, 0xEF, 0xFF);
const QColor EditCellColour(0xF7, 0xE7, 0xBD);
const QColor EditorColour(0xFF, 0xFF, 0x8C);
const QString None = QStringLiteral("(none)");
// The item data that marks "(none)" in the method list, first above the sorted methods.
constexpr qint32 NoMethodMark = -1;
// Stands in the receipt box unless the method is Receipt Book, and then reaches
// CheckPaymentRequest and WritePayment as the text of that box.
const QString AutoNumber = QStringLiteral("Auto#");

// The columns of the grid.
enum : int { ColBKID, ColSID, ColName, ColProgram, ColCaption, ColOwing, ColDiscount, ColPayNow };

// Runs one piece of work and swallows whatever it throws, so that the next piece still runs. It
// suits set-up and display; the errors of writing a payment have to be told and go through try
// blocks of their own.
template <class F> void step(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// QPalette::Base is the colour a line edit paints behind its text. Changing a copy of the box's
// palette keeps its other colours.
void setBackground(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

// Sets a box's text only when it differs, so that a change event follows a change.
void setBoxText(QLineEdit *box, const QString &text)
{
    if (box->text() != text)
        box->setText(text);
}

QLineEdit *lockedBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    setBackground(box, WindowColour);
    ui::markNotSavedAsText({box}); // a figure shown, never typed
    return box;
}

// Tells the error being handled in a step of taking the payment: a value that is no
// amount (a type mismatch), or `failed` with the error's number and description.
void TellPaymentError(const QString &failed)
{
    // Read first, while the caller's catch block still holds the exception. Number 13 is the type
    // mismatch; for any other error, %1 in failed takes the number and %2 the description.
    const core::ErrorInfo e = core::currentError();
    ui::Hourglass::reset();
    if (e.number == 13)
        ui::Dialogs::msgBox(QStringLiteral("An error has occurred when calculating your "
                                           "total. Please ensure that all monetary values are "
                                           "entered correctly."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    else
        ui::Dialogs::msgBox(failed.arg(e.number).arg(e.description), ui::vbExclamation,
                            QStringLiteral("Oops, An Error Occurred While Processing Payment!"));
}

} // namespace

// Builds the controls, lays them out and connects them. The lists and the starting amounts come
// later, from Form_Load.
frmPayments::frmPayments()
{
    setObjectName(QStringLiteral("frmPayments"));
    setCaption(QStringLiteral("Receive Payments"));
    // Escape keeps the typed lines: only Cancel throws them away.
    setCancelByCaption(false);
    setAutoFillBackground(true);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, WindowColour);
    setPalette(windowPalette);

    // add returns the control it stores, so a control can be stored and set up in one expression;
    // the helper named does the same for object names.
    const auto label = [this](int index, const QString &text) {
        return lblField.add(index, new QLabel(text, this));
    };
    const auto named = [](auto *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    Image1 = core::NewLogoLabel(this);
    Label2 = named(ui::headingLabel(QStringLiteral("Receive Payments"), this), "Label2");
    label(0, QStringLiteral("Receipt Number:"));
    // The index numbers are keys, not positions: box 11 is the receipt number, 3 the total being
    // paid and 10 the notes, while combo boxes 4 and 6 are the method and the employee.
    txtField.add(11, lockedBox(this))->setText(AutoNumber);
    optLF = named(new QRadioButton(QStringLiteral("Smith, John"), this), "optLF");
    optFL = named(new QRadioButton(QStringLiteral("John Smith"), this), "optFL");
    optInvRef = named(new QRadioButton(QStringLiteral("Invoice Ref"), this), "optInvRef");
    optLF->setChecked(true);
    Label1 = named(ui::sectionLabel(QStringLiteral("Add a Student to This Payment"), this), "Label1");
    cbo = named(new ui::SimpleCombo(this), "cbo");
    Label6 = named(ui::boxLabel(QStringLiteral("Select Student:"), cbo, this), "Label6");
    cmdAdd = ui::namedButton(QStringLiteral("Add Now"), QStringLiteral("cmdAdd"), this);
    Label4 = named(ui::sectionLabel(QStringLiteral("Bookings Included in this Payment"), this),
                   "Label4");
    grid = named(new ui::FlexGrid(this), "grid");
    chkHideB = named(new QCheckBox(QStringLiteral("Hide Bookings with $0.00 Balance"), this),
                     "chkHideB");
    chkHideB->setChecked(true);
    CoolButton1 = ui::namedButton(QStringLiteral("Pay All"), QStringLiteral("CoolButton1"), this);
    Label5 = named(ui::sectionLabel(QStringLiteral("Receipt Details"), this), "Label5");
    label(4, QStringLiteral("Payment Method:"));
    cboField.add(4, new QComboBox(this));
    label(7, QStringLiteral("Authorised By:"));
    cboField.add(6, new QComboBox(this));
    label(8, QStringLiteral("Password:"));
    txtPassword = named(new QLineEdit(this), "txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    ui::markNotSavedAsText({cbo, txtPassword});
    label(3, QStringLiteral("Notes:"));
    txtField.add(10, new QLineEdit(this))->setMaxLength(50);
    label(1, QStringLiteral("Balance before payment:"));
    txtOwing = named(lockedBox(this), "txtOwing");
    label(9, QStringLiteral("Discount Total in Grid:"));
    txtDiscount = named(lockedBox(this), "txtDiscount");
    QLabel *totalLabel = label(5, QStringLiteral("Total Amount Being Paid:"));
    QFont bold = totalLabel->font();
    bold.setBold(true);
    totalLabel->setFont(bold);
    txtField.add(3, lockedBox(this))->setFont(bold);
    label(2, QStringLiteral("Balance after payment:"));
    txtNewBalance = named(lockedBox(this), "txtNewBalance");
    cmdOK = ui::namedButton(QStringLiteral("Process"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    // One editor serves all the cells. It stays outside the layouts, so grid_Click can lay it over
    // whichever cell was clicked.
    Text1 = named(new QLineEdit(this), "Text1");
    setBackground(Text1, EditorColour);
    Text1->hide();

    // Top to bottom, left before right, as the controls stand in their order.
    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(Label2, 1);
    header->addWidget(lblField[0]);
    header->addWidget(txtField[11]);
    lblField[0]->setBuddy(txtField[11]);
    auto *forms = new QHBoxLayout;
    forms->addWidget(optLF);
    forms->addWidget(optFL);
    forms->addWidget(optInvRef);
    forms->addStretch(1);
    auto *pick = new QHBoxLayout;
    pick->addWidget(Label6);
    pick->addWidget(cbo, 1);
    pick->addWidget(cmdAdd, 0, Qt::AlignBottom);
    cbo->setFixedHeight(110);
    auto *gridButtons = new QHBoxLayout;
    gridButtons->addWidget(chkHideB);
    gridButtons->addStretch(1);
    gridButtons->addWidget(CoolButton1);
    auto *details = new QGridLayout;
    // c counts pairs of caption and box: c = 1 puts the caption in grid column 2 and its box in
    // column 3.
    const auto row = [&](int r, int c, QLabel *caption, QWidget *box) {
        caption->setBuddy(box); // a screen reader names the box by its caption
        details->addWidget(caption, r, c * 2);
        details->addWidget(box, r, c * 2 + 1);
    };
    row(0, 0, lblField[4], cboField[4]);
    row(1, 0, lblField[7], cboField[6]);
    row(2, 0, lblField[8], txtPassword);
    row(3, 0, lblField[3], txtField[10]);
    row(0, 1, lblField[1], txtOwing);
    row(1, 1, lblField[9], txtDiscount);
    row(2, 1, lblField[5], txtField[3]);
    row(3, 1, lblField[2], txtNewBalance);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(forms);
    all->addWidget(Label1);
    all->addLayout(pick);
    all->addWidget(Label4);
    all->addWidget(grid, 1);
    all->addLayout(gridButtons);
    all->addWidget(Label5);
    all->addLayout(details);
    all->addLayout(buttons);
    resize(680, 640);

    // Return presses Add Now by default, so the event filter has to consume the Return that ends
    // an edit in Text1.
    setDefaultButton(cmdAdd);
    // clicked comes from the user's action and not from setChecked, so the first fill of the list
    // is left to Form_Load.
    connect(optLF, &QRadioButton::clicked, this, &frmPayments::Load_Students);
    connect(optFL, &QRadioButton::clicked, this, &frmPayments::Load_Students);
    connect(optInvRef, &QRadioButton::clicked, this, &frmPayments::Load_Students);
    connect(cmdAdd, &QPushButton::clicked, this, &frmPayments::cmdAdd_Click);
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this, &frmPayments::cmdAdd_Click);
    // Both combo boxes report to this slot, though it looks at the method alone.
    for (int index : {4, 6})
        connect(cboField[index], &QComboBox::currentIndexChanged, this,
                &frmPayments::ReceiptBoxFollowsMethod);
    connect(cmdOK, &QPushButton::clicked, this, &frmPayments::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, [this] { unload(); });
    connect(CoolButton1, &QPushButton::clicked, this, &frmPayments::CoolButton1_Click);
    connect(grid, &ui::FlexGrid::click, this, &frmPayments::grid_Click);
    connect(grid, &ui::FlexGrid::keyDown, this, [this](int key) { grid_KeyDown(key); });
    // txtNewBalance is left out because it is the result: UpdateNewBalance works it out from these
    // three.
    for (QLineEdit *box : {txtOwing, txtDiscount, txtField[3]})
        connect(box, &QLineEdit::textChanged, this, &frmPayments::UpdateNewBalance);
    Text1->installEventFilter(this);
}

void frmPayments::onLoad()
{
    step([this] { core::PlaceOnMainWindow(this); });
    Form_Load();
}

// Runs when the window loads and again after a written payment. Each part is guarded on its own,
// so a list that cannot be read does not keep the others from being filled.
void frmPayments::Form_Load()
{
    step([this] { core::ShowClassSearchLogo(Image1); });
    // 0 means no student. The two entries stand for the header row and for the first payer row,
    // which is still to come.
    step([this] { RowStudentIds = {0, 0}; });
    step([this] { SetUpGrid(); });
    // A finished payment leaves the window empty for the next one.
    step([this] { cbo->setText(QString()); });
    // The box was emptied just before. With the last payer's text still in it, Load_Students could
    // put that payer straight back into the grid.
    step([this] { Load_Students(); });
    step([this] { LoadEmployees(); });
    step([this] { LoadPaymentMethods(); });
    step([this] {
        txtField[10]->clear();
        txtPassword->clear();
        txtDiscount->setText(QStringLiteral("0"));
        txtField[3]->setText(QStringLiteral("0"));
        txtOwing->setText(QStringLiteral("0"));
        txtNewBalance->setText(QStringLiteral("0"));
        FormatTotals(); // the last box too shows "$0.00" as the others do
    });
}

// Cuts the grid down to its fixed header row, so the payer rows go. RowStudentIds is not touched
// here; both callers reset it just before.
void frmPayments::SetUpGrid()
{
    Text1->hide();
    grid->setFixedCols(0);
    grid->setCols(8);
    grid->setRows(1);
    grid->setFixedRows(1);
    static const struct
    {
        const char *header;
        int width;
    } columns[] = {{"BKID", 600},    {"SID", 600},          {"Name", 1800},
                   {"Program", 1200}, {"Day/Time/Level", 2100}, {"Owing", 1200},
                   {"Discount", 900}, {"Pay Now", 900}};
    for (int c = 0; c < 8; ++c) {
        grid->setTextMatrix(0, c, QString::fromLatin1(columns[c].header));
        grid->setColWidth(c, columns[c].width);
        grid->widenColToFit(c, {grid->textMatrix(0, c)});
    }
    // The amounts are never cut.
    const vb::Currency widest(-99999.99);
    // Owing is shown through FormatBalance and the other two through FormatAmount, so the widest
    // amount is measured in both forms.
    for (int c : {ColOwing, ColDiscount, ColPayNow})
        grid->widenColToFit(c, {imodMoney::FormatBalance(widest), imodMoney::FormatAmount(widest)});
    fitGridWidth();
}

// Raises the grid's minimum width as far as needed and allowed. With 900 needed, a present minimum
// of 680 and a limit of 800 the result is 800; a later call with a smaller limit leaves it at 800.
void frmPayments::fitGridWidth(int most)
{
    // Every column shows, Pay Now last of all: the grid, and so the window, is as wide, up to
    // `most`; past it the grid scrolls sideways. It never narrows.
    const int whole = grid->horizontalHeader()->length() + 2 * grid->frameWidth() +
                      grid->verticalScrollBar()->sizeHint().width();
    grid->setMinimumWidth(std::max(grid->minimumWidth(), std::min(whole, most)));
}

int frmPayments::widestGridInArea()
{
    // The room right of the window's frame in the main window's area: a window grown past the
    // area's edge would be reached only by the area's scroll bars.
    QWidget *shown = frame();
    // Without a surrounding frame or an area there is no edge to stay inside, and so no limit.
    const QMdiArea *area = ui::MdiHost::area();
    if (shown == this || !area)
        return std::numeric_limits<int>::max();
    // right() is the last column inside the frame, hence the - 1: an area 1000 wide and a frame
    // ending at 799 leave 200. A frame already past the edge gives a negative room, taken as 0, so
    // the limit is then the grid's present width.
    const int room = area->viewport()->width() - shown->geometry().right() - 1;
    return grid->width() + std::max(room, 0);
}

// Fills the list in the form the option buttons choose and puts the typed text back. The result
// tells Load_Students whether it may go on to add a payer; a failure has already been told here.
bool frmPayments::FillPayerList()
{
    ui::Hourglass::show();
    const QString remembered = cbo->text();
    try {
        cbo->clear();
        const imodMoney::PayerListForm form = optInvRef->isChecked()
                                                  ? imodMoney::PayerListForm::InvoiceRef
                                                  : optFL->isChecked()
                                                        ? imodMoney::PayerListForm::FirstLast
                                                        : imodMoney::PayerListForm::LastFirst;
        QList<QPair<QString, long>> items;
        for (const auto &[text, id] : imodMoney::PayerPickList(form))
            items.append({text, long(id)});
        cbo->addItems(items);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(QStringLiteral("Load_Students Error: \r\n%1 (#%2)")
                                .arg(e.description)
                                .arg(e.number),
                            ui::vbCritical, QStringLiteral("Oops!"));
        return false;
    }
    // Put back only after the new entries are in, because Load_Students then goes by the list
    // index that belongs to this text.
    cbo->setText(remembered);
    ui::Hourglass::reset();
    return true;
}

void frmPayments::Load_Students()
{
    if (!FillPayerList())
        return;
    // Only a text that is an entry of the new list adds its payer again: a text of
    // another form (the option was switched) or a part of a name adds nothing.
    if (!cbo->text().isEmpty() && cbo->listIndex() != -1)
        AddToList(cbo->list(cbo->listIndex()));
}

// Refills the list without the second half of Load_Students, so no payer is added to the grid.
void frmPayments::RefreshPayerList()
{
    FillPayerList();
}

// Lists who can authorise the payment. The item data of an entry is its index in EmployeeUserIds,
// so two employees with one name stay apart, and "(none)" has no data. With two employees the
// entries stand at 0, 1 and 2, and the last two carry the data 0 and 1.
void frmPayments::LoadEmployees()
{
    QComboBox *list = cboField[6];
    try {
        list->clear();
        // Undoes the lock an earlier load may have set; the end of this method decides on it
        // afresh.
        list->setEnabled(true);
        txtPassword->setReadOnly(false);
        setBackground(txtPassword, QApplication::palette().color(QPalette::Base));
        list->addItem(None);
        const QList<imodMoney::PaymentEmployee> employees = imodMoney::PaymentEmployees();
        if (employees.isEmpty())
            ui::Dialogs::msgBox(
                QStringLiteral("You cannot process payments because there are no employees able "
                               "to process payments.\r\n\r\nPlease click Search > Employees from "
                               "the menu bar and create an employee with a user account that can "
                               "process payments."),
                ui::vbInformation, QStringLiteral("Cannot Process Payments"));
        EmployeeUserIds.clear();
        for (int i = 0; i < employees.size(); ++i) {
            list->addItem(employees[i].name, i);
            EmployeeUserIds.append(employees[i].userId);
        }
        list->setCurrentIndex(0);
        // The signed-in employee's own entry: the one of his account, not a namesake's.
        if (!Global::CurrentUserId.isEmpty()) {
            for (int i = 0; i < list->count(); ++i) {
                const QVariant entry = list->itemData(i);
                // An invalid QVariant converts to 0, which would pass "(none)" off as the first
                // employee, so validity is tested before the index is used.
                if (entry.isValid() &&
                    EmployeeUserIds.value(entry.toInt())
                            .compare(Global::CurrentUserId, Qt::CaseInsensitive) == 0) {
                    list->setCurrentIndex(i);
                    // With the list disabled and the password box read-only, ProcessPayment sets
                    // passwordAsked to false: the signed-in employee is taken as the one who
                    // authorises.
                    list->setEnabled(false);
                    txtPassword->setReadOnly(true);
                    setBackground(txtPassword, WindowColour);
                }
            }
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(
            QStringLiteral("An error occurred when loading the list of employees:\r\n%1 - %2.")
                .arg(e.number)
                .arg(e.description),
            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}

void frmPayments::LoadPaymentMethods()
{
    QComboBox *list = cboField[4];
    list->clear();
    core::setListSorted(list, true);
    core::listAddItems(list, imodMoney::PaymentMethodNames());
    core::listAddFirst(list, None, NoMethodMark);
    // QComboBox signals only a real change of index. Going to -1 first makes the choice of
    // "(none)" a change, so ReceiptBoxFollowsMethod runs for the fresh list.
    list->setCurrentIndex(-1);
    list->setCurrentIndex(ui::findComboItemData(list, NoMethodMark));
}

// The number can be typed only while the method is named exactly "Receipt Book". Any other choice
// overwrites what was typed with Auto# and locks the box again.
void frmPayments::ReceiptBoxFollowsMethod()
{
    QLineEdit *box = txtField[11];
    if (cboField[4]->currentText() == QLatin1String("Receipt Book")) {
        box->setReadOnly(false);
        setBackground(box, QApplication::palette().color(QPalette::Base));
    } else {
        box->setText(AutoNumber);
        box->setReadOnly(true);
        setBackground(box, WindowColour);
    }
}

void frmPayments::cmdAdd_Click()
{
    // The payer the list marks for the typed text, or the one clicked.
    const int chosen = cbo->chosenIndex();
    if (chosen != -1)
        AddToList(cbo->list(chosen));
}

void frmPayments::AddToList(const QString &StringText)
{
    ui::Hourglass::show();
    // The payer is found by the key its entry keeps: the chosen entry, when it shows
    // the text (the window's own Add, and the windows that put their payer into the
    // box first); else the number a handed-over text ends with.
    const int index = cbo->listIndex();
    const bool chosen = index >= 0 && cbo->list(index) == StringText;
    // A family goes in student by student, with AddToList2 kept silent so that one student without
    // charges raises no message. The row count compared afterwards decides whether the family as a
    // whole gets one.
    if (optInvRef->isChecked()) {
        const int before = grid->rows();
        // mid(1) drops one leading character, so "X123" gives 123; text with no number after it
        // gives 0.
        const qint32 family = chosen ? qint32(cbo->itemData(index)) : StringText.mid(1).toInt();
        for (qint32 id : imodMoney::FamilyReferenceStudents(family))
            AddToList2(id, true);
        if (grid->rows() == before) {
            if (chkHideB->isChecked())
                ui::Dialogs::msgBox(QStringLiteral("There are no amounts outstanding for this "
                                                   "family."),
                                    ui::vbInformation, QStringLiteral("Zero Balance"));
            else
                ui::Dialogs::msgBox(QStringLiteral("This family has no charges to display."),
                                    ui::vbInformation, QStringLiteral("Nothing to Display"));
        }
    } else if (const qint32 id =
                   chosen ? qint32(cbo->itemData(index)) : imodMoney::StudentIdOfEntry(StringText);
               id != 0) {
        AddToList2(id, false);
    }
    ui::Hourglass::reset();
}

// Appends the charges of one student to the grid and adds the balance to txtOwing. boolSilent
// holds back the message about a student without rows, but not the one about a student already
// listed.
void frmPayments::AddToList2(qint32 intStudentID, bool boolSilent)
{
    ui::Hourglass::show();
    const vb::Currency before = imodMoney::AmountOrZero(txtOwing->text());
    const int rows = grid->rows();
    // Only the entries belonging to rows the grid has are searched, so whatever lies behind them
    // in the list cannot block a student.
    if (RowStudentIds.mid(0, rows).contains(intStudentID)) {
        ui::Dialogs::msgBox(QStringLiteral("This student is already loaded in the grid."),
                            ui::vbExclamation, QStringLiteral("You've already done that!"));
        ui::Hourglass::reset();
        return;
    }
    const imodMoney::PayerRows payer = imodMoney::ReadPayerRows(intStudentID, chkHideB->isChecked());
    for (const imodMoney::PayerRow &row : payer.rows) {
        grid->setRows(grid->rows() + 1);
        const int r = grid->rows() - 1;
        // SetCell writes into the current row, so the row has to be chosen before the cells are
        // filled.
        grid->setGridRow(r);
        // The list starts with two entries, enough for the header and the first payer row; from
        // the third grid row on it grows with the grid.
        while (RowStudentIds.size() < grid->rows())
            RowStudentIds.append(0);
        RowStudentIds[r] = intStudentID;
        SetCell(ColBKID, InfoCellColour, QString::number(row.bookingId));
        SetCell(ColSID, InfoCellColour, QString::number(row.studentId));
        SetCell(ColName, InfoCellColour, row.name);
        SetCell(ColProgram, InfoCellColour, row.program);
        SetCell(ColCaption, InfoCellColour, row.caption);
        grid->widenColToFit(ColCaption, {row.caption}); // a long class caption shows whole
        SetCell(ColOwing, InfoCellColour, imodMoney::FormatBalance(row.owing));
        SetCell(ColDiscount, EditCellColour, QStringLiteral("$0.00"));
        SetCell(ColPayNow, row.balanceDifference ? InfoCellColour : EditCellColour,
                QStringLiteral("$0.00"));
    }
    if (grid->rows() == rows && !boolSilent) {
        if (chkHideB->isChecked())
            ui::Dialogs::msgBox(QStringLiteral("This student has no amounts outstanding."),
                                ui::vbInformation, QStringLiteral("Clear Balance"));
        else
            ui::Dialogs::msgBox(QStringLiteral("This student has no charges to display."),
                                ui::vbInformation, QStringLiteral("Nothing to Display"));
    }
    // The balance is added to what the box showed: $50.00 and a further 30 make 80. The change
    // event then formats the box and works out the new balance.
    txtOwing->setText((before + payer.balance).toString());
    // The window widens with its grid so that Pay Now still shows, as far as the main window's
    // area leaves it room; past that the grid scrolls sideways to it.
    const int narrower = grid->minimumWidth();
    fitGridWidth(widestGridInArea());
    if (grid->minimumWidth() > narrower)
        fitFrame();
    ui::Hourglass::reset();
}

// Fills one cell of the current grid row. setText writes to the current cell, so the column has to
// be moved first.
void frmPayments::SetCell(int col, const QColor &colour, const QString &text)
{
    grid->setGridCol(col);
    grid->setCellBackColor(grid->gridRow(), col, colour);
    grid->setText(text);
}

// --- Allocating the payment.

void frmPayments::grid_Click()
{
    // Noted for every click, even on a cell that cannot be edited, because Text1_LostFocus makes
    // this cell the current one. EditRow and EditCol change only when the editor opens.
    MouseRow = grid->mouseRow();
    MouseCol = grid->mouseCol();
    if ((MouseCol != ColDiscount && MouseCol != ColPayNow) || MouseRow < 1 ||
        grid->gridRow() < 1)
        return;
    EditRow = MouseRow;
    EditCol = MouseCol;
    QRect cell = grid->cellRect(EditRow, EditCol);
    // The cell's place is counted from the grid, while Text1 is a child of the window, so the
    // corner is mapped to window coordinates.
    cell.moveTopLeft(grid->mapTo(this, cell.topLeft()));
    Text1->setGeometry(cell);
    Text1->setText(grid->textMatrix(EditRow, EditCol));
    // With the whole text selected, typing replaces the amount. It also leaves the cursor at the
    // end, which matters to the minus key in Text1_KeyDown.
    Text1->setSelection(0, int(Text1->text().size()));
    Text1->show();
    Text1->raise();
    imodVista::SafeSetFocus(Text1);
}

void frmPayments::grid_KeyDown(int key)
{
    if (key != Qt::Key_Delete)
        return;
    if ((MouseCol == ColDiscount || MouseCol == ColPayNow) && grid->gridRow() >= 1)
        grid->setText(QStringLiteral("0"));
}

// A key that Text1_KeyDown has used up stops here. FocusOut goes on to the base class after the
// write-back, so the line edit still handles losing the focus.
bool frmPayments::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Text1) {
        if (event->type() == QEvent::KeyPress && Text1_KeyDown(static_cast<QKeyEvent *>(event)))
            return true;
        if (event->type() == QEvent::FocusOut)
            Text1_LostFocus();
    }
    return ui::Form::eventFilter(watched, event);
}

// Returns true for a key it has used up. Return ends the edit. On the keypad *, + and / open the
// calculator, and so does - under the test below; the same signs from the main keyboard are typed
// as text.
bool frmPayments::Text1_KeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Text1_LostFocus();
        return true;
    }
    if (!(event->modifiers() & Qt::KeypadModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Asterisk:
        OpenCalculator(QStringLiteral("*"));
        return true;
    case Qt::Key_Plus:
        OpenCalculator(QStringLiteral("+"));
        return true;
    case Qt::Key_Slash:
        OpenCalculator(QStringLiteral("/"));
        return true;
    case Qt::Key_Minus: {
        // A minus that can begin a negative amount is typed, not calculated. "$0.00" is the text
        // of an untouched cell, selected with the cursor at its end, so it has to be listed. With
        // "$25.00" and the cursor at the end, the calculator opens instead.
        static const QStringList typesMinus = {QStringLiteral("-"), QString(),
                                               QStringLiteral("$0.00-"), QStringLiteral("$0.00")};
        if (typesMinus.contains(Text1->text()) || Text1->cursorPosition() == 0)
            return false;
        OpenCalculator(QStringLiteral("-"));
        return true;
    }
    default:
        return false;
    }
}

void frmPayments::OpenCalculator(const QString &operation)
{
    // A text that is no amount starts the calculator from 0.
    const int runTot = vb::CLng(QVariant::fromValue(imodMoney::AmountOrZero(Text1->text())));
    ui::Form *calc = ui::LoadWindowByName(QStringLiteral("frmCalc"));
    if (!calc)
        return;
    calc->showForm();
    // The calculator gets the editor itself, which stays open meanwhile because Text1_LostFocus
    // does nothing while frmCalc exists. The last argument is the text so far: 12 and + give "12"
    // and "+", each followed by a line break.
    ui::callByName(calc, QStringLiteral("LoadCalc"),
                   {QVariant::fromValue<QWidget *>(Text1), operation, runTot,
                    Text1->text() + QStringLiteral("\r\n") + operation + QStringLiteral("\r\n")});
}

void frmPayments::Text1_LostFocus()
{
    // Three cases leave the editor alone: the calculator is open, a write-back is already running,
    // or the editor is hidden. A message box or hide() below can take the focus from Text1 and
    // would otherwise start a second write-back inside the first.
    if (ui::Forms::find(QStringLiteral("frmCalc")) || m_writingBack || !Text1->isVisible())
        return;
    m_writingBack = true;
    // Each step reports its own error and lets the next one run, so a failed write to the cell
    // still hides the editor and renews the totals.
    const auto guarded = [](auto &&f) {
        try {
            f();
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(QStringLiteral("%1 (Err#%2)").arg(e.description).arg(e.number),
                                ui::vbExclamation, QStringLiteral("Oops!"));
        }
    };
    // Keeps its starting value of zero when the text is no amount, so after the message the cell
    // receives a zero amount.
    vb::Currency amount;
    if (const std::optional<vb::Currency> typed = imodMoney::ReadAmount(Text1->text()))
        amount = *typed;
    else
        ui::Dialogs::msgBox(QStringLiteral("Please enter a valid numeric value in this field."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    guarded([&] {
        grid->setGridRow(EditRow);
        grid->setGridCol(EditCol);
        grid->setText(imodMoney::FormatAmount(amount));
    });
    // The amount went to the cell that was edited; the current cell then becomes the one clicked
    // last, which may be a different one.
    guarded([&] {
        grid->setGridRow(MouseRow);
        grid->setGridCol(MouseCol);
    });
    guarded([&] { Text1->hide(); });
    guarded([&] { CalcAllocated(); });
    m_writingBack = false;
}

void frmPayments::CoolButton1_Click()
{
    // Owing is read as an amount and formatted anew instead of copied, because its cell holds
    // FormatBalance text and Pay Now holds FormatAmount text. The Discount column is left as it
    // stands.
    for (int r = 1; r < grid->rows(); ++r)
        grid->setTextMatrix(
            r, ColPayNow,
            imodMoney::FormatAmount(imodMoney::AmountOrZero(grid->textMatrix(r, ColOwing))));
    CalcAllocated();
}

// Sums the two editable columns over the payer rows: discounts of 5 and 0 with payments of 20 and
// 30 give totals of 5 and 50. Writing the totals sets off UpdateNewBalance, and the current cell
// is set again afterwards.
void frmPayments::CalcAllocated()
{
    const int row = grid->gridRow();
    const int col = grid->gridCol();
    vb::Currency discount, paid;
    for (int r = 1; r < grid->rows(); ++r) {
        discount += imodMoney::AmountOrZero(grid->textMatrix(r, ColDiscount));
        paid += imodMoney::AmountOrZero(grid->textMatrix(r, ColPayNow));
    }
    txtField[3]->setText(paid.toString());
    txtDiscount->setText(discount.toString());
    step([&] {
        grid->setGridRow(row);
        grid->setGridCol(col);
    });
    FormatTotals();
}

// The balance after payment is owing less paid less discount: 100 - 60 - 10 = 30. FormatTotals may
// change a box and so lead back here through textChanged; that ends once the boxes show their
// formatted text, as setBoxText then writes nothing.
void frmPayments::UpdateNewBalance()
{
    step([this] {
        const vb::Currency owing = imodMoney::AmountOrZero(txtOwing->text());
        const vb::Currency paid = imodMoney::AmountOrZero(txtField[3]->text());
        const vb::Currency discount = imodMoney::AmountOrZero(txtDiscount->text());
        setBoxText(txtNewBalance, (owing - paid - discount).toString());
        FormatTotals();
    });
}

void frmPayments::FormatTotals()
{
    // The text FormatAmount makes has to read back as the same amount, or the exchange of change
    // events with UpdateNewBalance would not come to rest.
    for (QLineEdit *box : {txtOwing, txtField[3], txtDiscount, txtNewBalance})
        setBoxText(box, imodMoney::FormatAmount(imodMoney::AmountOrZero(box->text())));
}

// --- Processing the payment.

void frmPayments::cmdOK_Click()
{
    ProcessPayment();
}

// Checks everything before anything is written: first the request as a whole, then the grid rows
// together. A refusal or an error returns with the lines still in the grid, and FinishPayment is
// reached only when both checks have passed.
void frmPayments::ProcessPayment()
{
    try {
        imodMoney::PaymentRequest request;
        request.gridRows = grid->rows();
        request.method = cboField[4]->currentText();
        request.amountText = txtField[3]->text();
        request.employee = cboField[6]->currentText();
        // "(none)" carries no data, so no user id is filled in for it.
        const QVariant entry = cboField[6]->currentData();
        if (entry.isValid())
            request.employeeUserId = EmployeeUserIds.value(entry.toInt());
        request.passwordAsked = cboField[6]->isEnabled() && txtPassword->isEnabled() &&
                                !txtPassword->isReadOnly();
        request.password = txtPassword->text();
        request.receiptBox = txtField[11]->text();
        // AmountBeingPaid is handed to the check and used again by FinishPayment for the receipt.
        switch (imodMoney::CheckPaymentRequest(request, AmountBeingPaid)) {
        case imodMoney::PaymentCheck::WrongPassword:
            txtPassword->clear();
            return;
        case imodMoney::PaymentCheck::Refused:
            return;
        case imodMoney::PaymentCheck::Passed:
            break;
        }
        QList<imodMoney::AllocationRow> rows;
        // A cell that is no number makes the conversion throw and ends in the catch below, whereas
        // CalcAllocated counts such a cell as zero.
        for (int r = 1; r < grid->rows(); ++r)
            rows.append({vb::CLng(grid->textMatrix(r, ColBKID)),
                         vb::CCur(grid->textMatrix(r, ColOwing)),
                         vb::CCur(grid->textMatrix(r, ColDiscount)),
                         vb::CCur(grid->textMatrix(r, ColPayNow))});
        if (!imodMoney::CheckAllocations(rows, request.employeeUserId))
            return;
    } catch (...) {
        TellPaymentError(QStringLiteral("An error occurred when pre-processing the payment. "
                                        "(Err#%1 - %2)"));
        return;
    }
    FinishPayment();
}

// Rebuilds the grid from fresh data for the students already in it. The discounts and payments
// typed so far are dropped, and the totals follow the new rows.
void frmPayments::ListStudentsAgain()
{
    // Gathered first, because the reset below wipes the ids. Each student is kept once, in order
    // of first appearance: rows for 7, 7 and 9 give 7 and 9. AddToList2 would answer a repeat with
    // a message.
    QList<qint32> students;
    for (int r = 1; r < grid->rows() && r < RowStudentIds.size(); ++r) {
        if (RowStudentIds[r] != 0 && !students.contains(RowStudentIds[r]))
            students << RowStudentIds[r];
    }
    RowStudentIds = {0, 0};
    SetUpGrid();
    // AddToList2 adds to this box, so the old sum has to go before the students come back.
    txtOwing->setText(QStringLiteral("0"));
    for (const qint32 id : std::as_const(students))
        AddToList2(id, true);
    CalcAllocated();
    UpdateNewBalance();
}

// Reads the grid once more, writes the payment, makes the receipt and empties the window. A
// failure up to and including the write returns before Form_Load, so the window is not cleared as
// if the payment had been taken.
void frmPayments::FinishPayment()
{
    ui::Hourglass::show();
    imodMoney::WrittenPayment written;
    QString method;
    QString employee;
    // A row listed changed since: told once the write has rolled back, the rows listed again.
    const auto tellListedAgain = [this](const QString &what) {
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(what + QStringLiteral(" The bookings are listed again as they are now: "
                                                  "enter the payment again."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        ListStudentsAgain();
    };
    try {
        QList<imodMoney::PaymentLine> lines;
        for (int r = 1; r < grid->rows(); ++r) {
            const qint32 bookingId = vb::CLng(grid->textMatrix(r, ColBKID));
            // The balance each line was decided on, read again at the write: a booking's, or
            // the joining fee's; not what the student owes beyond the rows listed.
            std::optional<vb::Currency> owing;
            if (bookingId != 0 ||
                grid->textMatrix(r, ColCaption) == imodMoney::PassportFeesCaption())
                owing = imodMoney::AmountOrZero(grid->textMatrix(r, ColOwing));
            lines.append({bookingId, vb::CLng(grid->textMatrix(r, ColSID)),
                          grid->textMatrix(r, ColName), vb::CCur(grid->textMatrix(r, ColDiscount)),
                          vb::CCur(grid->textMatrix(r, ColPayNow)), owing});
        }
        // lines has no entry for the header, so line i is grid row i + 1. Going through the
        // indexes backwards keeps the lower ones valid: for 0 and 2, grid row 3 goes first and
        // then row 1. Grid, RowStudentIds and lines shrink together.
        const QList<int> dropped = imodMoney::EmptyLinesToDrop(lines);
        for (auto i = dropped.crbegin(); i != dropped.crend(); ++i) {
            grid->removeItem(*i + 1);
            RowStudentIds.removeAt(*i + 1);
            lines.removeAt(*i);
        }
        method = cboField[4]->currentText();
        employee = cboField[6]->currentText();
        written = imodMoney::WritePayment(
            {lines, method, employee, txtField[10]->text(), txtField[11]->text()});
    } catch (const imodMoney::PaymentMethodGone &gone) {
        // Told once the write has rolled back; what was typed stays for another method.
        ui::Hourglass::reset();
        core::TellListEntryGone(QStringLiteral("payment method"), gone.method);
        // Reads the methods afresh, which also sets the choice back to "(none)" and the receipt
        // box to Auto#.
        LoadPaymentMethods();
        return;
    } catch (const imodMoney::PaymentsTableNotOpened &) {
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(Global::CentreSettings().ShortAppName() +
                                QStringLiteral(" could not open the Payments Table. Payment "
                                               "processing could not be completed."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    } catch (const imodMoney::ReceiptNoRefused &refused) {
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(refused.message, ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    } catch (const imodMoney::PaymentBookingMoved &moved) {
        tellListedAgain(QStringLiteral("A booking of ") + moved.name.trimmed() +
                        QStringLiteral(" was moved to another class on another workstation after "
                                       "it was listed here, so the payment was not saved."));
        return;
    } catch (const imodMoney::PaymentBalanceChanged &changed) {
        tellListedAgain(QStringLiteral("A balance of ") + changed.name.trimmed() +
                        QStringLiteral(" changed after it was listed here (paid, charged or "
                                       "discounted elsewhere), so the payment was not saved."));
        return;
    } catch (...) {
        TellPaymentError(QStringLiteral("An error occurred when processing and finalising "
                                        "the payment. (Err#%1 - %2)"));
        return;
    }

    // The payment is written: from here on nothing may present it as failed, or OK
    // pressed again would take it a second time. The window empties as after any
    // payment; a step after the write that fails is told with the receipt's number.
    std::optional<core::ErrorInfo> confirmFailed;
    // Both errors are kept and not told at once, so that the remaining steps still run and one
    // message at the end covers them.
    std::optional<core::ErrorInfo> receiptFailed;
    try {
        imodMoney::OfferToConfirmBooking(written.lastBookingId);
    } catch (...) {
        confirmFailed = core::currentError();
    }
    ui::Form *receipt = nullptr;
    try {
        // Made before Form_Load, which sets txtNewBalance back to zero. It is shown only
        // afterwards, once this window has been emptied.
        receipt = imodMoney::MakeReceipt(imodMoney::UsesHtmlReceipts(), written, method, employee,
                                         AmountBeingPaid, txtNewBalance->text());
    } catch (...) {
        receiptFailed = core::currentError();
    }
    ui::Hourglass::reset();
    try {
        Form_Load();
    } catch (...) {
    }
    if (receipt) {
        try {
            receipt->showForm();
            imodVista::SafeSetFocus(receipt);
        } catch (...) {
            receiptFailed = core::currentError();
        }
    }
    if (receiptFailed || confirmFailed) {
        // When both steps failed, the receipt's error is the one told. The last argument says
        // which of the two kinds it is.
        const core::ErrorInfo &e = receiptFailed ? *receiptFailed : *confirmFailed;
        ui::Dialogs::msgBox(imodMoney::PaymentSavedText(written.receiptNo, e.number,
                                                        e.description, bool(receiptFailed)),
                            ui::vbExclamation, QStringLiteral("Payment Saved"));
    }
}
