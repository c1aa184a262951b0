/*
 * Shows the students waiting to enrol in the chosen program, one grid row each with their latest
 * assessment, and starts adding, editing, removing, viewing or enrolling them. Load_PreEnrolments
 * builds the grid from the selected program and the search text. The row buttons then read the
 * student ID and preferences back from the grid, so its cells are their working data. Edit and
 * cancel end by filling the list again once a write was tried, so the rows follow the stored
 * state. Controls are placed in twips, and Form_Resize stretches them with the window.
 */
#include "frmpreenrol.h"

#include "access/permissions.h"
#include "assessments/imodassessments.h"
#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "enrolments/preenrol.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/events.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "timetable/programs.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using ui::pixelsToTwips;
using ui::twipsToPixels;

// Places a control at a position and size given in twips.
void preEnrolPlace(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                   twipsToPixels(height));
}

// In twips, like the other sizes here. At 96 dpi, with 15 twips to a pixel, this is 618 pixels;
// Form_Resize widens a narrower window to it.
constexpr int preEnrolMinWidth = 9270;
constexpr int preEnrolButtonHeight = 375;
// Where the captions and the boxes beside them begin, in twips: the boxes right of the
// longer caption, "Search Last Name:", shown whole.
constexpr int captionsLeft = 1620;
constexpr int boxesLeft = 3390;

} // namespace

// Background of the rows while a search text limits the list, so a filtered list is not mistaken
// for the full one. Load_PreEnrolments uses the normal base colour when the search box is empty.
QColor frmPreEnrol::searchColour()
{
    return QColor(192, 192, 255);
}

frmPreEnrol::frmPreEnrol()
{
    setObjectName(QStringLiteral("frmPreEnrol"));
    setCaption(QStringLiteral("Pre-Enrolments"));
    // Its "Cancel" takes a student off the list, which no Escape should start.
    setCancelByCaption(false);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    Shape1->setStyleSheet(QStringLiteral("background-color: rgb(0, 64, 128);"));
    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Pre-Enrolments"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    const char *fields[] = {"Select Program:", "Search Last Name:",
                            "The following students are on the list to enrol in a future program."};
    // The index ties each caption to its place: 0 and 1 stand beside the program list and the
    // search box, 2 above the grid. A further caption needs the loop bound raised as well.
    for (int i = 0; i < 3; ++i)
        lblField.add(i, new QLabel(QString::fromLatin1(fields[i]), this));
    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    txtSearch = new QLineEdit(this);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    ui::markNotSavedAsText({txtSearch});
    // The buddy link lets assistive software name each box by the caption beside it.
    lblField[0]->setBuddy(cboProgram);
    lblField[1]->setBuddy(txtSearch);
    cmdSearch = ui::namedButton(QStringLiteral("Search"), QStringLiteral("cmdSearch"), this);
    cmdReset = ui::namedButton(QStringLiteral("Show All"), QStringLiteral("cmdReset"), this);
    grd = new ui::FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));
    cmdAdd = ui::namedButton(QStringLiteral("Add Student"), QStringLiteral("cmdAdd"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit Preferences"), QStringLiteral("cmdEdit"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdDelete"), this);
    cmdView = ui::namedButton(QStringLiteral("View Student Details"), QStringLiteral("cmdView"),
                              this);
    cmdMove = ui::namedButton(QStringLiteral("Enrol into Class"), QStringLiteral("cmdMove"), this);
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    lblMsg = ui::wrappedLabel(QStringLiteral("Please wait while the Pre Enrolments are loaded... "
                                             "This may take a few moments..."),
                              Frame1);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    prg = new QProgressBar(Frame1);
    prg->setObjectName(QStringLiteral("prg"));
    // The wait panel alone gets a layout here; the other controls have fixed places that
    // Form_Resize adjusts.
    auto *wait = new QVBoxLayout(Frame1);
    wait->addWidget(lblMsg);
    wait->addWidget(prg);
    Frame1->hide();

    // Design places, in twips; the resize rules move the rest.
    preEnrolPlace(Image1, 180, 120, 1425, 1425);
    preEnrolPlace(Label2, 1800, 200, 6000, 450);
    preEnrolPlace(lblField[0], captionsLeft, 760, boxesLeft - captionsLeft, 300);
    preEnrolPlace(lblField[1], captionsLeft, 1160, boxesLeft - captionsLeft, 300);
    preEnrolPlace(lblField[2], 1800, 1520, 7000, 260);
    preEnrolPlace(cboProgram, boxesLeft, 720, 8910 - boxesLeft, 330);
    // The right edge is 6990, so the box is 3600 wide, 1920 less than the 5520 of the program
    // list. Form_Resize uses the same 1920, and these places equal what it works out at the
    // minimum width of 9270. Changing one side means changing the other.
    preEnrolPlace(txtSearch, boxesLeft, 1120, 6990 - boxesLeft, 330);
    preEnrolPlace(cmdSearch, 7110, 1110, 900, 350);
    preEnrolPlace(cmdReset, 8070, 1110, 900, 350);
    preEnrolPlace(grd, 1800, 1800, 7195, 3000);
    preEnrolPlace(Frame1, 2800, 2400, 5000, 1200);
    resize(twipsToPixels(11895), twipsToPixels(7200));

    // The signal also comes while onLoad fills the list and picks a default; m_loading keeps those
    // changes from loading the entries several times.
    connect(cboProgram, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            cboProgram_Click();
    });
    connect(cmdSearch, &QPushButton::clicked, this, &frmPreEnrol::cmdSearch_Click);
    connect(cmdReset, &QPushButton::clicked, this, &frmPreEnrol::cmdReset_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &frmPreEnrol::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmPreEnrol::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmPreEnrol::cmdDelete_Click);
    connect(cmdView, &QPushButton::clicked, this, &frmPreEnrol::cmdView_Click);
    connect(cmdMove, &QPushButton::clicked, this, &frmPreEnrol::cmdMove_Click);
}

