/*
 * Turns the leaf chosen in a tree into a data file or a set of letters. The leaf's text is the
 * source name: GetGoing has SourceSql make the statement from it and ExportMergeCSV write the
 * rows, then reports the file or passes it to MergeWithWord. An export goes there straight from
 * its button, while letters go round through the chooser frmLetters, which calls CreateTheLetter
 * or CreateStatements back by name. Both runs hold a LongAction on this window, so a second one
 * does not start meanwhile and a close is noticed as a stop request.
 */
#include "frmmailm.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/workingwindow.h"
#include "documentmerge.h"
#include "mailmerge.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "platform/jet/recordset.h"
#include "platform/vb/convert.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int PictureRole = Qt::UserRole + 2;

const QString Welcome = QStringLiteral(
    "Welcome to the Mail Merge Centre. Please select a mail merge from the left to view.");

// One top-level node. The key is what its leaves name as their parent in the tree, so it must be
// unique among the folders.
struct Folder
{
    const char *text, *key;
    QStringList leaves;
};

// A leaf's text is also its identity: it finds the details in Leaves, picks the statement in
// SourceSql and is the letter name given to the chooser. A text changed here must change there
// too; SourceSql answers an unknown one with an empty statement, on which GetGoing does nothing.
const QList<Folder> &Folders()
{
    static const QList<Folder> folders = {
        {"Invoices and Statements", "IS", {QStringLiteral("Statements")}},
        {"Confirmation", "CF", {QStringLiteral("Student Confirmations")}},
        {"Mailing Lists",
         "D",
         {QStringLiteral("All Cards"), QStringLiteral("One per Family (Mailout)"),
          QStringLiteral("All Students (Mailout)"), QStringLiteral("All Employees (Mailout)")}},
        {"Email Lists",
         "E",
         {QStringLiteral("All Email Addresses"), QStringLiteral("All Students (Email)"),
          QStringLiteral("All Employees (Email)")}},
        {"Money Centre and Payments", "MC", {QStringLiteral("Students with Amount Owing")}},
    };
    return folders;
}

// What a leaf says of itself and whether it asks for a program.
struct LeafDetails
{
    const char *text, *details;
    bool program;
};

// Matched to the leaves by exact text. An empty description leaves the summary blank, as for the
// confirmations, where just the program box shows.
const LeafDetails Leaves[] = {
    {"Statements",
     "The Statements mail merge creates a statement for each family and individual student with "
     "transactions during the specified period.",
     false},
    {"All Cards",
     "The All Cards export creates letters for each student, employee and family contact person "
     "on file.",
     false},
    {"One per Family (Mailout)",
     "The One per Family export creates one letter for each individual student and each family "
     "contact person on file.",
     false},
    {"All Students (Mailout)", "The All Students export creates one letter for each student on file.",
     false},
    {"All Employees (Mailout)",
     "The All Employees export creates one letter for each employee on file.", false},
    {"All Email Addresses",
     "The All Email Addresses export creates an email list of each email address on file. "
     "Duplicate emails are included only once.",
     false},
    {"All Students (Email)",
     "The All Students export creates an email list for emailing to every student with an email "
     "address on file.",
     false},
    {"All Employees (Email)",
     "The All Employees export creates an email list for emailing to every employee with an "
     "email address on file.",
     false},
    {"Students with Amount Owing",
     "The Students with Amount Owing export creates letters for every student who has an amount "
     "outstanding.",
     true},
    {"Student Confirmations", "", true},
};

