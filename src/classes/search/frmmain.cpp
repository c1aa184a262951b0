/*
 * Builds the class search window, loads its lists and settings step by step, and turns each change
 * of a filter into a search. The nine filters and the vacancies box all lead to chkSpots_Click,
 * which starts the timer of the loading window; the search itself then runs through
 * CheckBeforeFill, once the window has been activated. Three layouts (simple, advanced, class
 * group) share one set of controls by showing, hiding and moving them. The bottom bar opens other
 * windows, directly or by way of the password window when the user lacks the permission.
 */
#include "frmmain.h"

#include "access/permissions.h"
#include "classes/classsearch.h"
#include "classes/searchlists.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/modregistryapis.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/timer.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/error.h"
#include "reports/documents/gridreport.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QResizeEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace {

using ui::twipsToPixels;

const QString kOops = QStringLiteral("Oops!");

// Error 13 with the description "Type mismatch" reads "Err#13 - Type mismatch.", the full stop
// being added here.
QString errText(const core::ErrorInfo &e)
{
    return QStringLiteral("Err#") + QString::number(e.number) + QStringLiteral(" - ") +
           e.description + QStringLiteral(".");
}

QString shortApp()
{
    return Global::CentreSettings().ShortAppName();
}

QComboBox *newCombo(const char *name, bool sorted, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    // The width follows the minimum length set below and not the longest entry, so a long name
    // from the data file cannot push the filter columns apart.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    // Set while the list is still empty, so that entries take their sorted place as they are
    // added. The day and time filters are made unsorted and keep the order in which they are
    // filled.
    if (sorted)
        core::setListSorted(c, true);
    return c;
}

