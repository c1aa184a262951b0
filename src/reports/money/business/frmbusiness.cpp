/*
 * Shows the figures of one program, in a summary grid for the whole program and a second grid for
 * a range of dates. Choosing a program checks both dates again and fills both grids; the Show
 * button fills the second grid alone. checkDate turns a box's text into the stored date and the
 * session shown beside it, and fillWeek works from the stored dates, not from the boxes, so a
 * check has to come before it. An empty session box marks a date that has not been accepted since
 * it last changed.
 */
#include "frmbusiness.h"

#include "businessweek.h"
#include "core/centresettings.h"
#include "core/clock.h"
#include "core/errorinfo.h"
#include "core/imodvista.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/datetime.h"
#include "reports/money/imodstatistics.h"
#include "timetable/programs.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The program chosen last: kept beside the window, which is destroyed when it closes.
qint32 chosenProgram = 0;

// The boxes' colour as designed, light blue.
const QColor LockedBoxColour(214, 223, 247);

// Sizes below are given in twips and divided down to whole pixels: a box of 1700 becomes 113
// pixels wide. The column widths in onLoad are passed to the grid undivided.
constexpr int TwipsPerPixel = 15;

// Each box starts read-only and blue. EnableDateBoxes lifts both for the two date boxes; the
// session boxes stay that way, as only code writes to them.
QLineEdit *businessBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFixedWidth(1700 / TwipsPerPixel);
    ui::markNotSavedAsText({box}); // dates and sessions picked, read into their types
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, LockedBoxColour);
    box->setPalette(palette);
    return box;
}

// A grid of two columns with no heading row or column. It starts without rows, which the
// statistics module adds when it fills the grid.
ui::FlexGrid *businessGrid(const QString &name, int heightTwips, QWidget *parent)
{
    auto *grid = new ui::FlexGrid(parent);
    grid->setObjectName(name);
    grid->setFixedRows(0);
    grid->setFixedCols(0);
    grid->setCols(2);
    grid->setRows(0);
    grid->setMinimumSize(7725 / TwipsPerPixel, heightTwips / TwipsPerPixel);
    return grid;
}

