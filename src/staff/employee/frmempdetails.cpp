/*
 * Shows one employee in a tabbed window and lets the user edit, save or remove the person and link
 * a family, a user account and a barcode. The constructor builds the widgets and ends in the
 * locked view state; LoadUp then names the employee and the mode and fills the boxes. LoadEmployee
 * also remembers what was shown, and cmdSave_Click hands the boxes to imodStaff together with that
 * memory, so that changes made elsewhere can be noticed. Whether cmdSave is enabled serves as the
 * editing flag for the whole window: Edit_Me turns it on and setViewState turns it off.
 */
#include "frmempdetails.h"

#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/emailwindow.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/imodlanguage.h"
#include "core/imodvista.h"
#include "core/listfillers.h"
#include "core/workingwindow.h"
#include "frmempqual.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/picture.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/money/imodstatistics.h"
#include "staff/employees.h"
#include "students/barcodes.h"
#include "students/families.h"
#include "students/familypanel.h"
#include "students/imodstudents.h"
#include "students/photos.h"
#include "students/studentrecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The numbers of the rights asked of Global::CheckPermission. Just a result of 1 is taken as
// granted in this window.
constexpr int AddEditEmployees = 7;
constexpr int DeleteEmployees = 8;
constexpr int ViewFamilies = 12;
constexpr int UserAccounts = 20;
// Used twice: as the size the window is given when built and as the lower bound of sizeHint.
constexpr QSize OpeningSize(720, 540);

// More than a caption: cmdSave_Click compares lblBarcode with this text to tell "no barcode" from
// a real one, and it is the first entry of the account list. Writing the words out separately in
// one place would save them as a barcode.
const QString empNone = QStringLiteral("(none)");
const QString empWarningText =
    QStringLiteral("You do not have the appropriate access permissions to change user accounts. "
                   "Click here to sign in with a different account.");

// The boxes of the window: index, caption, longest entry, several lines.
struct EmpFieldDef
{
    // The key of the box in txtField. For boxes 0 to 13 and 19 to 21 it is also the position of
    // the value in the row LoadEmployee reads, so a box cannot be renumbered on its own.
    int index;
    const char *caption;
    // Given to QLineEdit::setMaxLength for single-line boxes. The 0 of the notes boxes is not
    // read, because the multi-line branch sets no limit.
    int length;
    bool multiLine;
};
// The order of the entries is the order of the rows on the tab, not of the indexes: Gender (13)
// stands right under the date of birth (3).
const EmpFieldDef empDetailsFields[] = {
    {1, "First Name:", 50, false},    {2, "Last Name:", 50, false},
    {3, "Date of Birth:", 255, false}, {13, "Gender:", 1, false},
    {8, "Home Phone:", 50, false},    {9, "Work Phone:", 50, false},
    {10, "Mobile Phone:", 50, false}, {11, "Email Address:", 50, false},
};
const EmpFieldDef empAddressFields[] = {
    {4, "Address:", 50, false},
    {5, "City:", 50, false},
    {6, "State:", 3, false},
    {7, "Postcode:", 5, false},
};
const EmpFieldDef empNotesFields[] = {
    {12, "Medical or Other Notes:", 0, true},
    {19, "Internal Notes for Students:", 0, true},
    {20, "Staff Notes (Employee Administrators Only):", 0, true},
};
// The boxes that are locked, unlocked and collected for a save, all through this one list. Boxes 0
// and 21 are left out because they hold the record's IDs. A box added to the window but not here
// would stay editable in the view state and would not reach the file.
const int empEditable[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 19, 20};

// Runs one step and drops whatever it throws, so that a failing step does not keep the following
// ones from running: an unreadable photo still leaves the age to be shown. A return inside the
// lambda ends the step alone, not the calling method. Work whose failure the user must hear of
// needs its own try block.
template <class F> void empStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

void empWarn(const QString &text, const QString &title)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, title);
}

// Sets two palette roles because text boxes paint their background from Base, while many styles
// paint a combo box from Button. One helper thus serves both kinds of widget.
void empSetBackground(QWidget *w, bool editing)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(editing ? 0x80000005LL : 0x8000000FLL));
    p.setColor(QPalette::Button, ui::fromVbColor(editing ? 0x80000005LL : 0x8000000FLL));
    w->setPalette(p);
}

// Text boxes become read-only instead of disabled, so their text can still be selected and copied
// while locked. Other widgets, here the account list, have no such state and are disabled. The
// background follows the lock in both cases.
void empSetLocked(QWidget *w, bool locked)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setReadOnly(locked);
    else if (auto *text = qobject_cast<QPlainTextEdit *>(w))
        text->setReadOnly(locked);
    else
        w->setEnabled(!locked);
    empSetBackground(w, !locked);
}

// Passes the value through Nz before CStr, so a null cell of the data file is dealt with here and
// not by each caller.
QString empCellText(const QVariant &value)
{
    return vb::CStr(vb::Nz(value));
}

} // namespace

