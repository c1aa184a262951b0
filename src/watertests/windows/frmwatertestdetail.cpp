/*
 * Shows one water test in numbered boxes, for a new entry or a stored one, and writes it back. The
 * box number ties the parts together: the same index finds the widget, its label and its text in
 * EntryTexts. After construction, LoadBlankTest or LoadWaterTest must set the pool area and the
 * texts; lngTestID stays 0 for a new test. The Save button and the closing question both go
 * through saveTest, which checks the texts and then writes them under core::writeShown.
 */
#include "frmwatertestdetail.h"

#include "core/errorinfo.h"

#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "watertests/testentry.h"
#include "watertests/testlist.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Longest entry, in characters, for the notes and for the line boxes other than 1 and 2.
constexpr int MaxEntry = 50;

void warn(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmWaterTestDetail::frmWaterTestDetail()
{
    setObjectName(QStringLiteral("frmWaterTestDetail"));
    setCaption(QStringLiteral("Water Test Details"));

    Image1 = core::NewLogoLabel(this);
    auto *title = ui::headingLabel(QStringLiteral("Water Test Details"), this);

    // The boxes come before Save, so that the window opens on Date and Tab goes
    // through the boxes in the order of the table, then to Save.
    QWidget *previous = nullptr;
    for (const watertests::EntryBox &b : watertests::EntryBoxes()) {
        QWidget *box = nullptr;
        // Box 15 is the only one with several lines. It is kept in m_notes too, because its text
        // is read by another call than that of a QLineEdit.
        if (b.index == 15) {
            m_notes = new QPlainTextEdit(this);
            m_notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            // Without this, Tab would put a tab character into the notes instead of moving on.
            m_notes->setTabChangesFocus(true);
            m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 4);
            ui::setMaxLength(m_notes, MaxEntry);
            box = m_notes;
        } else {
            auto *line = new QLineEdit(this);
            if (b.index != 1 && b.index != 2)
                line->setMaxLength(MaxEntry);
            if (b.index == 6)
                ui::offersSuggestion(line);
            box = line;
        }
        box->setObjectName(QStringLiteral("txtField(%1)").arg(b.index));
        ui::setTag(box, QString::fromLatin1(b.name));
        auto *label = new QLabel(QString::fromLatin1(b.caption), this);
        label->setObjectName(QStringLiteral("lblField(%1)").arg(b.index));
        label->setBuddy(box);
        // The arrays have 17 places so that box numbers 1 to 16 index them directly; place 0 stays
        // null.
        m_boxes[b.index] = box;
        m_labels[b.index] = label;
        box->installEventFilter(this);
        if (previous)
            setTabOrder(previous, box);
        previous = box;
    }
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    setTabOrder(previous, cmdSave);

    // Reads both arrays, so it can only be used once the loop above has filled them.
    const auto row = [this](QFormLayout *form, int index) {
        form->addRow(m_labels[index], m_boxes[index]);
    };

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(title, 1);
    header->addWidget(cmdSave, 0, Qt::AlignTop);

    auto *when = new QHBoxLayout;
    for (int index : {1, 2}) {
        when->addWidget(m_labels[index]);
        when->addWidget(m_boxes[index]);
    }
    when->addStretch(1);

    auto *results = new QGroupBox(QStringLiteral("Test Results"), this);
    auto *resultsForm = new QFormLayout(results);
    // This order is for the eye only: Tab still follows the table, as set in the loop.
    for (int index : {16, 3, 4, 5, 6, 7, 8})
        row(resultsForm, index);
    auto *chemicals = new QGroupBox(QStringLiteral("Chemical Adjustments"), this);
    auto *chemicalsForm = new QFormLayout(chemicals);
    for (int index : {12, 11, 10, 13, 9})
        row(chemicalsForm, index);

    auto *officer = new QFormLayout;
    row(officer, 14);
    auto *right = new QVBoxLayout;
    right->addWidget(chemicals);
    right->addLayout(officer);
    right->addStretch(1);

    auto *frames = new QHBoxLayout;
    frames->addWidget(results, 1);
    frames->addLayout(right, 1);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(when);
    all->addLayout(frames);
    all->addWidget(m_labels[15]);
    all->addWidget(m_boxes[15]);
    resize(560, 470);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
}

// The cast holds because each box but 15 was made as a QLineEdit. The index must be 1 to 16: place
// 0 is null, and at() throws above 16.
QString frmWaterTestDetail::fieldText(int index) const
{
    if (index == 15)
        return m_notes->toPlainText();
    return static_cast<QLineEdit *>(m_boxes.at(index))->text();
}

void frmWaterTestDetail::setFieldText(int index, const QString &text)
{
    if (index == 15)
        ui::showStoredText(m_notes, text);
    else
        ui::showStoredText(m_boxes.at(index), text);
}

