#include "timetable/fixture/timetablefixture.h"

#include "access/permissions.h"
#include "classes/classsearch.h"
#include "classes/search/frmmain.h"
#include "classes/search/register.h"
#include "classes/searchlists.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/irecobjectcode.h"
#include "core/modregistryapis.h"
#include "core/sqlquote.h"
#include "datafile/programoverlink.h"
#include "platform/jet/connection.h"
#include "platform/jet/lockwaits.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/loginuser.h"
#include "shell/startupwindows.h"
#include "support/countedstatements.h"
#include "support/screenshot.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>
#include <numeric>

namespace {

// The class search window, counting the searches it is asked to run.
class CountingMain : public Main
{
    Q_OBJECT
public:
    Q_INVOKABLE void CheckBeforeFill()
    {
        ++searches;
        Main::CheckBeforeFill();
    }
    int searches = 0;
};

// A window of another subsystem that the bar or the grid opens.
class StandIn : public ui::Form
{
    Q_OBJECT
public:
    explicit StandIn(const QString &name)
    {
        setObjectName(name);
        setMdiChild(false);
    }
    Q_INVOKABLE void LoadUp(int mode, const QString &user) { calls << QStringLiteral("LoadUp %1 %2").arg(mode).arg(user); }
    Q_INVOKABLE void LoadOps(qint32 id)
    {
        calls << QStringLiteral("LoadOps %1 %2").arg(id).arg(property("ViewClassMode").toString());
    }
    QStringList calls;
};

// The authorisation window: keeps the request it was given.
class PasswordStandIn : public ui::Form
{
    Q_OBJECT
public:
    PasswordStandIn()
    {
        setObjectName(QStringLiteral("frmPassword"));
        setMdiChild(false);
    }
    Q_INVOKABLE void LoadUp(ui::Form *xf, const QString &strMode, const QString &strExtraInfo)
    {
        requester = xf;
        mode = strMode;
        extra = strExtraInfo;
    }
    ui::Form *requester = nullptr;
    QString mode;
    QString extra = QStringLiteral("unset");
};

class ClassSearchWindowTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        // The stored window place lives in the per-user settings: each test keeps its
        // own, so that tests running side by side never share them.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path() + "/config");
        shell::InstallAccess();
        shell::RegisterStartupWindows();
        classes::RegisterClassSearchWindow();
        ui::RegisterWindow(QStringLiteral("Main"),
                           [] { return ui::Forms::shared<CountingMain>(); });
        Global::LoadCurrentUserRights();
        for (const char *key : {"WindowLeft", "WindowTop", "WindowHeight", "WindowWidth"})
            modRegistryAPIs::SaveRegValue("HKCU", "Ovix", "Ovix", "WindowPos", key, QVariant());
    }
    void TearDown() override
    {
        for (const char *name : {"frmFindStudent", "frmOOE", "frmPayments", "frmBarcode",
                                 "frmViewClass", "frmPassword"})
            ui::RegisterWindow(QString::fromLatin1(name), {});
        TimetableTest::TearDown();
    }

    CountingMain *loadMain()
    {
        if (Global::CentreSettings().Settings(int(CentreSettingIds::DefaultProgramName)).isNull())
            setDefaultProgram(QStringLiteral("Summer"));
        auto *main = qobject_cast<CountingMain *>(ui::LoadWindowByName(QStringLiteral("Main")));
        settle();
        return main;
    }
    // Lets the loading window's timer fire, as the event loop would: until the window
    // has gone, however long a loaded machine takes.
    static void settle()
    {
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !ui::Forms::find(QStringLiteral("frmLoading")); }, 60000))
            << "the loading window stayed";
        QCoreApplication::processEvents();
    }
    static QStringList items(QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    void setDefaultProgram(const QString &name)
    {
        exec(QStringLiteral("UPDATE CentreInfo SET DefaultProgramName = %1").arg(Global::SqlText(name)));
        Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName), name);
    }
    void setRight(const char *column, int value)
    {
        exec(QStringLiteral("UPDATE Users SET %1 = %2 WHERE UserID = 'I'")
                 .arg(QString::fromLatin1(column))
                 .arg(value));
        Global::LoadCurrentUserRights();
    }
};

TEST_F(ClassSearchWindowTest, ListsHoldWhatMayBeSearchedAndNamesWithQuotesSurvive)
{
    const QString odd = QStringLiteral("Kids' \"Squad\" #2;<b>");
    const qint32 summer = addProgram(QStringLiteral("Summer"));
    const qint32 oddProgram = addProgram(odd);
    addProgram(QStringLiteral("Old Term"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Level 1', 0, 8)"));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "(%1, 0, 8)").arg(Global::SqlText(odd)));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Retired', 1, 8)"));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Unused', 0, 8)"));
    const qint32 a = addClass(summer, QStringLiteral("Level 1"));
    const qint32 b = addClass(oddProgram, odd);
    addClass(summer, QStringLiteral("Retired"));
    linkInstructor(a, addInstructor(QStringLiteral("Pat"), QStringLiteral("O'Brien")));
    linkInstructor(b, addInstructor(QStringLiteral("Gone"), QStringLiteral("Away"), 1));
    addInstructor(QStringLiteral("Never"), QStringLiteral("Linked"));
    setDefaultProgram(odd);

    CountingMain *main = loadMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(items(main->cboLevel), (QStringList{"(All)", odd, "Level 1"}));
    EXPECT_EQ(items(main->cboLevel2), items(main->cboLevel));
    EXPECT_EQ(items(main->cboInstructor), (QStringList{"(All)", "Pat O'Brien"}));
    EXPECT_EQ(items(main->cboProgram), (QStringList{odd, "Summer"}));
    EXPECT_EQ(main->cboProgram->currentText(), odd);
    EXPECT_EQ(main->cboProgram->currentData().toInt(), oddProgram);
    EXPECT_EQ(items(main->cboAMPM), (QStringList{"(All)", "AM Only", "PM Only", "All Weekends",
                                                 "All Weekdays", "AM + Weekdays", "PM + Weekends"}));
    EXPECT_EQ(main->cboDay->currentText(), "(All)");
    EXPECT_EQ(main->caption(), "Class Search");
    // Loaded but never activated: the queued search did nothing.
    EXPECT_FALSE(main->FormActivated);
    EXPECT_TRUE(main->Label4->text().isEmpty());
    EXPECT_TRUE(script->shown().isEmpty());

    // Searching the odd level of the odd program finds its class.
    main->showForm();
    main->cboLevel->setCurrentText(odd);
    settle();
    EXPECT_EQ(main->grd->textMatrix(1, 0), QString::number(b));
    EXPECT_TRUE(main->Label4->text().startsWith("Program: " + odd));
    EXPECT_EQ(main->Label4->textFormat(), Qt::PlainText) << "a name's \"<b>\" is no markup";
    ovix::test::saveScreenshot(main->frame(), QStringLiteral("class-search"));
}

