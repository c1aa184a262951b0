/*
 * Runs a window that lists the rows of one table beside the fields of the row shown, and switches
 * it between browsing and editing. A derived window supplies the statements, checks and writes
 * through virtual methods, and the code here decides when each is called. Choosing an entry reads
 * its row by key into m_shown and fills the fields from it; a later edit or delete passes that
 * same record to core::writeShown. The mode lives in the Save button: its enabled state means
 * editing, its tag tells an added row from an edited one.
 */
#include "lookupeditor.h"

#include "core/dbtransaction.h"
#include "core/errorinfo.h"
#include "core/imodvista.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/color.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/tag.h"
#include "platform/vb/convert.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString addMarker = QStringLiteral("Add");

// Changes a copy of the widget's palette and sets it back, so the other colours stay as they were.
void setBoxColour(QWidget *box, const QColor &colour)
{
    QPalette p = box->palette();
    p.setColor(QPalette::Base, colour);
    if (!qobject_cast<QLineEdit *>(box)) {
        // A check box shows its background in the colour too.
        p.setColor(QPalette::Window, colour);
        // A child widget otherwise lets its parent's background show through, and the Window
        // colour would not be painted.
        box->setAutoFillBackground(true);
    }
    box->setPalette(p);
}

} // namespace

// Builds the widgets and connections only. The virtual methods of the derived window cannot be
// reached from a base constructor, so the list is first filled in onLoad.
LookupEditor::LookupEditor(const QString &name, const QString &caption, const QString &kind,
                           const QString &listName)
    : m_kind(kind)
{
    setObjectName(name);
    setCaption(caption);

    Image1 = core::NewLogoLabel(this);
    Image1->hide();
    auto *title = ui::headingLabel(caption, this);

    m_list = new QListWidget(this);
    m_list->setObjectName(listName);
    m_list->setMinimumWidth(220);
    cmdNew = ui::namedButton(QStringLiteral("New"), QStringLiteral("cmdNew"), this);
    cmdEdit = ui::namedButton(QStringLiteral("Edit"), QStringLiteral("cmdEdit"), this);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(title, 1);
    m_listColumn = new QVBoxLayout;
    m_listColumn->addWidget(m_list, 1);
    m_fields = new QFormLayout;
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addLayout(m_fields);
    right->addStretch(1);
    right->addLayout(buttons);
    auto *body = new QHBoxLayout;
    body->addLayout(m_listColumn, 1);
    body->addLayout(right, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(body, 1);
    resize(600, 340);

    // Save is left out on purpose: SetEditMode gives it the opposite state of these.
    for (QWidget *w : {static_cast<QWidget *>(m_list), static_cast<QWidget *>(cmdNew),
                       static_cast<QWidget *>(cmdEdit), static_cast<QWidget *>(cmdDelete)})
        m_browseControls << w;

    connect(cmdNew, &QPushButton::clicked, this, &LookupEditor::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &LookupEditor::cmdEdit_Click);
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &LookupEditor::cmdDelete_Click);
    // Selections made in code arrive here as well, which is how LoadList gets its first entry
    // shown. The row is -1 when the list has no current entry, and then the fields stay as they
    // are.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showSelected();
    });
}

// There is no separate flag: this reads back what SetEditMode last gave the Save button, so other
// code must not enable or disable that button.
bool LookupEditor::isEditing() const
{
    return cmdSave->isEnabled();
}

// A refused save leaves the tag in place, so the next attempt still adds a row instead of editing
// the one shown before.
bool LookupEditor::isAdding() const
{
    return ui::tag(cmdSave) == addMarker;
}

void LookupEditor::addNameBox(QLineEdit *box)
{
    // QLineEdit applies the limit to text set from code too, not only to typing.
    box->setMaxLength(50);
    m_nameBoxes << box;
}

void LookupEditor::addReadOnlyBox(QLineEdit *box)
{
    box->setReadOnly(true);
    box->setMaximumWidth(90);
    ui::markNotSavedAsText({box}); // a key shown, never typed
    m_readOnlyBoxes << box;
}

// A painted control goes into both lists: one enables it, the other colours it.
void LookupEditor::addEditControl(QWidget *control, bool painted)
{
    m_editControls << control;
    if (painted)
        m_paintedControls << control;
}

void LookupEditor::addBrowseControl(QWidget *control)
{
    m_browseControls << control;
}

// Browse mode is set before the list is filled, so the first row already appears in locked fields.
void LookupEditor::onLoad()
{
    core::PlaceOnMainWindow(this);
    SetEditMode(false);
    LoadList();
    core::ShowClassSearchLogo(Image1);
}

