/*
 * Shows the stored award levels in a list and the selected one in a set of boxes, where it can be
 * added, changed or deleted together with its criteria. Selecting a row reads the level, fills the
 * boxes and keeps a record of it in m_shown, which later saves and deletions hand to
 * core::writeShown to notice changes made elsewhere. New and Edit unlock the boxes through
 * setEditing and leave a tag on the Save button that tells cmdSave_Click which of the two it is
 * finishing. The hidden box txtField[0] holds the level's ID and is what the other methods go by.
 */
#include "frmawardlevels.h"

#include "assessments/imodassessments.h"
#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/tag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace imodAssessments;

namespace {

// A box's background: the system's window background while it can be typed into, the
// window's own colour while it is locked, so that a locked box looks locked.
void paint(QWidget *box, const QColor &colour)
{
    // The colour is set in a copy of the box's own palette and only for the Base role, so its text
    // and selection colours stay as they were.
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    box->setPalette(p);
}

} // namespace

// Creates and connects the controls first and calls setEditing last, because that call touches
// nearly all of them and needs them to exist. The lists get their entries later, in onLoad.
frmAwardLevels::frmAwardLevels()
{
    setObjectName(QStringLiteral("frmAwardLevels"));
    setCaption(QStringLiteral("Award Levels"));

    Image1 = core::NewLogoLabel(this);
    lstLevels = new QListWidget(this);
    lstLevels->setObjectName(QStringLiteral("lstLevels"));
    core::setListSorted(lstLevels, true);
    Check1 = new QCheckBox(QStringLiteral("Hide inactive"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);

    // These numbers are keys, not a count: 3 is left out because the duration unit sits in
    // cboField under that number. All four boxes start read-only; setEditing unlocks 1, 2 and 5
    // but not 0, so the level ID cannot be typed over.
    for (int i : {0, 1, 2, 5}) {
        auto *box = txtField.add(i, new QLineEdit(this));
        box->setReadOnly(true);
    }
    auto *unit = cboField.add(3, new QComboBox(this));
    unit->setEditable(true);
    // Text typed into the editable box is not added to its list of choices.
    unit->setInsertPolicy(QComboBox::NoInsert);
    unit->setEnabled(false);
    ui::markNotSavedAsText({txtField[0], txtField[2], txtField[5]}); // numbers
    irecObjectCode::LimitToColumn(txtField[1], QStringLiteral("Levels"),
                                  QStringLiteral("Description"));
    irecObjectCode::LimitToColumn(unit, QStringLiteral("Levels"), QStringLiteral("DurationUnit"));
    chkInactive = new QCheckBox(QStringLiteral("Inactive?"), this);
    chkInactive->setObjectName(QStringLiteral("chkInactive"));
    chkInactive->setEnabled(false);
    lstCompetency = new QListWidget(this);
    lstCompetency->setObjectName(QStringLiteral("lstCompetency"));
    core::setListSorted(lstCompetency, true);

    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);
    cmdAddC = ui::namedButton(QStringLiteral("Add Competency"), QStringLiteral("cmdAddC"), this);
    cmdDelC = ui::namedButton(QStringLiteral("Delete Competency"), QStringLiteral("cmdDelC"), this);

    // The level ID and the sequence are kept, never shown.
    auto *idLabel = new QLabel(QStringLiteral("Level ID:"), this);
    auto *sequenceLabel = new QLabel(QStringLiteral("Sequence:"), this);
    idLabel->hide();
    sequenceLabel->hide();
    txtField[0]->hide();
    txtField[5]->hide();

    auto *fields = new QFormLayout;
    fields->addRow(idLabel, txtField[0]);
    fields->addRow(QStringLiteral("Level Name:"), txtField[1]);
    auto *duration = new QHBoxLayout;
    duration->addWidget(unit);
    duration->addWidget(txtField[2]);
    // The caption names the unit list; the number beside it is named on its own.
    fields->addRow(ui::boxLabel(QStringLiteral("Award Duration:"), unit, this), duration);
    txtField[2]->setAccessibleName(QStringLiteral("Award Duration"));
    fields->addRow(sequenceLabel, txtField[5]);
    fields->addRow(QString(), chkInactive);

    auto *left = new QVBoxLayout;
    left->addWidget(ui::sectionLabel(QStringLiteral("Award Levels"), this));
    left->addWidget(lstLevels, 1);
    left->addWidget(Check1);

    auto *levelButtons = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdEdit, cmdSave, cmdDelete})
        levelButtons->addWidget(b);
    auto *critButtons = new QHBoxLayout;
    critButtons->addWidget(cmdAddC);
    critButtons->addWidget(cmdDelC);
    critButtons->addStretch(1);

    auto *right = new QVBoxLayout;
    auto *header = new QHBoxLayout;
    header->addWidget(ui::headingLabel(QStringLiteral("Level Information"), this), 1);
    header->addWidget(Image1);
    right->addLayout(header);
    right->addLayout(fields);
    right->addWidget(new QLabel(QStringLiteral("Associated Competencies"), this));
    right->addWidget(lstCompetency, 1);
    right->addLayout(critButtons);
    right->addLayout(levelButtons);

    auto *all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(right, 2);

    // This signal comes for the mouse, the keyboard and setCurrentRow alike, so code that selects
    // a row also fills the boxes. The signals used for Check1 and the unit are not raised when
    // code sets their state, so such code must call the handler itself.
    connect(lstLevels, &QListWidget::currentRowChanged, this, [this] { lstLevels_Click(); });
    connect(Check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    connect(unit, &QComboBox::activated, this, [this] { cboField_Click(3); });
    connect(cmdNew, &QPushButton::clicked, this, &frmAwardLevels::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmAwardLevels::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmAwardLevels::cmdDelete_Click);
    connect(cmdAddC, &QPushButton::clicked, this, &frmAwardLevels::cmdAddC_Click);
    connect(cmdDelC, &QPushButton::clicked, this, &frmAwardLevels::cmdDelC_Click);
    setEditing(false, false);
}