TEST_F(ClassSearchWindowTest, EveryListOpensOnAllWhateverTheNamesSortAheadOfIt)
{
    const struct
    {
        const char *what;
        const char *sql; // the name that sorts ahead of "(All)"
    } cases[] = {
        {"an instructor without a first name",
         "UPDATE Students SET [First Name] = Null WHERE [Last Name] = 'Lee'"},
        {"a location", "INSERT INTO PoolAreas (AreaName) VALUES ('#2 Pool')"},
        {"an activity", "INSERT INTO Activities (ActivityName) VALUES ('!Fun')"},
        {"a class group", "UPDATE Classes SET Description = ' Squad' WHERE Description = 'Level 2'"},
    };
    const qint32 summer = addProgram(QStringLiteral("Summer"));
    for (const char *level : {"Level 1", "Level 2"})
        exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                            "(%1, 0, 8)").arg(Global::SqlText(QLatin1String(level))));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "(' Squad', 0, 8)"));
    const qint32 c = addClass(summer);
    linkInstructor(c, addInstructor(QStringLiteral("Sam"), QStringLiteral("Kay")));
    linkInstructor(addClass(summer, QStringLiteral("Level 2")),
                   addInstructor(QStringLiteral("Pat"), QStringLiteral("Lee")));
    for (const auto &k : cases) {
        exec(QLatin1String(k.sql));
        CountingMain *main = loadMain();
        ASSERT_NE(main, nullptr) << k.what;
        for (QComboBox *list : {main->cboInstructor, main->cboPoolArea, main->cboActivity,
                                main->cboLevel, main->cboLevel2, main->cboLevel3})
            EXPECT_EQ(list->currentText(), QStringLiteral("(All)"))
                << k.what << ": " << list->objectName().toStdString() << " holds "
                << items(list).join(QLatin1Char('|')).toStdString();
        main->showForm();
        main->CheckBeforeFill(); // the first search, as signing in asks for it
        QStringList found;
        for (int r = 1; r < main->grd->rows(); ++r)
            found << main->grd->textMatrix(r, 0);
        EXPECT_TRUE(found.contains(QString::number(c))) << k.what;
        main->unload();
        flush();
    }
}

struct DefaultCase
{
    const char *name;
    bool makeActive;   // the programs "Autumn" and "Spring" exist and are active
    const char *stored; // the default program's name in the settings
    const char *usedInstead;
};

class DefaultProgram : public ClassSearchWindowTest,
                       public ::testing::WithParamInterface<DefaultCase>
{
};