// A horizontal rule under a section's heading.
QFrame *businessRule(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *businessPicture(const QString &name, QStyle::StandardPixmap picture, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setPixmap(ui::standardIcon(picture).pixmap(48, 48));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

} // namespace

// The value outlives the window, so it can be asked for after the window has closed.
qint32 frmBusiness::lastProgramId()
{
    return chosenProgram;
}

// Sets the program whose start gives the default week when the window next loads. The list does
// not follow it, and cboProgram_Click overwrites it as soon as a program is selected there.
void frmBusiness::setLastProgramId(qint32 programId)
{
    chosenProgram = programId;
}

// Builds the controls, then the layouts, then the connections. No figures are read here; that
// waits for onLoad.
frmBusiness::frmBusiness()
{
    setObjectName(QStringLiteral("frmBusiness"));
    setCaption(QStringLiteral("Business Overview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    Image1 = businessPicture(QStringLiteral("Image1"), QStyle::SP_FileDialogInfoView, this);
    Image2 = businessPicture(QStringLiteral("Image2"), QStyle::SP_FileDialogDetailedView, this);
    Label2 = ui::headingLabel(QStringLiteral("Business Overview"), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    cboProgram->setEditable(false);
    cboProgram->setMinimumWidth(6135 / TwipsPerPixel);
    lblField = ui::boxLabel(QStringLiteral("Select Program:"), cboProgram, this);
    lblField->setObjectName(QStringLiteral("lblField"));

    Label5 = ui::sectionLabel(QStringLiteral("Program Summary"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    grdStats = businessGrid(QStringLiteral("grdStats"), 2775, this);
    Label1 = ui::sectionLabel(QStringLiteral("Weekly Summary"), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    txtFrom = businessBox(QStringLiteral("txtFrom"), this);
    txtTo = businessBox(QStringLiteral("txtTo"), this);
    txtSession = businessBox(QStringLiteral("txtSession"), this);
    txtSessionTo = businessBox(QStringLiteral("txtSessionTo"), this);
    const QList<QPair<QString, QLineEdit *>> captions = {{QStringLiteral("Date From:"), txtFrom},
                                                         {QStringLiteral(" To:"), txtTo},
                                                         {QStringLiteral("Session From:"), txtSession},
                                                         {QStringLiteral(" To:"), txtSessionTo}};
    // The position in captions becomes the index in Label7, and the layout below places the labels
    // by that index, so the order here and the indices there must change together.
    for (int i = 0; i < captions.size(); ++i)
        Label7.add(i, ui::boxLabel(captions[i].first, captions[i].second, this));
    cmdShow = ui::namedButton(QStringLiteral("Show"), QStringLiteral("cmdShow"), this);
    grdStats2 = businessGrid(QStringLiteral("grdStats2"), 1695, this);

    auto *pictures = new QVBoxLayout;
    pictures->addWidget(Image1);
    pictures->addWidget(Image2);
    pictures->addStretch(1);

    auto *program = new QHBoxLayout;
    program->addWidget(lblField);
    program->addWidget(cboProgram, 1);

    auto *range = new QGridLayout;
    range->addWidget(Label7[0], 0, 0);
    range->addWidget(txtFrom, 0, 1);
    range->addWidget(Label7[1], 0, 2);
    range->addWidget(txtTo, 0, 3);
    range->addWidget(Label7[2], 1, 0);
    range->addWidget(txtSession, 1, 1);
    range->addWidget(Label7[3], 1, 2);
    range->addWidget(txtSessionTo, 1, 3);
    range->addWidget(cmdShow, 0, 4, 2, 1, Qt::AlignTop);
    // Column 5 holds nothing and takes the spare width, which keeps the boxes and the button
    // together on the left.
    range->setColumnStretch(5, 1);

    auto *content = new QVBoxLayout;
    content->addWidget(Label2);
    content->addLayout(program);
    content->addSpacing(8);
    content->addWidget(Label5);
    content->addWidget(businessRule(this));
    // When the window grows, the two grids share the extra height 3 to 2.
    content->addWidget(grdStats, 3);
    content->addSpacing(8);
    content->addWidget(Label1);
    content->addWidget(businessRule(this));
    content->addLayout(range);
    content->addWidget(grdStats2, 2);

    auto *all = new QHBoxLayout(this);
    all->addLayout(pictures);
    all->addLayout(content, 1);

    // QComboBox::activated is sent for the user's choice only, not for an index set in code, which
    // is why Load_Program_List calls cboProgram_Click itself.
    connect(cboProgram, &QComboBox::activated, this, [this] { cboProgram_Click(); });
    connect(cmdShow, &QPushButton::clicked, this, [this] { cmdShow_Click(); });
    connect(txtFrom, &QLineEdit::textChanged, this, [this] { txtFrom_Change(); });
    connect(txtTo, &QLineEdit::textChanged, this, [this] { txtTo_Change(); });
    // A filter is used because the focus event carries the reason for leaving the box, which
    // eventFilter needs to decide whether to check the date.
    txtFrom->installEventFilter(this);
    txtTo->installEventFilter(this);
}

// The order matters: the dates are written first, because selecting a program in Load_Program_List
// reads them from the boxes, and the date boxes are opened for typing last.
void frmBusiness::onLoad()
{
    core::PlaceOnMainWindow(this);
    grdStats->setColWidth(0, 5000);
    grdStats->setColWidth(1, 2500);
    grdStats2->setColWidth(0, 4800);
    grdStats2->setColWidth(1, 2700);

    QDateTime start = vb::zeroDate();
    try {
        // If the look-up fails, the start remains the zero date and the default week begins on
        // that date's weekday, so the window still opens with two valid dates.
        start = imodPrograms::GetProgramStartDate(chosenProgram);
    } catch (...) {
        tellFailure();
    }
    const businessweek::Week week =
        businessweek::DefaultWeek(start.date(), core::Now().date());
    // Writing the text also fires the change handlers, which empty the session boxes; the
    // program's selection below fills them again.
    txtFrom->setText(businessweek::DateText(week.first));
    txtTo->setText(businessweek::DateText(week.last));

    // While this is set, fillWeek keeps back its note that no week of the program lies in the
    // range. It is cleared after the catch, so a failure cannot leave it set.
    m_loading = true;
    try {
        Load_Program_List();
    } catch (...) {
        // The list as far as it was filled, and the choice it made.
    }
    m_loading = false;
    EnableDateBoxes();
}

// Selects the first program and shows its figures, then moves to the default program of the
// centre's settings if the list has it. The first choice therefore stands when the setting is
// null, names no listed program or cannot be read. With an empty list nothing is selected and both
// grids stay empty.
void frmBusiness::Load_Program_List()
{
    imodPrograms::FillProgramCombo(cboProgram, false);
    if (core::listCount(cboProgram) == 0)
        return;
    core::setListIndex(cboProgram, 0);
    cboProgram_Click();
    const QVariant wanted =
        Global::CentreSettings().Settings(int(CentreSettingIds::DefaultProgramName));
    // MatchFixedString compares the whole name without regard to case, so a setting that differs
    // only in capitals still finds its program.
    const int at = cboProgram->findText(wanted.toString(), Qt::MatchFixedString);
    if (wanted.isNull() || at < 0 || at == core::listIndex(cboProgram))
        return;
    core::setListIndex(cboProgram, at);
    cboProgram_Click();
}

void frmBusiness::EnableDateBoxes()
{
    // The base colour comes from the application's palette, since the box's own was replaced by
    // the blue in businessBox.
    for (QLineEdit *box : {txtFrom, txtTo}) {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
        box->setPalette(palette);
        box->setReadOnly(false);
    }
}

bool frmBusiness::programChosen() const
{
    return core::listIndex(cboProgram) >= 0;
}

// Takes over the selected program and refreshes everything that depends on it. The grids are
// emptied before anything that can fail, so after an error they do not show another program's
// figures.
void frmBusiness::cboProgram_Click()
{
    const int index = core::listIndex(cboProgram);
    if (index < 0)
        return;
    chosenProgram = core::listItemData(cboProgram, index);
    // The figures shown belong to the program chosen before.
    grdStats->setRows(0);
    grdStats2->setRows(0);
    try {
        // The session numbers belong to the program as well as to the dates, so both are worked
        // out again even though the dates have not changed.
        checkDate(txtFrom, txtSession, m_dateFrom, m_sessionFrom,
                  QStringLiteral("The start date you entered is invalid. Please try again."));
        checkDate(txtTo, txtSessionTo, m_dateTo, m_sessionTo,
                  QStringLiteral("The end date you entered is invalid. Please try again."));
        imodStatistics::FillProgramStats(chosenProgram, grdStats);
        fillWeek();
    } catch (...) {
        tellFailure();
    }
}

// A filled session box means that checkDate has already accepted the date, for example when the
// box lost the focus, so only an empty one is checked here. The first refusal ends the method,
// which gives one message at a time and leaves the second grid as it was.
void frmBusiness::cmdShow_Click()
{
    try {
        if (txtSession->text().isEmpty() &&
            !checkDate(txtFrom, txtSession, m_dateFrom, m_sessionFrom,
                       QStringLiteral("The start date you entered is invalid. Please try again.")))
            return;
        if (txtSessionTo->text().isEmpty() &&
            !checkDate(txtTo, txtSessionTo, m_dateTo, m_sessionTo,
                       QStringLiteral("The end date you entered is invalid. Please try again.")))
            return;
        fillWeek();
    } catch (...) {
        tellFailure();
    }
}

// The number shown belonged to the old text. Emptying it also tells cmdShow_Click that the new
// text still needs its check.
void frmBusiness::txtFrom_Change()
{
    txtSession->clear();
}

void frmBusiness::txtTo_Change()
{
    txtSessionTo->clear();
}

// Updates the stored date and the session beside it. The figures stay as they are until Show is
// pressed or a program is chosen.
void frmBusiness::txtFrom_LostFocus()
{
    try {
        checkDate(txtFrom, txtSession, m_dateFrom, m_sessionFrom,
                  QStringLiteral("The start date you entered is invalid. Please try again."));
    } catch (...) {
        tellFailure();
    }
}

void frmBusiness::txtTo_LostFocus()
{
    try {
        checkDate(txtTo, txtSessionTo, m_dateTo, m_sessionTo,
                  QStringLiteral("The end date you entered is invalid. Please try again."));
    } catch (...) {
        tellFailure();
    }
}

// Gives false only for text that is no date; day and session then keep their earlier values. With
// no program selected the date is stored and the session left alone. The date is stored before the
// session look-up, which can raise an error, so callers catch it.
bool frmBusiness::checkDate(QLineEdit *box, QLineEdit *sessionBox, QDate &day, int &session,
                            const QString &refusal)
{
    const std::optional<QDate> typed = businessweek::ReadDate(box->text(), core::Now().date());
    if (!typed) {
        // The message and the focus put back would leave the other box in turn:
        // its check waits.
        m_checking = true;
        ui::Dialogs::msgBox(refusal, ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Oops!"));
        imodVista::SafeSetFocus(box);
        m_checking = false;
        return false;
    }
    day = *typed;
    if (!programChosen())
        return true;
    const int index = core::listIndex(cboProgram);
    // A day outside the program gives 0, which is written as "0". The box is then not empty, so
    // the date counts as checked.
    session = businessweek::SessionOfDay(core::listItemData(cboProgram, index), day);
    sessionBox->setText(QString::number(session));
    return true;
}

// Fills the second grid for the selected program and the stored dates. Without a program, or with
// the dates the wrong way round, the grid is emptied, so no figures stand beside a range they do
// not belong to.
void frmBusiness::fillWeek()
{
    if (!programChosen()) {
        grdStats2->setRows(0);
        return;
    }
    // Equal dates pass and give a range of a single day.
    if (m_dateTo < m_dateFrom) {
        grdStats2->setRows(0);
        ui::Dialogs::msgBox(
            QStringLiteral("The end date you entered is before the start date. Please try again."),
            ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Oops!"));
        return;
    }
    // Attendance and catch-ups are counted over the program's weeks within the dates
    // only: a date before its first week or after its last has no session of its own.
    const qint32 programId = core::listItemData(cboProgram, core::listIndex(cboProgram));
    // The sessions are worked out from the range rather than taken from the session boxes, where a
    // day outside the program is 0. If the range starts two weeks before the program, the first
    // box shows 0 but the count starts at session 1.
    const std::optional<businessweek::Sessions> sessions =
        businessweek::SessionsInRange(programId, m_dateFrom, m_dateTo);
    // Without sessions, 1 to 0 is passed, a range that contains none, while the dates still go in
    // whole for the money received.
    imodStatistics::FillProgramPeriodStats(programId, sessions ? sessions->first : 1,
                                           sessions ? sessions->last : 0, m_dateFrom, m_dateTo,
                                           grdStats2);
    // Told when the user chose the dates or the program; while the window opens, a default
    // week outside the program shows 0 in the session boxes and "-" in the attendance lines.
    if (!sessions && !m_loading)
        ui::Dialogs::msgBox(QStringLiteral("No week of the program lies between the dates you "
                                           "entered: only the money received is counted."),
                            ui::vbInformation | ui::vbOKOnly, QStringLiteral("Business Overview"));
}

// Called from within catch blocks, where the error is still the current one. It is read first,
// before the pointer is reset and the message opens.
void frmBusiness::tellFailure()
{
    const core::ErrorInfo error = core::currentError();
    ui::Hourglass::reset();
    ui::Dialogs::msgBox(QStringLiteral("The figures could not be read. (Err#") +
                            QString::number(error.number) + QStringLiteral(" - ") +
                            error.description + QLatin1Char(')'),
                        ui::vbExclamation, QStringLiteral("Oops!"));
}

bool frmBusiness::eventFilter(QObject *watched, QEvent *event)
{
    // Focus lost while checkDate shows its refusal is passed over, otherwise one wrong date could
    // set off the check of the other box.
    if (event->type() == QEvent::FocusOut && !m_checking) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Only the user leaves the box: another window taking the focus, or the
        // window closing, leaves the box being edited as it is.
        if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
            reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason) {
            if (watched == txtFrom)
                txtFrom_LostFocus();
            else if (watched == txtTo)
                txtTo_LostFocus();
        }
    }
    // The event is only observed here; it goes on to the base class in every case, whose answer
    // decides whether the box receives it.
    return ui::Form::eventFilter(watched, event);
}
