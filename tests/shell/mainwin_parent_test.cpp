// The main window: loading, its menus and their permission gates, the in-use mark
// and the four ways out.
#include "mainwin_fixture.h"

#include "access/services.h"
#include "access/signin.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/events.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/longaction.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "shell/dataloader.h"
#include "shell/endsignals.h"
#include "shell/frmabout.h"
#include "shell/frmbrowser.h"
#include "shell/frmparent.h"
#include "shell/loginuser.h"
#include "shell/menus.h"
#include "shell/startupservices.h"
#include "shell/userrights.h"
#include "support/screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <sqlite3.h>

using ui::Forms;

namespace {

int loadedCount(const QString &name)
{
    int n = 0;
    for (ui::Form *f : Forms::all())
        n += f->name() == name ? 1 : 0;
    return n;
}

// A working window holding changes: every close asks, and the user's answer keeps it
// open (Cancel) or lets it go.
class ChangedWindow : public ui::Form
{
public:
    ChangedWindow() { setObjectName(QStringLiteral("frmChanged")); }
    static inline int asked = 0;
    static inline bool keep = true;

protected:
    void onQueryUnload(ui::CloseReason, bool &cancel) override
    {
        ++asked;
        cancel = keep;
    }
};

} // namespace

// After sign-in the main window carries the application's name, the run-time
// captions with their pictures, and greys out the items whose windows are not built.
TEST_F(MainWindowTest, LoadsWithCaptionsPicturesAndGreysOutUnbuiltWindows)
{
    frmParent *main = showMain();
    EXPECT_EQ(main->caption(), QStringLiteral("Ovixian"));
    EXPECT_TRUE(modMenuXP::XPMenusInstalled);
    EXPECT_EQ(ui::MdiHost::area(), main->mdiArea());

    struct Case
    {
        const char *control;
        const char *text;
        bool picture;
    };
    const Case cases[] = {
        {"mnuSearchStudent", "Students", true},
        {"mnuSettingsInstructors", "Employees", true},
        {"mnuSearchFamily", "Families", true},
        {"mnuSettingsCompanies", "Companies", true},
        {"mnuFileWebBrowser", "Web Browser", true},
        {"mnuFileLogoff", "Logoff", true},
        {"mnuFileSwitchDataFiles", "Open Data File", true},
        {"mnuFileExit", "Exit", true},
        {"mnuHelpOVIXUserGuide", "Ovix User Guide", true},
        {"mnuHelpVisitOvixWebsite", "Visit Ovix Website", false},
        {"mnuHelpSendDataFile", "Import File from Support", false},
        {"mnuClassesPreEnrol", "Pre-Enrolments", false},
        {"mnuReportsPrintStatements", "Print Statements", false},
        {"mnuHelpRequestFeature", "Request a Feature", false},
        {"mnuAssessFinalise", "Finalise + Cleanup", false},
        {"mnuHelpAbout", "About...", true},
    };
    for (const Case &c : cases) {
        QAction *a = main->menuAction(QString::fromLatin1(c.control));
        ASSERT_NE(a, nullptr) << c.control;
        EXPECT_EQ(a->text(), QString::fromLatin1(c.text)) << c.control;
        EXPECT_EQ(!a->icon().isNull(), c.picture) << c.control;
    }
    EXPECT_EQ(main->menu(QStringLiteral("mnuSettings"))->title(), QStringLiteral("&Setup"));
    EXPECT_FALSE(main->menuAction(QStringLiteral("mnuUtilitiesImportExport"))->isVisible());

    // Windows of later subsystems are not built: their items are greyed out until
    // their windows are registered.
    EXPECT_FALSE(main->menuAction(QStringLiteral("mnuSettingsPrograms"))->isEnabled());
    EXPECT_FALSE(main->menuAction(QStringLiteral("mnuSearchStudent"))->isEnabled());
    EXPECT_TRUE(main->menuAction(QStringLiteral("mnuHelpAbout"))->isEnabled());
    EXPECT_TRUE(main->menuAction(QStringLiteral("mnuReportView"))->isEnabled());
    EXPECT_TRUE(main->menuAction(QStringLiteral("mnuFileExit"))->isEnabled());
    registerFake(QStringLiteral("frmPrograms"));
    main->UpdateMenuStates();
    EXPECT_TRUE(main->menuAction(QStringLiteral("mnuSettingsPrograms"))->isEnabled());

    // The Window menu lists the open working windows.
    main->menuAction(QStringLiteral("mnuHelpAbout"))->trigger();
    QMenu *windows = main->menu(QStringLiteral("mnuWindow"));
    emit windows->aboutToShow();
    ASSERT_EQ(windows->actions().size(), 1);
    EXPECT_EQ(windows->actions()[0]->text(), QStringLiteral("About Ovixian"));
    EXPECT_TRUE(script->shown().isEmpty());
}