TEST_P(DefaultProgram, MissingOrInactiveDefaultFallsBackForThisSessionOnly)
{
    const DefaultCase &c = GetParam();
    addProgram(QStringLiteral("Winter"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    if (c.makeActive) {
        addProgram(QStringLiteral("Spring"));
        addProgram(QStringLiteral("Autumn"));
    }
    setDefaultProgram(QString::fromLatin1(c.stored));
    script->answer(ui::vbOK);
    if (!c.makeActive)
        script->answer(ui::vbOK); // the search that finds no program to search
    CountingMain *main = loadMain();
    main->showForm();
    main->CheckBeforeFill();

    ASSERT_GE(script->shown().size(), 1);
    const ui::ShownDialog box = script->shown().at(0);
    EXPECT_EQ(box.title, "Default Program Unavailable");
    EXPECT_EQ(box.text,
              QStringLiteral("The default program selected in Global Settings (%1) could not be "
                             "found in the list of active programs.\r\nThis program has either "
                             "been marked as inactive, renamed or deleted.\r\n\r\nTo resolve this "
                             "issue, please select a new default program in Global Settings.\r\n%2 "
                             "will temporarily use %3 as the default program for this session, as "
                             "it appears first in the list.")
                  .arg(QString::fromLatin1(c.stored), Global::CentreSettings().ShortAppName(),
                       QString::fromLatin1(c.usedInstead)));
    EXPECT_EQ(Global::CentreSettings().Settings(int(CentreSettingIds::DefaultProgramName)).toString(),
              QString::fromLatin1(c.usedInstead));
    EXPECT_EQ(value("SELECT DefaultProgramName FROM CentreInfo").toString(),
              QString::fromLatin1(c.stored))
        << "the data file keeps its setting";
    if (!c.makeActive) {
        ASSERT_EQ(script->shown().size(), 2);
        EXPECT_EQ(script->shown().at(1).title, "Error loading search results");
        EXPECT_TRUE(main->Label4->text().isEmpty()) << "no search ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultProgram,
                         ::testing::Values(DefaultCase{"Inactive", true, "Winter", "Autumn"},
                                           DefaultCase{"Deleted", true, "Gone", "Autumn"},
                                           DefaultCase{"NoActive", false, "Winter", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

// Over a slow link the load holds its reads under one read lock: a box it shows lets that
// lock go first, so that nobody's save waits while the box is on the screen.
// Closed while it loads (the main window's close box takes it while the load answers between
// its steps), the class search is unloaded at once, leaves the rest of its load and goes once
// the load has returned: never under its own code.
TEST_F(ClassSearchWindowTest, ClosedWhileItLoadsItLeavesTheRestAndGoesOnceTheLoadReturns)
{
    addProgram(QStringLiteral("Summer"));
    setDefaultProgram(QStringLiteral("Summer"));
    QPointer<Main> main;
    bool asked = false, unloadedAtTheClose = false;
    // The load runs from the program's own event loop, as the sign-in's does.
    QEventLoop eventLoop;
    QTimer::singleShot(0, &eventLoop, [&] {
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                asked = true;
                if (ui::Form *loading = ui::Forms::find(QStringLiteral("Main"))) {
                    loading->close();
                    unloadedAtTheClose = !loading->isLoaded();
                }
            },
            Qt::QueuedConnection);
        main = qobject_cast<Main *>(ui::LoadWindowByName(QStringLiteral("Main")));
        eventLoop.quit();
    });
    eventLoop.exec();
    ASSERT_TRUE(asked) << "the load did not answer";
    EXPECT_TRUE(unloadedAtTheClose);
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->isLoaded());
    // The steps after the close were left: none read its lists.
    EXPECT_TRUE(items(main->cboDay).isEmpty());
    EXPECT_TRUE(items(main->cboProgram).isEmpty());
    EXPECT_EQ(ui::Forms::find(QStringLiteral("Main")), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main; }, 5000));
    settle();
}

TEST_F(ClassSearchWindowTest, ABoxOfTheLoadOverASlowLinkHoldsNoReadOfTheFile)
{
    addProgram(QStringLiteral("Winter"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
    addProgram(QStringLiteral("Autumn"));
    setDefaultProgram(QStringLiteral("Winter"));
    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    int txnWhileShown = -1;
    script->answer(ui::vbOK, [&](const ui::ShownDialog &) {
        txnWhileShown = sqlite3_txn_state(Global::DbConnection().handle(), nullptr);
    });
    CountingMain *main = loadMain();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().at(0).title, "Default Program Unavailable");
    EXPECT_EQ(txnWhileShown, SQLITE_TXN_NONE);
}

// The loading window's timer runs the window's search from the event queue, so also while
// another window's reads are held together over a slow link (a load that answers between its
// steps, timers and all, as the class search's own does): a search that fails before it reads
// anything of its own shows its box with no read of the file held.
TEST_F(ClassSearchWindowTest, TheSearchsBoxFromTheLoadingWindowsTimerHoldsNoReadOfTheFile)
{
    addProgram(QStringLiteral("Summer"));
    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    CountingMain *main = loadMain();
    ASSERT_NE(main, nullptr);
    main->showForm();
    settle();
    int txnWhileShown = -1;
    script->answer(ui::vbOK, [&](const ui::ShownDialog &) {
        txnWhileShown = sqlite3_txn_state(Global::DbConnection().handle(), nullptr);
    });
    // The search cannot find its grid: it fails before any statement of its own.
    main->grd->setObjectName(QStringLiteral("grdElsewhere"));
    {
        jet::Connection::ReadsTogether together(Global::DbConnection());
        classsearch::ReadWhole({QStringLiteral("Days")}, [] {
            irecObjectCode::ListTextsFromSql(QStringLiteral("SELECT DayName FROM Days"));
        });
        ASSERT_EQ(sqlite3_txn_state(Global::DbConnection().handle(), nullptr), SQLITE_TXN_READ)
            << "the read held together for the next";
        main->chkSpots_Click();
        settle();
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown().at(0).title, "Error loading search results");
    EXPECT_EQ(txnWhileShown, SQLITE_TXN_NONE);
}

// Over a slow link the search's reads are held together up to its figures; the grid is then
// filled, sorted and shown with no read of the file held: the others' commits do not wait for
// the grid's work, however many rows it has.
TEST_F(ClassSearchWindowTest, TheGridIsFilledAndShownWithNoReadOfTheFileHeld)
{
    const qint32 summer = addProgram(QStringLiteral("Summer"));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Level 1', 0, 8)"));
    const qint32 instructor = addInstructor(QStringLiteral("Sam"), QStringLiteral("Kay"));
    for (int i = 0; i < 3; ++i)
        linkInstructor(addClass(summer), instructor);
    jet::SlowLink link({.read = std::chrono::milliseconds(6)});
    const ovix::test::ProgramOverSlowLink over(link, dataFile);
    CountingMain *main = loadMain();
    ASSERT_NE(main, nullptr);
    main->showForm();
    settle();
    // The read state as the grid is shown, once filled.
    struct ShownWatch : QObject
    {
        int txn = -1;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show)
                txn = sqlite3_txn_state(Global::DbConnection().handle(), nullptr);
            return false;
        }
    } watch;
    main->grd->installEventFilter(&watch);
    const auto unwatch = qScopeGuard([&] { main->grd->removeEventFilter(&watch); });
    main->CheckBeforeFill();
    EXPECT_EQ(main->grd->rows(), 4);
    EXPECT_EQ(watch.txn, SQLITE_TXN_NONE);
}

