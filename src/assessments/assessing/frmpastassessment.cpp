/*
 * Shows one stored assessment read-only and takes its deletion through the password window.
 * Load_Assessment empties the window, reads the record, fills the boxes and keeps a reading of the
 * row in m_shown. cmdDelete_Click only asks and then hands over to frmPassword; the deletion
 * itself is DeleteAssessment, reached through the operation registered as "Delete Past
 * Assessment". The hidden boxes txtField 0 and 1 carry the assessment and student IDs from the
 * load to the deletion, so an assessment must be loaded first.
 */
#include "frmpastassessment.h"

#include "assessments/imodassessments.h"
#include "assessments/studentassessments.h"
#include "core/errorinfo.h"
#include "core/imodlanguage.h"
#include "core/timetablelookups.h"
#include "core/workingwindow.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/windowregistry.h"
#include "students/imodstudents.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace imodAssessments;

namespace {
// Backgrounds of txtComplete, chosen in Load_Assessment from the pass level.
const QColor NotCompleted(255, 192, 192);
const QColor Completed(192, 255, 192);
} // namespace

frmPastAssessment::frmPastAssessment()
{
    setObjectName(QStringLiteral("frmPastAssessment"));
    setCaption(QStringLiteral("View Assessment"));

    Image1 = core::NewLogoLabel(this);
    txtName = new QLineEdit(this);
    txtName->setObjectName(QStringLiteral("txtName"));
    // Load_Assessment, the form rows below and DeleteAssessment address these boxes by fixed
    // index, so the numbering must stay as it is.
    for (int i = 0; i <= 6; ++i) {
        QLineEdit *box = txtField.add(i, new QLineEdit(this));
        box->setReadOnly(true);
    }
    // These two hold the IDs that DeleteAssessment reads back. They are given no form row, so they
    // must stay hidden or they would lie loose over the window.
    txtField[0]->hide();
    txtField[1]->hide();
    txtName->setReadOnly(true);
    txtComplete = new QLineEdit(this);
    txtComplete->setObjectName(QStringLiteral("txtComplete"));
    txtComplete->setReadOnly(true);
    lst = new QListWidget(this);
    lst->setObjectName(QStringLiteral("lst"));
    lst2 = new QListWidget(this);
    lst2->setObjectName(QStringLiteral("lst2"));
    shpWarning = new QFrame(this);
    shpWarning->setObjectName(QStringLiteral("shpWarning"));
    // A child widget does not paint its palette's Window colour by itself; without this the yellow
    // of the band would not show.
    shpWarning->setAutoFillBackground(true);
    QPalette band = shpWarning->palette();
    band.setColor(QPalette::Window, QColor(255, 255, 192));
    shpWarning->setPalette(band);
    lblWarning = ui::wrappedLabel(QStringLiteral("This assessment is unfinalised. Please be aware "
                                                 "that this assessment may change."),
                                  shpWarning);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    auto *bandLayout = new QHBoxLayout(shpWarning);
    bandLayout->addWidget(lblWarning);
    shpWarning->hide();
    cmdOK = ui::namedButton(QStringLiteral("Close"), QStringLiteral("cmdOK"), this);
    cmdDelete = ui::namedButton(QStringLiteral("Delete"), QStringLiteral("cmdDelete"), this);
    cmdDelete->setToolTip(QStringLiteral("Delete This Assessment"));

    auto *header = new QHBoxLayout;
    header->addWidget(ui::headingLabel(QStringLiteral("View Assessment"), this), 1);
    header->addWidget(Image1);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Student:"), txtName);
    fields->addRow(QStringLiteral("Date:"), txtField[2]);
    fields->addRow(QStringLiteral("Employee:"), txtField[3]);
    fields->addRow(QStringLiteral("Level:"), txtField[4]);
    fields->addRow(QStringLiteral("Notes:"), txtField[5]);
    fields->addRow(QStringLiteral("Expires:"), txtField[6]);
    auto *lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("Achieved Competencies"), this), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("Not Yet Achieved"), this), 0, 1);
    lists->addWidget(lst, 1, 0);
    lists->addWidget(lst2, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdDelete);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addLayout(fields);
    all->addWidget(txtComplete);
    all->addLayout(lists, 1);
    all->addLayout(buttons);
    all->addWidget(shpWarning);
    // The height leaves the warning band out; Load_Assessment adds the band's own height when it
    // is needed.
    resize(480, DesignedHeight);

    connect(cmdOK, &QPushButton::clicked, this, &frmPastAssessment::cmdOK_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmPastAssessment::cmdDelete_Click);
}

