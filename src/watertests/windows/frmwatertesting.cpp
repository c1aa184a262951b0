/*
 * Lists the water tests of one pool area and month, and starts adding, editing, deleting and
 * printing from there. A change in either box runs LoadList, which fills the grid and m_listed
 * together; column 0 of a row holds the key that Edit and Delete take. Deleting has two halves:
 * cmdDelTest_Click stores the key and the record as shown, then opens a confirmation or password
 * window, and DeleteTest later uses up what was stored. The printer is shared by the whole class
 * and has to be set before the window is built.
 */
#include "frmwatertesting.h"

#include "access/permissions.h"
#include "core/csupercollection.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "frmwatertestdetail.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/labels.h"
#include "platform/ui/windowregistry.h"
#include "watertests/testlist.h"
#include "watertests/watertest.h"
#include "watertests/watertestfactory.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Made on first use and empty until SetGridPrinter fills it. Being static, it can be set before a
// window exists.
watertests::GridPrinter &gridPrinter()
{
    static watertests::GridPrinter printer;
    return printer;
}

// Runs one step of opening the window; a failing step leaves the rest to run.
template <class F> void step(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

constexpr int DeleteWaterTestsFlag = 13;

} // namespace

frmWaterTesting::frmWaterTesting()
{
    setObjectName(QStringLiteral("frmWaterTesting"));
    setCaption(QStringLiteral("Water Testing"));

    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Water Testing"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label1 = new QLabel(QStringLiteral("Select Month:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cboMonth = new QComboBox(this);
    cboMonth->setObjectName(QStringLiteral("cboMonth"));
    Label1->setBuddy(cboMonth);
    Label9 = new QLabel(QStringLiteral("Select Pool Area:"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    cboPoolArea = new QComboBox(this);
    cboPoolArea->setObjectName(QStringLiteral("cboPoolArea"));
    core::setListSorted(cboPoolArea, true);
    Label9->setBuddy(cboPoolArea);
    grd = new ui::FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdDelTest = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelTest"), this);
    Command3 = ui::namedButton(QStringLiteral("Print Records"), QStringLiteral("Command3"), this);
    // Looked at only here: a printer set after the window is built does not enable the button.
    Command3->setEnabled(bool(gridPrinter()));

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(Label2, 1);

    auto *choices = new QGridLayout;
    choices->addWidget(Label1, 0, 0);
    choices->addWidget(cboMonth, 0, 1);
    choices->addWidget(Label9, 1, 0);
    choices->addWidget(cboPoolArea, 1, 1);
    choices->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdEdit, cmdDelTest})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(Command3);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(choices);
    all->addWidget(grd, 1);
    all->addLayout(buttons);
    resize(640, 420);

    // Connected before onLoad fills the boxes, so LoadList can run while they are still
    // incomplete; it returns at once when no month is chosen.
    connect(cboPoolArea, &QComboBox::currentIndexChanged, this, [this] { LoadList(); });
    connect(cboMonth, &QComboBox::currentIndexChanged, this, [this] { LoadList(); });
    connect(grd, &ui::FlexGrid::dblClick, this, &frmWaterTesting::cmdEdit_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmWaterTesting::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmWaterTesting::cmdEdit_Click);
    connect(cmdDelTest, &QPushButton::clicked, this, &frmWaterTesting::cmdDelTest_Click);
    connect(Command3, &QPushButton::clicked, this, &frmWaterTesting::Command3_Click);
}

void frmWaterTesting::SetGridPrinter(watertests::GridPrinter printer)
{
    gridPrinter() = std::move(printer);
}

// The grid gets its columns before the boxes are filled, since choosing an entry may already load
// rows into it. Each step stands alone: without a logo, for example, the lists are still filled.
void frmWaterTesting::onLoad()
{
    step([this] { core::ShowClassSearchLogo(Image1); });
    step([this] { core::PlaceOnMainWindow(this); });
    step([this] { SetupGrid(); });
    step([this] {
        irecObjectCode::FillListFromSql(cboPoolArea, QStringLiteral("SELECT AreaName FROM "
                                                                    "PoolAreas;"),
                                        0);
    });
    step([this] { LoadMonthList(); });
    // The area is chosen before the month, so that a load started by the month's choice finds an
    // area name to look up.
    step([this] { core::setListIndex(cboPoolArea, 0); });
    step([this] { core::setListIndex(cboMonth, 0); });
}