void frmPreEnrol::onLoad()
{
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    // The grid needs its columns and heading row before Load_PreEnrolments runs, since that only
    // adds rows below the heading and writes into existing columns.
    grd->setCols(7);
    grd->setFixedCols(0);
    grd->setRows(1);
    grd->setFixedRows(1);
    // The order has to follow the Col constants used for reading and writing cells. SID has width
    // 0: hidden from the user, yet its text stays readable for the buttons. The widths of Name and
    // Preferences are only a start, as Form_Resize works them out again.
    const struct
    {
        const char *header;
        int width;
    } columns[] = {{"", 500},          {"SID", 0},     {"Name", 2000}, {"Preferences", 2000},
                   {"Date", 1500},     {"Level", 1500}, {"Result", 1500}};
    for (int c = 0; c < 7; ++c) {
        grd->setTextMatrix(0, c, QString::fromLatin1(columns[c].header));
        grd->setColWidth(c, columns[c].width);
    }

    // Filling and selecting below happen silently; the entries are then loaded once, after the
    // flag is cleared. An error in between is reported and caught, so the flag is cleared in that
    // case too.
    m_loading = true;
    try {
        // The active programs, each keeping its ProgramID: two of one name stay two.
        if (const int err = imodPrograms::FillProgramCombo(cboProgram, false))
            throw vb::Error(err);
        // The first program is the fallback. With a list of Art and English and a default of
        // English, index 0 is chosen first and then 1; a default that is not in the list leaves
        // Art chosen.
        if (core::listCount(cboProgram) > 0)
            core::setListIndex(cboProgram, 0);
        // Compares the whole name without regard to case, and takes the first of two programs with
        // the same name.
        const int wanted = cboProgram->findText(
            vb::CStr(vb::Nz(Global::CentreSettings().Settings(
                int(CentreSettingIds::DefaultProgramName)))),
            Qt::MatchFixedString);
        if (wanted >= 0)
            core::setListIndex(cboProgram, wanted);
    } catch (...) {
        imodPrograms::ShowProgramListError();
    }
    m_loading = false;
    Load_PreEnrolments();
    // Comes after the columns exist, because it sets their widths from the grid's size.
    Form_Resize();
}