// The Window menu names each window as its caption shows, a caption from the data file
// holding "&" or "[*]" too: no letter of it becomes a shortcut key.
TEST_F(MainWindowTest, TheWindowMenuNamesWindowsAsWritten)
{
    frmParent *main = showMain();
    auto *window = new MainWinFakeWindow(QStringLiteral("frmFamDetails"));
    const QString caption = QStringLiteral("Family Details - Tom & Jerry [*]");
    window->setCaption(caption);
    window->showForm();
    QMenu *windows = main->menu(QStringLiteral("mnuWindow"));
    emit windows->aboutToShow();
    ASSERT_EQ(windows->actions().size(), 1);
    const QAction *named = windows->actions()[0];
    EXPECT_EQ(named->iconText(), caption);
    EXPECT_TRUE(QKeySequence::mnemonic(named->text()).isEmpty()) << qPrintable(named->text());
}

// The screenshots: the main window with each of its menus open, as it looks once
// every window is built.
TEST_F(MainWindowTest, ScreenshotWithMenuOpen)
{
    for (const shell::MenuItem &item : shell::MenuTree()) {
        if (!item.window.isEmpty() && !shell::IsWindowRegistered(item.window))
            registerFake(item.window);
    }
    frmParent *main = showMain();
    main->resize(900, 560);
    ui::Forms::shared<frmAbout>()->showForm();
    for (const char *name : {"mnuFile", "mnuSrch", "mnuClasses", "mnuMoney", "mnuReports",
                             "mnuAssess", "mnuSettings", "mnuUtilities", "mnuHelp"}) {
        QMenu *menu = main->menu(QString::fromLatin1(name));
        ASSERT_NE(menu, nullptr);
        const QRect item = main->menuBar()->actionGeometry(menu->menuAction());
        menu->popup(main->menuBar()->mapToGlobal(item.bottomLeft()));
        QCoreApplication::processEvents();
        QImage shot = main->grab().toImage();
        QPainter p(&shot);
        p.drawPixmap(main->mapFromGlobal(menu->pos()), menu->grab());
        p.end();
        QLabel picture;
        picture.setPixmap(QPixmap::fromImage(shot));
        picture.resize(shot.size());
        ovix::test::saveScreenshot(&picture, QStringLiteral("frmParent-") + QLatin1String(name));
        menu->hide();
    }
}

