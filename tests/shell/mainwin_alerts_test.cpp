// The birthdays-and-alerts window, its entry texts and its report.
#include "mainwin_fixture.h"

#include "core/clock.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/timer.h"
#include "platform/vb/format.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/alerts.h"
#include "shell/alertsreport.h"
#include "shell/frmalerts.h"
#include "shell/frmloading.h"
#include "shell/frmparent.h"
#include "platform/ui/windowregistry.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

using ui::Forms;

// The blanks in front are part of the texts because the lists are ordered by text: three blanks
// put an expired qualification first, two or one put today and tomorrow next, and the digits of
// later days follow.
TEST(MainWindowAlerts, EntryTexts)
{
    EXPECT_EQ(alerts::BirthdayEntry(0, "Ann", "Lee", 30),
              QStringLiteral(" Today! - Ann Lee   (Turning 30)"));
    EXPECT_EQ(alerts::BirthdayEntry(1, "Ann", "Lee", 7),
              QStringLiteral(" Tomorrow! - Ann Lee   (Turning 7)"));
    // Days are padded to two digits, so that 05 sorts before 10 as text.
    EXPECT_EQ(alerts::BirthdayEntry(5, "Ann", "Lee", 7),
              QStringLiteral("05 days away - Ann Lee   (Turning 7)"));
    EXPECT_EQ(alerts::BirthdayEntry(14, "Ann", "Lee", 7),
              QStringLiteral("14 days away - Ann Lee   (Turning 7)"));
    // A negative count means the date has passed: -12 is written without its sign as "12 days
    // ago".
    EXPECT_EQ(alerts::QualificationEntry(-12, "Bob Ray", "First Aid"),
              QStringLiteral("   Bob Ray's First Aid Qualification expired 12 days ago"));
    EXPECT_EQ(alerts::QualificationEntry(0, "Bob Ray", "CPR"),
              QStringLiteral("  Today! - Bob Ray's CPR Qualification expires"));
    EXPECT_EQ(alerts::QualificationEntry(1, "Bob Ray", "CPR"),
              QStringLiteral("  Tomorrow! - Bob Ray's CPR Qualification expires"));
    EXPECT_EQ(alerts::QualificationEntry(3, "Bob Ray", "CPR"),
              QStringLiteral("03 days away - Bob Ray's CPR Qualification expires"));
    EXPECT_EQ(alerts::EventEntry(0, "Gala"), QStringLiteral("  Today! - Gala"));
    EXPECT_EQ(alerts::EventEntry(1, "Gala"), QStringLiteral("  Tomorrow! - Gala"));
    // Two digits are the least width, not the most: 104 is written in full.
    EXPECT_EQ(alerts::EventEntry(104, "Gala"), QStringLiteral("104 days away - Gala"));
    EXPECT_EQ(alerts::RenewalEntry(5),
              QStringLiteral("Renewal Notices Need to Be Sent (5 needed)"));
}