// Builds the tabs, then connects the signals, then sets the view state, and that order is needed:
// the connecting loop reaches just the boxes already in txtField, and setViewState touches widgets
// from several tabs. No employee is read here; that waits for LoadUp.
frmEmpDetails::frmEmpDetails()
{
    setObjectName(QStringLiteral("frmEmpDetails"));
    setCaption(QStringLiteral("Employee Details"));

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
    // Every tab shows whole: the window takes the width of its tabs, never a scrolled bar.
    SSTab1->setUsesScrollButtons(false);

    // The two hidden holders of the record's IDs.
    for (int index : {0, 21}) {
        // Box 0 holds the instructor ID and box 21 the student ID. They are real line edits,
        // although hidden, so that their textChanged signal can bring the visible labels up to
        // date through txtField_Change, and so that fieldText reads them like other boxes.
        auto *holder = new QLineEdit(this);
        holder->setReadOnly(true);
        holder->hide();
        txtField.add(index, holder);
    }

    // One builder for the three tabs made of plain fields. Labels and boxes are created without a
    // parent; they get one when their grid belongs to a widget, which for the details tab happens
    // as late as the addLayout call further down.
    auto addFields = [this](QGridLayout *grid, const auto &defs) {
        for (const EmpFieldDef &def : defs) {
            // The postcode's caption is lblField(9) (the work phone's takes 7).
            const int labelIndex = def.index == 7 ? 9 : def.index == 9 ? 7 : def.index;
            auto *label = lblField.add(labelIndex, new QLabel(QString::fromLatin1(def.caption)));
            QWidget *box;
            if (def.multiLine) {
                auto *text = new QPlainTextEdit;
                text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                box = text;
            } else {
                auto *line = new QLineEdit;
                line->setMaxLength(def.length);
                box = line;
            }
            txtField.add(def.index, box);
            label->setBuddy(box);
            // A fresh QGridLayout already reports one row, so the first field lands in row 1. The
            // count is read anew for each field because a multi-line box takes two rows: on the
            // notes tab the labels stand in rows 1, 3 and 5 and their boxes in rows 2, 4 and 6.
            const int row = grid->rowCount();
            if (def.multiLine) {
                grid->addWidget(label, row, 0);
                grid->addWidget(box, row + 1, 0);
            } else {
                grid->addWidget(label, row, 0);
                grid->addWidget(box, row, 1);
            }
        }
    };

    // "Employee Details".
    auto *details = new QWidget;
    {
        auto *fields = new QGridLayout;
        addFields(fields, empDetailsFields);
        lblAge = new QLabel;
        lblAge->setObjectName(QStringLiteral("lblAge"));
        // Asks the grid where a box ended up instead of relying on a fixed row, so the age and the
        // email button stay beside their boxes when the field table is reordered. As the table
        // stands, box 3 is in row 3 and box 11 in row 8.
        auto rowOf = [fields](QWidget *box) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            fields->getItemPosition(fields->indexOf(box), &row, &column, &rowSpan, &columnSpan);
            return row;
        };
        fields->addWidget(lblAge, rowOf(txtField[3]), 2);
        imgEmail = ui::namedButton(QStringLiteral("@"), QStringLiteral("imgEmail"), this);
        imgEmail->setToolTip(QStringLiteral("Send an email to this person"));
        imgEmail->setAccessibleName(imgEmail->toolTip()); // "@" read out says nothing
        fields->addWidget(imgEmail, rowOf(txtField[11]), 2);

        lblFamily = new QLabel(students::IndividualCaption);
        lblFamily->setObjectName(QStringLiteral("lblFamily"));
        lblFamily->setTextFormat(Qt::PlainText);
        // The tag carries the family number as text and "0" stands for no family. The label's text
        // is for reading; the save and the family buttons go by the tag.
        ui::setTag(lblFamily, QStringLiteral("0"));
        const auto button = [this](const char *name, QStyle::StandardPixmap picture,
                                  const char *tip) {
            return ui::pictureButton(picture, QLatin1String(name), QString::fromLatin1(tip), this);
        };
        cmdFamily = button("cmdFamily", QStyle::SP_DirOpenIcon,
                           "Open Family Contact Person's Information");
        cmdAttachFamily = button("cmdAttachFamily", QStyle::SP_FileDialogNewFolder,
                                 "Create a New Family Contact Person");
        cmdEditFamily = button("cmdEditFamily", QStyle::SP_FileDialogListView,
                               "Pick a new Family from the List");
        cmdRemoveFamily = button("cmdRemoveFamily", QStyle::SP_DialogDiscardButton,
                                 "Remove Student From Family");
        auto *familyButtons = new QGridLayout;
        // The four buttons share two cells: open and create lie on the first, remove and pick on
        // the second. One of each pair must therefore be hidden at any time, or they would cover
        // each other.
        familyButtons->addWidget(cmdFamily, 0, 0);
        familyButtons->addWidget(cmdAttachFamily, 0, 0);
        familyButtons->addWidget(cmdRemoveFamily, 0, 1);
        familyButtons->addWidget(cmdEditFamily, 0, 1);
        familyButtons->setColumnStretch(2, 1);
        // With the eight detail fields in rows 1 to 8 this gives 9, so the family line is in row
        // 9, its buttons in row 10, the inactive box in row 11, and row 12 takes the spare height.
        int row = fields->rowCount();
        fields->addWidget(new QLabel(QStringLiteral("Family:")), row, 0);
        fields->addWidget(lblFamily, row, 1);
        fields->addLayout(familyButtons, row + 1, 1, 1, 2);
        chkInactive = new QCheckBox(QStringLiteral("This person is inactive"));
        chkInactive->setObjectName(QStringLiteral("chkInactive"));
        fields->addWidget(chkInactive, row + 2, 1, 1, 2);
        fields->setRowStretch(row + 3, 1);

        lblEmpID = new QLabel;
        lblEmpID->setObjectName(QStringLiteral("lblEmpID"));
        lblPersonID = new QLabel;
        lblPersonID->setObjectName(QStringLiteral("lblPersonID"));
        lblBarcode = new QLabel(empNone);
        lblBarcode->setObjectName(QStringLiteral("lblBarcode"));
        lblBarcode->setTextFormat(Qt::PlainText);
        cmdBarcodeChange = ui::namedButton(QStringLiteral("Change..."),
                                           QStringLiteral("cmdBarcodeChange"), this);
        cmdBarcodeChange->setFlat(true);
        cmdBarcodeChange->setCursor(Qt::PointingHandCursor);
        picStudent = new QLabel;
        picStudent->setObjectName(QStringLiteral("picStudent"));
        // A fixed size keeps the layout of the tab from jumping with the size of the loaded
        // picture.
        picStudent->setFixedSize(140, 160);
        picStudent->setFrameShape(QFrame::Box);
        picStudent->setAlignment(Qt::AlignCenter);
        // QLabel has no double-click signal, so eventFilter watches for it.
        picStudent->installEventFilter(this);
        btnLoadPic = ui::namedButton(QStringLiteral("Import Image from File"),
                                     QStringLiteral("btnLoadPic"), this);
        btnCopy = ui::namedButton(QStringLiteral("Copy Image to Clipboard"),
                                  QStringLiteral("btnCopy"), this);
        btnDelPic = ui::namedButton(QStringLiteral("Delete Employee Image"),
                                    QStringLiteral("btnDelPic"), this);
        lblUpdated = new QLabel;
        lblUpdated->setObjectName(QStringLiteral("lblUpdated"));

        auto *side = new QGridLayout;
        side->addWidget(new QLabel(QStringLiteral("Employee ID:")), 0, 0);
        side->addWidget(lblEmpID, 0, 1);
        side->addWidget(new QLabel(QStringLiteral("Person ID:")), 1, 0);
        side->addWidget(lblPersonID, 1, 1);
        side->addWidget(new QLabel(QStringLiteral("Barcode:")), 2, 0);
        side->addWidget(lblBarcode, 2, 1);
        side->addWidget(cmdBarcodeChange, 2, 2);
        side->addWidget(picStudent, 3, 0, 1, 3, Qt::AlignCenter);
        // The three picture buttons take rows 4, 5 and 6, below the picture in row 3. The counter
        // then stands at 7, the empty row that absorbs the spare height.
        row = 4;
        for (QPushButton *b : {btnLoadPic, btnCopy, btnDelPic})
            side->addWidget(b, row++, 0, 1, 3);
        side->setRowStretch(row, 1);

        auto *layout = new QGridLayout(details);
        layout->addLayout(fields, 0, 0);
        layout->addLayout(side, 0, 1);
        layout->addWidget(lblUpdated, 1, 0, 1, 2);
        layout->setRowStretch(0, 1);
    }
    SSTab1->addTab(details, QStringLiteral("Employee Details"));

    // "Address Details".
    auto *address = new QWidget;
    {
        auto *grid = new QGridLayout(address);
        addFields(grid, empAddressFields);
        grid->setRowStretch(grid->rowCount(), 1);
        grid->setColumnStretch(2, 1);
    }
    SSTab1->addTab(address, QStringLiteral("Address Details"));

    // "Notes and Alerts".
    auto *notes = new QWidget;
    {
        auto *grid = new QGridLayout(notes);
        addFields(grid, empNotesFields);
    }
    SSTab1->addTab(notes, QStringLiteral("Notes and Alerts"));

    // "Qualifications".
    auto *qualifications = new QWidget;
    {
        grd3 = new ui::FlexGrid(qualifications);
        grd3->setObjectName(QStringLiteral("grd3"));
        cmdNewQualification = ui::namedButton(QStringLiteral("New Qualification"),
                                              QStringLiteral("cmdNewQualification"), this);
        auto *layout = new QVBoxLayout(qualifications);
        layout->addWidget(grd3, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(cmdNewQualification);
        layout->addLayout(buttons);
    }
    SSTab1->addTab(qualifications, QStringLiteral("Qualifications"));

    // This call also creates cboUserID[14], cmdUserEdit, cmdUserPermissions and the warning, so it
    // has to come before the connections and before setViewState.
    SSTab1->addTab(buildUserAccountTab(), QStringLiteral("User Account"));

    // "Statistics".
    auto *statistics = new QWidget;
    {
        // The texts given to the three lines are placeholders. LoadInstructorStatistics replaces
        // them one by one, and a line whose figure cannot be worked out keeps the text it had.
        lblStatTotal = new QLabel(QStringLiteral("Total Students taught (in all programs)"));
        lblStatTotal->setObjectName(QStringLiteral("lblStatTotal"));
        lblStatFillRate = new QLabel(QStringLiteral("Class Fill Rate %"));
        lblStatFillRate->setObjectName(QStringLiteral("lblStatFillRate"));
        lblPassRate = new QLabel(QStringLiteral("Student Pass Rate %"));
        // The three lines carry the employee's name: shown as written, never as markup.
        for (QLabel *l : {lblStatTotal, lblStatFillRate, lblPassRate})
            l->setTextFormat(Qt::PlainText);
        lblPassRate->setObjectName(QStringLiteral("lblPassRate"));
        cboProgram = new QComboBox(statistics);
        cboProgram->setObjectName(QStringLiteral("cboProgram"));
        grdStats = new ui::FlexGrid(statistics);
        grdStats->setObjectName(QStringLiteral("grdStats"));
        auto *layout = new QVBoxLayout(statistics);
        layout->addWidget(ui::sectionLabel(QStringLiteral("Instructor Statistics"), statistics));
        for (QLabel *line : {lblStatTotal, lblStatFillRate, lblPassRate})
            layout->addWidget(line);
        layout->addWidget(ui::sectionLabel(QStringLiteral("Program Statistics"), statistics));
        auto *choice = new QHBoxLayout;
        choice->addWidget(ui::boxLabel(QStringLiteral("Select Program:"), cboProgram, statistics));
        choice->addWidget(cboProgram, 1);
        layout->addLayout(choice);
        layout->addWidget(grdStats, 1);
    }
    SSTab1->addTab(statistics, QStringLiteral("Statistics"));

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
    resize(OpeningSize);

    // The index is captured by value, because the handler runs long after the loop variable is
    // gone. The hidden boxes 0 and 21 are connected as well, which is what keeps the two ID labels
    // current. Line edits and plain text edits need separate branches since each class has its own
    // textChanged signal.
    for (auto it = txtField.begin(); it != txtField.end(); ++it) {
        const int index = it.key();
        QWidget *box = it.value();
        if (auto *line = qobject_cast<QLineEdit *>(box))
            connect(line, &QLineEdit::textChanged, this, [this, index] { txtField_Change(index); });
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(box))
            connect(plain, &QPlainTextEdit::textChanged, this,
                    [this, index] { txtField_Change(index); });
        // Just the date of birth is checked on leaving the box, so it alone gets the filter that
        // reports the loss of focus.
        if (index == 3)
            box->installEventFilter(this);
    }
    connect(cmdEdit, &QPushButton::clicked, this, &frmEmpDetails::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmEmpDetails::cmdDelete_Click);
    connect(cmdBarcodeChange, &QPushButton::clicked, this, &frmEmpDetails::cmdBarcodeChange_Click);
    connect(btnLoadPic, &QPushButton::clicked, this, &frmEmpDetails::btnLoadPic_Click);
    connect(btnDelPic, &QPushButton::clicked, this, &frmEmpDetails::btnDelPic_Click);
    connect(btnCopy, &QPushButton::clicked, this, &frmEmpDetails::btnCopy_Click);
    connect(cmdFamily, &QPushButton::clicked, this, &frmEmpDetails::cmdFamily_Click);
    connect(cmdAttachFamily, &QPushButton::clicked, this, &frmEmpDetails::cmdAttachFamily_Click);
    connect(cmdEditFamily, &QPushButton::clicked, this, &frmEmpDetails::cmdEditFamily_Click);
    connect(cmdRemoveFamily, &QPushButton::clicked, this, &frmEmpDetails::cmdRemoveFamily_Click);
    connect(cmdUserEdit, &QPushButton::clicked, this, &frmEmpDetails::cmdUserEdit_Click);
    connect(cmdUserPermissions, &QPushButton::clicked, this,
            &frmEmpDetails::cmdUserPermissions_Click);
    // Fires for choices made by code too. Load_User_List blocks this signal while refilling and
    // calls the handler itself once at the end.
    connect(cboUserID[14], &QComboBox::currentIndexChanged, this, &frmEmpDetails::cboUserID_Click);
    connect(imgEmail, &QPushButton::clicked, this, &frmEmpDetails::imgEmail_Click);
    connect(cmdNewQualification, &QPushButton::clicked, this,
            &frmEmpDetails::cmdNewQualification_Click);
    connect(grd3, &ui::FlexGrid::dblClick, this, &frmEmpDetails::grd3_DblClick);
    connect(cboProgram, &QComboBox::currentIndexChanged, this, &frmEmpDetails::cboProgram_Click);

    students::ShowFamilyButtons(this);
    // Comes last because it needs the finished widgets. The window therefore starts locked, and
    // Edit_Me is the way out of that state.
    setViewState();
}