void frmAwardLevels::onLoad()
{
    core::PlaceOnMainWindow(this);
    // The units go in before the first level is selected, since selecting it already shows a unit
    // in this box.
    cboField[3]->addItems(
        {QStringLiteral("Days"), QStringLiteral("Years"), QStringLiteral("Forever")});
    // Filling an empty combo box makes its first entry current; -1 takes that back, so "Days" is
    // not shown as if it had been chosen.
    cboField[3]->setCurrentIndex(-1);
    LoadLevelList();
    // Selecting the row raises currentRowChanged, and lstLevels_Click then fills the boxes. With
    // no levels the boxes stay empty.
    if (lstLevels->count() > 0)
        lstLevels->setCurrentRow(0);
    core::ShowClassSearchLogo(Image1);
}

// Switches the whole window between viewing and editing. The criteria flag counts only together
// with editing: New passes (true, false), Edit (true, true), and the end of an edit (false,
// false). The enabled state given to cmdSave here is also what onQueryUnload takes as the sign
// that an edit is open.
void frmAwardLevels::setEditing(bool editing, bool criteria)
{
    // Into editing, the list is disabled first: the focus leaving a button disabled below
    // must not land in the list, which would make its first level current and show that
    // level for editing.
    if (editing)
        lstLevels->setEnabled(false);
    const QColor unlocked = ui::fromVbColor(0x80000005);
    const QColor locked = palette().color(QPalette::Window);
    for (int i : {1, 2, 5}) {
        txtField[i]->setReadOnly(!editing);
        paint(txtField[i], editing ? unlocked : locked);
    }
    paint(txtField[0], locked);
    cboField[3]->setEnabled(editing);
    paint(cboField[3], editing ? unlocked : locked);
    // The criteria list turns white while its criteria can be changed.
    paint(lstCompetency, editing && criteria ? unlocked : locked);
    chkInactive->setEnabled(editing);
    cmdNew->setEnabled(!editing);
    cmdEdit->setEnabled(!editing);
    cmdDelete->setEnabled(!editing);
    cmdSave->setEnabled(editing);
    cmdAddC->setEnabled(editing && criteria);
    cmdDelC->setEnabled(editing && criteria);
    // The list is enabled last on the way out: Save has just been disabled, and had the list been
    // enabled already, the focus leaving that button could land in it and select a level.
    if (!editing)
        lstLevels->setEnabled(true);
}

qint32 frmAwardLevels::shownLevel() const
{
    // Empty text converts to 0, which saving, deleting and adding a criterion take as "no stored
    // level". cmdNew_Click empties this box, so a level being added counts as 0 until its save
    // puts the ID here.
    return txtField[0]->text().toInt();
}