// The week and the two weeks are fixed lengths that may run over the end of the year. The month
// reaches to its own last day, so its length depends on the day it is counted from.
TEST(MainWindowAlerts, PeriodsAndLeapDayBirthdays)
{
    using alerts::Period;
    struct Case
    {
        Period period;
        QDate today;
        int days;
    };
    // For the month, 16 December leaves 31 - 16 = 15 days and 1 February 2028, in a leap year,
    // leaves 29 - 1 = 28. On the last day of a month nothing is left and the count is 0.
    const Case cases[] = {
        {Period::ThisWeek, {2026, 12, 30}, 7},   {Period::TwoWeeks, {2026, 12, 30}, 14},
        {Period::ThisMonth, {2026, 12, 16}, 15}, {Period::ThisMonth, {2027, 1, 31}, 0},
        {Period::ThisMonth, {2028, 2, 1}, 28},   {Period::ThisMonth, {2027, 4, 30}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(alerts::DaysAhead(c.period, c.today), c.days) << qPrintable(c.today.toString());
    // A birthday on 29 February is kept on the 28th in a year without that day, so it stays in its
    // month and is not lost.
    EXPECT_EQ(alerts::BirthdayThisYear({2008, 2, 29}, 2027), QDate(2027, 2, 28));
    EXPECT_EQ(alerts::BirthdayThisYear({2008, 2, 29}, 2028), QDate(2028, 2, 29));
    EXPECT_EQ(alerts::BirthdayThisYear({1990, 7, 4}, 2027), QDate(2027, 7, 4));
}

// Text from the data file is escaped in the report; empty lists say so.
TEST(MainWindowAlerts, ReportEscapesDatabaseText)
{
    alerts::ReportInput in;
    // The alerts are left empty on purpose, so one report shows both a filled list and the text
    // for an empty one.
    in.birthdays = {QStringLiteral(" Today! - <b>Tom</b> O'Neil & Co   (Turning 9)")};
    in.from = QDate(2026, 3, 2);
    in.to = QDate(2026, 3, 9);
    in.dateFormat = QStringLiteral("dd/mm/yyyy");
    in.applicationName = QStringLiteral("Ovixian <Pro>");
    in.printedAt = QDateTime(QDate(2026, 3, 2), QTime(14, 5));
    const QString html = alerts::BuildReport(in);
    // The markup and the ampersand are escaped, the apostrophe and the leading blank stay as they
    // are, and the entry ends with its own line break.
    EXPECT_TRUE(html.contains(
        QStringLiteral(" Today! - &lt;b&gt;Tom&lt;/b&gt; O'Neil &amp; Co   (Turning 9)<br>\r\n")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Tom")));
    EXPECT_TRUE(html.contains(
        QStringLiteral("<b>Viewing Birthdays Between 02/03/2026 And 09/03/2026</b>\r\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("\r\nThere are no alerts.\r\n")));
    EXPECT_FALSE(html.contains(QStringLiteral("There are no birthdays.")));
    EXPECT_TRUE(html.contains(QStringLiteral("Printed by Ovixian &lt;Pro&gt; at ")));
    EXPECT_TRUE(html.startsWith(QStringLiteral("<html>\r\n<head>\r\n")));
    EXPECT_TRUE(html.endsWith(QStringLiteral("</body>\r\n</html>\r\n")));

    // The same input with no birthdays and no chosen period: the text for an empty list appears
    // and the heading with the two dates goes.
    in.birthdays.clear();
    in.periodChosen = false;
    const QString empty = alerts::BuildReport(in);
    EXPECT_TRUE(empty.contains(QStringLiteral("There are no birthdays.")));
    EXPECT_FALSE(empty.contains(QStringLiteral("Viewing Birthdays")));
}

namespace {

// Fills the tables with rows dated relative to the current day, some inside the periods and some
// just outside or ruled out by a flag. The tests then compare whole lists, so a row wrongly let in
// fails them as surely as one left out.
class AlertsWindowTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Read once and kept, so that the rows and the expected entries count from the same day.
        today = QDate::currentDate();
        // Ages a whole number of leap-year cycles: a birthday on 29 February is one on any
        // day the test runs.
        addStudent("Ann", "Lee", today.addYears(-28));           // today
        addStudent("Ben", "Cho", today.addDays(5).addYears(-8)); // in five days
        addStudent("abe", "Zed", today.addDays(5).addYears(-4)); // sorts before "Ben"
        // Ten days is past the week but inside the two weeks, so this entry tells the two periods
        // apart.
        addStudent("Cal", "Dee", today.addDays(10).addYears(-12));
        addStudent("Dot", "Eve", QDate()); // no date of birth
        // This birthday was two days ago. It must not be listed, unlike a qualification that has
        // expired.
        addStudent("Old", "Bday", today.addDays(-2).addYears(-40));
        // The name carries characters that mean something in SQL or HTML, to show that it is
        // stored, listed and reported as plain text.
        addStudent("<b>Tom</b>", "O'Neil \"T\" & Co; #1", today.addDays(1).addYears(-16));

        exec("INSERT INTO Students ([First Name], [Last Name]) VALUES ('Bob', 'Ray')");
        // Bob becomes an instructor through the StudentID the database gave him. This must come
        // before the qualifications, which are attached by selecting from Instructors.
        exec("INSERT INTO Instructors (StudentID, UserID, ShowInOOE) SELECT StudentID, 'b', 1 "
             "FROM Students WHERE [First Name] = 'Bob'");
        addQualification("First Aid", today.addDays(-12), 0);
        addQualification("CPR", today.addDays(3), 0);
        addQualification("Old Award", today.addDays(-5), 1); // inactive
        // Forty days lies beyond every period: the longest, a month counted from its first day,
        // reaches 30 days ahead.
        addQualification("Pool Safety", today.addDays(40), 0);

        addEvent("Gala \"Day\" #2; <b>&", today);
        addEvent("aqua Fun", today); // sorts before "Gala" without regard to case
        addEvent("Open Day", today.addDays(12));
        addEvent("Past Fete", today.addDays(-3));

        // Added before the assessments, which refer to a level by the fixed number 1.
        exec("INSERT INTO Levels (Description, DurationUnit, DurationValue, Inactive, Sequence, "
             "Stream) VALUES ('Bronze', 'Years', 1, 0, 1, 1)");
        // The remainders 0, 1, 2, 0, 1 put all five renewals within the next two days, so each
        // period of a week or more counts them. The two rows after the loop must not raise the
        // week's count above 5.
        for (int i = 0; i < 5; ++i)
            addAssessment(today.addDays(i % 3), 0);
        addAssessment(today.addDays(1), 1);  // notice sent
        addAssessment(today.addDays(30), 0); // beyond the period
    }

    void addStudent(const QString &first, const QString &last, const QDate &born)
    {
        exec(QStringLiteral("INSERT INTO Students ([First Name], [Last Name], [Date of Birth]) "
                            "VALUES (%1, %2, %3)")
                 .arg(Global::SqlText(first), Global::SqlText(last), Global::SqlDate(born)));
    }
    // Inserts one row for each instructor found, which is one row here because Bob is the only
    // instructor. With no instructor it would insert nothing and report no error.
    void addQualification(const QString &award, const QDate &expires, int inactive)
    {
        exec(QStringLiteral("INSERT INTO QualRec (InstructorID, Qualification, Expires, Inactive) "
                            "SELECT InstructorID, %1, %2, %3 FROM Instructors")
                 .arg(Global::SqlText(award), Global::SqlDate(expires), QString::number(inactive)));
    }
    void addEvent(const QString &name, const QDate &when)
    {
        exec(QStringLiteral("INSERT INTO Events (EventName, EventDate) VALUES (%1, %2)")
                 .arg(Global::SqlText(name), Global::SqlDate(when)));
    }
    // The row takes its student from the name Ann, so each call adds exactly one assessment as
    // long as the fixture holds a single Ann.
    void addAssessment(const QDate &renewal, int sent)
    {
        exec(QStringLiteral("INSERT INTO Assessments (StudentID, [Date], LevelID, RenewalDate, "
                            "RenewalNoticeSent) SELECT StudentID, %1, 1, %2, %3 FROM Students "
                            "WHERE [First Name] = 'Ann'")
                 .arg(Global::SqlDate(today), Global::SqlDate(renewal), QString::number(sent)));
    }

    // Reads from top to bottom, so comparing the result checks the order of the entries as well as
    // their texts.
    static QStringList items(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    // The birthday entries of the fixture in the period, written out, in the order
    // of their texts without regard to case (a period that runs into next year
    // finds no birthdays there).
    QStringList expectedBirthdays(int days) const
    {
        struct Row
        {
            int offset;
            const char *entry;
        };
        // The rows are already in the order the list shows, with "abe" before "Ben", so filtering
        // them is enough and no sorting is needed.
        const Row rows[] = {{0, " Today! - Ann Lee   (Turning 28)"},
                            {1, " Tomorrow! - <b>Tom</b> O'Neil \"T\" & Co; #1   (Turning 16)"},
                            {5, "05 days away - abe Zed   (Turning 4)"},
                            {5, "05 days away - Ben Cho   (Turning 8)"},
                            {10, "10 days away - Cal Dee   (Turning 12)"}};
        QStringList out;
        for (const Row &r : rows) {
            // The last day of the period counts. On 29 December with 7 days, offsets 0 and 1 stay
            // in the year and are kept, while offset 5 falls on 3 January and is dropped.
            if (r.offset <= days && today.addDays(r.offset).year() == today.year())
                out << QString::fromUtf8(r.entry);
        }
        return out;
    }

    QDate today;
};

} // namespace

TEST_F(AlertsWindowTest, ListsThePeriodsBirthdaysAndAlerts)
{
    frmParent *main = showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    EXPECT_EQ(alertsWindow->caption(), QStringLiteral("Things Coming Up..."));
    EXPECT_TRUE(alertsWindow->opt7->isChecked());
    EXPECT_EQ(alertsWindow->DaysAhead, 7);
    EXPECT_TRUE(alertsWindow->isVisible());

    EXPECT_EQ(items(alertsWindow->lstBirthdays), expectedBirthdays(7));
    EXPECT_TRUE(items(alertsWindow->lstBirthdays)
                    .contains(QStringLiteral(" Today! - Ann Lee   (Turning 28)")));
    // The complete week in order. Missing from it are the inactive award, the one 40 days off, the
    // event in 12 days, the past event and the renewals already sent or too far away.
    QStringList week = {
        QStringLiteral("   Bob Ray's First Aid Qualification expired 12 days ago"),
        QStringLiteral("  Today! - aqua Fun"),
        QStringLiteral("  Today! - Gala \"Day\" #2; <b>&"),
        QStringLiteral("03 days away - Bob Ray's CPR Qualification expires"),
        QStringLiteral("Renewal Notices Need to Be Sent (5 needed)"),
    };
    EXPECT_EQ(items(alertsWindow->lstAlerts), week);
    // Asks about the button's own state relative to the window, whatever the windows around it do.
    EXPECT_TRUE(alertsWindow->Command1->isVisibleTo(alertsWindow));
    ovix::test::saveScreenshot(main, QStringLiteral("frmAlerts"));

    alertsWindow->opt14->click();
    EXPECT_EQ(alertsWindow->DaysAhead, 14);
    EXPECT_EQ(items(alertsWindow->lstBirthdays), expectedBirthdays(14));
    EXPECT_TRUE(items(alertsWindow->lstAlerts).contains(QStringLiteral("12 days away - Open Day")));

    alertsWindow->optMonth->click();
    // The length of the month depends on the day the test runs, so it is taken from the function
    // that PeriodsAndLeapDayBirthdays checks with fixed dates.
    const int month = alerts::DaysAhead(alerts::Period::ThisMonth, today);
    EXPECT_EQ(alertsWindow->DaysAhead, month);
    EXPECT_EQ(items(alertsWindow->lstBirthdays), expectedBirthdays(month));
    // An expired qualification stays listed even when the month has no days left, since the period
    // only limits how far ahead the list looks.
    EXPECT_TRUE(
        items(alertsWindow->lstAlerts)
            .contains(QStringLiteral("   Bob Ray's First Aid Qualification expired 12 days ago")));
    for (const QString &entry : items(alertsWindow->lstAlerts)) {
        EXPECT_FALSE(entry.contains(QStringLiteral("Old Award")));
        EXPECT_FALSE(entry.contains(QStringLiteral("Past Fete")));
    }
    EXPECT_TRUE(script->shown().isEmpty());
}

// A window left open over midnight counts the period, and heads it, from the new day
// once a period is chosen again.
TEST_F(AlertsWindowTest, APeriodChosenAfterMidnightStartsOnTheNewDay)
{
    // Restores the clock when the test ends, also when it ends early: the function set below
    // refers to a local variable that must not be used afterwards.
    struct ClockBack
    {
        ~ClockBack() { core::SetClock({}); }
    } clockBack;
    QDateTime now(today, QTime(23, 59, 30));
    // The variable is captured by reference, so assigning to it later moves the program's clock
    // without setting it again.
    core::SetClock([&now] { return now; });
    const auto heading = [](const QDate &day) {
        return vb::Format(QDateTime(day, QTime(0, 0)), QStringLiteral("ddd dd mmm yyyy"));
    };
    showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    EXPECT_EQ(alertsWindow->lblDate->text(), heading(today));
    // value(0) gives an empty text for an empty list, so a missing entry fails the comparison
    // instead of stopping the process.
    EXPECT_EQ(items(alertsWindow->lstBirthdays).value(0),
              QStringLiteral(" Today! - Ann Lee   (Turning 28)"));

    const QDate tomorrow = today.addDays(1);
    now = QDateTime(tomorrow, QTime(0, 0, 30));
    // The week is already the chosen period, so this click changes no choice. It must still count
    // again from the new day.
    alertsWindow->opt7->click();
    EXPECT_EQ(alertsWindow->lblDate->text(), heading(tomorrow));
    const QStringList birthdays = items(alertsWindow->lstBirthdays);
    // Counted from the new day, yesterday's "Tomorrow!" is now "Today!" and heads the list, and
    // Ann's birthday has passed.
    EXPECT_EQ(birthdays.value(0),
              QStringLiteral(" Today! - <b>Tom</b> O'Neil \"T\" & Co; #1   (Turning 16)"));
    EXPECT_FALSE(birthdays.join(QLatin1Char('\n')).contains(QStringLiteral("Ann Lee")));
    // The qualification was set to expire three days after the first day, which is two days after
    // the new one.
    EXPECT_TRUE(
        items(alertsWindow->lstAlerts)
            .contains(QStringLiteral("02 days away - Bob Ray's CPR Qualification expires")));

    alertsWindow->optMonth->click();
    // The two days can differ widely: on 31 January 2027 the month has 0 days left, and on 1
    // February it has 27.
    EXPECT_EQ(alertsWindow->DaysAhead, alerts::DaysAhead(alerts::Period::ThisMonth, tomorrow));
}

// The report goes to a temporary file in the data folder that the viewer shows and
// deletes when it closes; the names in it are escaped.
TEST_F(AlertsWindowTest, ReportOpensInTheViewerAndGoesWithIt)
{
    showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    alertsWindow->Command1->click();
    auto *viewer = qobject_cast<frmReportViewer *>(Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    const QString file = viewer->TempFile();
    EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    // The name has a part of six letters or digits and then four pairs of a letter and a digit, as
    // in temp-a1b2c3-d4e5f6g7.htm.
    EXPECT_TRUE(QFileInfo(file).fileName().contains(
        QRegularExpression(QStringLiteral("^temp-[a-z0-9]{6}-([a-z][0-9]){4}\\.htm$"))))
        << qPrintable(file);
    // The file is read while the viewer is still open, because closing the viewer deletes it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    f.close();
    // The week's birthdays and alerts, each on a line of its own under its heading, the
    // names escaped once.
    const QStringList lines = html.split(QStringLiteral("\r\n"));
    QStringList birthdays = {QStringLiteral(" Today! - Ann Lee   (Turning 28)<br>")};
    // Birthdays that fall in the next year are not listed, so near the end of December these
    // entries are left out, as in expectedBirthdays.
    if (today.addDays(1).year() == today.year())
        birthdays << QStringLiteral(" Tomorrow! - &lt;b&gt;Tom&lt;/b&gt; O'Neil &quot;T&quot; "
                                    "&amp; Co; #1   (Turning 16)<br>");
    if (today.addDays(5).year() == today.year())
        birthdays << QStringLiteral("05 days away - abe Zed   (Turning 4)<br>")
                  << QStringLiteral("05 days away - Ben Cho   (Turning 8)<br>");
    const QStringList alertLines = {
        QStringLiteral("   Bob Ray's First Aid Qualification expired 12 days ago<br>"),
        QStringLiteral("  Today! - aqua Fun<br>"),
        QStringLiteral("  Today! - Gala &quot;Day&quot; #2; &lt;b&gt;&amp;<br>"),
        QStringLiteral("03 days away - Bob Ray's CPR Qualification expires<br>"),
        QStringLiteral("Renewal Notices Need to Be Sent (5 needed)<br>")};
    const qsizetype birthdaysAt =
        lines.indexOf(QStringLiteral("<font size='3'><b>Birthdays</b></font><br>"));
    const qsizetype alertsAt =
        lines.indexOf(QStringLiteral("<font size='3'><b>Alerts</b></font><br>"));
    ASSERT_GE(birthdaysAt, 0) << qPrintable(html);
    ASSERT_GE(alertsAt, 0) << qPrintable(html);
    // The line just before the Alerts heading closes the birthdays and is not an entry, hence the
    // 2. With the headings at 10 and 16, entries 11 to 14 are taken: 16 - 10 - 2 = 4.
    EXPECT_EQ(lines.mid(birthdaysAt + 1, alertsAt - birthdaysAt - 2), birthdays);
    // One line more than the entries is compared, so that an extra alert would show up where the
    // closing breaks belong.
    EXPECT_EQ(lines.mid(alertsAt + 1, alertLines.size() + 1),
              alertLines + QStringList{QStringLiteral("<br><br>")});
    EXPECT_FALSE(html.contains(QStringLiteral("<b>Tom")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>&")));
    viewer->unload();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(script->shown().isEmpty());
}

// A report the disk has no room for is told as not created; no viewer opens and no part of
// the report is left in the data folder.
TEST_F(AlertsWindowTest, AReportThatCannotBeWrittenIsToldAndNotShown)
{
    showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    const QStringList pages = {QStringLiteral("temp*.htm")};
    // Pages already in the folder are noted first, so the comparison at the end finds only what
    // the failed report left behind.
    const QStringList before = QDir(dir.path()).entryList(pages, QDir::Files);
    script->answer(ui::vbOK);
    {
        // The limit holds only inside these braces, around the click, so that nothing else the
        // test writes is held back by it.
        ovix::test::FileSizeLimit full(100);
        alertsWindow->Command1->click();
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Error creating report"));
    // The page is named, in the data folder.
    const QString text = script->shown()[0].text;
    // The random part of the file name cannot be foreseen, so the message is checked in pieces: up
    // to "temp", from ".htm" on, and its last sentence.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("An error occurred when exporting birthdays and alerts to a report.\r\n"
                       "Err#75 - Path/File access error: '%1/temp")
            .arg(dir.path())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(".htm' could not be written"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(".\r\nThe report could not be created.")))
        << text.toStdString();
    EXPECT_EQ(Forms::find(QStringLiteral("frmReportViewer")), nullptr);
    EXPECT_EQ(QDir(dir.path()).entryList(pages, QDir::Files), before);
}

// Continue leaves the window and shows the class search; nothing is due, so the
// recurring-transactions window is not asked for.
TEST_F(AlertsWindowTest, ContinueShowsTheClassSearch)
{
    registerFake(QStringLiteral("Main"));
    // Registered although it must not appear, so its absence below shows that it was not asked for
    // rather than that it could not be made.
    registerFake(QStringLiteral("frmRecurring"));
    registered << QStringLiteral("frmLoading");
    shell::RegisterWindow(QStringLiteral("frmLoading"), [] { return Forms::shared<frmLoading>(); });
    showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    alertsWindow->cmdContinue->click();
    flush();
    EXPECT_EQ(Forms::find(QStringLiteral("frmAlerts")), nullptr);
    ASSERT_NE(Forms::find(QStringLiteral("Main")), nullptr);
    EXPECT_TRUE(Forms::find(QStringLiteral("Main"))->isVisible());
    EXPECT_EQ(Forms::find(QStringLiteral("frmRecurring")), nullptr);
    auto *loading = qobject_cast<frmLoading *>(Forms::find(QStringLiteral("frmLoading")));
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->Timer1->isEnabled());
    // Stopped here so that the timer does not fire while the test is being taken down.
    loading->Timer1->setEnabled(false);
}

// Empty lists keep the report button hidden.
TEST_F(MainWindowTest, AlertsWithNothingComingUp)
{
    // This runs on the plain main window fixture, without the rows AlertsWindowTest adds, so there
    // is nothing to list.
    showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    EXPECT_EQ(alertsWindow->lstBirthdays->count(), 0);
    EXPECT_EQ(alertsWindow->lstAlerts->count(), 0);
    EXPECT_FALSE(alertsWindow->Command1->isVisibleTo(alertsWindow));
}

// Resizing changes the widths only: the print button stays where it is.
TEST_F(AlertsWindowTest, ResizeChangesWidthsOnly)
{
    showMain();
    auto *alertsWindow = Forms::shared<frmAlerts>();
    const QPoint button = alertsWindow->Command1->pos();
    const int listWidth = alertsWindow->lstAlerts->width();
    alertsWindow->resize(alertsWindow->width() + 80, alertsWindow->height());
    // The list takes up exactly the 80 pixels the window gained.
    EXPECT_EQ(alertsWindow->lstAlerts->width(), listWidth + 80);
    EXPECT_EQ(alertsWindow->Command1->pos(), button);
}
