/*
 * Sets one passport status for the students of a chosen program, optionally narrowed by day and
 * instructor. Loading fills the four boxes; cmdOK_Click reads them back, refuses a missing status
 * or program, asks for confirmation and hands the selection to SetPassportStatus. The result
 * decides what becomes of the window: success reports the count and unloads it, a vanished program
 * reloads the program box, and an error leaves the choices in place for another try.
 */
#include "frmpassports.h"

#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/listcontrol.h"
#include "core/listfillers.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/convert.h"
#include "students/passports.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs one step and drops whatever it throws, so the steps after it still run. It suits only steps
// whose failure may go untold; the change itself reports its errors.
template <class F> void passportsQuietStep(F &&f)
{
    try {
        f();
    } catch (...) {
    }
}

// Only tells the user; the caller must still return by itself.
void passportsRefuse(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmPassports::frmPassports()
{
    setObjectName(QStringLiteral("frmPassports"));
    setCaption(QStringLiteral("Issue Passports"));

    Image1 = core::NewLogoLabel(this);
    auto *heading = ui::headingLabel(QStringLiteral("Issue Passports"), this);
    auto *intro = ui::wrappedLabel(QStringLiteral("This screen will allow you to bulk issue "
                                                  "passports for a particular program."),
                                   this);
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    };
    cboProgram = combo("cboProgram");
    cboDay = combo("cboDay");
    cboInstructor = combo("cboInstructor");
    cboPassport = combo("cboPassport");
    // Only the program and instructor boxes are sorted. cboPassport must keep the order it is
    // filled in, because its row number is the status that cmdOK_Click writes.
    core::setListSorted(cboProgram, true);
    core::setListSorted(cboInstructor, true);
    cmdOK = ui::namedButton(QStringLiteral("Change"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);

    auto *filters = new QGridLayout;
    const struct
    {
        const char *caption;
        QComboBox *list;
    } rows[] = {{"Select Program:", cboProgram},
                {"Select Day:", cboDay},
                {"Select Instructor:", cboInstructor}};
    int row = 0;
    for (const auto &r : rows) {
        auto *label = new QLabel(QString::fromLatin1(r.caption), this);
        label->setBuddy(r.list);
        filters->addWidget(label, row, 0);
        // The row moves on only after the label has used it: program and its label share row 0,
        // day row 1, instructor row 2.
        filters->addWidget(r.list, row++, 1);
    }
    filters->setColumnStretch(1, 1);
    auto *status = new QHBoxLayout;
    auto *statusLabel = new QLabel(QStringLiteral("New Passport Status:"), this);
    statusLabel->setBuddy(cboPassport);
    status->addWidget(statusLabel);
    status->addWidget(cboPassport, 1);

    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(heading);
    texts->addWidget(intro);
    top->addLayout(texts, 1);
    top->addWidget(Image1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(ui::sectionLabel(QStringLiteral("Classes to Change"), this));
    all->addLayout(filters);
    all->addWidget(ui::sectionLabel(QStringLiteral("Change Passport Status To"), this));
    all->addLayout(status);
    all->addStretch(1);
    all->addLayout(buttons);
    // Each call links one pair and starts where the previous one ended; a control added between
    // two others needs both links changed.
    setTabOrder(cboProgram, cboDay);
    setTabOrder(cboDay, cboInstructor);
    setTabOrder(cboInstructor, cboPassport);
    setTabOrder(cboPassport, cmdOK);
    setTabOrder(cmdOK, cmdClose);
    resize(460, 360);

    connect(cmdOK, &QPushButton::clicked, this, &frmPassports::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmPassports::cmdClose_Click);
}

// A box whose loading fails can stay empty without harm to the rest: cmdOK_Click refuses when no
// program or status is chosen.
void frmPassports::onLoad()
{
    passportsQuietStep([this] { core::PlaceOnMainWindow(this); });
    passportsQuietStep([this] { core::ShowClassSearchLogo(Image1); });
    passportsQuietStep([this] { Load_Inst_List(); });
    passportsQuietStep([this] { Load_Program_List(); });
    passportsQuietStep([this] { imodGlobalSubs::FillDayCombo(cboDay, true, 0); });
    passportsQuietStep([this] { Load_Passport_List(); });
}

void frmPassports::Load_Inst_List()
{
    cboInstructor->clear();
    // The instructors read in name order; "(All)" heads them whatever a name sorts before.
    passportsQuietStep(
        [this] { core::listAddItems(cboInstructor, imodStudents::PassportInstructorItems()); });
    // Runs even when the instructors could not be read, so the box still offers this entry.
    cboInstructor->insertItem(0, QStringLiteral("(All)"));
    imodGlobalSubs::SetComboIndex(cboInstructor, 0);
}

void frmPassports::Load_Program_List()
{
    cboProgram->clear();
    // Each program keeps its ProgramID: the changes reach the program chosen.
    core::listAddItems(cboProgram, imodStudents::PassportProgramItems());
    // A QComboBox selects its first entry when it is filled from empty. Clearing that means a
    // default name matching nothing leaves no program chosen, instead of whichever sorts first.
    cboProgram->setCurrentIndex(-1);
    const QString wanted = vb::CStr(vb::Nz(
        Global::CentreSettings().Settings(CentreSettingIds::DefaultProgramName)));
    for (int i = 0; i < cboProgram->count(); ++i) {
        const QString item = cboProgram->itemText(i);
        // Compares the text before the last " (ID#", ignoring case: "Spring (ID#12)" is compared
        // as "Spring". Taking the last marker keeps a name that contains the same characters
        // whole. An entry with no marker gives -1, for which left() returns the entire text.
        if (item.left(item.lastIndexOf(QStringLiteral(" (ID#"))).compare(wanted, Qt::CaseInsensitive) ==
            0) {
            cboProgram->setCurrentIndex(i);
            // When several programs share the default name, the first in the list wins.
            break;
        }
    }
}

void frmPassports::Load_Passport_List()
{
    cboPassport->clear();
    cboPassport->addItems(imodStudents::PassportStatusTexts());
    // No status is preselected, so the user has to pick one before anything can change.
    cboPassport->setCurrentIndex(-1);
}

void frmPassports::cmdOK_Click()
{
    // The row number itself is the status passed on: choosing the third entry writes 2.
    const int status = cboPassport->currentIndex();
    if (status < 0) {
        passportsRefuse(QStringLiteral("Please choose a passport status to change to."));
        return;
    }
    imodStudents::PassportSelection selection;
    selection.programId = cboProgram->currentIndex() < 0
                              ? 0
                              : core::listItemData(cboProgram, cboProgram->currentIndex());
    // An entry that keeps 0 as its id counts as no program, just like an empty selection.
    if (cboProgram->currentIndex() < 0 || selection.programId == 0) {
        passportsRefuse(QStringLiteral("Please choose the program whose passports to change."));
        return;
    }
    if (ui::Dialogs::msgBox(
            QStringLiteral("This operation will change the status of passports for all students "
                           "issued with a passport enrolled in this program. This operation "
                           "cannot be undone.") +
                QLatin1Char('\n') + QStringLiteral("Are you sure you want to do this?"),
            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Are You Sure?")) != ui::vbYes)
        return;

    // Empty means the program is gone, while 0 is a real result that is reported as "0 students".
    // The test further down is therefore on the optional, not on the number.
    std::optional<int> changed;
    {
        // The block ends the hourglass before the message boxes that follow it. The error box
        // opens inside the block, so that path resets the pointer itself.
        ui::Hourglass hourglass;
        selection.day = cboDay->currentText();
        const QString instructor = cboInstructor->currentText();
        // "Name (EID#7)" is passed on as "Name". "(All)" has no such marker and goes through
        // unchanged.
        const qsizetype marker = instructor.indexOf(QStringLiteral(" (EID#"));
        selection.instructor = marker < 0 ? instructor : instructor.left(marker);
        try {
            changed = imodStudents::SetPassportStatus(selection, status);
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Hourglass::reset();
            passportsRefuse(QStringLiteral("The passports could not be changed, and none was: ") +
                            e.description + QStringLiteral(" (Err#") +
                            QString::number(e.number) + QLatin1Char(')'));
            return;
        }
    }
    if (!changed) {
        // The program chosen was deleted elsewhere: nothing was written.
        core::TellListEntryGone(QStringLiteral("program"), cboProgram->currentText());
        // Follows the message because reloading clears the box whose text the message quotes. The
        // window stays open for another choice.
        Load_Program_List();
        return;
    }
    ui::Dialogs::msgBox(QString::number(*changed) +
                            QStringLiteral(" students were updated successfully."),
                        ui::vbInformation, QStringLiteral("Yay!"));
    // Reached only after a completed change; every refusal or failure above returns with the
    // window still open.
    unload();
}

void frmPassports::cmdClose_Click()
{
    unload();
}