TEST_F(ClassSearchWindowTest, ResetOfSevenFiltersRunsOneSearchAndKeepsProgramAndActivity)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    addClass(p, QStringLiteral("Level 1"));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Level 1', 0, 8)"));
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Learners Pool')"));
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Squad')"));
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    main->lblClassGroupSrch_Click();
    main->cboDay->setCurrentIndex(1);
    main->cboLevel->setCurrentIndex(1);
    main->cboLevel2->setCurrentIndex(1);
    main->cboLevel3->setCurrentIndex(1);
    main->cboPoolArea->setCurrentIndex(1);
    main->cboAMPM->setCurrentIndex(2);
    main->cboActivity->setCurrentIndex(1);
    main->chkSpots->setChecked(true);
    settle();
    const QString activity = main->cboActivity->currentText();
    const int before = main->searches;

    main->lblReset_Click();
    settle();
    EXPECT_EQ(main->searches, before + 1);
    for (QComboBox *c : {main->cboDay, main->cboLevel, main->cboLevel2, main->cboLevel3,
                         main->cboPoolArea, main->cboAMPM, main->cboInstructor})
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
    EXPECT_FALSE(main->chkSpots->isChecked());
    EXPECT_EQ(main->cboProgram->currentText(), "Summer");
    EXPECT_EQ(main->cboActivity->currentText(), activity);
    EXPECT_TRUE(main->Label7->text().endsWith("Multiple Class Group Search")) << "layout kept";
}

struct LayoutCase
{
    const char *name;
    void (Main::*apply)();
    int areas; // pool areas in the file
    const char *heading;
    QStringList shown;
    QStringList hidden;
    QStringList reset; // filters put back to their first entry (with one search)
};

class Layouts : public ClassSearchWindowTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(Layouts, EachLayoutShowsItsFiltersAndResetsWhatItDropsWithOneSearch)
{
    const LayoutCase &c = GetParam();
    const qint32 p = addProgram(QStringLiteral("Summer"));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Level 1', 0, 8)"));
    linkInstructor(addClass(p, QStringLiteral("Level 1")),
                   addInstructor(QStringLiteral("Pat"), QStringLiteral("Lee")));
    if (c.areas > 1)
        exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Learners Pool')"));
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    // Every filter away from its first entry.
    for (const char *name : {"cboInstructor", "cboLevel2", "cboLevel3", "cboPoolArea", "cboAMPM"})
        main->findChild<QComboBox *>(QString::fromLatin1(name))->setCurrentIndex(1);
    settle();
    const int before = main->searches;

    (main->*c.apply)();
    settle();
    EXPECT_EQ(main->Label7->text(), QString::fromLatin1(c.heading));
    for (const QString &name : c.shown)
        EXPECT_TRUE(main->findChild<QWidget *>(name)->isVisibleTo(main)) << name.toStdString();
    for (const QString &name : c.hidden)
        EXPECT_FALSE(main->findChild<QWidget *>(name)->isVisibleTo(main)) << name.toStdString();
    for (const QString &name : c.reset)
        EXPECT_EQ(main->findChild<QComboBox *>(name)->currentIndex(), 0) << name.toStdString();
    EXPECT_EQ(main->searches, before + (c.reset.isEmpty() ? 0 : 1));