void frmWaterTestDetail::onLoad()
{
    core::PlaceOnMainWindow(this);
    // A logo that cannot be shown must not keep the window from opening.
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

// Leaves lngTestID alone, so it relies on a fresh window, where the key is 0.
void frmWaterTestDetail::LoadBlankTest(qint16 intArea)
{
    intPoolArea = intArea;
    // The starting texts are made once and kept. Asking for the time again when comparing would
    // make an untouched test look changed.
    m_blank = watertests::BlankEntry(watertests::Now());
    for (int index = 1; index <= 16; ++index)
        setFieldText(index, (*m_blank)[index]);
}

// Compares texts, not edits: an entry typed and then put back counts as untouched, while one added
// space counts as a change.
bool frmWaterTestDetail::untouchedNewTest() const
{
    if (lngTestID != 0 || !m_blank)
        return false;
    for (int index = 1; index <= 16; ++index)
        if (fieldText(index) != (*m_blank)[index])
            return false;
    return true;
}

// Serves the first showing of a stored test and also the reload that saveTest makes when the
// stored record has to be shown afresh.
void frmWaterTestDetail::LoadWaterTest(qint32 intTestID, qint16 intArea)
{
    intPoolArea = intArea;
    lngTestID = intTestID;
    // From here the window holds a stored test, so closing it asks even if nothing was typed.
    m_blank.reset();
    // The boxes are emptied first: a load that fails leaves them empty, never showing
    // what they held before.
    for (int index = 1; index <= 16; ++index)
        setFieldText(index, QString());
    m_shown.clear();
    const watertests::EntryTexts texts = watertests::LoadEntry(intTestID);
    for (int index = 1; index <= 16; ++index)
        setFieldText(index, texts[index]);
    // Kept for saveTest, which hands it to writeShown to compare with the stored row. The loop
    // below ties each column to the box and caption that show it.
    m_shown = core::ShownRecord::read(QStringLiteral("water test"), QStringLiteral("WaterTesting"),
                                      QStringLiteral("TestID"), intTestID, {});
    m_shown.setName(texts[1] + QLatin1Char(' ') + texts[2]);
    for (const watertests::EntryBox &b : watertests::EntryBoxes())
        m_shown.showsIn(QString::fromLatin1(b.column), m_boxes.at(b.index),
                        QString::fromLatin1(b.caption));
}

// A box 6 that already holds text is left alone, so entering it does not replace a stored or typed
// difference.
void frmWaterTestDetail::txtField_GotFocus(int index)
{
    if (index != 6 || !fieldText(6).isEmpty())
        return;
    // The difference is offered selected: what the user types replaces it.
    ui::suggestText(static_cast<QLineEdit *>(m_boxes[6]),
                    watertests::OfferedDifference(fieldText(4), fieldText(5)));
}

// Runs before the box handles the event itself, and passes it on to the base class afterwards, so
// normal focus handling still takes place.
bool frmWaterTestDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && watched == m_boxes[6])
        txtField_GotFocus(6);
    return ui::Form::eventFilter(watched, event);
}

bool frmWaterTestDetail::cmdSave_Click()
{
    if (!saveTest())
        return false;
    // The reason Code keeps onQueryUnload from asking about entries that were just saved. The
    // reload that follows reads no member of this window.
    unload(ui::CloseReason::Code);
    reloadList();
    return true;
}

void frmWaterTestDetail::reloadList()
{
    // The list is found by its window name; if it is not open, there is nothing to reload.
    if (ui::Form *list = ui::Forms::find(QStringLiteral("frmWaterTesting")))
        ui::callByName(list, QStringLiteral("LoadList"));
}

// True only after a completed write. On false the window stays open, and the callers must then
// neither close it nor reload the list.
bool frmWaterTestDetail::saveTest()
{
    watertests::EntryTexts texts;
    for (int index = 1; index <= 16; ++index)
        texts[index] = fieldText(index);
    const QString refusal = watertests::CheckEntry(texts);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return false;
    }
    // A stored test is read again inside the write: one deleted or changed on another
    // workstation since it was shown is told.
    watertests::SaveOutcome outcome;
    // A new test has no stored row to compare with, so writeShown gets this empty record instead
    // of m_shown.
    core::ShownRecord none;
    // Starting as Refused matters when writeShown throws: the value then stays, and the message
    // set in the catch block is shown further down.
    core::ShownWrite written = core::ShownWrite::Refused;
    try {
        written = core::writeShown(lngTestID != 0 ? m_shown : none, core::ShownAction::Save, [&] {
            // The lambda returns only whether the test was saved; the reason for a refusal comes
            // out through outcome.
            outcome = watertests::SaveEntry(lngTestID, intPoolArea, texts);
            return outcome.saved;
        });
    } catch (...) {
        outcome.message = QStringLiteral("An unexpected error occurred (%1) when saving the "
                                         "water test.")
                              .arg(core::currentError().number);
    }
    if (written == core::ShownWrite::Gone)
        return false;
    // The stored values replace what was typed, and nothing has been written: the user has to make
    // the change again and save once more.
    if (written == core::ShownWrite::Reload) {
        LoadWaterTest(lngTestID, intPoolArea);
        return false;
    }
    if (written != core::ShownWrite::Written) {
        warn(outcome.message);
        return false;
    }
    return true;
}

void frmWaterTestDetail::onQueryUnload(ui::CloseReason reason, bool &cancel)
{
    // The user's close (its close box, or a way out of the program) asks; the program's
    // own close does not. A new test with nothing typed has nothing to save: it closes
    // without a question.
    if (reason == ui::CloseReason::Code || untouchedNewTest())
        return;
    const int answer = ui::Dialogs::msgBox(
        QStringLiteral("Do you want to save changes to this water test?"),
        ui::vbYesNoCancel | ui::vbQuestion, QStringLiteral("Wait a minute"));
    // An answer of No matches neither branch: cancel keeps its value, and the window closes
    // without writing.
    if (answer == ui::vbCancel) {
        cancel = true;
    } else if (answer == ui::vbYes) {
        // A save that is refused or fails keeps the window and the entries.
        if (saveTest())
            reloadList();
        else
            cancel = true;
    }
}
