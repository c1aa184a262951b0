// The report tree: its nodes and pictures, the descriptions, the buttons and what
// opening each report does; nodes of reports that are not there are disabled.
#include "runfixture.h"

#include "access/authorisation.h"
#include "core/globaldata.h"
#include "platform/ui/forms.h"
#include "platform/ui/tree.h"
#include "platform/ui/windowregistry.h"
#include "reports/run/frmreportopt.h"
#include "reports/run/frmreports.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reporttree.h"
#include "shell/loginuser.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItemIterator>

// Stands in for the authorisation window: the operation it was asked for.
class PasswordStandIn : public ui::Form
{
    Q_OBJECT
public:
    PasswordStandIn() { setObjectName(QStringLiteral("frmPassword")); }
    // Q_INVOKABLE makes this callable by name through Qt's meta-object, for a caller that does not
    // know the class. Only the operation text is kept.
    Q_INVOKABLE void LoadUp(ui::Form *, const QString &mode, const QString &) { modes << mode; }
    // One entry for each LoadUp, so comparing the whole list also checks how often the window was
    // asked.
    QStringList modes;
};

namespace {

// Adds the windows the tree opens besides the options window, and helpers to find nodes and
// windows. SetUp registers no generators: a test calls registerAll or registerFakes before
// openTree, because the nodes are enabled or disabled by what is registered when the tree is
// built.
class ReportTree : public ReportRunTest
{
protected:
    void SetUp() override
    {
        ReportRunTest::SetUp();
        for (const char *name : {"frmDropouts", "frmDuplicates"})
            ui::RegisterWindow(QLatin1String(name), [name] {
                // The lambda keeps a copy of the pointer, not of the text. That holds because the
                // names are string literals, which outlive the loop.
                auto *w = new TimetableFakeWindow(QLatin1String(name));
                return w;
            });
        ui::RegisterWindow(QStringLiteral("frmPassword"), [] { return new PasswordStandIn; });
    }
    void TearDown() override
    {
        // Cleared before the base class clears its own registrations, the reverse of the order in
        // SetUp.
        for (const char *name : {"frmDropouts", "frmDuplicates", "frmPassword"})
            ui::RegisterWindow(QLatin1String(name), {});
        ReportRunTest::TearDown();
    }
    // Every catalogue title with a fake generator, and both exports.
    void registerAll()
    {
        QStringList titles;
        // The family schedule is left out of the fakes because it runs through a registered
        // procedure instead of a generator. The procedure registered below does nothing, but its
        // presence is enough to enable the node.
        for (const reports::CatalogueEntry &entry : reports::ReportCatalogue())
            if (entry.title != reports::FamilyScheduleTitle)
                titles << entry.title;
        registerFakes(titles);
        ui::RegisterProcedure(reports::FamilyScheduleProcedure,
                              [](const QVariantList &) { return QVariant(); });
        // These exports hold `this` as the generators do. The base TearDown clears them by going
        // through the same list of titles.
        for (const QString &title : reports::ReportExportTitles())
            reports::RegisterReportExport(
                title, [this](reports::ReportRun &run) { exported << run.title; });
    }
    static frmReports *openTree()
    {
        // LoadWindowByName gives the same tree window on a second call, unlike CreateWindowByName,
        // which makes a new window each time.
        return static_cast<frmReports *>(ui::LoadWindowByName(QStringLiteral("frmReports")));
    }
    static QTreeWidgetItem *nodeOf(frmReports *w, const QString &text)
    {
        // Visits a group before its reports and compares the whole text, so "Class List" does not
        // stop at the group "Class Lists". The result is null when no node matches, so a mistyped
        // title shows up as a null node.
        for (QTreeWidgetItemIterator it(w->tree); *it; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    // Hidden windows are listed too. The tests rely on this to find the window of a run that
    // starts at once and is never shown.
    static QList<frmReportOpt *> optionWindows()
    {
        QList<frmReportOpt *> all;
        for (ui::Form *f : ui::Forms::all())
            if (auto *o = qobject_cast<frmReportOpt *>(f))
                all << o;
        return all;
    }
    static bool samePicture(const QIcon &a, const QString &resource)
    {
        // QIcon has no equality operator, so both icons are drawn at 16 pixels and their images
        // compared. The null check keeps a missing icon from matching a resource that draws
        // nothing.
        return !a.isNull() && a.pixmap(16).toImage() == QIcon(resource).pixmap(16).toImage();
    }

    // Titles in the order in which their exports ran.
    QStringList exported;
};

// Opened: 62 nodes (8 groups, every report of the catalogue, "Dropouts" and "Duplicate
// Names") in order, with the shell's pictures; "Class Lists" chosen, "Client Data &
// Statistics" expanded, the welcome text and no buttons.
TEST_F(ReportTree, ItsFirstState)
{
    // Done before the tree opens, so that the check below finds each report node enabled.
    registerAll();
    frmReports *w = openTree();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->caption(), QStringLiteral("Report Selection"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Report Selection"));
    EXPECT_EQ(w->Label1->text(), QStringLiteral("Report Information"));
    EXPECT_EQ(w->lblDetails->text(), reports::ReportCentreWelcome);
    // isHidden is asked because the window is not shown yet: isVisible would be false for the
    // buttons in any case and would prove nothing.
    EXPECT_TRUE(w->cmdView->isHidden());
    EXPECT_TRUE(w->cmdExport->isHidden());
    EXPECT_EQ(w->cmdView->text(), QStringLiteral("View Report"));
    EXPECT_EQ(w->cmdExport->text(), QStringLiteral("Export"));

    const struct
    {
        const char *title;
        const char *key;
        // The counts add up to 10 + 3 + 5 + 4 + 2 + 15 + 4 + 11 = 54 reports, and with the 8
        // groups to the 62 nodes expected below. A report added to a group changes its count here
        // and both totals.
        int reports;
    } groups[] = {{"Class Lists", "CL", 10},    {"Alerts", "AL", 3},
                  {"Booking Status", "LGC", 5}, {"Passports", "PP", 4},
                  {"Student Reports", "ST", 2}, {"Money Centre and Payments", "MC", 15},
                  {"GST & Tax", "GST", 4},      {"Client Data & Statistics", "CW", 11}};
    // An assertion rather than an expectation, because the loop uses each of the eight groups
    // without a null check.
    ASSERT_EQ(w->tree->topLevelItemCount(), 8);
    int nodes = 0;
    QStringList titles;
    for (int g = 0; g < 8; ++g) {
        QTreeWidgetItem *group = w->tree->topLevelItem(g);
        EXPECT_EQ(group->text(0), QLatin1String(groups[g].title));
        EXPECT_EQ(ui::Tree::key(group), QLatin1String(groups[g].key));
        EXPECT_TRUE(samePicture(group->icon(0), QStringLiteral(":/shell/icons/printer.png")));
        EXPECT_EQ(group->childCount(), groups[g].reports) << groups[g].title;
        // Index 7 is "Client Data & Statistics", the last group and the only one expected to be
        // expanded.
        EXPECT_EQ(group->isExpanded(), g == 7) << groups[g].title;
        ++nodes;
        for (int r = 0; r < group->childCount(); ++r) {
            QTreeWidgetItem *report = group->child(r);
            // Only groups carry a key. NodesOfReportsNotThereAreDisabled uses the empty key to
            // tell reports from groups.
            EXPECT_TRUE(ui::Tree::key(report).isEmpty());
            EXPECT_TRUE(samePicture(report->icon(0), QStringLiteral(":/shell/icons/report.png")));
            EXPECT_TRUE(report->flags() & Qt::ItemIsEnabled) << qPrintable(report->text(0));
            titles << report->text(0);
            ++nodes;
        }
    }
    EXPECT_EQ(nodes, 62);
    EXPECT_EQ(w->tree->currentItem(), w->tree->topLevelItem(0));
    // Every catalogue title can be reached.
    for (const reports::CatalogueEntry &entry : reports::ReportCatalogue())
        EXPECT_TRUE(titles.contains(entry.title)) << qPrintable(entry.title);
    EXPECT_TRUE(titles.contains(QStringLiteral("Dropouts")));
    EXPECT_TRUE(titles.contains(QStringLiteral("Duplicate Names")));
    EXPECT_EQ(titles.size(), 54);
    // Needed only for the picture; the checks above work on a window not yet shown.
    w->showForm();
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("report-selection"));
}

// Clicking a node: its description and "View Report"; "Export to Excel" besides for the
// two exports; a group, or the report without a description, the welcome text alone.
TEST_F(ReportTree, DescriptionsAndButtons)
{
    registerAll();
    frmReports *w = openTree();
    w->showForm();
    // Two reports share this text. The one with the filled-in grid adds a second paragraph to it,
    // the one with the blank grid shows it alone.
    const QString grid = QStringLiteral(
        "The Class List with Attendance Grid report displays a list of all tentative and "
        "confirmed bookings with a convenient 15 session grid for marking attendances.");
    const struct
    {
        const char *node;
        QString description; // empty: the welcome text, no View Report
        bool exportButton;
    } cases[] = {
        {"Classes List",
         "The Classes List report displays a list of classes and a summary of the number of "
         "students enrolled and places available.",
         false},
        {"Class Lists", {}, false},
        {"Payment List",
         "The Payments List report displays a list of all payments received between particular "
         "dates.",
         true},
        {"Class List with Attendance Grid",
         grid + "\n\nIt also automatically includes the current attendance history as entered in "
                "the system.",
         false},
        {"Class List with Blank Attendance Grid", grid, false},
        {"Total Enrolments - Program Summary",
         "The Total Enrolments - Program Summary displays a summary of the total students "
         "enrolled as confirmed or tentative in all programs.",
         true},
        {"Balances from Deleted Classes", {}, false},
        {"Students With Passport Out or No Passport",
         "The Students with Passport Out or No Passport report displays a list of students "
         "(grouped by class) with a passport not held at the centre, or no passport at all. This "
         "report allows you to issue or chase passports.",
         false},
        {"Dropouts",
         "The Dropouts report shows those students who were enrolled in a particular program, "
         "but did not choose to re-enrol in a second selected program.",
         false},
        {"Class Notes", "The Class Notes report displays full class notes for the selected clases.",
         false},
        {"Duplicate Names",
         "The Duplicate Names report shows those names for whom two or more student records "
         "exist. This may or may not indicate that there are two student records for one "
         "individual.",
         false},
        {"GST & Tax", {}, false},
    };
    // The cases share one window, so their order matters: each also checks that what the node
    // before left behind is cleared. "Class Lists" must take away the View button of "Classes
    // List", and "Class List with Attendance Grid" the Export button of "Payment List".
    for (const auto &c : cases) {
        QTreeWidgetItem *node = nodeOf(w, QLatin1String(c.node));
        ASSERT_NE(node, nullptr) << c.node;
        w->tree->setCurrentItem(node);
        // The label is expected to hold line feeds: "\n\n" here, where the description is kept
        // with "\r\r". The label is read straight after the node is chosen, so it has to be
        // updated during that call.
        EXPECT_EQ(w->lblDetails->text(),
                  c.description.isEmpty() ? reports::ReportCentreWelcome : c.description)
            << c.node;
        EXPECT_EQ(w->cmdView->isHidden(), c.description.isEmpty()) << c.node;
        EXPECT_EQ(w->cmdExport->isHidden(), !c.exportButton) << c.node;
        // The button starts as "Export" and takes the longer text only for a report that can be
        // exported, so the text is checked only then.
        if (c.exportButton) {
            EXPECT_EQ(w->cmdExport->text(), QStringLiteral("Export to Excel"));
        }
    }
    w->tree->setCurrentItem(nodeOf(w, QStringLiteral("Payment List")));
    ovix::test::saveScreenshot(w->frame(), QStringLiteral("report-selection-payment-list"));
    // The carriage returns of the description as it is kept.
    EXPECT_TRUE(reports::ReportDescription(QStringLiteral("Class List with Attendance Grid"))
                    .contains(QStringLiteral("attendances.\r\rIt also")));
    // Every report but one has a description.
    for (const reports::ReportTreeGroup &g : reports::ReportTreeGroups())
        for (const QString &title : g.reports)
            EXPECT_EQ(reports::ReportDescription(title).isEmpty(),
                      title == QLatin1String("Balances from Deleted Classes"))
                << qPrintable(title);
}

// Opening a report: its options window laid out as its title asks, a run at once, or the
// dropouts and duplicates windows, the authorisation window without their rights; a
// group does nothing. "View Report" does what a double click does.
TEST_F(ReportTree, OpeningEachReport)
{
    registerAll();
    frmReports *w = openTree();
    w->showForm();
    // The first three outcomes each show one frame of the options window: Frame1 for classes,
    // fraDates for dates, Frame4 for a family. AtOnce leaves a hidden options window with a
    // waiting run, and Window opens a form that is not an options window.
    enum Outcome { ClassOptions, DateOptions, FamilyOptions, AtOnce, Window, Nothing };
    const struct
    {
        const char *node;
        Outcome outcome;
    } cases[] = {
        {"Class List", ClassOptions},
        {"Student Full Details", ClassOptions},
        {"Students Who Haven't Attended", ClassOptions},
        {"Amount Owing - Bookings List", ClassOptions},
        {"Discounts", DateOptions},
        {"Catch-Up List", DateOptions},
        {"Birthday Report", DateOptions},
        {"Payment List", DateOptions},
        {"Family Schedule", FamilyOptions},
        {"Most Valuable Families", AtOnce},
        {"Bookings Owing Reconciliation", AtOnce},
        {"Balances from Deleted Classes", AtOnce},
        {"Total Enrolments - Program Summary", AtOnce},
        {"Dropouts", Window},
        {"Duplicate Names", Window},
        {"Booking Status", Nothing},
    };
    // Alternates between double click and "View Report" to cover both ways with one table. "Class
    // List" is double-clicked and "Student Full Details" goes by the button. "Balances from
    // Deleted Classes" and "Booking Status" fall on a button turn too, but have no visible button
    // and are double-clicked after all. Inserting a case shifts the turn of those after it.
    bool byButton = false;
    for (const auto &c : cases) {
        const QString title = QLatin1String(c.node);
        w->tree->setCurrentItem(nodeOf(w, title));
        // Remembered because `seen` grows over the whole test: a case is judged by what it adds,
        // not by the total.
        const qsizetype runs = seen.size();
        if (byButton && !w->cmdView->isHidden())
            w->cmdView->click();
        else
            w->tree_DblClick();
        byButton = !byButton;
        const QList<frmReportOpt *> windows = optionWindows();
        switch (c.outcome) {
        case ClassOptions:
        case DateOptions:
        case FamilyOptions: {
            ASSERT_EQ(windows.size(), 1) << c.node;
            frmReportOpt *o = windows[0];
            EXPECT_TRUE(o->isVisible());
            EXPECT_EQ(o->strReportName, title);
            // Each frame is compared with the outcome instead of only looking for the right one,
            // so a second frame left visible fails as well.
            EXPECT_EQ(!o->fraDates->isHidden(), c.outcome == DateOptions) << c.node;
            EXPECT_EQ(!o->Frame4->isHidden(), c.outcome == FamilyOptions) << c.node;
            EXPECT_EQ(!o->Frame1->isHidden(), c.outcome == ClassOptions) << c.node;
            if (c.outcome == DateOptions) {
                // The first day of the clock's month: with the clock at 15 March 2026 and
                // "dd/mm/yyyy", this is 01/03/2026.
                EXPECT_EQ(o->txtFrom->text(), QStringLiteral("01/03/2026"));
            }
            // The window was opened to view, so its Export button stays hidden even for "Payment
            // List", which has an export. The Exports test covers the other way in.
            EXPECT_TRUE(o->cmdExport->isHidden());
            // The window has to go before the next case, which counts the options windows again.
            o->unload();
            break;
        }
        case AtOnce:
            ASSERT_EQ(windows.size(), 1) << c.node;
            // The window exists only to carry the run. It is still hidden here, and the run has
            // not begun until beginRun is called.
            EXPECT_FALSE(windows[0]->isVisible());
            beginRun(windows[0]);
            flush();
            EXPECT_TRUE(optionWindows().isEmpty()) << c.node;
            // Exactly one more run, so a report that ran twice would fail here. The assertion also
            // guards the call to last() below.
            ASSERT_EQ(seen.size(), runs + 1) << c.node;
            EXPECT_EQ(seen.last().title, title);
            break;
        case Window: {
            const char *window =
                title == QLatin1String("Dropouts") ? "frmDropouts" : "frmDuplicates";
            ui::Form *f = ui::Forms::find(QLatin1String(window));
            ASSERT_NE(f, nullptr) << c.node;
            EXPECT_TRUE(f->isVisible());
            f->unload();
            break;
        }
        case Nothing:
            // A group neither opens an options window nor adds a run.
            EXPECT_TRUE(windows.isEmpty());
            EXPECT_EQ(seen.size(), runs);
            break;
        }
        flush();
    }

    // Without the rights: the authorisation window with the operation's text.
    Global::CurrentUserId = QStringLiteral("nobody");
    // The operation's text need not be the node's: "Duplicate Names" is asked for as "Duplicates".
    for (const auto &[node, mode] :
         {std::pair{"Dropouts", "Dropouts"}, std::pair{"Duplicate Names", "Duplicates"}}) {
        w->tree->setCurrentItem(nodeOf(w, QLatin1String(node)));
        w->tree_DblClick();
        auto *password = qobject_cast<PasswordStandIn *>(ui::Forms::find("frmPassword"));
        ASSERT_NE(password, nullptr);
        // The whole list is compared, so the window must have been asked exactly once.
        EXPECT_EQ(password->modes, QStringList{QLatin1String(mode)});
        EXPECT_EQ(ui::Forms::find("frmDropouts"), nullptr);
        EXPECT_EQ(ui::Forms::find("frmDuplicates"), nullptr);
        password->unload();
        flush();
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A program without a name (Null, as a file of another version may hold) stands as empty
// text in the program list of every kind of options window, and none fails to open.
TEST_F(ReportTree, AProgramWithoutANameOpensEveryOptionsWindow)
{
    registerAll();
    // Added under a name first, since the name is taken away by a direct update below. The
    // returned ID identifies the row for that statement.
    const qint32 nameless = addProgram(QStringLiteral("Nameless"));
    addProgram(QStringLiteral("Term 1"));
    runSqlite(QStringLiteral("UPDATE Programs SET Program = NULL WHERE ProgramID = %1;")
                  .arg(nameless)
                  .toUtf8());
    frmReports *w = openTree();
    w->showForm();
    // The first three nodes stand for the class, date and family layouts that OpeningEachReport
    // checks.
    for (const char *node :
         {"Class List", "Payment List", "Family Schedule", "Bookings with Credit Balances"}) {
        // Names the node in the message of a failure inside this pass, where the assertions
        // themselves do not.
        SCOPED_TRACE(node);
        w->tree->setCurrentItem(nodeOf(w, QLatin1String(node)));
        w->tree_DblClick();
        const QList<frmReportOpt *> windows = optionWindows();
        ASSERT_EQ(windows.size(), 1);
        QStringList programs;
        for (int i = 0; i < windows[0]->cboProgram->count(); ++i)
            programs << windows[0]->cboProgram->itemText(i);
        // The exact list is compared: the nameless program must keep an entry of its own, as empty
        // text, and not be dropped.
        EXPECT_EQ(programs, QStringList({"", "Term 1"}));
        windows[0]->unload();
        flush();
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// Export: "Total Enrolments - Program Summary" at once without a window; "Payment List"
// through its options window with the dates and its own export button.
TEST_F(ReportTree, Exports)
{
    registerAll();
    frmReports *w = openTree();
    w->showForm();
    w->tree->setCurrentItem(nodeOf(w, QStringLiteral("Total Enrolments - Program Summary")));
    // A click on a disabled button does nothing, so this check tells a disabled button apart from
    // an export that did not run.
    ASSERT_TRUE(w->cmdExport->isEnabled());
    w->cmdExport->click();
    flush();
    EXPECT_EQ(exported, QStringList{QStringLiteral("Total Enrolments - Program Summary")});
    // Unlike a report viewed at once, no options window, not even a hidden one, may remain after
    // this export.
    EXPECT_TRUE(optionWindows().isEmpty());

    w->tree->setCurrentItem(nodeOf(w, QStringLiteral("Payment List")));
    w->cmdExport->click();
    ASSERT_EQ(optionWindows().size(), 1);
    frmReportOpt *o = optionWindows()[0];
    EXPECT_TRUE(o->isVisible());
    EXPECT_FALSE(o->fraDates->isHidden());
    EXPECT_FALSE(o->cmdExport->isHidden());
    // Still the one export from before: the tree's button has only opened the window, and the
    // export waits for the window's own button.
    EXPECT_EQ(exported.size(), 1);
    o->cmdExport->click();
    // Checked without a flush, so the export has to run within the click itself.
    EXPECT_EQ(exported.last(), QStringLiteral("Payment List"));
}

// Reports whose generators, exports or windows are not there: their nodes are disabled,
// a double click on one does nothing; the groups stay enabled.
TEST_F(ReportTree, NodesOfReportsNotThereAreDisabled)
{
    // SetUp registered both windows, so they are taken away again before the tree is built.
    for (const char *name : {"frmDropouts", "frmDuplicates"})
        ui::RegisterWindow(QLatin1String(name), {});
    // One generator and one export are all that is registered, which leaves exactly two report
    // nodes enabled below.
    registerFakes({QStringLiteral("Class List")});
    reports::RegisterReportExport(QStringLiteral("Total Enrolments - Program Summary"),
                                  [](reports::ReportRun &) {});
    frmReports *w = openTree();
    QStringList enabled;
    // The key filter drops the groups, which stay enabled and are checked on their own. The
    // remaining titles come in tree order, on which the comparison below depends.
    for (QTreeWidgetItemIterator it(w->tree); *it; ++it)
        if (((*it)->flags() & Qt::ItemIsEnabled) && ui::Tree::key(*it).isEmpty())
            enabled << (*it)->text(0);
    EXPECT_EQ(enabled, QStringList({"Class List", "Total Enrolments - Program Summary"}));
    for (int g = 0; g < w->tree->topLevelItemCount(); ++g)
        EXPECT_TRUE(w->tree->topLevelItem(g)->flags() & Qt::ItemIsEnabled);
    // The export alone: a node to export from, nothing to view.
    w->tree->setCurrentItem(nodeOf(w, QStringLiteral("Total Enrolments - Program Summary")));
    // A node is enabled when it can be viewed or exported, so each button needs its own check:
    // here the export exists and the generator does not.
    EXPECT_FALSE(w->cmdView->isEnabled());
    EXPECT_TRUE(w->cmdExport->isEnabled());
    // A disabled node cannot be chosen.
    w->tree->setCurrentItem(nodeOf(w, QStringLiteral("Discounts")));
    EXPECT_NE(w->tree->currentItem(), nodeOf(w, QStringLiteral("Discounts")));
}

// The operations of the authorisation window and the registered names.
TEST_F(ReportTree, RegisteredOperations)
{
    shell::InstallAccess(); // the authorisation window's operations open windows by name
    const struct
    {
        const char *operation;
        int right;
    } cases[] = {{"Reports", 17}, {"Family Schedule", 17}, {"Clear Accounts History", 16}};
    for (const auto &c : cases) {
        const auto *op = useraccess::FindAuthorisedOperation(QLatin1String(c.operation));
        ASSERT_NE(op, nullptr) << c.operation;
        EXPECT_EQ(op->check, useraccess::PermissionCheck::ByIndex);
        EXPECT_EQ(op->index, c.right) << c.operation;
        // The action is called directly, so the test needs no user with the right. The right
        // itself is checked only as the index stored with the operation.
        op->action({});
    }
    EXPECT_NE(ui::Forms::find(QStringLiteral("frmReports")), nullptr);
    const QList<frmReportOpt *> windows = optionWindows();
    // Two windows from three operations, because "Reports" opens the tree instead. They are
    // expected in the order of the table, so reordering the cases breaks the indexes below.
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->strReportName, QStringLiteral("Family Schedule"));
    EXPECT_FALSE(windows[0]->Frame4->isHidden());
    EXPECT_EQ(windows[1]->strReportName, QStringLiteral("Clear Accounts History"));
    EXPECT_FALSE(windows[1]->fraDates->isHidden());
    // One tree; a new options window each time.
    EXPECT_EQ(ui::LoadWindowByName("frmReports"), ui::LoadWindowByName("frmReports"));
    EXPECT_NE(ui::CreateWindowByName("frmReportOpt"), ui::CreateWindowByName("frmReportOpt"));
}

} // namespace

#include "tree_test.moc"