void frmWaterTesting::SetupGrid()
{
    // Date and Time widen, once filled, to show their dates and times whole.
    static const struct
    {
        const char *heading;
        int width;
    } columns[] = {{"ID", 0},    {"Date", 900}, {"Time", 800},  {"Temp", 800},
                   {"pH", 700},  {"Free", 800}, {"Total", 800}, {"Diff", 800},
                   {"Alk", 800}, {"Hard", 800}, {"Notes", 1550}};
    grd->setFixedCols(0);
    grd->setFixedRows(1);
    // The row count includes the heading, so 1 means an empty list.
    grd->setRows(1);
    grd->setCols(11);
    // The 11 here must agree with setCols and with the table above; ListRowCells fills the same
    // columns in the same order.
    for (int c = 0; c < 11; ++c) {
        // Width 0 keeps the ID column out of sight, while textMatrix can still read the key from
        // it.
        grd->setColWidth(c, columns[c].width);
        grd->setTextMatrix(0, c, QString::fromLatin1(columns[c].heading));
        // Columns 0 to 9 are centred; column 10, the notes, keeps the grid's own alignment.
        if (c < 10)
            grd->setColAlignment(c, ui::flexAlignCenterCenter);
    }
}

// Adds to the box without emptying it, so a second run in the same window would list the months
// twice. The item data carries month and year in one value, which LoadList takes apart with
// ReadMonthItem.
void frmWaterTesting::LoadMonthList()
{
    const auto months = Global::WaterTests().GetListOfMonths();
    for (const watertests::MonthItem &item :
         watertests::MonthListItems(*months, watertests::Now()))
        core::listAddItem(cboMonth, item.text, item.itemData);
}

// The area box is filled with names alone, so the key is looked up from the chosen text at each
// call.
qint32 frmWaterTesting::chosenAreaId() const
{
    return Global::GetPoolAreaId(core::listText(cboPoolArea));
}

// Without a chosen month, or with item data that gives no month, the grid and m_listed stay as
// they were.
void frmWaterTesting::LoadList()
{
    const int chosen = core::listIndex(cboMonth);
    if (chosen < 0)
        return;
    int month = 0;
    int year = 0;
    if (!watertests::ReadMonthItem(core::listItemData(cboMonth, chosen), month, year))
        return;
    // Read before the grid is emptied: if this throws, the old rows and their m_listed values are
    // still there and still match.
    const auto tests = Global::WaterTests().LoadAllTestsInPoolAreaAndDateRange(
        chosenAreaId(), qint16(month), qint16(year));
    grd->setRows(1);
    m_listed.clear();
    QStringList dates, times, unreadable;
    for (int i = 0; i < tests->Count(); ++i) {
        const WaterTest &test = *WaterTestFactory::TestAt(*tests, i);
        // A test holding a measurement that is no number is named, not listed; the
        // others of the month are.
        const QString bad = watertests::UnreadableTest(test);
        if (!bad.isEmpty()) {
            unreadable << bad;
            continue;
        }
        const QStringList cells = watertests::ListRowCells(test);
        // The values behind the row, kept by TestID, so that a deletion can be compared with what
        // the user saw.
        m_listed.insert(test.TestID(), watertests::ListedValues(test));
        dates << cells.at(1);
        times << cells.at(2);
        // The old count is the index of the new row: with only the heading, rows() is 1, so the
        // first test goes into row 1 and the count becomes 2.
        const int row = grd->rows();
        grd->setRows(row + 1);
        // The current row moves along with each test added, which is why the last one ends up
        // selected.
        grd->setGridRow(row);
        for (int c = 0; c < cells.size(); ++c)
            grd->setTextMatrix(row, c, cells.at(c));
    }
    grd->widenColToFit(1, dates);
    grd->widenColToFit(2, times);
    if (grd->rows() > 1) {
        // Current column 0 with the selection stretched to column 10 marks the whole row.
        grd->setGridCol(0);
        grd->setColSel(10);
        // The test selected (the month's last) is in sight: Edit and Delete act on it.
        grd->showRow(grd->gridRow());
    }
    if (!unreadable.isEmpty())
        ui::Dialogs::msgBox(
            QStringLiteral("These water tests cannot be listed, as a measurement in them is not "
                           "a number:\r\n\r\n") +
                unreadable.join(QStringLiteral("\r\n")),
            ui::vbExclamation, QStringLiteral("Water Testing"));
}