qint32 frmPreEnrol::selectedProgramId() const
{
    // No choice gives 0 instead of reading data at index -1. A change of program reloads the list
    // at once, so this ID is also the program of the rows shown, which edit, cancel and enrol
    // depend on.
    const int index = cboProgram->currentIndex();
    return index < 0 ? 0 : core::listItemData(cboProgram, index);
}

int frmPreEnrol::entryRow() const
{
    // Row 0 is the heading, so 0 can stand for "no entry" without clashing with a real one. The
    // button handlers test for it before they read a cell.
    const int row = grd->gridRow();
    return row > 0 && row < grd->rows() ? row : 0;
}

void frmPreEnrol::Load_PreEnrolments()
{
    ui::Hourglass::show();
    // The panel lies over the grid's place, so it is raised and the grid hidden until the rows are
    // complete.
    Frame1->show();
    Frame1->raise();
    prg->setMaximum(1);
    prg->setValue(1);
    grd->hide();
    ui::answerWhileWorking();

    // Read once, so the query and the row colour agree. The box is used as it stands: changing the
    // program or reloading after an edit keeps the search, including text typed without pressing
    // Search.
    const QString search = txtSearch->text();
    const QColor colour = search.isEmpty() ? palette().color(QPalette::Base) : searchColour();
    // The old rows go before the read, so a failed read leaves an empty list and not the entries
    // of another program or search.
    grd->setRows(1);
    QList<imodEnrolments::PreEnrolEntry> entries;
    QString failure;
    try {
        entries = imodEnrolments::ReadPreEnrolList(selectedProgramId(), search);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // The error is kept and told at the end, when the grid is visible again, instead of
        // stopping the load here.
        failure = QStringLiteral("Err#") + QString::number(e.number) + QStringLiteral(" - ") +
                  e.description;
    }
    // The bar starts at 1, so the maximum is one more than the entries: ten entries give 11, and
    // ten steps from 1 end exactly there. An empty list gives 1, already full.
    prg->setMaximum(int(entries.size()) + 1);
    for (const auto &entry : entries) {
        // A row that cannot be completed keeps what it has; the next rows still load.
        const int r = grd->rows();
        // The row count before growing is the new row's index. The first entry gets row 1 under
        // the heading, and the same number is shown as its position.
        grd->setRows(r + 1);
        prg->setValue(prg->value() + 1);
        try {
            grd->setTextMatrix(r, ColNumber, QString::number(r));
            grd->setTextMatrix(r, ColSid, QString::number(entry.studentId));
            grd->setTextMatrix(r, ColName,
                               entry.firstName.isEmpty() && entry.lastName.isEmpty()
                                   ? QString()
                                   : entry.firstName + QLatin1Char(' ') + entry.lastName);
            grd->setTextMatrix(r, ColPreferences, entry.preferences);
            // An ID of 0 means no assessment and gives dashes in the last three columns. Otherwise
            // each entry takes three more lookups. A cell left empty therefore means that the row
            // broke off, not that the student was never assessed.
            const qint32 last = imodAssessments::GetLastAssessmentID(0, entry.studentId);
            const bool assessed = last != 0;
            grd->setTextMatrix(r, ColDate,
                               assessed ? imodAssessments::GetAssessmentDate(last) : QStringLiteral("-"));
            grd->setTextMatrix(r, ColLevel, assessed ? imodAssessments::GetAssessmentLevelName(last)
                                                     : QStringLiteral("-"));
            grd->setTextMatrix(r, ColResult, assessed ? imodAssessments::GetAssessmentResult(last)
                                                      : QStringLiteral("-"));
        } catch (...) {
            // Only the first error is kept, so a fault repeated in many rows gives one message.
            if (failure.isEmpty()) {
                const core::ErrorInfo e = core::currentError();
                failure = QStringLiteral("Err#") + QString::number(e.number) +
                          QStringLiteral(" - ") + e.description;
            }
        }
        // Stands outside the try, so a row that broke off is coloured like the others. The number
        // column is left out.
        for (int c = ColSid; c <= ColResult; ++c)
            grd->setCellBackColor(r, c, colour);
    }
    // Selects the first entry, or the heading when there is none, in which case entryRow gives 0
    // and the row buttons do nothing. The selection then runs from column 1 to the last one.
    grd->setGridRow(grd->rows() > 1 ? 1 : 0);
    grd->setGridCol(1);
    grd->setColSel(grd->cols() - 1);
    Frame1->hide();
    grd->show();
    ui::Hourglass::reset();
    // Comes last because the message box waits for the user; by now the panel is gone, the grid is
    // back and the hourglass is reset.
    if (!failure.isEmpty())
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when loading the pre-enrolments "
                                           "list.\r\n") +
                                failure + QStringLiteral("\r\n") +
                                Global::CentreSettings().ShortAppName() +
                                QStringLiteral(" will continue loading the list but some entries "
                                               "may be incomplete or missing."),
                            ui::vbCritical, QStringLiteral("Error loading list"));
}

