/*
 * Drives the company search and details windows on test data, from listing and opening to adding,
 * editing, deleting and passing an address on to the e-mail and browser windows. Message boxes are
 * answered from a queue filled beforehand, and results are read back from the Companies table, the
 * windows and the recorded boxes. The windows share the signed-in user, the authorised user, the
 * edit mode and the selected company through Global, so the fixture sets these afresh before a
 * test. The starting user may only view; a test that edits first switches to "boss" or authorises
 * that user.
 */
#include "access/authorisation.h"
#include "access/permissions.h"
#include "access/signin.h"
#include "core/frmconfirmdelete.h"
#include "core/globaldata.h"
#include "datafile/programoverlink.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/windowregistry.h"
#include "staff/companies.h"
#include "staff/companies/frmcompanydetails.h"
#include "staff/companies/frmfindcompany.h"
#include "staff/companies/register.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

// Stands in for the e-mail and browser windows: boxes the company window writes.
class CompanyStandIn : public ui::Form
{
    Q_OBJECT
public:
    // The boxes have no members of their own, so the object names given here are what they are
    // found by.
    explicit CompanyStandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
        for (const char *box : {"txtCc", "txtCcName"})
            (new QLineEdit(this))->setObjectName(QLatin1String(box));
        // Editable, so that an address missing from its list can still be set as text and read
        // back with currentText.
        auto *address = new QComboBox(this);
        address->setEditable(true);
        address->setObjectName(QStringLiteral("cboAddress"));
    }
    // Being invokable, it can be called by name through the meta-object by code that does not know
    // this class. That needs Q_OBJECT and the moc include at the end.
    Q_INVOKABLE void Navigate(const QString &address) { navigated << address; }
    // The name has to be one of the two line edits made in the constructor, because the result of
    // findChild is used directly.
    QString box(const char *name) const
    {
        return findChild<QLineEdit *>(QLatin1String(name))->text();
    }
    QStringList navigated;
};