QLabel *newLabel(const char *name, const char *text, QWidget *parent)
{
    auto *l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QFrame *newRule(const char *name, QWidget *parent)
{
    auto *r = new QFrame(parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setFixedHeight(1);
    // A plain child widget does not paint its background by itself; without this the coloured line
    // would not be seen.
    r->setAutoFillBackground(true);
    QPalette p = r->palette();
    p.setColor(QPalette::Window, QColor(0, 0, 128));
    r->setPalette(p);
    return r;
}

// The selected entry's index, -1 when none.
int selected(const QComboBox *c)
{
    return c->currentIndex();
}

} // namespace

// Creates the controls first, then the layout, and connects the signals last. Nothing is read for
// the filter lists here: they stay empty until onLoad fills them.
Main::Main()
{
    setObjectName(QStringLiteral("Main"));
    setCaption(QStringLiteral("Class Search"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(214, 223, 247));
    setPalette(pal);

    // The coloured band down the left edge stands behind the logo.
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette band = Shape1->palette();
    band.setColor(QPalette::Window, QColor(107, 134, 222));
    Shape1->setPalette(band);

    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Class Search"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Image3 = new QLabel(this);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setFixedSize(twipsToPixels(2730), twipsToPixels(600));
    Image3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Label7 = ui::sectionLabel(QStringLiteral("Search Criteria"), this);
    Label7->setObjectName(QStringLiteral("Label7"));
    // A QLabel has no clicked signal, so each link is watched by this window's eventFilter, which
    // tells the four apart by their pointers. A further link needs a branch there as well.
    auto link = [this](const char *name, const char *text) {
        QLabel *l = newLabel(name, text, this);
        QFont f = l->font();
        f.setPointSizeF(6.75);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        l->setPalette(p);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    lblSimpleSrch = link("lblSimpleSrch", "Simple");
    lblClassGroupSrch = link("lblClassGroupSrch", "Class Group");
    lblAdvancedSrch = link("lblAdvancedSrch", "Advanced");
    lblReset = link("lblReset", "Reset");
    Line2 = newRule("Line2", this);

    Label1 = newLabel("Label1", "Select Program:", this);
    cboProgram = newCombo("cboProgram", true, this);
    Label3 = newLabel("Label3", "Select Day:", this);
    cboDay = newCombo("cboDay", false, this);
    Label5 = newLabel("Label5", "Select Class Group:", this);
    cboLevel = newCombo("cboLevel", true, this);
    Label6 = newLabel("Label6", "Select Instructor:", this);
    cboInstructor = newCombo("cboInstructor", true, this);
    // The second and third class group filters belong to the class group layout alone and start
    // hidden.
    cboLevel2 = newCombo("cboLevel2", true, this);
    cboLevel2->hide();
    Label9 = newLabel("Label9", "Select Location:", this);
    cboLevel3 = newCombo("cboLevel3", true, this);
    cboLevel3->hide();
    Label8 = newLabel("Label8", "Show Classes:", this);
    cboAMPM = newCombo("cboAMPM", false, this);
    Label11 = newLabel("Label11", "Select Location:", this);
    Label11->hide();
    cboPoolArea = newCombo("cboPoolArea", true, this);
    Label10 = newLabel("Label10", "Select Activity:", this);
    Label10->hide();
    cboActivity = newCombo("cboActivity", true, this);
    cboActivity->hide();
    // Each caption names the filter beside it for a screen reader; the search modes move the
    // two captions whose filter changes with them.
    Label1->setBuddy(cboProgram);
    Label3->setBuddy(cboDay);
    Label5->setBuddy(cboLevel);
    Label6->setBuddy(cboInstructor);
    Label9->setBuddy(cboPoolArea);
    Label8->setBuddy(cboAMPM);
    Label11->setBuddy(cboPoolArea);
    Label10->setBuddy(cboActivity);

    chkSpots = new QCheckBox(QStringLiteral("Only show classes with vacancies"), this);
    chkSpots->setObjectName(QStringLiteral("chkSpots"));
    lblSR = ui::sectionLabel(QStringLiteral("Search Results"), this);
    lblSR->setObjectName(QStringLiteral("lblSR"));
    cmdReportView = ui::pictureButton(QStyle::SP_FileDialogDetailedView,
                                      QStringLiteral("cmdReportView"),
                                      QStringLiteral("View or Print"), this);
    cmdReportView->setFixedSize(twipsToPixels(405), twipsToPixels(315));
    Label4 = newLabel("Label4", "", this);
    // The summary holds names from the data file: shown as written, never as markup.
    Label4->setTextFormat(Qt::PlainText);
    Label4->setWordWrap(true); // a long summary takes a second line rather than being cut
    Line1 = newRule("Line1", this);
    grd = new ui::FlexGrid(this);
    grd->setObjectName(QStringLiteral("grd"));

    // Parent of the four bar buttons, so that the layout can centre them as one block.
    fraBottomButtons = new QFrame(this);
    fraBottomButtons->setObjectName(QStringLiteral("fraBottomButtons"));
    fraBottomButtons->setFrameShape(QFrame::NoFrame);
    auto barButton = [this](const char *name, const char *caption, const char *tip,
                            QStyle::StandardPixmap icon) {
        QPushButton *b =
            ui::namedButton(QString::fromLatin1(caption), QString::fromLatin1(name), fraBottomButtons);
        b->setToolTip(QString::fromLatin1(tip));
        b->setIcon(ui::standardIcon(icon));
        b->setMinimumHeight(twipsToPixels(435));
        return b;
    };
    cmdSStudent = barButton("cmdSStudent", "Search Students",
                            "Search for students and view or edit their details",
                            QStyle::SP_FileDialogContentsView);
    cmdOneOff = barButton("cmdOneOff", "One-Off Enrolments",
                          "Go to the One-Off Enrolments centre to view or edit non-recurring lessons",
                          QStyle::SP_FileDialogNewFolder);
    cmdMultPay = barButton("cmdMultPay", "Receive Payments", "Process payments of class fees",
                           QStyle::SP_DialogApplyButton);
    Command1 = barButton("Command1", "Student Quick Launch",
                         "Quickly access student information and mark attendance.",
                         QStyle::SP_MediaPlay);
    auto *bar = new QHBoxLayout(fraBottomButtons);
    bar->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {cmdSStudent, cmdOneOff, cmdMultPay, Command1})
        bar->addWidget(b);

    // Layout: the logo beside everything else; the filter rows in a grid whose
    // right column moves with the width.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(twipsToPixels(195), twipsToPixels(120), twipsToPixels(285),
                              twipsToPixels(200));
    auto *logoColumn = new QVBoxLayout;
    logoColumn->addWidget(Image1);
    logoColumn->addStretch(1);
    outer->addLayout(logoColumn);
    outer->addSpacing(twipsToPixels(60));
    auto *main = new QVBoxLayout;
    outer->addLayout(main, 1);

    auto *head = new QHBoxLayout;
    head->addWidget(Label2);
    head->addStretch(1);
    head->addWidget(Image3);
    main->addLayout(head);
    auto *criteria = new QHBoxLayout;
    criteria->addWidget(Label7);
    criteria->addStretch(1);
    for (QLabel *l : {lblSimpleSrch, lblClassGroupSrch, lblAdvancedSrch, lblReset})
        criteria->addWidget(l);
    main->addLayout(criteria);
    main->addWidget(Line2);

    m_filters = new QGridLayout;
    // Columns 0 and 2 hold the captions at a minimum width; columns 1 and 3 hold the filters and
    // share the width that is left.
    m_filters->setColumnMinimumWidth(0, twipsToPixels(1560));
    m_filters->setColumnMinimumWidth(2, twipsToPixels(1560));
    m_filters->setColumnStretch(1, 1);
    m_filters->setColumnStretch(3, 1);
    m_filters->setHorizontalSpacing(twipsToPixels(225));
    m_filters->addWidget(Label1, 0, 0);
    m_filters->addWidget(cboProgram, 0, 1);
    m_filters->addWidget(Label3, 0, 2);
    m_filters->addWidget(cboDay, 0, 3);
    m_filters->addWidget(Label5, 1, 0);
    m_filters->addWidget(cboLevel, 1, 1);
    m_filters->addWidget(Label6, 1, 2);
    m_filters->addWidget(cboInstructor, 1, 3);
    // Same cell as cboInstructor: each layout shows one of the two and hides the other.
    m_filters->addWidget(cboLevel2, 1, 3);
    m_filters->addWidget(Label9, 2, 0);
    m_filters->addWidget(cboLevel3, 2, 1);
    m_filters->addWidget(Label8, 2, 2);
    m_filters->addWidget(cboAMPM, 2, 3);
    m_filters->addWidget(Label11, 3, 0);
    // Starts in the cell of cboLevel3, which is hidden at first. placePoolArea moves it to row 3
    // when the class group layout needs that cell.
    m_filters->addWidget(cboPoolArea, 2, 1);
    m_filters->addWidget(Label10, 3, 2);
    m_filters->addWidget(cboActivity, 3, 3);
    main->addLayout(m_filters);

    auto *results = new QHBoxLayout;
    results->addWidget(lblSR);
    results->addStretch(1);
    results->addWidget(chkSpots);
    results->addWidget(cmdReportView);
    main->addLayout(results);
    main->addWidget(Label4);
    main->addWidget(Line1);
    main->addWidget(grd, 1);
    auto *barRow = new QHBoxLayout;
    barRow->addStretch(1);
    barRow->addWidget(fraBottomButtons);
    barRow->addStretch(1);
    main->addLayout(barRow);

    // currentIndexChanged also fires when code changes the entry, so filling a list or switching
    // the layout asks for a search too, not only a choice by the user.
    for (QComboBox *c : {cboProgram, cboLevel, cboLevel2, cboLevel3, cboDay, cboInstructor, cboAMPM,
                         cboPoolArea, cboActivity})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { chkSpots_Click(); });
    connect(chkSpots, &QCheckBox::stateChanged, this, [this] { chkSpots_Click(); });
    connect(cmdSStudent, &QPushButton::clicked, this, &Main::cmdSStudent_Click);
    connect(cmdOneOff, &QPushButton::clicked, this, &Main::cmdOneOff_Click);
    connect(cmdMultPay, &QPushButton::clicked, this, &Main::cmdMultPay_Click);
    connect(Command1, &QPushButton::clicked, this, &Main::Command1_Click);
    connect(cmdReportView, &QPushButton::clicked, this, &Main::cmdReportView_Click);
    connect(grd, &ui::FlexGrid::dblClick, this, &Main::grd_DblClick);

    // The designed size holds until the last step of onLoad replaces it, and remains in force if
    // that step fails.
    m_startSize = QSize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight));
    RefreshBarButtons();
}