void frmPreEnrol::cboProgram_Click()
{
    Load_PreEnrolments();
}

void frmPreEnrol::cmdSearch_Click()
{
    Load_PreEnrolments();
}

void frmPreEnrol::cmdReset_Click()
{
    // Has to come before the reload, which takes its filter from the box.
    txtSearch->clear();
    Load_PreEnrolments();
}

void frmPreEnrol::cmdAdd_Click()
{
    ui::Form *adder = ui::LoadWindowByName(QStringLiteral("frmAddBooking"));
    if (!adder)
        return;
    adder->showForm();
    ui::callByName(adder, QStringLiteral("LoadUp"),
                   {4, 0, selectedProgramId(), QString(),
                    QVariant::fromValue<QObject *>(this)});
}

void frmPreEnrol::cmdEdit_Click()
{
    const int row = entryRow();
    if (row == 0)
        return;
    // The box starts with the preferences shown, so the user edits the present text instead of
    // typing it anew.
    const QString answer =
        ui::Dialogs::inputBox(QStringLiteral("Enter Preferences:"),
                              QStringLiteral("Edit Preferences"),
                              grd->textMatrix(row, ColPreferences));
    // The text from the grid goes along with the new one, so that a change made on another
    // workstation since the list was loaded can be told from this edit.
    const std::optional<imodEnrolments::PreEnrolWrite> result =
        imodEnrolments::EditPreEnrolPreferences(vb::CLng(vb::Val(grd->textMatrix(row, ColSid))),
                                                selectedProgramId(),
                                                grd->textMatrix(row, ColPreferences), answer);
    // Without a result there is nothing to report, and the list stays as it is, with its
    // selection.
    if (!result)
        return;
    // Needs to run before the reload, since it reads the student's name from the row.
    tellRefused(*result, row);
    // The outcome alone does not say why the write was refused. The cleaned text is measured
    // again: over the limit, the message names the limit; otherwise it gives the error number.
    if (result->outcome == imodEnrolments::PreEnrolWrite::Refused)
        ui::Dialogs::msgBox(
            imodEnrolments::CleanPreEnrolPreferences(answer).size() >
                    imodEnrolments::PreEnrolPreferencesLength
                ? QStringLiteral("The preferences were not changed: they can be at most %1 "
                                 "characters long.")
                      .arg(imodEnrolments::PreEnrolPreferencesLength)
                : QStringLiteral("The preferences could not be saved (Err#%1).")
                      .arg(result->error),
            ui::vbExclamation, QStringLiteral("Oops!"));
    Load_PreEnrolments();
}