void frmPastAssessment::onLoad()
{
    // Every step passes over its own failure.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    // Only the lower-case "finalise" inside "unfinalised" is replaced. Should Translate return
    // "Finalize", the text becomes "This assessment is unfinalized".
    try {
        const QString word = imodLanguage::Translate(QStringLiteral("Finalise")).toLower();
        lblWarning->setText(
            lblWarning->text().replace(QStringLiteral("finalise"), word, Qt::CaseSensitive));
    } catch (...) {
    }
}

// The IDs, the employee and the reading in m_shown are emptied together with the visible boxes. If
// one were left behind, a load that fails could leave the deletion pointing at the assessment
// shown before. The palette is reset because clearing the text does not remove the red or green
// background.
void frmPastAssessment::clear()
{
    txtName->clear();
    for (int i : txtField.indexes())
        txtField[i]->clear();
    txtComplete->clear();
    txtComplete->setPalette(QPalette());
    lst->clear();
    lst2->clear();
    m_instructorId = 0;
    m_shown.clear();
}

// A read that throws and an assessment that is not found end alike: past stays empty, the window
// stays blank, and the band is hidden.
void frmPastAssessment::Load_Assessment(qint32 AssessmentID)
{
    clear();
    std::optional<PastAssessment> past;
    try {
        past = LoadPastAssessment(AssessmentID);
    } catch (...) {
    }
    bool unfinalised = false;
    if (past) {
        m_instructorId = past->instructorId;
        txtField[0]->setText(QString::number(past->assessmentId));
        txtField[1]->setText(QString::number(past->studentId));
        // Each box passes over its own failure and the next one is filled.
        auto fill = [](auto step) {
            try {
                step();
            } catch (...) {
            }
        };
        fill([&] { txtName->setText(imodStudents::GetStudentName(past->studentId)); });
        fill([&] { txtField[3]->setText(Global::GetInstructorName(past->instructorId)); });
        fill([&] { txtField[4]->setText(Global::GetLevelName(past->levelId)); });
        txtField[2]->setText(past->date);
        txtField[5]->setText(past->notes);
        txtField[6]->setText(past->expires);
        // Only a pass level that is present and equal to 0 counts as not completed. A null one
        // takes the completed text and colour, as does 1 or 2.
        const bool notCompleted = !past->passLevel.isNull() && past->passLevel.toInt() == 0;
        txtComplete->setText(notCompleted
                                 ? QStringLiteral("This level has not been entirely completed.")
                                 : QStringLiteral("This level has been successfully completed!"));
        QPalette p = txtComplete->palette();
        p.setColor(QPalette::Base, notCompleted ? NotCompleted : Completed);
        txtComplete->setPalette(p);
        for (const Criterion &c : past->criteria)
            (c.attained ? lst : lst2)->addItem(c.text);
        unfinalised = past->processed == Assessed;
        try {
            // This comes after the boxes are filled because the record's name is put together from
            // them, such as "Ann Lee, Level 2". If a name lookup failed, its part of the name is
            // empty.
            m_shown = core::ShownRecord::read(QStringLiteral("assessment"),
                                              QStringLiteral("Assessments"),
                                              QStringLiteral("AssessmentID"), AssessmentID, {});
            m_shown.setName(txtName->text() + QStringLiteral(", ") + txtField[4]->text());
        } catch (...) {
            m_shown.clear(); // the deletion reads it itself
        }
    }
    // The band below the details shows for an assessment not yet finalised; the
    // window is as tall as each assessment needs.
    shpWarning->setVisible(unfinalised);
    // The height is worked out from DesignedHeight each time and not from the present height, so
    // repeated loads do not add up. With a band of 40 the height is 490, and the next finalised
    // assessment brings it back to 450.
    const int band = unfinalised ? shpWarning->sizeHint().height() : 0;
    resizeClient(QSize(width(), DesignedHeight + band));
}

