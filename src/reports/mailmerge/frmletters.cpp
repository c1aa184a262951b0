/*
 * Offers the template files of the "Letters" folder and passes the chosen path to the window that
 * makes the documents. An opener calls LoadLetter with a letter name and a file pattern, which
 * fills the list; OK, a double click or the file dialog then leads to UseTemplate, and handOver
 * picks the window and member from the letter name and calls it by name. LongAction marks this
 * window busy during the file dialog and the hand-over, and LoadLetter refuses a new letter
 * meanwhile. A finished hand-over unloads the chooser; a refused one leaves it open.
 */
#include "frmletters.h"

#include "core/centresettings.h"
#include "core/clock.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/labels.h"
#include "platform/ui/longaction.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These three names have a branch of their own in handOver; any other name is taken as a merge
// source and goes to CreateTheLetter. The comparison is exact, so openers must pass them spelled
// this way.
const QString StatementsLetter = QStringLiteral("Statements");
const QString TickSheetsLetter = QStringLiteral("Tick Sheets");
const QString CertificatesLetter = QStringLiteral("Certificates");

// The templates of the older kinds are kept in their open forms.
QString openFormPattern(const QString &pattern)
{
    // Only the old endings gain the letter: "*statement*.dot" becomes "*statement*.dotx" and
    // "*.xlt" becomes "*.xltx", while "*.dotx" ends in neither and passes through unchanged.
    if (pattern.endsWith(QLatin1String(".dot"), Qt::CaseInsensitive) ||
        pattern.endsWith(QLatin1String(".xlt"), Qt::CaseInsensitive))
        return pattern + QLatin1Char('x');
    return pattern;
}

} // namespace

frmLetters::frmLetters()
{
    setObjectName(QStringLiteral("frmLetters"));
    setCaption(QStringLiteral("Letter Options"));

    flbTemplates = new QListWidget(this);
    flbTemplates->setObjectName(QStringLiteral("flbTemplates"));
    fraDates = new QGroupBox(QStringLiteral("Dates"), this);
    fraDates->setObjectName(QStringLiteral("fraDates"));
    txtFrom = new QLineEdit(fraDates);
    txtFrom->setObjectName(QStringLiteral("txtFrom"));
    txtTo = new QLineEdit(fraDates);
    txtTo->setObjectName(QStringLiteral("txtTo"));
    auto *dates = new QHBoxLayout(fraDates);
    dates->addWidget(ui::boxLabel(QStringLiteral("From:"), txtFrom, fraDates));
    dates->addWidget(txtFrom);
    dates->addWidget(ui::boxLabel(QStringLiteral(" To:"), txtTo, fraDates));
    dates->addWidget(txtTo);
    fraDates->hide();

    cmdOK = ui::namedButton(QStringLiteral("Create"), QStringLiteral("cmdOK"), this);
    cmdOther = ui::namedButton(QStringLiteral("Other..."), QStringLiteral("cmdOther"), this);
    cmdClose = ui::namedButton(QStringLiteral("Cancel"), QStringLiteral("cmdClose"), this);
    connect(cmdOK, &QPushButton::clicked, this, &frmLetters::cmdOK_Click);
    connect(cmdOther, &QPushButton::clicked, this, &frmLetters::cmdOther_Click);
    connect(cmdClose, &QPushButton::clicked, this, &frmLetters::cmdClose_Click);
    connect(flbTemplates, &QListWidget::itemDoubleClicked, this, &frmLetters::cmdOK_Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ui::headingLabel(QStringLiteral("Letter Options"), this));
    layout->addWidget(ui::wrappedLabel(
        QStringLiteral("Which template would you like to use to create your letters?"), this));
    layout->addWidget(ui::sectionLabel(QStringLiteral("Template Letter"), this));
    layout->addWidget(flbTemplates);
    layout->addWidget(fraDates);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdOther);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    layout->addLayout(buttons);
    resize(360, 330);
}

void frmLetters::onLoad()
{
    m_folder = Global::CentreSettings().DataFilesDirectory() + QStringLiteral("/Letters");
    // A missing folder is made; a folder that cannot be made leaves the list empty.
    if (!QFileInfo(m_folder).isDir())
        QDir().mkpath(m_folder);
    // Until an opener has given a pattern this leaves the list empty; LoadLetter lists again once
    // it has one.
    refreshList();
}

void frmLetters::refreshList()
{
    flbTemplates->clear();
    if (m_pattern.isEmpty())
        return;
    QDir dir(m_folder);
    dir.setNameFilters({m_pattern});
    // Folders are left out and hidden files are shown. Without QDir::CaseSensitive the name filter
    // ignores case, so "*.dotx" also finds "LETTER.DOTX".
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    flbTemplates->addItems(dir.entryList());
}

