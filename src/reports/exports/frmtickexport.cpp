/*
 * Drives the tick sheet wizard from picking a template to opening the finished workbook.
 * LoadTemplate puts the template's sheet names into cboSheet; picking a program then fills the
 * grid with its class groups, and a click in the second column floats cboSheet over that cell. The
 * grid text itself is the mapping from group to sheet, and m_sheetRow says which row the chooser
 * writes back to. The template has to come first, since without sheet names a chosen program
 * leaves the grid with its heading only. Save turns grid and boxes into a tickexport::Request and
 * runs it under a ui::LongAction.
 */
#include "frmtickexport.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/workingwindow.h"
#include "platform/office/workbookfile.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"
#include "platform/ui/opensaved.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "tickexport.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Serves as the first entry of the sheet chooser, the starting value of each group's row and the
// mark by which Save skips a row, so all three must use this same text.
const QString DontExport = QStringLiteral("(Don't Export)");

// Gives an empty name when the settings cannot be read. It is called while a message is put
// together in the middle of a run, where an exception would end the export.
QString shortAppName()
{
    try {
        return Global::CentreSettings().ShortAppName();
    } catch (...) {
        return {};
    }
}

} // namespace

// Builds the controls and connects them; the boxes get their data in onLoad. cboSheet is put in no
// layout because grid_Click places it by hand, and its events pass through eventFilter. The
// program box is connected by activated, which Qt sends only for a user's choice, so filling the
// box in code loads no class groups.
frmTickExport::frmTickExport()
{
    setObjectName(QStringLiteral("frmTickExport"));
    setCaption(QStringLiteral("Tick Sheet Wizard"));

    Image1 = core::NewLogoLabel(this);
    txtFileLoc = new QLineEdit(this);
    txtFileLoc->setObjectName(QStringLiteral("txtFileLoc"));
    txtFileLoc->setReadOnly(true);
    txtRow = new QLineEdit(this);
    txtRow->setObjectName(QStringLiteral("txtRow"));
    txtCol = new QLineEdit(QStringLiteral("B"), this);
    txtCol->setObjectName(QStringLiteral("txtCol"));
    ui::markNotSavedAsText({txtFileLoc, txtRow, txtCol});
    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    cboInstructor = new QComboBox(this);
    cboInstructor->setObjectName(QStringLiteral("cboInstructor"));
    cboDay = new QComboBox(this);
    cboDay->setObjectName(QStringLiteral("cboDay"));
    grid = new ui::FlexGrid(this);
    grid->setObjectName(QStringLiteral("grid"));
    cboSheet = new QComboBox(this);
    cboSheet->setObjectName(QStringLiteral("cboSheet"));
    cboSheet->hide();
    cboSheet->installEventFilter(this);
    Command2 = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("Command2"), this);
    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(ui::headingLabel(QStringLiteral("Create Tick Sheets"), this), 1);
    auto *file = new QHBoxLayout;
    file->addWidget(ui::boxLabel(QStringLiteral("Template:"), txtFileLoc, this));
    file->addWidget(txtFileLoc, 1);
    file->addWidget(Command2);
    auto *criteria = new QGridLayout;
    criteria->addWidget(ui::boxLabel(QStringLiteral("Program:"), cboProgram, this), 0, 0);
    criteria->addWidget(cboProgram, 0, 1);
    criteria->addWidget(ui::boxLabel(QStringLiteral("Instructor:"), cboInstructor, this), 1, 0);
    criteria->addWidget(cboInstructor, 1, 1);
    criteria->addWidget(ui::boxLabel(QStringLiteral("Day:"), cboDay, this), 2, 0);
    criteria->addWidget(cboDay, 2, 1);
    criteria->addWidget(ui::boxLabel(QStringLiteral("Start Row:"), txtRow, this), 0, 2);
    criteria->addWidget(txtRow, 0, 3);
    criteria->addWidget(ui::boxLabel(QStringLiteral("Start Column:"), txtCol, this), 1, 2);
    criteria->addWidget(txtCol, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(file);
    all->addLayout(criteria);
    all->addWidget(grid, 1);
    all->addLayout(buttons);
    resize(560, 520);

    connect(Command2, &QPushButton::clicked, this, &frmTickExport::Command2_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmTickExport::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmTickExport::cmdClose_Click);
    connect(cboProgram, &QComboBox::activated, this, &frmTickExport::cboProgram_Click);
    connect(grid, &ui::FlexGrid::click, this, &frmTickExport::grid_Click);
    // Scrolling moves the cell away from under the chooser, so the choice is stored and the
    // chooser hidden.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { cboSheet_LostFocus(); });
}