// A gated item opens its window when the right is there; without it the
// authorisation window is handed the item's refusal text, and nothing else opens.
TEST_F(MainWindowTest, GatedItemsOpenTheirWindowOrAskForAuthorisation)
{
    registerFake(QStringLiteral("frmPrograms"));
    registerFake(QStringLiteral("frmDays"));
    registerFake(QStringLiteral("frmReports"));
    frmParent *main = showMain();

    main->menuAction(QStringLiteral("mnuSettingsPrograms"))->trigger();
    main->menuAction(QStringLiteral("mnuSettingsPrograms"))->trigger();
    EXPECT_EQ(loadedCount(QStringLiteral("frmPrograms")), 1);
    EXPECT_TRUE(Forms::find(QStringLiteral("frmPrograms"))->isVisible());

    // Without the authorisation window the request is refused quietly.
    exec(QStringLiteral("UPDATE Users SET Reports = 0, Days = 0 WHERE UserID = 'i'"));
    Global::LoadCurrentUserRights();
    main->menuAction(QStringLiteral("mnuReportsReports"))->trigger();
    EXPECT_EQ(Forms::find(QStringLiteral("frmReports")), nullptr);

    registerFake(QStringLiteral("frmPassword"));
    main->menuAction(QStringLiteral("mnuReportsReports"))->trigger();
    main->menuAction(QStringLiteral("mnuSetupDays"))->trigger();
    main->menuAction(QStringLiteral("mnuReportView"))->trigger();
    EXPECT_EQ(Forms::find(QStringLiteral("frmReports")), nullptr);
    EXPECT_EQ(Forms::find(QStringLiteral("frmDays")), nullptr);
    EXPECT_EQ(Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    EXPECT_EQ(MainWinFakePassword::requests, QStringList({"Reports", "Days", "Report Viewer"}));
    EXPECT_EQ(MainWinFakePassword::callers, QStringList({"frmParent", "frmParent", "frmParent"}));
    EXPECT_EQ(MainWinFakePassword::extras, QStringList({"", "", ""}));

    // Granted by column name: takes effect at the next click.
    exec(QStringLiteral("UPDATE Users SET Days = 1 WHERE UserID = 'i'"));
    main->menuAction(QStringLiteral("mnuSetupDays"))->trigger();
    EXPECT_NE(Forms::find(QStringLiteral("frmDays")), nullptr);
    EXPECT_TRUE(script->shown().isEmpty());
}

// Items that open a report wait for the procedure that runs it besides their window:
// the family schedule for the family documents, the clear-accounts history for its
// generator; the report tree needs its window alone.
TEST_F(MainWindowTest, ReportItemsWaitForTheirProcedures)
{
    frmParent *main = showMain();
    auto enabled = [main](const char *control) {
        return main->menuAction(QString::fromLatin1(control))->isEnabled();
    };
    const char *items[] = {"mnuReportsFamSchedule", "mnuMoneyClearAccountsHistory",
                           "mnuReportsReports"};
    // Hidden as designed; shown here so that its enabled state reads back.
    main->menuAction(QStringLiteral("mnuMoneyClearAccountsHistory"))->setVisible(true);
    main->UpdateMenuStates();
    for (const char *item : items)
        EXPECT_FALSE(enabled(item)) << item;
    registerFake(QStringLiteral("frmReportOpt"));
    registerFake(QStringLiteral("frmReports"));
    main->UpdateMenuStates();
    EXPECT_FALSE(enabled("mnuReportsFamSchedule"));
    EXPECT_FALSE(enabled("mnuMoneyClearAccountsHistory"));
    EXPECT_TRUE(enabled("mnuReportsReports"));
    const QVariant nothing;
    for (const char *procedure : {"mReports::ShowFamilySchedule", "Report:Clear Accounts History"})
        ui::RegisterProcedure(QLatin1String(procedure),
                              [nothing](const QVariantList &) { return nothing; });
    main->UpdateMenuStates();
    for (const char *item : items)
        EXPECT_TRUE(enabled(item)) << item;
    for (const char *procedure : {"mReports::ShowFamilySchedule", "Report:Clear Accounts History"})
        ui::RegisterProcedure(QLatin1String(procedure), {});
}

// The Import/Export menu shows only the items whose windows are built, and itself
// only while it has one; the assessment export asks for no right.
TEST_F(MainWindowTest, ImportExportOffersOnlyRegisteredWindows)
{
    registerFake(QStringLiteral("frmPassword"));
    frmParent *main = showMain();
    auto shown = [main](const char *control) {
        return main->menuAction(QString::fromLatin1(control))->isVisible();
    };
    EXPECT_FALSE(shown("mnuUtilitiesImportExport"));

    registerFake(QStringLiteral("frmExportAssessment"));
    main->UpdateMenuStates();
    EXPECT_TRUE(shown("mnuUtilitiesImportExport"));
    EXPECT_TRUE(shown("mnuImportExportAssess"));
    EXPECT_TRUE(main->menuAction(QStringLiteral("mnuImportExportAssess"))->isEnabled());
    for (const char *hidden :
         {"mnuImportTaxCodes", "mnuImportAccounts", "mnuImportCashflowManager", "mnuImportMYOB",
          "mnuImportCompanies", "mnuImportDash1", "mnuImportExportStudents",
          "mnuImportExportCompanies", "mnuImportExportRenewals"})
        EXPECT_FALSE(shown(hidden)) << hidden;

    exec(QStringLiteral("UPDATE Users SET ImportMYOBTaxCodes = 0, ExportStudents = 0 WHERE "
                        "UserID = 'i'"));
    Global::LoadCurrentUserRights();
    const qsizetype requests = MainWinFakePassword::requests.size();
    main->menuAction(QStringLiteral("mnuImportExportAssess"))->trigger();
    ASSERT_NE(Forms::find(QStringLiteral("frmExportAssessment")), nullptr);
    EXPECT_TRUE(Forms::find(QStringLiteral("frmExportAssessment"))->isVisible());
    EXPECT_EQ(MainWinFakePassword::requests.size(), requests);

    // An import and an export built: the line between them shows too.
    registerFake(QStringLiteral("frmImportMYOB"));
    registerFake(QStringLiteral("frmExportStudents"));
    main->UpdateMenuStates();
    EXPECT_TRUE(shown("mnuImportMYOB"));
    EXPECT_TRUE(shown("mnuImportDash1"));
    EXPECT_TRUE(shown("mnuImportExportStudents"));
    EXPECT_FALSE(shown("mnuImportExportCompanies"));
    EXPECT_FALSE(shown("mnuImportCashflowManager"));
}

// The exports and the tick sheets open their windows with rights 40, 43 and 45 and
// ask for authorisation without them.
TEST_F(MainWindowTest, ExportItemsOpenWithTheirRightsOrAskForThem)
{
    const struct
    {
        const char *control, *window, *operation;
    } items[] = {
        {"mnuImportExportStudents", "frmExportStudents", "Export Students"},
        {"mnuImportExportCompanies", "frmExportCompanies", "Export Companies"},
        {"mnuImportExportRenewals", "frmExportRenewals", "Export Renewals"},
        {"mnuUtilitiesTickSheets", "frmTickExport", "Tick Sheets"},
    };
    registerFake(QStringLiteral("frmPassword"));
    for (const auto &item : items)
        registerFake(QLatin1String(item.window));
    frmParent *main = showMain();
    for (const auto &item : items) {
        QAction *action = main->menuAction(QLatin1String(item.control));
        EXPECT_TRUE(action->isVisible() && action->isEnabled()) << item.control;
        action->trigger();
        ASSERT_NE(Forms::find(QLatin1String(item.window)), nullptr) << item.control;
        Forms::find(QLatin1String(item.window))->unload();
    }
    flush();
    EXPECT_TRUE(MainWinFakePassword::requests.isEmpty());

    exec(QStringLiteral("UPDATE Users SET ExportStudents = 0, ExportCompanies = 0, TickSheets = 0 "
                        "WHERE UserID = 'i'"));
    Global::LoadCurrentUserRights();
    QStringList asked;
    for (const auto &item : items) {
        main->menuAction(QLatin1String(item.control))->trigger();
        EXPECT_EQ(Forms::find(QLatin1String(item.window)), nullptr) << item.control;
        asked << QLatin1String(item.operation);
    }
    EXPECT_EQ(MainWinFakePassword::requests, asked);
}

// The search items share one window, loaded with their mode and the user's ID.
TEST_F(MainWindowTest, SearchItemsReuseTheSearchWindowWithTheirMode)
{
    registerFake(QStringLiteral("frmFindStudent"));
    frmParent *main = showMain();
    main->menuAction(QStringLiteral("mnuSearchFamily"))->trigger();
    main->menuAction(QStringLiteral("mnuSearchStudent"))->trigger();
    main->menuAction(QStringLiteral("mnuSettingsInstructors"))->trigger();
    EXPECT_EQ(MainWinFakeFind::calls, QStringList({"3:i", "1:i", "2:i"}));
    EXPECT_EQ(loadedCount(QStringLiteral("frmFindStudent")), 1);
}

// "Add Class" opens a new class view in "Add" mode and loads it as a new class;
// without the right it goes to the authorisation window. "Show Class Search Screen"
// checks no right.
TEST_F(MainWindowTest, AddClassOpensANewClassViewOrAsksForAuthorisation)
{
    registerFake(QStringLiteral("frmViewClass"));
    registerFake(QStringLiteral("Main"));
    registerFake(QStringLiteral("frmPassword"));
    frmParent *main = showMain();
    main->UpdateMenuStates();
    EXPECT_TRUE(main->menuAction(QStringLiteral("mnuSettingsAddClass"))->isEnabled());
    main->menuAction(QStringLiteral("mnuSettingsAddClass"))->trigger();
    EXPECT_EQ(loadedCount(QStringLiteral("frmViewClass")), 1);
    EXPECT_EQ(MainWinFakeClass::loads, QStringList({"Add:0:0"}));

    exec(QStringLiteral("UPDATE Users SET AddClasses = 0"));
    Global::LoadCurrentUserRights();
    main->menuAction(QStringLiteral("mnuSettingsAddClass"))->trigger();
    EXPECT_EQ(loadedCount(QStringLiteral("frmViewClass")), 1);
    EXPECT_EQ(MainWinFakePassword::requests.value(0), QStringLiteral("Add Class"));
    main->menuAction(QStringLiteral("mnuClassesSearch"))->trigger();
    EXPECT_NE(Forms::find(QStringLiteral("Main")), nullptr);
}

// "Show Class Search Screen" brings the one class search forward; one the user has closed
// comes up again, shown, as the office's home screen.
TEST_F(MainWindowTest, ShowClassSearchScreenBringsBackAClosedSearch)
{
    registerFake(QStringLiteral("Main"));
    frmParent *main = showMain();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        main->menuAction(QStringLiteral("mnuClassesSearch"))->trigger();
        main->menuAction(QStringLiteral("mnuClassesSearch"))->trigger();
        EXPECT_EQ(loadedCount(QStringLiteral("Main")), 1);
        ui::Form *search = Forms::find(QStringLiteral("Main"));
        ASSERT_NE(search, nullptr);
        EXPECT_TRUE(search->frame()->isVisible());
        search->unload();
        flush();
        EXPECT_EQ(Forms::find(QStringLiteral("Main")), nullptr);
    }
}