// A testId of 0 opens a blank test. The window is filled before it is shown, so if LoadWaterTest
// throws, showForm is not reached.
void frmWaterTesting::openEditWindow(qint32 testId)
{
    auto *detail = qobject_cast<frmWaterTestDetail *>(
        ui::CreateWindowByName(QStringLiteral("frmWaterTestDetail")));
    // Null when no window was made under that name or it is of another class; nothing is opened
    // then.
    if (!detail)
        return;
    const auto area = qint16(chosenAreaId());
    if (testId == 0)
        detail->LoadBlankTest(area);
    else
        detail->LoadWaterTest(testId, area);
    detail->showForm();
}

void frmWaterTesting::cmdNew_Click()
{
    openEditWindow(0);
}

void frmWaterTesting::cmdEdit_Click()
{
    // Row 0 is the heading, so a test can only be selected from row 1 on.
    if (grd->gridRow() > 0)
        openEditWindow(grd->textMatrix(grd->gridRow(), 0).toInt());
}

void frmWaterTesting::cmdDelTest_Click()
{
    if (grd->gridRow() <= 0)
        return;
    // The confirmation and the authorisation carry no record: the test is the one
    // selected now, whatever the list shows when the deletion is confirmed.
    m_testToDelete = grd->textMatrix(grd->gridRow(), 0).toInt();
    // The key is already stored, so a failed read does not stop the deletion: the record is
    // cleared and DeleteTest reads it anew.
    try {
        m_shownToDelete = core::ShownRecord::read(
            QStringLiteral("water test"), QStringLiteral("WaterTesting"), QStringLiteral("TestID"),
            m_testToDelete, {});
        m_shownToDelete.setName(grd->textMatrix(grd->gridRow(), 1) + QLatin1Char(' ') +
                                grd->textMatrix(grd->gridRow(), 2));
        // The deletion was decided on the row as the list shows it: a reading changed on
        // another workstation since the list was filled is asked about at the deletion.
        for (const auto &[column, listed] : m_listed.value(m_testToDelete))
            m_shownToDelete.setShown(column, listed);
    } catch (...) {
        m_shownToDelete.clear(); // the deletion reads it itself
    }
    // A result of 1 asks for confirmation under the current user's own ID; any other result goes
    // to the password window.
    if (Global::CheckCurrentUserPermission(DeleteWaterTestsFlag) == 1) {
        frmConfirmDelete::Request(QStringLiteral("Delete Water Test"), QString(),
                                  Global::CurrentUserId);
        return;
    }
    if (ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"))) {
        password->showForm();
        // The cast makes the variant hold a ui::Form pointer and not one of this class, because a
        // QVariant keeps the exact type it was given.
        ui::callByName(password, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(static_cast<ui::Form *>(this)),
                        QStringLiteral("Delete Water Test"), QString()});
    }
}

void frmWaterTesting::DeleteTest()
{
    const qint32 testId = m_testToDelete;
    // Taken and zeroed at once: a second call finds 0 and returns, until Delete is clicked again.
    m_testToDelete = 0;
    if (testId == 0)
        return;
    // Read again inside the deletion: a test deleted or changed on another workstation
    // since the list showed it is told.
    core::ShownRecord shown = m_shownToDelete;
    m_shownToDelete.clear();
    // The kept record counts only if it belongs to this key. Otherwise the row is read now, and
    // changes made before this moment go unnoticed.
    if (!shown.isSet() || shown.key() != QVariant(testId))
        shown = core::ShownRecord::read(QStringLiteral("water test"),
                                        QStringLiteral("WaterTesting"), QStringLiteral("TestID"),
                                        testId, {});
    core::writeShown(shown, core::ShownAction::Delete,
                     [&] { return watertests::DeleteWaterTest(testId); });
    // Reloaded whatever writeShown reports, so a test that is already gone also leaves the list.
    LoadList();
}

void frmWaterTesting::Command3_Click()
{
    // Calling an empty std::function would throw, and this slot can also be invoked by name, past
    // the disabled button.
    if (gridPrinter())
        gridPrinter()(grd, QStringLiteral("Water Testing"),
                      (core::listText(cboPoolArea) + QStringLiteral(", ") +
                       core::listText(cboMonth))
                          .toHtmlEscaped());
}