// Takes the larger value in each direction. If the tabs needed at least 800 by 500, the result
// with an opening size of 720 by 540 would be 800 by 540.
QSize frmEmpDetails::sizeHint() const
{
    return OpeningSize.expandedTo(minimumSizeHint());
}

// Builds the account tab and returns it for the tab widget to own. The warning at its foot starts
// out shown and doubles as state: as long as it is not hidden, Edit_Me leaves the account controls
// locked.
QWidget *frmEmpDetails::buildUserAccountTab()
{
    auto *tab = new QWidget;
    auto *combo = cboUserID.add(14, new QComboBox);
    cmdUserEdit = ui::namedButton(QStringLiteral("Create New User Account"),
                                  QStringLiteral("cmdUserEdit"), this);
    cmdUserPermissions = ui::namedButton(QStringLiteral("Edit Permissions..."),
                                         QStringLiteral("cmdUserPermissions"), this);
    auto *layout = new QGridLayout(tab);
    layout->addWidget(ui::wrappedLabel(QStringLiteral("If you wish for this employee to have "
                                                      "access to assessments or receiving "
                                                      "payments, then they must have a user "
                                                      "account."),
                                       tab),
                      0, 0, 1, 3);
    layout->addWidget(ui::sectionLabel(QStringLiteral("Use an Existing Account"), tab), 1, 0, 1, 3);
    layout->addWidget(ui::wrappedLabel(QStringLiteral("If you have already set up a user account "
                                                      "for this employee, select their account "
                                                      "from the list."),
                                       tab),
                      2, 0, 1, 3);
    layout->addWidget(ui::boxLabel(QStringLiteral("Select a user account:"), combo, tab), 3, 0);
    layout->addWidget(combo, 3, 1);
    layout->addWidget(cmdUserPermissions, 3, 2);
    layout->addWidget(ui::sectionLabel(QStringLiteral("Create a New Account"), tab), 4, 0, 1, 3);
    layout->addWidget(ui::wrappedLabel(QStringLiteral("If you haven't already created an account "
                                                      "for this employee, click the button to "
                                                      "create an account."),
                                       tab),
                      5, 0, 1, 3);
    layout->addWidget(cmdUserEdit, 6, 0, 1, 2, Qt::AlignLeft);
    shpWarning = new QFrame(tab);
    shpWarning->setObjectName(QStringLiteral("shpWarning"));
    shpWarning->setFrameShape(QFrame::Box);
    // The selector names the object because QLabel derives from QFrame: a bare QFrame rule would
    // reach lblWarning inside the frame as well.
    shpWarning->setStyleSheet(QStringLiteral("QFrame#shpWarning { background-color: #ffffc0; }"));
    lblWarning = ui::wrappedLabel(empWarningText, shpWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setCursor(Qt::PointingHandCursor);
    // The label acts as a link. Its mouse release comes to lblWarning_Click by way of eventFilter.
    lblWarning->installEventFilter(this);
    (new QVBoxLayout(shpWarning))->addWidget(lblWarning);
    layout->addWidget(shpWarning, 7, 0, 1, 3);
    layout->setRowStretch(8, 1);
    layout->setColumnStretch(1, 1);
    return tab;
}

QString frmEmpDetails::fieldText(int index) const
{
    return ui::boxText(txtField[index]);
}

void frmEmpDetails::setFieldText(int index, const QString &text)
{
    ui::showStoredText(txtField[index], text);
}

// Gets the ID through the item's data, which is a position in strUserIDs, and not by cutting the
// visible "ID - name" text apart. The second account, for example, carries 2 and finds its ID at
// strUserIDs[2]. With nothing selected the position is 0, whose entry is empty, and a position
// outside the list also gives an empty text.
QString frmEmpDetails::chosenUserId() const
{
    const QComboBox *combo = cboUserID[14];
    const int entry = combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
    return strUserIDs.value(entry);
}

void frmEmpDetails::onLoad()
{
    empStep([this] { core::PlaceOnMainWindow(this, 500); });
    empStep([this] { core::ShowClassSearchLogo(Image1); });
    empStep([this] {
        // The words for phone and postcode go through Translate, so the captions set by the
        // constructor are replaced here. Label 10 belongs to box 10, but label 9 is the caption of
        // box 7, as arranged when the fields were built.
        lblField[10]->setText(imodLanguage::Translate(QStringLiteral("Mobile")) +
                              QStringLiteral(" Phone:"));
        lblField[9]->setText(imodLanguage::Translate(QStringLiteral("Postcode")) +
                             QStringLiteral(":"));
    });
    // Importing needs the photo window, so the button is enabled just when that window is
    // registered in this program.
    btnLoadPic->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmPhoto")));
}

// Starts the window on an employee, or on a new one in mode "Add"; an empty UserID means the
// current user. The order matters. The account list must be filled before LoadEmployee looks up
// the employee's account in it, and LoadEmployee must fill boxes 0 and 1 before the qualifications
// use the ID and the statistics use the first name. Any mode other than "Add" loads the employee,
// but just "Edit" brings the instructor statistics.
void frmEmpDetails::LoadUp(qint32 intInstructorID, const QString &strMode, const QString &UserID)
{
    m_instructorId = intInstructorID;
    m_mode = strMode;
    m_userId = UserID.isEmpty() ? Global::CurrentUserId : UserID;
    // The load step's quiet check of the account right runs once, with the
    // window's user.
    if (!m_rightsChecked) {
        // Set before the check runs, so that a check that throws is not repeated at the next
        // LoadUp either.
        m_rightsChecked = true;
        empStep([this] {
            if (Global::CheckPermission(m_userId, UserAccounts, true) == 1)
                LoadTheUser();
        });
    }
    empStep([this] { Load_User_List(); });
    empStep([this] { FormatStatisticsGrid(); });
    empStep([this] { FormatQualificationsGrid(); });
    empStep([this] { LoadProgramsTaught(); });
    if (m_mode == QLatin1String("Add")) {
        lblFamily->setText(students::IndividualCaption);
        // A new employee goes through the same permission check as an edit, so without right 7 the
        // window stays locked.
        empStep([this] { cmdEdit_Click(); });
    } else {
        empStep([this] { LoadEmployee(); });
        empStep([this] { Load_Qualifications(); });
        if (m_mode == QLatin1String("Edit"))
            LoadInstructorStatistics();
    }
    // Filling boxes 4 to 11 can raise this flag just as typing does, so it is lowered once the
    // loading is over.
    boolContactChanged = false;
}

// Clears the fixed row and column before dropping to no rows at all: this table has no head, and
// its rows come from FillInstructorStats once a program is chosen.
void frmEmpDetails::FormatStatisticsGrid()
{
    grdStats->setFixedRows(0);
    grdStats->setFixedCols(0);
    grdStats->setRows(0);
    grdStats->setCols(2);
    grdStats->setColWidth(0, 4000);
    grdStats->setColWidth(1, 2000);
}

// Lists the programs of the current employee with the program ID as item data. The clear stands
// before the signal blocker, so if a program was chosen, cboProgram_Click still hears of the loss
// and empties the table of the former choice.
void frmEmpDetails::LoadProgramsTaught()
{
    cboProgram->clear();
    // Filling selects nothing: the program table stays empty until a choice.
    const QSignalBlocker quiet(cboProgram);
    imodStaff::ForEachProgramTaught(m_instructorId, [this](qint32 programId, const QString &name) {
        cboProgram->addItem(name, programId);
        // QComboBox selects the first item added to an empty list by itself. This takes the
        // selection back, and the blocker keeps both changes from reaching cboProgram_Click.
        cboProgram->setCurrentIndex(-1);
    });
}

// Writes the first name from box 1 into each sentence, so it has to run after LoadEmployee. The
// three figures are separate steps, since one that fails should not cost the user the other two.
void frmEmpDetails::LoadInstructorStatistics()
{
    const qint32 instructor = m_instructorId;
    empStep([&] {
        lblStatTotal->setText(fieldText(1) + QStringLiteral(" has taught ") +
                              QString::number(imodStatistics::CountStudentsTaught(instructor, 0)) +
                              QStringLiteral(" students in total."));
    });
    empStep([&] {
        lblStatFillRate->setText(QStringLiteral("Overall, ") + fieldText(1) +
                                 QStringLiteral("'s classes are ") +
                                 QString::number(imodStatistics::GetPercentFull(instructor, 0)) +
                                 QStringLiteral("% full."));
    });
    empStep([&] {
        lblPassRate->setText(fieldText(1) + QStringLiteral(" has a student pass rate of ") +
                             imodStatistics::GetOverallPassRate(instructor, false));
    });
}

// Reacts to a choice in the program list. The ID stays 0 when nothing is selected or the item data
// cannot be converted, and anything below 1 empties the table instead of asking for statistics.
void frmEmpDetails::cboProgram_Click()
{
    qint32 programId = 0;
    empStep([&] {
        if (cboProgram->currentIndex() >= 0)
            programId = vb::CLng(cboProgram->currentData());
    });
    if (programId < 1)
        empStep([this] { grdStats->setRows(0); });
    else
        empStep([&] { imodStatistics::FillInstructorStats(programId, fieldText(0), grdStats); });
}

// Sets up six columns under one head row. Going to a single row first discards the qualifications
// of an earlier employee. Column 0 must remain the record ID, because grd3_DblClick reads it from
// there, and the other five must keep the order in which Load_Qualifications writes them.
void frmEmpDetails::FormatQualificationsGrid()
{
    const struct
    {
        const char *head;
        int width;
    } columns[] = {{"ID", 500},     {"Qualification", 3350}, {"Number", 1000},
                   {"Expires", 1000}, {"Authorised By", 1600}, {"Notes", 1400}};
    grd3->setFixedCols(0);
    grd3->setCols(6);
    grd3->setRows(1);
    grd3->setFixedRows(1);
    for (int c = 0; c < 6; ++c) {
        grd3->setTextMatrix(0, c, QString::fromLatin1(columns[c].head));
        grd3->setColWidth(c, columns[c].width);
        grd3->setCellAlignment(0, c, ui::flexAlignCenterCenter);
    }
}

// Reads the employee's row and fills the window from it, most values in steps of their own so that
// one bad value does not blank the rest. The record of what was shown is read first, the boxes are
// filled next, and the two are tied together at the end, when the boxes hold their final text. It
// also runs after a save of an existing employee and whenever a write answers Reload.
void frmEmpDetails::LoadEmployee()
{
    // Emptied before the read, so that an employee who is no longer found does not leave the
    // former record behind as the one being shown.
    m_shown.clear();
    const auto found = imodStaff::ReadEmployee(m_instructorId);
    if (!found)
        return;
    const QVariantList &row = *found;
    using namespace imodStaff;
    // The person's details as shown (the family is changed by its own buttons).
    empStep([&] {
        m_shown = core::ShownRecord::read(
            QStringLiteral("employee"), QStringLiteral("Students"), QStringLiteral("StudentID"),
            vb::CLng(vb::Nz(row[EmpStudentID], 0)),
            {QStringLiteral("First Name"), QStringLiteral("Last Name")},
            {QStringLiteral("First Name"), QStringLiteral("Last Name"),
             QStringLiteral("Date of Birth"), QStringLiteral("Address"), QStringLiteral("City"),
             QStringLiteral("State"), QStringLiteral("Postcode"), QStringLiteral("Home Phone"),
             QStringLiteral("Work Phone"), QStringLiteral("Mobile Phone"),
             QStringLiteral("Email Address"), QStringLiteral("Notes"), QStringLiteral("Gender"),
             QStringLiteral("InternalNotes"), QStringLiteral("StaffNotes"),
             QStringLiteral("Barcode"), QStringLiteral("Inactive"), QStringLiteral("Family")});
    });
    // Row position and box index are the same number here, so row[2] goes to box 2. The date of
    // birth is the one exception in form: a value that is not null is written in the program's
    // date format, and a null one takes the ordinary path.
    for (int i = 0; i <= 13; ++i)
        empStep([&] {
            if (i == 3 && !row[3].isNull())
                setFieldText(3, vb::Format(row[3], Global::DateFormat));
            else
                setFieldText(i, empCellText(row[i]));
        });
    empStep([&] {
        const QString barcode = empCellText(row[EmpBarcode]);
        lblBarcode->setText(barcode.isEmpty() ? empNone : barcode);
    });
    // Keeps the account exactly as the row names it, whether or not the list contains it. What the
    // list was able to show is remembered separately in rememberContactShown.
    m_userIdStored = empCellText(row[EmpUserID]);
    empStep([&] { cboUserID[14]->setCurrentIndex(FindUserIndex(m_userIdStored)); });
    empStep([&] {
        lblUpdated->setText(QStringLiteral("Details Last Updated: ") +
                            (row[EmpDetailsFormCompleted].isNull()
                                 ? QString()
                                 : vb::Format(row[EmpDetailsFormCompleted], Global::DateFormat)));
    });
    // These three follow the same rule of position equal to index. The positions from 14 to 18
    // have no text box, so the loop above stops at 13. Box 21 must be filled before the photo is
    // looked up below.
    for (int i : {19, 20, 21})
        empStep([&] { setFieldText(i, empCellText(row[i])); });
    // A null family counts as 0, which shows the caption for a person without a family. A family
    // 42 is shown by its contact's name and leaves "42" in the tag.
    const qint32 family = vb::CLng(vb::Nz(row[EmpFamily], 0));
    empStep([&] { chkInactive->setChecked(vb::CLng(vb::Nz(row[EmpInactive], 0)) != 0); });
    empStep([&] {
        students::SetFamilyLine(this,
                                family == 0 ? students::IndividualCaption
                                            : imodStudents::GetFamilyContactName(family),
                                QString::number(family));
    });
    empStep([&] {
        const QString photo = imodStudents::PersonPhotoFile(fieldText(21).toInt());
        // A result of 0 is the case in which the file is there to be loaded.
        if (imodGlobalSubs::CheckFileExists(photo) == 0)
            ui::LoadPicture(picStudent, photo);
    });
    empStep([&] { picStudent->setToolTip(QStringLiteral("Photo of ") + fieldText(1)); });
    empStep([&] {
        // The date is read back from the box, not taken from the row, so the age belongs to the
        // text the user sees. An empty or unreadable date leaves the label alone.
        const QDate born = imodStudents::ReadDateText(fieldText(3));
        if (born.isValid())
            lblAge->setText(QStringLiteral("Age: ") + imodStudents::GetAgeText(born));
    });
    // Taken after the boxes, the family line and the account have been filled, since it copies
    // them as the state to compare with at the save. It stands before the test below, so it
    // happens even when the record of what was shown could not be read.
    rememberContactShown();
    if (!m_shown.isSet())
        return;
    // The boxes of the person's columns, as filled: a save writes what was changed in them.
    static const char *const columns[] = {
        nullptr,        "First Name",    "Last Name", "Date of Birth", "Address",
        "City",         "State",         "Postcode",  "Home Phone",    "Work Phone",
        "Mobile Phone", "Email Address", "Notes",     "Gender"};
    // The column names are placed so that their position is the box index: position 7 is
    // "Postcode" and box 7 holds it. Position 0 is null because box 0 carries an ID, which is why
    // the loop starts at 1.
    for (int i = 1; i <= 13; ++i)
        m_shown.showsIn(QString::fromLatin1(columns[i]), txtField[i]);
    m_shown.showsIn(QStringLiteral("InternalNotes"), txtField[EmpInternalNotes]);
    m_shown.showsIn(QStringLiteral("StaffNotes"), txtField[EmpStaffNotes]);
    m_shown.showsIn(QStringLiteral("Barcode"), lblBarcode, QStringLiteral("Barcode"));
    m_shown.showsIn(QStringLiteral("Inactive"), chkInactive);
    // The family as its line names it.
    m_shown.showsIn(QStringLiteral("Family"), lblFamily, QStringLiteral("Family"));
    // The column holds a number but the label shows a name, so this gives the text that a stored
    // number would appear as. It must follow the same rule as the call of SetFamilyLine above,
    // with 0 or null giving the caption, or an unchanged family would look changed.
    m_shown.showsValueAs(QStringLiteral("Family"), [](const QVariant &family) {
        const qint32 id = vb::CLng(vb::Nz(family, 0));
        return id == 0 ? students::IndividualCaption : imodStudents::GetFamilyContactName(id);
    });
}

// Copies the address and contact boxes, the family tag and the chosen account as they stand now.
// cmdSave_Click measures the user's changes against this copy, so it is renewed after each fill
// and after each successful save.
void frmEmpDetails::rememberContactShown()
{
    m_contactShown.clear();
    for (int box = 4; box <= 11; ++box)
        m_contactShown.insert(box, fieldText(box));
    m_familyShown = ui::tag(lblFamily);
    m_userIdShown = chosenUserId();
    // Emptied first, so a read that fails leaves nothing behind instead of the contact details of
    // the family shown before. A tag that is not a number, such as "NEWFAM", is read as family 0.
    m_familyContactShown.clear();
    empStep([this] {
        m_familyContactShown =
            imodStudents::ReadMembersContact(m_familyShown.trimmed().toInt(), true);
    });
}

// Rebuilds the account list and strUserIDs side by side: the entry at position i carries i as its
// data and has its ID at strUserIDs[i], with the empty ID of "(none)" at 0. Both must be changed
// together, as chosenUserId relies on the match. If the accounts cannot be read, the "(none)"
// entry is still there.
void frmEmpDetails::Load_User_List()
{
    // The account shown stays chosen: a refill never unlinks the employee's account.
    const QString kept = strUserIDs.isEmpty() ? QString() : chosenUserId();
    QComboBox *combo = cboUserID[14];
    const QSignalBlocker quiet(combo);
    combo->clear();
    strUserIDs.clear();
    combo->addItem(empNone, 0);
    strUserIDs << QString();
    try {
        const auto accounts = imodStaff::ReadUserAccounts();
        int i = 1;
        for (const auto &account : accounts) {
            combo->addItem(account.userId + QStringLiteral(" - ") + account.name, i++);
            strUserIDs << account.userId;
        }
    } catch (...) {
    }
    // Adds one empty ID beyond the last account, with no entry in the combo box for it. Two
    // accounts thus give four IDs but three visible entries.
    strUserIDs << QString();
    combo->setCurrentIndex(kept.isEmpty() ? 0 : FindUserIndex(kept));
    // The blocker silenced the change of selection, so the permissions button is brought into line
    // by hand.
    cboUserID_Click();
}

int frmEmpDetails::FindUserIndex(const QString &userId) const
{
    return imodStaff::FindUserIndex(strUserIDs, userId);
}

// The permissions button needs a real account and the edit state. With an account chosen while the
// window is locked, neither branch applies and the button keeps the disabled state given by
// setViewState.
void frmEmpDetails::cboUserID_Click()
{
    if (cboUserID[14]->currentIndex() <= 0)
        cmdUserPermissions->setEnabled(false);
    else if (cmdSave->isEnabled())
        cmdUserPermissions->setEnabled(true);
}

// Opens the account tab to a user who holds the right. Hiding the warning is what records this,
// for Edit_Me looks at it later. If the window is being edited already, the controls are unlocked
// at once; otherwise they stay locked until editing starts.
void frmEmpDetails::LoadTheUser()
{
    lblWarning->hide();
    shpWarning->hide();
    const bool editing = cmdSave->isEnabled();
    empSetLocked(cboUserID[14], !editing);
    cmdUserEdit->setEnabled(editing);
    cmdUserPermissions->setEnabled(editing && cboUserID[14]->currentIndex() > 0);
}

// Runs on each change of a box, whether typed or set by code, and keeps the dependent labels in
// step: boxes 0 and 21 feed the ID labels, and boxes 1 and 2 the heading. Boxes 4 to 11 just raise
// the contact flag, which is why loading and saving lower it again afterwards.
void frmEmpDetails::txtField_Change(int index)
{
    if (index == 0 || index == 21) {
        lblEmpID->setText(fieldText(0));
        lblPersonID->setText(fieldText(21));
    } else if (index == 1 || index == 2) {
        lblName->setText(fieldText(1) + QLatin1Char(' ') + fieldText(2));
    } else if (index >= 4 && index <= 11) {
        boolContactChanged = true;
    }
}

// Supplies the events that have no signal: leaving the date box, a double click on the photo and a
// click on the warning. The cast to QFocusEvent holds because the event type is tested first in
// the same condition.
bool frmEmpDetails::eventFilter(QObject *watched, QEvent *event)
{
    // The box is checked as the user leaves it, not when another window (a question of
    // the window's own) takes the focus: a save checks it then.
    if (event->type() == QEvent::FocusOut && ui::controlIndex(watched) == 3 &&
        watched->objectName() == QLatin1String("txtField") &&
        !ui::focusLeftWindow(static_cast<QFocusEvent *>(event)))
        txtField_LostFocus(3);
    else if (event->type() == QEvent::MouseButtonDblClick && watched == picStudent)
        picStudent_DblClick();
    else if (event->type() == QEvent::MouseButtonRelease && watched == lblWarning)
        lblWarning_Click();
    // The event is passed on after the handler has run, so the base class still decides whether
    // the watched widget receives it.
    return ui::Form::eventFilter(watched, event);
}

// Checks the date of birth and refreshes the age. An empty box is accepted and clears the age. For
// a text that is no date the user chooses: Yes returns to the box with the typing intact, anything
// else empties the box.
void frmEmpDetails::txtField_LostFocus(int index)
{
    if (index != 3)
        return;
    const QString typed = fieldText(3);
    const QDate date = imodStudents::ReadDateText(typed);
    if (typed.trimmed().isEmpty() || date.isValid()) {
        lblAge->clear();
        if (date.isValid())
            empStep([&] {
                lblAge->setText(QStringLiteral("(Age: ") + imodStudents::GetAgeText(date) +
                                QLatin1Char(')'));
            });
        return;
    }
    if (ui::Dialogs::msgBox(imodStudents::DateNotAcceptedText() +
                                QStringLiteral(" Do you want to correct it?"),
                            ui::vbQuestion | ui::vbYesNo, QStringLiteral("Oops!")) == ui::vbYes)
        imodVista::SafeSetFocus(txtField[3]);
    else
        setFieldText(3, QString());
}

// Locks the window for reading. Opening the family remains possible, since that changes nothing
// here. Disabling cmdSave is more than appearance: it tells onQueryUnload, LoadTheUser and
// cboUserID_Click that nobody is editing.
void frmEmpDetails::setViewState()
{
    for (int index : empEditable)
        empSetLocked(txtField[index], true);
    empSetLocked(cboUserID[14], true);
    // The element type is written out because the list mixes buttons with a check box, and C++
    // cannot deduce one common pointer type from them.
    for (QWidget *w : std::initializer_list<QWidget *>{
             cmdUserEdit, cmdUserPermissions, chkInactive, cmdAttachFamily, cmdEditFamily,
             cmdRemoveFamily, cmdBarcodeChange, cmdSave})
        w->setEnabled(false);
    for (QPushButton *b : {cmdFamily, cmdEdit, cmdDelete})
        b->setEnabled(true);
}

void frmEmpDetails::cmdEdit_Click()
{
    if (Global::CheckPermission(m_userId, AddEditEmployees, false) == 1)
        Edit_Me();
}

// Unlocks the window without asking for a right itself; cmdEdit_Click does that first. Edit and
// Delete are disabled while Save is enabled, so an employee cannot be deleted in the middle of an
// edit.
void frmEmpDetails::Edit_Me()
{
    for (int index : empEditable)
        empSetLocked(txtField[index], false);
    for (QWidget *w : std::initializer_list<QWidget *>{cmdAttachFamily, chkInactive,
                                                      cmdBarcodeChange, cmdEditFamily,
                                                      cmdRemoveFamily, cmdFamily})
        w->setEnabled(true);
    cmdEdit->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdSave->setEnabled(true);
    // Asks isHidden and not isVisible: a widget on a tab that is not in front is not visible
    // either, so isVisible would take the warning for hidden whenever another tab is open.
    // isHidden is true just after an explicit hide, as done by LoadTheUser.
    if (shpWarning->isHidden()) {
        empSetLocked(cboUserID[14], false);
        cmdUserEdit->setEnabled(true);
        cmdUserPermissions->setEnabled(cboUserID[14]->currentIndex() > 0);
    }
}

// Checks the names and the birth date, collects the edits, writes them and returns to the view
// state. It answers true just when the write went through; each other way out explains itself or
// leaves the telling to the call that refused. Apart from the Reload case, a failure keeps the
// typed text and the edit state.
bool frmEmpDetails::cmdSave_Click()
{
    students::KeepNamesAsKept({txtField[1], txtField[2]}); // blanks alone are no name
    if (fieldText(1).isEmpty() || fieldText(2).isEmpty()) {
        ui::Dialogs::msgBox(
            QStringLiteral("You must enter a first name and a last name for your employee"),
            ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Forgetting something"));
        return false;
    }
    // A birth date that is no date is refused by every way of saving: nothing written, the
    // typing kept for the user to correct.
    if (!fieldText(3).trimmed().isEmpty() && !imodStudents::ReadDateText(fieldText(3)).isValid()) {
        ui::Dialogs::msgBox(imodStudents::DateNotAcceptedText(), ui::vbExclamation | ui::vbOKOnly,
                            QStringLiteral("Oops!"));
        imodVista::SafeSetFocus(txtField[3]);
        return false;
    }
    imodStaff::EmployeeEdits edits;
    for (int index : empEditable)
        edits.fields.insert(index, fieldText(index));
    edits.inactive = chkInactive->isChecked() ? 1 : 0;
    // Turns the label back into a value: the "(none)" shown for a missing barcode is saved as an
    // empty one.
    edits.barcode = lblBarcode->text() == empNone ? QString() : lblBarcode->text();
    // A new employee has no earlier barcode to compare with, so the field keeps its default in
    // that mode.
    if (m_mode != QLatin1String("Add"))
        edits.barcodeShown = m_shown.value(QStringLiteral("Barcode")).toString();
    edits.familyTag = ui::tag(lblFamily);
    edits.userId = chosenUserId();
    edits.userIdShown = m_userIdStored;
    edits.familyContactShown = m_familyContactShown;
    // Compared with what the list showed after loading, not with the account stored in the row. If
    // the row names an account that the list lacks, an untouched list therefore does not count as
    // the user's decision to unlink it. Differences in case alone are no change.
    edits.userIdChosen = edits.userId.compare(m_userIdShown, Qt::CaseInsensitive) != 0;
    // The details the user changed (all of them when the user attached the person to a
    // family) go to the family the person's row names at the save.
    const bool attached = ui::tag(lblFamily) != m_familyShown;
    // The positions are those of the Students columns, one above the box index. If just the home
    // phone in box 8 was changed, the result is 9; if the family was changed, all of 5 to 12 are
    // listed.
    for (int box = 4; box <= 11; ++box)
        if (attached || fieldText(box) != m_contactShown.value(box))
            edits.copiedContact << box + 1;
    const bool adding = m_mode == QLatin1String("Add");
    imodStaff::EmployeeIds ids;
    // For a new employee the IDs stay at their defaults, and SaveEmployee returns the ones given
    // to the new record.
    if (!adding)
        ids = {fieldText(0).trimmed().toInt(), fieldText(21).trimmed().toInt()};
    try {
        // An employee shown is read again inside the write (core::writeShown).
        core::ShownRecord none;
        // A new employee is written against an empty record, because nothing was shown that could
        // have changed meanwhile. The callback assigns ids, so they hold the saved numbers by the
        // time the method goes on.
        const core::ShownWrite written =
            core::writeShown(adding ? none : m_shown, core::ShownAction::Save, [&] {
                ids = imodStaff::SaveEmployee(ids, edits);
                return true;
            });
        if (written == core::ShownWrite::Gone)
            return false; // told; what was typed stays
        if (written == core::ShownWrite::Reload) {
            // Another workstation's version takes over here: the window leaves the edit state and
            // the boxes are refilled, so what the user typed is replaced.
            setViewState();
            LoadEmployee(); // as another workstation left it
            return false;
        }
        if (written == core::ShownWrite::Refused)
            return false;
    } catch (const imodStudents::BarcodeTaken &taken) {
        imodStudents::TellBarcodeTaken(taken); // nothing written; what was typed stays
        return false;
    } catch (const imodStudents::StudentFamilyGone &) {
        empWarn(QStringLiteral("The family chosen for this employee was deleted on another "
                               "workstation, so nothing was saved. What you typed is still in the "
                               "window."),
                QStringLiteral("Oops!"));
        return false;
    } catch (const imodStaff::EmployeeGone &) {
        // The Instructors row alone deleted meanwhile.
        core::TellShownGone(m_shown, core::ShownAction::Save);
        return false;
    } catch (const imodStaff::AccountGone &gone) {
        empWarn(QStringLiteral("The user account \"") + gone.userId +
                    QStringLiteral("\" was deleted on another workstation, so nothing was saved. "
                                   "Choose the employee's user account again; what you typed is "
                                   "still in the window."),
                QStringLiteral("Changed on Another Workstation"));
        return false;
    } catch (...) {
        // Nothing was written: the window keeps its entries and its edit state.
        const core::ErrorInfo e = core::currentError();
        empWarn(QStringLiteral("An error occurred when saving the employee, so nothing was "
                               "saved. (Err#") +
                    QString::number(e.number) + QStringLiteral(" - ") + e.description +
                    QStringLiteral(")."),
                QStringLiteral("Something went wrong"));
        return false;
    }
    boolContactChanged = false;
    rememberContactShown();
    if (adding) {
        // From here on the window shows an existing employee. Without clearing the mode and
        // filling in the IDs, a second save would add the same person again.
        m_mode.clear();
        setFieldText(21, QString::number(ids.studentId));
        setFieldText(0, QString::number(ids.instructorId));
    }
    setViewState();
    // The employee as the file holds it now: what was typed, with what another
    // workstation changed and was kept (the phones, the family, the account link).
    if (!adding)
        empStep([this] { LoadEmployee(); });
    // Done after the write, so the search list reads the saved values. raise then brings this
    // window back in front.
    refreshSearchWindow();
    raise();
    return true;
}

// Looks through the open windows by name and calls the refresh by name, so this class needs no
// knowledge of the search window's type. If that window is not open, nothing happens, and a
// refresh that fails does not spoil the save or deletion that came before it.
void frmEmpDetails::refreshSearchWindow()
{
    for (ui::Form *f : ui::Forms::all())
        if (f->name() == QLatin1String("frmFindStudent"))
            empStep([f] { ui::callByName(f, QStringLiteral("Load_Students")); });
}

// Asks about unsaved changes, but just while editing. Yes keeps the window open whether the save
// succeeded or not, so a refused save loses no typing. No leaves cancel untouched and lets the
// window close with the edits dropped.
void frmEmpDetails::onQueryUnload(ui::CloseReason, bool &cancel)
{
    if (!cmdSave->isEnabled())
        return;
    const int answer = ui::Dialogs::msgBox(
        QStringLiteral("Do you want to save changes to this employee information?"),
        ui::vbQuestion | ui::vbYesNoCancel, QStringLiteral("Wait a minute"));
    if (answer == ui::vbYes) {
        cmdSave_Click();
        cancel = true; // the window stays, showing what was saved
    } else if (answer == ui::vbCancel) {
        cancel = true;
    }
}

void frmEmpDetails::onUnload(ui::CloseReason, bool &)
{
    m_mode.clear();
}

void frmEmpDetails::cmdDelete_Click()
{
    if (Global::CheckPermission(m_userId, DeleteEmployees, false) == 1)
        DemoteInstructor();
}

// Removes the employee in one of two ways. Classes or assessments stop it with a message. Without
// bookings the user is asked and the employee is deleted; with bookings the person is kept and
// turned into a student, so that the bookings still have someone to belong to. The window closes
// at the end, and each refusal returns before that.
void frmEmpDetails::DemoteInstructor()
{
    // Both IDs come from the hidden boxes. An empty box converts to 0, which is how an employee
    // who was never saved is recognised below.
    const qint32 instructor = fieldText(0).trimmed().toInt();
    const qint32 person = fieldText(21).trimmed().toInt();
    if (instructor == 0)
        return; // nothing saved, nothing to remove
    const QString title = QStringLiteral("Sorry, can't delete now");
    try {
        if (const qint32 n = imodStaff::CountClassLinks(instructor)) {
            empWarn(QStringLiteral("This employee has ") + QString::number(n) +
                        QStringLiteral(" classes assigned to them. You cannot remove the "
                                       "employee or the instructor information for the class "
                                       "will be lost."),
                    title);
            return;
        }
        if (const qint32 n = imodStaff::CountAssessments(instructor)) {
            empWarn(QStringLiteral("This employee has ") + QString::number(n) +
                        QStringLiteral(" assessments linked to them. You cannot remove the "
                                       "employee or the instructor information for the class "
                                       "will be lost."),
                    title);
            return;
        }
        // Bookings are counted by the person's ID, while classes and assessments above go by the
        // instructor ID. The two numbers are not interchangeable.
        const qint32 bookings = imodStaff::CountBookings(person);
        if (bookings == 0) {
            if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to delete this "
                                                   "employee? \n\nThis operation cannot be "
                                                   "undone."),
                                    ui::vbExclamation | ui::vbYesNo,
                                    QStringLiteral("Are You Sure?")) != ui::vbYes)
                return;
            // Counted again inside the deletion: classes, assessments or bookings given
            // to the employee while the question waited keep the employee; one deleted or
            // changed on another workstation since it was shown is told.
            bool uncounted = true;
            // The flag starts as true because writeShown may end without running the callback. It
            // turns false just when DeleteEmployee itself reports that the new count stands in the
            // way, and that case is tested before the outcome Reload.
            const core::ShownWrite written =
                core::writeShown(m_shown, core::ShownAction::Delete, [&] {
                    uncounted = imodStaff::DeleteEmployee(instructor, person);
                    return uncounted;
                });
            if (!uncounted) {
                empWarn(QStringLiteral("This employee has been given classes, assessments or "
                                       "bookings since you were asked. Nothing was deleted."),
                        title);
                return;
            }
            if (written == core::ShownWrite::Reload) {
                LoadEmployee(); // as another workstation left it
                return;
            }
        } else {
            empWarn(QStringLiteral("This employee has ") + QString::number(bookings) +
                        QStringLiteral(" bookings linked to them and so cannot be deleted. "
                                       "Instead, they will be changed to a Student."),
                    QStringLiteral("Cannot Delete Employee"));
            // Counted again inside the change: classes or assessments given to the
            // employee while the message was on screen keep the employee; one deleted or
            // changed on another workstation since it was shown is told.
            bool uncounted = true;
            // Works like the deletion above, with the action Change, since the person's row
            // remains. Bookings are no obstacle here; they are the reason for taking this branch.
            const core::ShownWrite written =
                core::writeShown(m_shown, core::ShownAction::Change, [&] {
                    uncounted = imodStaff::TurnEmployeeIntoStudent(instructor, person);
                    return uncounted;
                });
            if (!uncounted) {
                empWarn(QStringLiteral("This employee has been given classes or assessments "
                                       "since you were told. Nothing was changed."),
                        title);
                return;
            }
            if (written == core::ShownWrite::Reload) {
                LoadEmployee(); // as another workstation left it
                return;
            }
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        empWarn(QStringLiteral("The employee could not be removed, so nothing was changed. "
                               "(Err#") +
                    QString::number(e.number) + QStringLiteral(" - ") + e.description +
                    QStringLiteral(")."),
                QStringLiteral("Oops!"));
        return;
    }
    // Delete is disabled during an edit, so onQueryUnload finds Save disabled and closes without
    // its question. The search list is refreshed afterwards, when the change is already in the
    // file.
    unload();
    refreshSearchWindow();
}