void LookupEditor::SetEditMode(bool editing)
{
    const QColor editable = ui::fromVbColor(0x80000005);
    // The window's own background, so a locked box blends into the window.
    const QColor locked = palette().color(QPalette::Window);
    // Name boxes become read-only rather than disabled, so their text can still be selected and
    // copied in browse mode.
    for (QLineEdit *box : std::as_const(m_nameBoxes)) {
        box->setReadOnly(!editing);
        setBoxColour(box, editing ? editable : locked);
    }
    for (QLineEdit *box : std::as_const(m_readOnlyBoxes))
        setBoxColour(box, locked);
    for (QWidget *w : std::as_const(m_editControls))
        w->setEnabled(editing);
    for (QWidget *w : std::as_const(m_paintedControls))
        setBoxColour(w, editing ? editable : locked);
    for (QWidget *w : std::as_const(m_browseControls))
        w->setEnabled(!editing);
    cmdSave->setEnabled(editing);
}

void LookupEditor::LoadList(bool selectFirst)
{
    // Signals are held so that emptying the list does not run showSelected for entries about to
    // go.
    m_list->blockSignals(true);
    core::listClear(m_list);
    m_list->blockSignals(false);
    // Fields and m_shown are emptied together: with an empty table no earlier record is left for
    // Edit or Delete to act on.
    if (selectFirst) {
        ClearFields();
        m_shown.clear();
    }
    try {
        fillList();
    } catch (...) {
        irecObjectCode::TellListNotLoaded();
    }
    // The change of row calls showSelected, which fills the fields; nothing more is needed here.
    if (selectFirst && core::listCount(m_list) > 0)
        core::setListIndex(m_list, 0);
}

// Gathers all rows before adding one, so an error while reading leaves the list empty rather than
// half filled.
void LookupEditor::fillList()
{
    QList<QPair<QString, QVariant>> items;
    auto rs = open(listSql());
    for (; !rs->eof(); rs->moveNext()) {
        // Column 0 is the text, column 1 the key. Given the rows ("A", 1), (Null, 2) and ("", 3),
        // LoadListFromSql lists only "A", while FillListFromSql lists three entries, two of them
        // with empty text, which showSelected ignores.
        const QVariant text = rs->value(0);
        // Empty entries are left out, or taken as empty text.
        if (m_fill == ListFill::LoadListFromSql && (text.isNull() || vb::CStr(text).isEmpty()))
            continue;
        items.append({vb::CStr(vb::Nz(text)), rs->value(1)});
    }
    rs->close();
    // No entry may be shown while the list is being filled; LoadList or the save chooses one
    // afterwards.
    m_list->blockSignals(true);
    core::listAddKeyedItems(m_list, items);
    m_list->blockSignals(false);
}

void LookupEditor::readShown(const QVariant &key)
{
    // Without a key there is no row to read, and m_shown becomes unset instead of keeping the
    // previous one.
    if (!key.isValid() || key.toString().isEmpty()) {
        m_shown.clear();
        return;
    }
    const Rows r = rows();
    m_shown = core::ShownRecord::read(m_kind, r.table, r.keyColumn, key, r.nameColumns);
}

void LookupEditor::showShownAgain()
{
    m_shown.reread();
    if (m_shown.found())
        showShown();
    else
        LoadList(); // deleted since as well
}

void LookupEditor::showsColumn(const QString &column, QWidget *box)
{
    m_columnBoxes.append({column, box});
}

void LookupEditor::showsColumnsIn(core::ShownRecord &row) const
{
    if (!row.isSet())
        return;
    for (const auto &[column, box] : m_columnBoxes)
        row.showsIn(column, box);
}

// The order matters: the boxes are taken as they show now, so showEntry must have filled them
// first. Otherwise the filling itself would count as the user's change at the next save.
void LookupEditor::showShown()
{
    showEntry(m_shown);
    showsColumnsIn(m_shown);
}

void LookupEditor::showSelected()
{
    const int index = core::listIndex(m_list);
    if (index < 0)
        return;
    const QVariant key = core::listItemKey(m_list, index);
    const QString entry = core::listItem(m_list, index);
    if (!key.isValid() || entry.isEmpty())
        return;
    // Only noted inside the block, so that the message and the new filling come after the
    // hourglass has ended.
    bool gone = false;
    {
        ui::Hourglass hourglass;
        try {
            // The row of the key as it is now, not as the list was filled.
            readShown(key);
            gone = !m_shown.found();
            if (!gone)
                showShown();
        } catch (...) {
            const core::ErrorInfo error = core::currentError();
            warn(QStringLiteral("An error occurred when showing the ") + m_kind +
                 QStringLiteral(". (Err#") + QString::number(error.number) + QLatin1Char(')'));
            return;
        }
    }
    if (gone) {
        core::TellListEntryGone(m_kind, entry);
        // Selects the first entry, which runs this method again for that entry.
        LoadList();
    }
}

