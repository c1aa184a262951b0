/*
 * Lists students, employees or families and opens the chosen record or a new one. LoadUp sets the
 * mode, whose row in the kinds table gives the words, the right and the window name, then starts
 * Load_Students. The list is filled in pieces: a first batch at once, the rest from zero timers.
 * m_pieces is set while a fill is unfinished, and m_fill tells a timer whether its fill is still
 * the current one. cmdNext_Click completes the fill when nothing is chosen yet, and
 * cmdAddStudent_Click checks the right before it opens an empty record.
 */
#include "frmfindstudent.h"

#include "access/permissions.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "students/details/frmstudentdetails.h"
#include "students/imodstudents.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs f and drops whatever it throws, so that one failed step does not stop the next. A variable
// that f sets needs a usable value beforehand, as it keeps that value on failure.
template <class F> void step(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// The right to add a person of each kind, and the window that takes the new one.
struct KindRule
{
    const char *kind;
    const char *plural;
    int addRight;           // flag of the Users table
    bool rightOfWindowUser; // checked for the window's user, else the signed-in user
    const char *recordWindow;
    const char *newText; // for the authorisation window
};
// Read as kinds[m_mode - 1], so the rows must stay in the order of the mode values, the first row
// belonging to mode 1.
const KindRule kinds[] = {
    {"Student", "Students", 4, false, "frmStudentDetails", "New Student"},
    {"Employee", "Employees", 7, false, "frmEmpDetails", "New Employee"},
    {"Family", "Families", 13, true, "frmFamDetails", "New Family"},
};

// What Load_Students reads before it returns: a screenful and more; the rest comes behind.
constexpr int ItemsAtOnce = 100;

} // namespace

// Defaulted here, where the includes give the full PersonPieces type that m_pieces needs to
// destroy its object.
frmFindStudent::~frmFindStudent() = default;