// Runs one part of the load on its own: an error is shown and the following parts still get their
// turn. The step is run before this returns, so it may refer to local variables of onLoad.
void Main::loadStep(const std::function<void()> &step)
{
    // Closed meanwhile (the program answers between the steps): the rest of the load, which
    // would read the file and open the name bar again, is left.
    if (!isLoaded())
        return;
    try {
        step();
    } catch (...) {
        // Taken inside the catch block, while the exception is still the current one, and before
        // further calls are made.
        const core::ErrorInfo e = core::currentError();
        // The message may stay open for a long time; a read still held on the data file must not
        // last as long.
        Global::DbConnection().letHeldReadGo();
        ui::Dialogs::msgBox(QStringLiteral("There was an error loading up the class search screen.\r\n") +
                                errText(e) + QStringLiteral("\r\n") + shortApp() +
                                QStringLiteral(" will attempt to continue to load but some screen "
                                               "elements may not load correctly."),
                            ui::vbExclamation, QStringLiteral("Class Search Load Error"));
    }
    // Most steps read the file: over a slow link the program answers between them.
    ui::answerWhileWorking();
}

// The order matters. The layout is chosen before the lists are filled, the lists are read together
// while `reads` lives, and the size and position come last, when the controls have their content.
// Each loadStep may let the user close the window, after which the remaining steps do nothing.
void Main::onLoad()
{
    // 1. The centre's own heading picture, silently.
    LoadMainPicture();
    // 2. Where the window goes without a stored position: across the main
    // window's middle, 500 twips higher, never at a negative place.
    QPoint place;
    loadStep([&] {
        if (QMdiArea *area = ui::MdiHost::area()) {
            const QSize inner = area->viewport()->size();
            // Computed in twips, the unit in which the position is stored as well. Without an MDI
            // area `place` keeps its initial 0, 0.
            place = classsearch::DefaultPlace(
                QSize(ui::pixelsToTwips(inner.width()), ui::pixelsToTwips(inner.height())),
                QSize(DesignWidth, DesignHeight));
        }
    });
    // 3. The user name bar.
    loadStep([] {
        if (ui::Form *bar = ui::LoadWindowByName(QStringLiteral("frmNameBar"))) {
            bar->showForm();
            // Sized to its names and placed in its frame at once, not only when the main
            // window is next resized.
            ui::callByName(bar, QStringLiteral("Reload"));
        }
    });
    // 4. The centre's logo.
    loadStep([this] {
        const QString logo = os::Folders::file(Global::CentreSettings().DataFilesDirectory(),
                                               QStringLiteral("barlogo.bmp"));
        // 0 is the result on which the picture is loaded.
        if (imodGlobalSubs::CheckFileExists(logo) == 0) {
            const QPixmap picture(os::checkedPath(logo));
            // A file that cannot be read as a picture gives a null pixmap, and the label keeps
            // what NewLogoLabel gave it.
            if (!picture.isNull())
                Image1->setPixmap(picture.scaled(Image1->size(), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation));
        }
    });
    // 5. to 8. Layout, grid and lists, read under a few read locks over a slow link.
    loadStep([this] { SimpleOrComplexSearch(); });
    {
        // Lives until the end of this block, so the reads of all the steps in it fall within its
        // lifetime. It is an optional so that it can be made inside a step: if making it fails,
        // the error is reported and the lists are still read without it.
        std::optional<classsearch::LoadReads> reads;
        loadStep([&] { reads.emplace(); });
        loadStep([this] { Global::SetupClassSearchGrid(grd, this); });
        loadStep([this] {
            classsearch::ReadWhole({QStringLiteral("Days")},
                                   [this] { imodGlobalSubs::FillDayCombo(cboDay, true, 0); });
        });
        loadStep([this] { Load_Level_List(); });
        loadStep([this] { Load_Inst_List(); });
        loadStep([this] { Load_Program_List(); });
        loadStep([this] { Load_PoolArea_List(); });
        loadStep([this] { Load_Activity_List(); });
    }
    // Stands outside the block above because its entries come from TimeModes and the grouped reads
    // are no longer needed.
    loadStep([this] { Load_AMPM(); });
    // 9. The caption.
    loadStep([this] { setCaption(QStringLiteral("Class Search")); });
    // 10. Position and size as the user left them.
    loadStep([&] {
        // `place` and the designed size are the fallbacks handed over. The result is in twips and
        // is converted to pixels just below.
        const QRect stored =
            classsearch::StoredPlace(place, QSize(DesignWidth, DesignHeight));
        m_startPosition = QPoint(twipsToPixels(stored.x()), twipsToPixels(stored.y()));
        m_startSize = QSize(twipsToPixels(stored.width()), twipsToPixels(stored.height()));
        applyStoredGeometry();
    });
}