    // Applying the same layout again changes nothing and searches nothing.
    (main->*c.apply)();
    settle();
    EXPECT_EQ(main->searches, before + (c.reset.isEmpty() ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Layouts,
    ::testing::Values(
        LayoutCase{"Simple", &Main::lblSimpleSrch_Click, 1, "Search Criteria - Simple Search",
                   {"cboDay", "cboInstructor", "cboLevel"},
                   {"cboLevel2", "cboLevel3", "cboPoolArea", "cboAMPM", "cboActivity", "Label8",
                    "Label9", "Label10", "Label11"},
                   {"cboAMPM", "cboPoolArea", "cboLevel2", "cboLevel3"}},
        LayoutCase{"Advanced", &Main::lblAdvancedSrch_Click, 1, "Search Criteria - Advanced Search",
                   {"cboDay", "cboInstructor", "cboPoolArea", "cboAMPM", "Label8", "Label9"},
                   {"cboLevel2", "cboLevel3", "cboActivity", "Label10", "Label11"},
                   {"cboLevel2", "cboLevel3"}},
        LayoutCase{"ClassGroupOneArea", &Main::lblClassGroupSrch_Click, 1,
                   "Search Criteria - Multiple Class Group Search",
                   {"cboLevel", "cboLevel2", "cboLevel3", "cboAMPM", "cboDay"},
                   {"cboInstructor", "cboPoolArea", "cboActivity", "Label10", "Label11"},
                   {"cboInstructor", "cboPoolArea", "cboAMPM"}},
        LayoutCase{"ClassGroupTwoAreas", &Main::lblClassGroupSrch_Click, 2,
                   "Search Criteria - Multiple Class Group Search",
                   {"cboLevel2", "cboLevel3", "cboPoolArea", "cboActivity", "Label10", "Label11"},
                   {"cboInstructor"},
                   {"cboInstructor", "cboPoolArea", "cboAMPM"}}),
    [](const auto &info) { return std::string(info.param.name); });

// In every layout each filter shown is named, for a screen reader, by the caption shown
// beside it: the captions that change with the layout name the filter that took the place.
TEST_F(ClassSearchWindowTest, EachFilterShownIsNamedByTheCaptionBesideIt)
{
    addProgram(QStringLiteral("Summer"));
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Learners Pool')"));
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    using Names = QList<std::pair<const char *, const char *>>;
    const Names always{{"cboProgram", "Select Program:"},
                       {"cboDay", "Select Day:"},
                       {"cboLevel", "Select Class Group:"}};
    struct Case
    {
        void (Main::*apply)();
        Names names;
    };
    for (const Case &c :
         {Case{&Main::lblSimpleSrch_Click, {{"cboInstructor", "Select Instructor:"}}},
          Case{&Main::lblClassGroupSrch_Click,
               {{"cboLevel2", "Select Class Group:"},
                {"cboLevel3", "Select Class Group:"},
                {"cboAMPM", "Show Classes:"},
                {"cboPoolArea", "Select Location:"},
                {"cboActivity", "Select Activity:"}}},
          Case{&Main::lblAdvancedSrch_Click,
               {{"cboInstructor", "Select Instructor:"},
                {"cboPoolArea", "Select Location:"},
                {"cboAMPM", "Show Classes:"}}}}) {
        (main->*c.apply)();
        settle();
        SCOPED_TRACE(main->Label7->text().toStdString());
        for (const auto &[combo, caption] : always + c.names) {
            auto *box = main->findChild<QComboBox *>(QString::fromLatin1(combo));
            ASSERT_TRUE(box && box->isVisibleTo(main)) << combo;
            QStringList captions;
            for (QLabel *l : main->findChildren<QLabel *>())
                if (l->buddy() == box && l->isVisibleTo(main))
                    captions << l->text();
            EXPECT_EQ(captions, QStringList{QString::fromLatin1(caption)}) << combo;
        }
    }
}

TEST_F(ClassSearchWindowTest, LayoutFollowsTheSimpleSearchSetting)
{
    addProgram(QStringLiteral("Summer"));
    for (const auto &[setting, heading] :
         {std::pair{QVariant(1), "Search Criteria - Simple Search"},
          std::pair{QVariant(0), "Search Criteria - Advanced Search"},
          std::pair{QVariant(), "Search Criteria - Advanced Search"}}) {
        Global::CentreSettings().setSettings(int(CentreSettingIds::SimpleSearch), setting);
        CountingMain *main = loadMain();
        EXPECT_EQ(main->Label7->text(), QString::fromLatin1(heading));
        main->unload();
        flush();
    }
}

struct BarCase
{
    const char *button;
    const char *window;
    const char *right; // empty: no check
    const char *operation;
};

class BarButtons : public ClassSearchWindowTest, public ::testing::WithParamInterface<BarCase>
{
};

TEST_P(BarButtons, OpenTheirWindowWithTheRightElseAskForApproval)
{
    const BarCase &c = GetParam();
    addProgram(QStringLiteral("Summer"));
    CountingMain *main = loadMain();
    auto *button = main->findChild<QPushButton *>(QString::fromLatin1(c.button));
    EXPECT_FALSE(button->isEnabled()) << "nothing to open yet";

    StandIn *opened = nullptr;
    ui::RegisterWindow(QString::fromLatin1(c.window), [&]() -> ui::Form * {
        return opened = new StandIn(QString::fromLatin1(c.window));
    });
    PasswordStandIn *password = nullptr;
    ui::RegisterWindow(QStringLiteral("frmPassword"), [&]() -> ui::Form * {
        return password = new PasswordStandIn;
    });
    main->RefreshBarButtons();
    EXPECT_TRUE(button->isEnabled());

    button->click();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    if (QString::fromLatin1(c.window) == "frmFindStudent") {
        EXPECT_EQ(opened->calls, QStringList{"LoadUp 1 "});
    }
    opened->unload();
    flush();
    opened = nullptr;

    if (*c.right) {
        setRight(c.right, 0);
        button->click();
        EXPECT_EQ(opened, nullptr);
        ASSERT_NE(password, nullptr);
        EXPECT_TRUE(script->shown().isEmpty()) << "no Access Denied before the approval";
        EXPECT_EQ(password->requester, main);
        EXPECT_EQ(password->mode, QString::fromLatin1(c.operation));
        EXPECT_EQ(password->extra, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BarButtons,
                         ::testing::Values(BarCase{"cmdSStudent", "frmFindStudent", "ViewStudents",
                                                   "Search Students"},
                                           BarCase{"cmdOneOff", "frmOOE", "ViewOOE", "Open OOE"},
                                           BarCase{"cmdMultPay", "frmPayments", "", ""},
                                           BarCase{"Command1", "frmBarcode", "EditStudents", "DDForm"}),
                         [](const auto &info) { return std::string(info.param.button); });

TEST_F(ClassSearchWindowTest, DoubleClickOpensTheClassOnceAndIgnoresTheHeader)
{
    const qint32 p = addProgram(QStringLiteral("Summer"));
    const qint32 id = addClass(p);
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    QList<StandIn *> made;
    ui::RegisterWindow(QStringLiteral("frmViewClass"), [&]() -> ui::Form * {
        auto *view = new StandIn(QStringLiteral("frmViewClass"));
        made << view;
        return view;
    });
    main->grd->setRows(2);
    main->grd->setTextMatrix(1, 0, QString::number(id));

    main->grd->setGridRow(0);
    main->grd->setRowSel(0);
    main->grd_DblClick();
    EXPECT_TRUE(made.isEmpty()) << "the header row opens nothing";

    main->grd->setGridRow(1);
    main->grd->setRowSel(1);
    main->grd_DblClick();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0]->calls, QStringList{QStringLiteral("LoadOps %1 Edit").arg(id)});
    EXPECT_FALSE(ui::Hourglass::isShown());

    // One open on the class (its txtField(0) holds the ID) is brought forward.
    auto *field = new QLineEdit(QString::number(id), made[0]);
    field->setObjectName(QStringLiteral("txtField"));
    field->setProperty("Index", 0);
    main->grd_DblClick();
    EXPECT_EQ(made.size(), 1);
    EXPECT_FALSE(ui::Hourglass::isShown());
}

TEST_F(ClassSearchWindowTest, FailedExportLeavesTheGridVisible)
{
    addProgram(QStringLiteral("Summer"));
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    Global::CentreSettings().setDataFilesDirectory(dir.path() + QStringLiteral("/no/such/folder"));
    script->answer(ui::vbOK);
    main->cmdReportView_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, "Grid Export Error");
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        "There was an error when exporting the grid to a report.\r\nErr#76 - Path not found"));
    EXPECT_TRUE(main->grd->isVisibleTo(main));
}