frmFindStudent::frmFindStudent()
{
    setObjectName(QStringLiteral("frmFindStudent"));
    setCaption(QStringLiteral("Lookup Student Details"));
    setMdiChild(false);

    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Lookup Student Details"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbo = new ui::SimpleCombo(this);
    cbo->setObjectName(QStringLiteral("cbo"));
    ui::markNotSavedAsText({cbo});
    Label5 = ui::boxLabel(QStringLiteral("Choose a Student from the list:"), cbo, this);
    Label5->setObjectName(QStringLiteral("Label5"));
    optLF = new QRadioButton(QStringLiteral("Smith, John"), this);
    optLF->setObjectName(QStringLiteral("optLF"));
    optLF->setChecked(true);
    optFL = new QRadioButton(QStringLiteral("John Smith"), this);
    optFL->setObjectName(QStringLiteral("optFL"));
    lblStatus = new QLabel(QStringLiteral("Searching"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    cmdNext = ui::namedButton(QStringLiteral("Open"), QStringLiteral("cmdNext"), this);
    cmdAddStudent =
        ui::namedButton(QStringLiteral("New Student"), QStringLiteral("cmdAddStudent"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(Label2, 1);
    auto *order = new QHBoxLayout;
    order->addWidget(optLF);
    order->addWidget(optFL);
    order->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddStudent);
    buttons->addStretch(1);
    buttons->addWidget(cmdNext);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(Label5);
    all->addWidget(cbo, 1);
    all->addLayout(order);
    all->addWidget(lblStatus);
    all->addLayout(buttons);
    setTabOrder(cbo, optLF);
    resize(420, 520);

    setDefaultButton(cmdNext);
    setCancelButton(cmdClose);
    // clicked comes from the pressed button alone. toggled would come from both when the choice
    // changes, and would load the list twice.
    connect(optLF, &QRadioButton::clicked, this, &frmFindStudent::Load_Students);
    connect(optFL, &QRadioButton::clicked, this, &frmFindStudent::Load_Students);
    connect(cmdNext, &QPushButton::clicked, this, &frmFindStudent::cmdNext_Click);
    connect(cmdAddStudent, &QPushButton::clicked, this, &frmFindStudent::cmdAddStudent_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmFindStudent::cmdClose_Click);
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this,
            &frmFindStudent::cmdNext_Click);
}

void frmFindStudent::onLoad()
{
    // Placement and logo may each fail without keeping the buttons from being set below.
    step([this] { core::PlaceOnMainWindow(this); });
    step([this] { core::ShowClassSearchLogo(Image1); });
    refreshEntryPoints();
}

// The mode is tested before kinds is indexed, so having no mode never reads the table. Students
// need no registration check because their window class is created directly.
void frmFindStudent::refreshEntryPoints()
{
    // Employee and family records come with their own windows.
    const bool open = m_mode == Students ||
                      (m_mode > Students &&
                       ui::IsWindowRegistered(QString::fromLatin1(kinds[m_mode - 1].recordWindow)));
    // With no mode set both buttons stay enabled, but their handlers return at once.
    cmdNext->setEnabled(open || m_mode == NoMode);
    cmdAddStudent->setEnabled(open || m_mode == NoMode);
}

void frmFindStudent::LoadUp(int intMode, const QString &UserID)
{
    // Set before the mode is checked: a mode out of range still changes the user, but leaves the
    // mode and the list as they were.
    m_user = UserID.isEmpty() ? Global::CurrentUserId : UserID;
    if (intMode < Students || intMode > Families)
        return;
    m_mode = intMode;
    const KindRule &rule = kinds[m_mode - 1];
    m_kind = QString::fromLatin1(rule.kind);
    m_plural = QString::fromLatin1(rule.plural);
    setCaption(QStringLiteral("Search ") + m_plural);
    Label2->setText(QStringLiteral("Search ") + m_plural);
    Label5->setText(QStringLiteral("Choose a ") + m_kind + QStringLiteral(" from the list:"));
    cbo->setCaption(Label5->text());
    cmdAddStudent->setText(QStringLiteral("New ") + m_kind);
    refreshEntryPoints();
    Load_Students();
}

void frmFindStudent::Load_Students()
{
    if (m_mode == NoMode)
        return;
    // The typed text and the chosen index are taken before the list is refilled. The text goes
    // back at once, the index only in listWhole, when every piece is in.
    const QString typed = cbo->text();
    m_remembered = -1;
    step([this] { m_remembered = cbo->chosenIndex(); });
    // Makes timers left over from an earlier fill do nothing: one started with 3 finds 4 here and
    // stops.
    ++m_fill;
    // The name order is passed as a plain value for the whole fill, so a change of order needs a
    // new load. Assigning the new object also ends a fill still under way.
    m_pieces = std::make_unique<imodStudents::PersonPieces>(
        m_mode == Students, m_mode == Employees, m_mode == Families, optFL->isChecked(),
        m_mode == Employees);
    step([this] { lblStatus->setText(QStringLiteral("Searching")); });
    step([&] { cbo->setText(typed); });
    // Stops after the piece that reaches the limit, so the count can pass it: pieces of 40 put
    // into an empty list would stop at 120.
    while (fillPiece() && cbo->count() < ItemsAtOnce) {
    }
    // Null here means the list was short enough to be complete already, and listWhole has run.
    if (m_pieces)
        fillLater();
}

bool frmFindStudent::fillingList() const
{
    return m_pieces != nullptr;
}

bool frmFindStudent::fillPiece()
{
    if (!m_pieces)
        return false;
    // Starts as false, so a piece that throws ends the fill instead of being tried again without
    // end.
    bool more = false;
    step([&] { more = m_pieces->fillNext(cbo); });
    if (!more) {
        // Cleared before listWhole, so fillingList already answers false while the list's final
        // text and choice are set.
        m_pieces.reset();
        listWhole();
    }
    return more;
}

void frmFindStudent::fillLater()
{
    // A zero timer lets the window handle its events between pieces, and having this as context
    // drops the call if the window is destroyed. The fill number is compared first, so an outdated
    // timer never takes a piece from a newer fill.
    QTimer::singleShot(0, this, [this, fill = m_fill] {
        if (fill == m_fill && fillPiece())
            fillLater();
    });
}

// Reads all that is left in one go. A timer still queued afterwards finds m_pieces null and stops.
void frmFindStudent::fillRest()
{
    // No turn of the window's events between the pieces: what it ran could close the window
    // or fill its list again under this loop.
    while (fillPiece()) {
    }
}

void frmFindStudent::listWhole()
{
    step([this] {
        // In family mode 250 entries read "250 families on file".
        lblStatus->setText(QString::number(cbo->count()) + QLatin1Char(' ') + m_plural.toLower() +
                           QStringLiteral(" on file"));
    });
    step([this] {
        // A name typed before its piece came is marked now.
        if (cbo->chosenIndex() < 0 && !cbo->text().isEmpty())
            cbo->followText();
    });
    // Comes last, so a match for the typed text wins over the old position. The position is also
    // dropped when the new list is too short: 5 is not restored in a list of 3.
    step([this] {
        // Index 0 is not brought back: it is where a fresh list stands anyway.
        if (cbo->chosenIndex() < 0 && m_remembered >= 1 && m_remembered < cbo->count())
            cbo->setListIndex(m_remembered);
    });
}

void frmFindStudent::cmdNext_Click()
{
    if (m_mode == NoMode)
        return;
    // The typed name may belong to a piece not read yet, so the list is completed before the user
    // is told that the name is not in it.
    if (cbo->chosenIndex() < 0 && m_pieces)
        fillRest();
    const int chosen = cbo->chosenIndex();
    if (chosen < 0) {
        core::TellNotInList(m_kind.toLower(), cbo->text());
        return;
    }
    const qint32 id = qint32(cbo->itemData(chosen));
    if (m_mode != Employees) {
        // The person of the key the entry keeps, as the file holds him now: one deleted
        // since the list was filled (another workstation) is told by name, nothing opens,
        // and the list is filled again.
        bool gone = false;
        // A failed read is reported apart from a deleted person: the window and its list stay as
        // they are, and the user can try again.
        try {
            gone = imodStudents::GetStudentListName(id).isEmpty();
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(QStringLiteral("The ") + m_kind.toLower() +
                                    QStringLiteral(" could not be read. (Err#") +
                                    QString::number(e.number) + QStringLiteral(" - ") +
                                    e.description + QLatin1Char(')'),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        if (gone) {
            // Must come before Load_Students, because chosen is an index into the list as it
            // stands now.
            core::TellListEntryGone(m_kind.toLower(), cbo->list(chosen));
            Load_Students();
            return;
        }
    }
    if (m_mode == Students) {
        auto *record = ui::Forms::create<frmStudentDetails>();
        record->LoadUp(id, this, m_user);
        record->showForm();
        return;
    }
    ui::Form *record =
        ui::CreateWindowByName(QString::fromLatin1(kinds[m_mode - 1].recordWindow));
    if (!record)
        return;
    // The employee window takes a word for the task where the others take the calling window. The
    // cast gives the QVariant the type QObject *, which is the parameter type of
    // frmFamDetails::LoadUp.
    if (m_mode == Employees)
        ui::callByName(record, QStringLiteral("LoadUp"), {id, QStringLiteral("Edit"), m_user});
    else
        ui::callByName(record, QStringLiteral("LoadUp"),
                       {id, QVariant::fromValue(static_cast<QObject *>(this)), m_user});
    record->showForm();
}

void frmFindStudent::cmdAddStudent_Click()
{
    if (m_mode == NoMode)
        return;
    const KindRule &rule = kinds[m_mode - 1];
    const QString checked = rule.rightOfWindowUser ? m_user : Global::CurrentUserId;
    // Either answer is enough: the signed-in user's own flag, or CheckPermission for the user
    // chosen above, which is asked only when the flag is not 1. For families that is the window's
    // user, for the other kinds the signed-in one.
    const bool allowed = Global::CurrentUserRights().Permissions(rule.addRight) == 1 ||
                         Global::CheckPermission(checked, rule.addRight, true) == 1;
    if (!allowed) {
        // Without the right no record is opened here. The authorisation window gets this window as
        // requester and newText, such as "New Family", as the thing asked for.
        ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
        if (!password)
            return;
        password->showForm();
        ui::callByName(password, QStringLiteral("LoadUp"),
                       {QVariant::fromValue(static_cast<ui::Form *>(this)),
                        QString::fromLatin1(rule.newText), QString()});
        return;
    }
    if (m_mode == Students) {
        auto *record = ui::Forms::create<frmStudentDetails>();
        // Key 0 stands for a person not yet on file; the calls by name below pass it too.
        record->LoadUp(0, this, m_user);
        record->showForm();
        return;
    }
    ui::Form *record = ui::CreateWindowByName(QString::fromLatin1(rule.recordWindow));
    if (!record)
        return;
    if (m_mode == Employees)
        ui::callByName(record, QStringLiteral("LoadUp"), {0, QStringLiteral("Add"), QString()});
    else
        ui::callByName(record, QStringLiteral("LoadUp"),
                       {0, QVariant::fromValue(static_cast<QObject *>(this)), m_user});
    record->showForm();
}

void frmFindStudent::cmdClose_Click()
{
    unload();
}