// Gives the window its size and, once it sits in a frame of its own, its position. While frame()
// is still the window itself only the size is set and m_placed stays false, so that showEvent
// tries again.
void Main::applyStoredGeometry()
{
    QWidget *f = frame();
    if (f == this) {
        resize(m_startSize);
        return;
    }
    // Never smaller than the design, nor than our fonts need to show every control whole.
    f->setMinimumSize(QSize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight))
                          .expandedTo(f->minimumSizeHint()));
    // A stored size smaller than the minimum is raised to it, in width and height separately.
    f->resize(m_startSize.expandedTo(f->minimumSize()));
    f->move(m_startPosition);
    m_placed = true;
}

void Main::showEvent(QShowEvent *event)
{
    ui::Form::showEvent(event);
    // Done when the window is shown in a frame and has not been placed yet. The filter on the
    // frame is what brings its resizing to Form_Resize.
    if (!m_placed && frame() != this) {
        applyStoredGeometry();
        frame()->installEventFilter(this);
    }
    // Showing brings the window to the front: it counts as its activation, so a
    // search asked for right after the showing runs.
    FormActivated = true;
}

void Main::resizeEvent(QResizeEvent *event)
{
    ui::Form::resizeEvent(event);
    // The band runs down the whole left edge, however the window is held.
    Shape1->setGeometry(0, 0, twipsToPixels(975), height() + twipsToPixels(1000));
    // The band is a sibling of the logo and has to stay below it.
    Shape1->lower();
}

