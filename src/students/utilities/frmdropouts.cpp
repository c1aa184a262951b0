/*
 * Lets the user choose two programs, lists the dropouts between them and turns that list into a
 * document or merged letters. cmdCalculate_Click fills lstDropouts with a text and a StudentID per
 * entry, and the other actions read the list back instead of querying again. The texts go to the
 * printed document, while the IDs go to the data file and open the student's record. The window
 * starts collapsed, with print and export disabled, until the first calculation.
 */
#include "frmdropouts.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globalsettings.h"
#include "core/listcontrol.h"
#include "core/workingwindow.h"
#include "platform/office/csv.h"
#include "platform/office/docxmerge.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/opensaved.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/twips.h"
#include "platform/vb/datetime.h"
#include "students/details/frmstudentdetails.h"
#include "students/dropouts.h"
#include "utilitydocument.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void dropoutsWarn(const QString &text)
{
    ui::Dialogs::msgBox(text, ui::vbExclamation, QStringLiteral("Oops!"));
}

} // namespace

frmDropouts::frmDropouts()
{
    setObjectName(QStringLiteral("frmDropouts"));
    setCaption(QStringLiteral("Dropouts"));

    Image1 = core::NewLogoLabel(this);
    cboProgram1 = new QComboBox(this);
    cboProgram1->setObjectName(QStringLiteral("cboProgram1"));
    cboProgram2 = new QComboBox(this);
    cboProgram2->setObjectName(QStringLiteral("cboProgram2"));
    // The boxes are made sorted before onLoad fills them. An entry's place therefore need not
    // match the order it was added in, and its program is found by the ID stored with it.
    core::setListSorted(cboProgram1, true);
    core::setListSorted(cboProgram2, true);
    cmdCalculate = ui::namedButton(QStringLiteral("Calculate"), QStringLiteral("cmdCalculate"), this);
    Command1 = ui::namedButton(QStringLiteral("Export for Mail Merge"), QStringLiteral("Command1"), this);
    cmdPrint = ui::namedButton(QStringLiteral("View or Print"), QStringLiteral("cmdPrint"), this);
    fraList = new QWidget(this);
    lstDropouts = new ui::SimpleCombo(fraList);
    lstDropouts->setObjectName(QStringLiteral("lstDropouts"));
    ui::markNotSavedAsText({lstDropouts});
    lblStatus = new QLabel(fraList);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto *choices = new QGridLayout;
    choices->addWidget(ui::sectionLabel(QStringLiteral("Select programs"), this), 0, 0, 1, 2);
    auto *label1 = new QLabel(QStringLiteral("Program 1:"), this);
    label1->setBuddy(cboProgram1);
    auto *label2 = new QLabel(QStringLiteral("Program 2:"), this);
    label2->setBuddy(cboProgram2);
    choices->addWidget(label1, 1, 0);
    choices->addWidget(cboProgram1, 1, 1);
    choices->addWidget(label2, 2, 0);
    choices->addWidget(cboProgram2, 2, 1);
    choices->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdCalculate);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(cmdPrint);
    auto *top = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(ui::headingLabel(QStringLiteral("Dropouts"), this));
    left->addLayout(choices);
    top->addLayout(left, 1);
    top->addWidget(Image1, 0, Qt::AlignTop);
    auto *listLayout = new QVBoxLayout(fraList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *listHeading =
        ui::sectionLabel(QStringLiteral("Dropouts for Program 1 to Program 2"), fraList);
    lstDropouts->setCaption(listHeading->text()); // a screen reader names the list by it
    listLayout->addWidget(listHeading);
    listLayout->addWidget(lstDropouts, 1);
    listLayout->addWidget(lblStatus);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    all->addWidget(fraList, 1);
    // Both buttons work on the calculated list, so cmdCalculate_Click is what enables them.
    Command1->setEnabled(false);
    cmdPrint->setEnabled(false);

    connect(cmdCalculate, &QPushButton::clicked, this, &frmDropouts::cmdCalculate_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmDropouts::cmdPrint_Click);
    connect(Command1, &QPushButton::clicked, this, &frmDropouts::Command1_Click);
    // lstDropouts_DblClick works from the list's current index, so the clicked row is made current
    // first.
    connect(lstDropouts->listWidget(), &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) {
                lstDropouts->setListIndex(lstDropouts->listWidget()->row(item));
                lstDropouts_DblClick();
            });
}

void frmDropouts::setExpanded(bool expanded)
{
    // The list's frame is hidden while collapsed and the height follows: at 96 pixels to the inch
    // 15 twips make a pixel, so 5640 twips are 376 pixels and 2130 are 142. The width is only
    // raised to 440 if narrower, never reduced.
    fraList->setVisible(expanded);
    // Inside the main window its frame takes the height too.
    resizeClient(QSize(qMax(width(), 440), ui::twipsToPixels(expanded ? 5640 : 2130)));
}