TEST_F(MainWindowTest, WebBrowserNeedsItsRightAndOpensTheCentresSite)
{
    registerFake(QStringLiteral("frmPassword"));
    const QString site =
        dir.write(QStringLiteral("site.html"),
                  "<html><head><title>Our Pool</title></head><body>Hi</body></html>");
    Global::CentreSettings().setSettings(int(CentreSettingIds::Website), site);
    frmParent *main = showMain();
    main->menuAction(QStringLiteral("mnuFileWebBrowser"))->trigger();
    auto *browser = qobject_cast<frmBrowser *>(Forms::find(QStringLiteral("frmBrowser")));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->isVisible());
    EXPECT_EQ(browser->cboAddress->currentText(), site);
    browser->unload();

    exec(QStringLiteral("UPDATE Users SET WebBrowser = 0 WHERE UserID = 'i'"));
    Global::LoadCurrentUserRights();
    main->menuAction(QStringLiteral("mnuFileWebBrowser"))->trigger();
    EXPECT_EQ(MainWinFakePassword::requests, QStringList({"Web Browser"}));
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmBrowser")), nullptr);
}

// The centre's Website naming the data file in use by an address with a host is refused as
// its path is: the browser tells it and loads nothing.
TEST_F(MainWindowTest, WebBrowserRefusesTheDataFileAsTheCentresSiteWhateverItsHost)
{
    const QString data = Global::DbConnection().dataSource();
    QUrl site = QUrl::fromLocalFile(data);
    site.setHost(QStringLiteral("localhost"));
    Global::CentreSettings().setSettings(int(CentreSettingIds::Website), site.toString());
    frmParent *main = showMain();
    script->answer(ui::vbOK);
    main->menuAction(QStringLiteral("mnuFileWebBrowser"))->trigger();
    auto *browser = qobject_cast<frmBrowser *>(Forms::find(QStringLiteral("frmBrowser")));
    ASSERT_NE(browser, nullptr);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].text, os::openDataFileRefusal(data));
    EXPECT_TRUE(browser->brwWebBrowser->url().isEmpty());
    browser->unload();
}