void frmAwardLevels::LoadLevelList()
{
    // Clearing a list moves its current row, which would run lstLevels_Click in the middle of the
    // refill; the signals are held back meanwhile.
    lstLevels->blockSignals(true);
    lstLevels->clear();
    lstLevels->blockSignals(false);
    // Each entry keeps its LevelID: the level is found by it, never by the text.
    core::listAddItems(lstLevels, LevelListEntries(Check1->isChecked()));
    lstLevels->blockSignals(true);
    // The row is left at -1 without a signal, so the boxes keep their contents. Any later
    // setCurrentRow, even to row 0, is then a real change and does run lstLevels_Click.
    lstLevels->setCurrentRow(-1);
    lstLevels->blockSignals(false);
}

// Fills the list with names alone and no keys, which is why cmdDelC_Click has to identify a
// criterion by its level and its text.
void frmAwardLevels::LoadCriteria(qint32 levelId)
{
    lstCompetency->clear();
    for (const QString &name : LevelCriteria(levelId))
        core::listAddItem(lstCompetency, name);
}

void frmAwardLevels::lstLevels_Click()
{
    const int row = lstLevels->currentRow();
    // A row of -1 means nothing is selected; the boxes then go on showing the level they had.
    if (row < 0)
        return;
    const auto level = FindLevel(core::listItemData(lstLevels, row));
    // The level may have gone since the list was filled. The boxes and m_shown are left untouched
    // together, so they still describe the same level.
    if (!level)
        return;
    // Read anew at each selection, before the boxes are filled; the boxes are attached to it
    // further down, once they hold the stored values. A later save or deletion is checked against
    // this record, so it must belong to the level whose ID is in txtField[0].
    m_shown = core::ShownRecord::read(QStringLiteral("award level"), QStringLiteral("Levels"),
                                      QStringLiteral("LevelID"), level->id,
                                      {QStringLiteral("Description")});
    txtField[0]->setText(QString::number(level->id));
    ui::showStoredText(txtField[1], level->description);
    txtField[2]->setText(level->durationValue);
    ui::showStoredText(cboField[3], level->durationUnit);
    // Setting the unit from code does not raise activated, so the number box is shown or hidden by
    // this direct call.
    cboField_Click(3);
    txtField[5]->setText(level->sequence);
    chkInactive->setChecked(level->inactive);
    // The boxes of the level's columns, as filled: a save writes what was changed in them.
    const std::pair<const char *, QWidget *> boxes[] = {{"Description", txtField[1]},
                                                        {"DurationUnit", cboField[3]},
                                                        {"DurationValue", txtField[2]},
                                                        {"Inactive", chkInactive},
                                                        {"Sequence", txtField[5]}};
    for (const auto &[column, box] : boxes)
        m_shown.showsIn(QString::fromLatin1(column), box);
    LoadCriteria(level->id);
}

void frmAwardLevels::Check1_Click()
{
    LoadLevelList();
}

void frmAwardLevels::cboField_Click(int index)
{
    // "Forever" needs no number, so the box beside it is hidden; "Days" or "Years" brings it back.
    // Its text is not cleared by this and is still passed on by a save.
    if (index == 3)
        txtField[2]->setVisible(cboField[3]->currentText() != QStringLiteral("Forever"));
}

void frmAwardLevels::cmdNew_Click()
{
    // Emptying box 0 along with the others makes shownLevel() return 0, so nothing done from here
    // on is applied to the level shown before.
    for (int i : {0, 1, 2, 5})
        ui::showStoredText(txtField[i], QString());
    ui::showStoredText(cboField[3], QString());
    // Index 2 is "Forever", after "Days" at 0 and "Years" at 1 as onLoad added them. The call that
    // follows therefore hides the duration number.
    cboField[3]->setCurrentIndex(2);
    cboField_Click(3);
    chkInactive->setChecked(false);
    lstCompetency->clear();
    // Criteria stay locked because they are stored under a level's ID, and a new level has none
    // yet.
    setEditing(true, false);
    ui::setTag(cmdSave, QStringLiteral("Add"));
}

void frmAwardLevels::cmdEdit_Click()
{
    setEditing(true, true);
    ui::setTag(cmdSave, QString());
}