namespace {

// The words a box must keep as typed, whatever SQL would make of them.
const QString companyAwkward = QStringLiteral("O'Brien \"#1\"; <b>&");

// Gives the tests two users, "viewer" who may only look at companies and "boss" who may also add,
// edit and delete them, and two companies. A box that comes up without a queued answer fails the
// test in TearDown.
class CompaniesTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        // A new recorder for each test keeps shown() empty at the start, which the tests rely on
        // when they count boxes.
        script = std::make_unique<ui::DialogScript>(ui::DialogScript::Mode::Record);
        for (const char *user : {"viewer", "boss"})
            exec(QStringLiteral("INSERT INTO Users (UserID, [Name], [Password], Admin) VALUES "
                                "('%1', '%1', '', 0)")
                     .arg(QLatin1String(user)));
        exec(QStringLiteral("UPDATE Users SET ViewCompanies = 1 WHERE UserID = 'viewer'"));
        exec(QStringLiteral("UPDATE Users SET ViewCompanies = 1, AddEditCompanies = 1, "
                            "DeleteCompanies = 1 WHERE UserID = 'boss'"));
        Global::CurrentUserId = QStringLiteral("viewer");
        // These values belong to the whole process. One left by another test would change who
        // counts as authorised or which company is selected.
        Global::AuthorisedUserId.clear();
        Global::CompanyEditMode.clear();
        Global::SelectedCompanyId = 0;
        staff::RegisterCompanyWindows();
        // Blue Water is added straight after Acme Pools, so the tests take acme + 1 as its number.
        acme = addCompany(QStringLiteral("Acme Pools"), QStringLiteral("9555 0001"));
        addCompany(QStringLiteral("Blue Water"), QStringLiteral("9555 0002"));
    }
    void TearDown() override
    {
        // An enabled Save marks a company being edited, and unloading the window then asks whether
        // to save. Switching it off keeps that question from coming up here, where no answer is
        // queued.
        if (auto *w = qobject_cast<frmCompanyDetails *>(ui::Forms::find(QStringLiteral("frmCompanyDetails"))))
            w->cmdSave->setEnabled(false);
        for (const char *name : {"frmCompanyDetails", "frmFindCompany", "frmConfirmDelete",
                                 "frmEmail", "frmBrowser"})
            ui::Forms::unloadByName(QString::fromLatin1(name));
        for (const char *name : {"frmEmail", "frmBrowser", "frmFindCompany", "frmCompanyDetails"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        useraccess::UnregisterAuthorisedOperation(QStringLiteral("Companies"));
        // Comes after the windows are unloaded, so that a box raised by their closing is caught
        // too, and before the recorder is gone.
        EXPECT_EQ(script->failures(), QStringList())
            << "a box nobody answered: " << script->failures().join(QLatin1Char('|')).toStdString();
        script.reset();
        Global::CurrentUserId = QStringLiteral("i");
        Global::AuthorisedUserId.clear();
        Global::CompanyEditMode.clear();
        TimetableTest::TearDown();
    }
    // Both texts go into the SQL as they are, so they must not hold a single quote. A null phone
    // is stored as '' and not as NULL. The highest CompanyID is the new row's number as long as
    // numbers rise and nothing else adds rows in between.
    qint32 addCompany(const QString &name, const QString &phone)
    {
        exec(QStringLiteral("INSERT INTO Companies (CompanyName, Phone) VALUES ('%1', '%2')")
                 .arg(name, phone));
        return value(QStringLiteral("SELECT Max(CompanyID) FROM Companies")).toInt();
    }
    // Marks NULL as "<null>", because toString would give the same empty text for NULL and for an
    // empty string.
    QString column(const QString &col, qint32 id)
    {
        const QVariant v = value(
            QStringLiteral("SELECT [%1] FROM Companies WHERE CompanyID = %2").arg(col).arg(id));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    // Reuses the shared window when there is one, so a test can call this again to read the list
    // after another window has changed the companies.
    frmFindCompany *search()
    {
        auto *f = ui::Forms::shared<frmFindCompany>();
        f->showForm();
        return f;
    }
    // Null when the details window is not loaded, which the tests take as the sign that nothing
    // was opened or that the window has closed.
    static frmCompanyDetails *details()
    {
        return qobject_cast<frmCompanyDetails *>(
            ui::Forms::find(QStringLiteral("frmCompanyDetails")));
    }
    // Goes the user's way, typing into the box and pressing Open. The result is whichever details
    // window is loaded afterwards, so after a refused change it still shows the company from
    // before.
    frmCompanyDetails *openCompany(const QString &text)
    {
        frmFindCompany *f = search();
        f->cbo->setText(text);
        f->cmdNext_Click();
        return details();
    }
    QStringList titles() const
    {
        QStringList t;
        for (const auto &box : script->shown())
            t << box.title;
        return t;
    }
    CompanyStandIn *standIn(const QString &name)
    {
        auto holder = std::make_shared<QPointer<CompanyStandIn>>();
        // The factory has to return the same window on each call, so that the test holds the very
        // object the company window writes to. The QPointer turns null when that window is
        // deleted, and the next call then makes a new one. The holder is shared because the
        // factory outlives this function.
        ui::RegisterWindow(name, [name, holder]() -> ui::Form * {
            if (!*holder)
                *holder = new CompanyStandIn(name);
            return holder->data();
        });
        // Loads the window at once so that the test can look into it later. The static cast holds
        // because the factory just registered makes nothing but a CompanyStandIn.
        return static_cast<CompanyStandIn *>(ui::LoadWindowByName(name));
    }

    std::unique_ptr<ui::DialogScript> script;
    qint32 acme = 0;
};

} // namespace

TEST_F(CompaniesTest, SearchListsCompaniesAndKeepsTheTypedText)
{
    // A company whose name is NULL must still be listed: it shows as an empty name before its
    // number and sorts ahead of Acme Pools.
    exec(QStringLiteral("INSERT INTO Companies (Phone) VALUES ('no name')"));
    const qint32 nameless = value(QStringLiteral("SELECT Max(CompanyID) FROM Companies")).toInt();
    frmFindCompany *f = search();
    EXPECT_EQ(f->caption(), QStringLiteral("Lookup Companies"));
    EXPECT_EQ(f->Label2->text(), QStringLiteral("Lookup Company Details"));
    EXPECT_EQ(f->Label5->text(), QStringLiteral("Choose a Company from the list"));
    EXPECT_EQ(f->cmdNext->text(), QStringLiteral("Open"));
    EXPECT_EQ(f->cmdAddEmployee->text(), QStringLiteral("New Company"));
    EXPECT_EQ(f->cmdClose->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(f->lblStatus->text(), QStringLiteral("3 companies on file"));
    EXPECT_EQ(f->cbo->list(0), QStringLiteral(" (CID#%1)").arg(nameless));
    EXPECT_EQ(f->cbo->list(1), QStringLiteral("Acme Pools (CID#%1)").arg(acme));

    f->cbo->setText(QStringLiteral("Blu"));
    // Added past the window, so the count can go from 3 to 4 only if the activation fills the list
    // again. The typed "Blu" has to survive that refill.
    addCompany(QStringLiteral("Cove Swim"), QString());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(f, &activate);
    EXPECT_EQ(f->cbo->text(), QStringLiteral("Blu"));
    EXPECT_EQ(f->lblStatus->text(), QStringLiteral("4 companies on file"));

    // No entry matches: Open opens nothing and says so, with the text typed; so with none.
    for (const QString &typed : {QStringLiteral("Blu"), QString()}) {
        f->cbo->setText(typed);
        script->answer(ui::vbOK);
        f->cmdNext_Click();
        EXPECT_EQ(details(), nullptr);
        ASSERT_FALSE(script->shown().isEmpty());
        EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown().last().text,
                  typed.isEmpty() ? QStringLiteral("Please choose a company from the list.")
                                  : QStringLiteral("There is no company \"Blu\" in the list. Please "
                                                   "choose a company from the list."));
    }

    exec(QStringLiteral("DELETE FROM Companies"));
    // An empty table is a valid list: the count says 0 and no box comes up.
    f->Load_Companies();
    EXPECT_EQ(f->lblStatus->text(), QStringLiteral("0 companies on file"));
}

// A list that cannot be read is told, once for a run of failed fills (the activation as the
// box closes fills it again), and the window stays usable: the typed text kept, Open and New
// Company answering, the list back once the table reads again.
TEST_F(CompaniesTest, AListThatCannotBeReadIsToldOnceAndTheWindowStaysUsable)
{
    frmFindCompany *f = search();
    ASSERT_EQ(f->cbo->count(), 2);
    f->cbo->setText(QStringLiteral("Acme"));
    // With the table renamed the reading fails, yet no row is lost, and renaming it back ends the
    // failure.
    runSqlite("ALTER TABLE Companies RENAME TO CompaniesAway");
    const auto activate = [f] {
        QEvent event(QEvent::WindowActivate);
        QCoreApplication::sendEvent(f, &event);
    };
    // The box's answer brings the window's activation, as its closing does.
    script->answer(ui::vbOK, [&](const ui::ShownDialog &) { activate(); });
    f->Load_Companies();
    // The third failed fill, after the direct call and the activation sent from the box's answer.
    // All three together bring one box, which is why one answer is enough.
    activate();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    // Only the beginning is compared, because an error number follows it.
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred while loading the list. (Err#")))
        << script->shown()[0].text.toStdString();
    EXPECT_EQ(f->cbo->count(), 0);
    EXPECT_EQ(f->cbo->text(), QStringLiteral("Acme"));
    EXPECT_TRUE(f->isVisible());
    ovix::test::saveScreenshot(f, QStringLiteral("frmFindCompany-unreadable"));
    for (QPushButton *button : {f->cmdNext, f->cmdAddEmployee, f->cmdClose})
        EXPECT_TRUE(button->isEnabled());
    script->answer(ui::vbOK);
    f->cmdNext_Click(); // nothing chosen: said so, nothing opened
    EXPECT_EQ(details(), nullptr);
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Oops!"), QStringLiteral("Oops!")}));

    // Readable again: listed, nothing told; a later failure is told again.
    runSqlite("ALTER TABLE CompaniesAway RENAME TO Companies");
    activate();
    EXPECT_EQ(f->cbo->count(), 2);
    EXPECT_EQ(f->lblStatus->text(), QStringLiteral("2 companies on file"));
    EXPECT_EQ(script->shown().size(), 2);
    // The successful fill before this ended the run of failures, so this failure is told anew and
    // the number of boxes goes from 2 to 3.
    runSqlite("ALTER TABLE Companies RENAME TO CompaniesAway");
    script->answer(ui::vbOK);
    activate();
    EXPECT_EQ(script->shown().size(), 3);
    runSqlite("ALTER TABLE CompaniesAway RENAME TO Companies");
}

TEST_F(CompaniesTest, OpenShowsTheChosenCompanyAlsoWhenTheWindowIsOpen)
{
    // Typed in lower case on purpose: the entry reads "Acme Pools" with "CID#" in capitals, and
    // the search for it ignores case.
    frmCompanyDetails *w = openCompany(QStringLiteral("acme pools (cid#%1)").arg(acme));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Global::SelectedCompanyId, acme);
    EXPECT_EQ(w->caption(), QStringLiteral("Company Details"));
    EXPECT_EQ(w->fieldText(0), QString::number(acme));
    EXPECT_EQ(w->fieldText(6), QStringLiteral("9555 0001"));
    EXPECT_EQ(w->lblName->text(), QStringLiteral("Acme Pools"));
    EXPECT_EQ(w->lblName->textFormat(), Qt::PlainText) << "a name is never markup";
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->cmdEdit->isEnabled());
    QStringList labels;
    // Labels and boxes are not numbered alike throughout: Postcode has label 12 but box 5. A
    // label's index must not be taken for the index of its box.
    for (int i : {0, 1, 2, 3, 4, 12, 6, 7, 8, 9})
        labels << w->lblField[i]->text();
    EXPECT_EQ(labels, (QStringList{"Company ID:", "Name:", "Address:", "City:", "State:",
                                   "Postcode:", "Phone:", "Web Address:", "Email Address:",
                                   "Notes:"}));
    // Boxes 4 and 5 are State and Postcode. Their limit of 4 characters is why the test that saves
    // awkward text gives them the shorter "#;'&".
    EXPECT_EQ(static_cast<QLineEdit *>(w->txtField[4])->maxLength(), 4);
    EXPECT_EQ(static_cast<QLineEdit *>(w->txtField[5])->maxLength(), 4);
    ovix::test::saveScreenshot(w, QStringLiteral("frmCompanyDetails"));

    // Another company while the first is being edited: the question comes first.
    Global::CurrentUserId = QStringLiteral("boss");
    w->cmdEdit_Click();
    ASSERT_TRUE(w->cmdSave->isEnabled());
    // Cancel keeps Acme Pools in the window and still being edited, so the next attempt asks
    // again. No drops the edit and lets Blue Water be shown, with Save off.
    script->answer(ui::vbCancel);
    openCompany(QStringLiteral("Blue Water (CID#%1)").arg(acme + 1));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("Acme Pools")) << "Cancel keeps the company";
    script->answer(ui::vbNo);
    openCompany(QStringLiteral("Blue Water (CID#%1)").arg(acme + 1));
    EXPECT_EQ(w->fieldText(1), QStringLiteral("Blue Water"));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_EQ(titles(), (QStringList{"Wait a minute", "Wait a minute"}));
}