// Changes the label alone; the barcode reaches the file with the next save. When no answer comes
// back, the label keeps its text.
void frmEmpDetails::cmdBarcodeChange_Click()
{
    if (const auto label = imodStudents::AskForBarcode(fieldText(21), QStringLiteral("employee"), empNone))
        lblBarcode->setText(*label);
}

// Serves both the double click on the picture and the import button. The photo window is found by
// name and its box by object name, so either may be missing; in that case the step ends quietly.
void frmEmpDetails::picStudent_DblClick()
{
    empStep([this] {
        ui::Form *photo = ui::LoadWindowByName(QStringLiteral("frmPhoto"));
        if (!photo)
            return;
        photo->showForm();
        ui::setTag(photo, QStringLiteral("frmEmpDetails"));
        if (auto *id = photo->findChild<QLineEdit *>(QStringLiteral("txtID")))
            id->setText(fieldText(21));
    });
}

void frmEmpDetails::btnLoadPic_Click()
{
    picStudent_DblClick();
}

void frmEmpDetails::btnDelPic_Click()
{
    try {
        const qint32 person = fieldText(21).trimmed().toInt();
        imodStudents::DeletePersonPhoto(person);
        // The file is looked up again after the deletion, so the picture follows what is really on
        // disk: a file still found is shown, otherwise the picture is cleared.
        const QString photo = imodStudents::PersonPhotoFile(person);
        if (imodGlobalSubs::CheckFileExists(photo) == 0)
            ui::LoadPicture(picStudent, photo);
        else
            picStudent->clear();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        empWarn(e.description + QStringLiteral("(#") + QString::number(e.number) +
                    QLatin1Char(')'),
                QStringLiteral("Oops! Error Deleting Image"));
    }
}

