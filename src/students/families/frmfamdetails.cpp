/*
 * Shows the record of one family contact person, kept in Students, with the family's members, and
 * lets the user edit, save or delete it. LoadUp comes first: an id other than 0 reads the record
 * and its members, while 0 starts a new family in editing. m_shown holds the record as it was
 * read, and saving and deleting pass it to core::writeShown so that changes made elsewhere are
 * noticed. m_contactShown and m_membersShown are the baseline for the contact changes a save
 * passes on. Whether cmdSave is enabled is the window's mark of being in editing: setLook sets it
 * and onQueryUnload reads it.
 */
#include "frmfamdetails.h"

#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/emailwindow.h"
#include "core/errorinfo.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/imodglobalsubs.h"
#include "core/imodlanguage.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/lookups.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "enrolments/imodenrolments.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/format.h"
#include "students/barcodes.h"
#include "students/details/frmstudentdetails.h"
#include "students/families.h"
#include "students/familypanel.h"
#include "students/imodstudents.h"
#include "students/photos.h"
#include "students/studentrecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Stands in the labels where there is no value. cmdSave_Click compares the barcode label with this
// same text to turn it back into an empty barcode, so display and comparison must share it.
const QString none = QStringLiteral("(none)");
constexpr int AddEditFamilies = 13;
constexpr int DeleteFamilies = 46;

// Runs one step and drops its exception, so the steps after it still run. It suits work whose
// failure the user need not be told of; the rest catch for themselves and call warn.
template <class F> void guarded(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// While the window's reads hold the file, the warnings wait for its letting go.
QList<std::pair<QString, QString>> *heldWarnings = nullptr;

void warn(const QString &text, const QString &title = QStringLiteral("Oops!"))
{
    // LoadUp points heldWarnings at a list of its own during its reads. A message box opened then
    // would keep the file held until the user answered, so the text is queued with its title and
    // shown afterwards.
    if (heldWarnings) {
        heldWarnings->append({text, title});
        return;
    }
    ui::Dialogs::msgBox(text, ui::vbExclamation, title);
}

void setBackground(QWidget *w, bool editing)
{
    // The palette is copied, changed and set back, as a widget gives out its palette as const.
    // Base is the role a line edit paints its background with, so the boxes show whether they can
    // be typed in.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, ui::fromVbColor(editing ? 0x80000005LL : 0x8000000FLL));
    w->setPalette(p);
}

// The boxes by Students position: caption, longest entry and tab (-1 hidden).
struct FieldDef
{
    // The key of the box in txtField and of its label in lblField. The rest of the window reaches
    // the boxes by this number, not by their place in the table.
    int index;
    const char *caption;
    int length;
    int tab;
};
// The order of the rows is the order of the boxes on their tab. A length of 0 sets no limit, and a
// tab of -1 gives a hidden box with no label that still holds a value for the code. For example
// {8, "Postcode:", 5, 1} makes a box of at most 5 characters on the address tab.
const FieldDef fieldDefs[] = {
    {1, "First Name:", 50, 0},      {2, "Last Name:", 50, 0},   {4, "Contact Person:", 50, 0},
    {9, "Home Phone:", 50, 0},      {10, "Work Phone:", 50, 0}, {11, "Mobile Phone:", 50, 0},
    {12, "Email Address:", 50, 0},  {5, "Address:", 50, 1},     {6, "City:", 50, 1},
    {7, "State:", 3, 1},            {8, "Postcode:", 5, 1},     {0, nullptr, 0, -1},
    {3, nullptr, 0, -1},            {14, nullptr, 1, -1},
};
// The boxes that a save writes and that setLook opens for typing. Box 0 is left out because it
// holds the record's id, and 13 because no such box exists. The hidden boxes 3 and 14 are in the
// list, so their values are saved too.
const int editable[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14};

// A text box of another window, reached by its name.
void setChildText(QObject *window, const QString &name, const QString &text)
{
    // Tries a line edit of that object name, then a label, and otherwise leaves the text as a
    // property of the window, so the value is kept even when no such child exists.
    if (auto *line = window->findChild<QLineEdit *>(name))
        line->setText(text);
    else if (auto *label = window->findChild<QLabel *>(name))
        label->setText(text);
    else
        window->setProperty(name.toUtf8().constData(), text);
}

} // namespace