TEST_F(CompaniesTest, NewCompanyNeedsRight31OrTheAuthorisingUser)
{
    frmFindCompany *f = search();
    // The signed-in viewer has no right to add, so the click ends in a box and the details window
    // is never loaded.
    script->answer(ui::vbOK);
    f->cmdAddEmployee_Click();
    EXPECT_EQ(details(), nullptr);
    EXPECT_EQ(titles(), QStringList{"Access Denied"});

    // Authorised through the authorisation window: the operation remembers "boss".
    useraccess::AuthorisationRequest request;
    // The mode picks the registered operation to run. It stores the user in
    // Global::AuthorisedUserId, and from then on that user's right lets the viewer add a company.
    request.strMode = QStringLiteral("Companies");
    request.userId = QStringLiteral("boss");
    ASSERT_TRUE(useraccess::RunAuthorisedOperation(request));
    EXPECT_EQ(Global::AuthorisedUserId, QStringLiteral("boss"));
    f->cmdAddEmployee_Click();
    ASSERT_NE(details(), nullptr);
    EXPECT_TRUE(details()->cmdSave->isEnabled());
    // Unloading during an edit would ask whether to save, and no answer is queued for that.
    details()->cmdSave->setEnabled(false);
    details()->unload();

    // Closing the search window ends the authorisation, so the next attempt rests on the viewer's
    // own rights and is refused again.
    f->cmdClose_Click();
    EXPECT_EQ(Global::AuthorisedUserId, QString());
    script->answer(ui::vbOK);
    search()->cmdAddEmployee_Click();
    EXPECT_EQ(details(), nullptr);
    EXPECT_EQ(titles(), (QStringList{"Access Denied", "Access Denied"}))
        << titles().join(QLatin1Char('|')).toStdString();

    Global::AuthorisedUserId = QStringLiteral("boss");
    useraccess::SignOut();
    EXPECT_EQ(Global::AuthorisedUserId, QString()) << "a sign-out forgets the authorisation";
    // The tear-down does not unload this window, so it is taken away here.
    ui::Forms::unloadByName(QStringLiteral("frmLogin"));
}