void frmEmpDetails::btnCopy_Click()
{
    empStep([this] {
        QClipboard *clipboard = QApplication::clipboard();
        // Cleared before the photo is looked at, so copying without a photo leaves an empty
        // clipboard and not some earlier content that could be pasted by mistake.
        clipboard->clear();
        const QPixmap photo = picStudent->pixmap();
        if (!photo.isNull())
            clipboard->setPixmap(photo);
    });
}

// Hands an operation to the password window when the user lacks the right for it. The text names
// the operation and extra carries the ID it concerns, such as the person or the family. Without a
// password window nothing happens.
void frmEmpDetails::requestAuthorisation(const QString &text, const QString &extra)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    // The cast matters because QVariant::fromValue stores the static type it is given: the
    // receiver is handed a ui::Form pointer, not one of this class.
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), text, extra});
}

// Opens the window for a new family on behalf of this person, or asks for authorisation when right
// 12 is missing. The window gets a pointer to this one and the student ID in its txtSID box.
void frmEmpDetails::cmdAttachFamily_Click()
{
    empStep([this] {
        if (Global::CheckPermission(m_userId, ViewFamilies, false) != 1) {
            requestAuthorisation(QStringLiteral("New Family for Student"), fieldText(21));
            return;
        }
        ui::Form *family = ui::LoadWindowByName(QStringLiteral("frmFamily"));
        if (!family)
            return;
        ui::callByName(family, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(static_cast<QObject *>(this))});
        if (auto *sid = family->findChild<QLineEdit *>(QStringLiteral("txtSID")))
            sid->setText(fieldText(21));
        family->showForm();
        // Marks a family that has no number yet. The text differs from the remembered tag, so a
        // save counts the family as changed, and read as a number it gives 0. A later
        // SetFamilyLine replaces it.
        ui::setTag(lblFamily, QStringLiteral("NEWFAM"));
    });
}