void LookupEditor::cmdNew_Click()
{
    // m_shown still holds the row shown before; cmdSave_Click passes an unset record in its place
    // while the tag says adding.
    clearForNew();
    SetEditMode(true);
    ui::setTag(cmdSave, addMarker);
    if (!m_nameBoxes.isEmpty())
        m_nameBoxes.first()->setFocus();
}

void LookupEditor::cmdEdit_Click()
{
    // The tag is not touched: it is empty unless New set it, and New is disabled while editing, so
    // the save that follows is taken as an edit.
    SetEditMode(true);
    if (!m_nameBoxes.isEmpty())
        m_nameBoxes.first()->setFocus();
}

// Checks, writes inside core::writeShown, then fills the list again. True means stored with
// nothing left to look at, and onQueryUnload lets the window close on that alone.
bool LookupEditor::cmdSave_Click()
{
    Message refusal;
    bool taken = false; // a name another workstation holds now, or the file's index refused
    core::ShownWrite outcome = core::ShownWrite::Written;
    try {
        // Asked before the write begins, so an ordinary refusal never starts one.
        refusal = saveRefusal();
        if (refusal.isEmpty()) {
            // A row added is new; a row edited is read again inside the write.
            core::ShownRecord none;
            outcome = core::writeShown(isAdding() ? none : m_shown, core::ShownAction::Save, [&] {
                ui::Hourglass hourglass;
                // The name checked above, asked again under the write's lock.
                if (const QString name = isAdding() ? nameTaken() : QString(); !name.isEmpty()) {
                    refusal = Message(core::NameAddedElsewhereText(m_kind, name),
                                      QStringLiteral("Changed on Another Workstation"),
                                      ui::vbExclamation);
                    taken = true;
                    return false;
                }
                // The reason of a failure travels in refusal; the result false only tells
                // writeShown that the row was not stored.
                refusal = writeRow();
                core::whenShownKeptElsewhere([this](const QVariantMap &) { showShown(); });
                return refusal.isEmpty();
            });
        }
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        refusal = saveError(error);
        taken = error.duplicateKey;
    }
    // Tested before outcome, which still holds its starting value Written when the check refused
    // or an error was raised.
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        if (taken)
            LoadList(false); // the row that holds the name listed; what was typed stays
        return false;
    }
    if (outcome == core::ShownWrite::Gone) {
        // Told; what was typed stays to be kept or dropped, and the list no longer offers
        // the row.
        LoadList(false);
        return false;
    }
    // Written and Reload both end the editing. The mode is left before the list is filled, so the
    // entry then shown appears in browse mode.
    ui::setTag(cmdSave, QString());
    SetEditMode(false);
    // False although editing is over: a window being closed stays open, and the user sees the
    // other workstation's row.
    if (outcome == core::ShownWrite::Reload) {
        // The row as another workstation left it.
        showShownAgain();
        return false;
    }
    // The key comes from the fields because an added row has no record in m_shown yet. Reading it
    // now lets a following Edit or Delete work on the saved row even when no entry is selected.
    const QVariant saved = fieldsKey();
    readShown(saved);
    showsColumnsIn(m_shown);
    LoadList(m_afterSave == AfterSave::ShowFirst);
    // Keys are compared as text, so a different number type does not matter. With the keys 3, 7
    // and 9 listed and 7 saved, index 1 is selected and shown. If the list left the entry out,
    // none is selected and the fields keep the saved row.
    if (m_afterSave == AfterSave::ShowSaved && saved.isValid()) {
        for (int i = 0; i < core::listCount(m_list); ++i) {
            if (core::listItemKey(m_list, i).toString() == saved.toString()) {
                core::setListIndex(m_list, i);
                break;
            }
        }
    }
    return true;
}

LookupEditor::Message LookupEditor::saveError(const core::ErrorInfo &error) const
{
    // The message needs the typed name, so a window without name boxes gets the general text, such
    // as "An unexpected error occurred (13) when saving the location."
    if (error.duplicateKey && !m_nameBoxes.isEmpty())
        return core::NameTakenText(m_kind, m_nameBoxes.first()->text());
    return QStringLiteral("An unexpected error occurred (") + QString::number(error.number) +
           QStringLiteral(") when saving the ") + m_kind + QLatin1Char('.');
}