// Exit clears the mark, unloads the main window with its working windows and hands
// over to the backup window, which ends the program afterwards.
TEST_F(MainWindowTest, ExitClearsTheMarkAndShowsTheBackupOnce)
{
    registerFake(QStringLiteral("frmBackup"));
    frmParent *main = showMain();
    Forms::shared<frmAbout>()->showForm();
    main->menuAction(QStringLiteral("mnuFileExit"))->trigger();
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), nullptr);
    EXPECT_EQ(Forms::find(QStringLiteral("frmAbout")), nullptr);
    EXPECT_EQ(MainWinFakeBackup::onCloses, QList<int>({1}));
    EXPECT_TRUE(Forms::find(QStringLiteral("frmBackup"))->isVisible());
    EXPECT_EQ(computers(), QStringList({shell::WorkstationName() + "=0"}));
    EXPECT_EQ(ui::MdiHost::area(), nullptr);
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(MainWindowTest, ClosingTheWindowShowsTheBackup)
{
    registerFake(QStringLiteral("frmBackup"));
    frmParent *main = showMain();
    main->close();
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), nullptr);
    EXPECT_EQ(MainWinFakeBackup::onCloses, QList<int>({1}));
    EXPECT_EQ(computers(), QStringList({shell::WorkstationName() + "=0"}));
}

// Closed while a window runs a long action: that action is told to stop, the user is
// told what was stopped, and the main window stays, its data file still marked and no
// backup shown; once the action has ended its window goes, and the next close leaves.
TEST_F(MainWindowTest, ClosingWhileALongActionRunsStopsItAndStays)
{
    registerFake(QStringLiteral("frmBackup"));
    frmParent *main = showMain();
    const QStringList marked = computers();
    auto *busy = new ui::Form();
    busy->setCaption(QStringLiteral("Send Statements"));
    busy->load();
    const QPointer<ui::Form> kept(busy);
    {
        ui::LongAction action(busy);
        script->answer(ui::vbOK);
        main->close();
        flush();
        EXPECT_TRUE(action.stopRequested());
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Stopped"));
        EXPECT_TRUE(script->shown()[0].text.contains(QStringLiteral("\r\nSend Statements\r\n")))
            << qPrintable(script->shown()[0].text);
        EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), main);
        EXPECT_TRUE(MainWinFakeBackup::onCloses.isEmpty());
        EXPECT_EQ(computers(), marked);
    }
    flush();
    EXPECT_FALSE(kept);
    main->close();
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), nullptr);
    EXPECT_EQ(MainWinFakeBackup::onCloses, QList<int>({1}));
}