void oops(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmMailM::frmMailM()
{
    setObjectName(QStringLiteral("frmMailM"));
    setCaption(QStringLiteral("Export for Mail Merge"));

    tree = new ui::Tree(this);
    tree->setObjectName(QStringLiteral("tree"));
    lblDetails = ui::wrappedLabel(Welcome, this);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    lblDetails->setTextFormat(Qt::PlainText);
    lblDetails->setMinimumWidth(280);
    fraProgram = new QGroupBox(this);
    fraProgram->setObjectName(QStringLiteral("fraProgram"));
    cboProgram = new QComboBox(fraProgram);
    cboProgram->setObjectName(QStringLiteral("cboProgram"));
    auto *program = new QVBoxLayout(fraProgram);
    program->addWidget(ui::boxLabel(QStringLiteral("Which program would you like to export?"),
                                    cboProgram, fraProgram));
    program->addWidget(cboProgram);
    fraProgram->hide();

    cmdLetters = ui::namedButton(QStringLiteral("Create Letters"), QStringLiteral("cmdLetters"), this);
    cmdLetters->setToolTip(QStringLiteral(
        "Inserts data into a form letter you have created in your word processor."));
    cmdData = ui::namedButton(QStringLiteral("Export Data"), QStringLiteral("cmdData"), this);
    cmdData->setToolTip(QStringLiteral("Saves the data in a comma-separated format so you can "
                                       "use it to create mail merges or use it in other "
                                       "programs."));
    connect(cmdLetters, &QPushButton::clicked, this, &frmMailM::cmdLetters_Click);
    connect(cmdData, &QPushButton::clicked, this, &frmMailM::cmdData_Click);
    // A node chosen with the mouse or the keys.
    connect(tree, &QTreeWidget::itemClicked, this, &frmMailM::tree_Click);
    // Clicking another node raises both signals and runs tree_Click twice, which does no harm
    // because it works everything out afresh from the current node.
    connect(tree, &QTreeWidget::currentItemChanged, this, &frmMailM::tree_Click);
    // Until a node is clicked the buttons stand as a folder leaves them.
    cmdLetters->hide();
    cmdData->hide();

    auto *right = new QVBoxLayout;
    right->addWidget(ui::sectionLabel(QStringLiteral("Export Summary"), this));
    right->addWidget(lblDetails);
    right->addWidget(fraProgram);
    right->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdLetters);
    buttons->addWidget(cmdData);
    right->addLayout(buttons);
    auto *body = new QHBoxLayout;
    body->addWidget(tree, 1);
    body->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::headingLabel(QStringLiteral("Export for Mail Merge"), this));
    layout->addLayout(body);
    resize(600, 380);
}

void frmMailM::onLoad()
{
    core::PlaceOnMainWindow(this);
    Load_Nodes();
    Load_Program_List();
}

QString frmMailM::pictureKey(const QTreeWidgetItem *node)
{
    return node ? node->data(0, PictureRole).toString() : QString();
}

void frmMailM::Load_Nodes()
{
    // Choosing the first folder below would otherwise raise currentItemChanged and run tree_Click
    // while the window is still loading.
    const bool blocked = tree->blockSignals(true);
    tree->clear();
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon leafIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const Folder &f : Folders()) {
        QTreeWidgetItem *folder =
            tree->addNode(QString(), QString::fromLatin1(f.key), QString::fromLatin1(f.text));
        folder->setIcon(0, folderIcon);
        folder->setData(0, PictureRole, QStringLiteral("folder"));
        for (const QString &leaf : f.leaves) {
            QTreeWidgetItem *node = tree->addNode(QString::fromLatin1(f.key), QString(), leaf);
            node->setIcon(0, leafIcon);
            node->setData(0, PictureRole, QStringLiteral("autof"));
        }
        folder->setExpanded(true);
    }
    tree->setCurrentItem(tree->topLevelItem(0));
    // Puts back the earlier state instead of simply unblocking, so that a block set by a caller
    // would last.
    tree->blockSignals(blocked);
}