void frmEmpDetails::cmdEditFamily_Click()
{
    empStep([this] {
        ui::Form *change = ui::LoadWindowByName(QStringLiteral("frmChangeFamily"));
        if (!change)
            return;
        change->showForm();
        ui::callByName(change, QStringLiteral("Load_Up"),
                       {QVariant::fromValue(static_cast<QObject *>(this))});
    });
}

// Takes over a chosen family: line and tag first, then the buttons, then the offer to copy the
// contact details. Nothing is written until the save.
void frmEmpDetails::ChangeFamily(const QString &strFamily, qint32 familyId)
{
    // The tag is settled in three stages: a familyId other than 0 wins, so 57 gives "57";
    // otherwise the number found in the text is used; if there is none, the tag stays as it was.
    const QString tag =
        familyId != 0 ? QString::number(familyId)
                      : imodStudents::FamilyNumberText(strFamily).value_or(ui::tag(lblFamily));
    students::SetFamilyLine(this, strFamily, tag);
    // The family's pair of buttons stands whatever the text.
    cmdFamily->show();
    cmdRemoveFamily->show();
    cmdAttachFamily->hide();
    cmdEditFamily->hide();
    if (ui::Dialogs::msgBox(
            QStringLiteral("Would you like to load contact information for this family?"),
            ui::vbQuestion | ui::vbYesNo, QStringLiteral("Load Data?")) != ui::vbYes)
        return;
    // The tag may still be "NEWFAM", which is no number, and then there are no contact details to
    // fetch.
    bool isNumber = false;
    const qint32 family = tag.trimmed().toInt(&isNumber);
    if (isNumber)
        empStep([&] { LoadFamilyContact(family); });
}