// The search's page: the grid's shown columns, a row for each class found with the free
// places and waiting bookings worked out from its bookings, and the search's summary, every
// name escaped once.
TEST_F(ClassSearchWindowTest, TheResultsPageShowsEachClassFoundWithItsFiguresAndNamesEscapedOnce)
{
    const QString odd = QStringLiteral("Kids' \"Squad\" #2; <b>&");
    const QString oddHtml = QStringLiteral("Kids' &quot;Squad&quot; #2; &lt;b&gt;&amp;");
    const qint32 program = addProgram(odd);
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "(%1, 0, 8)")
             .arg(Global::SqlText(odd)));
    const qint32 full =
        addClass(program, odd, QStringLiteral("Monday"), 9, 30, vb::Currency(100), 3);
    const qint32 open =
        addClass(program, odd, QStringLiteral("Tuesday"), 16, 0, vb::Currency(100), 10);
    const qint32 jo = addInstructor(QStringLiteral("Jo \"JJ\""), QStringLiteral("O'Neil #1; <b>&"));
    linkInstructor(full, jo);
    linkInstructor(open, jo);
    for (const char *status : {"Confirmed", "Confirmed", "Confirmed", "Waiting", "Waiting"})
        addBooking(full, addStudent(QStringLiteral("Kim"), QStringLiteral("Ng")),
                   QLatin1String(status));
    addBooking(open, addStudent(QStringLiteral("Lee"), QStringLiteral("Ng")));
    setDefaultProgram(odd);
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    main->CheckBeforeFill();
    ASSERT_EQ(main->grd->rows(), 3);

    main->cmdReportView_Click();
    EXPECT_TRUE(script->shown().isEmpty());
    auto *viewer =
        qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    QFile file(viewer->TempFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    const QStringList lines = html.split(QStringLiteral("\r\n"));
    const QString instructor = QStringLiteral("Jo &quot;JJ&quot; O'Neil #1; &lt;b&gt;&amp;");
    const auto row = [](const QStringList &cells) {
        return "<tr><td>" + cells.join(QStringLiteral("</td><td>")) + "</td></tr>";
    };
    QString heads = QStringLiteral("<tr>");
    for (const char *head : {"Day", "Time", "Level", "Instructor", "Spots", "Wait"})
        heads += QStringLiteral("<td bgcolor='#C0C0C0'><b>%1</b></td>").arg(QLatin1String(head));
    const QStringList expected = {heads + "</tr>",
                                  row({"Monday", "09:30 AM", oddHtml, instructor, "0", "2"}),
                                  row({"Tuesday", "04:00 PM", oddHtml, instructor, "9", "0"})};
    const qsizetype at = lines.indexOf(expected[0]);
    ASSERT_GE(at, 0) << qPrintable(html);
    EXPECT_EQ(lines.mid(at, expected.size()), expected);
    EXPECT_EQ(lines.value(at + expected.size()), QStringLiteral("</table>"));
    // The summary under the heading, as the label shows it, escaped once.
    EXPECT_TRUE(main->Label4->text().startsWith("Program: " + odd));
    EXPECT_TRUE(lines.contains(main->Label4->text().toHtmlEscaped())) << qPrintable(html);
    EXPECT_TRUE(html.contains("Program: " + oddHtml));
    EXPECT_FALSE(html.contains("<b>&"));
    EXPECT_FALSE(html.contains("&amp;amp;"));
    main->unload();
    flush();
}

// Another workstation fills and then frees a class's last place: the next search, a
// refresh or a filter change, counts the places as they are now.
TEST_F(ClassSearchWindowTest, TheNextSearchCountsThePlacesAnotherWorkstationTookOrFreed)
{
    const qint32 program = addProgram(QStringLiteral("Summer"));
    const qint32 c = addClass(program, QStringLiteral("Level 1"), QStringLiteral("Monday"), 16, 30,
                              vb::Currency(100), 2);
    linkInstructor(c, addInstructor(QStringLiteral("Jo"), QStringLiteral("Ng")));
    addBooking(c, addStudent(QStringLiteral("Ann"), QStringLiteral("Lee")));
    CountingMain *main = loadMain();
    main->showForm();
    settle();
    main->CheckBeforeFill();
    const auto spots = [main] {
        return main->grd->rows() == 2 ? main->grd->textMatrix(1, 9)
                                      : QStringLiteral("rows: %1").arg(main->grd->rows());
    };
    ASSERT_EQ(spots(), QStringLiteral("1"));
    const qint32 bo = addStudent(QStringLiteral("Bo"), QStringLiteral("Ng"));
    execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Owing, Status) "
                                 "VALUES (%1, %2, 0, 'Confirmed')")
                      .arg(bo)
                      .arg(c));
    Global::RefreshClassSearch();
    EXPECT_EQ(spots(), QStringLiteral("0"));
    execElsewhere(QStringLiteral("DELETE FROM Bookings WHERE StudentID = %1").arg(bo));
    main->chkSpots_Click();
    settle();
    EXPECT_EQ(spots(), QStringLiteral("1"));
    EXPECT_TRUE(script->shown().isEmpty());
    main->unload();
    flush();
}

TEST_F(ClassSearchWindowTest, ALongSummaryShowsWhole)
{
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    ui::MdiHost::setArea(&area);
    const qint32 program =
        addProgram(QStringLiteral("Summer Holiday Intensive for the Advanced Squad 2026"));
    addClass(program);
    script->answer(ui::vbOK); // the centre's default program is another
    CountingMain *main = loadMain();
    main->showForm();
    main->cboDay->setCurrentText(QStringLiteral("Monday"));
    settle();
    QCoreApplication::processEvents();
    QLabel *summary = main->Label4;
    ASSERT_TRUE(summary->text().contains(QStringLiteral("Advanced Squad 2026")));
    // The whole text within the label, and the label within the window.
    const int wide = summary->fontMetrics().horizontalAdvance(summary->text());
    EXPECT_TRUE(wide <= summary->width() ||
                (summary->wordWrap() && summary->heightForWidth(summary->width()) <= summary->height()))
        << wide << " in " << summary->width();
    EXPECT_LE(summary->mapTo(main, QPoint(summary->width(), 0)).x(), main->width());
    main->unload();
    flush();
    ui::MdiHost::setArea(nullptr);
}