void frmMailM::Load_Program_List()
{
    cboProgram->clear();
    // Stands first and is added before the query, so the box has an entry to select, and GetGoing
    // a program to read, even when the query fails.
    cboProgram->addItem(mailmerge::AllPrograms);
    try {
        auto rs = irecObjectCode::OpenRecordset(mailmerge::ProgramListSql());
        while (!rs->eof()) {
            cboProgram->addItem(vb::CStr(vb::Nz(rs->value(QStringLiteral("Program")))));
            rs->moveNext();
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        oops(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
             QLatin1Char(')'));
    }
    cboProgram->setCurrentIndex(0);
}

QString frmMailM::selectedText() const
{
    QTreeWidgetItem *node = tree->currentItem();
    return node ? node->text(0) : QString();
}

// Starts from a leaf's usual state, both buttons shown and the program box hidden, and adjusts it
// to the current node. A node without a parent is a folder: it has nothing to export, so it gets
// the welcome text and no buttons.
void frmMailM::tree_Click()
{
    cmdLetters->show();
    cmdData->show();
    fraProgram->hide();
    QTreeWidgetItem *node = tree->currentItem();
    if (!node || !node->parent()) {
        lblDetails->setText(Welcome);
        cmdLetters->hide();
        cmdData->hide();
        return;
    }
    const QString text = node->text(0);
    lblDetails->clear();
    for (const LeafDetails &leaf : Leaves) {
        if (text != QLatin1String(leaf.text))
            continue;
        lblDetails->setText(QString::fromLatin1(leaf.details));
        fraProgram->setVisible(leaf.program);
    }
    // Statements are built from a template and the ledger, not from one data file, so they leave
    // just Create Letters. Setting this for each leaf also enables the button again on the next
    // one.
    cmdData->setEnabled(text != mailmerge::Statements);
}

void frmMailM::cmdData_Click()
{
    if (ui::LongAction::isRunning(this))
        return;
    QString file = ui::Dialogs::saveFile(QStringLiteral("Save File To"),
                                         QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"));
    if (file.isEmpty())
        return;
    // A name typed without an ending gets one: "members" becomes "members.txt", while
    // "members.csv" is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".txt");
    GetGoing(selectedText(), true, file, QString());
}

void frmMailM::cmdLetters_Click()
{
    if (ui::LongAction::isRunning(this))
        return;
    ui::Form *chooser = ui::LoadWindowByName(QStringLiteral("frmLetters"));
    if (!chooser)
        return;
    // Shown before LoadLetter is called: when the chooser is busy handing over, LoadLetter hides
    // it again and tells the user why.
    chooser->showForm();
    const QString text = selectedText();
    // Statements need a period and a template of their own kind, so the chooser asks for dates and
    // lists only names containing "statement"; its answer comes back through CreateStatements,
    // that of the other sources through CreateTheLetter.
    if (text == mailmerge::Statements)
        ui::callByName(chooser, QStringLiteral("LoadLetter"),
                       {text, true, QStringLiteral("*statement*.dot")});
    else
        ui::callByName(chooser, QStringLiteral("LoadLetter"), {text, false, QStringLiteral("*.dot")});
}

// The rows go to a new file in the "Letters" folder, which the merge then reads. The program is
// not passed along by the chooser: GetGoing takes whatever the box shows at this moment.
void frmMailM::CreateTheLetter(const QString &strLetterName, const QString &strLetterPath)
{
    GetGoing(strLetterName, false,
             mailmerge::NewLetterDataFile(Global::CentreSettings().DataFilesDirectory()),
             strLetterPath);
}

void frmMailM::CreateStatements(const QDate &dateStart, const QDate &dateEnd,
                                const QString &strTemplatePath)
{
    // The run lets the event queue go on after each holder.
    ui::LongAction action(this);
    if (!action.started())
        return;
    action.disable(tree);
    // The lambda holds the action by reference, which works because the run ends before this
    // function returns; through it a close of this window stops the run between two holders.
    mReports::CreateStatements(dateStart, dateEnd, strTemplatePath,
                               [&action] { return action.stopRequested(); });
}

void frmMailM::GetGoing(const QString &strItem, bool ExportOnly, const QString &strPath,
                        const QString &strLetterPath)
{
    ui::LongAction action(this);
    if (!action.started())
        return;
    action.disable(tree);
    const QString program = cboProgram->currentText();
    const QString sql = mailmerge::SourceSql(strItem, program);
    // Empty for a folder or another name without a statement; nothing is written.
    if (sql.isEmpty())
        return;
    // The confirmations statement compares the program name with the one chosen, so the "all"
    // entry would be looked up as a program of that name; it is refused before anything is
    // written.
    if (strItem == mailmerge::StudentConfirmations && program == mailmerge::AllPrograms) {
        ui::Dialogs::msgBox(QStringLiteral("You must select a program from the list."),
                            ui::vbExclamation, QStringLiteral("No Program Selected"));
        return;
    }
    const bool written = ExportMergeCSV(Global::AdaptSql(sql), strPath);
    // Closed while a box of the export waited: nothing more is said or merged.
    if (action.stopRequested())
        return;
    // ExportMergeCSV has already shown the cause in a box of its own; the one here tells that the
    // export as a whole failed.
    if (!written) {
        oops(QStringLiteral("The export was unsuccessful. Please try again."));
        return;
    }
    if (ExportOnly)
        ui::Dialogs::msgBox(QStringLiteral("Export was successful. Data was saved to ") + strPath,
                            ui::vbInformation, QStringLiteral("Success!"));
    else
        mReports::MergeWithWord(strLetterPath, strPath);
}

bool frmMailM::ExportMergeCSV(const QString &SourceTXT, const QString &varPath)
{
    try {
        mailmerge::WriteMergeDataFile(SourceTXT, varPath);
        return true;
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        // 55 is Visual Basic's "File already open", worth its own wording since the user can cure
        // it by closing the file; any other error shows its description and number.
        if (e.number == 55)
            oops(QStringLiteral("The file you have chosen is already open and in use by another "
                                "application. Please either close the open or choose a different "
                                "file to save."));
        else
            oops(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                 QLatin1Char(')'));
        return false;
    }
}