void frmEmpDetails::LoadFamilyContact(qint32 familyId)
{
    if (familyId == 0)
        return;
    const auto contact = imodStudents::ReadContactDetails(familyId);
    if (!contact)
        return;
    // Students positions 5 (Address) to 12 (Email Address) go to boxes 4 to 11.
    for (int position = 5; position <= imodStudents::LastContactColumn; ++position) {
        // An empty value of the family does not overwrite the box, so an own phone number survives
        // when the family has none. Position 5 goes to box 4, the reverse of the shift made when
        // saving.
        const QString value = contact->value(position - imodStudents::FirstContactColumn);
        if (!value.isEmpty())
            setFieldText(position - 1, value);
    }
}

// Opens the family named by the tag. The check that it is still on file comes first, so a user is
// not asked for authorisation to see a family that has gone.
void frmEmpDetails::cmdFamily_Click()
{
    empStep([this] {
        if (!students::FamilyStillOnFile(ui::tag(lblFamily).trimmed().toInt()))
            return; // told; an empty family window would open otherwise
        if (Global::CheckPermission(m_userId, ViewFamilies, false) != 1) {
            requestAuthorisation(QStringLiteral("Family from Students"), ui::tag(lblFamily));
            return;
        }
        ui::Form *family = ui::CreateWindowByName(QStringLiteral("frmFamDetails"));
        if (!family)
            return;
        ui::callByName(family, QStringLiteral("LoadUp"),
                       {ui::tag(lblFamily).trimmed().toInt(),
                        QVariant::fromValue(static_cast<QObject *>(this)), QString()});
        family->showForm();
    });
}