TEST_F(ClassSearchWindowTest, StoredSizeIsKeptSmallerSnapsBackAndClosingStoresIt)
{
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    ui::MdiHost::setArea(&area);
    addProgram(QStringLiteral("Summer"));

    CountingMain *main = loadMain();
    main->showForm();
    QWidget *frame = main->frame();
    // The design size, or more where our fonts need it to show every control whole.
    const QSize least = QSize(ui::twipsToPixels(Main::DesignWidth),
                              ui::twipsToPixels(Main::DesignHeight))
                            .expandedTo(frame->minimumSizeHint());
    EXPECT_EQ(frame->size(), least);
    auto wholeButtons = [main] {
        for (QPushButton *b : main->fraBottomButtons->findChildren<QPushButton *>())
            EXPECT_GE(b->width(), b->sizeHint().width()) << qPrintable(b->text());
    };
    QCoreApplication::processEvents();
    wholeButtons();
    frame->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->size(), least) << "never smaller than its design size";
    wholeButtons();
    frame->setGeometry(30, 45, 900, 650);
    main->unload();
    flush();
    auto stored = [](const char *key) {
        return modRegistryAPIs::GetRegValue("HKCU", "Ovix", "Ovix", "WindowPos", key, -1).toInt();
    };
    EXPECT_EQ(stored("WindowLeft"), ui::pixelsToTwips(30));
    EXPECT_EQ(stored("WindowTop"), ui::pixelsToTwips(45));
    EXPECT_EQ(stored("WindowWidth"), ui::pixelsToTwips(900));
    EXPECT_EQ(stored("WindowHeight"), ui::pixelsToTwips(650));

    main = loadMain();
    main->showForm();
    EXPECT_EQ(main->frame()->geometry(), QRect(30, 45, 900, 650));
    main->unload();
    flush();
    ui::MdiHost::setArea(nullptr);
}

// Signing in with and without a place stored at the last closing: the stored size is
// kept, the window is centred over the main window either way.
class SignIn : public ClassSearchWindowTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(SignIn, ShowsTheWindowCentredAndRunsTheFirstSearchAtOnce)
{
    const bool stored = GetParam();
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    ui::MdiHost::setArea(&area);
    const qint32 p = addProgram(QStringLiteral("Summer"));
    addClass(p);
    setDefaultProgram(QStringLiteral("Summer"));
    Global::CentreSettings().setSettings(int(CentreSettingIds::DisplayCalendar), 0);
    QSize size(ui::twipsToPixels(Main::DesignWidth), ui::twipsToPixels(Main::DesignHeight));
    if (stored) {
        for (const auto &[key, twips] : {std::pair{"WindowLeft", 450}, std::pair{"WindowTop", 300},
                                         std::pair{"WindowWidth", 12000},
                                         std::pair{"WindowHeight", 9000}})
            modRegistryAPIs::SaveRegValue("HKCU", "Ovix", "Ovix", "WindowPos", key,
                                          QString::number(twips));
        size = QSize(ui::twipsToPixels(12000), ui::twipsToPixels(9000));
    }

    ASSERT_TRUE(imodGlobalSubs::LoginUser(QStringLiteral("i"), QString(), false));
    auto *main = qobject_cast<CountingMain *>(ui::Forms::find(QStringLiteral("Main")));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->searches, 1);
    EXPECT_FALSE(main->Label4->text().isEmpty()) << "the search ran, not only was asked";
    QWidget *f = main->frame();
    // Never less than what our fonts need to show every control whole.
    EXPECT_EQ(f->size(), size.expandedTo(f->minimumSizeHint()));
    const QSize inner = area.size();
    EXPECT_EQ(f->x(), std::max(0, (inner.width() - f->width()) / 2));
    EXPECT_EQ(f->y(), std::max(0, (inner.height() - f->height()) / 2 - ui::twipsToPixels(500)));
    ui::Forms::unloadAll(ui::CloseReason::Code);
    flush();
    ui::MdiHost::setArea(nullptr);
}