// Looks at the registered windows again, so that the bar matches what can be opened now. From here
// on CheckBeforeFill lets searches through.
void Main::onActivate()
{
    FormActivated = true;
    RefreshBarButtons();
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblSimpleSrch)
            lblSimpleSrch_Click();
        else if (watched == lblAdvancedSrch)
            lblAdvancedSrch_Click();
        else if (watched == lblClassGroupSrch)
            lblClassGroupSrch_Click();
        else if (watched == lblReset)
            lblReset_Click();
    } else if ((event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) &&
               watched == frame() && watched != this) {
        // The event's type first: the frame's own events reach here while it is being
        // deleted too, when it is no longer the sub-window that frame() returns.
        Form_Resize();
    }
    // The event is passed on after the handling above, so labels and frame still react to it in
    // their usual way.
    return ui::Form::eventFilter(watched, event);
}

// Stores the frame's place in twips, the form in which onLoad asks for it again. Failing to store
// it must not keep the window open, so an error is dropped.
void Main::onUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onUnload(reason, cancel);
    const QWidget *f = frame();
    try {
        classsearch::SavePlace(QRect(ui::pixelsToTwips(f->x()), ui::pixelsToTwips(f->y()),
                                     ui::pixelsToTwips(f->width()), ui::pixelsToTwips(f->height())));
    } catch (...) {
    }
    // Set after the base class has had its say, so the window closes whatever was decided there.
    cancel = false;
}

void Main::Form_Resize()
{
    // Changing the state or size of the frame sends new events through eventFilter and back into
    // this method; the flag ends that circle at once.
    if (m_resizing)
        return;
    m_resizing = true;
    try {
        QWidget *f = frame();
        // A minimised or maximised frame is put back to its normal state before its size is
        // compared.
        if (f->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
            f->setWindowState(Qt::WindowNoState);
        // The larger of the designed size and the frame's own minimum, which applyStoredGeometry
        // may have raised to suit the fonts.
        const int minW = std::max(twipsToPixels(DesignWidth), f->minimumWidth());
        const int minH = std::max(twipsToPixels(DesignHeight), f->minimumHeight());
        if (f->width() < minW || f->height() < minH)
            f->resize(std::max(f->width(), minW), std::max(f->height(), minH));
        Global::ResizeClassSearchGrid(grd, this);
    } catch (...) {
    }
    // Stands after the catch so that an error cannot leave the flag set, which would switch off
    // all later resizing.
    m_resizing = false;
}

// The picture is optional: when the file is missing, unreadable or raises an error, Image3 stays
// empty and no message appears. That is why onLoad can call this outside loadStep.
void Main::LoadMainPicture()
{
    try {
        const QString file =
            os::Folders::file(imodVista::GetAppDataFolder(), QStringLiteral("main.gif"));
        if (!QFile::exists(file))
            return;
        const QPixmap picture(os::checkedPath(file));
        if (!picture.isNull())
            Image3->setPixmap(picture.scaled(Image3->size(), Qt::KeepAspectRatio,
                                             Qt::SmoothTransformation));
    } catch (...) {
    }
}

// --- The filter lists ---------------------------------------------------------

void Main::Load_Inst_List()
{
    // The function gives the entries; the three texts are the title, the message and the
    // consequence shown for an error. The location and activity lists below follow the same
    // pattern with a whole table as their source.
    classsearch::FillFilterList(cboInstructor, &classsearch::InstructorListTexts,
                                {QStringLiteral("Error loading instructor list"),
                                 QStringLiteral("There was an error when loading the instructor list."),
                                 QStringLiteral("The instructors may not display correctly.")});
}

void Main::Load_PoolArea_List()
{
    classsearch::FillFilterList(cboPoolArea,
                                [] {
                                    return classsearch::WholeTableTexts(
                                        QStringLiteral("PoolAreas"), classsearch::PoolAreaListSql);
                                },
                                {QStringLiteral("Error loading location list"),
                                 QStringLiteral("There was an error when loading the list of locations."),
                                 QStringLiteral("The locations may not display correctly.")});
}

void Main::Load_Activity_List()
{
    classsearch::FillFilterList(cboActivity,
                                [] {
                                    return classsearch::WholeTableTexts(
                                        QStringLiteral("Activities"), classsearch::ActivityListSql);
                                },
                                {QStringLiteral("Error loading activity list"),
                                 QStringLiteral("There was an error when loading the list of activities."),
                                 QStringLiteral("The list may not display correctly.")});
}

void Main::Load_Level_List()
{
    // The three class group filters are filled by one call, so they are given the same entries.
    classsearch::FillLevelLists({cboLevel, cboLevel2, cboLevel3});
}

void Main::Load_Program_List()
{
    classsearch::FillProgramList(cboProgram);
}

// Called when the loading window's timer fires; it searches with the filters as they stand at that
// moment, not as they stood when the change was made.
void Main::CheckBeforeFill()
{
    // Before the first showing, the filling of the lists already reports changes; those must not
    // start a search.
    if (!FormActivated)
        return;
    try {
        classsearch::SearchWithFiltersOf(this);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // Run from the loading window's timer, also while another window's reads are held
        // together: the box holds no read of the file.
        Global::DbConnection().letHeldReadGo();
        ui::Dialogs::msgBox(
            QStringLiteral("There was an error when preparing to fill the grid with search "
                           "results.\r\n") +
                errText(e) + QStringLiteral("\r\nThe search results may not display correctly."),
            ui::vbExclamation, QStringLiteral("Error loading search results"));
    }
}

// --- Searching after a change -------------------------------------------------

void Main::chkSpots_Click()
{
    // However many filters one operation changes, the loading window's timer
    // fires once, after the operation, and runs one search.
    try {
        // Despite its name this serves all the filters, the layouts and the reset. It does not
        // search itself. Without a loading window nothing happens, and an error is dropped, since
        // the call often comes from the middle of another operation.
        ui::Form *loading = ui::LoadWindowByName(QStringLiteral("frmLoading"));
        if (!loading)
            return;
        loading->showForm();
        // Enabling the timer several times in one operation is harmless to the result: it is the
        // same timer, and the search follows when it fires.
        if (auto *timer = loading->findChild<ui::Timer *>())
            timer->setEnabled(true);
    } catch (...) {
    }
}

// --- The bar -----------------------------------------------------------------

void Main::RefreshBarButtons()
{
    // A button whose target window is not registered is greyed out, since its click handler would
    // find nothing to open.
    cmdSStudent->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmFindStudent")));
    cmdOneOff->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmOOE")));
    cmdMultPay->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmPayments")));
    Command1->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmBarcode")));
}

namespace {

// Asks for another user's authority for one operation. The requester is handed over so that the
// operation can call back into it, and the text selects the registered operation, so it must match
// the registration letter for letter. The third argument, the extra information, is empty here.
void requestAuthorisation(ui::Form *requester, const QString &operation)
{
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(requester), operation, QString()});
}