void frmTickExport::onLoad()
{
    core::PlaceOnMainWindow(this);
    // Nothing of the set-up stops the window from opening.
    try {
        // Each part of the set-up has its own try, so a failing query costs only its own box. The
        // blank first entry stands for no program chosen, and Command2_Click goes back to it by
        // index 0.
        cboProgram->clear();
        cboProgram->addItem(QString());
        cboProgram->addItems(tickexport::ActivePrograms());
    } catch (...) {
    }
    try {
        cboInstructor->clear();
        cboInstructor->addItem(tickexport::All);
        cboInstructor->addItems(tickexport::InstructorNames());
        cboInstructor->setCurrentIndex(0);
    } catch (...) {
    }
    try {
        Setup_Grid();
        cboDay->clear();
        cboDay->addItems(tickexport::DayList());
        cboDay->setCurrentIndex(0);
    } catch (...) {
    }
    try {
        // A null setting becomes an empty text, and Save then asks for a row.
        txtRow->setText(vb::CStr(vb::Nz(
            Global::CentreSettings().Settings(int(CentreSettingIds::ExcelStartRow)), QString())));
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

// Brings the grid back to its heading row, dropping every mapping. The chooser is hidden first,
// because the row it edits is about to go.
void frmTickExport::Setup_Grid()
{
    cboSheet->hide();
    grid->setCols(2);
    grid->setRows(1);
    grid->setFixedRows(1);
    grid->setFixedCols(0);
    grid->setTextMatrix(0, 0, QStringLiteral("Class Group"));
    grid->setTextMatrix(0, 1, QStringLiteral("Export Template"));
    grid->setColWidth(0, 3500);
    grid->setColWidth(1, 3500);
}

// Reads the sheet names and closes the workbook again at the end of the try block; tickexport::Run
// opens the file anew from the path kept in txtFileLoc. The loading window is held by a QPointer,
// which turns null if that window is destroyed meanwhile.
void frmTickExport::LoadTemplate(const QString &path)
{
    ui::Hourglass::show();
    QPointer<ui::Form> loading = ui::LoadWindowByName(QStringLiteral("frmLoading"));
    if (loading)
        loading->showForm();
    txtFileLoc->setText(path);
    try {
        const office::WorkbookFile book(path);
        const QStringList sheets = book.sheetNames();
        cboSheet->clear();
        cboSheet->addItem(DontExport);
        cboSheet->addItems(sheets);
    } catch (...) {
        // The error is taken while its exception is still being handled; the loading window and
        // the hourglass then go before the box waits for the user.
        const core::ErrorInfo error = core::currentError();
        if (loading)
            loading->unload();
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(QStringLiteral("There was a problem reading the spreadsheet template. "
                                           "Please check the file and try again.\r\n\r\n"
                                           "Error Details: \r\n") +
                                error.description,
                            ui::vbCritical, QStringLiteral("Error loading the template"));
        return;
    }
    if (loading)
        loading->unload();
    ui::Hourglass::reset();
}

namespace {

// A step that failed: "Oops!" with its description and number; the window stays.
void tellFailure()
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                            QStringLiteral(")"),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

void frmTickExport::Command2_Click()
{
    try {
        if (ui::Form *letters = ui::LoadWindowByName(QStringLiteral("frmLetters"))) {
            letters->showForm();
            ui::callByName(letters, QStringLiteral("LoadLetter"),
                           {QStringLiteral("Tick Sheets"), false, QStringLiteral("*.xlt")});
        }
    } catch (...) {
        tellFailure();
    }
    // Mappings made for the previous template name sheets the next one may not have, so the
    // program goes back to blank. setCurrentIndex does not send activated, hence the direct call,
    // which finds an empty program and clears the grid.
    cboProgram->setCurrentIndex(0);
    cboProgram_Click();
}

void frmTickExport::cboProgram_Click()
{
    // The chooser's first entry is "(Don't Export)", so a count above 1 means that at least one
    // template sheet is loaded.
    if (!cboProgram->currentText().isEmpty() && cboSheet->count() > 1)
        Load_Class_Groups();
    else
        Setup_Grid();
}

void frmTickExport::Load_Class_Groups()
{
    Setup_Grid();
    QStringList groups;
    try {
        groups = tickexport::ClassGroups(cboProgram->currentText());
    } catch (...) {
        // The grid stays empty: nothing can be mapped to a sheet.
        tellFailure();
        return;
    }
    // One row more than there are groups, for the heading: 4 groups give 5 rows, with group i in
    // row i + 1. Each group starts as not exported until the user picks a sheet for it.
    grid->setRows(1 + int(groups.size()));
    for (int i = 0; i < groups.size(); ++i) {
        grid->setTextMatrix(i + 1, 0, groups[i]);
        grid->setTextMatrix(i + 1, 1, DontExport);
    }
    grid->setFixedRows(1);
}

// Opens the sheet chooser over the clicked cell, only in the template column and below the
// heading. The cell's rectangle is relative to the grid while the chooser is a child of the
// window, so the grid's own position is added.
void frmTickExport::grid_Click()
{
    const int row = grid->mouseRow();
    const int col = grid->mouseCol();
    if (col != 1 || row < 1 || row >= grid->rows())
        return;
    const QRect cell = grid->cellRect(row, col);
    cboSheet->setGeometry(QRect(grid->geometry().topLeft() + cell.topLeft(),
                                QSize(cell.width(), cboSheet->sizeHint().height())));
    // A cell text that is not among the sheets gives index -1, which leaves the chooser without a
    // selection.
    cboSheet->setCurrentIndex(cboSheet->findText(grid->textMatrix(row, col)));
    m_sheetRow = row;
    cboSheet->show();
    cboSheet->raise();
    cboSheet->setFocus();
}

// Stores the chooser's text in its row and hides it; losing focus, Enter, scrolling and Save all
// end here. The visibility check matters because m_sheetRow and the chooser's text outlive the
// edit: without it, a later scroll would write the old choice into that row again.
void frmTickExport::cboSheet_LostFocus()
{
    if (!cboSheet->isVisible())
        return;
    if (m_sheetRow >= 1 && m_sheetRow < grid->rows())
        grid->setTextMatrix(m_sheetRow, 1, cboSheet->currentText());
    cboSheet->hide();
}

bool frmTickExport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cboSheet) {
        // Opening the drop-down list also takes the focus from the box; the choice is still being
        // made then, so nothing is stored while the list is visible.
        if (event->type() == QEvent::FocusOut && !cboSheet->view()->isVisible())
            cboSheet_LostFocus();
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cboSheet_LostFocus();
                // The key is used up here, so that Enter ends the edit and does nothing else in
                // the window.
                return true;
            }
        }
    }
    return ui::Form::eventFilter(watched, event);
}

