/*
 * Builds the window that gathers a program, instructor, day, stream, certificate and template, and
 * passes them to ExportCertificateData once Save finds none of them empty. onLoad fills the lists;
 * choosing a program refills the instructors and choosing a stream refills the certificates, so a
 * dependent list is loaded after the one it hangs on. Programs, streams and certificates are held
 * as text and turned into ids when Save runs, while an instructor's id travels with its list item.
 * The template's path comes from another window, reached by name, which hands it back through
 * LoadTemplate.
 */
#include "frmcertificates.h"

#include "assessments/certificates.h"
#include "certificateexport.h"
#include "core/centresettings.h"
#include "core/daypatterns.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/sqlquote.h"
#include "core/workingwindow.h"
#include "platform/jet/recordset.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "timetable/programs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Stands for every instructor. cmdOK_Click compares the chosen text with it and passes 0 to the
// export in that case, so the list entry and the comparison must share this one spelling.
const QString All = QStringLiteral("(All)");

// Asks for room for 24 characters, because the lists are still empty when the window is laid out.
// The parent owns the combo.
QComboBox *newCombo(const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMinimumContentsLength(24);
    return combo;
}

void refuse(const QString &message)
{
    ui::Dialogs::msgBox(message, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

// Only builds the controls, the layout and the connections; nothing is read from the database
// until onLoad. The widgets get this window as parent, which deletes them with itself.
frmCertificates::frmCertificates()
{
    setObjectName(QStringLiteral("frmCertificates"));
    setCaption(QStringLiteral("Create Certificates"));

    Image1 = core::NewLogoLabel(this);
    Label2 = ui::headingLabel(QStringLiteral("Create Certificates"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = ui::sectionLabel(QStringLiteral("Classes to Export"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label5 = ui::sectionLabel(QStringLiteral("Word Processor Certificate Template"), this);
    Label5->setObjectName(QStringLiteral("Label5"));

    cboProgram = newCombo(QStringLiteral("cboProgram"), this);
    cboInstructor = newCombo(QStringLiteral("cboInstructor"), this);
    cboDay = newCombo(QStringLiteral("cboDay"), this);
    txtFileLoc = new QLineEdit(this);
    txtFileLoc->setObjectName(QStringLiteral("txtFileLoc"));
    ui::markNotSavedAsText({txtFileLoc});
    Command2 = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("Command2"), this);
    cboStream = newCombo(QStringLiteral("cboStream"), this);
    cboAwardLevel = newCombo(QStringLiteral("cboAwardLevel"), this);
    cmdOK = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdOK"), this);
    cmdClose = ui::namedButton(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);

    // Must be the first entry of lblField: the layout below places lblField.first() on its own
    // above the class choices, while the captions that field() appends go into the forms.
    lblField << ui::wrappedLabel(QStringLiteral("This screen will help you create certificates "
                                                "using a word processor template."),
                                 this);
    // Makes a caption tied to its input and appends it to lblField, so the order of the addRow
    // calls is also the order of that list.
    auto field = [this](const QString &caption, QWidget *buddy) {
        QLabel *label = ui::boxLabel(caption, buddy, this);
        lblField << label;
        return label;
    };

    auto *header = new QHBoxLayout;
    header->addWidget(Image1);
    header->addWidget(Label2, 1);

    auto *classes = new QFormLayout;
    classes->addRow(field(QStringLiteral("Program:"), cboProgram), cboProgram);
    classes->addRow(field(QStringLiteral("Instructor:"), cboInstructor), cboInstructor);
    classes->addRow(field(QStringLiteral("Day:"), cboDay), cboDay);

    auto *location = new QHBoxLayout;
    location->addWidget(txtFileLoc, 1);
    location->addWidget(Command2);
    auto *document = new QFormLayout;
    document->addRow(field(QStringLiteral("Template File Location:"), txtFileLoc), location);
    document->addRow(field(QStringLiteral("Print Stream:"), cboStream), cboStream);
    document->addRow(field(QStringLiteral("Print on Certificate:"), cboAwardLevel), cboAwardLevel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdClose);

    auto *all = new QVBoxLayout(this);
    all->addLayout(header);
    all->addWidget(lblField.first());
    all->addWidget(Label3);
    all->addLayout(classes);
    all->addWidget(Label5);
    all->addLayout(document);
    all->addStretch(1);
    all->addLayout(buttons);
    resize(520, 420);

    // QComboBox::activated fires on a choice by the user, not when code sets the index. Code that
    // selects an entry therefore has to call the handler itself, as onLoad does for the program.
    connect(cboProgram, &QComboBox::activated, this, [this] { cboProgram_Click(); });
    connect(cboStream, &QComboBox::activated, this, [this] { cboStream_Click(); });
    connect(Command2, &QPushButton::clicked, this, &frmCertificates::Command2_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmCertificates::cmdOK_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmCertificates::cmdClose_Click);
}

// Each load has its own try, so a list that cannot be filled does not keep the later ones from
// loading or the window from opening.
void frmCertificates::onLoad()
{
    core::PlaceOnMainWindow(this);
    // The chooser and the merge belong to the mail merge: without them the buttons
    // that need them stay disabled.
    Command2->setEnabled(ui::IsWindowRegistered(QStringLiteral("frmLetters")));
    cmdOK->setEnabled(ui::IsProcedureRegistered(imodAssessments::MergeProcedureName));
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        LoadStreamList();
    } catch (...) {
    }
    // Stands outside a try because it catches its own failures and tells the user of them.
    Load_Program_List();
    try {
        imodGlobalSubs::FillDayCombo(cboDay, true, 0);
    } catch (...) {
    }
    // Fills the instructors for the program just selected. It has to come after Load_Program_List,
    // as that selection raises no activated signal.
    cboProgram_Click();
}

// Clears the list before filling it, so a second call replaces the entries instead of adding to
// them. When the statement fails the exception goes on to the caller and the list stays without
// its old entries.
void frmCertificates::FillComboFromSql(const QString &sql, QComboBox *list)
{
    core::listClear(list);
    irecObjectCode::FillListFromSql(list, sql, 0);
    list->setEnabled(true);
}

void frmCertificates::LoadStreamList()
{
    FillComboFromSql(QStringLiteral("SELECT Description FROM CertificateStream;"), cboStream);
    // Nothing is preselected: the text stays empty until the user picks a stream, which is what
    // cmdOK_Click tests, and the certificate list is filled by that pick.
    core::setListIndex(cboStream, -1);
}

void frmCertificates::Load_Program_List()
{
    try {
        FillComboFromSql(QStringLiteral("SELECT Program From Programs WHERE (((Inactive)=False));"),
                         cboProgram);
        // Selects the first program as a fallback before the default is looked up, so a failure in
        // reading the setting still leaves a program chosen.
        if (cboProgram->count() > 0)
            core::setListIndex(cboProgram, 0);
        // A default program that is not listed leaves the first one selected.
        const int wanted = cboProgram->findText(
            vb::CStr(vb::Nz(Global::CentreSettings().Settings(
                int(CentreSettingIds::DefaultProgramName)))),
            Qt::MatchFixedString);
        // findText gives -1 for a name that is not listed. Qt::MatchFixedString ignores case, so a
        // default stored in other capitals still finds its program.
        if (wanted >= 0)
            core::setListIndex(cboProgram, wanted);
    } catch (...) {
        // The failure ends here with its own message, so onLoad goes on to the day list.
        imodPrograms::ShowProgramListError();
    }
}

// Turns the selected name into a ProgramID and reloads the instructors under it. Also called by
// onLoad, where no user has chosen anything yet.
void frmCertificates::cboProgram_Click()
{
    try {
        LoadInstructorList(imodPrograms::GetProgramIdForName(cboProgram->currentText()));
    } catch (...) {
    }
}

// Lists the instructors linked to at least one class of the program. The joins give one row per
// linked class, and GROUP BY folds them: an instructor with three classes appears once.
void frmCertificates::LoadInstructorList(qint32 programId)
{
    core::listClear(cboInstructor);
    core::listAddItem(cboInstructor, All);
    // Each instructor keeps the InstructorID: two of one name stay two.
    auto rs = irecObjectCode::OpenRecordset(
        QStringLiteral("SELECT Students.[First Name], Students.[Last Name], "
                       "Instructors.InstructorID FROM Students, Instructors, InstructorLink, "
                       "Classes WHERE Students.StudentID = Instructors.StudentID AND "
                       "Instructors.InstructorID = InstructorLink.InstructorID AND "
                       "InstructorLink.ClassID = Classes.ClassID AND Classes.ProgramID = ") +
        Global::SqlNumber(programId) +
        QStringLiteral(" GROUP BY Students.[First Name], Students.[Last Name], "
                       "Instructors.InstructorID;"));
    // The id is stored as the item's data because the name alone could not tell two instructors of
    // one name apart when cmdOK_Click reads the choice.
    for (; !rs->eof(); rs->moveNext())
        core::listAddItem(cboInstructor,
                          vb::CStr(vb::Nz(rs->value(0))) + QLatin1Char(' ') +
                              vb::CStr(vb::Nz(rs->value(1))),
                          qint32(rs->value(2).toLongLong()));
    // Index 0 is the entry for all instructors, added before the rows were read.
    core::setListIndex(cboInstructor, 0);
}

// GetStreamIdForDescription reports its own failure and then gives 0, so the certificate list is
// reloaded for stream 0 in that case.
void frmCertificates::cboStream_Click()
{
    try {
        LoadCertificateList(imodAssessments::GetStreamIdForDescription(cboStream->currentText()));
    } catch (...) {
    }
}

void frmCertificates::LoadCertificateList(qint32 streamId)
{
    FillComboFromSql(QStringLiteral("SELECT CertName FROM Cert WHERE StreamID = ") +
                         Global::SqlNumber(streamId) + QLatin1Char(';'),
                     cboAwardLevel);
    // A certificate picked under the former stream must not stay chosen, so the user has to pick
    // again after each change of stream.
    core::setListIndex(cboAwardLevel, -1);
}

// Opens the template chooser and starts it through their registered names, which keeps this window
// free of any include of the chooser. A null window ends the click without a message.
void frmCertificates::Command2_Click()
{
    ui::Form *letters = ui::LoadWindowByName(QStringLiteral("frmLetters"));
    if (!letters)
        return;
    letters->showForm();
    ui::callByName(letters, QStringLiteral("LoadLetter"),
                   {QStringLiteral("Certificates"), false, QStringLiteral("*.dot")});
}

void frmCertificates::LoadTemplate(const QString &strPath)
{
    txtFileLoc->setText(strPath);
}

void frmCertificates::cmdOK_Click()
{
    // Lives until the handler returns, which matters because the function given to the export
    // holds a reference to it.
    ui::LongAction action(this);
    if (!action.started())
        return;
    // The order is the order in which omissions are told, from the top of the window down except
    // for the template, which comes last. Only the first empty value is reported.
    const std::pair<QString, QString> checks[] = {
        {cboProgram->currentText(), QStringLiteral("Please select a program.")},
        {cboInstructor->currentText(), QStringLiteral("Please select an instructor.")},
        {cboDay->currentText(), QStringLiteral("Please select a day.")},
        {cboStream->currentText(), QStringLiteral("Please select a stream.")},
        {cboAwardLevel->currentText(), QStringLiteral("Please select an award level.")},
        {txtFileLoc->text(), QStringLiteral("You must load a template document")},
    };
    for (const auto &[value, message] : checks) {
        if (value.isEmpty()) {
            refuse(message);
            return;
        }
    }
    try {
        const int instructor = cboInstructor->currentIndex();
        // 0 means every instructor to the export. Otherwise the stored InstructorID is taken from
        // the item, not looked up from the name.
        const qint32 instructorId = cboInstructor->currentText() == All
                                        ? 0
                                        : core::listItemData(cboInstructor, instructor);
        const qint32 programId = imodPrograms::GetProgramIdForName(cboProgram->currentText());
        const qint32 streamId =
            imodAssessments::GetStreamIdForDescription(cboStream->currentText());
        const QString day = cboDay->currentText();
        const QString templatePath = txtFileLoc->text();
        // Looked up within the chosen stream, so a certificate of the same name in another stream
        // is not taken.
        const qint32 certId = imodAssessments::GetCertIdForName(cboAwardLevel->currentText(), streamId);
        // The export asks the given function after its steps whether to stop, and then ends
        // without merging.
        imodAssessments::ExportCertificateData(programId, streamId, instructorId, day, templatePath,
                                               certId,
                                               [&action] { return action.stopRequested(); });
    } catch (...) {
        // After a stop request no box is shown, in line with the export, which also ends silently
        // then.
        if (action.stopRequested())
            return;
        const core::ErrorInfo e = core::currentError();
        refuse(QStringLiteral("An error occurred when preparing to send certificate data to be "
                              "printed.\r\nErr#") +
               QString::number(e.number) + QStringLiteral(" - ") + e.description +
               QStringLiteral(".\r\nThe certificates could not be printed"));
    }
}

void frmCertificates::cmdClose_Click()
{
    unload(ui::CloseReason::Code);
}