// Builds the widgets and the three tabs, connects the signals and ends in the read-only look. The
// boxes are connected after everything is built, because txtField_Change writes to lblFamilyID and
// lblName. No data is read here; that waits for LoadUp.
frmFamDetails::frmFamDetails()
{
    setObjectName(QStringLiteral("frmFamDetails"));
    setCaption(QStringLiteral("Family Details"));

    Image1 = core::NewLogoLabel(this);
    Label1 = ui::headingLabel(QStringLiteral("Family Details"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lblName = ui::headingLabel(QString(), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    // The contact's name and the barcode come from the data file: never markup.
    lblName->setTextFormat(Qt::PlainText);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    // "Contact Person".
    auto *contact = new QWidget;
    fraDetails = new QGroupBox(contact);
    fraDetails->setObjectName(QStringLiteral("fraDetails"));
    fraAddress = new QGroupBox;
    fraAddress->setObjectName(QStringLiteral("fraAddress"));
    auto *detailsGrid = new QGridLayout(fraDetails);
    auto *addressGrid = new QGridLayout(fraAddress);
    // Made before the loop, which places it in the row of box 12.
    imgEmail = ui::namedButton(QStringLiteral("@"), QStringLiteral("imgEmail"), this);
    imgEmail->setToolTip(QStringLiteral("Send an email to this person"));
    imgEmail->setAccessibleName(imgEmail->toolTip()); // "@" read out says nothing
    for (const FieldDef &def : fieldDefs) {
        auto *box = new QLineEdit(this);
        if (def.length > 0)
            box->setMaxLength(def.length);
        txtField.add(def.index, box);
        // A hidden box goes into no grid, so the window given as its parent is what owns and
        // destroys it.
        if (def.tab < 0) {
            box->hide();
            continue;
        }
        QGridLayout *grid = def.tab == 0 ? detailsGrid : addressGrid;
        auto *label = lblField.add(def.index, new QLabel(QString::fromLatin1(def.caption)));
        label->setBuddy(box);
        // The row number is taken once, before the label is added and the grid grows, so that
        // label, box and email button land in the same row.
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        if (def.index == 12)
            grid->addWidget(imgEmail, row, 2);
    }
    chkStudent = new QCheckBox(QStringLiteral("Student"));
    chkStudent->setObjectName(QStringLiteral("chkStudent"));
    chkEmployee = new QCheckBox(QStringLiteral("Employee"));
    chkEmployee->setObjectName(QStringLiteral("chkEmployee"));
    {
        const int row = detailsGrid->rowCount();
        detailsGrid->addWidget(new QLabel(QStringLiteral("Family Contact Person is also a:")), row,
                               0, 1, 2);
        auto *flags = new QHBoxLayout;
        flags->addWidget(chkStudent);
        flags->addWidget(chkEmployee);
        flags->addStretch(1);
        detailsGrid->addLayout(flags, row + 1, 0, 1, 3);
        detailsGrid->setRowStretch(row + 2, 1);
    }
    lblFamilyID = new QLabel(none);
    lblFamilyID->setObjectName(QStringLiteral("lblFamilyID"));
    lblBarcode = new QLabel(none);
    lblBarcode->setObjectName(QStringLiteral("lblBarcode"));
    lblBarcode->setTextFormat(Qt::PlainText);
    cmdBarcodeChange =
        ui::namedButton(QStringLiteral("Change..."), QStringLiteral("cmdBarcodeChange"), this);
    cmdBarcodeChange->setFlat(true);
    picStudent = new QLabel;
    picStudent->setObjectName(QStringLiteral("picStudent"));
    picStudent->setFixedSize(140, 160);
    picStudent->setFrameShape(QFrame::Box);
    picStudent->setAlignment(Qt::AlignCenter);
    picStudent->setToolTip(QStringLiteral("Student's picture"));
    // A QLabel has no double-click signal; eventFilter catches the event instead.
    picStudent->installEventFilter(this);
    btnLoadPic = ui::namedButton(QStringLiteral("Import Image from File"),
                                 QStringLiteral("btnLoadPic"), this);
    btnCopy = ui::namedButton(QStringLiteral("Copy Image to Clipboard"), QStringLiteral("btnCopy"),
                              this);
    btnDelPic =
        ui::namedButton(QStringLiteral("Delete Student Image"), QStringLiteral("btnDelPic"), this);
    cmdDetailsForm = ui::namedButton(QStringLiteral("Details + Declaration Form"),
                                     QStringLiteral("cmdDetailsForm"), this);
    cmdDetailsForm->setProperty("Index", 1);
    {
        auto *side = new QGridLayout;
        side->addWidget(new QLabel(QStringLiteral("Family ID:")), 0, 0);
        side->addWidget(lblFamilyID, 0, 1);
        side->addWidget(new QLabel(QStringLiteral("Barcode:")), 1, 0);
        side->addWidget(lblBarcode, 1, 1);
        side->addWidget(cmdBarcodeChange, 1, 2);
        side->addWidget(picStudent, 2, 0, 1, 3, Qt::AlignCenter);
        int row = 3;
        for (QPushButton *b : {btnLoadPic, btnCopy, btnDelPic, cmdDetailsForm})
            side->addWidget(b, row++, 0, 1, 3);
        side->setRowStretch(row, 1);
        auto *layout = new QHBoxLayout(contact);
        layout->addWidget(fraDetails, 1);
        layout->addLayout(side);
    }
    SSTab1->addTab(contact, QStringLiteral("Contact Person"));

    // "Contact Address".
    auto *address = new QWidget;
    {
        auto *layout = new QVBoxLayout(address);
        layout->addWidget(fraAddress);
        layout->addStretch(1);
    }
    SSTab1->addTab(address, QStringLiteral("Contact Address"));

    // "Family Members".
    auto *members = new QWidget;
    lstFamily = new QListWidget;
    lstFamily->setObjectName(QStringLiteral("lstFamily"));
    core::setListSorted(lstFamily, true);
    cmdAdd = ui::namedButton(QStringLiteral("Add Student to Family"), QStringLiteral("cmdAdd"),
                             this);
    cmdRemoveStudent = ui::namedButton(QStringLiteral("Remove from Family"),
                                       QStringLiteral("cmdRemoveStudent"), this);
    cmdEditStudent = ui::namedButton(QStringLiteral("View/Edit Student"),
                                     QStringLiteral("cmdEditStudent"), this);
    {
        auto *layout = new QVBoxLayout(members);
        layout->addWidget(
            new QLabel(QStringLiteral("The following students are members of this family:")));
        layout->addWidget(lstFamily, 1);
        auto *buttons = new QHBoxLayout;
        for (QPushButton *b : {cmdAdd, cmdRemoveStudent, cmdEditStudent})
            buttons->addWidget(b);
        buttons->addStretch(1);
        layout->addLayout(buttons);
    }
    SSTab1->addTab(members, QStringLiteral("Family Members"));

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    auto *titles = new QVBoxLayout;
    titles->addWidget(Label1);
    titles->addWidget(lblName);
    header->addLayout(titles, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(SSTab1, 1);
    all->addLayout(buttons);
    resize(640, 480);

    for (auto it = txtField.begin(); it != txtField.end(); ++it) {
        // The key is copied for the lambda to capture, since the iterator moves on before any text
        // changes.
        const int index = it.key();
        connect(it.value(), &QLineEdit::textChanged, this, [this, index] { txtField_Change(index); });
        // The contact person's box also reports its focus to eventFilter, which offers a name for
        // it while it is empty.
        if (index == 4) {
            it.value()->installEventFilter(this);
            ui::offersSuggestion(it.value());
        }
    }
    connect(cmdEdit, &QPushButton::clicked, this, &frmFamDetails::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmFamDetails::cmdDelete_Click);
    connect(cmdBarcodeChange, &QPushButton::clicked, this, &frmFamDetails::cmdBarcodeChange_Click);
    connect(cmdEditStudent, &QPushButton::clicked, this, &frmFamDetails::cmdEditStudent_Click);
    connect(lstFamily, &QListWidget::itemDoubleClicked, this, &frmFamDetails::cmdEditStudent_Click);
    connect(cmdRemoveStudent, &QPushButton::clicked, this,
            &frmFamDetails::cmdRemoveStudent_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmFamDetails::cmdAdd_Click);
    connect(btnLoadPic, &QPushButton::clicked, this, &frmFamDetails::btnLoadPic_Click);
    connect(btnDelPic, &QPushButton::clicked, this, &frmFamDetails::btnDelPic_Click);
    connect(btnCopy, &QPushButton::clicked, this, &frmFamDetails::btnCopy_Click);
    connect(imgEmail, &QPushButton::clicked, this, &frmFamDetails::imgEmail_Click);
    connect(cmdDetailsForm, &QPushButton::clicked, this, [this] { cmdDetailsForm_Click(1); });

    // Starting read-only also leaves cmdSave disabled, so a window closed before any editing asks
    // nothing about saving.
    setLook(false);
}

QString frmFamDetails::fieldText(int index) const
{
    // The index must be one of those in fieldDefs. Number 13 falls within the range but has no
    // box.
    return txtField[index]->text();
}

void frmFamDetails::setFieldText(int index, const QString &text)
{
    ui::showStoredText(txtField[index], text);
}

QString frmFamDetails::photoFile() const
{
    // The id comes from hidden box 0. Before a new family is saved that box is empty and toInt
    // gives 0, so the path asked for is that of person 0.
    return frmStudentDetails::PersonPhotoFile(fieldText(0).toInt());
}

void frmFamDetails::onLoad()
{
    // The steps are guarded one by one: a translation that fails leaves the caption the
    // constructor gave, and the buttons below are still set.
    guarded([this] { core::PlaceOnMainWindow(this, 500); });
    guarded([this] { core::ShowClassSearchLogo(Image1); });
    ContactDetailsChanged = false;
    guarded([this] {
        lblField[11]->setText(imodLanguage::Translate(QStringLiteral("Mobile")) +
                              QStringLiteral(" Phone:"));
    });
    guarded([this] {
        lblField[8]->setText(imodLanguage::Translate(QStringLiteral("Postcode")) +
                             QStringLiteral(":"));
    });
    // The photograph window comes with its own subsystem.
    btnLoadPic->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmPhoto")));
    // The form's window is looked up by a name held in Global::DetailsFormName; when none is
    // registered under it the button stays disabled.
    cmdDetailsForm->setEnabled(ui::IsWindowRegistered(Global::DetailsFormName));
}

// Sets which family the window shows. Although the parameter is called intStudentID, it becomes
// m_familyId, since the family is known by the StudentID of its contact person. An empty UserID
// means the current user, and that id is later used for the permission checks.
void frmFamDetails::LoadUp(qint32 intStudentID, QObject *xf, const QString &UserID)
{
    m_familyId = intStudentID;
    m_xf = xf;
    m_userId = UserID.isEmpty() ? Global::CurrentUserId : UserID;
    if (intStudentID != 0) {
        // The window's reads together (over a slow link their pages in two waves, read under
        // one lock); a failure's warning is shown once the file is let go.
        QList<std::pair<QString, QString>> warnings;
        heldWarnings = &warnings;
        // heldWarnings points at a local list, so it must be null again however this block is
        // left. A pointer that outlived the list would make the next warn write to dead memory.
        const auto shown = qScopeGuard([] { heldWarnings = nullptr; });
        guarded([&] {
            imodStudents::ReadFamilyRecord(intStudentID, [&] {
                // A repeated run of the callback starts with an empty list, so the user sees the
                // warnings of the last run and not the same one twice.
                warnings.clear();
                LoadFamilyRecord();
                Load_Family_Members();
            });
        });
        // Cleared here already, before the scope ends: warn would otherwise append to the very
        // list this loop walks, and nothing would be shown.
        heldWarnings = nullptr;
        for (const auto &[text, title] : warnings)
            warn(text, title);
    } else {
        // A new family has nothing to read. It takes the path of the Edit button, so the
        // permission to edit is checked here too.
        cmdEdit_Click();
    }
}

// Reads the state that later writes are compared with. LoadFamilyRecord uses it after a load and
// cmdSave_Click after the first save of a new family, so both compare the same columns. A column
// added to what is saved belongs in the second list as well.
core::ShownRecord frmFamDetails::shownFamily(qint32 id)
{
    // The columns the record writes.
    return core::ShownRecord::read(
        QStringLiteral("family"), QStringLiteral("Students"), QStringLiteral("StudentID"), id,
        {QStringLiteral("First Name"), QStringLiteral("Last Name")},
        {QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Date of Birth"),
         QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("State"),
         QStringLiteral("Postcode"), QStringLiteral("Home Phone"), QStringLiteral("Work Phone"),
         QStringLiteral("Mobile Phone"), QStringLiteral("Email Address"),
         QStringLiteral("Parents Name"), QStringLiteral("Gender"), QStringLiteral("Barcode"),
         QStringLiteral("Student"), QStringLiteral("Employee")});
}

void frmFamDetails::takeBoxes()
{
    // Without a record there is nothing to tie the boxes to: a new family, or one whose read
    // failed.
    if (!m_shown.isSet())
        return;
    // Tells m_shown which widget shows which column. StudentColumnAt turns the box number into the
    // column name, so the numbers must stay in step with that function.
    for (int index : editable)
        m_shown.showsIn(imodStudents::StudentColumnAt(index), txtField[index]);
    m_shown.showsIn(QStringLiteral("Student"), chkStudent);
    m_shown.showsIn(QStringLiteral("Employee"), chkEmployee);
    m_shown.showsIn(QStringLiteral("Barcode"), lblBarcode, QStringLiteral("Barcode"));
}

// Fills the boxes from the stored row and takes a new baseline. It serves the first load and also
// the reloads after a save or deletion finds the record changed elsewhere. When no row is found
// the boxes keep their text, but baseline, photograph and caption are still renewed from them.
void frmFamDetails::LoadFamilyRecord()
{
    std::optional<imodStudents::FamilyRow> row;
    // Cleared before the read, so that a failed one does not leave the state of an earlier read
    // for the next save to be compared with.
    m_shown.clear();
    guarded([&] { row = imodStudents::ReadFamilyRow(m_familyId); });
    if (row) {
        guarded([&] { m_shown = shownFamily(m_familyId); });
        // Guarded box by box: a value that cannot be shown does not keep the others from being
        // filled.
        for (auto it = row->texts.cbegin(); it != row->texts.cend(); ++it)
            guarded([&] { setFieldText(it.key(), it.value()); });
        guarded([&] {
            // The date is shown in the program's own format and a missing one as empty text.
            // cmdSave_Click parses this text back, so the format must be one that ParseDateText
            // accepts.
            setFieldText(3, row->dateOfBirth.isValid()
                                ? vb::Format(QVariant(row->dateOfBirth.startOfDay()),
                                             Global::DateFormat)
                                : QString());
        });
        chkStudent->setChecked(row->student);
        chkEmployee->setChecked(row->employee);
        lblBarcode->setText(row->barcode.isEmpty() ? none : row->barcode);
        takeBoxes();
    }
    // This has to follow the filling of the boxes, as it copies their present texts as the
    // baseline.
    rememberContactShown();
    picStudent->setToolTip(QStringLiteral("Photo of ") + fieldText(1));
    guarded([this] { showPhoto(); });
    setCaption(QStringLiteral("Family Details - ") + fieldText(1) + QLatin1Char(' ') +
               fieldText(2));
}

// Takes the baseline for the next save: the members' contact details as stored now, and the texts
// of the contact boxes. A family with id 0 has no members yet, so that part stays empty. It is
// called after a load and after a successful save, when the boxes agree with the record.
void frmFamDetails::rememberContactShown()
{
    m_membersShown.clear();
    if (m_familyId != 0)
        guarded([this] { m_membersShown = imodStudents::ReadMembersContact(m_familyId); });
    m_contactShown.clear();
    for (int i = imodStudents::FirstContactColumn; i <= imodStudents::LastContactColumn; ++i)
        m_contactShown.insert(i, fieldText(i));
}

// Lists the contact columns whose box differs from the baseline. It compares texts and does not
// ask whether something was typed: a phone number changed from 5551 to 5552 is listed, but one
// changed back to 5551 before saving is not.
QList<int> frmFamDetails::changedContact() const
{
    QList<int> changed;
    for (int i = imodStudents::FirstContactColumn; i <= imodStudents::LastContactColumn; ++i)
        if (fieldText(i) != m_contactShown.value(i))
            changed << i;
    return changed;
}

void frmFamDetails::showPhoto()
{
    const QString file = photoFile();
    // The result 0 is the one taken to mean that the file is there. Otherwise the picture is
    // cleared, so that an earlier photograph does not stay on view or get copied by btnCopy_Click.
    if (imodGlobalSubs::CheckFileExists(file) == 0)
        picStudent->setPixmap(QPixmap(os::checkedPath(file)));
    else
        picStudent->clear();
}

// Copies the contact details of family FamID into the boxes and leaves m_familyId as it is. The
// baseline is not renewed, so details that differ from it count as changed at the next save. A
// family without details leaves the boxes alone.
void frmFamDetails::LoadFamily(qint32 FamID)
{
    const auto contact = imodStudents::ReadContactDetails(FamID);
    if (!contact)
        return;
    // The details are numbered from 0 and the boxes from FirstContactColumn, hence the
    // subtraction: the first contact box takes entry 0, the next one entry 1.
    for (int i = imodStudents::FirstContactColumn; i <= imodStudents::LastContactColumn; ++i)
        setFieldText(i, contact->value(i - imodStudents::FirstContactColumn));
}

void frmFamDetails::Load_Family_Members()
{
    // Emptied before the read, so after a failure the list holds no members of an earlier fill.
    // Entries keep the StudentID as their data, which chosenMember uses to find the person.
    lstFamily->clear();
    try {
        for (const auto &m : imodStudents::ReadFamilyMembers(m_familyId))
            core::listAddItem(lstFamily, imodStudents::PersonListText(m.studentId, m.first, m.last),
                              m.studentId);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when loading family members.\r\nErr#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral(".\r\nThe list of individuals that are part of this family may not "
                            "load correctly."));
    }
}

// Runs on textChanged, so it follows typing and also texts set by the code. That is how the id and
// name labels keep up when a record is loaded or a new family gets its id.
void frmFamDetails::txtField_Change(int index)
{
    if (index == 0)
        lblFamilyID->setText(fieldText(0));
    else if (index == 1 || index == 2)
        lblName->setText(fieldText(1) + QLatin1Char(' ') + fieldText(2));
    else if (index >= 4 && index <= 12)
        ContactDetailsChanged = true;
}

bool frmFamDetails::eventFilter(QObject *watched, QEvent *event)
{
    // The base class's answer is returned in every case, so focus and mouse events still reach
    // their widget. The double click asks for an enabled btnLoadPic because the picture itself is
    // not disabled when there is no photograph window.
    if (event->type() == QEvent::FocusIn && watched == txtField[4])
        txtField_GotFocus(4);
    else if (event->type() == QEvent::MouseButtonDblClick && watched == picStudent &&
             btnLoadPic->isEnabled())
        btnLoadPic_Click();
    return ui::Form::eventFilter(watched, event);
}

void frmFamDetails::txtField_GotFocus(int index)
{
    // A name already there is left alone. With the first name Ann and the last name Lee, an empty
    // box is offered "Ann Lee".
    if (index == 4 && fieldText(4).isEmpty())
        ui::suggestText(txtField[4], fieldText(1) + QLatin1Char(' ') + fieldText(2));
}

// Switches the whole window between reading and editing. Edit and Delete are open in the one state
// and Save and the barcode change in the other, so a record being edited cannot be deleted from
// its button until it is saved.
void frmFamDetails::setLook(bool editing)
{
    for (int index : editable) {
        txtField[index]->setReadOnly(!editing);
        setBackground(txtField[index], editing);
    }
    chkStudent->setEnabled(editing);
    // Disabled in both states: the user sees this mark but cannot change it here, and a save
    // writes back the value that was loaded.
    chkEmployee->setEnabled(false);
    cmdEdit->setEnabled(!editing);
    cmdDelete->setEnabled(!editing);
    cmdSave->setEnabled(editing);
    cmdBarcodeChange->setEnabled(editing);
}

// Opens the password window and hands it this window, the name of the action and the id concerned.
// Nothing comes back from here, so the caller has to end without doing the action.
void frmFamDetails::requestAuthorisation(const QString &text, const QString &extra)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    // QVariant keeps the static type of what it is given, so the pointer is cast to the base type
    // that a receiver knowing nothing of this class can take out.
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)), text, extra});
}

