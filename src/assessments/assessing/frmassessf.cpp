/*
 * Lets the user pick a program and close its assessments, with a choice of what happens to those
 * not yet finalised. On loading, the program list is filled and the English word "finalise" in the
 * texts is replaced by its translation. cmdOK_Click asks for confirmation, passes the program's id
 * and the chosen option to FinaliseProgram, and closes the window on success. If the call fails
 * the window stays open, and if the program has gone the list is filled again as well.
 */
#include "frmassessf.h"

#include "assessments/imodassessments.h"
#include "assessments/programfinalise.h"
#include "core/errorinfo.h"
#include "core/imodlanguage.h"
#include "core/listcontrol.h"
#include "core/shownrecord.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Sets the texts in English. translateCaptions later searches them for "finalise", "Finalise" and
// "finalisation" with exact case, so a reworded text must keep its word or it will stay
// untranslated.
frmAssessF::frmAssessF()
{
    setObjectName(QStringLiteral("frmAssessF"));
    setCaption(QStringLiteral("Finalise & Cleanup Assessments"));

    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Finalise & Cleanup"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The indexes do not follow the screen: from top to bottom the labels appear as 2, 1, 3, 0.
    lblField.add(
        0, ui::sectionLabel(QStringLiteral("How do you want to handle unfinalised assessments?"),
                            this));
    lblField.add(1, new QLabel(QStringLiteral("Select Program:"), this));
    lblField.add(
        2, ui::sectionLabel(QStringLiteral("Which program would you like to finalise?"), this));
    lblField.add(
        3, ui::wrappedLabel(QStringLiteral("The finalisation process will clear information about "
                                           "unassessed students. Instructors will not be able to "
                                           "assess classes through the assessments centre for the "
                                           "program."),
                            this));
    cboProgram = new QComboBox(this);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    core::setListSorted(cboProgram, true);
    lblField[1]->setBuddy(cboProgram);
    optFinalise = new QRadioButton(QStringLiteral("Finalise these assessments"), this);
    optFinalise->setObjectName(QStringLiteral("optFinalise"));
    // Radio buttons with the same parent exclude one another, so checking one clears the others.
    // Starting with one checked means cmdOK_Click always finds a choice.
    optFinalise->setChecked(true);
    optDelete = new QRadioButton(QStringLiteral("Delete them"), this);
    optDelete->setObjectName(QStringLiteral("optDelete"));
    optLeave = new QRadioButton(
        QStringLiteral("Leave them unfinalised (they can never be finalised)"), this);
    optLeave->setObjectName(QStringLiteral("optLeave"));
    cmdOK = ui::namedButton(QStringLiteral("Finalise Now"), QStringLiteral("cmdOK"), this);
    cmdCancel = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(Label2, 1);
    auto *program = new QHBoxLayout;
    program->addWidget(lblField[1]);
    program->addWidget(cboProgram, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(lblField[2]);
    all->addLayout(program);
    all->addWidget(lblField[3]);
    all->addWidget(lblField[0]);
    all->addWidget(optFinalise);
    all->addWidget(optDelete);
    all->addWidget(optLeave);
    all->addStretch(1);
    all->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmAssessF::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAssessF::cmdCancel_Click);
}

void frmAssessF::onLoad()
{
    core::PlaceOnMainWindow(this);
    // Reports its own read errors and does not pass them on, so the steps after it still run with
    // an empty list.
    LoadProgramList();
    // From here on a step that fails is passed over and the next one runs.
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    translateCaptions();
}