// The window's load and its first search read each list and count once, the instructors
// through their links' index a few at a time rather than the whole index, and the
// program's bookings in one pass: over a slow link each statement is a round of requests
// and each page one request. The lists and the grid show what the file holds.
TEST_F(ClassSearchWindowTest, TheLoadAndTheFirstSearchReadEachListOnceAndAFewPages)
{
    const qint32 summer = addProgram(QStringLiteral("Summer"));
    exec(QStringLiteral("INSERT INTO ClassGroups (Description, Inactive, MaxInClass) VALUES "
                        "('Level 1', 0, 8)"));
    exec(QStringLiteral("INSERT INTO Activities (ActivityName) VALUES ('Squad')"));
    exec(QStringLiteral("INSERT INTO PoolAreas (AreaName) VALUES ('Deep End')"));
    QList<qint32> classes;
    for (int i = 0; i < 6; ++i)
        classes << addClass(summer);
    QStringList linked;
    for (int i = 1; i <= 12; ++i) {
        // People between the instructors: each instructor's row on a page of its own.
        runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 40) "
                  "INSERT INTO Students (\"First Name\", \"Last Name\", Student) "
                  "SELECT 'Someone', printf('%.300c', 'x'), 'Y' FROM n;");
        const QString first = QStringLiteral("Inst%1").arg(i, 2, 10, QLatin1Char('0'));
        linkInstructor(classes.at(i % 6), addInstructor(first, QStringLiteral("Ray")));
        linked << first + QStringLiteral(" Ray");
    }
    linkInstructor(classes.at(0), addInstructor(QStringLiteral("Gone"), QStringLiteral("Away"), 1));
    addInstructor(QStringLiteral("Never"), QStringLiteral("Linked"));
    // Many links of the first instructors to classes of other programs: an index of pages.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 20000) "
              "INSERT INTO InstructorLink (InstructorID, ClassID) SELECT 1 + k % 3, 100000 + k "
              "FROM n;");
    // Class i: i confirmed, one tentative, i % 3 waiting, two cancelled.
    const qint32 student = addStudent(QStringLiteral("Sam"), QStringLiteral("Lee"));
    QMap<qint32, QPair<int, int>> expected; // spots, waiting
    for (int i = 0; i < classes.size(); ++i) {
        for (int b = 0; b < i; ++b)
            addBooking(classes.at(i), student, QStringLiteral("Confirmed"));
        addBooking(classes.at(i), student, QStringLiteral("Tentative"));
        for (int b = 0; b < i % 3; ++b)
            addBooking(classes.at(i), student, QStringLiteral("Waiting"));
        for (int b = 0; b < 2; ++b)
            addBooking(classes.at(i), student, QStringLiteral("Cancelled"));
        expected.insert(classes.at(i), {10 - i - 1, i % 3});
    }
    setDefaultProgram(QStringLiteral("Summer"));

    // The window's load and first search with its connection over a link that counts each
    // hold's reads and the round trips of the reads, the file's structure read first: on a
    // quick link the statements and pages, on a slow one the round trips (where pages are
    // fetched side by side).
    struct Reads
    {
        qint64 loadStatements, searchStatements;
        int loadPages, loadRounds, searchPages, searchRounds;
        size_t loadLocks, searchLocks;
    };
    const auto loadAndSearch = [&](std::chrono::milliseconds perRead) {
        ovix::test::CountedStatements counted;
        // Counted whatever the machine's speed: a slow one does not age the read lock that
        // the reads held together share.
        const jet::detail::ReadsHeldTogetherFor young(30'000);
        jet::SlowLink link({.read = perRead});
        const ovix::test::ProgramOverSlowLink over(link, dataFile);
        value(QStringLiteral("SELECT Count(*) FROM Classes"));
        size_t locks = 0;
        const auto pages = [&] {
            const std::vector<int> holds = link.takeHoldReads();
            locks = holds.size();
            return std::accumulate(holds.begin(), holds.end(), 0);
        };
        pages();
        link.takeCounts();
        Reads r{};
        qint64 statements = ovix::test::CountedStatements::count;
        CountingMain *main = loadMain();
        EXPECT_NE(main, nullptr);
        if (main) {
            r.loadStatements = ovix::test::CountedStatements::count - statements;
            r.loadPages = pages();
            r.loadLocks = locks;
            r.loadRounds = link.takeCounts().readRounds;
            EXPECT_EQ(items(main->cboInstructor), QStringList{QStringLiteral("(All)")} + linked);
            EXPECT_EQ(items(main->cboLevel3), (QStringList{"(All)", "Level 1"}));
            EXPECT_EQ(items(main->cboActivity), (QStringList{"(All)", "Learn to Swim", "Squad"}));

            statements = ovix::test::CountedStatements::count;
            main->showForm();
            main->CheckBeforeFill();
            r.searchStatements = ovix::test::CountedStatements::count - statements;
            r.searchPages = pages();
            r.searchLocks = locks;
            r.searchRounds = link.takeCounts().readRounds;
            QMap<qint32, QPair<int, int>> shown;
            for (int row = 1; row < main->grd->rows(); ++row)
                shown.insert(
                    main->grd->textMatrix(row, 0).toInt(),
                    {main->grd->textMatrix(row, 9).toInt(), main->grd->textMatrix(row, 10).toInt()});
            EXPECT_EQ(shown, expected);
            EXPECT_TRUE(script->shown().isEmpty());
        }
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flush();
        return r;
    };

    // Before: 70 pages for the load (the instructors read through every link), 10
    // statements for the search (the bookings read twice).
    const Reads quick = loadAndSearch(std::chrono::milliseconds(0));
    EXPECT_LE(quick.loadStatements, 16);
    EXPECT_LE(quick.loadPages, 40);
    EXPECT_LE(quick.searchStatements, 9);
    EXPECT_LE(quick.searchPages, 20);
    // Over a slow link the lists' small tables come side by side, the class groups' entries
    // in the classes' descriptions' index side by side, the instructors' list fetches each
    // range's pages side by side, the links' index only as far as each instructor's first
    // link, and the search fetches its classes' pages, their links' and bookings' entries
    // and the instructors' rows side by side, the day patterns and locations with them: 47
    // and 25 round trips before, one a page, and the load 25 and the search 18 while each
    // other list read its pages as it came to them.
    const Reads slow = loadAndSearch(std::chrono::milliseconds(6));
    // The small tables' indexes' roots come with their tables (a list of one column reads
    // the smallest index that holds it): 7 where 11.
    EXPECT_LE(slow.loadRounds, 9);
    EXPECT_LE(slow.loadPages, 60);
    // The search's location key, program name and counts of locations and activities with
    // its figures: 6 round trips where 14, each of those four a statement with a lock of its
    // own (a round more where the machine is slow to send them together).
    EXPECT_LE(slow.searchRounds, 8);
    EXPECT_LE(slow.searchPages, 40);
    // The load's lists and counts are read ahead and held together under one read lock
    // while it is young (the lists' tables, then each list's read; the instructor list's
    // keys, then each range's rows), where a lock each, 8, and 11 when each range of
    // instructors took a lock of its own; the search's two (the program's class keys, then
    // their rows, links, bookings and people, the day patterns and the locations) 5 where 7
    // (the day patterns and the locations a lock each) and 8, its second read ahead using
    // the pages the first fetched as they are (a lock more for the load where the machine is
    // slow enough to age the lock past its half second). The search's reads are held
    // together from its location's key on: 1 lock where 5.
    EXPECT_LE(slow.loadLocks, 2u);
    EXPECT_LE(slow.searchLocks, 2u);
    // The trees' roots looked up once each (the look-up's own statements, hundreds when each
    // index's columns were read again for every row of the structure); each read ahead
    // reads the structure's version and the page size under its lock.
    EXPECT_LE(slow.loadStatements, 90);
    EXPECT_LE(slow.searchStatements, 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignIn, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Stored" : "NothingStored"; });

} // namespace

#include "classsearch_window_test.moc"