void frmFamDetails::cmdEdit_Click()
{
    try {
        // The current user's rights are asked first, and the user given to LoadUp is checked when
        // they do not suffice. If a check throws, the window stays read-only.
        if (Global::CurrentUserRights().Permissions(AddEditFamilies) == 1 ||
            Global::CheckPermission(m_userId, AddEditFamilies, true) == 1)
            Edit_Me();
        else
            requestAuthorisation(QStringLiteral("Edit Family"), QString::number(m_familyId));
    } catch (...) {
    }
}

void frmFamDetails::Edit_Me()
{
    setLook(true);
}

// Collects the boxes, writes them through core::writeShown and takes the result as the new
// baseline. It returns true after a write and false when nothing was saved, which onQueryUnload
// uses to keep the window open.
bool frmFamDetails::cmdSave_Click()
{
    // Comes before the texts are collected below, so that whatever it does to the two name boxes
    // is part of what is saved.
    students::KeepNamesAsKept({txtField[1], txtField[2]});
    // A birth date that is no date is refused by every way of saving: nothing written, the
    // typing kept for the user to correct.
    if (!fieldText(3).isEmpty() && !imodStudents::ParseDateText(fieldText(3)).isValid()) {
        warn(imodStudents::DateNotAcceptedText(), QStringLiteral("Oops!"));
        txtField[3]->setFocus();
        return false;
    }
    // Box 3 is skipped among the texts because the birth date travels as a date. When the box is
    // empty, dateOfBirth keeps its default.
    imodStudents::FamilyEdits edits;
    for (int index : editable)
        if (index != 3)
            edits.texts.insert(index, fieldText(index));
    if (!fieldText(3).isEmpty())
        edits.dateOfBirth = imodStudents::ParseDateText(fieldText(3));
    edits.barcode = lblBarcode->text() == none ? QString() : lblBarcode->text();
    // The barcode as it was read goes along with the one now in the label. A new family has no
    // earlier barcode to give.
    if (m_familyId != 0)
        edits.barcodeShown = m_shown.value(QStringLiteral("Barcode")).toString();
    edits.student = chkStudent->isChecked();
    edits.employee = chkEmployee->isChecked();
    edits.membersShown = m_membersShown;
    try {
        // A family shown is read again inside the write: deleted or changed on another
        // workstation meanwhile, it is told.
        core::ShownRecord none;
        qint32 saved = 0;
        // A new family has no stored row to compare, so an empty ShownRecord is passed for it.
        // Inside this block that local variable hides the file's placeholder text of the same
        // name; code that needs the "(none)" text must stay outside.
        switch (core::writeShown(m_familyId != 0 ? m_shown : none, core::ShownAction::Save, [&] {
            saved = imodStudents::SaveFamily(m_familyId, edits, changedContact());
            core::whenShownKeptElsewhere([this](const QVariantMap &) { LoadFamilyRecord(); });
            return true;
        })) {
        case core::ShownWrite::Written: break;
        case core::ShownWrite::Reload:
            // The window goes back to reading before it is filled again, and what was typed gives
            // way to the stored values. The false returned also stops a close that was waiting for
            // this save.
            setLook(false);
            LoadFamilyRecord(); // as another workstation left it
            return false;
        case core::ShownWrite::Gone:
        case core::ShownWrite::Refused: return false; // told; what was typed stays
        }
        // The new id is taken over here, after the write has succeeded. After a failed one
        // m_familyId is still 0 for a new family, so the next try creates it and does not look for
        // a row that is not there.
        m_familyId = saved;
        // Reached by a new family after its first save. From now on it has a stored state, and the
        // next save is compared with that like any other.
        if (!m_shown.isSet()) {
            m_shown = shownFamily(saved);
            takeBoxes();
        }
    } catch (const imodStudents::BarcodeTaken &taken) {
        // This handler has to stand before the general one, as handlers are tried in order and
        // catch (...) would take the exception first.
        imodStudents::TellBarcodeTaken(taken); // nothing written; what was typed stays
        return false;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("An error occurred when saving the family. Nothing was saved. (Err#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QStringLiteral(")."),
             QStringLiteral("Something went wrong"));
        return false;
    }
    // For a new family this fills box 0, which updates the id label and opens the actions that ask
    // for a saved record: adding students, importing a picture and printing the form.
    setFieldText(0, QString::number(m_familyId));
    ContactDetailsChanged = false;
    // Without a new baseline the next save would report the changes just written as changed once
    // more.
    rememberContactShown();
    setLook(false);
    // Other open windows may show the old name or contact details. They are called by name, and
    // one that fails does not keep the rest from being refreshed.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == QLatin1String("frmStudentDetails"))
            guarded([f] { ui::callByName(f, QStringLiteral("ReLoadUp")); });
        else if (f->name() == QLatin1String("frmFindStudent"))
            guarded([f] { ui::callByName(f, QStringLiteral("Load_Students")); }); // new or renamed
    }
    raise();
    return true;
}