TEST_F(CompaniesTest, SavingANewCompanyStoresNullsAndTheTextAsTyped)
{
    Global::CurrentUserId = QStringLiteral("boss");
    // Showing Acme first: the new company must not copy it.
    openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    search()->cmdAddEmployee_Click();
    frmCompanyDetails *w = details();
    EXPECT_EQ(w->fieldText(6), QString());
    script->answer(ui::vbOK);
    // A company without a name is refused before a row is written: the list counts 3 companies
    // after the second attempt, not 4. Save stays enabled, so the same window can go on once the
    // name is filled in.
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(script->shown().last().text, QStringLiteral("You must enter a company name"));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops"));
    EXPECT_TRUE(w->cmdSave->isEnabled());

    w->setFieldText(1, QStringLiteral("Only Name"));
    ASSERT_TRUE(w->cmdSave_Click());
    // After the first save box 0 holds the number the database gave, and the checks below find the
    // row by it.
    const qint32 id = w->fieldText(0).toInt();
    EXPECT_GT(id, acme + 1);
    EXPECT_EQ(Global::CompanyEditMode, QString());
    // Boxes left empty in a new company are stored as NULL and not as empty text, a difference
    // that column() makes visible.
    for (const char *col : {"Address", "City", "State", "Postcode", "Phone", "Web", "Email", "Notes"})
        EXPECT_EQ(column(QLatin1String(col), id), QStringLiteral("<null>")) << col;
    EXPECT_EQ(search()->cbo->text(), QStringLiteral("Only Name (CID#%1)").arg(id));
    EXPECT_EQ(search()->lblStatus->text(), QStringLiteral("3 companies on file"));

    // Every box as typed.
    w->cmdEdit_Click();
    // The position in this list is the number of the box. Place 0 is the company's number, which
    // is not typed, so the loops start at 1.
    const char *cols[] = {"", "CompanyName", "Address", "City", "State", "Postcode",
                          "Phone", "Web", "Email", "Notes"};
    for (int i = 1; i <= 9; ++i)
        w->setFieldText(i, (i == 4 || i == 5) ? QStringLiteral("#;'&") : companyAwkward);
    ASSERT_TRUE(w->cmdSave_Click());
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(column(QLatin1String(cols[i]), id),
                  (i == 4 || i == 5) ? QStringLiteral("#;'&") : companyAwkward)
            << cols[i];
}

