/*
 * Gives three export windows one shared form: the user names a file, and OK writes it. The base
 * class builds the controls, checks the path, asks before replacing a file and reports the
 * outcome, while each derived window supplies its texts and a writeFile that calls the matching
 * csvexports writer. The path travels in txtSaveLocation, whether typed, chosen in the dialog or
 * suggested on load. The dialog's last answer is also remembered, so that OK need not repeat a
 * question already asked.
 */
#include "frmexportcsv.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/workingwindow.h"
#include "csvexports.h"
#include "platform/os/folders.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmExportCsv::frmExportCsv(const QString &name, const QString &caption, const QString &instruction,
                           bool locationLabel)
{
    setObjectName(name);
    setCaption(caption);

    Image1 = core::NewLogoLabel(this);
    txtSaveLocation = new QLineEdit(this);
    txtSaveLocation->setObjectName(QStringLiteral("txtSaveLocation"));
    ui::markNotSavedAsText({txtSaveLocation}); // files
    Command1 = ui::namedButton(QStringLiteral("OK"), QStringLiteral("Command1"), this);
    Command2 = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("Command2"), this);
    Command3 = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("Command3"), this);

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(ui::headingLabel(caption, this), 1);
    auto *location = new QHBoxLayout;
    location->addWidget(txtSaveLocation, 1);
    location->addWidget(Command2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(ui::wrappedLabel(instruction, this));
    // Without the visible label the field still gets an accessible name, so a screen reader can
    // announce it.
    if (locationLabel)
        all->addWidget(ui::boxLabel(QStringLiteral("Choose the location to export to:"),
                                    txtSaveLocation, this));
    else
        txtSaveLocation->setAccessibleName(QStringLiteral("Location to export to"));
    all->addLayout(location);
    all->addStretch(1);
    all->addLayout(buttons);
    resize(460, 260);

    setDefaultButton(Command1);
    setCancelButton(Command3);
    connect(Command1, &QPushButton::clicked, this, &frmExportCsv::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmExportCsv::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmExportCsv::Command3_Click);
}