// Does nothing when no window can be made under that name.
void showToFront(const char *window)
{
    if (ui::Form *f = ui::LoadWindowByName(QString::fromLatin1(window)))
        f->showForm();
}

} // namespace

void Main::cmdSStudent_Click()
{
    if (Global::CurrentUserRights().Permissions(33) == 1) {
        if (ui::Form *find = ui::LoadWindowByName(QStringLiteral("frmFindStudent"))) {
            find->showForm();
            // LoadUp works on a window that is already showing; the second showForm brings it to
            // the front again afterwards.
            ui::callByName(find, QStringLiteral("LoadUp"), {1, QString()});
            find->showForm();
        }
    } else {
        requestAuthorisation(this, QStringLiteral("Search Students"));
    }
}

void Main::cmdOneOff_Click()
{
    // Only a result of 1 opens the centre directly; with any other the password window decides.
    if (Global::CheckPermissionByName(Global::CurrentUserId, QStringLiteral("ViewOOE"), true) == 1)
        showToFront("frmOOE");
    else
        requestAuthorisation(this, QStringLiteral("Open OOE"));
}

void Main::cmdMultPay_Click()
{
    showToFront("frmPayments");
}

void Main::Command1_Click()
{
    if (Global::CurrentUserRights().Permissions(3) == 1)
        showToFront("frmBarcode");
    else
        requestAuthorisation(this, QStringLiteral("DDForm"));
}

void Main::cmdReportView_Click()
{
    grd->hide();
    try {
        // The summary holds names from the data file: escaped for the page.
        Global::ShowGridAsHtmlReport(grd, QStringLiteral("Class Search Results"),
                                     Label4->text().toHtmlEscaped());
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("There was an error when exporting the grid to a "
                                           "report.\r\n") +
                                errText(e),
                            ui::vbExclamation, QStringLiteral("Grid Export Error"));
    }
    // Placed after the catch, so the grid comes back whether or not the report could be made.
    grd->show();
}