void frmFamDetails::onQueryUnload(ui::CloseReason, bool &cancel)
{
    // A disabled cmdSave means the window is only being read, so it closes without a question. In
    // editing, No closes the window and drops the entries.
    if (!cmdSave->isEnabled())
        return;
    const int answer = ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to ") +
                                               lblName->text() +
                                               QStringLiteral("'s family record?"),
                                           ui::vbQuestion | ui::vbYesNoCancel,
                                           QStringLiteral("Wait a minute"));
    if (answer == ui::vbYes)
        cancel = !cmdSave_Click(); // a failed save keeps the window and its entries
    else if (answer == ui::vbCancel)
        cancel = true;
}

// Deletes nothing itself: it passes the request on to the confirmation window, or to the password
// window when the permission is missing. DeleteFamily does the work.
void frmFamDetails::cmdDelete_Click()
{
    try {
        if (Global::CurrentUserRights().Permissions(DeleteFamilies) == 1 ||
            Global::CheckPermission(m_userId, DeleteFamilies, true) == 1)
            frmConfirmDelete::Request(QStringLiteral("Delete Family"), fieldText(0), QString(), {},
                                      this);
        else
            requestAuthorisation(QStringLiteral("Delete Family"), fieldText(0));
    } catch (...) {
    }
}