void frmExportCsv::onLoad()
{
    core::PlaceOnMainWindow(this);
    try {
        // A logo that cannot be shown is passed over, so the window still opens for the export.
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

void frmExportCsv::Command2_Click()
{
    QString chosen = ui::Dialogs::saveFile(
        QStringLiteral("Save File To"), QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"),
        m_dialogName);
    if (!chosen.isEmpty()) {
        // A name without an extension gets one: "people" becomes "people.txt", while "people.csv"
        // stays as chosen.
        if (QFileInfo(chosen).suffix().isEmpty())
            chosen += QStringLiteral(".txt");
        m_dialogName = chosen;
        // The dialog asks itself before it gives a file that is there.
        m_dialogAsked = QFileInfo::exists(chosen);
    }
    // A cancelled dialog leaves its last file name (none at first) in the path.
    txtSaveLocation->setText(m_dialogName);
}

// Checks run from cheapest to last: empty, blank, folder, then existing file. Each refusal returns
// with the window open, so the user can correct the path and press OK again. Only a finished
// export closes the window from here.
void frmExportCsv::Command1_Click()
{
    ui::LongAction action(this);
    if (!action.started())
        return;
    QString path = txtSaveLocation->text();
    const auto refuse = [](const QString &why) {
        ui::Dialogs::msgBox(why + QStringLiteral(" Please type the name of the file to export to."),
                            ui::vbExclamation, QStringLiteral("Save File To"));
    };
    // An OK with no file to write says so: nothing is written and the window stays.
    if (path.isEmpty()) {
        refuse(QStringLiteral("No location is given."));
        return;
    }
    // Trimming serves this test only; blanks around a real name are kept as typed.
    if (path.trimmed().isEmpty()) {
        refuse(QStringLiteral("The location holds only blanks."));
        return;
    }
    // A name without a folder goes into the documents folder, never into whatever
    // folder the program was started from.
    if (QDir::isRelativePath(path))
        path = QDir(os::Folders::documents()).absoluteFilePath(path);
    // Read before cleanPath, which strips the trailing slash: "exports/" would become "exports"
    // and, with no such folder present, pass for a file name.
    const bool endsInFolder = path.endsWith(QLatin1Char('/'));
    path = QDir::cleanPath(path);
    const QFileInfo target(path);
    // ".", "..", "/" or a folder's own name: a folder, never a file to replace.
    if (endsInFolder || target.isDir()) {
        refuse(QLatin1Char('"') + QDir::toNativeSeparators(path) +
               QStringLiteral("\" is a folder."));
        return;
    }
    // The question is skipped only when the dialog's own choice is still the path. Both sides are
    // cleaned, so a mere difference in spelling such as a doubled slash does not count, but
    // editing the name after the dialog brings the question back.
    if (target.exists() && !(m_dialogAsked && path == QDir::cleanPath(m_dialogName))) {
        // No is the default button, so a hasty Enter keeps the existing file.
        if (ui::Dialogs::msgBox(
                target.fileName() +
                    QStringLiteral(" already exists.\r\nDo you want to replace it?"),
                ui::vbYesNo + ui::vbExclamation + ui::vbDefaultButton2,
                QStringLiteral("Save File To")) != ui::vbYes)
            return;
        // Closed while the question waited: nothing is written.
        if (action.stopRequested())
            return;
    }
    try {
        // The derived window's writer calls the step after each row. A stop raised there passes
        // out through the writer before it commits, and lands in the first handler below.
        writeFile(path, [&action] { action.step(); });
    } catch (const ui::ActionStopped &) {
        // Closed while the file was written: the file is as it was, nothing told.
        return;
    } catch (...) {
        // Taken inside the handler, while the exception is still the current one. The window stays
        // open after the message, so another location can be tried.
        const core::ErrorInfo error = core::currentError();
        ui::Dialogs::msgBox(error.description + QStringLiteral(" (Err#") +
                                QString::number(error.number) + QStringLiteral(")"),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        return;
    }
    // A close asked for too late to stop the write ends here without the message; the file has
    // already been written.
    if (action.stopRequested())
        return;
    ui::Dialogs::msgBox(QStringLiteral("Export Complete."), ui::vbInformation,
                        QStringLiteral("Yay!"));
    unload(ui::CloseReason::Code);
}

void frmExportCsv::Command3_Click()
{
    unload(ui::CloseReason::Code);
}

frmExportStudents::frmExportStudents()
    : frmExportCsv(QStringLiteral("frmExportStudents"), QStringLiteral("Export Student Details"),
                   QStringLiteral("Use this window to export student data from Ovixian."), true)
{}

void frmExportStudents::writeFile(const QString &path, const std::function<void()> &step)
{
    csvexports::WriteStudents(path, step);
}

frmExportCompanies::frmExportCompanies()
    : frmExportCsv(QStringLiteral("frmExportCompanies"), QStringLiteral("Export Company Details"),
                   QStringLiteral("Use this window to export company details from Ovixian."), false)
{}

void frmExportCompanies::writeFile(const QString &path, const std::function<void()> &step)
{
    csvexports::WriteCompanies(path, step);
}

// The range buttons share this window as parent, so Qt lets only one be checked at a time. The
// week starts checked, which means a range is always chosen.
frmExportRenewals::frmExportRenewals()
    : frmExportCsv(QStringLiteral("frmExportRenewals"), QStringLiteral("Mail Merge Renewals"),
                   QStringLiteral("Use this window to export Renewal Notice data from Ovixian "
                                  "for use in a Mail Merge with a Word Processing Application."),
                   true)
{
    opt7 = new QRadioButton(QStringLiteral("This Week"), this);
    opt7->setObjectName(QStringLiteral("opt7"));
    opt14 = new QRadioButton(QStringLiteral("Two Weeks"), this);
    opt14->setObjectName(QStringLiteral("opt14"));
    optMonth = new QRadioButton(QStringLiteral("This Month"), this);
    optMonth->setObjectName(QStringLiteral("optMonth"));
    opt7->setChecked(true);
    auto *ranges = new QHBoxLayout;
    ranges->addWidget(opt7);
    ranges->addWidget(opt14);
    ranges->addWidget(optMonth);
    ranges->addStretch(1);
    // The base layout ends with a stretch and the button row, and count() - 2 puts the ranges just
    // before them. With its six items here the row goes in at index 4, right under the location.
    // Items added after the stretch in the base constructor would move this place.
    if (auto *all = qobject_cast<QVBoxLayout *>(layout()))
        all->insertLayout(all->count() - 2, ranges);
}

// Suggests a file in the data files folder once the base has loaded. If the setting cannot be
// read, the folder stays empty and the name is relative, which Command1_Click then places in the
// documents folder.
void frmExportRenewals::onLoad()
{
    frmExportCsv::onLoad();
    QString folder;
    try {
        folder = Global::CentreSettings().DataFilesDirectory();
    } catch (...) {
    }
    txtSaveLocation->setText(QDir(folder).filePath(QStringLiteral("Renewal_Data.csv")));
}

void frmExportRenewals::writeFile(const QString &path, const std::function<void()> &step)
{
    using csvexports::RenewalRange;
    // This Week is the fallback when neither of the other two buttons is checked.
    const RenewalRange range = opt14->isChecked()      ? RenewalRange::TwoWeeks
                               : optMonth->isChecked() ? RenewalRange::ThisMonth
                                                       : RenewalRange::ThisWeek;
    // Read once and used for both ends, so a run across midnight cannot start on one day and count
    // its range from another.
    const QDate today = QDate::currentDate();
    csvexports::WriteRenewals(path, today, csvexports::RenewalRangeEnd(range, today), step);
}