TEST_F(CompaniesTest, AnEmptiedBoxKeepsItsValueAndCloseAsksToSave)
{
    Global::CurrentUserId = QStringLiteral("boss");
    frmCompanyDetails *w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    w->cmdEdit_Click();
    // Saving an existing company skips a box that was emptied: Phone keeps "9555 0001" while the
    // changed City is stored. In a new company an empty box becomes NULL instead.
    w->setFieldText(6, QString());
    w->setFieldText(3, QStringLiteral("Townsville"));
    // One answer serves two attempts to close. The first saves, which turns Save off, and with
    // Save off the second closes without asking.
    script->answer(ui::vbYes);
    EXPECT_FALSE(w->unload(ui::CloseReason::ControlMenu)) << "Yes saves and keeps the window";
    EXPECT_EQ(column(QStringLiteral("Phone"), acme), QStringLiteral("9555 0001"));
    EXPECT_EQ(column(QStringLiteral("City"), acme), QStringLiteral("Townsville"));
    EXPECT_FALSE(w->cmdSave->isEnabled());
    EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu)) << "no second question";
    EXPECT_EQ(titles(), QStringList{"Wait a minute"});
}

TEST_F(CompaniesTest, AFailedSaveSaysSoAndKeepsTheEdits)
{
    Global::CurrentUserId = QStringLiteral("boss");
    frmCompanyDetails *w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    w->cmdEdit_Click();
    w->setFieldText(3, QStringLiteral("Townsville"));
    // Makes the UPDATE itself fail, so the error comes from the database in the middle of the save
    // and not from a check made before it.
    block(QStringLiteral("Companies"), QStringLiteral("UPDATE"));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    // Save remains on and the typed text remains in its box, so the user can simply try again.
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->fieldText(3), QStringLiteral("Townsville"));
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("The company could not be saved (Err#")))
        << script->shown().last().text.toStdString();
}