// Open Data File asks first (No is the default); only Yes leaves the data file, and
// the backup window then shows the data-file window.
TEST_F(MainWindowTest, OpenDataFileAsksAndOnlyYesLeaves)
{
    registerFake(QStringLiteral("frmBackup"));
    frmParent *main = showMain();
    script->answer(ui::vbNo);
    main->menuAction(QStringLiteral("mnuFileSwitchDataFiles"))->trigger();
    ASSERT_EQ(script->shown().size(), 1);
    const ui::ShownDialog &box = script->shown()[0];
    EXPECT_EQ(box.title, QStringLiteral("Confirm"));
    EXPECT_EQ(box.text, QStringLiteral("Are you sure you want to close the current data file?"));
    EXPECT_EQ(box.buttons, ui::vbYesNo);
    EXPECT_EQ(box.defaultButton, 2);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(computers(), QStringList({shell::WorkstationName() + "=1"}));
    EXPECT_TRUE(MainWinFakeBackup::onCloses.isEmpty());

    script->answer(ui::vbYes);
    main->menuAction(QStringLiteral("mnuFileSwitchDataFiles"))->trigger();
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), nullptr);
    EXPECT_EQ(MainWinFakeBackup::onCloses, QList<int>({0}));
    EXPECT_EQ(computers(), QStringList({shell::WorkstationName() + "=0"}));
    EXPECT_TRUE(Global::DbConnection().isOpen());
}

// Logoff shows the log-in window before the main window goes; no backup window,
// and the data file stays open.
TEST_F(MainWindowTest, LogoffShowsTheLoginWithoutBackup)
{
    registerFake(QStringLiteral("frmBackup"));
    registered << QStringLiteral("frmLogin");
    shell::RegisterWindow(QStringLiteral("frmLogin"), [] {
        auto *f = new MainWinFakeWindow(QStringLiteral("frmLogin"));
        f->setMdiChild(false);
        return f;
    });
    frmParent *main = showMain();
    main->menuAction(QStringLiteral("mnuFileLogoff"))->trigger();
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), nullptr);
    ASSERT_NE(Forms::find(QStringLiteral("frmLogin")), nullptr);
    EXPECT_TRUE(Forms::find(QStringLiteral("frmLogin"))->isVisible());
    EXPECT_TRUE(MainWinFakeBackup::onCloses.isEmpty());
    EXPECT_EQ(computers(), QStringList({shell::WorkstationName() + "=0"}));
    EXPECT_TRUE(Global::DbConnection().isOpen());

    // The next sign-in loads the main window afresh, menus and all, and the data file is
    // marked in use again while the user works on it.
    frmParent *again = showMain();
    EXPECT_FALSE(again->menuAction(QStringLiteral("mnuFileExit"))->icon().isNull());
    EXPECT_EQ(ui::MdiHost::area(), again->mdiArea());
    EXPECT_EQ(computers(), QStringList({shell::WorkstationName() + "=1"}));
}

// The statements on the Computers table that the connections start while it lives, by
// their SQLite text.
class ComputersStatements
{
public:
    ComputersStatements()
    {
        texts().clear();
        sqlite3_trace_v2(Global::DbConnection().handle(), SQLITE_TRACE_STMT, onStatement, nullptr);
    }
    ~ComputersStatements()
    {
        sqlite3_trace_v2(Global::DbConnection().handle(), 0, nullptr, nullptr);
    }
    ComputersStatements(const ComputersStatements &) = delete;
    ComputersStatements &operator=(const ComputersStatements &) = delete;

    static QStringList &texts()
    {
        static QStringList all;
        return all;
    }

private:
    static int onStatement(unsigned, void *, void *statement, void *)
    {
        const QString text = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (text.contains(QStringLiteral("\"Computers\"")))
            texts() << text;
        return 0;
    }
};