// Stores the entries and returns true when the window may go on, or false when it should keep what
// was typed, show the level anew or wait to be closed. onQueryUnload relies on this answer to
// decide whether closing is cancelled.
bool frmAwardLevels::cmdSave_Click()
{
    // The tag, not the ID box, decides between the two cases: cmdNew_Click sets "Add" and
    // cmdEdit_Click empties it.
    const bool adding = ui::tag(cmdSave) == QStringLiteral("Add");
    qint32 id = adding ? 0 : shownLevel();
    const LevelEntry entry{txtField[1]->text(), cboField[3]->currentText(), txtField[2]->text(),
                           txtField[5]->text(), chkInactive->isChecked()};
    // These starting values stand if the write below never reaches SaveLevel, so the checks after
    // it do not mistake that for a save.
    LevelSaveResult result = LevelSaveResult::NotFound;
    core::ShownWrite written = core::ShownWrite::Refused;
    try {
        // A level shown is read again inside the write (core::writeShown).
        core::ShownRecord none;
        if (adding || id != 0)
            written = core::writeShown(adding ? none : m_shown, core::ShownAction::Save, [&] {
                // The callback can only tell writeShown yes or no. The exact outcome is kept in
                // result, outside it, so that the right message can be chosen afterwards.
                result = SaveLevel(id, entry);
                return result == LevelSaveResult::Saved;
            });
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An unexpected error occurred (") +
                                QString::number(error.number) +
                                QStringLiteral("). The Award Levels window will be closed."),
                            ui::vbCritical, QStringLiteral("Something went wrong"));
        // Closing is put off until control is back in the event loop, because this method may
        // itself be running inside onQueryUnload. That call gets false and cancels its own
        // closing; the later one comes with the reason Code, which asks no question.
        QTimer::singleShot(0, this, [this] { unload(ui::CloseReason::Code); });
        return false;
    }
    if (written == core::ShownWrite::Gone)
        return false; // told; the entries stay to be kept or dropped
    // Editing ends before the level is shown again, so the refreshed values appear in locked
    // boxes. The user's own entries are replaced by them.
    if (written == core::ShownWrite::Reload) {
        setEditing(false, false);
        lstLevels_Click(); // the level as another workstation left it
        return false;
    }
    // A number box holding no number, or a negative duration: the entries stay for the
    // user to correct.
    if (result == LevelSaveResult::BadDuration || result == LevelSaveResult::BadSequence) {
        ui::Dialogs::msgBox(result == LevelSaveResult::BadDuration
                                ? QStringLiteral("Please enter a proper number for the award "
                                                 "duration.")
                                : QStringLiteral("Please enter a proper number for the level's "
                                                 "sequence."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        // Only the duration box gets the focus; the sequence box is hidden and could not take it.
        if (result == LevelSaveResult::BadDuration)
            imodVista::SafeSetFocus(txtField[2]);
        return false;
    }
    if (result == LevelSaveResult::NotFound && id != 0) {
        // Deleted on another workstation meanwhile: the entries stay to be kept or dropped.
        core::TellShownGone(m_shown, core::ShownAction::Save);
        return false;
    }
    if (result == LevelSaveResult::Duplicate) {
        ui::Dialogs::msgBox(QStringLiteral("An award level with the name you entered already "
                                           "exists. This award level cannot be created."),
                            ui::vbCritical, QStringLiteral("Oops!"));
        return false;
    }
    // From here the level counts as an existing one: the tag no longer says "Add" and the hidden
    // box holds its ID. A new level stored as 7 puts "7" in the box, and the loop below looks for
    // the entry whose data is 7.
    if (result == LevelSaveResult::Saved) {
        ui::setTag(cmdSave, QString());
        txtField[0]->setText(QString::number(id));
    }
    setEditing(false, false);
    LoadLevelList();
    // The saved level again; an emptied name kept the stored one.
    for (int i = 0; i < lstLevels->count(); ++i) {
        if (core::listItemData(lstLevels, i) == shownLevel()) {
            // The refill left no row current, so this raises the signal and lstLevels_Click reads
            // the level back, giving m_shown the state just saved. If no entry matches, no row
            // becomes current and the boxes keep what they show.
            lstLevels->setCurrentRow(i);
            break;
        }
    }
    return true;
}

void frmAwardLevels::cmdDelete_Click()
{
    const qint32 id = shownLevel();
    if (id == 0)
        return;
    // Counts at the moment it is called, not when it is defined, so its second use below names the
    // number as it is after the question was answered.
    const auto refuse = [id] {
        const int used = CountLevelAssessments(id);
        ui::Dialogs::msgBox(QStringLiteral("This award level is linked to ") +
                                QString::number(used) + QStringLiteral(" assessments in ") +
                                Global::CentreSettings().ShortAppName() +
                                QStringLiteral(". You cannot delete it or these assessment records "
                                               "will be lost."),
                            ui::vbExclamation, QStringLiteral("Sorry"));
    };
    if (CountLevelAssessments(id) > 0) {
        refuse();
        return;
    }
    // The deletion counts the assessments again: one made while the question waited
    // keeps the level.
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to delete this level?"),
                            ui::vbYesNo | ui::vbQuestion,
                            QStringLiteral("Just making sure...")) != ui::vbYes) {
        // Any answer but Yes also empties the level's boxes. With box 0 empty, another press of
        // Delete returns at once until a level is selected again.
        for (int i : {0, 1, 2})
            ui::showStoredText(txtField[i], QString());
        LoadLevelList();
        return;
    }
    // Read again inside the deletion: one deleted or changed meanwhile is told.
    bool inUse = false;
    // The callback returns false when the level turned out to be in use, which reports the
    // deletion as not done. inUse is kept outside it and tested first, so the user gets the count
    // of assessments.
    const core::ShownWrite written = core::writeShown(m_shown, core::ShownAction::Delete, [&] {
        inUse = DeleteLevel(id) == LevelDeletion::InUse;
        return !inUse;
    });
    if (inUse) {
        refuse();
        return;
    }
    if (written == core::ShownWrite::Reload) {
        // Someone else changed the level: nothing is cleared, and the current row is read again so
        // that the user sees the new values before deciding anew.
        lstLevels_Click();
        return;
    }
    for (int i : {0, 1, 2})
        ui::showStoredText(txtField[i], QString());
    LoadLevelList();
}