void frmLetters::LoadLetter(const QString &strLetter, bool boolShowDates,
                            const QString &strPattern)
{
    // While a template chosen here is in use (hidden, the chooser waits for the run it
    // started), another opener neither brings it back nor changes what it was opened for.
    if (ui::LongAction::isRunning(this)) {
        // An opener may show the chooser before it calls LoadLetter, as frmMailM does, so a
        // chooser hidden by handOver has just come back and is hidden again. With only the file
        // dialog open it was visible anyway and stays so.
        if (m_handingOver)
            hideForm();
        ui::Dialogs::msgBox(QStringLiteral("The template chosen before is still in use. Please "
                                           "try again once the letters or statements being made "
                                           "are done."),
                            ui::vbExclamation, QStringLiteral("Letter Options"));
        return;
    }
    m_letter = strLetter;
    m_pattern = openFormPattern(strPattern);
    refreshList();
    if (boolShowDates) {
        flbTemplates->setFixedHeight(ui::twipsToPixels(2235));
        fraDates->show();
        // The period offered runs from the first of this month to today: on 17 March, 1 March to
        // 17 March. Both are plain text the user may change, which handOver checks and converts
        // back.
        const QDate today = core::Now().date();
        txtFrom->setText(vb::Format(QDate(today.year(), today.month(), 1), Global::DateFormat));
        txtTo->setText(vb::Format(today, Global::DateFormat));
    }
}

void frmLetters::cmdOK_Click()
{
    QListWidgetItem *item = flbTemplates->currentItem();
    // In Qt an item can be current without being selected, for instance after a Ctrl+click takes
    // the selection away, so both are tested.
    if (!item || !item->isSelected()) {
        ui::Dialogs::msgBox(QStringLiteral("Please choose a template from the list first."),
                            ui::vbExclamation, QStringLiteral("Letter Options"));
        return;
    }
    UseTemplate(m_folder + QLatin1Char('/') + item->text());
}

void frmLetters::cmdOther_Click()
{
    const QString filter =
        m_letter == TickSheetsLetter
            ? QStringLiteral("Spreadsheet Templates (*.xltx)|*.xltx|Workbooks (*.xlsx)|*.xlsx")
            : QStringLiteral("Word Processor Templates (*.dotx)|*.dotx|Documents (*.docx)|*.docx");
    QString chosen;
    {
        // The dialog is part of the choice: meanwhile nothing else is chosen here, and a
        // close waits for the dialog's answer and then wins.
        ui::LongAction asking(this);
        if (!asking.started())
            return;
        chosen = ui::Dialogs::openFile(QStringLiteral("Open Template File"), filter, m_folder);
        if (asking.stopRequested())
            return;
    }
    // Empty means the dialog was cancelled. The block above has ended by now, which UseTemplate
    // needs, as it starts a LongAction of its own on this window and gives up when that does not
    // start.
    if (chosen.isEmpty())
        return;
    UseTemplate(chosen);
}

void frmLetters::cmdClose_Click()
{
    unload();
}

void frmLetters::UseTemplate(const QString &templatePath)
{
    {
        // Hidden, not yet unloaded, while the member called runs: neither a second
        // choice, nor another opener, nor a close reaches it meanwhile.
        ui::LongAction action(this);
        if (!action.started())
            return;
        if (!handOver(templatePath))
            return;
    }
    // Reached only after handOver returned true, and outside the block, so the action is over
    // before the window goes.
    unload();
}

bool frmLetters::handOver(const QString &templatePath)
{
    // The default route, for merge sources. Members are called by name, so the compiler does not
    // check the call: args must match the member's parameters in order and type.
    QString window = QStringLiteral("frmMailM");
    QString member = QStringLiteral("CreateTheLetter");
    QVariantList args{m_letter, templatePath};
    if (m_letter == StatementsLetter) {
        // Tested before the chooser is hidden, so the user can correct the dates and choose again.
        if (!vb::IsDate(txtFrom->text()) || !vb::IsDate(txtTo->text())) {
            ui::Dialogs::msgBox(QStringLiteral("One or more of the dates you have entered is "
                                               "incorrect."),
                                ui::vbExclamation, QStringLiteral("Oops!"));
            return false;
        }
        member = QStringLiteral("CreateStatements");
        args = {vb::CDate(txtFrom->text()).date(), vb::CDate(txtTo->text()).date(), templatePath};
    } else if (m_letter == TickSheetsLetter) {
        window = QStringLiteral("frmTickExport");
        member = QStringLiteral("LoadTemplate");
        args = {templatePath};
    } else if (m_letter == CertificatesLetter) {
        window = QStringLiteral("frmCertificates");
        member = QStringLiteral("LoadTemplate");
        args = {templatePath};
    }
    ui::Form *target = ui::LoadWindowByName(window);
    if (target && ui::LongAction::isRunning(target)) {
        // The window is still making what was asked of it before: this choice would be
        // lost in it. The chooser stays, to be used once that is done.
        ui::Dialogs::msgBox(QLatin1Char('"') + target->caption() +
                                QStringLiteral("\" is still making what was asked of it before. "
                                               "Please choose again once it is done."),
                            ui::vbExclamation, QStringLiteral("Letter Options"));
        return false;
    }
    hideForm();
    // Tells LoadLetter that the chooser is hidden on purpose. The catch below takes every
    // exception of the call, so the flag is cleared again when the member throws.
    m_handingOver = true;
    if (target) {
        try {
            ui::callByName(target, member, args);
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            ui::Dialogs::msgBox(e.description + QStringLiteral(" (Error #") +
                                    QString::number(e.number) + QLatin1Char(')'),
                                ui::vbExclamation, QStringLiteral("Oops!"));
        }
    } else {
        ui::Dialogs::msgBox(QStringLiteral("The window ") + window +
                                QStringLiteral(", which takes this template, is not part of "
                                               "this version of the program."),
                            ui::vbExclamation, QStringLiteral("Letter Options"));
    }
    m_handingOver = false;
    // True also when the member failed or the window is unknown: the user has been told, and the
    // chooser closes as after a success.
    return true;
}