void LookupEditor::cmdDelete_Click()
{
    Message refusal;
    try {
        // A row deleted since it was shown is told at once; one changed is asked about
        // inside the deletion, after the question.
        if (m_shown.isSet() && m_shown.compare() == core::ShownRecord::Now::Gone) {
            core::TellShownGone(m_shown, core::ShownAction::Delete);
            LoadList();
            return;
        }
        refusal = deleteRefusal();
        if (refusal.isEmpty()) {
            // A trial opening: a statement that fails ends in the catch below before the user is
            // asked. It is closed again so the recordset is not held while the question waits.
            auto rs = open(deleteSql());
            if (rs->eof())
                rs->deleteRecord(); // no row is shown: fails before anything is asked
            rs->close();
        }
    } catch (...) {
        warn(deleteError(core::currentError()));
        return;
    }
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    // For the kind "location" and the name "Hall" the question ends in: this location ("Hall")?
    // Without a name the brackets are left out.
    const QString name = m_shown.name();
    const bool yes =
        ui::Dialogs::msgBox(QStringLiteral("Are you sure you wish to delete this ") + m_kind +
                                (name.isEmpty() ? QString()
                                                : QStringLiteral(" (\"") + name +
                                                      QStringLiteral("\")")) +
                                QLatin1Char('?'),
                            ui::vbYesNo | ui::vbQuestion, QStringLiteral("Confirm Delete")) ==
        ui::vbYes;
    // No also fills the list again, and the selection goes back to the first entry.
    if (!yes) {
        LoadList();
        return;
    }
    core::ShownWrite outcome = core::ShownWrite::Written;
    try {
        // Asked again inside the write: a row that came into use while the question
        // waited (another workstation) is not deleted, nor one changed meanwhile unless
        // the user says so.
        outcome = core::writeShown(m_shown, core::ShownAction::Delete, [&] {
            refusal = deleteRefusal();
            if (!refusal.isEmpty())
                return false;
            // Opened anew, since the trial recordset was closed before the question.
            auto rs = open(deleteSql());
            rs->deleteRecord();
            rs->close();
            return true;
        });
    } catch (...) {
        warn(deleteError(core::currentError()));
        return;
    }
    if (!refusal.isEmpty()) {
        showMessage(refusal);
        return;
    }
    if (outcome == core::ShownWrite::Reload) {
        showShownAgain();
        return;
    }
    LoadList();
}

// The default text leaves the error out; a window that wants to tell causes apart overrides this.
QString LookupEditor::deleteError(const core::ErrorInfo &) const
{
    return QStringLiteral("An error occurred when deleting the ") + m_kind + QLatin1Char('.');
}

void LookupEditor::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onQueryUnload(reason, cancel);
    if (cancel || !isEditing())
        return;
    const int answer = ui::Dialogs::msgBox(
        QStringLiteral("Do you want to save changes to this ") + m_kind + QLatin1Char('?'),
        ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    // Cancel keeps the window, and so does Yes when the save gives false. No falls through: the
    // window closes and what was typed is dropped.
    if (answer == ui::vbCancel)
        cancel = true;
    else if (answer == ui::vbYes && !cmdSave_Click())
        cancel = true; // a refused or failed save keeps the window and what was typed
}

void LookupEditor::onUnload(ui::CloseReason reason, bool &cancel)
{
    ui::Form::onUnload(reason, cancel);
    if (cancel)
        return;
    // Runs only once the base class has let the window go, and an error here must not stop the
    // closing.
    try {
        refreshClassSearch();
    } catch (...) {
        // The class search window refreshes itself at its next search.
    }
}

void LookupEditor::warn(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

void LookupEditor::showMessage(const Message &message)
{
    // The focus is set before the box opens, so the user is in the right field when it closes.
    if (message.focus)
        imodVista::SafeSetFocus(message.focus);
    ui::Dialogs::msgBox(message.text, message.icon, message.title);
}

qint32 LookupEditor::idOf(const QLineEdit *box)
{
    return vb::CLng(box->text());
}

// The caller owns the recordset; if an error skips its close(), the unique_ptr still destroys it.
std::unique_ptr<jet::Recordset> LookupEditor::open(const QString &sql)
{
    return irecObjectCode::OpenRecordset(sql);
}