void frmPreEnrol::tellRefused(const imodEnrolments::PreEnrolWrite &result, int row)
{
    const QString name = grd->textMatrix(row, ColName);
    // Covers the outcomes that mean the shown row was out of date. Refused is left to the callers,
    // as each has its own wording, and other outcomes pass without a message.
    if (result.outcome == imodEnrolments::PreEnrolWrite::Gone)
        core::TellListEntryGone(QStringLiteral("pre-enrolment entry"), name);
    else if (result.outcome == imodEnrolments::PreEnrolWrite::Changed)
        ui::Dialogs::msgBox(QStringLiteral("The preferences of ") + name +
                                QStringLiteral(" were changed on another workstation since the "
                                               "list was shown; they were left as they are. The "
                                               "list is filled again."),
                            ui::vbExclamation, QStringLiteral("Changed on Another Workstation"));
}

void frmPreEnrol::cmdDelete_Click()
{
    const int row = entryRow();
    if (row == 0)
        return;
    // The second button, No, is the default, so pressing Enter by habit keeps the student on the
    // list.
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to take ") +
                                grd->textMatrix(row, ColName) +
                                QStringLiteral(" off the pre-enrolment list?"),
                            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                            QStringLiteral("Are you Sure?")) != ui::vbYes)
        return;
    // Student and program together name the entry, so the student's entries for other programs are
    // not what is asked to be cancelled.
    const imodEnrolments::PreEnrolWrite result = imodEnrolments::CancelPreEnrolEntry(
        vb::CLng(vb::Val(grd->textMatrix(row, ColSid))), selectedProgramId());
    tellRefused(result, row);
    if (result.outcome == imodEnrolments::PreEnrolWrite::Refused)
        ui::Dialogs::msgBox(
            QStringLiteral("The entry could not be taken off the list (Err#%1).").arg(result.error),
            ui::vbExclamation, QStringLiteral("Oops!"));
    // Runs whatever the outcome, so an entry that another workstation already removed disappears
    // here as well.
    Load_PreEnrolments();
}

void frmPreEnrol::cmdView_Click()
{
    if (grd->rowSel() <= 0 || entryRow() == 0)
        return;
    const qint32 studentId = vb::CLng(vb::Val(grd->textMatrix(entryRow(), ColSid)));
    constexpr int editStudents = 3;
    // Only the value 1 opens the record directly; any other answer leads to the password window.
    // The record is filled before it is shown, while the password window is shown first.
    if (Global::CheckCurrentUserPermission(editStudents) == 1) {
        ui::Form *record = ui::CreateWindowByName(QStringLiteral("frmStudentDetails"));
        if (!record)
            return;
        ui::callByName(record, QStringLiteral("LoadUp"),
                       {studentId, QVariant::fromValue<QObject *>(this), QString()});
        record->showForm();
        return;
    }
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    // Hands over this window, the text naming the request and the student ID as text, since the
    // record is not opened on this path.
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)),
                    QStringLiteral("PreEnrol Edit Student"), QString::number(studentId)});
}

void frmPreEnrol::cmdMove_Click()
{
    const int row = entryRow();
    if (row == 0)
        return;
    ui::Form *mover = ui::LoadWindowByName(QStringLiteral("frmMoveStudent"));
    if (!mover)
        return;
    // LoadPreEnrol selects texts in lists that the other window fills in its onLoad, so that
    // window has to be loaded before the call.
    mover->showForm();
    ui::callByName(mover, QStringLiteral("LoadPreEnrol"),
                   {vb::CLng(vb::Val(grd->textMatrix(row, ColSid))), selectedProgramId(),
                    grd->textMatrix(row, ColPreferences)});
}

void frmPreEnrol::resizeEvent(QResizeEvent *event)
{
    ui::Form::resizeEvent(event);
    Form_Resize();
}