// Opens the class of the chosen row for editing. A class that already has a window is brought to
// the front there, so the same class is not opened in two windows.
void Main::grd_DblClick()
{
    // Row 0 holds the headings and has no class.
    if (grd->rowSel() == 0)
        return;
    ui::Hourglass::show();
    try {
        // Column 0 holds the ClassID as text. The search for an open window uses that text as it
        // is; the number is needed only for a new window.
        const QString id = grd->textMatrix(grd->gridRow(), 0);
        if (ui::Form *open = ui::Forms::findByRecord(QStringLiteral("frmViewClass"), id)) {
            open->showForm();
            ui::Hourglass::reset();
            return;
        }
        bool ok = false;
        const qint32 classId = id.toInt(&ok);
        // Thrown to reach the catch block below, which reports it like any other error of the
        // opening.
        if (!ok)
            throw vb::Error(13); // Type mismatch
        if (ui::Form *view = ui::CreateWindowByName(QStringLiteral("frmViewClass"))) {
            view->showForm();
            // The mode is set before LoadOps is called, so that it is in place while the class
            // loads.
            view->setProperty("ViewClassMode", QStringLiteral("Edit"));
            ui::callByName(view, QStringLiteral("LoadOps"), {classId});
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // The pointer is put back before the message appears, or the user would answer it under an
        // hourglass. Each way out of this method after the hourglass is shown resets it.
        ui::Hourglass::reset();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when preparing to load the class.\r\n"
                                           "Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") + e.description +
                                QStringLiteral("\r\nThe class could not be displayed."),
                            ui::vbExclamation, QStringLiteral("Error"));
        return;
    }
    ui::Hourglass::reset();
}

// --- The three layouts --------------------------------------------------------

void Main::SimpleOrComplexSearch()
{
    // Chooses the layout to start with. It runs before the lists are filled, when the filters have
    // no entry selected, so the switch finds nothing to reset and asks for no search.
    try {
        const QVariant v = Global::CentreSettings().Settings(int(CentreSettingIds::SimpleSearch));
        bool ok = false;
        const int value = v.toInt(&ok);
        // Exactly 1 selects the simple layout; null, text that is no number and any other value
        // give the advanced one.
        if (!v.isNull() && ok && value == 1)
            lblSimpleSrch_Click();
        else
            lblAdvancedSrch_Click();
    } catch (...) {
        // The setting could not be read or the layout failed: the simple layout is tried as the
        // last resort, without a message.
        try {
            lblSimpleSrch_Click();
        } catch (...) {
        }
    }
}

// Row 2 puts the location filter beside Label9, for the simple and advanced layouts. Row 3 puts it
// beside Label11, for the class group layout, where cboLevel3 takes the cell in row 2.
void Main::placePoolArea(int row)
{
    m_filters->removeWidget(cboPoolArea);
    m_filters->addWidget(cboPoolArea, row, 1);
}

// To be called from a catch block only, since it asks for the error being handled at that moment.
void Main::showSwitchError()
{
    const core::ErrorInfo e = core::currentError();
    ui::Dialogs::msgBox(QStringLiteral("An error occurred when switching search modes.\r\n") +
                            errText(e) + QStringLiteral("\r\n") + shortApp() +
                            QStringLiteral(" will attempt to continue but the class search screen "
                                           "may not display correctly."),
                        ui::vbExclamation, kOops);
}

// Puts filters that a layout gives up back to their first entry, so that none of them goes on
// limiting the search out of sight. Index 0 and -1 (no entry) both count as unchanged: indexes 2,
// 0 and -1 reset all three and ask for a search, 0 and -1 alone do nothing.
void Main::resetToFirstEntries(const QList<QComboBox *> &filters)
{
    // Only a filter away from its first entry makes the switch search again.
    if (std::none_of(filters.begin(), filters.end(), [](QComboBox *c) { return selected(c) > 0; }))
        return;
    for (QComboBox *c : filters)
        imodGlobalSubs::SetComboIndex(c, 0);
    chkSpots_Click();
}

// Shows program, day, class group and instructor only. Captions and buddies are set back as well,
// because the class group layout gives Label6 and Label9 other texts and filters.
void Main::lblSimpleSrch_Click()
{
    Label8->hide();
    Label9->hide();
    Label3->setText(QStringLiteral("Select Day:"));
    Label6->setText(QStringLiteral("Select Instructor:"));
    Label6->setBuddy(cboInstructor);
    Label8->setText(QStringLiteral("Show Classes:"));
    Label9->setText(QStringLiteral("Select Location:"));
    Label9->setBuddy(cboPoolArea);
    cboDay->show();
    cboInstructor->show();
    for (QWidget *w : std::initializer_list<QWidget *>{cboLevel2, cboLevel3, cboPoolArea, cboActivity,
                                                       cboAMPM, Label10, Label11})
        w->hide();
    placePoolArea(2);
    Label7->setText(QStringLiteral("Search Criteria - Simple Search"));
    // All the filters hidden above are reset, so a location chosen in the advanced layout does not
    // survive the change.
    resetToFirstEntries({cboAMPM, cboPoolArea, cboLevel2, cboLevel3, cboActivity});
}

