/*
 * Lists the people who share a name and opens the fitting record for the one double-clicked.
 * Load_Duplicates fills the list box with texts that each carry a student id. A double-click takes
 * that id back to imodStudents, and the person it returns decides which window opens and with
 * which arguments. Printing gathers the same texts in list order, so both actions work on what the
 * last load put in the box.
 */
#include "frmduplicates.h"

#include "core/centresettings.h"
#include "core/errorinfo.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/workingwindow.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/datetime.h"
#include "platform/vb/format.h"
#include "students/details/frmstudentdetails.h"
#include "students/duplicates.h"
#include "utilitydocument.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmDuplicates::frmDuplicates()
{
    setObjectName(QStringLiteral("frmDuplicates"));
    setCaption(QStringLiteral("Duplicate Names"));

    Image1 = core::NewLogoLabel(this);
    cbo = new ui::SimpleCombo(this);
    cbo->setObjectName(QStringLiteral("cbo"));
    ui::markNotSavedAsText({cbo});
    cbo->setCaption(QStringLiteral("Duplicate Names")); // no caption but the heading
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    Command1 = ui::namedButton(QStringLiteral("View or Print"), QStringLiteral("Command1"), this);
    // Stays hidden until Load_Duplicates has found at least one entry.
    Command1->hide();

    auto *top = new QHBoxLayout;
    top->addWidget(ui::headingLabel(QStringLiteral("Duplicate Names"), this), 1, Qt::AlignTop);
    top->addWidget(Image1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(Command1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(cbo, 1);
    all->addLayout(bottom);
    resize(420, 420);

    connect(Command1, &QPushButton::clicked, this, &frmDuplicates::Command1_Click);
    // cbo_DblClick takes no argument and reads the choice from the list index, so the clicked row
    // has to be made current before the call.
    connect(cbo->listWidget(), &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        cbo->setListIndex(cbo->listWidget()->row(item));
        cbo_DblClick();
    });
}

// Each step has its own handler: a window that cannot be placed or a logo that cannot be shown
// does not keep the names from loading. A failed load is swallowed too, and the window still
// opens.
void frmDuplicates::onLoad()
{
    try {
        core::PlaceOnMainWindow(this);
    } catch (...) {
    }
    try {
        core::ShowClassSearchLogo(Image1);
    } catch (...) {
    }
    try {
        Load_Duplicates();
    } catch (...) {
    }
}

void frmDuplicates::Load_Duplicates()
{
    // Cleared before the query, so when ListDuplicates throws the list stays empty and lblStatus
    // keeps its former text.
    cbo->clear();
    ui::Hourglass hourglass;
    // Each entry keeps its StudentID: the person is found by it, never by the text.
    QList<QPair<QString, long>> found;
    for (const auto &[item, id] : imodStudents::ListDuplicates())
        found.append({item, long(id)});
    cbo->addItems(found);
    lblStatus->setText(QString::number(cbo->count()) + QStringLiteral(" duplicate records"));
    // Once shown it stays, also when a later load finds nobody.
    if (cbo->count() > 0)
        Command1->show();
}

// Looks the person up afresh at each double-click. A failing lookup ends quietly, as does one that
// finds no window for the person.
void frmDuplicates::cbo_DblClick()
{
    using imodStudents::DuplicatePerson;
    DuplicatePerson person;
    try {
        const int index = cbo->listIndex();
        // No row is selected, so there is no id to read.
        if (index < 0)
            return;
        person = imodStudents::FindDuplicatePerson(qint32(cbo->itemData(index)));
    } catch (...) {
        return;
    }
    if (person.window == DuplicatePerson::None)
        return;
    // The employee and family windows are reached by name; while one is not there
    // the person opens in the student record.
    const QString other = person.window == DuplicatePerson::Employee ? QStringLiteral("frmEmpDetails")
                          : person.window == DuplicatePerson::Family ? QStringLiteral("frmFamDetails")
                                                                     : QString();
    if (!other.isEmpty()) {
        if (ui::Form *window = ui::CreateWindowByName(other)) {
            // callByName matches the method at run time, so the compiler does not check these
            // lists against the target's LoadUp. The employee window is given the instructor id
            // and a mode; the family window is given the student id and this form.
            if (person.window == DuplicatePerson::Employee)
                ui::callByName(window, QStringLiteral("LoadUp"),
                               {person.instructorId, QStringLiteral("Edit"), QString()});
            else
                ui::callByName(window, QStringLiteral("LoadUp"),
                               {person.studentId, QVariant::fromValue(static_cast<QObject *>(this)),
                                QString()});
            window->showForm();
            return;
        }
    }
    // Reached for a plain student and also when the employee or family window could not be
    // created, so the student id is used here in both cases.
    auto *record = ui::Forms::create<frmStudentDetails>();
    record->LoadUp(person.studentId, this, QString());
    record->showForm();
}

void frmDuplicates::Command1_Click()
{
    try {
        QStringList items;
        for (int i = 0; i < cbo->count(); ++i)
            items << cbo->list(i);
        const QStringList lines = imodStudents::DuplicateDocumentLines(
            items, vb::Format(vb::Date(), Global::DateFormat),
            Global::CentreSettings().ApplicationName(), vb::Now());
        // Comes after the texts are gathered, so it moves the selection without touching the
        // document. An empty list has no row 0 to select.
        if (cbo->count() > 0)
            cbo->setListIndex(0);
        students::ShowUtilityDocument(lines);
    } catch (...) {
        // A report file that cannot be written ends up here, its description followed by
        // "(Err#75)".
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(e.description + QStringLiteral(" (Err#") + QString::number(e.number) +
                                QLatin1Char(')'),
                            ui::vbExclamation, QStringLiteral("Oops!"));
    }
}
