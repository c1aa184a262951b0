/*
 * Collects a contact person's first name, last name and letter name in a dialog and makes a family
 * of them. Focus events from the boxes pass through eventFilter to txtField_GotFocus, which
 * proposes the third text from the first two. cmdSave_Click checks the boxes, creates the row,
 * hands its number to the requesting window's family panel and has open search windows load their
 * lists again. Cancelling sets that panel to the individual caption instead. The requester is held
 * in a guarded pointer, so both ways out also work when it is gone.
 */
#include "frmfamily.h"

#include "core/errorinfo.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "students/families.h"
#include "students/familypanel.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmFamily::frmFamily()
{
    setObjectName(QStringLiteral("frmFamily"));
    setCaption(QStringLiteral("Create a New Family"));
    // Escape keeps the typed contact: only Cancel throws it away.
    setCancelByCaption(false);
    // Save or Cancel are the only ways out.
    setMdiChild(false);
    // CustomizeWindowHint turns off Qt's default title bar buttons, the close button among them;
    // only the title is asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label2 = ui::headingLabel(QStringLiteral("Create a New Family"), this);
    Label1 = ui::wrappedLabel(
        QStringLiteral("Please enter details of the Contact Person for this family:"), this);
    const char *captions[] = {"First Name of Contact Person:", "Last Name of Contact Person:",
                              "Contact Name (as it will appear on letters and in Ovix):"};
    auto *grid = new QGridLayout;
    // Box indexes run from 1 to 3, as the focus and save code expects; captions and grid rows
    // count from 0, hence i - 1.
    for (int i = 1; i <= 3; ++i) {
        auto *box = new QLineEdit(this);
        box->setMaxLength(50);
        txtField.add(i, box);
        box->installEventFilter(this);
        if (i == 3)
            ui::offersSuggestion(box);
        auto *label = new QLabel(QString::fromLatin1(captions[i - 1]), this);
        label->setBuddy(box);
        grid->addWidget(label, i - 1, 0);
        grid->addWidget(box, i - 1, 1);
    }
    txtSID = new QLineEdit(this);
    txtSID->setObjectName(QStringLiteral("txtSID"));
    txtSID->hide();
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto *all = new QVBoxLayout(this);
    all->addWidget(Label2);
    all->addWidget(Label1);
    all->addLayout(grid);
    all->addLayout(buttons);
    resize(520, 220);

    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &frmFamily::cmdCancel_Click);
}

void frmFamily::LoadUp(QObject *xf)
{
    // The window is shared, so a later call replaces the earlier requester.
    m_xf = xf;
}

bool frmFamily::eventFilter(QObject *watched, QEvent *event)
{
    // The event still goes on to the base class, so the box takes the focus as usual.
    if (event->type() == QEvent::FocusIn)
        txtField_GotFocus(ui::controlIndex(watched));
    return ui::Form::eventFilter(watched, event);
}

void frmFamily::txtField_GotFocus(int index)
{
    // Only an empty third box gets a proposal, so a contact name already typed is kept. "John" and
    // "Smith" in the first two boxes propose "John Smith".
    if (index == 3 && txtField[3]->text().isEmpty() && !txtField[1]->text().isEmpty() &&
        !txtField[2]->text().isEmpty())
        ui::suggestText(txtField[3], txtField[1]->text() + QLatin1Char(' ') + txtField[2]->text());
}

bool frmFamily::cmdSave_Click()
{
    // Must run before the texts are read: it may rewrite both boxes, and the check for empty
    // fields and CreateFamily use what it leaves there.
    students::KeepNamesAsKept({txtField[1], txtField[2]}); // blanks alone are no name
    const QString first = txtField[1]->text();
    const QString last = txtField[2]->text();
    const QString contact = txtField[3]->text();
    if (first.isEmpty() || last.isEmpty() || contact.isEmpty()) {
        ui::Dialogs::msgBox(QStringLiteral("Please complete all fields."), ui::vbExclamation,
                            QStringLiteral("Oops!"));
        return false;
    }
    qint32 familyId = 0;
    try {
        familyId = imodStudents::CreateFamily(first, last, contact);
    } catch (...) {
        // After a failure the window stays open with its texts, and the requester's panel is left
        // as it was.
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("An error occurred when creating the family. The record "
                                           "may not have saved correctly. (Err#") +
                                QString::number(e.number) + QStringLiteral(" - ") +
                                e.description + QStringLiteral(")."),
                            ui::vbExclamation, QStringLiteral("Something went wrong"));
        return false;
    }
    // Null when no requester was given or it has been destroyed; the family exists all the same.
    // Number 57 gives the caption "Smith, John (ID#57)" and the tag "57".
    if (m_xf) {
        students::SetFamilyLine(m_xf, last + QStringLiteral(", ") + first +
                                          QStringLiteral(" (ID#") + QString::number(familyId) +
                                          QLatin1Char(')'),
                                QString::number(familyId));
        students::ShowFamilyContactName(m_xf, contact);
    }
    // The family is already stored here, so an error from a search window is dropped and cannot
    // turn the save into a failure.
    for (ui::Form *f : ui::Forms::all())
        if (f->name() == QLatin1String("frmFindStudent")) {
            try {
                ui::callByName(f, QStringLiteral("Load_Students")); // the new family listed
            } catch (...) {
            }
        }
    unload();
    return true;
}

void frmFamily::cmdCancel_Click()
{
    // Tag "0" goes with the individual caption, and SetFamilyLine switches the buttons to match.
    if (m_xf)
        students::SetFamilyLine(m_xf, students::IndividualCaption, QStringLiteral("0"));
    unload();
}