void frmAwardLevels::cmdAddC_Click()
{
    // Needs the ID of a stored level, since the criterion is written to it straight away and does
    // not wait for Save.
    const qint32 id = shownLevel();
    if (txtField[0]->text().isEmpty() || id == 0) {
        ui::Dialogs::msgBox(QStringLiteral("You must save this level before adding a competency."),
                            ui::vbExclamation, QStringLiteral("Wait a minute..."));
        return;
    }
    QString last;
    for (;;) {
        const QString answer = ui::Dialogs::inputBox(QStringLiteral("Enter the Criterion Name:"),
                                                     QStringLiteral("New Criterion"), last);
        // Cancel and an empty answer look the same here, and both end the loop without adding
        // anything.
        if (answer.isEmpty())
            return;
        if (answer.size() > MaxCriterionLength) {
            ui::Dialogs::msgBox(QStringLiteral("You have entered ") +
                                    QString::number(answer.size()) +
                                    QStringLiteral(" characters and this field accepts a maximum "
                                                   "of 50. Please try again."),
                                ui::vbExclamation, QStringLiteral("Too Big"));
            // The rejected text is offered again in the next input box, so the user can shorten it
            // instead of typing it anew.
            last = answer;
            continue;
        }
        if (!AddCriterion(id, answer)) {
            // The level was deleted on another workstation since it was shown.
            core::TellShownGone(m_shown, core::ShownAction::Change);
            LoadLevelList();
            return;
        }
        // Added to the list only after it was stored, so the list does not show a criterion that
        // failed to be written.
        core::listAddItem(lstCompetency, answer);
        return;
    }
}

void frmAwardLevels::cmdDelC_Click()
{
    QListWidgetItem *item = lstCompetency->currentItem();
    if (!item)
        return;
    if (DeleteCriterion(shownLevel(), item->text())) {
        // takeItem hands the item over to the caller, so it has to be deleted here; the list no
        // longer does it.
        delete lstCompetency->takeItem(lstCompetency->row(item));
        return;
    }
    // Deleted on another workstation since the list was filled: nothing was changed.
    core::TellListEntryGone(QStringLiteral("criterion"), item->text());
    LoadCriteria(shownLevel());
}

void frmAwardLevels::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    // An enabled Save button means an edit is open. Without one there is nothing to ask about, and
    // a closing ordered by code, such as the one after a failed save, must not be held up by a
    // question.
    if (cancel || reason == ui::CloseReason::Code || !cmdSave->isEnabled())
        return;
    const int answer =
        ui::Dialogs::msgBox(QStringLiteral("Do you want to save changes to this award level?"),
                            ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    if (answer == ui::vbCancel)
        cancel = true;
    else if (answer == ui::vbYes && !cmdSave_Click())
        cancel = true; // a refused save keeps the window and what was typed
}