// The simple layout plus location and time of day. Those two filters keep their entries, as this
// layout shows them; only the activity and the two extra class groups are given up.
void Main::lblAdvancedSrch_Click()
{
    try {
        Label3->setText(QStringLiteral("Select Day:"));
        Label3->show();
        Label6->setText(QStringLiteral("Select Instructor:"));
        Label6->setBuddy(cboInstructor);
        Label6->show();
        Label8->setText(QStringLiteral("Show Classes:"));
        Label8->show();
        Label9->setText(QStringLiteral("Select Location:"));
        Label9->setBuddy(cboPoolArea);
        Label9->show();
        for (QWidget *w :
             std::initializer_list<QWidget *>{Label10, Label11, cboActivity, cboLevel2, cboLevel3})
            w->hide();
        placePoolArea(2);
        cboPoolArea->show();
        cboAMPM->show();
        Label7->setText(QStringLiteral("Search Criteria - Advanced Search"));
        cboDay->show();
        cboInstructor->show();
        // If either filter really changes here, its signal already asks for the search. By the
        // time of the call below both are at their first entry, so there the activity alone
        // decides.
        imodGlobalSubs::SetComboIndex(cboLevel2, 0);
        imodGlobalSubs::SetComboIndex(cboLevel3, 0);
        resetToFirstEntries({cboActivity, cboLevel2, cboLevel3});
    } catch (...) {
        showSwitchError();
    }
}

// Lets up to three class groups be searched together: cboLevel2 takes the place of the instructor
// and cboLevel3 that of the location, which moves down a row.
void Main::lblClassGroupSrch_Click()
{
    try {
        // Counted before any control is touched, so an error here leaves the earlier layout as it
        // was. One activity and three locations show the extra row with both filters; one of each
        // hides it, as there would be nothing to choose between.
        const bool extraRow = Global::CountActivities() >= 2 || Global::CountPoolAreas() >= 2;
        Label10->setVisible(extraRow);
        Label11->setVisible(extraRow);
        placePoolArea(3);
        cboPoolArea->setVisible(extraRow);
        cboActivity->setVisible(extraRow);
        Label3->setText(QStringLiteral("Select Day:"));
        Label3->show();
        Label6->setText(QStringLiteral("Select Class Group:"));
        Label6->setBuddy(cboLevel2);
        Label6->show();
        Label8->setText(QStringLiteral("Show Classes:"));
        Label8->show();
        Label9->setText(QStringLiteral("Select Class Group:"));
        Label9->setBuddy(cboLevel3);
        Label9->show();
        cboDay->show();
        cboInstructor->hide();
        cboAMPM->show();
        Label7->setText(QStringLiteral("Search Criteria - Multiple Class Group Search"));
        cboLevel->show();
        cboLevel2->show();
        cboLevel3->show();
        // Location and "Show Classes" go back to their first entries with the
        // instructor, although this layout still shows them.
        resetToFirstEntries({cboPoolArea, cboInstructor, cboAMPM});
    } catch (...) {
        showSwitchError();
    }
}

void Main::lblReset_Click()
{
    // Guards each part separately, so one filter that cannot be reset does not keep the others
    // from it.
    auto step = [](const std::function<void()> &f) {
        try {
            f();
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(QStringLiteral("There was an error when resetting the search.\r\n") +
                                    errText(e) + QStringLiteral("\r\n") + shortApp() +
                                    QStringLiteral(" will attempt to continue but the class search "
                                                   "screen may not display correctly."),
                                ui::vbExclamation, QStringLiteral("Reset Error"));
        }
    };
    for (QComboBox *c :
         {cboDay, cboLevel, cboInstructor, cboPoolArea, cboAMPM, cboLevel2, cboLevel3})
        step([c] { imodGlobalSubs::SetComboIndex(c, 0); });
    step([this] { chkSpots->setCheckState(Qt::Unchecked); });
    // Asked for in any case, so Reset searches again even when every filter already stood at its
    // first entry, unlike a switch of layout.
    step([this] { chkSpots_Click(); });
}

// Entries are added without clearing the list first, so this is meant to run once for a window.
// The list is unsorted and keeps the order of TimeModes, whose first entry becomes the starting
// choice.
void Main::Load_AMPM()
{
    try {
        for (const QString &mode : classsearch::TimeModes())
            core::listAddItem(cboAMPM, mode);
        imodGlobalSubs::SetComboIndex(cboAMPM, 0);
    } catch (...) {
    }
}