// Asks once more when the contact person has bookings, deletes through core::writeShown, and
// closes the window when the record is gone. On failure the window stays open with its record.
void frmFamDetails::DeleteFamily()
{
    const qint32 id = m_familyId;
    bool deleted = false;
    try {
        // The count shown in the question is also handed to the deletion, which returns false when
        // it no longer holds. If the user agreed to lose 3 bookings and there are 4 by then,
        // nothing is deleted and he is told to try again.
        const qint32 bookings = imodEnrolments::CountStudentBookings(id);
        const bool go =
            bookings < 1 ||
            ui::Dialogs::msgBox(
                QStringLiteral("There are ") + QString::number(bookings) +
                    QStringLiteral(" bookings for this family contact person. Deleting the family "
                                   "contact person will also delete these bookings.") +
                    QStringLiteral("\r\n\r\nAre you sure you want to delete the family contact "
                                   "person?"),
                ui::vbQuestion | ui::vbYesNo, QStringLiteral("Last chance")) == ui::vbYes;
        if (go) {
            // Read again inside the deletion: one deleted or changed meanwhile is told.
            const core::ShownWrite written =
                core::writeShown(m_shown, core::ShownAction::Delete, [&] {
                    deleted = imodStudents::DeleteFamily(id, frmStudentDetails::PersonPhotoFile(id),
                                                         bookings);
                    return deleted;
                });
            // Already deleted elsewhere counts as deleted, so the window closes just the same. For
            // a changed record it is loaded again and stays open, and the user can decide anew.
            if (written == core::ShownWrite::Gone) {
                deleted = true; // nothing is left to show
            } else if (written == core::ShownWrite::Reload) {
                LoadFamilyRecord();
            } else if (!deleted)
                warn(QStringLiteral("The bookings of this family contact person have changed "
                                    "since you were asked. Nothing was deleted; please try "
                                    "again."),
                     QStringLiteral("Delete Family"));
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("The family could not be deleted. Nothing was changed. (Err#") +
                 QString::number(e.number) + QStringLiteral(" - ") + e.description +
                 QStringLiteral(")"),
             QStringLiteral("Delete Family"));
    }
    QPointer<frmFamDetails> self = this;
    // unload leads to onQueryUnload, which takes an enabled cmdSave for unsaved editing. Disabling
    // it first avoids the question whether to save a record that no longer exists.
    if (deleted) {
        cmdSave->setEnabled(false); // nothing of a deleted family is saved back
        unload();
    }
    // Runs whether or not something was deleted. The loop uses none of this window's members,
    // which matters as it comes after unload.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == QLatin1String("frmFindStudent"))
            guarded([f] { ui::callByName(f, QStringLiteral("Load_Students")); });
        else if (f->name() == QLatin1String("frmDuplicates"))
            guarded([f] { ui::callByName(f, QStringLiteral("Load_Duplicates")); });
    }
}