// Deleted on another workstation while this window edits it: Save says so and keeps
// editing with what was typed.
TEST_F(CompaniesTest, ASaveOfACompanyDeletedElsewhereSaysSoAndKeepsEditing)
{
    Global::CurrentUserId = QStringLiteral("boss");
    frmCompanyDetails *w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    w->cmdEdit_Click();
    w->setFieldText(3, QStringLiteral("Townsville"));
    // Removed by plain SQL, so the window learns of it only when it saves. An UPDATE that matches
    // no row is not an error in SQL, so the missing row has to be noticed separately for this
    // message to appear.
    exec(QStringLiteral("DELETE FROM Companies WHERE CompanyID = %1").arg(acme));
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdSave_Click());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This company (\"Acme Pools\") was deleted on another workstation, "
                             "so nothing was saved. What you typed is still in the window."));
    EXPECT_TRUE(w->cmdSave->isEnabled());
    EXPECT_EQ(w->fieldText(3), QStringLiteral("Townsville"));
}

// A save whose requests cross a slow link lets the program answer meanwhile. The search
// window brought to the front then (the window system's activation, delivered by that answer)
// reads its list once the save is over, not in the middle of it, where the connection would
// refuse the read: no box, and the list holds the name as saved and what was added since.
TEST_F(CompaniesTest, TheSearchBroughtToTheFrontDuringASaveOverASlowLinkReadsItsListAfterIt)
{
    Global::CurrentUserId = QStringLiteral("boss");
    frmCompanyDetails *w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    ASSERT_NE(w, nullptr);
    auto *f = qobject_cast<frmFindCompany *>(ui::Forms::find(QStringLiteral("frmFindCompany")));
    ASSERT_NE(f, nullptr);
    w->cmdEdit_Click();
    w->setFieldText(1, QStringLiteral("Acme Swim"));
    QCoreApplication::processEvents(); // the windows' activations as they were shown
    // Delays of 8 milliseconds on reads, writes and locks give the save stretches of waiting in
    // which queued events can be delivered.
    jet::SlowLink link({.read = std::chrono::milliseconds(8),
                        .write = std::chrono::milliseconds(8),
                        .lock = std::chrono::milliseconds(8)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    Global::DbConnection().execute(QStringLiteral("SELECT Count(*) FROM Companies"));
    bool saving = false, answeredInSave = false;
    // Queued, so the call does not run here but when events are next handled, which is meant to be
    // inside cmdSave_Click. There it finds "saving" true and sends the activation. If it ran only
    // afterwards, answeredInSave would stay false and the test would fail instead of passing
    // without having tried its case.
    QMetaObject::invokeMethod(
        f,
        [&] {
            answeredInSave = saving;
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(f, &activate);
        },
        Qt::QueuedConnection);
    saving = true;
    EXPECT_TRUE(w->cmdSave_Click());
    saving = false;
    EXPECT_TRUE(answeredInSave) << "the program answered nothing while the save ran";
    // Added on another workstation after the save: the list read at the activation has it.
    over.elsewhere([&] {
        execElsewhere(QStringLiteral("INSERT INTO Companies (CompanyName) "
                                     "VALUES ('Cove Swim')"));
    });
    // The list is read later from the event loop, so the test has to keep events running, for up
    // to 5 seconds. The 3 entries are Acme Swim, Blue Water and Cove Swim.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->cbo->count() == 3; }, 5000));
    EXPECT_EQ(f->cbo->list(0), QStringLiteral("Acme Swim (CID#%1)").arg(acme));
    EXPECT_EQ(column(QStringLiteral("CompanyName"), acme), QStringLiteral("Acme Swim"));
    EXPECT_TRUE(script->shown().isEmpty()) << script->shown().value(0).text.toStdString();
}

TEST_F(CompaniesTest, DeleteAfterYesAndRight32)
{
    frmCompanyDetails *w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    // The viewer may open the company but not delete it, so the first click gives a box and no
    // confirmation window.
    script->answer(ui::vbOK);
    w->cmdDelete_Click();
    EXPECT_EQ(titles(), QStringList{"Access Denied"});
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmConfirmDelete")), nullptr);

    // Set directly, without the authorisation window. The right to delete now comes from "boss",
    // and the confirmation window is given that user's ID.
    Global::AuthorisedUserId = QStringLiteral("boss");
    w->cmdDelete_Click();
    auto *confirm = qobject_cast<frmConfirmDelete *>(ui::Forms::find(QStringLiteral("frmConfirmDelete")));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->txtUserID->text(), QStringLiteral("boss"));
    // Mixed case shows that the confirming word is accepted however it is capitalised.
    confirm->txtField->setText(QStringLiteral("YeS"));
    confirm->cmdOK_Click();
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Companies WHERE CompanyID = %1").arg(acme)), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT * FROM Companies")), 1);
    // Deleting the company also closes its details window, so w is not used past the confirmation.
    EXPECT_EQ(details(), nullptr);
    EXPECT_EQ(search()->lblStatus->text(), QStringLiteral("1 companies on file"));
}