// The main window that the data file's load signs in to reads the Computers table no more
// (over a slow link a read lock of its own, 1.7 s at 100 ms): the load marked this
// computer just before. One loaded after a sign-out, which cleared the mark, marks it again,
// as does the first one with no load before it.
TEST_F(MainWindowTest, TheMainWindowAfterTheLoadLeavesTheComputersMarkToTheLoad)
{
    registerFake(QStringLiteral("frmBackup"));
    registered << QStringLiteral("frmLogin");
    shell::RegisterWindow(QStringLiteral("frmLogin"), [] {
        auto *f = new MainWinFakeWindow(QStringLiteral("frmLogin"));
        f->setMdiChild(false);
        return f;
    });
    const QStringList marked{shell::WorkstationName() + "=1"};
    const QStringList cleared{shell::WorkstationName() + "=0"};
    exec(QStringLiteral("UPDATE Computers SET InUse = '0'"));
    shell::MarkWorkstationAtLoad();
    EXPECT_EQ(computers(), marked);
    frmParent *main = nullptr;
    {
        const ComputersStatements seen;
        main = showMain();
        // One read before, which found the row marked.
        EXPECT_TRUE(ComputersStatements::texts().isEmpty())
            << ComputersStatements::texts().join('\n').toStdString();
    }
    main->menuAction(QStringLiteral("mnuFileLogoff"))->trigger();
    flush();
    EXPECT_EQ(computers(), cleared);
    {
        const ComputersStatements seen;
        showMain();
        // Read, and its row written again.
        EXPECT_FALSE(ComputersStatements::texts().isEmpty());
    }
    EXPECT_EQ(computers(), marked);
    // The way out clears the mark whether or not a load made it; a main window with no
    // load before it marks the computer.
    ui::Forms::unloadAll(ui::CloseReason::Code);
    flush();
    EXPECT_EQ(computers(), cleared);
    showMain();
    EXPECT_EQ(computers(), marked);
}

// Every way out asks the user's windows first, in the main window's area or on their own.
// One whose user keeps it open (Cancel to "save changes?") stops the way out before
// anything of it: no window goes (not even one opened after it), the main window stays,
// the data file stays marked in use, no backup window and no log-in shows. Once it lets
// go, the way out goes ahead and takes every window of the user with it.
TEST_F(MainWindowTest, AWayOutRefusedByAWorkingWindowChangesNothing)
{
    registerFake(QStringLiteral("frmBackup"));
    registerFake(QStringLiteral("frmLogin"));
    shell::InstallAccess();
    const struct
    {
        const char *way;
        std::function<void(frmParent *)> take;
        bool backup;
        bool login;
    } ways[] = {
        {"Exit", [](frmParent *m) { m->menuAction(QStringLiteral("mnuFileExit"))->trigger(); },
         true, false},
        {"Open Data File",
         [this](frmParent *m) {
             script->answer(ui::vbYes);
             m->menuAction(QStringLiteral("mnuFileSwitchDataFiles"))->trigger();
         },
         true, false},
        {"close box", [](frmParent *m) { m->close(); }, true, false},
        {"Logoff", [](frmParent *m) { m->menuAction(QStringLiteral("mnuFileLogoff"))->trigger(); },
         false, true},
        {"Sign out", [](frmParent *) { useraccess::SignOut(); }, false, true},
        // SIGTERM or SIGHUP: the session ends without waiting for the backup window.
        {"a signal", [](frmParent *) { shell::EndAsSignalled(); }, false, false},
    };
    const QString me = shell::WorkstationName();
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        exec(QStringLiteral("UPDATE Computers SET InUse = '1'"));
        MainWinFakeBackup::onCloses.clear();
        frmParent *main = showMain();
        auto *changed = Forms::create<ChangedWindow>();
        changed->showForm();
        // Opened after it: a pick list standing on its own, and one hidden.
        auto *own = new MainWinFakeWindow(QStringLiteral("frmPickList"));
        own->setMdiChild(false);
        own->showForm();
        auto *hidden = Forms::create<ui::Form>();
        const QPointer<ui::Form> ownKept(own), hiddenKept(hidden);
        ChangedWindow::asked = 0;
        ChangedWindow::keep = true;
        way.take(main);
        flush();
        EXPECT_EQ(ChangedWindow::asked, 1);
        EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), main);
        EXPECT_EQ(Forms::find(QStringLiteral("frmChanged")), changed);
        EXPECT_TRUE(ownKept && own->isLoaded() && own->isVisible());
        EXPECT_TRUE(hiddenKept && hidden->isLoaded());
        EXPECT_EQ(computers(), QStringList({me + "=1"}));
        EXPECT_TRUE(MainWinFakeBackup::onCloses.isEmpty());
        EXPECT_EQ(Forms::find(QStringLiteral("frmLogin")), nullptr);

        ChangedWindow::keep = false;
        way.take(main);
        flush();
        EXPECT_EQ(ChangedWindow::asked, 2);
        EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), nullptr);
        EXPECT_EQ(Forms::find(QStringLiteral("frmChanged")), nullptr);
        EXPECT_FALSE(ownKept);
        EXPECT_FALSE(hiddenKept);
        EXPECT_EQ(computers(), QStringList({me + "=0"}));
        EXPECT_EQ(MainWinFakeBackup::onCloses.size(), way.backup ? 1 : 0);
        EXPECT_EQ(Forms::find(QStringLiteral("frmLogin")) != nullptr, way.login);
        Forms::unloadByName(QStringLiteral("frmLogin"));
        Forms::unloadByName(QStringLiteral("frmBackup"));
        flush();
    }
    useraccess::Install({});
}