void frmFamDetails::cmdBarcodeChange_Click()
{
    // An empty result leaves the label alone. The new barcode is put in the label, from which
    // cmdSave_Click reads it.
    if (const auto label = imodStudents::AskForBarcode(fieldText(0), QStringLiteral("person"), none))
        lblBarcode->setText(*label);
}

// Gives the StudentID of the selected member, or 0 when there is none to act on, whether nothing
// is selected or the person is gone. Callers stop at 0 without a message, because a vanished
// person has been reported here.
qint32 frmFamDetails::chosenMember()
{
    // A list can have a current item that is not selected, so both are checked.
    const QListWidgetItem *item = lstFamily->currentItem();
    if (!item || !item->isSelected())
        return 0;
    // The member of the key the entry keeps, whatever his name has become.
    const qint32 id = core::listItemData(lstFamily, lstFamily->row(item));
    if (imodStudents::GetStudentListName(id).isEmpty()) {
        // Deleted since the list was filled (another workstation): told by his entry's
        // name, and the list filled again.
        core::TellListEntryGone(QStringLiteral("student"), item->text());
        // The refill destroys the list's items, so the entry's text has to be read before it. item
        // must not be used after this line.
        Load_Family_Members();
        return 0;
    }
    return id;
}

void frmFamDetails::cmdEditStudent_Click()
{
    try {
        const qint32 id = chosenMember();
        if (id == 0)
            return;
        ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"));
        if (!record)
            return;
        // The record window is filled before it is shown, so it does not appear empty first. This
        // window goes along as a QObject, cast because QVariant keeps the static type.
        ui::callByName(record, QStringLiteral("LoadUp"),
                       {id, QVariant::fromValue(static_cast<QObject *>(this)), QString()});
        record->showForm();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("The student record could not be opened. (Err#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral(")"));
    }
}