TEST_F(CompaniesTest, EmailAndWebAddress)
{
    frmCompanyDetails *w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    // addCompany fills in only a name and a phone, so Acme Pools starts without an e-mail address.
    script->answer(ui::vbOK);
    w->imgEmail_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("No Email Address"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("You must set an email address before you can send an email to "
                             "this company."));

    exec(QStringLiteral("UPDATE Companies SET Email = 'pools@acme.test', Web = 'acme.test' "
                        "WHERE CompanyID = %1").arg(acme));
    // Opened once more so that the window shows the addresses just written by SQL.
    w = openCompany(QStringLiteral("Acme Pools (CID#%1)").arg(acme));
    script->answer(ui::vbOK);
    w->imgEmail_Click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Sending email is not available yet."));

    CompanyStandIn *mail = standIn(QStringLiteral("frmEmail"));
    w->imgEmail_Click();
    EXPECT_EQ(mail->box("txtCc"), QStringLiteral("pools@acme.test"));
    EXPECT_EQ(mail->box("txtCcName"), QStringLiteral("Acme Pools"));

    CompanyStandIn *browser = standIn(QStringLiteral("frmBrowser"));
    w->imgWeb_Click();
    EXPECT_EQ(browser->findChild<QComboBox *>(QStringLiteral("cboAddress"))->currentText(),
              QStringLiteral("acme.test"));
    // The address is put into the box and also passed to Navigate, and the list with one entry
    // shows that the call came exactly once.
    EXPECT_EQ(browser->navigated, QStringList{"acme.test"});
}

TEST_F(CompaniesTest, ModuleReadsAndWritesByPosition)
{
    const auto row = imodCompanies::ReadCompany(acme);
    ASSERT_TRUE(row.has_value());
    // As many values as the details window has boxes, 0 to 9, with the name at position 1 in both.
    EXPECT_EQ(row->size(), 10);
    EXPECT_EQ(row->value(1), QStringLiteral("Acme Pools"));
    EXPECT_FALSE(imodCompanies::ReadCompany(acme + 100).has_value());
    // The first value holds the place of the company's number, so that the name falls at position
    // 1. No row has the number acme + 100, and reading, updating and deleting it each report that
    // through the result.
    EXPECT_FALSE(imodCompanies::UpdateCompany(acme + 100, {QString(), QStringLiteral("X")}));
    EXPECT_FALSE(imodCompanies::DeleteCompany(acme + 100));
    EXPECT_EQ(imodCompanies::FindCompanyByListText(QStringLiteral("BLUE WATER (CID#%1)").arg(acme + 1)),
              acme + 1);
    // A name without its "(CID#...)" part finds nothing, even though a company of that name is on
    // file.
    EXPECT_FALSE(imodCompanies::FindCompanyByListText(QStringLiteral("Blue Water")).has_value());
}

#include "companies_test.moc"