void frmPastAssessment::cmdOK_Click()
{
    unload(ui::CloseReason::Code);
}

// Deletes nothing itself. After a Yes it opens the password window and tells it which window,
// operation and assessment are meant; the assessment stays on file if the password window cannot
// be loaded.
void frmPastAssessment::cmdDelete_Click()
{
    if (ui::Dialogs::msgBox(QStringLiteral("Are you sure you want to delete this assessment?"),
                            ui::vbYesNo | ui::vbQuestion,
                            QStringLiteral("Are you sure?")) != ui::vbYes)
        return;
    ui::Form *password = ui::LoadWindowByName(QStringLiteral("frmPassword"));
    if (!password)
        return;
    // The operation name must match the one in RegisterAssessmentWindows letter for letter, since
    // it is what links the password window to DeleteAssessment.
    password->showForm();
    ui::callByName(password, QStringLiteral("LoadUp"),
                   {QVariant::fromValue(static_cast<ui::Form *>(this)),
                    QStringLiteral("Delete Past Assessment"), txtField[0]->text()});
    // The employee who made the assessment authorises its deletion with his own
    // password; the employee is told by his InstructorID, not by his name.
    QString userId;
    // A failed lookup leaves the user ID empty, and PresetUser is still called with it.
    try {
        userId = Global::GetInstructorUserId(m_instructorId);
    } catch (...) {
    }
    ui::callByName(password, QStringLiteral("PresetUser"), {userId});
}

void frmPastAssessment::DeleteAssessment()
{
    // The student ID stays text because it is compared with recordId() below; the assessment ID is
    // turned into a number for the deletion.
    const QString student = txtField[1]->text();
    const qint32 id = txtField[0]->text().toInt();
    try {
        // Read again inside the deletion: one deleted or changed on another workstation
        // since it was shown is told.
        core::ShownRecord shown = m_shown;
        // m_shown is unset when its reading failed during the load. The row is then read now, so
        // that writeShown still has a record to work with.
        if (!shown.isSet())
            shown = core::ShownRecord::read(QStringLiteral("assessment"),
                                            QStringLiteral("Assessments"),
                                            QStringLiteral("AssessmentID"), id, {});
        // Only Written goes on to the refresh and the closing below. Reload fills this window
        // again and leaves it open, so the user must start the deletion anew; after Gone and
        // Refused the window also stays as it is.
        switch (core::writeShown(shown, core::ShownAction::Delete,
                                 [&] { return imodAssessments::DeleteAssessment(id); })) {
        case core::ShownWrite::Written: break;
        case core::ShownWrite::Reload: Load_Assessment(id); return;
        case core::ShownWrite::Gone: return; // told
        case core::ShownWrite::Refused:
            ui::Dialogs::msgBox(QStringLiteral("This assessment could not be deleted: it is no "
                                               "longer on file."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
    } catch (...) {
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("This assessment could not be deleted. (Err#") +
                                QString::number(error.number) + QStringLiteral(" - ") +
                                error.description + QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // More than one window may show this student, so the loop does not stop at the first match. A
    // reload that fails is passed over: the assessment is already deleted, and the other windows
    // and the closing must still get their turn.
    for (ui::Form *f : ui::Forms::all()) {
        if (f->name() == QStringLiteral("frmStudentDetails") && f->recordId() == student) {
            try {
                ui::callByName(f, QStringLiteral("Load_Assessment_History"));
            } catch (...) {
            }
        }
    }
    unload(ui::CloseReason::Code);
}