void frmTickExport::cmdOK_Click()
{
    ui::LongAction action(this);
    if (!action.started())
        return;
    action.disable(grid);
    // A choice still open in the chooser has to be in the grid before the rows are read below.
    cboSheet_LostFocus();
    if (txtFileLoc->text().isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("Please load a template file"), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return;
    }
    if (txtRow->text().isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("Please enter a default row"), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return;
    }
    tickexport::Request request;
    request.templatePath = txtFileLoc->text();
    // Rows left at "(Don't Export)" or blank are skipped. With "Level 1" set to "Sheet1" and
    // "Level 2" left alone, the request holds the one pair "Level 1", "Sheet1".
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, 1) != DontExport && !grid->textMatrix(r, 1).isEmpty())
            request.groups.append({grid->textMatrix(r, 0), grid->textMatrix(r, 1)});
    // The run needs at least one class group mapped to a sheet.
    if (request.groups.isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("The tick sheet wizard could not be initialised with "
                                           "the criteria specified."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    request.program = cboProgram->currentText();
    request.instructor = cboInstructor->currentText();
    request.day = cboDay->currentText();
    request.startRow = txtRow->text();
    request.startColumn = txtCol->text();
    bool told = false;
    // Shows the box for the first missing item only; later ones in the same run pass silently.
    // What checkStop raises leaves tickexport::Run too, since goOn calls this function outside its
    // own try, and ends in the ActionStopped handler below.
    request.itemNotFound = [&told, &action](const tickexport::Progress &at) {
        if (told)
            return;
        told = true;
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(
            QStringLiteral("The error #3265 has occurred on line ") + QString::number(at.step) +
                QStringLiteral(" (Part ") + QString::number(at.part) + QStringLiteral("). ") +
                shortAppName() +
                QStringLiteral(" will continue but you may find unexpected results"),
            ui::vbExclamation, QStringLiteral("An error occurred"));
        // Closed while the box waited: the run ends and writes nothing.
        action.checkStop();
        ui::Hourglass::show();
    };

    request.step = [&action] { action.step(); };
    tickexport::Progress progress;
    QString path;
    ui::Hourglass::show();
    try {
        path = tickexport::Run(request, progress);
    } catch (const ui::ActionStopped &) {
        // Caught ahead of the general handler, so that closing the window in mid-run ends quietly
        // and is not told as an unknown error.
        ui::Hourglass::reset();
        return;
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(error.description + QStringLiteral(" (Err#") +
                                QString::number(error.number) + QStringLiteral(")"),
                            ui::vbExclamation, QStringLiteral("An unknown error occurred"));
        return;
    }
    ui::Hourglass::reset();
    // An empty path means that Run made no class sheet and saved nothing, so there is no file to
    // open.
    if (path.isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("There are no classes matching the criteria you have "
                                           "entered available for export. Please check the "
                                           "criteria and try again."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    ui::OpenSavedFile(path);
}

void frmTickExport::cmdClose_Click()
{
    unload(ui::CloseReason::Code);
}