// While a save waits behind a workstation stopped in the middle of its save, the program
// answers the user's input from inside that wait: Exit chosen then, and the close of the
// window whose save waits, would take that window from under its own code. Neither is taken
// there; both are once the wait has returned.
TEST_F(MainWindowTest, AWayOutChosenWhileASaveWaitsIsTakenOnceTheWaitReturns)
{
    registerFake(QStringLiteral("frmBackup"));
    frmParent *main = showMain();
    auto *saving = new MainWinFakeWindow(QStringLiteral("frmSaving"));
    saving->showForm();
    bool closedInside = true;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            closedInside = saving->unload(ui::CloseReason::ControlMenu);
            main->menuAction(QStringLiteral("mnuFileExit"))->trigger();
        },
        Qt::QueuedConnection);
    // The wait's answer, as the data engine runs it.
    ui::setWindowInWork(saving->frame());
    ui::answerInsideEngineWorkWithInput();
    EXPECT_FALSE(closedInside);
    EXPECT_TRUE(saving->isLoaded());
    EXPECT_EQ(Forms::find(QStringLiteral("frmParent")), main);
    EXPECT_TRUE(MainWinFakeBackup::onCloses.isEmpty());
    // The wait returns.
    ui::setWindowInWork(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return !Forms::find(QStringLiteral("frmParent")); }, 5000));
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmSaving")), nullptr);
    EXPECT_EQ(MainWinFakeBackup::onCloses, QList<int>({1}));
    Forms::unloadByName(QStringLiteral("frmBackup"));
    flush();
}

// Only the first row whose name matches this computer's (letter case aside) is cleared.
TEST_F(MainWindowTest, InUseMarkClearsOnlyTheFirstMatchingRow)
{
    const QString me = shell::WorkstationName();
    exec(QStringLiteral("DELETE FROM Computers"));
    for (const QString &name : {QStringLiteral("OTHER-PC"), me.toLower(), me.toUpper()})
        exec(QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES (%1, '1')")
                 .arg(Global::SqlText(name)));
    frmParent::ClearInUseMark();
    EXPECT_EQ(computers(), QStringList({"OTHER-PC=1", me.toLower() + "=0", me.toUpper() + "=1"}));

    exec(QStringLiteral("DELETE FROM Computers WHERE Name <> 'OTHER-PC'"));
    frmParent::ClearInUseMark();
    EXPECT_EQ(computers(), QStringList({"OTHER-PC=1"}));
}

// "parentback.bmp" that is no picture: the load error box once, and the window
// still loads with its caption. A good picture shows without a word.
TEST_F(MainWindowTest, BackgroundPictureFromTheDataFolder)
{
    dir.write(QStringLiteral("parentback.bmp"), "not a picture");
    script->answer(ui::vbOK);
    frmParent *main = showMain();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("MDI Load Error"));
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when loading Ovix Main Screen\r\nErr#481 - ")));
    EXPECT_TRUE(script->shown()[0].text.endsWith(
        QStringLiteral(".\r\nOvix will attempt to continue loading but may not load correctly.")));
    EXPECT_EQ(main->caption(), QStringLiteral("Ovixian"));
    main->unload();
    flush();

    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(dir.file(QStringLiteral("parentback.bmp")), "BMP"));
    main = showMain();
    EXPECT_EQ(script->shown().size(), 1);
    EXPECT_EQ(main->mdiArea()->background().textureImage().size(), QSize(32, 16));
}

// A window taller and wider than the main window's area can be scrolled to: every part of it
// is reached.
TEST_F(MainWindowTest, AWindowLargerThanTheAreaIsScrolledTo)
{
    frmParent *main = showMain();
    QMdiArea *area = main->mdiArea();
    auto *big = new QWidget;
    auto *frame = area->addSubWindow(big);
    frame->resize(area->viewport()->size() + QSize(150, 200));
    frame->move(0, 0);
    frame->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->maximum() > 0; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->horizontalScrollBar()->maximum() > 0; }));
    // The user sees the bars to scroll with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->horizontalScrollBar()->isVisible(); }));
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return frame->geometry().bottom() < area->viewport()->height() + 2; }));
    EXPECT_LE(frame->geometry().right(), area->viewport()->width() + 1);
    frame->close();
    delete frame;
}