// Puts the translated word into the labels, options, title and button. It replaces the word inside
// the English sentences; the rest of each sentence stays as it is.
void frmAssessF::translateCaptions()
{
    // If Translate throws, the assignment does not happen and the English word remains, so the
    // texts keep their wording.
    QString W = QStringLiteral("Finalise");
    try {
        W = imodLanguage::Translate(W);
    } catch (...) {
    }
    const QString w = W.toLower();
    // Takes a plain QWidget because labels and radio buttons share no base class with a text.
    // Errors are caught per control, so one that fails does not stop the others.
    auto replaceIn = [](QWidget *control, const QString &from, const QString &to) {
        try {
            if (auto *label = qobject_cast<QLabel *>(control))
                label->setText(label->text().replace(from, to, Qt::CaseSensitive));
            else if (auto *option = qobject_cast<QRadioButton *>(control))
                option->setText(option->text().replace(from, to, Qt::CaseSensitive));
        } catch (...) {
        }
    };
    // The word is also found inside longer ones: with "finalize", "unfinalised" becomes
    // "unfinalized".
    replaceIn(lblField[0], QStringLiteral("finalise"), w);
    replaceIn(lblField[2], QStringLiteral("finalise"), w);
    // Forms the noun by dropping the last letter and adding "ation": "finalize" gives "finaliz"
    // and then "finalization". An empty word has no letter to drop, and chopped must not be asked
    // for more than the length.
    replaceIn(lblField[3], QStringLiteral("finalisation"),
              w.chopped(w.isEmpty() ? 0 : 1) + QStringLiteral("ation"));
    replaceIn(optFinalise, QStringLiteral("Finalise"), W);
    // Replaces both occurrences in this text, "unfinalised" and "finalised".
    replaceIn(optLeave, QStringLiteral("finalise"), w);
    Label2->setText(W + QStringLiteral(" & Cleanup"));
    // Built from the heading, so the heading must be set first.
    setCaption(Label2->text() + QStringLiteral(" Assessments"));
    cmdOK->setText(W + QStringLiteral(" Now"));
}

// Fills the list when the window loads, and again when the chosen program turns out to be gone.
// The list is cleared before reading, so a failed read leaves it empty and cmdOK_Click then
// refuses to go on.
void frmAssessF::LoadProgramList()
{
    cboProgram->clear();
    try {
        // Each program keeps its ProgramID: two of one name stay two.
        core::listAddItems(cboProgram, imodAssessments::ProgramsToAssess());
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("The programs could not be read. (Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
    // Preselects the first program in the sorted list; an empty list keeps index -1.
    if (cboProgram->count() > 0)
        cboProgram->setCurrentIndex(0);
}

void frmAssessF::cmdOK_Click()
{
    // Name and row are taken once, before any dialog, and used throughout. The name serves the
    // messages; the program itself is identified by the data of its row.
    const QString name = cboProgram->currentText();
    const int program = cboProgram->currentIndex();
    if (name.isEmpty() || program < 0) {
        ui::Dialogs::msgBox(QStringLiteral("You must select a program from the list."),
                            ui::vbExclamation, QStringLiteral("Oops! Forgetting something?"));
        return;
    }
    // Translated again for the messages here, with the same fallback to English as in
    // translateCaptions.
    QString W = QStringLiteral("Finalise");
    try {
        W = imodLanguage::Translate(W);
    } catch (...) {
    }
    const QString w = W.toLower();
    const int answer = ui::Dialogs::msgBox(
        QStringLiteral("If you ") + w +
            QStringLiteral(" this program you will not be able to change any assessments made, "
                           "or make any new assessments using the assessment centre. Are you "
                           "sure you want to ") +
            w + QLatin1Char(' ') + name + QLatin1Char('?'),
        ui::vbYesNo | ui::vbQuestion, QStringLiteral("Are you sure?"));
    if (answer == ui::vbNo)
        return;

    // Leave is what remains when neither of the other two buttons is checked.
    const imodAssessments::FinaliseOption option =
        optFinalise->isChecked() ? imodAssessments::FinaliseOption::Finalise
        : optDelete->isChecked() ? imodAssessments::FinaliseOption::Delete
                                 : imodAssessments::FinaliseOption::Leave;
    imodAssessments::FinaliseCounts done;
    try {
        // Lives only inside the try block, so it is gone before any of the message boxes below
        // opens, also when the call throws.
        ui::Hourglass hourglass;
        done = imodAssessments::FinaliseProgram(core::listItemData(cboProgram, program), option);
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        // The past form is made by adding "d", as in "finalise" to "finalised", so the word reads
        // properly when it ends in "e".
        ui::Dialogs::msgBox(name + QStringLiteral(" could not be ") + w +
                                QStringLiteral("d; no assessment was changed. (Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // A vanished program is reported in the result, not as an exception, so it needs its own check
    // before the success message.
    if (done.programGone) {
        // Deleted on another workstation since the list was filled: nothing was changed.
        core::TellListEntryGone(QStringLiteral("program"), name);
        LoadProgramList();
        return;
    }
    ui::Dialogs::msgBox(name + QStringLiteral(" has been ") + w + QStringLiteral("d."),
                        ui::vbInformation, QStringLiteral("Yay!"));
    unload(ui::CloseReason::Code);
}

void frmAssessF::cmdCancel_Click()
{
    unload(ui::CloseReason::Code);
}