void frmFamDetails::cmdRemoveStudent_Click()
{
    try {
        const qint32 id = chosenMember();
        if (id == 0)
            return;
        // The member as the list showed him: one of this family. One moved to another
        // family or deleted meanwhile (another workstation) is told, and left where he is.
        core::ShownRecord member = core::ShownRecord::read(
            QStringLiteral("student"), QStringLiteral("Students"), QStringLiteral("StudentID"), id,
            {QStringLiteral("First Name"), QStringLiteral("Last Name")}, {QStringLiteral("Family")});
        member.setName(lstFamily->currentItem()->text());
        // The row was read just now, so its Family may already be another. Setting the value this
        // window believes in makes the difference show: in the window of family 12, a member since
        // moved to 15 is not removed from 15.
        member.setShown(QStringLiteral("Family"), m_familyId);
        // Family 0 means belonging to no family; the person's own record stays.
        core::writeShown(
            member, core::ShownAction::Change,
            [&] { return imodStudents::SetFamilyOfPerson(id, 0); }, false);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(QStringLiteral("The student could not be removed from the family. (Err#") +
             QString::number(e.number) + QStringLiteral(" - ") + e.description +
             QStringLiteral(")"));
    }
    // Refilled after a removal and also after a refusal or an error, so the list shows what is
    // stored now.
    Load_Family_Members();
}

