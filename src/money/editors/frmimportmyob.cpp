#include "frmimportmyob.h"

#include "core/errorinfo.h"
#include "core/listfillers.h"
#include "core/textdecode.h"
#include "core/workingwindow.h"
#include "money/accountsimport.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Oops = QStringLiteral("Oops!");
const QString InvalidFormat =
    QStringLiteral("Your file format is invalid. Please check your MYOB output file.");

// The file's text; nothing when it cannot be read.
std::optional<QString> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return core::DecodeText(file.readAll());
}

// The boxes of one import's result; true when it completed.
bool reportImport(const imodMoney::ImportResult &result, const QString &process,
                  const QString &skippedText)
{
    using imodMoney::ImportOutcome;
    if (result.outcome == ImportOutcome::InvalidFormat) {
        ui::Dialogs::msgBox(InvalidFormat, ui::vbExclamation, Oops);
        return false;
    }
    if (result.outcome == ImportOutcome::Aborted) {
        ui::Dialogs::msgBox(QStringLiteral("An unexpected error occurred (") +
                                QString::number(result.error.number) + QStringLiteral("). The ") +
                                process + QStringLiteral(" process will be aborted."),
                            ui::vbCritical, QStringLiteral("Something went wrong"));
        return false;
    }
    if (result.skipped > 0)
        ui::Dialogs::msgBox(QString::number(result.skipped) + skippedText, ui::vbInformation,
                            QStringLiteral("Some problems"));
    ui::Dialogs::msgBox(process + QStringLiteral(" was completed successfully."), ui::vbInformation,
                        QStringLiteral("Yay!"));
    return true;
}

} // namespace

frmImportMYOB::frmImportMYOB()
{
    setObjectName(QStringLiteral("frmImportMYOB"));
    setCaption(QStringLiteral("Import from MYOB"));
    Image1 = core::NewLogoLabel(this);
    Label1 = ui::wrappedLabel(QStringLiteral("Use this window to import tax codes and general "
                                             "ledger accounts from your MYOB Accounting Software."),
                              this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtAccSave = new QLineEdit(this);
    txtAccSave->setObjectName(QStringLiteral("txtAccSave"));
    txtTaxSave = new QLineEdit(this);
    txtTaxSave->setObjectName(QStringLiteral("txtTaxSave"));
    cmdAccFind = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("cmdAccFind"), this);
    cmdTaxFind = ui::namedButton(QStringLiteral("Find File..."), QStringLiteral("cmdTaxFind"), this);
    Command1 = ui::namedButton(QStringLiteral("Start"), QStringLiteral("Command1"), this);
    Command1->setDefault(true);
    Command3 = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("Command3"), this);

    auto *fields = new QGridLayout;
    fields->addWidget(ui::boxLabel(QStringLiteral("Import Your General Ledger Accounts"),
                                   txtAccSave, this),
                      0, 0, 1, 2);
    fields->addWidget(txtAccSave, 1, 0);
    fields->addWidget(cmdAccFind, 1, 1);
    fields->addWidget(ui::boxLabel(QStringLiteral("Import Your Tax Codes"), txtTaxSave, this), 2,
                      0, 1, 2);
    fields->addWidget(txtTaxSave, 3, 0);
    fields->addWidget(cmdTaxFind, 3, 1);
    fields->setColumnStretch(0, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    auto *text = new QVBoxLayout;
    text->addWidget(Label1);
    text->addLayout(fields);
    text->addStretch();
    text->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    resize(520, 260);

    connect(cmdAccFind, &QPushButton::clicked, this, &frmImportMYOB::cmdAccFind_Click);
    connect(cmdTaxFind, &QPushButton::clicked, this, &frmImportMYOB::cmdTaxFind_Click);
    connect(Command1, &QPushButton::clicked, this, &frmImportMYOB::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmImportMYOB::Command3_Click);
}

void frmImportMYOB::onLoad()
{
    core::PlaceOnMainWindow(this);
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
}

void frmImportMYOB::findFile(QLineEdit *box)
{
    const QString path = ui::Dialogs::openFile(
        QStringLiteral("Open File From"), QStringLiteral("Comma-separated Text File (*.TXT)|*.txt"),
        box->text());
    // A cancelled dialog leaves the box as it was.
    if (!path.isEmpty())
        box->setText(path);
}

void frmImportMYOB::cmdAccFind_Click()
{
    findFile(txtAccSave);
}

void frmImportMYOB::cmdTaxFind_Click()
{
    findFile(txtTaxSave);
}

void frmImportMYOB::Command1_Click()
{
    if (!txtAccSave->text().isEmpty()) {
        if (!imodGlobalSubs::CheckFileExists(txtAccSave->text()) == 0) {
            ui::Dialogs::msgBox(QStringLiteral("The file you specified for importing General "
                                               "Ledger Accounts could not be found"),
                                ui::vbExclamation, Oops);
            return;
        }
        ImportAccounts();
    }
    if (!txtTaxSave->text().isEmpty()) {
        if (!imodGlobalSubs::CheckFileExists(txtTaxSave->text()) == 0) {
            ui::Dialogs::msgBox(QStringLiteral("The file you specified for importing Tax Codes "
                                               "could not be found"),
                                ui::vbExclamation, Oops);
            return;
        }
        ImportTaxCodes();
    }
}

void frmImportMYOB::ImportAccounts()
{
    const QString path = txtAccSave->text();
    if (path.isEmpty())
        return;
    const std::optional<QString> text = readFile(path);
    if (!text) {
        ui::Dialogs::msgBox(QStringLiteral("The file you specified could not be found"),
                            ui::vbExclamation, Oops);
        return;
    }
    const bool completed = reportImport(
        imodMoney::ImportAccountText(*text), QStringLiteral("Import Accounts"),
        QStringLiteral(" records were skipped because they would create a duplicate account "
                       "number or account name."));
    // With a tax codes file to come, the window waits for it.
    if (completed && txtTaxSave->text().isEmpty())
        unload();
}

void frmImportMYOB::ImportTaxCodes()
{
    const QString path = txtTaxSave->text();
    if (path.isEmpty())
        return;
    const std::optional<QString> text = imodGlobalSubs::CheckFileExists(path) == 0 ? readFile(path) : std::nullopt;
    if (!text) {
        ui::Dialogs::msgBox(QStringLiteral("The file you specified could not be found"),
                            ui::vbExclamation, Oops);
        return;
    }
    if (reportImport(imodMoney::ImportTaxCodeText(*text), QStringLiteral("Import Tax Codes"),
                     QStringLiteral(" records were skipped because they would create a duplicate "
                                    "tax code or tax code name.")))
        unload();
}

void frmImportMYOB::Command3_Click()
{
    unload();
}