// Resets just the line and its tag. The link in the file is cut when cmdSave_Click sends the tag
// "0", so closing without saving keeps the family.
void frmEmpDetails::cmdRemoveFamily_Click()
{
    students::SetFamilyLine(this, students::IndividualCaption, QStringLiteral("0"));
}

// Checks the right again at each click, since LoadUp looks just once. A user who has it sees the
// tab open up; any other is sent to the password window.
void frmEmpDetails::lblWarning_Click()
{
    empStep([this] {
        if (Global::CheckPermission(m_userId, UserAccounts, false) == 1)
            LoadTheUser();
        else
            requestAuthorisation(QStringLiteral("Edit Employee User Account"), QString());
    });
}

void frmEmpDetails::cmdUserEdit_Click()
{
    empStep([] {
        ui::Form *users = ui::LoadWindowByName(QStringLiteral("frmUsers"));
        if (!users)
            return;
        users->showForm();
        // The first flag and the empty ID set this call for a new account apart from
        // cmdUserPermissions_Click, which passes false and the chosen ID.
        ui::callByName(users, QStringLiteral("LoadUp"), {true, true, QString()});
    });
}

// Opens the permissions of the account selected in the list, even if that selection has not been
// saved with the employee. "(none)" and an entry without an ID are refused with a message.
void frmEmpDetails::cmdUserPermissions_Click()
{
    const QString chosen = chosenUserId();
    if (cboUserID[14]->currentIndex() <= 0 || chosen.isEmpty()) {
        empWarn(QStringLiteral("You must assign a user account to this employee before you can "
                               "edit the permissions."),
                QStringLiteral("No User"));
        return;
    }
    empStep([&] {
        ui::Form *users = ui::LoadWindowByName(QStringLiteral("frmUsers"));
        if (!users)
            return;
        users->showForm();
        ui::callByName(users, QStringLiteral("LoadUp"), {false, true, chosen});
    });
}

void frmEmpDetails::imgEmail_Click()
{
    // Address and name are taken from the boxes, so an address typed but not yet saved is the one
    // used.
    const QString address = fieldText(11);
    if (address.isEmpty()) {
        empWarn(QStringLiteral("You must set an email address before you can send an email to "
                               "this person."),
                QStringLiteral("No Email Address"));
        return;
    }
    core::EmailPerson(address, fieldText(1) + QLatin1Char(' ') + fieldText(2), fieldText(21));
}

// Fills the table for the instructor ID in box 0, so LoadEmployee has to run first; an empty box
// leaves the head row alone. Each record is appended below the last one, the first at row 1.
void frmEmpDetails::Load_Qualifications()
{
    grd3->setRows(1);
    const QString instructor = fieldText(0).trimmed();
    if (instructor.isEmpty())
        return;
    try {
        const auto rows = imodStaff::ReadQualifications(instructor.toInt());
        for (const auto &row : rows) {
            const int r = grd3->rows();
            grd3->setRows(r + 1);
            grd3->setGridRow(r);
            grd3->setTextMatrix(r, 0, empCellText(row.value(0)));
            grd3->setCellAlignment(r, 0, ui::flexAlignCenterCenter);
            // Field 0 is the record ID and field 1 is not shown, so from field 2 on each column is
            // one lower than its field: field 4 goes to column 3, "Expires". The qualification in
            // column 1 is the text that is not centred.
            for (int field = 2; field <= 6; ++field) {
                const QString text = empCellText(row.value(field));
                if (!text.isEmpty())
                    grd3->setTextMatrix(r, field - 1, text);
                if (field != 2)
                    grd3->setCellAlignment(r, field - 1, ui::flexAlignCenterCenter);
            }
        }
    } catch (...) {
        // The rows read so far stay.
    }
    // The numbers and expiry dates show whole, whatever the widths given for them.
    for (int col : {2, 3})
        grd3->widenColToItsTexts(col);
    // The filling left the current row on the last record. This puts it back on the head row,
    // where grd3_DblClick does nothing.
    empStep([this] {
        grd3->setGridCol(0);
        grd3->setColSel(5);
        if (grd3->rows() > 1)
            grd3->setGridRow(0);
    });
}

// Hands the record to the shared qualification window: its ID in box 0, the instructor ID in box 1
// and the name as heading. An empty ID stands for a new qualification. The window is shown before
// its boxes are set.
void frmEmpDetails::openQualification(const QString &qualRecId)
{
    frmEmpQual *qual = ui::Forms::shared<frmEmpQual>();
    qual->showForm();
    qual->setFieldText(0, qualRecId);
    qual->setFieldText(1, fieldText(0));
    qual->lblName->setText(lblName->text());
}

void frmEmpDetails::cmdNewQualification_Click()
{
    // A qualification is tied to the instructor ID, and box 0 stays empty until the first save
    // supplies one.
    if (fieldText(0).trimmed().isEmpty()) {
        ui::Dialogs::msgBox(
            QStringLiteral("You must save this employee before qualifications can be entered."),
            ui::vbInformation | ui::vbOKOnly, QStringLiteral("Save first please"));
        return;
    }
    openQualification(QString());
}

void frmEmpDetails::grd3_DblClick()
{
    // The head row names no qualification.
    if (grd3->gridRow() < 1 || grd3->gridRow() >= grd3->rows())
        return;
    grd3->setGridCol(0);
    // Column 0 holds the record ID that Load_Qualifications put there, whichever column was
    // clicked. A row without an ID opens nothing, since an empty ID would start a new
    // qualification.
    const QString id = grd3->textMatrix(grd3->gridRow(), 0).trimmed();
    if (id.isEmpty())
        return;
    openQualification(id);
}