void frmFamDetails::cmdAdd_Click()
{
    // Box 0 is empty until the family is saved, and without an id there is no family to put a
    // student into.
    if (fieldText(0).isEmpty())
        return;
    ui::Form *add = ui::LoadWindowByName(QStringLiteral("frmAddToFamily"));
    if (!add)
        return;
    add->showForm();
    guarded([&] { ui::callByName(add, QStringLiteral("LoadUp"), {m_familyId}); });
}

void frmFamDetails::btnLoadPic_Click()
{
    if (fieldText(0).isEmpty()) {
        warn(QStringLiteral("You must save the new student before importing an image file."),
             QStringLiteral("Sorry, not just now"));
        return;
    }
    ui::Form *photo = ui::LoadWindowByName(QStringLiteral("frmPhoto"));
    if (!photo)
        return;
    photo->showForm();
    // The tag tells the photograph window which kind of window opened it, and txtID whose picture
    // it is to store.
    ui::setTag(photo, QStringLiteral("frmFamDetails"));
    setChildText(photo, QStringLiteral("txtID"), fieldText(0));
}

void frmFamDetails::btnDelPic_Click()
{
    try {
        // As every record window deletes a photograph: a read-only one is kept.
        imodStudents::DeletePersonPhoto(fieldText(0).toInt());
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        warn(e.description + QStringLiteral("(#") + QString::number(e.number) + QLatin1Char(')'),
             QStringLiteral("Oops! Delete Image Error"));
    }
    // Drawn again whatever happened: a deleted photograph disappears, and one that was kept stays
    // on view.
    guarded([this] { showPhoto(); });
}

void frmFamDetails::btnCopy_Click()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Cleared before the picture is looked at, so copying without a photograph leaves the
    // clipboard empty and not with its earlier content.
    clipboard->clear();
    const QPixmap photo = picStudent->pixmap();
    if (!photo.isNull())
        clipboard->setPixmap(photo);
}

void frmFamDetails::imgEmail_Click()
{
    // Taken from the box and not from the stored record, so an address just typed is used even
    // before it is saved.
    const QString address = fieldText(12);
    if (address.isEmpty()) {
        warn(QStringLiteral("You must set an email address before you can send an email to this "
                            "person."),
             QStringLiteral("No Email Address"));
        return;
    }
    core::EmailPerson(address, fieldText(1) + QLatin1Char(' ') + fieldText(2), fieldText(0));
}

void frmFamDetails::cmdDetailsForm_Click(int)
{
    // The form is filled by the person's id, which a new family gets with its first save.
    if (fieldText(0).isEmpty()) {
        warn(QStringLiteral("You must save this family before you can print a Details & "
                            "Declaration form."));
        return;
    }
    guarded([this] { Global::FillDetailsForm(fieldText(0).toInt(), true, false); });
}
