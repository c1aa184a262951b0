#include "frmprintstatements.h"

#include "core/errorinfo.h"
#include "core/imodprint.h"
#include "core/irecobjectcode.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "platform/os/folders.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"
#include "platform/ui/printers.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "reports/documents/statements.h"
#include "timetable/programs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The error a property that cannot be set gives; the list passes over it.
constexpr int ReadOnlyPropertyError = 383;

} // namespace

frmPrintStatements::frmPrintStatements()
{
    setObjectName(QStringLiteral("frmPrintStatements"));
    setCaption(QStringLiteral("Print Statements"));
    Image1 = core::NewLogoLabel(this);
    Label1 = ui::wrappedLabel(QStringLiteral("This screen will allow you to print statements for "
                                             "those with outstanding accounts."),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    lstPrograms = new QListWidget(this);
    lstPrograms->setObjectName(QStringLiteral("lstPrograms"));
    core::setListSorted(lstPrograms, true);
    chkAll = new QCheckBox(
        QStringLiteral("Include amounts overdue from other programs as an Opening Balance."), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    chkOwingOnly =
        new QCheckBox(QStringLiteral("Only print statements for students with amounts owing"), this);
    chkOwingOnly->setObjectName(QStringLiteral("chkOwingOnly"));
    Command1 = ui::namedButton(QStringLiteral("Print Now"), QStringLiteral("Command1"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    WebBrowser1 = new ui::HtmlView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setFixedSize(160, 90);

    auto *fields = new QVBoxLayout;
    fields->addWidget(Label1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Select Printer:"), cboPrinter, this));
    fields->addWidget(cboPrinter);
    fields->addWidget(ui::boxLabel(QStringLiteral("Statements to Print"), lstPrograms, this));
    fields->addWidget(lstPrograms, 1);
    fields->addWidget(chkAll);
    fields->addWidget(chkOwingOnly);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ui::boxLabel(QStringLiteral("WEB BROWSER CONTROL >>"), WebBrowser1, this));
    bottom->addWidget(WebBrowser1);
    bottom->addStretch();
    bottom->addWidget(Command1, 0, Qt::AlignBottom);
    bottom->addWidget(cmdClose, 0, Qt::AlignBottom);
    fields->addLayout(bottom);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(fields, 1);
    resize(560, 480);

    setDefaultButton(Command1);
    setCancelButton(cmdClose);
    connect(Command1, &QPushButton::clicked, this, &frmPrintStatements::Command1_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmPrintStatements::cmdClose_Click);
}

void frmPrintStatements::onLoad()
{
    // Each step of the opening that fails is passed over.
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        cboPrinter->addItems(ui::Printers::names());
        cboPrinter->setCurrentIndex(cboPrinter->findText(imodPrint::GetDefaultPrinterName()));
    } catch (...) {
    }
    Load_Program_List();
    chkAll->setChecked(true);
    chkOwingOnly->setChecked(true);
}

void frmPrintStatements::Load_Program_List()
{
    try {
        // The active programs, each keeping its ProgramID: two of one name stay two.
        if (const int err = imodPrograms::FillProgramCombo(lstPrograms, false))
            throw vb::Error(err);
    } catch (...) {
        if (core::currentError().number != ReadOnlyPropertyError)
            imodPrograms::ShowProgramListError();
    }
    for (int i = 0; i < lstPrograms->count(); ++i) {
        QListWidgetItem *item = lstPrograms->item(i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void frmPrintStatements::Command1_Click()
{
    {
        // One run at a time: Print Now is off during a run, and a press that reaches the
        // window meanwhile (queued, by Enter, by name) does nothing. Cancel stays on:
        // it closes the window, which stops the run; the window goes once it has ended.
        ui::LongAction action(this);
        if (!action.started())
            return;
        action.keep(cmdClose);
        const QString printer = cboPrinter->currentText();
        if (printer.isEmpty()) {
            // A computer without a default printer opens with none chosen.
            ui::Dialogs::msgBox(
                QStringLiteral("Please choose the printer to print the statements on."),
                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        QList<qint32> programIds;
        for (int i = 0; i < lstPrograms->count(); ++i)
            if (lstPrograms->item(i)->checkState() == Qt::Checked)
                programIds << core::listItemData(lstPrograms, i);
        if (programIds.isEmpty()) {
            ui::Dialogs::msgBox(
                QStringLiteral("Please tick the programs whose statements you want to print."),
                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        QString pdfFolder;
        if (printer == ui::Printers::saveAsPdfName()) {
            // To PDF files: one folder for the whole batch, each statement a file named by
            // its account holder, rather than a file asked for each.
            pdfFolder = ui::Dialogs::chooseFolder(
                QStringLiteral("Save the Statements as PDF Files"), os::Folders::documents());
            if (pdfFolder.isEmpty()) {
                ui::Dialogs::msgBox(QStringLiteral("No statements were printed: no folder was "
                                                   "chosen for their PDF files."),
                                    ui::vbInformation, QStringLiteral("Print Statements"));
                return;
            }
        }
        mReports::StatementBatchStop stop;
        // A close ends the wait for the page in hand at once.
        action.onStop([&stop] { stop.ask(); });
        qint32 printed = 0;
        qint32 printedBefore = 0;
        try {
            printed = mReports::PrintStatementBatch(
                programIds, WebBrowser1, QDate(1900, 1, 1), vb::Date().date(), chkAll->isChecked(),
                chkOwingOnly->isChecked(), printer, &stop, pdfFolder, &printedBefore);
        } catch (...) {
            if (action.stopRequested())
                return;
            const core::ErrorInfo e = core::currentError();
            // The statements printed before the failure stay printed: said, so that the
            // run is not taken for one that printed nothing.
            ui::Dialogs::msgBox(
                e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                    QLatin1Char(')') +
                    (printedBefore == 1  ? QStringLiteral("\r\n1 statement was created before "
                                                           "it, the others were not.")
                     : printedBefore > 1 ? QStringLiteral("\r\n") + QString::number(printedBefore) +
                                               QStringLiteral(" statements were created before "
                                                              "it, the others were not.")
                                         : QString()),
                ui::vbExclamation, QStringLiteral("Oops!"));
            return;
        }
        // Stopped by Cancel or by closing: no box; the window goes as it was asked to
        // once the action has ended.
        if (action.stopRequested())
            return;
        ui::Dialogs::msgBox(
            QStringLiteral("The statement printing has completed successfully.\nThere were ") +
                QString::number(printed) + QStringLiteral(" statements created."),
            ui::vbInformation, QStringLiteral("Success!"));
    }
    unload();
}

void frmPrintStatements::cmdClose_Click()
{
    unload();
}

bool frmPrintStatements::isPrinting() const
{
    return ui::LongAction::isRunning(this);
}