void frmPreEnrol::Form_Resize()
{
    int width = pixelsToTwips(this->width());
    const int height = pixelsToTwips(this->height());
    // Resizing from here can bring a nested resize event, which finds the minimum width reached
    // and goes no further. The local width is then set to match, so the rest of this pass works
    // with the new size.
    if (width < preEnrolMinWidth) {
        resize(twipsToPixels(preEnrolMinWidth), this->height());
        width = preEnrolMinWidth;
    }
    // Leaves 360 twips at the right. A window 11895 wide gives 11895 - 3390 - 360 = 8145 for the
    // program list and 6225 for the search box, which puts Search at 9735 and Show All at 10695.
    const int programWidth = width - pixelsToTwips(cboProgram->x()) - 360;
    if (programWidth > 0) {
        cboProgram->resize(twipsToPixels(programWidth), cboProgram->height());
        const int searchWidth = programWidth - 1920;
        if (searchWidth > 0)
            txtSearch->resize(twipsToPixels(searchWidth), txtSearch->height());
        cmdSearch->move(twipsToPixels(boxesLeft + searchWidth + 120), cmdSearch->y());
        cmdReset->move(twipsToPixels(boxesLeft + searchWidth + 120 + 960), cmdReset->y());
    }
    // The 2075 is the grid's left edge of 1800 plus a right margin of 275. At the minimum width
    // this gives 7195, the width set in the constructor.
    if (width > 1875)
        grd->resize(twipsToPixels(width - 2075), grd->height());
    // Leaves room for the button row: a height of 7200 gives a grid of 4325 ending at 6125, 70
    // twips above the buttons at 6195.
    if (height > 2475)
        grd->resize(grd->width(), twipsToPixels(height - 2875));
    if (height > 1005) {
        // The five buttons share the width right of the bar: equally, or, where an equal
        // share would cut a caption, each the width of its caption and a fifth of the rest.
        const int gap = 60;
        int left = 240;
        QPushButton *const row[] = {cmdAdd, cmdEdit, cmdDelete, cmdView, cmdMove};
        // What is left after both margins and the four gaps: 11895 - 240 - 180 - 240 = 11235, or
        // 2247 for each button when shared equally.
        const int room = width - left - 180 - 4 * gap;
        int widest = 0;
        int captions = 0;
        for (const QPushButton *b : row) {
            const int need = pixelsToTwips(b->sizeHint().width());
            widest = std::max(widest, need);
            captions += need;
        }
        // With a room of 8610 the equal share is 1722. If one caption needs 2100 and all together
        // 7500, each button gets its own need plus 1110 / 5 = 222. The floor of 0 keeps a button
        // from becoming narrower than its caption when room runs short.
        const int spare = std::max(0, room - captions) / 5;
        for (QPushButton *b : row) {
            const int buttonWidth =
                room / 5 >= widest ? room / 5 : pixelsToTwips(b->sizeHint().width()) + spare;
            preEnrolPlace(b, left, height - 1005, buttonWidth, preEnrolButtonHeight);
            left += buttonWidth + gap;
        }
    }
    // The bar is made 50 twips taller than the window, so rounding to pixels leaves no strip
    // uncovered at the bottom.
    Shape1->setGeometry(0, 0, twipsToPixels(150), twipsToPixels(height + 50));
    // A quarter of each change in the grid's width goes to Name and three quarters to Preferences.
    // A grid of 9820 gives d = -2075, so Name gets 2481 and Preferences 1944. With 500 for the
    // number and 4500 for the last three columns that makes 9425, leaving 395 free.
    const int d = pixelsToTwips(grd->width()) - 11895;
    const int quarter = int(std::lround(d / 4.0));
    const int name = quarter + 3000;
    const int preferences = int(std::lround(d - d / 4.0 + 3500));
    if (name >= 0)
        grd->setColWidth(ColName, name);
    // A negative result is not applied and the column keeps its last width; a grid of 7195, for
    // example, works out at -25.
    if (preferences >= 0)
        grd->setColWidth(ColPreferences, preferences);
    // Set again on each pass, because the shares above count on these three columns taking 4500
    // together.
    for (int c = ColDate; c <= ColResult; ++c)
        grd->setColWidth(c, 1500);
}