void frmDropouts::onLoad()
{
    // Each step has its own try, so a program list or logo that cannot be loaded does not stop the
    // rest. The collapsed size is set before the window is placed.
    try {
        setExpanded(false);
    } catch (...) {
    }
    try {
        Load_Program_List();
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
}

void frmDropouts::Load_Program_List()
{
    // Emptied first, so that calling this again does not list the programs twice.
    cboProgram1->clear();
    cboProgram2->clear();
    // Each program keeps its ProgramID: two of one name stay two.
    const QList<QPair<QString, qint32>> programs = imodStudents::ActivePrograms();
    core::listAddItems(cboProgram1, programs);
    core::listAddItems(cboProgram2, programs);
    // Index -1 leaves nothing chosen, which programOf reports as program 0.
    cboProgram1->setCurrentIndex(-1);
    cboProgram2->setCurrentIndex(-1);
}

QStringList frmDropouts::items() const
{
    QStringList all;
    for (int i = 0; i < lstDropouts->count(); ++i)
        all << lstDropouts->list(i);
    return all;
}

// Walks the list in the same order as items(), so the same position in both results is the same
// student.
QList<qint32> frmDropouts::students() const
{
    QList<qint32> all;
    for (int i = 0; i < lstDropouts->count(); ++i)
        all << qint32(lstDropouts->itemData(i));
    return all;
}

qint32 frmDropouts::programOf(QComboBox *box)
{
    return box->currentIndex() < 0 ? 0 : core::listItemData(box, box->currentIndex());
}

void frmDropouts::cmdCalculate_Click()
{
    {
        // The block limits the hourglass to the calculation; it is gone before the count is shown
        // and the window grows.
        ui::Hourglass hourglass;
        // Cleared before the query, so a failed calculation leaves an empty list and not the
        // entries of the previous one.
        lstDropouts->clear();
        try {
            // Each entry keeps its StudentID: the student is found by it, never by the text.
            QList<QPair<QString, long>> found;
            for (const auto &[item, student] :
                 imodStudents::ListDropouts(programOf(cboProgram1), programOf(cboProgram2)))
                found.append({item, long(student)});
            // Added in one go after the query has finished, so an error while reading adds
            // nothing.
            lstDropouts->addItems(found);
        } catch (...) {
            const core::ErrorInfo e = core::currentError();
            // The hourglass object is still alive in this handler, so the cursor is reset by hand
            // before the message box waits for the user.
            ui::Hourglass::reset();
            dropoutsWarn(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                         QLatin1Char(')'));
        }
    }
    lblStatus->setText(QString::number(lstDropouts->count()) +
                       QStringLiteral(" dropouts in total"));
    setExpanded(true);
    Command1->setEnabled(true);
    cmdPrint->setEnabled(true);
}

void frmDropouts::lstDropouts_DblClick()
{
    // A double-click with no current entry, or one without text, opens nothing.
    const int index = lstDropouts->listIndex();
    if (lstDropouts->text().isEmpty() || index < 0)
        return;
    auto *record = ui::Forms::create<frmStudentDetails>();
    // The student is loaded before the window is shown, and comes from the stored ID because two
    // people can have the same text.
    record->LoadUp(qint32(lstDropouts->itemData(index)), this, QString());
    record->showForm();
}

void frmDropouts::cmdPrint_Click()
{
    try {
        // Declared inside the try, so it is already destroyed when the handler shows its message;
        // no reset is needed as in cmdCalculate_Click.
        ui::Hourglass hourglass;
        const QStringList lines = imodStudents::DropoutDocumentLines(
            cboProgram1->currentText(), cboProgram2->currentText(), items(),
            Global::CentreSettings().ApplicationName(), vb::Now());
        if (lstDropouts->count() > 0)
            lstDropouts->setListIndex(0);
        students::ShowUtilityDocument(lines);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        dropoutsWarn(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                     QLatin1Char(')'));
    }
}

QString frmDropouts::GetDropoutCsvLine(qint32 studentId) const
{
    return imodStudents::DropoutCsvLine(studentId, cboProgram1->currentText(),
                                        cboProgram2->currentText());
}

void frmDropouts::Command1_Click()
{
    // Called on each normal way out once the data file has been written, but not when the first
    // dialog is cancelled.
    auto selectFirst = [this] {
        if (lstDropouts->count() > 0)
            lstDropouts->setListIndex(0);
    };
    // Both paths are declared outside the try because the handler tests them; they are empty until
    // chosen.
    QString dataFile;
    QString letter;
    try {
        dataFile = ui::Dialogs::saveFile(QStringLiteral("Save Export Data"),
                                                 QStringLiteral("Comma-separated values (*.csv)|*.csv"));
        if (dataFile.isEmpty())
            return;
        // A name typed without an extension gets one: "leavers" becomes "leavers.csv".
        if (QFileInfo(dataFile).suffix().isEmpty())
            dataFile += QStringLiteral(".csv");
        imodStudents::WriteDropoutDataFile(dataFile, students(), cboProgram1->currentText(),
                                           cboProgram2->currentText());

        letter = ui::Dialogs::openFile(
            QStringLiteral("Locate Letter Template"),
            QStringLiteral("Word Processor Documents (*.docx;*.dotx)|*.docx;*.dotx"));
        // Cancelling here gives up only the letters. The data file is already written and stays
        // for use elsewhere.
        if (letter.isEmpty()) {
            selectFirst();
            return;
        }
        // A template of the binary Word kind is refused with its own message before any merging
        // starts.
        if (office::DocumentKindOf(letter) == office::DocumentKind::BinaryWord) {
            dropoutsWarn(office::BinaryTemplateMessage());
            selectFirst();
            return;
        }
        {
            ui::Hourglass hourglass;
            const QString letters =
                office::LettersPathFor(dataFile, office::DocumentSuffixFor(letter));
            // The rows are read back from the file just saved, so the letters are made from the
            // same data the user keeps.
            office::MergeFormLetters(letter, office::ReadCsvFile(dataFile), letters);
            ui::OpenSavedFile(letters);
            selectFirst();
        }
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Hourglass::reset();
        // The data file in use is refused in its own words.
        const bool dataFileInUse = os::isOpenDataFile(dataFile) || os::isOpenDataFile(letter);
        // Error 70, permission denied, is normally shown as a file in use. If either path is an
        // open data file, the error's own description is shown instead, as it is for other
        // numbers.
        dropoutsWarn(e.number == 70 && !dataFileInUse ? QStringLiteral("This file is currently in use.")
                                    : e.description + QStringLiteral("(Err#") +
                                          QString::number(e.number) + QLatin1Char(')'));
    }
}
